// Passes the cloth coordinates on; the position is Qt's own.
VARYING vec2 v_cloth;

void MAIN()
{
    v_cloth = UV0;
}
