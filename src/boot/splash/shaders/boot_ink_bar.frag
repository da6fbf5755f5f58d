#version 440
// The ink bar: a dark strip filled from the left with gold ink whose edge
// bleeds softly and shimmers.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float progress;
    float time_sec;
};

float hash(vec2 p) { return fract(sin(dot(p, vec2(41.3, 289.1))) * 15731.743); }

void main() {
    vec2 uv = qt_TexCoord0;
    vec3 strip = vec3(0.12, 0.14, 0.2);
    float p = clamp(progress, 0.0, 1.0);
    float edge = p + (sin(uv.y * 18.0 + time_sec * 3.0) * 0.004) + (hash(vec2(floor(uv.y * 14.0), 1.0)) - 0.5) * 0.006;
    float fill = smoothstep(edge + 0.004, edge - 0.004, uv.x) * step(0.0005, p);
    vec3 ink = mix(vec3(0.72, 0.50, 0.18), vec3(0.98, 0.84, 0.45), uv.x / max(p, 0.001));
    float sheen = 0.5 + 0.5 * sin(uv.x * 40.0 - time_sec * 4.0);
    ink += vec3(0.08, 0.06, 0.02) * sheen * (1.0 - abs(uv.y - 0.5) * 2.0);
    float glow = smoothstep(0.03, 0.0, abs(uv.x - edge)) * step(0.0005, p) * 0.6;
    vec3 col = mix(strip, ink, fill) + vec3(1.0, 0.85, 0.45) * glow;
    fragColor = vec4(col, 1.0) * qt_Opacity;
}
