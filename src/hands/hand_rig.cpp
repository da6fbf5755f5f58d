/*
 * Looks up nodes and joints of a rig and turns its local transforms, posed or at rest, into
 * rig-space matrices.
 */
#include "hand_rig.h"

// Each call multiplies on the right, so a point is scaled first, then rotated, then moved.
QMatrix4x4 RigNode::local_matrix() const {
    QMatrix4x4 m;
    m.translate(translation);
    m.rotate(rotation);
    m.scale(scale);
    return m;
}

// With duplicate names the lowest index wins.
int HandRig::find(const QString& name) const {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name) return int(i);
    return -1;
}

int HandRig::joint_of(const QString& name) const {
    const int n = find(name);
    for (size_t j = 0; j < joints.size(); ++j)
        if (joints[j] == n) return int(j);
    return -1;
}

std::vector<QMatrix4x4> HandRig::global_matrices(const std::vector<std::pair<int, QQuaternion>>& rotations) const {
    // The reader refuses cycles, so every chain ends at a root; nodes are
    // resolved on demand, parents first.
    std::vector<QMatrix4x4> out(nodes.size());
    std::vector<char> done(nodes.size(), 0);
    std::vector<int> chain;
    for (size_t i = 0; i < nodes.size(); ++i) {
        chain.clear();
        // The walk stops at a finished ancestor, so no node is computed twice. If node 0 has
        // parent 2, the chain is 0, 2 and is resolved in reverse.
        for (int k = int(i); k >= 0 && !done[size_t(k)]; k = nodes[size_t(k)].parent) chain.push_back(k);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const RigNode& n = nodes[size_t(*it)];
            RigNode posed = n;
            // The given rotation replaces the rest rotation; for a repeated index the last entry
            // wins.
            for (const auto& [idx, q] : rotations)
                if (idx == *it) posed.rotation = q;
            out[size_t(*it)] = n.parent >= 0 ? out[size_t(n.parent)] * posed.local_matrix() : posed.local_matrix();
            done[size_t(*it)] = 1;
        }
    }
    return out;
}
