#pragma once
// LobbyCardButton: the pressable body of the lobby's hall cards. A
// StyledButton that also reports the pointer entering and leaving (the
// start card's art answers it) and runs its own press feedback: a cue and a
// vibration on press-down, a small shrink while held and a springy return
// on release, all on the game clock. A completed press emits `clicked` as
// any StyledButton does.
#include <QPointer>

#include "styled_button.h"

class AppConfig;
class AudioManager;
class GameClock;
class Tween;

class LobbyCardButton : public StyledButton {
    Q_OBJECT
public:
    struct Feedback {
        int vibrate_ms = 0;         // 0: none
        double press_scale = 1.0;   // 1: no shrink
        GameClock* clock = nullptr; // null: the run's instances
        AppConfig* config = nullptr;
        AudioManager* audio = nullptr;
    };
    explicit LobbyCardButton(QQuickItem* parent, Feedback feedback);
    bool hovered() const { return _hover; }

signals:
    void hover_changed(bool hovered);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseUngrabEvent() override;
    void hoverEnterEvent(QHoverEvent* e) override;
    void hoverLeaveEvent(QHoverEvent* e) override;

private:
    void pulse(double to, double seconds, const QEasingCurve& easing);
    Feedback _fb;
    QPointer<Tween> _tween;
    bool _hover = false;
};
