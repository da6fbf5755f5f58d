VARYING vec2 v_uv;
VARYING vec3 v_normal;
VARYING vec3 v_world;

vec3 to_linear(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c));
}

void MAIN()
{
    // fade toward the top (v toward 1) when asked, and toward the
    // silhouette, so a shell reads as a soft column of light
    float fade = mix(1.0, (1.0 - smoothstep(0.3, 1.0, v_uv.y)) * smoothstep(0.0, 0.03, v_uv.y), v_fade);
    vec3 view = normalize(CAMERA_POSITION - v_world);
    float facing = abs(dot(normalize(v_normal), view));
    float soft = mix(1.0, pow(facing, 1.6), edge_soft);
    vec3 c = to_linear(glow_color.rgb) * 0.7 + to_linear(emission) * emission_energy * 0.12;
    FRAGCOLOR = vec4(c, glow_color.a * fade * soft);
}
