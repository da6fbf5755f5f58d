// Benchmark of the game server from outside: starts each given server
// binary on a free loopback port and plays whole matches against it with
// four network players a room, the players spread over several worker
// processes (a room's four seats share one process, so their receive times
// share a clock). Every view is checked for refused actions and for another
// seat's concealed tiles. Prints, per server and scenario, moves per second,
// action -> state p50/p90/p99 and the fan-out skew of each update across a
// room's four seats, the server's memory after repeated runs, and the ratios
// between the servers of one run.
//
//   server_bench [--server-bin PATH]... [--workers 8] [--paced-seconds 20] [--quick]
//                [--only one|many|paced]
//
// Scenarios: "instant 1 room" (full match), "instant 50 rooms" (full match,
// three times on one server for the memory figure), "paced 100 rooms"
// (players think 125-375 ms, jittered, for --paced-seconds).
#include "load/scripted_client.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {
// Microseconds since the first call in this process, from a clock that the first call starts.
// Values from two worker processes have different origins, so only differences taken within one
// process mean anything. The count begins at 0 and never goes negative, which leaves -1 free as
// the "nothing sent" mark in Seat.
qint64 now_us()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.nsecsElapsed() / 1000;
}

// Serves the event loop until done() holds. The loop sleeps until something
// arrives (a tick looks at the time now and then): the workers and the
// coordinator must not spin, they share the machine with the server.
bool wait_until(const std::function<bool()> &done, int timeout_ms)
{
    QElapsedTimer t;
    t.start();
    // WaitForMoreEvents blocks until some event arrives. Without this 5 ms tick a quiet connection
    // would keep the loop asleep, and neither done() nor the time limit would be looked at again.
    QTimer tick;
    tick.start(5);
    // The condition is tested before the clock, so one that already holds returns true even with a
    // limit of 0. A false result means only that the time ran out; some callers ignore it on
    // purpose.
    while (!done()) {
        if (t.elapsed() > timeout_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Tile ids anywhere in a JSON value: objects with an "id" and a "kind".
void collect_tile_ids(const QJsonValue &v, QSet<int> &out)
{
    if (v.isArray()) {
        for (const QJsonValue &e : v.toArray())
            collect_tile_ids(e, out);
    } else if (v.isObject()) {
        const QJsonObject o = v.toObject();
        if (o.contains(QLatin1String("kind")) && o.value(QLatin1String("id")).isDouble()) {
            const int id = o.value(QLatin1String("id")).toInt();
            // Negative ids are left out, so an entry with id -1 can never match a tile in
            // somebody's hand and count as a leak.
            if (id >= 0)
                out.insert(id);
        }
        // The walk goes on below an object that was itself taken as a tile, so tiles nested inside
        // it are found as well.
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (it.value().isObject() || it.value().isArray())
                collect_tile_ids(it.value(), out);
        }
    }
}

// ---------------------------------------------------------------- worker

struct WorkerStats {
    // One instance per worker process, shared by pointer among all its rooms and seats. Everything
    // runs from the one event loop, so the counters need no locking.
    qint64 actions = 0;
    qint64 views = 0;
    qint64 errors = 0;
    qint64 leaks = 0;
    qint64 disconnects = 0;
    int matches_done = 0;
    std::vector<qint64> latency_us;
    std::vector<qint64> skew_us;
};

// One update as the seats of a room saw it.
struct Update {
    // Indexed by seat, like the two arrays below. An entry collects until the fourth view is in,
    // because a leak shows only when what one seat was shown is set against the hands of the
    // others at the same update.
    std::array<qint64, 4> at_us{};
    std::array<QSet<int>, 4> own_hand;
    std::array<QSet<int>, 4> seen; // every other tile id the seat was shown
    int seats_in = 0;
};

class Room;

// One network player: a socket, the scripted player that picks its moves, and the timing of its
// last action. Incoming frames drive everything: on_text feeds the script and the statistics, then
// maybe_act answers if the script has something due.
class Seat : public QObject {
public:
    Seat(Room *room, int index, WorkerStats *stats) : _room(room), _index(index), _stats(stats)
    {
        connect(&ws, &QWebSocket::textMessageReceived, this, &Seat::on_text);
        connect(&ws, &QWebSocket::disconnected, this, [this] {
            // A socket that closes after the seat has finished is the normal end, so only earlier
            // closes count as drops.
            if (!finished)
                ++_stats->disconnects;
        });
    }
    void send(const QString &type, const QJsonObject &payload = {})
    {
        ws.sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonObject{{"type", type}, {"payload", payload}}).toJson(QJsonDocument::Compact)));
    }
    void on_text(const QString &text);
    void maybe_act();

    QWebSocket ws;
    QString token;
    bool connected = false;
    bool finished = false;
    bool playing = false;
    QString room_status;
    int think_min_ms = 0;
    int think_max_ms = 0;

private:
    Room *_room;
    int _index;
    WorkerStats *_stats;
    ScriptedPlayer _play;
    // Time of the last action that no view has answered yet, or -1 when none is open. The next
    // game_state at this seat closes it, and an action sent before that replaces the earlier time.
    qint64 _sent_us = -1;
    // True while a think timer is running. It keeps further frames from starting a second timer
    // for the same decision.
    bool _thinking = false;
};

// The four seats of one table and the updates not yet seen by all of them. The seats hold a plain
// pointer back to the room, so the room must stay at its address while they live; run_worker keeps
// it in a unique_ptr.
class Room {
public:
    explicit Room(WorkerStats *stats) : _stats(stats) {}
    // A view arrived at a seat; checks the room's update once all four are in.
    void view_seen(int seat, const QJsonObject &payload)
    {
        const QJsonObject view = payload.value(QLatin1String("view")).toObject();
        const QString phase = view.value(QLatin1String("phase")).toString();
        if (phase == QLatin1String("ROUND_END") || phase == QLatin1String("IDLE"))
            return; // the hands are open at the end
        // Views of the same update share the round id and sequence number. The number is written
        // without an exponent: the default format would turn both 1000000 and 1000001 into "1e+06"
        // and merge two updates.
        const QString key = view.value(QLatin1String("roundId")).toString() + QLatin1Char('#')
                            + QString::number(view.value(QLatin1String("viewSeq")).toDouble(), 'f', 0);
        Update &u = _updates[key];
        u.at_us[seat] = now_us();
        for (const QJsonValue &t : view.value(QLatin1String("hand")).toArray())
            u.own_hand[seat].insert(t.toObject().value(QLatin1String("id")).toInt());
        // The seat's own hand is taken out before the search, so that "seen" holds just the ids
        // shown to it elsewhere in the view or in the events.
        QJsonObject rest = view;
        rest.remove(QLatin1String("hand"));
        rest.remove(QLatin1String("goldTile")); // open to every seat
        collect_tile_ids(rest, u.seen[seat]);
        collect_tile_ids(payload.value(QLatin1String("events")), u.seen[seat]);
        // The own hand may show up in own events; that is no leak.
        if (++u.seats_in < 4)
            return;
        qint64 lo = u.at_us[0], hi = u.at_us[0];
        for (int s = 0; s < 4; ++s) {
            lo = std::min(lo, u.at_us[s]);
            hi = std::max(hi, u.at_us[s]);
            for (int t = 0; t < 4; ++t) {
                if (t == s)
                    continue;
                for (int id : u.own_hand[t]) {
                    // Seat s was shown a tile that lies in seat t's hand in this same update. If
                    // seat 0's events name id 17 while 17 is in seat 2's hand, that is a leak,
                    // unless seat 0 holds 17 itself.
                    if (u.seen[s].contains(id) && !u.own_hand[s].contains(id)) {
                        ++_stats->leaks;
                        // One leaked tile is enough for a pair of seats, so an update adds at most
                        // 4 x 3 = 12 to the count, however many tiles were shown.
                        break;
                    }
                }
            }
        }
        // Arrivals at 100, 130, 110 and 180 us give a skew of 80 us.
        _stats->skew_us.push_back(hi - lo);
        // This ends the life of the entry that u refers to, so it has to stay behind the last use
        // of u.
        _updates.remove(key);
    }

    std::vector<std::unique_ptr<Seat>> seats;
    QString code;

private:
    WorkerStats *_stats;
    QHash<QString, Update> _updates;
};

void Seat::on_text(const QString &text)
{
    const QJsonObject f = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = f.value(QLatin1String("type")).toString();
    const QJsonObject p = f.value(QLatin1String("payload")).toObject();
    if (type == QLatin1String("game_state")) {
        ++_stats->views;
        // Taken before view_seen, so that the leak check does not count towards the latency.
        // Parsing the frame is included.
        if (_sent_us >= 0) {
            _stats->latency_us.push_back(now_us() - _sent_us);
            _sent_us = -1;
        }
        _room->view_seen(_index, p);
    }
    // A frame the script accepts needs nothing more here, and the empty branch keeps it from the
    // handlers below. maybe_act still runs afterwards for every frame.
    if (_play.take(type, p)) {
    } else if (type == QLatin1String("connected")) {
        connected = true;
    } else if (type == QLatin1String("error")) {
        ++_stats->errors;
        std::fprintf(stderr, "error frame: %s %s\n", qPrintable(p.value(QLatin1String("code")).toString()),
                     qPrintable(p.value(QLatin1String("message")).toString()));
    } else if (type == QLatin1String("round_settled")) {
        send(QStringLiteral("next_round"));
    } else if (type == QLatin1String("room_state")) {
        const QString before = room_status;
        room_status = p.value(QLatin1String("status")).toString();
        // A match is over when the room goes from playing back to waiting. Waiting alone proves
        // nothing, since it may also be reported before the start. Every seat marks itself
        // finished, but only seat 0 counts the match, so a room adds one and not four.
        if (before == QLatin1String("playing") && room_status == QLatin1String("waiting") && !finished) {
            finished = true;
            if (_index == 0)
                ++_stats->matches_done;
        }
    }
    maybe_act();
}

// Called after every frame, so it must be cheap to refuse. It acts at once in instant mode and
// otherwise after a random pause, with at most one pause running per seat.
void Seat::maybe_act()
{
    if (!playing || finished || _thinking || !_play.due())
        return;
    const auto act = [this] {
        _thinking = false;
        // Checked again because the pause lets other frames in: the match may have ended or the
        // decision may have passed to someone else by the time the timer fires.
        if (!playing || finished || !_play.due())
            return;
        const auto frames = _play.act();
        for (const auto &[frame_type, payload] : frames)
            send(frame_type, payload);
        // An answer made of several frames counts as one action, timed from its last frame. An
        // empty answer changes neither the count nor the clock.
        if (!frames.isEmpty()) {
            _sent_us = now_us();
            ++_stats->actions;
        }
    };
    if (think_max_ms <= 0)
        return act();
    // A view for this seat that offers nothing needs no thought.
    if (ScriptedPlayer::action_for(_play.latest).isEmpty())
        return act();
    _thinking = true;
    // The upper bound of bounded() is exclusive, hence the + 1: 125 and 375 give pauses from 125
    // to 375 ms. Passing this as the context drops the timer if the seat is destroyed first.
    QTimer::singleShot(int(QRandomGenerator::global()->bounded(think_min_ms, think_max_ms + 1)), this, act);
}

// Body of a worker process. It sets up its players, prints READY, waits for input on stdin, plays,
// and prints one RESULT line; the coordinator reads these words from its stdout. Returns 2 when
// the set-up fails or no go arrives.
int run_worker(const QUrl &base, int rooms, bool paced, int seconds, int rounds)
{
    QNetworkAccessManager nam;
    // Declared before the rooms so that it outlives them: their seats write to it through a
    // pointer until they are destroyed.
    WorkerStats stats;
    std::vector<std::unique_ptr<Room>> all;
    const auto http = [&](const QByteArray &method, const QString &path, const QJsonObject &body,
                          const QString &token) {
        return call_api(nam, base.resolved(QUrl(path)), method, body, token, {}, 20000).body;
    };
    for (int r = 0; r < rooms; ++r) {
        auto room = std::make_unique<Room>(&stats);
        for (int k = 0; k < 4; ++k) {
            auto seat = std::make_unique<Seat>(room.get(), k, &stats);
            seat->token = http("POST", "api/auth/guest", {{"displayName", QStringLiteral("测%1").arg(k)}}, {})
                              .value(QLatin1String("token"))
                              .toString();
            if (seat->token.isEmpty()) {
                std::fprintf(stderr, "worker: no guest token\n");
                return 2;
            }
            if (paced) {
                seat->think_min_ms = 125;
                seat->think_max_ms = 375;
            }
            QUrl ws(base);
            ws.setScheme("ws");
            ws.setPath("/ws");
            QUrlQuery q;
            // The token is encoded by hand because QUrlQuery passes a "+" through unchanged, and a
            // server may read that as a space. "a+b" goes out as "a%2Bb".
            q.addQueryItem("token", QString::fromLatin1(QUrl::toPercentEncoding(seat->token)));
            ws.setQuery(q);
            seat->ws.open(ws);
            room->seats.push_back(std::move(seat));
        }
        all.push_back(std::move(room));
    }
    // Stops at the first seat for which f gives false. It serves both as a test of all seats and,
    // with an f that returns true, as a plain loop over them.
    const auto every_seat = [&](const std::function<bool(Seat &)> &f) {
        for (auto &room : all)
            for (auto &s : room->seats)
                if (!f(*s))
                    return false;
        return true;
    };
    // Waits for the server's own "connected" frame, not just for the socket to open. The sockets
    // opened above make progress while this serves the event loop.
    if (!wait_until([&] { return every_seat([](Seat &s) { return s.connected; }); }, 60000)) {
        std::fprintf(stderr, "worker: not every seat connected\n");
        return 2;
    }
    for (auto &room : all) {
        room->code = http("POST", "api/rooms", {{"totalRounds", rounds}, {"turnTimerPreset", "unlimited"}},
                          room->seats[0]->token)
                         .value(QLatin1String("room"))
                         .toObject()
                         .value(QLatin1String("code"))
                         .toString();
        for (int k = 1; k < 4; ++k) {
            // Both frames go out on one socket, which keeps their order, so the seat is in the
            // room before it reports ready.
            room->seats[k]->send("join_room", {{"code", room->code}});
            room->seats[k]->send("set_ready", {{"ready", true}});
        }
    }
    wait_until([] { return false; }, 1000); // let the joins land
    std::printf("READY\n");
    // Stdout is a pipe here and therefore buffered; without the flush the coordinator would not
    // see the line and would wait until its limit.
    std::fflush(stdout);

    // Waits for the coordinator's go, keeping the connections served.
    bool go = false;
    QSocketNotifier in(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&in, &QSocketNotifier::activated, [&] {
        char buf[16];
        // Reading takes the bytes out of the pipe, which would otherwise keep the notifier firing.
        // What was written does not matter.
        if (::read(STDIN_FILENO, buf, sizeof buf) >= 0)
            go = true;
    });
    if (!wait_until([&] { return go; }, 600000))
        return 2;
    // Pings keep the connections from going stale on long paced runs.
    QTimer keepalive;
    QObject::connect(&keepalive, &QTimer::timeout, [&] {
        every_seat([](Seat &s) {
            s.send("ping", {{"ts", 1}});
            return true;
        });
    });
    keepalive.start(15000);
    QElapsedTimer play;
    play.start();
    for (auto &room : all) {
        // maybe_act does nothing while playing is false, so the whole room is switched on before
        // its match is started.
        for (auto &s : room->seats)
            s->playing = true;
        room->seats[0]->send("start_match");
    }
    // A paced run of 20 s gets 20000 ms; with 0 the matches are played to the end, capped at 900
    // s. Running into the limit is no error: whatever was measured so far is reported.
    const int limit_ms = seconds > 0 ? seconds * 1000 : 900000;
    wait_until([&] { return stats.matches_done >= rooms; }, limit_ms);
    const double elapsed = play.elapsed() / 1000.0;
    every_seat([](Seat &s) {
        // Set before the close, or the disconnect handler would count this orderly end as a drop.
        s.finished = true;
        s.ws.close();
        return true;
    });

    QJsonObject out;
    out["actions"] = double(stats.actions);
    out["views"] = double(stats.views);
    out["errors"] = double(stats.errors);
    out["leaks"] = double(stats.leaks);
    out["disconnects"] = double(stats.disconnects);
    out["matches"] = stats.matches_done;
    out["seconds"] = elapsed;
    QJsonArray lat, skew;
    for (qint64 v : stats.latency_us)
        lat.append(double(v));
    for (qint64 v : stats.skew_us)
        skew.append(double(v));
    out["latency_us"] = lat;
    out["skew_us"] = skew;
    // The compact form has no line breaks. The coordinator depends on that: it takes the result as
    // complete at the first newline.
    std::printf("RESULT %s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    return 0;
}

// ---------------------------------------------------------------- coordinator

struct Figures {
    double moves_per_s = 0;
    double cpu_us_per_move = 0; // server CPU time per move
    double p50_ms = 0, p90_ms = 0, p99_ms = 0;
    double skew_p50_ms = 0, skew_p99_ms = 0;
    qint64 moves = 0, errors = 0, leaks = 0, disconnects = 0;
    int lost_workers = 0; // workers that gave no result
    int matches = 0, rooms = 0;
};

// Takes microseconds, gives milliseconds, and sorts its own copy. The rank is cut down to a whole
// index: for 1000, 2000, 3000 and 4000 us, p = 0.5 picks index 2, so 3.0 ms, and p = 0.99 picks
// index 3, so 4.0 ms. No samples give 0.
double pct_ms(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * v.size()))] / 1000.0;
}

class ServerProcess {
public:
    bool start(const QString &bin)
    {
        // Listening on port 0 makes the system choose a free port. The probe is closed again
        // because the server has to bind that port itself.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
        probe.close();
        QProcess help;
        help.start(bin, {"--help"});
        help.waitForFinished(5000);
        QStringList args{"--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--data", data.path()};
        // The switch is passed only to a binary whose help text names it, so servers that do not
        // know it can still be compared.
        if (help.readAllStandardOutput().contains("bench-limits"))
            args << "--bench-limits";
        proc.setStandardOutputFile(QProcess::nullDevice());
        proc.setStandardErrorFile(QProcess::nullDevice());
        proc.start(bin, args);
        if (!proc.waitForStarted(5000))
            return false;
        QNetworkAccessManager nam;
        // A started process need not be listening yet, so the health address is asked repeatedly,
        // for up to 15 s, until it answers 200.
        return wait_until(
            [&] { return call_api(nam, url().resolved(QUrl("api/health")), "GET", {}, {}, {}, 2000).status == 200; },
            15000);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)); }
    // CPU time the server process has used so far, user and system.
    double cpu_seconds() const
    {
        QFile f(QStringLiteral("/proc/%1/stat").arg(proc.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray text = f.readAll();
        // The process name in parentheses may itself contain spaces or brackets, so splitting
        // starts after the last ")". The first piece is then field 3, which puts fields 14 and 15
        // at indexes 11 and 12.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // utime and stime are fields 14 and 15 of the whole line.
        return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
    }
    double rss_mb() const
    {
        QFile f(QStringLiteral("/proc/%1/status").arg(proc.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : f.readAll().split('\n')) {
            // The kernel gives this value in kB: "VmRSS: 20480 kB" becomes 20.0.
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
        return 0;
    }
    ~ServerProcess()
    {
        // Asks the server to stop and kills it after 5 s. The waiting is done here because the
        // members go after this body: the process should be gone before its data directory is
        // removed.
        if (proc.state() != QProcess::NotRunning) {
            proc.terminate();
            if (!proc.waitForFinished(5000))
                proc.kill();
            proc.waitForFinished(2000);
        }
    }
    QTemporaryDir data;
    QProcess proc;
    quint16 port = 0;
};


Figures run_scenario(const ServerProcess &server, int rooms, int workers, bool paced, int seconds)
{
    // Never more workers than rooms, so that none is started with nothing to play.
    workers = std::max(1, std::min(workers, rooms));
    std::vector<std::unique_ptr<QProcess>> procs;
    const QString self = QCoreApplication::applicationFilePath();
    for (int w = 0; w < workers; ++w) {
        // The first workers take one room more until the remainder is used up: 50 rooms on 8
        // workers make two with 7 and six with 6.
        const int share = rooms / workers + (w < rooms % workers ? 1 : 0);
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->setStandardErrorFile(QProcess::nullDevice());
        p->start(self, {"--worker", "--url", server.url().toString(), "--rooms", QString::number(share), "--mode",
                        paced ? "paced" : "instant", "--seconds", QString::number(paced ? seconds : 0)});
        procs.push_back(std::move(p));
    }
    std::vector<QByteArray> out(procs.size());
    // Workers whose output holds the whole line that begins with `word` (a
    // result line is long: it may arrive in parts).
    const auto lines_with = [&](const char *word) {
        int n = 0;
        for (size_t i = 0; i < procs.size(); ++i) {
            // Each call also moves new output into out, which is never cleared. That is why the
            // results can be read from out once the waiting is over.
            out[i] += procs[i]->readAllStandardOutput();
            const qsizetype at = out[i].indexOf(word);
            n += at >= 0 && out[i].indexOf('\n', at) >= 0 ? 1 : 0;
        }
        return n;
    };
    Figures f;
    f.rooms = rooms;
    if (!wait_until([&] { return lines_with("READY") == int(procs.size()); }, 180000)) {
        std::fprintf(stderr, "workers did not get ready\n");
        return f;
    }
    // The server's CPU time from here on is the moves' (and the rooms'
    // handshakes before their first move), not the setting up of players.
    const double cpu_before = server.cpu_seconds();
    for (auto &p : procs)
        p->write("go\n");
    wait_until([&] { return lines_with("RESULT") == int(procs.size()); }, (paced ? seconds + 60 : 900) * 1000);
    const double cpu_used = server.cpu_seconds() - cpu_before;
    std::vector<double> lat, skew;
    double longest = 0;
    for (const QByteArray &text : out) {
        const int at = text.indexOf("RESULT ");
        if (at < 0) {
            ++f.lost_workers;
            continue;
        }
        const QJsonObject r = QJsonDocument::fromJson(text.mid(at + 7).split('\n').value(0)).object();
        f.moves += qint64(r["actions"].toDouble());
        f.errors += qint64(r["errors"].toDouble());
        f.leaks += qint64(r["leaks"].toDouble());
        f.disconnects += qint64(r["disconnects"].toDouble());
        f.matches += r["matches"].toInt();
        // The workers play side by side, so the rate is all moves over the longest play time, not
        // a sum of rates: 3000 moves in 10 s and 3000 in 12 s make 6000 / 12 = 500 per second.
        longest = std::max(longest, r["seconds"].toDouble());
        // Raw samples are pooled and ranked together later, since percentiles of single workers
        // could not be combined into one for the whole run.
        for (const QJsonValue &v : r["latency_us"].toArray())
            lat.push_back(v.toDouble());
        for (const QJsonValue &v : r["skew_us"].toArray())
            skew.push_back(v.toDouble());
    }
    for (auto &p : procs)
        p->waitForFinished(10000);
    f.moves_per_s = f.moves / std::max(0.001, longest);
    // 1.5 s of CPU time over 10000 moves gives 150 us.
    f.cpu_us_per_move = f.moves > 0 ? cpu_used * 1e6 / f.moves : 0;
    f.p50_ms = pct_ms(lat, 0.50);
    f.p90_ms = pct_ms(lat, 0.90);
    f.p99_ms = pct_ms(lat, 0.99);
    f.skew_p50_ms = pct_ms(skew, 0.50);
    f.skew_p99_ms = pct_ms(skew, 0.99);
    return f;
}

void print(const char *server, const char *scenario, const Figures &f)
{
    std::printf("%-8s %-18s moves/s %7.0f  server CPU/move %5.0f us  action->state p50 %6.1f p90 %6.1f p99 %6.1f ms  skew p50 %5.1f p99 %5.1f ms"
                "  matches %d/%d  refused %lld  leaks %lld  drops %lld\n",
                server, scenario, f.moves_per_s, f.cpu_us_per_move, f.p50_ms, f.p90_ms, f.p99_ms, f.skew_p50_ms, f.skew_p99_ms,
                f.matches, f.rooms, static_cast<long long>(f.errors), static_cast<long long>(f.leaks),
                static_cast<long long>(f.disconnects));
    if (f.lost_workers > 0)
        std::printf("%-8s %-18s %d worker(s) gave no result: the figures above miss their players\n", server, scenario,
                    f.lost_workers);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption bin_opt("server-bin", "A server binary to measure (repeat to compare).", "path");
    const QCommandLineOption workers_opt("workers", "Worker processes.", "n", "8");
    const QCommandLineOption paced_opt("paced-seconds", "Length of the paced run.", "s", "20");
    const QCommandLineOption quick_opt("quick", "Smaller rooms counts (5 and 10) for a quick look.");
    const QCommandLineOption only_opt("only", "Run one scenario only: one (instant, 1 room), many (instant, "
                                      "50 rooms, three runs) or paced (e.g. to profile the server meanwhile).",
                                      "scenario");
    const QCommandLineOption worker_opt("worker", "Internal: run as a worker.");
    const QCommandLineOption url_opt("url", "Internal: server address.", "url");
    const QCommandLineOption rooms_opt("rooms", "Internal: rooms of this worker.", "n", "1");
    const QCommandLineOption mode_opt("mode", "Internal: instant or paced.", "mode", "instant");
    const QCommandLineOption seconds_opt("seconds", "Internal: play time limit.", "s", "0");
    parser.addOptions({bin_opt, workers_opt, paced_opt, quick_opt, only_opt, worker_opt, url_opt, rooms_opt, mode_opt, seconds_opt});
    parser.process(app);

    // The coordinator starts this same binary again with --worker, so this has to branch off
    // before any server is started. The last argument is the number of rounds in a match.
    if (parser.isSet(worker_opt))
        return run_worker(QUrl(parser.value(url_opt)), parser.value(rooms_opt).toInt(),
                          parser.value(mode_opt) == "paced", parser.value(seconds_opt).toInt(), 4);

    QStringList bins = parser.values(bin_opt);
    if (bins.isEmpty())
        bins << QDir(QCoreApplication::applicationDirPath()).filePath("mahjong_server");
    const int workers = parser.value(workers_opt).toInt();
    const int paced_s = parser.value(paced_opt).toInt();
    const bool quick = parser.isSet(quick_opt);
    const QString only = parser.value(only_opt);
    const auto runs = [&only](const char *scenario) { return only.isEmpty() || only == QLatin1String(scenario); };
    const int many = quick ? 5 : 50;
    const int paced_rooms = quick ? 10 : 100;

    struct Row {
        // A scenario that is not run leaves its figures at zero, which passes the final check and
        // shows as "-" in the comparison. Inside a Row, many means figures; the plain variable
        // many is a number of rooms.
        Figures one, many, paced;
        double rss[3] = {0, 0, 0};
    };
    std::vector<Row> rows;
    bool sound = true;
    for (int b = 0; b < bins.size(); ++b) {
        const QByteArray label = QStringLiteral("server%1").arg(b + 1).toUtf8();
        std::printf("%s = %s\n", label.constData(), qPrintable(bins[b]));
        // Lives for one turn of the loop, so each server is stopped before the next one starts and
        // they never compete for the machine.
        ServerProcess server;
        if (!server.start(bins[b])) {
            std::fprintf(stderr, "cannot start %s\n", qPrintable(bins[b]));
            return 2;
        }
        Row row;
        if (runs("one")) {
            row.one = run_scenario(server, 1, 1, false, 0);
            print(label, "instant 1 room", row.one);
        }
        // All three runs use the same server process, so memory that is not given back shows as
        // growth from run to run.
        for (int run = 0; run < 3 && runs("many"); ++run) {
            const Figures f = run_scenario(server, many, workers, false, 0);
            // The comparison between servers uses the first run only; the later two still count
            // for the verdict and the memory line.
            if (run == 0)
                row.many = f;
            row.rss[run] = server.rss_mb();
            print(label, qPrintable(QStringLiteral("instant %1 rooms").arg(many)), f);
            sound = sound && f.errors == 0 && f.leaks == 0 && f.lost_workers == 0;
        }
        if (runs("many"))
            std::printf("%-8s server memory after each of three runs: %.1f  %.1f  %.1f MB\n", label.constData(),
                        row.rss[0], row.rss[1], row.rss[2]);
        if (runs("paced")) {
            row.paced = run_scenario(server, paced_rooms, workers, true, paced_s);
            print(label, qPrintable(QStringLiteral("paced %1 rooms").arg(paced_rooms)), row.paced);
        }
        // The "many" runs were judged one by one above, because row.many keeps just the first of
        // them.
        for (const Figures *f : {&row.one, &row.paced})
            sound = sound && f->errors == 0 && f->leaks == 0 && f->lost_workers == 0;
        rows.push_back(row);
    }
    for (size_t b = 1; b < rows.size(); ++b) {
        const Row &a = rows[0], &n = rows[b];
        // "-" for a scenario that did not run.
        const auto ratio = [](double x, double y) {
            return y > 0 ? QString::asprintf("x%.2f", x / y) : QStringLiteral("-");
        };
        std::printf("server%zu vs server1: moves/s %s (%d rooms)  action->state p99 %s (paced)  "
                    "skew p99 %s (1 room)\n",
                    b + 1, qPrintable(ratio(n.many.moves_per_s, a.many.moves_per_s)), many,
                    qPrintable(ratio(n.paced.p99_ms, a.paced.p99_ms)), qPrintable(ratio(n.one.skew_p99_ms, a.one.skew_p99_ms)));
    }
    return sound ? 0 : 1;
}
