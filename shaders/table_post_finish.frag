// Occlusion and exposure, ACES filmic (Narkowicz's fit), sRGB, then the
// glow with soft-light blending: a glow of 0 leaves the picture as it is.
// Written for a CPU rasteriser as much as for a GPU: no pow, no dead branch.
vec3 aces(vec3 x) {
    x = max(x, vec3(0.0));
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}

// sRGB encoding; above the linear toe, c^(1/2.4) from three square roots
// (within a quarter of an 8-bit step).
vec3 to_srgb(vec3 c) {
    vec3 s1 = sqrt(c), s2 = sqrt(s1), s3 = sqrt(s2);
    vec3 curve = 0.662002687 * s1 + 0.684122060 * s2 - 0.323583601 * s3 - 0.0225411470 * c;
    return mix(c * 12.92, curve, step(0.0031308, c));
}

void MAIN()
{
    float ao = occlusion ? texture(aoTex, INPUT_UV).r : 1.0;
    vec3 c = texture(INPUT, INPUT_UV).rgb * (exposure * ao);
    vec3 base = to_srgb(aces(c));
    vec3 glow = clamp(texture(glowTex, INPUT_UV).rgb * glow_intensity, 0.0, 1.0);
    // Soft light with the blend layer at 0.5 + glow / 2, never below a half:
    // only its lightening half applies.
    vec3 d = mix(sqrt(base), ((16.0 * base - 12.0) * base + 4.0) * base, step(base, vec3(0.25)));
    FRAGCOLOR = vec4(clamp(base + glow * (d - base), 0.0, 1.0), 1.0);
}
