#version 440
// Sprites of the additive 2D material: one textured, coloured quad per
// sprite, in the item's own coordinates.
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 texcoord;
layout(location = 2) in vec4 color;
layout(location = 0) out vec2 v_uv;
layout(location = 1) out vec4 v_color;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
};
void main() {
    v_uv = texcoord;
    v_color = color;
    gl_Position = qt_Matrix * position;
}
