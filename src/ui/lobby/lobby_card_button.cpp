#include "lobby_card_button.h"

#include <QMouseEvent>

#include "app_config.h"
#include "audio_manager.h"
#include "game_clock.h"
#include "tween.h"

LobbyCardButton::LobbyCardButton(QQuickItem* parent, Feedback feedback) : StyledButton(QString(), parent), _fb(feedback) {
    set_takes_focus(false);
    setTransformOrigin(QQuickItem::Center);
}

void LobbyCardButton::pulse(double to, double seconds, const QEasingCurve& easing) {
    if (_tween) _tween->kill();
    GameClock* clock = _fb.clock ? _fb.clock : GameClock::instance();
    Tween* t = clock->create_tween(GameClock::Channel::Real);
    t->bind_to(this);
    t->tween_property(this, "scale", to, seconds).set_easing(easing);
    _tween = t;
}

void LobbyCardButton::mousePressEvent(QMouseEvent* e) {
    StyledButton::mousePressEvent(e);
    if (!e->isAccepted() || is_disabled()) return;
    if (AudioManager* a = _fb.audio ? _fb.audio : AudioManager::instance()) a->play_sfx(QStringLiteral("ui_click"));
    if (_fb.vibrate_ms > 0)
        if (AppConfig* c = _fb.config ? _fb.config : AppConfig::instance()) c->vibrate(_fb.vibrate_ms);
    if (_fb.press_scale != 1.0) pulse(_fb.press_scale, 0.08, QEasingCurve(QEasingCurve::OutQuad));
}

void LobbyCardButton::mouseReleaseEvent(QMouseEvent* e) {
    if (_fb.press_scale != 1.0) pulse(1.0, 0.14, QEasingCurve(QEasingCurve::OutBack));
    StyledButton::mouseReleaseEvent(e);
}

void LobbyCardButton::mouseUngrabEvent() {
    if (_fb.press_scale != 1.0 && scale() != 1.0) pulse(1.0, 0.14, QEasingCurve(QEasingCurve::OutBack));
    StyledButton::mouseUngrabEvent();
}

void LobbyCardButton::hoverEnterEvent(QHoverEvent* e) {
    StyledButton::hoverEnterEvent(e);
    if (!_hover) {
        _hover = true;
        emit hover_changed(true);
    }
}

void LobbyCardButton::hoverLeaveEvent(QHoverEvent* e) {
    StyledButton::hoverLeaveEvent(e);
    if (_hover) {
        _hover = false;
        emit hover_changed(false);
    }
}
