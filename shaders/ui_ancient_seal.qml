import QtQuick
// A seal impression worn by age: its edges eaten away and its ink broken
// by small pores, both from value noise over the picture.
ShaderEffect {
    property variant source
    property real erosion_strength: 0.88
    property real pore_strength: 0.56
    fragmentShader: "ui_ancient_seal.frag.qsb"
}
