#include "fan_floor_shadow.h"

#include <QPainter>
#include <QRadialGradient>

FanFloorShadow::FanFloorShadow(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
    setAntialiasing(true);
}

void FanFloorShadow::paint(QPainter* painter) {
    const double w = width(), h = height();
    if (w <= 0 || h <= 0) return;
    // Drawn in a unit square and stretched: the gradient follows the item's
    // own aspect, as a stretched picture would.
    painter->save();
    painter->scale(w, h);
    const QColor ink = QColor::fromRgbF(0.01f, 0.012f, 0.022f);
    QRadialGradient g(QPointF(0.5, 0.52), 0.5);
    QColor c = ink;
    c.setAlphaF(0.82f);
    g.setColorAt(0.0, c);
    c.setAlphaF(0.42f);
    g.setColorAt(0.56, c);
    c.setAlphaF(0.0f);
    g.setColorAt(1.0, c);
    painter->fillRect(QRectF(0, 0, 1, 1), g);
    painter->restore();
}
