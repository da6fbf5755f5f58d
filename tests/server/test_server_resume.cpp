// A running match survives the server process being killed: the real
// server binary is killed with SIGKILL mid-round and started again on the
// same data, the four players reconnect and find the same round where it
// was, and they finish it with every view checked. The views an update
// sends are the whole table view of each seat. Waiting rooms nobody comes
// back to are removed, also after a restart.
#include "server_harness.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTcpServer>

namespace {
class ServerProcess {
public:
    ServerProcess(const QString &data, quint16 port) : _data(data), _port(port) {}
    ~ServerProcess() { stop(); }
    bool start()
    {
        _proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _proc.setStandardOutputFile(QProcess::nullDevice());
        _proc.start(QCoreApplication::applicationDirPath() + QStringLiteral("/mahjong_server"),
                    {"--listen", QStringLiteral("127.0.0.1:%1").arg(_port), "--data", _data});
        if (!_proc.waitForStarted(5000))
            return false;
        QNetworkAccessManager nam;
        return QTest::qWaitFor(
            [&] { return call_api(nam, url("/api/health"), "GET", {}, {}, {}, 1000).status == 200; }, 15000);
    }
    void kill()
    {
        _proc.kill(); // SIGKILL: nothing is flushed or closed
        _proc.waitForFinished(5000);
    }
    void stop()
    {
        if (_proc.state() != QProcess::NotRunning) {
            _proc.terminate();
            if (!_proc.waitForFinished(5000))
                kill();
        }
    }
    QUrl url(const QString &path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(_port).arg(path)); }
    QUrl ws_url(const QString &token) const
    {
        QUrl u(QStringLiteral("ws://127.0.0.1:%1/ws").arg(_port));
        u.setQuery(QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(token)));
        return u;
    }

private:
    QString _data;
    quint16 _port;
    QProcess _proc;
};

quint16 free_port()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QSet<int> tile_ids(const QJsonArray &tiles)
{
    QSet<int> out;
    for (const QJsonValue &t : tiles)
        out.insert(t.toObject()["id"].toInt());
    return out;
}

// The four people of a room, each with a scripted player, and every view
// they get checked as it comes: no refused action, no other seat's drawn
// tile, no other seat's concealed tile anywhere in a view.
struct Table {
    std::array<QString, 4> tokens;
    std::array<std::unique_ptr<WsClient>, 4> ws;
    std::array<ScriptedPlayer, 4> players;
    std::array<int, 4> read{};
    int actions = 0;
    int actions_this_round = 0;
    int round_number = -1;
    int refused = 0;
    int leaks = 0;
    int settled_round = -1;
    QString room_status;

    template <typename Server>
    void connect_all(const Server &server)
    {
        for (int s = 0; s < 4; ++s) {
            ws[s] = std::make_unique<WsClient>();
            QVERIFY(ws[s]->open(server.ws_url(tokens[s])));
            read[s] = 0;
            players[s] = ScriptedPlayer();
        }
    }

    // Handles every frame in; answers views when `act` is set.
    void pump(bool act)
    {
        for (int s = 0; s < 4; ++s) {
            while (read[s] < ws[s]->frames.size()) {
                const QJsonObject f = ws[s]->frames[read[s]++];
                const QString type = f["type"].toString();
                const QJsonObject p = f["payload"].toObject();
                if (type == "error") {
                    ++refused;
                    qWarning() << "error frame" << p;
                } else if (type == "round_settled") {
                    // A round may end early (a win from the deal): play on.
                    settled_round = p["roundNumber"].toInt();
                    ws[s]->send("next_round");
                } else if (type == "room_state" && s == 0) {
                    room_status = p["status"].toString();
                } else if (type == "game_state") {
                    check_view(s, p);
                    const int n = p["view"].toObject()["roundNumber"].toInt();
                    if (n != round_number) {
                        round_number = n;
                        actions_this_round = 0;
                    }
                }
                players[s].take(type, p);
            }
            if (act && players[s].due()) {
                if (!players[s].act().isEmpty()) {
                    // act() gave the action and the ping behind it.
                    ws[s]->send(QStringLiteral("game_action"), QJsonObject{{"action", players[s].last_action}});
                    ws[s]->send(QStringLiteral("ping"), QJsonObject{{"ts", players[s].ping}});
                    ++actions;
                    ++actions_this_round;
                }
            }
        }
    }

    void check_view(int seat, const QJsonObject &p)
    {
        const QJsonObject view = p["view"].toObject();
        if (view["phase"].toString() == "ROUND_END")
            return;
        for (const QJsonValue &e : p["events"].toArray()) {
            const QJsonObject ev = e.toObject();
            if (ev["seat"].toInt(seat) != seat && (ev["type"] == "DRAW" || ev["type"] == "FLOWER_REPLACED")) {
                const QJsonObject shown = ev[ev["type"] == "DRAW" ? "tile" : "replacement"].toObject();
                if (shown["id"].toInt(-1) >= 0)
                    ++leaks;
            }
        }
        // Another seat's hand as that seat last saw it must not be shown here.
        const QSet<int> own = tile_ids(view["hand"].toArray());
        QJsonObject rest = view;
        rest.remove("hand");
        rest.remove("goldTile"); // open to all
        const QByteArray text = QJsonDocument(rest).toJson(QJsonDocument::Compact);
        for (int other = 0; other < 4; ++other) {
            if (other == seat || !players[other].latest.contains("hand"))
                continue;
            if (players[other].latest["viewSeq"] != view["viewSeq"])
                continue;
            for (int id : tile_ids(players[other].latest["hand"].toArray())) {
                if (!own.contains(id) && text.contains("{\"id\":" + QByteArray::number(id) + ",\"kind\""))
                    ++leaks;
            }
        }
    }

    bool settle(int ms)
    {
        return QTest::qWaitFor(
            [&] {
                pump(false);
                for (int s = 0; s < 4; ++s) {
                    if (players[s].waiting)
                        return false;
                }
                return true;
            },
            ms);
    }
};
// Four guests in one room of the server, its match started.
void start_table(const ServerProcess &server, Table &t)
{
    QNetworkAccessManager nam;
    for (int s = 0; s < 4; ++s) {
        t.tokens[s] = call_api(nam, server.url("/api/auth/guest"), "POST", {{"displayName", QStringLiteral("座%1").arg(s)}})
                          .body["token"]
                          .toString();
        QVERIFY(!t.tokens[s].isEmpty());
    }
    t.connect_all(server);
    const QString code = call_api(nam, server.url("/api/rooms"), "POST", {{"turnTimerPreset", "unlimited"}}, t.tokens[0])
                             .body["room"]
                             .toObject()["code"]
                             .toString();
    QVERIFY(!code.isEmpty());
    for (int s = 1; s < 4; ++s) {
        t.ws[s]->send("join_room", {{"code", code}});
        t.ws[s]->send("set_ready", {{"ready", true}});
        QVERIFY(t.ws[s]->round_trip());
    }
    t.ws[0]->send("start_match");
}
} // namespace

class TestServerResume : public QObject {
    Q_OBJECT
private slots:
    void match_resumes_after_the_server_is_killed();
    void views_shown_before_a_kill_are_kept();
    void unresumable_match_is_ended_and_its_people_told();
    void views_sent_are_the_whole_table_view();
    void orphan_waiting_rooms_expire_also_after_a_restart();
};

void TestServerResume::match_resumes_after_the_server_is_killed()
{
    QTemporaryDir data;
    const quint16 port = free_port();
    auto server = std::make_unique<ServerProcess>(data.path(), port);
    QVERIFY(server->start());
    Table t;
    start_table(*server, t);
    if (QTest::currentTestFailed())
        return;
    // Some moves into a round, then every answer is in (a round that ends
    // early is followed by the next).
    bool mid_round = false;
    for (int tries = 0; tries < 10 && !mid_round; ++tries) {
        const bool moved = QTest::qWaitFor(
            [&] {
                t.pump(true);
                return t.actions_this_round >= 8;
            },
            60000);
        QVERIFY2(moved, qPrintable(QStringLiteral("actions %1, seat 0 sees phase %2 turn %3")
                                       .arg(t.actions)
                                       .arg(t.players[0].latest["phase"].toString())
                                       .arg(t.players[0].latest["currentTurnSeat"].toInt())));
        QVERIFY(t.settle(10000));
        for (int s = 0; s < 4; ++s)
            QVERIFY(t.ws[s]->round_trip());
        t.pump(false);
        mid_round = t.players[0].latest["phase"].toString() != "ROUND_END" && t.actions_this_round >= 8;
    }
    QVERIFY(mid_round);
    const int round = t.players[0].latest["roundNumber"].toInt();
    std::array<QJsonObject, 4> before;
    for (int s = 0; s < 4; ++s)
        before[s] = t.players[s].latest;

    server->kill();
    server = std::make_unique<ServerProcess>(data.path(), port);
    QVERIFY(server->start());
    t.connect_all(*server);
    // Each seat is back at the same table: same round, same tiles, same turn.
    for (int s = 0; s < 4; ++s) {
        QVERIFY(found(t.ws[s]->wait_for("game_state", 10000)));
        t.pump(false);
        const QJsonObject now = t.players[s].latest;
        QCOMPARE(now["roundId"], before[s]["roundId"]);
        QCOMPARE(now["hand"], before[s]["hand"]);
        QCOMPARE(now["currentTurnSeat"], before[s]["currentTurnSeat"]);
        QCOMPARE(now["availableActions"], before[s]["availableActions"]);
        QCOMPARE(now["phase"], before[s]["phase"]);
        for (int i = 0; i < 4; ++i) {
            QJsonObject a = now["seats"].toArray()[i].toObject();
            QJsonObject b = before[s]["seats"].toArray()[i].toObject();
            a.remove("connected");
            b.remove("connected");
            QCOMPARE(a, b);
        }
    }
    QCOMPARE(t.room_status, QStringLiteral("playing"));
    // And they finish the round.
    QVERIFY(QTest::qWaitFor(
        [&] {
            t.pump(true);
            return t.settled_round == round;
        },
        60000));
    QCOMPARE(t.refused, 0);
    QCOMPARE(t.leaks, 0);
}

void TestServerResume::views_shown_before_a_kill_are_kept()
{
    // Killed while the players are still answering: whatever a player was
    // shown had been written down, so the table comes back at least as far.
    QTemporaryDir data;
    const quint16 port = free_port();
    auto server = std::make_unique<ServerProcess>(data.path(), port);
    QVERIFY(server->start());
    Table t;
    start_table(*server, t);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QTest::qWaitFor(
        [&] {
            t.pump(true);
            return t.actions >= 30;
        },
        60000));
    server->kill();
    t.pump(false);
    std::array<QJsonObject, 4> before;
    double newest = 0;
    for (int s = 0; s < 4; ++s) {
        before[s] = t.players[s].latest;
        newest = std::max(newest, before[s]["viewSeq"].toDouble());
    }
    QVERIFY(newest > 0);

    server = std::make_unique<ServerProcess>(data.path(), port);
    QVERIFY(server->start());
    t.connect_all(*server);
    for (int s = 0; s < 4; ++s) {
        QVERIFY(found(t.ws[s]->wait_for("game_state", 10000)));
        t.pump(false);
        const QJsonObject now = t.players[s].latest;
        QVERIFY2(now["viewSeq"].toDouble() >= newest,
                 qPrintable(QStringLiteral("seat %1 back at view %2, %3 had been shown")
                                .arg(s)
                                .arg(now["viewSeq"].toDouble())
                                .arg(newest)));
    }
    QCOMPARE(t.refused, 0);
    QCOMPARE(t.leaks, 0);
}

void TestServerResume::unresumable_match_is_ended_and_its_people_told()
{
    ServerHarness h;
    Player a = connect_player(h, "甲");
    const QString code = h.call("POST", "/api/rooms", {{"turnTimerPreset", "unlimited"}}, a.token)
                             .body["room"]
                             .toObject()["code"]
                             .toString();
    a.ws->send("add_ai", {{"seat", 1}});
    a.ws->send("add_ai", {{"seat", 2}});
    a.ws->send("add_ai", {{"seat", 3}});
    a.ws->send("start_match");
    QVERIFY(found(a.ws->wait_for("game_state")));
    // A journal whose steps no longer fit the table (its seed was lost).
    h.server.reset();
    {
        AccountStore store(1000);
        QString error;
        QVERIFY(store.open(h.data.path(), &error));
        QVERIFY(store.save_match(code, QByteArray(32, 'x')));
        QVERIFY(store.append_match_step(code, 1, QJsonObject{{"kind", "round"}, {"seat", -1}}));
        QVERIFY(store.append_match_step(code, 2, QJsonObject{{"kind", "action"}, {"seat", 2},
                                                             {"action", QJsonObject{{"type", "DISCARD"}, {"tileId", 999}}}}));
    }
    h.start(QString(), h.port);
    QVERIFY(h.started);
    QVERIFY(h.server->match_of_room(code) == nullptr);
    WsClient back;
    QVERIFY(back.open(h.ws_url(a.token)));
    const QJsonObject told = back.wait_for("error");
    QCOMPARE(told["code"].toString(), QStringLiteral("MATCH_LOST"));
    QVERIFY(!told["message"].toString().isEmpty());
    const QJsonObject room = back.wait_for("room_state");
    QCOMPARE(room["status"].toString(), QStringLiteral("waiting"));
    // Told once only.
    WsClient again;
    QVERIFY(again.open(h.ws_url(a.token)));
    QVERIFY(found(again.wait_for("room_state")));
    QVERIFY(again.round_trip());
    QVERIFY(!again.types_since(0).contains("error"));
}

void TestServerResume::views_sent_are_the_whole_table_view()
{
    // Four people, so the table moves only when they do.
    ServerHarness h;
    Table t;
    for (int s = 0; s < 4; ++s)
        t.tokens[s] = h.guest(QStringLiteral("座%1").arg(s))["token"].toString();
    t.connect_all(h);
    const QString code =
        h.call("POST", "/api/rooms", {{"turnTimerPreset", "unlimited"}}, t.tokens[0]).body["room"].toObject()["code"].toString();
    for (int s = 1; s < 4; ++s) {
        t.ws[s]->send("join_room", {{"code", code}});
        t.ws[s]->send("set_ready", {{"ready", true}});
        QVERIFY(t.ws[s]->round_trip());
    }
    t.ws[0]->send("start_match");
    QVERIFY(QTest::qWaitFor([&] { return h.server->match_of_room(code) != nullptr; }, 5000));
    QVERIFY(t.ws[0]->round_trip());
    int compared = 0;
    for (int step = 0; step < 30; ++step) {
        QVERIFY(t.settle(10000));
        for (int s = 0; s < 4; ++s)
            QVERIFY(t.ws[s]->round_trip()); // a deal that follows a round is in too
        t.pump(false);
        MatchRunner *match = h.server->match_of_room(code);
        QVERIFY(match);
        for (int s = 0; s < 4; ++s) {
            QCOMPARE(t.players[s].latest, match->game_state_payload(s)["view"].toObject());
            ++compared;
        }
        t.pump(true);
    }
    QVERIFY(compared >= 40);
    QCOMPARE(t.refused, 0);
}

void TestServerResume::orphan_waiting_rooms_expire_also_after_a_restart()
{
    ServerHarness h;
    h.options.orphan_room_ms = 600;
    h.restart();
    Player stays = connect_player(h, "留");
    const QString kept = h.call("POST", "/api/rooms", {}, stays.token).body["room"].toObject()["code"].toString();
    // Rooms made over REST whose makers never open a channel.
    QStringList orphans;
    for (int i = 0; i < 3; ++i) {
        const QString token = h.guest(QStringLiteral("走%1").arg(i))["token"].toString();
        orphans << h.call("POST", "/api/rooms", {}, token).body["room"].toObject()["code"].toString();
    }
    QCOMPARE(h.server->rooms().room_count(), 4);
    QVERIFY(QTest::qWaitFor([&] { return h.server->rooms().room_count() == 1; }, 10000));
    QVERIFY(h.server->rooms().room(kept) != nullptr);
    for (const QString &code : orphans)
        QVERIFY(h.server->rooms().room(code) == nullptr);

    // After a restart nobody is connected: the room that was kept is
    // restored, then goes too unless its person comes back.
    stays.ws.reset();
    h.restart();
    QVERIFY(h.server->rooms().room(kept) != nullptr);
    QVERIFY(QTest::qWaitFor([&] { return h.server->rooms().room_count() == 0; }, 10000));
    h.restart();
    QCOMPARE(h.server->rooms().room_count(), 0);
}

QTEST_MAIN(TestServerResume)
#include "test_server_resume.moc"
