#pragma once
// A rigged hand as read from a glTF file: every node with its name, parent
// and rest transform, the skin's joints (node indices, in the file's order)
// with their inverse bind matrices, and one skinned triangle mesh. Qt Core
// and Gui only, so tools and tests use it without a window.
#include <QMatrix4x4>
#include <QQuaternion>
#include <QString>
#include <QVector2D>
#include <QVector3D>
#include <QVector4D>

#include <array>
#include <vector>

struct RigNode {
    QString name;
    int parent = -1;
    QVector3D translation;
    QQuaternion rotation;
    QVector3D scale = QVector3D(1, 1, 1);

    QMatrix4x4 local_matrix() const;
};

struct RigVertex {
    QVector3D position;
    QVector3D normal;
    QVector2D uv0;
    QVector2D uv1;
    std::array<int, 4> joints{};
    QVector4D weights;
};

struct HandRig {
    std::vector<RigNode> nodes;
    std::vector<int> joints;                 // node index of each skin joint
    std::vector<QMatrix4x4> inverse_binds;   // one per joint
    std::vector<RigVertex> vertices;
    std::vector<quint32> indices;            // triangles
    int mesh_node = -1;

    int find(const QString& name) const;
    // Index in `joints` of the node of that name, -1 when it is no joint.
    int joint_of(const QString& name) const;
    // Rig-space transform of every node; rotations may replace the rest
    // rotation of some nodes (node index -> rotation), as a pose does.
    std::vector<QMatrix4x4> global_matrices(const std::vector<std::pair<int, QQuaternion>>& rotations = {}) const;
    int triangle_count() const { return int(indices.size() / 3); }
};
