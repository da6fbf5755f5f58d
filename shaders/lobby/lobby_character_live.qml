import QtQuick
// The host's cut-out with a rim of light along its edge, a faint living
// shimmer and a brightening pulse when tapped.
ShaderEffect {
    property variant source
    property bool is_cutout: true
    property real rim_strength: 0.34
    property real motion_strength: 1
    property real tap_bounce: 0
    property real time: 0
    property size texel: Qt.size(0.002, 0.0013)
    fragmentShader: "lobby_character_live.frag.qsb"
}
