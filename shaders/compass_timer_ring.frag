VARYING vec2 v_uv;
// UV spans the 2.4 x 2.4 plane: (0, 0) at local (-1.2, -1.2), +v toward +z.
vec3 to_linear(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c));
}

float band(float r, float lo, float hi, float aa) {
    return smoothstep(lo - aa, lo + aa, r) * (1.0 - smoothstep(hi - aa, hi + aa, r));
}

float arc(float ang, float frac, float aa) {
    // ang: 0 on the +z side, 1 opposite it
    return step(0.0005, frac) * (1.0 - smoothstep(frac - aa, frac + aa, ang));
}

void MAIN()
{
    vec2 p = (v_uv - vec2(0.5)) * 2.4;
    float r = length(p);
    float ang = abs(atan(p.x, p.y)) / 3.14159265;
    float aa = max(fwidth(r), 0.002) * 1.2;
    float fa = max(fwidth(ang), 0.002) * 1.5;

    float base_band = band(r, 0.925, 0.985, aa);
    float reserve_band = band(r, 0.872, 0.903, aa);
    float base_on = arc(ang, clamp(base_frac, 0.0, 1.0), fa) * base_band;
    float reserve_on = arc(ang, clamp(reserve_frac, 0.0, 1.0), fa) * reserve_band;
    // a faint groove under both arcs, so the spent part still reads
    float groove = max(base_band, reserve_band) * 0.16;
    // a soft glow around the lit arcs
    float halo = arc(ang, clamp(base_frac, 0.0, 1.0), fa) * band(r, 0.9, 1.01, 0.03) * 0.22;

    vec3 base_col = mix(vec3(0.95, 0.68, 0.22), vec3(0.90, 0.27, 0.22), urgent_flag);
    vec3 reserve_col = mix(vec3(0.30, 0.76, 0.66), vec3(0.93, 0.40, 0.32), urgent_flag);
    vec3 col = vec3(0.02, 0.015, 0.03) * groove;
    float a = groove;
    col = mix(col, base_col, base_on);
    a = max(a, base_on);
    col = mix(col, reserve_col, reserve_on);
    a = max(a, reserve_on);
    col += base_col * halo;
    a = max(a, halo);
    FRAGCOLOR = vec4(to_linear(clamp(col, 0.0, 1.0)), a * active_mask);
}
