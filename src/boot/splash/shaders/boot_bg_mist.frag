#version 440
// Deep indigo night with slow drifting mist that brightens a little as the
// boot progresses.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float time_sec;
    float progress_val;
};

float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), u.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), u.x), u.y);
}
float fbm(vec2 p) {
    float v = 0.0, a = 0.5;
    for (int k = 0; k < 4; ++k) { v += a * noise(p); p *= 2.03; a *= 0.5; }
    return v;
}

void main() {
    vec2 uv = qt_TexCoord0;
    vec3 base = vec3(0.025, 0.036, 0.062);
    float t = time_sec * 0.035;
    float mist = fbm(vec2(uv.x * 3.0 + t, uv.y * 2.2 - t * 0.6));
    mist = smoothstep(0.35, 0.95, mist) * (0.35 + 0.65 * uv.y);
    vec3 mist_col = vec3(0.13, 0.17, 0.26) * (0.8 + 0.4 * clamp(progress_val, 0.0, 1.0));
    float vignette = smoothstep(1.15, 0.25, length(uv - vec2(0.5, 0.55)));
    vec3 warm = vec3(0.18, 0.11, 0.05) * smoothstep(0.55, 0.0, length(uv - vec2(0.5, 0.45))) * 0.5;
    vec3 col = (base + mist_col * mist * 0.55 + warm) * (0.55 + 0.45 * vignette);
    fragColor = vec4(col, 1.0) * qt_Opacity;
}
