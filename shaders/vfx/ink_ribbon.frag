VARYING vec2 v_uv;

void MAIN()
{
    float behind = head_pos - v_uv.x;
    if (behind < 0.0 || behind > tail_len)
        discard;
    float along = 1.0 - behind / max(tail_len, 0.0001);  // 1 at the head
    float edge = abs(v_uv.y - 0.5) * 2.0;                 // 0 in the middle
    vec3 c = mix(core_color.rgb, ink_edge.rgb, smoothstep(0.35, 0.9, edge));
    float a = (1.0 - smoothstep(0.85, 1.0, edge)) * smoothstep(0.0, 0.25, along);
    FRAGCOLOR = vec4(c * 1.4, a);
}
