#version 440
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float motion_strength;
    float time;
    int has_source;
    // screen uv -> picture uv: xy scale, zw offset (the backdrop's crop,
    // scale and parallax shift)
    vec4 source_map;
    // the four beams' centres this frame (they sway slowly with time)
    vec4 beam_x;
};
layout(binding = 1) uniform sampler2D source;

float beam(float x, float centre, float width) {
    return smoothstep(width, 0.0, abs(x - centre));
}

void main() {
    vec2 uv = qt_TexCoord0;
    float t = time * motion_strength;
    // slanted coordinate: beams lean to the right as they fall
    float x = uv.x - uv.y * 0.42;
    float b = beam(x, beam_x.x, 0.05) * 0.55
            + beam(x, beam_x.y, 0.035) * 0.4
            + beam(x, beam_x.z, 0.06) * 0.32
            + beam(x, beam_x.w, 0.03) * 0.22;
    // shimmer along the beams, strongest near the top, gone by the floor
    float shimmer = 0.75 + 0.25 * sin(uv.y * 9.0 - t * 0.8 + x * 13.0);
    float fall = smoothstep(1.0, 0.05, uv.y) * smoothstep(0.0, 0.08, uv.y + 0.02);
    float left = smoothstep(0.95, 0.35, uv.x);
    float a = clamp(b * shimmer * fall * left * 0.34, 0.0, 1.0) * qt_Opacity;
    vec3 c = vec3(0.98, 0.9, 0.74);
    vec4 beams = vec4(c * a, a);
    if (has_source != 0) {
        // the beams over the backdrop picture, in the one pass
        vec3 pic = texture(source, uv * source_map.xy + source_map.zw).rgb;
        fragColor = beams + (1.0 - a) * vec4(pic, 1.0) * qt_Opacity;
    } else {
        fragColor = beams;
    }
}
