import QtQuick
import QtQuick3D
// A jade ring body or bead: glazed stone that glows through where it turns
// away from the eye (back light) with a soft rim.
CustomMaterial {
    property color jade_color: "#2a8c6c"
    property color back_color: "#000000"
    property real rim_strength: 0.35
    property real rim_tint: 0.55
    property real roughness_val: 0.18
    property real metalness_val: 0.12
    property real clearcoat_val: 0.85
    property real emission_energy: 0.0
    shadingMode: CustomMaterial.Shaded
    fragmentShader: "hand_jade_body.frag"
}
