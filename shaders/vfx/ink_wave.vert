VARYING vec2 v_uv;
VARYING float v_crest;

void MAIN()
{
    vec3 p = VERTEX;
    float w1 = sin(p.x * 1.3 + time * 1.6);
    float w2 = sin(p.z * 1.7 - time * 1.2 + p.x * 0.4);
    float h = 0.12 * w1 + 0.08 * w2;
    p.y += h;
    v_crest = clamp(h * 4.0 + 0.2, 0.0, 1.0);
    v_uv = UV0;
    POSITION = MODELVIEWPROJECTION_MATRIX * vec4(p, 1.0);
}
