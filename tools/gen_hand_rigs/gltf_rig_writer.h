#pragma once
// Writes a HandRig as a glTF 2.0 document with one embedded buffer.
#include <QByteArray>

#include "hand_rig.h"

namespace handrig {

QByteArray write_gltf(const HandRig& rig, const QString& mesh_name);

}  // namespace handrig
