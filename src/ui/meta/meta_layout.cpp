/*
 * Places items by hand instead of with Qt's own positioners. Widths flow down, from parent to
 * stack to child, and heights flow back up: a stack sets its own height from its children, and a
 * stack around it hears of that through watch and lays itself out again. relayout does all the
 * placing; the other MetaStack methods only decide when it runs. The MetaLayout functions build on
 * this, and card adds a frame whose size is tied both ways to the column inside it.
 */
#include "meta_layout.h"

#include <QFontMetricsF>
#include <QPointer>

#include <algorithm>

#include "dozidez_avezo_stylers.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "style_box_item.h"

using DA = DozidezAvezo;

MetaStack::MetaStack(Mode mode, double spacing, QQuickItem* parent) : QQuickItem(parent), _mode(mode), _spacing(spacing) {
    if (parent) {
        setWidth(parent->width());
        // Only the parent given at construction is followed; a stack moved to another parent later
        // gets no new link.
        _links << connect(parent, &QQuickItem::widthChanged, this, [this] {
            if (parentItem()) setWidth(parentItem()->width());
        });
    }
}

MetaStack::~MetaStack() {
    // This runs before the QQuickItem destructor, which lets go of the child items and can thereby
    // change their visibility; a notice sent then would call relayout on a stack already partly
    // destroyed.
    for (const QMetaObject::Connection& c : std::as_const(_links)) disconnect(c);
    _links.clear();
}

void MetaStack::watch(QQuickItem* child) {
    // Setting ml_skip or ml_fixed on a child sends no notice here, so a new value counts from the
    // next relayout.
    const auto again = [this] { relayout(); };
    _links << connect(child, &QQuickItem::implicitHeightChanged, this, again);
    _links << connect(child, &QQuickItem::implicitWidthChanged, this, again);
    _links << connect(child, &QQuickItem::heightChanged, this, again);
    _links << connect(child, &QQuickItem::visibleChanged, this, again);
}

void MetaStack::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemChildAddedChange && data.item) {
        watch(data.item);
        relayout();
    }
}

void MetaStack::geometryChange(const QRectF& now, const QRectF& old) {
    QQuickItem::geometryChange(now, old);
    // Height is left out because relayout sets it itself, as a result and not an input.
    if (now.width() != old.width()) relayout();
}

namespace {
double natural_height(QQuickItem* k) { return std::max(k->height(), k->implicitHeight()); }
}  // namespace

void MetaStack::relayout() {
    // Resizing children below sends the very notices that watch connects to relayout. Such nested
    // calls are dropped, not queued.
    if (_laying_out) return;
    _laying_out = true;
    QList<QQuickItem*> kids;
    for (QQuickItem* k : childItems())
        if (k->isVisible() && !k->property("ml_skip").toBool()) kids << k;
    const double w = width();
    double h = 0;
    if (_mode == Mode::Column) {
        double y = 0;
        for (QQuickItem* k : kids) {
            k->setPosition(QPointF(0, y));
            // The width comes before the height is read, so that wrapped text is measured at its
            // new width.
            k->setWidth(w);
            if (k->height() <= 0) k->setHeight(k->implicitHeight());
            y += natural_height(k) + _spacing;
        }
        // Takes off the gap after the last child: heights 40 and 60 with spacing 10 leave y at
        // 120, so h is 110.
        h = kids.isEmpty() ? 0 : y - _spacing;
    } else {
        double fixed = 0;
        int flexible = 0;
        for (QQuickItem* k : kids) {
            // In Split mode the mark is ignored and each child counts as flexible.
            if (_mode == Mode::Row && k->property("ml_fixed").toBool()) fixed += std::max(k->width(), k->implicitWidth());
            else ++flexible;
        }
        const double gaps = _spacing * std::max<qsizetype>(0, kids.size() - 1);
        // With w 500, spacing 10 and three children of which one is fixed at 120, the gaps take 20
        // and each flexible child gets 180, at x 130 and 320. If the fixed ones use up the width,
        // the share is 0, not negative.
        const double share = flexible ? std::max(0.0, (w - fixed - gaps) / flexible) : 0;
        for (QQuickItem* k : kids) h = std::max(h, natural_height(k));
        double x = 0;
        for (QQuickItem* k : kids) {
            const bool fix = _mode == Mode::Row && k->property("ml_fixed").toBool();
            const double kw = fix ? std::max(k->width(), k->implicitWidth()) : share;
            k->setWidth(kw);
            k->setPosition(QPointF(x, (h - natural_height(k)) / 2));
            x += kw + _spacing;
        }
    }
    setImplicitHeight(h);
    setHeight(h);
    _laying_out = false;
}

namespace MetaLayout {

QQuickItem* vstack(QQuickItem* parent, double spacing) { return new MetaStack(MetaStack::Mode::Column, spacing, parent); }
QQuickItem* hsplit(QQuickItem* parent, double spacing) { return new MetaStack(MetaStack::Mode::Split, spacing, parent); }
QQuickItem* hrow(QQuickItem* parent, double spacing) { return new MetaStack(MetaStack::Mode::Row, spacing, parent); }

QQuickItem* card(QQuickItem* parent, const QColor& border, const QString& name) {
    SceneItem card = Scene::item(parent);
    if (!name.isEmpty()) card.object()->setObjectName(name);
    new StyleBoxItem(DA::make_panel_box(DA::COLOR_CARD, border, 12, 1, 16, 14), card.item());
    auto* column = new MetaStack(MetaStack::Mode::Column, 10, card.item());
    column->setPosition(QPointF(16, 14));
    QPointer<QQuickItem> c = card.item();
    QPointer<MetaStack> col = column;
    auto fit = [c, col] {
        if (!c || !col) return;
        // 32 and 28 are the paddings of both sides, 2 x 16 and 2 x 14: a card 400 wide holds a
        // column of 368, and a column 100 high makes the card 128 high.
        col->setWidth(std::max(0.0, c->width() - 32));
        c->setImplicitHeight(col->height() + 28);
        c->setHeight(col->height() + 28);
    };
    // The column already follows the card's full width through its constructor. Qt calls slots in
    // the order they were connected, so this one runs second and its narrower width stands.
    QObject::connect(card.item(), &QQuickItem::widthChanged, column, fit);
    QObject::connect(column, &QQuickItem::heightChanged, card.item(), fit);
    if (parent) card.item()->setWidth(parent->width());
    fit();
    return column;
}

QQuickItem* label(QQuickItem* parent, const QString& text, int px, const QColor& color, bool heading) {
    QFont f = heading ? DA::get_font() : DA::get_sans_font();
    f.setPixelSize(px);
    SceneItem t = Scene::text(parent, text,
                              {{"font", f}, {"color", color}, {"textFormat", 0 /* PlainText */}, {"renderType", 1}});
    return t.item();
}

QQuickItem* wrapped(QQuickItem* parent, const QString& text, int px, const QColor& color) {
    QQuickItem* l = DozidezAvezoStylers::make_wrapped_label(text, px, color, 6, parent);
    SceneFactory::set(l, QStringLiteral("textFormat"), 0);
    return l;
}

void follow_width(QQuickItem* item) {
    QQuickItem* parent = item ? item->parentItem() : nullptr;
    if (!parent) return;
    item->setWidth(parent->width());
    QPointer<QQuickItem> it = item, par = parent;
    // The item is the context object, so the link ends with it. The parent is the one found at the
    // call; later moves are not followed.
    QObject::connect(parent, &QQuickItem::widthChanged, item, [it, par] {
        if (it && par) it->setWidth(par->width());
    });
}

}  // namespace MetaLayout
