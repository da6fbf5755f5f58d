#pragma once
// Where a ceremony card goes: beside its anchor, inside the screen margins,
// clear of the heads-up items it must not cover. Pure geometry.
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace CeremonyPlacement {

// Margins of the card's top-left corner: 16 px at the sides, 62 px at the
// top, 134 px at the bottom (the rack and the call prompt live there).
constexpr double MARGIN_X = 16;
constexpr double MARGIN_TOP = 62;
constexpr double MARGIN_BOTTOM = 134;

// Interiors meet; rectangles that only touch along an edge do not overlap.
bool overlaps(const QRectF& a, const QRectF& b);

// The card's top-left corner: centred on the anchor when that is free, else
// the first free spot on rings of growing radius, else where pushing away
// from the covered rectangles leads (which may still overlap).
QPointF resolve_non_overlapping_pos(const QPointF& anchor, const QSizeF& card, const QSizeF& screen,
                                    const QList<QRectF>& avoid);

}  // namespace CeremonyPlacement
