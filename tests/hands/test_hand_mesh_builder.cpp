/*
 * Checks the hand's generated meshes by arithmetic on their vertices, with no rendering. Sleeve
 * profiles are lofted into tubes, whose faces and seams are measured, and the sleeve cache is
 * tested through pointer identity and its entry count. Ring records become named parts with
 * dimensions and colours, and the bead layout is held against an ellipse. The last test builds
 * complete ring and bracelet nodes and looks their children up by object name. The mesh cache
 * outlives a single test, so the cache test clears it before it counts anything.
 */
#include <QtTest>

#include <QQuick3DObject>

#include <cmath>

#include "hand_mesh_builder.h"
#include "scene_diagnostics.h"

// Sleeve profiles and the loft, the cache, the ring parts and the bead
// layout; ring and bracelet nodes as scene objects (no rendering).
class TestHandMeshBuilder : public QObject {
    Q_OBJECT

    static QVector3D ring_centre(const SceneGeometry::Subset& s, int ring, int segs) {
        // Rings are stored one after another with segs + 1 points each, so ring 2 starts at index
        // 2 * (segs + 1). The loop stops before the last point, which repeats the first at the
        // seam; counting it would pull the average toward the seam.
        QVector3D c;
        for (int j = 0; j < segs; ++j) c += s.vertices[size_t(ring * (segs + 1) + j)].position;
        return c / float(segs);
    }

private slots:
    // Qt Test runs initTestCase once before the other slots, so the mode is in force for all the
    // tests below.
    void initTestCase() { SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal); }

    void female_sleeves_are_narrower_with_the_same_length_and_sag() {
        for (const char* style : {"narrow_brocade_cuff", "tang_folded_cuff", "obsidian_gold_trim", "sheer_silk_fairy"}) {
            for (bool gauze : {false, true}) {
                const auto m = HandMeshBuilder::sleeve_profile(style, "male", gauze);
                const auto f = HandMeshBuilder::sleeve_profile(style, "female", gauze);
                QCOMPARE(m.size(), f.size());
                for (size_t i = 0; i < m.size(); ++i) {
                    QCOMPARE(f[i].rx, m[i].rx * 0.88);
                    QCOMPARE(f[i].ry, m[i].ry * 0.88);
                    QCOMPARE(f[i].z, m[i].z);
                    QCOMPARE(f[i].cy, m[i].cy);
                    // The drape follows the narrower width only on gauze; on the other sleeves it
                    // must stay the same for both genders, as z and cy do.
                    QCOMPARE(f[i].drape_y, gauze ? m[i].drape_y * 0.88 : m[i].drape_y);
                }
            }
        }
        // styles no profile names share the general one; the gauze is one shape for all
        QCOMPARE(HandMeshBuilder::sleeve_profile("sheer_silk_fairy", "male", false).front().rx,
                 HandMeshBuilder::sleeve_profile("anything", "male", false).front().rx);
        // Two different styles are compared here at their last ring, because with the gauze flag
        // set the style must not change the shape.
        QCOMPARE(HandMeshBuilder::sleeve_profile("tang_folded_cuff", "female", true).back().rx,
                 HandMeshBuilder::sleeve_profile("narrow_brocade_cuff", "female", true).back().rx);
        // the folded cuff: the third ring narrower than the second
        const auto tang = HandMeshBuilder::sleeve_profile("tang_folded_cuff", "male", false);
        // Indices start at 0, so tang[1] is the second ring and tang[2] the third; the narrowing
        // between them is what makes the fold.
        QVERIFY(tang[2].rx < tang[1].rx);
    }

    void lofted_tubes_face_away_from_their_axis() {
        const int S = HandMeshBuilder::SLEEVE_SEGMENTS;
        for (bool reversed : {false, true}) {
            for (bool gauze : {false, true}) {
                auto rings = HandMeshBuilder::sleeve_profile("narrow_brocade_cuff", "male", gauze);
                // Flipping z keeps the list order but runs the tube the other way along its axis.
                // A loft with one fixed winding would then turn its faces inward, so it has to
                // take the direction of z into account.
                if (reversed)
                    for (ProfileRing& r : rings) r.z = -r.z;
                const SceneGeometry::Subset s = HandMeshBuilder::loft_organic_tube(rings, S);
                // Each ring stores its seam point twice, hence S + 1 vertices, and each gap
                // between rings holds S quads of two triangles, hence 6 * S indices. With 3 rings
                // and S = 4 that would be 15 vertices and 48 indices.
                QCOMPARE(s.vertices.size(), rings.size() * size_t(S + 1));
                QCOMPARE(s.indices.size(), (rings.size() - 1) * size_t(S) * 6);
                for (size_t t = 0; t < s.indices.size(); t += 3) {
                    const QVector3D a = s.vertices[s.indices[t]].position, b = s.vertices[s.indices[t + 1]].position,
                                    c = s.vertices[s.indices[t + 2]].position;
                    // This cross product points to the side from which a, b, c run
                    // counter-clockwise, so its sign shows which way the face looks. It is
                    // computed from positions and does not depend on the stored normals.
                    const QVector3D n = QVector3D::crossProduct(b - a, c - a);
                    const QVector3D mid = (a + b + c) / 3;
                    // away from the tube's axis at that height (the section's centre)
                    const int ring = int(s.indices[t] / uint(S + 1));
                    // Integer division gives the ring of the first corner: with S = 4, index 12
                    // lies in ring 12 / 5 = 2. The centre is measured for each ring because
                    // sections may be shifted by cy, and z is left out below so that a taper does
                    // not affect the result.
                    const QVector3D axis = ring_centre(s, ring, S);
                    const QVector3D out(mid.x() - axis.x(), mid.y() - axis.y(), 0);
                    QVERIFY2(QVector3D::dotProduct(n, out) > 0, reversed ? "reversed" : "forward");
                }
                // the seam is smooth: first and last point of a ring share their normal
                for (size_t i = 0; i < rings.size(); ++i)
                    QCOMPARE(s.vertices[i * (S + 1)].normal, s.vertices[i * (S + 1) + S].normal);
            }
        }
    }

    void sleeves_are_cached_per_key_and_built_again_after_clearing() {
        // Starting from an empty cache makes the exact count further down independent of which
        // tests ran before.
        HandMeshBuilder::clear_caches();
        SceneGeometry* a = HandMeshBuilder::get_sleeve_mesh("sheer_silk_fairy", "female", true);
        // The comparison is between pointers: the same key must return the same object, not just
        // an equal mesh.
        QCOMPARE(HandMeshBuilder::get_sleeve_mesh("sheer_silk_fairy", "female", true), a);
        // unknown styles and any non-female gender under their own keys
        SceneGeometry* other = HandMeshBuilder::get_sleeve_mesh("narrow_brocade_cuff", "female", true);
        QVERIFY(other != a);
        // The key is made of style, gender and gauze flag, and a gender other than female is
        // written as male. Asking for a key builds no mesh, so "x" does not show up in the count
        // below.
        QCOMPARE(HandMeshBuilder::sleeve_key("x", "robot", false), QString("sleeve_x_male_0"));
        QCOMPARE(HandMeshBuilder::get_sleeve_mesh("tang_folded_cuff", "robot"),
                 HandMeshBuilder::get_sleeve_mesh("tang_folded_cuff", "male"));
        // The three entries are the female gauze of two styles and the male tang_folded_cuff,
        // which the "robot" request shares.
        QCOMPARE(HandMeshBuilder::cached_mesh_count(), 3);
        HandMeshBuilder::clear_caches();
        QCOMPARE(HandMeshBuilder::cached_mesh_count(), 0);
        SceneGeometry* b = HandMeshBuilder::get_sleeve_mesh("sheer_silk_fairy", "female", true);
        // The pointers are certain to differ only because the old mesh still exists; had it been
        // freed, the new one could have landed at the same address. Whoever holds a sleeve mesh
        // may go on using it after the caches are cleared.
        QVERIFY(b != a);
        // forgotten, not deleted: the old one is still a valid, identical mesh
        QCOMPARE(b->subsets().front().vertices.size(), a->subsets().front().vertices.size());
        QCOMPARE(b->subsets().front().vertices[17].position, a->subsets().front().vertices[17].position);
        QCOMPARE(b->bounds_max(), a->bounds_max());
    }

    void rings_are_built_from_their_records() {
        const double fr = 0.01;
        struct Case {
            const char* id;
            QStringList parts;
            QColor accent_part;  // colour of the gem, pearl or stone, if any
        };
        RingRecord blank;  // no keys: the default band
        // Part names are compared as a list, so order and repetition count: two rims are written
        // twice. Rows with an empty colour list no gem, pearl or stone, so they have nothing to
        // compare it with.
        const Case cases[] = {
            {"jade_archer_ring", {"band", "rim", "rim"}, {}},
            {"dragon_gold_ring", {"band", "rim", "rim", "crest", "gem"}, QColor("#c82820")},
            {"inkjade_astrolabe_ring", {"band", "bezel", "dial", "bar", "bar"}, {}},  // has_crest ignored
            {"ginkgo_gold_ring", {"band", "leaf", "leaf", "pearl"}, QColor("#fff6ee")},
            {"mother_of_pearl_ring", {"band", "rim", "rim", "stone"}, QColor("#b4ede4")},
            {"lacquer_ring", {"band", "rim", "rim", "stone"}, HandMeshBuilder::lighten(QColor("#941e1a"), 0.24)},
            {"", {"band", "rim", "rim", "stone"}, HandMeshBuilder::lighten(QColor("#2a8c6c"), 0.24)},
        };
        for (const Case& c : cases) {
            // The first character of an empty id is the terminating zero, so the test is false and
            // the blank record is used without a lookup.
            const RingRecord& r = *c.id ? HandStyleConfig::get_ring_def(c.id) : blank;
            const auto parts = HandMeshBuilder::ring_parts(r, fr);
            QStringList names;
            for (const RingPart& p : parts) names << p.name;
            QVERIFY2(names == c.parts, c.id);
            // The 90 degree turn about x lays a shape's own y axis along z, the direction of the
            // finger hole. An ornament's centre must be higher than 0.9 * fr, which is 0.009 here.
            for (const RingPart& p : parts) {
                if (p.material == RingPart::Material::Gem || p.material == RingPart::Material::Pearl ||
                    p.material == RingPart::Material::Stone)
                    QVERIFY2(p.color == c.accent_part, c.id);
                // bands and rims lie along z; ornaments sit on +y
                if (p.name == "band" || p.name == "rim") QCOMPARE(p.euler, QVector3D(90, 0, 0));
                else QVERIFY2(p.position.y() > 0.9f * float(fr), c.id);
            }
        }
        // the archer band: R = 1.44 fr, L = 1.65 fr; rims 0.92..1.03 R at +-0.44 L
        const auto archer = HandMeshBuilder::ring_parts(HandStyleConfig::get_ring_def("hetian_jade"), fr);
        // With fr = 0.01 the band's radius is 1.44 * 0.01 = 0.0144 and its length 0.0165. The rims
        // then start at 0.92 * 0.0144 = 0.01325 and sit 0.44 * 0.0165 = 0.00726 from the middle,
        // on either side, hence the absolute value.
        QVERIFY(qFuzzyCompare(archer[0].dims.y(), 0.0144f));
        QVERIFY(qFuzzyCompare(archer[0].dims.z(), 0.0165f));
        QVERIFY(qFuzzyCompare(archer[1].dims.x(), 0.92f * 0.0144f));
        QVERIFY(qFuzzyCompare(std::abs(archer[1].position.z()), 0.44f * 0.0165f));
    }

    void torus_radii_are_its_inner_and_outer_edges() {
        SceneGeometry::Subset s;
        // The two radii are edges, not a centre line and a thickness: 0.5 and 0.7 give a tube of
        // radius 0.1 around a circle of radius 0.6, the 0.6 used below.
        HandMeshBuilder::append_torus(s, 0.5, 0.7, 28, 12, QMatrix4x4());
        double lo = 1e9, hi = 0;
        for (const auto& v : s.vertices) {
            const double r = std::hypot(v.position.x(), v.position.z());
            lo = std::min(lo, r), hi = std::max(hi, r);
            // the normal points away from the tube's centre circle
            const QVector3D centre = QVector3D(v.position.x(), 0, v.position.z()).normalized() * 0.6f;
            QVERIFY(QVector3D::dotProduct(v.normal, v.position - centre) > 0);
        }
        // Only vertices are measured, so some must lie exactly on the inner and outer edges; a
        // tube sampled beside them would miss the tolerance.
        QVERIFY(std::abs(lo - 0.5) < 1e-4 && std::abs(hi - 0.7) < 1e-4);
        // every triangle of every primitive winds counter-clockwise seen from outside
        SceneGeometry::Subset all;
        // All shapes go into one subset, so each append must offset its indices by the vertices
        // already present. Otherwise a later shape's triangles would refer to the torus.
        HandMeshBuilder::append_torus(all, 0.5, 0.7, 28, 12, QMatrix4x4());
        HandMeshBuilder::append_cylinder(all, 0.3, 0.4, 0.5, 16, QMatrix4x4());
        HandMeshBuilder::append_sphere(all, 0.3, 0.4, 16, 10, QMatrix4x4());
        HandMeshBuilder::append_box(all, {0.3f, 0.2f, 0.5f}, QMatrix4x4());
        HandMeshBuilder::append_prism(all, {0.3f, 0.2f, 0.5f}, QMatrix4x4());
        for (size_t t = 0; t < all.indices.size(); t += 3) {
            const auto& a = all.vertices[all.indices[t]];
            const auto& b = all.vertices[all.indices[t + 1]];
            const auto& c = all.vertices[all.indices[t + 2]];
            const QVector3D fn = QVector3D::crossProduct(b.position - a.position, c.position - a.position);
            // A collapsed triangle has no direction, and its zero product would fail the strict
            // comparison below.
            if (fn.length() < 1e-9f) continue;  // the poles' collapsed corners
            QVERIFY(QVector3D::dotProduct(fn, a.normal + b.normal + c.normal) > 0);
        }
    }

    void beads_lie_on_the_grown_wrist_ellipse() {
        // Both half axes grow by the same 0.068: 0.28 becomes 0.348 and 0.17 becomes 0.238. A
        // point on that ellipse gives exactly 1 in the sum below.
        const auto lay = HandMeshBuilder::bead_layout(0.28, 0.17);
        QCOMPARE(lay.beads.size(), size_t(14));
        for (const QVector3D& b : lay.beads) {
            const double e = std::pow(b.x() / 0.348, 2) + std::pow(b.y() / 0.238, 2);
            QVERIFY(std::abs(e - 1) < 1e-5);
        }
        // the jade head bead hangs at the bottom of the wrist
        QVERIFY(lay.beads[HandMeshBuilder::HEAD_BEAD].y() < -0.23f);
        QVERIFY(std::abs(lay.tassel_pivot.x() + 0.098f) < 0.001f);
        QVERIFY(std::abs(lay.tassel_pivot.y() + 0.320f) < 0.001f);
        // QCOMPARE on floats is relative, so against zero it accepts only an exact zero: the pivot
        // must lie in the plane z = 0.
        QCOMPARE(lay.tassel_pivot.z(), 0.0f);
        QCOMPARE(lay.spacer_roll.size(), size_t(2));
        // The two angles are one bead step apart: 360 / 14 = 25.7143, and 270 - 25.7143 =
        // 244.2857.
        QVERIFY(std::abs(lay.spacer_roll[0] - 244.2857) < 1e-3 && std::abs(lay.spacer_roll[1] - 270.0) < 1e-3);
    }

    void ring_and_bracelet_nodes_carry_their_names() {
        QObject owner;
        SceneNode ring = HandMeshBuilder::build_ring_node(HandStyleConfig::get_ring_def("dragon_gold_ring"), 0.0112, &owner);
        QCOMPARE(ring.object()->objectName(), QString("EquippedRing3D"));
        QObject* mesh = ring.object()->findChild<QObject*>("RingMesh");
        // QVERIFY leaves the test on failure, so the null pointer is not used further down.
        QVERIFY(mesh);
        // body, gold and gem: three materials in that order
        QCOMPARE(SceneFactory::list_count(mesh, "materials"), 3);
        SceneNode beads = HandMeshBuilder::build_rosewood_beads_node(0.28, 0.17, &owner);
        QCOMPARE(beads.object()->objectName(), QString("WristRosewoodBeads"));
        QObject* pivot = beads.object()->findChild<QObject*>("BeadTasselPivot");
        QVERIFY(pivot);
        QVERIFY((SceneNode(pivot).position() - QVector3D(-0.0975f, -0.3198f, 0)).length() < 0.001f);
        // The tassel is searched for beneath the pivot, not beside it, so that it swings when the
        // pivot turns.
        QVERIFY(pivot->findChild<QObject*>("BeadTassel"));
    }
};

// The scene tests need an application object, which this macro creates before it runs the slots.
QTEST_MAIN(TestHandMeshBuilder)
#include "test_hand_mesh_builder.moc"
