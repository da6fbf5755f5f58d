import QtQuick
import QtQuick3D
// The ron arrow's ribbon: only the stretch whose u lies within tail_len
// behind head_pos shows, core colour along the middle, ink at the edges,
// fading toward the tail. Both faces draw.
CustomMaterial {
    property color core_color: "#f5d061"
    property color ink_edge: "#b8392c"
    property real head_pos: 0.0
    property real tail_len: 0.45
    shadingMode: CustomMaterial.Unshaded
    sourceBlend: CustomMaterial.SrcAlpha
    destinationBlend: CustomMaterial.OneMinusSrcAlpha
    cullMode: Material.NoCulling
    depthDrawMode: Material.NeverDepthDraw
    vertexShader: "ink_ribbon.vert"
    fragmentShader: "ink_ribbon.frag"
}
