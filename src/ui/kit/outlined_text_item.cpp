#include "outlined_text_item.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

OutlinedTextItem::OutlinedTextItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

void OutlinedTextItem::set_text(const QString& text) {
    _text = text;
    relayout();
}

void OutlinedTextItem::set_font(const QFont& font) {
    _font = font;
    relayout();
}

void OutlinedTextItem::set_color(const QColor& c) {
    _color = c;
    update();
}

void OutlinedTextItem::set_outline(const QColor& c, double width_px) {
    _outline_color = c;
    _outline_w = std::max(0.0, width_px);
    relayout();
}

void OutlinedTextItem::relayout() {
    const QFontMetricsF m(_font);
    const double pad = std::ceil(_outline_w) + 1;
    setImplicitWidth(m.horizontalAdvance(_text) + 2 * pad);
    setImplicitHeight(m.height() + 2 * pad);
    update();
}

void OutlinedTextItem::paint(QPainter* p) {
    if (_text.isEmpty()) return;
    const QFontMetricsF m(_font);
    // centred in the item, baseline from the font's ascent
    const double tw = m.horizontalAdvance(_text);
    const double x = (width() - tw) / 2.0;
    const double y = (height() - m.height()) / 2.0 + m.ascent();
    QPainterPath path;
    path.addText(QPointF(x, y), _font, _text);
    p->setRenderHint(QPainter::Antialiasing, true);
    if (_outline_w > 0 && _outline_color.alpha() > 0) {
        p->setPen(QPen(_outline_color, _outline_w * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p->setBrush(_outline_color);
        p->drawPath(path);
    }
    p->setPen(Qt::NoPen);
    p->setBrush(_color);
    p->drawPath(path);
}
