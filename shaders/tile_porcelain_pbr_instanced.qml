import QtQuick
import QtQuick3D
// The porcelain face of instanced tiles (rivers, walls): as
// tile_porcelain_pbr.qml, but with use_instance_custom the atlas index, gold
// flag, highlight and wall shade come from each instance's custom data.
CustomMaterial {
    property TextureInput atlas_albedo: TextureInput {}
    property TextureInput atlas_normal: TextureInput {}
    property TextureInput atlas_roughness: TextureInput {}
    property real has_atlas: 0
    property bool use_instance_custom: false
    property real tile_index: 0
    property real is_gold: 0
    property color highlight_color: "#ffd25e"
    property real highlight_amount: 0
    property real hand_rack_mode: 0
    shadingMode: CustomMaterial.Shaded
    vertexShader: "tile_porcelain_pbr_instanced.vert"
    fragmentShader: "tile_porcelain_pbr.frag"
}
