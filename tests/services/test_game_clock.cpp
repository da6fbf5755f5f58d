/*
 * Steps a GameClock by hand and checks which timers and tweens run in which frame. Time moves only
 * through tick() and advance() calls, so no event loop is needed and the results do not depend on
 * the machine's speed. Timers follow either the scaled or the real channel; their callbacks may
 * cancel, schedule or tick the same clock. The allocation test brackets its measured frames with
 * the counters from alloc_counter.h.
 */
#include <QtTest>

#include <array>
#include <cstdlib>
#include <memory>
#include <new>

#include "game_clock.h"
#include "tween.h"

using Ch = GameClock::Channel;

#include "alloc_counter.h"

namespace {
// A target for tween_property(), which finds the property by its name string. MEMBER ties that
// property to the plain field, so the test can read the tweened value directly.
class Probe : public QObject {
    Q_OBJECT
    Q_PROPERTY(double value MEMBER value)
public:
    double value = 0;
};
}  // namespace

class TestGameClock : public QObject {
    Q_OBJECT
private slots:
    void channels_follow_time_scale() {
        GameClock c;
        QSignalSpy scale_spy(&c, &GameClock::time_scale_changed);
        QSignalSpy tick_spy(&c, &GameClock::ticked);
        c.tick(0.5);
        c.set_time_scale(0.08);  // hit-stop
        c.tick(1.0);
        c.tick(-3.0);            // negative counts as zero
        c.set_time_scale(500);   // clamped
        QCOMPARE(c.time_scale(), 100.0);
        c.set_time_scale(1.0);
        c.tick(0.25);
        // The negative tick adds no time but is still a frame and still emits ticked: real time is
        // 0.5 + 1.0 + 0 + 0.25, over four frames. The clamped 500 and the return to 1.0 each count
        // as a scale change.
        QCOMPARE(c.real_time(), 1.75);
        QCOMPARE(c.scaled_time(), 0.5 + 0.08 + 0.25);
        QCOMPARE(c.frame_count(), 4u);
        QCOMPARE(scale_spy.count(), 3);
        QCOMPARE(tick_spy.count(), 4);
        QCOMPARE(tick_spy.at(1).at(0).toDouble(), 0.08);
        QCOMPARE(tick_spy.at(1).at(1).toDouble(), 1.0);
    }

    void one_shot_fires_once_on_its_channel_data() {
        QTest::addColumn<int>("channel");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("fire_frame");  // 0.1 s real per frame, delay 0.5
        QTest::newRow("scaled, normal") << int(Ch::Scaled) << 1.0 << 5;
        // Ten steps of 0.05 add up to slightly less than 0.5 in doubles, so this row also pins
        // that rounding does not push the firing to frame 11.
        QTest::newRow("scaled, half speed") << int(Ch::Scaled) << 0.5 << 10;
        QTest::newRow("real ignores hit-stop") << int(Ch::Real) << 0.08 << 5;
    }
    void one_shot_fires_once_on_its_channel() {
        QFETCH(int, channel);
        QFETCH(double, scale);
        QFETCH(int, fire_frame);
        GameClock c;
        c.set_time_scale(scale);
        std::vector<int> fired;
        int frame = 0;
        const auto id = c.schedule(0.5, [&] { fired.push_back(frame); }, Ch(channel));
        QVERIFY(c.is_scheduled(id));
        // The loop runs on to frame 30, well past each expected frame, so a second firing would
        // show up as an extra entry in the list.
        for (frame = 1; frame <= 30; ++frame) c.tick(0.1);
        QCOMPARE(fired, std::vector<int>{fire_frame});
        QVERIFY(!c.is_scheduled(id));
        QCOMPARE(c.remaining(id), -1.0);
        QCOMPARE(c.active_timer_count(), 0);
    }

    void repeating_timer_never_bursts() {
        GameClock c;
        int n = 0;
        const auto id = c.schedule_repeating(20.0, [&] { ++n; }, Ch::Real);
        // 120 steps of 0.5 s pass the due times 20, 40 and 60.
        c.advance(60.0, 0.5);
        QCOMPARE(n, 3);
        c.tick(100.0);  // a long stall fires once, then re-arms one interval ahead
        QCOMPARE(n, 4);
        // The stall ends at 160 s, so the next firing is due at 180 s; the missed 80 to 140 s are
        // dropped.
        QCOMPARE(c.remaining(id), 20.0);
        c.tick(19.0);
        QCOMPARE(n, 4);
        c.tick(1.0);
        QCOMPARE(n, 5);
        c.cancel(id);
        c.advance(100.0, 1.0);
        QCOMPARE(n, 5);
    }

    // Cancelling from inside a callback of the same tick stops the other
    // timer, whichever comes first; a cancelled callback is never called.
    void cancel_from_callbacks() {
        GameClock c;
        std::vector<QString> log;
        // Declared before the first timer because its callback captures the id by reference and
        // reads it only when it fires, after the assignment.
        GameClock::TimerId b = 0;
        c.schedule(0.1, [&] { log.push_back("a"); c.cancel(b); });
        b = c.schedule(0.1, [&] { log.push_back("b"); });
        GameClock::TimerId self = 0;
        self = c.schedule_repeating(0.05, [&] { log.push_back("r"); c.cancel(self); });
        c.tick(0.2);
        c.tick(0.2);
        // All three are due within the first tick. The repeating timer was scheduled last but runs
        // first, its due time of 0.05 being the earliest.
        QCOMPARE(log, (std::vector<QString>{"r", "a"}));
        QCOMPARE(c.active_timer_count(), 0);
    }

    void timer_scheduled_in_callback_waits_for_next_tick() {
        GameClock c;
        int inner = 0;
        c.schedule(0.0, [&] { c.schedule(0.0, [&] { ++inner; }); });
        c.tick(0.016);
        QCOMPARE(inner, 0);
        c.tick(0.016);
        QCOMPARE(inner, 1);
    }

    void context_destroyed_drops_timer() {
        GameClock c;
        int n = 0;
        auto ctx = std::make_unique<QObject>();
        const auto id = c.schedule_repeating(0.1, [&] { ++n; }, Ch::Scaled, ctx.get());
        c.tick(0.1);
        QCOMPARE(n, 1);
        ctx.reset();
        QVERIFY(!c.is_scheduled(id));
        c.tick(0.1);
        QCOMPARE(n, 1);
        QCOMPARE(c.active_timer_count(), 0);
    }

    // A steady frame with running tweens (a method, a property, an endless
    // loop) and due timers allocates nothing: the clock reuses its buffers
    // and calls the stored functions in place.
    void steady_frames_allocate_nothing() {
        GameClock c;
        Probe target;
        int fired = 0;
        // Captures too big for std::function's inline buffer.
        const std::array<char, 48> pad{};
        c.schedule_repeating(0.0, [&fired, pad] { fired += 1 + pad[0]; });
        c.schedule(1000.0, [pad] { (void)pad; }, Ch::Real);
        double v = 0;
        c.create_tween()->tween_method([&v, pad](double x) { v = x + pad[0]; }, 0, 1, 10.0);
        c.create_tween(Ch::Real)->tween_property(&target, "value", 1.0, 10.0);
        int laps = 0;
        c.create_tween()->tween_interval(0.05).tween_callback([&laps, pad] { laps += 1 + pad[0]; }).set_loops(0);
        // Two frames outside the count let the clock's buffers reach their working size.
        c.tick(1.0 / 60.0);
        c.tick(1.0 / 60.0);
        t_allocations = 0;
        t_counting = true;
        for (int i = 0; i < 30; ++i) c.tick(1.0 / 60.0);
        t_counting = false;
        QCOMPARE(t_allocations, 0L);
        // Two warm-up frames plus 30 counted ones. The interval of 0.05 s lasts three frames, so
        // 32 frames hold ten laps.
        QCOMPARE(fired, 32);
        QVERIFY(laps >= 10);
        QVERIFY(v > 0 && target.value > 0);
        QCOMPARE(c.active_tween_count(), 3);
    }

    void clear_and_reentrant_tick() {
        GameClock c;
        int n = 0;
        c.schedule(0.1, [&] { ++n; c.tick(5.0); });  // nested tick is ignored
        c.schedule(0.3, [&] { ++n; });
        c.tick(0.1);
        QCOMPARE(n, 1);
        QCOMPARE(c.real_time(), 0.1);
        c.clear();
        c.tick(1.0);
        QCOMPARE(n, 1);
    }
};

QTEST_GUILESS_MAIN(TestGameClock)
#include "test_game_clock.moc"
