// The REST client against a loopback HTTP server: answer forms for every
// failure kind, request headers and bodies of each endpoint, the auth-reply
// side effects and the start-up session in each of its branches.
#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <QtTest>

#include "test_network_fixture.h"

namespace {

HttpFixture::Reply json_reply(int status, const QJsonObject& body) {
    return {status, QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json"};
}

// Shaped like a sign-in reply. An id of "g1" gives shortId "#g1", which lets a test see the client
// store it without the "#"; the 1500 coins serve the same purpose for the profile.
QJsonObject auth_body(const QString& token, const QString& id) {
    return QJsonObject{{"token", token},
                       {"user", QJsonObject{{"id", id}, {"shortId", "#" + id}, {"isGuest", true}}},
                       {"profile", QJsonObject{{"copperCoins", 1500}}}};
}

}  // namespace

// QtTest runs the private slots as tests, in order of declaration, with init() before and
// cleanup() after each run, data rows included, so servers, tokens and state do not carry over. A
// slot ending in _data fills the table for the test of the same name. Server and client share the
// thread, which is why a responder can read or change client state at the exact moment a request
// arrives.
class TestNetworkRest : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpFixture> _srv;
    std::unique_ptr<ClientHarness> _c;

    // Leaves out the WebSocket upgrade, such as "/ws?token=guest-tok", which the client sends to
    // the same port once a session opens and whose arrival time relative to the REST calls is not
    // fixed.
    QList<HttpFixture::Request> api_requests() const {
        QList<HttpFixture::Request> out;
        for (const auto& r : _srv->requests)
            if (r.path.startsWith("/api/"))
                out << r;
        return out;
    }
    QStringList api_paths() const {
        QStringList out;
        for (const auto& r : api_requests())
            out << QString::fromLatin1(r.method + ' ' + r.path);
        return out;
    }

private slots:
    void init() {
        _srv = std::make_unique<HttpFixture>();
        QVERIFY(_srv->listen());
        // The trailing slash makes sure that base and path are not joined with two.
        _c = std::make_unique<ClientHarness>(_srv->base() + QStringLiteral("/"));
    }
    void cleanup() {
        // The client goes first, while the server it may still be connected to exists.
        _c.reset();
        _srv.reset();
    }

    void answer_forms_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("code");
        // True when the reply held a non-empty JSON object. An array or HTML leaves data empty
        // whatever the status.
        QTest::addColumn<bool>("has_data");
        QTest::newRow("200 object") << 200 << QByteArray(R"({"x":1})") << true << "" << "" << true;
        QTest::newRow("204 no body") << 204 << QByteArray() << true << "" << "" << false;
        QTest::newRow("200 array") << 200 << QByteArray("[1]") << true << "" << "" << false;
        // The error text comes from "message" or, without one, from "error"; with neither usable
        // it falls back to a phrase that names the status.
        QTest::newRow("500 message") << 500 << QByteArray(R"({"message":"服务器维护中"})") << false
                                     << "服务器维护中" << "" << true;
        QTest::newRow("400 error only") << 400 << QByteArray(R"({"error":"参数错误","code":"BAD_INPUT"})")
                                        << false << "参数错误" << "BAD_INPUT" << true;
        // A numeric code reaches the caller as text, here 409 as "409".
        QTest::newRow("409 numeric code") << 409 << QByteArray(R"({"message":"已存在","code":409})") << false
                                          << "已存在" << "409" << true;
        QTest::newRow("404 not json") << 404 << QByteArray("<html>nope</html>") << false
                                      << "请求失败 (HTTP 404)" << "" << false;
        // A message that is not a string is passed over, yet the body is still an object, so data
        // is kept.
        QTest::newRow("502 message not text") << 502 << QByteArray(R"({"message":5})") << false
                                              << "请求失败 (HTTP 502)" << "" << true;
    }
    void answer_forms() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        QFETCH(QString, code);
        QFETCH(bool, has_data);
        // The content type stays application/json in each row, also for the HTML body, so the
        // outcome rests on the bytes and not on the header.
        _srv->responder = [&](const HttpFixture::Request&) { return HttpFixture::Reply{status, body}; };
        const ApiResult r = await_api([&](ApiCallback cb) {
            _c->net->api_request(QStringLiteral("GET"), QStringLiteral("api/anything"), std::nullopt, true, cb);
        });
        QCOMPARE(_srv->paths(), QStringList{"GET /api/anything"});  // a "/" joins base and path
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.status, status);
        QCOMPARE(r.error, error);
        QCOMPARE(r.code, code);
        // Expected on each failed HTTP answer, even when the code text is empty, as in the 500
        // row; transport failures below have it false.
        QCOMPARE(r.has_code, !ok);
        QCOMPARE(!r.data.isEmpty(), has_data);
    }

    void transport_failures() {
        // Nobody listens: the transfer fails with no HTTP status.
        const quint16 port = _srv->server.serverPort();
        // The port was read beforehand because a closed server reports 0.
        _srv->server.close();
        _c->config->server_base_url = QStringLiteral("http://127.0.0.1:%1").arg(port);
        ApiResult r = await_api([&](ApiCallback cb) { _c->net->check_health(cb); });
        QVERIFY(!r.ok);
        QCOMPARE(r.status, 0);
        QVERIFY2(QRegularExpression(QStringLiteral("^网络连接失败 \\(\\d+\\)$")).match(r.error).hasMatch(),
                 qPrintable(r.error));
        QVERIFY(r.code.isEmpty() && !r.has_code);

        // An address that cannot carry a request: it never starts.
        _c->config->server_base_url = QStringLiteral("mahjong server");
        // The call still answers through its callback, with status 0 and a wording of its own, so
        // a caller waiting on it is not left hanging.
        r = await_api([&](ApiCallback cb) { _c->net->check_health(cb); });
        QCOMPARE(r.status, 0);
        QVERIFY2(QRegularExpression(QStringLiteral("^网络请求发起失败 \\(\\d+\\)$")).match(r.error).hasMatch(),
                 qPrintable(r.error));
        QCOMPARE(_c->net->outstanding_requests(), 0);
    }

    // A server that keeps the reply trickling in, a byte at a time, never
    // holds a call past its limit: the limit is on the whole request.
    void trickling_reply_ends_at_the_limit() {
        QTcpServer trickle;
        QVERIFY(trickle.listen(QHostAddress::LocalHost));
        QList<QPointer<QTcpSocket>> peers;
        connect(&trickle, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket* s = trickle.nextPendingConnection()) {
                s->setParent(&trickle);
                peers << s;
                // Promises 100000 bytes but sends one. At one more byte per 300 ms the body would
                // take about 30000 s, so it cannot complete before the limit.
                s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n{");
            }
        });
        QTimer drip;
        connect(&drip, &QTimer::timeout, this, [&] {
            for (const auto& s : peers)
                if (s)
                    s->write(" ");
        });
        // Bytes keep flowing, so a timeout that restarts on progress would not fire; one over the
        // whole request has to.
        drip.start(300);
        _c->config->server_base_url = QStringLiteral("http://127.0.0.1:%1").arg(trickle.serverPort());
        // Waits 15 s past the limit so that the client's own error comes back and not the "no
        // answer" of await_api, which the pattern below would reject.
        const ApiResult r = await_api([&](ApiCallback cb) { _c->net->check_health(cb); },
                                      NetworkManager::REQUEST_TIMEOUT_MS + 15000);
        QVERIFY(!r.ok);
        QVERIFY2(QRegularExpression(QStringLiteral("^网络连接失败 \\(\\d+\\)$")).match(r.error).hasMatch(),
                 qPrintable(r.error));
        QCOMPARE(_c->net->outstanding_requests(), 0);
    }

    void headers_and_auth() {
        _c->config->set_jwt_token(QStringLiteral("tok-abc"));
        // The manager is rebuilt with the token already in the config; later tests that start out
        // signed in do the same.
        _c->net = std::make_unique<NetworkManager>(_c->state.get(), _c->config.get(), _c->clock.get());
        await_api([&](ApiCallback cb) { _c->net->check_health(cb); });
        await_api([&](ApiCallback cb) { _c->net->refresh_friends(cb); });
        await_api([&](ApiCallback cb) { _c->net->add_friend(QStringLiteral("  #4821 "), cb); });
        const auto reqs = api_requests();
        QCOMPARE(reqs.size(), 3);
        // Health: no token, no body.
        QCOMPARE(reqs[0].headers.value("accept"), QByteArray("application/json"));
        QVERIFY(!reqs[0].headers.contains("authorization"));
        QVERIFY(!reqs[0].headers.contains("content-type"));
        // Friends: bearer token, no body.
        QCOMPARE(reqs[1].headers.value("authorization"), QByteArray("Bearer tok-abc"));
        QVERIFY(!reqs[1].headers.contains("content-type"));
        // Add: bearer token and a JSON body with the trimmed query.
        QCOMPARE(reqs[2].headers.value("content-type"), QByteArray("application/json"));
        // The "#" goes out as given; the spaces around it are dropped.
        QCOMPARE(reqs[2].json(), (QJsonObject{{"query", "#4821"}}));
    }

    // Makes ten calls in a fixed order and checks the wire afterwards, so a call added in the
    // middle shifts the indexes used below.
    void endpoint_bodies() {
        GameState* gs = _c->state.get();
        _c->config->player_character_id = QStringLiteral("chenbo");
        _srv->responder = [](const HttpFixture::Request& r) {
            if (r.path == "/api/friends")
                return json_reply(200, QJsonObject{{"friends", QJsonArray{QJsonObject{{"userId", "f1"}, {"shortId", "#9"}}}}});
            if (r.path == "/api/replays")
                return json_reply(200, QJsonObject{{"replays", QJsonArray{1, 2}}});
            return json_reply(200, QJsonObject{});
        };
        // Taken after the character is set and before the calls. Comparing it with the sent bodies
        // works because the replies to the sign-in calls carry no profile that would change the
        // local one.
        const QJsonObject profile = _c->config->build_local_profile_payload().to_json();

        await_api([&](ApiCallback cb) { _c->net->auth_login(QStringLiteral("alice"), QStringLiteral("pw-1"), cb); });
        await_api([&](ApiCallback cb) { _c->net->auth_register(QStringLiteral("bob"), QStringLiteral("pw-2"), QStringLiteral("阿波"), cb); });
        await_api([&](ApiCallback cb) { _c->net->sync_profile_to_cloud(QString(), cb); });
        await_api([&](ApiCallback cb) { _c->net->sync_profile_to_cloud(QStringLiteral("新名"), cb); });
        // Three cases of the room code: no room gives "", an empty argument takes the active
        // room's 158241, and an explicit 999999 wins over it.
        await_api([&](ApiCallback cb) { _c->net->invite_friend(QStringLiteral("f1"), QString(), cb); });
        gs->set_room(QJsonObject{{"code", "158241"}});
        await_api([&](ApiCallback cb) { _c->net->invite_friend(QStringLiteral("f1"), QString(), cb); });
        await_api([&](ApiCallback cb) { _c->net->invite_friend(QStringLiteral("f1"), QStringLiteral("999999"), cb); });
        // Outer spaces are trimmed; the inner space becomes %20 and the slash %2F, so the code
        // stays one path segment.
        await_api([&](ApiCallback cb) { _c->net->get_room(QStringLiteral(" 15 82/41 "), cb); });
        // The callback comes after the follow-up friend list has been fetched: that GET is
        // recorded ahead of the replay call, and the list is in the state at the end.
        const ApiResult removed = await_api([&](ApiCallback cb) { _c->net->remove_friend(QStringLiteral("u/1 x"), cb); });
        await_api([&](ApiCallback cb) { _c->net->fetch_replays(cb); });

        // Ten calls give eleven requests, the extra one being the friend list read after the
        // removal. The sign-ins got replies without a token and start no such read.
        QCOMPARE(api_paths(), (QStringList{
            "POST /api/auth/login", "POST /api/auth/register", "PUT /api/profile", "PUT /api/profile",
            "POST /api/friends/invite", "POST /api/friends/invite", "POST /api/friends/invite",
            "GET /api/rooms/15%2082%2F41", "DELETE /api/friends/u%2F1%20x", "GET /api/friends",
            "GET /api/replays"}));
        const auto reqs = api_requests();
        QCOMPARE(reqs[0].json(), (QJsonObject{{"username", "alice"}, {"password", "pw-1"}}));
        QCOMPARE(reqs[1].json(), (QJsonObject{{"username", "bob"}, {"password", "pw-2"}, {"displayName", "阿波"},
                                              {"localProfile", profile}}));
        QCOMPARE(reqs[2].json(), (QJsonObject{{"profile", profile}}));
        QCOMPARE(reqs[3].json(), (QJsonObject{{"profile", profile}, {"displayName", "新名"}}));
        QCOMPARE(reqs[4].json(), (QJsonObject{{"friendUserId", "f1"}, {"roomCode", ""}}));
        QCOMPARE(reqs[5].json(), (QJsonObject{{"friendUserId", "f1"}, {"roomCode", "158241"}}));
        QCOMPARE(reqs[6].json(), (QJsonObject{{"friendUserId", "f1"}, {"roomCode", "999999"}}));
        // Sign-in calls carry no token, even when one is held.
        QVERIFY(!reqs[0].headers.contains("authorization"));
        QVERIFY(removed.ok);
        QCOMPARE(gs->friends.size(), 1);
        // The server's "#9" is stored without its "#".
        QCOMPARE(gs->friends.at(0).toObject().value("shortId").toString(), QStringLiteral("9"));
        QCOMPARE(gs->cached_replays, (QJsonArray{1, 2}));
    }

    void create_room_and_remove_friend_results() {
        GameState* gs = _c->state.get();
        _c->config->player_character_id = QStringLiteral("luming");
        bool with_room = false;
        _srv->responder = [&](const HttpFixture::Request& r) {
            if (r.path == "/api/rooms")
                return with_room ? json_reply(200, QJsonObject{{"room", QJsonObject{{"code", "246810"}}}})
                                 : json_reply(200, QJsonObject{{"ok", true}});
            if (r.path == "/api/friends")
                return json_reply(500, QJsonObject{{"message", "down"}});
            return json_reply(200, QJsonObject{});
        };
        // Holds no character, frame or title: the client adds these from its config, which the
        // checks on the sent body confirm. The frame and title are the config's values as the
        // harness leaves them.
        const QJsonObject params{{"gameType", "fuzhou_mahjong"}, {"maxSeats", 4}, {"totalRounds", 8},
                                 {"turnTimerPreset", "blitz"}};
        QSignalSpy rooms(gs, &GameState::room_changed);
        ApiResult r = await_api([&](ApiCallback cb) { _c->net->create_room(params, cb); });
        QVERIFY(r.ok);
        QCOMPARE(rooms.count(), 0);  // no room in the reply: state untouched
        QJsonObject sent = api_requests().last().json();
        QCOMPARE(sent.value("characterId").toString(), QStringLiteral("luming"));
        QCOMPARE(sent.value("frameId").toString(), QStringLiteral("bronze_classic"));
        QCOMPARE(sent.value("titleId").toString(), QStringLiteral("velmora_guest"));
        QCOMPARE(sent.value("totalRounds").toInt(), 8);

        with_room = true;
        r = await_api([&](ApiCallback cb) { _c->net->create_room(params, cb); });
        QCOMPARE(gs->active_room_code, QStringLiteral("246810"));

        // The removal's own answer, even though the refresh after it fails.
        r = await_api([&](ApiCallback cb) { _c->net->remove_friend(QStringLiteral("f1"), cb); });
        QVERIFY(r.ok);
        QCOMPARE(r.status, 200);
        QCOMPARE(api_paths().mid(2), (QStringList{"DELETE /api/friends/f1", "GET /api/friends"}));
    }

    // With no token stored, the client signs in as a guest, opens the channel, then reads the
    // friend list. The returned result is the guest reply, as its token shows, and not that of the
    // last request.
    void ensure_session_without_token() {
        QString ws_state_at_friends;
        _srv->responder = [&](const HttpFixture::Request& r) {
            if (r.path == "/api/auth/guest")
                return json_reply(200, auth_body(QStringLiteral("guest-tok"), QStringLiteral("g1")));
            // Reads the client's state while its friend request is being answered, which fixes the
            // order of the two steps.
            if (r.path == "/api/friends")
                ws_state_at_friends = _c->state->ws_state;
            // This also answers the WebSocket upgrade with a plain 200, so the handshake fails and
            // the channel may already be "reconnecting" when it is looked at.
            return json_reply(200, QJsonObject{{"friends", QJsonArray{}}});
        };
        const ApiResult r = await_api([&](ApiCallback cb) { _c->net->ensure_session(cb); });
        QVERIFY(r.ok);
        QCOMPARE(r.data.value("token").toString(), QStringLiteral("guest-tok"));
        QCOMPARE(api_paths(), (QStringList{"POST /api/auth/guest", "GET /api/friends"}));
        const auto guest = api_requests().at(0).json();
        QCOMPARE(guest.value("displayName").toString(), QStringLiteral("汀岚雀友"));
        QVERIFY(guest.value("localProfile").isObject());
        QCOMPARE(_c->config->jwt_token, QStringLiteral("guest-tok"));
        QCOMPARE(_c->creds.entries.value(AppConfig::TOKEN_CREDENTIAL_KEY), QStringLiteral("guest-tok"));
        QCOMPARE(_c->state->current_user.value("shortId").toString(), QStringLiteral("g1"));
        QCOMPARE(_c->config->local_copper_coins, qint64(1500));
        // The channel was opened before the friend list was asked for.
        QVERIFY(ws_state_at_friends == QLatin1String("connecting") ||
                ws_state_at_friends == QLatin1String("reconnecting"));
        // Polls, because the upgrade travels on its own connection and may arrive after
        // ensure_session has answered.
        QTRY_VERIFY(std::any_of(_srv->requests.begin(), _srv->requests.end(),
                                [](const auto& q) { return q.path == "/ws?token=guest-tok"; }));
        _c->net->disconnect_ws();
    }

    void ensure_session_token_refused() {
        _c->config->set_jwt_token(QStringLiteral("old-tok"));
        _c->net = std::make_unique<NetworkManager>(_c->state.get(), _c->config.get(), _c->clock.get());
        // Fills the state before the recorders are connected, so that the clearing shows up as a
        // change and the set-up does not.
        _c->state->set_auth(QJsonObject{{"id", "old"}});
        _c->state->set_room(QJsonObject{{"code", "111111"}});
        _srv->responder = [](const HttpFixture::Request& r) {
            if (r.path == "/api/auth/me")
                return json_reply(401, QJsonObject{{"message", "token expired"}});
            if (r.path == "/api/auth/guest")
                return json_reply(200, auth_body(QStringLiteral("new-tok"), QStringLiteral("g2")));
            return json_reply(200, QJsonObject{{"friends", QJsonArray{}}});
        };
        QStringList order;
        GameState* gs = _c->state.get();
        connect(gs, &GameState::auth_changed, this, [&](const QJsonObject& u) { order << (u.isEmpty() ? "auth:empty" : "auth"); });
        connect(gs, &GameState::room_changed, this, [&](const QJsonObject& r) { order << (r.isEmpty() ? "room:empty" : "room"); });
        connect(gs, &GameState::friends_changed, this, [&](const QJsonArray& f) { order << (f.isEmpty() ? "friends:empty" : "friends"); });
        const ApiResult r = await_api([&](ApiCallback cb) { _c->net->ensure_session(cb); });
        QVERIFY(r.ok);
        QCOMPARE(api_paths(), (QStringList{"GET /api/auth/me", "POST /api/auth/guest", "GET /api/friends"}));
        QCOMPARE(api_requests().at(0).headers.value("authorization"), QByteArray("Bearer old-tok"));
        // The 401 empties user, room and friends before the guest sign-in; the last
        // "friends:empty" is the fetched list, which this responder leaves empty.
        QCOMPARE(order, (QStringList{"auth:empty", "room:empty", "friends:empty", "auth", "friends:empty"}));
        QCOMPARE(_c->config->jwt_token, QStringLiteral("new-tok"));
        _c->net->disconnect_ws();
    }

    void ensure_session_keeps_token_when_offline_data() {
        QTest::addColumn<bool>("server_up");
        QTest::newRow("server error") << true;
        QTest::newRow("no connection") << false;
    }
    // Counterpart to the refused token: a 401 means the token is no good, but a 503 or a dead
    // connection says nothing about it, so the session stops with an error and leaves the token
    // alone.
    void ensure_session_keeps_token_when_offline() {
        QFETCH(bool, server_up);
        _c->config->set_jwt_token(QStringLiteral("registered-tok"));
        _c->net = std::make_unique<NetworkManager>(_c->state.get(), _c->config.get(), _c->clock.get());
        _srv->responder = [](const HttpFixture::Request&) {
            return json_reply(503, QJsonObject{{"message", "维护中"}});
        };
        if (!server_up)
            _srv->server.close();
        QSignalSpy auth(_c->state.get(), &GameState::auth_changed);
        const ApiResult r = await_api([&](ApiCallback cb) { _c->net->ensure_session(cb); });
        QVERIFY(!r.ok);
        QCOMPARE(r.status, server_up ? 503 : 0);
        // No guest account replaces the registered one; the token stays.
        QCOMPARE(api_paths(), server_up ? QStringList{"GET /api/auth/me"} : QStringList{});
        // With the server closed nothing is recorded either way, so in that row the kept token and
        // the silent auth_changed carry the proof.
        QCOMPARE(_c->config->jwt_token, QStringLiteral("registered-tok"));
        QCOMPARE(auth.count(), 0);
        QCOMPARE(_c->state->ws_state, QStringLiteral("disconnected"));
    }

    // A token the server accepts needs no guest sign-in, and user, coins and active room are taken
    // from the one reply.
    void ensure_session_with_valid_token() {
        _c->config->set_jwt_token(QStringLiteral("good-tok"));
        _c->net = std::make_unique<NetworkManager>(_c->state.get(), _c->config.get(), _c->clock.get());
        _srv->responder = [](const HttpFixture::Request& r) {
            if (r.path == "/api/auth/me")
                return json_reply(200, QJsonObject{{"user", QJsonObject{{"id", "u9"}, {"username", "alice"}, {"isGuest", false}}},
                                                   {"profile", QJsonObject{{"copperCoins", 88}}},
                                                   {"activeRoomCode", "158241"}});
            return json_reply(200, QJsonObject{{"friends", QJsonArray{QJsonObject{{"userId", "f"}}}}});
        };
        const ApiResult r = await_api([&](ApiCallback cb) { _c->net->ensure_session(cb); });
        QVERIFY(r.ok);
        QCOMPARE(r.data.value("activeRoomCode").toString(), QStringLiteral("158241"));
        QCOMPARE(api_paths(), (QStringList{"GET /api/auth/me", "GET /api/friends"}));
        QCOMPARE(_c->state->active_room_code, QStringLiteral("158241"));
        QCOMPARE(_c->state->current_user.value("username").toString(), QStringLiteral("alice"));
        QCOMPARE(_c->config->local_copper_coins, qint64(88));
        QCOMPARE(_c->state->friends.size(), 1);
        // Checked loosely because this server does not complete the upgrade, so the exact state
        // depends on timing.
        QVERIFY(_c->state->ws_state != QLatin1String("disconnected"));
        _c->net->disconnect_ws();
    }

    void bind_carries_token_and_applies_reply() {
        _c->config->set_jwt_token(QStringLiteral("guest-tok"));
        _c->net = std::make_unique<NetworkManager>(_c->state.get(), _c->config.get(), _c->clock.get());
        _srv->responder = [](const HttpFixture::Request& r) {
            if (r.path == "/api/auth/bind")
                return json_reply(200, QJsonObject{{"user", QJsonObject{{"id", "g1"}, {"isGuest", false}}}});
            return json_reply(200, QJsonObject{});
        };
        const ApiResult r = await_api([&](ApiCallback cb) {
            _c->net->auth_bind(QStringLiteral("carol"), QStringLiteral("pw-3"), QString(), cb);
        });
        QVERIFY(r.ok);
        const auto req = api_requests().at(0);
        QCOMPARE(req.headers.value("authorization"), QByteArray("Bearer guest-tok"));
        // Binding sends an empty displayName, where a profile sync leaves it out, and unlike
        // registration adds no localProfile.
        QCOMPARE(req.json(), (QJsonObject{{"username", "carol"}, {"password", "pw-3"}, {"displayName", ""}}));
        // No new token in the reply: the held one stays and opens the channel.
        QCOMPARE(_c->config->jwt_token, QStringLiteral("guest-tok"));
        QCOMPARE(_c->state->current_user.value("isGuest").toBool(true), false);
        QVERIFY(_c->state->ws_state != QLatin1String("disconnected"));
        _c->net->disconnect_ws();
    }

    void token_stays_with_its_server() {
        _c->config->set_jwt_token(QStringLiteral("tok-for-a"));
        _c->net = std::make_unique<NetworkManager>(_c->state.get(), _c->config.get(), _c->clock.get());
        HttpFixture other;
        QVERIFY(other.listen());
        // The setter drops the token with the change of server; writing the server_base_url field,
        // as other tests do, is a plain assignment.
        _c->config->set_server_base_url(other.base());
        QVERIFY(_c->config->jwt_token.isEmpty());
        other.responder = [](const HttpFixture::Request& r) {
            if (r.path == "/api/auth/guest")
                return json_reply(200, auth_body(QStringLiteral("tok-for-b"), QStringLiteral("b1")));
            return json_reply(200, QJsonObject{});
        };
        const ApiResult r = await_api([&](ApiCallback cb) { _c->net->ensure_session(cb); });
        QVERIFY(r.ok);
        // Goes through all requests, the upgrade included, because there the token travels in the
        // path and not in a header.
        for (const auto& q : other.requests) {
            QVERIFY2(!q.headers.value("authorization").contains("tok-for-a"), q.path.constData());
            QVERIFY(!q.path.contains("tok-for-a"));
        }
        // Comes before other is destroyed at the end of the scope, as the channel points at it.
        _c->net->disconnect_ws();
    }

    // The address changes while a sign-in is on its way: the previous
    // server's answer (and its token) is not taken for the new server.
    void reply_from_previous_server_not_applied() {
        HttpFixture other;
        QVERIFY(other.listen());
        _srv->responder = [&](const HttpFixture::Request& r) {
            if (r.path == "/api/auth/login") {
                // The switch happens after the old server has received the request and before it
                // replies, which gives the same order in each run.
                _c->config->set_server_base_url(other.base());
                return json_reply(200, auth_body(QStringLiteral("tok-of-a"), QStringLiteral("a1")));
            }
            return json_reply(200, QJsonObject{});
        };
        QSignalSpy auth(_c->state.get(), &GameState::auth_changed);
        const ApiResult r = await_api([&](ApiCallback cb) {
            _c->net->auth_login(QStringLiteral("erin"), QStringLiteral("pw"), cb);
        });
        QVERIFY(!r.ok);
        // The 200 that was sent is not passed on; the caller gets a failure with status 0, like a
        // transport error.
        QCOMPARE(r.status, 0);
        QVERIFY(_c->config->jwt_token.isEmpty());
        QCOMPARE(auth.count(), 0);
        QCOMPARE(_c->state->ws_state, QStringLiteral("disconnected"));
        // Nothing of it reaches the new server either.
        await_api([&](ApiCallback cb) { _c->net->fetch_me(cb); });
        for (const auto& q : other.requests)
            QVERIFY2(!q.headers.value("authorization").contains("tok-of-a"), q.path.constData());
    }

    void secrets_never_logged() {
        // A message handler is a plain function pointer, so its lambda cannot capture; a static
        // pointer leads it to the local list.
        static QStringList* lines = nullptr;
        QStringList captured;
        lines = &captured;
        const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
            if (lines)
                lines->append(m);
        });
        _srv->responder = [](const HttpFixture::Request& r) {
            if (r.path == "/api/auth/login")
                return json_reply(200, auth_body(QStringLiteral("SECRET-TOKEN-9a"), QStringLiteral("u")));
            // Refusing the new token sends the client down the path that clears it, so logging
            // there is covered as well.
            if (r.path == "/api/auth/me")
                return json_reply(401, QJsonObject{});
            return json_reply(200, QJsonObject{});
        };
        await_api([&](ApiCallback cb) { _c->net->auth_login(QStringLiteral("dave"), QStringLiteral("SECRET-PASSWORD"), cb); });
        await_api([&](ApiCallback cb) { _c->net->fetch_me(cb); });
        _c->net->disconnect_ws();
        // Restored ahead of the checks, since a failing one returns at once and would leave the
        // handler pointing to a list that no longer exists.
        qInstallMessageHandler(previous);
        lines = nullptr;
        QVERIFY(_c->config->jwt_token.isEmpty());  // the 401 cleared it
        // Token and password share the marker "SECRET", so a single search finds either.
        for (const QString& l : captured)
            QVERIFY2(!l.contains(QStringLiteral("SECRET")), qPrintable(l));
    }
};

// Runs the tests under a QCoreApplication, without a GUI. The .moc include below is needed because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestNetworkRest)
#include "test_network_rest.moc"
