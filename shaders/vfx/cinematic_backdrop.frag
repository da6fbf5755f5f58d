#version 440
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 1) in vec2 screen_uv;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 tint;
    float art_opacity;
    vec4 vignette_color;
    float fade_start;
    float fade_end;
    vec2 origin;
    vec2 screen;
    vec2 item_pos;
    float zoom;
};
layout(binding = 1) uniform sampler2D source;

void main() {
    // The tinted art (texture and colours arrive premultiplied).
    vec4 art = texture(source, qt_TexCoord0) * tint * art_opacity;
    // The gradient fade from the centre outward, as the UI's fade draws it.
    float f = length(screen_uv - 0.5) * 2.0;
    float span = max(fade_end - fade_start, 0.0001);
    float k = clamp((f - fade_start) / span, 0.0, 1.0);
    k = k * k * (3.0 - 2.0 * k);
    float a = vignette_color.a * k;
    vec4 vignette = vec4(vignette_color.rgb * a, a);
    // The vignette over the art: what blending the two in turn would give.
    fragColor = (vignette + (1.0 - a) * art) * qt_Opacity;
}
