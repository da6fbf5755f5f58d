#version 440
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 tint;
};
layout(binding = 1) uniform sampler2D source;

void main() {
    // Texture and colour uniforms both arrive premultiplied, so a plain
    // product is the premultiplied result.
    fragColor = texture(source, qt_TexCoord0) * tint * qt_Opacity;
}
