import QtQuick
// Misty night background of the boot splash.
ShaderEffect {
    property real time_sec: 0
    property real progress_val: 0
    fragmentShader: "boot_bg_mist.frag.qsb"
}
