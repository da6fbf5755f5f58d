// The quad's own coordinates (the built-in rectangle spans -50..50 in x
// and y): u across, v from the foot (0) to the top (1).
VARYING vec2 v_uv;

void MAIN()
{
    v_uv = VERTEX.xy / 100.0 + 0.5;
    POSITION = MODELVIEWPROJECTION_MATRIX * vec4(VERTEX, 1.0);
}
