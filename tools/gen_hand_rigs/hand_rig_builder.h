#pragma once
// Builds the three right-hand rigs (male, female, glove) as HandRig records:
// a root bone at the wrist, the fourteen finger bones, a tip node at the end
// of each finger and one skinned mesh (forearm stub, palm, thenar, thumb,
// four fingers). Rig space is metres; the fingers point along -z, the back
// of the hand faces +x and the thumb lies toward +y. Each bone's +y runs
// along the bone, +x toward the back of the hand, so a positive turn about
// +z bends it toward the palm. Deterministic: the same kind always gives
// the same rig.
#include <QString>

#include "hand_rig.h"

namespace handrig {

enum class Kind { Male, Female, Glove };

HandRig build_rig(Kind kind);
QString file_name(Kind kind);  // "hand_male_r.gltf", ...

}  // namespace handrig
