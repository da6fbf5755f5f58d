/*
 * Packs the subsets into one interleaved vertex buffer and one index buffer for Qt Quick 3D.
 * set_subsets() stores the mesh and rebuild() derives everything from it: buffers, attribute
 * layout, subset ranges and bounds. put_on() shows the finished mesh on a model and passes the
 * same buffers in again through resend() if it was shown before.
 */
#include "scene_geometry.h"

#include <QByteArray>
#include <QVector3D>

#include <algorithm>
#include <cfloat>

namespace {
// position 3, normal 3, uv0 2, uv1 2, tangent 3, binormal 3; skinned
// geometry then 4 joint indices (I32) and 4 weights
constexpr int kFloats = 16;
// Counted in 4-byte words, as a qint32 joint is as wide as a float: a vertex takes 16 * 4 = 64
// bytes, or 24 * 4 = 96 when skinned.
constexpr int kSkinWords = 8;
}

SceneGeometry::SceneGeometry(QQuick3DObject* parent) : QQuick3DGeometry(parent) {}

void SceneGeometry::set_subsets(std::vector<Subset> subsets) {
    _subsets = std::move(subsets);
    rebuild();
}

// The box is kept as well as applied, so later rebuilds use it in place of the computed one;
// nothing in the class clears it.
void SceneGeometry::override_bounds(const QVector3D& min, const QVector3D& max) {
    _bounds_override = std::make_pair(min, max);
    _min = min;
    _max = max;
    setBounds(min, max);
    update();
}

int SceneGeometry::triangle_count() const {
    int n = 0;
    // Divides per subset: 4 vertices with 6 indices give 2 triangles, and 6 vertices without
    // indices also give 2.
    for (const auto& s : _subsets) n += int((s.indices.empty() ? s.vertices.size() : s.indices.size()) / 3);
    return n;
}

void SceneGeometry::resend() {
    setVertexData(vertexData());
    setIndexData(indexData());
    update();
}

void SceneGeometry::put_on(QObject* model) {
    if (!model) return;
    if (_shown_before) resend();
    _shown_before = true;
    // The property holds the base type, so the pointer is wrapped as QQuick3DGeometry*.
    model->setProperty("geometry", QVariant::fromValue<QQuick3DGeometry*>(this));
}

void SceneGeometry::rebuild() {
    // Drops the old attributes and subsets, which the add calls below would otherwise pile onto.
    clear();
    QByteArray vb, ib;
    size_t nverts = 0, nidx = 0;
    // Counts first so that each buffer is sized once; the raw write pointers below need buffers
    // that no longer move, and the second loop must write exactly these totals.
    for (const auto& s : _subsets) {
        nverts += s.vertices.size();
        nidx += s.indices.empty() ? s.vertices.size() : s.indices.size();
    }
    const int words = kFloats + (_skinned ? kSkinWords : 0);
    vb.resize(qsizetype(nverts * size_t(words) * sizeof(float)));
    ib.resize(qsizetype(nidx * sizeof(quint32)));
    auto* v = reinterpret_cast<float*>(vb.data());
    auto* idx = reinterpret_cast<quint32*>(ib.data());
    QVector3D gmin(FLT_MAX, FLT_MAX, FLT_MAX), gmax(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    // Subset indices are local, so each is shifted by the vertices before it. For two quads of 4
    // vertices and 6 indices, the second has base 4 and index_offset 6, and its index 2 becomes 6.
    quint32 base = 0;
    int index_offset = 0;
    struct Range { int offset, count; QVector3D min, max; QString name; };
    std::vector<Range> ranges;
    for (const auto& s : _subsets) {
        QVector3D smin(FLT_MAX, FLT_MAX, FLT_MAX), smax(-FLT_MAX, -FLT_MAX, -FLT_MAX);
        for (const auto& vx : s.vertices) {
            const QVector3D t = vx.tangent.toVector3D();
            // Normal (0,1,0) and tangent (1,0,0) give (0,0,-1), and a negative w flips it to
            // (0,0,1). A vertex left with the default tangent gets a zero binormal.
            const QVector3D b = QVector3D::crossProduct(vx.normal, t) * (vx.tangent.w() < 0 ? -1.0f : 1.0f);
            const float data[kFloats] = {vx.position.x(), vx.position.y(), vx.position.z(), vx.normal.x(),
                                         vx.normal.y(),   vx.normal.z(),   vx.uv0.x(),      vx.uv0.y(),
                                         vx.uv1.x(),      vx.uv1.y(),      t.x(),           t.y(),
                                         t.z(),           b.x(),           b.y(),           b.z()};
            std::copy(std::begin(data), std::end(data), v);
            v += kFloats;
            if (_skinned) {
                // Joints are stored as integer bits, not converted to float, to match I32Type
                // below.
                auto* j = reinterpret_cast<qint32*>(v);
                for (int k = 0; k < 4; ++k) j[k] = vx.joints[size_t(k)];
                for (int k = 0; k < 4; ++k) v[4 + k] = vx.weights[k];
                v += kSkinWords;
            }
            for (int k = 0; k < 3; ++k) {
                smin[k] = std::min(smin[k], vx.position[k]);
                smax[k] = std::max(smax[k], vx.position[k]);
            }
        }
        int count = 0;
        if (s.indices.empty()) {
            for (quint32 i = 0; i < s.vertices.size(); ++i) *idx++ = base + i;
            count = int(s.vertices.size());
        } else {
            for (quint32 i : s.indices) *idx++ = base + i;
            count = int(s.indices.size());
        }
        ranges.push_back({index_offset, count, smin, smax, s.name});
        index_offset += count;
        base += quint32(s.vertices.size());
        for (int k = 0; k < 3; ++k) {
            gmin[k] = std::min(gmin[k], smin[k]);
            gmax[k] = std::max(gmax[k], smax[k]);
        }
    }
    // Without vertices the bounds would stay at their inverted FLT_MAX start values.
    if (nverts == 0) gmin = gmax = QVector3D();
    setVertexData(vb);
    setIndexData(ib);
    setStride(int(words * sizeof(float)));
    setPrimitiveType(PrimitiveType::Triangles);
    // These byte offsets mirror the order of data[] above, so the two must change together.
    addAttribute(Attribute::PositionSemantic, 0, Attribute::F32Type);
    addAttribute(Attribute::NormalSemantic, 3 * sizeof(float), Attribute::F32Type);
    addAttribute(Attribute::TexCoord0Semantic, 6 * sizeof(float), Attribute::F32Type);
    addAttribute(Attribute::TexCoord1Semantic, 8 * sizeof(float), Attribute::F32Type);
    addAttribute(Attribute::TangentSemantic, 10 * sizeof(float), Attribute::F32Type);
    addAttribute(Attribute::BinormalSemantic, 13 * sizeof(float), Attribute::F32Type);
    if (_skinned) {
        addAttribute(Attribute::JointSemantic, kFloats * sizeof(float), Attribute::I32Type);
        addAttribute(Attribute::WeightSemantic, (kFloats + 4) * sizeof(float), Attribute::F32Type);
    }
    addAttribute(Attribute::IndexSemantic, 0, Attribute::U32Type);
    // Added in _subsets order, since materials bind by position; offset and count are in indices,
    // not bytes.
    for (const auto& r : ranges) addSubset(r.offset, r.count, r.min, r.max, r.name);
    if (_bounds_override) {
        _min = _bounds_override->first;
        _max = _bounds_override->second;
    } else {
        _min = gmin;
        _max = gmax;
    }
    setBounds(_min, _max);
    update();
}
