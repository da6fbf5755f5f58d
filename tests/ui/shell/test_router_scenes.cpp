// What the router asks of its two scenes, through their configure_route:
// the lobby opens the hall named (or changes nothing), the table starts a
// solo round on the local engine with the format and tier the router wrote,
// or takes an online room's stored view, else asks the server for it.
#include <QtTest>

#include "fuzhou_local_engine.h"
#include "lobby_screen.h"
#include "mahjong_table.h"
#include "network_manager.h"
#include "scene_diagnostics.h"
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
        LobbyScreen lobby(nullptr, {nullptr, _svc->state.get(), nullptr, _svc->config.get(), _svc->audio.get(),
                                    _svc->clock.get()});
        auto shown = [&] { return lobby.item(QStringLiteral("PokerGrid")) ? "poker" : "mahjong"; };
        QCOMPARE(lobby.hall_tab(), QStringLiteral("mahjong"));
        const int built = lobby.hall_builds();
        lobby.configure_route({});
        QCOMPARE(lobby.hall_builds(), built);
        lobby.configure_route({{"initial_hall", "poker"}});
        QCOMPARE(lobby.hall_tab(), QStringLiteral("poker"));
        QCOMPARE(lobby.hall_builds(), built + 1);
        QCOMPARE(shown(), "poker");
        QVERIFY(!lobby.item(QStringLiteral("ModeCard")));  // solo play starts from the mahjong hall
        lobby.configure_route({{"initial_hall", "mahjong"}});
        QCOMPARE(shown(), "mahjong");
        QVERIFY(lobby.item(QStringLiteral("ModeCard")));
        // any other value shows the card hall
        lobby.configure_route({{"initial_hall", "cards"}});
        QCOMPARE(shown(), "poker");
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
        // views of the room follow; a stored view of this room's round is
        // applied at once, one of another room's is not (the state is asked)
        FuzhouLocalEngine engine;
        engine.start_round();
        PlayerView v = engine.get_player_view(2);
        v.round_id = "482913-1";
        gs->on_game_state({{"view", WireCodec::to_json(v)}});
        QVERIFY(waiting.view().has_value());
        QCOMPARE(waiting.view()->viewer_seat, 2);
        v.round_id = "777777-1";
        gs->on_game_state({{"view", WireCodec::to_json(v)}});
        MahjongTable foreign;
        foreign.configure_route({{"mode", "online"}});
        QVERIFY(foreign.sync_requested());
        QVERIFY(!foreign.view());
        v.round_id = "482913-1";
        gs->on_game_state({{"view", WireCodec::to_json(v)}});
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
