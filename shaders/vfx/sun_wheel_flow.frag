#version 440
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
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

void main() {
    // The hub sits a little above the centre, behind the title.
    vec2 p = (qt_TexCoord0 - vec2(0.6, 0.36)) * vec2(aspect, 1.0);
    float r = length(p);
    float a = atan(p.y, p.x);
    float t = time * speed;
    // Two ray sets turning opposite ways; soft edges.
    float c1 = 0.5 + 0.5 * cos(a * 18.0 + t * 0.35);
    float c2 = 0.5 + 0.5 * cos(a * 11.0 - t * 0.22 + 1.3);
    c1 *= c1;
    float rays1 = c1 * c1 * c1;  // ^6
    c2 *= c2;
    float c2_4 = c2 * c2;
    float rays2 = c2_4 * c2_4 * c2;  // ^10
    float fall = exp(-r * 1.5);
    // Rings of light leaving the hub.
    float c3 = 0.5 + 0.5 * cos((r - t * 0.12) * 34.0);
    c3 *= c3;
    float c3_4 = c3 * c3;
    float rings = c3_4 * c3_4 * c3_4 * c3 * smoothstep(0.08, 0.25, r) * exp(-r * 2.4);  // ^14
    float hub = exp(-r * r * 40.0);
    vec3 col = gold_color.rgb * (rays1 * 0.55 + hub * 0.8 + rings * 0.6) + accent_color.rgb * rays2 * 0.55;
    float alpha = clamp((rays1 * 0.42 + rays2 * 0.3) * fall + hub * 0.7 + rings * 0.35, 0.0, 1.0) * intensity;
    fragColor = vec4(col * fall * intensity + gold_color.rgb * hub * 0.3, 1.0) * alpha * qt_Opacity;
}
