#pragma once
// The four host characters as painted cut-outs: a half-length figure in a
// robe, drawn with flat fills, soft shading and an ink outline on a
// transparent canvas. They differ where a player looks first: hair (a
// scholar's top-knot, long hair with blossoms, a skull-cap over grey hair
// and a white beard, a short parted cut with round glasses), the robe's
// colours and the object held (an open fan, a pipa, a teapot, an abacus).
#include <QImage>
#include <QString>

namespace lobbyart {

// Canvas of a cut-out; the figure's feet run off the bottom edge.
inline constexpr int CUTOUT_W = 900;
inline constexpr int CUTOUT_H = 1400;

// The cut-out of a character id ("linqing", "shenwan", "chenbo", "luming");
// an unknown id paints linqing.
QImage paint_figure(const QString& char_id);

// A square head-and-shoulders portrait cut from the figure over a warm
// backdrop of the character's colour.
QImage paint_portrait(const QImage& figure, const QString& char_id, int size = 256);

}  // namespace lobbyart
