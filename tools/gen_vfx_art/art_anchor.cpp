// The ceremony art library holds only resources; this unit gives it a body.
void velmora_vfx_art_anchor() {}
