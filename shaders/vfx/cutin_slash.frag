#version 440
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 primary_color;
    vec4 secondary_color;
    vec4 gold_rim;
    float slant;
    float reveal;
    float rim_line_strength;
    float center_window;
    float aspect;
};

float hash(vec2 p) {
    return fract(sin(dot(p, vec2(41.3, 289.1))) * 43758.5453);
}

void main() {
    vec2 uv = qt_TexCoord0;
    // The band's top and bottom edges lean by `slant` (a fraction of the
    // height across the width); the band sweeps in from the left as
    // `reveal` goes 0 -> 1, its leading edge leaning the other way.
    float lean = (uv.x - 0.5) * slant;
    float top = 0.06 - lean;
    float bottom = 0.94 - lean;
    float aa = 1.5 / max(1.0, 180.0);
    float inside = smoothstep(top - aa, top + aa, uv.y) * (1.0 - smoothstep(bottom - aa, bottom + aa, uv.y));
    float front = reveal * (1.0 + 2.0 * slant + 0.1) - 0.05;
    float sweep = 1.0 - smoothstep(front - 0.04, front, uv.x + (uv.y - 0.5) * slant * 2.0);
    // Across the band: the primary colour in the middle, the secondary at
    // the rims, with brush fibres running along it.
    float across = clamp((uv.y - top) / max(0.001, bottom - top), 0.0, 1.0);
    float mid = 1.0 - abs(across - 0.5) * 2.0;
    // Fibres: one value per thin row across the band, drifting slowly
    // along it.
    float row = floor(across * 60.0);
    float fibre = hash(vec2(row, floor(uv.x * 3.0 * aspect + hash(vec2(row, 1.0)) * 4.0))) * 0.22 + 0.05;
    vec4 body = mix(secondary_color, primary_color, smoothstep(0.0, 0.75, mid));
    body.rgb *= 0.88 + fibre;
    // A lighter window in the middle third when asked for.
    float window = center_window * smoothstep(0.25, 0.45, mid) * (1.0 - smoothstep(0.2, 0.5, abs(uv.x - 0.5)));
    body.rgb = mix(body.rgb, body.rgb * 0.55, window);
    // Thin gold lines along both rims, and a faint inner pair.
    float h = 1.0 / 360.0;
    float rim = (1.0 - smoothstep(0.0, 2.0 * h, abs(uv.y - top - 2.0 * h)))
              + (1.0 - smoothstep(0.0, 2.0 * h, abs(uv.y - bottom + 2.0 * h)));
    float inner = (1.0 - smoothstep(0.0, h, abs(uv.y - top - 9.0 * h)))
                + (1.0 - smoothstep(0.0, h, abs(uv.y - bottom + 9.0 * h)));
    float lines = clamp(rim + 0.45 * inner, 0.0, 1.0) * rim_line_strength;
    vec3 rgb = mix(body.rgb, gold_rim.rgb, lines * gold_rim.a);
    float a = max(body.a * inside, lines * gold_rim.a * step(top - 3.0 * h, uv.y) * step(uv.y, bottom + 3.0 * h));
    // A bright edge where the sweep is still running.
    float edge = (1.0 - smoothstep(0.0, 0.03, abs(uv.x + (uv.y - 0.5) * slant * 2.0 - front + 0.02)))
               * (1.0 - step(0.999, reveal)) * inside;
    rgb += gold_rim.rgb * edge * 0.6;
    a *= sweep;
    fragColor = vec4(rgb * a, a) * qt_Opacity;
}
