/*
 * Checks the three generated hand rigs, male, female and glove, without drawing anything. Three of
 * the tests loop over one table that pairs each file key with its generator kind and mount scale.
 * The structure and pose tests parse the embedded files through a shared helper, while the
 * generator test builds each rig afresh and compares bytes. The refusal test takes the male file
 * as JSON, breaks one thing at a time and expects the reader to reject each result with a reason.
 */
#include <QtTest>

#include "gltf_rig_writer.h"
#include "gltf_skin_reader.h"
#include "hand_avatar_3d.h"
#include "hand_kinematics.h"
#include "hand_rig_builder.h"
#include "resource_locator.h"

// The generated rigged hands as files: names, chains, skin data and size;
// that the written files are what the generator makes, every time; that the
// reader refuses broken files; and where the poses put the fingertips.
class TestHandRigs : public QObject {
    Q_OBJECT

    struct RigCase {
        const char* key;
        handrig::Kind kind;
        QVector3D mount_scale;
    };
    static std::vector<RigCase> rigs() {
        return {{"male", handrig::Kind::Male, HandAvatar3D::MOUNT_SCALE_MALE},
                {"female", handrig::Kind::Female, HandAvatar3D::MOUNT_SCALE_FEMALE},
                {"glove", handrig::Kind::Glove, HandAvatar3D::MOUNT_SCALE_MALE}};
    }
    // Stops the whole test program with qFatal when the file is missing or does not parse, so
    // callers can use the rig unchecked. QVERIFY would not fit here, since on failure it returns
    // without a value.
    static HandRig read_embedded(const QString& key) {
        bool ok = false;
        const QByteArray bytes = ResourceLocator::read_file(HandAvatar3D::GLTF_PATHS[key], &ok);
        if (!ok) qFatal("the rig file %s is not embedded", qPrintable(key));
        QString why;
        auto rig = GltfSkinReader::parse(bytes, &why);
        if (!rig) qFatal("the rig file %s does not read: %s", qPrintable(key), qPrintable(why));
        return *rig;
    }

private slots:
    void files_carry_named_chains_and_sound_skins() {
        for (const RigCase& c : rigs()) {
            const HandRig rig = read_embedded(c.key);
            QVERIFY2(rig.triangle_count() <= 2500, c.key);
            QVERIFY2(rig.triangle_count() > 600, c.key);
            QCOMPARE(rig.joints.size(), size_t(15));  // our root and the fourteen finger bones
            // joints holds node indices, and the root must come first; the finger chains below are
            // all walked from this node.
            const int root = rig.joints.front();
            QCOMPARE(rig.nodes[size_t(root)].parent, -1);
            for (const QString& finger : HandAvatar3D::FINGER_NAMES) {
                const QStringList bones = HandAvatar3D::FINGER_BONES[finger];
                int parent = root;
                for (const QString& b : bones) {
                    const int n = rig.find(b);
                    QVERIFY2(n >= 0, qPrintable(b));
                    // find searches the nodes, joint_of the skin's joints: a bone can exist as a
                    // node and still be missing from the skin.
                    QVERIFY2(rig.joint_of(b) >= 0, qPrintable(b));
                    QCOMPARE(rig.nodes[size_t(n)].parent, parent);
                    // Stepping down makes each bone a direct child of the one before it. After the
                    // loop parent is the finger's last bone, which the tip count then uses.
                    parent = n;
                }
                // a tip node past the last bone, not a joint
                int tips = 0;
                for (const RigNode& nd : rig.nodes) tips += nd.parent == parent && nd.name.endsWith("_Tip_R");
                QCOMPARE(tips, 1);
            }
            // weights sum to 1; inverse bind x bind = identity
            for (const RigVertex& v : rig.vertices) {
                const float sum = v.weights[0] + v.weights[1] + v.weights[2] + v.weights[3];
                QVERIFY2(std::abs(sum - 1.0f) < 1e-4f, c.key);
            }
            const auto g = rig.global_matrices();
            for (size_t j = 0; j < rig.joints.size(); ++j) {
                // inverse_binds runs parallel to joints, while the global matrices are indexed by
                // node, so joint j reaches its bind matrix through joints[j]. If the product were
                // not the identity, the skin would be distorted before any pose is applied.
                const QMatrix4x4 m = rig.inverse_binds[j] * g[size_t(rig.joints[j])];
                for (int k = 0; k < 16; ++k)
                    QVERIFY(std::abs(m.constData()[k] - QMatrix4x4().constData()[k]) < 1e-4f);
            }
        }
    }

    void generator_writes_the_same_bytes_every_run() {
        for (const RigCase& c : rigs()) {
            const QString stem = handrig::file_name(c.kind).section('.', 0, 0);
            const QByteArray a = handrig::write_gltf(handrig::build_rig(c.kind), stem);
            const QByteArray b = handrig::write_gltf(handrig::build_rig(c.kind), stem);
            QCOMPARE(a, b);
            // The embedded file must match byte for byte, so a change to the generator's output
            // fails here until the embedded file is written anew.
            QCOMPARE(ResourceLocator::read_file(HandAvatar3D::GLTF_PATHS[c.key]), a);
        }
    }

    void broken_files_are_refused() {
        const QByteArray good = ResourceLocator::read_file(HandAvatar3D::GLTF_PATHS["male"]);
        const QJsonObject doc = QJsonDocument::fromJson(good).object();
        // Proves the unedited file parses, so the refusals below come from the edits.
        QVERIFY(GltfSkinReader::parse(good));
        // Each call edits its own copy of doc, so faults do not pile up from case to case.
        const auto edit = [&](const std::function<void(QJsonObject&)>& f) {
            QJsonObject d = doc;
            f(d);
            return QJsonDocument(d).toJson();
        };
        // toArray and toObject return copies, so the changed object has to be put back into the
        // array and the array back into the document; without both steps the edit would be lost.
        const auto set_in = [](QJsonObject& d, const char* list, int index, const char* key, const QJsonValue& v) {
            QJsonArray a = d[list].toArray();
            QJsonObject o = a[index].toObject();
            o[key] = v;
            a[index] = o;
            d[list] = a;
        };
        const int mesh_node = [&] {
            const QJsonArray n = doc["nodes"].toArray();
            for (int i = 0; i < n.size(); ++i)
                if (n[i].toObject().contains("mesh")) return i;
            return -1;
        }();
        struct Case {
            const char* what;
            QByteArray bytes;
        };
        const QString uri = doc["buffers"].toArray()[0].toObject()["uri"].toString();
        const std::vector<Case> cases = {
            {"buffer cut short", edit([&](QJsonObject& d) {
                 set_in(d, "buffers", 0, "uri", uri.left(uri.size() / 2));
             })},
            {"accessor past its view", edit([&](QJsonObject& d) { set_in(d, "accessors", 0, "count", 1000000); })},
            {"accessor on a missing view", edit([&](QJsonObject& d) { set_in(d, "accessors", 1, "bufferView", 99); })},
            {"view past its buffer", edit([&](QJsonObject& d) { set_in(d, "bufferViews", 0, "byteOffset", 1 << 24); })},
            {"joint index beyond the joints", edit([&](QJsonObject& d) {
                 // The vertex data and inverse binds stay as they were, so data for fifteen joints
                 // now meets a list of fourteen.
                 QJsonArray j = d["skins"].toArray()[0].toObject()["joints"].toArray();
                 j.removeLast();
                 QJsonArray skins = d["skins"].toArray();
                 QJsonObject s = skins[0].toObject();
                 s["joints"] = j;
                 skins[0] = s;
                 d["skins"] = skins;
             })},
            {"skin joint out of range", edit([&](QJsonObject& d) {
                 QJsonArray skins = d["skins"].toArray();
                 QJsonObject s = skins[0].toObject();
                 QJsonArray j = s["joints"].toArray();
                 j[3] = 500;
                 s["joints"] = j;
                 skins[0] = s;
                 d["skins"] = skins;
             })},
            {"cyclic parents", edit([&](QJsonObject& d) {
                 // the root becomes a child of one of its own descendants
                 QJsonArray n = d["nodes"].toArray();
                 QJsonObject tip = n[3].toObject();
                 tip["children"] = QJsonArray{0};
                 n[3] = tip;
                 d["nodes"] = n;
             })},
            {"a node with two parents", edit([&](QJsonObject& d) {
                 QJsonArray n = d["nodes"].toArray();
                 // Node 2 also stays in the child list it already had, which gives it a second
                 // parent.
                 QJsonObject o = n[mesh_node].toObject();
                 o["children"] = QJsonArray{2};
                 n[mesh_node] = o;
                 d["nodes"] = n;
             })},
            {"external buffer", edit([&](QJsonObject& d) { set_in(d, "buffers", 0, "uri", "hand.bin"); })},
            {"remote buffer", edit([&](QJsonObject& d) { set_in(d, "buffers", 0, "uri", "https://example.org/h.bin"); })},
            {"not JSON", good.left(good.size() / 3)},
        };
        for (const Case& c : cases) {
            QString why;
            QVERIFY2(!GltfSkinReader::parse(c.bytes, &why), c.what);
            QVERIFY2(!why.isEmpty(), c.what);
        }
    }

    void poses_bring_the_fingertips_to_the_markers() {
        // Both points are in the wrist's frame, the one node_in_wrist answers in, and lie about
        // 0.19 apart. The relaxed index tip must come within 0.12 of the marker; thumb and index
        // in clamp_discard get a looser 0.3 around the socket.
        const QVector3D marker(-0.08f, -0.08f, -1.56f), socket(-0.18f, -0.24f, -1.52f);
        for (const RigCase& c : rigs()) {
            const HandRig rig = read_embedded(c.key);
            using hand_kinematics::node_in_wrist;
            const QVector3D relaxed = node_in_wrist(rig, "relaxed", "Index_Tip_R", c.mount_scale);
            const QVector3D thumb = node_in_wrist(rig, "clamp_discard", "Thumb_Tip_R", c.mount_scale);
            const QVector3D index = node_in_wrist(rig, "clamp_discard", "Index_Tip_R", c.mount_scale);
            // Printed before the checks, so a failing rig still reports all three distances.
            qInfo("%s: relaxed index tip %.3f from the marker; holding, thumb %.3f and index %.3f from the socket",
                  c.key, (relaxed - marker).length(), (thumb - socket).length(), (index - socket).length());
            QVERIFY2((relaxed - marker).length() < 0.12f, c.key);
            QVERIFY2((thumb - socket).length() < 0.3f, c.key);
            QVERIFY2((index - socket).length() < 0.3f, c.key);
            // palm down: the back of the hand (+x of the bones) faces up
            const auto g = hand_kinematics::posed(rig, "relaxed");
            const QMatrix4x4 m = hand_kinematics::mount(c.mount_scale) * g[size_t(rig.find("Middle_Proximal_R"))];
            // mapVector leaves out translation, and normalizing takes out the mount scale's effect
            // on length. A y above 0.8 means the back of the hand tilts less than about 37 degrees
            // from straight up.
            QVERIFY2(m.mapVector(QVector3D(1, 0, 0)).normalized().y() > 0.8f, c.key);
            // thumb toward -x of the avatar
            QVERIFY2(node_in_wrist(rig, "relaxed", "Thumb_Tip_R", c.mount_scale).x() <
                         node_in_wrist(rig, "relaxed", "Little_Tip_R", c.mount_scale).x() - 0.3f,
                     c.key);
        }
    }
};

QTEST_GUILESS_MAIN(TestHandRigs)
#include "test_hand_rigs.moc"
