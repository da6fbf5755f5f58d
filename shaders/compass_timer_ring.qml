import QtQuick
import QtQuick3D
// The compass's two-stage turn timer: the base arc outside, the reserve arc
// inside, each centred on the plane's local +z side and spanning its
// fraction of the full turn; nothing while active_mask is 0; cinnabar when
// urgent.
CustomMaterial {
    property real base_frac: 1.0
    property real reserve_frac: 1.0
    property real active_mask: 0.0
    property real urgent_flag: 0.0
    shadingMode: CustomMaterial.Unshaded
    sourceBlend: CustomMaterial.SrcAlpha
    destinationBlend: CustomMaterial.OneMinusSrcAlpha
    depthDrawMode: Material.NeverDepthDraw
    vertexShader: "table_uv.vert"
    fragmentShader: "compass_timer_ring.frag"
}
