#pragma once
// The table stickers' pictures: a round lacquer medallion in a thin gold rim,
// tinted by the sticker's mood, with a bold pictogram in ivory, gold and ink
// that still reads at 52 px. Transparent around the medallion.
#include <QImage>
#include <QString>
#include <QStringList>

namespace lobbyart {

// The sticker ids, in the drawer's order.
QStringList sticker_ids();
// id: one of sticker_ids(); any other id gets the bare medallion.
QImage paint_sticker(const QString& id, int size = 128);

}  // namespace lobbyart
