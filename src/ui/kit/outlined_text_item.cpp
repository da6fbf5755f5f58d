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

void OutlinedTextItem::set_elide(bool on) {
    _elide = on;
    update();
}

void OutlinedTextItem::set_h_align(Qt::Alignment a) {
    _h_align = a;
    update();
}

QString OutlinedTextItem::shown_text() const {
    if (!_elide) return _text;
    const QFontMetricsF m(_font);
    const double pad = std::ceil(_outline_w) + 1;
    const double room = width() - 2 * pad;
    if (m.horizontalAdvance(_text) <= room) return _text;
    return m.elidedText(_text, Qt::ElideRight, std::max(0.0, room));
}

void OutlinedTextItem::relayout() {
    const QFontMetricsF m(_font);
    const double pad = std::ceil(_outline_w) + 1;
    setImplicitWidth(m.horizontalAdvance(_text) + 2 * pad);
    setImplicitHeight(m.height() + 2 * pad);
    update();
}

void OutlinedTextItem::paint(QPainter* p) {
    const QString text = shown_text();
    if (text.isEmpty()) return;
    const QFontMetricsF m(_font);
    // centred in the item, baseline from the font's ascent
    const double tw = m.horizontalAdvance(text);
    const double x = _h_align & Qt::AlignLeft ? std::ceil(_outline_w) + 1 : (width() - tw) / 2.0;
    const double y = (height() - m.height()) / 2.0 + m.ascent();
    QPainterPath path;
    path.addText(QPointF(x, y), _font, text);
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
