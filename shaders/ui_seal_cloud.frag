#version 440
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float sheen_strength;
    float sheen_interval;
    float motion_strength;
    float hover_glow;
    float time;
};

float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), u.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), u.x), u.y);
}

void main() {
    vec2 uv = qt_TexCoord0;
    vec2 drift = vec2(time * 0.05, time * 0.02) * motion_strength;
    float cloud = noise(uv * 3.0 + drift) * 0.6 + noise(uv * 7.0 - drift * 1.7) * 0.4;
    cloud = smoothstep(0.45, 0.85, cloud) * 0.22;
    float t = mod(time, max(sheen_interval, 0.01)) * 0.44;
    float x = uv.x + (1.0 - uv.y) * 0.35;
    float band = smoothstep(0.15, 0.0, abs(x - (-0.35 + t * 1.7)));
    float glow = hover_glow * smoothstep(0.75, 0.0, length(uv - 0.5)) * 0.35;
    float a = clamp((cloud + band) * sheen_strength + glow, 0.0, 1.0) * qt_Opacity;
    vec3 c = mix(vec3(1.0, 0.86, 0.6), vec3(1.0, 0.95, 0.82), band);
    fragColor = vec4(c * a, a);
}
