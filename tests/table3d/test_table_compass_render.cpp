// Pictures of the compass console, the ambient petals and the win pillar
// (1280 x 720, manual clock), written to build/screenshots/, with checks on
// projected points: the timer ring's arcs, the labels, the petals in flow
// and the pillar mid-fade.
#include <QtTest>

#include "label_3d.h"
#include "scene_diagnostics.h"
#include "scene_test_support.h"
#include "table_scene_fixture.h"

using TablePixels::luminance;
using TablePixels::mean;

namespace {
QString name(const QColor& c) { return c.name(); }

// The console's point (x, y, z) on the table.
QVector3D console(float x, float y, float z) {
    return QVector3D(Table3DScene::COMPASS_SCALE.x() * x, y + Table3DScene::COMPASS_POS.y(),
                     Table3DScene::COMPASS_SCALE.z() * z);
}

// Close over the console, as a player leaning in sees it.
void close_camera(TableStage& s) {
    s.table->camera().set_position({0, 2.7f, 2.0f});
    SceneFactory::invoke(s.table->camera().object(), "lookAt", {QVariant::fromValue(QVector3D(0, 0, 0.1f))});
}

// Pixels in the rectangle brighter than the threshold (luminance).
int bright_pixels(const QImage& img, const QRect& r, double threshold) {
    int n = 0;
    for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x)
            if (luminance(QColor(img.pixel(x, y))) > threshold) ++n;
    return n;
}

// Pixels of the petals' pale pink in img that are not that colour in
// `without`.
bool petal_pink(const QColor& c) { return c.red() > 170 && c.red() > c.green() + 8 && c.blue() > c.green() + 4; }
int petal_pixels(const QImage& img, const QImage* without) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (petal_pink(QColor(img.pixel(x, y))) && !petal_pink(QColor(without->pixel(x, y)))) ++n;
    return n;
}
}  // namespace

class TestTableCompassRender : public QObject {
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

    void compass_console() {
        TableStage s;
        QVERIFY(s.show());
        s.table->compass_gold_tile().set_visible(true);
        s.table->update_compass_timer(2, 0.5, 0.75, 5, 15, false, false);
        s.advance(0.5);
        close_camera(s);
        const QImage img = s.picture();
        SceneTestSupport::save_screenshot(img, "compass_console");
        // the ring runs on the far side (toward seat 2), not nearest the viewer
        const QColor far = mean(img, s.pixel_of(console(0, 0.086f, -0.955f)), 2);
        const QColor near = mean(img, s.pixel_of(console(0, 0.086f, 0.955f)), 2);
        QVERIFY2(luminance(far) > luminance(near) + 40, qPrintable(name(far) + " " + name(near)));
        QVERIFY2(far.red() > far.blue() * 1.5, qPrintable(name(far)));
        // every label's pixels lie inside its projected quad: the text is
        // lit against the dark deck there
        Table3DScene* t = s.table.get();
        const Label3D* labels[] = {t->compass_round_label(), t->compass_rem_label(), t->compass_timer_label(),
                                   t->compass_wind_badges()[0].lbl, t->compass_wind_badges()[2].lbl,
                                   t->compass_score_labels()[0]};
        for (const Label3D* l : labels) {
            const QVector3D c = l->node().scene_position();
            const float hw = float(l->world_size().width()) * 0.5f * Table3DScene::COMPASS_SCALE.x();
            const float hd = float(l->world_size().height()) * 0.5f * Table3DScene::COMPASS_SCALE.z();
            const QPoint a = s.pixel_of(c + QVector3D(-hw, 0, -hd)), b = s.pixel_of(c + QVector3D(hw, 0, hd));
            const QRect quad = QRect(a, b).normalized();
            const int inside = bright_pixels(img, quad, 120);
            QVERIFY2(inside > quad.width() * quad.height() / 12,
                     qPrintable(l->text() + QStringLiteral(": %1 of %2").arg(inside).arg(quad.width() * quad.height())));
        }
    }

    void petals_first_frame() {
        TableStage s;
        QVERIFY(s.show());
        // the first frame after the build: the layers are already three
        // seconds into their flow, so petals are falling at the top
        s.window->wait_frames(2);
        for (int i = 0; i < 3; ++i) QVERIFY(s.table->petal_system(i).get("time").toInt() >= 3000);
        // paused for a ceremony they are hidden: the petal pixels that go are
        // the petals (whatever else of that colour the table shows stays).
        // On a loaded machine the render thread may not have drawn the
        // particles yet: a few more frames are allowed.
        int gone = 0;
        for (int attempt = 0; attempt < 4 && gone <= 150; ++attempt) {
            s.table->set_petals_ceremony_paused(false);
            if (attempt > 0) s.window->wait_frames(2);
            const QImage img = s.picture();
            if (attempt == 0) SceneTestSupport::save_screenshot(img, "table_petals_first_frame");
            s.table->set_petals_ceremony_paused(true);
            const QImage paused = s.picture();
            gone = petal_pixels(img, &paused);
        }
        QVERIFY2(gone > 150, qPrintable(QString::number(gone)));
    }

    void win_pillar_mid_fade() {
        TableStage s;
        QVERIFY(s.show());
        const QImage before = s.picture();
        s.table->trigger_win_pillar({0, 0, 0}, false);
        s.advance(1.25 + 0.15);  // a third into the fade
        const QImage img = s.picture();
        SceneTestSupport::save_screenshot(img, "table_win_pillar");
        // the column over the centre is brighter and warmer than before
        for (float y : {1.5f, 3.0f, 4.5f}) {
            const QPoint p = s.pixel_of({0, y, 0});
            const QColor a = mean(before, p, 3), b = mean(img, p, 3);
            QVERIFY2(luminance(b) > luminance(a) + 25 && b.red() > b.blue(),
                     qPrintable(QStringLiteral("y %1: %2 -> %3").arg(y).arg(name(a), name(b))));
        }
        // and the felt beside it is not
        const QPoint side = s.pixel_of({3.0f, 0, 1.5f});
        QVERIFY(std::abs(luminance(mean(before, side, 3)) - luminance(mean(img, side, 3))) < 12);
    }
};

QTEST_MAIN(TestTableCompassRender)
#include "test_table_compass_render.moc"
