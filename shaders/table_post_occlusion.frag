// Ambient occlusion at half the size, from the scene's depth: each texel
// rebuilds its view-space point and normal, then looks at eight points of a
// disc of ao_distance scene units round it. A point in front of the surface
// shades it; points on the surface's own plane do not, so the flat felt
// stays clear and only the creases (felt against the lips, tiles and the
// console on the cloth) darken. ao_strength and ao_softness shape the
// result as the scene environment's own occlusion does. Written for a CPU
// rasteriser as much as for a GPU: no trigonometry per texel.
float view_depth(float d) {
    // NDC depth runs -1..1 where the near clip value is -1 (OpenGL), else 0..1.
    float n = clip_near, f = clip_far;
    return ndc_near < 0.0 ? 2.0 * n * f / (f + n - (d * 2.0 - 1.0) * (f - n)) : n * f / (f - d * (f - n));
}

vec3 view_pos(vec2 uv, vec2 half_extent) {
    float z = view_depth(texture(DEPTH_TEXTURE, uv).r);
    return vec3((uv * 2.0 - 1.0) * half_extent * z, -z);
}

void MAIN()
{
    vec2 uv = INPUT_UV;
    if (texture(DEPTH_TEXTURE, uv).r >= 0.99999) {  // nothing drawn here
        FRAGCOLOR = vec4(1.0);
        return;
    }
    vec2 half_extent = vec2(tan_half_fov * INPUT_SIZE.x / INPUT_SIZE.y, tan_half_fov);
    vec3 p = view_pos(uv, half_extent);

    // The normal from the nearer neighbour on each axis (two texels away:
    // depth steps make the closest neighbours noisy), so edges keep theirs.
    vec2 texel = 2.0 / OUTPUT_SIZE;
    vec3 pr = view_pos(uv + vec2(texel.x, 0.0), half_extent), pl = view_pos(uv - vec2(texel.x, 0.0), half_extent);
    vec3 pu = view_pos(uv + vec2(0.0, texel.y), half_extent), pd = view_pos(uv - vec2(0.0, texel.y), half_extent);
    vec3 dx = abs(pr.z - p.z) < abs(p.z - pl.z) ? pr - p : p - pl;
    vec3 dy = abs(pu.z - p.z) < abs(p.z - pd.z) ? pu - p : p - pd;
    vec3 n = normalize(cross(dx, dy));
    if (dot(n, p) > 0.0) n = -n;

    // Eight points of a unit disc (golden-angle spiral), scaled to the
    // disc's radius in uv and turned by a quarter turn more on each texel of
    // a 2 x 2 block (the upscale blends the four).
    const vec2 disc[8] = vec2[8](vec2(0.2500, 0.0000), vec2(-0.3193, 0.2925), vec2(0.0489, -0.5569),
                                 vec2(0.4024, 0.5249), vec2(-0.7385, -0.1306), vec2(0.6996, -0.4450),
                                 vec2(-0.2340, 0.8705), vec2(-0.4463, -0.8593));
    vec2 cell = floor(mod(gl_FragCoord.xy, 2.0));
    float quarter = cell.x + 2.0 * cell.y;  // 0..3
    vec2 turn = vec2(quarter == 0.0 ? 1.0 : (quarter == 2.0 ? -1.0 : 0.0),
                     quarter == 1.0 ? 1.0 : (quarter == 3.0 ? -1.0 : 0.0));
    vec2 radius = ao_distance / (-p.z * 2.0 * half_extent);
    float inv_reach = 1.0 / (ao_distance * ao_distance);
    float open = 0.0;
    for (int i = 0; i < 8; ++i) {
        vec2 o = vec2(disc[i].x * turn.x - disc[i].y * turn.y, disc[i].x * turn.y + disc[i].y * turn.x);
        vec3 v = view_pos(uv + o * radius, half_extent) - p;
        float reach = dot(v, v) * inv_reach;
        float falloff = smoothstep(8.0, 0.0, (reach - 1.0) * 0.125);
        float shade = clamp((dot(v, n) * inversesqrt(max(dot(v, v), 1e-8)) - ao_bias) / (1.0 - ao_bias) * falloff, 0.0, 1.0);
        open += (1.0 - shade) * (1.0 - shade);
    }
    open *= 0.125;
    float hard = (1.0 - ao_softness) * 0.72974;
    open = smoothstep(0.0, 1.0, (open - hard) / (1.0 - hard));
    float ao = ao_strength * open + (1.0 - ao_strength);
    FRAGCOLOR = vec4(ao, ao, ao, 1.0);
}
