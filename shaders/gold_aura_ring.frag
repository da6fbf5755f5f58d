#version 440
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float is_tenpai_aura;
    vec4 ring_color;
    float time;
};

void main() {
    vec2 p = qt_TexCoord0 - vec2(0.5);
    float r = length(p);
    // the portrait's edge lies at 36 / 86 of the side; the ring hugs it
    float edge = 36.0 / 86.0;
    float breath = 0.5 + 0.5 * sin(time * 2.4);
    float ring = exp(-pow((r - edge) / (0.035 + 0.01 * breath), 2.0));
    float halo = (1.0 - smoothstep(edge, 0.5, r)) * step(edge * 0.92, r) * 0.45;
    float a0 = atan(p.y, p.x);
    float rays = 0.6 + 0.4 * pow(abs(sin(a0 * 6.0 + time * 0.7)), 6.0);
    float a = clamp((ring * (0.75 + 0.25 * breath) + halo * rays) * is_tenpai_aura, 0.0, 1.0) * qt_Opacity;
    vec3 c = mix(ring_color.rgb, vec3(1.0, 0.97, 0.88), ring * 0.35);
    fragColor = vec4(c * a, a);
}
