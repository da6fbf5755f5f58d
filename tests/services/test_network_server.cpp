// The server client against the real local game server, in-process on
// loopback: sessions, accounts, friends and invitations, a room shared by
// several clients, a server that is killed and restarted under a connected
// client, and a refused token.
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

#include "test_network_fixture.h"
#include "wire_codec.h"

// The build defines VELMORA_HAVE_SERVER when the server library is linked.
#ifdef VELMORA_HAVE_SERVER
#include "game_server.h"

namespace {

// The server over one data folder; restarts keep the port and the folder.
struct ServerHost {
    QTemporaryDir data;
    std::unique_ptr<GameServer> server;
    quint16 port = 0;

    bool start() {
        server = std::make_unique<GameServer>();
        GameServerOptions opt;
        opt.port = port;
        opt.data_folder = data.path();
        opt.pbkdf2_iterations = 1000;
        opt.match.ai_delay_ms = 2;  // computer seats act at once
        QString error;
        if (!server->start(opt, &error))
            return false;
        port = server->port();
        return true;
    }
    void stop() { server.reset(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
};

QJsonArray seats_of(const ClientHarness& c) { return c.state->current_room.value("seats").toArray(); }

}  // namespace

class TestNetworkServer : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerHost> _host;
    std::vector<std::unique_ptr<ClientHarness>> _clients;

    ClientHarness& new_client() {
        _clients.push_back(std::make_unique<ClientHarness>(_host->base()));
        return *_clients.back();
    }
    // A client with a fresh guest session and an open channel.
    ClientHarness* signed_in_client() {
        ClientHarness& c = new_client();
        const ApiResult r = await_api([&](ApiCallback cb) { c.net->ensure_session(cb); });
        if (!r.ok)
            return nullptr;
        if (!QTest::qWaitFor([&] { return c.state->ws_state == QLatin1String("connected"); }, 5000))
            return nullptr;
        return &c;
    }
    // Every given client shows the same room: seats, host and status.
    static bool same_room(const QList<ClientHarness*>& cs, const std::function<bool(const QJsonArray&)>& also = {}) {
        return QTest::qWaitFor(
            [&] {
                const QJsonObject first = cs[0]->state->current_room;
                if (first.isEmpty())
                    return false;
                for (ClientHarness* c : cs) {
                    const QJsonObject r = c->state->current_room;
                    if (r.value("seats") != first.value("seats") || r.value("hostUserId") != first.value("hostUserId") ||
                        r.value("status") != first.value("status"))
                        return false;
                }
                return !also || also(first.value("seats").toArray());
            },
            5000);
    }
    static QString kind_at(const QJsonArray& seats, int i) { return seats.at(i).toObject().value("kind").toString(); }

private slots:
    void init() {
        _host = std::make_unique<ServerHost>();
        QVERIFY(_host->start());
    }
    void cleanup() {
        for (auto& c : _clients)
            c->net->disconnect_ws();
        _clients.clear();
        _host.reset();
    }

    void guest_session_and_accounts() {
        ClientHarness* a = signed_in_client();
        QVERIFY(a);
        const QString token = a->config->jwt_token;
        QVERIFY(!token.isEmpty());
        QCOMPARE(a->creds.entries.value(AppConfig::TOKEN_CREDENTIAL_KEY), token);
        QCOMPARE(a->state->current_user.value("displayName").toString(), QStringLiteral("汀岚雀友"));
        QVERIFY(a->state->current_user.value("isGuest").toBool(true));
        const QString id = a->state->current_user.value("id").toString();

        // Bind upgrades the same account.
        ApiResult r = await_api([&](ApiCallback cb) {
            a->net->auth_bind(QStringLiteral("linqing_fan"), QStringLiteral("correct horse 1"), QStringLiteral("清风"), cb);
        });
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(a->state->current_user.value("id").toString(), id);
        QVERIFY(!a->state->current_user.value("isGuest").toBool(true));

        // A second device logs in to it; a wrong password is refused with a
        // Chinese message and leaves that device's stored token alone.
        ClientHarness& b = new_client();
        b.config->set_jwt_token(QStringLiteral("unrelated"));
        r = await_api([&](ApiCallback cb) { b.net->auth_login(QStringLiteral("linqing_fan"), QStringLiteral("wrong"), cb); });
        QVERIFY(!r.ok);
        QVERIFY(r.status >= 400 && r.status < 500);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(b.config->jwt_token, QStringLiteral("unrelated"));
        r = await_api([&](ApiCallback cb) {
            b.net->auth_login(QStringLiteral("linqing_fan"), QStringLiteral("correct horse 1"), cb);
        });
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(b.state->current_user.value("id").toString(), id);
        QTRY_COMPARE(b.state->ws_state, QStringLiteral("connected"));

        // The token survives a server restart: the next start-up finds the same account.
        b.net->disconnect_ws();
        _host->stop();
        QVERIFY(_host->start());
        ClientHarness& again = new_client();
        again.config->set_jwt_token(b.config->jwt_token);
        again.net = std::make_unique<NetworkManager>(again.state.get(), again.config.get(), again.clock.get());
        r = await_api([&](ApiCallback cb) { again.net->ensure_session(cb); });
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(again.state->current_user.value("id").toString(), id);
        QTRY_COMPARE(again.state->ws_state, QStringLiteral("connected"));

        // A token the server does not know: a new guest replaces it.
        ClientHarness& stale = new_client();
        stale.config->set_jwt_token(QStringLiteral("not-a-token"));
        stale.net = std::make_unique<NetworkManager>(stale.state.get(), stale.config.get(), stale.clock.get());
        r = await_api([&](ApiCallback cb) { stale.net->ensure_session(cb); });
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(stale.config->jwt_token != QLatin1String("not-a-token"));
        QVERIFY(stale.state->current_user.value("id").toString() != id);
    }

    void room_shared_by_several_clients() {
        ClientHarness* a = signed_in_client();
        ClientHarness* b = signed_in_client();
        ClientHarness* c = signed_in_client();
        QVERIFY(a && b && c);

        const QJsonObject params{{"gameType", "fuzhou_mahjong"}, {"maxSeats", 4}, {"totalRounds", 4},
                                 {"baseScore", 1}, {"aiDifficulty", "standard"},
                                 {"discardPayerMode", "shooter_pays_all"}, {"allowRonWithGoldInHand", true},
                                 {"turnTimerPreset", "standard"}};
        ApiResult r = await_api([&](ApiCallback cb) { a->net->create_room(params, cb); });
        QVERIFY2(r.ok, qPrintable(r.error));
        const QString code = a->state->active_room_code;
        QCOMPARE(code.size(), 6);
        QVERIFY(a->state->is_host());
        QCOMPARE(a->state->get_room_game_type(), QStringLiteral("fuzhou_mahjong"));

        QVERIFY(b->net->join_room(code));
        QVERIFY(c->net->join_room(QStringLiteral(" ") + code + QStringLiteral(" ")));
        QVERIFY(same_room({a, b, c}, [](const QJsonArray& s) {
            return s.size() == 4 && kind_at(s, 0) == "human" && kind_at(s, 1) == "human" && kind_at(s, 2) == "human";
        }));
        QCOMPARE(b->state->active_room_code, code);
        QCOMPARE(b->state->current_room.value("mySeat").toInt(), 1);
        QVERIFY(!b->state->is_host());

        QVERIFY(a->net->add_ai(3));
        QVERIFY(same_room({a, b, c}, [](const QJsonArray& s) { return kind_at(s, 3) == "ai"; }));
        QVERIFY(b->net->set_ready(true));
        QVERIFY(same_room({a, b, c}, [](const QJsonArray& s) { return s.at(1).toObject().value("ready").toBool(); }));

        // Host-only requests from a guest are refused with an error toast.
        QSignalSpy b_toasts(b->state.get(), &GameState::toast_requested);
        QVERIFY(b->net->remove_ai(3));
        QTRY_COMPARE(b_toasts.count(), 1);
        QCOMPARE(b_toasts.at(0).at(1).toString(), QStringLiteral("error"));
        QVERIFY(same_room({a, b, c}, [](const QJsonArray& s) { return kind_at(s, 3) == "ai"; }));

        // Kick: the kicked client leaves the room first, then hears why.
        QSignalSpy kicked(c->state.get(), &GameState::kicked_from_room);
        QVERIFY(a->net->kick_player(2));
        QTRY_COMPARE(kicked.count(), 1);
        QVERIFY(c->state->current_room.isEmpty());
        QVERIFY(same_room({a, b}, [](const QJsonArray& s) { return kind_at(s, 2) == "empty"; }));

        // Seat swap and host transfer.
        QVERIFY(b->net->swap_seat(2));
        QVERIFY(same_room({a, b}, [](const QJsonArray& s) { return kind_at(s, 1) == "empty" && kind_at(s, 2) == "human"; }));
        QCOMPARE(b->state->get_my_seat(), 2);
        QVERIFY(a->net->transfer_host(2));
        QVERIFY(QTest::qWaitFor([&] { return b->state->is_host() && !a->state->is_host(); }, 5000));
        QVERIFY(b->net->update_room_settings(QJsonObject{{"turnTimerPreset", "blitz"}}));
        QVERIFY(QTest::qWaitFor([&] {
            return a->state->current_room.value("settings").toObject().value("turnTimerPreset").toString() == "blitz";
        }, 5000));

        // Starting with a player not ready is refused: an error frame, the room stays.
        QSignalSpy errors(b->net.get(), &NetworkManager::ws_error);
        QVERIFY(b->net->start_match());
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(b->state->current_room.value("status").toString(), QStringLiteral("waiting"));

        // Emote relay: the others see the sender's seat.
        QSignalSpy emotes(a->state.get(), &GameState::emote_received);
        QVERIFY(b->net->send_emote(QStringLiteral("🍵"), QStringLiteral("喝茶看戏中"), QStringLiteral("popcorn")));
        QTRY_COMPARE(emotes.count(), 1);
        const QJsonObject e = emotes.at(0).at(0).toJsonObject();
        QCOMPARE(e.value("emoteId").toString(), QStringLiteral("popcorn"));
        QCOMPARE(e.value("seat").toInt(), 2);

        // Leaving clears at once; the other client sees the seat free.
        QVERIFY(a->net->leave_room());
        QVERIFY(a->state->active_room_code.isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return kind_at(seats_of(*b), 0) == "empty"; }, 5000));
    }

    // A whole online round mirrored by the hub: typed views and events, the
    // player's own action, trustee play, the settlement with its profile and
    // the dissolve vote that ends the match.
    void online_round() {
        ClientHarness* a = signed_in_client();
        QVERIFY(a);
        GameState* gs = a->state.get();
        ApiResult r = await_api([&](ApiCallback cb) {
            a->net->create_room(QJsonObject{{"gameType", "fuzhou_mahjong"}, {"totalRounds", 4}}, cb);
        });
        QVERIFY2(r.ok, qPrintable(r.error));

        int views = 0;
        int my_discard = -1;
        bool saw_my_discard = false;
        // What the server told the player meanwhile (a refused action comes
        // back as a toast), for the failure message.
        QStringList told;
        connect(gs, &GameState::toast_requested, this,
                [&](const QString& message, const QString&) { told << message; });
        // A round can end before the player is offered anything (a computer
        // robs the gold at the opening); the player then asks for the next.
        int early_ends = 0;
        connect(gs, &GameState::round_settled, this, [&](const QJsonObject&) {
            if (saw_my_discard) return;
            ++early_ends;
            my_discard = -1;
            a->net->next_round();
        });
        connect(gs, &GameState::game_state_updated, this,
                [&](const std::optional<PlayerView>& v, const EventList& events, const QJsonObject&) {
                    if (!v)
                        return;
                    ++views;
                    for (const GameEvent& e : events)
                        if (e.type == "DISCARD" && e.seat == 0 && e.tile && e.tile->id == my_discard)
                            saw_my_discard = true;
                    const AvailableActions& act = v->available_actions;
                    GameAction action;
                    action.seat = v->viewer_seat;
                    // Until the player's discard is seen, every view that
                    // offers one is answered (a later offer means the last
                    // answer did not count).
                    if (!saw_my_discard && act.can_discard && !act.discardable_tile_ids.empty()) {
                        action.type = "DISCARD";
                        action.tile_id = act.discardable_tile_ids.front();
                        my_discard = action.tile_id;
                    } else if (act.can_pass && my_discard < 0) {
                        action.type = "PASS";
                    } else {
                        return;
                    }
                    a->net->send_game_action(WireCodec::to_json(action));
                });

        QVERIFY(a->net->start_match());
        QVERIFY(QTest::qWaitFor([&] { return gs->current_room.value("status").toString() == "playing"; }, 5000));
        QVERIFY2(QTest::qWaitFor([&] { return saw_my_discard; }, 30000),  // generous for a loaded machine
                 qPrintable(QStringLiteral("%1 views, %2 rounds ended first; told: %3")
                                .arg(views)
                                .arg(early_ends)
                                .arg(told.join(QStringLiteral(" | ")))));
        QCOMPARE(gs->play_mode, QStringLiteral("online"));
        QVERIFY(gs->current_view.has_value());
        QCOMPARE(gs->current_view->viewer_seat, 0);
        QCOMPARE(gs->get_my_seat(), 0);
        QVERIFY(gs->current_turn_timer.value("enabled").toBool());
        QVERIFY(gs->compute_seat_countdown(0).has_value());

        // The server plays on for the player; the round ends in a settlement.
        QSignalSpy timers(gs, &GameState::timer_synced);
        QSignalSpy settled(gs, &GameState::round_settled);
        QVERIFY(a->net->set_trustee(true));
        QTRY_VERIFY(timers.count() >= 1);
        QVERIFY(QTest::qWaitFor([&] { return settled.count() >= 1; }, 20000));
        QVERIFY(views > 5);
        const QJsonObject profile = gs->last_round_settled.value("profile").toObject();
        QVERIFY(profile.value("copperCoins").isDouble());
        QCOMPARE(a->config->local_copper_coins, qint64(profile.value("copperCoins").toDouble()));

        // Dissolving: the only player's request passes at once; the room waits again.
        QSignalSpy votes(gs, &GameState::dissolve_vote_updated);
        QSignalSpy resolved(gs, &GameState::dissolve_resolved);
        QVERIFY(a->net->request_dissolve());
        QTRY_VERIFY(resolved.count() == 1);
        QVERIFY(votes.count() >= 1);
        QVERIFY(gs->active_dissolve_vote.isEmpty());
        QVERIFY(!resolved.at(0).at(0).toJsonObject().value("reason").toString().isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return gs->current_room.value("status").toString() == "waiting"; }, 5000));
    }

    void friends_presence_and_invites() {
        ClientHarness* a = signed_in_client();
        ClientHarness* b = signed_in_client();
        QVERIFY(a && b);
        const QString b_short = b->state->current_user.value("shortId").toString();
        const QString b_id = b->state->current_user.value("id").toString();
        QVERIFY(!b_short.isEmpty());

        ApiResult r = await_api([&](ApiCallback cb) { a->net->add_friend(QStringLiteral(" #") + b_short, cb); });
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(a->state->friends.size(), 1);
        QCOMPARE(a->state->friends.at(0).toObject().value("userId").toString(), b_id);
        QCOMPARE(a->state->friends.at(0).toObject().value("status").toString(), QStringLiteral("online"));

        // B creates a room: A sees B's presence change over the channel.
        r = await_api([&](ApiCallback cb) { b->net->create_room(QJsonObject{{"gameType", "fuzhou_mahjong"}}, cb); });
        QVERIFY2(r.ok, qPrintable(r.error));
        const QString code = b->state->active_room_code;
        QVERIFY(QTest::qWaitFor([&] {
            const QJsonObject f = a->state->friends.at(0).toObject();
            return f.value("status").toString() == "in_room" && f.value("roomCode").toString() == code;
        }, 5000));

        // B invites A without naming the room: the current one is used.
        QSignalSpy invites(a->state.get(), &GameState::friend_invite_received);
        const QString a_id = a->state->current_user.value("id").toString();
        await_api([&](ApiCallback cb) { b->net->refresh_friends(cb); });
        r = await_api([&](ApiCallback cb) { b->net->invite_friend(a_id, QString(), cb); });
        QVERIFY2(r.ok, qPrintable(r.error));
        QTRY_COMPARE(invites.count(), 1);
        QCOMPARE(a->state->pending_invite.value("roomCode").toString(), code);
        QVERIFY(!a->state->pending_invite.value("fromShortId").toString().startsWith('#'));

        r = await_api([&](ApiCallback cb) { a->net->remove_friend(b_id, cb); });
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(a->state->friends.isEmpty());
        r = await_api([&](ApiCallback cb) { a->net->fetch_replays(cb); });
        QVERIFY2(r.ok, qPrintable(r.error));
    }

    void server_killed_and_restarted() {
        ClientHarness* a = signed_in_client();
        QVERIFY(a);
        ApiResult r = await_api([&](ApiCallback cb) { a->net->create_room(QJsonObject{{"gameType", "fuzhou_mahjong"}}, cb); });
        QVERIFY2(r.ok, qPrintable(r.error));
        const QString code = a->state->active_room_code;

        _host->stop();
        QTRY_COMPARE(a->state->ws_state, QStringLiteral("reconnecting"));
        // Commands given during the outage wait in order.
        QVERIFY(a->net->add_ai(1));
        QVERIFY(a->net->add_ai(2));
        QVERIFY(a->net->remove_ai(1));
        QVERIFY(!a->net->request_sync_state());

        // Two refused attempts on the schedule (1 s, then 2 s), then the server is back.
        for (double wait : {1.0, 2.0}) {
            QVERIFY(QTest::qWaitFor([&] { return a->net->reconnect_remaining() > 0; }, 5000));
            QVERIFY(qAbs(a->net->reconnect_remaining() - wait) < 0.01);
            a->advance(wait + 0.05);
        }
        QVERIFY(QTest::qWaitFor([&] { return a->net->reconnect_remaining() > 0; }, 5000));
        QVERIFY(qAbs(a->net->reconnect_remaining() - 4.0) < 0.01);
        QCOMPARE(a->net->pending_outbound_count(), 3);
        QVERIFY(_host->start());

        QSignalSpy rooms(a->state.get(), &GameState::room_changed);
        a->advance(4.05);
        QTRY_COMPARE(a->state->ws_state, QStringLiteral("connected"));
        QCOMPARE(a->net->pending_outbound_count(), 0);
        // The room comes back, with the queued commands applied in their order.
        QVERIFY(QTest::qWaitFor([&] {
            const QJsonArray s = seats_of(*a);
            return a->state->active_room_code == code && s.size() == 4 && kind_at(s, 1) == "empty" &&
                   kind_at(s, 2) == "ai";
        }, 5000));
        QVERIFY(rooms.count() >= 1);
    }

    void malformed_frames_change_nothing_on_the_server() {
        ClientHarness* a = signed_in_client();
        ClientHarness* b = signed_in_client();
        QVERIFY(a && b);
        ApiResult r = await_api([&](ApiCallback cb) { a->net->create_room(QJsonObject{{"gameType", "fuzhou_mahjong"}}, cb); });
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(b->net->join_room(a->state->active_room_code));
        QVERIFY(same_room({a, b}, [](const QJsonArray& s) { return kind_at(s, 1) == "human"; }));
        const QJsonArray seats_before = seats_of(*a);

        // A second connection of the host's account sends junk that would
        // change the room if any of it were taken for a request.
        QWebSocket raw;
        raw.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws?token=%2")
                          .arg(_host->port)
                          .arg(QString::fromLatin1(QUrl::toPercentEncoding(a->config->jwt_token)))));
        QStringList answers;
        connect(&raw, &QWebSocket::textMessageReceived, this, [&](const QString& t) {
            answers << parse_object(t).value("type").toString();
        });
        QVERIFY(QTest::qWaitFor([&] { return raw.state() == QAbstractSocket::ConnectedState; }, 5000));
        const QString pad(140 * 1024, QLatin1Char('x'));
        for (const QString& junk : {QStringLiteral("not json"), QStringLiteral("[1,2]"),
                                    QStringLiteral("{\"type\":\"add_ai\",\"payload\":[1]}"),
                                    QStringLiteral("{\"type\":\"add_ai\",\"payload\":\"x\"}"),
                                    QStringLiteral("{\"type\":5,\"payload\":{}}"),
                                    QStringLiteral("{\"type\":\"add_ai\",\"payload\":{\"pad\":\"") + pad +
                                        QStringLiteral("\"}}")})
            raw.sendTextMessage(junk);
        raw.sendBinaryMessage(envelope(QStringLiteral("add_ai"), QJsonObject{}).toUtf8());
        raw.sendTextMessage(envelope(QStringLiteral("ping"), QJsonObject{{"ts", 1}}));
        QVERIFY(QTest::qWaitFor([&] { return answers.contains(QStringLiteral("pong")); }, 5000));
        QTest::qWait(100);
        QCOMPARE(seats_of(*a), seats_before);
        QCOMPARE(seats_of(*b), seats_before);
        QVERIFY(a->net->is_ws_connected() && b->net->is_ws_connected());
        raw.close();
    }

    // The server as its own process, killed outright (no close frames, no
    // clean shutdown) and started again on the same port and data folder.
    void server_process_killed_and_restarted() {
        // Every executable of the build lands in one folder.
        const QString exe = QCoreApplication::applicationDirPath() + QStringLiteral("/mahjong_server");
        if (!QFileInfo::exists(exe))
            QFAIL(qPrintable(QStringLiteral("server executable missing: ") + exe));
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        QTemporaryDir data;
        QProcess proc;
        proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QStringList args{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
                               QStringLiteral("--data"), data.path()};

        ClientHarness c(QStringLiteral("http://127.0.0.1:%1").arg(port));
        const auto wait_healthy = [&] {
            for (int i = 0; i < 50; ++i) {
                if (await_api([&](ApiCallback cb) { c.net->check_health(cb); }).ok)
                    return true;
                QTest::qWait(100);
            }
            return false;
        };
        proc.start(exe, args);
        QVERIFY(proc.waitForStarted(5000));
        QVERIFY(wait_healthy());

        ApiResult r = await_api([&](ApiCallback cb) { c.net->ensure_session(cb); });
        QVERIFY2(r.ok, qPrintable(r.error));
        QTRY_COMPARE(c.state->ws_state, QStringLiteral("connected"));
        const QString user_id = c.state->current_user.value("id").toString();
        r = await_api([&](ApiCallback cb) { c.net->create_room(QJsonObject{{"gameType", "fuzhou_mahjong"}}, cb); });
        QVERIFY2(r.ok, qPrintable(r.error));
        const QString code = c.state->active_room_code;

        proc.kill();
        QVERIFY(proc.waitForFinished(5000));
        QVERIFY(QTest::qWaitFor([&] { return c.net->reconnect_remaining() > 0; }, 5000));
        QCOMPARE(c.state->ws_state, QStringLiteral("reconnecting"));
        QVERIFY(c.net->add_ai(1));

        proc.start(exe, args);
        QVERIFY(proc.waitForStarted(5000));
        QVERIFY(wait_healthy());
        c.advance(c.net->reconnect_remaining() + 0.05);
        QTRY_COMPARE(c.state->ws_state, QStringLiteral("connected"));
        QVERIFY(QTest::qWaitFor([&] {
            const QJsonArray s = seats_of(c);
            return c.state->active_room_code == code && s.size() == 4 && kind_at(s, 1) == "ai";
        }, 5000));
        QCOMPARE(c.state->current_user.value("id").toString(), user_id);

        // The server process freezes (its sockets stay open but nothing
        // comes back): the client gives up on it within 65 s of silence.
        QVERIFY(::kill(pid_t(proc.processId()), SIGSTOP) == 0);
        int waited = 0;
        while (c.net->is_ws_connected() && waited < 70) {
            c.advance(1.0);
            ++waited;
        }
        QVERIFY(!c.net->is_ws_connected());
        QVERIFY2(waited >= 45 && waited <= 66, qPrintable(QString::number(waited)));
        QCOMPARE(c.state->ws_state, QStringLiteral("reconnecting"));
        QVERIFY(::kill(pid_t(proc.processId()), SIGCONT) == 0);
        c.advance(c.net->reconnect_remaining() + 0.05);
        QTRY_COMPARE(c.state->ws_state, QStringLiteral("connected"));
        QVERIFY(QTest::qWaitFor([&] { return c.state->active_room_code == code; }, 5000));

        c.net->disconnect_ws();
        proc.kill();
        proc.waitForFinished(5000);
    }

    void refused_token_stops_reconnecting() {
        ClientHarness& c = new_client();
        QSignalSpy toasts(c.state.get(), &GameState::toast_requested);
        c.net->connect_ws(QStringLiteral("forged-token"));
        QVERIFY(QTest::qWaitFor([&] { return toasts.count() == 1; }, 5000));
        QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("登录凭证已失效，请重新登录"));
        QCOMPARE(c.state->ws_state, QStringLiteral("disconnected"));
        QCOMPARE(c.net->reconnect_remaining(), -1.0);
        c.advance(20.0);
        QCOMPARE(_host->server->connection_count(), 0);
        QCOMPARE(toasts.count(), 1);
    }
};

#else

class TestNetworkServer : public QObject {
    Q_OBJECT
private slots:
    void server_missing() { QSKIP("the local game server library is not part of this build"); }
};

#endif

QTEST_GUILESS_MAIN(TestNetworkServer)
#include "test_network_server.moc"
