#version 440
// Where each corner sits on the screen (0..1), from the item's own place.
layout(location = 0) in vec4 qt_Vertex;
layout(location = 1) in vec2 qt_MultiTexCoord0;
layout(location = 0) out vec2 qt_TexCoord0;
layout(location = 1) out vec2 screen_uv;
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
out gl_PerVertex { vec4 gl_Position; };

void main() {
    qt_TexCoord0 = qt_MultiTexCoord0;
    screen_uv = (item_pos + origin + (qt_Vertex.xy - origin) * zoom) / max(screen, vec2(1.0));
    gl_Position = qt_Matrix * qt_Vertex;
}
