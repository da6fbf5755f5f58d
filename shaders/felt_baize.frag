// Baize of the table. UV0 runs 0..1 across the felt (u along x, v along -z);
// the flat felt's tangent frame is the world axes.
vec3 to_linear(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c));
}

// Coverage of a line at distance d (in the units of w) of width w.
float line_at(float d, float w) {
    float aa = fwidth(d) * 0.75 + 1e-5;
    return 1.0 - smoothstep(w * 0.5 - aa, w * 0.5 + aa, abs(d));
}

void MAIN()
{
    vec2 uv = UV0;
    // Felt coordinates in units of its depth: x in +-aspect/2, y in +-1/2.
    vec2 p = (uv - 0.5) * vec2(felt_aspect, 1.0);
    // Distance to the nearest edge, in depth units.
    float edge = min(felt_aspect * 0.5 - abs(p.x), 0.5 - abs(p.y));

    // Lighter at the centre, deeper toward the rails: an ellipse fitted to
    // the felt's shape, and a soft shade where the cloth meets the lips.
    vec2 q = p / vec2(felt_aspect * 0.5, 0.5);
    float r = length(q * vec2(0.92, 0.86));
    float t = smoothstep(0.05, 1.15, r);
    vec3 centre = center_color.rgb;
    vec3 rim = edge_color.rgb;
    vec3 cloth = mix(centre, rim, t);
    cloth *= mix(0.72, 1.0, smoothstep(0.0, 0.035, edge));

    vec3 accent = accent_color.rgb;
    float gold = 0.0;
    if (has_ornament) {
        // The lattice repeats in square cells: 9 across, 6 deep.
        float a = texture(cloth_ornament, uv * vec2(9.0, 6.0)).a;
        // A framed band of ornament round the field, and a faint field.
        float band = smoothstep(0.026, 0.032, edge) * (1.0 - smoothstep(0.083, 0.089, edge));
        gold = a * mix(0.022, 0.62, band);
    }
    // Two fine gold lines frame the band.
    float lines = max(line_at(edge - 0.0215, 0.0032), line_at(edge - 0.0945, 0.0026));
    gold = max(gold, lines * 0.9);
    vec3 colour = mix(cloth, accent * 0.82, gold);
    colour *= ceremony_tint.rgb;

    vec3 n = VAR_WORLD_NORMAL;
    if (has_weave_normal) {
        vec3 w = texture(weave_normal, uv * vec2(felt_aspect, 1.0) * 9.0).rgb * 2.0 - 1.0;
        w.xy *= 0.55 * (1.0 - gold);
        // tangent x = world +x, bitangent (v) = world -z, normal = world +y
        n = normalize(vec3(w.x, w.z, -w.y));
    }
    NORMAL = n;
    BASE_COLOR = vec4(colour, 1.0);
    ROUGHNESS = mix(0.9, 0.42, gold);
    METALNESS = mix(0.0, 0.55, gold);
    SPECULAR_AMOUNT = mix(0.22, 0.6, gold);
}
