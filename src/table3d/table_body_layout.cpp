/*
 * Lists the boxes and studs of a table body and turns those of one material into a single indexed
 * triangle mesh. The lists are built on the first call of boxes() or studs() and kept after that.
 * mesh() picks the pieces of one material and hands them to append_box() and append_stud(), which
 * send their vertices through push() so that the bounds grow with the mesh. Both take their index
 * base from the current vertex count, so pieces can be appended to one mesh in any order.
 */
#include "table_body_layout.h"

#include <QVector3D>

#include <cmath>

namespace {
using Box = TableBodyLayout::Box;
using M = TableBodyLayout::Material;

std::vector<Box> build_boxes() {
    std::vector<Box> b;
    const auto add = [&b](const char* piece, M m, QVector3D size, QVector3D centre) {
        b.push_back({QString::fromLatin1(piece), m, size, centre});
    };
    const auto pair_z = [&](const char* piece, M m, QVector3D size, float y, float z) {
        add(piece, m, size, {0, y, -z});
        add(piece, m, size, {0, y, z});
    };
    const auto pair_x = [&](const char* piece, M m, QVector3D size, float y, float x) {
        add(piece, m, size, {-x, y, 0});
        add(piece, m, size, {x, y, 0});
    };
    // The long rails own the corners: they reach x = 8.4, and the short rails are 10.4 long,
    // exactly the 2 * 5.2 between the long rails' inner faces, so the wood does not overlap.
    pair_z("long_rail", M::Wood, {16.8f, 0.54f, 0.6f}, 0.21f, 5.5f);
    pair_x("short_rail", M::Wood, {0.6f, 0.54f, 10.4f}, 0.21f, 8.1f);
    // The aprons start 0.02 inside the rails' outer faces (16.38 - 8 = 8.38 against 8.4), which
    // leaves no slit. Side and end aprons overlap at the corners with level tops.
    pair_x("side_apron", M::Apron, {16.0f, 0.351f, 28.0f}, -0.13f, 16.38f);
    pair_z("end_apron", M::Apron, {48.8f, 0.351f, 12.0f}, -0.13f, 11.78f);
    const float push = TableBodyLayout::OUTER_TRIM_PUSH;
    // Without the push the outer face would lie at 5.782 + 0.018 = 5.8, the same as the rail's 5.5
    // + 0.3.
    pair_z("outer_trim_long", M::Brass, {16.88f, 0.024f, 0.036f}, 0.484f, 5.782f + push);
    pair_x("outer_trim_short", M::Brass, {0.036f, 0.024f, 11.68f}, 0.484f, 8.382f + push);
    // The inner faces, 5.2 - 0.045 = 5.155 and 7.8 - 0.045 = 7.755, are LIP_INNER_Z and
    // LIP_INNER_X; change them together.
    pair_z("felt_lip_long", M::Lip, {15.72f, 0.16f, 0.09f}, 0.08f, 5.2f);
    pair_x("felt_lip_short", M::Lip, {0.09f, 0.16f, 10.52f}, 0.08f, 7.8f);
    pair_z("inner_trim_long", M::Brass, {15.78f, 0.022f, 0.038f}, 0.492f, 5.25f);
    pair_x("inner_trim_short", M::Brass, {0.038f, 0.022f, 10.58f}, 0.492f, 7.85f);
    pair_z("inlay_long", M::Brass, {15.66f, 0.018f, 0.026f}, 0.162f, 5.18f);
    pair_x("inlay_short", M::Brass, {0.026f, 0.018f, 10.46f}, 0.162f, 7.78f);
    pair_z("band_long", M::Lip, {16.56f, 0.04f, 0.14f}, 0.478f, 5.29f);
    pair_x("band_short", M::Lip, {0.14f, 0.04f, 10.54f}, 0.478f, 7.89f);
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f}) {
            add("bracket_x", M::Brass, {0.68f, 0.036f, 0.11f}, {7.68f * sx, 0.502f, 5.34f * sz});
            add("bracket_z", M::Brass, {0.11f, 0.036f, 0.68f}, {7.94f * sx, 0.502f, 5.08f * sz});
            add("strap_x", M::Brass, {0.38f, 0.038f, 0.042f}, {7.76f * sx, 0.506f, 5.54f * sz});
            add("strap_z", M::Brass, {0.042f, 0.038f, 0.38f}, {8.14f * sx, 0.506f, 5.16f * sz});
        }
    return b;
}

std::vector<TableBodyLayout::Stud> build_studs() {
    std::vector<TableBodyLayout::Stud> s;
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
            for (QVector2D at : {QVector2D(7.9f, 5.3f), QVector2D(7.48f, 5.33f), QVector2D(7.93f, 4.88f)})
                s.push_back({{at.x() * sx, 0.524f, at.y() * sz}, 0.028f, 0.032f, 0.02f, 16});
    return s;
}

// Must run before the vertex is stored: an empty vertex list is what tells it to start the bounds
// at p instead of stretching them from the origin.
void grow(TableBodyLayout::Mesh& m, const QVector3D& p) {
    if (m.vertices.empty()) {
        m.min = m.max = p;
        return;
    }
    m.min = QVector3D(std::min(m.min.x(), p.x()), std::min(m.min.y(), p.y()), std::min(m.min.z(), p.z()));
    m.max = QVector3D(std::max(m.max.x(), p.x()), std::max(m.max.y(), p.y()), std::max(m.max.z(), p.z()));
}

void push(TableBodyLayout::Mesh& m, const TableBodyLayout::Vertex& v) {
    grow(m, v.position);
    m.vertices.push_back(v);
}

QVector3D axis(int i) { return QVector3D(i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f); }
}  // namespace

const std::vector<TableBodyLayout::Box>& TableBodyLayout::boxes() {
    static const std::vector<Box> all = build_boxes();
    return all;
}

const std::vector<TableBodyLayout::Stud>& TableBodyLayout::studs() {
    static const std::vector<Stud> all = build_studs();
    return all;
}

// Lip has no case of its own and takes the brass scale.
float TableBodyLayout::uv_scale(Material m) {
    switch (m) {
    case Material::Wood: return WOOD_UV_SCALE;
    case Material::Apron: return APRON_UV_SCALE;
    default: return BRASS_UV_SCALE;
    }
}

void TableBodyLayout::append_box(Mesh& out, const Box& box) {
    const float s = uv_scale(box.material);
    // Grain along the longer horizontal side; the aprons all run along x so
    // their overlapping tops agree.
    const int grain = (box.material == Material::Apron || box.size.x() >= box.size.z()) ? 0 : 2;
    const QVector3D half = box.size * 0.5f;
    // Six faces with four vertices of their own, so normals stay flat: a box adds 24 vertices and
    // 36 indices.
    for (int a = 0; a < 3; ++a)
        for (float sign : {-1.0f, 1.0f}) {
            const QVector3D n = axis(a) * sign;
            // u along the grain when it lies in the face, else the other
            // horizontal axis; v along what is left.
            int ua = grain != a ? grain : (a == 0 ? 2 : 0);
            if (ua == a) ua = (a + 1) % 3;
            // The axis indices sum to 3, so this is the remaining one: with grain 0 the x faces
            // get ua = 2 and va = 1.
            int va = 3 - a - ua;
            const QVector3D U = axis(ua), V = axis(va);
            const QVector3D c = box.centre + n * half[a];
            const QVector3D du = U * half[ua], dv = V * half[va];
            // Corners counter-clockwise seen from outside.
            QVector3D corners[4] = {c - du - dv, c + du - dv, c + du + dv, c - du + dv};
            // On the top face U is x and V is z, whose cross product points down, so corners 1 and
            // 3 trade places. The texture coordinates come from the positions and are not
            // affected.
            const bool ccw = QVector3D::dotProduct(QVector3D::crossProduct(U, V), n) > 0;
            if (!ccw) std::swap(corners[1], corners[3]);
            // Chosen so that cross(n, U) * w points along V; on the top face y cross x is -z,
            // which gives -1.
            const float w = QVector3D::dotProduct(QVector3D::crossProduct(n, U), V) >= 0 ? 1.0f : -1.0f;
            const quint32 base = quint32(out.vertices.size());
            for (const QVector3D& p : corners)
                push(out, {p, n, QVector2D(QVector3D::dotProduct(p, U) * s, QVector3D::dotProduct(p, V) * s),
                           QVector4D(U, w)});
            for (quint32 i : {0u, 1u, 2u, 0u, 2u, 3u}) out.indices.push_back(base + i);
        }
}

// Adds a tapered side and a top cap but no underside. The height must not be zero, as the slope
// divides by it. With 16 sides this makes 64 side and 18 cap vertices.
void TableBodyLayout::append_stud(Mesh& out, const Stud& st, float s) {
    const float y0 = st.centre.y() - st.height * 0.5f, y1 = st.centre.y() + st.height * 0.5f;
    const double two_pi = 6.283185307179586;
    // Radii 0.032 and 0.028 over a height of 0.02 give 0.2, the upward part of a normal whose
    // outward part is 1.
    const float slope = (st.bottom_radius - st.top_radius) / st.height;
    // Side: one quad per side, normals tilted up by the taper.
    for (int i = 0; i < st.sides; ++i) {
        const double a0 = two_pi * i / st.sides, a1 = two_pi * (i + 1) / st.sides;
        const quint32 base = quint32(out.vertices.size());
        for (double a : {a0, a1}) {
            const QVector3D dir(float(std::cos(a)), 0, float(-std::sin(a)));
            const QVector3D n = (dir + QVector3D(0, slope, 0)).normalized();
            const QVector3D t = QVector3D::crossProduct(QVector3D(0, 1, 0), dir).normalized();
            for (float y : {y0, y1}) {
                // The exact comparison holds because y is a copy of y0 or y1.
                const float r = y == y0 ? st.bottom_radius : st.top_radius;
                const QVector3D p = st.centre + dir * r + QVector3D(0, y - st.centre.y(), 0);
                push(out, {p, n, QVector2D(p.x() * s, p.y() * s), QVector4D(t, 1)});
            }
        }
        // corners: base+0 (a0, bottom), +1 (a0, top), +2 (a1, bottom), +3 (a1, top); angle grows
        // counter-clockwise seen from above, so (a0 bottom, a1 bottom, a1 top) winds outward.
        for (quint32 k : {0u, 2u, 3u, 0u, 3u, 1u}) out.indices.push_back(base + k);
    }
    // Top cap.
    const quint32 centre = quint32(out.vertices.size());
    const QVector3D top(st.centre.x(), y1, st.centre.z());
    push(out, {top, {0, 1, 0}, QVector2D(top.x() * s, top.z() * s), {1, 0, 0, 1}});
    // Runs one step past the last side to repeat the first rim point; with 16 sides the last
    // triangle needs index centre + 17.
    for (int i = 0; i <= st.sides; ++i) {
        const double a = two_pi * i / st.sides;
        const QVector3D p = top + QVector3D(float(std::cos(a)), 0, float(-std::sin(a))) * st.top_radius;
        push(out, {p, {0, 1, 0}, QVector2D(p.x() * s, p.z() * s), {1, 0, 0, 1}});
    }
    for (int i = 0; i < st.sides; ++i) {
        out.indices.push_back(centre);
        out.indices.push_back(centre + 1 + quint32(i));
        out.indices.push_back(centre + 2 + quint32(i));
    }
}

// Builds a new mesh on every call. A material without pieces would give empty lists and zero
// bounds.
TableBodyLayout::Mesh TableBodyLayout::mesh(Material m) {
    Mesh out;
    for (const Box& b : boxes())
        if (b.material == m) append_box(out, b);
    if (m == Material::Brass)
        for (const Stud& s : studs()) append_stud(out, s, BRASS_UV_SCALE);
    return out;
}
