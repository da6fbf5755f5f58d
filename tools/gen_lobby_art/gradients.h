#pragma once
// The painters' shared gradient: a vertical ramp from a light top through a
// middle stop to a dark foot, the look of every gold rim and title.
#include <QColor>
#include <QLinearGradient>

namespace lobbyart {

inline QLinearGradient vertical_ramp(double top, double bottom, const QColor& light, const QColor& mid,
                                     const QColor& dark) {
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, light);
    g.setColorAt(0.5, mid);
    g.setColorAt(1, dark);
    return g;
}

}  // namespace lobbyart
