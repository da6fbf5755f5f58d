/*
 * Hosts a panel between two guarded pointers: _active while it is shown or opening, _closing while
 * it fades out, with _tween driving either animation. Each transition stops the running tween
 * before it frees or moves a panel, then writes the end state at once or starts a new tween.
 * Pointer events end in press_at, which reads the active panel's rectangle and hints.
 */
#include "lobby_modal_layer.h"

#include <QMouseEvent>
#include <QTouchEvent>

#include "app_config.h"
#include "audio_manager.h"
#include "dozidez_avezo.h"
#include "dozidez_avezo_stylers.h"
#include "game_clock.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "tween.h"

using DA = DozidezAvezo;

// The backdrop is made before the container, so sibling order paints the panel over the dimming.
// The container takes no mouse buttons, which lets a press beside the panel reach this layer.
LobbyModalLayer::LobbyModalLayer(QQuickItem* parent, Services services) : QQuickItem(parent), _svc(services) {
    setObjectName(QStringLiteral("ModalLayer"));
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptTouchEvents(true);
    SceneItem backdrop = Scene::rectangle(this, DA::INK_900, {{"opacity", 0.0}});
    backdrop.fill_parent();
    backdrop.object()->setObjectName(QStringLiteral("ModalBackdrop"));
    _backdrop = backdrop.item();
    SceneItem container = Scene::item(this);
    container.fill_parent();
    container.object()->setObjectName(QStringLiteral("ModalContainer"));
    container.item()->setAcceptedMouseButtons(Qt::NoButton);
    _container = container.item();
    setVisible(false);
}

LobbyModalLayer::~LobbyModalLayer() { kill_tween(); }

GameClock* LobbyModalLayer::clock() const { return _svc.clock ? _svc.clock : GameClock::instance(); }

AudioManager* LobbyModalLayer::audio() const { return _svc.audio ? _svc.audio : AudioManager::instance(); }

// A missing configuration counts as full motion.
bool LobbyModalLayer::reduce_motion() const {
    AppConfig* cfg = _svc.config ? _svc.config : AppConfig::instance();
    return cfg && cfg->reduce_motion;
}

double LobbyModalLayer::backdrop_opacity() const { return _backdrop ? _backdrop->opacity() : 0.0; }

void LobbyModalLayer::set_backdrop_opacity(double a) {
    if (_backdrop) _backdrop->setOpacity(a);
}

void LobbyModalLayer::kill_tween() {
    if (_tween) _tween->kill();
    _tween = nullptr;
}

void LobbyModalLayer::free_panel(QPointer<QQuickItem>& panel) {
    if (!panel) return;
    // The argument is a reference to the member itself, so the raw pointer is copied before the
    // member is cleared; the remaining steps work on the copy.
    QQuickItem* p = panel;
    panel = nullptr;
    p->setVisible(false);
    p->setParentItem(nullptr);
    p->deleteLater();
}

QObject* LobbyModalLayer::panel_scale(QQuickItem* panel) const {
    return DozidezAvezoStylers::modal_panel_scale(panel);
}

void LobbyModalLayer::resize_active_modal() {
    // A panel that is fading out keeps the size and place it had. Size comes before centring,
    // because the centre depends on it.
    if (!_active) return;
    const ModalHints hints = ModalHints::of(_active);
    DozidezAvezoStylers::apply_responsive_modal_size(_active, parentItem() ? parentItem() : this, hints.ratio.width(),
                                                     hints.ratio.height(), hints.max_w);
    DozidezAvezoStylers::centre_modal(_active, size());
}

void LobbyModalLayer::show_modal(QQuickItem* panel) {
    close_modal_immediate();
    // A null panel still closes whatever was open.
    if (!panel) return;
    _active = panel;
    panel->setParentItem(_container);
    QObject* scale = DozidezAvezoStylers::modal_panel_scale(panel, true);
    resize_active_modal();
    setVisible(true);
    if (reduce_motion()) {
        set_backdrop_opacity(BACKDROP_ALPHA_REDUCED);
        SceneFactory::set(scale, QStringLiteral("xScale"), 1.0);
        SceneFactory::set(scale, QStringLiteral("yScale"), 1.0);
        panel->setOpacity(1.0);
        return;
    }
    // Start values for the opening: a 600 px high panel begins drawn 534 px high (0.89) and 0.96
    // of its width.
    set_backdrop_opacity(0.0);
    SceneFactory::set(scale, QStringLiteral("xScale"), 0.96);
    SceneFactory::set(scale, QStringLiteral("yScale"), 0.89);
    panel->setOpacity(0.0);
    const QEasingCurve out(QEasingCurve::OutExpo);
    Tween* t = clock()->create_tween(GameClock::Channel::Real);
    t->bind_to(this);
    t->tween_property(_backdrop, "opacity", BACKDROP_ALPHA, OPEN_BACKDROP_SEC).set_easing(out);
    t->parallel().tween_property(scale, "xScale", 1.0, OPEN_SCALE_SEC).set_easing(out);
    t->parallel().tween_property(scale, "yScale", 1.0, OPEN_SCALE_SEC).set_easing(out);
    t->parallel().tween_property(panel, "opacity", 1.0, OPEN_FADE_SEC).set_easing(out);
    _tween = t;
}

void LobbyModalLayer::close_modal_immediate() {
    kill_tween();
    // Both frees do nothing on an empty pointer, so this also serves as a reset when no panel is
    // up.
    free_panel(_active);
    free_panel(_closing);
    set_backdrop_opacity(0.0);
    setVisible(false);
}

void LobbyModalLayer::close_modal() {
    // A second close during the fade finds no active panel and ends the fade at once.
    if (!_active || reduce_motion()) {
        close_modal_immediate();
        return;
    }
    kill_tween();
    free_panel(_closing);  // an earlier close still running ends here
    _closing = _active;
    // Clearing _active now makes press_at ignore presses and resize_active_modal skip the panel
    // for the whole fade.
    _active = nullptr;
    QQuickItem* panel = _closing;
    QObject* scale = DozidezAvezoStylers::modal_panel_scale(panel, true);
    const QEasingCurve in(QEasingCurve::InCubic);
    Tween* t = clock()->create_tween(GameClock::Channel::Real);
    t->bind_to(this);
    t->tween_property(_backdrop, "opacity", 0.0, CLOSE_SEC).set_easing(in);
    t->parallel().tween_property(scale, "xScale", 0.96, CLOSE_SEC).set_easing(in);
    t->parallel().tween_property(scale, "yScale", 0.96, CLOSE_SEC).set_easing(in);
    t->parallel().tween_property(panel, "opacity", 0.0, CLOSE_SEC).set_easing(in);
    t->on_finished([this] {
        free_panel(_closing);
        _tween = nullptr;
        if (!_active) setVisible(false);
    });
    _tween = t;
}

void LobbyModalLayer::press_at(const QPointF& pos) {
    if (!isVisible() || !_active) return;  // during a close the press is taken and dropped
    // The container fills this layer, so the panel's position and the press share coordinates. The
    // rectangle leaves out the scale transform: while opening, the full final area counts as
    // inside.
    const QRectF panel_rect(_active->position(), _active->size());
    if (panel_rect.contains(pos)) return;
    if (!ModalHints::of(_active).dismiss_on_backdrop) return;
    if (AudioManager* a = audio()) a->play_sfx(QStringLiteral("ui_click"));
    close_modal();
}

void LobbyModalLayer::mousePressEvent(QMouseEvent* e) {
    // All buttons are swallowed, but only the left one can dismiss.
    e->accept();
    if (e->button() == Qt::LeftButton) press_at(e->position());
}

void LobbyModalLayer::touchEvent(QTouchEvent* e) {
    e->accept();
    // Updates and releases are accepted without effect; the first point of a new touch decides.
    if (e->type() != QEvent::TouchBegin || e->points().isEmpty()) return;
    press_at(e->points().first().position());
}
