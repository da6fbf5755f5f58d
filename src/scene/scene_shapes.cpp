/*
 * Generates simple meshes as subsets centred on the origin with y up, each with normals, tangents
 * and the same coordinates in both UV sets. The shape functions only fill vertex and index lists,
 * with counter-clockwise front faces; make() turns one such subset into a SceneGeometry.
 */
#include "scene_shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr float TAU = 2.0f * std::numbers::pi_v<float>;
}

namespace SceneShapes {

SceneGeometry::Subset torus(float inner_radius, float outer_radius, int rings, int segments) {
    rings = std::max(3, rings);
    segments = std::max(3, segments);
    // Radii 1 and 3 give a centre circle of radius 2 and a tube of radius 1.
    const float major = 0.5f * (inner_radius + outer_radius);
    const float tube = 0.5f * (outer_radius - inner_radius);
    SceneGeometry::Subset s;
    s.name = QStringLiteral("torus");
    s.has_tangents = true;
    // The first ring and the first segment are repeated at the end, so that u and v reach 1 at the
    // seam instead of jumping back to 0. With 3 rings and 3 segments that makes 16 vertices.
    s.vertices.reserve(size_t((rings + 1) * (segments + 1)));
    for (int i = 0; i <= rings; ++i) {
        const float u = float(i) / float(rings);
        const float a = u * TAU;
        const QVector3D radial(std::cos(a), 0, std::sin(a));
        // along the ring: the derivative of the centre circle in a
        const QVector3D along(-std::sin(a), 0, std::cos(a));
        for (int j = 0; j <= segments; ++j) {
            const float v = float(j) / float(segments);
            const float b = v * TAU;
            const QVector3D n = radial * std::cos(b) + QVector3D(0, std::sin(b), 0);
            const QVector3D p = radial * major + n * tube;
            s.vertices.push_back({p, n, {u, v}, {u, v}, QVector4D(along, 1)});
        }
    }
    const int row = segments + 1;
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            // Corners of one quad: with 3 segments a row is 4 long, so the first quad has a = 0, d
            // = 1, b = 4 and c = 5.
            const quint32 a = quint32(i * row + j), b = quint32((i + 1) * row + j);
            const quint32 c = b + 1, d = a + 1;
            // a -> d -> c and a -> c -> b wind counter-clockwise seen from outside
            s.indices.insert(s.indices.end(), {a, d, c, a, c, b});
        }
    return s;
}

SceneGeometry::Subset cylinder(float top_radius, float bottom_radius, float height, int sides, bool top_cap,
                               bool bottom_cap) {
    sides = std::max(3, sides);
    const float h2 = 0.5f * height;
    SceneGeometry::Subset s;
    s.name = QStringLiteral("cylinder");
    s.has_tangents = true;
    // side: the normal leans by the taper
    const float slope = height > 0 ? (bottom_radius - top_radius) / height : 0.0f;
    for (int i = 0; i <= sides; ++i) {
        const float u = float(i) / float(sides);
        const float a = u * TAU;
        const float c = std::cos(a), sn = std::sin(a);
        // Bottom radius 2, top radius 1 and height 1 give slope 1, so at angle 0 the normal is
        // (1,1,0) normalized, tilted up. A height of 0 keeps it horizontal.
        const QVector3D n = QVector3D(c, slope, sn).normalized();
        const QVector4D t(-sn, 0, c, 1);
        // Bottom goes in before top, so bottoms have even indices and tops odd ones; the index
        // loop below relies on it.
        s.vertices.push_back({{c * bottom_radius, -h2, sn * bottom_radius}, n, {u, 0}, {u, 0}, t});
        s.vertices.push_back({{c * top_radius, h2, sn * top_radius}, n, {u, 1}, {u, 1}, t});
    }
    for (int i = 0; i < sides; ++i) {
        const quint32 b0 = quint32(2 * i), t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
        s.indices.insert(s.indices.end(), {b0, t0, t1, b0, t1, b1});
    }
    // Caps have their own vertices, as their normals differ from the side's and the rim must stay
    // sharp. A radius of 0, as at a cone's tip, adds no cap.
    const auto cap = [&](float y, float r, bool up) {
        if (r <= 0) return;
        const QVector3D n(0, up ? 1.0f : -1.0f, 0);
        const quint32 centre = quint32(s.vertices.size());
        s.vertices.push_back({{0, y, 0}, n, {0.5f, 0.5f}, {0.5f, 0.5f}, QVector4D(1, 0, 0, 1)});
        for (int i = 0; i < sides; ++i) {
            const float a = float(i) / float(sides) * TAU;
            const float c = std::cos(a), sn = std::sin(a);
            s.vertices.push_back({{c * r, y, sn * r}, n, {0.5f + 0.5f * c, 0.5f + 0.5f * sn},
                                  {0.5f + 0.5f * c, 0.5f + 0.5f * sn}, QVector4D(1, 0, 0, 1)});
        }
        for (int i = 0; i < sides; ++i) {
            // The rim has no repeated vertex, so the last triangle wraps to the first: with 4
            // sides, i = 3 joins centre + 4 to centre + 1.
            const quint32 p = centre + 1 + quint32(i), q = centre + 1 + quint32((i + 1) % sides);
            // seen from above, increasing angle runs clockwise (x to z)
            if (up) s.indices.insert(s.indices.end(), {centre, q, p});
            else s.indices.insert(s.indices.end(), {centre, p, q});
        }
    };
    if (top_cap) cap(h2, top_radius, true);
    if (bottom_cap) cap(-h2, bottom_radius, false);
    return s;
}

SceneGeometry::Subset plane(float w, float d) {
    SceneGeometry::Subset s;
    s.name = QStringLiteral("plane");
    s.has_tangents = true;
    const QVector3D up(0, 1, 0);
    const QVector4D t(1, 0, 0, 1);
    const float hw = 0.5f * w, hd = 0.5f * d;
    // u grows with x and v with z, and the tangent follows u.
    s.vertices = {{{-hw, 0, -hd}, up, {0, 0}, {0, 0}, t},
                  {{hw, 0, -hd}, up, {1, 0}, {1, 0}, t},
                  {{hw, 0, hd}, up, {1, 1}, {1, 1}, t},
                  {{-hw, 0, hd}, up, {0, 1}, {0, 1}, t}};
    s.indices = {0, 3, 2, 0, 2, 1};
    return s;
}

// With a null parent nothing owns the new geometry, so the caller has to.
SceneGeometry* make(SceneGeometry::Subset subset, QQuick3DObject* parent) {
    auto* g = new SceneGeometry(parent);
    std::vector<SceneGeometry::Subset> v;
    // Moved in with push_back, because an initializer list would copy the vertex and index data.
    v.push_back(std::move(subset));
    g->set_subsets(std::move(v));
    return g;
}

}  // namespace SceneShapes
