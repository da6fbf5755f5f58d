#version 440
layout(location = 0) in vec2 qt_TexCoord0;
// cos and sin of the two ray sets' phases (the vertex stage's).
layout(location = 1) in vec4 phases;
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

vec2 cmul(vec2 a, vec2 b) { return vec2(a.x * b.x - a.y * b.y, a.x * b.y + a.y * b.x); }

void main() {
    // The hub sits a little above the centre, behind the title.
    vec2 p = (qt_TexCoord0 - vec2(0.6, 0.36)) * vec2(aspect, 1.0);
    float r = length(p);
    float t = time * speed;
    // Two ray sets turning opposite ways; soft edges: cos(18 a + p1) and
    // cos(11 a + p2) for the angle a of p, from powers of the unit vector
    // (cos a, sin a) taken as a complex number.
    vec2 z = p / max(r, 1e-6);
    vec2 z2 = cmul(z, z);
    vec2 z4 = cmul(z2, z2);
    vec2 z8 = cmul(z4, z4);
    vec2 z18 = cmul(cmul(z8, z8), z2);
    vec2 z11 = cmul(cmul(z8, z2), z);
    float c1 = 0.5 + 0.5 * (z18.x * phases.x - z18.y * phases.y);
    float c2 = 0.5 + 0.5 * (z11.x * phases.z - z11.y * phases.w);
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
