/*
 * Keeps an item stretched over its parent plus the shadow's margins and paints a StyleBox in it. A
 * new box and a new parent both lead to follow_parent(), which renews the size connections and the
 * geometry. paint() takes the same outset off again to find the box.
 */
#include "style_box_item.h"

#include <QPainter>

StyleBoxItem::StyleBoxItem(const StyleBox& box, QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
    // A negative z puts the item under its siblings and under the parent's own painting.
    setZ(-1);
    set_box(box);
    follow_parent();
}

void StyleBoxItem::set_box(const StyleBox& box) {
    _box = box;
    // A null image also tells paint() to take the flat path.
    _modulated = box.is_textured() ? StyleBox::modulated(box.texture, box.modulate) : QImage();
    follow_parent();
    update();
}

void StyleBoxItem::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemParentHasChanged) follow_parent();
    QQuickPaintedItem::itemChange(change, data);
}

void StyleBoxItem::follow_parent() {
    // Without this, a former parent would still move the item, and each set_box() would add
    // another pair of connections.
    disconnect(_w);
    disconnect(_h);
    QQuickItem* p = parentItem();
    if (!p) return;
    const auto place = [this]() {
        QQuickItem* par = parentItem();
        if (!par) return;
        const QMarginsF o = _box.outset();
        setPosition(QPointF(-o.left(), -o.top()));
        // For a parent of 100 by 40 and an outset of 10, 6, 10, 14, the item sits at (-10, -6) and
        // is 120 by 60.
        setSize(QSizeF(par->width() + o.left() + o.right(), par->height() + o.top() + o.bottom()));
        update();
    };
    _w = connect(p, &QQuickItem::widthChanged, this, place);
    _h = connect(p, &QQuickItem::heightChanged, this, place);
    place();
}

void StyleBoxItem::paint(QPainter* painter) {
    const QMarginsF o = _box.outset();
    const QRectF box_rect(o.left(), o.top(), width() - o.left() - o.right(), height() - o.top() - o.bottom());
    if (box_rect.width() <= 0 || box_rect.height() <= 0) return;
    if (!_modulated.isNull()) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        StyleBox::paint_nine_slice(*painter, box_rect, _modulated, _box.texture_margins, _box.draw_center);
        return;
    }
    _box.paint(*painter, box_rect);
}
