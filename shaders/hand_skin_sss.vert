// Passes the rig's surface coordinates on: uv0 (around, along), uv1 (nail
// mask, how far along a finger: 0 palm, 1 tip, -1 forearm).
VARYING vec2 v_surface;
VARYING vec2 v_region;

void MAIN()
{
    v_surface = UV0;
    v_region = UV1;
}
