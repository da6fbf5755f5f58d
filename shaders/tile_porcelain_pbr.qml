import QtQuick
import QtQuick3D
// Porcelain face of a tile: the engraving of atlas cell tile_index on the
// face cap (face flag x = 1), glazed ivory elsewhere. Instanced tiles use
// tile_porcelain_pbr_instanced.qml, which reads the instance data.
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
    vertexShader: "tile_porcelain_pbr.vert"
    fragmentShader: "tile_porcelain_pbr.frag"
}
