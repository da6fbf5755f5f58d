/*
 * Turns a self-contained glTF 2 JSON document into a HandRig holding the node tree, skin joints
 * with their inverse bind matrices, vertices and triangle indices. The entry point hands the bytes
 * to parse_doc, which decodes the embedded buffers first, because every accessor read depends on
 * them. It then fills nodes, links parents, and reads the skin before the mesh, since vertex joint
 * indices are checked against the joint list. Any broken rule throws a Fail, which the entry point
 * turns into an error text and an empty result, so a caller gets a whole rig or none.
 */
#include "gltf_skin_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Component type codes as glTF accessors store them, equal to the OpenGL enum values.
constexpr int GL_UNSIGNED_BYTE = 5121;
constexpr int GL_UNSIGNED_SHORT = 5123;
constexpr int GL_UNSIGNED_INT = 5125;
constexpr int GL_FLOAT = 5126;

// Carries the reason for a refusal from any depth of the parser up to GltfSkinReader::parse, the
// one place that catches it.
struct Fail {
    QString why;
};

// Bytes per component, 0 for an unknown code. Doc::read checks the code against its allowed list
// first, so its later remainder by this size never sees 0.
int component_size(int type) {
    switch (type) {
    case GL_UNSIGNED_BYTE: return 1;
    case GL_UNSIGNED_SHORT: return 2;
    case GL_UNSIGNED_INT:
    case GL_FLOAT: return 4;
    default: return 0;
    }
}

// Numbers per element, so a MAT4 of floats takes 16 * 4 = 64 bytes.
int type_components(const QString& t) {
    if (t == QLatin1String("SCALAR")) return 1;
    if (t == QLatin1String("VEC2")) return 2;
    if (t == QLatin1String("VEC3")) return 3;
    if (t == QLatin1String("VEC4")) return 4;
    if (t == QLatin1String("MAT4")) return 16;
    return 0;
}

// A non-negative integer member (JSON numbers are doubles), or def.
qint64 uint_of(const QJsonObject& o, const char* key, qint64 def = -1) {
    // Only a missing key yields def; a key present with null or a string throws. Callers that
    // leave def at -1 use it to recognise absence.
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return def;
    if (!v.isDouble()) throw Fail{QStringLiteral("%1 is not a number").arg(QLatin1String(key))};
    const double d = v.toDouble();
    // Written as !(d >= 0) so that NaN fails too. 5126 passes, 2.5 and -1 do not, and the upper
    // bound keeps the cast and later sums of two such values well inside qint64.
    if (!(d >= 0) || d > 4.0e9 || d != std::floor(d))
        throw Fail{QStringLiteral("%1 is not a valid count").arg(QLatin1String(key))};
    return qint64(d);
}

// Reads an array of exactly n finite numbers, so callers may index the result up to n - 1 without
// checking. The what text only names the field in the error.
std::vector<double> numbers(const QJsonValue& v, size_t n, const char* what) {
    if (!v.isArray() || size_t(v.toArray().size()) != n)
        throw Fail{QStringLiteral("%1 needs %2 numbers").arg(QLatin1String(what)).arg(n)};
    std::vector<double> out;
    for (const QJsonValue& e : v.toArray()) {
        if (!e.isDouble() || !std::isfinite(e.toDouble()))
            throw Fail{QStringLiteral("%1 holds a non-number").arg(QLatin1String(what))};
        out.push_back(e.toDouble());
    }
    return out;
}

QByteArray decode_data_uri(const QString& uri) {
    // Only embedded buffers: a file beside the model, or anything remote,
    // is refused rather than fetched.
    static const QString prefixes[] = {QStringLiteral("data:application/octet-stream;base64,"),
                                       QStringLiteral("data:application/gltf-buffer;base64,")};
    for (const QString& p : prefixes) {
        if (uri.startsWith(p)) {
            // The abort option makes one bad character fail the whole buffer; the default would
            // skip it and shift the bytes that follow.
            const auto r = QByteArray::fromBase64Encoding(uri.mid(p.size()).toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
            if (!r) throw Fail{QStringLiteral("buffer data is not base64")};
            return *r;
        }
    }
    throw Fail{QStringLiteral("buffer is not embedded")};
}

// The JSON root with its decoded buffers. Entry i of buffers must match entry i of the JSON list,
// because buffer views refer to them by number.
struct Doc {
    QJsonObject root;
    std::vector<QByteArray> buffers;

    QJsonObject item(const char* list, qint64 index) const {
        // A missing list becomes an empty array, so it fails the same range test as a bad index.
        // The -1 that uint_of returns for an absent key is refused here as well.
        const QJsonArray a = root.value(QLatin1String(list)).toArray();
        if (index < 0 || index >= a.size() || !a.at(index).isObject())
            throw Fail{QStringLiteral("%1 %2 does not exist").arg(QLatin1String(list)).arg(index)};
        return a.at(index).toObject();
    }

    // The accessor's elements as doubles (count x components), after
    // checking that every byte read lies inside its view and buffer.
    std::vector<double> read(qint64 accessor, const QString& want_type, std::initializer_list<int> allowed,
                             qint64* count_out) const {
        const QJsonObject a = item("accessors", accessor);
        const QString type = a.value(QLatin1String("type")).toString();
        if (type != want_type) throw Fail{QStringLiteral("accessor %1 is %2, not %3").arg(accessor).arg(type, want_type)};
        const int ctype = int(uint_of(a, "componentType"));
        bool ok_type = false;
        // The caller names the component types it can use; an absent componentType arrives as -1
        // and matches none of them.
        for (int t : allowed) ok_type |= (t == ctype);
        if (!ok_type) throw Fail{QStringLiteral("accessor %1 has component type %2").arg(accessor).arg(ctype)};
        if (a.value(QLatin1String("sparse")).isObject()) throw Fail{QStringLiteral("sparse accessors are not read")};
        const qint64 count = uint_of(a, "count");
        if (count < 1) throw Fail{QStringLiteral("accessor %1 is empty").arg(accessor)};
        const int comps = type_components(type);
        const int csize = component_size(ctype);
        const qint64 elem = qint64(comps) * csize;
        const qint64 view_index = uint_of(a, "bufferView");
        if (view_index < 0) throw Fail{QStringLiteral("accessor %1 has no buffer view").arg(accessor)};
        const QJsonObject v = item("bufferViews", view_index);
        const qint64 buf_index = uint_of(v, "buffer");
        if (buf_index < 0 || buf_index >= qint64(buffers.size()))
            throw Fail{QStringLiteral("buffer view %1 names no buffer").arg(view_index)};
        const QByteArray& buf = buffers[size_t(buf_index)];
        const qint64 view_off = uint_of(v, "byteOffset", 0);
        const qint64 view_len = uint_of(v, "byteLength");
        if (view_len < 0 || view_off + view_len > buf.size())
            throw Fail{QStringLiteral("buffer view %1 runs past its buffer").arg(view_index)};
        // An absent or zero stride means tightly packed elements. Interleaved data sets it larger,
        // for instance 32 bytes between VEC3 floats of 12 bytes each.
        const qint64 stride = uint_of(v, "byteStride", 0) > 0 ? uint_of(v, "byteStride") : elem;
        if (stride < elem) throw Fail{QStringLiteral("buffer view %1 has a stride below its element").arg(view_index)};
        const qint64 acc_off = uint_of(a, "byteOffset", 0);
        if (acc_off % csize != 0) throw Fail{QStringLiteral("accessor %1 is misaligned").arg(accessor)};
        // The last element needs only its own bytes, not a full stride. Three 12-byte elements at
        // stride 32 and offset 0 end at 2 * 32 + 12 = 76.
        const qint64 last = acc_off + stride * (count - 1) + elem;
        if (last > view_len) throw Fail{QStringLiteral("accessor %1 runs past its buffer view").arg(accessor)};
        const char* base = buf.constData() + view_off + acc_off;
        std::vector<double> out(size_t(count * comps));
        for (qint64 i = 0; i < count; ++i) {
            const char* e = base + i * stride;
            for (int c = 0; c < comps; ++c) {
                const char* p = e + c * csize;
                double val = 0;
                switch (ctype) {
                case GL_UNSIGNED_BYTE: val = double(quint8(*p)); break;
                // Copying through memcpy avoids a misaligned or wrongly typed read from the byte
                // array.
                case GL_UNSIGNED_SHORT: { quint16 x; std::memcpy(&x, p, 2); val = x; break; }
                case GL_UNSIGNED_INT: { quint32 x; std::memcpy(&x, p, 4); val = x; break; }
                default: { float x; std::memcpy(&x, p, 4); val = x; break; }
                }
                // Only the float case can fail this. The integer types all fit a double exactly,
                // so indices survive the trip unchanged.
                if (!std::isfinite(val)) throw Fail{QStringLiteral("accessor %1 holds a non-finite value").arg(accessor)};
                out[size_t(i * comps + c)] = val;
            }
        }
        *count_out = count;
        return out;
    }
};

// Splits a node matrix into the translation, rotation and scale that RigNode stores. Each column's
// length is the scale on that axis: a first column of (0, 2, 0) gives scale 2 and direction (0, 1,
// 0).
void set_from_matrix(RigNode& n, const std::vector<double>& m) {
    // column-major: element (row r, column c) is m[c * 4 + r]
    QVector3D cols[3];
    for (int c = 0; c < 3; ++c) cols[c] = QVector3D(float(m[size_t(c * 4)]), float(m[size_t(c * 4 + 1)]), float(m[size_t(c * 4 + 2)]));
    n.translation = QVector3D(float(m[12]), float(m[13]), float(m[14]));
    n.scale = QVector3D(cols[0].length(), cols[1].length(), cols[2].length());
    for (int c = 0; c < 3; ++c) {
        // Must come before the division; a column of almost no length has no direction to recover.
        if (n.scale[c] < 1e-8f) throw Fail{QStringLiteral("a node matrix is degenerate")};
        cols[c] /= n.scale[c];
    }
    // QMatrix3x3 reads its array row by row, so the columns are written across the rows here.
    float rot[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) rot[r * 3 + c] = cols[c][r];
    n.rotation = QQuaternion::fromRotationMatrix(QMatrix3x3(rot)).normalized();
}

// Builds the rig in a local object and returns it only after the last check, so a throw leaves
// nothing half-filled behind.
HandRig parse_doc(const QByteArray& bytes) {
    QJsonParseError pe{};
    const QJsonDocument jd = QJsonDocument::fromJson(bytes, &pe);
    if (pe.error != QJsonParseError::NoError || !jd.isObject()) throw Fail{QStringLiteral("not a JSON object")};
    Doc doc;
    doc.root = jd.object();
    const QString version = doc.root.value(QLatin1String("asset")).toObject().value(QLatin1String("version")).toString();
    // Accepts "2.0" and other 2.x versions; a missing version reads as an empty string and is
    // refused.
    if (!version.startsWith(QLatin1String("2."))) throw Fail{QStringLiteral("not glTF 2")};

    for (const QJsonValue& bv : doc.root.value(QLatin1String("buffers")).toArray()) {
        const QJsonObject b = bv.toObject();
        const QByteArray data = decode_data_uri(b.value(QLatin1String("uri")).toString());
        const qint64 len = uint_of(b, "byteLength");
        // Decoded data may be longer than declared, and the excess is cut off so that later bounds
        // checks work against the declared length.
        if (len < 0 || len > data.size()) throw Fail{QStringLiteral("buffer is shorter than its byteLength")};
        doc.buffers.push_back(data.left(len));
    }
    // Images are not kept; the loop only refuses those that point outside the document. An image
    // without a uri passes.
    for (const QJsonValue& iv : doc.root.value(QLatin1String("images")).toArray()) {
        const QString uri = iv.toObject().value(QLatin1String("uri")).toString();
        if (!uri.isEmpty() && !uri.startsWith(QLatin1String("data:"))) throw Fail{QStringLiteral("image is not embedded")};
    }

    HandRig rig;
    const QJsonArray nodes = doc.root.value(QLatin1String("nodes")).toArray();
    if (nodes.isEmpty()) throw Fail{QStringLiteral("no nodes")};
    // Sized once so that rig node numbers equal the JSON ones. Joints, children and mesh_node all
    // rely on that.
    rig.nodes.resize(size_t(nodes.size()));
    int skin_index = -1;
    int mesh_index = -1;
    for (int i = 0; i < nodes.size(); ++i) {
        const QJsonObject o = nodes.at(i).toObject();
        RigNode& n = rig.nodes[size_t(i)];
        n.name = o.value(QLatin1String("name")).toString();
        // A matrix takes precedence over separate transform members. Without one, each absent
        // member keeps the RigNode default.
        if (o.contains(QLatin1String("matrix"))) {
            set_from_matrix(n, numbers(o.value(QLatin1String("matrix")), 16, "matrix"));
        } else {
            if (o.contains(QLatin1String("translation"))) {
                const auto t = numbers(o.value(QLatin1String("translation")), 3, "translation");
                n.translation = QVector3D(float(t[0]), float(t[1]), float(t[2]));
            }
            if (o.contains(QLatin1String("rotation"))) {
                const auto q = numbers(o.value(QLatin1String("rotation")), 4, "rotation");  // x, y, z, w
                // QQuaternion takes w first, while the array holds it last.
                n.rotation = QQuaternion(float(q[3]), float(q[0]), float(q[1]), float(q[2]));
                // Tested before normalizing, as a zero quaternion stands for no rotation.
                if (n.rotation.length() < 1e-6f) throw Fail{QStringLiteral("a rotation is zero")};
                n.rotation.normalize();
            }
            if (o.contains(QLatin1String("scale"))) {
                const auto s = numbers(o.value(QLatin1String("scale")), 3, "scale");
                n.scale = QVector3D(float(s[0]), float(s[1]), float(s[2]));
            }
        }
        if (o.contains(QLatin1String("mesh"))) {
            // One mesh node at most. If it has no skin, skin_index stays -1 and the check after
            // the parent links refuses the document.
            if (mesh_index >= 0) throw Fail{QStringLiteral("more than one mesh node")};
            mesh_index = int(uint_of(o, "mesh"));
            rig.mesh_node = i;
            skin_index = int(uint_of(o, "skin"));
        }
    }
    // glTF lists children on the parent, whereas the rig stores a parent index on each child. This
    // needs all nodes to exist, hence a second pass.
    for (int i = 0; i < nodes.size(); ++i) {
        for (const QJsonValue& cv : nodes.at(i).toObject().value(QLatin1String("children")).toArray()) {
            if (!cv.isDouble()) throw Fail{QStringLiteral("a child index is not a number")};
            const double d = cv.toDouble();
            if (d != std::floor(d) || d < 0 || d >= nodes.size()) throw Fail{QStringLiteral("a child index is out of range")};
            const int c = int(d);
            // Also catches a node listed as its own child, or twice by the same parent.
            if (c == i || rig.nodes[size_t(c)].parent >= 0) throw Fail{QStringLiteral("node %1 has two parents").arg(c)};
            rig.nodes[size_t(c)].parent = i;
        }
    }
    // No node may be its own ancestor (a loop of single parents has no root).
    for (size_t i = 0; i < rig.nodes.size(); ++i) {
        // A chain without a loop has fewer steps than there are nodes. Two nodes that are each
        // other's parent reach step 3, above the limit of 2, and are refused instead of looping
        // forever.
        int k = rig.nodes[i].parent;
        for (size_t steps = 0; k >= 0; k = rig.nodes[size_t(k)].parent)
            if (++steps > rig.nodes.size()) throw Fail{QStringLiteral("the node parents form a cycle")};
    }
    if (mesh_index < 0 || skin_index < 0) throw Fail{QStringLiteral("no skinned mesh node")};

    // skin
    const QJsonObject skin = doc.item("skins", skin_index);
    for (const QJsonValue& jv : skin.value(QLatin1String("joints")).toArray()) {
        // Anything that is not a number becomes -1 and fails the range test.
        const double d = jv.toDouble(-1);
        if (d != std::floor(d) || d < 0 || d >= nodes.size()) throw Fail{QStringLiteral("a skin joint is out of range")};
        rig.joints.push_back(int(d));
    }
    if (rig.joints.empty()) throw Fail{QStringLiteral("the skin has no joints")};
    qint64 n_ibm = 0;
    // Inverse bind matrices are required: an absent key gives -1, which the accessor lookup
    // refuses. Entry j belongs to rig.joints[j], so the counts must agree.
    const auto ibm = doc.read(uint_of(skin, "inverseBindMatrices"), QStringLiteral("MAT4"), {GL_FLOAT}, &n_ibm);
    if (n_ibm != qint64(rig.joints.size())) throw Fail{QStringLiteral("inverse bind count differs from the joints")};
    for (qint64 j = 0; j < n_ibm; ++j) {
        float m[16];
        for (int k = 0; k < 16; ++k) m[k] = float(ibm[size_t(j * 16 + k)]);
        // QMatrix4x4(const float*) reads row-major; glTF is column-major
        rig.inverse_binds.push_back(QMatrix4x4(m).transposed());
    }

    // mesh: one triangle primitive
    const QJsonArray prims = doc.item("meshes", mesh_index).value(QLatin1String("primitives")).toArray();
    if (prims.size() != 1) throw Fail{QStringLiteral("the mesh needs exactly one primitive")};
    const QJsonObject prim = prims.at(0).toObject();
    // Mode 4 is triangles, and also what glTF assumes when the key is absent.
    if (uint_of(prim, "mode", 4) != 4) throw Fail{QStringLiteral("the primitive is not triangles")};
    const QJsonObject attrs = prim.value(QLatin1String("attributes")).toObject();
    // Returns the accessor number or -1 when the attribute is absent, which lets optional
    // attributes be skipped rather than refused.
    const auto attr = [&](const char* name) -> qint64 {
        if (!attrs.contains(QLatin1String(name))) return -1;
        return uint_of(attrs, name);
    };
    qint64 nv = 0, n2 = 0;
    if (attr("POSITION") < 0 || attr("NORMAL") < 0 || attr("JOINTS_0") < 0 || attr("WEIGHTS_0") < 0)
        throw Fail{QStringLiteral("the primitive lacks positions, normals, joints or weights")};
    // The position count sets nv; every other attribute must match it, or the vertex loop would
    // read past its array.
    const auto pos = doc.read(attr("POSITION"), QStringLiteral("VEC3"), {GL_FLOAT}, &nv);
    const auto nor = doc.read(attr("NORMAL"), QStringLiteral("VEC3"), {GL_FLOAT}, &n2);
    if (n2 != nv) throw Fail{QStringLiteral("normal count differs")};
    const auto jnt = doc.read(attr("JOINTS_0"), QStringLiteral("VEC4"), {GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT}, &n2);
    if (n2 != nv) throw Fail{QStringLiteral("joint count differs")};
    // Floats only, since read returns raw values and would not scale normalized integers to the 0
    // to 1 range.
    const auto wgt = doc.read(attr("WEIGHTS_0"), QStringLiteral("VEC4"), {GL_FLOAT}, &n2);
    if (n2 != nv) throw Fail{QStringLiteral("weight count differs")};
    // Both texture sets are optional. An empty vector marks a missing one, and its vertex field
    // then keeps the default.
    std::vector<double> uv0, uv1;
    if (attr("TEXCOORD_0") >= 0) {
        uv0 = doc.read(attr("TEXCOORD_0"), QStringLiteral("VEC2"), {GL_FLOAT}, &n2);
        if (n2 != nv) throw Fail{QStringLiteral("texture coordinate count differs")};
    }
    if (attr("TEXCOORD_1") >= 0) {
        uv1 = doc.read(attr("TEXCOORD_1"), QStringLiteral("VEC2"), {GL_FLOAT}, &n2);
        if (n2 != nv) throw Fail{QStringLiteral("texture coordinate count differs")};
    }
    rig.vertices.resize(size_t(nv));
    for (qint64 i = 0; i < nv; ++i) {
        RigVertex& v = rig.vertices[size_t(i)];
        const size_t a = size_t(i);
        v.position = QVector3D(float(pos[a * 3]), float(pos[a * 3 + 1]), float(pos[a * 3 + 2]));
        v.normal = QVector3D(float(nor[a * 3]), float(nor[a * 3 + 1]), float(nor[a * 3 + 2]));
        if (!uv0.empty()) v.uv0 = QVector2D(float(uv0[a * 2]), float(uv0[a * 2 + 1]));
        if (!uv1.empty()) v.uv1 = QVector2D(float(uv1[a * 2]), float(uv1[a * 2 + 1]));
        for (int k = 0; k < 4; ++k) {
            const double j = jnt[a * 4 + size_t(k)];
            const double w = wgt[a * 4 + size_t(k)];
            if (w < 0) throw Fail{QStringLiteral("a weight is negative")};
            // The number is a position in rig.joints, not a node index; the node is rig.joints[j].
            // The check covers all four slots, including those with weight 0. Weights are stored
            // as read, without rescaling their sum.
            if (j >= double(rig.joints.size())) throw Fail{QStringLiteral("a joint index is out of range")};
            v.joints[size_t(k)] = int(j);
            v.weights[k] = float(w);
        }
    }
    qint64 ni = 0;
    if (!prim.contains(QLatin1String("indices"))) throw Fail{QStringLiteral("the primitive has no indices")};
    const auto idx = doc.read(uint_of(prim, "indices"), QStringLiteral("SCALAR"),
                              {GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT, GL_UNSIGNED_INT}, &ni);
    // Three indices make one triangle, so a remainder would leave one incomplete.
    if (ni % 3 != 0) throw Fail{QStringLiteral("the index count is not a multiple of 3")};
    rig.indices.reserve(size_t(ni));
    for (double d : idx) {
        // With 4 vertices the highest valid index is 3. Checking here lets users of the rig index
        // vertices directly.
        if (d >= double(nv)) throw Fail{QStringLiteral("a vertex index is out of range")};
        rig.indices.push_back(quint32(d));
    }
    return rig;
}

}  // namespace

// On failure returns nullopt and, if error is not null, stores the reason there. On success error
// is left untouched, so its content alone does not tell the outcome.
std::optional<HandRig> GltfSkinReader::parse(const QByteArray& gltf_json, QString* error) {
    try {
        return parse_doc(gltf_json);
    } catch (const Fail& f) {
        if (error) *error = f.why;
        return std::nullopt;
    }
}
