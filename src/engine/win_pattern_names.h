#pragma once
// Chinese names of the win patterns. Scoring, the coach and the settlement
// read them; a key missing here is shown as itself ("BA_XIAN" comes only
// from the game server and is deliberately absent).
#include <array>
#include <string>
#include <string_view>
#include <utility>

inline constexpr std::array<std::pair<std::string_view, std::string_view>, 8> WIN_PATTERN_ZH = {{
    {"PING_HU", "平胡"},
    {"ZIMO", "自摸"},
    {"TIANHU", "天胡"},
    {"QIANGJIN", "抢金"},
    {"SAN_JIN_DAO", "三金倒"},
    {"QING_YI_SE", "清一色"},
    {"JIN_QUE", "金雀"},
    {"JIN_LONG", "金龙"},
}};

// The pattern's Chinese name, or the key itself when the table lacks it.
inline std::string win_pattern_zh(std::string_view key) {
    for (const auto& [k, name] : WIN_PATTERN_ZH)
        if (k == key) return std::string(name);
    return std::string(key);
}
