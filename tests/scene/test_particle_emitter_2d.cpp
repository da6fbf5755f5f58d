// The 2D particle emitter on a manual clock: when slots emit (burst, spread
// out, stream), where particles start and how they move, their colour over
// life, going idle, and drawing: one additive node that brightens what lies
// below and never darkens it.
#include <QtTest>

#include <QQuickWindow>
#include <QSignalSpy>

#include <cmath>

#include "additive_sprite_material.h"
#include "game_clock.h"
#include "particle_emitter_2d.h"
#include "scene_test_support.h"

namespace {

bool near(double a, double b, double eps = 1e-6) { return std::abs(a - b) <= eps; }

// An emitter whose particles fly straight to the right at 100 px/s, no
// gravity, no damping, unit scale.
std::unique_ptr<ParticleEmitter2D> straight(GameClock* clock, int amount, double life, bool one_shot,
                                            double explosiveness) {
    auto e = std::make_unique<ParticleEmitter2D>(nullptr, clock);
    e->set_seed(7);
    e->set_amount(amount);
    e->set_lifetime(life);
    e->set_one_shot(one_shot);
    e->set_explosiveness(explosiveness);
    e->set_direction(QPointF(1, 0));
    e->set_spread(0);
    e->set_initial_speed(100, 100);
    return e;
}

}  // namespace

class TestParticleEmitter2D : public QObject {
    Q_OBJECT
public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private slots:
    // Slot i of n emits at i / n × lifetime × (1 − explosiveness).
    void emission_schedule_data() {
        QTest::addColumn<double>("explosiveness");
        QTest::addColumn<double>("at");
        QTest::addColumn<int>("alive");
        // 10 slots, lifetime 1 s: emissions every 0.1 s at explosiveness 0
        QTest::newRow("spread, at once") << 0.0 << 0.0 << 1;
        QTest::newRow("spread, 0.25 s") << 0.0 << 0.25 << 3;
        QTest::newRow("spread, 0.95 s") << 0.0 << 0.95 << 10;
        // explosiveness 0.8: all within the first 0.2 s
        QTest::newRow("burst, 0.11 s") << 0.8 << 0.11 << 6;
        QTest::newRow("burst, 0.19 s") << 0.8 << 0.19 << 10;
        QTest::newRow("explosive, at once") << 1.0 << 0.0 << 10;
    }
    void emission_schedule() {
        QFETCH(double, explosiveness);
        QFETCH(double, at);
        QFETCH(int, alive);
        GameClock clock;
        auto e = straight(&clock, 10, 1.0, true, explosiveness);
        e->set_emitting(true);
        clock.advance(at, 0.01);
        QCOMPARE(e->live_count(), alive);
    }

    // A burst emits each slot once, its particles die at their lifetime and
    // the emitter goes idle with `finished`; a stream re-emits for ever and
    // never holds more than its amount.
    void burst_and_stream() {
        GameClock clock;
        auto burst = straight(&clock, 6, 0.5, true, 1.0);
        QSignalSpy done(burst.get(), &ParticleEmitter2D::finished);
        QVERIFY(burst->is_idle());
        burst->set_emitting(true);
        QVERIFY(!burst->is_idle());
        clock.advance(0.45, 0.05);
        QCOMPARE(burst->live_count(), 6);
        QVERIFY(!burst->emitting());
        clock.advance(0.1, 0.05);
        QCOMPARE(burst->live_count(), 0);
        QVERIFY(burst->is_idle());
        QCOMPARE(done.count(), 1);
        clock.advance(1.0);
        QCOMPARE(burst->live_count(), 0);
        // emitting again replays the burst
        burst->set_emitting(true);
        QCOMPARE(burst->live_count(), 6);

        auto stream = straight(&clock, 5, 0.5, false, 0.0);
        stream->set_emitting(true);
        int most = 0;
        for (int i = 0; i < 300; ++i) {
            clock.tick(1.0 / 60);
            most = std::max(most, stream->live_count());
        }
        QCOMPARE(most, 5);
        QVERIFY(stream->live_count() >= 4);
        // switched off: the living finish, then it sleeps
        stream->set_emitting(false);
        QVERIFY(!stream->is_idle());
        clock.advance(0.6, 0.05);
        QCOMPARE(stream->live_count(), 0);
        QVERIFY(stream->is_idle());
    }

    // Start inside the box, leave within the spread; gravity pulls and
    // damping slows without reversing; the scaled channel carries them.
    void motion() {
        GameClock clock;
        ParticleEmitter2D e(nullptr, &clock);
        e.set_seed(3);
        e.set_amount(ParticleEmitter2D::MAX_PARTICLES);
        e.set_lifetime(5);
        e.set_one_shot(true);
        e.set_explosiveness(1);
        e.set_emission_box(QSizeF(20, 5));
        e.set_direction(QPointF(0, -2));  // straight up, not normalised
        e.set_spread(30);
        e.set_initial_speed(50, 80);
        e.set_scale_range(0.1, 0.3);
        e.set_emitting(true);
        QCOMPARE(e.live_count(), ParticleEmitter2D::MAX_PARTICLES);
        for (const auto& p : e.particles()) {
            QVERIFY(std::abs(p.pos.x()) <= 20 && std::abs(p.pos.y()) <= 5);
            const double speed = std::hypot(p.vel.x(), p.vel.y());
            QVERIFY(speed >= 50 - 1e-9 && speed <= 80 + 1e-9);
            const double off_axis = std::atan2(std::abs(p.vel.x()), -p.vel.y()) * 180 / M_PI;
            QVERIFY2(off_axis <= 30 + 1e-6, qPrintable(QString::number(off_axis)));
            QVERIFY(p.scale >= 0.1 && p.scale <= 0.3);
        }
        // an amount above the cap is held at it
        e.set_amount(500);
        QCOMPARE(e.amount(), ParticleEmitter2D::MAX_PARTICLES);

        auto g = straight(&clock, 1, 10, true, 1);
        g->set_gravity(QPointF(0, 40));
        g->set_emitting(true);
        clock.advance(1.0, 0.001);
        const auto& p = g->particles().front();
        QVERIFY(near(p.vel.x(), 100, 1e-6) && near(p.vel.y(), 40, 1e-6));
        QVERIFY(near(p.pos.x(), 100, 0.1) && near(p.pos.y(), 20, 0.1));

        auto d = straight(&clock, 1, 10, true, 1);
        d->set_damping(30, 30);
        d->set_emitting(true);
        clock.advance(1.0, 0.001);
        QVERIFY(near(d->particles().front().vel.x(), 70, 1e-3));
        clock.advance(4.0, 0.01);  // would be −50 if damping reversed it
        QVERIFY(near(d->particles().front().vel.x(), 0, 1e-9));

        // a slowed clock slows them: 0.5 s at a quarter is 0.125 s of flight
        auto slow = straight(&clock, 1, 10, true, 1);
        slow->set_emitting(true);
        clock.set_time_scale(0.25);
        clock.advance(0.5, 0.01);
        clock.set_time_scale(1.0);
        QVERIFY(near(slow->particles().front().pos.x(), 12.5, 1e-6));
    }

    // base × ramp(t) × tint, interpolated between stops and held past them.
    void colour_over_life_data() {
        QTest::addColumn<double>("t");
        QTest::addColumn<QColor>("want");
        // base white, tint (1, 0.5, 1, 0.5), ramp red@0.2 -> blue@0.6
        QTest::newRow("before the first stop") << 0.0 << QColor::fromRgbF(1, 0, 0, 0.5);
        QTest::newRow("between") << 0.4 << QColor::fromRgbF(0.5f, 0, 0.5f, 0.5);
        QTest::newRow("after the last stop") << 1.0 << QColor::fromRgbF(0, 0, 1, 0.5);
    }
    void colour_over_life() {
        QFETCH(double, t);
        QFETCH(QColor, want);
        ParticleEmitter2D e;
        e.set_tint(QColor::fromRgbF(1, 0.5f, 1, 0.5f));
        e.set_color_ramp({{0.6, QColor::fromRgbF(0, 0, 1, 1)}, {0.2, QColor::fromRgbF(1, 0, 0, 1)}});
        const QColor c = e.color_at(t);
        QVERIFY2(near(c.redF(), want.redF(), 0.01) && near(c.greenF(), want.greenF(), 0.01) &&
                     near(c.blueF(), want.blueF(), 0.01) && near(c.alphaF(), want.alphaF(), 0.01),
                 qPrintable(c.name(QColor::HexArgb)));
    }

    // Drawn over a mid-grey backdrop: where the particles are the picture is
    // brighter, nowhere darker, and once they died it is the backdrop again.
    void draws_additively() {
        QVERIFY2(SceneTestSupport::can_render_3d() || !SceneTestSupport::in_ci(), "no display");
        GameClock clock;
        QQuickWindow w;
        w.resize(200, 160);
        w.setColor(QColor(90, 90, 90));
        auto* e = new ParticleEmitter2D(w.contentItem(), &clock);
        e->setPosition(QPointF(100, 80));
        e->set_seed(11);
        e->set_amount(40);
        e->set_lifetime(1.0);
        e->set_one_shot(true);
        e->set_explosiveness(1);
        e->set_emission_box(QSizeF(50, 30));
        e->set_scale_range(0.3, 0.3);
        e->set_color(QColor::fromRgbF(1.0f, 0.6f, 0.2f, 1.0f));
        e->set_emitting(true);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QImage img = w.grabWindow();
        int brighter = 0, darker = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.red() > 100) ++brighter;
                if (c.red() < 88 || c.green() < 88 || c.blue() < 88) ++darker;
            }
        QVERIFY2(brighter > 200, qPrintable(QString::number(brighter)));
        QCOMPARE(darker, 0);
        // red gains most, blue least: the colour is the particles'
        const QColor centre = img.pixelColor(int(e->particles()[0].pos.x() + 100), int(e->particles()[0].pos.y() + 80));
        QVERIFY2(centre.red() > centre.blue(), qPrintable(centre.name()));
        clock.advance(1.1, 0.05);
        QVERIFY(e->is_idle());
        const QImage after = w.grabWindow();
        for (int y = 0; y < after.height(); y += 4)
            for (int x = 0; x < after.width(); x += 4) QCOMPARE(after.pixelColor(x, y), QColor(90, 90, 90));
    }
};

QTEST_MAIN(TestParticleEmitter2D)
#include "test_particle_emitter_2d.moc"
