import QtQuick
// Calligraphy art drawn in by a brush stroke sweeping across it.
ShaderEffect {
    property variant source
    property real progress: 0
    property bool preserve_art_color: true
    property color ink_tint: "white"
    property color edge_glow: "#E8D4A2"
    fragmentShader: "brush_reveal.frag.qsb"
}
