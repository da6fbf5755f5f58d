#include <QtTest>

#include <QQuickItem>

#include "../table3d/table_scene_fixture.h"
#include "ceremony_director.h"
#include "ceremony_job.h"
#include "cinematic_plan.h"
#include "cinematic_yakuman.h"
#include "dozidez_avezo.h"
#include "scene_diagnostics.h"
#include "scene_test_support.h"

using DA = DozidezAvezo;

// The big-hand cinematics on screen over the 3D table (Xvfb + Mesa), each
// held at a named moment of the table's manual clock while the window's
// frames run on their own: the letterbox in ink, the title glyph bright in
// its box, the fan's ivory faces and its raised golds under their pillars.
class TestCinematicRender : public QObject {
    Q_OBJECT
public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private:
    template <typename F>
    static int count_in(const QImage& img, const QRect& area, F f, int stride = 2) {
        int n = 0;
        const QRect c = area.intersected(img.rect());
        for (int y = c.top(); y <= c.bottom(); y += stride)
            for (int x = c.left(); x <= c.right(); x += stride)
                if (f(img.pixel(x, y))) ++n;
        return n;
    }
    static bool near(QRgb p, const QColor& c, int tol) {
        return std::abs(qRed(p) - c.red()) <= tol && std::abs(qGreen(p) - c.green()) <= tol &&
               std::abs(qBlue(p) - c.blue()) <= tol;
    }
    static QRect frac(const QImage& img, double x0, double x1, double y0, double y1) {
        return QRect(QPoint(int(img.width() * x0), int(img.height() * y0)),
                     QPoint(int(img.width() * x1) - 1, int(img.height() * y1) - 1));
    }
    // Bright, warm: gold or flame.
    static bool bright_gold(QRgb p) { return qRed(p) > 200 && qGreen(p) > 150 && qBlue(p) < qRed(p) - 40; }
    static bool bright_glyph(QRgb p) { return qRed(p) + qGreen(p) + qBlue(p) > 420; }
    static bool ivory(QRgb p) {
        return qRed(p) > 170 && qGreen(p) > 160 && qBlue(p) > 130 && qRed(p) - qBlue(p) < 70;
    }

    struct Shot {
        TableStage stage;
        std::unique_ptr<CeremonyDirector> director;
    };
    static bool start(Shot& s, const QString& theme, bool reduced, bool reduce_motion = false) {
        s.stage.config->reduce_motion = reduce_motion;
        s.stage.config->auto_skip_seen_yakuman = reduced;
        if (reduced) s.stage.config->seen_yakuman.insert(theme);
        s.director = std::make_unique<CeremonyDirector>(
            CeremonyDirector::Options{&s.stage.clock, s.stage.config.get(), nullptr}, s.stage.window->ui_root());
        s.director->bind_table(s.stage.table.get());
        if (!s.stage.show()) return false;
        s.director->enqueue(CeremonyJob::big_hand(theme, QStringLiteral("林清"), {}, QStringLiteral("5m")));
        return true;
    }

private slots:
    void initTestCase() {
        if (!SceneTestSupport::can_render_3d()) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
    }

    void each_theme_at_its_title_data() {
        QTest::addColumn<QString>("theme");
        for (const char* t : {"sanjindao", "jinlong", "jinque", "qingyise", "baxian"}) QTest::newRow(t) << t;
    }
    // Full form at standard speed, 1.8 s in: the title revealed and the
    // hit-stop over.
    void each_theme_at_its_title() {
        QFETCH(QString, theme);
        Shot s;
        QVERIFY(start(s, theme, false));
        s.stage.advance(1.8);
        const QImage img = s.stage.picture();
        SceneTestSupport::save_screenshot(img, QStringLiteral("cinematic_%1_title").arg(theme));
        const double bar = CinematicPlan::letterbox_px(img.height());
        // Letterbox rows in INK_900, top and bottom.
        const QRect top(0, 0, img.width(), int(bar) - 2), bottom(0, img.height() - int(bar) + 2, img.width(), int(bar) - 2);
        const int inked_top = count_in(img, top, [](QRgb p) { return near(p, DA::INK_900, 6); });
        const int inked_bottom = count_in(img, bottom, [](QRgb p) { return near(p, DA::INK_900, 6); });
        const int bar_samples = (img.width() / 2) * ((int(bar) - 2) / 2);
        QVERIFY2(inked_top > bar_samples * 9 / 10, qPrintable(QString::number(inked_top)));
        QVERIFY2(inked_bottom > bar_samples * 8 / 10, qPrintable(QString::number(inked_bottom)));
        // Bright calligraphy in the title box.
        const bool jl = theme == QLatin1String("jinlong");
        const QRect title = jl ? frac(img, 0.46, 0.97, 0.14, 0.55) : frac(img, 0.33, 0.94, 0.11, 0.56);
        const int glyph = count_in(img, title, bright_glyph);
        QVERIFY2(glyph > 1500, qPrintable(QString::number(glyph)));
        // The cut-in figure (drawn once with its rim light, then swayed):
        // its face and collar light the upper left.
        const int figure = count_in(img, frac(img, 0.01, 0.30, 0.06, 0.44), bright_glyph);
        QVERIFY2(figure > 1500, qPrintable(QString::number(figure)));
        // Ivory faces in the fan, golds raised under pillars (the demo hands
        // hold golds, "baxian"'s none: its eight flowers are not the gold).
        const QRect fan = frac(img, 0.16, 0.995, 0.6, 0.95);
        const int faces = count_in(img, fan, ivory);
        QVERIFY2(faces > 2500, qPrintable(QString::number(faces)));
        if (theme != QLatin1String("baxian")) {
            const QRect beams = frac(img, 0.16, 0.995, 0.44, 0.62);
            const int lit = count_in(img, beams, bright_gold);
            QVERIFY2(lit > 150, qPrintable(QString::number(lit)));
        }
    }

    // Under the floor and the art the table's view and the floor stop
    // drawing, from the art's full opacity on; they draw again while the
    // title's shake moves the overlay, and the view when a skip clears the
    // overlay. The picture at the title stays the cinematic's.
    void the_covered_table_stops_drawing_data() {
        QTest::addColumn<bool>("reduce_motion");
        QTest::newRow("motion on") << false;
        QTest::newRow("reduce_motion on") << true;
    }
    void the_covered_table_stops_drawing() {
        QFETCH(bool, reduce_motion);
        Shot s;
        QVERIFY(start(s, QStringLiteral("jinque"), false, reduce_motion));
        QQuickItem* view = s.stage.window->view3d().item();
        struct Moment {
            double at;
            bool drawn;
        };
        // The art is up at 0.22 s; the shake runs from 1.288 s for 0.31 s.
        const Moment moments[] = {{0.1, true},  {0.3, false}, {1.4, !reduce_motion},
                                  {1.55, !reduce_motion}, {1.8, false}};
        QQuickItem* floor = s.director->stage_overlay()->findChild<QQuickItem*>(QStringLiteral("CinematicInkFloor"));
        double now = 0;
        for (const Moment& m : moments) {
            s.stage.advance(m.at - now);
            now = m.at;
            QVERIFY2(view->isVisible() == m.drawn, qPrintable(QString::number(m.at)));
            // The floor under the art goes with the table and comes back at 97 %.
            QVERIFY(floor);
            if (m.at > 0.2) QCOMPARE(floor->opacity(), m.drawn ? 0.97 : 0.0);
        }
        const QImage img = s.stage.picture();
        const QRect title = frac(img, 0.33, 0.94, 0.11, 0.56);
        QVERIFY(count_in(img, title, bright_glyph) > 1500);
        s.stage.advance(0.1);
        QVERIFY(s.director->request_skip());
        QVERIFY(view->isVisible());
        s.stage.advance(0.5);
        QVERIFY(view->isVisible());
    }

    // The bursts on the table's stage, without the ink floor over them:
    // gold leaf and feathers fly out of their point.
    void the_bursts_fly_on_the_stage_data() {
        QTest::addColumn<bool>("feathers");
        QTest::newRow("gold leaf") << false;
        QTest::newRow("feathers") << true;
    }
    void the_bursts_fly_on_the_stage() {
        QFETCH(bool, feathers);
        TableStage ts;
        QVERIFY(ts.show());
        const QVector3D at(0, 1.2f, 1.5f);
        const QPoint p = ts.pixel_of(at);
        const QRect around(p - QPoint(160, 160), QSize(320, 320));
        const auto lit = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 140; };
        const int before = count_in(ts.picture(), around, lit, 1);
        CinematicYakuman::Context ctx;
        ctx.clock = &ts.clock;
        ctx.settings = ts.config.get();
        QObject* stage = ts.table->cinematic_stage_root().object();
        QObject* burst = feathers ? CinematicYakuman::_spawn_phoenix_feathers_3d(stage, at, ctx)
                                  : CinematicYakuman::_spawn_gold_leaf_burst_3d(stage, at, ctx);
        QVERIFY(burst);
        ts.advance(0.3);
        const QImage img = ts.picture();
        SceneTestSupport::save_screenshot(img, feathers ? QStringLiteral("cinematic_burst_feathers")
                                                        : QStringLiteral("cinematic_burst_gold_leaf"));
        const int after = count_in(img, around, lit, 1);
        QVERIFY2(after > before + 150, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    }

    // The reduced form 0.6 s in: the title is up, no fan.
    void the_reduced_golden_dragon() {
        Shot s;
        QVERIFY(start(s, QStringLiteral("jinlong"), true));
        s.stage.advance(0.6);
        const QImage img = s.stage.picture();
        SceneTestSupport::save_screenshot(img, QStringLiteral("cinematic_jinlong_reduced"));
        QVERIFY(!s.director->stage_overlay()->findChild<QQuickItem*>(CinematicYakuman::FAN_VIEW_NAME));
        const int glyph = count_in(img, frac(img, 0.46, 0.97, 0.14, 0.55), bright_glyph);
        QVERIFY2(glyph > 1500, qPrintable(QString::number(glyph)));
        const int inked = count_in(img, QRect(0, 0, img.width(), 40), [](QRgb p) { return near(p, DA::INK_900, 6); });
        QVERIFY2(inked > img.width() / 2 * 18, qPrintable(QString::number(inked)));
    }
};

QTEST_MAIN(TestCinematicRender)
#include "test_cinematic_render.moc"
