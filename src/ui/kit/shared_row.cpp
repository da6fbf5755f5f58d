/*
 * Places the row's child items side by side, using the child list itself as the list of cells and
 * their order. Adding or clearing cells, a cell's new implicit size and a resized row all lead to
 * relayout(), which sets the row's implicit size and then every cell's geometry.
 */
#include "shared_row.h"

#include <algorithm>

SharedRow::SharedRow(double spacing, QQuickItem* parent) : QQuickItem(parent), _spacing(spacing) {
    setAcceptedMouseButtons(Qt::NoButton);
}

void SharedRow::add_cell(QQuickItem* cell) {
    cell->setParentItem(this);
    connect(cell, &QQuickItem::implicitWidthChanged, this, &SharedRow::relayout);
    connect(cell, &QQuickItem::implicitHeightChanged, this, &SharedRow::relayout);
    relayout();
}

void SharedRow::clear_cells() {
    const auto cells = childItems();
    for (QQuickItem* c : cells) {
        // Disconnected first, so a cell awaiting deletion cannot trigger another layout.
        disconnect(c, nullptr, this, nullptr);
        c->setParentItem(nullptr);
        c->deleteLater();
    }
    relayout();
}

void SharedRow::geometryChange(const QRectF& now, const QRectF& old) {
    QQuickItem::geometryChange(now, old);
    if (now.size() != old.size()) relayout();
}

void SharedRow::relayout() {
    // setImplicitSize() below can resize the row and come back here through geometryChange(); the
    // flag stops that recursion.
    if (_laying_out) return;
    _laying_out = true;
    const auto cells = childItems();
    const int n = int(cells.size());
    double natural = 0, tall = 0;
    for (QQuickItem* c : cells) {
        natural += c->implicitWidth();
        tall = std::max(tall, c->implicitHeight());
    }
    natural += n > 1 ? _spacing * (n - 1) : 0;
    setImplicitSize(natural, tall);
    const double h = std::max(height(), tall);
    // With a width of 320, spacing 10 and 3 cells, each share is (320 - 20) / 3 = 100. A cell that
    // needs 130 gets 130 and pushes the later ones right.
    const double share = n > 0 ? (width() - _spacing * (n - 1)) / n : 0;
    double x = 0;
    for (QQuickItem* c : cells) {
        const double w = std::max(share, c->implicitWidth());
        c->setPosition(QPointF(x, (h - tall) / 2));
        c->setSize(QSizeF(w, tall));
        x += w + _spacing;
    }
    _laying_out = false;
}
