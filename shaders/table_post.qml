import QtQuick
import QtQuick3D
// The table's finish, on the scene in linear light (tone mapping is off in
// the environment): ambient occlusion from the depth at half the size,
// exposure, a bright-pass above the glow threshold blurred at an eighth of
// the size, ACES filmic, sRGB, and the glow laid over with soft-light
// blending.
Effect {
    property real exposure: 1.11
    property real glow_threshold: 1.18
    property real glow_intensity: 0.3
    property real glow_bloom: 0.14
    // occlusion: on, its reach in scene units, its strength and softness
    // (0..1), and the camera it reads the depth of (near and far planes,
    // tangent of half the vertical field of view, the near plane's NDC
    // depth: -1 on OpenGL)
    property bool occlusion: false
    property real ao_distance: 0.82
    property real ao_strength: 0.62
    property real ao_softness: 0.3
    property real ao_bias: 0.12
    property real clip_near: 0.15
    property real clip_far: 85
    property real tan_half_fov: 0.30573  // tan(34° / 2)
    property real ndc_near: -1
    // declare the samplers the last pass reads the blurred glow and the
    // occlusion through
    property TextureInput glowTex: TextureInput {}
    property TextureInput aoTex: TextureInput {}

    Shader { id: occlusionFrag; stage: Shader.Fragment; shader: "table_post_occlusion.frag" }
    // put first in `passes` where the view has occlusion (Table3DScene::
    // set_post_occlusion); its depth pre-pass comes with it
    property Pass occlusionPass: Pass {
        shaders: [occlusionFrag]
        output: occlusionBuf
    }

    Shader { id: brightFrag; stage: Shader.Fragment; shader: "table_post_bright.frag" }
    Shader { id: blurFrag; stage: Shader.Fragment; shader: "table_post_blur.frag" }
    Shader { id: finishFrag; stage: Shader.Fragment; shader: "table_post_finish.frag" }

    Buffer {
        id: occlusionBuf
        name: "occlusionBuf"
        format: Buffer.R8
        textureFilterOperation: Buffer.Linear
        textureCoordOperation: Buffer.ClampToEdge
        sizeMultiplier: 0.5
    }
    Buffer {
        id: glowA
        name: "glowA"
        format: Buffer.RGBA16F
        textureFilterOperation: Buffer.Linear
        textureCoordOperation: Buffer.ClampToEdge
        sizeMultiplier: 0.125
    }
    Buffer {
        id: glowB
        name: "glowB"
        format: Buffer.RGBA16F
        textureFilterOperation: Buffer.Linear
        textureCoordOperation: Buffer.ClampToEdge
        sizeMultiplier: 0.125
    }

    passes: [
        Pass {
            shaders: [brightFrag]
            output: glowA
        },
        Pass {
            shaders: [blurFrag]
            commands: [BufferInput { buffer: glowA }]
            output: glowB
        },
        Pass {
            shaders: [finishFrag]
            commands: [
                BufferInput { buffer: glowB; sampler: "glowTex" },
                BufferInput { buffer: occlusionBuf; sampler: "aoTex" }
            ]
        }
    ]
}
