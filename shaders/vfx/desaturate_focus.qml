import QtQuick
// The 3D table (its View3D as `source`) drained of colour and dimmed by
// `strength`; nothing shows while no source is set.
ShaderEffect {
    property variant source
    property real strength: 0
    // 1 when the source texture's rows run bottom up (OpenGL).
    property real flip_y: 0
    fragmentShader: "desaturate_focus.frag.qsb"
}
