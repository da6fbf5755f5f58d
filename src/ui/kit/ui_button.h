#pragma once
// UiButton: the kit's text button in one of five looks, with hover and
// press feedback. "primary" and "danger" (crimson seal), "jade", "sapphire",
// "ghost" (a light plaque) and "secondary" (the dark-gold plaque; also any
// other name). The crimson and jade looks carry the seal-cloud shader as an
// overlay filling the button, whose `hover_glow` follows the pointer.
//
// Pressed down: scale 0.95 in 0.08 s (exponential ease-out), the click cue
// and a 10 ms vibration; released: back to 1 in 0.18 s with a slight
// overshoot. Hovering: scale 1.028 in 0.18 s and the glow to 1 in 0.2 s;
// leaving undoes both. While disabled, under reduce_motion or outside a
// window, hovering only switches the glow at once. A disabled button still
// receives hover (its own flag, not QQuickItem's `enabled`).
#include <QPointer>
#include <QSizeF>
#include <QString>

#include "pulse_button.h"

class UiButton : public PulseButton {
    Q_OBJECT
public:
    explicit UiButton(const QString& p_text = {}, const QString& p_variant = QStringLiteral("secondary"),
                      const QSizeF& min_sz = QSizeF(96, 48), QQuickItem* parent = nullptr);

    // Restyles the button (the constructor calls it).
    void apply_variant(const QString& v);
    QString variant() const { return _variant; }

    // The animated surface (null for looks without one, or when the shader
    // is missing) and the glow value it shows.
    QQuickItem* shader_mat() const { return _shader_mat; }
    double hover_val() const { return _hover_val; }
    Tween* hover_tween() const { return _hover_tw; }

protected:
    void hoverEnterEvent(QHoverEvent* e) override;
    void hoverLeaveEvent(QHoverEvent* e) override;

private:
    void hover_to(double target);
    void show_glow(double v);

    QString _variant = QStringLiteral("secondary");
    QPointer<QQuickItem> _shader_mat;
    QPointer<Tween> _hover_tw;
    double _hover_val = 0.0;
};
