import QtQuick
// Slow beams of moonlight slanting down from the upper left, drawn over the
// backdrop picture (source) in one pass when there is one, alone otherwise.
ShaderEffect {
    property variant source
    property int has_source: 0
    property vector4d source_map: Qt.vector4d(1, 1, 0, 0)
    property vector4d beam_x: Qt.vector4d(0.06, 0.19, 0.33, 0.47)
    property real motion_strength: 1
    property real time: 0
    fragmentShader: "lobby_light_shafts.frag.qsb"
}
