/*
 * Packs the rig's vertex, index and matrix data into one byte buffer, then builds the JSON that
 * describes it. Each Packer::add call returns an accessor index, and the mesh and skin refer to
 * their data by these indices alone. All packing has to be finished before the document object is
 * built, because that object embeds the buffer as base64 together with its length and the
 * collected views. Joint order ties the parts together: vertex joint numbers, the skin's joint
 * list and the inverse bind matrices all count in the order of rig.joints.
 */
#include "gltf_rig_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>

namespace handrig {
namespace {

// glTF reuses the OpenGL enum values for component types and buffer targets, so these numbers go
// into the JSON as they are.
constexpr int GL_UNSIGNED_SHORT = 5123;
constexpr int GL_FLOAT = 5126;
constexpr int ARRAY_BUFFER = 34962;
constexpr int ELEMENT_ARRAY_BUFFER = 34963;

// Views and accessors grow in step, one of each per add(), so accessor i reads view i.
struct Packer {
    QByteArray data;
    QJsonArray views, accessors;

    template <typename T>
    void put(T v) {
        // Copies the value in host byte order. glTF buffers are little-endian, so this relies on a
        // little-endian host.
        data.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    void align4() {
        while (data.size() % 4) data.append('\0');
    }
    // Appends the bytes written by fill() as one buffer view and accessor.
    template <typename F>
    int add(const char* type, int component, int count, int target, F fill, const QJsonArray& min = {},
            const QJsonArray& max = {}) {
        // Padding comes before the start is taken, so it is never counted in a view's length. Six
        // bytes of indices, for example, are followed by two zero bytes and the next view starts
        // at offset 8. glTF wants float data on 4-byte boundaries.
        align4();
        const qsizetype start = data.size();
        fill();
        QJsonObject view{{"buffer", 0}, {"byteOffset", qint64(start)}, {"byteLength", qint64(data.size() - start)}};
        // Target 0 means the data is neither vertices nor indices, as with the bind matrices, and
        // the key is left out.
        if (target) view.insert("target", target);
        views.append(view);
        QJsonObject acc{{"bufferView", views.size() - 1}, {"componentType", component}, {"count", count},
                        {"type", type}};
        if (!min.isEmpty()) acc.insert("min", min);
        if (!max.isEmpty()) acc.insert("max", max);
        accessors.append(acc);
        return int(accessors.size()) - 1;
    }
};

QJsonArray vec(const QVector3D& v) { return {double(v.x()), double(v.y()), double(v.z())}; }

}  // namespace

QByteArray write_gltf(const HandRig& rig, const QString& mesh_name) {
    Packer p;
    const int nv = int(rig.vertices.size());
    // Inverted start values, so the first vertex replaces both bounds. glTF requires min and max
    // on the POSITION accessor.
    QVector3D lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    for (const RigVertex& v : rig.vertices)
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], v.position[k]), hi[k] = std::max(hi[k], v.position[k]);
    const int a_pos = p.add("VEC3", GL_FLOAT, nv, ARRAY_BUFFER, [&] {
        for (const RigVertex& v : rig.vertices) p.put(v.position.x()), p.put(v.position.y()), p.put(v.position.z());
    }, vec(lo), vec(hi));
    const int a_nor = p.add("VEC3", GL_FLOAT, nv, ARRAY_BUFFER, [&] {
        for (const RigVertex& v : rig.vertices) p.put(v.normal.x()), p.put(v.normal.y()), p.put(v.normal.z());
    });
    const int a_uv0 = p.add("VEC2", GL_FLOAT, nv, ARRAY_BUFFER, [&] {
        for (const RigVertex& v : rig.vertices) p.put(v.uv0.x()), p.put(v.uv0.y());
    });
    const int a_uv1 = p.add("VEC2", GL_FLOAT, nv, ARRAY_BUFFER, [&] {
        for (const RigVertex& v : rig.vertices) p.put(v.uv1.x()), p.put(v.uv1.y());
    });
    // These are positions in rig.joints, not node numbers; the two differ once a node that is no
    // joint has been added.
    const int a_jnt = p.add("VEC4", GL_UNSIGNED_SHORT, nv, ARRAY_BUFFER, [&] {
        for (const RigVertex& v : rig.vertices)
            for (int j : v.joints) p.put(quint16(j));
    });
    const int a_wgt = p.add("VEC4", GL_FLOAT, nv, ARRAY_BUFFER, [&] {
        for (const RigVertex& v : rig.vertices)
            for (int k = 0; k < 4; ++k) p.put(v.weights[k]);
    });
    // Indices are narrowed to 16 bits, so the rig must stay below 65536 vertices. The builder's
    // tubes give 1036.
    const int a_idx = p.add("SCALAR", GL_UNSIGNED_SHORT, int(rig.indices.size()), ELEMENT_ARRAY_BUFFER, [&] {
        for (quint32 i : rig.indices) p.put(quint16(i));
    });
    const int a_ibm = p.add("MAT4", GL_FLOAT, int(rig.inverse_binds.size()), 0, [&] {
        for (const QMatrix4x4& m : rig.inverse_binds)
            for (int k = 0; k < 16; ++k) p.put(m.constData()[k]);  // Qt stores column-major too
    });
    p.align4();

    QJsonArray nodes;
    // The rig stores each node's parent, while glTF stores children, so the links are turned round
    // before the nodes are written.
    std::vector<QJsonArray> children(rig.nodes.size());
    for (size_t i = 0; i < rig.nodes.size(); ++i)
        if (rig.nodes[i].parent >= 0) children[size_t(rig.nodes[i].parent)].append(int(i));
    QJsonArray roots;
    for (size_t i = 0; i < rig.nodes.size(); ++i) {
        const RigNode& n = rig.nodes[i];
        QJsonObject o{{"name", n.name}};
        // Values equal to the glTF defaults are left out. Rotations are written x, y, z, w,
        // whereas Qt's constructor takes the scalar first.
        if (!n.translation.isNull()) o.insert("translation", vec(n.translation));
        if (!n.rotation.isIdentity())
            o.insert("rotation", QJsonArray{double(n.rotation.x()), double(n.rotation.y()), double(n.rotation.z()),
                                            double(n.rotation.scalar())});
        if (n.scale != QVector3D(1, 1, 1)) o.insert("scale", vec(n.scale));
        if (!children[i].isEmpty()) o.insert("children", children[i]);
        if (int(i) == rig.mesh_node) {
            o.insert("mesh", 0);
            o.insert("skin", 0);
        }
        nodes.append(o);
        if (n.parent < 0) roots.append(int(i));
    }
    QJsonArray joints;
    // Here the entries are node numbers. The front joint also serves as the skeleton root, so the
    // list must not be empty.
    for (int j : rig.joints) joints.append(j);

    const QJsonObject attributes{{"POSITION", a_pos}, {"NORMAL", a_nor},   {"TEXCOORD_0", a_uv0},
                                 {"TEXCOORD_1", a_uv1}, {"JOINTS_0", a_jnt}, {"WEIGHTS_0", a_wgt}};
    const QJsonObject doc{
        {"asset", QJsonObject{{"version", "2.0"}, {"generator", "velmora gen_hand_rigs"}}},
        {"scene", 0},
        {"scenes", QJsonArray{QJsonObject{{"nodes", roots}}}},
        {"nodes", nodes},
        {"skins", QJsonArray{QJsonObject{{"name", "HandSkin"}, {"joints", joints}, {"skeleton", rig.joints.front()},
                                         {"inverseBindMatrices", a_ibm}}}},
        {"materials", QJsonArray{QJsonObject{{"name", "HandSkinMaterial"},
                                             {"pbrMetallicRoughness",
                                              QJsonObject{{"baseColorFactor", QJsonArray{0.91, 0.79, 0.70, 1.0}},
                                                          {"metallicFactor", 0.0},
                                                          {"roughnessFactor", 0.5}}}}}},
        {"meshes", QJsonArray{QJsonObject{
                       {"name", mesh_name},
                       {"primitives", QJsonArray{QJsonObject{
                                          {"attributes", attributes}, {"indices", a_idx}, {"material", 0}}}}}}},
        {"buffers", QJsonArray{QJsonObject{
                        {"byteLength", qint64(p.data.size())},
                        {"uri", QString::fromLatin1("data:application/octet-stream;base64," + p.data.toBase64())}}}},
        {"bufferViews", p.views},
        {"accessors", p.accessors},
    };
    return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

}  // namespace handrig
