/*
 * Adds scale, sound and vibration feedback to the press handling of StyledButton. _held marks a
 * press whose feedback has not been undone yet, so a release and a lost grab together start only
 * one pulse back. Both directions share _press_tw, so a new pulse ends the running one and the two
 * never compete for the scale.
 */
#include "pulse_button.h"

#include <QMouseEvent>

#include "app_config.h"
#include "audio_manager.h"
#include "game_clock.h"
#include "kit_clock.h"
#include "tween.h"

PulseButton::PulseButton(const QString& text, const PressFeel& feel, QQuickItem* parent)
    : StyledButton(text, parent), _feel(feel) {
    set_takes_focus(false);
    setTransformOrigin(QQuickItem::Center);
}

bool PulseButton::reduce_motion() { return AppConfig::instance() && AppConfig::instance()->reduce_motion; }

Tween* PulseButton::pulse_scale(QPointer<Tween>& slot, double to, double sec, QEasingCurve::Type ease) {
    if (slot) slot->kill();
    slot = nullptr;
    setTransformOrigin(QQuickItem::Center);
    Tween* tw = KitClock::of(this)->create_tween(GameClock::Channel::Scaled);
    tw->bind_to(this);
    tw->tween_property(this, "scale", to, sec).set_easing(ease);
    slot = tw;
    return tw;
}

void PulseButton::press_feedback() {
    pulse_scale(_press_tw, _feel.down_scale, _feel.down_sec, _feel.down_ease);
    if (AudioManager* audio = AudioManager::instance()) audio->play_sfx(QStringLiteral("ui_click"));
    if (_feel.vibrate_ms > 0) {
        if (AppConfig* cfg = AppConfig::instance()) cfg->vibrate(_feel.vibrate_ms);
    }
}

void PulseButton::release_feedback() { pulse_scale(_press_tw, 1.0, _feel.up_sec, _feel.up_ease); }

void PulseButton::mousePressEvent(QMouseEvent* e) {
    StyledButton::mousePressEvent(e);
    // Checked after the base call, since that call ignores the event when disabled and its
    // pressed_down() handlers may disable the button.
    if (!e->isAccepted() || is_disabled()) return;
    _held = true;
    press_feedback();
}

void PulseButton::mouseReleaseEvent(QMouseEvent* e) {
    const bool was_held = _held;
    // Cleared before the feedback and the base call, so an ungrab that follows finds nothing left
    // to undo.
    _held = false;
    if (was_held) release_feedback();
    StyledButton::mouseReleaseEvent(e);
}

void PulseButton::mouseUngrabEvent() {
    StyledButton::mouseUngrabEvent();
    if (!_held) return;
    _held = false;
    release_feedback();
}
