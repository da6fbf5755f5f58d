import QtQuick
import QtQuick3D
// Sleeve cloth: brocade woven from the trim colour into the primary, a gold
// band at the cuff, a silk sheen, and the dissolve toward the table's edge.
// Both fade by blending; the main sleeve writes its depth in a pre-pass, so
// its far side stays hidden; a sheer gauze (sheer_amount above 0.05) over it
// writes none, so the sleeve shows through.
CustomMaterial {
    property color primary_color: "#183d4d"
    property color trim_color: "#e4be64"
    property real sheer_amount: 0
    property real brocade_strength: 0.5
    property bool use_world_dissolve: true
    property real table_half_extent: 5.45
    property real dissolve_span: 1.65
    property real global_opacity: 1.0
    property real sheen_strength: 0.3
    property real roughness_val: 0.66
    property real sleeve_taper: 0.45
    shadingMode: CustomMaterial.Shaded
    sourceBlend: CustomMaterial.SrcAlpha
    destinationBlend: CustomMaterial.OneMinusSrcAlpha
    depthDrawMode: Material.OpaquePrePassDepthDraw
    cullMode: Material.NoCulling
    vertexShader: "hand_sleeve_dissolve.vert"
    fragmentShader: "hand_sleeve_dissolve.frag"
}
