// Bright-pass at an eighth of the size: sixteen bilinear taps average each
// output texel's 8 x 8 block; what lies above the threshold glows, and a
// share of the whole picture blooms.
void MAIN()
{
    vec2 texel = 1.0 / INPUT_SIZE;
    vec3 c = vec3(0.0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            c += texture(INPUT, INPUT_UV + texel * vec2(float(x) * 2.0 - 3.0, float(y) * 2.0 - 3.0)).rgb;
    c *= exposure / 16.0;
    vec3 glow = max(c - vec3(glow_threshold), vec3(0.0)) + c * glow_bloom;
    FRAGCOLOR = vec4(glow, 1.0);
}
