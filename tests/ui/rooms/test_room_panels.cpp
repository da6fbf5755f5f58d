// The lobby's friend-room, account and friends panels: their rules as
// tables without a window, then in windows against the real local server,
// from a whole friend match between two clients to the account flows, with
// the pictures a player sees.
#include <QtTest>

#include "auth_modal.h"
#include "friends_modal.h"
#include "online_room_modal.h"
#include "room_test_support.h"
#include "scene_diagnostics.h"
#include "scene_test_support.h"

namespace {
// Makes one seat in the shape of the room's JSON. Without a user id the three identity keys are
// absent rather than empty; with "g" the seat gets the name 玩家g and the short id 10g.
QJsonObject seat(int n, const QString& kind, const QString& uid = {}, bool ready = false) {
    QJsonObject s{{"seat", n}, {"kind", kind}};
    if (!uid.isEmpty()) s.insert("userId", uid), s.insert("displayName", "玩家" + uid), s.insert("shortId", "10" + uid);
    s.insert("ready", ready);
    return s;
}
// Gives an empty string for a null item or one without a text property, so a waiting condition may
// ask for a label that is not there yet.
QString text(QQuickItem* i) {
    if (auto* b = qobject_cast<StyledButton*>(i)) return b->text();
    return i ? i->property("text").toString() : QString();
}
// Share of pixels of a rectangle that are clearly lighter than the panel.
double ink_share(const QImage& img, const QRect& r) {
    // Looks at every second pixel both ways, so a rectangle of 100 by 20 gives 500 samples, and a
    // share above 0.04 needs more than 20 lit ones. An empty rectangle gives 0 instead of dividing
    // by zero.
    int lit = 0, n = 0;
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2) {
            ++n;
            if (qGray(img.pixel(x, y)) > 150) ++lit;
        }
    return n ? double(lit) / n : 0;
}
// Rounds outwards to whole pixels: a left edge at 10.4 and a right edge at 30.6 become 10 and 31,
// so no partly covered edge is lost.
QRect rect_of(QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect(); }
}  // namespace

// The rule tests call static functions or a bare GameState and need no client window. The others
// drive one or two rigs by emitting clicks and then wait on state or on named items, since replies
// come through the event loop. Each test, and each row of a table, gets a new server.
class TestRoomPanels : public QObject {
    Q_OBJECT
public:
    // QTEST_MAIN calls this before it creates the application object, early enough for a choice of
    // graphics backend to take effect.
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private:
    std::unique_ptr<LocalServer> _server;
    // Held by pointer, so the raw ClientRig pointers in tests and lambdas stay good when a second
    // rig makes the vector grow.
    std::vector<std::unique_ptr<ClientRig>> _rigs;

    // Returns a client that is ready to use, or null when the window or the connection does not
    // come up. Nothing here signs in by hand: the shell's start leads to a guest account, which
    // the account tests build on.
    ClientRig* signed_in_rig() {
        auto rig = std::make_unique<ClientRig>();
        if (!rig->open(_server->base())) return nullptr;
        ClientRig* r = rig.get();
        _rigs.push_back(std::move(rig));
        // All three conditions are needed: the connection can be up before the lobby is, and a
        // lobby still being switched in is not ready for clicks. The rig is already in the list
        // here, so it outlives a timeout and is freed in cleanup.
        if (!pump_until([r] { return r->gs()->ws_state == QLatin1String("connected") && r->lobby() && !r->router->is_switching(); }))
            return nullptr;
        return r;
    }
    static QString uid(ClientRig* r) { return GameState::json_text(r->gs()->current_user.value("id")); }
    static QString sid(ClientRig* r) { return GameState::json_text(r->gs()->current_user.value("shortId")); }
    // Opens the friend-room panel from the lobby's card.
    static bool open_room_panel(ClientRig* r) {
        emit r->lobby()->room_card_button()->clicked();
        return pump_until([r] { return qobject_cast<OnlineRoomModal*>(r->panel()) != nullptr; });
    }
    // Waits for the room code in the state and also for the banner in the panel, so a caller can
    // use either one right away. The create button is polled because it may not take a press in
    // the first frame.
    static bool create_room(ClientRig* r) {
        return open_room_panel(r) && pump_until([r] { return r->press("RoomCreateBtn"); }) &&
               pump_until([r] { return !r->gs()->active_room_code.isEmpty() && r->in_panel("RoomBanner"); });
    }

private slots:
    // Scene diagnostics are set to fatal for the whole run. A missing display fails the run only
    // in CI; elsewhere it goes on, as the rule tests draw nothing. The scene factories are
    // registered once and look up the rig on each call, so they serve rigs made later.
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        if (!SceneTestSupport::can_render_3d() && SceneTestSupport::in_ci()) QFAIL("no display to render on");
        ClientRig::register_scenes();
    }
    // Qt Test runs this before every test function and every data row, so no account, room or
    // friendship carries over. If the check fails, the test itself is not run.
    void init() {
        _server = std::make_unique<LocalServer>();
        QVERIFY(_server->start());
    }
    // Runs after a failed test too. The clients go before the server, so they are not left running
    // against one that has gone.
    void cleanup() {
        _rigs.clear();
        _server.reset();
    }

    // ------------------------------------------------------------ rules
    void create_params_per_game_data() {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QList<int>>("choices");
        QTest::addColumn<int>("default_seats");
        QTest::addColumn<bool>("poker");
        // The seat choices are compared as ordered lists, and each default is one of them. Fuzhou
        // mahjong has a single choice, 4, and is the one game here without a poker configuration.
        QTest::newRow("fuzhou") << "fuzhou_mahjong" << QList<int>{4} << 4 << false;
        QTest::newRow("shisanshui") << "shisanshui" << QList<int>{2, 3, 4, 5, 6} << 4 << true;
        QTest::newRow("douniu") << "douniu" << QList<int>{2, 3, 4, 5, 6} << 4 << true;
        QTest::newRow("paodekuai") << "paodekuai" << QList<int>{2, 3} << 3 << true;
        QTest::newRow("doudizhu") << "doudizhu" << QList<int>{3} << 3 << true;
    }
    void create_params_per_game() {
        QFETCH(QString, game);
        QFETCH(QList<int>, choices);
        QFETCH(int, default_seats);
        QFETCH(bool, poker);
        QCOMPARE(OnlineRoomModal::seat_choices(game), choices);
        QCOMPARE(AppConfig::get_game_meta(game).default_seats, default_seats);
        OnlineRoomModal::Form f;
        f.game = game;
        // Payer and gold rule are set by hand to show that build_params copies them from the form
        // for card games as well, where one might expect them to be left out.
        f.seats = default_seats;
        f.payer = "shooter_pays_single";
        f.gold_ron = false;
        const QJsonObject p = OnlineRoomModal::build_params(f);
        // An absent key also reads as an empty object, so this comparison alone could not tell a
        // missing configuration from an empty one; the contains check that follows does.
        QCOMPARE(p.value("pokerConfig").toObject(), poker ? AppConfig::get_game_meta(game).default_poker_config : QJsonObject());
        QCOMPARE(p.contains("pokerConfig"), poker);
        // the house rules go with every game, as last chosen
        QCOMPARE(p.value("discardPayerMode").toString(), QString("shooter_pays_single"));
        // The fallback is true, so a missing key fails here and only a false that was really
        // written passes.
        QCOMPARE(p.value("allowRonWithGoldInHand").toBool(true), false);
        QCOMPARE(p.value("baseScore").toInt(), 1);
        QCOMPARE(p.value("maxSeats").toInt(), default_seats);
        // Eight keys go with every game and pokerConfig makes nine. A parameter added to or
        // dropped from build_params shows up here even when no other line checks it.
        QCOMPARE(p.keys().size(), poker ? 9 : 8);
    }

    void join_codes_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        // Spaces are trimmed before the length is measured, so nine typed characters become a
        // valid six. An empty result means there is nothing to send.
        QTest::newRow("spaces around six digits") << "  158241 " << "158241";
        QTest::newRow("five digits") << "15824" << "";
        // The rule is on length alone: six letters pass unchanged, and whether such a room exists
        // is left to the server.
        QTest::newRow("six letters") << "abcdef" << "abcdef";
        QTest::newRow("blank") << "   " << "";
    }
    void join_codes() {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QCOMPARE(OnlineRoomModal::join_code(typed), sent);
    }

    void footer_by_role_data() {
        QTest::addColumn<bool>("host");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("game");
        QTest::addColumn<QStringList>("buttons");
        // Order counts, since the lists are compared element by element. Leaving is offered in
        // every case.
        const QStringList host_btns{"leave", "fill_ai", "start"}, guest_btns{"leave", "ready"}, back{"leave", "back"};
        QTest::newRow("host waiting fuzhou") << true << "waiting" << "fuzhou_mahjong" << host_btns;
        QTest::newRow("guest waiting fuzhou") << false << "waiting" << "fuzhou_mahjong" << guest_btns;
        QTest::newRow("host playing fuzhou") << true << "playing" << "fuzhou_mahjong" << back;
        QTest::newRow("guest playing fuzhou") << false << "playing" << "fuzhou_mahjong" << back;
        QTest::newRow("host waiting cards") << true << "waiting" << "paodekuai" << host_btns;
        QTest::newRow("guest waiting cards") << false << "waiting" << "paodekuai" << guest_btns;
        // A card room keeps its waiting buttons while its status is playing, unlike Fuzhou
        // mahjong, where host and guest both get the way back to the table.
        QTest::newRow("host playing cards") << true << "playing" << "douniu" << host_btns;
        QTest::newRow("guest playing cards") << false << "playing" << "douniu" << guest_btns;
    }
    void footer_by_role() {
        QFETCH(bool, host);
        QFETCH(QString, status);
        QFETCH(QString, game);
        QFETCH(QStringList, buttons);
        const QJsonObject room{{"status", status}, {"settings", QJsonObject{{"gameType", game}}}};
        QCOMPARE(OnlineRoomModal::footer(room, host), buttons);
    }

    void seat_cards_data() {
        // viewer_host says what the person looking may do, while holds_host says whether the
        // person in the seat is the host. The two vary independently, so they are separate
        // columns.
        QTest::addColumn<QJsonObject>("seat");
        QTest::addColumn<bool>("viewer_host");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("holds_host");
        QTest::newRow("empty, host") << seat(2, "empty") << true << QStringList{"swap_seat", "add_ai"} << false << false;
        QTest::newRow("empty, guest") << seat(2, "empty") << false << QStringList{"swap_seat"} << false << false;
        QTest::newRow("ai, host") << seat(3, "ai") << true << QStringList{"remove_ai"} << false << false;
        QTest::newRow("ai, guest") << seat(3, "ai") << false << QStringList{} << false << false;
        QTest::newRow("other human, host") << seat(1, "human", "g") << true << QStringList{"transfer_host", "kick_player"} << false << false;
        // User h matches the room's hostUserId, so the seat is marked as the host's although the
        // viewer is a guest and has no actions on it.
        QTest::newRow("other human, guest") << seat(0, "human", "h") << false << QStringList{} << false << true;
        QTest::newRow("own seat, host") << seat(0, "human", "h") << true << QStringList{} << true << true;
        // The flag passed in says guest while the seat's user is the host by id. The mark
        // therefore has to come from the id, and the empty action list from the seat being the
        // viewer's own.
        QTest::newRow("own seat, guest") << seat(0, "human", "h") << false << QStringList{} << true << true;
    }
    void seat_cards() {
        QFETCH(QJsonObject, seat);
        QFETCH(bool, viewer_host);
        QFETCH(QStringList, actions);
        QFETCH(bool, own);
        QFETCH(bool, holds_host);
        // the viewer sits at seat 0 when own, else at none of these
        const QJsonObject room{{"hostUserId", "h"}, {"mySeat", own ? 0 : 5}};
        const auto v = OnlineRoomModal::seat_view(seat, room, viewer_host);
        QCOMPARE(v.actions, actions);
        QCOMPARE(v.own, own);
        QCOMPARE(v.holds_host, holds_host);
    }

    void presence_table_data() {
        // Status and code belong to the friend, while in_room is about the viewer. An invitation
        // needs a viewer in a room and a friend who is online; joining needs a friend in a waiting
        // room with a known code.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("in_room");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("online, out of a room") << "online" << "" << false << "● 在线大厅" << QStringList{"remove"};
        QTest::newRow("online, in a room") << "online" << "" << true << "● 在线大厅" << QStringList{"invite", "remove"};
        QTest::newRow("in a room") << "in_room" << "123456" << false << "● 房间等待中 #123456" << QStringList{"join", "remove"};
        // Without a code there is no room to join, so the button goes, although the line keeps its
        // bare # sign.
        QTest::newRow("in a room, no code") << "in_room" << "" << false << "● 房间等待中 #" << QStringList{"remove"};
        QTest::newRow("in a match") << "in_game" << "123456" << true << "● 对局进行中 #123456" << QStringList{"remove"};
        QTest::newRow("offline") << "offline" << "" << true << "○ 离线" << QStringList{"remove"};
        // A status the panel does not know falls back to offline, so an unfamiliar value from the
        // server offers nothing but removal.
        QTest::newRow("unknown") << "away" << "" << false << "○ 离线" << QStringList{"remove"};
    }
    void presence_table() {
        QFETCH(QString, status);
        QFETCH(QString, code);
        QFETCH(bool, in_room);
        QFETCH(QString, line);
        QFETCH(QStringList, actions);
        const auto p = FriendsModal::presence({{"status", status}, {"roomCode", code}}, in_room);
        QCOMPARE(p.line, line);
        QCOMPARE(p.actions, actions);
    }

    void identity_and_opening_tab_data() {
        QTest::addColumn<QJsonObject>("user");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("identity");
        // An empty user means nobody is signed in. The S in the text is the server name that the
        // test passes in.
        QTest::newRow("nobody") << QJsonObject() << "login" << "当前未连接账号（服务器：S）";
        // With no name and no short id the text falls back to 雀友 and four dashes. A guest starts
        // on the binding tab, everyone else on login.
        QTest::newRow("guest without name") << QJsonObject{{"id", "1"}, {"isGuest", true}} << "bind"
                                            << "当前身份：雀友  #----  ·  游客账号（建议绑定以保留资产与好友）";
        QTest::newRow("registered") << QJsonObject{{"id", "1"}, {"isGuest", false}, {"displayName", "阿青"}, {"shortId", "1234"}, {"username", "aqing"}}
                                    << "login" << "当前身份：阿青  #1234  ·  正式账号 @aqing";
    }
    void identity_and_opening_tab() {
        QFETCH(QJsonObject, user);
        QFETCH(QString, tab);
        QFETCH(QString, identity);
        QCOMPARE(AuthModal::opening_tab(user), tab);
        QCOMPARE(AuthModal::identity_text(user, "S"), identity);
    }

    void sign_in_as_another_account_drops_the_old_room() {
        struct Case {
            const char* name;
            QString next_id;
            bool keeps;
        };
        // Both cases start from the same state of u1 with a room, a friend and an invitation; only
        // the id of the second sign-in differs.
        for (const Case& c : {Case{"same account", "u1", true}, Case{"another account", "u2", false}}) {
            GameState gs;
            gs.set_auth({{"id", "u1"}});
            gs.set_room({{"code", "111111"}, {"seats", QJsonArray()}});
            gs.set_friends(QJsonArray{QJsonObject{{"userId", "f"}}});
            gs.pending_invite = {{"roomCode", "111111"}};
            // The spy is made after the room is set, so it counts only what the second sign-in
            // emits.
            QSignalSpy rooms(&gs, &GameState::room_changed);
            gs.set_auth({{"id", c.next_id}});
            // Reads as an exclusive or: with keeps true the code must still be there, and with
            // keeps false it must be empty. The next two checks work the same way.
            QVERIFY2(gs.active_room_code.isEmpty() != c.keeps, c.name);
            QVERIFY2(gs.friends.isEmpty() != c.keeps, c.name);
            QVERIFY2(gs.pending_invite.isEmpty() != c.keeps, c.name);
            // Signing in again as the same user must not announce a room change, and another
            // account must announce exactly one, not one for each field cleared.
            QCOMPARE(rooms.count(), c.keeps ? 0 : 1);
        }
    }

    // ------------------------------------------------- against the server
    void two_players_meet_at_the_online_table() {
        ClientRig* a = signed_in_rig();
        ClientRig* b = signed_in_rig();
        QVERIFY(a && b);
        // A adds B by short id from the friends panel
        emit qobject_cast<StyledButton*>(a->lobby()->item("DockBtn_friends"))->clicked();
        QVERIFY(pump_until([a] { return qobject_cast<FriendsModal*>(a->panel()) != nullptr; }));
        // The typed # is part of the test: the short id has to be found with the sign in front.
        a->in_panel<UiLineField>("FriendsAddField")->set_text("#" + sid(b));
        QVERIFY(a->press("FriendsAddBtn"));
        QVERIFY(pump_until([a] { return a->gs()->friends.size() == 1; }));
        // The friend list and the status line are waited for separately, because the state can be
        // up to date before the panel shows its message.
        QVERIFY(pump_until([a] { return text(a->in_panel("FriendsStatus")) == "添加好友成功！"; }));
        QVERIFY(a->press("HeaderClose"));
        pump_for(0.2);

        // A creates a Fuzhou room and invites B
        QVERIFY(open_room_panel(a));
        pump_for(3.2);  // the toasts have gone
        SceneTestSupport::save_screenshot(a->grab(), "room_create");
        QVERIFY(pump_until([a] { return a->press("RoomCreateBtn"); }));
        QVERIFY(pump_until([a] { return !a->gs()->active_room_code.isEmpty() && a->in_panel("RoomBanner"); }));
        const QString code = a->gs()->active_room_code;
        QVERIFY(pump_until([a] { return text(a->in_panel("RoomStatus")) == "房间创建成功！"; }));
        // The button's name carries B's user id, so the wait proves that this very friend is
        // offered and not just someone.
        const QString invite = "RoomInvite_" + uid(b);
        QVERIFY(pump_until([a, invite] { return a->in_panel(invite) != nullptr; }));
        QVERIFY(text(a->in_panel(invite)).startsWith("邀请 "));
        QVERIFY(a->press(invite));

        // B accepts from the banner, opens the room and gets ready
        QVERIFY(pump_until([b] { return b->shell->invite_panel()->isVisible(); }));
        // Accepting puts B into the room without the test relying on any panel being opened, so
        // the room panel is opened by hand once the code has arrived.
        emit b->shell->accept_button()->clicked();
        QVERIFY(pump_until([b, code] { return b->gs()->active_room_code == code; }));
        QVERIFY(open_room_panel(b));
        QVERIFY(pump_until([b] { return b->press("RoomReadyBtn"); }));
        // A missing seat reads as -1 and fails the check below, as does seat 0, which a guest
        // joining this room must not be given.
        const int b_seat = int(GameState::json_int(b->gs()->current_room.value("mySeat"), -1));
        QVERIFY(b_seat > 0);
        const QString card = QString("SeatCard_%1").arg(b_seat);
        // The card is looked up again on each pass, because a room update may replace it and leave
        // an old pointer behind.
        QVERIFY(pump_until([a, card] {
            QQuickItem* c = a->in_panel(card);
            return c && text(c->findChild<QQuickItem*>("SeatStatus")).contains("已准备");
        }));
        QVERIFY(pump_until([b] { return text(b->in_panel("RoomReadyBtn")) == "取消准备"; }));
        pump_for(3.2);
        const QImage host_img = a->grab();
        SceneTestSupport::save_screenshot(host_img, "room_waiting_host");
        SceneTestSupport::save_screenshot(b->grab(), "room_waiting_guest");
        // the banner's title reads in light ink on the dark card
        QVERIFY(ink_share(host_img, rect_of(a->in_panel("RoomBannerTitle"))) > 0.04);
        // the host sees the start; the guest its ready toggle, never the start
        QVERIFY(a->in_panel("RoomStartBtn") && !a->in_panel("RoomReadyBtn"));
        QVERIFY(b->in_panel("RoomReadyBtn") && !b->in_panel("RoomStartBtn"));

        // A starts: both routers reach the online table of the same room
        QVERIFY(a->press("RoomStartBtn"));
        // Both clients must have arrived and finished switching before either is examined. The
        // limit is doubled to 20 seconds, since two tables are built in the same process.
        QVERIFY(pump_until([a, b] {
            return a->router->current_route == "mahjong_table" && b->router->current_route == "mahjong_table" &&
                   !a->router->is_switching() && !b->router->is_switching();
        }, 20000));
        for (ClientRig* r : {a, b}) {
            QCOMPARE(r->gs()->play_mode, QString("online"));
            QCOMPARE(r->gs()->active_room_code, code);
            // The view is an optional filled by the server, so it has to be awaited before the
            // next line reads through it.
            QVERIFY(pump_until([r] { return r->gs()->current_view.has_value(); }));
            QCOMPARE(r->gs()->current_view->viewer_seat, r->gs()->get_my_seat());
        }
        // Each client matched its own seat above; this adds that the seats differ, so the two
        // players are not looking at the table from the same place.
        QVERIFY(a->gs()->current_view->viewer_seat != b->gs()->current_view->viewer_seat);
        pump_for(1.0);
        SceneTestSupport::save_screenshot(a->grab(), "room_e2e_table");
    }

    void card_room_for_three_and_its_seat_choices() {
        ClientRig* a = signed_in_rig();
        QVERIFY(a);
        emit qobject_cast<StyledButton*>(a->lobby()->item("HallBtn_poker"))->clicked();
        QVERIFY(pump_until([a] { return a->lobby()->item("PokerCard_paodekuai") != nullptr; }));
        emit qobject_cast<StyledButton*>(a->lobby()->item("PokerCard_paodekuai"))->clicked();
        QVERIFY(pump_until([a] { return a->in_panel("RoomSeats_3") != nullptr; }));
        // The same rule as in the table of seat choices, seen on the real form: 2 and 3 are
        // offered for this game and 4 is not.
        QVERIFY(a->in_panel("RoomSeats_2") && !a->in_panel("RoomSeats_4"));
        QCOMPARE(qobject_cast<OnlineRoomModal*>(a->panel())->form().seats, 3);
        // choices made before survive a game switch and back
        QVERIFY(a->press("RoomRounds_8"));
        QVERIFY(a->press("RoomGame_fuzhou_mahjong"));
        QVERIFY(pump_until([a] { return a->in_panel("RoomPayer_shooter_pays_single") != nullptr; }));
        // Fuzhou mahjong has only four seats to offer, so the button for three must be gone after
        // the switch.
        QVERIFY(!a->in_panel("RoomSeats_3"));
        QVERIFY(a->press("RoomPayer_shooter_pays_single"));
        QVERIFY(a->press("RoomGame_paodekuai"));
        pump_for(3.2);
        SceneTestSupport::save_screenshot(a->grab(), "room_create_card");
        const auto& form = qobject_cast<OnlineRoomModal*>(a->panel())->form();
        QCOMPARE(form.rounds, 8);
        QCOMPARE(form.payer, QString("shooter_pays_single"));
        // a double press makes one room, of three seats for 跑得快
        const int rooms_before = _server->server->rooms().room_count();
        QSignalSpy toasts(a->gs(), &GameState::toast_requested);
        // The pointer is kept so that the same button can be clicked twice; press() would refuse
        // the second click.
        StyledButton* create = a->in_panel<StyledButton>("RoomCreateBtn");
        emit create->clicked();
        QVERIFY(create->is_disabled());
        // The signal is emitted although the button is disabled, so the second click reaches the
        // handler and the panel's own guard has to stop it.
        emit create->clicked();
        QVERIFY(pump_until([a] { return a->in_panel("RoomBanner") != nullptr; }));
        // Leaves time for a second room to appear if one had been asked for; counting at once
        // could miss it.
        pump_for(0.5);
        QCOMPARE(_server->server->rooms().room_count(), rooms_before + 1);
        int success = 0;
        // Each comparison adds 1 or 0, so other toasts are passed over and exactly one success
        // message must remain.
        for (const QList<QVariant>& t : toasts) success += t.at(0).toString() == "友人房创建成功！";
        QCOMPARE(success, 1);
        const QJsonObject room = a->gs()->current_room;
        QCOMPARE(room.value("seats").toArray().size(), 3);
        QCOMPARE(room.value("settings").toObject().value("gameType").toString(), QString("paodekuai"));
        QCOMPARE(room.value("settings").toObject().value("totalRounds").toInt(), 8);
        // the host's start is accepted and the room stays waiting
        QVERIFY(pump_until([a] { return a->press("RoomStartBtn"); }));
        // No change is expected, so there is no condition to wait for; the half second gives a
        // wrong route or status time to show.
        pump_for(0.5);
        QCOMPARE(a->router->current_route, QString("lobby"));
        QCOMPARE(a->gs()->current_room.value("status").toString(), QString("waiting"));
    }

    void join_form_sends_what_the_length_allows() {
        ClientRig* a = signed_in_rig();
        QVERIFY(a);
        QVERIFY(open_room_panel(a));
        QVERIFY(a->press("RoomTab_join"));
        QVERIFY(pump_until([a] { return a->in_panel<UiLineField>("RoomJoinField") != nullptr; }));
        UiLineField* field = a->in_panel<UiLineField>("RoomJoinField");
        QCOMPARE(field->max_length(), 6);
        field->set_text("15824");
        QVERIFY(a->press("RoomJoinBtn"));
        // Read without pumping: the refusal must be set while the click is handled, before any
        // reply could arrive.
        QCOMPARE(text(a->in_panel("RoomStatus")), QString("请输入完整的 6 位数字房号。"));
        pump_for(0.3);
        SceneTestSupport::save_screenshot(a->grab(), "room_join");
        // the field keeps its text over tab switches
        QVERIFY(a->press("RoomTab_create"));
        QVERIFY(a->press("RoomTab_join"));
        // The field is fetched again after the tab switches instead of being reused, since the
        // page may have been rebuilt around it.
        QCOMPARE(a->in_panel<UiLineField>("RoomJoinField")->text(), QString("15824"));
        a->in_panel<UiLineField>("RoomJoinField")->set_text("abcdef");
        QVERIFY(a->press("RoomJoinBtn"));
        // Only the message shown on sending is checked; the server's answer to this code is not
        // awaited.
        QCOMPARE(text(a->in_panel("RoomStatus")), QString("正在加入房间 #abcdef ..."));
    }

    void accounts_on_the_real_server() {
        ClientRig* a = signed_in_rig();
        QVERIFY(a);
        // Kept from before the binding, to prove later that the account was upgraded in place and
        // not replaced by a new one.
        const QString guest_id = uid(a), guest_sid = sid(a);
        // Gives the guest a room, so that there is something for the binding to keep.
        QVERIFY(create_room(a));
        const QString code = a->gs()->active_room_code;
        a->lobby()->close_modal_immediate();
        pump_for(0.3);
        // a guest opens on binding
        a->lobby()->open_auth_modal();
        QVERIFY(pump_until([a] { return qobject_cast<AuthModal*>(a->panel()) != nullptr; }));
        auto* auth = qobject_cast<AuthModal*>(a->panel());
        QCOMPARE(auth->tab(), QString("bind"));
        QVERIFY(text(a->in_panel("AuthIdentity")).contains("#" + guest_sid));
        a->in_panel<UiLineField>("AuthUser")->set_text("qinglan");
        // Five characters, one short of the minimum. The user name is long enough, so the password
        // alone causes the refusal.
        a->in_panel<UiLineField>("AuthPass")->set_text("12345");
        QVERIFY(a->press("AuthSubmitBtn"));
        QCOMPARE(auth->status_text(), QString("请输入至少 3 位用户名和 6 位密码。"));
        a->in_panel<UiLineField>("AuthPass")->set_text("secret1");
        a->in_panel<UiLineField>("AuthNick")->set_text("青岚");
        QVERIFY(a->in_panel<UiLineField>("AuthPass")->is_password());
        pump_for(0.3);
        SceneTestSupport::save_screenshot(a->grab(), "auth_bind");
        // The panel closes itself on success and may be freed at any moment, so it is watched
        // through a QPointer from here on.
        QPointer<AuthModal> auth_p = auth;
        QVERIFY(a->press("AuthSubmitBtn"));
        // Checked before the event loop runs again: the panel must be busy from the click itself,
        // which also locks the guest button against a second request.
        QVERIFY(auth->busy());
        QVERIFY(a->in_panel<StyledButton>("AuthGuestBtn")->is_disabled());
        // bind keeps the id, the short id and the room, and closes the panel
        QVERIFY(pump_until([&] { return auth_p.isNull() || !a->panel(); }));
        QCOMPARE(uid(a), guest_id);
        QCOMPARE(sid(a), guest_sid);
        QCOMPARE(a->gs()->active_room_code, code);
        // The fallback is true, so a user record without the flag would fail instead of passing
        // for a registered account.
        QCOMPARE(a->gs()->current_user.value("isGuest").toBool(true), false);

        // a login as another account drops the old room
        ClientRig* b = signed_in_rig();
        QVERIFY(b);
        QVERIFY(create_room(b));
        const QString b_room = b->gs()->active_room_code;
        b->lobby()->close_modal_immediate();
        b->lobby()->open_auth_modal();
        QVERIFY(pump_until([b] { return qobject_cast<AuthModal*>(b->panel()) != nullptr; }));
        QVERIFY(b->press("AuthTab_login"));
        QVERIFY(!b->in_panel("AuthNick"));
        b->in_panel<UiLineField>("AuthUser")->set_text("qinglan");
        b->in_panel<UiLineField>("AuthPass")->set_text("secret1");
        QVERIFY(b->press("AuthSubmitBtn"));
        // The account bound above kept its guest id, so signing in by name and password must lead
        // to that same id on the second client.
        QVERIFY(pump_until([b, guest_id] { return uid(b) == guest_id; }));
        // Compared with the old code rather than with an empty one, because the account signed in
        // to has a room of its own, which may be the current one now.
        QVERIFY(b->gs()->active_room_code != b_room);
        QVERIFY(b->gs()->current_room.value("code").toString() != b_room);
    }

    void server_change_ends_as_a_new_guest_there() {
        ClientRig* a = signed_in_rig();
        QVERIFY(a);
        const QString first_id = uid(a);
        LocalServer second;
        // The second server has its own port and data folder, so it knows nothing of the account
        // made on the first.
        QVERIFY(second.start());
        a->lobby()->open_auth_modal();
        QVERIFY(pump_until([a] { return qobject_cast<AuthModal*>(a->panel()) != nullptr; }));
        QVERIFY(a->press("AuthTab_server"));
        QVERIFY(a->in_panel("AuthServer") && !a->in_panel("AuthUser"));
        a->in_panel<UiLineField>("AuthServer")->set_text(second.base() + "/");
        QVERIFY(a->press("AuthSubmitBtn"));
        // The address was typed with a slash at the end and must be stored without it, and at
        // once, before any reply.
        QCOMPARE(a->cfg()->server_base_url, second.base());
        // the first account is signed out at once; its token never reaches the second server
        QVERIFY(a->gs()->current_user.isEmpty());
        QVERIFY(pump_until([a] { return text(a->in_panel("AuthStatus")) == "连接成功！"; }));
        // An empty id would also differ from the first one, so it is ruled out before the
        // comparison.
        QVERIFY(!uid(a).isEmpty() && uid(a) != first_id);
        QVERIFY(pump_until([a] { return a->gs()->ws_state == QLatin1String("connected"); }));
        pump_for(3.2);
        SceneTestSupport::save_screenshot(a->grab(), "auth_server");
        // the panel stays open after a server change
        QVERIFY(qobject_cast<AuthModal*>(a->panel()));
    }

    void fresh_guest_against_a_closed_port_leaves_nobody_signed_in() {
        ClientRig* a = signed_in_rig();
        QVERIFY(a);
        // Listening for a moment lets the system choose a free port, and closing it leaves an
        // address where a connection is refused. The number is read before the close, because
        // afterwards it reads as 0.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 closed_port = probe.serverPort();
        probe.close();
        a->lobby()->open_auth_modal();
        QVERIFY(pump_until([a] { return qobject_cast<AuthModal*>(a->panel()) != nullptr; }));
        // The setter signs the user out straight away, as the next line checks, so a failed
        // attempt cannot fall back on the earlier account.
        a->cfg()->set_server_base_url(QString("http://127.0.0.1:%1").arg(closed_port));
        QVERIFY(a->gs()->current_user.isEmpty());
        QVERIFY(a->press("AuthGuestBtn"));
        QVERIFY(pump_until([a] { return text(a->in_panel("AuthStatus")).startsWith("连接失败："); }, 20000));
        QVERIFY(a->gs()->current_user.isEmpty());
        QVERIFY(a->cfg()->jwt_token.isEmpty());
        QVERIFY(text(a->in_panel("AuthIdentity")).startsWith("当前未连接账号"));
        // The button must be usable again after the failure, or the player could not retry.
        QVERIFY(!a->in_panel<StyledButton>("AuthGuestBtn")->is_disabled());
    }

    void friends_add_and_presence() {
        ClientRig* a = signed_in_rig();
        ClientRig* b = signed_in_rig();
        QVERIFY(a && b);
        a->lobby()->open_friends_modal();
        QVERIFY(pump_until([a] { return text(a->in_panel("FriendsStatus")) == "共 0 位好友"; }));
        QVERIFY(a->in_panel("FriendsEmpty"));
        QCOMPARE(text(a->in_panel("FriendsOwnId")), "我的短号：#" + sid(a));
        pump_for(0.3);
        SceneTestSupport::save_screenshot(a->grab(), "friends_empty");
        struct Case {
            const char* name;
            QString query;
            bool ok;
        };
        UiLineField* field = a->in_panel<UiLineField>("FriendsAddField");
        // blank: nothing sent, the status line unchanged
        field->set_text("   ");
        // The count is taken just before the press and compared just after it with no event loop
        // between, so a request sent by mistake would still be outstanding.
        const int before = a->net->outstanding_requests();
        QVERIFY(a->press("FriendsAddBtn"));
        QCOMPARE(a->net->outstanding_requests(), before);
        QCOMPARE(text(a->in_panel("FriendsStatus")), QString("共 0 位好友"));
        // The order matters: the bare id has to succeed before the last case can ask for someone
        // who is already a friend.
        for (const Case& c : {Case{"unknown", "#999999999", false}, Case{"own id", "#" + sid(a), false},
                              Case{"bare id", sid(b), true}, Case{"already a friend, with #", "#" + sid(b), false}}) {
            field->set_text(c.query);
            QVERIFY2(a->press("FriendsAddBtn"), c.name);
            // The searching text marks a request under way, so any other text is the answer.
            QVERIFY2(pump_until([a] { return text(a->in_panel("FriendsStatus")) != "正在搜索添加..."; }), c.name);
            QVERIFY2((text(a->in_panel("FriendsStatus")) == "添加好友成功！") == c.ok, qPrintable(text(a->in_panel("FriendsStatus"))));
            // The field is cleared only on success; a refused query stays so that it can be
            // corrected.
            QVERIFY2(field->text().isEmpty() == c.ok, c.name);
        }
        QCOMPARE(a->gs()->friends.size(), 1);
        const QString card = "FriendCard_" + uid(b);
        QVERIFY(pump_until([a, card] { return a->in_panel(card) != nullptr; }));
        // B opens a room: A's card follows its presence live and offers the join
        QVERIFY(create_room(b));
        // A does nothing here: the join button has to come from B's new presence alone. The card
        // is fetched anew on each pass because the list may rebuild it.
        QVERIFY(pump_until([a, card] {
            QQuickItem* c = a->in_panel(card);
            return c && c->findChild<QQuickItem*>("FriendJoin");
        }));
        // A in a room of its own: B waiting in a room offers no invitation
        // (only online friends can be invited)
        QVERIFY(!a->in_panel(card)->findChild<QQuickItem*>("FriendInvite"));

        // the four presences as the list shows them
        a->gs()->set_friends(QJsonArray{
            // These entries go straight into the client's state, not through the server. The last
            // one has no status, and its name holds markup that must appear as typed.
            QJsonObject{{"userId", "f1"}, {"displayName", "阿青"}, {"shortId", "100201"}, {"status", "online"}},
            QJsonObject{{"userId", "f2"}, {"displayName", "沈婉"}, {"shortId", "100202"}, {"status", "in_room"}, {"roomCode", "158241"}},
            QJsonObject{{"userId", "f3"}, {"displayName", "陈伯"}, {"shortId", "100203"}, {"status", "in_game"}, {"roomCode", "223344"}},
            QJsonObject{{"userId", "f4"}, {"displayName", "<b>陆鸣</b>"}, {"shortId", "100204"}}});
        pump_for(0.3);
        const QImage img = a->grab();
        SceneTestSupport::save_screenshot(img, "friends");
        QCOMPARE(text(a->in_panel("FriendCard_f4")->findChild<QQuickItem*>("FriendName")), QString("<b>陆鸣</b>  #100204"));
        QVERIFY(a->in_panel("FriendCard_f2")->findChild<QQuickItem*>("FriendJoin"));
        QVERIFY(!a->in_panel("FriendCard_f3")->findChild<QQuickItem*>("FriendJoin"));
        QVERIFY(!a->in_panel("FriendCard_f1")->findChild<QQuickItem*>("FriendInvite"));
        // the online friend's presence line is drawn in jade
        QQuickItem* line = a->in_panel("FriendCard_f1")->findChild<QQuickItem*>("FriendPresence");
        const QRect r = rect_of(line);
        int jade = 0;
        for (int y = r.top(); y < r.bottom(); ++y)
            for (int x = r.left(); x < r.left() + 90; ++x) {
                const QColor c = img.pixelColor(x, y);
                // Green must be strong and clearly above red, so white text does not count: 255 is
                // not more than 255 + 40.
                if (c.green() > 150 && c.green() > c.red() + 40) ++jade;
            }
        QVERIFY2(jade > 20, qPrintable(QString::number(jade)));
        // a room for A: the online friend gains the invitation at once
        a->net->create_room({{"gameType", "fuzhou_mahjong"}});
        // The room is made through the network client and not the room panel, so the friends panel
        // stays open and has to update itself.
        QVERIFY(pump_until([a] {
            QQuickItem* c = a->in_panel("FriendCard_f1");
            return c && c->findChild<QQuickItem*>("FriendInvite");
        }));
    }
};

QTEST_MAIN(TestRoomPanels)
#include "test_room_panels.moc"
