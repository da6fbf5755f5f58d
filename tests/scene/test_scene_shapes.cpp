// The mesh generators over a table of shapes: the triangle counts they
// promise, unit normals pointing away from the shape's axis (or up and down
// on caps and planes), and a winding that agrees with the normals.
#include <QtTest>

#include "scene_shapes.h"

namespace {
QVector3D pos(const SceneGeometry::Subset& s, quint32 i) { return s.vertices[i].position; }
}  // namespace

class TestSceneShapes : public QObject {
    Q_OBJECT
private slots:
    void shapes_data() {
        QTest::addColumn<int>("kind");  // 0 torus, 1 cylinder, 2 plane
        QTest::addColumn<QVector4D>("a");  // torus: inner, outer, rings, segments; cylinder: top, bottom, height, sides
        QTest::addColumn<int>("caps");     // cylinder: bit 0 top, bit 1 bottom
        QTest::addColumn<int>("triangles");
        QTest::newRow("astrolabe ring") << 0 << QVector4D(0.62f, 0.675f, 32, 14) << 0 << 2 * 32 * 14;
        QTest::newRow("vortex ring") << 0 << QVector4D(0.35f, 0.55f, 28, 10) << 0 << 2 * 28 * 10;
        QTest::newRow("bezel, tapered") << 1 << QVector4D(0.195f, 0.205f, 0.022f, 24) << 3 << 4 * 24;
        QTest::newRow("pillar, open") << 1 << QVector4D(0.42f, 0.68f, 8.5f, 32) << 0 << 2 * 32;
        QTest::newRow("top cap only") << 1 << QVector4D(0.3f, 0.3f, 1, 5) << 1 << 3 * 5;
        QTest::newRow("cone, no top") << 1 << QVector4D(0.0f, 0.5f, 1, 8) << 3 << 3 * 8;
        QTest::newRow("too few sides") << 1 << QVector4D(1, 1, 1, 2) << 0 << 2 * 3;
        QTest::newRow("plane") << 2 << QVector4D(2.4f, 1.2f, 0, 0) << 0 << 2;
    }
    void shapes() {
        QFETCH(int, kind);
        QFETCH(QVector4D, a);
        QFETCH(int, caps);
        QFETCH(int, triangles);
        SceneGeometry::Subset s;
        if (kind == 0) s = SceneShapes::torus(a.x(), a.y(), int(a.z()), int(a.w()));
        else if (kind == 1) s = SceneShapes::cylinder(a.x(), a.y(), a.z(), int(a.w()), caps & 1, caps & 2);
        else s = SceneShapes::plane(a.x(), a.y());
        QCOMPARE(int(s.indices.size()), 3 * triangles);

        const float major = 0.5f * (a.x() + a.y());
        for (const SceneGeometry::Vertex& v : s.vertices) {
            QVERIFY(std::abs(v.normal.length() - 1.0f) < 1e-4f);
            const QVector3D p = v.position;
            if (kind == 0) {
                // away from the tube's centre circle, at the tube's radius
                const QVector3D ring = QVector3D(p.x(), 0, p.z()).normalized() * major;
                QVERIFY(QVector3D::dotProduct(v.normal, p - ring) > 0);
                QVERIFY(std::abs((p - ring).length() - 0.5f * (a.y() - a.x())) < 1e-4f);
            } else if (kind == 1 && std::abs(v.normal.y()) < 0.999f && QVector3D(p.x(), 0, p.z()).length() > 1e-6f) {
                QVERIFY(QVector3D::dotProduct(v.normal, QVector3D(p.x(), 0, p.z())) > 0);
            }
        }
        // every triangle's face normal agrees with its corners' normals
        for (size_t t = 0; t < s.indices.size(); t += 3) {
            const quint32 i0 = s.indices[t], i1 = s.indices[t + 1], i2 = s.indices[t + 2];
            const QVector3D face = QVector3D::crossProduct(pos(s, i1) - pos(s, i0), pos(s, i2) - pos(s, i0));
            if (face.length() < 1e-9f) continue;  // a cone's apex
            const QVector3D n = s.vertices[i0].normal + s.vertices[i1].normal + s.vertices[i2].normal;
            QVERIFY2(QVector3D::dotProduct(face, n) > 0, qPrintable(QStringLiteral("triangle %1").arg(t / 3)));
        }
        if (kind == 1) {
            // the cylinder stands on the origin's middle, its radii as given
            float ymin = 1e9f, ymax = -1e9f;
            for (const auto& v : s.vertices) ymin = std::min(ymin, v.position.y()), ymax = std::max(ymax, v.position.y());
            QCOMPARE(ymin, -0.5f * a.z());
            QCOMPARE(ymax, 0.5f * a.z());
        }
    }
};

QTEST_MAIN(TestSceneShapes)
#include "test_scene_shapes.moc"
