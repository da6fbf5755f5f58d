// Passes the material's own tile values on (see the _instanced variant for
// tiles drawn by instancing): atlas index, gold flag, highlight amount and
// the walls' layer shade (always 0 here).
VARYING vec4 v_tile;

void MAIN()
{
    v_tile = vec4(tile_index, is_gold, highlight_amount, 0.0);
}
