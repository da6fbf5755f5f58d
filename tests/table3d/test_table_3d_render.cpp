// Pictures of the empty table at rest and in every lighting mood (1280 x
// 720, "classic_indigo"), written to build/screenshots/table_mood_*.png, with
// checks at projected felt points against the rest picture.
#include <QtTest>

#include "scene_diagnostics.h"
#include "scene_test_support.h"
#include "table_scene_fixture.h"

using TablePixels::luminance;
using TablePixels::mean;

namespace {
double ratio(double a, double b) { return a / std::max(1.0, b); }
QString name(const QColor& c) { return c.name(); }
}  // namespace

class TestTable3DRender : public QObject {
    Q_OBJECT
public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private slots:
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        if (!SceneTestSupport::can_render_3d()) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
    }

    void rest_picture() {
        TableStage s;
        QVERIFY(s.show());
        const QImage img = s.picture();
        SceneTestSupport::save_screenshot(img, "table_mood_rest");
        // the felt: lighter at its centre than toward the side rails, blue
        const QColor centre = mean(img, s.pixel_of({0, 0, 1.6f}));  // clear of the compass
        const QColor side = mean(img, s.pixel_of({6.6f, 0, 0.5f}));
        QVERIFY2(luminance(centre) > luminance(side) * 1.1, qPrintable(name(centre) + " " + name(side)));
        QVERIFY2(centre.blue() > centre.red() * 2, qPrintable(name(centre)));
        // the spot's broad pool is centred left of the middle: the felt
        // there is at least as bright as as far to the right
        const QColor left = mean(img, s.pixel_of({-2.0f, 0, 0.2f}));
        const QColor right = mean(img, s.pixel_of({2.0f, 0, 0.2f}));
        QVERIFY2(luminance(left) >= luminance(right), qPrintable(name(left) + " " + name(right)));
        // the far rail's top in reddish-brown lacquer
        const QColor rail = mean(img, s.pixel_of({2.0f, 0.48f, -5.5f}), 2);
        QVERIFY2(rail.red() > rail.green() * 1.5 && rail.red() > rail.blue() * 1.5 && rail.red() > 40, qPrintable(name(rail)));
        // the dark apron reaches the top edge
        const QColor apron = mean(img, {img.width() / 2, 8}, 6);
        QVERIFY2(luminance(apron) < 30, qPrintable(name(apron)));
    }

    // The post effect's occlusion shades the felt where it meets the lips
    // and rails and leaves the open felt as it is (a plane never shades
    // itself); taken out, those creases lighten, and put back, they shade
    // as before.
    void occlusion_shades_the_creases_only() {
        TableStage s;
        for (int i = 0; i < s.table->petal_layer_count(); ++i) s.table->petal_system(i).set_visible(false);
        QVERIFY(s.show());
        const QImage on = s.picture();
        Table3DScene::set_post_occlusion(s.table->post_effect(), false);
        const QImage off = s.picture();
        Table3DScene::set_post_occlusion(s.table->post_effect(), true);
        const QImage again = s.picture();
        const auto lum = [&s](const QImage& img, const QVector3D& p) { return luminance(mean(img, s.pixel_of(p), 2)); };
        const QVector3D open[] = {{0, 0, 1.6f}, {-4.0f, 0, -2.5f}, {5.0f, 0, 3.0f}};
        for (const QVector3D& p : open)
            QVERIFY2(std::abs(lum(on, p) - lum(off, p)) <= lum(off, p) * 0.02 + 1,
                     qPrintable(QString("%1 %2").arg(lum(on, p)).arg(lum(off, p))));
        // the felt just inside the far lip, either side of the middle
        const QVector3D crease[] = {{2.0f, 0, -5.0f}, {-3.0f, 0, -5.0f}};
        for (const QVector3D& p : crease) {
            QVERIFY2(lum(on, p) < lum(off, p) * 0.9, qPrintable(QString("%1 %2").arg(lum(on, p)).arg(lum(off, p))));
            QVERIFY(std::abs(lum(again, p) - lum(on, p)) <= 1);
        }
    }

    void moods() {
        TableStage s;
        QVERIFY(s.show());
        const QImage rest = s.picture();
        const QVector3D centre(0, 0, 1.6f);  // the open felt in front of the compass
        const QColor rest_c = mean(rest, s.pixel_of(centre));

        struct Focus { int rel; QVector3D toward, away; const char* shot; };
        const Focus focus[] = {{0, {0, 0, 2.4f}, {0, 0, -3.2f}, "table_mood_dim_focus_rel0"},
                               {1, {3.4f, 0, 0.6f}, {-3.4f, 0, 0.6f}, "table_mood_dim_focus_rel1"}};
        for (const Focus& f : focus) {
            s.table->set_ceremony_light(QStringLiteral("dim_focus"), 0.0, f.rel);
            const QImage img = s.picture();
            SceneTestSupport::save_screenshot(img, QString::fromLatin1(f.shot));
            const QColor toward = mean(img, s.pixel_of(f.toward)), away = mean(img, s.pixel_of(f.away));
            QVERIFY2(luminance(toward) > luminance(away) * 1.15, qPrintable(name(toward) + " " + name(away)));
            // darker and bluer than at rest away from the pool
            const QColor rest_away = mean(rest, s.pixel_of(f.away));
            QVERIFY(luminance(away) < luminance(rest_away));
        }

        s.table->set_ceremony_light(QStringLiteral("gold_bloom"), 0.0);
        const QImage gold = s.picture();
        SceneTestSupport::save_screenshot(gold, "table_mood_gold_bloom");
        const QColor g = mean(gold, s.pixel_of(centre));
        QVERIFY2(ratio(g.red(), g.blue()) > ratio(rest_c.red(), rest_c.blue()) * 1.2, qPrintable(name(g)));

        s.table->set_ceremony_light(QStringLiteral("ink_night"), 0.0);
        const QImage ink = s.picture();
        SceneTestSupport::save_screenshot(ink, "table_mood_ink_night");
        const QColor k = mean(ink, s.pixel_of(centre));
        const auto blue_share = [](const QColor& c) { return ratio(c.blue(), c.red() + c.green() + c.blue()); };
        QVERIFY2(luminance(k) < luminance(rest_c) * 0.8, qPrintable(name(k)));
        QVERIFY(blue_share(k) > blue_share(rest_c));

        s.table->set_ceremony_light(QStringLiteral("crimson_win"), 0.0, 2);
        const QImage crimson = s.picture();
        SceneTestSupport::save_screenshot(crimson, "table_mood_crimson_win");
        const QColor c = mean(crimson, s.pixel_of(centre));
        QVERIFY2(ratio(c.red(), c.green()) > ratio(rest_c.red(), rest_c.green()) * 1.2, qPrintable(name(c)));
    }
};

QTEST_MAIN(TestTable3DRender)
#include "test_table_3d_render.moc"
