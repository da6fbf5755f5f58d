#version 440
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float strength;
    float flip_y;
};
layout(binding = 1) uniform sampler2D source;

void main() {
    vec2 uv = qt_TexCoord0;
    // An offscreen 3D view's texture is upside down under OpenGL.
    vec4 c = texture(source, vec2(uv.x, flip_y > 0.5 ? 1.0 - uv.y : uv.y));
    // The table under a win: colour drained toward a cool grey and dimmed,
    // the middle kept brighter than the rim.
    float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    vec3 cool = vec3(grey * 0.92, grey * 0.96, grey * 1.06);
    vec2 q = uv - 0.5;
    float rim = smoothstep(0.2, 0.75, length(q * vec2(1.2, 1.0)));
    vec3 rgb = mix(c.rgb, cool, clamp(strength * 1.1, 0.0, 1.0));
    rgb *= 1.0 - strength * (0.18 + 0.38 * rim);
    fragColor = vec4(rgb, c.a) * qt_Opacity;
}
