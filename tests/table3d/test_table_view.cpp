// The table drawn from views (manual clock, 1280 x 720): fixture views for
// the arrow, the wedge, standing hands and the reveal's life cycle; a
// seeded engine round for the mid-round picture; the reveal's pictures.
// Pictures go to build/screenshots/ with pixel checks at projected points.
#include <QtTest>

#include <QMatrix4x4>
#include <QQuick3DObject>
#include <QSignalSpy>

#include <cstdint>

#include "fuzhou_local_engine.h"
#include "hand_3d_rack.h"
#include "label_3d.h"
#include "scene_diagnostics.h"
#include "scene_instancing.h"
#include "scene_test_support.h"
#include "table_layout.h"
#include "table_scene_fixture.h"

using TablePixels::luminance;
using TablePixels::mean;
using TL = TableLayout;

namespace {
QString name(const QColor& c) { return c.name(); }

TileList run(const char* kind, int n, int first_id) {
    TileList out;
    for (int i = 0; i < n; ++i) out.push_back({first_id + i, kind});
    return out;
}

// Four seats of 16 hidden tiles, four discards each, the gold 5p.
PlayerView fixture_view() { return TableViews::round_view(4, 1); }

std::vector<FinalHand> final_hands(bool win) {
    std::vector<FinalHand> out;
    const char* kinds[4] = {"3m", "6p", "2s", "8m"};
    for (int a = 0; a < 4; ++a) {
        FinalHand h;
        h.seat = a;
        for (int i = 0; i < 16; ++i) h.hand.push_back({a * 20 + i, i < 3 ? "5p" : kinds[(a + i / 3) % 4]});
        h.is_tenpai = a == 0 || a == 2;
        out.push_back(h);
    }
    if (win) {
        out[0].is_winner = true;
        out[0].winning_tile_id = 15;
    }
    return out;
}

PlayerView round_end_view(bool win, bool four = true) {
    PlayerView v = fixture_view();
    v.phase = std::string(Phase::ROUND_END);
    v.is_draw_round = !win;
    auto hands = final_hands(win);
    if (!four) hands.resize(3);
    v.all_final_hands = hands;
    return v;
}

// A repeatable shuffle: a 64-bit LCG's high bytes.
FuzhouLocalEngine::ByteSource seeded_bytes(std::uint64_t seed) {
    return [state = seed](std::uint8_t* out, std::size_t n) mutable {
        for (std::size_t i = 0; i < n; ++i) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            out[i] = std::uint8_t(state >> 56);
        }
    };
}

int river_tiles(const PlayerView& v) {
    int n = 0;
    for (const SeatView& s : v.seats) n += int(s.discards.size());
    return n;
}
bool opponent_meld(const PlayerView& v) {
    for (int a = 1; a < 4; ++a)
        if (!v.seats[size_t(a)].melds.empty()) return true;
    return false;
}

// Seeded engine rounds, every seat played by the computer, each until the
// rivers hold 20 tiles and another seat has a meld; of those the view with
// the most of the wall left.
std::optional<PlayerView> midround_view() {
    std::optional<PlayerView> best;
    for (std::uint64_t seed = 1; seed < 40; ++seed) {
        FuzhouLocalEngine e(seeded_bytes(seed), seed);
        e.start_round(0);
        for (int step = 0; step < 400 && e.phase() != Phase::ROUND_END; ++step) {
            const PlayerView v = e.get_player_view(0);
            if (river_tiles(v) >= 20 && opponent_meld(v) && v.phase == Phase::PLAYER_TURN) {
                if (!best || v.remaining_live_tiles > best->remaining_live_tiles) best = v;
                break;
            }
            bool acted = false;
            for (int k = 0; k < 4 && !acted; ++k) {
                const int seat = (e.current_turn_seat() + k) % 4;
                const GameAction a = e.choose_ai_action(seat);
                if (!a.empty()) acted = !e.apply_action(a).empty();
            }
            if (!acted) break;
        }
    }
    return best;
}

// Lowest world y of a standing tile's box under its scene transform.
float lowest_corner(const SceneModel& tile) {
    const QMatrix4x4 m = tile.get(QStringLiteral("sceneTransform")).value<QMatrix4x4>();
    float low = 1e9f;
    for (int i = 0; i < 8; ++i) {
        const QVector3D c(i & 1 ? 0.31f : -0.31f, i & 2 ? 0.84f : 0.0f, i & 4 ? 0.195f : TL::STANDING_BACK_Z);
        low = std::min(low, m.map(c).y());
    }
    return low;
}

// Nodes of that name still in the scene under root (freed ones left it at once).
int count_named(QObject* root, const QString& name) {
    int n = 0;
    const QList<QObject*> all = root->findChildren<QObject*>(name);
    for (QObject* o : all) {
        auto* q = qobject_cast<QQuick3DObject*>(o);
        while (q && q != root) q = q->parentItem();
        if (q == root) ++n;
    }
    return n;
}

// Hand tiles of the reveal that have not finished their fall.
int still_falling(const Table3DScene& t) {
    int n = 0;
    for (const auto& [rel, nodes] : t.reveal_nodes_by_rel())
        for (const SceneModel& m : nodes)
            if (m.node()->parentItem()->parentItem()->objectName() == QLatin1String("FlipGroup") &&
                SceneNode(m.node()->parentItem()).euler().x() > -89.9f)
                ++n;
    return n;
}
}  // namespace

class TestTableView : public QObject {
    Q_OBJECT
public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private slots:
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        if (!SceneTestSupport::can_render_3d()) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
    }

    void empty_view_only_replaces_the_remembered_one() {
        TableStage s;
        s.table->sync_view(fixture_view());
        QCOMPARE(s.table->river_instancing()->count(), 16);
        s.table->sync_view(std::nullopt);
        QVERIFY(!s.table->last_view());
        QCOMPARE(s.table->river_instancing()->count(), 16);
        QVERIFY(s.table->last_discard_arrow_visible());
    }

    void claimed_last_discard_hides_the_arrow_and_keeps_its_point() {
        TableStage s;
        PlayerView v = fixture_view();
        s.table->sync_view(v);
        const QVector3D point = s.table->get_last_discard_world_pos();
        QVERIFY((point - TL::river_slot(1, 3)).length() < 1e-4f);
        QVERIFY(s.table->last_discard_arrow_visible());
        // claimed: the tile leaves the river
        v.seats[1].discards.pop_back();
        s.table->sync_view(v);
        QVERIFY(!s.table->last_discard_arrow_visible());
        QVERIFY(!s.table->last_discard_arrow().get(QStringLiteral("visible")).toBool());
        QCOMPARE(s.table->get_last_discard_world_pos(), point);
    }

    void wedge_is_placed_at_once_then_glides() {
        TableStage s;
        QVERIFY(s.show());
        PlayerView v = fixture_view();
        s.table->sync_view(v);
        const SceneModel wedge = s.table->compass_turn_wedge();
        QVERIFY((wedge.position() - TL::wedge_pose(2).position).length() < 1e-5f);
        v.current_turn_seat = 3;
        s.table->sync_view(v);
        s.advance(1.0 / 60);
        const QVector3D mid = wedge.position();
        QVERIFY2((mid - TL::wedge_pose(3).position).length() > 0.05f, qPrintable(QString::number(mid.x())));
        s.advance(0.4);
        QVERIFY((wedge.position() - TL::wedge_pose(3).position).length() < 1e-4f);
        QCOMPARE(wedge.euler().y(), 90.0f);
        // reduced motion: at once
        s.config->reduce_motion = true;
        v.current_turn_seat = 0;
        s.table->sync_view(v);
        QVERIFY((wedge.position() - TL::wedge_pose(0).position).length() < 1e-5f);
        QCOMPARE(s.table->compass_active_rel(), 0);
    }

    void round_end_reveal_life_cycle() {
        TableStage s;
        QSignalSpy spy(s.table.get(), &Table3DScene::reveal_state_changed);
        s.table->sync_view(fixture_view());
        QCOMPARE(int(s.table->opp_stand_nodes_by_rel().size()), 3);

        // round end without four hands: standing hands, no reveal
        s.table->sync_view(round_end_view(true, false));
        QVERIFY(!s.table->is_showing_reveal());
        QCOMPARE(int(s.table->opp_stand_nodes_by_rel().size()), 3);

        // four hands: the reveal; walls, shadows, indicator and rack hidden
        s.table->sync_view(round_end_view(true));
        QVERIFY(s.table->is_showing_reveal());
        QVERIFY(s.table->opp_stand_nodes_by_rel().empty());
        QCOMPARE(int(s.table->reveal_nodes_by_rel().size()), 4);
        QVERIFY(!s.table->wall_mm().get(QStringLiteral("visible")).toBool());
        QVERIFY(!s.table->wall_gold_tile().get(QStringLiteral("visible")).toBool());
        for (const SceneModel& sh : s.table->wall_shadows()) QVERIFY(!sh.get(QStringLiteral("visible")).toBool());
        QVERIFY(!s.table->hand_rack()->node().get(QStringLiteral("visible")).toBool());
        const std::vector<SceneModel> row0 = s.table->reveal_nodes_by_rel().at(0);

        // a further round-end view keeps the rows and the hidden walls
        s.table->sync_view(round_end_view(true));
        QCOMPARE(s.table->reveal_nodes_by_rel().at(0).front().object(), row0.front().object());
        QVERIFY(row0.front());
        QVERIFY(!s.table->wall_mm().get(QStringLiteral("visible")).toBool());
        QVERIFY(!s.table->wall_gold_tile().get(QStringLiteral("visible")).toBool());

        // the next round: walls, shadows and indicator back, standing hands again
        PlayerView next = fixture_view();
        next.round_number = 2;
        s.table->sync_view(next);
        QVERIFY(!s.table->is_showing_reveal());
        QVERIFY(s.table->reveal_nodes_by_rel().empty());
        QCOMPARE(count_named(s.table->reveal_root().object(), QStringLiteral("FlipGroup")), 0);
        QVERIFY(s.table->wall_mm().get(QStringLiteral("visible")).toBool());
        QVERIFY(s.table->wall_gold_tile().get(QStringLiteral("visible")).toBool());
        const TL::Walls w = TL::walls(next.remaining_live_tiles, true);
        for (size_t i = 0; i < 4; ++i)
            QCOMPARE(s.table->wall_shadows()[i].get(QStringLiteral("visible")).toBool(), w.shadows[i].visible);
        QVERIFY(w.shadows[2].visible && w.shadows[3].visible);
        QCOMPARE(int(s.table->opp_stand_nodes_by_rel().size()), 3);
        QVERIFY(s.table->hand_rack()->node().get(QStringLiteral("visible")).toBool());

        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toBool(), true);
        QCOMPARE(spy.at(1).at(0).toBool(), false);
    }

    void fallen_tiles_lie_on_the_felt_and_ready_marks_only_when_drawn() {
        for (const bool win : {true, false}) {
            TableStage s;
            s.table->sync_view(fixture_view());
            s.table->sync_view(round_end_view(win));
            s.advance(1.5);
            int hand_tiles = 0;
            for (const auto& [rel, nodes] : s.table->reveal_nodes_by_rel()) {
                for (const SceneModel& t : nodes) {
                    // hand tiles hang under a fall pivot in the flip group
                    if (t.node()->parentItem()->parentItem()->objectName() != QLatin1String("FlipGroup")) continue;
                    ++hand_tiles;
                    const float low = lowest_corner(t);
                    QVERIFY2(low >= -1e-3f && low < 0.02f, qPrintable(QStringLiteral("rel %1: %2").arg(rel).arg(low)));
                    // face up: the face normal (+z of the standing mesh) points up
                    const QMatrix4x4 m = t.get(QStringLiteral("sceneTransform")).value<QMatrix4x4>();
                    QVERIFY(m.mapVector(QVector3D(0, 0, 1)).normalized().y() > 0.99f);
                }
            }
            QCOMPARE(hand_tiles, 64);
            QCOMPARE(count_named(s.table->reveal_root().object(), QStringLiteral("ReadyMark")), win ? 0 : 2);
        }
    }

    void queries_ghost_and_flat_tiles() {
        TableStage s;
        QCOMPARE(s.table->get_last_discard_world_pos(), QVector3D(0, 0.02f, 1.8f));
        // the ghost needs a view; at 7 discards it takes the viewer's next slot
        s.table->set_discard_ghost(true, QStringLiteral("3m"));
        QVERIFY(!s.table->discard_ghost().get(QStringLiteral("visible")).toBool());
        PlayerView v = fixture_view();
        v.seats[0].discards = run("1m", 7, 60);
        v.seats[2].melds = {Meld{"PENG", run("8p", 3, 90), 1, 90}};
        s.table->sync_view(v);
        s.table->set_discard_ghost(true);
        QVERIFY(s.table->discard_ghost().get(QStringLiteral("visible")).toBool());
        QVERIFY((s.table->discard_ghost().position() - QVector3D(-0.326f, 0.11f, 1.927f)).length() < 1e-4f);
        s.table->set_discard_ghost(false);
        QVERIFY(!s.table->discard_ghost().get(QStringLiteral("visible")).toBool());
        // the next meld of a seat goes left of its melds
        const float min_x = s.table->opp_meld_min_x().at(2);
        QVERIFY((s.table->get_meld_target_world_pos(2) - TL::seat_point({min_x - 0.5f, 0.02f, 4.68f}, 2)).length() < 1e-4f);
        QVERIFY((s.table->get_meld_target_world_pos(1) - QVector3D(4.68f, 0.02f, -3.6f)).length() < 1e-4f);
        QCOMPARE(int(s.table->opp_meld_nodes_by_rel().at(2).size()), 3);
        // drivers ignore seats outside the pool
        s.table->play_hand_draw(4);
        s.table->play_hand_draw(-1);

        // a face-down gold tile shows neither the gold flag nor the seal
        SceneModel down = s.table->_create_single_flat_tile(QStringLiteral("5p"), true, true, true, s.table->root().object());
        SceneModel up = s.table->_create_single_flat_tile(QStringLiteral("5p"), true, true, false, s.table->root().object());
        const auto seal_of = [](const SceneModel& m) { return m.object()->findChild<QObject*>(QStringLiteral("GoldSeal")); };
        QVERIFY(!seal_of(down));
        QVERIFY(seal_of(up));
        down.destroy();
        up.destroy();

        // the airwave's rings show under reduced motion too, and go when done
        s.config->reduce_motion = true;
        s.table->spawn_hand_slam_airwave({0.5f, 0, 1.5f}, true);
        QCOMPARE(count_named(s.table->root().object(), QStringLiteral("AirwaveRing0")), 1);
        QCOMPARE(count_named(s.table->root().object(), QStringLiteral("AirwaveRing1")), 1);
        s.advance(0.6);
        QCOMPARE(count_named(s.table->root().object(), QStringLiteral("AirwaveRing0")), 0);
        QCOMPARE(count_named(s.table->root().object(), QStringLiteral("AirwaveRing1")), 0);
    }

    // ---- pictures

    void midround_picture() {
        const std::optional<PlayerView> view = midround_view();
        QVERIFY2(view, "no seeded round reached 20 river tiles with a meld");
        const PlayerView& v = *view;
        QVERIFY(river_tiles(v) >= 20);
        QVERIFY(opponent_meld(v));
        for (const SeatView& seat : v.seats)
            for (const Tile& t : seat.discards) QVERIFY(t.kind.back() != 'z' && t.kind.back() != 'f');
        TableStage s;
        QVERIFY(s.show());
        s.table->sync_view(v);
        s.advance(0.5);
        const QImage img = s.picture();
        SceneTestSupport::save_screenshot(img, "table_midround");

        // ivory at the river slots: bright and warm
        const TL::Rivers rv = TL::rivers(v, {});
        int checked = 0;
        for (const auto& t : rv.tiles) {
            // (engravings tint the mean; the felt is far darker)
            const QColor c = mean(img, s.pixel_of(t.position + QVector3D(0, 0.2f, 0)), 3);
            QVERIFY2(luminance(c) > 120, qPrintable(name(c)));
            ++checked;
        }
        QVERIFY(checked >= 20);
        // felt at a taken wall slot: the right side's first stack is gone
        // (the near side's lies under the rack)
        const TL::Walls w = TL::walls(v.remaining_live_tiles, true);
        QVERIFY(w.taken >= 38);
        const QColor felt = mean(img, s.pixel_of(TL::seat_point({TL::wall_stack_x(1, 0), 0, 3.96f}, 1)), 2);
        QVERIFY2(felt.blue() > felt.red(), qPrintable(name(felt)));
        // the far wall whole: at every stack the ivory layer of its lower
        // tile shows on the side that faces the camera
        for (int stack = 0; stack < 18; ++stack) {
            const float x = TL::wall_stack_x(2, stack);
            const QColor side = mean(img, s.pixel_of(TL::seat_point({x, 0.07f, 3.96f - 0.3f}, 2)), 1);
            QVERIFY2(luminance(side) > 120, qPrintable(QStringLiteral("stack %1: %2").arg(stack).arg(name(side))));
        }
    }

    void reveal_pictures_data() {
        QTest::addColumn<bool>("win");
        QTest::addColumn<double>("at");
        QTest::addColumn<QString>("shot");
        QTest::newRow("win") << true << 1.5 << "table_reveal_win";
        QTest::newRow("draw") << false << 1.5 << "table_reveal_draw";
        QTest::newRow("mid cascade") << true << 0.2 << "table_reveal_mid_cascade";
    }
    void reveal_pictures() {
        QFETCH(bool, win);
        QFETCH(double, at);
        QFETCH(QString, shot);
        TableStage s;
        QVERIFY(s.show());
        s.table->sync_view(fixture_view());
        s.table->sync_view(round_end_view(win));
        s.advance(at);
        const QImage img = s.picture();
        SceneTestSupport::save_screenshot(img, shot);
        // the viewer's row: ivory faces on the felt where the tiles fell
        const auto rows = TL::reveal_rows(final_hands(win), 0, "5p", !win, {});
        const TL::RevealRow& near = rows[0];
        const float z = TL::REVEAL_PIVOT_Z - TL::REVEAL_D / 2;
        const QColor first = mean(img, s.pixel_of(TL::seat_point({near.hand[1].x, 0.2f, z}, 0)), 2);
        QVERIFY2(luminance(first) > 110, qPrintable(name(first)));
        // mid cascade some tiles still stand, later all lie
        QCOMPARE(still_falling(*s.table) > 0, at < 1);
        // no wall: felt under the middle of the right wall's line
        const QColor felt = mean(img, s.pixel_of(TL::seat_point({TL::wall_stack_x(1, 2), 0.0f, 3.96f + 0.5f}, 1)), 2);
        QVERIFY2(felt.blue() > felt.red(), qPrintable(name(felt)));
        if (!win) {
            // the ready mark's gold over the viewer's row
            const QVector3D mark = TL::seat_point(QVector3D(0, 0.004f, TL::REVEAL_PIVOT_Z) + TL::READY_MARK_POS, 0);
            const QColor m = mean(img, s.pixel_of(mark), 8);
            QVERIFY2(m.red() > m.blue() + 20, qPrintable(name(m)));
        }
    }
};

QTEST_MAIN(TestTableView)
#include "test_table_view.moc"
