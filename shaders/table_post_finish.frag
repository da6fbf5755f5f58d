// Occlusion and exposure, ACES filmic (Narkowicz's fit), sRGB, then the
// glow with soft-light blending: a glow of 0 leaves the picture as it is.
vec3 aces(vec3 x) {
    x = max(x, vec3(0.0));
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}

vec3 to_srgb(vec3 c) {
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}

vec3 soft_light(vec3 base, vec3 blend) {
    vec3 d = mix(sqrt(base), ((16.0 * base - 12.0) * base + 4.0) * base, step(base, vec3(0.25)));
    vec3 lo = base - (1.0 - 2.0 * blend) * base * (1.0 - base);
    vec3 hi = base + (2.0 * blend - 1.0) * (d - base);
    return mix(lo, hi, step(0.5, blend));
}

void MAIN()
{
    float ao = occlusion ? texture(aoTex, INPUT_UV).r : 1.0;
    vec3 c = texture(INPUT, INPUT_UV).rgb * (exposure * ao);
    vec3 base = to_srgb(aces(c));
    vec3 glow = clamp(texture(glowTex, INPUT_UV).rgb * glow_intensity, 0.0, 1.0);
    FRAGCOLOR = vec4(clamp(soft_light(base, glow * 0.5 + 0.5), 0.0, 1.0), 1.0);
}
