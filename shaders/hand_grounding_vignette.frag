VARYING vec2 v_uv;

// v_uv spans the quad; the ellipse is wide and flat like the rack, its
// densest part a little below the middle where the tiles stand.
void MAIN()
{
    vec2 p = v_uv * 2.0 - 1.0;
    float r = length(vec2(p.x * 1.02, (p.y + 0.12) * 1.18));
    float a = 1.0 - smoothstep(0.22, 1.0, r);
    FRAGCOLOR = vec4(0.010, 0.014, 0.024, a * a * max_opacity);
}
