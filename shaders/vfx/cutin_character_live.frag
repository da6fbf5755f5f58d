#version 440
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
    // Wind: the loose parts (upper and outer areas: hair, sleeves) sway,
    // the body's centre line stays put.
    float loose = smoothstep(0.55, 0.05, uv.y) * 0.6 + smoothstep(0.15, 0.5, abs(uv.x - 0.5));
    float sway = sin(time * 2.3 + uv.y * 9.0) * 0.004 + sin(time * 3.7 + uv.y * 17.0 + uv.x * 5.0) * 0.002;
    uv.x += sway * loose * wind_strength;
    vec4 c = texture(source, uv);
    // Rim light: where alpha falls off toward the upper right (the light
    // side), measured a few texels out.
    vec2 o = texel * 5.0;
    float edge = c.a - 0.5 * (texture(source, uv + vec2(o.x, -o.y)).a + texture(source, uv + vec2(o.x * 2.0, 0)).a);
    edge = clamp(edge * 1.6, 0.0, 1.0);
    vec3 rgb = c.rgb * grade_tint.rgb;
    rgb += rim_color.rgb * edge * rim_strength * c.a;
    fragColor = vec4(rgb, c.a) * qt_Opacity;
}
