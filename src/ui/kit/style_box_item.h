#pragma once
// StyleBoxItem: a Qt Quick item that draws a StyleBox behind its siblings.
// Qt Quick's own BorderImage cannot brighten (modulate above 1) and
// Rectangle has no soft shadow, so the kit paints boxes itself.
//
// The item fills its parent item and reaches out by the box's shadow, so the
// parent's own geometry is the box.
#include <QQuickPaintedItem>

#include "style_box.h"

class StyleBoxItem : public QQuickPaintedItem {
    Q_OBJECT
public:
    explicit StyleBoxItem(const StyleBox& box = {}, QQuickItem* parent = nullptr);

    const StyleBox& box() const { return _box; }
    void set_box(const StyleBox& box);

    void paint(QPainter* painter) override;

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void follow_parent();

    StyleBox _box;
    QImage _modulated;  // texture times modulate, made once per box
    QMetaObject::Connection _w, _h;
};
