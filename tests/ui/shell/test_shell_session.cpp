// The shell's background session as a player meets it: against the real
// local game server on loopback (a guest session, a friend room that starts
// playing and is dissolved again, routed to the online table and back), and
// with no server at all (the offline toast over a lobby that still starts
// solo play). A headless run tries no session. Grabs the offline state.
#include <QtTest>

#include <QElapsedTimer>
#include <QQuickWindow>

#include "dozidez_avezo.h"
#include "lobby_screen.h"
#include "mahjong_table.h"
#include "main_shell.h"
#include "network_manager.h"
#include "scene_diagnostics.h"
#include "scene_test_support.h"
#include "shell_test_support.h"
#include "style_box_item.h"
#include "styled_button.h"

class TestShellSession : public QObject, private ShellRig {
    Q_OBJECT
public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private:
    // Frames of the manual clock with the event loop running in between,
    // until cond holds or ms of real time passed.
    bool pump(const std::function<bool()>& cond, int ms = 10000) {
        QElapsedTimer t;
        t.start();
        while (!cond()) {
            if (t.elapsed() > ms) return false;
            _svc->advance(1.0 / 60.0);
            QTest::qWait(2);
        }
        return true;
    }

private slots:
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        LobbyScreen::register_route_scene();
        MahjongTable::register_route_scene();
    }
    void init() { QVERIFY(open_window()); }
    void cleanup() { close(); }

    void offline_without_a_server() {
        start_shell(false, QStringLiteral("http://127.0.0.1:%1").arg(closed_port()));
        // the lobby is there at once; the session answers later
        QVERIFY(qobject_cast<LobbyScreen*>(_router->current_scene()));
        QVERIFY(pump([&] { return _shell->session_answered(); }));
        QVERIFY(!_shell->session_ok());
        QCOMPARE(toast_texts(_shell->toast_stack()), QStringList({MainShell::OFFLINE_TOAST}));
        auto* card = _shell->toast_stack()->childItems().value(0);
        QCOMPARE(card->findChild<StyleBoxItem*>()->box().border, QColor(0xf5, 0x9e, 0x0b));
        _svc->advance(0.4);
        const QImage img = _win->grabWindow();
        SceneTestSupport::save_screenshot(img, QStringLiteral("shell_offline"));
        QCOMPARE(gs()->ws_state, QStringLiteral("disconnected"));
        // solo play stays usable: the lobby's start button opens a solo table
        auto* lobby = qobject_cast<LobbyScreen*>(_router->current_scene());
        StyledButton* start = lobby->start_card();
        QVERIFY(start);
        const QPointF c = start->mapToScene(QPointF(start->width() / 2, start->height() / 2));
        QTest::mouseClick(_win.get(), Qt::LeftButton, {}, c.toPoint());
        QVERIFY(pump([&] { return !_router->is_switching() && _router->current_route == "mahjong_table"; }));
        auto* table = qobject_cast<MahjongTable*>(_router->current_scene());
        QVERIFY(table && table->engine());
        QCOMPARE(table->mode(), QStringLiteral("solo"));
    }

    void headless_tries_no_session() {
        start_shell(true, QStringLiteral("http://127.0.0.1:%1").arg(closed_port()));
        _svc->advance(1.0);
        QTest::qWait(50);
        _svc->advance(0.5);
        QCOMPARE(_net->outstanding_requests(), 0);
        QVERIFY(!_shell->session_answered());
        QVERIFY(toast_texts(_shell->toast_stack()).isEmpty());
    }

    // The shell leaves (the end of the run) while a switch runs and the
    // session is still out: the late answer touches nothing of it.
    void shell_gone_before_the_session_answers() {
        start_shell(false, QStringLiteral("http://127.0.0.1:%1").arg(closed_port()));
        QVERIFY(_net->outstanding_requests() > 0);
        QVERIFY(_router->is_switching());
        QSignalSpy toasts(gs(), &GameState::toast_requested);
        delete _shell.data();
        QVERIFY(pump([&] { return _net->outstanding_requests() == 0 && !_router->is_switching(); }));
        QCOMPARE(toasts.count(), 0);
        QVERIFY(!_router->is_bound());
    }

    void session_and_room_on_the_local_server() {
#ifndef VELMORA_HAVE_SERVER
        QFAIL("built without the local game server");
#else
        LocalServer server;
        QString error;
        QVERIFY2(server.start(&error, 2), qPrintable(error));
        start_shell(false, server.base_url());
        QVERIFY(pump([&] { return _shell->session_answered(); }));
        QVERIFY(_shell->session_ok());
        QVERIFY(toast_texts(_shell->toast_stack()).isEmpty());
        QCOMPARE(gs()->current_user.value("displayName").toString(), NetworkManager::GUEST_DISPLAY_NAME);
        QVERIFY(pump([&] { return gs()->ws_state == QLatin1String("connected"); }));

        // a friend room of the Fuzhou game: when it starts playing the shell
        // opens the online table, which mirrors the server's views
        bool created = false;
        _net->create_room(QJsonObject{{"gameType", "fuzhou_mahjong"}, {"totalRounds", 4}},
                          [&](const ApiResult& r) { created = r.ok; });
        QVERIFY(pump([&] { return created && !gs()->active_room_code.isEmpty(); }));
        QCOMPARE(_router->current_route, QStringLiteral("lobby"));
        QVERIFY(_net->start_match());
        QVERIFY(pump([&] { return _router->current_route == "mahjong_table" && !_router->is_switching(); }));
        QCOMPARE(gs()->play_mode, QStringLiteral("online"));
        auto* table = qobject_cast<MahjongTable*>(_router->current_scene());
        QVERIFY(table);
        QCOMPARE(table->mode(), QStringLiteral("online"));
        QVERIFY(pump([&] { return table->view().has_value(); }));
        QVERIFY(table->view()->hand.size() >= 16);
        SceneTestSupport::save_screenshot(_win->grabWindow(), QStringLiteral("shell_online_table"));

        // dissolved: the room waits again and the shell returns to the lobby
        QVERIFY(_net->request_dissolve());
        QVERIFY(pump([&] { return _router->current_route == "lobby" && !_router->is_switching(); }, 15000));
        QCOMPARE(gs()->current_room.value("status").toString(), QStringLiteral("waiting"));
        QCOMPARE(qobject_cast<LobbyScreen*>(_router->current_scene())->hall_tab(), QStringLiteral("mahjong"));
        _net->disconnect_ws();
#endif
    }
};

QTEST_MAIN(TestShellSession)
#include "test_shell_session.moc"
