import QtQuick
// A ring of light that runs out from `center` as `radius` grows.
ShaderEffect {
    property point center: Qt.point(0.5, 0.5)
    property real strength: 0.045
    property color ring_tint: "#E8D4A2"
    property real radius: 0
    property real aspect: width > 0 && height > 0 ? width / height : 1.0
    fragmentShader: "impact_shockwave.frag.qsb"
}
