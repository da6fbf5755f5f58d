import QtQuick
// A cinematic's background art, tinted, with the screen's radial vignette
// in front of it, in one pass: the same picture as the tinted art under a
// centre-outward gradient fade over the whole screen. The art fades with
// `art_opacity` (the vignette stays at full strength); the vignette is
// placed by the screen's size and the item's place on it (position, scale
// about `origin`).
ShaderEffect {
    property variant source
    property color tint: "white"
    property real art_opacity: 1
    property color vignette_color: Qt.rgba(0.03, 0.02, 0.05, 0.78)
    property real fade_start: 0.32
    property real fade_end: 1.26
    property point origin: Qt.point(0, 0)
    property size screen: Qt.size(1280, 720)
    property point item_pos: Qt.point(x, y)
    property real zoom: scale
    vertexShader: "cinematic_backdrop.vert.qsb"
    fragmentShader: "cinematic_backdrop.frag.qsb"
}
