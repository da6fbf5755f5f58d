// What one connection, address or account may cost the real server on
// loopback: slow, oversized and idle HTTP connections are answered and
// closed in time while health keeps answering; connection caps per address;
// room channels per account; chat and emote rates; room codes and card
// settings that cannot grow without bound.
#include "server_harness.h"

#include <QTcpSocket>

namespace {
// Short limits so the time-outs show within a test; generous waits so a
// loaded machine does not fail them.
ConnectionLimits quick_limits()
{
    // Fields not set here keep their defaults.
    ConnectionLimits l;
    l.request_timeout_ms = 700;
    l.idle_timeout_ms = 700;
    // Leaves room for the health calls, which come from the same loopback address as the raw
    // client.
    l.max_per_address = 16;
    return l;
}

// A bare TCP client that can send broken or partial HTTP and keeps every byte it gets back. The
// signal handlers capture this, so an object must stay where it was made; lists of clients
// therefore hold them by unique_ptr.
struct RawClient {
    QTcpSocket socket;
    QByteArray received;
    // Set by the disconnected signal and never cleared, as a client connects only once.
    bool closed = false;

    explicit RawClient(quint16 port, const QHostAddress &from = QHostAddress::LocalHost)
    {
        // Both handlers are attached before connecting, so no early data or close is missed.
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closed = true; });
        // Binding has to come before connecting: it sets the source address, which is what the
        // server sees as the peer.
        if (from != QHostAddress::LocalHost)
            socket.bind(from);
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    // Tells only that the TCP handshake is done. The system completes that from the listen queue,
    // so a connection the server is about to drop can still count as connected here.
    bool connected() { return socket.waitForConnected(3000); }
    // Closed by the server within the time (or open at its end).
    bool closed_within(int ms)
    {
        // The state is checked as well because disconnected is not emitted for a socket that never
        // got connected. The wait spins the event loop, so the server can run meanwhile.
        return QTest::qWaitFor([this] { return closed || socket.state() == QAbstractSocket::UnconnectedState; }, ms);
    }
    int status() const
    {
        // Zero stands for no answer yet, which lets callers poll for a change.
        if (!received.startsWith("HTTP/1.1 "))
            return 0;
        // "HTTP/1.1 " is 9 characters, so the three digits start at offset 9: "HTTP/1.1 408 ..."
        // gives 408. With several answers on one connection this is the first one's status.
        return received.mid(9, 3).toInt();
    }
};
} // namespace

class TestServerLimits : public QObject {
    Q_OBJECT
private slots:
    void slow_oversized_and_idle_connections_data();
    void slow_oversized_and_idle_connections();
    void connections_per_address_are_capped();
    void large_announced_body_is_answered_at_once();
    void one_account_holds_few_room_channels();
    void chat_and_emotes_are_rate_limited();
    void lone_surrogates_are_replaced_before_relaying();
    void full_code_space_gives_up_with_an_error();
    void sign_in_attempts_are_rate_limited_data();
    void sign_in_attempts_are_rate_limited();
    void server_answers_while_passwords_are_hashed();
    void card_settings_are_capped();
};

void TestServerLimits::slow_oversized_and_idle_connections_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks"); // sent one after another, 150 ms apart
    QTest::addColumn<int>("status");               // of the answer before the close; 0 = none expected
    QTest::addColumn<int>("before_ms");            // closed by then at the latest

    // Nothing was asked, so the connection is closed without any answer and the status stays 0.
    QTest::newRow("silent") << QList<QByteArray>{} << 0 << 8000;
    // Fifteen bytes 150 ms apart take 2250 ms, well beyond the 700 ms limit. The row fails if each
    // new byte starts the request time afresh.
    QTest::newRow("header byte now and then")
        << QList<QByteArray>{"G", "E", "T", " ", "/", "a", "p", "i", "/", "h", "e", "a", "l", "t", "h"} << 408
        << 8000;
    // 40960 bytes of one header and no blank line: refused for its size (431), not for the time it
    // takes.
    QTest::newRow("unfinished large header")
        << QList<QByteArray>{"GET /api/health HTTP/1.1\r\nX-Pad: " + QByteArray(40 * 1024, 'a')} << 431 << 8000;
    // The headers are complete, but only 4 of the 100 announced body bytes are sent.
    QTest::newRow("body shorter than announced")
        << QList<QByteArray>{"POST /api/auth/guest HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{\"a\""} << 408
        << 8000;
    // A complete request: it is answered with 200, and the connection then stays open until the
    // idle limit closes it.
    QTest::newRow("kept alive after an answer")
        << QList<QByteArray>{"GET /api/health HTTP/1.1\r\nHost: x\r\n\r\n"} << 200 << 8000;
}

void TestServerLimits::slow_oversized_and_idle_connections()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(int, status);
    QFETCH(int, before_ms);
    ServerHarness h;
    // The options are changed before restart(), so that the server under test starts with them.
    h.options.connections = quick_limits();
    h.restart();
    QVERIFY(h.started);

    RawClient c(h.port);
    QVERIFY(c.connected());
    QElapsedTimer t;
    t.start();
    for (const QByteArray &chunk : chunks) {
        c.socket.write(chunk);
        // This wait also runs the event loop, which the write and the server both need in order to
        // make progress.
        QTest::qWait(150);
        // Health answers on another connection all the while.
        if (!c.closed)
            QCOMPARE(h.call("GET", "/api/health").status, 200);
    }
    // On failure the first 200 received bytes are shown.
    QVERIFY2(c.closed_within(before_ms), c.received.left(200).constData());
    // Counted from before the first chunk, so the time spent sending is included and slow sending
    // cannot stretch the total.
    QVERIFY(t.elapsed() < before_ms + 1000);
    QCOMPARE(c.status(), status);
    // Refusals made this early must still carry the usual error body with a code.
    if (status >= 400)
        QVERIFY(c.received.contains("\"code\""));
    // The closed connection must leave the server able to serve others.
    QCOMPARE(h.call("GET", "/api/health").status, 200);
}

void TestServerLimits::connections_per_address_are_capped()
{
    ServerHarness h;
    h.options.connections = quick_limits();
    // Both time-outs are far longer than the test, so a close seen here can only come from the
    // cap.
    h.options.connections.idle_timeout_ms = 60000;
    h.options.connections.request_timeout_ms = 60000;
    h.options.connections.max_per_address = 5;
    h.restart();
    // One peer address fills its share (another loopback address than the
    // one health is asked from).
    const QHostAddress other(QStringLiteral("127.0.0.2"));
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 5; ++i) {
        held.push_back(std::make_unique<RawClient>(h.port, other));
        QVERIFY(held.back()->connected());
    }
    // Gives the server time to accept all five and to close any it does not want.
    QTest::qWait(100);
    for (auto &c : held)
        QVERIFY(!c->closed);
    // The sixth connection from the address. Its handshake may succeed, so the test looks for the
    // close instead of a failed connect.
    RawClient extra(h.port, other);
    QVERIFY(extra.closed_within(5000));
    // It is dropped without a single byte, not with an HTTP error.
    QCOMPARE(extra.received, QByteArray());
    // Everyone else is still served.
    QCOMPARE(h.call("GET", "/api/health").status, 200);
    // Once one of the held connections goes, the address may connect again.
    held.front()->socket.abort();
    // The server has to see the aborted connection go before its place is free; without this pause
    // the next client could still count as the sixth.
    QTest::qWait(200);
    RawClient again(h.port, other);
    QVERIFY(again.connected());
    again.socket.write("GET /api/health HTTP/1.1\r\nHost: x\r\n\r\n");
    // A non-zero status shows the connection was really taken into service, which connected()
    // alone does not.
    QVERIFY(QTest::qWaitFor([&] { return again.status() != 0; }, 5000));
    QCOMPARE(again.status(), 200);
}

void TestServerLimits::large_announced_body_is_answered_at_once()
{
    ServerHarness h;
    // With a minute allowed for the request, an answer within 5 seconds cannot be the time-out.
    h.options.connections.request_timeout_ms = 60000;
    h.restart();
    RawClient c(h.port);
    QVERIFY(c.connected());
    // 50 MB announced, a few bytes sent: the answer does not wait for the rest.
    c.socket.write("POST /api/auth/guest HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                   "Content-Length: 52428800\r\n\r\n{\"displayName\":");
    QVERIFY(QTest::qWaitFor([&] { return c.received.contains("BODY_TOO_LARGE"); }, 5000));
    QCOMPARE(c.status(), 413);
    // The connection is not kept for the missing bytes once the answer is out.
    QVERIFY(c.closed_within(5000));
}

void TestServerLimits::one_account_holds_few_room_channels()
{
    ServerHarness h;
    // Eight channels are opened below, so 8 - 3 = 5 must be closed: clients 0 to 4.
    h.options.max_channels_per_user = 3;
    h.restart();
    const QString token = h.guest("甲")["token"].toString();
    std::vector<std::unique_ptr<WsClient>> clients;
    for (int i = 0; i < 8; ++i) {
        clients.push_back(std::make_unique<WsClient>());
        QVERIFY(clients.back()->open(h.ws_url(token)));
        // Waiting for each greeting before opening the next fixes the order, so it is certain
        // which channels are the oldest.
        QVERIFY(found(clients.back()->wait_for("connected")));
    }
    // Polled, since the closes reach the server's count a little later than the last greeting.
    QVERIFY(QTest::qWaitFor([&] { return h.server->connection_count() == 3; }, 5000));
    // The newest stay; the older ones were closed with a policy code.
    for (int i = 0; i < 8; ++i) {
        if (i < 5) {
            QVERIFY(QTest::qWaitFor([&] { return clients[i]->closed; }, 5000));
            QCOMPARE(clients[i]->close_code, int(QWebSocketProtocol::CloseCodePolicyViolated));
        } else {
            // A full round trip shows that the channel still works, not just that no close has
            // arrived.
            QVERIFY(clients[i]->round_trip());
        }
    }
}

void TestServerLimits::chat_and_emotes_are_rate_limited()
{
    ServerHarness h;
    // The second number is the burst, which is how many of a quick run get through. The first is
    // low enough that the 40 sends below earn no further one while they are handled.
    h.options.chat_rate = {0.5, 3};
    h.options.emote_rate = {0.5, 4};
    h.restart();
    Player a = connect_player(h, "甲");
    Player b = connect_player(h, "乙");
    const QString code = h.call("POST", "/api/rooms", {}, a.token).body["room"].toObject()["code"].toString();
    b.ws->send("join_room", {{"code", code}});
    QVERIFY(found(b.ws->wait_for("room_state")));
    // Once this returns, b is in the room and everything sent to it on joining has arrived.
    QVERIFY(b.ws->round_trip());

    struct Case {
        const char *type;
        int burst;
        QJsonObject payload;
    };
    // Of 40 chats 3 are relayed, of 40 emotes 4. The two have separate allowances, so spending the
    // first leaves the second full.
    for (const Case &c : {Case{"chat", 3, {{"text", "你好"}}}, Case{"emote", 4, {{"icon", "😀"}, {"text", "赞"}}}}) {
        a.ws->skip_all();
        b.ws->skip_all();
        // Only frames from this index on are counted for b, which keeps the two cases apart.
        const int first = b.ws->frames.size();
        for (int i = 0; i < 40; ++i)
            a.ws->send(c.type, c.payload);
        // The order matters. The answer to a comes after all 40 sends were handled, and by then
        // the relays to b are on their way; the round trip on b then makes sure they have arrived.
        QVERIFY(a.ws->round_trip());
        QVERIFY(b.ws->round_trip());
        QCOMPARE(b.ws->types_since(first).count(c.type), c.burst);
        int refused = 0;
        for (const QJsonObject &f : a.ws->frames) {
            if (f["type"] == "error" && f["payload"].toObject()["code"] == "RATE_LIMITED")
                ++refused;
        }
        // At least 37 refusals for chat and 36 for emotes: each message over the burst is
        // answered, not silently dropped.
        QVERIFY2(refused >= 40 - c.burst, qPrintable(QString::number(refused)));
        // The refusals are counted over all of a's frames, so these are cleared before the next
        // case. The cursor is an index into that list and must go back to 0 with it.
        a.ws->frames.clear();
        a.ws->cursor = 0;
        // The connection stays open and keeps working.
        QVERIFY(!a.ws->closed);
    }
}

void TestServerLimits::lone_surrogates_are_replaced_before_relaying()
{
    ServerHarness h;
    Player a = connect_player(h, "甲");
    h.call("POST", "/api/rooms", {}, a.token);
    // Creating the room over HTTP also puts a into it, so a receives its own chat back and no
    // second player is needed.
    QVERIFY(found(a.ws->wait_for("room_state")));
    struct Case {
        const char *name;
        QString sent;
        QString relayed;
    };
    const QString face = QString::fromUtf8("😀");
    const QString repl(QChar::ReplacementCharacter);
    const QList<Case> cases = {
        {"lone high", QStringLiteral("a\\ud83db"), QStringLiteral("a") + repl + QStringLiteral("b")},
        {"lone low", QStringLiteral("\\ude00x"), repl + QStringLiteral("x")},
        {"pair kept", QStringLiteral("\\ud83d\\ude00"), face},
        {"reversed pair", QStringLiteral("\\ude00\\ud83d"), repl + repl},
    };
    for (const Case &c : cases) {
        a.ws->skip_all();
        // Raw JSON escapes, so the frame itself is valid UTF-8.
        a.ws->send_raw(QStringLiteral("{\"type\":\"chat\",\"payload\":{\"text\":\"%1\"}}").arg(c.sent));
        const QJsonObject chat = a.ws->wait_for("chat");
        QVERIFY2(found(chat), c.name);
        QCOMPARE(chat["text"].toString(), c.relayed);
        // Without the pause the next case could be refused by the chat rate and would never be
        // relayed.
        QTest::qWait(1100); // one chat a second
    }
}

void TestServerLimits::full_code_space_gives_up_with_an_error()
{
    ServerHarness h;
    Player a = connect_player(h, "甲");
    Player b = connect_player(h, "乙");
    // Every draw lands on the code the first room got.
    QVERIFY(h.call("POST", "/api/rooms", {}, a.token).status == 200);
    const QString taken = h.server->rooms().room_code_of(a.id);
    // Codes start at 100000 and the source supplies the offset: for code 123456 the draw is 23456.
    const quint32 draw = taken.toUInt() - 100000;
    int draws = 0;
    // The source refers to local variables, so it must be taken out again before they go out of
    // scope, as is done at the end.
    h.server->rooms().set_code_source([&] {
        ++draws;
        return draw;
    });
    const HttpResult r = h.call("POST", "/api/rooms", {}, b.token);
    QCOMPARE(r.status, 503);
    QCOMPARE(r.body["code"].toString(), QStringLiteral("NO_ROOM_CODE"));
    QVERIFY(!r.body["message"].toString().isEmpty());
    // The exact count shows that the search is bounded and that the whole allowance is used before
    // giving up.
    QCOMPARE(draws, RoomRegistry::MAX_CODE_ATTEMPTS);
    // The failed request leaves nothing behind: no second room, and no room recorded for b.
    QCOMPARE(h.server->rooms().room_count(), 1);
    QCOMPARE(h.server->rooms().room_code_of(b.id), QString());
    // A free code again: the room is made.
    h.server->rooms().set_code_source({});
    QCOMPARE(h.call("POST", "/api/rooms", {}, b.token).status, 200);
}

void TestServerLimits::card_settings_are_capped()
{
    ServerHarness h;
    const QString token = h.guest("甲")["token"].toString();
    const QJsonObject sent{{"horseCard", false}, {"horseCardCode", "spade_A"}, {"extraSuits", 0},
                           {"specialHands", true}, {"gunBonus", true}};
    // Every key and value is short and plain, so only their number, 2000, can be the reason for
    // the refusal.
    QJsonObject huge;
    for (int i = 0; i < 2000; ++i)
        huge.insert(QStringLiteral("k%1").arg(i), i);
    struct Case {
        const char *name;
        QJsonValue config;
        int status;
    };
    // Each refused case breaks one rule only: number of keys, length of text, or a value that is a
    // record or a list.
    const QList<Case> cases = {
        {"the card rules the client sends", sent, 200},
        {"many keys", huge, 400},
        {"long text", QJsonObject{{"mode", QString(5000, QLatin1Char('x'))}}, 400},
        {"nested record", QJsonObject{{"deep", QJsonObject{{"a", 1}}}}, 400},
        {"list value", QJsonObject{{"list", QJsonArray{1, 2, 3}}}, 400},
    };
    for (const Case &c : cases) {
        const HttpResult r = h.call("POST", "/api/rooms", {{"gameType", "shisanshui"}, {"pokerConfig", c.config}}, token);
        QVERIFY2(r.status == c.status, c.name);
        // Accepted settings come back unchanged, with booleans, numbers and text keeping their
        // types.
        if (c.status == 200)
            QCOMPARE(r.body["room"].toObject()["settings"].toObject()["pokerConfig"].toObject(), sent);
    }
}

void TestServerLimits::sign_in_attempts_are_rate_limited_data()
{
    // The limit column picks which option the test tightens; the others keep their defaults, so a
    // 429 points to one limit.
    QTest::addColumn<QString>("limit"); // which limit is tight
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("names"); // user name of each attempt, in order
    QTest::addColumn<QList<int>>("statuses");
    const QStringList same{"alice_1", "alice_1", "alice_1", "alice_1"};
    // Four different names, so only the shared address can cause the refusal. The accounts do not
    // exist, which makes the ordinary answer 401.
    QTest::newRow("logins per address")
        << "address" << "/api/auth/login" << QStringList{"alice_1", "bob_22", "carol_3", "dave_44"}
        << QList<int>{401, 401, 401, 429};
    // The limit here is 2. ALICE_1 is the third try for the same name because letter case is
    // ignored, and bob_22 afterwards shows that other names are not affected.
    QTest::newRow("logins per name") << "name" << "/api/auth/login" << QStringList{"alice_1", "alice_1", "ALICE_1", "bob_22"}
                                     << QList<int>{401, 401, 429, 401};
    QTest::newRow("registers per address") << "address" << "/api/auth/register"
                                           << QStringList{"new_one", "new_two", "new_three", "new_four"}
                                           << QList<int>{200, 200, 200, 429};
    QTest::newRow("guests per address") << "guest" << "/api/auth/guest" << QStringList{"", "", "", ""}
                                        << QList<int>{200, 200, 200, 429};
}

void TestServerLimits::sign_in_attempts_are_rate_limited()
{
    QFETCH(QString, limit);
    QFETCH(QString, path);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, statuses);
    ServerHarness h;
    // At 0.001 a second one more attempt takes 1000 seconds to come back, so none returns during
    // the test.
    const RateLimit tight{0.001, limit == "name" ? 2 : 3};
    if (limit == "address")
        h.options.auth_per_address = tight;
    else if (limit == "name")
        h.options.auth_per_name = tight;
    else
        h.options.guests_per_address = tight;
    h.restart();
    for (int i = 0; i < names.size(); ++i) {
        QNetworkRequest req(h.url(path));
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        const QJsonObject body{{"username", names[i]}, {"password", "secret123"}};
        // Sent through the network manager directly because the reply's Retry-After header is
        // needed below.
        QNetworkReply *reply = h.nam.post(req, QJsonDocument(body).toJson());
        QVERIFY(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        // Statuses are matched by position, so refusing one attempt too early or too late fails
        // with its index shown.
        QVERIFY2(status == statuses[i], qPrintable(QStringLiteral("attempt %1: %2").arg(i).arg(status)));
        if (status == 429) {
            QCOMPARE(answer["code"].toString(), QStringLiteral("TOO_MANY_REQUESTS"));
            QVERIFY(!answer["message"].toString().isEmpty());
            // A missing or unreadable header converts to 0 and so fails too.
            QVERIFY(reply->rawHeader("Retry-After").toInt() >= 1);
        } else {
            QVERIFY(reply->rawHeader("Retry-After").isEmpty());
        }
        // The caller owns the reply and has to release it.
        reply->deleteLater();
    }
}

void TestServerLimits::server_answers_while_passwords_are_hashed()
{
    ServerHarness h;
    h.pbkdf2_iterations = 150000; // a real cost per hash
    // With two threads for 16 logins most have to queue, which keeps the hashing going while the
    // other calls are timed.
    h.options.hash_threads = 2;
    // Well above the 16 logins, so none of them is turned away for lack of room.
    h.options.max_hashes_in_flight = 64;
    h.restart();
    QCOMPARE(h.call("POST", "/api/auth/register", {{"username", "player_one"}, {"password", "secret123"}}).status, 200);
    Player watcher = connect_player(h, "旁观");

    // Many logins at once, each on its own connection.
    constexpr int kLogins = 16;
    const QByteArray body = R"({"username":"player_one","password":"secret123"})";
    const QByteArray request = "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                               "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    std::vector<std::unique_ptr<RawClient>> logins;
    for (int i = 0; i < kLogins; ++i) {
        // Raw clients are used because QNetworkAccessManager opens only a few connections to one
        // host at a time and would hold some logins back.
        logins.push_back(std::make_unique<RawClient>(h.port));
        QVERIFY(logins.back()->connected());
        logins.back()->socket.write(request);
    }
    // Counts the logins that have received a status, whatever it is.
    const auto answered = [&] {
        return int(std::count_if(logins.begin(), logins.end(), [](auto &c) { return c->status() != 0; }));
    };
    // While they are worked on, health and the room channel answer at once.
    QTest::qWait(50);
    QElapsedTimer t;
    t.start();
    QCOMPARE(h.call("GET", "/api/health").status, 200);
    const qint64 health_ms = t.elapsed();
    QVERIFY(watcher.ws->round_trip());
    // Under 8 of the 16 may be finished by now. Otherwise the hashing would be mostly over, and
    // the quick health answer would prove nothing.
    QVERIFY2(answered() < kLogins / 2, qPrintable(QString::number(answered())));
    QVERIFY2(health_ms < 1000, qPrintable(QString::number(health_ms)));
    // A client that leaves before its answer does no harm.
    logins.back()->socket.abort();
    // The aborted client never gets a status, so 15 answers are all there can be.
    QVERIFY(QTest::qWaitFor([&] { return answered() == kLogins - 1; }, 60000));
    // Stops before the last client, which is the aborted one.
    for (int i = 0; i + 1 < kLogins; ++i) {
        QCOMPARE(logins[i]->status(), 200);
        QVERIFY(logins[i]->received.contains("\"token\""));
    }
    QCOMPARE(h.call("GET", "/api/health").status, 200);
}

// The moc output is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(TestServerLimits)
#include "test_server_limits.moc"
