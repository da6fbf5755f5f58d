#version 440
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    int is_cutout;
    float rim_strength;
    float motion_strength;
    float tap_bounce;
    float time;
    vec2 texel;
};
layout(binding = 1) uniform sampler2D source;

void main() {
    vec2 uv = qt_TexCoord0;
    // a tap squashes the figure a little toward its feet
    float squash = tap_bounce * 0.018;
    uv.y = 1.0 - (1.0 - uv.y) * (1.0 + squash);
    uv.x = 0.5 + (uv.x - 0.5) * (1.0 - squash * 0.6);
    vec4 c = texture(source, uv);
    if (uv.y < 0.0) c = vec4(0.0);
    if (is_cutout != 0) {
        // rim: alpha missing a few texels up-left means an edge facing the light
        vec2 o = texel * 5.0;
        float a_l = texture(source, uv + vec2(-o.x, -o.y * 0.6)).a;
        float a_r = texture(source, uv + vec2(o.x, -o.y * 0.6)).a;
        float edge = clamp(c.a - min(a_l, a_r), 0.0, 1.0);
        float sweep = 0.8 + 0.2 * sin(time * 1.3 * motion_strength + uv.y * 6.0);
        vec3 rim = vec3(1.0, 0.88, 0.64) * edge * rim_strength * 2.2 * sweep;
        c.rgb += rim * c.a;
    }
    c.rgb *= 1.0 + tap_bounce * 0.16;
    fragColor = c * qt_Opacity;
}
