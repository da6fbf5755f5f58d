import QtQuick
import QtQuick3D
// A hand effect's glow without lighting: colour plus emission times energy,
// added onto what lies behind (SrcAlpha, One) so it blooms; soft toward the
// silhouette.
CustomMaterial {
    property vector4d glow_color: Qt.vector4d(1, 1, 1, 1)
    property vector3d emission: Qt.vector3d(0, 0, 0)
    property real emission_energy: 1.0
    shadingMode: CustomMaterial.Unshaded
    sourceBlend: CustomMaterial.SrcAlpha
    destinationBlend: CustomMaterial.One
    cullMode: Material.NoCulling
    depthDrawMode: Material.NeverDepthDraw
    vertexShader: "hand_glow.vert"
    fragmentShader: "hand_glow.frag"
}
