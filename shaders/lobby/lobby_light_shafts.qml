import QtQuick
// Slow beams of moonlight slanting down from the upper left.
ShaderEffect {
    property real motion_strength: 1
    property real time: 0
    fragmentShader: "lobby_light_shafts.frag.qsb"
}
