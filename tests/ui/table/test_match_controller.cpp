// The table's match controller without a window: route entry, the solo
// turn-timer snapshot, computer pacing as frame scripts on scripted walls,
// the meld lock and its queue, the action latch, and the online intake.
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "../ui_test_support.h"
#include "app_config.h"
#include "fuzhou_local_engine.h"
#include "game_state.h"
#include "live_room.h"
#include "match_controller.h"
#include "match_fakes.h"
#include "match_runner.h"
#include "scripted_wall.h"
#include "wire_codec.h"

namespace {

using MC = MatchController;

Tile tile(int id, const std::string& kind) { return Tile{id, kind}; }

// The called tile is named by its id, so it must match one of the tiles passed in for a claimed
// position to be found. A meld without a called tile leaves both called_tile_id and from_seat
// unset; with one, from_seat is fixed at 0 whichever seat the test has in mind.
Meld meld(const std::string& type, std::vector<Tile> tiles, std::optional<int> called = std::nullopt) {
    Meld m;
    m.type = type;
    m.tiles = std::move(tiles);
    m.called_tile_id = called;
    if (called) m.from_seat = 0;
    return m;
}

// Builds the smallest view the controller can work with: four bare seats stored in seat order, so
// seats[2] is seat 2. The default round id belongs to room ABC123. The round number stays 1
// whatever id is passed, so a test that needs a later round, or wants to tell views apart, sets
// round_number itself.
PlayerView view_at(std::string_view phase, int turn, int viewer = 0, const std::string& round_id = "ABC123-1") {
    PlayerView v;
    v.round_id = round_id;
    v.round_number = 1;
    v.phase = std::string(phase);
    v.viewer_seat = viewer;
    v.current_turn_seat = turn;
    for (int s = 0; s < 4; ++s) {
        SeatView sv;
        sv.seat = s;
        v.seats.push_back(sv);
    }
    return v;
}

GameEvent ev(std::string_view type, int seat) {
    GameEvent e;
    e.type = std::string(type);
    e.seat = seat;
    return e;
}

// A call carries its meld both as tiles and, optionally, as a separate type string. The type stays
// empty unless it is passed in, which is how the pung and chow tests build their events.
GameEvent call(std::string_view type, int seat, Meld m, std::optional<std::string> meld_type = std::nullopt) {
    GameEvent e = ev(type, seat);
    e.meld = std::move(m);
    e.meld_type = std::move(meld_type);
    return e;
}

// Reduces events to their types, in order, so that a test can compare a whole list at once and
// notice a dropped, added or reordered event.
std::vector<std::string> types(const EventList& events) {
    std::vector<std::string> out;
    for (const GameEvent& e : events) out.push_back(e.type);
    return out;
}

// The seat is left unset on purpose: the controller fills it in before the action goes out, and
// the latch test and the foreign-view test check which seat it chose.
GameAction action(std::string_view type, int tile_id = -1) {
    GameAction a;
    a.type = std::string(type);
    a.tile_id = tile_id;
    return a;
}

// The player (seat 0) sits in the gold-robbing window and can win on the
// dealer's (seat 2) first discard, the isolated 5p; seat 3 can chow it and
// seat 1 pung it. The gold is 9m, which nobody holds.
ScriptedWall reaction_wall() {
    ScriptedWall w;
    w.dealer = 2;
    // Sixteen tiles waiting on one: 3p 4p needs 5p for the run, next to four triplets (5m, 6s, 3m,
    // 4m) and the pair 7m. Changing a tile here can take away the player's win offer, which the
    // reaction window test checks with can_ron.
    w.hands[0] = "3p 4p 5m 5m 5m 6s 6s 6s 3m 3m 3m 4m 4m 4m 7m 7m";
    w.hands[1] = "5p 5p 8s 8s 8s 4s 4s 4s 1s 1s 1s 9s 9s 9s 2m 8p";
    // The dealer's other loose tiles, 6m 7m and 5s 6s, are each half a run, so the extra 5p is the
    // natural first discard. The pacing test checks that 5p is really what the dealer gives up,
    // because the later replies depend on it.
    w.hands[2] = "1m 1m 1m 2s 2s 2s 3s 3s 3s 7p 7p 7p 6m 7m 5s 6s";
    w.dealer_extra = "5p";
    w.hands[3] = "4p 6p 8m 8m 8m 9p 9p 9p 2p 2p 2p 7s 8s 9s 1m 4m";
    w.tail = "9m";
    return w;
}

// Seat 1 deals itself a winning hand: the round ends on its first step.
ScriptedWall heavenly_wall() {
    ScriptedWall w;
    w.dealer = 1;
    // Five triplets and a lone 6m make sixteen tiles; the extra 6m below completes the pair, so
    // the dealer holds a finished hand of seventeen before anybody discards.
    w.hands[1] = "1m 1m 1m 2m 2m 2m 3m 3m 3m 4m 4m 4m 5m 5m 5m 6m";
    w.dealer_extra = "6m";
    w.tail = "9p";
    return w;
}

// An engine over the wall whose next round is dealt by the wall's dealer (a
// fresh engine deals round 1 from seat 0): one round is dealt and dropped.
std::unique_ptr<FuzhouLocalEngine> engine_over(const ScriptedWall& wall) {
    auto e = std::make_unique<FuzhouLocalEngine>(wall.source(), 7);
    // This first round only moves the dealer on; the controller's own start then deals the next
    // one. For that reason a table over a wall with dealer 2 begins at round 2, which the label in
    // the foreign-view test shows as 第2局.
    if (wall.dealer != 0) e->start_round(wall.dealer);
    return e;
}

// One call of the solo trace hook, held as copies, so a test can still compare an early step after
// the controller has moved on. The frame is the clock's count when the step happened, which is
// what the pacing tests measure.
struct Traced {
    GameAction action;
    EventList events;
    PlayerView view;
    bool by_player = false;
    std::uint64_t frame = 0;
};

struct Rig {
    // The controller is handed pointers to the clock, table, presentation and room, so these are
    // declared before ctl: members are destroyed in reverse order, and the controller goes first
    // while they still exist. Keep ctl last when adding a member.
    GameClock clock;
    FakeTable table;
    FakePresentation pres;
    FakeRoom room;
    std::vector<Traced> trace;
    int engines_made = 0;
    // Read when the engine factory runs, not when the Rig is built, so a test must set it before
    // start("solo"). Left empty, the engine is dealt from the seeded byte source instead.
    std::optional<ScriptedWall> wall;
    std::unique_ptr<MC> ctl;

    Rig() {
        table.clock = &clock;
        MC::Services s;
        s.clock = &clock;
        s.table = &table;
        s.presentation = &pres;
        s.room = &room;
        // This hook and the trace hook below capture the Rig's address, so a Rig has to stay where
        // it was built and must not be moved or returned by value.
        s.engine_factory = [this] {
            ++engines_made;
            return wall ? engine_over(*wall) : std::make_unique<FuzhouLocalEngine>(seeded_byte_source(11), 7);
        };
        s.solo_trace = [this](const GameAction& a, const EventList& e, const PlayerView& v, bool by_player) {
            trace.push_back({a, e, v, by_player, clock.frame_count()});
        };
        ctl = std::make_unique<MC>(s);
    }
    // Sets the hub's mode and the route's mode alike, and enters in the router's order, screen
    // first and route second. Tests in which the two modes must differ, or the order matters, make
    // these calls themselves instead.
    void start(const QString& mode) {
        room.mode = mode;
        ctl->screen_built();
        ctl->configure_route({{"mode", mode}});
    }
    void frames(int n, double dt) {
        for (int i = 0; i < n; ++i) clock.tick(dt);
    }
    // Frames (1-based, counted from `since`) in which a computer seat acted.
    QList<int> step_frames(std::uint64_t since) const {
        QList<int> out;
        // An entry without an action, such as the one a deal leaves, is not a step and is skipped,
        // as are the player's own actions. With since taken just before the first tick, a step in
        // that tick comes out as frame 1.
        for (const Traced& t : trace)
            if (!t.by_player && !t.action.empty()) out << int(t.frame - since);
        return out;
    }
};

}  // namespace

// Qt Test runs each private slot as a test, and a slot with the same name plus _data supplies its
// rows. The type in each QFETCH must be the same as in the matching addColumn. Tests build their
// own fakes and controller, so no state passes from one row or test to the next.
class TestMatchController : public QObject {
    Q_OBJECT

private slots:
    // ------------------------------------------------------------ route entry

    void route_entry_starts_once_data() {
        QTest::addColumn<bool>("configure_first");
        QTest::newRow("configure before build") << true;
        QTest::newRow("build before configure (the router's order)") << false;
    }
    void route_entry_starts_once() {
        QFETCH(bool, configure_first);
        Rig r;
        // The hub says online while the route says solo, so the engine count and the mode checked
        // below can only be right if the route decided.
        r.room.mode = QStringLiteral("online");  // the route's mode wins over the hub's
        const QVariantMap params{{"mode", "solo"}, {"opts", QVariantMap{{"open_gallery", true}}}};
        if (configure_first) {
            r.ctl->configure_route(params);
            // One half of the entry is not enough: the session may start only when both the screen
            // and the route are there, whichever comes first.
            QVERIFY(!r.ctl->session_started());
            r.ctl->screen_built();
        } else {
            r.ctl->screen_built();
            QVERIFY(!r.ctl->session_started());
            r.ctl->configure_route(params);
        }
        // Later calls of either start nothing more.
        r.ctl->configure_route(params);
        r.ctl->screen_built();
        QCOMPARE(r.ctl->session_starts(), 1);
        QCOMPARE(r.engines_made, 1);
        // A second start would deal again, so the trace, the engine count and the synced views
        // each show a double start on their own.
        QCOMPARE(r.trace.size(), std::size_t(1));  // one deal
        QCOMPARE(r.table.synced.size(), std::size_t(1));
        QCOMPARE(r.ctl->mode(), QStringLiteral("solo"));
        QCOMPARE(r.ctl->round_label(), QStringLiteral("自由连庄 · 第1局 · 连庄0"));
        // The gallery opens once, at the end of the frame, over the dealt round.
        QCOMPARE(r.pres.count("open_gallery"), 0);
        r.frames(3, 1.0 / 60);
        QCOMPARE(r.pres.count("open_gallery"), 1);
        QCOMPARE(r.table.flyins, 1);
    }

    void online_route_never_deals() {
        Rig r;
        // The mirror case of the test above: the hub says solo, yet an online route must not
        // create an engine.
        r.room.mode = QStringLiteral("solo");
        r.ctl->screen_built();
        r.ctl->configure_route({{"mode", "online"}});
        PlayerView v = view_at(Phase::PLAYER_TURN, 2);
        r.ctl->on_game_state_updated(v, {});
        // Twelve seconds of frames, far more than the 0.42 s a computer step takes, so a solo loop
        // running by mistake would have left a trace by now.
        r.frames(120, 0.1);
        QCOMPARE(r.engines_made, 0);
        QVERIFY(!r.ctl->engine());
        QVERIFY(r.trace.empty());
        QVERIFY(r.room.sent.empty());
        QCOMPARE(r.ctl->round_label(), QStringLiteral("友人房 #ABC123 · 第1局 · 连庄0"));
        QVERIFY(!r.ctl->coach_allowed());
    }

    // ------------------------------------------------------ solo timer snapshot

    void solo_snapshot_data() {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<int>("turn");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QList<int>>("reserves");
        QTest::addColumn<bool>("auto_play");
        QTest::addColumn<QByteArray>("expected");  // JSON, now = 1000

        // The standard preset's reserve of 20 seconds, still untouched at each seat.
        const QList<int> full{20, 20, 20, 20};
        // The deadline is now plus the seat's base and reserve in milliseconds: 1000 + (10 + 20) *
        // 1000 = 31000. Seats that are not to act have no deadline, which is written as null
        // rather than left out.
        QTest::newRow("player turn, seat 2, standard")
            << "PLAYER_TURN" << 2 << "standard" << full << false
            << QByteArray(R"({"preset":"standard","enabled":true,"baseMaxSec":10,"reserveMaxSec":20,
                "serverNowMs":1000,"seats":[
                {"seat":0,"active":false,"baseSec":10,"reserveSec":20,"deadlineMs":null,"autoPlay":false},
                {"seat":1,"active":false,"baseSec":10,"reserveSec":20,"deadlineMs":null,"autoPlay":false},
                {"seat":2,"active":true,"baseSec":10,"reserveSec":20,"deadlineMs":31000,"autoPlay":false},
                {"seat":3,"active":false,"baseSec":10,"reserveSec":20,"deadlineMs":null,"autoPlay":false}]})");
        // With the shorter clock the deadline is 1000 + (3 + 5) * 1000 = 9000. The auto-play flag
        // is shown at seat 0, the player's own, and the computer seats keep false.
        QTest::newRow("robbing window, seat 0, blitz, auto-play shown")
            << "QIANGJIN_WINDOW" << 0 << "blitz" << QList<int>{5, 5, 5, 5} << true
            << QByteArray(R"({"preset":"blitz","enabled":true,"baseMaxSec":3,"reserveMaxSec":5,
                "serverNowMs":1000,"seats":[
                {"seat":0,"active":true,"baseSec":3,"reserveSec":5,"deadlineMs":9000,"autoPlay":true},
                {"seat":1,"active":false,"baseSec":3,"reserveSec":5,"deadlineMs":null,"autoPlay":false},
                {"seat":2,"active":false,"baseSec":3,"reserveSec":5,"deadlineMs":null,"autoPlay":false},
                {"seat":3,"active":false,"baseSec":3,"reserveSec":5,"deadlineMs":null,"autoPlay":false}]})");
        // The deadline uses what the seat has left, not the preset's maximum: seat 1 has 7 of 30
        // seconds, so 1000 + (10 + 7) * 1000 = 18000, while reserveMaxSec stays at 30.
        QTest::newRow("heavenly window, seat 1, casual, its own reserve")
            << "OPENING_TIANHU" << 1 << "casual" << QList<int>{30, 7, 30, 30} << false
            << QByteArray(R"({"preset":"casual","enabled":true,"baseMaxSec":10,"reserveMaxSec":30,
                "serverNowMs":1000,"seats":[
                {"seat":0,"active":false,"baseSec":10,"reserveSec":30,"deadlineMs":null,"autoPlay":false},
                {"seat":1,"active":true,"baseSec":10,"reserveSec":7,"deadlineMs":18000,"autoPlay":false},
                {"seat":2,"active":false,"baseSec":10,"reserveSec":30,"deadlineMs":null,"autoPlay":false},
                {"seat":3,"active":false,"baseSec":10,"reserveSec":30,"deadlineMs":null,"autoPlay":false}]})");
        // The view still names seat 3 as the current turn in these phases, so this shows that the
        // phase, and not the turn seat alone, decides whether a clock runs.
        for (const char* phase : {"REACTION_WINDOW", "ROUND_END"}) {
            QTest::addRow("%s: nobody runs", phase)
                << phase << 3 << "standard" << full << false
                << QByteArray(R"({"preset":"standard","enabled":true,"baseMaxSec":10,"reserveMaxSec":20,
                    "serverNowMs":1000,"seats":[
                    {"seat":0,"active":false,"baseSec":10,"reserveSec":20,"deadlineMs":null,"autoPlay":false},
                    {"seat":1,"active":false,"baseSec":10,"reserveSec":20,"deadlineMs":null,"autoPlay":false},
                    {"seat":2,"active":false,"baseSec":10,"reserveSec":20,"deadlineMs":null,"autoPlay":false},
                    {"seat":3,"active":false,"baseSec":10,"reserveSec":20,"deadlineMs":null,"autoPlay":false}]})");
        }
        // Switched off, the snapshot shrinks to three keys: the base, the reserve and the server
        // time are absent, and the auto-play flag passed in has no seat to appear on.
        QTest::newRow("unlimited: off, no seats")
            << "PLAYER_TURN" << 0 << "unlimited" << full << true
            << QByteArray(R"({"preset":"unlimited","enabled":false,"seats":[]})");
        QTest::newRow("unknown preset counts as standard")
            << "PLAYER_TURN" << 3 << "no_such_preset" << full << false
            << QByteArray(R"({"preset":"standard","enabled":true,"baseMaxSec":10,"reserveMaxSec":20,
                "serverNowMs":1000,"seats":[
                {"seat":0,"active":false,"baseSec":10,"reserveSec":20,"deadlineMs":null,"autoPlay":false},
                {"seat":1,"active":false,"baseSec":10,"reserveSec":20,"deadlineMs":null,"autoPlay":false},
                {"seat":2,"active":false,"baseSec":10,"reserveSec":20,"deadlineMs":null,"autoPlay":false},
                {"seat":3,"active":true,"baseSec":10,"reserveSec":20,"deadlineMs":31000,"autoPlay":false}]})");
    }
    void solo_snapshot() {
        QFETCH(QString, phase);
        QFETCH(int, turn);
        QFETCH(QString, preset);
        QFETCH(QList<int>, reserves);
        QFETCH(bool, auto_play);
        QFETCH(QByteArray, expected);
        const PlayerView v = view_at(phase.toStdString(), turn);
        // The rows carry a QList because that is easy to write as a test column; the controller
        // takes a fixed array, so a row has to list four values.
        const std::array<int, 4> res{reserves[0], reserves[1], reserves[2], reserves[3]};
        const QJsonObject got = MC::build_solo_turn_timer(v, AppConfig::get_timer_preset(preset), res, 1000, auto_play);
        QJsonParseError err{};
        const QJsonObject want = QJsonDocument::fromJson(expected, &err).object();
        // Checks the expected text itself first. Without this a typo in a row would parse to an
        // empty object and look like a fault in the controller.
        QCOMPARE(err.error, QJsonParseError::NoError);
        // Both sides are written out from QJsonObject, which keeps its keys sorted, so the key
        // order and line breaks in the rows do not matter, and a mismatch prints as readable JSON.
        QCOMPARE(QJsonDocument(got).toJson(QJsonDocument::Compact), QJsonDocument(want).toJson(QJsonDocument::Compact));
    }

    // Every solo view rebuilds the snapshot before it is shown, and the table
    // counts its own snapshot at offset 0.
    void solo_views_carry_their_snapshot() {
        Rig r;
        r.wall = reaction_wall();
        r.room.preset = QStringLiteral("standard");
        r.start("solo");
        const QJsonArray seats = r.room.timer.value("seats").toArray();
        QCOMPARE(seats.size(), 4);
        QVERIFY(seats.at(0).toObject().value("active").toBool());  // the player's robbing window
        QCOMPARE(r.ctl->solo_turn_timer(), r.room.timer);
        // 4.5 of the 30 seconds have gone, which leaves 25.5 in total and 5.5 of the base time.
        // Both are rounded up, giving 26 and 6, and the reserve has not been touched because base
        // time is used first.
        r.room.now += 4'500;
        const auto c = r.ctl->solo_countdown(0);
        QVERIFY(c);
        QCOMPARE(c->total_sec, 26);
        QCOMPARE(c->display_sec, 6);
        QVERIFY(!c->in_reserve);
        // Passing closes the player's robbing window and hands the turn to the dealer, so the new
        // snapshot must mark seat 2 as active.
        r.ctl->submit_action(action(ActionType::PASS));
        QVERIFY(r.room.timer.value("seats").toArray().at(2).toObject().value("active").toBool());
        QCOMPARE(r.ctl->solo_countdown(2)->total_sec, 30);  // a new view restarts the full time
    }

    // ------------------------------------------------------------ pacing

    void pacing_data() {
        QTest::addColumn<QString>("wall");
        QTest::addColumn<double>("time_scale");
        QTest::addColumn<QStringList>("script");  // "N dt": N frames of dt; "pass": the player passes
        QTest::addColumn<QList<int>>("steps");    // frames with a computer step

        // The robbing window belongs to the player, so three seconds of frames pass without a
        // computer step.
        QTest::newRow("nothing due while the player may rob the gold")
            << "reaction" << 1.0 << QStringList{"30 0.1"} << QList<int>{};
        // The dealer discards in frame 1 without waiting. The next step needs 0.42 s, which frames
        // of 0.1 s reach on the fifth (0.5 s), so frame 6, then 11. The extra 0.08 s is not
        // carried over, or the third step would come in frame 10. After that only the player owes
        // a reply, and the remaining frames stay quiet.
        QTest::newRow("first due frame steps, then 0.42 s apart; none while only the player owes a reply")
            << "reaction" << 1.0 << QStringList{"pass", "25 0.1"} << QList<int>{1, 6, 11};
        // The player replies after frame 8, when 0.2 s have run since the step in frame 6. The
        // remaining 0.22 s take three more frames, so the step comes in frame 11; a countdown
        // restarted by the reply would put it in frame 13.
        QTest::newRow("the player's reply mid-countdown keeps the remainder")
            << "reaction" << 1.0 << QStringList{"pass", "8 0.1", "pass", "12 0.1"} << QList<int>{1, 6, 11, 16};
        // The step in frame 11 sets a new 0.42 s, but nothing is due during the three long frames
        // 12 to 14. After the pass the full wait still has to run, so the step comes in frame 14 +
        // 5 = 19; had the three seconds counted, it would come in frame 15.
        QTest::newRow("the countdown stands still while nothing is due")
            << "reaction" << 1.0 << QStringList{"pass", "11 0.1", "3 1.0", "pass", "6 0.1"}
            << QList<int>{1, 6, 11, 19};
        // At half speed a frame of 0.1 s counts as 0.05 s, so 0.42 s take nine frames: 1, 10, 19.
        QTest::newRow("scaled time slows the beat")
            << "reaction" << 0.5 << QStringList{"pass", "20 0.1"} << QList<int>{1, 10, 19};
        // The dealer wins with its first step, and the other 39 frames must leave the finished
        // round alone.
        QTest::newRow("no step at the round's end")
            << "heavenly" << 1.0 << QStringList{"40 0.1"} << QList<int>{1};
    }
    void pacing() {
        QFETCH(QString, wall);
        QFETCH(double, time_scale);
        QFETCH(QStringList, script);
        QFETCH(QList<int>, steps);
        Rig r;
        r.wall = wall == "reaction" ? reaction_wall() : heavenly_wall();
        // Call animations end immediately here, so no view waits behind the meld lock and the
        // frame numbers depend on the pacing countdown alone.
        r.table.ends = FakeTable::Ends::AtOnce;
        r.start("solo");
        r.clock.set_time_scale(time_scale);
        // Taken after the start and directly before the script, so the frame numbers in the rows
        // count from the script's first tick.
        const std::uint64_t since = r.clock.frame_count();
        for (const QString& op : script) {
            if (op == "pass") {
                // A copy, not a reference, because the pass replaces the controller's view. If the
                // engine refuses the pass the view stays equal to this copy, and the check below
                // stops the row there instead of letting it fail later on puzzling frame numbers.
                const PlayerView before = *r.ctl->view();
                r.ctl->submit_action(action(ActionType::PASS));
                QVERIFY2(r.trace.back().by_player && r.trace.back().view != before,
                         qPrintable("the engine refused the player's pass at frame " +
                                    QString::number(r.clock.frame_count() - since)));
                continue;
            }
            const QStringList p = op.split(' ');
            r.frames(p[0].toInt(), p[1].toDouble());
        }
        QCOMPARE(r.step_frames(since), steps);
        // Reached only if the step list matched, since a failing QCOMPARE returns from the test. A
        // row that expects steps therefore has a computer entry for find_if to find, and the
        // result can be dereferenced.
        if (wall == "reaction" && !steps.isEmpty()) {
            // The scripted dealer gives up its isolated 5p.
            const Traced& first = *std::find_if(r.trace.begin(), r.trace.end(), [](const Traced& t) {
                return !t.by_player && !t.action.empty();
            });
            QCOMPARE(first.action.seat, 2);
            QCOMPARE(first.view.last_discard ? first.view.last_discard->tile.kind : std::string(), std::string("5p"));
        }
        if (wall == "heavenly") QCOMPARE(r.ctl->view()->phase, std::string(Phase::ROUND_END));
    }

    // The player and two computer seats may answer the dealer's discard: one
    // computer seat per step, the player's offer stays up throughout, and the
    // window closes only when the player has answered too.
    void reaction_window_waits_for_the_player() {
        Rig r;
        r.wall = reaction_wall();
        r.table.ends = FakeTable::Ends::AtOnce;
        r.start("solo");
        r.ctl->submit_action(action(ActionType::PASS));
        r.frames(1, 0.1);
        QCOMPARE(r.ctl->view()->phase, std::string(Phase::REACTION_WINDOW));
        // The seats are listed in turn order after the discarder, seat 2: 3, 0, 1. The player
        // stands in the middle, so the loop below also shows that a computer seat does not wait
        // for a seat listed before it.
        QCOMPARE(r.ctl->engine()->reaction_pending_seats(), (std::vector<int>{3, 0, 1}));
        const std::vector<std::vector<int>> pending_after{{0, 1}, {0}};
        for (const auto& want : pending_after) {
            // Five frames of 0.1 s carry the 0.42 s countdown across once, so each pass of the
            // loop sees one more computer reply: first seat 3, then seat 1.
            r.frames(5, 0.1);
            QCOMPARE(r.ctl->engine()->reaction_pending_seats(), want);
            const PlayerView& v = *r.ctl->view();
            QCOMPARE(v.phase, std::string(Phase::REACTION_WINDOW));
            QVERIFY(v.available_actions.can_ron && v.available_actions.can_pass);
        }
        r.frames(30, 0.1);
        QCOMPARE(r.step_frames(0).size(), 3);  // the discard and two replies, nothing more
        // Nothing may take the player's offer off the screen while the computer seats answer, so
        // no prompt is cleared in these frames.
        QCOMPARE(r.pres.count("clear_prompt"), 0);
        QCOMPARE(r.ctl->view()->phase, std::string(Phase::REACTION_WINDOW));
        // The last missing reply settles the window inside this call, without another frame. Seat
        // 1's pung goes before seat 3's chow, so the turn moves to seat 1.
        r.ctl->submit_action(action(ActionType::PASS));
        QVERIFY(r.ctl->engine()->reaction_pending_seats().empty());
        QCOMPARE(r.ctl->view()->phase, std::string(Phase::PLAYER_TURN));
        QCOMPARE(r.ctl->view()->current_turn_seat, 1);  // the pung won the window
    }

    // A quick-rail reply decided inside a commit is sent at the end of the
    // frame: no commit runs inside another.
    void reply_inside_a_commit_waits_for_the_frame_end() {
        Rig r;
        r.wall = reaction_wall();
        // Answers while the first view is still being presented, which means inside the
        // controller's commit. The phase test limits it to the robbing window, so it does not pass
        // again on the views that follow.
        r.pres.on_present = [&](const PlayerView& v, const EventList&) {
            if (v.available_actions.can_pass && v.phase == Phase::QIANGJIN_WINDOW)
                r.ctl->submit_action(action(ActionType::PASS));
        };
        r.start("solo");
        QCOMPARE(r.ctl->view()->phase, std::string(Phase::QIANGJIN_WINDOW));
        QCOMPARE(r.trace.size(), std::size_t(1));
        // A tick of zero seconds is enough, because the held reply waits for the end of the frame
        // and not for time to pass.
        r.clock.tick(0.0);
        // At least two rather than exactly two: the pass hands the turn to the dealer, and a
        // computer step may follow in the same tick. Only the second entry is fixed.
        QVERIFY(r.trace.size() >= 2);
        QVERIFY(r.trace[1].by_player);
        QCOMPARE(r.trace[1].action.type, std::string(ActionType::PASS));
        QCOMPARE(r.trace[1].view.phase, std::string(Phase::PLAYER_TURN));  // accepted
        // The fake records how deeply presentations are nested. A value of 1 proves that the
        // reply's view was not presented from within the first one.
        QCOMPARE(r.pres.deepest, 1);
    }

    // -------------------------------------------------------------- meld lock

    void views_held_during_an_assembly_commit_in_order() {
        Rig r;
        r.start("online");
        PlayerView v1 = view_at(Phase::PLAYER_TURN, 1);
        // A call and a draw travel in the same batch, as after a kong, which takes a replacement
        // tile. The call goes to the animation at once, and the draw has to wait for the view it
        // came with.
        const EventList e1{call(EventType::KONG, 1, meld("EXPOSED_KONG", {tile(16, "5m"), tile(17, "5m"), tile(18, "5m"),
                                                                        tile(19, "5m")}, 19),
                                "EXPOSED_KONG"),
                           ev(EventType::DRAW, 1)};
        // The round numbers 1, 2 and 3 serve here only as tags, so the order of the commits can be
        // read from the synced views.
        PlayerView v2 = view_at(Phase::REACTION_WINDOW, 1);
        v2.round_number = 2;
        PlayerView v3 = view_at(Phase::PLAYER_TURN, 2);
        v3.round_number = 3;
        r.ctl->apply_view_and_events(v1, e1);
        QVERIFY(r.ctl->meld_locked());
        // The call is announced as soon as it arrives, before its view is committed, and the
        // player's old prompt is taken down at the same moment.
        QCOMPARE(r.pres.calls.filter("call").value(0), QStringLiteral("call KONG 1"));
        QCOMPARE(r.pres.count("clear_prompt"), 1);
        r.ctl->apply_view_and_events(v2, {ev(EventType::DISCARD, 1)});
        r.ctl->apply_view_and_events(v3, {ev(EventType::DRAW, 2)});
        v2.round_number = 99;  // the queue holds copies
        // Even the view that brought the call is not shown yet. It is held separately, so the
        // queue counts only the two later views.
        QVERIFY(r.table.synced.empty());
        QCOMPARE(r.ctl->queued_views(), std::size_t(2));
        QCOMPARE(r.table.assemblies.size(), std::size_t(1));
        QCOMPARE(r.table.assemblies[0].river_start, r.table.river);

        // The end of the animation commits the held view and then empties the queue in one go,
        // without needing a frame.
        r.table.finish_one();
        QVERIFY(!r.ctl->meld_locked());
        QCOMPARE(r.ctl->queued_views(), std::size_t(0));
        QCOMPARE(r.table.synced.size(), std::size_t(3));
        QCOMPARE(r.table.synced[0].round_number, 1);
        QCOMPARE(r.table.synced[1].round_number, 2);
        QCOMPARE(r.table.synced[2].round_number, 3);
        // The call was already announced, so it is taken out of the events and not presented
        // twice; the draw from the same batch has to survive.
        QCOMPARE(r.pres.presented[0].types, std::vector<std::string>{"DRAW"});  // only the call is dropped
        QCOMPARE(r.pres.presented[1].types, std::vector<std::string>{"DISCARD"});
        QCOMPARE(r.pres.presented[2].types, std::vector<std::string>{"DRAW"});
        QVERIFY(!r.pres.presented[0].calls_here);
    }

    void a_queued_call_locks_again() {
        Rig r;
        r.start("online");
        const Meld pung = meld("PENG", {tile(40, "2p"), tile(41, "2p"), tile(42, "2p")}, 42);
        const Meld chow = meld("CHI", {tile(80, "3s"), tile(84, "4s"), tile(88, "5s")}, 88);
        PlayerView v1 = view_at(Phase::PLAYER_TURN, 3), v2 = view_at(Phase::PLAYER_TURN, 0),
                   v3 = view_at(Phase::PLAYER_TURN, 1);
        v1.round_number = 1, v2.round_number = 2, v3.round_number = 3;
        r.ctl->apply_view_and_events(v1, {call(EventType::PENG, 3, pung)});
        r.ctl->apply_view_and_events(v2, {call(EventType::CHI, 0, chow)});
        r.ctl->apply_view_and_events(v3, {ev(EventType::DISCARD, 0)});
        // Ends only the first animation. The first view is committed, then the queued second view
        // brings a call of its own, so the draining must stop there and leave the third view in
        // the queue.
        r.table.finish_one();
        QCOMPARE(r.table.synced.size(), std::size_t(1));
        QVERIFY(r.ctl->meld_locked());
        QCOMPARE(r.ctl->queued_views(), std::size_t(1));
        QCOMPARE(r.table.assemblies.size(), std::size_t(2));
        QCOMPARE(r.table.assemblies[1].rel_seat, 0);
        // The index is the place of the called tile id in the meld: 88 is the third of 80, 84, 88,
        // so 2.
        QCOMPARE(r.table.assemblies[1].claimed_index, 2);  // the chow claimed its 5s
        r.table.finish_one();
        QCOMPARE(r.table.synced.size(), std::size_t(3));
        QCOMPARE(r.table.synced[2].round_number, 3);
        QVERIFY(!r.ctl->meld_locked());
    }

    // The animator may end before play_meld_assembly returns.
    void an_assembly_that_ends_at_once() {
        Rig r;
        r.table.ends = FakeTable::Ends::AtOnce;
        r.start("online");
        r.ctl->apply_view_and_events(view_at(Phase::PLAYER_TURN, 1),
                                     {call(EventType::PENG, 1, meld("PENG", {tile(1, "1m"), tile(2, "1m"), tile(3, "1m")}, 3))});
        // The finish callback has already run by the time the table call returns. If the lock were
        // set only after that call, nothing would release it again, and the second view below
        // would stay in the queue.
        QVERIFY(!r.ctl->meld_locked());
        QCOMPARE(r.table.synced.size(), std::size_t(1));
        r.ctl->apply_view_and_events(view_at(Phase::PLAYER_TURN, 2), {ev(EventType::DISCARD, 1)});
        QCOMPARE(r.table.synced.size(), std::size_t(2));
        QCOMPARE(r.pres.deepest, 1);
    }

    // Without an animator (or off the tree) the call is presented inside the
    // commit and nothing is held.
    void no_animator_presents_the_call_in_the_commit() {
        Rig r;
        r.table.animator = false;
        r.start("online");
        r.ctl->apply_view_and_events(view_at(Phase::PLAYER_TURN, 1),
                                     {call(EventType::PENG, 1, meld("PENG", {tile(1, "1m"), tile(2, "1m"), tile(3, "1m")}, 3))});
        QVERIFY(!r.ctl->meld_locked());
        QVERIFY(r.table.assemblies.empty());
        // Unlike the animated case the pung stays in the event list, and calls_here tells the
        // presentation to announce it, since nobody has done so before.
        QCOMPARE(r.pres.presented.at(0).types, std::vector<std::string>{"PENG"});
        QVERIFY(r.pres.presented.at(0).calls_here);
    }

    void meld_assembly_of_a_call_data() {
        QTest::addColumn<QString>("event_meld");   // "own", "none"
        QTest::addColumn<QString>("seat_melds");   // "pung+chow", "chow", "none"
        QTest::addColumn<QString>("call_type");
        QTest::addColumn<QString>("meld_type");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<int>("claimed");

        // An added kong upgrades the seat's first meld in place; its chow stays last.
        QTest::newRow("added kong after a pung and a chow: the event's meld")
            << "own" << "pung+chow" << "KONG" << "ADDED_KONG" << QStringList{"5p", "5p", "5p", "5p"} << 3;
        // The type and the tiles both come from the meld that was found, so the result is CHI
        // although the event says kong; the called 3s is its first tile, index 0.
        QTest::newRow("without the event's meld: the seat's last meld")
            << "none" << "pung+chow" << "KONG" << "CHI" << QStringList{"3s", "4s", "5s"} << 0;
        // Without a meld the event still gives the type and so the number of tiles, and the
        // claimed index falls back to 0.
        QTest::newRow("nothing to go by: four of the default kind for a kong")
            << "none" << "none" << "KONG" << "ADDED_KONG" << QStringList{"1m", "1m", "1m", "1m"} << 0;
        QTest::newRow("nothing to go by: three for a pung")
            << "none" << "none" << "PENG" << "PENG" << QStringList{"1m", "1m", "1m"} << 0;
    }
    void meld_assembly_of_a_call() {
        QFETCH(QString, event_meld);
        QFETCH(QString, seat_melds);
        QFETCH(QString, call_type);
        QFETCH(QString, meld_type);
        QFETCH(QStringList, kinds);
        QFETCH(int, claimed);
        // The viewer is seat 1 and the caller seat 2, so the relative seat is 2 - 1 = 1. A viewer
        // at seat 0 could not tell relative from absolute seats.
        PlayerView v = view_at(Phase::PLAYER_TURN, 2, 1);
        v.gold_kind = "7s";
        const Meld kong = meld("ADDED_KONG", {tile(52, "5p"), tile(53, "5p"), tile(54, "5p"), tile(55, "5p")}, 55);
        const Meld chow = meld("CHI", {tile(80, "3s"), tile(84, "4s"), tile(88, "5s")}, 80);
        if (seat_melds == "pung+chow") v.seats[2].melds = {kong, chow};
        GameEvent e = ev(call_type.toStdString(), 2);
        if (call_type == "KONG") e.meld_type = "ADDED_KONG";
        if (event_meld == "own") e.meld = kong;
        const MC::MeldAssembly a = MC::meld_assembly_for(v, e);
        QCOMPARE(a.rel_seat, 1);
        QCOMPARE(a.gold_kind, std::string("7s"));
        QCOMPARE(QString::fromStdString(a.meld_type), meld_type);
        QStringList got;
        for (const std::string& k : a.kinds) got << QString::fromStdString(k);
        QCOMPARE(got, kinds);
        QCOMPARE(a.claimed_index, claimed);
    }

    // ------------------------------------------------------------ the latch

    void action_latch_and_its_releases_data() {
        QTest::addColumn<QString>("release");
        QTest::addColumn<int>("sent");  // after the release, a third press
        // Three presses are made in each row: two discards before the release and a pass after it.
        // Here the latch is never released, so only the first one goes out.
        QTest::newRow("held: the double press is dropped") << "none" << 1;
        QTest::newRow("the next committed view") << "view" << 2;
        // The table did change, since another seat has a new discard, but the player's hand and
        // offer are the same. Such a view says nothing about the press, so releasing on it would
        // let the same action go out twice.
        QTest::newRow("a view already on its way (same hand and offer) keeps it") << "same view" << 1;
        QTest::newRow("a server error") << "error" << 2;
        // The fake counts attempts, including those it answers with false, so each of the three
        // presses is seen to try again.
        QTest::newRow("a send that answered false never latches") << "refused" << 3;
    }
    void action_latch_and_its_releases() {
        QFETCH(QString, release);
        QFETCH(int, sent);
        Rig r;
        // The room says seat 3 and the view below says seat 2. With different values the check at
        // the end can tell where the seat on each action came from.
        r.room.seat = 3;
        r.room.send_ok = release != "refused";
        r.start("online");
        r.ctl->on_game_state_updated(view_at(Phase::PLAYER_TURN, 2, 2), {});
        r.ctl->submit_action(action(ActionType::DISCARD, 17));
        r.ctl->submit_action(action(ActionType::DISCARD, 17));
        if (release == "view") r.ctl->on_game_state_updated(view_at(Phase::REACTION_WINDOW, 2, 2), {});
        if (release == "same view") {
            PlayerView again = view_at(Phase::PLAYER_TURN, 2, 2);
            again.seats[1].discards.push_back(tile(9, "3m"));  // another seat moved, nothing of the player's
            r.ctl->on_game_state_updated(again, {});
        }
        if (release == "error") r.ctl->on_server_error();
        r.ctl->submit_action(action(ActionType::PASS));
        QCOMPARE(int(r.room.sent.size()), sent);
        for (const GameAction& a : r.room.sent) QCOMPARE(a.seat, 2);  // the committed view's seat, not the room's
    }

    // ------------------------------------------------------------ online intake

    void online_entry_data() {
        QTest::addColumn<QString>("stored_round");  // empty: no stored view
        QTest::addColumn<QString>("phase");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<bool>("settlement");
        QTest::newRow("no stored view: ask") << "" << "PLAYER_TURN" << false << false;
        QTest::newRow("another room's view: ask") << "ZZZ999-4" << "PLAYER_TURN" << false << false;
        // ABC1234-1 begins with ABC123 too, so the room code has to be compared up to the dash; a
        // plain prefix test would show another room's table.
        QTest::newRow("a code that only starts alike: ask") << "ABC1234-1" << "PLAYER_TURN" << false << false;
        QTest::newRow("this room's view: shown") << "ABC123-2" << "PLAYER_TURN" << true << false;
        QTest::newRow("this room at the round's end: shown, settlement opens") << "ABC123-2" << "ROUND_END" << true
                                                                               << true;
    }
    void online_entry() {
        QFETCH(QString, stored_round);
        QFETCH(QString, phase);
        QFETCH(bool, applied);
        QFETCH(bool, settlement);
        Rig r;
        // Must be stored before start, because the controller looks for it on entering the route.
        if (!stored_round.isEmpty()) r.room.stored = view_at(phase.toStdString(), 1, 0, stored_round.toStdString());
        r.start("online");
        QCOMPARE(r.table.synced.size(), std::size_t(applied ? 1 : 0));
        // A stored view of this room makes a request unnecessary; otherwise exactly one sync is
        // sent and the table stays empty until the answer.
        QCOMPARE(r.room.syncs, applied ? 0 : 1);
        // The settlement opens with the frames that follow, not inside the entry itself, so a few
        // have to run before it can be counted.
        r.frames(2, 1.0 / 60);
        QCOMPARE(r.pres.count("open_settlement"), settlement ? 1 : 0);
        // Another view at the round's end while the settlement shows opens no second one.
        if (settlement) {
            r.ctl->on_game_state_updated(view_at(Phase::ROUND_END, 1), {});
            r.frames(2, 1.0 / 60);
            QCOMPARE(r.pres.count("open_settlement"), 1);
        }
    }

    // A round that ends on the table opens the settlement from its ceremony,
    // not at once; peeking holds it back.
    void round_end_settlement_gate() {
        Rig r;
        r.start("online");
        GameEvent win = ev(EventType::WIN, 1);
        win.result = WinResult{};
        // The win event marks a round that has just ended in front of the player. A round-end view
        // without events has no ceremony to wait for and opens the settlement by itself, as other
        // tests here use it.
        r.ctl->on_game_state_updated(view_at(Phase::ROUND_END, 1), {win});
        r.frames(10, 0.1);
        QCOMPARE(r.pres.count("open_settlement"), 0);
        QVERIFY(r.ctl->round_end_pending());
        // The delay is counted in frames of 0.1 s: after one, 0.1 s is less than 0.18 s and
        // nothing opens; after two, 0.2 s has passed it.
        r.ctl->show_settlement_after_delay(0.18);  // the ceremony ended
        r.frames(1, 0.1);
        QCOMPARE(r.pres.count("open_settlement"), 0);
        r.frames(1, 0.1);
        QCOMPARE(r.pres.count("open_settlement"), 1);
        r.ctl->on_settlement_peek();
        QVERIFY(r.pres.peek_bar && !r.pres.settlement);
        // Both ways that normally lead to the settlement are tried during the peek, a new
        // round-end view and an expired delay. Neither may open it while the player looks at the
        // table.
        r.ctl->on_game_state_updated(view_at(Phase::ROUND_END, 1), {});
        r.ctl->show_settlement_after_delay(0.0);
        r.frames(3, 0.1);
        QCOMPARE(r.pres.count("open_settlement"), 1);
        r.ctl->on_peek_back();
        r.frames(1, 0.1);
        QCOMPARE(r.pres.count("open_settlement"), 2);
        // The settlement closes on the press itself, without waiting for the next view from the
        // server.
        r.ctl->on_settlement_next();
        QCOMPARE(r.room.next_rounds, 1);
        QVERIFY(!r.pres.settlement);
    }

    // Peek, then "下一局" online: the bar goes, the message leaves, and the
    // next round's end opens its settlement as usual. A "next_round" that
    // cannot leave brings the settlement back, so the press can be repeated.
    void online_next_round_from_the_peek_bar() {
        Rig r;
        r.start("online");
        GameEvent win = ev(EventType::WIN, 1);
        win.result = WinResult{};
        r.ctl->on_game_state_updated(view_at(Phase::ROUND_END, 1), {win});
        r.ctl->show_settlement_after_delay(0.18);
        r.frames(3, 0.1);
        QCOMPARE(r.pres.count("open_settlement"), 1);
        r.ctl->on_settlement_peek();
        r.ctl->on_peek_next();
        // The peek state has to end together with the bar. If it stayed set, it would also hold
        // back the settlement of the next round, which the last check of this test waits for.
        QVERIFY(!r.pres.peek_bar && !r.ctl->peeking());
        QCOMPARE(r.room.next_rounds, 1);
        r.frames(3, 0.1);
        QVERIFY(!r.pres.settlement);  // the settled table shows until the server answers
        PlayerView next = view_at(Phase::PLAYER_TURN, 0, 0, "ABC123-2");
        next.round_number = 2;
        r.ctl->on_game_state_updated(next, {});
        PlayerView end = view_at(Phase::ROUND_END, 0, 0, "ABC123-2");
        r.ctl->on_game_state_updated(end, {win});
        r.ctl->show_settlement_after_delay(0.18);
        r.frames(3, 0.1);
        QCOMPARE(r.pres.count("open_settlement"), 2);
    }

    // On trustee the server deals the next round by itself: its view comes
    // in under the open settlement, and "再来一局" then only closes it (a
    // next_round now would be refused as the round is not at its end).
    void next_round_pressed_after_the_server_moved_on_sends_nothing() {
        Rig r;
        r.start("online");
        // Without a win event this counts as a round that was already over, so two frames are
        // enough to open the settlement.
        r.ctl->on_game_state_updated(view_at(Phase::ROUND_END, 1), {});
        r.frames(2, 0.1);
        QCOMPARE(r.pres.count("open_settlement"), 1);
        PlayerView next = view_at(Phase::PLAYER_TURN, 0, 0, "ABC123-2");
        next.round_number = 2;
        // The view is taken in although the settlement is still open on top. From here on the
        // controller's phase is a player's turn, and that is what the press below is judged by.
        r.ctl->on_game_state_updated(next, {});
        r.ctl->on_settlement_next();
        QVERIFY(!r.pres.settlement);
        QCOMPARE(r.room.next_rounds, 0);
        r.frames(3, 0.1);
        QCOMPARE(r.pres.count("open_settlement"), 1);
    }

    void a_next_round_that_cannot_leave_reopens_the_settlement_data() {
        QTest::addColumn<bool>("from_peek_bar");
        QTest::newRow("settlement button") << false;
        QTest::newRow("peek bar") << true;
    }
    void a_next_round_that_cannot_leave_reopens_the_settlement() {
        QFETCH(bool, from_peek_bar);
        Rig r;
        // The room now answers each next_round with false. The fake still counts the attempts,
        // which is why the total at the end is 2: one refused and one that left.
        r.room.next_ok = false;
        r.start("online");
        r.ctl->on_game_state_updated(view_at(Phase::ROUND_END, 1), {});
        r.frames(2, 0.1);
        QCOMPARE(r.pres.count("open_settlement"), 1);
        if (from_peek_bar) {
            r.ctl->on_settlement_peek();
            r.ctl->on_peek_next();
        } else {
            r.ctl->on_settlement_next();
        }
        // The settlement closes first in either case and comes back in the following frames once
        // the send has failed, so the count rises to 2.
        QVERIFY(!r.pres.settlement);
        r.frames(2, 0.1);
        QCOMPARE(r.pres.count("open_settlement"), 2);
        r.room.next_ok = true;
        // The second press comes from the reopened settlement in both rows and this time leaves,
        // so the settlement must stay closed.
        r.ctl->on_settlement_next();
        r.frames(2, 0.1);
        QCOMPARE(r.pres.count("open_settlement"), 2);
        QCOMPARE(r.room.next_rounds, 2);
    }

    void online_handlers_data() {
        QTest::addColumn<QString>("case_name");
        QTest::newRow("a game_state without a view is ignored") << "no view";
        QTest::newRow("round_settled with a list replaces the final hands") << "settled";
        QTest::newRow("round_settled without a list is ignored") << "settled without list";
        QTest::newRow("round_settled before any view is ignored") << "settled before view";
        QTest::newRow("a solo table ignores the room") << "solo";
    }
    void online_handlers() {
        QFETCH(QString, case_name);
        Rig r;
        r.wall = reaction_wall();
        r.start(case_name == "solo" ? "solo" : "online");
        // The solo table has already synced its own deal and the online one nothing, so the
        // ignored cases compare with this count instead of a fixed number.
        const std::size_t base = r.table.synced.size();
        QJsonObject hand{{"seat", 1}, {"hand", QJsonArray{QJsonObject{{"id", 5}, {"kind", "2m"}}}},
                         {"goldCount", 0}, {"isTenpai", true}, {"isWinner", false}, {"winningTileId", QJsonValue()}};
        if (case_name == "no view") {
            r.ctl->on_game_state_updated(std::nullopt, {ev(EventType::DRAW, 1)});
            QCOMPARE(r.table.synced.size(), base);
        } else if (case_name == "settled before view") {
            r.ctl->on_round_settled(QJsonObject{{"allFinalHands", QJsonArray{hand}}});
            QCOMPARE(r.table.synced.size(), base);
        } else if (case_name == "solo") {
            // A viewer seat of 2 and a foreign room make any leak visible: the solo view must
            // still be seen from seat 0.
            r.ctl->on_game_state_updated(view_at(Phase::PLAYER_TURN, 2, 2, "ZZZ999-1"), {});
            r.ctl->on_round_settled(QJsonObject{{"allFinalHands", QJsonArray{hand}}});
            QCOMPARE(r.table.synced.size(), base);
            QCOMPARE(r.ctl->view()->viewer_seat, 0);
        } else {
            r.ctl->on_game_state_updated(view_at(Phase::ROUND_END, 1), {});
            const bool list = case_name == "settled";
            // The row without a list sends the bare hand object under the same key, so the key is
            // present but has the wrong type. Both branches are wrapped in QJsonValue because the
            // two sides of the conditional need a common type.
            r.ctl->on_round_settled(QJsonObject{{"allFinalHands", list ? QJsonValue(QJsonArray{hand}) : QJsonValue(hand)}});
            // The settled hands are shown by committing the current view again with the hands
            // filled in: one sync for the round-end view and a second for the list.
            QCOMPARE(r.table.synced.size(), std::size_t(list ? 2 : 1));
            if (list) {
                QVERIFY(r.table.synced.back().all_final_hands);
                QCOMPARE(r.table.synced.back().all_final_hands->size(), std::size_t(1));
                QCOMPARE(r.table.synced.back().all_final_hands->at(0).hand.at(0).kind, std::string("2m"));
            }
        }
    }

    // The run's hub: a view of a room the player left by the home button
    // arrives mid-solo (viewerSeat 2). The hub turns to "online" and names
    // seat 2, but the solo table shows nothing of it, keeps its coach and
    // still acts for seat 0.
    void a_foreign_view_mid_solo() {
        QTemporaryDir dir;
        AppConfig config(dir.path(), std::make_unique<UiTestSupport::EmptyCredentialStore>());
        config.solo_timer_preset = QStringLiteral("standard");
        GameState gs(&config);
        gs.solo_format = QStringLiteral("QUICK_4");
        gs.solo_room_tier = QStringLiteral("silver");
        LiveRoom room(LiveRoom::Services{&gs, nullptr, &config, {}});
        GameClock clock;
        FakeTable table;
        FakePresentation pres;
        std::vector<GameAction> applied;
        // The engine factory captures this by reference, so it is declared before the controller
        // and outlives it.
        const ScriptedWall wall = reaction_wall();
        MC::Services s;
        s.clock = &clock;
        s.table = &table;
        s.presentation = &pres;
        s.room = &room;
        s.engine_factory = [&] { return engine_over(wall); };
        s.solo_trace = [&](const GameAction& a, const EventList& e, const PlayerView&, bool by_player) {
            // Keeps only the player's actions, so the deal and any computer step do not disturb
            // the count of 1 below.
            if (by_player) applied.push_back(a);
        };
        MC ctl(s);
        // Attached before the route is entered, so the hub can already reach the controller when
        // the foreign view comes in.
        room.attach(&ctl);
        ctl.screen_built();
        ctl.configure_route({{"mode", "solo"}});
        QVERIFY(ctl.coach_allowed());
        QCOMPARE(ctl.round_label(), QStringLiteral("四局速战 · 第2局 · 连庄0"));

        PlayerView foreign = view_at(Phase::PLAYER_TURN, 2, 2, "ZZZ999-3");
        // The view goes through the wire format and the hub's usual entry, the same path as a
        // server message, instead of being handed to the controller directly.
        gs.on_game_state(QJsonObject{{"view", WireCodec::to_json(foreign)}, {"events", QJsonArray()}});
        QCOMPARE(gs.play_mode, QStringLiteral("online"));
        QCOMPARE(gs.get_my_seat(), 2);
        // The one sync is the solo deal: the foreign view changed the hub's mode and seat but did
        // not reach the table.
        QCOMPARE(table.synced.size(), std::size_t(1));
        QCOMPARE(ctl.view()->viewer_seat, 0);

        // An offset left over from a server would shift the countdown, as the solo deadlines are
        // made from the local clock. The view committed by the pass below has to set it back to 0.
        gs.server_clock_offset_ms = 5000;
        ctl.submit_action(action(ActionType::PASS));  // the player's robbing window
        QCOMPARE(applied.size(), std::size_t(1));
        // The hub names seat 2 at this point, so seat 0 can only have come from the solo table's
        // own view.
        QCOMPARE(applied[0].seat, 0);
        QCOMPARE(ctl.view()->phase, std::string(Phase::PLAYER_TURN));  // accepted for seat 0
        QVERIFY(ctl.coach_allowed());
        QVERIFY(gs.current_turn_timer.value("enabled").toBool());  // the solo snapshot is in force
        QCOMPARE(gs.server_clock_offset_ms, qint64(0));
    }
};

// A core application without a GUI is enough because the table and the presentation are fakes. The
// moc file is included below because a Q_OBJECT class declared in a .cpp needs its generated code
// in the same file.
QTEST_GUILESS_MAIN(TestMatchController)
#include "test_match_controller.moc"
