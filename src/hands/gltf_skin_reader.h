#pragma once
// Reads a rigged hand from a glTF 2.0 file (JSON with one embedded buffer),
// keeping every node's name. Strict, since a content pack may overlay the
// file: buffers must be embedded (no external URI), accessors and buffer
// views must lie inside their buffers, joint indices inside the joint list,
// vertex indices inside the vertex list, the node graph a forest (no node
// with two parents, no cycle). Any fault refuses the whole file.
//
// glTF conventions: quaternions are (x, y, z, w), matrices column-major.
#include <QByteArray>
#include <QString>

#include <optional>

#include "hand_rig.h"

class GltfSkinReader {
public:
    // The rig of a glTF document, or nothing with *error saying why.
    static std::optional<HandRig> parse(const QByteArray& gltf_json, QString* error = nullptr);
};
