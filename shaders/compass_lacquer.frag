vec3 to_linear(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c));
}

void MAIN()
{
    BASE_COLOR = vec4(to_linear(base_color.rgb), base_color.a);
    METALNESS = metalness;
    ROUGHNESS = roughness;
    SPECULAR_AMOUNT = 0.5;
    EMISSIVE_COLOR = to_linear(emission_color.rgb) * emission_energy;
}
