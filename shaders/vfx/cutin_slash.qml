import QtQuick
// A slanted brush band that sweeps in from the left; gold lines on its rims.
ShaderEffect {
    property color primary_color: Qt.rgba(0.36, 0.06, 0.08, 0.9)
    property color secondary_color: Qt.rgba(0.035, 0.045, 0.072, 0.94)
    property color gold_rim: "#E8D4A2"
    property real slant: 0.065
    property real reveal: 0
    property real rim_line_strength: 1.0
    property real center_window: 0
    property real aspect: width > 0 && height > 0 ? width / height : 1.0
    fragmentShader: "cutin_slash.frag.qsb"
}
