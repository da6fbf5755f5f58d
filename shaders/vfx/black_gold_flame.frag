#version 440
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
float fbm(vec2 p) {
    float v = 0.0, a = 0.5;
    for (int i = 0; i < 4; ++i) { v += a * noise(p); p *= 2.03; a *= 0.5; }
    return v;
}

void main() {
    vec2 uv = qt_TexCoord0;
    vec4 art = texture(source, uv);
    // The art's rim: where its coverage changes over a few texels.
    vec2 px = vec2(0.004, 0.007);
    float around = texture(source, uv + vec2(px.x, 0)).a + texture(source, uv - vec2(px.x, 0)).a +
                   texture(source, uv + vec2(0, px.y)).a + texture(source, uv - vec2(0, px.y)).a;
    float rim = clamp(abs(around * 0.25 - art.a) * 3.0, 0.0, 1.0);

    // A ragged front sweeping left to right, licking upward. Once the art
    // is burned in only the slow embers along its rims are left to draw.
    vec3 rgb;
    float a;
    float ember = smoothstep(0.55, 0.9, noise(uv * vec2(10.0, 6.0) + vec2(time * 0.7, -time * 1.1)) * 0.65 +
                                             noise(uv * vec2(23.0, 13.0) - vec2(0.0, time * 1.7)) * 0.35);
    vec3 burned = art.rgb + flame_core_color.rgb * rim * (0.25 + 0.55 * ember) * flame_intensity * art.a;
    if (progress >= 1.0) {
        rgb = burned;
        a = art.a;
    } else {
        float lick = fbm(vec2(uv.y * 7.0, time * 2.2)) - 0.5;
        float front = progress * 1.35 - 0.2;
        float d = front - (uv.x + lick * 0.14 + (0.5 - uv.y) * 0.06);
        float shown = smoothstep(0.0, 0.05, d);
        float band = exp(-pow((d - 0.03) / 0.06, 2.0)) * (1.0 - smoothstep(0.97, 1.0, progress));
        // Flame colour: edge colour at the outside of the band, core inside.
        float heat = clamp(band * (0.6 + 0.8 * fbm(uv * vec2(18.0, 9.0) - vec2(0, time * 3.0))), 0.0, 1.0);
        vec3 flame = mix(flame_edge_color.rgb, flame_core_color.rgb, heat) * flame_intensity;
        // Ahead of the front, charred ink: only the very edge of the flame.
        rgb = mix(dark_ink_color.rgb * art.a, burned, shown);
        a = art.a * max(shown, band * 0.9);
        rgb += flame * art.a * band;
        // Sparks just beyond the strokes at the front.
        float spark = band * smoothstep(0.8, 0.95, noise(uv * 90.0 + time * 5.0)) * 0.8;
        rgb += flame_core_color.rgb * spark;
        a = max(a, spark * 0.7);
    }
    fragColor = vec4(rgb, a) * qt_Opacity;
}
