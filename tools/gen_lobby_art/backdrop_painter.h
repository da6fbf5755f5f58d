#pragma once
// The lobby's painted backdrops, one per host character, each its home
// quarter of Fuzhou at night: white walls and horse-head gables with
// lanterns (linqing), a cherry garden under a large moon (shenwan), a
// teahouse with a lit lattice window (chenbo), stars over the river and a
// domed hall on the hill (luming). The figure stands on the left, so the
// detail sits there and toward the middle; the right is left calm for the
// halls.
#include <QImage>
#include <QString>

namespace lobbyart {

inline constexpr int BACKDROP_W = 1600;
inline constexpr int BACKDROP_H = 900;

QImage paint_backdrop(const QString& char_id);

}  // namespace lobbyart
