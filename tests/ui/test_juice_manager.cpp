// The feedback effects on a manual clock: hit-stop lengths, refusals and
// resets (a hit-stop after a reset runs its full length); the shake's path
// and overlapping shakes ending at rest; the foil's counts and make-up; and
// one mid-burst picture of the foil.
#include <QtTest>

#include <QPointer>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <cmath>

#include "additive_sprite_material.h"
#include "app_config.h"
#include "dozidez_avezo.h"
#include "game_clock.h"
#include "juice_manager.h"
#include "particle_emitter_2d.h"
#include "scene_diagnostics.h"
#include "scene_test_support.h"
#include "tween.h"
#include "ui_test_support.h"

using JM = JuiceManager;

namespace {

bool near(double a, double b, double eps = 1e-6) { return std::abs(a - b) <= eps; }

// Where the control is drawn: its place plus its transforms.
QPointF shown_at(QQuickItem* item) { return item->mapToItem(item->parentItem(), QPointF(0, 0)); }

// Real seconds, in millisecond steps, until the clock runs at full speed
// again (at most `limit`).
double real_time_until_full_speed(GameClock& clock, double limit = 1.0) {
    const double start = clock.real_time();
    while (clock.time_scale() < 1.0 && clock.real_time() - start < limit) clock.tick(0.001);
    return clock.real_time() - start;
}

}  // namespace

class TestJuiceManager : public QObject {
    Q_OBJECT
public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private:
    QTemporaryDir _data;
    std::unique_ptr<AppConfig> _cfg;

private slots:
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        _cfg = std::make_unique<AppConfig>(_data.path(), std::make_unique<UiTestSupport::EmptyCredentialStore>());
    }
    void init() {
        JM::reset_hitstop();
        _cfg->reduce_motion = false;
        _cfg->camera_shake_enabled = true;
        _cfg->particle_density = 1.0;
    }

    void hitstop_lengths_data() {
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("lasts");
        QTest::newRow("too long") << 0.2 << 0.09;
        QTest::newRow("too short") << 0.01 << 0.04;
        QTest::newRow("within") << 0.065 << 0.065;
    }
    void hitstop_lengths() {
        QFETCH(double, asked);
        QFETCH(double, lasts);
        GameClock clock;
        JM::trigger_hitstop(&clock, asked);
        QVERIFY(JM::is_hitstop_active());
        QCOMPARE(clock.time_scale(), JM::HITSTOP_TIME_SCALE);
        QVERIFY2(near(real_time_until_full_speed(clock), lasts, 0.0015),
                 qPrintable(QString::number(clock.real_time())));
        QVERIFY(!JM::is_hitstop_active());
    }

    // A second hit-stop during one is dropped (no nesting, no extension);
    // none under reduce_motion or without a clock; the timer runs on real
    // time, so a paused game still comes back.
    void hitstop_refusals() {
        GameClock clock;
        JM::trigger_hitstop(&clock, 0.09);
        clock.advance(0.05, 0.001);
        JM::trigger_hitstop(&clock, 0.09);
        QVERIFY(near(real_time_until_full_speed(clock), 0.04, 0.0015));

        JM::trigger_hitstop(nullptr, 0.09);
        QVERIFY(!JM::is_hitstop_active());
        _cfg->reduce_motion = true;
        JM::trigger_hitstop(&clock, 0.09);
        QVERIFY(!JM::is_hitstop_active());
        QCOMPARE(clock.time_scale(), 1.0);
        _cfg->reduce_motion = false;

        // a clock gone mid-stop: nothing left behind to end it
        {
            GameClock doomed;
            JM::trigger_hitstop(&doomed, 0.09);
        }
        JM::reset_hitstop();
        JM::trigger_hitstop(&clock, 0.05);
        QVERIFY(JM::is_hitstop_active());
        QVERIFY(near(real_time_until_full_speed(clock), 0.05, 0.0015));
    }

    // A reset ends the slow-down at once and cancels its timer: a hit-stop
    // started right after lasts its full length, and foil runs slowed all
    // that while.
    void reset_then_full_length() {
        GameClock clock;
        QQuickItem stage;
        JM::trigger_hitstop(&clock, 0.09);
        clock.advance(0.03, 0.001);
        JM::reset_hitstop();
        QCOMPARE(clock.time_scale(), 1.0);
        QVERIFY(!JM::is_hitstop_active());
        JM::trigger_hitstop(&clock, 0.09);
        ParticleEmitter2D* foil = JM::spawn_gold_foil_particles(&stage, QPointF(50, 50), QSizeF(10, 10), 24,
                                                                DozidezAvezo::GOLD_300, true, 1.25, &clock);
        QVERIFY(foil);
        // the old timer would end this one 0.06 s in
        QVERIFY2(near(real_time_until_full_speed(clock), 0.09, 0.0015),
                 qPrintable(QString::number(clock.real_time())));
        QVERIFY2(near(foil->cycle_time(), 0.09 * JM::HITSTOP_TIME_SCALE, 0.002),
                 qPrintable(QString::number(foil->cycle_time())));
    }

    // 12 px over 0.26 s from (100, 50): each of the seven steps lands on its
    // golden-angle point, then the control is back at (100, 50) at 0.31 s;
    // its own x and y never move.
    void shake_path() {
        GameClock clock;
        QQuickItem stage;
        QQuickItem box(&stage);
        box.setPosition(QPointF(100, 50));
        Tween* tw = JM::trigger_canvas_shake(&box, 12, 0.26, &clock);
        QVERIFY(tw);
        QVERIFY(near(tw->total_duration(), 0.31, 1e-9));
        const double step = 0.26 / 7;
        for (int i = 0; i < 7; ++i) {
            clock.advance(step, step / 8);
            const double a = i * 2.39996, d = std::pow(1.0 - i / 7.0, 1.6);
            const QPointF want(100 + std::cos(a) * 12 * d, 50 + 0.72 * std::sin(a) * 12 * d);
            const QPointF got = shown_at(&box);
            QVERIFY2(near(got.x(), want.x(), 0.05) && near(got.y(), want.y(), 0.05),
                     qPrintable(QStringLiteral("step %1: %2,%3").arg(i).arg(got.x()).arg(got.y())));
            if (i == 0) QVERIFY(near(got.x(), 112, 0.05) && near(got.y(), 50, 0.05));
        }
        clock.advance(0.06, 0.01);
        QCOMPARE(shown_at(&box), QPointF(100, 50));
        QCOMPARE(box.position(), QPointF(100, 50));
        QVERIFY(!tw || !tw->is_running());
    }

    // Shakes on top of each other: one transform, the first shake killed,
    // and the control at rest once the last ends.
    void overlapping_shakes_end_at_rest() {
        GameClock clock;
        QQuickItem stage;
        QQuickItem box(&stage);
        box.setPosition(QPointF(100, 50));
        QPointer<Tween> first = JM::trigger_canvas_shake(&box, 12, 0.26, &clock);
        clock.advance(0.05, 0.005);
        QVERIFY(shown_at(&box) != QPointF(100, 50));
        QPointer<Tween> second = JM::trigger_canvas_shake(&box, 9, 0.22, &clock);
        QVERIFY(!first || !first->is_running());
        QCOMPARE(QQmlListReference(&box, "transform").count(), 1);
        QVERIFY(JM::shake_transform(&box));
        clock.advance(0.3, 0.005);
        QCOMPARE(shown_at(&box), QPointF(100, 50));
    }

    // Settings and freed targets: shakes switched off alone still leave
    // hit-stops and foil; reduce_motion switches all three off; the material
    // maker works whatever the settings.
    void settings_and_freed_targets() {
        GameClock clock;
        QQuickItem stage;
        _cfg->camera_shake_enabled = false;
        QVERIFY(!JM::trigger_canvas_shake(&stage, 12, 0.26, &clock));
        QVERIFY(!JM::shake_transform(&stage));
        JM::trigger_hitstop(&clock, 0.05);
        QVERIFY(JM::is_hitstop_active());
        JM::reset_hitstop();
        QVERIFY(JM::spawn_gold_foil_particles(&stage, QPointF(), QSizeF(10, 10), 24, Qt::white, true, 1, &clock));

        _cfg->camera_shake_enabled = true;
        _cfg->reduce_motion = true;
        QVERIFY(!JM::trigger_canvas_shake(&stage, 12, 0.26, &clock));
        QVERIFY(!JM::spawn_gold_foil_particles(&stage, QPointF(), QSizeF(10, 10), 24, Qt::white, true, 1, &clock));
        std::unique_ptr<AdditiveSpriteMaterial> a(JM::make_additive_material()), b(JM::make_additive_material());
        QVERIFY(a && b && a.get() != b.get());
        QVERIFY(a->flags() & QSGMaterial::Blending);
        _cfg->reduce_motion = false;

        QPointer<QQuickItem> gone = new QQuickItem(&stage);
        delete gone.data();
        QVERIFY(!JM::trigger_canvas_shake(gone, 12, 0.26, &clock));
        QVERIFY(!JM::spawn_gold_foil_particles(gone, QPointF(), QSizeF(10, 10), 24, Qt::white, true, 1, &clock));
    }

    void foil_counts_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("density");
        QTest::addColumn<int>("particles");
        QTest::newRow("24 at full density") << 24 << 1.0 << 24;
        QTest::newRow("24 at half") << 24 << 0.5 << 12;
        QTest::newRow("24 at a quarter") << 24 << 0.25 << 8;
        QTest::newRow("80 at full density") << 80 << 1.0 << 56;
        QTest::newRow("3 at full density") << 3 << 1.0 << 8;
    }
    void foil_counts() {
        QFETCH(int, count);
        QFETCH(double, density);
        QFETCH(int, particles);
        _cfg->particle_density = density;
        GameClock clock;
        QQuickItem stage;
        ParticleEmitter2D* e = JM::spawn_gold_foil_particles(&stage, QPointF(10, 20), QSizeF(40, 10), count,
                                                             DozidezAvezo::GOLD_300, true, 1.25, &clock);
        QVERIFY(e);
        QCOMPARE(e->amount(), particles);
        clock.advance(1.0, 0.02);  // the whole burst is out
        QCOMPARE(e->live_count(), particles);
    }

    // What a burst and a stream are made of: the parameters a caller relies
    // on, the ramp from the tint, and the emitter staying with its parent.
    void foil_make_up() {
        GameClock clock;
        QQuickItem stage;
        const QColor tint = QColor::fromRgbF(0.8f, 0.5f, 1.0f, 0.3f);
        ParticleEmitter2D* burst = JM::spawn_gold_foil_particles(&stage, QPointF(560, 340), QSizeF(360, 80), 26,
                                                                 tint, true, 1.3, &clock);
        QCOMPARE(burst->parentItem(), &stage);
        QCOMPARE(burst->position(), QPointF(560, 340));
        QVERIFY(burst->emitting());
        QVERIFY(burst->one_shot());
        QCOMPARE(burst->explosiveness(), 0.78);
        QCOMPARE(burst->spread(), 52.0);
        QCOMPARE(burst->lifetime(), 1.3);
        QCOMPARE(burst->emission_box(), QSizeF(360, 80));
        QCOMPARE(burst->gravity(), QPointF(12, -32));
        QVERIFY(burst->has_texture());  // the packaged ember sprite
        QVERIFY(burst->material());
        const auto& ramp = burst->color_ramp();
        QCOMPARE(int(ramp.size()), 4);
        QCOMPARE(ramp[2].t, 0.62);
        QVERIFY(near(ramp[2].color.redF(), 0.8, 0.01) && near(ramp[2].color.greenF(), 0.39, 0.01) &&
                near(ramp[2].color.blueF(), 0.48, 0.01) && near(ramp[2].color.alphaF(), 0.72, 0.01));
        QVERIFY(near(ramp[3].color.redF(), 0.68, 0.01) && near(ramp[3].color.greenF(), 0.17, 0.01) &&
                near(ramp[3].color.blueF(), 0.14, 0.01) && ramp[3].color.alpha() == 0);
        QCOMPARE(ramp[0].color.alpha(), 0);
        // flakes leave up and to the right
        clock.advance(0.3, 0.02);
        double dx = 0, dy = 0;
        for (const auto& p : burst->particles())
            if (p.alive) dx += p.vel.x(), dy += p.vel.y();
        QVERIFY(dx > 0 && dy < 0);
        clock.advance(2.0, 0.05);
        QVERIFY(burst->is_idle());
        QCOMPARE(burst->parentItem(), &stage);

        ParticleEmitter2D* stream = JM::spawn_gold_foil_particles(&stage, QPointF(), QSizeF(10, 10), 28, tint,
                                                                  false, 2.1, &clock);
        QCOMPARE(stream->explosiveness(), 0.06);
        QCOMPARE(stream->spread(), 34.0);
        clock.advance(5.0, 0.05);
        QVERIFY(stream->emitting() && stream->live_count() > 20);
    }

    // Mid-burst over a lacquer panel: warm gold flakes above and right of
    // the origin, none below the box.
    void draws_mid_burst() {
        QVERIFY2(SceneTestSupport::can_render_3d() || !SceneTestSupport::in_ci(), "no display");
        GameClock clock;
        QQuickWindow w;
        w.resize(640, 360);
        w.setColor(DozidezAvezo::LACQUER_800);
        auto* e = JM::spawn_gold_foil_particles(w.contentItem(), QPointF(300, 240), QSizeF(180, 48), 56,
                                                DozidezAvezo::GOLD_300, true, 1.25, &clock);
        e->set_seed(5);
        e->set_emitting(true);
        clock.advance(0.45, 1.0 / 60);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QImage img = w.grabWindow();
        SceneTestSupport::save_screenshot(img, QStringLiteral("kit_gold_foil"));
        const QColor bg = DozidezAvezo::LACQUER_800;
        int lit = 0, warm = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.red() > bg.red() + 60) {
                    ++lit;
                    if (c.red() >= c.blue()) ++warm;
                }
                if (y > 240 + 48 + 20) QVERIFY2(c.red() <= bg.red() + 4, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        QVERIFY2(lit > 400, qPrintable(QString::number(lit)));
        QCOMPARE(warm, lit);
    }
};

QTEST_MAIN(TestJuiceManager)
#include "test_juice_manager.moc"
