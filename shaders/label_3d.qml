import QtQuick
import QtQuick3D
// A text label's quad: the painted picture, unshaded and alpha-blended.
CustomMaterial {
    property TextureInput label_map: TextureInput {}
    shadingMode: CustomMaterial.Unshaded
    sourceBlend: CustomMaterial.SrcAlpha
    destinationBlend: CustomMaterial.OneMinusSrcAlpha
    vertexShader: "table_uv.vert"
    fragmentShader: "label_3d.frag"
}
