import QtQuick
// The gold aura of a ready hand: a soft ring around the portrait, breathing
// and with slow rays, in ring_color.
ShaderEffect {
    property real is_tenpai_aura: 1
    property color ring_color: "#e8d4a2"
    property real time: 0
    fragmentShader: "gold_aura_ring.frag.qsb"
}
