// The room channel against a loopback WebSocket server: reconnect schedule,
// outbound queue, heartbeat and stale limit, foreground probe, credential
// rejections, inbound dispatch, malformed frames and the outbound forms.
#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include <random>

#include "room_records.h"
#include "test_network_fixture.h"

namespace {
// The rejection test compares the toast with this text exactly, so a change of wording in the
// channel must be repeated here.
const QString kRejectText = QStringLiteral("登录凭证已失效，请重新登录");
}

// Each test runs a real client against a real local server, under two kinds of time. Socket
// traffic needs the event loop, which QTRY_* and qWaitFor turn, while countdowns and heartbeats
// move when advance() is called with seconds. A test therefore waits for the traffic first and
// then steps the clock; in the other order a frame would be booked at the wrong moment.
class TestNetworkChannel : public QObject {
    Q_OBJECT

    std::unique_ptr<WsFixture> _srv;
    // Declared after the server, so it is also destroyed before it if cleanup() has not already
    // done so.
    std::unique_ptr<ClientHarness> _c;

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(_srv->port); }

    // Connects with `token` and waits for the open.
    bool open(const QString& token = QStringLiteral("tok-1")) {
        // When a second token replaces a live socket, is_ws_connected() may still be true for the
        // old one. Requiring the server's count to grow makes the wait end on the new connection.
        const int before = _srv->count();
        _c->net->connect_ws(token);
        if (!QTest::qWaitFor([&] { return _c->net->is_ws_connected() && _srv->count() > before; }, 5000))
            return false;
        // The flag in the manager and the state string in GameState are set separately, so both
        // have to agree.
        return _c->state->ws_state == QLatin1String("connected");
    }
    bool wait_state(const QString& s) {
        return QTest::qWaitFor([&] { return _c->state->ws_state == s; }, 5000);
    }

private slots:
    // The order matters: base() reads the port, which is known once the server listens.
    void init() {
        _srv = std::make_unique<WsFixture>();
        QVERIFY(_srv->listen());
        _c = std::make_unique<ClientHarness>(base());
    }
    // The client goes first, so that it does not see its server vanish and begin a reconnect
    // during teardown.
    void cleanup() {
        _c.reset();
        _srv.reset();
    }

    void connect_carries_token_and_states() {
        // The spy has to exist before open(), or the "connecting" emission would be missed and the
        // indexes below would be off by one.
        QSignalSpy states(_c->state.get(), &GameState::connection_state_changed);
        QVERIFY(open(QStringLiteral("  a b/c  ")));  // trimmed, then URI-encoded
        QCOMPARE(_srv->last().token(), QStringLiteral("a b/c"));
        QCOMPARE(_srv->last().url.path(), QStringLiteral("/ws"));
        QCOMPARE(states.at(0).at(0).toString(), QStringLiteral("connecting"));
        QCOMPARE(states.at(1).at(0).toString(), QStringLiteral("connected"));
        QVERIFY(_c->state->is_online_available);

        // An empty token does nothing; the same token while open does nothing.
        _c->net->connect_ws(QStringLiteral("   "));
        // The socket was opened with blanks around the token, so this also shows that the
        // comparison uses the trimmed form.
        _c->net->connect_ws(QStringLiteral("a b/c"));
        // A fixed wait, because the absence of a second connection has no signal to wait for.
        QTest::qWait(100);
        QCOMPARE(_srv->count(), 1);
        QVERIFY(!_srv->last().closed);

        // A different token replaces the socket.
        QVERIFY(open(QStringLiteral("tok-2")));
        QCOMPARE(_srv->count(), 2);
        QCOMPARE(_srv->last().token(), QStringLiteral("tok-2"));
        QTRY_VERIFY(_srv->conns[0]->closed);
    }

    void reconnect_schedule() {
        QVERIFY(open());
        // The client's address was fixed in init(), so the server must come back on this same port
        // to be found.
        const quint16 port = _srv->port;
        _srv->kill();
        // Four losses in a row, then the cap: 1, 2, 4, 8, 15, 15 s.
        const QList<double> expected{1, 2, 4, 8, 15, 15};
        // One pass covers one loss. The delay doubles from 1 s, and the fifth would be 16 s but is
        // held at 15.
        for (int i = 0; i < expected.size(); ++i) {
            // The refusal of the previous attempt arrives through the event loop, so the next
            // countdown is not there at once after advance().
            QVERIFY2(QTest::qWaitFor([&] { return _c->net->reconnect_remaining() > 0; }, 5000),
                     qPrintable(QStringLiteral("attempt %1 not scheduled").arg(i)));
            QCOMPARE(_c->state->ws_state, QStringLiteral("reconnecting"));
            QVERIFY2(qAbs(_c->net->reconnect_remaining() - expected[i]) < 0.01,
                     qPrintable(QString::number(_c->net->reconnect_remaining())));
            // Nothing happens before the countdown ends.
            _c->advance(expected[i] - 0.1);
            // The count goes up when a reconnect is scheduled, not when it starts. With i = 0 it
            // is already 1 while the first countdown still runs.
            QCOMPARE(_c->net->reconnect_attempts(), i + 1);
            QVERIFY(_c->net->reconnect_remaining() > 0);
            // 0.1 s was left, so this step passes the deadline by 0.05 s. For the first pass that
            // is 0.9 + 0.15 = 1.05 s against a delay of 1 s.
            _c->advance(0.15);  // the reconnect starts; the port refuses it
        }
        // The server returns: the next attempt opens and resets the count.
        QVERIFY(QTest::qWaitFor([&] { return _c->net->reconnect_remaining() > 0; }, 5000));
        // Listening must start before the clock is stepped, otherwise this attempt would be
        // refused like the others and the count would go on to 8.
        QVERIFY(_srv->listen(port));
        _c->advance(_c->net->reconnect_remaining() + 0.05);
        QVERIFY(wait_state(QStringLiteral("connected")));
        QCOMPARE(_c->net->reconnect_attempts(), 0);
        // After one successful open the next loss waits 1 s again.
        _srv->last().ws->close(QWebSocketProtocol::CloseCodeGoingAway);
        QVERIFY(QTest::qWaitFor([&] { return _c->net->reconnect_remaining() > 0; }, 5000));
        QVERIFY(qAbs(_c->net->reconnect_remaining() - 1.0) < 0.01);
    }

    void queue_while_reconnecting() {
        QVERIFY(open());
        _srv->kill();
        // Queueing depends on this state. Until the loss has been noticed, a send would go to the
        // dying socket instead of the queue.
        QVERIFY(wait_state(QStringLiteral("reconnecting")));

        // Never-queued types answer false.
        QVERIFY(!_c->net->send_ws(QStringLiteral("ping"), QJsonObject{{"ts", 1}}, false));
        // A sync request, an emote and a chat line are refused during the outage, so the caller
        // learns at once that they will not be delivered later.
        QVERIFY(!_c->net->request_sync_state());
        QVERIFY(!_c->net->send_emote(QStringLiteral("⏱"), QStringLiteral("快点打呀～"), QStringLiteral("hurry")));
        QVERIFY(!_c->net->send_chat(QStringLiteral("hi")));
        // 32 frames are held, the 33rd is dropped.
        for (int i = 0; i < NetworkManager::MAX_PENDING_OUTBOUND; ++i)
            QVERIFY(_c->net->send_game_action(QJsonObject{{"type", "DISCARD"}, {"tileId", i}}));
        // Tile 99 marks the frame that must not show up. The ids 0 to 31 checked below prove that
        // the oldest frames are kept and the newest is turned away.
        QVERIFY(!_c->net->send_game_action(QJsonObject{{"type", "DISCARD"}, {"tileId", 99}}));
        QCOMPARE(_c->net->pending_outbound_count(), 32);

        // The server greets at once; the queue must be out before that is handled.
        int pending_when_greeted = -1;
        // A greeting with a user raises auth_changed, which makes this the moment the greeting is
        // handled. The start value -1 differs from an empty queue, so a slot that never ran fails
        // the comparison with 0.
        connect(_c->state.get(), &GameState::auth_changed, this,
                [&] { pending_when_greeted = _c->net->pending_outbound_count(); });
        // Set before listen(), so that the very first connection after the restart is greeted.
        _srv->on_connect = [](WsFixture::Conn& c) {
            c.ws->sendTextMessage(envelope(QStringLiteral("connected"),
                                           QJsonObject{{"user", QJsonObject{{"id", "u1"}}}}));
        };
        QVERIFY(_srv->listen(_srv->port));
        _c->advance(1.05);
        QVERIFY(wait_state(QStringLiteral("connected")));
        QTRY_COMPARE(_srv->last().texts.size(), 32);
        QCOMPARE(pending_when_greeted, 0);
        const QList<QJsonObject> frames = _srv->last().frames();
        // Tile ids were given in sending order, so frame i carrying id i shows that the queue is
        // flushed first in, first out.
        for (int i = 0; i < 32; ++i) {
            QCOMPARE(frames[i].value("type").toString(), QStringLiteral("game_action"));
            QCOMPARE(frames[i].value("payload").toObject().value("action").toObject().value("tileId").toInt(), i);
        }
        QCOMPARE(_c->net->pending_outbound_count(), 0);

        // Disconnected on request: nothing is queued any more.
        _c->net->disconnect_ws();
        // The same kind of call that would have been held while reconnecting is refused here,
        // since no later connection is expected to carry it.
        QVERIFY(!_c->net->set_ready(true));
        QCOMPARE(_c->net->pending_outbound_count(), 0);
    }

    void heartbeat_and_stale_limit() {
        QVERIFY(open());
        WsFixture::Conn& conn = _srv->last();
        _c->advance(20.01);
        QTRY_COMPARE(conn.types(), QStringList{"ping"});
        // A timestamp in milliseconds does not fit an int, for which toInt() would return 0, so it
        // is read as a double.
        const qint64 ts = qint64(conn.frames()[0].value("payload").toObject().value("ts").toDouble());
        // The ping carries the client's wall time at the 20 s tick. The 100 ms of slack covers the
        // extra 0.01 s of the step.
        QVERIFY(qAbs(ts - (_c->wall_base_ms + 20000)) <= 100);

        // A frame at 30 s keeps the 40 s and 60 s ticks pinging.
        _c->advance(10.0);
        _srv->send(QStringLiteral("chat"), QJsonObject{{"text", "x"}});
        // Lets the chat frame arrive while the clock still stands at 30.01 s. Without this pause
        // it could be booked after the next step, and the silence would be counted from a later
        // time.
        QTest::qWait(50);
        // This leads to 60.01 s. The ticks at 20, 40 and 60 s have each sent a ping, and the last
        // one saw about 30 s of silence, which is still within the limit.
        _c->advance(30.0);
        QTRY_COMPARE(conn.types().count("ping"), 3);
        QVERIFY(_c->net->is_ws_connected());

        // Then silence: the tick at 80 s sees 50 s without a frame and closes.
        _c->advance(19.9);
        QVERIFY(_c->net->is_ws_connected());
        _c->advance(0.2);
        QVERIFY(!_c->net->is_ws_connected());
        QCOMPARE(_c->state->ws_state, QStringLiteral("reconnecting"));
        QTRY_VERIFY(conn.closed);
        QCOMPARE(conn.close_code, 4000);
        QCOMPARE(conn.close_reason, QStringLiteral("heartbeat_timeout"));
        // The close happens at 80 s inside a step that ends at 80.11 s, so part of the 1 s delay
        // may already be used up. An exact comparison would be too strict.
        QVERIFY(_c->net->reconnect_remaining() > 0.8 && _c->net->reconnect_remaining() <= 1.0);
        _c->advance(1.05);
        QVERIFY(wait_state(QStringLiteral("connected")));
        QCOMPARE(_srv->count(), 2);
    }

    // Shows where the window comes from. At the 40 s tick the silence is 40 s and passes; at the
    // 60 s tick it is 60 s and the socket is closed. The check at 45 s falls between the two, the
    // one at 65.1 s after both.
    void silent_server_closed_within_window() {
        QVERIFY(open());
        // No frame ever arrives: the close comes 45 to 65 s after the open.
        _c->advance(45.0);
        QVERIFY(_c->net->is_ws_connected());
        QCOMPARE(_srv->count(), 1);
        _c->advance(20.1);
        QTRY_COMPARE(_srv->conns[0]->close_code, 4000);
        QCOMPARE(_srv->conns[0]->close_reason, QStringLiteral("heartbeat_timeout"));
    }

    // The four close codes that count as a refused credential. Each row runs the test below with a
    // fresh server and client.
    void auth_rejection_codes_data() {
        QTest::addColumn<int>("code");
        QTest::newRow("4001") << 4001;
        QTest::newRow("4003") << 4003;
        QTest::newRow("4401") << 4401;
        QTest::newRow("4403") << 4403;
    }
    // A refused credential ends in "disconnected" with one toast and one ws_error, where an
    // ordinary loss would start the countdown. Repeating the same token on a timer would bring the
    // same refusal each time.
    void auth_rejection_codes() {
        QFETCH(int, code);
        QVERIFY(open());
        QSignalSpy toasts(_c->state.get(), &GameState::toast_requested);
        QSignalSpy errors(_c->net.get(), &NetworkManager::ws_error);
        _srv->last().ws->close(QWebSocketProtocol::CloseCode(code), QStringLiteral("invalid_token"));
        QVERIFY(wait_state(QStringLiteral("disconnected")));
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(toasts.at(0).at(0).toString(), kRejectText);
        QCOMPARE(toasts.at(0).at(1).toString(), QStringLiteral("error"));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("AUTH_INVALID"));
        // -1 means that no countdown is running, as distinct from one that has reached 0.
        QCOMPARE(_c->net->reconnect_remaining(), -1.0);
        // Twice the longest delay of 15 s, so a reconnect scheduled by mistake would have fired by
        // now.
        _c->advance(30.0);
        QCOMPARE(_srv->count(), 1);
        QCOMPARE(toasts.count(), 1);

        // A return to the foreground tries once more.
        _c->net->notify_foreground();
        // The server has no handler that closes connections, so the same token is accepted this
        // time.
        QTRY_COMPARE(_srv->count(), 2);
        QVERIFY(wait_state(QStringLiteral("connected")));
    }

    void foreground_probe() {
        QVERIFY(open());
        WsFixture::Conn& conn = _srv->last();
        // Outside a room: a ping only.
        _c->net->notify_foreground();
        QTRY_COMPARE(conn.types(), QStringList{"ping"});
        QVERIFY(_c->net->probe_running());
        // Any frame before the deadline ends the probe.
        _srv->send(QStringLiteral("pong"), QJsonObject{{"serverTime", double(_c->wall_base_ms + 5000)}});
        QTRY_VERIFY(!_c->net->probe_running());
        QCOMPARE(_c->state->server_clock_offset_ms, qint64(5000));
        // Longer than the 2.5 s deadline, which proves that the answered probe left no timer
        // behind to close the socket.
        _c->advance(3.0);
        QVERIFY(_c->net->is_ws_connected());

        // In a room: ping and sync_state; silence for 2.5 s closes with 4000.
        _c->state->active_room_code = QStringLiteral("158241");
        _c->net->notify_foreground();
        // The list grows over the whole connection, so its first ping is the one from the earlier
        // probe. At 3 s no heartbeat tick is due that could add another.
        QTRY_COMPARE(conn.types(), (QStringList{"ping", "ping", "sync_state"}));
        _c->advance(2.4);
        QVERIFY(_c->net->is_ws_connected());
        _c->advance(0.15);
        QVERIFY(!_c->net->is_ws_connected());
        QTRY_VERIFY(conn.closed);
        QCOMPARE(conn.close_code, 4000);
        QCOMPARE(conn.close_reason, QStringLiteral("foreground_probe_timeout"));
        QVERIFY(_c->net->reconnect_remaining() > 0.8 && _c->net->reconnect_remaining() <= 1.0);

        // Without a socket the probe reconnects at once, resetting the count.
        QCOMPARE(_c->net->reconnect_attempts(), 1);
        _c->net->notify_foreground();
        QCOMPARE(_c->net->reconnect_attempts(), 0);
        QCOMPARE(_c->net->reconnect_remaining(), -1.0);
        QVERIFY(wait_state(QStringLiteral("connected")));
    }

    void token_never_logged() {
        // A Qt message handler is a plain function pointer, so its lambda cannot capture. The
        // static pointer is how it reaches the local list.
        static QStringList* lines = nullptr;
        QStringList captured;
        lines = &captured;
        const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
            if (lines)
                lines->append(m);
        });
        // A distinctive word, so that finding it in a log line can have no other source.
        const QString secret = QStringLiteral("SECRET-TOKEN-4f1c");
        QVERIFY(open(secret));
        // The steps from here take the token through a loss, a timed reconnect and a refusal with
        // 4401, so the log lines of those paths are captured too.
        _srv->kill();
        QVERIFY(QTest::qWaitFor([&] { return _c->net->reconnect_remaining() > 0; }, 5000));
        QVERIFY(_srv->listen(_srv->port));
        _srv->on_connect = [](WsFixture::Conn& c) { c.ws->close(QWebSocketProtocol::CloseCode(4401)); };
        _c->advance(1.1);
        QVERIFY(wait_state(QStringLiteral("disconnected")));
        qInstallMessageHandler(previous);
        // The list is a local variable. Clearing the pointer keeps the static from outliving what
        // it points to.
        lines = nullptr;
        QVERIFY(!captured.isEmpty());  // the channel does log its life cycle
        // Besides the secret itself, "token=" is searched for, which would betray a logged
        // connection URL even if the value had been cut or encoded.
        for (const QString& l : captured)
            QVERIFY2(!l.contains(QStringLiteral("SECRET")) && !l.contains(QStringLiteral("token=")), qPrintable(l));
    }

    void disconnect_on_request() {
        QVERIFY(open());
        WsFixture::Conn& conn = _srv->last();
        _c->net->disconnect_ws();
        // The state changes at once, inside the call, while the server learns of the close later
        // through the event loop. That is why conn.closed is waited for and this is not.
        QCOMPARE(_c->state->ws_state, QStringLiteral("disconnected"));
        QVERIFY(!_c->net->is_ws_connected());
        QTRY_VERIFY(conn.closed);
        QCOMPARE(conn.close_code, 1000);
        QCOMPARE(conn.close_reason, QStringLiteral("client_disconnect"));
        // Beyond the longest reconnect delay of 15 s, so a countdown left running would show up as
        // a second connection.
        _c->advance(20.0);
        _c->net->notify_foreground();  // closed on request: no probe, no reconnect
        QTest::qWait(100);
        QCOMPARE(_srv->count(), 1);
    }

    // Sends frames of the main inbound types over one connection and checks which signals they
    // raise. The parts build on each other: the counts run on, and the room set in the middle is
    // the one that "kicked" clears at the end.
    void inbound_dispatch() {
        QVERIFY(open());
        GameState* gs = _c->state.get();
        QSignalSpy auth(gs, &GameState::auth_changed);
        QSignalSpy greeted(_c->net.get(), &NetworkManager::ws_connected);
        QSignalSpy rooms(gs, &GameState::room_changed);
        QSignalSpy friends(gs, &GameState::friends_changed);
        QSignalSpy toasts(gs, &GameState::toast_requested);
        QSignalSpy errors(_c->net.get(), &NetworkManager::ws_error);
        QSignalSpy games(gs, &GameState::game_state_updated);

        _srv->send(QStringLiteral("connected"), QJsonObject{{"user", QJsonObject{{"id", "u1"}, {"shortId", "#7"}}},
                                                           {"activeRoomCode", "158241"}});
        QTRY_COMPARE(greeted.count(), 1);
        QCOMPARE(auth.count(), 1);
        // The user object is normalised before it is stored: "#7" is kept as "7".
        QCOMPARE(gs->current_user.value("shortId").toString(), QStringLiteral("7"));
        QCOMPARE(gs->active_room_code, QStringLiteral("158241"));
        // A greeting without a user only raises ws_connected.
        _srv->send(QStringLiteral("connected"), QJsonObject{{"activeRoomCode", QJsonValue::Null}});
        QTRY_COMPARE(greeted.count(), 2);
        QCOMPARE(auth.count(), 1);

        // The first three frames must have no effect, which cannot be waited for. A WebSocket
        // keeps order, so once the fourth has raised room_changed, the others have been handled
        // too, and a count of 1 shows that the room without a code was ignored.
        _srv->send(QStringLiteral("room_state"), QJsonObject{{"status", "waiting"}});  // no code
        _srv->send(QStringLiteral("friend_status"), QJsonObject{{"userId", "stranger"}, {"status", "online"}});
        _srv->send(QStringLiteral("pong"), QJsonObject{});
        _srv->send(QStringLiteral("room_state"), QJsonObject{{"code", "654321"}, {"mySeat", 1}});
        QTRY_COMPARE(rooms.count(), 1);
        QCOMPARE(gs->active_room_code, QStringLiteral("654321"));
        QCOMPARE(friends.count(), 0);
        // A pong without serverTime leaves the offset alone. Read as time 0 it would have produced
        // a huge negative offset.
        QCOMPARE(gs->server_clock_offset_ms, qint64(0));

        _srv->send(QStringLiteral("error"), QJsonObject{{"code", "ROOM_FULL"}, {"message", "房间已满"}});
        // An empty error payload still reaches the user, with "ERR" as the code and a general
        // message as the text.
        _srv->send(QStringLiteral("error"), QJsonObject{});
        QTRY_COMPARE(errors.count(), 2);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("ROOM_FULL"));
        QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("房间已满"));
        QCOMPARE(errors.at(1).at(0).toString(), QStringLiteral("ERR"));
        QCOMPARE(toasts.at(1).at(0).toString(), QStringLiteral("联机服务返回错误"));
        QCOMPARE(toasts.at(1).at(1).toString(), QStringLiteral("error"));
        QVERIFY(_c->net->is_ws_connected());  // an error frame keeps the connection

        // A payload-less frame counts as an empty payload.
        _srv->send_raw(QStringLiteral("{\"type\":\"game_state\"}"));
        QTRY_COMPARE(games.count(), 1);
        QCOMPARE(gs->play_mode, QStringLiteral("online"));

        QSignalSpy kicked(gs, &GameState::kicked_from_room);
        _srv->send(QStringLiteral("kicked"), QJsonObject{{"reason", "host"}});
        QTRY_COMPARE(kicked.count(), 1);
        QVERIFY(gs->current_room.isEmpty());
    }

    void malformed_frames_change_nothing() {
        QVERIFY(open());
        GameState* gs = _c->state.get();
        _srv->send(QStringLiteral("room_state"), QJsonObject{{"code", "111111"}});
        QTRY_COMPARE(gs->active_room_code, QStringLiteral("111111"));
        // A known room is stored first, so that a junk frame which slipped through would show as a
        // difference and not just as an empty object.
        const QJsonObject room_before = gs->current_room;

        QSignalSpy rooms(gs, &GameState::room_changed);
        QSignalSpy toasts(gs, &GameState::toast_requested);
        QSignalSpy games(gs, &GameState::game_state_updated);
        // Valid JSON with a proper type and code, so its size is the one thing that can get it
        // dropped.
        const QString big = QStringLiteral("{\"type\":\"room_state\",\"payload\":{\"code\":\"222222\",\"pad\":\"") +
                            QString(140000, QLatin1Char('x')) + QStringLiteral("\"}}");
        // Most entries carry a room code or a known type in the wrong place or shape, so a reader
        // that is lenient about one level would change the room or raise a toast.
        const QStringList junk{
            QStringLiteral("not json"),
            QStringLiteral("[1,2,3]"),
            QStringLiteral("\"room_state\""),
            QStringLiteral("{\"type\":\"room_state\",\"payload\":[{\"code\":\"333333\"}]}"),
            QStringLiteral("{\"type\":\"room_state\",\"payload\":\"333333\"}"),
            QStringLiteral("{\"type\":7,\"payload\":{\"code\":\"333333\"}}"),
            QStringLiteral("{\"type\":\"error\",\"payload\":5}"),
            QStringLiteral("{\"type\":\"game_state\",\"payload\":{\"view\":5,\"events\":\"x\",\"turnTimer\":[]}}"),
            QStringLiteral("{\"type\":\"no_such_type\",\"payload\":{}}"),
            big,
        };
        for (const QString& j : junk)
            _srv->send_raw(j);
        // The same content would be accepted as a text frame; it is ignored because it comes as a
        // binary one.
        _srv->last().ws->sendBinaryMessage(QByteArray("{\"type\":\"room_state\",\"payload\":{\"code\":\"444444\"}}"));
        // A marker frame shows that everything before it was processed.
        _srv->send(QStringLiteral("chat"), QJsonObject{{"text", "marker"}});
        // Creating the spy after the send is fine, since nothing is received until QTRY_COMPARE
        // turns the event loop.
        QSignalSpy chats(gs, &GameState::chat_received);
        QTRY_COMPARE(chats.count(), 1);

        QCOMPARE(rooms.count(), 0);
        QCOMPARE(toasts.count(), 0);
        QCOMPARE(games.count(), 1);  // the one well-formed frame with wrong-typed keys
        // The game_state frame is accepted as a whole, but its view is the number 5 and not an
        // object, so no view is stored.
        QVERIFY(!gs->current_view);
        QCOMPARE(gs->current_room, room_before);
        QVERIFY(_c->net->is_ws_connected());
    }

    // The number in the first column selects the case in outbound_forms(), so a new row needs a
    // new case with the same number.
    void outbound_forms_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QByteArray>("expected");  // the envelope JSON
        // The call passes just the room code. characterId comes from the config value set in the
        // test, and the other two fields are added by the channel as well.
        QTest::newRow("join_room") << 0 << QByteArray(R"({"type":"join_room","payload":{"code":"158241","characterId":"shenwan","frameId":"bronze_classic","titleId":"velmora_guest"}})");
        QTest::newRow("leave_room") << 1 << QByteArray(R"({"type":"leave_room","payload":{}})");
        // Without arguments the optional fields are left out altogether, not sent as null or as a
        // negative seat.
        QTest::newRow("add_ai default") << 2 << QByteArray(R"({"type":"add_ai","payload":{}})");
        QTest::newRow("add_ai seat") << 3 << QByteArray(R"({"type":"add_ai","payload":{"seat":2,"personality":"aggressive"}})");
        QTest::newRow("remove_ai") << 4 << QByteArray(R"({"type":"remove_ai","payload":{"seat":3}})");
        // swap_seat(1) takes one seat and sends it under both keys.
        QTest::newRow("swap_seat") << 5 << QByteArray(R"({"type":"swap_seat","payload":{"seat":1,"targetSeat":1}})");
        QTest::newRow("kick_player") << 6 << QByteArray(R"({"type":"kick_player","payload":{"seat":2}})");
        QTest::newRow("transfer_host") << 7 << QByteArray(R"({"type":"transfer_host","payload":{"targetSeat":3}})");
        QTest::newRow("set_ready") << 8 << QByteArray(R"({"type":"set_ready","payload":{"ready":true}})");
        QTest::newRow("update_room_settings") << 9 << QByteArray(R"({"type":"update_room_settings","payload":{"turnTimerPreset":"blitz"}})");
        QTest::newRow("start_match") << 10 << QByteArray(R"({"type":"start_match","payload":{}})");
        QTest::newRow("next_round") << 11 << QByteArray(R"({"type":"next_round","payload":{}})");
        QTest::newRow("game_action") << 12 << QByteArray(R"({"type":"game_action","payload":{"action":{"type":"DISCARD","seat":0,"tileId":17}}})");
        QTest::newRow("poker_action") << 13 << QByteArray(R"({"type":"poker_action","payload":{"action":{"play":"pass"}}})");
        QTest::newRow("set_trustee") << 14 << QByteArray(R"({"type":"set_trustee","payload":{"enabled":false}})");
        QTest::newRow("request_dissolve") << 15 << QByteArray(R"({"type":"request_dissolve","payload":{}})");
        QTest::newRow("vote_dissolve") << 16 << QByteArray(R"({"type":"vote_dissolve","payload":{"agree":true}})");
        QTest::newRow("sync_state") << 17 << QByteArray(R"({"type":"sync_state","payload":{}})");
        QTest::newRow("emote") << 18 << QByteArray(R"({"type":"emote","payload":{"icon":"⏱","text":"快点打呀～","emoteId":"hurry"}})");
        QTest::newRow("emote without id") << 19 << QByteArray(R"({"type":"emote","payload":{"icon":"🔥","text":"别放炮啊！"}})");
        QTest::newRow("chat trimmed") << 20 << QByteArray(R"({"type":"chat","payload":{"text":"你好"}})");
    }
    void outbound_forms() {
        QFETCH(int, which);
        QFETCH(QByteArray, expected);
        // Set before the call, because join_room() puts the configured character into its payload.
        _c->config->player_character_id = QStringLiteral("shenwan");
        QVERIFY(open());
        NetworkManager* n = _c->net.get();
        // Starts as false, so a row whose number has no case fails at the check after the switch.
        bool sent = false;
        switch (which) {
        case 0: sent = n->join_room(QStringLiteral(" 158241 ")); break;
        case 1: sent = n->leave_room(); break;
        case 2: sent = n->add_ai(); break;
        case 3: sent = n->add_ai(2, QStringLiteral("aggressive")); break;
        case 4: sent = n->remove_ai(3); break;
        case 5: sent = n->swap_seat(1); break;
        case 6: sent = n->kick_player(2); break;
        case 7: sent = n->transfer_host(3); break;
        case 8: sent = n->set_ready(true); break;
        case 9: sent = n->update_room_settings(QJsonObject{{"turnTimerPreset", "blitz"}}); break;
        case 10: sent = n->start_match(); break;
        case 11: sent = n->next_round(); break;
        case 12: sent = n->send_game_action(QJsonObject{{"type", "DISCARD"}, {"seat", 0}, {"tileId", 17}}); break;
        case 13: sent = n->send_poker_action(QJsonObject{{"play", "pass"}}); break;
        case 14: sent = n->set_trustee(false); break;
        case 15: sent = n->request_dissolve(); break;
        case 16: sent = n->vote_dissolve(true); break;
        case 17: sent = n->request_sync_state(); break;
        case 18: sent = n->send_emote(QStringLiteral("⏱"), QStringLiteral("快点打呀～"), QStringLiteral("hurry")); break;
        case 19: sent = n->send_emote(QStringLiteral("🔥"), QStringLiteral("别放炮啊！")); break;
        case 20: sent = n->send_chat(QStringLiteral("  你好 ")); break;
        }
        QVERIFY(sent);
        QTRY_COMPARE(_srv->last().texts.size(), 1);
        // Compared as parsed objects, so the order of the keys does not matter, but a missing or
        // an extra key fails the row.
        QCOMPARE(_srv->last().frames().at(0), QJsonDocument::fromJson(expected).object());
    }

    void leave_room_clears_even_when_not_sent() {
        // The room is set before the spy is created, so the count of 1 below belongs to
        // leave_room() alone. The local room is dropped even though the server could not be told.
        _c->state->set_room(QJsonObject{{"code", "158241"}});
        QSignalSpy rooms(_c->state.get(), &GameState::room_changed);
        QVERIFY(!_c->net->leave_room());  // no channel at all
        QCOMPARE(rooms.count(), 1);
        QVERIFY(_c->state->active_room_code.isEmpty());
        QVERIFY(!_c->net->send_chat(QStringLiteral("   ")));
    }

    void oversized_outbound_refused() {
        QVERIFY(open());
        // Much longer than a normal message. The short text afterwards shows that the refusal did
        // not harm the channel, and the total of one frame that nothing of the long text went out.
        const QString pad(70000, QLatin1Char('x'));
        QVERIFY(!_c->net->send_chat(pad));
        QVERIFY(_c->net->send_chat(QStringLiteral("ok")));
        QTRY_COMPARE(_srv->last().texts.size(), 1);
    }

    // Every inbound type with payloads of random shapes and values, over the
    // real socket: the hub takes each without fault, the records read back
    // from what it stored, and the channel stays up and in order.
    void hostile_inbound_frames() {
        QVERIFY(open());
        GameState* gs = _c->state.get();
        const QStringList types{"connected", "room_state", "game_state", "timer_sync", "round_settled",
                                "poker_state", "friend_invite", "friend_status", "emote", "chat",
                                "dissolve_vote", "dissolve_result", "kicked", "error", "pong", "bogus"};
        const QStringList keys{"code", "user", "seats", "mySeat", "hostUserId", "settings", "userId", "status",
                               "roomCode", "message", "serverTime", "serverNowMs", "profile", "copperCoins",
                               "fromShortId", "view", "events", "turnTimer", "seat", "kind", "shortId"};
        // A fixed seed repeats the same frames on each run of a build, so a failure can be
        // reproduced.
        std::mt19937 rng(7);
        // Gives 0 to n - 1. An n of 0 would divide by zero, so callers pass a positive count.
        auto pick = [&](int n) { return int(rng() % std::uint32_t(n)); };
        // A std::function, because the lambda has to call itself by name to build nested values.
        std::function<QJsonValue(int)> value = [&](int depth) -> QJsonValue {
            // Cases 0 to 7 are plain values, 8 is an array, and 9 and 10 both fall to the object
            // default. Below depth 3 the choice stops at 7, so the recursion ends: containers
            // occur at depths 0 to 3.
            switch (pick(depth > 3 ? 8 : 11)) {
            case 0: return QJsonValue();
            case 1: return pick(2) == 0;
            case 2: return QStringLiteral("#%1").arg(pick(1000000));
            // Far outside every integer type, so a reader that casts without a range check would
            // be caught here. The 9.3e18 below lies just above the largest signed 64-bit value,
            // about 9.22e18.
            case 3: return 1e300 * (pick(2) ? 1 : -1);
            // Runs from -3 to 6, which mixes valid seat numbers with ones on both sides of the
            // range 0 to 3.
            case 4: return double(pick(10)) - 3;
            case 5: return 9.3e18;
            case 6: return QString();
            case 7: return QStringLiteral("  ##x ");
            case 8: {
                QJsonArray a;
                for (int n = pick(6); n > 0; --n) a.append(value(depth + 1));
                return a;
            }
            default: {
                QJsonObject o;
                // A key drawn twice overwrites the earlier value, so an object may hold fewer
                // entries than the loop count.
                for (int n = pick(6); n > 0; --n) o.insert(keys.at(pick(int(keys.size()))), value(depth + 1));
                return o;
            }
            }
        };
        for (int i = 0; i < 600; ++i) {
            QJsonObject payload;
            for (int n = pick(7); n > 0; --n) payload.insert(keys.at(pick(int(keys.size()))), value(0));
            QJsonObject env{{"type", types.at(pick(int(types.size())))}};
            // About one frame in eight goes out without a payload, which the channel treats as an
            // empty one.
            if (pick(8) != 0) env.insert("payload", payload);
            _srv->send_raw(QString::fromUtf8(QJsonDocument(env).toJson(QJsonDocument::Compact)));
        }
        // Ordered delivery makes this the end marker: when its code appears in the state, the 600
        // frames before it have been handled.
        _srv->send(QStringLiteral("room_state"), QJsonObject{{"code", "654321"}});
        QTRY_COMPARE_WITH_TIMEOUT(gs->active_room_code, QStringLiteral("654321"), 10000);
        QVERIFY(_c->net->is_ws_connected());
        (void)RoomRecord::from_json(gs->current_room);
        (void)UserRecord::from_json(gs->current_user);
        (void)InviteRecord::from_json(gs->pending_invite);
        // The results are thrown away on purpose. What counts is that the readers and the
        // countdown cope with whatever the random frames left in the state.
        for (const QJsonValue& f : gs->friends)
            (void)FriendRecord::from_json(f.toObject());
        for (int seat = 0; seat < 4; ++seat)
            (void)gs->compute_seat_countdown(seat);
    }

    // A server that takes the connection but never answers the upgrade does
    // not leave the channel "connecting" for ever: like a silent open
    // socket it is given up after the stale limit, and the reconnects run.
    void upgrade_never_answered() {
        // A plain TCP server: the connection is accepted, but the HTTP upgrade request gets no
        // reply, so the client is neither opened nor refused.
        QTcpServer mute;
        QVERIFY(mute.listen(QHostAddress::LocalHost));
        int accepted = 0;
        connect(&mute, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket* s = mute.nextPendingConnection()) {
                s->setParent(&mute);
                ++accepted;
            }
        });
        // The field is written directly. The setter would also drop the stored token, as the last
        // test shows.
        _c->config->server_base_url = QStringLiteral("http://127.0.0.1:%1").arg(mute.serverPort());
        _c->net->connect_ws(QStringLiteral("tok-1"));
        QTRY_COMPARE_WITH_TIMEOUT(accepted, 1, 5000);
        // One second before the limit the attempt is still given its time; the next step goes one
        // second past it.
        _c->advance(NetworkManager::HEARTBEAT_STALE_SEC - 1.0);
        QCOMPARE(_c->state->ws_state, QStringLiteral("connecting"));
        _c->advance(2.0);
        QCOMPARE(_c->state->ws_state, QStringLiteral("reconnecting"));
        // The first delay is 1 s, part of which may have run during the step before, so 1.5 s is
        // enough in either case.
        _c->advance(1.5);
        QTRY_COMPARE_WITH_TIMEOUT(accepted, 2, 5000);
        // Stops the reconnects before the local server goes out of scope.
        _c->net->disconnect_ws();
    }

    void server_address_change_drops_token() {
        // Stored before the new manager is built, because its constructor is where an existing
        // token is tied to the current address. The manager made in init() started without this
        // token.
        _c->config->set_jwt_token(QStringLiteral("issued-by-old"));
        // A manager that starts with a stored token takes it as the current server's.
        _c->net = std::make_unique<NetworkManager>(_c->state.get(), _c->config.get(), _c->clock.get());
        QVERIFY(open(_c->config->jwt_token));
        // Changing the address clears the token and closes the channel. The state is
        // "disconnected" and not "reconnecting", so a token issued by one server is not offered to
        // another.
        _c->config->set_server_base_url(QStringLiteral("http://127.0.0.1:1"));
        QVERIFY(_c->config->jwt_token.isEmpty());
        QCOMPARE(_c->state->ws_state, QStringLiteral("disconnected"));
        _c->advance(20.0);
        QCOMPARE(_srv->count(), 1);
    }
};

// Runs under a QCoreApplication, which supplies the event loop that the sockets need without
// requiring a display.
QTEST_GUILESS_MAIN(TestNetworkChannel)
#include "test_network_channel.moc"
