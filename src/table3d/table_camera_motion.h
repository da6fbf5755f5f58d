#pragma once
// The main table camera's motion without the camera: the rest pose, the
// scene's pulse clock, the shake trauma and its decay, the easing home and
// the entry fly-in's poses. The scene feeds it the frame time and writes
// what it answers into the camera. Pure: tests run it without a window.
#include <QVector3D>

class TableCameraMotion {
public:
    static inline const QVector3D BASE_POS{0.0f, 10.25f, 9.75f};
    static inline const QVector3D BASE_TARGET{0.0f, 0.0f, -0.2f};
    static constexpr double FOV_DEG = 34.0;  // vertical, whatever the aspect
    static constexpr double CLIP_NEAR = 0.15;
    static constexpr double CLIP_FAR = 85.0;
    static constexpr double CINEMATIC_CLIP_FAR = 95.0;

    static constexpr double TRAUMA_DECAY_PER_SEC = 2.8;
    static constexpr double SHAKE_AMPLITUDE = 0.24;  // at trauma 1
    static constexpr double HOME_RATE = 12.0;        // share of the way per second

    static constexpr double FLYIN_SEC = 0.48;
    static inline const QVector3D FLYIN_POS_OFFSET{0.0f, 2.6f, 2.2f};
    static inline const QVector3D FLYIN_TARGET_OFFSET{0.0f, 0.0f, -0.32f};

    // The pulse clock every idle pulse of the table reads.
    double pulse_time() const { return _t; }
    double trauma() const { return _trauma; }
    void set_trauma(double trauma) { _trauma = trauma; }
    // Adds to the trauma, clamped to 0..1.
    void add_trauma(double intensity);

    bool flyin_active() const { return _flyin; }
    void set_flyin_active(bool on) { _flyin = on; }

    // One frame of delta seconds for a camera now at `camera`: advances the
    // pulse clock and, unless the fly-in owns the camera, decays the shake
    // or eases home. Returns whether the camera moves, and where to.
    bool step(double delta, const QVector3D& camera, QVector3D* out);

    // Offset of a shake at pulse time t with the given trauma.
    static QVector3D shake_offset(double t, double trauma);
    // The fly-in's camera position and look target at progress p (0..1,
    // already eased).
    static QVector3D flyin_position(double p);
    static QVector3D flyin_target(double p);

private:
    double _t = 0.0;
    double _trauma = 0.0;
    bool _flyin = false;
};
