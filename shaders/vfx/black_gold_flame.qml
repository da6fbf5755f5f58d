import QtQuick
// Calligraphy art burned in from the left by a black-gold flame: ahead of
// the front nothing, at the front a flame from the edge colour to the core
// colour, behind it the art itself with embers flickering along its rims.
ShaderEffect {
    property variant source
    property real progress: 0
    property real flame_intensity: 1.15
    property color flame_core_color: Qt.rgba(1.0, 0.88, 0.42, 1)
    property color flame_edge_color: Qt.rgba(0.9, 0.34, 0.08, 1)
    property color dark_ink_color: Qt.rgba(0.03, 0.02, 0.05, 1)
    property real time: 0
    // Burned in and drawn once: the ember light's picture, and where the
    // item's coordinates fall on both pictures (scale xy, offset zw).
    property variant rim_source
    property vector4d baked_map: Qt.vector4d(1, 1, 0, 0)
    fragmentShader: "black_gold_flame.frag.qsb"
}
