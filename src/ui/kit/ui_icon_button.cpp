/*
 * Makes a square button without text that the circle styler dresses, and lets its icon be swapped
 * later.
 */
#include "ui_icon_button.h"

#include <algorithm>

#include "dozidez_avezo.h"
#include "dozidez_avezo_stylers.h"

namespace {

PulseButton::PressFeel icon_feel() {
    PulseButton::PressFeel f;
    f.down_scale = 0.94;
    f.down_sec = 0.08;
    f.down_ease = QEasingCurve::OutQuad;
    f.up_sec = 0.13;
    f.up_ease = QEasingCurve::OutBack;
    f.vibrate_ms = 8;
    return f;
}

}  // namespace

UiIconButton::UiIconButton(const QString& icon_name, const QString& tip, double sz, QQuickItem* parent)
    : PulseButton(QString(), icon_feel(), parent), _icon_name(icon_name) {
    const double side = std::max(48.0, sz);
    set_minimum_size(QSizeF(side, side));
    DozidezAvezoStylers::style_circle_icon_button(this, icon_name, side, tip);
}

void UiIconButton::set_icon_name(const QString& icon_name) {
    const QImage icon = DozidezAvezo::get_icon(icon_name);
    // Leaving before _icon_name changes keeps the stored name in step with the picture shown when
    // the lookup finds nothing.
    if (icon.isNull()) return;
    _icon_name = icon_name;
    set_icon(icon);
    set_expand_icon(true);
}
