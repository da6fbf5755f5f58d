/*
 * Finds a card position by trying the clamped anchor, then fixed rings around it, then repeated
 * pushes. Every candidate passes through one clamp, so even a result that still overlaps keeps to
 * the limits. No state survives a call.
 */
#include "ceremony_placement.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace CeremonyPlacement {

bool overlaps(const QRectF& a, const QRectF& b) {
    // QRectF::intersects counts shared edges as overlapping; compare open
    // intervals instead.
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

namespace {

struct Bounds {
    // std::clamp needs x0 <= x1 and y0 <= y1; the std::max calls where the bounds are built ensure
    // it.
    double x0, x1, y0, y1;
    QPointF clamp(const QPointF& p) const { return {std::clamp(p.x(), x0, x1), std::clamp(p.y(), y0, y1)}; }
};

bool is_free(const QPointF& top_left, const QSizeF& card, const QList<QRectF>& avoid) {
    const QRectF r(top_left, card);
    return std::none_of(avoid.begin(), avoid.end(), [&](const QRectF& a) { return overlaps(r, a); });
}

}  // namespace

QPointF resolve_non_overlapping_pos(const QPointF& anchor, const QSizeF& card, const QSizeF& screen,
                                    const QList<QRectF>& avoid) {
    // A 200 x 100 card on 1280 x 720 gets x 16..1064 and y 62..486; an oversized card is pinned to
    // the left or top margin.
    const Bounds b{MARGIN_X, std::max(MARGIN_X, screen.width() - card.width() - MARGIN_X), MARGIN_TOP,
                   std::max(MARGIN_TOP, screen.height() - card.height() - MARGIN_BOTTOM)};
    const QPointF base = b.clamp(anchor - QPointF(card.width() / 2, card.height() / 2));
    if (avoid.isEmpty() || is_free(base, card, avoid)) return base;

    static constexpr std::array<double, 7> radii{28, 56, 92, 134, 180, 230, 290};
    static constexpr std::array<QPointF, 8> dirs{QPointF(0, -1),      QPointF(0, 1),      QPointF(-1, 0),
                                                 QPointF(1, 0),       QPointF(-0.7, -0.7), QPointF(0.7, -0.7),
                                                 QPointF(-0.7, 0.7),  QPointF(0.7, 0.7)};
    // Smaller rings go first, so the card moves little; within a ring, up is tried before down,
    // left, right and the diagonals.
    for (double r : radii) {
        for (const QPointF& d : dirs) {
            const QPointF c = b.clamp(base + d * r);
            if (is_free(c, card, avoid)) return c;
        }
    }

    QPointF pos = base;
    for (int step = 0; step < 24; ++step) {
        const QRectF cr(pos, card);
        QPointF sum(0, 0);
        for (const QRectF& a : avoid) {
            if (!overlaps(cr, a)) continue;
            const QPointF v = cr.center() - a.center();
            const double len = std::hypot(v.x(), v.y());
            // Nearly coincident centres give no usable direction, so the push is straight up,
            // which also avoids dividing by zero.
            sum += len < 4 ? QPointF(0, -1) : v / len;
        }
        const double len = std::hypot(sum.x(), sum.y());
        // Ends the loop when nothing overlaps or opposing pushes cancel, and keeps the division
        // below from a zero length.
        if (len < 0.01) break;
        pos = b.clamp(pos + sum / len * 22.0);
    }
    return pos;
}

}  // namespace CeremonyPlacement
