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
    // The texture is premultiplied; so is what we write.
    vec4 c = texture(source, qt_TexCoord0);
    float a = tint.a * qt_Opacity;
    fragColor = vec4(c.rgb * tint.rgb * a, c.a * a);
}
