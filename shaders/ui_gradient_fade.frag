#version 440
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    int direction;
    vec4 tint_color;
    float fade_start;
    float fade_end;
};

void main() {
    vec2 uv = qt_TexCoord0;
    // 0: toward the bottom edge, 1: toward the right edge, 2: centre outward
    float f = direction == 1 ? uv.x : (direction == 2 ? length(uv - 0.5) * 2.0 : uv.y);
    float span = max(fade_end - fade_start, 0.0001);
    float k = clamp((f - fade_start) / span, 0.0, 1.0);
    k = k * k * (3.0 - 2.0 * k);
    float a = tint_color.a * k * qt_Opacity;
    fragColor = vec4(tint_color.rgb * a, a);
}
