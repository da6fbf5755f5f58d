// The tile art library holds only resources; this unit gives it a body.
void velmora_tile_art_anchor() {}
