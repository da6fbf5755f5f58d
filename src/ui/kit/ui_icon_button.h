#pragma once
// UiIconButton: the round bronze-seal button with an icon and a tooltip.
// Its side is the size asked for, raised to at least 48 (the styler is given
// the raised side, so the seal fills the whole button).
//
// Pressed down: scale 0.94 in 0.08 s (quadratic ease-out), the click cue and
// an 8 ms vibration; released: back to 1 in 0.13 s with a slight overshoot.
#include <QString>

#include "pulse_button.h"

class UiIconButton : public PulseButton {
    Q_OBJECT
public:
    explicit UiIconButton(const QString& icon_name = {}, const QString& tip = {}, double sz = 48.0,
                          QQuickItem* parent = nullptr);

    // Shows that icon when it exists; otherwise the previous one stays.
    void set_icon_name(const QString& icon_name);
    QString icon_name() const { return _icon_name; }

private:
    QString _icon_name;
};
