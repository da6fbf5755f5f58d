VARYING vec2 v_surface;
VARYING vec2 v_region;

// Colour uniforms arrive in linear space (Qt converts them); constants
// written here in sRGB are converted.
vec3 srgb_to_linear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }

float bayer4(vec2 p)
{
    ivec2 i = ivec2(mod(p, 4.0));
    int k = i.x + i.y * 4;
    int m[16] = int[16](0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5);
    return (float(m[k]) + 0.5) / 16.0;
}

void MAIN()
{
    vec3 base = base_color.rgb;
    vec3 blush = sss_blush_color.rgb;
    vec3 accent = accent_color.rgb;
    float nail = clamp(v_region.x, 0.0, 1.0);
    float tip = v_region.y;
    vec3 n = normalize(VAR_WORLD_NORMAL);
    float ndv = clamp(dot(n, normalize(VIEW_VECTOR)), 0.0, 1.0);
    float edge = 1.0 - ndv;

    float rough = roughness_val;
    float metal = 0.0;
    float spec = 0.45;
    vec3 emissive = vec3(0.0);

    if (surface_mode == 1) {
        // velvet: the pile lights up at grazing angles; gold stitches run
        // down the back of each finger
        float pile = pow(edge, 2.2);
        emissive += (base * 2.5 + vec3(0.035)) * pile * 0.55;
        float back_line = 1.0 - smoothstep(0.006, 0.014, abs(fract(v_surface.x + 0.5) - 0.5));
        float stitch = back_line * step(0.08, tip) * step(fract(v_surface.y * 70.0), 0.55);
        base = mix(base, accent, stitch * 0.85);
        metal = stitch * 0.8;
        rough = mix(max(rough, 0.68), 0.35, stitch);
        spec = mix(0.22, 0.6, stitch);
    } else {
        // skin: light that entered deeper comes back reddened, most where
        // the surface turns away and at the fingertips
        float s = clamp(sss_strength, 0.0, 1.0);
        base = mix(base, base * blush * 1.6, 0.22 * s * smoothstep(0.7, 1.0, tip));
        emissive += blush * s * (0.05 + 0.22 * edge * edge) * base;
        base = mix(base, srgb_to_linear(vec3(0.96, 0.86, 0.84)), nail * 0.8);
        rough = mix(rough, 0.2, nail);
        spec = mix(0.42, 0.8, nail);
        if (surface_mode == 2) {
            // half glove: obsidian leather over the palm and the first
            // joints, fingertips and forearm bare, a gilt edge
            float glove = tip < -0.5 ? 0.0 : (1.0 - smoothstep(0.40, 0.43, tip));
            float hem = smoothstep(0.36, 0.40, tip) * (1.0 - smoothstep(0.43, 0.46, tip));
            vec3 obsidian = vec3(0.018, 0.02, 0.028);
            base = mix(base, obsidian, glove);
            emissive = mix(emissive, vec3(0.05, 0.055, 0.07) * pow(edge, 3.0), glove);
            rough = mix(rough, 0.28, glove);
            spec = mix(spec, 0.55, glove);
            base = mix(base, accent, hem);
            metal = hem * 0.85;
        }
    }

    float alpha = clamp(global_opacity, 0.0, 1.0);
    if (use_world_dissolve) {
        float e = max(abs(VAR_WORLD_POSITION.x), abs(VAR_WORLD_POSITION.z));
        alpha *= 1.0 - smoothstep(table_half_extent, table_half_extent + 1.2, e);
    }
    if (alpha < bayer4(FRAGCOORD.xy))
        discard;

    BASE_COLOR = vec4(base, 1.0);
    ROUGHNESS = rough;
    METALNESS = metal;
    SPECULAR_AMOUNT = spec;
    EMISSIVE_COLOR = emissive;
}
