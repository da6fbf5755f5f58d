#pragma once
// Forward kinematics of a rig under the avatar's mount, in the wrist
// joint's frame: what a pose puts where, without a scene.
#include <QMatrix4x4>
#include <QString>

#include "hand_avatar_3d.h"
#include "hand_rig.h"

namespace hand_kinematics {

// Rig-space matrices of every node with the preset's curls applied.
inline std::vector<QMatrix4x4> posed(const HandRig& rig, const QString& preset) {
    std::vector<std::pair<int, QQuaternion>> rot;
    const auto& pose = HandAvatar3D::POSE_LIBRARY[preset];
    for (const QString& finger : HandAvatar3D::FINGER_NAMES) {
        const QStringList bones = HandAvatar3D::FINGER_BONES[finger];
        const std::vector<double>& angles = pose[finger];
        for (int k = 0; k < bones.size() && k < int(angles.size()); ++k) {
            const int n = rig.find(bones[k]);
            if (n < 0) continue;
            rot.emplace_back(n, rig.nodes[size_t(n)].rotation *
                                    QQuaternion::fromAxisAndAngle(0, 0, 1, float(angles[size_t(k)])));
        }
    }
    return rig.global_matrices(rot);
}

// The mount's transform inside "WristJoint".
inline QMatrix4x4 mount(const QVector3D& scale) {
    QMatrix4x4 m;
    m.translate(0, 0, -0.12f);
    m.rotate(90, 0, 0, 1);
    m.scale(scale);
    return m;
}

inline QVector3D node_in_wrist(const HandRig& rig, const QString& preset, const QString& node,
                               const QVector3D& mount_scale) {
    const auto g = posed(rig, preset);
    return mount(mount_scale).map(g[size_t(rig.find(node))].map(QVector3D()));
}

}  // namespace hand_kinematics
