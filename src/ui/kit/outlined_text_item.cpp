/*
 * Turns one line of text into a glyph path and draws its outline under its fill. Setters that can
 * change the needed size go through relayout(), which publishes measure() as the implicit size and
 * repaints; colour, elision and alignment only repaint. paint() hands the item's state to the
 * static paint_text(), which reads nothing from an item, so other drawing code gets the same
 * result.
 */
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
    // The padding matches measure(): an outline of 2.5 gives 3 + 1 = 4 px per side, so at the
    // implicit width the whole text has room.
    const double pad = std::ceil(_outline_w) + 1;
    const double room = width() - 2 * pad;
    if (m.horizontalAdvance(_text) <= room) return _text;
    // An item narrower than its padding has negative room; it is elided as if it had none.
    return m.elidedText(_text, Qt::ElideRight, std::max(0.0, room));
}

void OutlinedTextItem::relayout() {
    const QSizeF sz = measure(_font, _text, _outline_w);
    setImplicitWidth(sz.width());
    setImplicitHeight(sz.height());
    update();
}

void OutlinedTextItem::paint(QPainter* p) {
    paint_text(p, QRectF(0, 0, width(), height()), _font, shown_text(), _color, _outline_color, _outline_w,
               _h_align & Qt::AlignLeft);
}

QSizeF OutlinedTextItem::measure(const QFont& font, const QString& text, double outline_w) {
    const QFontMetricsF m(font);
    // Static callers bypass the clamp in set_outline(), so a negative width is cut to 0 here too.
    const double pad = std::ceil(std::max(0.0, outline_w)) + 1;
    return QSizeF(m.horizontalAdvance(text) + 2 * pad, m.height() + 2 * pad);
}

void OutlinedTextItem::paint_text(QPainter* p, const QRectF& box, const QFont& font, const QString& text,
                                  const QColor& fill, const QColor& outline, double outline_w, bool left) {
    if (text.isEmpty()) return;
    const QFontMetricsF m(font);
    // centred in the box (or from its left past the outline), baseline from
    // the font's ascent
    const double tw = m.horizontalAdvance(text);
    const double x = box.x() + (left ? std::ceil(std::max(0.0, outline_w)) + 1 : (box.width() - tw) / 2.0);
    const double y = box.y() + (box.height() - m.height()) / 2.0 + m.ascent();
    QPainterPath path;
    path.addText(QPointF(x, y), font, text);
    p->setRenderHint(QPainter::Antialiasing, true);
    if (outline_w > 0 && outline.alpha() > 0) {
        // The pen is centred on the glyph edge and half of it lies inside, so 3 visible pixels
        // need a pen of 6. The fill is drawn afterwards over the inner half.
        p->setPen(QPen(outline, outline_w * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p->setBrush(outline);
        p->drawPath(path);
    }
    p->setPen(Qt::NoPen);
    p->setBrush(fill);
    p->drawPath(path);
}
