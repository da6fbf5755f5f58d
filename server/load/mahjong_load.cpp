// Load driver for the local game server: starts mahjong_server on a free
// loopback port (or uses --server), opens N rooms of four scripted clients,
// plays every match to its end and reports rounds per second, the largest
// latency from an action to the next game_state, and errors.
//
//   mahjong_load [--rooms 50] [--rounds 4] [--timeout 600] [--server http://127.0.0.1:PORT]
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include "scripted_client.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
// One instance is shared by all seats through a plain pointer. No lock is needed, because every
// socket delivers its frames on the main thread, while `wait_until` runs the event loop.
struct Stats {
    qint64 actions = 0;
    qint64 game_states = 0;
    qint64 rounds = 0;
    qint64 errors = 0;
    qint64 disconnects = 0;
    qint64 max_latency_ms = 0;
    qint64 largest_frame = 0;
    // Every sample is kept, since the percentiles need the whole sorted list.
    std::vector<qint64> latencies;
    int matches_done = 0;
};

// One scripted person of a room, with the figures it adds to.
class LoadSeat : public QObject {
public:
    // The host flag marks one seat per room. Only that seat counts rounds and matches, so a room
    // adds one to each figure and not four.
    LoadSeat(Stats *stats, bool host) : _stats(stats), _host(host)
    {
        connect(&ws, &QWebSocket::textMessageReceived, this, &LoadSeat::on_text);
        // A closed socket counts as unexpected only while the seat is unfinished, which is why
        // `main` sets the flag before it closes them.
        connect(&ws, &QWebSocket::disconnected, this, [this] {
            if (!finished)
                ++_stats->disconnects;
        });
    }
    void send(const QString &type, const QJsonObject &payload = {})
    {
        ws.sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonObject{{"type", type}, {"payload", payload}}).toJson(QJsonDocument::Compact)));
    }

    QWebSocket ws;
    bool connected = false;
    bool finished = false;
    QString room_status;

private:
    // Each frame passes through three steps in this order: figures, then state, then play. The
    // state must be current before the last step asks whether a move is due.
    void on_text(const QString &text)
    {
        // Measured in UTF-8 bytes, not in QString units: 压测 is two units but six bytes.
        _stats->largest_frame = std::max<qint64>(_stats->largest_frame, text.toUtf8().size());
        const QJsonObject f = QJsonDocument::fromJson(text.toUtf8()).object();
        const QString type = f["type"].toString();
        const QJsonObject p = f["payload"].toObject();
        if (type == "game_state") {
            ++_stats->game_states;
            // The timer runs only from the seat's own action to the next game_state it receives,
            // whoever's move caused that one. Invalidating it keeps later states from being
            // measured against the same action.
            if (_sent.isValid()) {
                const qint64 ms = _sent.elapsed();
                _stats->latencies.push_back(ms);
                _stats->max_latency_ms = std::max(_stats->max_latency_ms, ms);
                _sent.invalidate();
            }
        }
        // A frame the player takes skips the branches below, but the check for a due move still
        // follows.
        if (_play.take(type, p)) {
            // the player's own
        } else if (type == "connected") {
            connected = true;
        } else if (type == "error") {
            ++_stats->errors;
            std::fprintf(stderr, "error frame: %s %s\n", qPrintable(p["code"].toString()),
                         qPrintable(p["message"].toString()));
        } else if (type == "round_settled") {
            // Every seat asks for the next round, but the host alone counts the settled one.
            if (_host)
                ++_stats->rounds;
            send("next_round");
        } else if (type == "room_state") {
            const QString before = room_status;
            room_status = p["status"].toString();
            // The change from playing back to waiting marks the end of the match. The waiting
            // state before the match does not count, because the status before it was not
            // "playing".
            if (before == "playing" && room_status == "waiting" && !finished) {
                finished = true;
                if (_host)
                    ++_stats->matches_done;
            }
        }
        if (_play.due() && !finished) {
            const auto frames = _play.act();
            for (const auto &[frame_type, payload] : frames)
                send(frame_type, payload);
            // Several frames sent together count as one action, timed from the moment the last was
            // handed to the socket.
            if (!frames.isEmpty()) {
                _sent.start();
                ++_stats->actions;
            }
        }
    }

    Stats *_stats;
    bool _host;
    ScriptedPlayer _play;
    QElapsedTimer _sent;
};

QJsonObject http(QNetworkAccessManager &nam, const QUrl &base, const QByteArray &method, const QString &path,
                 const QJsonObject &body, const QString &token)
{
    return call_api(nam, base.resolved(QUrl(path)), method, body, token, {}, 12000).body;
}

// Frames arrive and moves are made only while this loop runs, because it is what processes the Qt
// events. The condition is checked before the time, so one that already holds succeeds at once.
bool wait_until(const std::function<bool()> &done, int timeout_ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeout_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}
} // namespace

// Returns 2 when the server cannot be started or does not answer, 1 when clients fail to connect,
// matches stay unfinished or errors were counted, and 0 otherwise.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption rooms_opt("rooms", "Rooms of four scripted clients.", "n", "50");
    const QCommandLineOption rounds_opt("rounds", "Rounds per match (4, 8 or 16).", "n", "4");
    const QCommandLineOption timeout_opt("timeout", "Seconds before giving up.", "s", "600");
    const QCommandLineOption server_opt("server", "Use this running server instead of starting one.", "url");
    parser.addOptions({rooms_opt, rounds_opt, timeout_opt, server_opt});
    parser.process(app);
    // Text that is not a number converts to 0, which the lower limit turns into one room.
    const int room_count = std::max(1, parser.value(rooms_opt).toInt());
    const int rounds = parser.value(rounds_opt).toInt();
    const int timeout_s = std::max(10, parser.value(timeout_opt).toInt());

    // Declared before the process, so it is destroyed after it and the directory outlives the
    // server using it.
    QTemporaryDir data;
    QProcess server;
    QUrl base(parser.value(server_opt));
    if (!parser.isSet(server_opt)) {
        // Listening on port 0 lets the system pick a free port; the probe is closed again so that
        // the server can bind it.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        const QString bin = QDir(QCoreApplication::applicationDirPath()).filePath("mahjong_server");
        server.setStandardErrorFile(QProcess::nullDevice());
        server.setStandardOutputFile(QProcess::nullDevice());
        server.start(bin, {"--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--data", data.path()});
        if (!server.waitForStarted(5000)) {
            std::fprintf(stderr, "cannot start %s\n", qPrintable(bin));
            return 2;
        }
        base = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    }
    QNetworkAccessManager nam;
    // A started process may not be listening yet, so the health request is repeated until it
    // answers ok or ten seconds have passed.
    if (!wait_until([&] { return http(nam, base, "GET", "api/health", {}, {})["ok"].toBool(); }, 10000)) {
        std::fprintf(stderr, "server does not answer\n");
        return 2;
    }

    Stats stats;
    std::vector<std::unique_ptr<LoadSeat>> seats;
    std::vector<QString> tokens;
    // Room r owns the indices r * 4 to r * 4 + 3, with its host first: i = 4 is the host of room
    // 1, and 5 to 7 are its guests. The loops below depend on this layout.
    for (int i = 0; i < room_count * 4; ++i) {
        const QJsonObject g = http(nam, base, "POST", "api/auth/guest", {{"displayName", QStringLiteral("压测%1").arg(i)}}, {});
        tokens.push_back(g["token"].toString());
        auto seat = std::make_unique<LoadSeat>(&stats, i % 4 == 0);
        QUrl ws(base);
        ws.setScheme("ws");
        ws.setPath("/ws");
        QUrlQuery q;
        // Encoded beforehand because QUrlQuery leaves a plus sign as it is, and a server may read
        // that as a space.
        q.addQueryItem("token", QString::fromLatin1(QUrl::toPercentEncoding(tokens.back())));
        ws.setQuery(q);
        seat->ws.open(ws);
        seats.push_back(std::move(seat));
    }
    // Waits for the server's own "connected" frame, which is more than an open socket.
    if (!wait_until([&] { return std::all_of(seats.begin(), seats.end(), [](auto &s) { return s->connected; }); },
                    30000)) {
        std::fprintf(stderr, "not every client connected\n");
        return 1;
    }
    // Rooms: the host creates, three join and get ready.
    std::vector<QString> codes;
    for (int r = 0; r < room_count; ++r) {
        const QJsonObject room = http(nam, base, "POST", "api/rooms",
                                      {{"totalRounds", rounds}, {"turnTimerPreset", "unlimited"}}, tokens[r * 4])["room"]
                                     .toObject();
        codes.push_back(room["code"].toString());
        // Both messages use the same socket, so the join arrives before the ready.
        for (int k = 1; k < 4; ++k) {
            seats[r * 4 + k]->send("join_room", {{"code", codes.back()}});
            seats[r * 4 + k]->send("set_ready", {{"ready", true}});
        }
    }
    // The condition never holds, so this just runs the event loop for 1.5 seconds, and the result
    // is ignored on purpose.
    wait_until([] { return false; }, 1500); // let the joins land
    // Started only now, so that logging in and joining do not lower the rounds per second.
    QElapsedTimer clock;
    clock.start();
    for (int r = 0; r < room_count; ++r)
        seats[r * 4]->send("start_match");
    // Running out of time does not end the program here: the figures so far are still printed, and
    // `done` decides the exit code.
    const bool done = wait_until([&] { return stats.matches_done >= room_count; }, timeout_s * 1000);
    const double secs = clock.elapsed() / 1000.0;

    std::vector<qint64> lat = stats.latencies;
    std::sort(lat.begin(), lat.end());
    // Picks a sample by position in the sorted list: with 200 samples, 0.5 gives index 100 and
    // 0.99 gives 198. The limit keeps the index inside the list, and an empty list gives 0.
    const auto pct = [&](double p) { return lat.empty() ? 0 : lat[std::min(lat.size() - 1, size_t(p * lat.size()))]; };
    std::printf("rooms %d  clients %d  matches finished %d/%d  rounds %lld  in %.1f s\n", room_count,
                room_count * 4, stats.matches_done, room_count, static_cast<long long>(stats.rounds), secs);
    std::printf("rounds per second %.2f  actions %lld  game_state frames %lld\n", stats.rounds / std::max(0.001, secs),
                static_cast<long long>(stats.actions), static_cast<long long>(stats.game_states));
    std::printf("action -> next game_state latency: p50 %lld ms  p99 %lld ms  max %lld ms\n",
                static_cast<long long>(pct(0.5)), static_cast<long long>(pct(0.99)),
                static_cast<long long>(stats.max_latency_ms));
    std::printf("largest frame %lld bytes\n", static_cast<long long>(stats.largest_frame));
    std::printf("error frames %lld  unexpected disconnects %lld\n", static_cast<long long>(stats.errors),
                static_cast<long long>(stats.disconnects));
    // The flag goes first, because the exit code below still reads the disconnect count and these
    // closings must not add to it.
    for (auto &s : seats) {
        s->finished = true;
        s->ws.close();
    }
    // With --server no process was started, so the state is NotRunning and the server in use is
    // left alone.
    if (server.state() != QProcess::NotRunning) {
        server.terminate();
        server.waitForFinished(5000);
    }
    return done && stats.errors == 0 && stats.disconnects == 0 ? 0 : 1;
}
