#version 440
// black_gold_flame_burned over pictures drawn once: `source` holds the art
// and `rim_source` its ember light, both on the screen's pixel grid
// (`baked_map` takes the item's coordinates onto them); only the embers'
// flicker is worked out per frame.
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
    vec4 baked_map;
};
layout(binding = 1) uniform sampler2D source;
layout(binding = 2) uniform sampler2D rim_source;

float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), f.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), f.x), f.y);
}

void main() {
    vec2 uv = qt_TexCoord0;
    vec2 st = uv * baked_map.xy + baked_map.zw;
    vec4 art = texture(source, st);
    vec3 rim = texture(rim_source, st).rgb;
    float ember = smoothstep(0.55, 0.9, noise(uv * vec2(10.0, 6.0) + vec2(time * 0.7, -time * 1.1)) * 0.65 +
                                             noise(uv * vec2(23.0, 13.0) - vec2(0.0, time * 1.7)) * 0.35);
    fragColor = vec4(art.rgb + rim * (0.25 + 0.55 * ember), art.a) * qt_Opacity;
}
