/*
 * Supplies a card's press timings and scale to the base button, then mirrors hover events into
 * _hover. Each handler runs the base one first and emits hover_changed only when the flag flips,
 * so a repeated enter or leave stays silent.
 */
#include "lobby_card_button.h"

namespace {
PulseButton::PressFeel card_feel(int vibrate_ms, double press_scale) {
    PulseButton::PressFeel f;
    f.down_scale = press_scale;
    f.down_sec = 0.08;
    f.down_ease = QEasingCurve::OutQuad;
    f.up_sec = 0.14;
    f.up_ease = QEasingCurve::OutBack;
    f.vibrate_ms = vibrate_ms;
    return f;
}
}  // namespace

LobbyCardButton::LobbyCardButton(QQuickItem* parent, int vibrate_ms, double press_scale)
    : PulseButton(QString(), card_feel(vibrate_ms, press_scale), parent) {}

void LobbyCardButton::hoverEnterEvent(QHoverEvent* e) {
    PulseButton::hoverEnterEvent(e);
    if (!_hover) {
        _hover = true;
        emit hover_changed(true);
    }
}

void LobbyCardButton::hoverLeaveEvent(QHoverEvent* e) {
    PulseButton::hoverLeaveEvent(e);
    if (_hover) {
        _hover = false;
        emit hover_changed(false);
    }
}
