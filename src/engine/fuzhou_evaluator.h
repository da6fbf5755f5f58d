#pragma once
// Static rules library of the Fuzhou sixteen-tile open-gold game: the kind
// tables, the per-kind helpers every screen uses, and (below) the hand
// evaluator with gold wild tiles.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "tile.h"

class FuzhouEvaluator {
public:
    // The 27 playable kinds, characters then dots then bamboo.
    static const std::array<TileKind, 27> ALL_SUITED_KINDS;
    // Winds, dragons and flowers: every one of them is set aside as a flower.
    static const std::array<TileKind, 15> ALL_FLOWER_KINDS;
    // All 42 kinds in atlas order; the position is the texture-atlas cell
    // and the base of the hand sort.
    static const std::array<TileKind, 42> ALL_KINDS_ATLAS;
    // Chinese name of each kind, in atlas order.
    static const std::array<std::string_view, 42> KIND_ZH;

    // Position in ALL_KINDS_ATLAS; 0 for a code that is not one of the 42.
    static int kind_to_atlas_index(std::string_view kind);
    // Chinese name; the code itself when unknown.
    static std::string kind_to_zh(std::string_view kind);
    // True exactly when the code ends in 'z' or 'f'.
    static bool is_flower_kind(std::string_view kind);
    // 0 for 'm', 1 for 'p', 2 for 's', -1 otherwise.
    static int suit_index_of(std::string_view kind);
    // First character as a digit minus one, clamped to 0-8; 0 when unreadable.
    static int rank_index_of(std::string_view kind);
    // Hand order key: the atlas index, pulled 100 lower for the gold kind so
    // golds lead the hand.
    static int sort_key(std::string_view kind, std::string_view gold_kind = {});
    // Win pattern rank; higher is better, 0 for an unknown pattern.
    static int pattern_priority(std::string_view pattern);

    // Sorts tiles into hand order: ascending sort_key, then ascending id.
    static void sort_hand(TileList& tiles, std::string_view gold_kind = {});
    // The full 144-tile set in id order (ids 0-143, before any shuffle).
    static TileList build_full_tile_set();

    // Index 0-26 of a suited kind, -1 for anything else.
    static int suited_index_of(std::string_view kind);
};

// Rank of each win pattern, higher is better.
inline constexpr std::array<std::pair<std::string_view, int>, 8> PATTERN_PRIORITY = {{
    {"PING_HU", 1},
    {"ZIMO", 2},
    {"QIANGJIN", 3},
    {"SAN_JIN_DAO", 4},
    {"QING_YI_SE", 5},
    {"JIN_QUE", 6},
    {"TIANHU", 7},
    {"JIN_LONG", 8},
}};
