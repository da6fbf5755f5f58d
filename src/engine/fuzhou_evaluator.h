#pragma once
// Static rules library of the Fuzhou sixteen-tile open-gold game: the kind
// tables, the per-kind helpers every screen uses, and (below) the hand
// evaluator with gold wild tiles.
#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game_types.h"
#include "tile.h"

// Per-suit rank counts (m, p, s; rank index 0-8) and the golds held.
struct SuitHists {
    std::array<std::array<int, 9>, 3> hists{};
    int gold_count = 0;
};

// Options of one evaluation. exposed_melds is a view: the melds must outlive
// the call (they are read only by the one-suit test).
struct EvalOptions {
    bool is_zimo = false;
    bool is_tianhu = false;
    bool is_qiangjin = false;
    std::span<const Meld> exposed_melds;
};

// Kind code -> tiles of it that a seat can see.
using VisibleCounts = std::map<TileKind, int, std::less<>>;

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

    // ---- hand evaluation with golds as wild tiles

    // Cost returned for a suit shape that no real hand can have (a rank
    // count below 0 or above 5). Such shapes are never stored in the memo.
    static constexpr int IMPOSSIBLE_COST = 99;

    // Fewest golds that complete every tile of one suit into sets.
    static int min_golds_for_melds(const std::array<int, 9>& counts);
    // Fewest golds that complete one suit into sets plus exactly one pair.
    static int min_golds_for_melds_and_pair(const std::array<int, 9>& counts);
    // Suit histograms and gold count; flowers and unknown codes are skipped.
    static SuitHists build_suit_hists(std::span<const TileKind> kinds, std::string_view gold_kind);
    // Fewest golds for sets plus one pair over all three suits.
    static int min_golds_needed_for_standard_win(const std::array<std::array<int, 9>, 3>& hists);
    // All non-gold tiles of the hand and the melds are of one suit (and
    // there is at least one), with no flower or non-suited tile among them.
    static bool is_pure_one_suit(std::span<const TileKind> concealed, std::span<const Meld> exposed_melds,
                                 std::string_view gold_kind);
    // Win patterns of a set of concealed kinds.
    static HandEvaluation evaluate_concealed_kinds(std::span<const TileKind> kinds, std::string_view gold_kind,
                                                   const EvalOptions& opts = {});
    // Golds still missing for a standard win beyond those held, less one;
    // 0 means a 3n+1 hand is ready.
    static int estimate_wildcard_deficit(std::span<const TileKind> kinds, std::string_view gold_kind);
    // The kinds that complete a 3n+1 hand, in ALL_SUITED_KINDS order.
    static std::vector<TenpaiWait> compute_tenpai_waits(std::span<const TileKind> kinds, std::string_view gold_kind,
                                                        std::span<const Meld> exposed_melds = {},
                                                        const VisibleCounts& visible_counts = {},
                                                        bool allow_ron_with_gold = true,
                                                        bool gold_discard_locked = false);

    // ---- scoring

    // Points of one win: line items, the unit each opponent owes and the
    // change of every seat's score. Changes nothing.
    static WinResult calculate_win_result(int winner_seat, std::string_view win_type, std::optional<int> loser_seat,
                                          const Tile& winning_tile, const TileList& hand,
                                          const std::vector<Meld>& melds, const TileList& flowers,
                                          std::string_view gold_kind, const HandEvaluation& evaluation,
                                          int dealer_streak, const RulesConfig& rules);

    // Kinds of a tile list, in order.
    static std::vector<TileKind> kinds_of(const TileList& tiles);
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
