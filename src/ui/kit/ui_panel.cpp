/*
 * Keeps a panel fitted around its child items and its frame styled. A child arriving, leaving or
 * changing size or visibility, a resize of the panel and a restyle all end in relayout, which
 * measures the visible children, grows the panel where needed and lays the children over the inner
 * area. apply_style must settle the paddings before that call, because relayout measures with
 * them.
 */
#include "ui_panel.h"

#include <algorithm>

#include "dozidez_avezo.h"
#include "style_box_item.h"

using DA = DozidezAvezo;

UiPanel::UiPanel(int p_radius, int p_pad_h, int p_pad_v, bool p_solid, const QColor& p_border, QQuickItem* parent)
    : QQuickItem(parent), radius(p_radius), pad_h(p_pad_h), pad_v(p_pad_v), solid(p_solid), accent_border(p_border) {
    // _bg is set before it gets its parent: itemChange compares each new child with it, and would
    // otherwise watch the background as content.
    _bg = new StyleBoxItem(StyleBox());
    _bg->setParentItem(this);
    apply_style();
}

QVector4D UiPanel::accent_tint(const QColor& accent, bool solid_panel) {
    QVector4D t = solid_panel ? QVector4D(1, 1, 1, 1) : QVector4D(0.96f, 0.97f, 1.0f, 0.9f);
    // (alpha is kept in 16 bits: an alpha of 0.05 reads back a hair above)
    if (accent.alphaF() <= 0.05 + 1e-4 || accent == DA::GOLD_500 || accent == DA::HAIRLINE) return t;
    const auto ch = [](double c) {
        // k is held within 0.85 … 1.15 and a quarter of its distance from 1 is kept: c = 0.5 gives
        // 0.925 and then 0.98125; c = 0.2 is clamped to 0.85 and gives 0.9625.
        const double k = std::clamp(c * 1.15 + 0.35, 0.85, 1.15);
        return float(1.0 + 0.25 * (k - 1.0));
    };
    return QVector4D(ch(accent.redF()), ch(accent.greenF()), ch(accent.blueF()), t.w());
}

void UiPanel::apply_style() {
    const bool large = is_large();
    const double ph = large ? std::max(pad_h, 24) : pad_h;
    const double pv = large ? std::max(pad_v, 18) : pad_v;
    _pads = QMarginsF(ph, pv, ph, pv);
    _tint = accent_tint(accent_border, solid);
    _bg->set_box(DA::make_imperial_panel_box(large, ph, pv, _tint));
    relayout();
}

const StyleBox& UiPanel::box() const { return _bg->box(); }

void UiPanel::watch(QQuickItem* child) {
    connect(child, &QQuickItem::implicitWidthChanged, this, &UiPanel::relayout, Qt::UniqueConnection);
    connect(child, &QQuickItem::implicitHeightChanged, this, &UiPanel::relayout, Qt::UniqueConnection);
    connect(child, &QQuickItem::visibleChanged, this, &UiPanel::relayout, Qt::UniqueConnection);
}

void UiPanel::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemChildAddedChange && data.item != _bg) {
        watch(data.item);
        relayout();
    } else if (change == ItemChildRemovedChange && data.item != _bg) {
        disconnect(data.item, nullptr, this, nullptr);
        relayout();
    }
}

void UiPanel::geometryChange(const QRectF& now, const QRectF& old) {
    QQuickItem::geometryChange(now, old);
    if (now.size() != old.size()) relayout();
}

UiPanel::~UiPanel() {
    // QQuickItem's own destructor unparents the children, and each of them
    // then reports a visibility change: by that time this panel is gone, so
    // nothing of theirs may reach relayout any more.
    _bg = nullptr;
    for (QQuickItem* c : childItems()) disconnect(c, nullptr, this, nullptr);
}

void UiPanel::relayout() {
    // Resizing the panel or a child below can call back into relayout; the flag ends such nested
    // calls.
    if (_laying_out || !_bg) return;
    _laying_out = true;
    double cw = 0, ch = 0;
    const auto kids = childItems();
    for (QQuickItem* c : kids) {
        if (c == _bg || !c->isVisible()) continue;
        cw = std::max(cw, c->implicitWidth());
        ch = std::max(ch, c->implicitHeight());
    }
    const double iw = cw + _pads.left() + _pads.right(), ih = ch + _pads.top() + _pads.bottom();
    setImplicitSize(iw, ih);
    // With no width set by the caller, setImplicitSize has already made the width iw. A set width
    // is raised only when too small: content 100 wide with 14 on each side needs 128, so 120
    // becomes 128 and 200 stays.
    if (width() < iw) setWidth(iw);
    if (height() < ih) setHeight(ih);
    const QRectF inner(_pads.left(), _pads.top(), std::max(0.0, width() - _pads.left() - _pads.right()),
                       std::max(0.0, height() - _pads.top() - _pads.bottom()));
    for (QQuickItem* c : kids) {
        if (c == _bg) continue;
        c->setPosition(inner.topLeft());
        c->setSize(inner.size());
    }
    _laying_out = false;
}
