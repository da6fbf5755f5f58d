// What the router asks of its two scenes, through their configure_route:
// the lobby opens the hall named (or changes nothing), the table starts a
// solo round on the local engine with the format and tier the router wrote,
// or takes an online room's stored view, else asks the server for it.
#include <QtTest>

#include "fuzhou_local_engine.h"
#include "hand_3d_rack.h"
#include "lobby_screen.h"
#include "mahjong_table.h"
#include "network_manager.h"
#include "scene_diagnostics.h"
#include "scene_test_support.h"
#include "scene_window.h"
#include "shell_test_support.h"
#include "wire_codec.h"

class TestRouterScenes : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellServices> _svc;

private slots:
    void initTestCase() { SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal); }
    void init() { _svc = std::make_unique<ShellServices>(); }
    void cleanup() { _svc.reset(); }

    void lobby_hall() {
        LobbyScreen lobby;
        auto* title = lobby.findChild<QQuickItem*>(QStringLiteral("HallTitle"));
        QCOMPARE(lobby.current_hall(), QStringLiteral("mahjong"));
        const int built = lobby.hall_builds();
        lobby.configure_route({});
        QCOMPARE(lobby.hall_builds(), built);
        lobby.configure_route({{"initial_hall", "poker"}});
        QCOMPARE(lobby.current_hall(), QStringLiteral("poker"));
        QCOMPARE(title->property("text").toString(), QStringLiteral("扑克馆"));
        QCOMPARE(lobby.hall_builds(), built + 1);
        QVERIFY(!lobby.start_button());  // solo play starts from the mahjong hall
        lobby.configure_route({{"initial_hall", "mahjong"}});
        QCOMPARE(title->property("text").toString(), QStringLiteral("麻将馆"));
        QVERIFY(lobby.start_button());
        lobby.configure_route({{"initial_hall", "cards"}});
        QCOMPARE(lobby.current_hall(), QStringLiteral("poker"));
    }

    void solo_table_deals_with_router_fields() {
        GameState* gs = _svc->state.get();
        gs->solo_format = QStringLiteral("EAST_WIND");
        gs->solo_room_tier = QStringLiteral("gold");
        MahjongTable table;
        table.configure_route({{"mode", "solo"}, {"opts", QVariantMap{{"open_gallery", true}, {"format", "x"}}}});
        QCOMPARE(table.mode(), QStringLiteral("solo"));
        QVERIFY(table.open_gallery());
        QVERIFY(table.engine());
        QCOMPARE(table.engine()->round_number(), 1);
        QVERIFY(table.view().has_value());
        QCOMPARE(table.view()->viewer_seat, 0);
        QVERIFY(table.view()->hand.size() >= 16);
        const QString title = table.findChild<QQuickItem*>(QStringLiteral("TableTitle"))->property("text").toString();
        // the router's fields, not the options, decide format and tier; the
        // gold room allows no live coach
        QVERIFY2(title.contains(QStringLiteral("东风战")) && title.contains(QStringLiteral("金之间")) &&
                     title.contains(QStringLiteral("禁用")),
                 qPrintable(title));
        // open_gallery in the parameters wins over the options
        MahjongTable other;
        other.configure_route({{"mode", "solo"}, {"open_gallery", false}, {"opts", QVariantMap{{"open_gallery", true}}}});
        QVERIFY(!other.open_gallery());
    }

    // In the client window a solo round stands in the 3D rack: the player
    // discards from it, the computer plays everything else, the round goes on.
    void solo_table_plays_from_the_rack() {
        SceneWindow win(_svc->clock.get());
        win.resize(1280, 720);
        auto* table = new MahjongTable(win.layer(QStringLiteral("main")));
        table->setSize(QSizeF(1280, 720));
        table->configure_route({{"mode", "solo"}});
        Hand3DRack* rack = table->rack();
        QVERIFY(rack);
        QCOMPARE(rack->get_tile_count(), int(table->view()->hand.size()));
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        int discards = -1;
        for (int frame = 0; frame < 60 * 60 && discards < 0; ++frame) {
            _svc->advance(1.0 / 60.0);
            const PlayerView& v = *table->view();
            if (v.phase == Phase::ROUND_END) break;
            if (!v.available_actions.can_discard || v.current_turn_seat != 0) continue;
            _svc->advance(0.5);  // the computer leaves the player's discard alone
            QCOMPARE(table->view()->current_turn_seat, 0);
            discards = int(v.seats[0].discards.size());
            // tap the last tile twice: selected, then thrown (a gold one warns first)
            const int last = rack->get_tile_count() - 1;
            const QPointF c = rack->get_tile_screen_center(last);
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
        _svc->advance(3.0);
        QVERIFY(table->view()->remaining_live_tiles < live || table->view()->phase == Phase::ROUND_END);
        win.wait_frames(3);
        SceneTestSupport::save_screenshot(win.grabWindow(), QStringLiteral("solo_table_rack"));
        delete table;
        // the window has its own camera back
        QCOMPARE(win.camera().get("fieldOfView").toDouble(), 60.0);
    }

    void online_table_takes_view_or_asks() {
        GameState* gs = _svc->state.get();
        NetworkManager net(gs, _svc->config.get(), _svc->clock.get());
        gs->set_room({{"code", "482913"}, {"status", "playing"}});
        // no view yet: asks the server (no mode given: the current play_mode)
        gs->play_mode = QStringLiteral("online");
        MahjongTable waiting;
        waiting.configure_route({});
        QCOMPARE(waiting.mode(), QStringLiteral("online"));
        QVERIFY(waiting.sync_requested());
        QVERIFY(!waiting.view());
        QVERIFY(!waiting.engine());
        // a stored view is applied at once; later views follow
        FuzhouLocalEngine engine;
        engine.start_round();
        gs->on_game_state({{"view", WireCodec::to_json(engine.get_player_view(2))}});
        QVERIFY(waiting.view().has_value());
        QCOMPARE(waiting.view()->viewer_seat, 2);
        MahjongTable table;
        table.configure_route({{"mode", "online"}, {"opts", QVariantMap{{"room_code", "999"}}}});
        QVERIFY(!table.sync_requested());
        QVERIFY(table.view().has_value());
        QCOMPARE(table.view()->viewer_seat, 2);
        const QString title = table.findChild<QQuickItem*>(QStringLiteral("TableTitle"))->property("text").toString();
        QVERIFY2(title.contains(QStringLiteral("#482913")), qPrintable(title));  // the room from GameState
    }
};

QTEST_MAIN(TestRouterScenes)
#include "test_router_scenes.moc"
