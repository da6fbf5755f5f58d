// Blur of the glow at an eighth of the size in one pass: nine bilinear taps
// (a 3 x 3 tent of 2 x 2 texel blocks, about two texels either way).
void MAIN()
{
    vec2 t = 1.2 / INPUT_SIZE;
    vec3 s = texture(INPUT, INPUT_UV).rgb * 0.25;
    s += (texture(INPUT, INPUT_UV + vec2(t.x, 0.0)).rgb + texture(INPUT, INPUT_UV - vec2(t.x, 0.0)).rgb +
          texture(INPUT, INPUT_UV + vec2(0.0, t.y)).rgb + texture(INPUT, INPUT_UV - vec2(0.0, t.y)).rgb) * 0.125;
    s += (texture(INPUT, INPUT_UV + t).rgb + texture(INPUT, INPUT_UV - t).rgb +
          texture(INPUT, INPUT_UV + vec2(t.x, -t.y)).rgb + texture(INPUT, INPUT_UV - vec2(t.x, -t.y)).rgb) * 0.0625;
    FRAGCOLOR = vec4(s, 1.0);
}
