// The table stage's pure parts, without a window: the seat frame, the
// lighting moods and their Qt units, the spot's fall-off, the camera's
// shake, easing home and fly-in poses, the body's pieces and meshes, and
// the generated textures.
#include <QtTest>

#include <QImage>

#include <cmath>

#include "lighting_mood.h"
#include "table_3d_scene.h"
#include "table_body_layout.h"
#include "table_camera_motion.h"

namespace {
// Checks the table's geometry, lighting, camera and texture data by calling static functions and
// comparing the results with worked-out numbers. Only the camera tests keep state: each makes its
// own TableCameraMotion and feeds the returned position back in, frame by frame, as a running
// scene would. Seat directions, lighting focus and fly-in poses are checked against one another as
// well as against fixed values. The textures are read from Qt resources, so those must be linked
// into the test.
bool near3(const QVector3D& a, const QVector3D& b, float eps = 1e-4f) { return (a - b).length() <= eps; }
QString str(const QVector3D& v) { return QStringLiteral("(%1, %2, %3)").arg(v.x()).arg(v.y()).arg(v.z()); }
}  // namespace

// No test leaves anything behind for another, so they can run singly or in any order.
class TestTable3DLogic : public QObject {
    Q_OBJECT
private slots:
    // ---- seat frame

    void seat_frame_turns_counter_clockwise_data() {
        QTest::addColumn<int>("rel");
        QTest::addColumn<QVector3D>("want");
        // the seat-0 point (1, 0.5, 2): near side, a little to the right
        QTest::newRow("0 near") << 0 << QVector3D(1, 0.5f, 2);
        // One quarter turn takes (x, y, z) to (z, y, -x): (1, 0.5, 2) becomes (2, 0.5, -1). Height
        // never changes.
        QTest::newRow("1 right") << 1 << QVector3D(2, 0.5f, -1);
        QTest::newRow("2 far") << 2 << QVector3D(-1, 0.5f, -2);
        QTest::newRow("3 left") << 3 << QVector3D(-2, 0.5f, 1);
        // Seats wrap round at four, in both directions. The -1 row matters because C++ gives -1 %
        // 4 as -1, not 3.
        QTest::newRow("4 = 0") << 4 << QVector3D(1, 0.5f, 2);
        QTest::newRow("-1 = 3") << -1 << QVector3D(-2, 0.5f, 1);
    }
    void seat_frame_turns_counter_clockwise() {
        QFETCH(int, rel);
        QFETCH(QVector3D, want);
        const QVector3D p(1, 0.5f, 2);
        const QVector3D got = Table3DScene::seat_frame(p, rel);
        QVERIFY2(near3(got, want), qPrintable(str(got)));
        // the rotation handed to seat-local objects is the same turn
        QVERIFY(near3(Table3DScene::seat_rotation(rel).rotatedVector(p), want));
        // seen from above (x right, -z up) each seat lies a quarter turn
        // counter-clockwise from the one before
        const auto angle = [](const QVector3D& v) { return std::atan2(-v.z(), v.x()); };
        // std::remainder brings the difference into -π..π. From seat 2 (116.6°) to seat 3
        // (-153.4°) the plain difference is -270°, which becomes the expected 90°.
        const double turn = std::remainder(angle(got) - angle(Table3DScene::seat_frame(p, rel - 1)), 2 * M_PI);
        QVERIFY(std::abs(turn - M_PI / 2) < 1e-5);
    }

    // ---- moods

    void preset_targets_in_qt_units_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<double>("spot");
        QTest::addColumn<QVector3D>("colour");
        QTest::addColumn<double>("cone");  // Qt, edge to edge
        QTest::addColumn<double>("key");
        QTest::addColumn<double>("fill");
        QTest::addColumn<double>("ambient");
        QTest::addColumn<double>("exposure");
        QTest::addColumn<QVector4D>("tint");
        const QVector3D warm(1, 0.91f, 0.78f);
        QTest::newRow("dim_focus") << "dim_focus" << 7.4 << warm << 52.0 << 0.46 << 0.16 << 0.26 << 0.98
                                   << QVector4D(0.68f, 0.72f, 0.8f, 1);
        QTest::newRow("gold_bloom") << "gold_bloom" << 8.4 << QVector3D(1, 0.88f, 0.56f) << 88.0 << 0.82 << 0.22
                                    << 0.42 << 1.12 << QVector4D(1.08f, 0.96f, 0.74f, 1);
        QTest::newRow("ink_night") << "ink_night" << 3.2 << QVector3D(0.72f, 0.84f, 1) << 56.0 << 0.34 << 0.36
                                   << 0.22 << 0.92 << QVector4D(0.45f, 0.52f, 0.68f, 1);
        QTest::newRow("crimson_win") << "crimson_win" << 7.8 << QVector3D(1, 0.72f, 0.54f) << 80.0 << 0.7 << 0.2
                                     << 0.32 << 1.04 << QVector4D(0.95f, 0.62f, 0.56f, 1);
        // "normal", the empty name and a name that is no preset must all give the resting mood, so
        // a mistyped preset leaves the table normally lit.
        for (const char* rest : {"normal", "", "sunset"})
            QTest::newRow(rest[0] ? rest : "empty") << rest << 2.65 << warm << 96.0 << 1.72 << 0.16 << 0.32 << 1.11
                                                    << QVector4D(1, 1, 1, 1);
    }
    void preset_targets_in_qt_units() {
        QFETCH(QString, preset);
        QFETCH(double, spot);
        QFETCH(QVector3D, colour);
        QFETCH(double, cone);
        QFETCH(double, key);
        QFETCH(double, fill);
        QFETCH(double, ambient);
        QFETCH(double, exposure);
        QFETCH(QVector4D, tint);
        const LightingMood m = LightingMood::preset(preset);
        QCOMPARE(m.spot_energy, spot);
        QVERIFY(near3(m.spot_color, colour));
        QCOMPARE(m.qt_cone_angle(), cone);
        // The inner cone is a fixed share of the outer, so it narrows and widens with each preset.
        QCOMPARE(m.qt_inner_cone_angle(), cone * LightingMood::INNER_CONE_SHARE);
        QCOMPARE(m.key_energy, key);
        QCOMPARE(m.fill_energy, fill);
        QCOMPARE(m.exposure, exposure);
        QCOMPARE(m.felt_tint, tint);
        QVERIFY(near3(m.spot_position, {-1.35f, 9.6f, 1.55f}));
        // Qt reads the ambient colour as sRGB and adds it as it is: in
        // linear light it is the room's ambient colour times its energy
        const QColor a = m.qt_ambient_color();
        // The room's ambient colour in sRGB, the same for every preset; only the energy differs.
        const double want[3] = {0.8, 0.85, 0.94};
        const double got[3] = {a.redF(), a.greenF(), a.blueF()};
        for (int i = 0; i < 3; ++i) {
            // The energy scales linear light, not the sRGB value. For dim_focus, red 0.8 is about
            // 0.604 in linear light, times 0.26 gives 0.157. Scaling 0.8 directly to 0.208 would
            // give only about 0.036 in linear light, far too dark.
            const double lin = LightingMood::srgb_to_linear(got[i]);
            QVERIFY2(std::abs(lin - LightingMood::srgb_to_linear(want[i]) * ambient) < 0.002,
                     qPrintable(QString::number(lin)));
        }
    }

    void focus_moves_only_the_dim_spot_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<int>("rel");
        QTest::addColumn<QVector3D>("want");
        const QVector3D rest(-1.35f, 9.6f, 1.55f);
        // -1 and 4 mean no seat here and leave the spot at rest. Unlike seat_frame, the focus does
        // not wrap, so 4 is not seat 0.
        QTest::newRow("dim -1") << "dim_focus" << -1 << rest;
        // A focused spot comes down from 9.6 to 8.8 and moves 2.2 from the middle toward the seat.
        QTest::newRow("dim 0") << "dim_focus" << 0 << QVector3D(0, 8.8f, 2.2f);
        QTest::newRow("dim 1") << "dim_focus" << 1 << QVector3D(2.2f, 8.8f, 0);
        QTest::newRow("dim 2") << "dim_focus" << 2 << QVector3D(0, 8.8f, -2.2f);
        QTest::newRow("dim 3") << "dim_focus" << 3 << QVector3D(-2.2f, 8.8f, 0);
        QTest::newRow("dim 4") << "dim_focus" << 4 << rest;
        // The other presets take a seat too but must ignore it.
        QTest::newRow("crimson 2") << "crimson_win" << 2 << rest;
        QTest::newRow("gold 1") << "gold_bloom" << 1 << rest;
    }
    void focus_moves_only_the_dim_spot() {
        QFETCH(QString, preset);
        QFETCH(int, rel);
        QFETCH(QVector3D, want);
        const QVector3D got = LightingMood::preset(preset, rel).spot_position;
        QVERIFY2(near3(got, want), qPrintable(str(got)));
        // the focus points are the seat-0 point turned into each seat
        if (preset == QLatin1String("dim_focus") && rel >= 0 && rel <= 3)
            QVERIFY(near3(got, Table3DScene::seat_frame({0, 8.8f, 2.2f}, rel)));
    }

    void blend_runs_between_two_moods() {
        const LightingMood a = LightingMood::rest();
        const LightingMood b = LightingMood::preset(QStringLiteral("ink_night"));
        // Each quantity is mixed on its own: spot energy 2.65 and 3.2 give 2.925, exposure 1.11
        // and 0.92 give 1.015.
        const LightingMood half = LightingMood::blend(a, b, 0.5);
        QCOMPARE(half.spot_energy, (a.spot_energy + b.spot_energy) / 2);
        QVERIFY(near3(half.spot_color, (a.spot_color + b.spot_color) / 2));
        QCOMPARE(half.exposure, (a.exposure + b.exposure) / 2);
        QVERIFY((half.felt_tint - (a.felt_tint + b.felt_tint) / 2).length() < 1e-6f);
        // the end is the target itself, not a rounding away from it
        const LightingMood end = LightingMood::blend(half, b, 1.0);
        // Starts from the half-way mood, as a change of mood may begin while another is still
        // running; the old start must leave no trace at 1.0.
        QCOMPARE(end.spot_energy, b.spot_energy);
        QCOMPARE(end.felt_tint, b.felt_tint);
        QCOMPARE(end.ambient_energy, b.ambient_energy);
        QCOMPARE(LightingMood::blend(a, b, 0.0).key_energy, a.key_energy);
    }

    void spot_fades_follow_the_decay() {
        // over the felt under the spot's cone the Qt fades give the wanted
        // fall-off within a few percent
        for (double d = 9.6; d <= 14.0; d += 0.4) {
            // 9.6 is the resting spot's height above the felt, so the range starts straight below
            // it and runs outward.
            const double got = SpotFades::qt_attenuation(d), want = SpotFades::wanted(d);
            // The error is relative, so the dim far end is held as tightly as the bright middle.
            QVERIFY2(std::abs(got / want - 1.0) < 0.04, qPrintable(QStringLiteral("d %1: %2 vs %3").arg(d).arg(got).arg(want)));
        }
    }

    // ---- camera motion

    void rest_pose() {
        // Length and downward angle fix the view together: about 10.25 down and 9.95 along the
        // table.
        const QVector3D view = TableCameraMotion::BASE_TARGET - TableCameraMotion::BASE_POS;
        QVERIFY(std::abs(view.length() - 14.285) < 0.001);
        // The y is negated so that looking down counts as positive, and the horizontal part is a
        // length, so the heading does not matter.
        const double down = qRadiansToDegrees(std::atan2(-view.y(), std::hypot(view.x(), view.z())));
        QVERIFY2(std::abs(down - 45.85) < 0.01, qPrintable(QString::number(down)));
    }

    void shake_of_065_at_rest() {
        TableCameraMotion m;
        m.add_trauma(0.65);
        const double dt = 1.0 / 60.0;
        // cam stands for the scene's camera: each frame's result is the next frame's starting
        // point.
        QVector3D cam = TableCameraMotion::BASE_POS, out;
        double max_x = 0, max_y = 0, t = 0, gone = -1;
        for (int i = 0; i < 30; ++i) {
            // out is used only when step returns true; otherwise the camera stays where it is.
            const bool moved = m.step(dt, cam, &out);
            t += dt;
            if (moved) cam = out;
            const QVector3D off = cam - TableCameraMotion::BASE_POS;
            QCOMPARE(off.z(), 0.0f);  // only sideways and up
            max_x = std::max(max_x, double(std::abs(off.x())));
            max_y = std::max(max_y, double(std::abs(off.y())));
            // Trauma falls by 2.8 a second, so 0.65 lasts 0.65 / 2.8 = 0.232 s. At 60 frames a
            // second it is gone in the 14th frame, at 0.233.
            if (gone < 0 && m.trauma() <= 0.001) gone = t;
            if (i == 0) {
                // the first frame's amplitude: trauma after one frame of decay, squared, × 0.24
                const double a = std::pow(0.65 - 2.8 * dt, 2) * 0.24;
                // In numbers: trauma 0.65 - 0.0467 = 0.6033, squared 0.364, times 0.24 is 0.0874;
                // sin(58 / 60) is 0.823, so the camera is about 0.072 off. Signs are dropped, so
                // either side will do.
                QVERIFY(std::abs(std::abs(off.x()) - std::abs(std::sin(58 * t) * a)) < 1e-5);
            }
        }
        // The limits are the amplitudes before any decay: 0.65² × 0.24 = 0.1014 sideways, and 0.6
        // of that, 0.0608, upward.
        QVERIFY2(max_x <= 0.1014 + 1e-6 && max_y <= 0.0608 + 1e-6, qPrintable(QStringLiteral("%1 %2").arg(max_x).arg(max_y)));
        // Without a lower limit, a camera that never moved would pass the check above.
        QVERIFY2(max_x > 0.05, "the shake shows");
        QVERIFY2(gone > 0.2 && gone <= 0.232 + dt, qPrintable(QString::number(gone)));
        // easing home: each frame takes 12 × dt of the remaining way
        cam = TableCameraMotion::BASE_POS + QVector3D(0.1f, 0.05f, 0);
        // The trauma is spent by now, so the next step shows the easing alone.
        const float before = (cam - TableCameraMotion::BASE_POS).length();
        QVERIFY(m.step(dt, cam, &out));
        // At 60 frames a second 12 × dt is 0.2, so a distance of 0.112 shrinks to 0.089 in one
        // frame. A longer frame takes a larger share.
        QVERIFY(std::abs((out - TableCameraMotion::BASE_POS).length() - before * float(1 - 12 * dt)) < 1e-5f);
        // and stops once within 0.01
        QVERIFY(!m.step(dt, TableCameraMotion::BASE_POS + QVector3D(0.009f, 0, 0), &out));
    }

    void shakes_add_up_to_trauma_one() {
        TableCameraMotion m;
        m.add_trauma(0.65);
        m.add_trauma(0.65);
        // 0.65 + 0.65 would be 1.3; trauma is capped at 1, which also caps the amplitude, as that
        // grows with its square.
        QCOMPARE(m.trauma(), 1.0);
        double max_x = 0;
        QVector3D cam = TableCameraMotion::BASE_POS, out;
        // Steps of 1/240 s catch the fast swing near its peaks, which coarser frames could miss.
        // The 30 steps cover 0.125 s.
        for (int i = 0; i < 30; ++i) {
            if (m.step(1.0 / 240.0, cam, &out)) cam = out;
            // Reads x as the offset itself, which counts on the rest position having x = 0.
            max_x = std::max(max_x, double(std::abs(cam.x())));
        }
        QVERIFY(max_x <= 0.24 + 1e-6);
        // One shake of 0.65 cannot pass 0.1014, so more than 0.2 shows that the two were added.
        QVERIFY(max_x > 0.2);
        // Trauma is limited at the lower end too: a large negative amount leaves 0, not a debt
        // that would swallow the next shake.
        m.add_trauma(-5);
        QCOMPARE(m.trauma(), 0.0);
    }

    void flyin_holds_trauma_and_poses() {
        TableCameraMotion m;
        QVERIFY(near3(TableCameraMotion::flyin_position(0), {0, 12.85f, 11.95f}));
        QVERIFY(near3(TableCameraMotion::flyin_target(0), {0, 0, -0.52f}));
        // A tolerance of 0 asks for the rest position exactly, so the camera does not jump when
        // the fly-in hands over.
        QVERIFY(near3(TableCameraMotion::flyin_position(1), TableCameraMotion::BASE_POS, 0));
        QVERIFY(near3(TableCameraMotion::flyin_target(1), TableCameraMotion::BASE_TARGET, 1e-6f));
        m.set_flyin_active(true);
        m.add_trauma(0.5);
        QVector3D out;
        // step must report no movement while the fly-in drives the camera, or the two would fight
        // over its position.
        for (int i = 0; i < 20; ++i) QVERIFY(!m.step(1.0 / 60.0, {0, 12, 11}, &out));
        QCOMPARE(m.trauma(), 0.5);  // neither applied nor decayed
        QVERIFY(std::abs(m.pulse_time() - 20.0 / 60.0) < 1e-9);  // the pulses run on
        m.set_flyin_active(false);
        // Once the fly-in is over, the trauma it held back is applied and starts to decay with the
        // very next step.
        QVERIFY(m.step(1.0 / 60.0, TableCameraMotion::BASE_POS, &out));
        QVERIFY(m.trauma() < 0.5);
    }

    // ---- body

    void no_frame_over_the_open_felt() {
        using L = TableBodyLayout;
        // Drawn in by 1e-4, so a piece that ends exactly at the lip's inner edge does not count as
        // over the felt.
        const float ix = L::LIP_INNER_X - 1e-4f, iz = L::LIP_INNER_Z - 1e-4f;
        // Two rectangles overlap only if they do so in both x and z. Height is left out, so a
        // piece hanging above the felt counts as well.
        const auto over_felt = [ix, iz](float x0, float x1, float z0, float z1) {
            return x1 > -ix && x0 < ix && z1 > -iz && z0 < iz;
        };
        for (const L::Box& b : L::boxes()) {
            const QVector3D h = b.size * 0.5f;
            QVERIFY2(!over_felt(b.centre.x() - h.x(), b.centre.x() + h.x(), b.centre.z() - h.z(), b.centre.z() + h.z()),
                     qPrintable(b.piece + str(b.centre)));
        }
        for (const L::Stud& s : L::studs()) {
            // The stud is tested as the square around its bottom circle, which is slightly
            // stricter than the circle itself.
            const float r = s.bottom_radius;
            QVERIFY(!over_felt(s.centre.x() - r, s.centre.x() + r, s.centre.z() - r, s.centre.z() + r));
        }
        // the merged meshes agree with the pieces
        for (L::Material m : {L::Material::Wood, L::Material::Lip, L::Material::Brass, L::Material::Apron})
            for (const L::Vertex& v : L::mesh(m).vertices)
                QVERIFY2(std::abs(v.position.x()) >= L::LIP_INNER_X - 1e-4f ||
                             std::abs(v.position.z()) >= L::LIP_INNER_Z - 1e-4f,
                         qPrintable(str(v.position)));
    }

    void meshes_face_outward_and_share_texels() {
        using L = TableBodyLayout;
        for (L::Material m : {L::Material::Wood, L::Material::Lip, L::Material::Brass, L::Material::Apron}) {
            const L::Mesh mesh = L::mesh(m);
            // Three indices make one triangle. An empty mesh must fail here, as the loop below
            // would pass it without a single check.
            QVERIFY(!mesh.indices.empty() && mesh.indices.size() % 3 == 0);
            for (size_t i = 0; i < mesh.indices.size(); i += 3) {
                const L::Vertex& a = mesh.vertices[mesh.indices[i]];
                const L::Vertex& b = mesh.vertices[mesh.indices[i + 1]];
                const L::Vertex& c = mesh.vertices[mesh.indices[i + 2]];
                // counter-clockwise seen from the side the normal points to
                const QVector3D face = QVector3D::crossProduct(b.position - a.position, c.position - a.position);
                // Strictly greater than zero, so a triangle without area fails along with one
                // wound the wrong way.
                QVERIFY2(QVector3D::dotProduct(face, a.normal) > 0, qPrintable(str(a.position)));
            }
            // texture coordinates are the world position, so the aprons'
            // overlapping tops show the same texel
            if (m == L::Material::Apron)
                for (const L::Vertex& v : mesh.vertices)
                    if (v.normal.y() > 0.5f)
                        QVERIFY(std::abs(v.uv.x() - v.position.x() * L::APRON_UV_SCALE) < 1e-5f &&
                                std::abs(v.uv.y() - v.position.z() * L::APRON_UV_SCALE) < 1e-5f);
        }
        // the outer trims' outer faces stand clear of the rails' outer faces
        float rail_outer = 0, trim_outer = 0;
        for (const L::Box& b : L::boxes()) {
            // Pieces are found by name and come on both sides of the table; the largest z picks
            // the outer face on the positive side. Renaming a piece would leave its value at 0.
            if (b.piece == QLatin1String("long_rail")) rail_outer = std::max(rail_outer, b.centre.z() + b.size.z() / 2);
            if (b.piece == QLatin1String("outer_trim_long"))
                trim_outer = std::max(trim_outer, b.centre.z() + b.size.z() / 2);
        }
        // Faces in the same plane would flicker against each other as the camera moves, so the
        // trim must stand out a little, though by less than 0.01.
        QVERIFY(trim_outer > rail_outer + 1e-4f);
        QVERIFY(trim_outer < rail_outer + 0.01f);
    }

    // ---- generated textures

    void textures_tile_data() {
        QTest::addColumn<QString>("path");
        for (const char* n : {"felt_weave_normal", "cloth_ornament", "wood_mahogany_albedo", "wood_mahogany_roughness",
                              "wood_mahogany_normal"})
            QTest::newRow(n) << QStringLiteral(":/assets/textures/%1.png").arg(QLatin1String(n));
    }
    void textures_tile() {
        QFETCH(QString, path);
        const QImage img = QImage(path).convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!img.isNull(), qPrintable(path));
        // One size n serves both directions below, so the picture must be square.
        QCOMPARE(img.width(), img.height());
        // Adds up the differences of all four channels, so a seam in the alpha alone is found too.
        const auto diff = [&img](int x0, int y0, int x1, int y1) {
            const QRgb a = img.pixel(x0, y0), b = img.pixel(x1, y1);
            return double(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) +
                          std::abs(qAlpha(a) - qAlpha(b)));
        };
        const int n = img.width();
        // across the wrap (last column to first) the picture changes about
        // as much as between neighbouring columns inside it (a seam would
        // differ by tens of levels a pixel)
        double seam_x = 0, inner_x = 0, seam_y = 0, inner_y = 0;
        for (int i = 0; i < n; ++i) {
            seam_x += diff(n - 1, i, 0, i);
            inner_x += diff(n / 2 - 1, i, n / 2, i);
            seam_y += diff(i, n - 1, i, 0);
            inner_y += diff(i, n / 2 - 1, i, n / 2);
        }
        // The allowance is 1.6 times the inner change plus 3 levels a pixel: if neighbouring
        // columns inside differ by 10 a pixel on average, the wrap may differ by 19. The fixed
        // part keeps very smooth textures from failing on tiny differences.
        QVERIFY2(seam_x <= inner_x * 1.6 + 3 * n, qPrintable(QStringLiteral("x: %1 vs %2").arg(seam_x).arg(inner_x)));
        QVERIFY2(seam_y <= inner_y * 1.6 + 3 * n, qPrintable(QStringLiteral("y: %1 vs %2").arg(seam_y).arg(inner_y)));
        // and it is not blank
        int lo = 255, hi = 0;
        for (int y = 0; y < n; y += 7)
            for (int x = 0; x < n; x += 5) {
                const QRgb p = img.pixel(x, y);
                // A pixel that is not opaque counts by its alpha, so a pattern drawn only in
                // transparency is not taken for a blank picture.
                const int v = qAlpha(p) < 255 ? qAlpha(p) : qGreen(p);
                lo = std::min(lo, v), hi = std::max(hi, v);
            }
        QVERIFY2(hi - lo > 20, qPrintable(QStringLiteral("%1..%2").arg(lo).arg(hi)));
    }
};

// Starts only a QCoreApplication, so no display is needed; QImage and QColor work without one.
QTEST_GUILESS_MAIN(TestTable3DLogic)
#include "test_table_3d_logic.moc"
