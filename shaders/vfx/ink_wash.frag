#version 440
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float spread;
    vec4 ink_color;
    float aspect;
    vec4 edge_tint;
};

float hash(vec2 p) {
    p = fract(p * vec2(123.34, 456.21));
    p += dot(p, p + 45.32);
    return fract(p.x * p.y);
}

float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), u.x),
               mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), u.x), u.y);
}

float fbm(vec2 p) {
    float v = 0.0;
    float a = 0.5;
    for (int i = 0; i < 4; ++i) {
        v += a * noise(p);
        p *= 2.03;
        a *= 0.5;
    }
    return v;
}

void main() {
    vec2 uv = qt_TexCoord0;
    // Ink blooms from the centre outward with ragged, fibrous edges; the
    // farthest corner plus the widest edge noise stays below 1.1, so a
    // spread of 1.45 leaves no gap and a spread of 0 draws nothing.
    vec2 q = (uv - 0.5) * vec2(aspect, 1.0) / max(aspect, 1.0);
    float d = length(q) * 1.41421;
    float n = fbm(uv * vec2(aspect, 1.0) * 5.0);
    float front = spread - (d * 0.72 + n * 0.38);
    float a = smoothstep(0.0, 0.14, front) * step(0.0001, spread);
    // darker pools where the ink gathers
    float pool = 0.85 + 0.15 * fbm(uv * 11.0 + 3.7);
    // The front's fringe, tinted by edge_tint (alpha 0, the default, keeps
    // the plain ink of the route transition).
    float fringe = smoothstep(0.0, 0.07, front) * (1.0 - smoothstep(0.07, 0.2, front)) * edge_tint.a;
    vec3 rgb = mix(ink_color.rgb * pool, edge_tint.rgb, fringe);
    a *= ink_color.a * qt_Opacity;
    fragColor = vec4(rgb * a, a);
}
