void MAIN()
{
    BASE_COLOR = base_color;
    METALNESS = metalness;
    ROUGHNESS = roughness;
    SPECULAR_AMOUNT = 0.5;
    EMISSIVE_COLOR = emission_color.rgb * emission_energy;
}
