// The view passes' pure placement rules, without a window: seat frames,
// rivers, the other seats' melds, walls, standing-hand lanes, reveal rows,
// compass texts and colours, the wedge and the position queries.
#include <QtTest>

#include <cmath>

#include "fuzhou_evaluator.h"
#include "table_layout.h"

using TL = TableLayout;

namespace {
// True when the straight-line distance between the points is at most eps, so the tolerance covers
// the whole vector and not each component. A NaN component makes the comparison false, which fails
// the check.
bool near3(const QVector3D& a, const QVector3D& b, float eps = 1e-3f) { return (a - b).length() <= eps; }
QString str(const QVector3D& v) { return QStringLiteral("(%1, %2, %3)").arg(v.x()).arg(v.y()).arg(v.z()); }
// The arguments appear twice, once for the test and once for the message, so they must have no
// side effects. QVERIFY2 returns from the enclosing function when it fails, which limits the macro
// to functions returning void.
#define VERIFY_NEAR3(a, b) QVERIFY2(near3((a), (b)), qPrintable(str(a) + " != " + str(b)))

// Ids run upward from first_id and all tiles share one kind. Tests that look a tile up by id must
// choose first_id so that the ranges do not meet.
TileList tiles(int n, const char* kind = "5p", int first_id = 0) {
    TileList out;
    for (int i = 0; i < n; ++i) out.push_back({first_id + i, kind});
    return out;
}

// Four seats, the given discards per absolute seat.
PlayerView view_with_discards(const std::array<int, 4>& counts, int viewer = 0) {
    PlayerView v;
    v.viewer_seat = viewer;
    for (int a = 0; a < 4; ++a) {
        SeatView s;
        s.seat = a;
        s.hand_count = 16;
        // Each seat gets its own block of 36 ids, so seat 2 starts at 72. Counts above 36 run into
        // the next seat's block; the cap test does that, and it only counts tiles per seat.
        s.discards = tiles(counts[size_t(a)], "3s", a * 36);
        v.seats.push_back(s);
    }
    return v;
}

// The ids start at 100 in every meld, so two melds built here share ids. The checks on them go by
// position, face and gold flag instead.
Meld meld(const char* type, const char* kind, int n) { return {type, tiles(n, kind, 100), std::nullopt, std::nullopt}; }
}  // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row. The class has no members, so no test depends on
// another having run.
class TestTableViewLayout : public QObject {
    Q_OBJECT
private slots:
    // ---- seat frames

    void seat_frames_point_outward_and_face_down_points_down() {
        for (int r = 0; r < 4; ++r) {
            const QVector3D out = TL::seat_rotation(r).rotatedVector(QVector3D(0, 0, 1));
            // +z of the seat frame points from the centre toward the seat
            VERIFY_NEAR3(out, TL::seat_point(QVector3D(0, 0, 1), r));
            // Scaling the point by 5 must scale the result by 5, which shows that seat_point is a
            // pure turn about the centre with no offset added.
            VERIFY_NEAR3(TL::seat_point(QVector3D(0, 0, 5), r), out * 5);
            // a face-down tile's face normal (+y) points down; its top (-z) toward the seat's centre side
            VERIFY_NEAR3(TL::face_down_rotation(r).rotatedVector(QVector3D(0, 1, 0)), QVector3D(0, -1, 0));
        }
        // These pin the direction of the quarter turns, which the loop cannot do because it only
        // compares the two functions with each other. Seat 1 lies on +x, seat 2 on -z and seat 3
        // on -x, so a seat point (x, y, z) becomes (z, y, -x) for seat 1.
        VERIFY_NEAR3(TL::seat_point(QVector3D(0, 0, 1), 1), QVector3D(1, 0, 0));
        VERIFY_NEAR3(TL::seat_point(QVector3D(0, 0, 1), 2), QVector3D(0, 0, -1));
        VERIFY_NEAR3(TL::seat_point(QVector3D(0, 0, 1), 3), QVector3D(-1, 0, 0));
    }

    // ---- rivers

    void river_slots_data() {
        // A row holds six tiles, 0.444 apart in x, and rows are 0.602 apart in z. Index 7 is
        // therefore row 1, column 1: x = -0.77 + 0.444 = -0.326 and z = 1.325 + 0.602 = 1.927.
        // Index 12 opens row 2 at z = 1.325 + 2 * 0.602 = 2.529, and the turn to the far seat
        // negates both x and z.
        QTest::addColumn<int>("rel");
        QTest::addColumn<int>("i");
        QTest::addColumn<QVector3D>("want");
        QTest::newRow("viewer first") << 0 << 0 << QVector3D(-0.77f, 0.007f, 1.325f);
        QTest::newRow("viewer end of row") << 0 << 5 << QVector3D(1.45f, 0.007f, 1.325f);
        QTest::newRow("viewer row 1") << 0 << 7 << QVector3D(-0.326f, 0.007f, 1.927f);
        QTest::newRow("right first") << 1 << 0 << QVector3D(1.325f, 0.007f, 0.77f);
        QTest::newRow("far row 2") << 2 << 12 << QVector3D(0.77f, 0.007f, -2.529f);
        QTest::newRow("left first") << 3 << 0 << QVector3D(-1.325f, 0.007f, -0.77f);
    }
    void river_slots() {
        QFETCH(int, rel);
        QFETCH(int, i);
        QFETCH(QVector3D, want);
        VERIFY_NEAR3(TL::river_slot(rel, i), want);
    }

    void river_custom_data_and_last_discard() {
        PlayerView v = view_with_discards({3, 2, 0, 1});
        v.gold_kind = "3s";
        // The id becomes 56, which no other tile in this view has, so a match by id can only find
        // this one.
        v.seats[1].discards[1] = {200 % 144, "7m"};
        v.last_discard = LastDiscard{1, {v.seats[1].discards[1].id, "7m"}};
        const TL::Rivers rv = TL::rivers(v, {});
        QCOMPARE(int(rv.tiles.size()), 6);
        // The index counts over all rivers in output order: three tiles of seat 0 come first, then
        // seat 1's second tile at 3 + 1 = 4.
        QCOMPARE(rv.last_index, 4);
        const TL::RiverTile& last = rv.tiles[4];
        QCOMPARE(last.rel, 1);
        // The components checked are the atlas index in x, the gold flag in y and the highlight in
        // z. The tile is a 7m while gold is 3s, so y is 0, and being the last discard gives z the
        // value 0.5.
        QCOMPARE(last.custom, QVector4D(float(FuzhouEvaluator::kind_to_atlas_index("7m")), 0, 0.5f, 0));
        // gold flag on the gold kind, shadows offset the same way on every seat
        QCOMPARE(rv.tiles[0].custom.y(), 1.0f);
        // The x and z offsets are in world space and are not turned with the seat. In y the shadow
        // sits at 0.0045, just under the tile's 0.007.
        for (const auto& t : rv.tiles)
            VERIFY_NEAR3(t.shadow_position - t.position, QVector3D(0.052f, 0.0045f - 0.007f, 0.062f));
        // a claimed last discard, in no river: no tile is marked
        v.last_discard = LastDiscard{1, {143, "9m"}};
        QCOMPARE(TL::rivers(v, {}).last_index, -1);
    }

    void river_highlight_precedence_data() {
        // The tile tested is always id 7 of kind 3s. A matching kind gives 1.0 and is decided
        // first; failing that, a matching last id gives 0.5, and otherwise the result is 0.
        QTest::addColumn<QString>("highlight");
        QTest::addColumn<int>("last_id");
        QTest::addColumn<float>("want");
        QTest::newRow("highlight kind over last discard") << "3s" << 7 << 1.0f;
        QTest::newRow("last discard") << "" << 7 << 0.5f;
        QTest::newRow("other highlight kind, last") << "4s" << 7 << 0.5f;
        QTest::newRow("neither") << "4s" << 8 << 0.0f;
    }
    void river_highlight_precedence() {
        QFETCH(QString, highlight);
        QFETCH(int, last_id);
        QFETCH(float, want);
        QCOMPARE(TL::river_highlight({7, "3s"}, highlight.toStdString(), last_id), want);
    }

    void river_cap_keeps_seat_order() {
        // 40 + 40 + 30 + 30 discards: the first 120 in seats 0, 1, 2, 3 order
        const TL::Rivers rv = TL::rivers(view_with_discards({40, 40, 30, 30}), {});
        QCOMPARE(int(rv.tiles.size()), TL::RIVER_CAP);
        std::array<int, 4> per{};
        for (const auto& t : rv.tiles) ++per[size_t(t.rel)];
        // Seats 0 to 2 use 40 + 40 + 30 = 110 places, so only 10 of seat 3's 30 discards still
        // fit. The cap cuts from the end and does not thin out every river.
        QCOMPARE(per, (std::array<int, 4>{40, 40, 30, 10}));
        // relative seats follow the viewer: viewer 2's own river comes first
        const TL::Rivers turned = TL::rivers(view_with_discards({0, 0, 5, 0}, 2), {});
        QCOMPARE(turned.tiles[0].rel, 0);
        // Id 72 is 2 * 36, the first discard of absolute seat 2, so the viewer's seat was mapped
        // to relative seat 0.
        QCOMPARE(turned.tiles[0].tile_id, 72);
        // seats outside the list are skipped
        PlayerView two = view_with_discards({3, 3, 3, 3});
        // Only two seats remain while relative seats still run to 3, so the lookup has to check
        // the list size before it reads a seat. Two rivers of three tiles give the 6.
        two.seats.resize(2);
        QCOMPARE(int(TL::rivers(two, {}).tiles.size()), 6);
    }

    // ---- melds

    void opponent_meld_gaps_and_face_down_tiles() {
        PlayerView v = view_with_discards({0, 0, 0, 0});
        v.seats[2].melds = {meld("PENG", "2m", 3), meld("CONCEALED_KONG", "9p", 4)};
        v.seats[0].melds = {meld("PENG", "4m", 3)};  // the viewer's: the rack's, not drawn here
        const auto runs = TL::opponent_melds(v, {});
        // Seats 1 and 3 have no melds and produce no run, so an index into the result is not a
        // seat number; rel has to be read from the run.
        QCOMPARE(int(runs.size()), 1);
        const TL::MeldRun& run = runs[0];
        QCOMPARE(run.rel, 2);
        QCOMPARE(int(run.tiles.size()), 7);
        // The tile width. It is subtracted from the centre-to-centre distance to get the visible
        // gap, so neighbours in one meld are 0.444 apart and neighbours across two melds 0.564.
        const float w = 0.434f;
        // tiles of one meld 0.01 apart, two melds 0.13 apart (edge to edge)
        QVERIFY(std::abs((run.tiles[0].seat_x - run.tiles[1].seat_x) - w - 0.01f) < 1e-4f);
        QVERIFY(std::abs((run.tiles[2].seat_x - run.tiles[3].seat_x) - w - 0.13f) < 1e-4f);
        // The run starts at its largest seat_x and goes down: 4.45, 4.006, 3.562, then 2.998 for
        // the first tile of the kong.
        QCOMPARE(run.tiles[0].seat_x, 4.45f);
        // the concealed kong shows its first and fourth tiles face down, lifted to 0.21
        for (int i = 3; i < 7; ++i) {
            const bool down = i == 3 || i == 6;
            QCOMPARE(run.tiles[size_t(i)].face_down, down);
            QCOMPARE(run.tiles[size_t(i)].position.y(), down ? 0.21f : 0.007f);
        }
        VERIFY_NEAR3(run.tiles[0].position, QVector3D(-4.45f, 0.007f, -4.68f));
        // min_x is the outer edge of the last tile, not its centre: half of 0.434 is 0.217, giving
        // about 1.666 - 0.217 = 1.449 here. A standing lane takes such an edge as its limit.
        QVERIFY(std::abs(run.min_x - (run.tiles[6].seat_x - 0.217f)) < 1e-5f);
        // seat 3 starts nearer the centre
        v.seats[3].melds = {meld("CHI", "1s", 3)};
        QCOMPARE(TL::opponent_melds(v, {})[1].tiles[0].seat_x, 2.28f);
    }

    // ---- walls

    void walls_data() {
        // A side has 18 stacks of two, 36 tiles, and four sides make 144. The taken count is 128 -
        // remaining, held within 0 to 128, so 60 gives 68, -9 gives 128 and 200 gives 0. With gold
        // one far tile is left out, which turns 36 into 35.
        QTest::addColumn<int>("remaining");
        QTest::addColumn<bool>("gold");
        QTest::addColumn<int>("taken");
        QTest::addColumn<int>("instances");
        QTest::addColumn<QList<int>>("per_side");  // near, right, far, left
        QTest::newRow("60, gold") << 60 << true << 68 << 75 << QList<int>{0, 4, 35, 36};
        QTest::newRow("60, no gold") << 60 << false << 68 << 76 << QList<int>{0, 4, 36, 36};
        QTest::newRow("0, gold: far side kept") << 0 << true << 128 << 35 << QList<int>{0, 0, 35, 0};
        QTest::newRow("below 0") << -9 << false << 128 << 36 << QList<int>{0, 0, 36, 0};
        QTest::newRow("200: all") << 200 << false << 0 << 144 << QList<int>{36, 36, 36, 36};
    }
    void walls() {
        QFETCH(int, remaining);
        QFETCH(bool, gold);
        QFETCH(int, taken);
        QFETCH(int, instances);
        QFETCH(QList<int>, per_side);
        const TL::Walls w = TL::walls(remaining, gold);
        QCOMPARE(w.taken, taken);
        QCOMPARE(int(w.tiles.size()), instances);
        QList<int> per{0, 0, 0, 0};
        for (const auto& t : w.tiles) ++per[t.side];
        QCOMPARE(per, per_side);
        // A side's shadow is shown exactly when at least one of its tiles is still there.
        for (int side = 0; side < 4; ++side) QCOMPARE(w.shadows[size_t(side)].visible, per[side] > 0);
        // the far side's shadow spans all its stacks whatever is taken
        QVERIFY(std::abs(w.shadows[2].stretch - (18 * 0.439f + 0.14f) / 8.062f) < 1e-4f);
        QCOMPARE(w.gold_indicator, gold);
        // The gold indicator takes the place of one particular tile, the upper one of far stack 4.
        // A matching total of 35 alone would not show that the right tile was dropped.
        bool far4_upper = false;
        for (const auto& t : w.tiles) far4_upper |= t.side == 2 && t.stack == 4 && t.layer == 1;
        QCOMPARE(far4_upper, !gold);
    }

    void wall_slots_and_gold_indicator() {
        const TL::Walls w = TL::walls(60, true);
        // side 1 keeps its last two stacks; 68 = 36 + 32 taken near first
        std::vector<int> right;
        for (const auto& t : w.tiles)
            if (t.side == 1) right.push_back(t.stack);
        // The 32 tiles taken from this side are stacks 0 to 15 in both layers. Each remaining
        // stack appears twice, once per layer.
        QCOMPARE(right, (std::vector<int>{16, 16, 17, 17}));
        for (const auto& t : w.tiles) {
            // The last component depends on the layer alone, and the first three stay 0 for every
            // wall tile.
            QCOMPARE(t.custom, QVector4D(0, 0, 0, t.layer == 0 ? 0.34f : 0.18f));
            QCOMPARE(t.position.y(), t.layer == 0 ? 0.21f : 0.413f);
        }
        // the right wall's shadow covers stacks 16..17
        QVERIFY(std::abs(w.shadows[1].stretch - (2 * 0.439f + 0.14f) / 8.062f) < 1e-4f);
        VERIFY_NEAR3(w.gold_position, QVector3D(1.6655f, 0.207f, -3.96f));
        // the lower tile under the indicator is there, at world x 1.6655
        bool under = false;
        for (const auto& t : w.tiles)
            if (t.side == 2 && t.stack == 4) under = near3(t.position, QVector3D(1.6655f, 0.21f, -3.96f));
        // The flag starts as false, so a missing tile fails too. With gold on, only the lower tile
        // of stack 4 is left, so no second match can overwrite the result.
        QVERIFY(under);
        // the left side is emptied from stack 17 down
        const TL::Walls late = TL::walls(20, false);  // 108 taken: the left side is empty
        // Tiles leave the near side first, then the right, then the left: 104 = 36 + 36 + 32
        // leaves four on the left, and 108 empties it.
        const TL::Walls mid = TL::walls(24, false);   // 104 taken: 4 left slots remain
        std::vector<int> left;
        for (const auto& t : mid.tiles)
            if (t.side == 3) left.push_back(t.stack);
        // The order of the list is checked as well: the left side is listed from the high stack to
        // the low one, so what remains is at the end, in stacks 1 and 0.
        QCOMPARE(left, (std::vector<int>{1, 1, 0, 0}));
        QVERIFY(!late.shadows[3].visible);
    }

    // ---- standing hands

    void standing_lanes_data() {
        // The step is 0.44 unless the lane is too short, and then the tiles share its length. With
        // a meld edge at 2.0 the right lane runs from -1.983 to 1.443, so 16 tiles have 15 steps
        // of 3.426 / 15 = 0.2284. Without melds it is 6.216 long, and 17 tiles get 6.216 / 16 =
        // 0.3885. With no tile or one, the step stays 0.44, so nothing is divided by zero.
        QTest::addColumn<int>("rel");
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("meld_min_x");  // NaN: no melds
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("centre");
        // A table column holds plain doubles, so NaN marks the absent meld edge. It must be tested
        // with isnan, since NaN never equals itself.
        const double none = std::nan("");
        QTest::newRow("far, 16, no melds") << 2 << 16 << none << 16 << 0.44 << 0.517;
        QTest::newRow("right, left edge 2.0") << 1 << 16 << 2.0 << 16 << 3.426 / 15 << (-1.983 + 1.443) / 2;
        QTest::newRow("none") << 1 << 0 << none << 0 << 0.44 << 1.125;
        QTest::newRow("one tile") << 3 << 1 << none << 1 << 0.44 << -1.125;
        QTest::newRow("over 17 draws 17") << 1 << 30 << none << 17 << 6.216 / 16 << 1.125;
        QTest::newRow("far, 1 tile, no melds") << 2 << 1 << none << 1 << 0.44 << 0.18;
    }
    void standing_lanes() {
        QFETCH(int, rel);
        QFETCH(int, n);
        QFETCH(double, meld_min_x);
        QFETCH(int, count);
        QFETCH(double, step);
        QFETCH(double, centre);
        const auto lane = TL::standing_lane(rel, n, std::isnan(meld_min_x) ? std::nullopt
                                                                            : std::optional<float>(float(meld_min_x)));
        QCOMPARE(int(lane.xs.size()), count);
        QVERIFY2(std::abs(lane.step - step) < 1e-4, qPrintable(QString::number(lane.step)));
        QVERIFY2(std::abs(lane.centre - centre) < 1e-3, qPrintable(QString::number(lane.centre)));
        // No tile centre may leave the lane from c0 to c1. The small margin absorbs float rounding
        // at the two ends.
        for (const float x : lane.xs) QVERIFY(x >= lane.c0 - 1e-4f && x <= lane.c1 + 1e-4f);
    }

    void standing_lane_too_narrow_stacks_tiles() {
        // melds reach past the lane start: c1 = c0, every tile at one point
        const auto lane = TL::standing_lane(3, 5, -4.0f);
        // The lane end is held at the start when the melds go past it, so the length is 0 and not
        // negative. A negative length would give a negative step and reverse the row.
        QCOMPARE(lane.c1, lane.c0);
        for (const float x : lane.xs) QCOMPARE(x, lane.c0);
        // rows stand on the seat's line, turned with the seat
        PlayerView v = view_with_discards({0, 0, 0, 0});
        // The pair gives relative seat 1 a meld edge of 2.0. The viewer gets no row, so three rows
        // come back for four seats and rows[0] belongs to relative seat 1. Its first tile stands
        // at the lane start, -1.983.
        const auto rows = TL::standing_hands(v, {{1, 2.0f}});
        QCOMPARE(int(rows.size()), 3);
        VERIFY_NEAR3(rows[0].positions[0], TL::seat_point(QVector3D(-1.983f, 0.01f, 4.76f), 1));
    }

    // ---- reveal

    void reveal_fits_data() {
        // The fit shrinks a row that is too long. The viewer's 11 + 8 tiles at 0.446 make 8.474;
        // the winning gap 0.12 and the meld gap 0.14 bring it to 8.734, over the 8.642 available.
        // Sweep times match 0.06 + 0.015 per hand tile, with a floor of 0.22: 16 tiles give 0.3
        // and 11 give 0.225. Meld tiles do not count toward the time.
        QTest::addColumn<int>("rel");
        QTest::addColumn<int>("hand");
        QTest::addColumn<int>("kongs");  // the viewer's exposed kongs
        QTest::addColumn<bool>("winner");
        QTest::addColumn<double>("fit");
        QTest::addColumn<double>("sweep");
        QTest::newRow("other seat, 16, winner") << 2 << 16 << 0 << true << 1.0 << 0.3;
        QTest::newRow("other seat, 17") << 1 << 17 << 0 << false << 1.0 << 0.315;
        QTest::newRow("viewer, 11 + two kongs, winner") << 0 << 11 << 2 << true << 8.642 / 8.734 << 0.225;
        QTest::newRow("viewer, 1 tile") << 0 << 1 << 0 << true << 1.0 << 0.22;
    }
    void reveal_fits() {
        QFETCH(int, rel);
        QFETCH(int, hand);
        QFETCH(int, kongs);
        QFETCH(bool, winner);
        QFETCH(double, fit);
        QFETCH(double, sweep);
        std::vector<FinalHand> hands(4);
        for (int a = 0; a < 4; ++a) {
            hands[size_t(a)].seat = a;
            hands[size_t(a)].hand = tiles(10, "1m", a * 20);
        }
        // The viewer below is seat 0, so relative and absolute seats agree and rel can index both
        // the hands and the rows.
        FinalHand& h = hands[size_t(rel)];
        h.hand = tiles(hand, "2p", 120);
        h.is_winner = winner;
        // The id is set for a loser too, so the rows without a winner check that the id alone does
        // not mark a tile as winning.
        h.winning_tile_id = 120 + hand - 1;
        std::vector<Meld> melds;
        for (int k = 0; k < kongs; ++k) melds.push_back(meld("EXPOSED_KONG", "8s", 4));
        const auto rows = TL::reveal_rows(hands, 0, "2p", false, melds);
        const TL::RevealRow& row = rows[size_t(rel)];
        QCOMPARE(row.rel, rel);
        QVERIFY2(std::abs(row.fit - fit) < 1e-5, qPrintable(QString::number(row.fit, 'f', 6)));
        QVERIFY(std::abs(row.tile_scale - 0.7 * fit) < 1e-5);
        QVERIFY(std::abs(row.sweep_time - sweep) < 1e-6);
        QCOMPARE(row.sweep, winner);
        QCOMPARE(int(row.melds.size()), rel == 0 ? kongs * 4 : 0);
        // the row stays centred on its lane
        const float centre = rel == 0 ? 0.68f : 0.31f;
        const float w = 0.434f * row.fit;
        const float last = row.melds.empty() ? row.hand.back().x : row.melds.back().seat_position.x();
        // The middle of the row is the mean of its two outer edges, half a tile beyond the first
        // and last centres. When melds are shown, the last one's final tile is the right end, not
        // the last hand tile.
        QVERIFY(std::abs((row.x0 - w / 2 + last + w / 2) / 2 - centre) < 1e-4f);
        // the winning tile glows and stands 0.12 apart after the others
        QCOMPARE(row.hand.back().winning, winner);
        if (hand > 1 && winner) {
            const float gap = row.hand.back().x - row.hand[row.hand.size() - 2].x;
            // Only the tile pitch shrinks with the fit; the 0.12 gap keeps its full size.
            QVERIFY(std::abs(gap - (0.446f * row.fit + 0.12f)) < 1e-4f);
        }
        QVERIFY(row.hand.back().gold);
        // meld tiles lie on the fallen hand tiles' centre line
        for (const auto& m : row.melds) {
            // A shrunken tile is shorter than 0.588, and half of the lost length moves the centre
            // line outward. At fit 1 the term vanishes and z is 3.82.
            QVERIFY(std::abs(m.seat_position.z() - (3.82f + 0.588f * (1 - row.fit) / 2)) < 1e-5f);
            QCOMPARE(m.face_down, false);
        }
    }

    void reveal_gaps_delays_and_marks() {
        std::vector<FinalHand> hands(4);
        for (int a = 0; a < 4; ++a) {
            hands[size_t(a)].seat = a;
            hands[size_t(a)].hand = tiles(16, "3m", a * 20);
        }
        // a winner whose winning tile is unknown: no gap, no glow, still a sweep
        hands[1].is_winner = true;
        auto rows = TL::reveal_rows(hands, 1, {}, false, {});
        // Rows come in the order of the hands passed in, while rel is counted from the viewer.
        // With viewer 1, rows[1] is therefore the viewer's own row.
        QCOMPARE(rows[1].rel, 0);
        QCOMPARE(rows[1].win_gap, 0.0f);
        for (const auto& t : rows[1].hand) QVERIFY(!t.winning);
        QVERIFY(rows[1].sweep);
        QVERIFY(!rows[0].sweep && !rows[2].sweep);
        // won round: seats 0.05 apart, tiles 0.015 apart; no ready marks
        hands[2].is_tenpai = true;
        rows = TL::reveal_rows(hands, 0, {}, false, {});
        // The delay is 0.05 times the relative seat, here 2 * 0.05. Each tile adds 0.015 times its
        // index, so tile 3 starts at 0.10 + 3 * 0.015 = 0.145.
        QCOMPARE(rows[2].start_delay, 0.10);
        QVERIFY(std::abs(rows[2].hand[3].delay - 0.145) < 1e-9);
        QVERIFY(!rows[2].ready_mark);
        // drawn round: 0.08 apart, the viewer sweeps, ready seats marked
        hands[1].is_winner = false;
        rows = TL::reveal_rows(hands, 0, {}, true, {});
        // Relative seat 3 waits 3 * 0.08 = 0.24.
        QCOMPARE(rows[3].start_delay, 0.24);
        QVERIFY(rows[0].sweep && !rows[1].sweep);
        QVERIFY(rows[2].ready_mark && !rows[0].ready_mark);
    }

    void reveal_winning_tile_inside_the_hand_is_laid_last() {
        FinalHand h;
        h.seat = 0;
        h.hand = tiles(17, "6s", 40);
        h.is_winner = true;
        // Ids run from 40 to 56, so 45 sits at index 5 of the 17 tiles. It has to be found by id
        // and moved to the end.
        h.winning_tile_id = 45;  // sorted into the middle
        const auto row = TL::reveal_rows({h}, 0, {}, false, {})[0];
        QCOMPARE(row.hand.back().tile.id, 45);
        QVERIFY(row.hand.back().winning);
        // The loop stops before the last tile, whose distance includes the extra winning gap.
        // Equal steps among the others show that moving the tile left no hole.
        for (size_t i = 1; i + 1 < row.hand.size(); ++i)
            QVERIFY(std::abs(row.hand[i].x - row.hand[i - 1].x - 0.446f * row.fit) < 1e-4f);
        // Id 46 has moved up into the place of 45, so the others keep their order.
        QCOMPARE(row.hand[5].tile.id, 46);
    }

    void reveal_one_row_per_seat_and_concealed_kong_melds() {
        std::vector<FinalHand> hands(4);
        for (int a = 0; a < 4; ++a) hands[size_t(a)].hand = tiles(5, "1p", a * 10);
        hands[0].seat = 0;
        hands[1].seat = 0;  // a duplicate: skipped
        hands[2].seat = 3;
        hands[3].seat = 1;
        const auto rows = TL::reveal_rows(hands, 0, "7p", false, {meld("CONCEALED_KONG", "7p", 4)});
        QCOMPARE(int(rows.size()), 3);
        // Both hands claim seat 0 and their ids start at 0 and 10. Finding id 0 shows that the
        // first one is kept.
        QCOMPARE(rows[0].hand[0].tile.id, 0);
        QCOMPARE(rows[0].meld_gap, 0.14f);
        const auto& m = rows[0].melds;
        QCOMPARE(m[0].face_down, true);
        QCOMPARE(m[1].face_down, false);
        QCOMPARE(m[3].face_down, true);
        QVERIFY(m[1].gold);
        // A face-down tile is raised by 0.203, scaled with the fit, above the 0.005 at which
        // face-up tiles lie. The scale matters because a shrunken tile is also thinner.
        QCOMPARE(m[0].seat_position.y(), 0.203f * rows[0].fit + 0.005f);
        QCOMPARE(m[1].seat_position.y(), 0.005f);
        // the melds start after the meld gap
        QVERIFY(std::abs(m[0].seat_position.x() - rows[0].hand.back().x - 0.446f - 0.14f) < 1e-4f);
        // The sweep goes one tile pitch beyond the last meld tile, so it covers the melds and does
        // not stop at the end of the hand.
        QVERIFY(std::abs(rows[0].sweep_to_x - (m[3].seat_position.x() + 0.446f)) < 1e-4f);
    }

    // ---- compass

    void compass_texts() {
        // A second argument of 2 replaces the round number with the streak text; with 0 the round
        // number is shown.
        QCOMPARE(TL::round_text(3, 2), QStringLiteral("连庄2"));
        QCOMPARE(TL::round_text(3, 0), QStringLiteral("第3局"));
        QCOMPARE(TL::remaining_text(57), QStringLiteral("余57"));
        // Only a positive score gets a plus sign; zero stays bare and a negative number brings its
        // own sign.
        QCOMPARE(TL::score_text(12), QStringLiteral("+12"));
        QCOMPARE(TL::score_text(0), QStringLiteral("0"));
        QCOMPARE(TL::score_text(-8), QStringLiteral("-8"));
    }

    void wind_badges_data() {
        // The wind is the seat's distance from the dealer, modulo 4. For viewer 2 and dealer 3,
        // the viewer's own seat gives (2 - 3 + 4) % 4 = 3, North. The dealer's red disc wins over
        // the turn's colour, while the glow depends only on whether rel equals turn_rel.
        QTest::addColumn<int>("rel");
        QTest::addColumn<int>("viewer");
        QTest::addColumn<int>("dealer");
        QTest::addColumn<int>("turn_rel");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("disc");
        QTest::addColumn<bool>("glow");
        QTest::newRow("dealer, not turn") << 0 << 0 << 0 << 1 << "东" << QColor("#b91c1c") << false;
        QTest::newRow("dealer in turn") << 0 << 0 << 0 << 0 << "东" << QColor("#b91c1c") << true;
        QTest::newRow("turn, not dealer") << 1 << 0 << 0 << 1 << "南" << QColor("#5a3e16") << true;
        QTest::newRow("other") << 2 << 0 << 0 << 1 << "西" << QColor("#1c2230") << false;
        // viewer 2, dealer 3: the viewer is North, the right seat (3) East
        QTest::newRow("turned viewer") << 0 << 2 << 3 << 2 << "北" << QColor("#1c2230") << false;
        QTest::newRow("turned dealer") << 1 << 2 << 3 << 2 << "东" << QColor("#b91c1c") << false;
    }
    void wind_badges() {
        QFETCH(int, rel);
        QFETCH(int, viewer);
        QFETCH(int, dealer);
        QFETCH(int, turn_rel);
        QFETCH(QString, text);
        QFETCH(QColor, disc);
        QFETCH(bool, glow);
        const auto b = TL::wind_badge(rel, viewer, dealer, turn_rel);
        QCOMPARE(b.text, text);
        QCOMPARE(b.disc, disc);
        QCOMPARE(b.glow, glow);
        // The label colour follows from the disc: muted on the plain dark one, light on the dealer
        // and turn discs.
        QCOMPARE(b.label, QColor(disc == QColor("#1c2230") ? "#b8c2d2" : "#fef3c7"));
    }

    void wedge_poses() {
        VERIFY_NEAR3(TL::wedge_pose(0).position, QVector3D(0, 0.082f, 0.64f));
        VERIFY_NEAR3(TL::wedge_pose(1).position, QVector3D(0.64f, 0.082f, 0));
        VERIFY_NEAR3(TL::wedge_pose(2).position, QVector3D(0, 0.082f, -0.64f));
        VERIFY_NEAR3(TL::wedge_pose(3).position, QVector3D(-0.64f, 0.082f, 0));
        // Opposite seats need not differ in yaw: the far seat has 0 and not 180, so only the
        // position tells it from the viewer's.
        QCOMPARE(TL::wedge_pose(1).yaw, 90.0f);
        QCOMPARE(TL::wedge_pose(2).yaw, 0.0f);
    }

    // ---- queries

    void position_queries() {
        // Slot 7 has the same x and z as in the river table; only the height is raised, to 0.11.
        VERIFY_NEAR3(TL::ghost_position(7), QVector3D(-0.326f, 0.11f, 1.927f));
        VERIFY_NEAR3(TL::meld_target(2, std::nullopt), QVector3D(-3.6f, 0.02f, -4.68f));
        // With an existing run the target is 0.5 beyond its edge, 2.5 - 0.5 = 2.0 in the seat's
        // frame, and the turn to the far seat makes that -2.0. Without melds it is a fixed start,
        // 3.6 for seat 2 and 2.0 for seat 3.
        VERIFY_NEAR3(TL::meld_target(2, 2.5f), QVector3D(-2.0f, 0.02f, -4.68f));
        VERIFY_NEAR3(TL::meld_target(3, std::nullopt), QVector3D(-4.68f, 0.02f, 2.0f));
        VERIFY_NEAR3(TL::seat_hand_point(1), QVector3D(4.76f, 0.35f, 0));
        VERIFY_NEAR3(TL::draw_point(0), QVector3D(-0.85f, 0.36f, 3.96f));
    }
};

// This main creates a QCoreApplication, so the tests run without a display. Code that needs a GUI
// application, such as pixmaps, cannot be used here. The moc include after it is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestTableViewLayout)
#include "test_table_view_layout.moc"
