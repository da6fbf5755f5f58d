#version 440
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float sheen_strength;
    float sheen_interval;
    float sheen_speed;
    float time;
};

void main() {
    vec2 uv = qt_TexCoord0;
    // a slanted band that crosses the control once per interval
    float t = mod(time, max(sheen_interval, 0.01)) * sheen_speed;
    float x = uv.x + (1.0 - uv.y) * 0.35;
    float centre = -0.35 + t * 1.7;
    float d = abs(x - centre);
    float band = smoothstep(0.16, 0.0, d);
    float core = smoothstep(0.05, 0.0, d);
    float a = clamp((band * 0.55 + core * 0.45) * sheen_strength, 0.0, 1.0) * qt_Opacity;
    vec3 c = vec3(1.0, 0.93, 0.76);
    fragColor = vec4(c * a, a);
}
