/*
 * Builds a hand by sweeping tubes of skinned vertices around a bone tree. For every finger,
 * build_rig first adds the bones, then lays out stations whose radius and joint weights follow the
 * distance along those bones, and add_tube turns the stations into triangles. The palm follows as
 * one more tube in the same vertex and index lists; the tubes overlap and are not welded. Knuckle
 * lifts, normals and inverse bind matrices come after that, in this order, since each needs the
 * final result of the steps before it.
 */
#include "hand_rig_builder.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace handrig {
namespace {

// Clamped, so values outside a..b give exactly 0 or 1, with zero slope at both ends. For a = 0.45,
// b = 0.8 and x = 0.625, t is 0.5 and so is the result. a and b must differ.
double smoothstep(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// One cross-section of a tube: centre, the back axis (X) and the side axis
// (Z), half-extents along them, and the skin data its vertices carry.
struct Station {
    QVector3D centre;
    QVector3D back, side;
    double rb = 0, rs = 0;
    double superness = 2.0;  // 2: ellipse; more: flatter sides (the palm)
    // Joints are indices into rig.joints; the first one gets weight 1 - w1.
    int j0 = 0, j1 = 0;      // two joints and the second one's weight
    double w1 = 0;
    double v = 0;            // along the tube, 0..1
    double tipness = 0;      // 0 on the palm, 1 at a fingertip
    // Tipness never exceeds 1, so the default of 2 means no nail.
    double nail_from = 2;    // station counts as nail when tipness >= nail_from
};

// Borrowed pointers: each tube appends to the same two lists, so all of them end up in one mesh.
struct MeshOut {
    std::vector<RigVertex>* verts;
    std::vector<quint32>* idx;
};

// Index of the wrist joint in rig.joints. build_rig must push that joint before any finger bone.
constexpr int ROOT = 0;

// Rings of `segments` vertices (seam shared), quads between rings, and a
// closing apex at the far end when `apex` is given.
void add_tube(MeshOut out, const std::vector<Station>& st, int segments, const Station* apex) {
    // Indices are offset by the vertices already present, which lets tubes be added one after
    // another.
    const quint32 base = quint32(out.verts->size());
    for (const Station& s : st) {
        for (int k = 0; k < segments; ++k) {
            // Angle 0 points along the back axis, so c is 1 in the middle of the back and -1 on
            // the palm side.
            const double th = 2 * M_PI * k / segments;
            const double c = std::cos(th), sn = std::sin(th);
            // superellipse: |c|^(2/n) keeps the sign
            const double e = 2.0 / s.superness;
            // pow of a negative base with a fractional exponent is NaN, hence abs first and the
            // sign put back afterwards. With superness 2.6 the exponent is about 0.77, and a
            // cosine of 0.707 becomes about 0.766, which pushes the corners outwards.
            const double cx = std::copysign(std::pow(std::abs(c), e), c);
            const double sx = std::copysign(std::pow(std::abs(sn), e), sn);
            RigVertex v;
            v.position = s.centre + s.back * float(cx * s.rb) + s.side * float(sx * s.rs);
            v.uv0 = QVector2D(float(double(k) / segments), float(s.v));
            // Only the back of the finger can be nail. With 10 segments, c is 1 at k = 0, 0.81 at
            // its neighbours and 0.31 at the next ones, so exactly three columns get the full
            // value and the others get 0.
            const double nail = s.tipness >= s.nail_from ? smoothstep(0.45, 0.8, c) : 0.0;
            v.uv1 = QVector2D(float(nail), float(s.tipness));
            v.joints = {s.j0, s.j1, 0, 0};
            v.weights = QVector4D(float(1 - s.w1), float(s.w1), 0, 0);
            if (s.j0 == s.j1) v.weights = QVector4D(1, 0, 0, 0);
            out.verts->push_back(v);
        }
    }
    const int rings = int(st.size());
    for (int r = 0; r + 1 < rings; ++r) {
        for (int k = 0; k < segments; ++k) {
            const quint32 a = base + quint32(r * segments + k);
            // The modulo joins the last column to the first, closing the ring.
            const quint32 b = base + quint32(r * segments + (k + 1) % segments);
            const quint32 c = a + quint32(segments), d = b + quint32(segments);
            // counter-clockwise seen from outside: the section axes satisfy
            // back x side = -(direction of the tube)
            for (quint32 i : {a, c, b, b, c, d}) out.idx->push_back(i);
        }
    }
    // Only the far end is closed, by a fan from the last ring to the apex. The near end stays
    // open, as it lies inside the palm or the cuff.
    if (apex) {
        RigVertex v;
        v.position = apex->centre;
        v.uv0 = QVector2D(0.5f, float(apex->v));
        v.uv1 = QVector2D(apex->tipness >= apex->nail_from ? 0.0f : 0.0f, float(apex->tipness));
        v.joints = {apex->j0, apex->j1, 0, 0};
        v.weights = QVector4D(float(1 - apex->w1), float(apex->w1), 0, 0);
        if (apex->j0 == apex->j1) v.weights = QVector4D(1, 0, 0, 0);
        const quint32 ai = quint32(out.verts->size());
        out.verts->push_back(v);
        const quint32 last = base + quint32((rings - 1) * segments);
        for (int k = 0; k < segments; ++k)
            for (quint32 i : {last + quint32(k), ai, last + quint32((k + 1) % segments)}) out.idx->push_back(i);
    }
}

// The defaults describe the male hand; build_rig changes only what differs for the other kinds.
// Lengths are in metres.
struct Dims {
    double len_scale = 1, width_scale = 1, radius_scale = 1, radius_add = 0;
    double knuckle_z = -0.070;
    bool gauntlet = false;
    double nail_len = 0.5;
};

// The tip radius is radii[bones], which is entry 2 for the thumb and 3 for the others; the thumb's
// remaining entries are just fillers.
struct Finger {
    const char* prefix;
    QVector3D knuckle;
    QVector3D dir;
    double lengths[3];
    double radii[4];  // at the knuckle, each joint, the tip
    int bones;        // 3, or 2 for the thumb
};

// Takes the part of back_hint perpendicular to dir as X, so the hint must not be parallel to dir.
// For dir (0, 0, -1) and hint (1, 0, 0), X stays (1, 0, 0) and Z becomes (0, 1, 0), toward the
// thumb. The quaternion turns a bone's local axes into these three.
QQuaternion frame(const QVector3D& dir, const QVector3D& back_hint, QVector3D* X, QVector3D* Y, QVector3D* Z) {
    *Y = dir.normalized();
    *X = (back_hint - *Y * QVector3D::dotProduct(back_hint, *Y)).normalized();
    *Z = QVector3D::crossProduct(*X, *Y);
    return QQuaternion::fromAxes(*X, *Y, *Z).normalized();
}

}  // namespace

QString file_name(Kind kind) {
    switch (kind) {
    case Kind::Female: return QStringLiteral("hand_female_r.gltf");
    case Kind::Glove: return QStringLiteral("hand_glove_r.gltf");
    default: return QStringLiteral("hand_male_r.gltf");
    }
}

HandRig build_rig(Kind kind) {
    Dims d;
    if (kind == Kind::Female) {
        d.len_scale = 1.045;
        d.width_scale = 0.9;
        d.radius_scale = 0.93;
        d.knuckle_z = -0.0735;
        d.nail_len = 0.62;
    } else if (kind == Kind::Glove) {
        d.radius_add = 0.0005;
        d.width_scale = 1.03;
        d.gauntlet = true;
    }
    // Scales bone lengths only; widths and radii have their own factors.
    const double ls = d.len_scale;
    const double kz = d.knuckle_z;
    // Knuckles, directions (a little raised: the poses curl them down) and
    // phalanx lengths of the four fingers and the thumb.
    std::vector<Finger> fingers = {
        {"Index", {0.003f, float(0.012 * d.width_scale), float(kz)}, {0.17f, 0.05f, -1}, {0.036, 0.022, 0.018},
         {0.0088, 0.0080, 0.0073, 0.0068}, 3},
        {"Middle", {0.004f, float(-0.0055 * d.width_scale), float(kz - 0.003)}, {0.15f, 0.0f, -1},
         {0.039, 0.024, 0.019}, {0.0092, 0.0083, 0.0076, 0.0070}, 3},
        {"Ring", {0.003f, float(-0.0235 * d.width_scale), float(kz + 0.001)}, {0.14f, -0.06f, -1},
         {0.037, 0.023, 0.018}, {0.0085, 0.0078, 0.0071, 0.0066}, 3},
        {"Little", {0.001f, float(-0.0395 * d.width_scale), float(kz + 0.007)}, {0.13f, -0.12f, -1},
         {0.029, 0.018, 0.016}, {0.0074, 0.0068, 0.0062, 0.0058}, 3},
        {"Thumb", {-0.0105f, 0.035f, float(kz + 0.013)}, {-0.16f, -0.05f, -1}, {0.034, 0.030, 0},
         {0.0108, 0.0102, 0.0094, 0}, 2},
    };

    HandRig rig;
    RigNode root;
    root.name = QStringLiteral("HandRoot_R");
    rig.nodes.push_back(root);
    // Node 0 becomes joint 0, which is what ROOT stands for.
    rig.joints.push_back(0);

    std::vector<RigVertex> verts;
    std::vector<quint32> idx;
    const MeshOut out{&verts, &idx};
    const int SEG = 10;

    for (const Finger& f : fingers) {
        QVector3D X, Y, Z;
        // The thumb's back faces mostly toward +y, so it is rolled against the other fingers and
        // bends across the palm.
        const QVector3D back_hint = QString::fromLatin1(f.prefix) == QLatin1String("Thumb")
                                        ? QVector3D(0.55f, 0.8f, 0.0f)
                                        : QVector3D(1, 0, 0);
        const QQuaternion q = frame(f.dir, back_hint, &X, &Y, &Z);
        static const char* names3[] = {"Proximal", "Intermediate", "Distal"};
        static const char* names2[] = {"Proximal", "Distal"};
        std::vector<int> joint_ids;
        std::vector<double> L;
        int parent = 0;
        for (int b = 0; b < f.bones; ++b) {
            RigNode n;
            n.name = QStringLiteral("%1_%2_R").arg(QLatin1String(f.prefix),
                                                   QLatin1String(f.bones == 3 ? names3[b] : names2[b]));
            n.parent = parent;
            // Only the first bone is placed and turned relative to the wrist. The later ones are
            // shifted along the parent's +y by the parent's length, so the finger is straight in
            // the bind pose.
            if (b == 0) {
                n.translation = f.knuckle;
                n.rotation = q;
            } else {
                n.translation = QVector3D(0, float(L.back()), 0);
            }
            rig.nodes.push_back(n);
            parent = int(rig.nodes.size()) - 1;
            rig.joints.push_back(parent);
            // Vertices need the position in rig.joints, not the node number. They drift apart
            // because tips are nodes but not joints: the middle finger's first bone is node 5 but
            // joint 4.
            joint_ids.push_back(int(rig.joints.size()) - 1);
            L.push_back(f.lengths[b] * ls);
        }
        // The tip only marks where the last bone ends; it is no joint and moves no vertices.
        RigNode tip;
        tip.name = QStringLiteral("%1_Tip_R").arg(QLatin1String(f.prefix));
        tip.parent = parent;
        tip.translation = QVector3D(0, float(L.back()), 0);
        rig.nodes.push_back(tip);

        // The tube: from inside the palm (the thumb from its root at the
        // heel of the hand) along the bones to a rounded tip.
        double total = 0;
        // Distances of the joints from the knuckle, with the finger's end as the last entry. The
        // male index finger gives 0, 0.036, 0.058 and 0.076.
        std::vector<double> joint_s = {0};
        for (double l : L) joint_s.push_back(total += l);
        const double r_tip = (f.radii[f.bones] * d.radius_scale + d.radius_add);
        const auto radius_at = [&](double s) {
            // Rings placed before the knuckle get the knuckle's radius.
            s = std::clamp(s, 0.0, total);
            // the joints stand out a little between the phalanges
            double knuckle = 1.0;
            // Adds up to 7 percent around each inner joint, fading within a few millimetres. On
            // the male index finger the radius at s = 0.036 is 0.0080 * 1.07, about 0.0086.
            for (int b = 1; b < f.bones; ++b) knuckle += 0.07 * std::exp(-std::pow((s - joint_s[size_t(b)]) / 0.0042, 2));
            for (int b = 0; b < f.bones; ++b) {
                // The small tolerance keeps a rounding error at the very end from missing the last
                // bone.
                if (s <= joint_s[size_t(b + 1)] + 1e-9) {
                    const double t = (s - joint_s[size_t(b)]) / (joint_s[size_t(b + 1)] - joint_s[size_t(b)]);
                    return (f.radii[b] + (f.radii[b + 1] - f.radii[b]) * t) * d.radius_scale * knuckle + d.radius_add;
                }
            }
            return r_tip;
        };
        const auto bone_blend = [&](double s, Station& st) {
            // root inside the palm, then each bone with a short blend
            // across every joint
            const double bw = 0.0045;
            // Hands the skin over from the wrist to the first bone, reaching full weight at 0.004,
            // where the loop below takes over with that same bone. At the knuckle itself, s = 0,
            // the bone already has about 0.87.
            if (s < 0.004) {
                st.j0 = ROOT;
                st.j1 = joint_ids[0];
                st.w1 = smoothstep(-0.014, 0.004, s);
                return;
            }
            // The first joint whose band ends beyond s decides. Before the band w1 clamps to 0 and
            // the nearer bone has everything; exactly at the joint both have half.
            for (int b = 1; b < f.bones; ++b) {
                const double js = joint_s[size_t(b)];
                if (s < js + bw) {
                    st.j0 = joint_ids[size_t(b - 1)];
                    st.j1 = joint_ids[size_t(b)];
                    st.w1 = smoothstep(js - bw, js + bw, s);
                    return;
                }
            }
            st.j0 = st.j1 = joint_ids.back();
            st.w1 = 0;
        };
        const bool thumb = f.bones == 2;
        std::vector<Station> st;
        const auto push = [&](double s, double rscale, const QVector3D& centre, const QVector3D& back,
                              const QVector3D& side, double rad) {
            Station x;
            x.centre = centre;
            x.back = back;
            x.side = side;
            x.rs = rad * rscale;
            // Sections are flatter from back to palm than from side to side.
            x.rb = rad * rscale * (thumb ? 0.9 : 0.84);
            x.v = (s + 0.02) / (total + 0.02);
            x.tipness = std::clamp(s / total, 0.0, 1.0);
            // nail_len is the share of the last bone that carries nail. For the male index finger
            // this is 1 - 0.018 / 0.076 * 0.5, about 0.88.
            x.nail_from = 1.0 - (L.back() / total) * d.nail_len;
            if (kind == Kind::Glove) x.nail_from = 2;
            bone_blend(s, x);
            st.push_back(x);
        };
        if (thumb) {
            // thenar: from the heel of the hand to the thumb's knuckle
            const QVector3D heel(-0.006f, 0.010f, -0.006f);
            const QVector3D mcp = f.knuckle;
            const QVector3D md = (mcp - heel).normalized();
            QVector3D mX, mY, mZ;
            frame(md, QVector3D(0.7f, 0.6f, 0), &mX, &mY, &mZ);
            const double ml = (mcp - heel).length();
            // Stops at t = 0.75, because the body loop below sets the ring at the knuckle itself.
            for (int i = 0; i < 4; ++i) {
                const double t = i / 4.0;
                const QVector3D c = heel + (mcp - heel) * float(t);
                const double rad = 0.0165 + (0.0118 - 0.0165) * t;
                // blend the section frames into the thumb's own near its knuckle
                const QVector3D bx = (mX * float(1 - t) + X * float(t)).normalized();
                const QVector3D bz = (mZ * float(1 - t) + Z * float(t)).normalized();
                // The negative distance puts these rings before the thumb's first bone. Even the
                // nearest, about 0.014 short of the knuckle, gets weight 0 from bone_blend, so the
                // ball of the thumb follows the wrist.
                push(-ml * (1 - t), 1.0, c, bx, bz, rad * (kind == Kind::Female ? 0.92 : 1.0) + d.radius_add);
            }
        } else {
            // Starts 12 mm behind the knuckle, inside the palm, so that no gap opens where the
            // finger leaves it.
            push(-0.012, 1.04, f.knuckle - Y * 0.012f, X, Z, radius_at(0));
        }
        const int body = thumb ? 9 : 12;
        for (int i = 0; i <= body; ++i) {
            const double s = (total - r_tip * 0.35) * i / body;
            push(s, 1.0, f.knuckle + Y * float(s), X, Z, radius_at(s));
        }
        // rounded tip: rings on a half sphere past the last station
        const double s0 = total - r_tip * 0.35;
        // The rings sit at 25, 50 and 75 degrees. One at 90 would have no radius, so the apex
        // closes the dome there, 0.7 tip radii beyond the end of the last bone.
        for (int a = 1; a <= 3; ++a) {
            const double phi = a * (M_PI / 2) / 3.6;
            const double s = s0 + r_tip * 1.05 * std::sin(phi);
            push(s, std::cos(phi), f.knuckle + Y * float(s), X, Z, r_tip);
        }
        // A copy of the last ring's station, so the apex has the same joints, weights and tipness;
        // only the centre moves.
        Station apex = st.back();
        apex.centre = f.knuckle + Y * float(s0 + r_tip * 1.05);
        add_tube(out, st, SEG, &apex);
    }

    // Palm and forearm stub: one flattened tube from inside the cuff to the
    // knuckles, closed over the knuckles.
    {
        // w is the half-width along y and t the half-thickness along x; cx and cy shift the
        // centre.
        struct Row {
            double z, w, t, cy, cx;
        };
        // Rows must run from the cuff toward -z. The winding in add_tube depends on it: back x
        // side is +z here, opposite to the tube's direction.
        std::vector<Row> rows = {
            {0.068, 0.026, 0.0185, 0.000, 0.000},  {0.040, 0.0255, 0.0175, 0.000, 0.000},
            {0.012, 0.0245, 0.0155, 0.000, 0.000}, {-0.004, 0.0262, 0.0150, 0.001, -0.0005},
            {-0.020, 0.0310, 0.0158, 0.002, -0.001}, {-0.038, 0.0355, 0.0162, -0.001, -0.0008},
            {-0.054, 0.0385, 0.0156, -0.005, 0.0},   {-0.066, 0.0390, 0.0140, -0.007, 0.001},
            {-0.074, 0.0360, 0.0112, -0.008, 0.0015}, {-0.079, 0.0280, 0.0075, -0.008, 0.002}};
        if (d.gauntlet) {
            // a short gauntlet, still inside the narrowest cuff
            rows[0] = {0.068, 0.0272, 0.0186, 0.000, 0.000};
            rows[1] = {0.040, 0.0266, 0.0178, 0.000, 0.000};
            rows[2] = {0.014, 0.0258, 0.0166, 0.000, 0.000};
        }
        std::vector<Station> st;
        for (const Row& r : rows) {
            Station s;
            // Only the palm is stretched, so the forearm still fits the same cuff. For the female
            // hand the factor is 1.05, and z = -0.066 becomes -0.0693.
            const double zz = r.z <= 0 ? kz / -0.070 * r.z : r.z;  // the female palm is a little longer
            s.centre = QVector3D(float(r.cx), float(r.cy * d.width_scale), float(zz));
            s.back = QVector3D(1, 0, 0);
            s.side = QVector3D(0, 1, 0);
            s.rb = r.t * (kind == Kind::Female ? 0.94 : 1.0) + d.radius_add;
            s.rs = r.w * d.width_scale + d.radius_add;
            s.superness = 2.6;
            s.j0 = s.j1 = ROOT;
            s.v = (0.07 - r.z) / 0.15;
            // the forearm (behind the wrist) is marked -1, the palm 0
            s.tipness = r.z > 0.004 ? -1.0 : 0.0;
            st.push_back(s);
        }
        Station apex = st.back();
        apex.centre.setZ(apex.centre.z() - 0.0015f);
        // Remembers where the palm begins, so the lift below leaves the finger tubes alone.
        const size_t first_palm = verts.size();
        add_tube(out, st, 18, &apex);
        // the four knuckles rise on the back of the hand
        for (size_t i = first_palm; i < verts.size(); ++i) {
            QVector3D& p = verts[i].position;
            if (p.x() <= 0.002f) continue;
            double lift = 0;
            // The first four entries of the list are the fingers; the thumb must stay last to be
            // left out.
            for (int k = 0; k < 4; ++k) {
                const Finger& f = fingers[size_t(k)];
                const double dz = (p.z() - f.knuckle.z()) / 0.0075, dy = (p.y() - f.knuckle.y()) / 0.0062;
                lift += 0.0032 * std::exp(-(dz * dz + dy * dy));
            }
            // The lift grows from nothing at x = 0.002 to its full height at 0.008, so there is no
            // step where the cut-off above begins.
            p.setX(p.x() + float(lift * std::min(1.0, (p.x() - 0.002) / 0.006)));
        }
    }

    // Smooth normals: area-weighted face normals summed per vertex (every
    // triangle winds counter-clockwise seen from outside).
    std::vector<QVector3D> nsum(verts.size());
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        const QVector3D& a = verts[idx[t]].position;
        const QVector3D& b = verts[idx[t + 1]].position;
        const QVector3D& c = verts[idx[t + 2]].position;
        // Left unnormalised on purpose: its length is twice the triangle's area, which is what
        // provides the weighting.
        const QVector3D fn = QVector3D::crossProduct(b - a, c - a);
        for (int k = 0; k < 3; ++k) nsum[idx[t + size_t(k)]] += fn;
    }
    for (size_t i = 0; i < verts.size(); ++i) verts[i].normal = nsum[i].normalized();

    rig.vertices = std::move(verts);
    rig.indices = std::move(idx);
    // Added after the bones, so the node numbers already stored in rig.joints stay valid.
    RigNode mesh;
    mesh.name = QStringLiteral("HandMesh");
    rig.nodes.push_back(mesh);
    rig.mesh_node = int(rig.nodes.size()) - 1;

    const auto globals = rig.global_matrices();
    // One matrix per joint, in joint order. In the bind pose it cancels the joint's own global
    // matrix, so the mesh appears exactly as built.
    for (int j : rig.joints) rig.inverse_binds.push_back(globals[size_t(j)].inverted());
    return rig;
}

}  // namespace handrig
