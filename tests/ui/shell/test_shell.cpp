// The main shell in a window over the real services on a manual clock, with
// the stand-in lobby and table scenes: start-up, toasts and their clocks,
// the invitation banner, routing on room status and kicks, and the mend
// (room changes during a switch decided once it ends; a switch the player
// asked for stands). Grabs a toast, the banner and a route switch mid-transition.
#include <QtTest>

#include <QQuickWindow>
#include <QSignalSpy>

#include "dozidez_avezo.h"
#include "lobby_screen.h"
#include "main_shell.h"
#include "mahjong_table.h"
#include "network_manager.h"
#include "scene_diagnostics.h"
#include "scene_test_support.h"
#include "shell_test_support.h"
#include "style_box_item.h"
#include "styled_button.h"

namespace {

QJsonObject room(const QString& status, const QString& game = QStringLiteral("fuzhou_mahjong"),
                 const QString& code = QStringLiteral("482913")) {
    return {{"code", code}, {"status", status}, {"settings", QJsonObject{{"gameType", game}}}, {"mySeat", 0}};
}

QColor toast_border_of(QQuickItem* stack, int i) {
    QQuickItem* card = stack->childItems().value(i);
    auto* box = card ? card->findChild<StyleBoxItem*>() : nullptr;
    return box ? box->box().border : QColor();
}

}  // namespace

class TestShell : public QObject, private ShellRig {
    Q_OBJECT
public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private:
    void settle() { _svc->advance(0.8); }
    QString route() const { return _router->current_route; }

private slots:
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        LobbyScreen::register_route_scene();
        MahjongTable::register_route_scene();
    }
    void init() {
        QVERIFY(open_window());
        start_shell(true);
    }
    void cleanup() { close(); }

    void start_up() {
        QVERIFY(_shell->theme());
        QVERIFY(_router->is_bound());
        QCOMPARE(_router->overlay(), _shell->transition_rect());
        QCOMPARE(_shell->stage()->objectName(), QStringLiteral("StageContainer"));
        QVERIFY(!_shell->invite_panel()->isVisible());
        auto* lobby = qobject_cast<LobbyScreen*>(_router->current_scene());
        QVERIFY(lobby);
        QCOMPARE(lobby->hall_tab(), QStringLiteral("mahjong"));
        QCOMPARE(route(), QStringLiteral("lobby"));
        QCOMPARE(_shell->toast_stack()->parentItem(), _shell->overlay_layer());
        // headless: no session was attempted
        QCOMPARE(_net->outstanding_requests(), 0);
        settle();
        QCOMPARE(_svc->audio->current_mood(), QStringLiteral("lobby"));
        QVERIFY(!_shell->session_answered());
    }

    // Three toasts within a second stand together and each leaves about
    // 3.1 s after it came, in the order they came.
    void toasts_on_their_own_clocks() {
        settle();
        QQuickItem* stack = _shell->toast_stack();
        gs()->push_toast(QStringLiteral("已保存"), QStringLiteral("success"));
        _svc->advance(0.4);
        gs()->push_toast(QStringLiteral("网络连接失败"), QStringLiteral("error"));
        _svc->advance(0.4);
        gs()->push_toast(QStringLiteral("房间已满"), QStringLiteral("warn"));
        gs()->push_toast(QStringLiteral("欢迎回来"), QStringLiteral("info"));
        QCOMPARE(toast_texts(stack), QStringList({"已保存", "网络连接失败", "房间已满", "欢迎回来"}));
        QCOMPARE(toast_border_of(stack, 0), DozidezAvezo::COLOR_JADE_BRIGHT);
        QCOMPARE(toast_border_of(stack, 1), DozidezAvezo::COLOR_CRIMSON_BRIGHT);
        QCOMPARE(toast_border_of(stack, 2), QColor(0xf5, 0x9e, 0x0b));
        QCOMPARE(toast_border_of(stack, 3), DozidezAvezo::COLOR_GOLD);
        QCOMPARE(MainShell::toast_border(QStringLiteral("other")), DozidezAvezo::COLOR_GOLD);
        _svc->advance(0.3);  // 1.1 s after the first: all faded in
        for (QQuickItem* card : stack->childItems()) QCOMPARE(card->opacity(), 1.0);
        QTRY_VERIFY(stack->width() > 0);
        const QImage img = _win->grabWindow();
        SceneTestSupport::save_screenshot(img, QStringLiteral("shell_toasts"));
        // the warn toast's border colour is on screen
        QQuickItem* warn = stack->childItems().at(2);
        const QPointF top = warn->mapToScene(QPointF(warn->width() / 2, 0));
        bool amber = false;
        for (int dy = -1; dy <= 2; ++dy) {
            const QColor px = img.pixelColor(top.toPoint() + QPoint(0, dy));
            amber = amber || (px.red() > 180 && qAbs(px.green() - 0x9e) < 40 && px.blue() < 70);
        }
        QVERIFY(amber);
        // the cards are centred
        for (QQuickItem* card : stack->childItems())
            QVERIFY(qAbs(card->mapToScene(QPointF(card->width() / 2, 0)).x() - 640) <= 1);

        _svc->advance(1.9);  // 3.0 s after the first
        QCOMPARE(toast_texts(stack).size(), 4);
        _svc->advance(0.2);  // 3.2
        QCOMPARE(toast_texts(stack), QStringList({"网络连接失败", "房间已满", "欢迎回来"}));
        _svc->advance(0.4);  // 3.6
        QCOMPARE(toast_texts(stack), QStringList({"房间已满", "欢迎回来"}));
        _svc->advance(0.4);  // 4.0
        QVERIFY(toast_texts(stack).isEmpty());

        // A server's message with markup in it reads as the characters sent.
        const QString reason = QStringLiteral("<b>房主</b><img src=\"file:///etc/x.png\">");
        gs()->push_toast(reason, QStringLiteral("info"));
        QCOMPARE(toast_texts(stack), QStringList{reason});
        QCOMPARE(stack->childItems().first()->findChild<QQuickItem*>(QStringLiteral("ToastLabel"))
                     ->property("textFormat").toInt(),
                 0 /* PlainText */);

        // a long toast alone stands clear of the lobby's account row and hall tabs
        _svc->advance(4.0);
        gs()->push_toast(QStringLiteral("离线模式（未连接联机服，单人练牌仍可畅玩）"), QStringLiteral("warn"));
        auto* lobby = qobject_cast<LobbyScreen*>(_router->current_scene());
        QVERIFY(lobby);
        const auto scene_rect = [](QQuickItem* it) { return it->mapRectToScene(QRectF(0, 0, it->width(), it->height())); };
        QTRY_VERIFY(stack->childItems().size() == 1 && stack->childItems().first()->width() > 300);
        const QRectF card = scene_rect(stack->childItems().first());
        for (const char* name : {"AccountRow", "HallBtn_mahjong", "HallBtn_poker", "Logo"}) {
            QQuickItem* it = lobby->item(QString::fromLatin1(name));
            QVERIFY2(it, name);
            QVERIFY2(!card.intersects(scene_rect(it)), name);
        }
    }

    void invitation_banner() {
        settle();
        QSignalSpy played(_svc->audio.get(), &AudioManager::sfx_started);
        QQuickItem* banner = _shell->invite_panel();
        QQuickItem* detail = _shell->detail_label();
        // no game type: the Fuzhou game's short title
        gs()->on_friend_invite({{"fromDisplayName", "阿青"}, {"fromShortId", "#8866"}, {"roomCode", "482913"},
                                {"settings", QJsonObject{}}});
        QVERIFY(banner->isVisible());
        QCOMPARE(detail->property("text").toString(), QStringLiteral("阿青 #8866 邀请你加入【福州麻将】房间 #482913"));
        QCOMPARE(_shell->invite_code(), QStringLiteral("482913"));
        if (_svc->audio->has_cue(QStringLiteral("coin"))) {
            QCOMPARE(played.count(), 1);
            QCOMPARE(played.at(0).at(0).toString(), QStringLiteral("coin"));
        } else {
            qWarning("the generated sounds are not built; the coin cue is not checked");
        }
        _svc->advance(0.2);
        SceneTestSupport::save_screenshot(_win->grabWindow(), QStringLiteral("shell_invite_banner"));
        // a card game's invitation replaces text and code; no sender name
        gs()->on_friend_invite({{"fromShortId", "1203"}, {"roomCode", "775100"},
                                {"settings", QJsonObject{{"gameType", "douniu"}}}});
        QCOMPARE(detail->property("text").toString(), QStringLiteral("好友 #1203 邀请你加入【斗牛】房间 #775100"));
        // a toast while the banner shows stands below it
        gs()->push_toast(QStringLiteral("已复制"), QStringLiteral("success"));
        QVERIFY(_shell->toast_stack()->y() >= banner->y() + banner->height());
        _svc->advance(4.0);
        // accepting: banner hidden, the joining toast
        emit _shell->accept_button()->clicked();
        QVERIFY(!banner->isVisible());
        QCOMPARE(toast_texts(_shell->toast_stack()), QStringList({"正在加入好友房间 #775100 ..."}));
        // without a code accepting only hides the banner
        gs()->on_friend_invite({{"fromDisplayName", "阿青"}});
        QVERIFY(banner->isVisible());
        QCOMPARE(detail->property("text").toString(), QStringLiteral("阿青 # 邀请你加入【福州麻将】房间 #"));
        emit _shell->accept_button()->clicked();
        QVERIFY(!banner->isVisible());
        QCOMPARE(toast_texts(_shell->toast_stack()).size(), 1);
        gs()->on_friend_invite({{"roomCode", "1"}});
        emit _shell->dismiss_button()->clicked();
        QVERIFY(!banner->isVisible());
    }

    void routes_on_room_status() {
        settle();
        // a card game's room that starts playing opens nothing
        gs()->set_room(room(QStringLiteral("playing"), QStringLiteral("douniu")));
        QVERIFY(!_router->is_switching());
        // the Fuzhou room starts: the online table
        gs()->set_room(room(QStringLiteral("playing")));
        QVERIFY(_router->is_switching());
        _svc->advance(0.22);
        const QImage mid = _win->grabWindow();
        SceneTestSupport::save_screenshot(mid, QStringLiteral("shell_route_switch_mid_transition"));
        QVERIFY(_router->input_blocked());
        settle();
        QCOMPARE(route(), QStringLiteral("mahjong_table"));
        QCOMPARE(gs()->play_mode, QStringLiteral("online"));
        auto* table = qobject_cast<MahjongTable*>(_router->current_scene());
        QVERIFY(table);
        QCOMPARE(table->mode(), QStringLiteral("online"));
        QCOMPARE(table->opts().value("room_code").toString(), QStringLiteral("482913"));
        QCOMPARE(table->configure_count(), 1);
        // playing again while the table is shown: left in place
        gs()->set_room(room(QStringLiteral("playing")));
        QVERIFY(!_router->is_switching());
        // back to waiting: the lobby with the mahjong hall
        gs()->set_room(room(QStringLiteral("waiting")));
        settle();
        QCOMPARE(route(), QStringLiteral("lobby"));
        QCOMPARE(qobject_cast<LobbyScreen*>(_router->current_scene())->hall_tab(), QStringLiteral("mahjong"));
        // a solo table stays when a room turns to waiting or playing
        QVERIFY(_router->go_to_mahjong_table(QStringLiteral("solo")));
        settle();
        auto* solo = qobject_cast<MahjongTable*>(_router->current_scene());
        QVERIFY(solo && solo->engine());
        QVERIFY(solo->view().has_value());
        QCOMPARE(int(solo->view()->hand.size()) >= 16, true);
        gs()->set_room(room(QStringLiteral("waiting")));
        gs()->set_room(room(QStringLiteral("playing")));
        QVERIFY(!_router->is_switching());
        QCOMPARE(route(), QStringLiteral("mahjong_table"));
        QCOMPARE(gs()->play_mode, QStringLiteral("solo"));
        // a view of a room left earlier turns the hub to "online"; that room
        // returning to waiting still leaves the solo table in place
        gs()->on_game_state(QJsonObject{{"view", QJsonObject{{"viewerSeat", 2}, {"phase", "PLAYER_TURN"}}}});
        QCOMPARE(gs()->play_mode, QStringLiteral("online"));
        gs()->set_room(room(QStringLiteral("waiting")));
        QVERIFY(!_router->is_switching());
        QCOMPARE(route(), QStringLiteral("mahjong_table"));
        SceneTestSupport::save_screenshot(_win->grabWindow(), QStringLiteral("shell_solo_table"));
    }

    // The mend: room changes that arrive while a switch runs are not lost.
    void room_changes_during_a_switch_route_afterwards() {
        // the start-up switch is still uncovering
        QVERIFY(_router->is_switching());
        gs()->set_room(room(QStringLiteral("playing")));
        settle();
        settle();
        QCOMPARE(route(), QStringLiteral("mahjong_table"));
        QCOMPARE(gs()->play_mode, QStringLiteral("online"));
        // waiting arrives while the lobby -> table switch still covers
        gs()->set_room(room(QStringLiteral("waiting")));
        settle();
        QCOMPARE(route(), QStringLiteral("lobby"));
        gs()->set_room(room(QStringLiteral("playing")));
        _svc->advance(0.1);
        gs()->set_room(room(QStringLiteral("waiting")));
        settle();
        settle();
        QCOMPARE(route(), QStringLiteral("lobby"));
        QVERIFY(!_router->is_switching());
    }

    // A player who leaves the online table for the lobby while the match
    // runs stays in the lobby: no room change came, so nothing routes back.
    void home_from_the_online_table_while_playing() {
        settle();
        gs()->set_room(room(QStringLiteral("playing")));
        settle();
        auto* table = qobject_cast<MahjongTable*>(_router->current_scene());
        QVERIFY(table && table->mode() == QLatin1String("online"));
        emit table->back_button()->clicked();
        settle();
        settle();
        QCOMPARE(route(), QStringLiteral("lobby"));
        QVERIFY(!_router->is_switching());
        // the next room change while it plays opens the table again
        gs()->set_room(room(QStringLiteral("playing")));
        settle();
        QCOMPARE(route(), QStringLiteral("mahjong_table"));
    }

    void kicks() {
        settle();
        // in the lobby: the toast only
        gs()->on_kicked({});
        QVERIFY(!_router->is_switching());
        QCOMPARE(toast_texts(_shell->toast_stack()), QStringList({"您已被请出房间"}));
        QCOMPARE(toast_border_of(_shell->toast_stack(), 0), QColor(0xf5, 0x9e, 0x0b));
        // at the online table: the server's reason, then the lobby
        gs()->set_room(room(QStringLiteral("playing")));
        settle();
        QCOMPARE(route(), QStringLiteral("mahjong_table"));
        gs()->on_kicked({{"reason", "房主将你移出了房间"}});
        QVERIFY(toast_texts(_shell->toast_stack()).contains(QStringLiteral("房主将你移出了房间")));
        settle();
        QCOMPARE(route(), QStringLiteral("lobby"));
        // kicked while the online table is still coming in: the lobby after
        gs()->set_room(room(QStringLiteral("playing")));
        _svc->advance(0.1);
        gs()->on_kicked({{"reason", "房间已解散"}});
        settle();
        settle();
        QCOMPARE(route(), QStringLiteral("lobby"));
        QVERIFY(!_router->is_switching());
    }
};

QTEST_MAIN(TestShell)
#include "test_shell.moc"
