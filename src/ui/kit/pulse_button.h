#pragma once
// PulseButton: the press feedback the kit's buttons share. On press-down a
// scale pulse (about the centre), the "ui_click" cue and, with haptics on, a
// short vibration; on every release, inside or outside, and on a lost grab,
// the pulse back to 1. A disabled button gives no press feedback. A new
// pulse of a kind stops the running one of that kind first.
//
// The buttons never take keyboard focus. Pulses run on the game clock
// (KitClock: the showing window's, scaled channel) bound to the button; the cue goes
// to AudioManager::instance() and the vibration to AppConfig::instance(),
// each skipped while there is none.
#include <QEasingCurve>
#include <QPointer>

#include "styled_button.h"

#include "tween.h"

class PulseButton : public StyledButton {
    Q_OBJECT
public:
    struct PressFeel {
        double down_scale = 0.95;
        double down_sec = 0.08;
        QEasingCurve::Type down_ease = QEasingCurve::OutExpo;
        double up_sec = 0.18;
        QEasingCurve::Type up_ease = QEasingCurve::OutBack;
        int vibrate_ms = 0;  // 0: no vibration
    };

    explicit PulseButton(const QString& text, const PressFeel& feel, QQuickItem* parent = nullptr);

    const PressFeel& press_feel() const { return _feel; }
    Tween* press_tween() const { return _press_tw; }
    bool is_held() const { return _held; }

    // Starts a scale pulse toward `to`, stopping the one held in `slot`.
    Tween* pulse_scale(QPointer<Tween>& slot, double to, double sec, QEasingCurve::Type ease);
    static bool reduce_motion();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseUngrabEvent() override;

    // The press-down feedback (pulse, cue, vibration) and the way back.
    virtual void press_feedback();
    virtual void release_feedback();

    QPointer<Tween> _press_tw;

private:
    PressFeel _feel;
    bool _held = false;
};
