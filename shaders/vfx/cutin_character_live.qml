import QtQuick
// A cut-in figure (`source`) with a coloured rim light, a colour grade and
// a gentle sway of its loose parts on `time`.
ShaderEffect {
    property variant source
    property color rim_color: Qt.rgba(1.0, 0.84, 0.48, 1)
    property vector4d grade_tint: Qt.vector4d(1.04, 0.98, 0.88, 1)
    property real rim_strength: 0.85
    property real wind_strength: 1
    property real time: 0
    property size texel: Qt.size(width > 0 ? 1.0 / width : 0.002, height > 0 ? 1.0 / height : 0.002)
    fragmentShader: "cutin_character_live.frag.qsb"
}
