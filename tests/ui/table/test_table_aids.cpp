// The table's aids without a window: the turn timer display on a fixed wall
// clock (ticks, tones, the unlimited preset), the coach's queue and texts,
// the ready-hand strip's waits and the aura with the music's tension.
#include <QJsonArray>
#include <QtTest>

#include "app_config.h"
#include "fuzhou_evaluator.h"
#include "wwyd_coach.h"
#include "game_state.h"
#include "match_controller.h"
#include "table_aids.h"
#include "turn_timer_display.h"

namespace {

// Milliseconds, the unit of the wall clock and of deadlineMs. The value is far below 2^53, so it
// survives the trip through a JSON double exactly and deadlines can be compared to the
// millisecond.
constexpr qint64 T0 = 1'700'000'000'000;

// Ids run upward from first_id in the order the kinds are written, so a tile's id is its position
// in the string. Tests lean on this: in a 17-tile hand the last tile has id 16. Doubled spaces and
// an empty string yield no tiles.
TileList tiles(const QString& kinds, int first_id = 0) {
    TileList out;
    int id = first_id;
    for (const QString& k : kinds.split(' ', Qt::SkipEmptyParts)) out.push_back(Tile{id++, k.toStdString()});
    return out;
}

// A snapshot in which seat `active` runs with base + reserve seconds from t0.
QJsonObject snapshot(int active, qint64 t0, int base = 10, int reserve = 20, bool auto_play = false) {
    // Only the active seat gets a deadline; the others carry an explicit null. With the defaults
    // the deadline is t0 + (10 + 20) * 1000, 30 seconds on. autoPlay can be set on seat 0 alone,
    // whichever seat is active.
    QJsonArray seats;
    for (int s = 0; s < 4; ++s)
        seats.append(QJsonObject{{"seat", s},
                                 {"active", s == active},
                                 {"baseSec", base},
                                 {"reserveSec", reserve},
                                 {"deadlineMs", s == active ? QJsonValue(double(t0 + (base + reserve) * 1000))
                                                            : QJsonValue(QJsonValue::Null)},
                                 {"autoPlay", s == 0 && auto_play}});
    return QJsonObject{{"enabled", true}, {"baseMaxSec", base}, {"reserveMaxSec", reserve}, {"serverNowMs", double(t0)},
                       {"seats", seats}};
}

// Keep one Clocked per scenario and never copy or move it: the clock lambda captures this and
// would go on reading the old object's now. Since now is read at call time, a test moves time
// simply by assigning it.
struct Clocked {
    GameState state;
    qint64 now = T0;
    TurnTimerDisplay display;
    Clocked() { state.set_wall_clock([this] { return now; }); }
    TurnTimerDisplay::Frame frame(bool suppressed = false) {
        std::array<std::optional<SeatCountdown>, 4> cds;
        for (int rel = 0; rel < 4; ++rel) cds[std::size_t(rel)] = state.compute_seat_countdown(rel);
        // The 10 and 20 are the full base and reserve that the fractions are measured against.
        // They match the defaults of snapshot(), so a test that passes other seconds there must
        // change them here too.
        return display.step(cds, 10, 20, suppressed);
    }
    // The seconds at which the tick sounded while the clock ran to `until`.
    QList<int> ticks_until(qint64 until) {
        QList<int> out;
        // Steps of 100 ms give about ten frames per displayed second, so a tick that repeated
        // within one second would appear twice in the list. The loop leaves now one step past
        // until: after T0 + 31'000 it stands at T0 + 31'100.
        for (; now <= until; now += 100) {
            const auto f = frame();
            if (f.tick) out << f.compass.display_sec;
        }
        return out;
    }
};

PlayerView ready_view() {
    // Ready on 3p/6p after cutting the lone 9s; the gold 1m sits in hand.
    PlayerView v;
    v.gold_kind = "1m";
    // Ids 0 to 16 in this order, so the two 9s are 15 and 16. Cutting one leaves 123m 456m 789m
    // 789s, the pair 1s 1s and the open 4p 5p.
    v.hand = tiles("1m 2m 3m 4m 5m 6m 7m 8m 9m 4p 5p 1s 1s 7s 8s 9s 9s");
    v.available_actions.can_discard = true;
    v.remaining_live_tiles = 40;
    return v;
}

}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the rows for the test
// of the same name. Every test builds its own state, so they do not depend on their order.
class TestTableAids : public QObject {
    Q_OBJECT

private slots:
    // ---------------------------------------------------------------- timer

    void ticks_on_the_last_three_seconds_and_after_a_restart() {
        Clocked c;
        c.state.current_turn_timer = snapshot(0, T0);
        // The clock runs for 30 s and the loop for 31, so a tick at zero or after expiry would add
        // an entry and fail the comparison.
        QCOMPARE(c.ticks_until(T0 + 31'000), (QList<int>{3, 2, 1}));
        // Another seat's turn, then the player's timer restarts.
        c.state.current_turn_timer = snapshot(1, c.now);
        // The display remembers the last urgent second between steps. This frame lets it see the
        // other seat's turn and drop that memory to -1; without it the display would go straight
        // from the spent timer to the new one.
        c.frame();
        QCOMPARE(c.display.last_urgent_second(), -1);
        const qint64 t1 = c.now;
        c.state.current_turn_timer = snapshot(0, t1);
        QCOMPARE(c.ticks_until(t1 + 31'000), (QList<int>{3, 2, 1}));
    }

    void rings_compass_and_bar_by_state_data() {
        // Each row is an offset from T0 on a 10 s base and 20 s reserve. The number shown belongs
        // to the running stage, not the total: at 5000 ms it is 5, not 25. At 15'000 the base is
        // gone and 15 of 20 reserve seconds remain, 0.75; at 28'000 it is 2 of 20, 0.1.
        QTest::addColumn<qint64>("at");
        QTest::addColumn<int>("tone");
        QTest::addColumn<double>("base_frac");
        QTest::addColumn<double>("reserve_frac");
        QTest::addColumn<int>("display_sec");
        QTest::newRow("base time: ivory, both stages full") << qint64(0) << int(TurnTimerDisplay::Tone::Normal) << 1.0 << 1.0 << 10;
        QTest::newRow("half the base") << qint64(5000) << int(TurnTimerDisplay::Tone::Normal) << 0.5 << 1.0 << 5;
        QTest::newRow("in reserve: gold, no base") << qint64(15'000) << int(TurnTimerDisplay::Tone::Reserve) << 0.0 << 0.75 << 15;
        QTest::newRow("last seconds: cinnabar") << qint64(28'000) << int(TurnTimerDisplay::Tone::Urgent) << 0.0 << 0.1 << 2;
    }
    void rings_compass_and_bar_by_state() {
        QFETCH(qint64, at);
        QFETCH(int, tone);
        QFETCH(double, base_frac);
        QFETCH(double, reserve_frac);
        QFETCH(int, display_sec);
        Clocked c;
        c.state.current_turn_timer = snapshot(0, T0);
        c.now = T0 + at;
        const auto f = c.frame();
        QCOMPARE(int(f.rings[0].tone), tone);
        QVERIFY(f.rings[0].on);
        QVERIFY(!f.rings[1].on && !f.rings[2].on && !f.rings[3].on);
        QCOMPARE(f.compass.rel, 0);
        // Doubles are compared with a relative tolerance, which shrinks to nothing at zero, so an
        // expected 0.0 demands an exact zero.
        QCOMPARE(f.compass.base_frac, base_frac);
        QCOMPARE(f.compass.reserve_frac, reserve_frac);
        QCOMPARE(f.compass.display_sec, display_sec);
        QVERIFY(f.countdown);
        QCOMPARE(f.countdown_progress, f.rings[0].progress);
    }

    void another_seat_runs_on_its_own_ring() {
        Clocked c;
        c.state.current_turn_timer = snapshot(2, T0);
        const auto f = c.frame();
        QVERIFY(f.rings[2].on && !f.rings[0].on);
        QCOMPARE(f.compass.rel, 2);
        QVERIFY(!f.countdown);  // the prompt's bar belongs to the player
    }

    void nothing_shows_without_a_timer_or_while_suppressed_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<bool>("suppressed");
        // The rows keep the two causes apart: here suppression is off, so the empty frame has to
        // come from the preset.
        QTest::newRow("unlimited preset") << "unlimited" << false;
        QTest::newRow("suppressed round display") << "standard" << true;
    }
    void nothing_shows_without_a_timer_or_while_suppressed() {
        QFETCH(QString, preset);
        QFETCH(bool, suppressed);
        PlayerView v;
        v.phase = std::string(Phase::PLAYER_TURN);
        v.current_turn_seat = 0;
        Clocked c;
        c.state.current_turn_timer = MatchController::build_solo_turn_timer(
            v, AppConfig::get_timer_preset(preset), {20, 20, 20, 20}, T0, true);
        const auto f = c.frame(suppressed);
        QCOMPARE(f, TurnTimerDisplay::Frame{});  // no ring, no compass, no bar, no banner
    }

    void the_trustee_banner_follows_auto_play() {
        Clocked c;
        // Seat 1 is active while the flag sits on seat 0, which shows that the banner depends on
        // the player's own flag and not on whose turn it is.
        c.state.current_turn_timer = snapshot(1, T0, 10, 20, true);
        QVERIFY(c.frame().trustee);
        c.state.current_turn_timer = snapshot(1, T0, 10, 20, false);
        QVERIFY(!c.frame().trustee);
    }

    // ---------------------------------------------------------------- coach

    void a_burst_costs_two_analyses_the_last_on_the_newest() {
        // offer() returns true when the caller must start an analysis. While one is running it
        // returns false and keeps just the newest view, so b is lost. finish() hands back the
        // waiting view, which has to be offered again to run; with nothing waiting it returns
        // empty and the queue is idle.
        TableAids::CoachQueue q;
        PlayerView a, b, c;
        a.round_id = "a";
        b.round_id = "b";
        c.round_id = "c";
        QVERIFY(q.offer(a));   // scheduled
        QVERIFY(!q.offer(b));  // waits
        QVERIFY(!q.offer(c));  // replaces b
        const auto next = q.finish();
        QVERIFY(next);
        QCOMPARE(next->round_id, std::string("c"));
        QVERIFY(q.offer(*next));
        QVERIFY(!q.finish());
        QVERIFY(!q.busy());
    }

    void coach_texts_data() {
        QTest::addColumn<int>("deficit");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("detail");
        // A deficit of 0 reads as ready and a larger one as that many steps away. The arrow in the
        // tab follows expanded, while the detail line ignores it.
        QTest::newRow("ready, collapsed") << 0 << false << "推荐 九条 · 听牌 ▴" << "听牌 · 进7张";
        QTest::newRow("two away, open") << 2 << true << "推荐 九条 · 2向听 ▾" << "2向听 · 进7张";
    }
    void coach_texts() {
        QFETCH(int, deficit);
        QFETCH(bool, expanded);
        QFETCH(QString, tab);
        QFETCH(QString, detail);
        DiscardOption o;
        o.tile_id = 16;
        o.tile_kind = "9s";
        o.post_deficit = deficit;
        o.ukeire_remaining = 7;
        QCOMPARE(TableAids::coach_tab_text(o, expanded), tab);
        QCOMPARE(TableAids::coach_detail_line(o), detail);
        QCOMPARE(TableAids::coach_rank_line(1, o), QStringLiteral("#1 切九条"));
    }

    void the_best_discard_of_a_ready_hand_names_its_tile() {
        const CoachAnalysis r = WwydCoach::analyze_discard_options(ready_view());
        QVERIFY(!r.options.empty());
        QCOMPARE(r.options.front().post_deficit, 0);
        // The expected text is built from the front option's own kind, so this holds whichever of
        // the ready discards ranks first.
        QCOMPARE(TableAids::coach_tab_text(r.options.front(), false),
                 QStringLiteral("推荐 %1 · 听牌 ▴")
                     .arg(QString::fromStdString(FuzhouEvaluator::kind_to_zh(r.options.front().tile_kind))));
        // Only the first three options count, and a skipped one is not made up for: ids 5, -1, 9,
        // 11 give 5 and 9, not 5, 9, 11.
        CoachAnalysis odd;
        odd.options.resize(4);
        odd.options[0].tile_id = 5;
        odd.options[1].tile_id = -1;  // listed, not recommended
        odd.options[2].tile_id = 9;
        odd.options[3].tile_id = 11;  // beyond the three
        QCOMPARE(TableAids::recommended_ids(odd), (std::vector<int>{5, 9}));
    }

    // ---------------------------------------------------------------- strip

    void strip_waits_data() {
        QTest::addColumn<QString>("hand");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("seen");  // tiles in the rivers
        QTest::addColumn<QStringList>("waits");
        QTest::addColumn<QList<int>>("left");
        QTest::newRow("cut the lone 9s: waits on 3p and 6p")
            << "1m 2m 3m 4m 5m 6m 7m 8m 9m 4p 5p 1s 1s 7s 8s 9s 9s" << "9s" << ""
            << QStringList{"3p", "6p"} << QList<int>{4, 4};
        QTest::newRow("four 6p in sight: 余0")
            << "1m 2m 3m 4m 5m 6m 7m 8m 9m 4p 5p 1s 1s 7s 8s 9s 9s" << "9s" << "6p 6p 6p 6p"
            << QStringList{"3p", "6p"} << QList<int>{4, 0};
        QTest::newRow("a cut that leaves no ready hand") << "1m 2m 3m 4m 5m 6m 7m 8m 9m 4p 5p 1s 1s 7s 8s 9s 9s"
                                                         << "1s" << "" << QStringList{} << QList<int>{};
        // 1112345678999m with the triplet 1s is completed by any of the nine m kinds. All nine
        // must come back, so the list is not cut to a display limit.
        QTest::newRow("a nine-gate style hand waits on more than six")
            << "1m 1m 1m 2m 3m 4m 5m 6m 7m 8m 9m 9m 9m 1s 1s 1s 5p" << "5p" << ""
            << QStringList{"1m", "2m", "3m", "4m", "5m", "6m", "7m", "8m", "9m"} << QList<int>{};
    }
    void strip_waits() {
        QFETCH(QString, hand);
        QFETCH(QString, selected);
        QFETCH(QString, seen);
        QFETCH(QStringList, waits);
        QFETCH(QList<int>, left);
        PlayerView v;
        // With no gold the expected lists hold natural waits alone; a gold kind would itself
        // complete the hand and join them.
        v.gold_kind.reset();  // before the gold is turned
        v.hand = tiles(hand);
        v.available_actions.can_discard = true;
        SeatView far;
        far.seat = 2;
        // Ids from 100 keep the river tiles distinct from the hand's 0 to 16. Four 6p here bring
        // that wait's count from 4 to 0, yet it stays listed.
        far.discards = tiles(seen, 100);
        v.seats.push_back(far);
        // The last tile of the kind wins; which copy is cut makes no difference to the waits.
        int id = -1;
        for (const Tile& t : v.hand)
            if (t.kind == selected.toStdString()) id = t.id;
        const auto got = TableAids::strip_waits(v, id);
        QStringList kinds;
        QList<int> counts;
        for (const TenpaiWait& w : got) {
            kinds << QString::fromStdString(w.tile_kind);
            counts << w.remaining_count;
        }
        QCOMPARE(kinds, waits);
        // An empty list means the counts are not checked, as in the nine-wait row.
        if (!left.isEmpty()) QCOMPARE(counts, left);
        QCOMPARE(TableAids::strip_lead(selected.toStdString()),
                 QStringLiteral("切%1听：").arg(QString::fromStdString(FuzhouEvaluator::kind_to_zh(selected.toStdString()))));
    }

    void no_strip_unless_the_player_discards() {
        PlayerView v = ready_view();
        // Cutting id 16 would leave this hand ready, so the empty result comes from the missing
        // right to discard.
        v.available_actions.can_discard = false;
        QVERIFY(TableAids::strip_waits(v, 16).empty());
        // An id not in the hand keeps the whole hand: 17 tiles are no 3n + 1.
        QVERIFY(TableAids::strip_waits(ready_view(), 999).empty());
    }

    // ---------------------------------------------------------------- aura

    void aura_and_tension_data() {
        QTest::addColumn<QString>("hand");
        QTest::addColumn<int>("live");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("gold_swim");
        QTest::addColumn<bool>("tension");
        const QString ready = "1m 2m 3m 4m 5m 6m 7m 8m 9m 4p 5p 1s 1s 7s 8s 9s";  // 16: waits 3p/6p
        const QString drawn = ready + " 2s";                                   // 17: between draw and discard
        const QString far = "1m 3m 5m 7m 9m 2p 4p 6p 8p 1s 3s 5s 7s 9s 2s 4s";
        // A ready hand brings tension even with 40 live tiles; otherwise it starts at 18. Every
        // row's hand holds the gold 1m, so the false gold_swim rows show that holding it is not
        // enough without readiness.
        QTest::newRow("ready with a gold: aura and the gold swim") << ready << 40 << true << true << true;
        QTest::newRow("after the draw the aura goes out") << drawn << 40 << false << false << false;
        QTest::newRow("not ready, 19 live tiles: calm") << far << 19 << false << false << false;
        QTest::newRow("not ready, 18 live tiles: tension") << far << 18 << false << false << true;
        // Zero counts as unknown, not as an exhausted wall, or every round would open tense.
        QTest::newRow("no wall count yet: calm") << far << 0 << false << false << false;
    }
    void aura_and_tension() {
        QFETCH(QString, hand);
        QFETCH(int, live);
        QFETCH(bool, ready);
        QFETCH(bool, gold_swim);
        QFETCH(bool, tension);
        PlayerView v;
        v.gold_kind = "1m";
        v.hand = tiles(hand);
        v.remaining_live_tiles = live;
        const TableAids::Aura a = TableAids::aura_of(v);
        QCOMPARE(a.ready, ready);
        QCOMPARE(a.gold_swim, gold_swim);
        QCOMPARE(a.tension, tension);
    }

    void the_preview_forces_the_aura() {
        PlayerView v;
        // These 17 scattered tiles are not ready and have the wrong count for a waiting hand, so
        // ready can come only from the second argument.
        v.hand = tiles("1m 3m 5m 7m 9m 2p 4p 6p 8p 1s 3s 5s 7s 9s 2s 4s 6s");
        QVERIFY(TableAids::aura_of(v, true).ready);
    }
};

// This main creates a QCoreApplication without a GUI, so code reached from these tests must not
// need windows, fonts or pixmaps. The moc include below is required because the Q_OBJECT class is
// defined in a source file.
QTEST_GUILESS_MAIN(TestTableAids)
#include "test_table_aids.moc"
