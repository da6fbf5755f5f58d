import QtQuick
import QtQuick3D
// A glowing surface without lighting: its colour (sRGB, alpha) plus its
// emission (sRGB, times energy), added onto what lies behind (SrcAlpha,
// One) unless the owner switches the destination back to alpha blending.
// Both faces draw. v_fade fades the top of the surface (uv v toward 1),
// edge_soft its silhouette.
CustomMaterial {
    property vector4d glow_color: Qt.vector4d(1, 1, 1, 1)
    property vector3d emission: Qt.vector3d(0, 0, 0)
    property real emission_energy: 1.0
    property real v_fade: 0.0
    property real edge_soft: 0.0
    shadingMode: CustomMaterial.Unshaded
    sourceBlend: CustomMaterial.SrcAlpha
    destinationBlend: CustomMaterial.One
    cullMode: Material.NoCulling
    depthDrawMode: Material.NeverDepthDraw
    vertexShader: "table_glow.vert"
    fragmentShader: "table_glow.frag"
}
