// Tiles drawn by instancing (rivers, walls): the tile values come from each
// instance's custom data unless use_instance_custom is off. INSTANCE_DATA
// only exists in shaders generated for instanced models, hence this file.
VARYING vec4 v_tile;

void MAIN()
{
    if (use_instance_custom)
        v_tile = INSTANCE_DATA;
    else
        v_tile = vec4(tile_index, is_gold, highlight_amount, 0.0);
}
