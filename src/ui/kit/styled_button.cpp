/*
 * Draws a push button with text and an optional icon, and turns mouse events into pressed_down()
 * and clicked(). Event handlers only change flags and ask for a repaint; state() reduces the flags
 * to one state, which selects the box and text colour in paint(). Boxes, colours and fonts that
 * were not set come from the shared theme through the effective_ methods. relayout() derives the
 * natural size from the same text and icon measurements that paint() uses, so a change to one must
 * be made in both.
 */
#include "styled_button.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "dozidez_avezo.h"

StyledButton::StyledButton(const QString& text, QQuickItem* parent) : QQuickPaintedItem(parent), _text(text) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    setActiveFocusOnTab(true);
    relayout();
}

void StyledButton::set_text(const QString& text) {
    _text = text;
    relayout();
}

void StyledButton::set_takes_focus(bool on) {
    _takes_focus = on;
    // Focus by Tab and focus by click are switched together; mousePressEvent() reads the flag for
    // the latter.
    setActiveFocusOnTab(on);
}

void StyledButton::set_disabled(bool on) {
    _disabled = on;
    // Drops a press under way, so its release emits no clicked() even if the button is enabled
    // again before then.
    if (on) _pressed = false;
    update();
}

void StyledButton::set_box(State s, const StyleBox& box) {
    _boxes[int(s)] = box;
    // Only the Normal box enters the measurement; for the other states this call matters for its
    // repaint.
    relayout();
}

void StyledButton::clear_box(State s) {
    _boxes[int(s)].reset();
    relayout();
}

void StyledButton::set_text_color(State s, const QColor& c) {
    _colors[int(s)] = c;
    update();
}

void StyledButton::clear_text_color(State s) {
    _colors[int(s)].reset();
    update();
}

void StyledButton::set_outline(const QColor& c, int size) {
    _outline_color = c;
    _outline_size = std::max(0, size);
    relayout();
}

void StyledButton::set_font(const QFont& f) {
    _font = f;
    relayout();
}

void StyledButton::set_font_size(int px) {
    _font_size = px;
    relayout();
}

QFont StyledButton::effective_font() const {
    const auto theme = DozidezAvezo::build_theme();
    QFont f = _font.value_or(theme->default_font);
    // The pixel size is replaced even when set_font() supplied a font, so the size comes from
    // set_font_size() or the theme. Qt rejects sizes of 0 or less, hence the minimum of 1.
    f.setPixelSize(std::max(1, _font_size.value_or(theme->default_font_size)));
    return f;
}

void StyledButton::set_minimum_size(const QSizeF& s) {
    _min_size = QSizeF(std::max(0.0, s.width()), std::max(0.0, s.height()));
    relayout();
}

void StyledButton::set_icon(const QImage& icon) {
    _icon = icon;
    relayout();
}

void StyledButton::set_expand_icon(bool on) {
    _expand_icon = on;
    relayout();
}

void StyledButton::set_icon_max_width(int px) {
    _icon_max_w = std::max(0, px);
    relayout();
}

void StyledButton::set_icon_separation(int px) {
    _icon_sep = std::max(0, px);
    relayout();
}

StyleBox StyledButton::effective_box(State s) const {
    if (_boxes[int(s)]) return *_boxes[int(s)];
    const auto theme = DozidezAvezo::build_theme();
    switch (s) {
    case State::Hover: return theme->button_hover;
    case State::Pressed: return theme->button_pressed;
    case State::Disabled: return theme->button_disabled;
    case State::Normal: break;
    }
    return theme->button_normal;
}

QColor StyledButton::effective_text_color(State s) const {
    if (_colors[int(s)]) return *_colors[int(s)];
    const auto theme = DozidezAvezo::build_theme();
    switch (s) {
    case State::Hover: return theme->button_hover_color;
    case State::Pressed: return theme->button_pressed_color;
    case State::Disabled: return theme->button_disabled_color;
    case State::Normal: break;
    }
    return theme->button_color;
}

StyledButton::State StyledButton::state() const {
    // The order is the priority: disabled hides a press, and a press hides hovering.
    if (_disabled) return State::Disabled;
    if (_pressed) return State::Pressed;
    if (_hovered) return State::Hover;
    return State::Normal;
}

void StyledButton::relayout() {
    // The natural size: the normal box's inner margins around the content.
    const StyleBox box = effective_box(State::Normal);
    const QMarginsF m = box.content_margins;
    const QFontMetricsF fm(effective_font());
    // The outline widens the text on both sides, so a size of 2 adds 4.
    double w = _text.isEmpty() ? 0 : fm.horizontalAdvance(_text) + 2 * _outline_size;
    double h = _text.isEmpty() ? 0 : fm.height();
    // An expanding icon adds nothing to the natural size, since paint() fits it to whatever room
    // the button has.
    if (!_icon.isNull() && !_expand_icon) {
        const double iw = _icon_max_w > 0 ? std::min<double>(_icon_max_w, _icon.width()) : _icon.width();
        // Keeps the proportions: an icon of 64 by 32 limited to a width of 24 becomes 24 by 12.
        // The max with 1 avoids dividing by zero.
        const double ih = iw * _icon.height() / std::max(1, _icon.width());
        w += iw + (_text.isEmpty() ? 0 : _icon_sep);
        h = std::max(h, ih);
    }
    const double nat_w = std::max(_min_size.width(), w + m.left() + m.right());
    const double nat_h = std::max(_min_size.height(), h + m.top() + m.bottom());
    setImplicitSize(nat_w, nat_h);
    // Only a size below the minimum is raised; a larger one set by the owner stays.
    if (width() < _min_size.width()) setWidth(_min_size.width());
    if (height() < _min_size.height()) setHeight(_min_size.height());
    update();
}

void StyledButton::geometryChange(const QRectF& now, const QRectF& old) {
    QQuickPaintedItem::geometryChange(now, old);
    // setWidth() calls this method again, but by then the width equals the minimum and the check
    // ends the recursion.
    if (now.width() < _min_size.width()) setWidth(_min_size.width());
    if (now.height() < _min_size.height()) setHeight(_min_size.height());
}

void StyledButton::paint(QPainter* p) {
    const State s = state();
    const StyleBox box = effective_box(s);
    const QRectF r(0, 0, width(), height());
    if (box.is_textured()) {
        p->setRenderHint(QPainter::SmoothPixmapTransform, true);
        StyleBox::paint_nine_slice(*p, r, StyleBox::modulated(box.texture, box.modulate), box.texture_margins,
                                   box.draw_center);
    } else {
        box.paint(*p, r);
    }
    // Uses the margins of the state being drawn, so content can move between states: going from 4
    // above and 4 below to 6 and 2 shifts it down by 2 px.
    const QRectF inner = r.marginsRemoved(box.content_margins);
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setRenderHint(QPainter::SmoothPixmapTransform, true);

    if (!_icon.isNull() && _expand_icon) {
        // Scales up as well as down: an icon of 64 by 32 in an area of 100 by 100 is drawn at 100
        // by 50, centred. The text is painted later and lies over it.
        const QSizeF fit = QSizeF(_icon.size()).scaled(inner.size(), Qt::KeepAspectRatio);
        const QRectF dst(inner.center() - QPointF(fit.width() / 2, fit.height() / 2), fit);
        p->drawImage(dst, _icon);
    }
    const QFont f = effective_font();
    const QFontMetricsF fm(f);
    const double tw = _text.isEmpty() ? 0 : fm.horizontalAdvance(_text);
    double iw = 0, ih = 0;
    if (!_icon.isNull() && !_expand_icon) {
        iw = _icon_max_w > 0 ? std::min<double>(_icon_max_w, _icon.width()) : _icon.width();
        ih = iw * _icon.height() / std::max(1, _icon.width());
    }
    // Icon and text are centred as one group, with the gap counted only when both are there. An
    // icon of 20, a gap of 4 and text of 60 make 84; around a centre of 50 the icon starts at 8
    // and the text at 32.
    const double total = tw + iw + (iw > 0 && tw > 0 ? _icon_sep : 0);
    double x = inner.center().x() - total / 2;
    if (iw > 0) {
        p->drawImage(QRectF(x, inner.center().y() - ih / 2, iw, ih), _icon);
        x += iw + (tw > 0 ? _icon_sep : 0);
    }
    if (_text.isEmpty()) return;
    QPainterPath path;
    // addText() expects the baseline, so the ascent is added to the top of the centred line.
    path.addText(QPointF(x, inner.center().y() - fm.height() / 2 + fm.ascent()), f, _text);
    if (_outline_size > 0 && _outline_color.alpha() > 0) {
        // Half of the stroke falls inside the glyphs, where the text colour is painted over it, so
        // the pen is twice the outline size.
        p->setPen(QPen(_outline_color, _outline_size * 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p->setBrush(_outline_color);
        p->drawPath(path);
    }
    p->setPen(Qt::NoPen);
    p->setBrush(effective_text_color(s));
    p->drawPath(path);
}

void StyledButton::mousePressEvent(QMouseEvent* e) {
    if (_disabled) {
        // An ignored press goes on to the items beneath, and subclasses can tell from isAccepted()
        // that nothing was pressed.
        e->ignore();
        return;
    }
    // Set before the signal, so handlers of pressed_down() already see the pressed state.
    _pressed = true;
    if (_takes_focus) forceActiveFocus(Qt::MouseFocusReason);
    update();
    emit pressed_down();
    e->accept();
}

void StyledButton::mouseReleaseEvent(QMouseEvent* e) {
    const bool was = _pressed;
    _pressed = false;
    update();
    // A click needs a press that is still valid and a release inside the button, so dragging off
    // cancels it. The flag is cleared earlier, which means handlers of clicked() no longer see the
    // button as pressed.
    if (was && !_disabled && contains(e->position())) emit clicked();
    e->accept();
}

void StyledButton::mouseUngrabEvent() {
    // When another item takes the grab, no release arrives here; the press ends without a click.
    _pressed = false;
    update();
}

void StyledButton::hoverEnterEvent(QHoverEvent* e) {
    _hovered = true;
    update();
    e->accept();
}

void StyledButton::hoverLeaveEvent(QHoverEvent* e) {
    _hovered = false;
    update();
    e->accept();
}
