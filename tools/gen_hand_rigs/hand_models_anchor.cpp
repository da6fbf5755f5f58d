// The hand model library holds only resources; this unit gives it a body.
void velmora_hand_models_anchor() {}
