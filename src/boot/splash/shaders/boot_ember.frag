#version 440
// Additive glow: premultiplied colour with zero alpha adds onto the frame
// under Qt Quick's (one, one minus source alpha) blending.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 tint;
    float strength;
};
layout(binding = 1) uniform sampler2D source;

void main() {
    vec4 tex = texture(source, qt_TexCoord0);
    // The sampled texture is premultiplied already.
    fragColor = vec4(tint.rgb * tex.rgb * strength * qt_Opacity, 0.0);
}
