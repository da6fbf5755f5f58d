import QtQuick
// One ember: the glow texture tinted and added onto what lies below.
ShaderEffect {
    property variant source
    property color tint: Qt.rgba(1.0, 0.85, 0.42, 1.0)
    property real strength: 0.4
    fragmentShader: "boot_ember.frag.qsb"
}
