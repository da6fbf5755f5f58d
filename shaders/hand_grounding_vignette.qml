import QtQuick
import QtQuick3D
// The dark ground behind the player's tile rack: an unshaded, alpha-blended
// ellipse that is densest low in the middle and fades out toward the edges.
CustomMaterial {
    property real max_opacity: 0.64
    shadingMode: CustomMaterial.Unshaded
    sourceBlend: CustomMaterial.SrcAlpha
    destinationBlend: CustomMaterial.OneMinusSrcAlpha
    cullMode: Material.NoCulling
    vertexShader: "hand_grounding_vignette.vert"
    fragmentShader: "hand_grounding_vignette.frag"
}
