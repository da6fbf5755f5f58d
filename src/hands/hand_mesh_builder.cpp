/*
 * Builds the vertex and index data of sleeves, finger rings and a bead bracelet from number tables
 * and simple solids, and hangs the rings and bracelets in the scene as nodes with materials. A
 * sleeve goes from a profile table through the loft into a cached geometry shared by later
 * requests for the same key. A ring or bracelet goes from a layout step (ring_parts, bead_layout)
 * through the append_* primitives into one subset per material. Subset order and material order
 * must agree, since the nth material dresses the nth subset. The primitives add to whatever a
 * subset already holds, so several parts can share one draw.
 */
#include "hand_mesh_builder.h"

#include <QHash>
#include <QMatrix4x4>
#include <QPointer>
#include <QQuaternion>
#include <QtMath>

#include <cmath>

#include "app_config.h"
#include "hand_materials.h"
#include "scene_window.h"

const QString HandMeshBuilder::JADE_SHADER = QStringLiteral("shaders/hand_jade_body");

namespace {

// Built on first use, so no other static object's start-up order matters. The entries are
// QPointers: a mesh deleted elsewhere turns into a null entry here instead of a dangling one, and
// readers have to expect that.
QHash<QString, QPointer<SceneGeometry>>& sleeve_cache() {
    static QHash<QString, QPointer<SceneGeometry>> c;
    return c;
}

// The settings service empties the builders' caches when the run ends, and
// a closed window takes its meshes out too (they draw in no other window).
void register_clearer() {
    // get_sleeve_mesh calls this on every request; the flag keeps it to one registration of each
    // callback per run.
    static bool done = false;
    if (done) return;
    done = true;
    AppConfig::register_cache_clearer(QStringLiteral("HandMeshBuilder"), [] { HandMeshBuilder::clear_caches(); });
    SceneWindow::on_window_destroyed(QStringLiteral("HandMeshBuilder"), [] { HandMeshBuilder::clear_caches(); });
}

// The tables in sleeve_profile fill these fields by position, so reordering or inserting a field
// would silently shift every number in them.
struct Row {
    double z, cy, rx, ry, amp, freq, drape, v;
};

// Turns table rows into loft rings. s scales the two radii and drape_scale the sag, while z, cy,
// pleats and v stay as written, so a narrower sleeve keeps its length: a radius of 0.36 at s =
// 0.88 becomes 0.3168 at the same z. cx and arch keep their default of 0.
std::vector<ProfileRing> rows_to_rings(std::initializer_list<Row> rows, double s, double drape_scale) {
    std::vector<ProfileRing> out;
    for (const Row& r : rows) {
        ProfileRing p;
        p.z = r.z;
        p.cy = r.cy;
        p.rx = r.rx * s;
        p.ry = r.ry * s;
        p.pleat_amp = r.amp;
        p.pleat_freq = r.freq;
        p.drape_y = r.drape * drape_scale;
        p.v = r.v;
        out.push_back(p);
    }
    return out;
}

// QMatrix4x4 calls multiply on the right, so a point is rotated about the part's own centre first
// and moved afterwards. With the two calls swapped, pos itself would be swung around the ring's
// origin.
QMatrix4x4 place(const QVector3D& pos, const QVector3D& euler) {
    QMatrix4x4 m;
    m.translate(pos);
    m.rotate(QQuaternion::fromEulerAngles(euler));
    return m;
}

// mapVector leaves out the translation, and the normalising undoes any uniform scale. The
// transform may therefore rotate, move and scale evenly; an uneven scale would tilt normals off
// their surface, and a mirroring one would turn the faces inside out.
void add_vertex(SceneGeometry::Subset& s, const QMatrix4x4& xf, const QVector3D& p, const QVector3D& n,
                const QVector2D& uv) {
    SceneGeometry::Vertex v;
    v.position = xf.map(p);
    v.normal = xf.mapVector(n).normalized();
    v.uv0 = uv;
    s.vertices.push_back(v);
}

// The quad splits along the a-c diagonal into a-b-c and a-c-d. Passing the corners the other way
// round faces it backwards, which is how the loft handles profiles that run toward -z.
void add_quad_indices(SceneGeometry::Subset& s, quint32 a, quint32 b, quint32 c, quint32 d) {
    // a-b-c-d counter-clockwise seen from the front
    for (quint32 i : {a, b, c, a, c, d}) s.indices.push_back(i);
}

}  // namespace

// ------------------------------------------------------------------ colours

QColor HandMeshBuilder::lighten(const QColor& c, double k) {
    // Moves each channel the fraction k of the way to white: 0.2 at k = 0.25 gives 0.2 + 0.8 *
    // 0.25 = 0.4. Nothing is clamped here, so k has to lie in 0..1 to keep the channels in range.
    return QColor::fromRgbF(float(c.redF() + (1 - c.redF()) * k), float(c.greenF() + (1 - c.greenF()) * k),
                            float(c.blueF() + (1 - c.blueF()) * k), c.alphaF());
}

QColor HandMeshBuilder::scaled(const QColor& c, double k) {
    // The clamp lets k exceed 1: a channel of 0.6 at k = 2 stops at 1. Alpha is scaled too, so k
    // below 1 also makes the colour more transparent.
    const auto cl = [](double x) { return float(std::clamp(x, 0.0, 1.0)); };
    return QColor::fromRgbF(cl(c.redF() * k), cl(c.greenF() * k), cl(c.blueF() * k), cl(c.alphaF() * k));
}

// ------------------------------------------------------------------ sleeves

std::vector<ProfileRing> HandMeshBuilder::sleeve_profile(const QString& style, const QString& gender, bool gauze) {
    // The comparison is exact and case-sensitive, and sleeve_key applies the same one. The two
    // must stay alike, or one cache key could stand for two sizes.
    const double s = gender == QLatin1String("female") ? FEMALE_SLEEVE_SCALE : 1.0;
    // Gauze is settled before the style is looked at, so its shape is the same for every style. It
    // ends at 0.84 by 0.56, wider than any cloth profile at that z, and it is the one profile
    // whose sag shrinks with the female scale as well.
    if (gauze)
        return rows_to_rings({{-0.02, -0.01, 0.36, 0.27, 0.06, 6, 0.3, 0},
                              {0.26, -0.02, 0.48, 0.35, 0.065, 6, 0.48, 0.14},
                              {0.88, -0.02, 0.6, 0.43, 0.055, 5, 0.46, 0.38},
                              {1.65, 0, 0.7, 0.48, 0.042, 5, 0.38, 0.66},
                              {2.55, 0.02, 0.78, 0.52, 0.03, 4, 0.28, 0.88},
                              {3.35, 0.04, 0.84, 0.56, 0.02, 4, 0.2, 1}},
                             s, s);
    if (style == QLatin1String("narrow_brocade_cuff"))
        return rows_to_rings({{-0.06, 0, 0.265, 0.185, 0.01, 4, 0.01, 0},
                              {0.08, 0, 0.285, 0.198, 0.012, 4, 0.02, 0.06},
                              {0.38, 0, 0.335, 0.22, 0.018, 4, 0.04, 0.16},
                              {0.72, -0.02, 0.45, 0.3, 0.04, 5, 0.18, 0.28},
                              {1.4, -0.02, 0.56, 0.37, 0.044, 5, 0.28, 0.54},
                              {2.3, 0, 0.66, 0.44, 0.032, 4, 0.24, 0.8},
                              {3.35, 0.02, 0.74, 0.5, 0.022, 4, 0.18, 1}},
                             s, 1.0);
    // The radius dips from 0.39 at z = 0.4 to 0.38 at z = 0.54 before widening again, which leaves
    // a slight ledge where the cuff ends.
    if (style == QLatin1String("tang_folded_cuff"))
        return rows_to_rings({{0, 0, 0.33, 0.23, 0.014, 4, 0.04, 0},
                              {0.4, 0, 0.39, 0.27, 0.02, 4, 0.08, 0.14},
                              {0.54, 0, 0.38, 0.26, 0.024, 5, 0.1, 0.19},
                              {1.38, -0.01, 0.52, 0.36, 0.032, 5, 0.18, 0.5},
                              {2.35, 0.01, 0.62, 0.44, 0.024, 4, 0.16, 0.78},
                              {3.35, 0.02, 0.7, 0.49, 0.018, 4, 0.14, 1}},
                             s, 1.0);
    if (style == QLatin1String("obsidian_gold_trim"))
        return rows_to_rings({{-0.05, 0, 0.275, 0.19, 0.008, 4, 0.01, 0},
                              {0.42, 0, 0.34, 0.22, 0.014, 4, 0.03, 0.16},
                              {1.25, 0, 0.43, 0.29, 0.018, 4, 0.06, 0.46},
                              {2.3, 0, 0.52, 0.36, 0.016, 4, 0.06, 0.76},
                              {3.35, 0, 0.6, 0.42, 0.012, 4, 0.05, 1}},
                             s, 1.0);
    // Any style name not matched above lands here, so an unknown or empty style still gives a
    // complete sleeve.
    return rows_to_rings({{-0.05, 0, 0.255, 0.178, 0.012, 5, 0.02, 0},
                          {0.45, -0.01, 0.34, 0.22, 0.024, 5, 0.1, 0.2},
                          {1.35, -0.01, 0.48, 0.31, 0.032, 5, 0.16, 0.52},
                          {2.35, 0.01, 0.58, 0.39, 0.024, 4, 0.14, 0.78},
                          {3.35, 0.02, 0.66, 0.45, 0.018, 4, 0.12, 1}},
                         s, 1.0);
}

// Lays out one row of segments + 1 vertices per ring, joins neighbouring rows with quads, then
// derives normals and tangents from the finished faces. Five rings at 28 segments give 5 * 29 =
// 145 vertices and 4 * 28 * 2 = 224 triangles. Both ends stay open.
SceneGeometry::Subset HandMeshBuilder::loft_organic_tube(const std::vector<ProfileRing>& rings, int segments) {
    SceneGeometry::Subset out;
    out.name = QStringLiteral("sleeve");
    const int n = int(rings.size());
    // Fewer than two rings or three segments enclose no surface. The caller then gets a named
    // subset without vertices, whose has_tangents was not set here.
    if (n < 2 || segments < 3) return out;
    const int S = segments;
    // The extra column repeats the position of column 0 with u = 1. Without it the last quad of
    // each band would run its u from nearly 1 back to 0 and squeeze the whole texture into one
    // strip.
    const int row = S + 1;
    for (int i = 0; i < n; ++i) {
        const ProfileRing& r = rings[size_t(i)];
        const double v = r.v ? *r.v : double(i) / std::max(1, n - 1);
        for (int j = 0; j <= S; ++j) {
            const double u = double(j) / S;
            const double th = 2 * M_PI * u;
            // The pleat wave swells and shrinks the radius, and 0.35 radians of phase per ring
            // makes the folds wind slowly along the sleeve. pleat_freq has to be a whole number:
            // otherwise the wave differs between angle 0 and a full turn, and the two seam columns
            // come apart.
            const double m = 1 + r.pleat_amp * std::sin(th * r.pleat_freq + 0.35 * i);
            const double c = std::cos(th), sn = std::sin(th);
            const double x = r.cx + c * r.rx * m;
            double y = r.cy + sn * r.ry * m;
            // 1 - c * c is the squared sine, so the shift is nothing at the two sides and full at
            // top and bottom, both of which move the same way.
            if (std::abs(r.arch) > 0.0001) y += r.arch * (1 - c * c);
            // The sag pulls down the lower half alone, growing smoothly from the sides to its full
            // value at the very bottom: with drape_y = 0.3, a point at sn = -0.5 drops by 0.075
            // and the one at sn = -1 by 0.3. Zero or negative values do nothing.
            if (r.drape_y > 0.0001 && sn < 0) y -= r.drape_y * sn * sn;
            SceneGeometry::Vertex vx;
            vx.position = QVector3D(float(x), float(y), float(r.z));
            vx.uv0 = QVector2D(float(u), float(v));
            out.vertices.push_back(vx);
        }
    }
    // Counter-clockwise seen from outside: for a profile running toward +z,
    // (i, j), (i, j + 1), (i + 1, j + 1); toward -z the other way round.
    const bool toward_plus = rings.back().z >= rings.front().z;
    for (int i = 0; i + 1 < n; ++i) {
        for (int j = 0; j < S; ++j) {
            const quint32 a = quint32(i * row + j), b = quint32(i * row + j + 1);
            const quint32 c = quint32((i + 1) * row + j + 1), d = quint32((i + 1) * row + j);
            if (toward_plus)
                add_quad_indices(out, a, b, c, d);
            else
                add_quad_indices(out, a, d, c, b);
        }
    }
    // Smooth normals over every face that shares a position (the seam, where
    // u = 0 meets u = 1, is smooth), then tangents along u.
    std::vector<QVector3D> sum(out.vertices.size());
    for (size_t t = 0; t + 2 < out.indices.size(); t += 3) {
        const QVector3D& p0 = out.vertices[out.indices[t]].position;
        const QVector3D& p1 = out.vertices[out.indices[t + 1]].position;
        const QVector3D& p2 = out.vertices[out.indices[t + 2]].position;
        // Left unnormalised on purpose of weighting: its length is twice the triangle's area, so
        // large faces pull the shared normal harder than slivers do.
        const QVector3D fn = QVector3D::crossProduct(p1 - p0, p2 - p0);
        for (int k = 0; k < 3; ++k) sum[out.indices[t + size_t(k)]] += fn;
    }
    // The seam columns share positions but not indices, so each has gathered the faces of one side
    // only. The first column must take the total before it is copied to the last; after that both
    // hold the same sum and no shading line shows.
    for (int i = 0; i < n; ++i) {
        sum[size_t(i * row)] += sum[size_t(i * row + S)];
        sum[size_t(i * row + S)] = sum[size_t(i * row)];
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= S; ++j) {
            SceneGeometry::Vertex& vx = out.vertices[size_t(i * row + j)];
            vx.normal = sum[size_t(i * row + j)].normalized();
            // Steps over the duplicate column at the seam. With S = 28, both j = 0 and j = 28 use
            // neighbours 27 and 1, so the two copies get the same tangent; plain j - 1 and j + 1
            // would leave the row.
            const int jp = j == S ? 1 : j + 1, jm = j == 0 ? S - 1 : j - 1;
            QVector3D t = out.vertices[size_t(i * row + jp)].position - out.vertices[size_t(i * row + jm)].position;
            // Removes the part of the tangent that lies along the normal, which makes the two
            // perpendicular as normal mapping expects.
            t = (t - vx.normal * QVector3D::dotProduct(t, vx.normal)).normalized();
            // The sign in w makes cross(normal, tangent) * w point along the profile from first
            // ring to last, the way v grows in the tables, whichever way z runs.
            vx.tangent = QVector4D(t, toward_plus ? 1.0f : -1.0f);
        }
    }
    out.has_tangents = true;
    return out;
}

// For example "sleeve_narrow_brocade_cuff_female_0". Gender is reduced to two words first, so any
// other spelling shares the male entry instead of caching a copy of the same mesh.
QString HandMeshBuilder::sleeve_key(const QString& style, const QString& gender, bool gauze) {
    const QString g = gender == QLatin1String("female") ? QStringLiteral("female") : QStringLiteral("male");
    return QStringLiteral("sleeve_%1_%2_%3").arg(style, g).arg(gauze ? 1 : 0);
}

// Returns a mesh that other models may be showing too, so a change to it would show on all of
// them. The caller does not own it and must not delete it.
SceneGeometry* HandMeshBuilder::get_sleeve_mesh(const QString& style, const QString& gender, bool gauze) {
    register_clearer();
    const QString key = sleeve_key(style, gender, gauze);
    auto& cache = sleeve_cache();
    // A key never seen and a key whose mesh has since been deleted both read as null here, and
    // both go on to build; the insert below then replaces the dead entry.
    if (SceneGeometry* g = cache.value(key)) return g;
    // Cached meshes belong to no scene object: they live for the run (or
    // until cleared and no longer shown; see clear_caches).
    auto* g = new SceneGeometry();
    std::vector<SceneGeometry::Subset> subsets;
    // One subset, so a sleeve takes one material.
    subsets.push_back(loft_organic_tube(sleeve_profile(style, gender, gauze), SLEEVE_SEGMENTS));
    g->set_subsets(std::move(subsets));
    cache.insert(key, g);
    return g;
}

// The next request for a key builds a new mesh, so avatars made before and after a clear may show
// separate but equal geometries.
void HandMeshBuilder::clear_caches() {
    // Forgotten, not deleted: an avatar may still show a mesh; the models
    // that show one keep it alive as their geometry, and a forgotten mesh
    // nobody shows is freed with the application.
    sleeve_cache().clear();
}

int HandMeshBuilder::cached_mesh_count() {
    int n = 0;
    // Counts the meshes still alive, which can be fewer than the keys. std::as_const stops the
    // range loop from detaching the hash and copying it.
    for (const auto& g : std::as_const(sleeve_cache())) n += g ? 1 : 0;
    return n;
}

// ------------------------------------------------------------------ primitives

void HandMeshBuilder::append_cylinder(SceneGeometry::Subset& s, double top_r, double bottom_r, double height,
                                      int sides, const QMatrix4x4& xf) {
    const float h2 = float(height / 2);
    // The side normal's y part before normalising. When the bottom is wider the wall looks
    // slightly upward: radii 0.045 and 0.068 over a height of 0.24 give about 0.096. height must
    // not be 0, and sides needs to be at least 3.
    const double slope = (bottom_r - top_r) / height;
    // Indices are relative to the subset, so each primitive starts from the count already there.
    // Without this offset a second part would draw its faces with the first part's vertices.
    const quint32 base = quint32(s.vertices.size());
    for (int ring = 0; ring < 2; ++ring) {
        const double r = ring == 0 ? top_r : bottom_r;
        const float y = ring == 0 ? h2 : -h2;
        for (int k = 0; k <= sides; ++k) {
            const double th = 2 * M_PI * k / sides;
            const QVector3D n = QVector3D(float(std::sin(th)), float(slope), float(std::cos(th))).normalized();
            add_vertex(s, xf, QVector3D(float(std::sin(th) * r), y, float(std::cos(th) * r)), n,
                       QVector2D(float(k) / sides, float(ring)));
        }
    }
    const quint32 row = quint32(sides + 1);
    for (int k = 0; k < sides; ++k) {
        const quint32 t0 = base + quint32(k), t1 = t0 + 1, b0 = t0 + row, b1 = b0 + 1;
        // seen from outside: top-left, bottom-left, bottom-right, top-right
        add_quad_indices(s, t0, b0, b1, t1);
    }
    // The caps get their own vertices even though their rims match the wall's, because a shared
    // vertex has one normal and the edge would be shaded round instead of sharp.
    for (int cap = 0; cap < 2; ++cap) {
        const double r = cap == 0 ? top_r : bottom_r;
        // A zero radius means that end is a point, as on a cone, and needs no cap.
        if (r <= 0) continue;
        const float y = cap == 0 ? h2 : -h2;
        const QVector3D n(0, cap == 0 ? 1.0f : -1.0f, 0);
        const quint32 c = quint32(s.vertices.size());
        add_vertex(s, xf, QVector3D(0, y, 0), n, QVector2D(0.5f, 0.5f));
        for (int k = 0; k <= sides; ++k) {
            const double th = 2 * M_PI * k / sides;
            add_vertex(s, xf, QVector3D(float(std::sin(th) * r), y, float(std::cos(th) * r)), n,
                       QVector2D(float(0.5 + 0.5 * std::sin(th)), float(0.5 + 0.5 * std::cos(th))));
        }
        for (int k = 0; k < sides; ++k) {
            const quint32 a = c + 1 + quint32(k), b = a + 1;
            // angle grows from +z toward +x: counter-clockwise seen from below
            if (cap == 0)
                for (quint32 i : {c, a, b}) s.indices.push_back(i);
            else
                for (quint32 i : {c, b, a}) s.indices.push_back(i);
        }
    }
}

void HandMeshBuilder::append_torus(SceneGeometry::Subset& s, double inner_r, double outer_r, int rings, int segments,
                                   const QMatrix4x4& xf) {
    // inner/outer: distance from the axis to the tube's inner/outer edge
    const double R = (inner_r + outer_r) / 2, r = (outer_r - inner_r) / 2;
    const quint32 base = quint32(s.vertices.size());
    for (int i = 0; i <= rings; ++i) {
        const double a = 2 * M_PI * i / rings;
        const QVector3D dir(float(std::sin(a)), 0, float(std::cos(a)));
        for (int j = 0; j <= segments; ++j) {
            const double b = 2 * M_PI * j / segments;
            // dir lies flat and is perpendicular to y, so this mix of cosine and sine is already
            // of length 1 and serves as both the normal and the offset from the tube's centre
            // line.
            const QVector3D n = dir * float(std::cos(b)) + QVector3D(0, float(std::sin(b)), 0);
            add_vertex(s, xf, dir * float(R) + n * float(r), n, QVector2D(float(i) / rings, float(j) / segments));
        }
    }
    const quint32 row = quint32(segments + 1);
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const quint32 a = base + quint32(i) * row + quint32(j);
            // ring angle grows from +z toward +x, tube angle from outward
            // toward +y: this order is counter-clockwise seen from outside
            add_quad_indices(s, a, a + row, a + row + 1, a + 1);
        }
}

void HandMeshBuilder::append_sphere(SceneGeometry::Subset& s, double radius, double height, int sides, int rings,
                                    const QMatrix4x4& xf) {
    // height is the full height, so a round ball needs twice the radius: 0.078 goes with 0.156.
    // Less flattens it, as with ring stones. Neither size may be 0, since the normals divide by
    // both.
    const double hy = height / 2;
    const quint32 base = quint32(s.vertices.size());
    for (int i = 0; i <= rings; ++i) {
        const double phi = M_PI * i / rings;  // 0 at the top
        const double y = std::cos(phi), rr = std::sin(phi);
        for (int k = 0; k <= sides; ++k) {
            const double th = 2 * M_PI * k / sides;
            const QVector3D unit(float(std::sin(th) * rr), float(y), float(std::cos(th) * rr));
            const QVector3D p(unit.x() * float(radius), unit.y() * float(hy), unit.z() * float(radius));
            // ellipsoid normal: the unit direction divided by the half-axes
            const QVector3D n = QVector3D(unit.x() / float(radius), unit.y() / float(hy), unit.z() / float(radius)).normalized();
            add_vertex(s, xf, p, n, QVector2D(float(k) / sides, float(i) / rings));
        }
    }
    const quint32 row = quint32(sides + 1);
    // the first and last band meet the poles: one triangle per side there
    for (int i = 0; i < rings; ++i)
        for (int k = 0; k < sides; ++k) {
            const quint32 a = base + quint32(i) * row + quint32(k);
            // In the last band a + row and a + row + 1 are the same pole point, and in the first
            // band a and a + 1 are; the skipped triangle would have no area. rings must be at
            // least 2, because a single band counts as both first and last and would draw nothing.
            if (i != rings - 1)
                for (quint32 v : {a, a + row, a + row + 1}) s.indices.push_back(v);
            if (i != 0)
                for (quint32 v : {a, a + row + 1, a + 1}) s.indices.push_back(v);
        }
}

// Each face has four vertices of its own, 24 in all, so the normals stay flat and the edges sharp.
void HandMeshBuilder::append_box(SceneGeometry::Subset& s, const QVector3D& size, const QMatrix4x4& xf) {
    const QVector3D h = size / 2;
    static const QVector3D normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const QVector3D& n : normals) {
        // two face axes with u x v = n, so (u, v) corners in the usual order
        // run counter-clockwise seen from outside
        const QVector3D a = std::abs(n.y()) < 0.9f ? QVector3D(0, 1, 0) : QVector3D(1, 0, 0);
        // The helper axis a switches to x for the top and bottom faces, where y is parallel to the
        // normal and the cross product would vanish. For the normal +x this gives u = -z and v =
        // +y, so hu is half the z size and hv half the y size.
        const QVector3D u = QVector3D::crossProduct(a, n).normalized();
        const QVector3D v = QVector3D::crossProduct(n, u);
        const float hu = std::abs(QVector3D::dotProduct(u, h)), hv = std::abs(QVector3D::dotProduct(v, h));
        const QVector3D c = n * std::abs(QVector3D::dotProduct(n, h));
        const quint32 b = quint32(s.vertices.size());
        add_vertex(s, xf, c - u * hu - v * hv, n, {0, 0});
        add_vertex(s, xf, c + u * hu - v * hv, n, {1, 0});
        add_vertex(s, xf, c + u * hu + v * hv, n, {1, 1});
        add_vertex(s, xf, c - u * hu + v * hv, n, {0, 1});
        add_quad_indices(s, b, b + 1, b + 2, b + 3);
    }
}

void HandMeshBuilder::append_prism(SceneGeometry::Subset& s, const QVector3D& size, const QMatrix4x4& xf) {
    // triangle in the xy plane (apex on top, centred), extruded along z
    const float hx = size.x() / 2, hy = size.y() / 2, hz = size.z() / 2;
    // Listed counter-clockwise as seen from +z. The end faces and the outward normals of the three
    // sides below both rely on this order.
    const QVector3D tri[3] = {{-hx, -hy, 0}, {hx, -hy, 0}, {0, hy, 0}};
    for (int side = 0; side < 2; ++side) {
        const float z = side == 0 ? hz : -hz;
        const QVector3D n(0, 0, side == 0 ? 1.0f : -1.0f);
        const quint32 b = quint32(s.vertices.size());
        for (const QVector3D& p : tri) add_vertex(s, xf, p + QVector3D(0, 0, z), n, {0, 0});
        if (side == 0)
            for (quint32 i : {b, b + 1, b + 2}) s.indices.push_back(i);
        else
            for (quint32 i : {b, b + 2, b + 1}) s.indices.push_back(i);
    }
    for (int e = 0; e < 3; ++e) {
        const QVector3D a = tri[e], c = tri[(e + 1) % 3];
        // The edge direction turned a quarter clockwise, which points outward for a
        // counter-clockwise outline. The bottom edge runs along +x, so its normal comes out as
        // straight down.
        const QVector3D n = QVector3D(c.y() - a.y(), a.x() - c.x(), 0).normalized();
        const quint32 b = quint32(s.vertices.size());
        add_vertex(s, xf, a + QVector3D(0, 0, hz), n, {0, 0});
        add_vertex(s, xf, a + QVector3D(0, 0, -hz), n, {0, 1});
        add_vertex(s, xf, c + QVector3D(0, 0, -hz), n, {1, 1});
        add_vertex(s, xf, c + QVector3D(0, 0, hz), n, {1, 0});
        add_quad_indices(s, b, b + 1, b + 2, b + 3);
    }
}

// ------------------------------------------------------------------ rings

std::vector<RingPart> HandMeshBuilder::ring_parts(const RingRecord& r, double fr) {
    using S = RingPart::Shape;
    using M = RingPart::Material;
    // Sizes scale with the finger radius, so one recipe fits any hand. Nothing is drawn here:
    // build_ring_node later gathers the parts by material, so their order in this list does not
    // affect the draw order between materials.
    std::vector<RingPart> parts;
    const float f = float(fr);
    // Two of the shapes measure from this radius. Their bands start at 0.96 * ir, about 0.98 of
    // the finger radius, so the inner edge sits just under the skin and leaves no visible gap.
    const double ir = 1.02 * fr;
    // A quarter turn about x carries the y axis to +z, so a cylinder's top radius ends up on the
    // +z side of the ring.
    const QVector3D axis_z(90, 0, 0);  // cylinders and tori are built along y
    const auto add = [&](const char* name, S shape, QVector4D dims, QVector3D pos, QVector3D euler, M mat,
                         QColor color = {}) {
        parts.push_back({QString::fromLatin1(name), shape, dims, pos, euler, mat, color});
    };
    if (r.shape == QLatin1String("archer_thumb")) {
        const float R = 1.44f * f, L = 1.65f * f;
        add("band", S::Cylinder, {0.97f * R, R, L, 28}, {}, axis_z, M::Body);
        for (float side : {-1.0f, 1.0f})
            add("rim", S::Torus, {0.92f * R, 1.03f * R, 28, 12}, {0, 0, side * 0.44f * L}, axis_z, M::Gold);
        if (r.has_crest) {
            add("crest", S::Box, {0.85f * R, 0.22f * R, 0.56f * L, 0}, {0, 0.96f * R, 0}, {}, M::Gold);
            // This one id has a fixed red gem whatever its record's colour; the other crested
            // rings get their own colour a quarter of the way to white.
            const QColor gem = r.id == QLatin1String("dragon_gold_ring") ? QColor(0xc8, 0x28, 0x20) : lighten(r.color, 0.25);
            add("gem", S::Sphere, {0.22f * R, 0.26f * R, 16, 10}, {0, 1.08f * R, 0}, {}, M::Gem, gem);
        }
    } else if (r.shape == QLatin1String("ginkgo_leaf")) {
        // The two leaves below mirror each other: side flips their x and z offsets, yaw and roll,
        // while the 72 degree pitch is shared.
        add("band", S::Torus, {float(0.96 * ir), float(1.18 * ir), 28, 12}, {}, axis_z, M::Gold);
        for (float side : {-1.0f, 1.0f})
            add("leaf", S::Prism, {0.92f * f, 0.78f * f, 0.14f * f, 0},
                {0.36f * f * side, float(1.24 * ir), 0.16f * f * side}, {72, 26 * side, -32 * side}, M::Gold);
        add("pearl", S::Sphere, {0.26f * f, 0.52f * f, 16, 10}, {0, float(1.32 * ir), 0}, {}, M::Pearl,
            QColor(0xff, 0xf6, 0xee));
    } else if (r.shape == QLatin1String("astrolabe_signet")) {
        add("band", S::Torus, {float(0.96 * ir), float(1.26 * ir), 28, 12}, {}, axis_z, M::Body);
        // The three layers end at different heights so that their top faces never coincide and
        // flicker. For a finger radius of 1 the bezel tops out at about 1.374, the dial at 1.400
        // and the crossed bars at 1.448, with the bars' undersides sunk into the dial.
        add("bezel", S::Cylinder, {0.68f * f, 0.74f * f, 0.26f * f, 8}, {0, float(1.22 * ir), 0}, {}, M::Gold);
        add("dial", S::Cylinder, {0.52f * f, 0.52f * f, 0.29f * f, 16}, {0, float(1.23 * ir), 0}, {}, M::Body);
        for (float yaw : {0.0f, 90.0f})
            add("bar", S::Box, {0.84f * f, 0.08f * f, 0.1f * f, 0}, {0, float(1.38 * ir), 0}, {0, yaw, 0}, M::Gold);
    } else {
        // Every shape name not matched above gets this plain band. Its stone is centred at 0.96 *
        // R, about 1.25 finger radii, and is 0.44 high, so its lower part is embedded in the band
        // and roughly 0.17 shows above it.
        const float R = 1.3f * f, L = 0.96f * f;
        add("band", S::Cylinder, {R, R, L, 28}, {}, axis_z, M::Body);
        for (float side : {-1.0f, 1.0f})
            add("rim", S::Torus, {0.9f * R, 1.04f * R, 28, 10}, {0, 0, side * 0.48f * L}, axis_z, M::Gold);
        const QColor stone = r.id == QLatin1String("mother_of_pearl_ring") ? r.accent : lighten(r.color, 0.24);
        add("stone", S::Sphere, {0.4f * f, 0.44f * f, 18, 10}, {0, 0.96f * R, 0}, {}, M::Stone, stone);
    }
    return parts;
}

SceneNode HandMeshBuilder::build_ring_node(const RingRecord& r, double finger_radius, QObject* parent) {
    SceneNode node = Scene::node(parent, {{QStringLiteral("objectName"), QStringLiteral("EquippedRing3D")}});
    const std::vector<RingPart> parts = ring_parts(r, finger_radius);
    // One geometry, one subset per material in a fixed order, so a ring is
    // at most three draws.
    const RingPart::Material order[] = {RingPart::Material::Body, RingPart::Material::Gold, RingPart::Material::Gem,
                                        RingPart::Material::Pearl, RingPart::Material::Stone};
    std::vector<SceneGeometry::Subset> subsets;
    std::vector<std::pair<RingPart::Material, QColor>> mats;
    for (RingPart::Material m : order) {
        SceneGeometry::Subset sub;
        QColor colour;
        for (const RingPart& p : parts) {
            if (p.material != m) continue;
            // The last part of a material decides its colour. That suffices while a shape has at
            // most one gem, pearl or stone; two differently coloured ones would come out in a
            // single colour.
            colour = p.color;
            const QMatrix4x4 xf = place(p.position, p.euler);
            const QVector4D d = p.dims;
            switch (p.shape) {
            case RingPart::Shape::Cylinder: append_cylinder(sub, d.x(), d.y(), d.z(), int(d.w()), xf); break;
            case RingPart::Shape::Torus: append_torus(sub, d.x(), d.y(), int(d.z()), int(d.w()), xf); break;
            case RingPart::Shape::Box: append_box(sub, d.toVector3D(), xf); break;
            case RingPart::Shape::Prism: append_prism(sub, d.toVector3D(), xf); break;
            case RingPart::Shape::Sphere: append_sphere(sub, d.x(), d.y(), int(d.z()), int(d.w()), xf); break;
            }
        }
        // Subsets and materials are recorded together and skipped together. A ginkgo ring has no
        // body, so its gold becomes subset 0; leaving an empty body subset or an extra material in
        // would shift every later pairing.
        if (sub.vertices.empty()) continue;
        subsets.push_back(std::move(sub));
        mats.emplace_back(m, colour);
    }
    SceneModel model = Scene::model(node.object(), {}, {{QStringLiteral("objectName"), QStringLiteral("RingMesh")}});
    // too small to throw a shadow worth its draw in the shadow pass
    model.set_shadows(false, true);
    auto* geom = new SceneGeometry(model.node());
    geom->set_subsets(std::move(subsets));
    model.set_geometry(geom);
    // mats runs in subset order, and the materials have to be added in that order. The model owns
    // each one, so they go when it goes.
    for (const auto& [m, colour] : mats) {
        QObject* mat = nullptr;
        switch (m) {
        case RingPart::Material::Body: mat = HandMaterials::ring_body(r, model.object()); break;
        case RingPart::Material::Gold: mat = HandMaterials::gold(r.accent, 0.92, 0.2, 0.65, model.object()); break;
        case RingPart::Material::Gem: mat = HandMaterials::gem(colour, 0.12, 0.95, 0.28, model.object()); break;
        case RingPart::Material::Pearl: mat = HandMaterials::pearl(colour, model.object()); break;
        case RingPart::Material::Stone: mat = HandMaterials::ring_stone(r, colour, model.object()); break;
        }
        model.add_material(mat);
    }
    return node;
}

// ------------------------------------------------------------------ beads

HandMeshBuilder::BeadLayout HandMeshBuilder::bead_layout(double wrist_rx, double wrist_ry) {
    BeadLayout out;
    // The string runs 0.068 outside the wrist, a little less than a bead's radius of 0.078, so
    // beads press in by about 0.01 instead of floating. A wrist_rx of 0.3 puts the first bead's
    // centre at x = 0.368.
    const double rx = wrist_rx + 0.068, ry = wrist_ry + 0.068;
    const auto on = [](double a, double ex, double ey) {
        return QVector3D(float(std::cos(a) * ex), float(std::sin(a) * ey), 0);
    };
    // Beads are spaced by equal angle parameter, about 25.7 degrees, not by equal length, so on a
    // flattened wrist the gaps differ a little around the ellipse.
    const double step = 2 * M_PI / 14;
    for (int i = 0; i < 14; ++i) out.beads.push_back(on(i * step, rx, ry));
    // Half a step either side of the head bead at index 10, that is about 244.3 and 270 degrees.
    // These numbers do not follow HEAD_BEAD, so moving that bead means changing them too.
    for (double a : {9.5 * step, 10.5 * step}) {
        out.spacers.push_back(on(a, rx, ry));
        out.spacer_roll.push_back(qRadiansToDegrees(a));
    }
    // Lies at the head bead's angle, about 257 degrees and so near the bottom, but 0.09 further
    // out, which hangs the tassel outside the string.
    out.tassel_pivot = on(HEAD_BEAD * step, rx + 0.09, ry + 0.09);
    return out;
}

SceneNode HandMeshBuilder::build_rosewood_beads_node(double wrist_rx, double wrist_ry, QObject* parent) {
    SceneNode node = Scene::node(parent, {{QStringLiteral("objectName"), QStringLiteral("WristRosewoodBeads")}});
    const BeadLayout lay = bead_layout(wrist_rx, wrist_ry);
    // The beads, the head bead and the spacers in one geometry of three
    // subsets: one model for the whole string.
    SceneGeometry::Subset wood, jade, gold;
    for (int i = 0; i < int(lay.beads.size()); ++i) {
        QMatrix4x4 xf;
        xf.translate(lay.beads[size_t(i)]);
        // The scale comes after the translate so that it enlarges the bead about its own centre,
        // from 0.078 to about 0.092; the other way round the bead would move outward as well.
        // Being even in all directions, it keeps the normals right.
        if (i == HEAD_BEAD) xf.scale(1.18f);
        append_sphere(i == HEAD_BEAD ? jade : wood, 0.078, 0.156, 14, 8, xf);
    }
    for (size_t k = 0; k < lay.spacers.size(); ++k) {
        // a disc rolled by its own angle: its faces look along the string
        QMatrix4x4 xf;
        xf.translate(lay.spacers[k]);
        xf.rotate(float(lay.spacer_roll[k]), 0, 0, 1);
        append_cylinder(gold, 0.072, 0.072, 0.036, 12, xf);
    }
    SceneModel beads = Scene::model(node.object(), {}, {{QStringLiteral("objectName"), QStringLiteral("BeadString")}});
    auto* geom = new SceneGeometry(beads.node());
    std::vector<SceneGeometry::Subset> subs;
    // Wood, jade, gold: the add_material calls below must follow the same order, or the head bead
    // and spacers would swap looks.
    subs.push_back(std::move(wood));
    subs.push_back(std::move(jade));
    subs.push_back(std::move(gold));
    geom->set_subsets(std::move(subs));
    beads.set_geometry(geom);
    beads.set_shadows(false, true);
    beads.add_material(HandMaterials::rosewood(beads.object()));
    beads.add_material(HandMaterials::bead_jade(beads.object()));
    beads.add_material(HandMaterials::gold(QColor(0xdc, 0xa8, 0x46), 0.88, 0.26, 0.0, beads.object()));

    // The tassel has a model of its own under a pivot node, so it can be turned without touching
    // the bead geometry.
    SceneNode pivot = Scene::node(node.object(), {{QStringLiteral("objectName"), QStringLiteral("BeadTasselPivot")}});
    pivot.set_position(lay.tassel_pivot);
    SceneModel tassel = Scene::model(pivot.object(), {}, {{QStringLiteral("objectName"), QStringLiteral("BeadTassel")}});
    SceneGeometry::Subset t;
    QMatrix4x4 xf;
    // Hangs the 0.24 long cone from y = -0.02 to -0.26, entirely below the pivot. Turning the
    // pivot therefore swings the tassel from its upper end, while a centred one would spin about
    // its middle.
    xf.translate(0, -0.14f, 0);
    append_cylinder(t, 0.045, 0.068, 0.24, 12, xf);
    auto* tg = new SceneGeometry(tassel.node());
    std::vector<SceneGeometry::Subset> ts;
    ts.push_back(std::move(t));
    tg->set_subsets(std::move(ts));
    tassel.set_geometry(tg);
    tassel.add_material(HandMaterials::matte(QColor(0x9b, 0x23, 0x20), 0.65, tassel.object()));
    tassel.set_shadows(false, true);
    return node;
}
