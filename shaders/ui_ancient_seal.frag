#version 440
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float erosion_strength;
    float pore_strength;
};
layout(binding = 1) uniform sampler2D source;

float hash(vec2 p) { return fract(sin(dot(p, vec2(41.3, 289.1))) * 43758.5453); }
float noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), u.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), u.x), u.y);
}
float fbm(vec2 p) { return noise(p) * 0.55 + noise(p * 2.3 + 7.1) * 0.3 + noise(p * 5.1 + 3.7) * 0.15; }

void main() {
    vec2 uv = qt_TexCoord0;
    vec4 c = texture(source, uv);  // premultiplied
    // Erosion: near the rim (and near any edge of the ink) the noise decides
    // whether ink stayed on the paper.
    float rim = min(min(uv.x, 1.0 - uv.x), min(uv.y, 1.0 - uv.y));
    float wear = fbm(uv * 9.0);
    float edge_keep = smoothstep(0.0, 0.16, rim + (wear - 0.5) * 0.22 * erosion_strength);
    float keep = mix(1.0, edge_keep, erosion_strength);
    // Pores: small specks where the ink did not take.
    float pores = smoothstep(0.70, 0.86, noise(uv * 46.0) * 0.7 + noise(uv * 91.0) * 0.3);
    keep *= 1.0 - pores * pore_strength * 0.85;
    // A faint unevenness of the ink itself.
    float tone = 0.86 + 0.14 * fbm(uv * 14.0 + 2.0);
    fragColor = vec4(c.rgb * tone, c.a) * keep * qt_Opacity;
}
