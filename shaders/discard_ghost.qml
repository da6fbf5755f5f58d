import QtQuick
import QtQuick3D
// The discard ghost: a see-through ivory box that glows a little gold.
// Unshaded, so its emission is added here (an unlit PrincipledMaterial
// drops it).
CustomMaterial {
    property vector4d ghost_color: Qt.vector4d(0.95, 0.91, 0.78, 0.34)
    property vector3d emission: Qt.vector3d(0.0, 0.0, 0.0)
    shadingMode: CustomMaterial.Unshaded
    sourceBlend: CustomMaterial.SrcAlpha
    destinationBlend: CustomMaterial.OneMinusSrcAlpha
    fragmentShader: "discard_ghost.frag"
}
