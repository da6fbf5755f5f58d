import QtQuick
import QtQuick3D
// A lit surface of the compass that glows: the turn wedge, the wind badges'
// discs and the astrolabe ring. Its emission energy is a number of its own,
// so the table's frame loop pulses it without touching the colour.
CustomMaterial {
    property color base_color: "white"
    property real metalness: 0.0
    property real roughness: 0.5
    property color emission_color: "black"
    property real emission_energy: 0.0
    shadingMode: CustomMaterial.Shaded
    fragmentShader: "compass_lacquer.frag"
}
