VARYING vec2 v_uv;

void MAIN()
{
    float across = abs(v_uv.x - 0.5) * 2.0;
    float core = exp(-across * across * 9.0);
    float halo = exp(-across * across * 2.2) * 0.35;
    // v runs 0 at the foot to 1 at the top.
    float up = pow(1.0 - v_uv.y, 2.6) * smoothstep(0.0, 0.04, v_uv.y);
    float a = (core + halo) * up * intensity;
    FRAGCOLOR = vec4(beam_color.rgb, clamp(a, 0.0, 1.0));
}
