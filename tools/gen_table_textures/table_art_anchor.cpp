// The table art library holds only resources; this unit gives it a body.
void velmora_table_art_anchor() {}
