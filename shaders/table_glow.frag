vec3 to_linear(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c));
}

void MAIN()
{
    float fade = mix(1.0, (1.0 - smoothstep(0.35, 1.0, UV0.y)) * smoothstep(0.0, 0.03, UV0.y), v_fade);
    vec3 c = to_linear(glow_color.rgb) + to_linear(emission) * emission_energy * 0.35;
    FRAGCOLOR = vec4(c, glow_color.a * fade);
}
