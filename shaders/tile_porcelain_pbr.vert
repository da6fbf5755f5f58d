// Passes the tile's values on: atlas index, gold flag, highlight amount and
// the walls' layer shade, from the instance or from the material.
VARYING vec4 v_tile;

void MAIN()
{
    if (use_instance_custom)
        v_tile = INSTANCE_DATA;
    else
        v_tile = vec4(tile_index, is_gold, highlight_amount, 0.0);
}
