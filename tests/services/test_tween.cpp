#include <QtTest>

#include <QColor>
#include <QQuaternion>
#include <QVector3D>

#include <memory>

#include "game_clock.h"
#include "tween.h"

namespace {
class Target : public QObject {
    Q_OBJECT
    Q_PROPERTY(double opacity MEMBER opacity)
    Q_PROPERTY(int count MEMBER count)
    Q_PROPERTY(QVector3D position MEMBER position)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(double ratio READ ratio CONSTANT)
public:
    double opacity = 0;
    int count = 0;
    QVector3D position;
    QColor color = Qt::black;
    double ratio() const { return 0.5; }
};
}  // namespace

// How often a function's captured state was released, and what that count
// was while the function still ran (plain globals: the function reads them
// after it killed its own tween).
int s_released = 0;
int s_released_while_running = -1;

class TestTween : public QObject {
    Q_OBJECT
    QStringList _errors;
private slots:
    void init() {
        _errors.clear();
        Tween::set_error_handler([this](const QString& m) { _errors << m; });
    }
    void cleanup() { Tween::set_error_handler(nullptr); }

    // A sequence lands on the same values and fires its callbacks at the same
    // points whatever the frame rate, leftovers carried into the next step.
    void sequence_is_frame_rate_independent_data() {
        QTest::addColumn<double>("step");
        QTest::newRow("60 fps") << 1.0 / 60.0;
        QTest::newRow("7 fps") << 1.0 / 7.0;
        QTest::newRow("two big frames") << 0.6;
    }
    void sequence_is_frame_rate_independent() {
        QFETCH(double, step);
        GameClock c;
        Target t;
        std::vector<QString> log;
        double opacity_at_cb = -1;
        c.create_tween()
            ->tween_property(&t, "opacity", 1.0, 0.3)
            .tween_callback([&] { log.push_back("a"); opacity_at_cb = t.opacity; })
            .tween_property(&t, "position", QVector3D(2, 4, 0), 0.2)
            .parallel().tween_property(&t, "count", 10, 0.4).set_delay(0.1)
            .tween_callback([&] { log.push_back("b"); })
            .on_finished([&] { log.push_back("done"); });
        QCOMPARE(c.active_tween_count(), 1);
        c.advance(0.29, step);
        if (step < 0.1) {
            QVERIFY(log.empty());
            QVERIFY(t.opacity > 0.9 && t.opacity < 1.0);
        }
        c.advance(1.0, step);
        QCOMPARE(log, (std::vector<QString>{"a", "b", "done"}));
        QCOMPARE(opacity_at_cb, 1.0);
        QCOMPARE(t.position, QVector3D(2, 4, 0));
        QCOMPARE(t.count, 10);
        QCOMPARE(c.active_tween_count(), 0);
    }

    void parallel_parts_delays_and_easing() {
        GameClock c;
        Target t;
        auto* tw = c.create_tween();
        tw->tween_property(&t, "opacity", 1.0, 1.0).set_easing(QEasingCurve::OutQuad)
            .parallel().tween_property(&t, "count", 100, 0.5).set_delay(0.5).from(50);
        QCOMPARE(tw->total_duration(), 1.0);
        c.tick(0.5);
        QCOMPARE(t.opacity, 0.75);  // OutQuad at half time
        QCOMPARE(t.count, 50);      // delayed part starts from its given value
        c.tick(0.25);
        QCOMPARE(t.count, 75);
        c.tick(0.25);
        QCOMPARE(t.opacity, 1.0);
        QCOMPARE(t.count, 100);
        // The start value is read when the part begins, not when it is built.
        Target u;
        u.opacity = 0.2;
        c.create_tween()->tween_interval(0.5).tween_property(&u, "opacity", 0.0, 0.5);
        u.opacity = 0.8;
        c.tick(0.75);
        QCOMPARE(u.opacity, 0.4);
    }

    // kill() from the tween's own callback, from another tween's callback of
    // the same frame, and from outside: nothing of the killed tween runs again.
    void kill_never_calls_cancelled_callbacks() {
        GameClock c;
        std::vector<QString> log;
        QPointer<Tween> self = c.create_tween();
        self->tween_callback([&] { log.push_back("s1"); self->kill(); })
            .tween_callback([&] { log.push_back("s2"); })
            .on_finished([&] { log.push_back("s-done"); });
        QPointer<Tween> victim;
        c.create_tween()->tween_callback([&] { log.push_back("k"); victim->kill(); });
        victim = c.create_tween();
        Target t;
        victim->tween_callback([&] { log.push_back("v"); })
            .tween_property(&t, "opacity", 1.0, 0.1)
            .on_finished([&] { log.push_back("v-done"); });
        QSignalSpy finished(victim.data(), &Tween::finished);
        c.tick(0.05);
        QCOMPARE(log, (std::vector<QString>{"s1", "k"}));
        QCOMPARE(t.opacity, 0.0);
        QVERIFY(!victim->is_running());
        auto* outside = c.create_tween();
        outside->tween_interval(0.1).tween_callback([&] { log.push_back("o"); });
        c.tick(0.05);
        outside->kill();
        c.advance(1.0);
        QCOMPARE(log.size(), 2u);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(c.active_tween_count(), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!self && !victim);  // freed by the clock
    }

    // A method, setter or getter that kills its own tween (directly or by
    // clearing the clock) keeps running on intact state: what it captured is
    // released only after it returns, and nothing of the tween runs again.
    void kill_from_inside_a_running_function_data() {
        QTest::addColumn<QString>("part");
        QTest::addColumn<bool>("by_clear");
        QTest::newRow("method, kill") << "method" << false;
        QTest::newRow("setter, kill") << "setter" << false;
        QTest::newRow("getter, kill") << "getter" << false;
        QTest::newRow("method, clock cleared") << "method" << true;
    }
    void kill_from_inside_a_running_function() {
        QFETCH(QString, part);
        QFETCH(bool, by_clear);
        GameClock c;
        s_released = 0;
        s_released_while_running = -1;
        int calls = 0;
        QPointer<Tween> tw = c.create_tween();
        {
            // The one owner left after this block is the tween's function.
            std::shared_ptr<int> held(new int(7), [](int* p) {
                ++s_released;
                delete p;
            });
            auto stop = [&c, tw, by_clear, held, &calls] {
                ++calls;
                if (by_clear) c.clear(); else tw->kill();
                s_released_while_running = s_released;
                return *held;
            };
            if (part == "method") {
                tw->tween_method([stop](double) { stop(); }, 0, 1, 1.0);
            } else if (part == "setter") {
                tw->tween_value([stop](const QVariant&) { stop(); }, 0.0, 1.0, 1.0);
            } else {
                tw->tween_value([stop] { return QVariant(double(stop())); }, [](const QVariant&) {}, 1.0, 1.0);
            }
            tw->tween_callback([&calls] { calls += 100; });
        }
        c.tick(0.1);
        QCOMPARE(s_released_while_running, 0);
        QCOMPARE(calls, 1);
        c.advance(2.0);
        QCOMPARE(calls, 1);
        QVERIFY(!tw || !tw->is_running());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(s_released, 1);
    }

    void channels_speed_pause_and_loops() {
        GameClock c;
        c.set_time_scale(0.0);  // a frozen game world
        double scaled = 0, real = 0;
        c.create_tween(GameClock::Channel::Scaled)->tween_method([&](double v) { scaled = v; }, 0, 1, 1);
        c.create_tween(GameClock::Channel::Real)->tween_method([&](double v) { real = v; }, 0, 1, 1);
        c.tick(0.5);
        QCOMPARE(scaled, 0.0);
        QCOMPARE(real, 0.5);
        c.set_time_scale(1.0);

        int laps = 0;
        auto* looped = c.create_tween();
        looped->tween_interval(0.25).tween_callback([&] { ++laps; }).set_loops(3).set_speed_scale(2.0);
        c.tick(0.25);
        QCOMPARE(laps, 2);
        looped->set_paused(true);
        c.tick(1.0);
        QCOMPARE(laps, 2);
        looped->set_paused(false);
        c.tick(1.0);
        QCOMPARE(laps, 3);
        QVERIFY(!looped->is_running());

        // An endless loop of zero-length steps plays once per frame, no hang.
        int spins = 0;
        auto* spin = c.create_tween();
        spin->tween_callback([&] { ++spins; }).set_loops(0);
        c.tick(0.1);
        c.tick(0.1);
        QCOMPARE(spins, 2);
        spin->kill();
    }

    void destroyed_targets() {
        GameClock c;
        auto t = std::make_unique<Target>();
        bool reached = false;
        c.create_tween()->tween_property(t.get(), "opacity", 1.0, 0.2).tween_callback([&] { reached = true; });
        c.tick(0.1);
        t.reset();  // the part stops writing; the sequence goes on
        c.tick(0.2);
        QVERIFY(reached);

        auto owner = std::make_unique<QObject>();
        bool bound_cb = false;
        c.create_tween()->bind_to(owner.get()).tween_interval(0.1).tween_callback([&] { bound_cb = true; });
        owner.reset();
        c.tick(0.2);
        QVERIFY(!bound_cb);
        QCOMPARE(c.active_tween_count(), 0);

        // The bound object destroyed by one of the tween's own callbacks:
        // nothing after it runs, not even later in the same frame.
        auto* doomed = new QObject;
        bool after = false;
        c.create_tween()->bind_to(doomed).tween_callback([&] { delete doomed; }).tween_callback([&] { after = true; });
        c.tick(0.1);
        QVERIFY(!after);
        QCOMPARE(c.active_tween_count(), 0);
    }

    void bad_properties_are_reported() {
        GameClock c;
        Target t;
        bool after = false;
        c.create_tween()
            ->tween_property(&t, "opacty", 1.0, 0.2)
            .tween_property(&t, "ratio", 1.0, 0.1)
            .tween_property(&t, "position", QStringLiteral("not a vector"), 0.1)
            .tween_callback([&] { after = true; });
        c.tick(0.15);
        QVERIFY(!after);  // a broken part still waits out its duration
        c.advance(0.5);
        QVERIFY(after);
        QCOMPARE(_errors.size(), 3);
        QVERIFY(_errors[0].contains("opacty") && _errors[0].contains("Target"));
        QVERIFY(_errors[1].contains("read-only"));
        QVERIFY(_errors[2].contains("position"));
    }

    void interpolate_values() {
        QVERIFY(qAbs(Tween::interpolate(QColor(0, 0, 0, 0), QColor(255, 255, 255, 255), 0.5)
                         .value<QColor>().alphaF() - 0.5) < 0.001);
        // An easing that overshoots (out-back, elastic) carries t past 0..1:
        // the colour stays a valid one with its alpha held in range, rather
        // than QColor's invalid colour (drawn black) for that frame.
        for (double t : {-0.2, 1.3}) {
            const QColor c = Tween::interpolate(QColor(200, 100, 50, 40), QColor(200, 100, 50, 240), t).value<QColor>();
            QVERIFY(c.isValid());
            QCOMPARE(c.alphaF(), t < 0 ? 0.0f : 1.0f);
            QCOMPARE(c.toRgb().red(), 200);
        }
        const auto q = Tween::interpolate(QVariant::fromValue(QQuaternion()),
                                          QVariant::fromValue(QQuaternion::fromEulerAngles(0, 90, 0)), 0.5)
                           .value<QQuaternion>();
        QVERIFY(qFuzzyCompare(q.toEulerAngles().y(), 45.0f));
        QCOMPARE(Tween::interpolate(0, 10, 0.26).toInt(), 3);
        QCOMPARE(Tween::interpolate(QPointF(0, 0), QPointF(4, 8), 0.25).toPointF(), QPointF(1, 2));
        QCOMPARE(Tween::interpolate(QStringLiteral("a"), QStringLiteral("b"), 0.5).toString(), QStringLiteral("a"));
        QCOMPARE(Tween::interpolate(QStringLiteral("a"), QStringLiteral("b"), 1.0).toString(), QStringLiteral("b"));
    }
};

QTEST_GUILESS_MAIN(TestTween)
#include "test_tween.moc"
