#pragma once
// The rigged hand models, read once per run: the parsed rig of a resource
// path (a missing file is not remembered, so a pack mounted later or a file
// that appears is found on the next request), and the skinned geometry of
// each rig, shared by the avatars of a window and forgotten when a
// SceneWindow goes.
#include <QString>

#include <memory>

#include "hand_rig.h"

class SceneGeometry;

class HandRigCache {
public:
    enum class Status { Ok, Missing, Broken };
    static std::shared_ptr<const HandRig> rig(const QString& resource_path, Status* status = nullptr);
    // The rig's skinned mesh; its bounds cover the hand from fully curled to
    // stretched back, so culling and the shadow map never cut a finger.
    static SceneGeometry* geometry(const QString& resource_path, const std::shared_ptr<const HandRig>& rig);
    static void forget_geometry();
    static void clear();
};
