// Passes the cloth coordinates on. Past the cuff the tube narrows toward the
// elbow (sleeve_taper: the share of width lost at the far end), so the arm
// keeps the proportions of the hand at its opening.
VARYING vec2 v_cloth;

void MAIN()
{
    v_cloth = UV0;
    float k = 1.0 - sleeve_taper * smoothstep(0.3, 3.35, VERTEX.z);
    VERTEX.xy *= k;
}
