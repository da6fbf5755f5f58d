// The lobby art library holds only resources; this unit gives it a body.
void velmora_lobby_art_anchor() {}
