/*
 * Builds a chip whose two looks are swapped in place by set_selected, which the constructor also
 * calls to give the first look.
 */
#include "ui_chip.h"

#include <algorithm>

#include "dozidez_avezo.h"

using DA = DozidezAvezo;
using S = StyledButton::State;

namespace {

PulseButton::PressFeel chip_feel() {
    PulseButton::PressFeel f;
    f.down_scale = 0.96;
    f.down_sec = 0.08;
    f.down_ease = QEasingCurve::OutExpo;
    f.up_sec = 0.14;
    f.up_ease = QEasingCurve::OutExpo;
    f.vibrate_ms = 0;
    return f;
}

}  // namespace

UiChip::UiChip(const QString& p_text, bool selected, double min_h, QQuickItem* parent)
    : PulseButton(p_text, chip_feel(), parent) {
    set_minimum_size(QSizeF(68, std::max(40.0, min_h)));
    // The text size follows the height asked for, not the raised one: min_h 48 gives body size,
    // while 30 gives meta size on a chip 40 high.
    set_font_size(min_h >= 46 ? DA::FONT_BODY : DA::FONT_META);
    set_selected(selected);
}

// Both branches set the same properties (font, three boxes, three text colours, outline), so
// nothing of the other look survives a switch; a property added to one branch needs its
// counterpart in the other. The disabled state is left to the theme.
void UiChip::set_selected(bool sel) {
    _selected = sel;
    if (sel) {
        set_font(DA::get_font());
        const StyleBox box = DA::make_imperial_button_box(QStringLiteral("jade"), 16, 6, QVector4D(1.12f, 1.04f, 0.86f, 1));
        set_box(S::Normal, box);
        set_box(S::Hover, box);
        set_box(S::Pressed, box);
        set_text_color(S::Normal, DA::GOLD_300);
        set_text_color(S::Hover, DA::IVORY_100);
        set_text_color(S::Pressed, DA::GOLD_300);
        set_outline(QColor(0x08, 0x16, 0x12), 2);
    } else {
        set_font(DA::get_sans_font());
        const QString sec = QStringLiteral("secondary");
        set_box(S::Normal, DA::make_imperial_button_box(sec, 14, 6, QVector4D(0.92f, 0.94f, 0.98f, 0.88f)));
        const StyleBox lit = DA::make_imperial_button_box(sec, 14, 6, QVector4D(1.14f, 1.1f, 1.02f, 0.96f));
        set_box(S::Hover, lit);
        set_box(S::Pressed, lit);
        set_text_color(S::Normal, DA::IVORY_400);
        set_text_color(S::Hover, DA::IVORY_100);
        set_text_color(S::Pressed, DA::GOLD_300);
        set_outline(Qt::transparent, 0);
    }
}
