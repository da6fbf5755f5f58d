#pragma once
// The seals a view offers the player: one CallSpec per possible call, in
// seal order, built from the view's available actions alone. Plain
// functions, no Qt Quick: the call prompt shows what they return.
#include <QColor>
#include <QString>

#include <vector>

#include "game_types.h"

// One seal of the call prompt.
struct CallSpec {
    QString glyph;   // "天胡", "三金", "自摸", "胡", "抢金", "杠", "暗杠", "补杠", "碰", "吃", "过"
    QString kind;    // "WIN", "GOLD", "KONG", "PENG", "CHI", "PASS": variant, size and sound
    QString hotkey;  // "H", "K", "P", "C", "Space"
    QColor fill;     // the accent sent with the seal's preview
    GameAction action;             // without seat; empty on the chow seal that opens the tray
    std::vector<int> preview_ids;  // the player's hand tiles the call would use
    bool uses_river = false;       // the preview also marks the last discard's kind
    QString sub_label;             // "%d选" on the tray-opening chow seal, else empty
    bool opens_chi_tray = false;

    bool operator==(const CallSpec&) const = default;
};

namespace CallSpecs {

// Every seal the view offers, in seal order; none for a turn in which the
// player can only discard.
std::vector<CallSpec> build_call_specs(const PlayerView& view);

// The kind of the last discard's tile, or empty.
QString river_kind(const PlayerView& view);

// Seal look by spec kind.
QString variant_of(const QString& kind);
bool is_hero(const QString& kind);                 // "WIN" and "GOLD"
double seal_size(const QString& kind);             // 88 for heroes, else 82
// The calligraphy picture key of a glyph ("zimo", "kong", ...); empty for none.
QString calligraphy_key(const QString& glyph);
// The sound of a choice by spec kind.
QString choice_sound(const QString& kind);
// Text of the pill under a seal: the sub-label, else the hotkey on a
// desktop, else none.
QString pill_text(const CallSpec& spec, bool desktop);
// Whether an operating system, as Qt names it, is a desktop one.
bool is_desktop_os(const QString& product_type, const QString& kernel_type);
// The key name a Qt key code maps to ("Space", "H", "P", "K", "C"), else empty.
QString hotkey_of(int qt_key);
// The index of the first spec that takes the key, or -1.
int spec_for_hotkey(const std::vector<CallSpec>& specs, const QString& key);

}  // namespace CallSpecs
