import QtQuick
// Drifting cloud glow over a seal button, with a sheen and a hover glow.
ShaderEffect {
    property real sheen_strength: 0.38
    property real sheen_interval: 3.2
    property real motion_strength: 1
    property real hover_glow: 0
    property real time: 0
    fragmentShader: "ui_seal_cloud.frag.qsb"
}
