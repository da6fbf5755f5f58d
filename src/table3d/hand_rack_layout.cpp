/*
 * Computes the rack's scale, position and tile slots from one input and keeps no state. Pixels
 * become rack units through ppu; the row is measured with full gaps, squeezed if it is wider than
 * the screen allows, then walked once from left to right, hand first and melds after. row_width
 * and the placing loops must count the gaps alike, or the row would no longer be centred.
 */
#include "hand_rack_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace G = HandRackGeom;

namespace {

// What decides how many gaps of each kind the row has. It stays fixed while the gaps shrink, so
// the same row can be measured twice.
struct Rows {
    int n_h = 0, n_m = 0, groups = 0;
    bool drawn_gap = false, lane = false;
};

// Returns the full width and writes the two partial widths. A hand of 14 with a drawn tile takes
// 14 * 0.22196 + 13 * 0.0055 + 0.048 = 3.22694; the drawn gap comes on top of the normal one.
double row_width(const Rows& r, double hand_gap, double meld_gap, double group_gap, double lane_gap,
                 double* hand_w, double* melds_w) {
    const double h = r.n_h > 0 ? r.n_h * G::HAND_TILE_W + std::max(0, r.n_h - 1) * hand_gap +
                                     (r.drawn_gap ? G::DRAWN_GAP : 0.0)
                               : 0.0;
    // Six tiles in two groups have 6 - 2 = 4 gaps inside groups and one between them.
    const double m = r.n_m > 0 ? r.n_m * G::MELD_TILE_W + std::max(0, r.n_m - r.groups) * meld_gap +
                                     std::max(0, r.groups - 1) * group_gap
                               : 0.0;
    *hand_w = h;
    *melds_w = m;
    return h + (r.lane ? lane_gap : 0.0) + m;
}

}  // namespace

HandRackLayout fit_hand_rack(const HandRackLayoutInput& in) {
    HandRackLayout out;
    // One bad dimension replaces both, which also keeps ppu from becoming zero before it is
    // divided by.
    const bool degenerate = in.viewport.width() <= 1 || in.viewport.height() <= 1;
    out.viewport = degenerate ? QSizeF(G::FALLBACK_W, G::FALLBACK_H) : in.viewport;
    out.fov_deg = in.fov_deg.value_or(G::FALLBACK_FOV_DEG);
    const double w = out.viewport.width(), h = out.viewport.height();
    const double half_fov = out.fov_deg * std::numbers::pi / 360.0;
    // Half the viewport height over half the height visible at the rack's depth. With 720 px and
    // 31 degrees: 360 / (0.2773 * 4.56), about 285 px per unit.
    out.ppu = (h * 0.5) / (std::tan(half_fov) * -G::BASE_RACK_Z);

    out.margin_left = std::max(G::MIN_SIDE_MARGIN_PX, in.safe_margins.left());
    out.margin_right = std::max(G::MIN_SIDE_MARGIN_PX, in.safe_margins.right());
    out.margin_bottom = std::max(0.0, in.safe_margins.bottom());
    // Uneven side margins move the centre by half their difference: 64 left and 24 right shift the
    // rack 20 px to the right.
    out.rack_pos = QVector3D(float(((out.margin_left - out.margin_right) / 2.0) / out.ppu),
                             float(G::BASE_RACK_Y + out.margin_bottom / out.ppu), float(G::BASE_RACK_Z));
    // The floor of one unit keeps the width positive when the margins eat up the viewport.
    out.available = std::max(1.0, (w - out.margin_left - out.margin_right) / out.ppu);
    const double px = 1.0 / out.ppu;

    Rows rows;
    rows.n_h = std::max(0, in.hand_count);
    rows.n_m = int(in.meld_tiles.size());
    // A group starts wherever the number changes, so its tiles must be adjacent: 1, 1, 2, 1 counts
    // as three groups.
    for (int k = 0; k < rows.n_m; ++k)
        if (k == 0 || in.meld_tiles[size_t(k)].group != in.meld_tiles[size_t(k - 1)].group) ++rows.groups;
    rows.drawn_gap = in.has_drawn && rows.n_h > 1;
    rows.lane = rows.n_h > 0 && rows.n_m > 0;

    double hand_gap = G::HAND_GAP, meld_gap = G::MELD_GAP, group_gap = G::GROUP_GAP, lane_gap = G::LANE_GAP;
    double total = row_width(rows, hand_gap, meld_gap, group_gap, lane_gap, &out.hand_width, &out.melds_width);
    if (total > out.available) {
        // Every kind of gap gives up the same share of what it can give, down
        // to its floor; the tiles and the drawn tile's gap never shrink.
        const double give_hand = std::max(0, rows.n_h - 1) * std::max(0.0, G::HAND_GAP - G::HAND_GAP_FLOOR_PX * px);
        const double give_meld = std::max(0, rows.n_m - rows.groups) * std::max(0.0, G::MELD_GAP - G::MELD_GAP_FLOOR_PX * px);
        const double give_lane = rows.lane ? std::max(0.0, G::LANE_GAP - G::LANE_FLOOR_PX * px) : 0.0;
        const double give_group = std::max(0, rows.groups - 1) * std::max(0.0, G::GROUP_GAP - G::GROUP_FLOOR_PX * px);
        const double give = give_hand + give_meld + give_lane + give_group;
        if (give > 0.0001) {
            // Being 0.1 too wide with 0.4 to give makes t = 0.25, so each gap loses a quarter of
            // its slack. At t = 1 all are at their floors and the row may still be too wide.
            const double t = std::clamp((total - out.available) / give, 0.0, 1.0);
            const auto squeeze = [t](double gap, double floor) { return gap - t * std::max(0.0, gap - floor); };
            hand_gap = squeeze(G::HAND_GAP, G::HAND_GAP_FLOOR_PX * px);
            meld_gap = squeeze(G::MELD_GAP, G::MELD_GAP_FLOOR_PX * px);
            lane_gap = squeeze(G::LANE_GAP, G::LANE_FLOOR_PX * px);
            group_gap = squeeze(G::GROUP_GAP, G::GROUP_FLOOR_PX * px);
            // Measured again because placing starts at -total / 2 and the reported widths must
            // match the squeezed gaps.
            total = row_width(rows, hand_gap, meld_gap, group_gap, lane_gap, &out.hand_width, &out.melds_width);
        }
    }
    out.hand_gap = hand_gap;
    out.meld_gap = meld_gap;
    out.group_gap = group_gap;
    out.lane_gap = rows.lane ? lane_gap : 0.0;
    out.drawn_gap = rows.drawn_gap ? G::DRAWN_GAP : 0.0;
    out.total_width = total;

    // Left to right from the centred start; a row too wide for the screen
    // overflows both sides alike.
    double cursor = -total / 2.0;
    out.hand.reserve(size_t(rows.n_h));
    for (int i = 0; i < rows.n_h; ++i) {
        // A lone drawn tile is still lifted, though it gets no gap as there is nothing to stand
        // apart from.
        const bool drawn = in.has_drawn && i == rows.n_h - 1;
        if (drawn && rows.drawn_gap) cursor += G::DRAWN_GAP;
        const double cx = cursor + G::HAND_TILE_W / 2.0;
        HandRackSlot s;
        s.base_pos = drawn ? QVector3D(float(cx), 0, 0) + G::DRAWN_LIFT : QVector3D(float(cx), 0, 0);
        // outer tiles turn slightly toward the middle
        s.base_rot_y = float(std::clamp(-0.026 * cx, -0.052, 0.052));
        s.shadow_pos = drawn ? QVector3D(float(cx + 0.014), -0.014f, 0.018f) : QVector3D(float(cx + 0.006), -0.004f, 0.018f);
        out.hand.push_back(s);
        cursor += G::HAND_TILE_W;
        if (i + 1 < rows.n_h) cursor += hand_gap;
    }
    if (rows.n_m > 0 && rows.lane) cursor += lane_gap;
    out.melds.reserve(size_t(rows.n_m));
    for (int k = 0; k < rows.n_m; ++k) {
        const auto& t = in.meld_tiles[size_t(k)];
        // A group boundary gets the group gap instead of the meld gap, which the end of this loop
        // adds only between tiles of the same group.
        if (k > 0 && t.group != in.meld_tiles[size_t(k - 1)].group) cursor += group_gap;
        const double cx = cursor + G::MELD_TILE_W / 2.0;
        HandRackSlot s;
        // A face-down tile is turned round: its back then lies in the plane
        // of its neighbours' faces.
        const float z = t.face_down ? float(0.04 * G::TILE_SCALE_Z * G::MELD_SCALE_RATIO) : 0.0f;
        s.base_pos = QVector3D(float(cx), 0, z);
        s.base_rot_y = float((t.face_down ? std::numbers::pi : 0.0) + std::clamp(-0.022 * cx, -0.045, 0.045));
        s.shadow_pos = QVector3D(float(cx + 0.005), -0.004f, 0.014f);
        out.melds.push_back(s);
        cursor += G::MELD_TILE_W;
        if (k + 1 < rows.n_m && in.meld_tiles[size_t(k + 1)].group == t.group) cursor += meld_gap;
    }
    return out;
}
