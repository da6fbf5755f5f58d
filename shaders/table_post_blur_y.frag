// Gaussian blur of the glow along y (nine taps, sigma of two texels).
void MAIN()
{
    vec2 step_uv = vec2(0.0, 1.0) / INPUT_SIZE;
    vec3 sum = texture(INPUT, INPUT_UV).rgb * 0.2270270;
    sum += texture(INPUT, INPUT_UV + step_uv * 1.3846154).rgb * 0.3162162;
    sum += texture(INPUT, INPUT_UV - step_uv * 1.3846154).rgb * 0.3162162;
    sum += texture(INPUT, INPUT_UV + step_uv * 3.2307692).rgb * 0.0702703;
    sum += texture(INPUT, INPUT_UV - step_uv * 3.2307692).rgb * 0.0702703;
    FRAGCOLOR = vec4(sum, 1.0);
}
