#pragma once
// LobbyMotion: the lobby's idle motion and pointer parallax as plain
// arithmetic (no Qt Quick here). The screen feeds it pointer positions and
// frame times and places its layers from the frame it answers.
//
// The pointer sets a target in -1..1 on each axis; every frame the offset
// glides toward the target (scaled, plus a slow drift) at a rate of 4.5 per
// second, and the layers move by that offset, each by its own depth. Under
// reduced motion the target and the drift are zero, so everything glides
// home and rests there.
#include <QPointF>
#include <QString>

class LobbyMotion {
public:
    static constexpr double SPEECH_HOLD_SEC = 5.5;
    static constexpr double SPEECH_FADE_SEC = 0.36;

    // Where the layers go this frame.
    struct Frame {
        double t = 0;             // hero time
        QPointF offset;           // the smoothed parallax (x, y)
        QPointF backdrop_pos;     // backdrop picture position, px
        double hero_scale = 1;    // host cut-out's breathing scale
        QPointF hero_shift;       // host cut-out's offset, px
        QPointF fireflies_pos;    // emitter positions, px
        QPointF petals_pos;
        double artifact_rotation = 0;  // degrees
        double artifact_y = 0;         // px
    };

    // A pointer motion at (p, q) in a viewport of w x h. Ignored for a
    // viewport of 10 px or less on either side; under reduced motion the
    // target becomes (0, 0). Returns whether the target changed.
    bool pointer_moved(double p, double q, double w, double h, bool reduce_motion);
    void set_target(const QPointF& t) { _target = t; }
    QPointF target() const { return _target; }
    QPointF current() const { return _cur; }
    double hero_time() const { return _t; }

    Frame step(double dt, bool reduce_motion);

    // Seconds the typewriter takes for n characters.
    static double typewriter_seconds(int n);
    // The host after `current` in the character order; an id outside the
    // order is followed by the first.
    static QString next_host(const QString& current);

private:
    QPointF _target;
    QPointF _cur;
    double _t = 0;
};
