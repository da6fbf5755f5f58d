/*
 * Hosts a single panel over a dimming backdrop and swallows the presses that reach the layer.
 * Showing and closing both run through kill_tween and then free_active, so at most one panel and
 * one opening animation exist at a time. _active is the only record of being open: sizing, press
 * handling and the open_changed signal all depend on it. The layer takes over a shown panel and
 * deletes it when it is replaced or closed.
 */
#include "table_modal_layer.h"

#include <QMouseEvent>
#include <QTouchEvent>

#include <cmath>

#include "app_config.h"
#include "audio_manager.h"
#include "dozidez_avezo.h"
#include "dozidez_avezo_stylers.h"
#include "game_clock.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "tween.h"

using DA = DozidezAvezo;

TableModalLayer::TableModalLayer(QQuickItem* parent, Services services) : QQuickItem(parent), _svc(services) {
    setObjectName(QStringLiteral("ModalLayer"));
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptTouchEvents(true);
    // Created before the container, so as an earlier sibling it is drawn beneath the panel.
    SceneItem backdrop = Scene::rectangle(this, DA::INK_900, {{"opacity", 0.0}});
    backdrop.fill_parent();
    backdrop.object()->setObjectName(QStringLiteral("ModalBackdrop"));
    _backdrop = backdrop.item();
    SceneItem container = Scene::item(this);
    container.fill_parent();
    container.object()->setObjectName(QStringLiteral("ModalContainer"));
    _container = container.item();
    // A hidden item receives no presses, which is what lets input through to the table while no
    // panel is up.
    setVisible(false);
}

TableModalLayer::~TableModalLayer() { kill_tween(); }

GameClock* TableModalLayer::clock() const { return _svc.clock ? _svc.clock : GameClock::instance(); }

bool TableModalLayer::reduce_motion() const {
    AppConfig* cfg = _svc.config ? _svc.config : AppConfig::instance();
    return cfg && cfg->reduce_motion;
}

double TableModalLayer::backdrop_opacity() const { return _backdrop ? _backdrop->opacity() : 0.0; }

void TableModalLayer::kill_tween() {
    if (_tween) _tween->kill();
    _tween = nullptr;
}

QObject* TableModalLayer::panel_scale(QQuickItem* panel) const {
    return DozidezAvezoStylers::modal_panel_scale(panel);
}

// _active is cleared first, so anything that reacts to the panel being hidden already finds the
// layer closed. Deletion waits for the event loop, so the panel is hidden and detached at once;
// otherwise it could still be drawn beside its successor.
void TableModalLayer::free_active() {
    if (!_active) return;
    QQuickItem* p = _active;
    _active = nullptr;
    p->setVisible(false);
    p->setParentItem(nullptr);
    p->deleteLater();
}

void TableModalLayer::resize_active_modal() {
    if (!_active) return;
    const ModalHints hints = ModalHints::of(_active);
    QSizeF area = size();
    if (area.width() <= 10 || area.height() <= 10) area = QSizeF(1280, 720);
    if (hints.fullscreen_stage) {
        _active->setImplicitWidth(area.width());
        _active->setImplicitHeight(area.height());
        _active->setSize(area);
    } else {
        DozidezAvezoStylers::apply_responsive_modal_size(_active, this, hints.ratio.width(), hints.ratio.height(),
                                                         hints.max_w);
    }
    DozidezAvezoStylers::centre_modal(_active, area);
}

void TableModalLayer::show_modal(QQuickItem* panel) {
    // Read before free_active, which resets what is_open looks at.
    const bool was_open = is_open();
    // The running animation targets the old panel and its scale, so it has to end before that
    // panel is given up.
    kill_tween();
    free_active();
    // A null panel acts as a close, and the signal is sent only if something was open. Replacing
    // an open panel sends just open_changed(true), with no false in between.
    if (!panel) {
        setVisible(false);
        if (was_open) emit open_changed(false);
        return;
    }
    _active = panel;
    panel->setParentItem(_container);
    QObject* scale = DozidezAvezoStylers::modal_panel_scale(panel, true);
    // Sized once it has its parent and before the layer becomes visible, so the panel does not
    // first appear at a wrong size or place.
    resize_active_modal();
    setVisible(true);
    if (reduce_motion()) {
        _backdrop->setOpacity(BACKDROP_ALPHA_REDUCED);
        SceneFactory::set(scale, QStringLiteral("xScale"), 1.0);
        SceneFactory::set(scale, QStringLiteral("yScale"), 1.0);
        panel->setOpacity(1.0);
    } else {
        _backdrop->setOpacity(0.0);
        SceneFactory::set(scale, QStringLiteral("xScale"), 0.96);
        SceneFactory::set(scale, QStringLiteral("yScale"), 0.9);
        panel->setOpacity(0.0);
        const QEasingCurve out(QEasingCurve::OutExpo);
        // The first step and the three parallel ones start together, so the whole opening lasts as
        // long as the scaling, 0.28 s. The tween is kept in _tween so that a later show or close
        // can stop it halfway.
        Tween* t = clock()->create_tween(GameClock::Channel::Real);
        t->bind_to(this);
        t->tween_property(_backdrop, "opacity", BACKDROP_ALPHA, OPEN_BACKDROP_SEC).set_easing(out);
        t->parallel().tween_property(scale, "xScale", 1.0, OPEN_SCALE_SEC).set_easing(out);
        t->parallel().tween_property(scale, "yScale", 1.0, OPEN_SCALE_SEC).set_easing(out);
        t->parallel().tween_property(panel, "opacity", 1.0, OPEN_FADE_SEC).set_easing(out);
        _tween = t;
    }
    emit open_changed(true);
}

void TableModalLayer::close_modal() {
    const bool was_open = is_open();
    kill_tween();
    free_active();
    setVisible(false);
    if (was_open) emit open_changed(false);
}

void TableModalLayer::press_at(const QPointF& pos) {
    if (!_active) return;
    // The container fills the layer, so the panel's position and pos share coordinates. The scale
    // transform does not change position or size, so the full rectangle counts even while the
    // panel is still growing: a 600 x 400 panel centred in 1280 x 720 covers x 340 to 940 and y
    // 160 to 560, and a press at (100, 100) is outside.
    if (QRectF(_active->position(), _active->size()).contains(pos)) return;
    if (!ModalHints::of(_active).dismiss_on_backdrop) return;
    if (AudioManager* a = _svc.audio ? _svc.audio : AudioManager::instance()) a->play_sfx(QStringLiteral("ui_click"));
    close_modal();
}

void TableModalLayer::mousePressEvent(QMouseEvent* e) {
    // Accepted for every button, so a right press does not fall through to the items below, though
    // only the left one can dismiss.
    e->accept();
    if (e->button() == Qt::LeftButton) press_at(e->position());
}

void TableModalLayer::touchEvent(QTouchEvent* e) {
    // Qt turns an unaccepted touch into a mouse press, so accepting it keeps one tap from being
    // handled twice. Only the first point of a beginning touch counts; moving or lifting a finger
    // closes nothing.
    e->accept();
    if (e->type() != QEvent::TouchBegin || e->points().isEmpty()) return;
    press_at(e->points().first().position());
}
