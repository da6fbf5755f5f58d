// Hands the fragment stage the first UV set, the world normal and the
// world position (for the soft edges of the glow).
VARYING vec2 v_uv;
VARYING vec3 v_normal;
VARYING vec3 v_world;

void MAIN()
{
    v_uv = UV0;
    v_normal = normalize(NORMAL_MATRIX * NORMAL);
    v_world = (MODEL_MATRIX * vec4(VERTEX, 1.0)).xyz;
    POSITION = MODELVIEWPROJECTION_MATRIX * vec4(VERTEX, 1.0);
}
