#pragma once
// TableLayout: the table's pure placement and text rules, computed without
// any scene object so they are tested without a window.
#include <QColor>
#include <QString>

class TableLayout {
public:
    TableLayout() = delete;

    // The compass timer label for one frame's countdown.
    struct TimerLabel {
        QString text;        // empty: the label shows nothing
        bool sets_color;     // false: the label keeps the colour it has
        QColor color;
    };
    // Empty (colour kept) while no seat's clock runs or display_sec < 0;
    // else "%ds" in reserve or without reserve time, "%d+%d" otherwise.
    // Colour: cinnabar lightened 22 % toward white when urgent, gold in
    // reserve, else ivory.
    static TimerLabel compass_timer_label(int active_rel, int display_sec, int reserve_sec, bool in_reserve,
                                          bool urgent);
    // CINNABAR_500 lightened 22 % toward white (#bb5754).
    static QColor urgent_timer_color();
};
