#pragma once
#include <QString>

// Draws the big-hand cinematics' backgrounds (assets/art/cutscene/bg_*.webp),
// the gallery's two win backdrops (assets/vfx/gallery/bg_zimo.webp, bg_ronghe.webp),
// and the burst sprites (assets/vfx/phoenix_feather.png, gold_leaf_flake.png)
// under root; false when a file could not be written.
bool draw_cinematic_art(const QString& root);
