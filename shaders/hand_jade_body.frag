// Colour uniforms arrive in linear space (Qt converts them).

void MAIN()
{
    vec3 base = jade_color.rgb;
    vec3 n = normalize(VAR_WORLD_NORMAL);
    vec3 v = normalize(VIEW_VECTOR);
    float ndv = clamp(dot(n, v), 0.0, 1.0);
    float edge = 1.0 - ndv;
    // light scattered through the stone: brightest toward the silhouette
    vec3 back = back_color.rgb;
    vec3 through = back * (0.3 + 0.7 * edge * edge);
    vec3 rim = mix(vec3(1.0), base * 1.6 + vec3(0.12), rim_tint) * pow(edge, 3.0) * rim_strength;
    BASE_COLOR = vec4(base, 1.0);
    ROUGHNESS = mix(roughness_val, 0.06, clearcoat_val * 0.5);
    METALNESS = metalness_val;
    SPECULAR_AMOUNT = 0.5 + 0.5 * clearcoat_val;
    EMISSIVE_COLOR = through * 0.55 + rim * 0.45 + base * emission_energy;
}
