#pragma once
// Pictures of the table body, drawn in code. Every picture tiles: its right
// edge continues into its left and its bottom into its top, so the felt and
// the wood can repeat it without seams.
#include <QImage>

namespace tabletex {

// Tangent-space normal map of the felt's fine twill weave (RGB = normal *
// 0.5 + 0.5, +z out of the cloth).
QImage felt_weave_normal(int size = 256);

// Coverage mask of the cloth's lattice ornament: white, the ornament in
// alpha. The felt shader paints it in the theme's accent colour.
QImage cloth_ornament(int size = 512);

// Mahogany with its grain running along the picture's x axis.
struct WoodMaps {
    QImage albedo;     // reddish brown, multiplied by the wood colour
    QImage roughness;  // grey: pores rougher than the polished grain
    QImage normal;     // tangent-space normal map of the pores and rings
};
WoodMaps mahogany(int size = 512);

}  // namespace tabletex
