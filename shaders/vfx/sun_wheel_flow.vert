#version 440
// The ray sets' turning phases, the same for every pixel: worked out once
// per corner instead of once per pixel.
layout(location = 0) in vec4 qt_Vertex;
layout(location = 1) in vec2 qt_MultiTexCoord0;
layout(location = 0) out vec2 qt_TexCoord0;
layout(location = 1) out vec4 phases;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 gold_color;
    vec4 accent_color;
    float intensity;
    float speed;
    float time;
    float aspect;
};
out gl_PerVertex { vec4 gl_Position; };

void main() {
    qt_TexCoord0 = qt_MultiTexCoord0;
    float t = time * speed;
    float p1 = t * 0.35, p2 = -t * 0.22 + 1.3;
    phases = vec4(cos(p1), sin(p1), cos(p2), sin(p2));
    gl_Position = qt_Matrix * qt_Vertex;
}
