import QtQuick
// The route transition's ink: `spread` 0 shows nothing, 1.45 covers the
// whole rectangle; the item's opacity is the strength of the ink.
ShaderEffect {
    property real spread: 0.0
    property color ink_color: Qt.rgba(0.04, 0.055, 0.095, 1.0)
    // Colour of the ink's advancing fringe; transparent leaves it plain.
    property color edge_tint: "transparent"
    property real aspect: width > 0 && height > 0 ? width / height : 1.0
    fragmentShader: "ink_wash.frag.qsb"
}
