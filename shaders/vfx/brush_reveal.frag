#version 440
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float progress;
    int preserve_art_color;
    vec4 ink_tint;
    vec4 edge_glow;
};
layout(binding = 1) uniform sampler2D source;

float hash(vec2 p) {
    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}

float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), f.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), f.x), f.y);
}

void main() {
    vec2 uv = qt_TexCoord0;
    vec4 art = texture(source, uv);
    // Fully drawn: the art alone (the stroke's noise costs a lot a pixel).
    if (progress >= 1.0) {
        vec3 c = preserve_art_color != 0 ? art.rgb : art.rgb * ink_tint.rgb;
        float a1 = art.a * (preserve_art_color != 0 ? 1.0 : ink_tint.a);
        fragColor = vec4(c, a1) * qt_Opacity;
        return;
    }
    // The stroke's front runs from the left edge to past the right one,
    // ragged like a dry brush; it is a band 0.12 wide.
    float front = progress * 1.3 - 0.15;
    float ragged = (noise(uv * vec2(6.0, 22.0)) - 0.5) * 0.16 + (uv.y - 0.5) * 0.08;
    float d = front - (uv.x + ragged);
    float shown = smoothstep(0.0, 0.12, d);
    float rim = (1.0 - smoothstep(0.0, 0.12, abs(d - 0.02))) * (1.0 - step(1.0, progress));
    vec3 rgb = preserve_art_color != 0 ? art.rgb : art.rgb * ink_tint.rgb;
    float a = art.a * (preserve_art_color != 0 ? 1.0 : ink_tint.a);
    rgb = rgb * shown + edge_glow.rgb * art.a * rim * 0.85;
    float alpha = a * max(shown, rim * 0.85);
    fragColor = vec4(rgb, alpha) * qt_Opacity;
}
