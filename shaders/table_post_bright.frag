// Bright-pass at a quarter of the size: four taps average each output
// texel's block; what lies above the threshold glows, and a share of the
// whole picture blooms.
void MAIN()
{
    vec2 texel = 1.0 / INPUT_SIZE;
    vec3 c = vec3(0.0);
    c += texture(INPUT, INPUT_UV + texel * vec2(-1.0, -1.0)).rgb;
    c += texture(INPUT, INPUT_UV + texel * vec2(1.0, -1.0)).rgb;
    c += texture(INPUT, INPUT_UV + texel * vec2(-1.0, 1.0)).rgb;
    c += texture(INPUT, INPUT_UV + texel * vec2(1.0, 1.0)).rgb;
    c = c * 0.25 * exposure;
    vec3 glow = max(c - vec3(glow_threshold), vec3(0.0)) + c * glow_bloom;
    FRAGCOLOR = vec4(glow, 1.0);
}
