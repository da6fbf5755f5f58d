/*
 * Computes where tiles, shadows and labels go on a mahjong table, as plain data without state of
 * its own. Seats are counted relative to the viewer, with 0 the near one; a position is worked out
 * as if for the near seat, then seat_point() and seat_rotation() turn it to its side. The melds
 * are laid out before the standing hands: the min_x of a run from opponent_melds() is the limit
 * that standing_hands() and meld_target() accept for that seat.
 */
#include "table_layout.h"

#include <algorithm>
#include <cmath>

#include "dozidez_avezo.h"
#include "fuzhou_evaluator.h"

// Moves each channel 22% of the way to white: 100 becomes 100 + 155 * 0.22 = 134, and 255 stays.
QColor TableLayout::urgent_timer_color() {
    const QColor c = DozidezAvezo::CINNABAR_500;
    const auto up = [](int v) { return int(std::lround(v + (255 - v) * 0.22)); };
    return QColor(up(c.red()), up(c.green()), up(c.blue()));
}

TableLayout::TimerLabel TableLayout::compass_timer_label(int active_rel, int display_sec, int reserve_sec,
                                                         bool in_reserve, bool urgent) {
    // A negative seat or time gives a hidden, empty label. Otherwise 12 seconds with 30 in reserve
    // reads "12+30", and "12s" once the reserve is running or there is none. Urgency outranks the
    // reserve colour.
    if (active_rel < 0 || display_sec < 0) return {QString(), false, QColor()};
    const QString text = (in_reserve || reserve_sec <= 0)
                             ? QStringLiteral("%1s").arg(display_sec)
                             : QStringLiteral("%1+%2").arg(display_sec).arg(reserve_sec);
    const QColor color = urgent ? urgent_timer_color()
                                : (in_reserve ? DozidezAvezo::GOLD_300 : DozidezAvezo::IVORY_100);
    return {text, true, color};
}

// ---- seat frames

QVector3D TableLayout::seat_point(const QVector3D& p, int rel) {
    // Wraps negative values too, so -1 means seat 3. Seat 1 takes the near point (0, y, 1) to (1,
    // y, 0), the same quarter turn about y that seat_rotation() makes; the two must stay in step
    // or tiles would face away from their row.
    switch (((rel % 4) + 4) % 4) {
    case 1: return QVector3D(p.z(), p.y(), -p.x());
    case 2: return QVector3D(-p.x(), p.y(), -p.z());
    case 3: return QVector3D(-p.z(), p.y(), p.x());
    default: return p;
    }
}

QQuaternion TableLayout::seat_rotation(int rel) {
    return QQuaternion::fromAxisAndAngle(0, 1, 0, 90.0f * float(((rel % 4) + 4) % 4));
}

QQuaternion TableLayout::face_down_rotation(int rel) {
    // The right-hand factor applies first: the tile is flipped about its own long-row axis, then
    // turned to its seat.
    return seat_rotation(rel) * QQuaternion::fromAxisAndAngle(1, 0, 0, 180.0f);
}

TileKind TableLayout::gold_of(const PlayerView& v) {
    // The text "null" counts as no gold, just like an unset value. Callers test the result with
    // empty() before comparing, so a tile without a kind is not taken for gold.
    if (!v.gold_kind || *v.gold_kind == "null") return {};
    return *v.gold_kind;
}

// The pointer leads into v and is valid no longer than v is; callers skip a null seat.
const SeatView* TableLayout::seat_at(const PlayerView& v, int a) {
    if (a < 0 || a >= int(v.seats.size())) return nullptr;
    return &v.seats[size_t(a)];
}

// ---- compass

QString TableLayout::remaining_text(int remaining_live) { return QStringLiteral("余%1").arg(remaining_live); }

QString TableLayout::round_text(int round_number, int dealer_streak) {
    // A running dealer streak replaces the round number instead of standing beside it.
    return dealer_streak > 0 ? QStringLiteral("连庄%1").arg(dealer_streak) : QStringLiteral("第%1局").arg(round_number);
}

QString TableLayout::score_text(int score) {
    // Negative numbers bring their own sign and zero stays bare, so just the plus has to be added.
    return score > 0 ? QStringLiteral("+%1").arg(score) : QString::number(score);
}

TableLayout::WindBadgeLook TableLayout::wind_badge(int rel, int viewer_seat, int dealer_seat, int turn_rel) {
    static const QString WINDS[4] = {QStringLiteral("东"), QStringLiteral("南"), QStringLiteral("西"),
                                     QStringLiteral("北")};
    const int a = (viewer_seat + rel) % 4;
    // Counts seats onward from the dealer, who is east. With viewer 2, dealer 3 and rel 0, a is 2
    // and -1 wraps to 3, north.
    const int w = ((a - dealer_seat) % 4 + 4) % 4;
    const bool turn = rel == turn_rel;
    WindBadgeLook look;
    look.text = WINDS[w];
    // Tested before the turn, so the dealer keeps the red badge throughout and the last field
    // alone follows the turn.
    if (w == 0) {
        look = {look.text, QColor(0xfe, 0xf3, 0xc7), QColor(0xb9, 0x1c, 0x1c), turn};
    } else if (turn) {
        look = {look.text, QColor(0xfe, 0xf3, 0xc7), QColor(0x5a, 0x3e, 0x16), true};
    } else {
        look = {look.text, QColor(0xb8, 0xc2, 0xd2), QColor(0x1c, 0x22, 0x30), false};
    }
    return look;
}

TableLayout::WedgePose TableLayout::wedge_pose(int turn_rel) {
    switch (((turn_rel % 4) + 4) % 4) {
    case 1: return {QVector3D(0.64f, 0.082f, 0), 90};
    case 2: return {QVector3D(0, 0.082f, -0.64f), 0};
    case 3: return {QVector3D(-0.64f, 0.082f, 0), 90};
    default: return {QVector3D(0, 0.082f, 0.64f), 0};
    }
}

// ---- rivers

QVector3D TableLayout::river_slot(int rel, int i) {
    // Six tiles to a row: discard 8 lies in row 1, column 2. Subtracting 2.5 centres the columns
    // before the fixed shift of 0.34.
    const int row = i / 6, col = i % 6;
    return seat_point(QVector3D((float(col) - 2.5f) * RIVER_COL_STEP + 0.34f, 0.007f, 1.325f + float(row) * RIVER_ROW_STEP),
                      rel);
}

float TableLayout::river_highlight(const Tile& t, const TileKind& highlight_kind, int last_discard_id) {
    // A matching kind outranks the latest discard, so a tile that is both gets 1. A negative id
    // means there is no latest discard.
    if (!highlight_kind.empty() && t.kind == highlight_kind) return 1.0f;
    if (last_discard_id >= 0 && t.id == last_discard_id) return 0.5f;
    return 0.0f;
}

TableLayout::Rivers TableLayout::rivers(const PlayerView& v, const TileKind& highlight_kind) {
    Rivers out;
    out.tiles.reserve(RIVER_CAP);
    const TileKind gold = gold_of(v);
    const int last_id = v.last_discard ? v.last_discard->tile.id : -1;
    // Seats are filled from the viewer onward, so when RIVER_CAP is reached it is the later seats
    // that lose tiles.
    for (int r = 0; r < 4 && int(out.tiles.size()) < RIVER_CAP; ++r) {
        const SeatView* s = seat_at(v, (v.viewer_seat + r) % 4);
        if (!s) continue;
        for (size_t i = 0; i < s->discards.size() && int(out.tiles.size()) < RIVER_CAP; ++i) {
            const Tile& t = s->discards[i];
            RiverTile rt;
            rt.rel = r;
            rt.tile_id = t.id;
            rt.position = river_slot(r, int(i));
            rt.rotation = seat_rotation(r);
            // Holds the atlas index, the gold flag and the highlight strength, in that order.
            rt.custom = QVector4D(float(FuzhouEvaluator::kind_to_atlas_index(t.kind)),
                                  !gold.empty() && t.kind == gold ? 1.0f : 0.0f,
                                  river_highlight(t, highlight_kind, last_id), 0.0f);
            // The offset is added after the seat turn, so shadows fall in the same table direction
            // for all four sides.
            rt.shadow_position = QVector3D(rt.position.x() + TILE_SHADOW_OFFSET.x(), SHADOW_Y,
                                           rt.position.z() + TILE_SHADOW_OFFSET.z());
            // Taken before the push, when the size is still the index this tile is about to get.
            if (last_id >= 0 && t.id == last_id) out.last_index = int(out.tiles.size());
            out.tiles.push_back(rt);
        }
    }
    return out;
}

// ---- other seats' melds

std::vector<TableLayout::MeldRun> TableLayout::opponent_melds(const PlayerView& v, const TileKind& highlight_kind) {
    std::vector<MeldRun> out;
    const TileKind gold = gold_of(v);
    // Starts at 1, as the viewer's own melds are not part of this layout. A seat without melds
    // gets no run, so use rel and not the index to tell runs apart.
    for (int r = 1; r <= 3; ++r) {
        const SeatView* s = seat_at(v, (v.viewer_seat + r) % 4);
        if (!s || s->melds.empty()) continue;
        MeldRun run;
        run.rel = r;
        // Tiles are laid from here toward smaller x, the first meld at the far end of the seat's
        // row.
        float cursor = r == 3 ? 2.28f : 4.45f;
        run.min_x = cursor;
        for (const Meld& m : s->melds) {
            const bool concealed = m.type == MeldType::CONCEALED_KONG;
            for (size_t t = 0; t < m.tiles.size(); ++t) {
                MeldTile mt;
                mt.kind = m.tiles[t].kind;
                // A concealed kong shows its two middle tiles and hides the first and fourth.
                mt.face_down = concealed && (t == 0 || t == 3);
                mt.gold = !gold.empty() && mt.kind == gold;
                mt.highlighted = !highlight_kind.empty() && mt.kind == highlight_kind;
                mt.seat_x = cursor;
                // A flipped tile hangs below its origin, so the origin has to be lifted by about
                // the tile's thickness.
                mt.position = seat_point(QVector3D(cursor, mt.face_down ? 0.21f : 0.007f, 4.68f), r);
                mt.rotation = mt.face_down ? face_down_rotation(r) : seat_rotation(r);
                mt.shadow_position = QVector3D(mt.position.x() + TILE_SHADOW_OFFSET.x(), SHADOW_Y,
                                               mt.position.z() + TILE_SHADOW_OFFSET.z());
                mt.shadow_rotation = seat_rotation(r);
                // Records the tile's low edge before the cursor moves on, so the trailing step and
                // gap do not count as occupied space.
                run.min_x = std::min(run.min_x, cursor - MELD_HALF);
                cursor -= MELD_STEP;
                run.tiles.push_back(std::move(mt));
            }
            cursor -= MELD_GAP;
        }
        out.push_back(std::move(run));
    }
    return out;
}

// ---- walls

namespace {
float side_shift(int side) { return side == 1 ? 0.55f : side == 3 ? -0.55f : 0.0f; }
}  // namespace

float TableLayout::wall_stack_x(int side, int stack) {
    // Stacks run from 0 to 17, so 8.5 is the middle of the wall. The side walls are also shifted
    // by 0.55, in opposite directions.
    return (float(stack) - 8.5f) * WALL_STEP + 0.31f + side_shift(side);
}

TableLayout::Walls TableLayout::walls(int remaining_live, bool has_gold) {
    Walls out;
    // Sixteen tiles are counted on top of the live ones, so even with none left the count does not
    // drop below 16.
    const int shown = std::clamp(remaining_live + 16, 16, WALL_SLOTS);
    out.taken = WALL_SLOTS - shown;
    out.tiles.reserve(WALL_SLOTS);
    std::array<int, 4> lo{99, 99, 99, 99}, hi{-1, -1, -1, -1};
    int seq = 0;
    // This is the order in which tiles disappear: side 2 goes last, side 3 runs from stack 17
    // down, and the upper tile of a stack goes before the lower.
    for (const int side : {0, 1, 3, 2}) {
        for (int k = 0; k < 18; ++k) {
            const int stack = side == 3 ? 17 - k : k;
            for (const int layer : {1, 0}) {
                // Counted before any skip, so n numbers the place in the full wall and not the
                // tiles shown.
                const int n = seq++;
                // Stacks 0 to 9 of side 2 stay whatever the count says, so the list can hold more
                // tiles than WALL_SLOTS - taken.
                const bool kept = side == 2 && stack <= 9;
                if (n < out.taken && !kept) continue;
                // This slot is left free for the face-up gold indicator, which is placed below at
                // the same stack 4 of side 2. Move the two together, or the indicator would share
                // its place with a wall tile.
                if (has_gold && side == 2 && stack == 4 && layer == 1) continue;
                WallTile w;
                w.side = side;
                w.stack = stack;
                w.layer = layer;
                w.position = seat_point(
                    QVector3D(wall_stack_x(side, stack), LYING_H * float(layer + 1) + 0.007f, 3.96f), side);
                w.rotation = face_down_rotation(side);
                w.custom = QVector4D(0, 0, 0, layer == 0 ? 0.34f : 0.18f);
                out.tiles.push_back(w);
                lo[size_t(side)] = std::min(lo[size_t(side)], stack);
                hi[size_t(side)] = std::max(hi[size_t(side)], stack);
            }
        }
    }
    if (has_gold) {
        lo[2] = std::min(lo[2], 4);
        hi[2] = std::max(hi[2], 4);
    }
    for (int side = 0; side < 4; ++side) {
        WallShadow& sh = out.shadows[size_t(side)];
        // hi is still -1 when the side has no tile left; its shadow then keeps its defaults.
        if (hi[size_t(side)] < 0) continue;
        sh.visible = true;
        // The formula of wall_stack_x() repeated with a fractional stack: stacks 3 to 8 have their
        // middle at 5.5, which its int parameter could not carry.
        const float mid = (float(lo[size_t(side)] + hi[size_t(side)]) / 2.0f - 8.5f) * WALL_STEP + 0.31f + side_shift(side);
        const QVector3D c = seat_point(QVector3D(mid, 0, 3.96f), side);
        sh.position = QVector3D(c.x() + 0.068f, SHADOW_Y, c.z() + 0.078f);
        sh.rotation = seat_rotation(side);
        // The range includes both ends, so stacks 3 to 8 count as six steps plus a margin of 0.14.
        sh.stretch = (float(hi[size_t(side)] - lo[size_t(side)] + 1) * WALL_STEP + 0.14f) / WALL_SHADOW_FULL;
    }
    if (has_gold) {
        out.gold_indicator = true;
        out.gold_position = seat_point(QVector3D(wall_stack_x(2, 4), 0.207f, 3.96f), 2);
        out.gold_rotation = seat_rotation(2);
    }
    return out;
}

// ---- standing hands

TableLayout::Lane TableLayout::standing_lane(int rel, int hand_count, std::optional<float> meld_min_x) {
    Lane lane;
    // Counts outside 0 to 17 are cut to that range; a count of 0 leaves xs empty.
    lane.n = std::clamp(hand_count, 0, 17);
    float start = -2.2f, end = 4.45f;
    if (rel == 2) start = -3.0f;
    if (rel == 3) {
        start = -4.45f;
        end = 2.2f;
    }
    // Melds shorten the lane from its high end, with 0.34 left free before the lowest meld edge.
    if (meld_min_x) end = std::min(end, *meld_min_x - 0.34f);
    lane.c0 = start + MELD_HALF;
    // Keeps the last centre from falling below the first. If melds use up the lane, the step
    // becomes 0 instead of negative.
    lane.c1 = std::max(lane.c0, end - MELD_HALF);
    // Tiles move closer together when the lane is short: 17 tiles across 4.8 have 16 steps, so at
    // most 0.3 each.
    if (lane.n > 1) lane.step = std::min(STAND_STEP, (lane.c1 - lane.c0) / float(lane.n - 1));
    const float span = lane.n > 1 ? float(lane.n - 1) * lane.step : 0.0f;
    lane.centre = (lane.c0 + lane.c1) / 2.0f;
    // Without melds the far seat's row aims for 0.18 and moves only as far as the lane requires.
    // With c0 = -3, c1 = 4 and a span of 6.8 the centre may lie between 0.4 and 0.6, so it becomes
    // 0.4.
    if (rel == 2 && !meld_min_x) {
        // Clamp low first: a span wider than the lane leaves the row centred.
        lane.centre = std::min(std::max(0.18f, lane.c0 + span / 2.0f), std::max(lane.c0 + span / 2.0f, lane.c1 - span / 2.0f));
    }
    for (int i = 0; i < lane.n; ++i)
        lane.xs.push_back(lane.centre + (float(i) - float(lane.n - 1) / 2.0f) * lane.step);
    return lane;
}

// meld_min_x is keyed by relative seat, and a missing key leaves the lane at full length. Missing
// seats and empty hands give no row, so read rel instead of counting rows.
std::vector<TableLayout::StandingRow> TableLayout::standing_hands(const PlayerView& v,
                                                                  const std::map<int, float>& meld_min_x) {
    std::vector<StandingRow> out;
    for (int r = 1; r <= 3; ++r) {
        const SeatView* s = seat_at(v, (v.viewer_seat + r) % 4);
        if (!s) continue;
        const auto it = meld_min_x.find(r);
        const Lane lane = standing_lane(r, s->hand_count,
                                        it == meld_min_x.end() ? std::nullopt : std::optional<float>(it->second));
        if (lane.n == 0) continue;
        StandingRow row;
        row.rel = r;
        row.rotation = seat_rotation(r);
        for (const float x : lane.xs) row.positions.push_back(seat_point(QVector3D(x, 0.01f, 4.76f), r));
        out.push_back(std::move(row));
    }
    return out;
}

// ---- final-hand reveal

std::vector<TableLayout::RevealRow> TableLayout::reveal_rows(const std::vector<FinalHand>& hands, int viewer_seat,
                                                             const TileKind& gold_kind, bool is_draw_round,
                                                             const std::vector<Meld>& viewer_melds) {
    std::vector<RevealRow> out;
    std::array<bool, 4> done{};
    for (const FinalHand& h : hands) {
        const int r = rel_of(h.seat, viewer_seat);
        // The first hand listed for a seat is used and later ones are ignored.
        if (done[size_t(r)]) continue;
        done[size_t(r)] = true;
        RevealRow row;
        row.rel = r;
        std::vector<RevealMeldTile> melds;
        // Just the viewer's melds join the row; for the other seats the list stays empty and adds
        // no gap.
        if (r == 0) {
            for (const Meld& m : viewer_melds) {
                const bool concealed = m.type == MeldType::CONCEALED_KONG;
                for (size_t t = 0; t < m.tiles.size(); ++t)
                    melds.push_back({m.tiles[t].kind, concealed && (t == 0 || t == 3),
                                     !gold_kind.empty() && m.tiles[t].kind == gold_kind, {}});
            }
        }
        const bool has_win = h.is_winner && h.winning_tile_id.has_value();
        row.win_gap = has_win ? REVEAL_WIN_GAP : 0.0f;
        row.meld_gap = melds.empty() ? 0.0f : REVEAL_MELD_GAP;
        const int n = int(h.hand.size() + melds.size());
        const float lane = r == 0 ? REVEAL_LANE + 0.74f : REVEAL_LANE;
        const float centre = r == 0 ? 0.68f : 0.31f;
        const float needed = float(n) * REVEAL_STEP + row.win_gap + row.meld_gap;
        // Shrinks a row that is too long but does not enlarge a short one: a lane of 9 for a need
        // of 10 gives 0.9. The floor of 0.001 avoids dividing by zero when the row is empty.
        row.fit = std::min(1.0f, lane / std::max(0.001f, needed));
        row.tile_scale = TILE_SCALE * row.fit;
        const float w = REVEAL_W * row.fit, step = REVEAL_STEP * row.fit;
        const float length = float(std::max(0, n - 1)) * step + w + row.win_gap + row.meld_gap;
        // The centre of the first tile, half a tile in from the row's left edge.
        row.x0 = centre - length / 2.0f + w / 2.0f;
        row.start_delay = double(r) * (is_draw_round ? 0.08 : 0.05);

        // The winning tile stands apart at the row's end. The engine lists
        // it last; when it is not (a dealer's self-drawn first turn sorts
        // the hand), it is still laid last, after the gap: the row's length
        // counts the gap once, and moving only that tile would push it onto
        // its right neighbour.
        std::vector<Tile> order;
        order.reserve(h.hand.size());
        std::optional<Tile> winning;
        for (const Tile& t : h.hand) {
            // Testing !winning takes out just the first match; a second tile with that id would
            // stay in its place.
            if (has_win && !winning && t.id == *h.winning_tile_id) winning = t;
            else order.push_back(t);
        }
        if (winning) order.push_back(*winning);
        float cursor = row.x0;
        for (size_t i = 0; i < order.size(); ++i) {
            RevealHandTile ht;
            ht.tile = order[i];
            ht.winning = winning && i + 1 == order.size();
            // The gap moves this tile and not the cursor, which is why the melds below add win_gap
            // again.
            ht.x = cursor + (ht.winning ? row.win_gap : 0.0f);
            ht.gold = !gold_kind.empty() && ht.tile.kind == gold_kind;
            ht.delay = row.start_delay + double(i) * 0.015;
            row.hand.push_back(ht);
            cursor += step;
        }
        if (!melds.empty()) {
            cursor += row.meld_gap + row.win_gap;
            // Smaller tiles are moved toward the player so that their near edge stays on the same
            // line: at a fit of 0.8 the shift is a tenth of REVEAL_D.
            const float z = REVEAL_LINE_Z + REVEAL_D * (1.0f - row.fit) / 2.0f;
            for (RevealMeldTile& m : melds) {
                m.seat_position = QVector3D(cursor, m.face_down ? LYING_H * row.fit + 0.005f : 0.005f, z);
                cursor += step;
            }
        }
        row.melds = std::move(melds);
        // A winner's row gets the sweep, and in a drawn round the viewer's row does as well.
        row.sweep = h.is_winner || (is_draw_round && r == 0);
        row.sweep_from_x = row.x0;
        row.sweep_to_x = cursor;
        // Uses the same 0.015 per tile as the delays above: 14 tiles take 0.27, while 10 would
        // take 0.21 and are raised to 0.22.
        row.sweep_time = std::max(0.22, double(h.hand.size()) * 0.015 + 0.06);
        row.ready_mark = is_draw_round && h.is_tenpai;
        out.push_back(std::move(row));
    }
    return out;
}

// ---- position queries

QVector3D TableLayout::ghost_position(int viewer_discards) {
    // Slots count from 0, so the number of discards is itself the index of the next free slot. A
    // negative count is treated as none.
    QVector3D p = river_slot(0, std::max(0, viewer_discards));
    p.setY(0.11f);
    return p;
}

QVector3D TableLayout::meld_target(int rel, std::optional<float> meld_min_x) {
    // Aims 0.5 beyond the lowest meld edge, or at a fixed spot when the seat has no melds yet;
    // seat 3 has its own, as its melds start at a lower x.
    const float x = meld_min_x ? *meld_min_x - 0.5f : (rel == 3 ? 2.0f : 3.6f);
    return seat_point(QVector3D(x, 0.02f, 4.68f), rel);
}

QVector3D TableLayout::seat_hand_point(int rel) { return seat_point(QVector3D(0, 0.35f, 4.76f), rel); }

QVector3D TableLayout::draw_point(int rel) { return seat_point(QVector3D(-0.85f, 0.36f, 3.96f), rel); }

namespace {
std::array<QVector3D, 8> box(float x, float y0, float y1, float z0, float z1) {
    std::array<QVector3D, 8> c;
    // The bits of i choose the corner: bit 0 the sign of x, bit 1 the height, bit 2 the depth.
    // Corner 5 is (x, y0, z1).
    for (int i = 0; i < 8; ++i)
        c[size_t(i)] = QVector3D(i & 1 ? x : -x, i & 2 ? y1 : y0, i & 4 ? z1 : z0);
    return c;
}
}  // namespace

std::array<QVector3D, 8> TableLayout::flat_tile_box() { return box(0.31f, 0, 0.29f, -0.42f, 0.42f); }

// The depth is not centred on the origin: the box reaches 0.195 toward its player and 0.1 the
// other way.
std::array<QVector3D, 8> TableLayout::standing_tile_box() { return box(0.31f, 0, 0.84f, -0.1f, 0.195f); }
