#pragma once
// FanFloorShadow: the soft dark ground under the fanned hand: a radial
// gradient centred at (0.5, 0.52) of the item and reaching its right edge,
// deep ink at 82 % in the middle, 42 % at 0.56 of the radius, clear at the
// rim, stretched over the item's rectangle. Ignores the pointer.
#include <QQuickPaintedItem>

class FanFloorShadow : public QQuickPaintedItem {
    Q_OBJECT
public:
    explicit FanFloorShadow(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
};
