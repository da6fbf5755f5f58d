import QtQuick
// A full-rectangle tint that fades in along one direction.
ShaderEffect {
    property int direction: 0
    property color tint_color: Qt.rgba(0.055, 0.035, 0.085, 0.94)
    property real fade_start: 0.28
    property real fade_end: 0.92
    fragmentShader: "ui_gradient_fade.frag.qsb"
}
