#pragma once
// JuiceManager: the weight of impacts. A hit-stop that slows the whole game
// clock to 8 % for 40-90 ms of real time, a short decaying shake of a 2D
// control, bursts and streams of glowing gold-foil particles, and the maker
// of the additive material the client's glowing 2D effects share.
//
// Static only. Its one piece of state is the hit-stop in progress; the
// shakes and emitters it makes belong to the control they were made on.
// Every effect follows the motion settings of AppConfig: reduce_motion
// switches all three off, camera_shake_enabled the shake, particle_density
// scales the foil.
//
// Hit-stops never nest: while one runs, others are dropped. Each carries a
// generation number, and its real-time timer ends only its own hit-stop, so
// a reset followed by a new hit-stop never has the new one cut short by the
// old timer. The timer has no context object: a screen freed mid-stop never
// leaves the game slowed.
//
// A shake moves the control through a Translate transform of its own (x/y
// belong to anchors and layouts). One shake per control: a new one replaces
// the running one, and the control always ends at rest.
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSizeF>

class AdditiveSpriteMaterial;
class GameClock;
class ParticleEmitter2D;
class QObject;
class QQuickItem;
class Tween;

class JuiceManager {
public:
    JuiceManager() = delete;

    static constexpr double HITSTOP_TIME_SCALE = 0.08;
    static constexpr double HITSTOP_MIN_SEC = 0.04;
    static constexpr double HITSTOP_MAX_SEC = 0.09;
    static constexpr int FOIL_MIN = 8;
    static constexpr int FOIL_MAX = 56;

    // Slows `tree` (the game clock) to HITSTOP_TIME_SCALE for duration_sec of
    // real time, clamped to 0.04..0.09 s. Nothing for a null clock, under
    // reduce_motion, or while a hit-stop runs.
    static void trigger_hitstop(GameClock* tree, double duration_sec = 0.07);
    // Full speed at once, the running hit-stop (and its timer) cancelled.
    static void reset_hitstop();
    static bool is_hitstop_active();

    // A decaying shake of the control, seven steps of duration_sec / 7 along
    // golden-angle turns with falling amplitude, then 0.05 s back to rest.
    // Returns the shake's tween, or null (no shake) for a null control,
    // under reduce_motion or with camera_shake_enabled off. clock null: the
    // control's (KitClock).
    static Tween* trigger_canvas_shake(QQuickItem* target, double intensity_px = 12.0, double duration_sec = 0.26,
                                       GameClock* clock = nullptr);
    // The Translate a shake moves the control through; null before its
    // first shake.
    static QObject* shake_transform(QQuickItem* target);

    // A gold-foil emitter at `origin` in `parent`, emitting at once: a burst
    // (one_shot) or a stream. count × particle_density particles, clamped
    // to 8..56. Null for a null parent or under reduce_motion. The emitter
    // stays a child of parent after the burst ends. clock null: the
    // parent's (KitClock).
    static ParticleEmitter2D* spawn_gold_foil_particles(QQuickItem* parent, const QPointF& origin,
                                                        const QSizeF& box_extents = QSizeF(180, 48),
                                                        int count = 24,
                                                        const QColor& tint = QColor::fromRgbF(1.0f, 0.84f, 0.42f,
                                                                                              0.95f),
                                                        bool one_shot = true, double lifetime_sec = 1.25,
                                                        GameClock* clock = nullptr);
    // The particle count a request for `count` gets at the current density.
    static int foil_amount(int count);
    // The soft ember sprite, else the gold bokeh, else empty.
    static QImage particle_texture();

    // A new additive material each call (the caller owns it).
    static AdditiveSpriteMaterial* make_additive_material();
};
