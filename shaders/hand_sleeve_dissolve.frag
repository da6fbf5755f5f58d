VARYING vec2 v_cloth;

// Colour uniforms arrive in linear space (Qt converts them).

void MAIN()
{
    vec2 uv = v_cloth;  // u around the arm, v from the cuff (0) to the elbow (1)
    vec3 primary = primary_color.rgb;
    vec3 trim = trim_color.rgb;

    // brocade: a lattice of lozenges with a roundel in each
    vec2 g = vec2(uv.x * 32.0, uv.y * 20.0);
    vec2 f = fract(g) - 0.5;
    float d = abs(f.x) + abs(f.y);
    float lattice = smoothstep(0.40, 0.44, d) * (1.0 - smoothstep(0.48, 0.5, d));
    float roundel = 1.0 - smoothstep(0.09, 0.13, length(f));
    float ring = smoothstep(0.16, 0.18, length(f)) * (1.0 - smoothstep(0.2, 0.22, length(f)));
    float pattern = max(lattice, max(roundel, ring * 0.7));
    vec3 thread = mix(primary * 1.4 + vec3(0.01), trim, 0.42);
    vec3 cloth = mix(primary, thread, pattern * clamp(brocade_strength, 0.0, 1.0) * 0.62);
    // fine weave
    cloth *= 0.93 + 0.07 * sin(uv.x * 1400.0) * sin(uv.y * 700.0);
    // folds of the cloth darken a little toward the underside
    // cuff band of trim a little above the opening, and a thin edge line
    float band = smoothstep(0.012, 0.018, uv.y) * (1.0 - smoothstep(0.05, 0.056, uv.y));
    float edge_line = 1.0 - smoothstep(0.0, 0.006, uv.y);
    float gilt = max(band, edge_line) * (1.0 - step(0.05, sheer_amount));
    cloth = mix(cloth, trim, gilt);

    vec3 n = normalize(VAR_WORLD_NORMAL);
    float ndv = abs(dot(n, normalize(VIEW_VECTOR)));
    float sheen = pow(1.0 - ndv, 2.0) * sheen_strength;

    float alpha = clamp(global_opacity, 0.0, 1.0);
    if (use_world_dissolve) {
        float e = max(abs(VAR_WORLD_POSITION.x), abs(VAR_WORLD_POSITION.z));
        alpha *= 1.0 - smoothstep(table_half_extent, table_half_extent + dissolve_span, e);
        // a hand reaching across the table brings the open elbow end onto
        // the felt: the cloth thins out toward it instead
        alpha *= 1.0 - smoothstep(0.72, 0.98, uv.y);
    }
    if (sheer_amount > 0.05) {
        // gauze: thin where it faces the eye, denser where it turns away,
        // with a faint weave
        float weave = 0.85 + 0.15 * sin(uv.x * 600.0) * sin(uv.y * 300.0);
        alpha *= (1.0 - 0.85 * clamp(sheer_amount, 0.0, 1.0)) + 0.55 * pow(1.0 - ndv, 1.6) * weave;
        alpha = min(alpha, 0.85);
        if (alpha < 0.004)
            discard;
    } else if (alpha < 0.004) {
        discard;
    }
    BASE_COLOR = vec4(cloth, alpha);
    ROUGHNESS = mix(roughness_val, 0.3, gilt);
    METALNESS = gilt * 0.75;
    SPECULAR_AMOUNT = 0.35 + 0.3 * gilt;
    EMISSIVE_COLOR = (cloth + vec3(0.05)) * sheen * 0.35;
}
