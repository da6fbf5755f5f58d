#include <QtTest>

#include <QPainter>
#include <QQuickItem>

#include <cmath>

#include "fuzhou_evaluator.h"
#include "game_clock.h"
#include "scene_diagnostics.h"
#include "scene_handles.h"
#include "scene_instancing.h"
#include "scene_test_support.h"
#include "scene_window.h"
#include "tile_mesh_factory.h"

// Renders tiles in the client window (Xvfb + Mesa) and checks their pixels:
// each face shows its own atlas cell the right way up, instanced tiles read
// their kind from the instance data, the gold seal and the lacquer back show.
class TestTileRender : public QObject {
    Q_OBJECT
public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private:
    using TMF = TileMeshFactory;

    static bool is_red(QRgb p) { return qRed(p) > 130 && qGreen(p) < 90 && qBlue(p) < 90; }
    static bool is_green(QRgb p) { return qGreen(p) > 70 && qRed(p) < 70 && qBlue(p) < qGreen(p); }
    static bool is_ink(QRgb p) { return qRed(p) < 70 && qGreen(p) < 80 && qBlue(p) < 110; }
    static bool is_ivory(QRgb p) { return qRed(p) > 170 && qGreen(p) > 160 && qBlue(p) > 135; }
    static bool is_gold(QRgb p) { return qRed(p) > 170 && qGreen(p) > 120 && qBlue(p) < 120 && qRed(p) > qBlue(p) + 70; }

    // Share of the pixels in a rectangle that pass a test.
    template <typename F>
    static double share(const QImage& img, const QRect& r, F f) {
        int n = 0, hit = 0;
        const QRect c = r.intersected(img.rect());
        for (int y = c.top(); y <= c.bottom(); ++y)
            for (int x = c.left(); x <= c.right(); ++x) {
                ++n;
                hit += f(img.pixel(x, y)) ? 1 : 0;
            }
        return n ? double(hit) / n : 0.0;
    }
    // Screen rectangle of a world-space box's corners.
    static QRect screen_rect(SceneWindow& w, const QVector3D& lo, const QVector3D& hi) {
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (int i = 0; i < 8; ++i) {
            const QVector3D p(i & 1 ? hi.x() : lo.x(), i & 2 ? hi.y() : lo.y(), i & 4 ? hi.z() : lo.z());
            const QVector3D s = w.project(p);
            x0 = std::min(x0, double(s.x())), x1 = std::max(x1, double(s.x()));
            y0 = std::min(y0, double(s.y())), y1 = std::max(y1, double(s.y()));
        }
        const qreal dpr = w.devicePixelRatio();
        return QRectF(QPointF(x0 * dpr, y0 * dpr), QPointF(x1 * dpr, y1 * dpr)).toAlignedRect();
    }

    static std::vector<double> features(const QImage& im) {
        std::vector<double> f;
        for (int y = 0; y < im.height(); ++y)
            for (int x = 0; x < im.width(); ++x) {
                const QRgb p = im.pixel(x, y);
                f.push_back(qRed(p));
                f.push_back(qGreen(p));
                f.push_back(qBlue(p));
            }
        double mean = 0;
        for (double v : f) mean += v;
        mean /= double(f.size());
        double norm = 0;
        for (double& v : f) {
            v -= mean;
            norm += v * v;
        }
        norm = std::sqrt(std::max(norm, 1e-9));
        for (double& v : f) v /= norm;
        return f;
    }
    // Each atlas cell as the shader samples it (2 % inset), on ivory.
    static std::vector<std::vector<double>> cell_features(const QSize& thumb) {
        const QImage atlas = TMF::atlas_image();
        std::vector<std::vector<double>> want;
        for (int i = 0; i < 42; ++i) {
            const double cw = atlas.width() / 8.0, ch = atlas.height() * 340.0 / 2048.0;
            const QRectF cell((i % 8) * cw + 0.02 * cw, (i / 8) * ch + 0.02 * ch, cw * 0.96, ch * 0.96);
            QImage c(cell.size().toSize(), QImage::Format_RGB32);
            c.fill(QColor(0xF6, 0xF1, 0xE6));
            QPainter pt(&c);
            pt.drawImage(QPointF(0, 0), atlas, cell);
            pt.end();
            want.push_back(features(c.scaled(thumb, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        }
        return want;
    }
    // Index of the cell a thumbnail looks most like, and its score for its own cell.
    static int best_match(const std::vector<double>& got, const std::vector<std::vector<double>>& want, int own,
                          double* own_score, double* best_score) {
        int best = -1;
        *best_score = -2;
        for (int j = 0; j < int(want.size()); ++j) {
            double d = 0;
            for (size_t k = 0; k < got.size(); ++k) d += got[k] * want[size_t(j)][k];
            if (j == own) *own_score = d;
            if (d > *best_score) *best_score = d, best = j;
        }
        return best;
    }

    SceneModel tile(SceneWindow& w, SceneGeometry* mesh, const QString& kind, const QVector3D& pos,
                    bool gold = false, const QVector3D& euler = {}, bool rack = false) {
        SceneModel m = Scene::model(w.scene_root());
        m.set_geometry(mesh).set_position(pos).set_euler(euler);
        QObject* face = TMF::create_porcelain_material();
        face->setParent(m.object());
        SceneFactory::set(face, "tile_index", double(FuzhouEvaluator::kind_to_atlas_index(kind.toStdString())));
        if (gold) SceneFactory::set(face, "is_gold", 1.0);
        if (rack) SceneFactory::set(face, "hand_rack_mode", 1.0);
        QObject* back = TMF::create_back_material(QStringLiteral("classic_indigo"), rack);
        back->setParent(m.object());
        m.add_material(face).add_material(back);
        return m;
    }

private slots:
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        if (!SceneTestSupport::can_render_3d()) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
    }

    // Shared meshes and textures belong to the window they were first shown
    // in; each test has its own window.
    void init() { TMF::clear_caches(); }

    void tiles_show_their_atlas_cells() {
        GameClock clock;
        SceneWindow w(&clock);
        w.resize(960, 600);
        w.environment().set("clearColor", QColor(0x12, 0x3A, 0x6B).darker(160));
        w.camera().set_position({0, 5.2f, 4.4f}).set_euler({-50, 0, 0}).set("fieldOfView", 40.0);
        Scene::directional_light(w.scene_root(), {{"eulerRotation", QVector3D(-60, -25, 0)}, {"brightness", 1.1}});
        Scene::directional_light(w.scene_root(), {{"eulerRotation", QVector3D(-30, 150, 0)}, {"brightness", 0.35}});
        w.environment().set("lightProbe", QVariant::fromValue<QObject*>(nullptr));

        // lying row: east wind, red dragon, green dragon, 5 characters (gold), 7 dots
        const QStringList lying = {"1z", "5z", "6z", "5m", "7p", "1s", "8s", "3f"};
        const double step = 0.7;
        for (int i = 0; i < lying.size(); ++i)
            tile(w, TMF::get_flat_tile_mesh(), lying[i], {float((i - 3.5) * step), 0, -0.2f}, lying[i] == "5m");
        // gold seal over the gold tile's top-left corner
        const QVector3D gold_pos(float((3 - 3.5) * step), 0, -0.2f);
        SceneModel seal = Scene::model(w.scene_root(), "#Rectangle");
        const QVector3D seal_pos = gold_pos + QVector3D(-0.2f, 0.295f, -0.29f);
        seal.set_position(seal_pos).set_euler({-90, 0, 0}).set_scale(0.0018f);
        seal.add_material(TMF::create_gold_seal_material());

        // standing tiles (5m: numeral above, red 万 below) and rack tiles
        tile(w, TMF::get_standing_tile_mesh(), "5m", {-2.2f, 0, 1.4f});
        tile(w, TMF::get_hand_tile_mesh(), "9p", {-1.4f, 0, 1.4f}, false, {}, true);
        tile(w, TMF::get_hand_tile_mesh(), "2m", {-0.7f, 0, 1.4f}, false, {}, true);
        // a tile lying face down shows its lacquered back
        tile(w, TMF::get_flat_tile_mesh(), "1m", {0.1f, 0.29f, 1.4f}, false, {0, 0, 180});

        // an instanced row: the kind comes from each instance's data
        auto* inst = new SceneInstancing(w.scene_root());
        std::vector<SceneInstancing::Instance> v(7);
        const QStringList inst_kinds = {"5z", "9s", "4z"};
        for (int i = 0; i < 3; ++i) {
            v[size_t(i)].position = {float(0.9 + i * 0.7), 0, 1.3f};
            v[size_t(i)].custom = {float(FuzhouEvaluator::kind_to_atlas_index(inst_kinds[i].toStdString())), 0, 0, 0};
        }
        // white dragons (mostly bare glaze): plain, gold, highlighted, lower wall layer
        const float white = float(FuzhouEvaluator::kind_to_atlas_index("7z"));
        const QVector4D glaze_cases[4] = {{white, 0, 0, 0}, {white, 1, 0, 0}, {white, 0, 1, 0}, {white, 0, 0, 0.34f}};
        for (int i = 0; i < 4; ++i) {
            v[size_t(3 + i)].position = {float(-1.05 + i * 0.7), 0, -1.2f};
            v[size_t(3 + i)].custom = glaze_cases[i];
        }
        inst->set_instances(v);
        SceneModel row = Scene::model(w.scene_root());
        QObject* shared_face = TMF::create_porcelain_material(true);
        shared_face->setParent(row.object());
        QObject* shared_back = TMF::create_back_material(QStringLiteral("classic_indigo"));
        shared_back->setParent(row.object());
        row.set_geometry(TMF::get_flat_tile_mesh()).add_material(shared_face).add_material(shared_back);
        row.set_instancing(inst);

        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.wait_frames(3) >= 3);
        const QImage img = w.grab();
        SceneTestSupport::save_screenshot(img, "tiles_render");

        const auto face_rect = [&](const QVector3D& pos) {
            return screen_rect(w, pos + QVector3D(-0.27f, 0.29f, -0.38f), pos + QVector3D(0.27f, 0.29f, 0.38f));
        };
        const auto lying_pos = [&](int i) { return QVector3D(float((i - 3.5) * step), 0, -0.2f); };

        // each face is mostly ivory with its own ink
        for (int i = 0; i < lying.size(); ++i) {
            const QRect r = face_rect(lying_pos(i));
            QVERIFY2(r.width() > 20 && r.height() > 20, qPrintable(lying[i]));
            QVERIFY2(share(img, r, is_ivory) > 0.3, qPrintable(lying[i] + " face not ivory"));
        }
        QVERIFY2(share(img, face_rect(lying_pos(0)), is_ink) > 0.08, "東 has no dark ink");
        QVERIFY2(share(img, face_rect(lying_pos(0)), is_red) < 0.01, "東 drawn red");
        QVERIFY2(share(img, face_rect(lying_pos(1)), is_red) > 0.08, "中 has no red");
        QVERIFY2(share(img, face_rect(lying_pos(2)), is_green) > 0.08, "發 has no green");
        QVERIFY2(share(img, face_rect(lying_pos(1)), is_green) < 0.01, "中 drawn green");

        // upright: on a standing 5m the ink numeral is above the red 万
        const QVector3D sp(-2.2f, 0, 1.4f);
        const QRect top = screen_rect(w, sp + QVector3D(-0.27f, 0.44f, 0.195f), sp + QVector3D(0.27f, 0.8f, 0.195f));
        const QRect bottom = screen_rect(w, sp + QVector3D(-0.27f, 0.04f, 0.195f), sp + QVector3D(0.27f, 0.4f, 0.195f));
        QVERIFY2(share(img, bottom, is_red) > 2 * share(img, top, is_red) + 0.02, "standing face upside down");
        QVERIFY2(share(img, top, is_ink) > share(img, bottom, is_ink), "standing numeral not on top");
        // and lying in front of the viewer, the far half holds the numeral
        const QVector3D lp = lying_pos(3);
        const QRect far_half = screen_rect(w, lp + QVector3D(-0.27f, 0.29f, -0.38f), lp + QVector3D(0.27f, 0.29f, 0.0f));
        const QRect near_half = screen_rect(w, lp + QVector3D(-0.27f, 0.29f, 0.0f), lp + QVector3D(0.27f, 0.29f, 0.38f));
        QVERIFY2(share(img, near_half, is_red) > share(img, far_half, is_red), "lying face upside down");

        // the gold seal sits over the gold tile's corner
        const QRect seal_rect = screen_rect(w, seal_pos - QVector3D(0.05f, 0, 0.05f), seal_pos + QVector3D(0.05f, 0, 0.05f));
        QVERIFY2(share(img, seal_rect, is_gold) > 0.3, "no gold seal");

        // the face-down tile shows the indigo lacquer
        const QRect back_rect = screen_rect(w, QVector3D(-0.1f, 0.29f, 1.2f), QVector3D(0.3f, 0.29f, 1.6f));
        QVERIFY2(share(img, back_rect, [](QRgb p) { return qBlue(p) > qRed(p) + 25 && qBlue(p) > 60; }) > 0.5,
                 "back not indigo");

        // instanced: red dragon first, then 9s (green and blue, no red ink
        // dominating), then the north wind in ink
        const auto inst_face = [&](int i) { return face_rect(QVector3D(float(0.9 + i * 0.7), 0, 1.3f)); };
        QVERIFY2(share(img, inst_face(0), is_red) > 0.08, "instance 0 is not 中");
        QVERIFY2(share(img, inst_face(1), is_green) > 0.05, "instance 1 is not 9s");
        QVERIFY2(share(img, inst_face(2), is_ink) > 0.08, "instance 2 is not 北");
        QVERIFY2(share(img, inst_face(2), is_red) < 0.01, "instance 2 is not 北");

        // the glaze follows the other channels: gold warms it, the highlight
        // tints it, the lower wall layer is darker
        const auto mean_rgb = [&](int i) {
            const QVector3D c(float(-1.05 + i * 0.7), 0, -1.2f);
            // the strip between the frame and the face's edge: bare glaze
            const QRect r = screen_rect(w, c + QVector3D(-0.2f, 0.29f, -0.36f), c + QVector3D(0.2f, 0.29f, -0.33f));
            double R = 0, G = 0, B = 0;
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x, ++n) {
                    const QRgb p = img.pixel(x, y);
                    R += qRed(p), G += qGreen(p), B += qBlue(p);
                }
            return QVector3D(float(R / n), float(G / n), float(B / n));
        };
        const QVector3D plain = mean_rgb(0), goldc = mean_rgb(1), lit = mean_rgb(2), lower = mean_rgb(3);
        const auto warmth = [](const QVector3D& c) { return c.x() - c.z(); };
        QVERIFY2(warmth(goldc) > warmth(plain) + 20, qPrintable(QString("gold %1 plain %2").arg(warmth(goldc)).arg(warmth(plain))));
        QVERIFY2((lit - plain).length() > 12, "highlight shows nothing");
        QVERIFY2(lower.y() < plain.y() - 10, qPrintable(QString("wall layer %1 vs %2").arg(lower.y()).arg(plain.y())));
    }

    // The cached meshes and atlas draw only in the window that first showed
    // them; once that window is gone, the next one draws tiles again without
    // anyone clearing the caches by hand.
    void a_new_window_draws_after_the_first_closed() {
        for (int round = 0; round < 2; ++round) {
            GameClock clock;
            SceneWindow w(&clock);
            w.resize(320, 320);
            w.environment().set("clearColor", QColor(20, 24, 32));
            w.camera().set_position({0, 0.42f, 3.2f}).set_euler({0, 0, 0}).set("fieldOfView", 24.0);
            Scene::directional_light(w.scene_root(), {{"eulerRotation", QVector3D(-10, 0, 0)}, {"brightness", 1.0}});
            w.environment().set("lightProbe", QVariant::fromValue<QObject*>(nullptr));
            tile(w, TMF::get_standing_tile_mesh(), QStringLiteral("5z"), {});
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(w.wait_frames(3) >= 3);
            const QImage img = w.grab();
            const QRect face = screen_rect(w, {-0.27f, 0.04f, 0.195f}, {0.27f, 0.8f, 0.195f});
            QVERIFY2(share(img, face, is_ivory) > 0.3, qPrintable(QString("window %1: no ivory face").arg(round)));
            QVERIFY2(share(img, face, is_red) > 0.05, qPrintable(QString("window %1: no red 中").arg(round)));
        }
    }

    // All 42 kinds as rack tiles, face on: every rendered face must look
    // more like its own atlas cell than like any other cell (normalised
    // cross-correlation of small thumbnails), so each kind reaches the
    // screen with its own picture, upright and unmirrored.
    void every_kind_shows_its_own_cell() {
        GameClock clock;
        SceneWindow w(&clock);
        w.resize(560, 720);
        w.environment().set("clearColor", QColor(20, 24, 32));
        const int cols = 7, rows = 6;
        const float sx = 0.7f, sy = 0.95f;
        const float cy = rows * sy / 2.0f;
        w.camera().set_position({0, cy, 15}).set_euler({0, 0, 0}).set("fieldOfView", 24.0);
        Scene::directional_light(w.scene_root(), {{"eulerRotation", QVector3D(-10, 0, 0)}, {"brightness", 1.0}});
        w.environment().set("lightProbe", QVariant::fromValue<QObject*>(nullptr));
        const auto pos_of = [&](int i) {
            return QVector3D(((i % cols) - (cols - 1) / 2.0f) * sx, cy + ((rows - 1) / 2.0f - i / cols) * sy - 0.42f, 0);
        };
        for (int i = 0; i < 42; ++i)
            tile(w, TMF::get_hand_tile_mesh(), QString::fromStdString(FuzhouEvaluator::ALL_KINDS_ATLAS[size_t(i)]),
                 pos_of(i), false, {}, true);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.wait_frames(3) >= 3);
        const QImage img = w.grab().convertToFormat(QImage::Format_RGB32);
        SceneTestSupport::save_screenshot(img, "tiles_42_rack");

        const QSize thumb(20, 28);
        QVERIFY(!TMF::atlas_image().isNull());
        const auto want = cell_features(thumb);
        for (int i = 0; i < 42; ++i) {
            const QVector3D p = pos_of(i);
            const QRect r = screen_rect(w, p + QVector3D(-0.27f, 0.04f, 0.195f), p + QVector3D(0.27f, 0.80f, 0.195f));
            QVERIFY(r.width() > 30);
            const auto got = features(img.copy(r).scaled(thumb, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            double own = 0, best_score = 0;
            const int best = best_match(got, want, i, &own, &best_score);
            QVERIFY2(best == i, qPrintable(QString("%1 looks like %2 (%3 vs own %4)")
                                               .arg(QString::fromStdString(FuzhouEvaluator::ALL_KINDS_ATLAS[size_t(i)]))
                                               .arg(QString::fromStdString(FuzhouEvaluator::ALL_KINDS_ATLAS[size_t(best)]))
                                               .arg(best_score)
                                               .arg(own)));
            QVERIFY2(own > 0.7, qPrintable(QString("kind %1 matches its cell only %2").arg(i).arg(own)));
        }
    }

    // The same at river size: the 42 kinds lying at the table's tile scale
    // (0.7) in the viewer's river area, seen from the table camera's rest
    // pose at 1280 x 720. Faces are read back through their projected
    // corners.
    void every_kind_reads_at_river_size() {
        GameClock clock;
        SceneWindow w(&clock);
        w.resize(1280, 720);
        w.environment().set("clearColor", QColor(0x12, 0x3A, 0x6B));
        SceneNode cam = w.camera();
        cam.set_position({0, 10.25f, 9.75f}).set("fieldOfView", 34.0).set("clipNear", 0.15).set("clipFar", 85.0);
        // looking at (0, 0, -0.2): down by atan(10.25 / 9.95)
        cam.set_euler({-float(qRadiansToDegrees(std::atan2(10.25, 9.95))), 0, 0});
        Scene::directional_light(w.scene_root(), {{"eulerRotation", QVector3D(-55, -20, 0)}, {"brightness", 1.0}});
        Scene::directional_light(w.scene_root(), {{"eulerRotation", QVector3D(-35, 160, 0)}, {"brightness", 0.3}});
        w.environment().set("lightProbe", QVariant::fromValue<QObject*>(nullptr));
        const float scale = 0.7f;
        const float step_x = float(TMF::TILE_W) * scale + 0.02f, step_z = float(TMF::TILE_D) * scale + 0.03f;
        const auto pos_of = [&](int i) { return QVector3D(((i % 7) - 3.0f) * step_x, 0, 0.6f + (i / 7) * step_z); };
        for (int i = 0; i < 42; ++i) {
            SceneModel m = tile(w, TMF::get_flat_tile_mesh(),
                                QString::fromStdString(FuzhouEvaluator::ALL_KINDS_ATLAS[size_t(i)]), pos_of(i));
            m.set_scale(scale);
        }
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.wait_frames(3) >= 3);
        const QImage img = w.grab().convertToFormat(QImage::Format_RGB32);
        SceneTestSupport::save_screenshot(img, "tiles_42_river");

        const QSize thumb(12, 16);
        const auto want = cell_features(thumb);
        const qreal dpr = w.devicePixelRatio();
        int misread = 0;
        QStringList report;
        for (int i = 0; i < 42; ++i) {
            const QVector3D c = pos_of(i) + QVector3D(0, 0.29f * scale, 0);
            const float hx = 0.27f * scale, hz = 0.38f * scale;
            // corners: far-left, far-right, near-left, near-right (v = 0 far)
            const QVector3D s00 = w.project(c + QVector3D(-hx, 0, -hz)) * float(dpr);
            const QVector3D s10 = w.project(c + QVector3D(hx, 0, -hz)) * float(dpr);
            const QVector3D s01 = w.project(c + QVector3D(-hx, 0, hz)) * float(dpr);
            const QVector3D s11 = w.project(c + QVector3D(hx, 0, hz)) * float(dpr);
            // resample the face 3x over, then shrink to the thumbnail
            QImage face(thumb * 3, QImage::Format_RGB32);
            for (int y = 0; y < face.height(); ++y)
                for (int x = 0; x < face.width(); ++x) {
                    const float u = (x + 0.5f) / face.width(), v = (y + 0.5f) / face.height();
                    const QVector3D sp = (s00 * (1 - u) + s10 * u) * (1 - v) + (s01 * (1 - u) + s11 * u) * v;
                    face.setPixel(x, y, img.pixel(std::clamp(int(sp.x()), 0, img.width() - 1),
                                                  std::clamp(int(sp.y()), 0, img.height() - 1)));
                }
            double own = 0, best_score = 0;
            const int best = best_match(features(face.scaled(thumb, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)),
                                        want, i, &own, &best_score);
            if (best != i) {
                ++misread;
                report << QString("%1 as %2").arg(QString::fromStdString(FuzhouEvaluator::ALL_KINDS_ATLAS[size_t(i)]),
                                                   QString::fromStdString(FuzhouEvaluator::ALL_KINDS_ATLAS[size_t(best)]));
            }
        }
        QVERIFY2(misread == 0, qPrintable(report.join(", ")));
    }
};

QTEST_MAIN(TestTileRender)
#include "test_tile_render.moc"
