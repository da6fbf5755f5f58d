#pragma once
// The lobby's small pictures: the logo, the switch-host seal, the two hall
// artefacts, the tier medallions and the dock icons.
#include <QFont>
#include <QImage>
#include <QString>

namespace lobbyart {

struct EmblemFonts {
    QFont serif;        // heading serif, bold
    QFont calligraphy;  // brush face
};

// "汀岚" in gold brush strokes beside a cinnabar seal, with a small line
// under it; transparent around. 2x the size it is shown at.
QImage paint_logo(const EmblemFonts& fonts, int w = 640, int h = 206);
// A square cinnabar seal carved with 易角.
QImage paint_switch_seal(const EmblemFonts& fonts, int size = 160);
// A small stack of mahjong tiles, the gold tile on top.
QImage paint_mahjong_artifact(const EmblemFonts& fonts, int w = 560, int h = 420);
// A fan of playing cards.
QImage paint_poker_artifact(const EmblemFonts& fonts, int w = 560, int h = 420);
// A round enamel medallion in a gold rim; medal: "ink", "azure", "gold",
// "jade", "crimson" (any other: gold). Text goes over it at run time.
QImage paint_tier_seal(const QString& medal, int size = 192);
// White line icons on transparent (the screen tints them): "dorm",
// "cosmetic", "friends", "account".
QImage paint_icon(const QString& name, int size = 64);

}  // namespace lobbyart
