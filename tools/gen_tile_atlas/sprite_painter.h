#pragma once
// The small pictures around the tiles: the tile-back medallion, the gold
// seal badge, the contact shadow and the particle sprites.
#include <QFont>
#include <QImage>

namespace tileart {

// Tonal medallion for the lacquer back: white (the back colour shows
// unchanged) with a darker ring pattern, since the material multiplies it
// with the tile-back colour.
QImage paint_back_medallion(int size = 512);
// Gold round-cornered seal with 金 in cinnabar, transparent around it.
QImage paint_gold_seal(const QFont& serif, int size = 256);
// Soft dark rounded rectangle of a tile's footprint (alpha only).
QImage paint_contact_shadow(int w = 256, int h = 348);
// Soft white oval, opaque in the middle and fading to nothing before the
// edge (the hands' contact shadow; a material tints it).
QImage paint_soft_oval_shadow(int size = 128);
// Soft round glow, white core to warm edge (drawn additively).
QImage paint_ember_glow(int size = 128);
// Gold disc with a soft rim, as light out of focus.
QImage paint_gold_bokeh(int size = 128);
// One cherry-blossom petal with its notch.
QImage paint_sakura_petal(int size = 128);

}  // namespace tileart
