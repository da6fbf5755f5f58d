#version 440
// cutin_character_live over a figure whose rim light and grade are already
// drawn into `source` at the figure's own size: only the sway remains, one
// texture read a pixel instead of three.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 rim_color;
    vec4 grade_tint;
    float rim_strength;
    float wind_strength;
    float time;
    vec2 texel;
};
layout(binding = 1) uniform sampler2D source;

void main() {
    vec2 uv = qt_TexCoord0;
    float loose = smoothstep(0.55, 0.05, uv.y) * 0.6 + smoothstep(0.15, 0.5, abs(uv.x - 0.5));
    float sway = sin(time * 2.3 + uv.y * 9.0) * 0.004 + sin(time * 3.7 + uv.y * 17.0 + uv.x * 5.0) * 0.002;
    uv.x += sway * loose * wind_strength;
    fragColor = texture(source, uv) * qt_Opacity;
}
