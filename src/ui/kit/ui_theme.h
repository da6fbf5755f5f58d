#pragma once
// UiTheme: the global look every screen's root control installs; built once
// by DozidezAvezo::build_theme and shared.
#include <QColor>
#include <QFont>

#include "style_box.h"

struct UiTheme {
    QFont default_font;
    int default_font_size = 16;

    QColor label_color;
    QColor button_color;
    QColor button_hover_color;
    QColor button_pressed_color;
    QColor button_disabled_color;

    StyleBox panel;

    StyleBox button_normal;
    StyleBox button_hover;
    StyleBox button_pressed;
    StyleBox button_disabled;

    StyleBox line_edit_normal;
    StyleBox line_edit_focus;
    QColor line_edit_text;
    QColor line_edit_placeholder;

    StyleBox vscroll_track;
    StyleBox vscroll_grabber;
    StyleBox vscroll_grabber_active;  // highlighted and pressed
};
