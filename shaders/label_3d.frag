VARYING vec2 v_uv;
vec3 to_linear(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c));
}

void MAIN()
{
    vec4 c = texture(label_map, v_uv);
    FRAGCOLOR = vec4(to_linear(c.rgb), c.a);
}
