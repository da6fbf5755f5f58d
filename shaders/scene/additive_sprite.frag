#version 440
// Additive light: premultiplied colour with alpha 0, so the scene graph's
// premultiplied blending (one, one minus source alpha) adds it to what lies
// below and never darkens it.
layout(location = 0) in vec2 v_uv;
layout(location = 1) in vec4 v_color;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
};
layout(binding = 1) uniform sampler2D sprite;
void main() {
    vec4 t = texture(sprite, v_uv);  // premultiplied
    fragColor = vec4(t.rgb * v_color.rgb * (v_color.a * qt_Opacity), 0.0);
}
