/*
 * Slows a game clock for a moment, shakes controls and emits foil, reading the configuration on
 * each call so a changed setting counts from the next effect. Hit-stops share one static record
 * across all clocks; trigger, timer callback and reset agree through its active flag and
 * generation. A shake keeps its state on the control, as a named Translate whose property points
 * to the running tween.
 */
#include "juice_manager.h"

#include <QImage>
#include <QPointer>
#include <QQuickItem>

#include <algorithm>
#include <cmath>

#include "additive_sprite_material.h"
#include "app_config.h"
#include "game_clock.h"
#include "kit_clock.h"
#include "particle_emitter_2d.h"
#include "resource_locator.h"
#include "scene_factory.h"
#include "tween.h"

namespace {

// The generation rises on each trigger and each reset, so a callback can tell whether the stop it
// was scheduled for is still the current one. Timer 0 means none is pending, and the QPointer
// turns null if the clock is destroyed first.
struct HitStop {
    bool active = false;
    quint64 generation = 0;
    QPointer<GameClock> clock;
    GameClock::TimerId timer = 0;
};
HitStop& hitstop() {
    static HitStop h;
    return h;
}

const AppConfig* config() { return AppConfig::instance(); }
bool reduce_motion() { return config() && config()->reduce_motion; }
// Without an AppConfig the effects run in full: motion not reduced, shake on, density 1.0.
bool shake_enabled() { return !config() || config()->camera_shake_enabled; }
double particle_density() { return config() ? config()->particle_density : 1.0; }

const char* const SHAKE_NAME = "juice_shake";
const char* const SHAKE_TWEEN = "juice_shake_tween";

}  // namespace

// ------------------------------------------------------------------ hit-stop

void JuiceManager::trigger_hitstop(GameClock* tree, double duration_sec) {
    HitStop& h = hitstop();
    if (!tree || reduce_motion() || h.active) return;
    const double d = std::clamp(duration_sec, HITSTOP_MIN_SEC, HITSTOP_MAX_SEC);
    h.active = true;
    const quint64 gen = ++h.generation;
    h.clock = tree;
    tree->set_time_scale(HITSTOP_TIME_SCALE);
    QPointer<GameClock> clock = tree;
    // The timer must run on real time: slowed by its own stop, 0.07 s would last 0.07 / 0.08 =
    // 0.875 s.
    h.timer = tree->schedule(
        d,
        [gen, clock] {
            HitStop& now = hitstop();
            // If stop 5 is reset (6) and a new one starts (7), a late callback holding 5 returns
            // here and leaves stop 7 alone.
            if (!now.active || now.generation != gen) return;
            now.active = false;
            now.timer = 0;
            if (clock) clock->set_time_scale(1.0);
        },
        GameClock::Channel::Real);
}

void JuiceManager::reset_hitstop() {
    HitStop& h = hitstop();
    ++h.generation;
    // The clock stays recorded after a stop ends, so a reset sets it to full speed even when no
    // stop is running.
    if (h.clock) {
        if (h.timer) h.clock->cancel(h.timer);
        h.clock->set_time_scale(1.0);
    }
    h.timer = 0;
    h.active = false;
}

bool JuiceManager::is_hitstop_active() { return hitstop().active; }

// --------------------------------------------------------------------- shake

QObject* JuiceManager::shake_transform(QQuickItem* target) {
    if (!target) return nullptr;
    // Only direct children are searched, so the shake of a nested control is never taken for this
    // one's.
    return target->findChild<QObject*>(QLatin1String(SHAKE_NAME), Qt::FindDirectChildrenOnly);
}

Tween* JuiceManager::trigger_canvas_shake(QQuickItem* target, double intensity_px, double duration_sec,
                                          GameClock* clock) {
    if (!target || reduce_motion() || !shake_enabled()) return nullptr;
    if (!clock) clock = KitClock::of(target);
    QObject* shift = shake_transform(target);
    // The Translate is made once and reused, so repeated shakes don't lengthen the control's
    // transform list.
    if (!shift) {
        shift = SceneFactory::create(QStringLiteral("Translate"), target);
        if (!shift) return nullptr;
        shift->setObjectName(QLatin1String(SHAKE_NAME));
        SceneFactory::append(target, QStringLiteral("transform"), shift);
    }
    // One shake per control: the running one gives way; the path below is
    // relative to rest, so the control still ends where it belongs.
    if (auto* running = qobject_cast<Tween*>(shift->property(SHAKE_TWEEN).value<QObject*>())) running->kill();

    constexpr int STEPS = 7;
    constexpr double GOLDEN_ANGLE = 2.39996;
    const double step = duration_sec / STEPS;
    Tween* tw = clock->create_tween(GameClock::Channel::Scaled);
    tw->bind_to(shift);
    for (int i = 0; i < STEPS; ++i) {
        // With 12 px, step 0 goes to (12, 0), step 1 to about (-6.9, 4.6), and by step 6 the reach
        // is down to about 0.5 px. The 0.72 keeps the vertical swing smaller than the horizontal.
        const double a = i * GOLDEN_ANGLE;
        const double d = std::pow(1.0 - double(i) / STEPS, 1.6);
        const double x = std::cos(a) * intensity_px * d, y = 0.72 * std::sin(a) * intensity_px * d;
        tw->tween_property(shift, "x", x, step).set_easing(QEasingCurve::InOutSine);
        // Running parallel to x makes both axes share one step; in sequence the shake would take
        // twice as long.
        tw->parallel().tween_property(shift, "y", y, step).set_easing(QEasingCurve::InOutSine);
    }
    // The last step still leaves a small offset, so both axes are brought to exactly zero. A 0.26
    // s shake thus takes 0.31 s in all.
    tw->tween_property(shift, "x", 0.0, 0.05).set_easing(QEasingCurve::OutExpo);
    tw->parallel().tween_property(shift, "y", 0.0, 0.05).set_easing(QEasingCurve::OutExpo);
    shift->setProperty(SHAKE_TWEEN, QVariant::fromValue<QObject*>(tw));
    // A killed or finished shake is freed later; forget it then, so the next
    // shake never looks at a freed tween.
    QObject::connect(tw, &QObject::destroyed, shift, [shift, tw] {
        // The comparison matters when a replaced tween is destroyed late: by then the property
        // holds the newer shake's tween, which must stay.
        if (shift->property(SHAKE_TWEEN).value<QObject*>() == tw) shift->setProperty(SHAKE_TWEEN, QVariant());
    });
    return tw;
}

// ---------------------------------------------------------------------- foil

int JuiceManager::foil_amount(int count) {
    // At density 0.5 a count of 24 gives 12; at 0.2 it gives 4, raised to 8. Even density 0 leaves
    // 8 particles.
    const int n = int(std::floor(double(count) * particle_density()));
    return std::clamp(n, FOIL_MIN, FOIL_MAX);
}

QImage JuiceManager::particle_texture() {
    for (const char* path : {"assets/vfx/ember_glow_soft.png", "assets/textures/gold_bokeh.png"}) {
        const QString real = ResourceLocator::resolve(QLatin1String(path));
        if (real.isEmpty()) continue;
        QImage img(real);
        // A file that is found but cannot be loaded passes the search on to the next path.
        if (!img.isNull()) return img;
    }
    return {};
}

ParticleEmitter2D* JuiceManager::spawn_gold_foil_particles(QQuickItem* parent, const QPointF& origin,
                                                           const QSizeF& box_extents, int count, const QColor& tint,
                                                           bool one_shot, double lifetime_sec, GameClock* clock) {
    if (!parent || reduce_motion()) return nullptr;
    auto* e = new ParticleEmitter2D(parent, clock ? clock : KitClock::of(parent));
    e->setObjectName(QStringLiteral("GoldFoil"));
    e->setPosition(origin);
    e->set_amount(foil_amount(count));
    e->set_lifetime(lifetime_sec);
    e->set_one_shot(one_shot);
    e->set_explosiveness(one_shot ? 0.78 : 0.06);
    e->set_material(make_additive_material());
    e->set_texture(particle_texture());
    e->set_tint(QColor::fromRgbF(1.0f, 0.95f, 0.86f, 0.92f));
    e->set_emission_box(box_extents);
    // Qt Quick's y axis points down, so the negative y here and in the gravity below means upward.
    e->set_direction(QPointF(0.32, -0.92));
    e->set_spread(one_shot ? 52 : 34);
    if (one_shot) {
        e->set_initial_speed(38, 135);
    } else {
        e->set_initial_speed(22, 76);
    }
    e->set_gravity(QPointF(12, -32));
    e->set_damping(16, 36);
    e->set_scale_range(0.09, 0.24);
    e->set_color(Qt::white);
    // Each flake fades in near white, turns to the tint and fades out darker
    // and redder; the tint's own alpha is not used.
    const float r = float(tint.redF()), g = float(tint.greenF()), b = float(tint.blueF());
    // The default tint (1, 0.84, 0.42) becomes about (1, 0.66, 0.20) at 62 % of the ramp and
    // (0.85, 0.29, 0.06) at its end.
    e->set_color_ramp({{0.0, QColor::fromRgbF(1.0f, 0.98f, 0.86f, 0.0f)},
                       {0.14, QColor::fromRgbF(1.0f, 0.96f, 0.8f, 0.95f)},
                       {0.62, QColor::fromRgbF(r, 0.78f * g, 0.48f * b, 0.72f)},
                       {1.0, QColor::fromRgbF(0.85f * r, 0.34f * g, 0.14f * b, 0.0f)}});
    e->set_emitting(true);
    return e;
}

AdditiveSpriteMaterial* JuiceManager::make_additive_material() { return new AdditiveSpriteMaterial; }
