#version 440
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 center;
    float strength;
    vec4 ring_tint;
    float radius;
    float aspect;
};

void main() {
    vec2 uv = qt_TexCoord0;
    // Distance in units of the screen height, so the ring stays round.
    vec2 d = (uv - center) * vec2(aspect, 1.0);
    float r = length(d);
    float width = 0.03 + strength * 1.6;
    float ring = exp(-pow((r - radius) / width, 2.0));
    // A thin bright core on the ring's outer edge, and a soft inner glow.
    float core = exp(-pow((r - radius) / (width * 0.25), 2.0));
    float inner = smoothstep(radius, 0.0, r) * 0.12;
    // Fades as it travels out.
    float life = 1.0 - smoothstep(0.35, 1.25, radius);
    float a = clamp((ring * 0.55 + core * 0.6 + inner) * life * step(0.0001, radius), 0.0, 1.0) * ring_tint.a;
    // Additive light: the colour carries the energy, alpha stays 0.
    fragColor = vec4(ring_tint.rgb * a, 0.0) * qt_Opacity;
}
