// The solo stand-in on the 3D table: the hand stands in the table's rack,
// the player discards from it, the computer plays everything else.
#include <QtTest>

#include "fuzhou_local_engine.h"
#include "hand_3d_rack.h"
#include "mahjong_table.h"
#include "scene_diagnostics.h"
#include "scene_test_support.h"
#include "scene_window.h"
#include "table_3d_scene.h"
#include "tile_mesh_factory.h"
#include "../shell/shell_test_support.h"

// Builds fresh services for each test and hosts the table in a window on their clock, so
// `_svc->advance` moves game time in fixed steps and nothing waits for real seconds.
class TestTableMinRack : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellServices> _svc;

public:
    // QTEST_MAIN calls initMain before it creates the application, early enough to choose a
    // graphics API.
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private slots:
    // A skip here skips the whole class. With CI set, a missing display fails instead, so the run
    // can't pass without rendering.
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        if (!SceneTestSupport::can_render_3d()) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
    }
    void init() {
        TileMeshFactory::clear_caches();
        _svc = std::make_unique<ShellServices>();
    }
    void cleanup() { _svc.reset(); }

    void solo_round_plays_from_the_rack() {
        SceneWindow win(_svc->clock.get());
        win.resize(1280, 720);
        auto* table = new MahjongTable(win.layer(QStringLiteral("main")));
        table->setSize(QSizeF(1280, 720));
        table->configure_route({{"mode", "solo"}});
        QVERIFY(table->table_3d());
        Hand3DRack* rack = table->table_3d()->hand_rack();
        QVERIFY(rack);
        // the rack rides the table camera
        QCOMPARE(rack->node().object()->objectName(), QStringLiteral("Hand3DRack"));
        QCOMPARE(rack->node().node()->parentItem(), table->table_3d()->camera().node());
        QCOMPARE(rack->get_tile_count(), int(table->view()->hand.size()));
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        int discards = -1;
        // At most 3600 frames, 60 s of game time. `discards` doubles as the flag: -1 means no turn
        // has come yet, and the first turn stores the river's size, which ends the loop. A round
        // that ends first leaves -1 and fails the check below.
        for (int frame = 0; frame < 60 * 60 && discards < 0; ++frame) {
            _svc->advance(1.0 / 60.0);
            const PlayerView& v = *table->view();
            if (v.phase == Phase::ROUND_END) break;
            if (!v.available_actions.can_discard || v.current_turn_seat != 0) continue;
            _svc->advance(0.5);  // the computer leaves the player's discard alone
            QCOMPARE(table->view()->current_turn_seat, 0);
            discards = int(v.seats[0].discards.size());
            // tap the last tile until it goes (a gold one warns first)
            const int last = rack->get_tile_count() - 1;
            const QPointF c = rack->get_tile_screen_center(last);
            // The river's size is read before each tap, so tapping stops once the tile has gone
            // and no second tile follows it. Timestamps keep the taps apart: the first runs from
            // 100000 to 100050, the second starts at 100200.
            for (int tap = 0; tap < 3 && int(table->view()->seats[0].discards.size()) == discards; ++tap) {
                rack->handle_pointer({PointerRecord::Kind::MousePress, c, -1, true, false, 100000 + tap * 200});
                rack->handle_pointer({PointerRecord::Kind::MouseRelease, c, -1, true, false, 100050 + tap * 200});
            }
        }
        QVERIFY2(discards >= 0, "the player never had a discard");
        QCOMPARE(int(table->view()->seats[0].discards.size()), discards + 1);
        QCOMPARE(rack->get_tile_count(), int(table->view()->hand.size()));
        // the computer goes on with the round: the next seats draw
        const int live = table->view()->remaining_live_tiles;
        // These 3 s may also finish the round, so either fewer live tiles or ROUND_END passes.
        _svc->advance(3.0);
        QVERIFY(table->view()->remaining_live_tiles < live || table->view()->phase == Phase::ROUND_END);
        win.wait_frames(3);
        SceneTestSupport::save_screenshot(win.grabWindow(), QStringLiteral("solo_table_rack"));
        delete table;
        // No event loop runs here, so deferred deletions must be flushed by hand before looking
        // for a leftover input item.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!win.ui_root()->findChild<QQuickItem*>(QStringLiteral("Hand3DRackInput")));
    }
};

QTEST_MAIN(TestTableMinRack)
#include "test_table_min_rack.moc"
