VARYING vec2 v_uv;

// v_uv spans the quad (v up). The ellipse is wide and flat like the rack and
// densest at the height where the tiles stand, so what shows of it is a soft
// dark ground just above and below the row that fades out before the table.
void MAIN()
{
    vec2 p = v_uv * 2.0 - 1.0;
    float r = length(vec2(p.x, (p.y - 0.2) * 1.7));
    float a = 1.0 - smoothstep(0.12, 1.0, r);
    FRAGCOLOR = vec4(0.010, 0.014, 0.024, a * max_opacity);
}
