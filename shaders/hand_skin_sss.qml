import QtQuick
import QtQuick3D
// Skin of the rigged hand (surface mode 0), a velvet glove (1) or a half
// glove of obsidian leather that leaves the fingertips bare (2), with a
// subsurface blush and the dissolve toward the table's edge. Fades by a
// dithered discard, so the hand keeps writing depth and no finger shows
// through the palm. Writes no position: Qt's skinning applies.
CustomMaterial {
    property int surface_mode: 0
    property bool is_gltf_rig: true
    property color base_color: "#e8cab2"
    property color sss_blush_color: "#df826e"
    property color accent_color: "#e4be64"
    property real sss_strength: 0.5
    property real roughness_val: 0.48
    property bool use_world_dissolve: true
    property real table_half_extent: 6.95
    property real global_opacity: 1.0
    shadingMode: CustomMaterial.Shaded
    vertexShader: "hand_skin_sss.vert"
    fragmentShader: "hand_skin_sss.frag"
}
