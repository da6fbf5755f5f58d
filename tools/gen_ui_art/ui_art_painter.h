#pragma once
// Painters of the interface art: each returns a new picture with a
// transparent background.
#include <QFont>
#include <QImage>
#include <QString>

namespace uiart {

// Line icons (gold on a dark outline), size × size: home, rules, audio_on,
// audio_off, settings, sparkle, verify, eye.
QImage paint_icon(const QString& name, int size = 96);
// Lacquered plaque for a nine-slice frame (corners within 26 × 14). The
// cinnabar one is square: it is also the seal of the bookmark toggles.
enum class Plaque { Cinnabar, Ebony, Jade };
QImage paint_plaque(Plaque kind, int w = 192, int h = 64);
// Round bronze seal behind icons and the close cross.
QImage paint_bronze_seal(int size = 128);
// The dealer's square cinnabar seal with 庄.
QImage paint_dealer_seal(const QFont& font, int size = 96);
// The settlement's large cinnabar seal stamp (大胜 stacked, worn specks).
QImage paint_settlement_stamp(const QFont& font, int size = 268);
// The octagonal gold frame of the portrait badge, open in the middle.
QImage paint_portrait_frame(int size = 192);
// The collector's shelf's slot card frame (nine-slice, margins 24).
QImage paint_slot_frame(int w = 96, int h = 96);
// The dormitory's hanging-scroll card frame (nine-slice, margins 26).
QImage paint_scroll_frame(int w = 104, int h = 144);

}  // namespace uiart
