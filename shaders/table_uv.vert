// Hands the first UV set to the fragment stage (an unshaded material sees
// no UV of its own in Qt 6.4).
VARYING vec2 v_uv;

void MAIN()
{
    v_uv = UV0;
    POSITION = MODELVIEWPROJECTION_MATRIX * vec4(VERTEX, 1.0);
}
