import QtQuick
import QtQuick3D
// The table's baize: centre-to-edge colour, the lattice ornament in the
// accent colour with a framed border band, the twill's normal map, all
// multiplied by the lighting mood's tint.
CustomMaterial {
    property color center_color: "#123a6b"
    property color edge_color: "#0a2244"
    property color accent_color: "#d8b662"
    property TextureInput cloth_ornament: TextureInput {}
    property bool has_ornament: false
    property TextureInput weave_normal: TextureInput {}
    property bool has_weave_normal: false
    property real felt_aspect: 1.5
    property vector4d ceremony_tint: Qt.vector4d(1, 1, 1, 1)
    shadingMode: CustomMaterial.Shaded
    fragmentShader: "felt_baize.frag"
}
