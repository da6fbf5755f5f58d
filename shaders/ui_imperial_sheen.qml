import QtQuick
// A light sheen sweeping across a control every sheen_interval seconds.
ShaderEffect {
    property real sheen_strength: 0.42
    property real sheen_interval: 3.4
    property real sheen_speed: 0.44
    property real time: 0
    fragmentShader: "ui_imperial_sheen.frag.qsb"
}
