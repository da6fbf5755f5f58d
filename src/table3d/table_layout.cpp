#include "table_layout.h"

#include <cmath>

#include "dozidez_avezo.h"

QColor TableLayout::urgent_timer_color() {
    const QColor c = DozidezAvezo::CINNABAR_500;
    const auto up = [](int v) { return int(std::lround(v + (255 - v) * 0.22)); };
    return QColor(up(c.red()), up(c.green()), up(c.blue()));
}

TableLayout::TimerLabel TableLayout::compass_timer_label(int active_rel, int display_sec, int reserve_sec,
                                                         bool in_reserve, bool urgent) {
    if (active_rel < 0 || display_sec < 0) return {QString(), false, QColor()};
    const QString text = (in_reserve || reserve_sec <= 0)
                             ? QStringLiteral("%1s").arg(display_sec)
                             : QStringLiteral("%1+%2").arg(display_sec).arg(reserve_sec);
    const QColor color = urgent ? urgent_timer_color()
                                : (in_reserve ? DozidezAvezo::GOLD_300 : DozidezAvezo::IVORY_100);
    return {text, true, color};
}
