// Glazed ivory with the atlas engraving on the face cap.
VARYING vec4 v_tile;

const float CELL_U = 256.0 / 2048.0;
const float CELL_V = 340.0 / 2048.0;
// keep clear of the neighbouring cells' mip texels
const float INSET = 0.02;
// Tiles are mostly seen small and at a slant, and Qt Quick 3D 6.4 offers no
// anisotropic filtering: sample a little sharper than the mip chain would.
const float LOD_BIAS = -0.6;

vec3 srgb_to_linear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }

// Four taps along the longer screen axis, each filtered for the shorter one:
// a slanted face stays sharp across its width instead of blurring to the
// coarse mip its foreshortened height asks for. The screen derivatives come
// from the caller (taken where all fragments run).
vec4 sample_aniso(sampler2D tex, vec2 uv, vec2 duv_dx, vec2 duv_dy)
{
    vec2 size = vec2(textureSize(tex, 0));
    float lx = length(duv_dx * size), ly = length(duv_dy * size);
    vec2 major = lx > ly ? duv_dx : duv_dy;
    float minor_len = max(min(lx, ly), 1e-4);
    float lod = max(log2(minor_len) + LOD_BIAS, 0.0);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 4; ++i) {
        float t = (float(i) + 0.5) / 4.0 - 0.5;
        sum += textureLod(tex, uv + major * t, lod);
    }
    return sum * 0.25;
}

void MAIN()
{
    vec2 face = UV0;
    vec2 flags = UV1;
    // face UV -> atlas UV is a scale; its screen derivatives, outside any branch
    vec2 to_atlas = vec2(CELL_U, -CELL_V) * (1.0 - 2.0 * INSET);
    vec2 duv_dx = dFdx(face) * to_atlas;
    vec2 duv_dy = dFdy(face) * to_atlas;
    float index = clamp(floor(v_tile.x + 0.5), 0.0, 41.0);
    float gold = step(0.5, v_tile.y);
    float highlight = clamp(v_tile.z, 0.0, 1.0);

    // the atlas ivory, #F6F1E6; a gold tile's glaze is warmer
    vec3 ivory = srgb_to_linear(vec3(0.965, 0.945, 0.902));
    vec3 gold_glaze = srgb_to_linear(vec3(1.0, 0.905, 0.68));
    vec3 base = mix(ivory, gold_glaze, gold * 0.85);
    float rough = 0.24;
    float metal = 0.0;
    vec3 n = VAR_WORLD_NORMAL;

    float on_face = step(0.5, flags.x) * step(0.5, has_atlas);
    if (on_face > 0.5) {
        float col = mod(index, 8.0);
        float row = floor(index / 8.0);
        vec2 cell_uv = vec2(INSET + clamp(face.x, 0.0, 1.0) * (1.0 - 2.0 * INSET),
                            INSET + clamp(face.y, 0.0, 1.0) * (1.0 - 2.0 * INSET));
        // Qt Quick 3D puts v = 0 at the image's bottom row: cells count
        // from the top, so v is measured down from 1
        vec2 atlas_uv = vec2((col + cell_uv.x) * CELL_U, 1.0 - (row + cell_uv.y) * CELL_V);
        vec4 ink = sample_aniso(atlas_albedo, atlas_uv, duv_dx, duv_dy);
        // albedo rgb is the ink over ivory, alpha its coverage
        vec3 ink_lin = srgb_to_linear(ink.rgb);
        base = mix(base, ink_lin, ink.a);
        rough = texture(atlas_roughness, atlas_uv, LOD_BIAS).r;
        vec3 tn = texture(atlas_normal, atlas_uv, LOD_BIAS).rgb * 2.0 - 1.0;
        vec3 T = normalize(VAR_WORLD_TANGENT);
        vec3 B = normalize(VAR_WORLD_BINORMAL);
        // the atlas normal's y points up the image, against the face's v
        n = normalize(T * tn.x - B * tn.y + n * tn.z);
    } else if (flags.y > 0.5) {
        // bevel band: a gold tile gets a gilt rim
        base = mix(base, srgb_to_linear(vec3(0.93, 0.72, 0.28)), gold);
        metal = gold * 0.85;
        rough = mix(rough, 0.3, gold);
    }

    // the walls shade their layers a little apart
    base *= 1.0 - clamp(v_tile.w, 0.0, 1.0) * 0.6;

    // highlight: a warm tint of the glaze plus a faint glow
    vec3 hl = srgb_to_linear(highlight_color.rgb);
    base = mix(base, base * mix(vec3(1.0), hl, 0.55) + hl * 0.08, highlight * 0.7);

    // rack tiles sit close to the camera: slightly glossier, a touch brighter
    rough = mix(rough, rough * 0.8, hand_rack_mode);

    BASE_COLOR = vec4(base, 1.0);
    ROUGHNESS = rough;
    METALNESS = metal;
    SPECULAR_AMOUNT = 0.38;
    NORMAL = n;
    EMISSIVE_COLOR = base * (0.04 * hand_rack_mode) + hl * highlight * 0.12
                     + srgb_to_linear(vec3(1.0, 0.8, 0.35)) * gold * 0.05;
}
