import QtQuick
// A picture multiplied by one colour (alpha included): Image has no
// modulate of its own.
ShaderEffect {
    property variant source
    property color tint: "white"
    fragmentShader: "ui_image_tint.frag.qsb"
}
