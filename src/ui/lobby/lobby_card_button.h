#pragma once
// LobbyCardButton: the pressable body of the lobby's hall cards. The kit's
// press feedback (a cue, an optional vibration and shrink on press-down, the
// springy return on release) with a card's own numbers, and a report of the
// pointer entering and leaving, which the start card's art answers. A
// completed press emits `clicked` as any StyledButton does.
#include "pulse_button.h"

class LobbyCardButton : public PulseButton {
    Q_OBJECT
public:
    // vibrate_ms 0: none; press_scale 1: no shrink.
    LobbyCardButton(QQuickItem* parent, int vibrate_ms, double press_scale);
    bool hovered() const { return _hover; }

signals:
    void hover_changed(bool hovered);

protected:
    void hoverEnterEvent(QHoverEvent* e) override;
    void hoverLeaveEvent(QHoverEvent* e) override;

private:
    bool _hover = false;
};
