import QtQuick
// A wheel of sun rays turning slowly behind the title, rings of light
// flowing outward from its hub.
ShaderEffect {
    property color gold_color: "#E8D4A2"
    property color accent_color: "#A82824"
    property real intensity: 0.92
    property real speed: 0.72
    property real time: 0
    property real aspect: width > 0 && height > 0 ? width / height : 1.0
    vertexShader: "sun_wheel_flow.vert.qsb"
    fragmentShader: "sun_wheel_flow.frag.qsb"
}
