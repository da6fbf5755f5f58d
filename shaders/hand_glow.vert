VARYING vec3 v_normal;
VARYING vec3 v_world;

void MAIN()
{
    v_normal = normalize(NORMAL_MATRIX * NORMAL);
    v_world = (MODEL_MATRIX * vec4(VERTEX, 1.0)).xyz;
    POSITION = MODELVIEWPROJECTION_MATRIX * vec4(VERTEX, 1.0);
}
