import QtQuick
import QtQuick3D
// The table's finish, on the scene in linear light (tone mapping is off in
// the environment): exposure, a bright-pass above the glow threshold blurred
// at a quarter of the size, ACES filmic, sRGB, and the glow laid over with
// soft-light blending.
Effect {
    property real exposure: 1.11
    property real glow_threshold: 1.18
    property real glow_intensity: 0.3
    property real glow_bloom: 0.14
    // declares the sampler the last pass reads the blurred glow through
    property TextureInput glowTex: TextureInput {}

    Shader { id: brightFrag; stage: Shader.Fragment; shader: "table_post_bright.frag" }
    Shader { id: blurXFrag; stage: Shader.Fragment; shader: "table_post_blur_x.frag" }
    Shader { id: blurYFrag; stage: Shader.Fragment; shader: "table_post_blur_y.frag" }
    Shader { id: finishFrag; stage: Shader.Fragment; shader: "table_post_finish.frag" }

    Buffer {
        id: glowA
        name: "glowA"
        format: Buffer.RGBA16F
        textureFilterOperation: Buffer.Linear
        textureCoordOperation: Buffer.ClampToEdge
        sizeMultiplier: 0.25
    }
    Buffer {
        id: glowB
        name: "glowB"
        format: Buffer.RGBA16F
        textureFilterOperation: Buffer.Linear
        textureCoordOperation: Buffer.ClampToEdge
        sizeMultiplier: 0.25
    }

    passes: [
        Pass {
            shaders: [brightFrag]
            output: glowA
        },
        Pass {
            shaders: [blurXFrag]
            commands: [BufferInput { buffer: glowA }]
            output: glowB
        },
        Pass {
            shaders: [blurYFrag]
            commands: [BufferInput { buffer: glowB }]
            output: glowA
        },
        Pass {
            shaders: [finishFrag]
            commands: [BufferInput { buffer: glowA; sampler: "glowTex" }]
        }
    ]
}
