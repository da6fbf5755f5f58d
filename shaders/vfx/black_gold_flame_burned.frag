#version 440
// black_gold_flame once the art is burned in (progress 1): the art with
// embers flickering along its rims, without the flame front's work.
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

float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), f.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), f.x), f.y);
}

void main() {
    vec2 uv = qt_TexCoord0;
    vec4 art = texture(source, uv);
    vec2 px = vec2(0.004, 0.007);
    float around = texture(source, uv + vec2(px.x, 0)).a + texture(source, uv - vec2(px.x, 0)).a +
                   texture(source, uv + vec2(0, px.y)).a + texture(source, uv - vec2(0, px.y)).a;
    float rim = clamp(abs(around * 0.25 - art.a) * 3.0, 0.0, 1.0);
    float ember = smoothstep(0.55, 0.9, noise(uv * vec2(10.0, 6.0) + vec2(time * 0.7, -time * 1.1)) * 0.65 +
                                             noise(uv * vec2(23.0, 13.0) - vec2(0.0, time * 1.7)) * 0.35);
    vec3 rgb = art.rgb + flame_core_color.rgb * rim * (0.25 + 0.55 * ember) * flame_intensity * art.a;
    fragColor = vec4(rgb, art.a) * qt_Opacity;
}
