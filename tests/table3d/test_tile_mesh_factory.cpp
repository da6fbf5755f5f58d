/*
 * Builds the factory's three tile meshes, its materials and its 2D cards, and compares their
 * vertices, flags, properties and sizes with numbers written out in the tests. The helpers reduce
 * a mesh to a bounding box or to the corners of one triangle, so the checks see what the index and
 * vertex buffers hold. The factory's caches and the packaged resource root are shared by all
 * tests. A test that points the root elsewhere therefore clears the caches around the switch, and
 * the root is put back after each test.
 */
#include <QtTest>

#include <QQuickItem>
#include <QTemporaryDir>

#include <cmath>

#include "app_config.h"
#include "resource_locator.h"
#include "scene_diagnostics.h"
#include "scene_factory.h"
#include "style_box_item.h"
#include "tile_card_item.h"
#include "tile_mesh_factory.h"
#include "../ui/ui_test_support.h"

// Tile meshes, materials and the 2D card, checked on their data: no window.
class TestTileMeshFactory : public QObject {
    Q_OBJECT
public:
    // QTEST_MAIN calls this before it constructs the application object, which is when Qt picks
    // its platform plugin; setting the variable later would have no effect. A platform already
    // chosen in the environment is kept.
    static void initMain() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    }

private:
    using TMF = TileMeshFactory;

    struct Box {
        // Starts inside out, so the first point added replaces both corners. A box that never
        // receives a point keeps lo above hi and cannot match a real extent.
        QVector3D lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        void add(const QVector3D& p) {
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
        }
    };
    // Reads the vertex lists of every subset, not the index buffers, so a vertex that no triangle
    // uses would still widen the box.
    static Box bounds(const SceneGeometry* g) {
        Box b;
        for (const auto& s : g->subsets())
            for (const auto& v : s.vertices) b.add(v.position);
        return b;
    }
    // The tolerance is absolute, and wide enough for float positions compared with double
    // literals. A NaN fails the comparison, so it cannot pass as near.
    static bool near(double a, double b, double eps = 1e-4) { return std::abs(a - b) <= eps; }

    // Corners of triangle t of a subset, through its index buffer.
    static std::array<const SceneGeometry::Vertex*, 3> tri(const SceneGeometry::Subset& s, size_t t) {
        // The pointers refer into the subset's own vertex list and hold only while that list is
        // unchanged. Nothing is bounds-checked: t must stay below indices.size() / 3.
        return {&s.vertices[s.indices[3 * t]], &s.vertices[s.indices[3 * t + 1]], &s.vertices[s.indices[3 * t + 2]]};
    }

    QTemporaryDir _tmp;

private slots:
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        QVERIFY(_tmp.isValid());
    }
    // Qt Test runs this after every test function and data row, even when a check failed and
    // returned early, so a redirected root does not reach the next test. It leaves the factory's
    // caches alone.
    void cleanup() { ResourceLocator::set_packaged_root(QStringLiteral(":/")); }

    void mesh_extents_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QVector3D>("lo");
        QTest::addColumn<QVector3D>("hi");
        QTest::newRow("lying") << 0 << QVector3D(-0.31f, 0, -0.42f) << QVector3D(0.31f, 0.29f, 0.42f);
        // The tile is stood up on y = 0: the lying tile's 0.84 depth becomes its height and its
        // 0.29 thickness runs along z, from -0.095 to 0.195.
        QTest::newRow("standing") << 1 << QVector3D(-0.31f, 0, -0.095f) << QVector3D(0.31f, 0.84f, 0.195f);
        // Same front plane as the standing tile, z = 0.195, but the back reaches 0.06 further,
        // which makes it 0.35 deep.
        QTest::newRow("rack") << 2 << QVector3D(-0.31f, 0, -0.155f) << QVector3D(0.31f, 0.84f, 0.195f);
    }
    void mesh_extents() {
        QFETCH(int, which);
        QFETCH(QVector3D, lo);
        QFETCH(QVector3D, hi);
        SceneGeometry* g = which == 0   ? TMF::get_flat_tile_mesh()
                           : which == 1 ? TMF::get_standing_tile_mesh()
                                        : TMF::get_hand_tile_mesh();
        const Box b = bounds(g);
        for (int k = 0; k < 3; ++k) {
            QVERIFY2(near(b.lo[k], lo[k]), qPrintable(QString("min axis %1: %2").arg(k).arg(b.lo[k])));
            QVERIFY2(near(b.hi[k], hi[k]), qPrintable(QString("max axis %1: %2").arg(k).arg(b.hi[k])));
        }
        // two surfaces of 120 triangles; only the ivory one has tangents
        QCOMPARE(int(g->subsets().size()), 2);
        QCOMPARE(g->triangle_count(), 240);
        QVERIFY(g->subsets()[0].has_tangents);
        QVERIFY(!g->subsets()[1].has_tangents);
    }

    // Qt Quick 3D culls back faces; a front face winds counter-clockwise
    // seen from where its normal points. The face normal of every triangle,
    // taken from the index buffer, must agree with its vertex normals.
    void triangles_face_their_normals() {
        for (SceneGeometry* g : {TMF::get_flat_tile_mesh(), TMF::get_standing_tile_mesh(), TMF::get_hand_tile_mesh()}) {
            for (const auto& s : g->subsets()) {
                QCOMPARE(s.indices.size() % 3, size_t(0));
                for (size_t t = 0; t < s.indices.size() / 3; ++t) {
                    const auto c = tri(s, t);
                    // The cross product follows the winding: corners (0,0,0), (0,0,1), (1,0,0)
                    // give (0,1,0), a triangle facing up. Swapping two indices flips the sign and
                    // makes the dot product below negative.
                    const QVector3D fn = QVector3D::crossProduct(c[1]->position - c[0]->position,
                                                                 c[2]->position - c[0]->position);
                    // Checked first because normalising a zero vector gives zero again, and a
                    // collapsed triangle would then be reported as a winding error.
                    QVERIFY2(fn.length() > 1e-9f, "degenerate triangle");
                    const QVector3D vn = c[0]->normal + c[1]->normal + c[2]->normal;
                    // A dot product above 0.5 allows up to 60 degrees between the two, which
                    // leaves room for smoothed normals on the rounded edges but not for a reversed
                    // triangle.
                    QVERIFY2(QVector3D::dotProduct(fn.normalized(), vn.normalized()) > 0.5f,
                             qPrintable(QString("%1 triangle %2 winds against its normal").arg(s.name).arg(t)));
                }
            }
        }
    }

    void outline_has_twenty_points_and_rounded_corners() {
        const auto pts = TMF::rounded_ring_2d_with_normals(0.27, 0.38, 0.056, 4);
        // Four corners of 4 segments each, with both arc ends kept: 4 * (4 + 1) = 20. Points 0 to
        // 4 are therefore the first corner, running from (-0.27, -0.324) to (-0.214, -0.38).
        QCOMPARE(int(pts.size()), 20);
        // first arc: centre (-, -) from 180 to 270 degrees
        QVERIFY(near(pts[0].x, -0.27) && near(pts[0].z, -(0.38 - 0.056)));
        QVERIFY(near(pts[4].x, -(0.27 - 0.056)) && near(pts[4].z, -0.38));
        for (const auto& p : pts) QVERIFY(near(std::hypot(p.nx, p.nz), 1.0));
        // the radius is capped at 0.45 of the half-extents
        const auto tight = TMF::rounded_ring_2d_with_normals(0.1, 0.1, 0.08, 4);
        // The requested 0.08 exceeds 0.45 * 0.1 = 0.045, so the arc starts at z = -0.055 instead
        // of -0.02.
        QVERIFY(near(tight[0].x, -0.1) && near(tight[0].z, -(0.1 - 0.045)));
    }

    // Face flags and the face cap's UVs on the lying tile.
    void face_cap_flags_and_uvs() {
        const auto& s = TMF::get_flat_tile_mesh()->subsets()[0];
        int cap = 0, band = 0;
        Box cap_box;
        for (const auto& v : s.vertices) {
            // uv1 sorts the vertices into three groups: (1,1) on the flat face, (0,1) on the
            // rounded band around it, (0,0) on the rest of the ivory body. The flags are exactly 0
            // or 1, so comparing for equality is enough.
            if (v.uv1 == QVector2D(1, 1)) {
                ++cap;
                cap_box.add(v.position);
                QVERIFY(near(v.position.y(), 0.29));
                QVERIFY(near(v.normal.y(), 1.0));
                // 0.54 is the full cap width, so x = -0.27 maps to u = 0 and x = 0.27 to u = 1.
                QVERIFY(near(v.uv0.x(), v.position.x() / 0.54 + 0.5));
                QVERIFY(near(v.uv0.y(), v.position.z() / 0.76 + 0.5));  // v = 0 at the far edge (-z)
            } else if (v.uv1 == QVector2D(0, 1)) {
                ++band;
                QVERIFY(v.position.y() >= 0.29f - 0.028f - 1e-4f && v.position.y() <= 0.29f + 1e-4f);
            } else {
                QCOMPARE(v.uv1, QVector2D(0, 0));
                // The band starts at 0.29 - 0.028 = 0.262. Both ranges include that height, so
                // vertices on the seam may carry either flag.
                QVERIFY(v.position.y() <= 0.29f - 0.028f + 1e-4f);
            }
        }
        // Without this, a mesh with no flagged vertices would pass the loop above untested.
        QVERIFY(cap > 0 && band > 0);
        QVERIFY(near(cap_box.lo.x(), -0.27) && near(cap_box.hi.x(), 0.27));
        QVERIFY(near(cap_box.lo.z(), -0.38) && near(cap_box.hi.z(), 0.38));
        // cap corner radius 0.056 (0.08 - 0.6 * 0.04)
        int corner_points = 0;
        for (const auto& v : s.vertices) {
            if (v.uv1 != QVector2D(1, 1)) continue;
            // Picks points beyond both straight edges, |x| > 0.214 and |z| > 0.324. The two end
            // points of an arc lie on one of these limits, and the margin keeps them out.
            if (std::abs(v.position.x()) > 0.27f - 0.056f + 1e-4f && std::abs(v.position.z()) > 0.38f - 0.056f + 1e-4f) {
                ++corner_points;
                QVERIFY(near(std::hypot(std::abs(v.position.x()) - (0.27 - 0.056),
                                        std::abs(v.position.z()) - (0.38 - 0.056)),
                             0.056));
            }
        }
        // The count also requires each of these corner points to be stored once; duplicated cap
        // vertices would raise it.
        QCOMPARE(corner_points, 12);  // 3 inner points of each quarter arc
        // the back layer has no face flags at all
        for (const auto& v : TMF::get_flat_tile_mesh()->subsets()[1].vertices) QCOMPARE(v.uv1, QVector2D(0, 0));
    }

    // The standing tile's face looks toward +z with v = 0 at the top, and
    // its tangents still follow u across the face.
    void standing_face_and_tangents() {
        const auto& s = TMF::get_standing_tile_mesh()->subsets()[0];
        int checked = 0;
        for (size_t t = 0; t < s.indices.size() / 3; ++t) {
            const auto c = tri(s, t);
            // Goes through the triangles, so a shared vertex is visited several times and checked
            // counts visits. The tangent rules up to the uv1 test hold for every ivory vertex, the
            // later ones for the face cap only.
            for (const auto* v : c) {
                const QVector3D tan = v->tangent.toVector3D();
                QVERIFY(near(tan.length(), 1.0, 1e-3));
                QVERIFY(std::abs(QVector3D::dotProduct(tan, v->normal)) < 1e-3f);
                QVERIFY(v->tangent.w() == 1.0f || v->tangent.w() == -1.0f);
                if (v->uv1 != QVector2D(1, 1)) continue;
                ++checked;
                QVERIFY(near(v->normal.z(), 1.0));
                QVERIFY(near(v->position.z(), 0.195));
                // The cap spans y from 0.04 to 0.80: the top gives v = 0, the bottom 0.76 / 0.76 =
                // 1.
                QVERIFY(near(v->uv0.y(), (0.84 - 0.04 - v->position.y()) / 0.76, 1e-3));
                // tangent along +u (+x), bitangent along +v (down the face)
                QVERIFY(near(tan.x(), 1.0, 1e-3));
                // With the normal on +z and the tangent on +x the cross product points up (+y), so
                // w must be -1 for the bitangent to run down the face with v.
                const QVector3D bit = QVector3D::crossProduct(v->normal, tan) * v->tangent.w();
                QVERIFY(near(bit.y(), -1.0, 1e-3));
            }
        }
        QVERIFY(checked > 0);
    }

    void meshes_are_shared_until_cleared() {
        SceneGeometry* a = TMF::get_flat_tile_mesh();
        QCOMPARE(TMF::get_flat_tile_mesh(), a);
        SceneGeometry* st = TMF::get_standing_tile_mesh();
        QCOMPARE(TMF::get_standing_tile_mesh(), st);
        TMF::clear_caches();
        SceneGeometry* st2 = TMF::get_standing_tile_mesh();
        QVERIFY(st2 != st);
        // Reads the old mesh after the caches were cleared, so the test relies on clear_caches()
        // not destroying it at once. Code holding such a pointer should fetch the mesh again after
        // a clear.
        QCOMPARE(bounds(st2).hi.y(), bounds(st).hi.y());
    }

    void atlas_cells_and_card_regions() {
        // 9s is cell 26: column 2, row 3; the card insets 4 % of the cell width
        const QRectF r = TMF::atlas_card_region(QStringLiteral("9s"), QSize(2048, 2048));
        // 26 % 8 = 2 and 26 / 8 = 3. The same 10.24 pixels are taken off all four sides, leaving
        // 235.52 x 319.52.
        QVERIFY(near(r.x(), 2 * 256 + 10.24) && near(r.y(), 3 * 340 + 10.24));
        QVERIFY(near(r.width(), 256 - 20.48) && near(r.height(), 340 - 20.48));
        // an unknown kind draws the first cell
        QCOMPARE(TMF::atlas_card_region(QStringLiteral("xx"), QSize(2048, 2048)).topLeft(), QPointF(10.24, 10.24));
        // the packaged atlas is the generated 2048 square image
        QCOMPARE(TMF::atlas_image().size(), QSize(2048, 2048));
    }

    void back_material_colour_and_medallion() {
        AppConfig cfg(_tmp.path(), std::make_unique<UiTestSupport::EmptyCredentialStore>());
        std::unique_ptr<QObject> rack(TMF::create_back_material(QString(), true));
        QVERIFY(rack);
        // classic_indigo #173A78 darkened 6 %: #163771
        const QColor c = SceneFactory::get(rack.get(), QStringLiteral("baseColor")).value<QColor>();
        // Per channel: 23 * 0.94 = 21.6, 58 * 0.94 = 54.5 and 120 * 0.94 = 112.8 round to 22, 55
        // and 113. The empty name here and the unknown one below both end at this colour.
        QCOMPARE(c.name(), QStringLiteral("#163771"));
        QVERIFY(SceneFactory::get(rack.get(), QStringLiteral("baseColorMap")).value<QObject*>() == nullptr);
        QCOMPARE(SceneFactory::get(rack.get(), QStringLiteral("clearcoatAmount")).toFloat(), 0.82f);
        std::unique_ptr<QObject> table(TMF::create_back_material(QStringLiteral("no_such_back")));
        QVERIFY(SceneFactory::get(table.get(), QStringLiteral("baseColorMap")).value<QObject*>() != nullptr);
        QCOMPARE(SceneFactory::get(table.get(), QStringLiteral("baseColor")).value<QColor>().name(),
                 QStringLiteral("#163771"));
    }

    void porcelain_material_binds_the_atlas() {
        // The test owns and deletes this material, as it does the back materials. The gold seal
        // material below is shared, so it must not go into a unique_ptr.
        std::unique_ptr<QObject> m(TMF::create_porcelain_material(true));
        QVERIFY(m);
        QCOMPARE(SceneFactory::get(m.get(), QStringLiteral("use_instance_custom")).toBool(), true);
        QCOMPARE(SceneFactory::get(m.get(), QStringLiteral("has_atlas")).toDouble(), 1.0);
        QVERIFY(SceneFactory::get(m.get(), QStringLiteral("atlas_albedo.texture")).value<QObject*>() != nullptr);
        for (const char* p : {"tile_index", "is_gold", "highlight_amount", "hand_rack_mode"})
            QCOMPARE(SceneFactory::get(m.get(), QString::fromLatin1(p)).toDouble(), 0.0);
        // the seal material is one shared object
        QCOMPARE(TMF::create_gold_seal_material(), TMF::create_gold_seal_material());
    }

    void porcelain_without_atlas_uses_shader_defaults() {
        // Needed before the switch, or an atlas or shader cached by an earlier test could still
        // serve the request. The second clear, after the root is restored, makes later tests load
        // afresh.
        TMF::clear_caches();
        ResourceLocator::set_packaged_root(_tmp.path());  // nothing packaged there
        QVERIFY(TMF::create_porcelain_material() == nullptr);  // no shader declaration either
        ResourceLocator::set_packaged_root(QStringLiteral(":/"));
        TMF::clear_caches();
    }

    void card_lip_heights_data() {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<int>("lip");
        QTest::newRow("28x38") << QSizeF(28, 38) << 6;
        QTest::newRow("30x40") << QSizeF(30, 40) << 6;
        QTest::newRow("34x46") << QSizeF(34, 46) << 7;
        QTest::newRow("36x50") << QSizeF(36, 50) << 8;
        QTest::newRow("40x56") << QSizeF(40, 56) << 8;
        // The rows above agree with 0.15 of the card height, rounded: 38 gives 5.7, so 6, and 56
        // gives 8.4, so 8. Here that would be 3, but 4 is expected, so a tiny card keeps a thicker
        // lip.
        QTest::newRow("tiny") << QSizeF(16, 20) << 4;
    }
    void card_lip_heights() {
        QFETCH(QSizeF, size);
        QFETCH(int, lip);
        std::unique_ptr<QQuickItem> card(TMF::make_2d_tile_widget(QStringLiteral("5p"), false, size));
        auto* c = qobject_cast<TileCardItem*>(card.get());
        QVERIFY(c);
        QCOMPARE(c->lip_height(), lip);
        QCOMPARE(c->size(), size);
        // Accepting no buttons lets a press pass through the card to the item beneath it.
        QCOMPARE(c->acceptedMouseButtons(), Qt::NoButton);
    }

    void gold_card_and_card_without_atlas() {
        std::unique_ptr<QQuickItem> gold(TMF::make_2d_tile_widget(QStringLiteral("3m"), true, QSizeF(36, 48)));
        auto* g = qobject_cast<TileCardItem*>(gold.get());
        QVERIFY(g->badge_item() != nullptr);
        QVERIFY(g->shows_atlas());
        QCOMPARE(g->box_item()->box().border, QColor(0xF2, 0xC6, 0x5A));
        QCOMPARE(g->box_item()->box().border_w, 2);
        QCOMPARE(g->box_item()->box().shadow_size, 6.0);

        std::unique_ptr<QQuickItem> plain(TMF::make_2d_tile_widget(QStringLiteral("3m")));
        auto* p = qobject_cast<TileCardItem*>(plain.get());
        QVERIFY(p->badge_item() == nullptr);
        QCOMPARE(p->box_item()->box().border, QColor(0x9A, 0x90, 0x7E));

        TMF::clear_caches();
        ResourceLocator::set_packaged_root(_tmp.path());
        std::unique_ptr<QQuickItem> bare(TMF::make_2d_tile_widget(QStringLiteral("5z")));
        // Unlike the porcelain material, which comes back null with nothing packaged, the card is
        // still created and only reports that it shows no atlas.
        QVERIFY(!qobject_cast<TileCardItem*>(bare.get())->shows_atlas());
        TMF::clear_caches();
    }
};

// Supplies main() and runs the private slots in order of declaration. The moc file must be
// included after the class, because Q_OBJECT is used in a source file here.
QTEST_MAIN(TestTileMeshFactory)
#include "test_tile_mesh_factory.moc"
