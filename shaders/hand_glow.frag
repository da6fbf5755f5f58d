VARYING vec3 v_normal;
VARYING vec3 v_world;

vec3 to_linear(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c));
}

void MAIN()
{
    vec3 view = normalize(CAMERA_POSITION - v_world);
    float facing = abs(dot(normalize(v_normal), view));
    float soft = mix(0.35, 1.0, pow(facing, 1.4));
    vec3 c = to_linear(glow_color.rgb) * 0.5 + to_linear(emission) * emission_energy * 0.25;
    FRAGCOLOR = vec4(c, glow_color.a * soft);
}
