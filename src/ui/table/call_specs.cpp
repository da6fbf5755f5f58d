/*
 * Turns the actions a view offers into an ordered list of seals, then answers lookups about a seal
 * from its kind, glyph or hotkey. build_call_specs starts each entry with make and adds the hand
 * tiles that ids_of_kind finds. The order of the pushes is more than layout: spec_for_hotkey
 * returns the first match, so it also ranks seals that share a key. The strings given to make tie
 * the parts together and must match the lookups below exactly.
 */
#include "call_specs.h"

#include <QHash>
#include <Qt>

#include "dozidez_avezo.h"

using DA = DozidezAvezo;

namespace {

GameAction typed(std::string_view type) {
    GameAction a;
    a.type = std::string(type);
    return a;
}

// The glyph is Chinese and needs the UTF-8 decoder; the other two strings are plain ASCII. Preview
// tiles, river mark, sub-label and tray flag keep their defaults, so callers set them afterwards.
CallSpec make(const char* glyph, const char* kind, const char* hotkey, const QColor& fill, GameAction action) {
    CallSpec s;
    s.glyph = QString::fromUtf8(glyph);
    s.kind = QString::fromLatin1(kind);
    s.hotkey = QString::fromLatin1(hotkey);
    s.fill = fill;
    s.action = std::move(action);
    return s;
}

// Ids of the first n hand tiles of the kind, in the hand's order.
std::vector<int> ids_of_kind(const TileList& hand, const std::string& kind, std::size_t n) {
    std::vector<int> out;
    // An empty kind stands for no gold or no discard, and must not match a tile whose own kind is
    // empty.
    if (kind.empty()) return out;
    for (const Tile& t : hand) {
        // Tested before each tile, so at most n ids come out: with n = 2 and three matching tiles
        // in hand, the first two. A hand holding fewer gives a shorter list, not an error.
        if (out.size() >= n) break;
        if (t.kind == kind) out.push_back(t.id);
    }
    return out;
}

}  // namespace

namespace CallSpecs {

QString river_kind(const PlayerView& view) {
    if (!view.last_discard) return {};
    return QString::fromStdString(view.last_discard->tile.kind);
}

std::vector<CallSpec> build_call_specs(const PlayerView& view) {
    const AvailableActions& a = view.available_actions;
    const TileList& hand = view.hand;
    const std::string gold = view.gold_kind.value_or(std::string());
    const std::string river = river_kind(view).toStdString();
    std::vector<CallSpec> out;
    if (a.can_tianhu) out.push_back(make("天胡", "WIN", "H", DA::CINNABAR_500, typed(ActionType::TIANHU)));
    if (a.can_san_jin_dao) {
        CallSpec s = make("三金", "GOLD", "H", DA::GOLD_500, typed(ActionType::SAN_JIN_DAO));
        s.preview_ids = ids_of_kind(hand, gold, 3);
        out.push_back(s);
    }
    if (a.can_zimo) out.push_back(make("自摸", "WIN", "H", DA::CINNABAR_500, typed(ActionType::ZIMO)));
    if (a.can_ron) {
        CallSpec s = make("胡", "WIN", "H", DA::CINNABAR_500, typed(ActionType::RON));
        s.uses_river = true;
        out.push_back(s);
    }
    if (a.can_qiangjin) {
        GameAction act = typed(ActionType::QIANGJIN);
        // front() on an empty list is undefined, so the id is set only when there is a candidate;
        // the first one is taken.
        if (!a.qiangjin_discard_tile_ids.empty()) act.discard_tile_id = a.qiangjin_discard_tile_ids.front();
        out.push_back(make("抢金", "GOLD", "H", DA::GOLD_500, act));
    }
    if (a.can_exposed_kong) {
        CallSpec s = make("杠", "KONG", "K", DA::VIOLET_500, typed(ActionType::EXPOSED_KONG));
        s.preview_ids = ids_of_kind(hand, river, 3);
        s.uses_river = true;
        out.push_back(s);
    }
    if (!a.concealed_kong_kinds.empty()) {
        GameAction act = typed(ActionType::CONCEALED_KONG);
        act.kind = a.concealed_kong_kinds.front();
        CallSpec s = make("暗杠", "KONG", "K", DA::VIOLET_500, act);
        // All four tiles come from the hand, so the river is not marked. act is still intact here
        // because make received a copy; moving it in would leave act.kind unspecified.
        s.preview_ids = ids_of_kind(hand, act.kind, 4);
        out.push_back(s);
    }
    if (!a.added_kong_tile_ids.empty()) {
        GameAction act = typed(ActionType::ADDED_KONG);
        act.tile_id = a.added_kong_tile_ids.front();
        CallSpec s = make("补杠", "KONG", "K", DA::VIOLET_500, act);
        s.preview_ids = {act.tile_id};
        out.push_back(s);
    }
    if (a.can_peng) {
        CallSpec s = make("碰", "PENG", "P", DA::AZURE_500, typed(ActionType::PENG));
        s.preview_ids = ids_of_kind(hand, river, 2);
        s.uses_river = true;
        out.push_back(s);
    }
    // A single option is complete, so its seal carries the pair to submit. Several share one seal
    // with an empty action that opens the tray instead: three options give the sub-label "3选" and
    // preview the first pair. No option adds no seal.
    if (a.chi_options.size() == 1) {
        GameAction act = typed(ActionType::CHI);
        act.pair_tile_ids = a.chi_options.front().pair_tile_ids;
        CallSpec s = make("吃", "CHI", "C", DA::JADE_500, act);
        s.preview_ids = act.pair_tile_ids;
        s.uses_river = true;
        out.push_back(s);
    } else if (a.chi_options.size() > 1) {
        CallSpec s = make("吃", "CHI", "C", DA::JADE_500, GameAction{});
        s.opens_chi_tray = true;
        s.sub_label = QStringLiteral("%1选").arg(a.chi_options.size());
        s.preview_ids = a.chi_options.front().pair_tile_ids;
        s.uses_river = true;
        out.push_back(s);
    }
    if (a.can_pass) out.push_back(make("过", "PASS", "Space", DA::LACQUER_600, typed(ActionType::PASS)));
    return out;
}

QString variant_of(const QString& kind) {
    if (kind == QLatin1String("WIN")) return QStringLiteral("crimson");
    if (kind == QLatin1String("GOLD")) return QStringLiteral("gold");
    if (kind == QLatin1String("KONG")) return QStringLiteral("violet");
    if (kind == QLatin1String("PENG")) return QStringLiteral("azure");
    if (kind == QLatin1String("CHI")) return QStringLiteral("jade");
    return QStringLiteral("ink");
}

bool is_hero(const QString& kind) { return kind == QLatin1String("WIN") || kind == QLatin1String("GOLD"); }

double seal_size(const QString& kind) { return is_hero(kind) ? 88 : 82; }

QString calligraphy_key(const QString& glyph) {
    // Built once, on the first call. The three kong glyphs share one picture, and value() gives an
    // empty string for an unknown glyph without adding it.
    static const QHash<QString, QString> keys = {
        {QStringLiteral("天胡"), QStringLiteral("tianhu")}, {QStringLiteral("自摸"), QStringLiteral("zimo")},
        {QStringLiteral("胡"), QStringLiteral("hu")},       {QStringLiteral("三金"), QStringLiteral("sanjindao")},
        {QStringLiteral("抢金"), QStringLiteral("qiangjin")}, {QStringLiteral("杠"), QStringLiteral("kong")},
        {QStringLiteral("暗杠"), QStringLiteral("kong")},   {QStringLiteral("补杠"), QStringLiteral("kong")},
        {QStringLiteral("碰"), QStringLiteral("peng")},     {QStringLiteral("吃"), QStringLiteral("chi")},
        {QStringLiteral("过"), QStringLiteral("guo")},
    };
    return keys.value(glyph);
}

QString choice_sound(const QString& kind) {
    if (is_hero(kind)) return QStringLiteral("win_fanfare");
    if (kind == QLatin1String("KONG")) return QStringLiteral("kong");
    if (kind == QLatin1String("PENG")) return QStringLiteral("peng");
    if (kind == QLatin1String("CHI")) return QStringLiteral("chi");
    return QStringLiteral("ui_click");
}

QString pill_text(const CallSpec& spec, bool desktop) {
    // The sub-label wins on phones too: "3选" shows everywhere, while "P" shows only on a desktop.
    if (!spec.sub_label.isEmpty()) return spec.sub_label;
    return desktop ? spec.hotkey : QString();
}

bool is_desktop_os(const QString& product_type, const QString& kernel_type) {
    // Must come first: Qt reports the kernel as "linux" on Android and "darwin" on iOS, so the
    // kernel test alone would count phones as desktops.
    if (product_type == QLatin1String("android") || product_type == QLatin1String("ios")) return false;
    return kernel_type == QLatin1String("linux") || kernel_type == QLatin1String("darwin") ||
           kernel_type == QLatin1String("winnt");
}

QString hotkey_of(int qt_key) {
    switch (qt_key) {
    case Qt::Key_Space: return QStringLiteral("Space");
    case Qt::Key_H: return QStringLiteral("H");
    case Qt::Key_P: return QStringLiteral("P");
    case Qt::Key_K: return QStringLiteral("K");
    case Qt::Key_C: return QStringLiteral("C");
    default: return {};
    }
}

int spec_for_hotkey(const std::vector<CallSpec>& specs, const QString& key) {
    if (key.isEmpty()) return -1;
    // With 暗杠 and 补杠 both on K, the key yields the lower index, that of 暗杠.
    for (std::size_t i = 0; i < specs.size(); ++i)
        if (specs[i].hotkey == key) return int(i);
    return -1;
}

}  // namespace CallSpecs
