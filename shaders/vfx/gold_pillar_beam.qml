import QtQuick
import QtQuick3D
// A pillar of light rising from a gold tile: brightest along its middle
// and at its foot, fading up and to the sides. Added to what lies behind.
CustomMaterial {
    property vector4d beam_color: Qt.vector4d(1.0, 0.84, 0.34, 1.0)
    property real intensity: 1.25
    shadingMode: CustomMaterial.Unshaded
    sourceBlend: CustomMaterial.SrcAlpha
    destinationBlend: CustomMaterial.One
    cullMode: Material.NoCulling
    depthDrawMode: Material.NeverDepthDraw
    vertexShader: "gold_pillar_beam.vert"
    fragmentShader: "gold_pillar_beam.frag"
}
