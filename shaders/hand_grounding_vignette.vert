// Hands the quad's UV to the fragment stage.
VARYING vec2 v_uv;

void MAIN()
{
    v_uv = UV0;
}
