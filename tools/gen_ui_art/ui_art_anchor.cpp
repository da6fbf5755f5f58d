// The interface art library holds only resources; this unit gives it a body.
void velmora_ui_art_anchor() {}
