import QtQuick
import QtQuick3D
// The ink sea: a plane whose vertices roll in slow crossing swells; dark
// ink with pale crests. `opacity` fades the whole sea.
CustomMaterial {
    property real opacity: 0
    property real time: 0
    property vector3d ink_color: Qt.vector3d(0.01, 0.03, 0.05)
    property vector3d crest_color: Qt.vector3d(0.35, 0.85, 0.75)
    shadingMode: CustomMaterial.Unshaded
    sourceBlend: CustomMaterial.SrcAlpha
    destinationBlend: CustomMaterial.OneMinusSrcAlpha
    cullMode: Material.NoCulling
    vertexShader: "ink_wave.vert"
    fragmentShader: "ink_wave.frag"
}
