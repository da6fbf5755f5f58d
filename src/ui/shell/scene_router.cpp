/*
 * Swaps the full-screen scene inside the stage, one switch at a time. A route request passes
 * through switch_scene, which covers the screen, swap_scene, which removes the old scene and makes
 * the new one a frame later, then uncover and finish. Tween callbacks and a scheduled call carry
 * control from step to step, so a switch spans many frames. _switching is set at the start and
 * cleared in finish, or when the stage is gone before the load, and requests in between are
 * refused. bind_host must come first, since a request without a stage is refused too.
 */
#include "scene_router.h"

#include <QDebug>
#include <QMetaMethod>
#include <QQuickItem>

#include "app_config.h"
#include "audio_manager.h"
#include "dozidez_avezo.h"
#include "game_clock.h"
#include "game_state.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "tile_mesh_factory.h"
#include "tween.h"

const QColor SceneRouter::INK_COLOR = QColor::fromRgbF(0.04f, 0.055f, 0.095f, 1.0f);

namespace {

// Made on first use, and held as a QPointer so that it reads as null once the router is destroyed.
QPointer<SceneRouter>& live() {
    static QPointer<SceneRouter> r;
    return r;
}

// Shared by all routers and made on first use, so a scene can be registered before a router
// exists, even during static initialisation.
QHash<QString, SceneRouter::SceneMaker>& registry() {
    static QHash<QString, SceneRouter::SceneMaker> r;
    return r;
}

}  // namespace

SceneRouter::SceneRouter(QObject* parent) : SceneRouter(Services{}, parent) {}

SceneRouter::SceneRouter(Services services, QObject* parent) : QObject(parent), _svc(services) {
    live() = this;
    if (GameState* gs = state()) {
        // GameState keeps this provider, so it holds a guarded pointer: once the router is gone it
        // answers an empty route instead of reading freed memory.
        QPointer<SceneRouter> self = this;
        gs->set_route_provider([self]() { return self ? self->current_route : QString(); });
    }
}

SceneRouter::~SceneRouter() {
    if (_tween) _tween->kill();
    if (GameState* gs = state()) gs->set_route_provider({});
    // The static builders' caches live for the run and leave with it.
    DozidezAvezo::clear_caches();
    TileMeshFactory::clear_caches();
    // The ink wash hangs under the overlay, which may outlive the router, so it is deleted here.
    // If the overlay has already taken it along, the QPointer is null and nothing is deleted
    // twice.
    if (_ink) delete _ink.data();
    // A router constructed later has replaced this one in live() and must stay there.
    if (live() == this) live() = nullptr;
}

SceneRouter* SceneRouter::instance() { return live(); }

void SceneRouter::register_scene(const QString& path, SceneMaker make) {
    if (make) {
        registry().insert(path, std::move(make));
    } else {
        registry().remove(path);
    }
}

bool SceneRouter::has_scene(const QString& path) { return registry().contains(path); }

GameClock* SceneRouter::clock() const { return _svc.clock ? _svc.clock : GameClock::instance(); }
GameState* SceneRouter::state() const { return _svc.state ? _svc.state : GameState::instance(); }
AudioManager* SceneRouter::audio() const { return _svc.audio ? _svc.audio : AudioManager::instance(); }

bool SceneRouter::reduce_motion() const {
    AppConfig* cfg = _svc.config ? _svc.config : AppConfig::instance();
    return cfg && cfg->reduce_motion;
}

// ------------------------------------------------------------------ binding

void SceneRouter::bind_host(QQuickItem* stage, QQuickItem* overlay) {
    _stage = stage;
    _overlay = overlay;
    if (!overlay) return;
    QColor c = DozidezAvezo::INK_900;
    c.setAlphaF(0);
    SceneFactory::set(overlay, QStringLiteral("color"), c);
    // A full-size catcher that takes every press only while a switch runs;
    // otherwise the overlay lets all input through.
    if (!_blocker) {
        SceneItem blocker = Scene::mouse_area(overlay, {{"enabled", false},
                                                        {"hoverEnabled", true},
                                                        {"preventStealing", true},
                                                        {"acceptedButtons", int(Qt::AllButtons)}});
        blocker.fill_parent();
        blocker.object()->setObjectName(QStringLiteral("TransitionBlocker"));
        _blocker = blocker.item();
    }
    // Stays null without the shader; switch_scene then takes the plain fade.
    if (!_ink) _ink = make_ink_wash(overlay);
}

QQuickItem* SceneRouter::make_ink_wash(QQuickItem* parent) {
    const QUrl shader = DozidezAvezo::get_shader(INK_SHADER);
    if (shader.isEmpty()) return nullptr;
    SceneItem ink(SceneFactory::create_from_file(
        shader, parent, {{"spread", 0.0}, {"opacity", 0.0}, {"ink_color", INK_COLOR}, {"visible", false}}));
    if (!ink) return nullptr;
    ink.fill_parent();
    ink.object()->setObjectName(QStringLiteral("InkWash"));
    return ink.item();
}

bool SceneRouter::input_blocked() const {
    return _blocker && SceneFactory::get(_blocker, QStringLiteral("enabled")).toBool();
}

void SceneRouter::set_blocking(bool on) {
    if (_blocker) SceneFactory::set(_blocker, QStringLiteral("enabled"), on);
}

// Read back from the overlay's colour rather than stored, so a fade starts from the alpha that is
// really on screen.
double SceneRouter::overlay_alpha() const {
    if (!_overlay) return 0;
    return SceneFactory::get(_overlay, QStringLiteral("color")).value<QColor>().alphaF();
}

void SceneRouter::set_overlay_alpha(double a) {
    if (!_overlay) return;
    QColor c = DozidezAvezo::INK_900;
    c.setAlphaF(float(std::clamp(a, 0.0, 1.0)));
    SceneFactory::set(_overlay, QStringLiteral("color"), c);
}

// ------------------------------------------------------------------ routes

bool SceneRouter::go_to_lobby(const QString& hall, std::function<void()> done) {
    return switch_scene(QStringLiteral("lobby"), LOBBY_SCENE, {{QStringLiteral("initial_hall"), hall}},
                        QStringLiteral("lobby"), std::move(done));
}

bool SceneRouter::go_to_mahjong_table(const QString& mode, const QVariantMap& opts, std::function<void()> done) {
    if (_switching || !_stage) return false;  // dropped whole, mode fields included
    if (GameState* gs = state()) {
        // Written before the switch starts, so the values are in place when the table scene is
        // made. Modes other than solo leave solo_format and solo_room_tier as they were; a solo
        // request without options sets FREE_STREAK and bronze.
        gs->play_mode = mode;
        if (mode == QLatin1String("solo")) {
            gs->solo_format = opts.value(QStringLiteral("format"), QStringLiteral("FREE_STREAK")).toString();
            gs->solo_room_tier = opts.value(QStringLiteral("room_tier"), QStringLiteral("bronze")).toString();
        }
    }
    return switch_scene(QStringLiteral("mahjong_table"), MAHJONG_SCENE,
                        {{QStringLiteral("mode"), mode}, {QStringLiteral("opts"), opts}}, QStringLiteral("table"),
                        std::move(done));
}

// ------------------------------------------------------------------ switch

bool SceneRouter::switch_scene(const QString& route, const QString& path, const QVariantMap& params,
                               const QString& mood, std::function<void()> done) {
    if (_switching || !_stage) return false;
    _switching = true;
    // Decided once and handed through every step, so a switch that was covered with ink is not
    // uncovered with a fade when the reduced-motion setting changes halfway.
    const bool ink = _ink && !reduce_motion();
    // _scene is also null after a switch whose scene failed to load, so the next one comes through
    // here too. On this path input is not blocked and the load runs before switch_scene returns,
    // but done still waits for the uncover tween.
    if (!_scene) {
        // First switch: nothing to cover, the new scene shows at once.
        swap_scene(route, path, params, ink, mood, std::move(done));
        return true;
    }
    set_blocking(true);
    Tween* t = clock()->create_tween(GameClock::Channel::Real);
    _tween = t;
    if (ink) {
        // The ink does the covering alone, so the overlay's own colour stays clear. The wash is
        // shown at spread 0 and grows from there; an ink switch takes 0.28 s to cover and 0.32 s
        // to uncover, plus the frame between.
        set_overlay_alpha(0);
        SceneFactory::set(_ink, QStringLiteral("visible"), true);
        SceneFactory::set(_ink, QStringLiteral("spread"), 0.0);
        SceneFactory::set(_ink, QStringLiteral("opacity"), INK_OPACITY);
        t->tween_property(_ink, "spread", INK_FULL_SPREAD, INK_COVER_SEC).set_easing(QEasingCurve::InCubic);
    } else {
        if (_ink) SceneFactory::set(_ink, QStringLiteral("visible"), false);
        QPointer<SceneRouter> self = this;
        t->tween_method([self](double a) { if (self) self->set_overlay_alpha(a); }, overlay_alpha(), FADE_ALPHA,
                        FADE_COVER_SEC)
            .set_easing(QEasingCurve::InCubic);
    }
    t->bind_to(this);
    t->tween_callback([this, route, path, params, ink, mood, done = std::move(done)]() mutable {
        swap_scene(route, path, params, ink, mood, std::move(done));
    });
    return true;
}

void SceneRouter::swap_scene(const QString& route, const QString& path, const QVariantMap& params, bool ink,
                             const QString& mood, std::function<void()> done) {
    // Holds its arguments by value because it may run a frame later, when the caller's references
    // are gone.
    auto load = [this, route, path, params, ink, mood, done = std::move(done)]() mutable {
        if (!_stage) {
            _switching = false;
            return;
        }
        // An unregistered path and a maker that returns null end the same way: no scene, a
        // warning, and the switch goes on so that the screen is uncovered again.
        const auto it = registry().constFind(path);
        QQuickItem* scene = it != registry().constEnd() && it.value() ? it.value()(_stage) : nullptr;
        if (scene) {
            // The parent item decides where the scene is drawn, the QObject parent who frees it. A
            // maker may have set neither, so both are filled in here.
            if (scene->parentItem() != _stage) scene->setParentItem(_stage);
            if (!scene->parent()) scene->setParent(_stage);
            SceneItem(scene).fill_parent();
            _scene = scene;
            const QMetaObject* mo = scene->metaObject();
            // Looked up first because the method is optional. The direct call makes sure the scene
            // is configured before route_changed goes out.
            if (mo->indexOfMethod("configure_route(QVariantMap)") >= 0) {
                QMetaObject::invokeMethod(scene, "configure_route", Qt::DirectConnection, Q_ARG(QVariantMap, params));
            }
        } else {
            qWarning().noquote() << "[SceneRouter] Scene did not load:" << path;
        }
        current_route = route;
        emit route_changed(route);
        uncover(route, ink, mood, std::move(done));
    };
    if (_scene) {
        // Gone before the new one starts: hidden now, freed, one frame later
        // the new scene is made.
        QQuickItem* old = _scene;
        _scene = nullptr;
        // deleteLater frees the scene only back in the event loop, so it is hidden and taken out
        // of the stage now.
        old->setVisible(false);
        old->setParentItem(nullptr);
        old->deleteLater();
        clock()->schedule(0, std::move(load), GameClock::Channel::Real, this);
    } else {
        load();
    }
}

void SceneRouter::uncover(const QString& route, bool ink, const QString& mood, std::function<void()> done) {
    ink = ink && _ink;  // the overlay (and its ink) may have left with the shell
    Tween* t = clock()->create_tween(GameClock::Channel::Real);
    _tween = t;
    t->bind_to(this);
    if (ink) {
        // (on the first switch the ink's spread is 0: it shows nothing)
        SceneFactory::set(_ink, QStringLiteral("visible"), true);
        // The spread stays full while the opacity falls, so the wash thins out in place. The
        // callback after it resets the spread and hides the item, ready for the next cover.
        t->tween_property(_ink, "opacity", 0.0, INK_UNCOVER_SEC).from(INK_OPACITY).set_easing(QEasingCurve::OutCubic);
        t->tween_callback([this] {
            if (_ink) {
                SceneFactory::set(_ink, QStringLiteral("spread"), 0.0);
                SceneFactory::set(_ink, QStringLiteral("visible"), false);
            }
        });
    } else {
        QPointer<SceneRouter> self = this;
        t->tween_method([self](double a) { if (self) self->set_overlay_alpha(a); }, overlay_alpha(), 0.0,
                        FADE_UNCOVER_SEC)
            .set_easing(QEasingCurve::OutCubic);
    }
    t->tween_callback([this, route, mood, done = std::move(done)]() mutable { finish(route, mood, std::move(done)); });
}

void SceneRouter::finish(const QString& route, const QString& mood, std::function<void()> done) {
    // Both are released before done and switch_finished run, so either may request the next
    // switch. If done does so, switch_finished for this route goes out while that next switch is
    // already running.
    set_blocking(false);
    _switching = false;
    if (AudioManager* a = audio()) a->set_bgm_mood(mood);
    if (done) done();
    emit switch_finished(route);
}
