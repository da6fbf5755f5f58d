#version 440
// The burned-in art's ember light before its flicker: the flame's core
// colour along the art's rims (the same taps as black_gold_flame_burned),
// drawn once into a texture for black_gold_flame_baked.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float progress;
    float flame_intensity;
    vec4 flame_core_color;
    vec4 flame_edge_color;
    vec4 dark_ink_color;
    float time;
};
layout(binding = 1) uniform sampler2D source;

void main() {
    vec2 uv = qt_TexCoord0;
    vec4 art = texture(source, uv);
    vec2 px = vec2(0.004, 0.007);
    float around = texture(source, uv + vec2(px.x, 0)).a + texture(source, uv - vec2(px.x, 0)).a +
                   texture(source, uv + vec2(0, px.y)).a + texture(source, uv - vec2(0, px.y)).a;
    float rim = clamp(abs(around * 0.25 - art.a) * 3.0, 0.0, 1.0);
    fragColor = vec4(flame_core_color.rgb * rim * flame_intensity * art.a, 1.0);
}
