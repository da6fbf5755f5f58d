import QtQuick
// Ink progress bar of the boot splash.
ShaderEffect {
    property real progress: 0
    property real time_sec: 0
    fragmentShader: "boot_ink_bar.frag.qsb"
}
