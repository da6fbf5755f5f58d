VARYING vec2 v_uv;
VARYING float v_crest;

void MAIN()
{
    // Fades toward the plane's rim so the sea has no hard edge.
    vec2 c = v_uv - 0.5;
    float edge = 1.0 - smoothstep(0.32, 0.5, length(c));
    vec3 col = mix(ink_color, crest_color, pow(v_crest, 3.0) * 0.55);
    FRAGCOLOR = vec4(col, opacity * edge);
}
