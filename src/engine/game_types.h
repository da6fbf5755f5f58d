#pragma once
// Records of the Fuzhou rules engine that reach the screens and the wire.
//
// Wire keys are the camelCase form of each snake_case field name
// (viewer_seat <-> viewerSeat, chi_options <-> chiOptions, ...). Where the
// key is not simply that, the comment on the field says so. A std::optional
// field that is empty is a null value on the wire, or an absent key where
// the comment says "absent".
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tile.h"

// ---------------------------------------------------------------- names

// Round phases (PlayerView::phase).
namespace Phase {
inline constexpr std::string_view IDLE = "IDLE";
inline constexpr std::string_view COMMITTED = "COMMITTED";
inline constexpr std::string_view OPENING_TIANHU = "OPENING_TIANHU";
inline constexpr std::string_view QIANGJIN_WINDOW = "QIANGJIN_WINDOW";
inline constexpr std::string_view PLAYER_TURN = "PLAYER_TURN";
inline constexpr std::string_view REACTION_WINDOW = "REACTION_WINDOW";
inline constexpr std::string_view ROUND_END = "ROUND_END";
}  // namespace Phase

// Action types (GameAction::type).
namespace ActionType {
inline constexpr std::string_view TIANHU = "TIANHU";
inline constexpr std::string_view QIANGJIN = "QIANGJIN";
inline constexpr std::string_view PASS = "PASS";
inline constexpr std::string_view ZIMO = "ZIMO";
inline constexpr std::string_view SAN_JIN_DAO = "SAN_JIN_DAO";
inline constexpr std::string_view CONCEALED_KONG = "CONCEALED_KONG";
inline constexpr std::string_view ADDED_KONG = "ADDED_KONG";
inline constexpr std::string_view DISCARD = "DISCARD";
inline constexpr std::string_view RON = "RON";
inline constexpr std::string_view PENG = "PENG";
inline constexpr std::string_view EXPOSED_KONG = "EXPOSED_KONG";
inline constexpr std::string_view CHI = "CHI";
}  // namespace ActionType

// Meld types (Meld::type, GameEvent::meld_type).
namespace MeldType {
inline constexpr std::string_view CHI = "CHI";
inline constexpr std::string_view PENG = "PENG";
inline constexpr std::string_view EXPOSED_KONG = "EXPOSED_KONG";
inline constexpr std::string_view CONCEALED_KONG = "CONCEALED_KONG";
inline constexpr std::string_view ADDED_KONG = "ADDED_KONG";
}  // namespace MeldType

// Event types (GameEvent::type).
namespace EventType {
inline constexpr std::string_view DEAL = "DEAL";
inline constexpr std::string_view FLOWER_REPLACED = "FLOWER_REPLACED";
inline constexpr std::string_view KAI_JIN_FLOWER_REFLIP = "KAI_JIN_FLOWER_REFLIP";
inline constexpr std::string_view KAI_JIN_FLIPPED = "KAI_JIN_FLIPPED";
inline constexpr std::string_view QIANGJIN_WINDOW = "QIANGJIN_WINDOW";
inline constexpr std::string_view DISCARD = "DISCARD";
inline constexpr std::string_view DRAW = "DRAW";
inline constexpr std::string_view CHI = "CHI";
inline constexpr std::string_view PENG = "PENG";
inline constexpr std::string_view KONG = "KONG";
inline constexpr std::string_view WIN = "WIN";
inline constexpr std::string_view ROUND_DRAW = "ROUND_DRAW";
}  // namespace EventType

// Win types (WinResult::win_type).
namespace WinType {
inline constexpr std::string_view ZIMO = "ZIMO";
inline constexpr std::string_view RON = "RON";
inline constexpr std::string_view OPENING = "OPENING";
}  // namespace WinType

// Payer modes (RulesConfig::discard_payer_mode).
namespace PayerMode {
inline constexpr std::string_view SHOOTER_PAYS_ALL = "shooter_pays_all";
inline constexpr std::string_view SHOOTER_PAYS_SINGLE = "shooter_pays_single";
}  // namespace PayerMode

// ---------------------------------------------------------------- rules

// Points of a win. Wire: RulesConfig.scoring; a missing key takes its default.
struct ScoringTable {
    int base = 1;
    int flower = 1;
    int gold_in_hand = 1;     // goldInHand
    int exposed_kong = 1;     // exposedKong (also counts added kongs)
    int concealed_kong = 2;   // concealedKong
    int zimo_multiplier = 2;  // zimoMultiplier (self-drawn and opening wins)
    int qiangjin_bonus = 30;
    int san_jin_dao_bonus = 40;  // sanJinDaoBonus
    int qing_yi_se_bonus = 45;   // qingYiSeBonus
    int jin_que_bonus = 60;
    int tianhu_bonus = 60;
    int jin_long_bonus = 120;

    bool operator==(const ScoringTable&) const = default;
};

struct RulesConfig {
    std::string discard_payer_mode = std::string(PayerMode::SHOOTER_PAYS_ALL);
    bool allow_ron_with_gold_in_hand = true;
    bool gold_discard_locks_ron_for_cycle = true;
    int dead_wall_size = 16;
    ScoringTable scoring;

    bool operator==(const RulesConfig&) const = default;
};

// ---------------------------------------------------------------- melds, actions

// One exposed or declared set. from_seat / called_tile_id are absent for a
// concealed kong.
struct Meld {
    std::string type;  // MeldType
    TileList tiles;
    std::optional<int> from_seat;       // fromSeat
    std::optional<int> called_tile_id;  // calledTileId

    bool operator==(const Meld&) const = default;
};

// What a seat submits. An empty type is the empty record ("nothing to do").
struct GameAction {
    std::string type;  // ActionType
    int seat = 0;
    int tile_id = -1;                    // tileId; -1 matches no tile (absent on the wire)
    std::string kind;                    // CONCEALED_KONG only
    std::optional<int> discard_tile_id;  // discardTileId, dealer's QIANGJIN only
    std::vector<int> pair_tile_ids;      // pairTileIds, CHI only

    bool empty() const { return type.empty(); }
    bool operator==(const GameAction&) const = default;
};

// ---------------------------------------------------------------- scoring

struct ScoreLineItem {
    std::string label;  // Chinese settlement text
    int value = 0;      // points, or the multiplier for kind "multiplier"
    std::string kind;   // "additive", "multiplier" or "bonus"

    bool operator==(const ScoreLineItem&) const = default;
};

struct WinResult {
    int winner_seat = 0;
    std::string pattern;             // best pattern id
    std::string win_type;            // WinType
    std::optional<int> loser_seat;   // null unless a RON win
    Tile winning_tile;               // id -1 when a server sent only winningTileId
    std::optional<int> winning_tile_id;  // winningTileId: sent by some servers instead of winningTile
    TileList winning_hand;
    std::vector<Meld> winning_melds;
    TileList winning_flowers;
    TileKind gold_kind;
    int gold_count_in_hand = 0;
    int additive_total = 0;
    int pattern_bonus = 0;
    int unit_per_opponent = 0;
    std::vector<ScoreLineItem> line_items;
    std::array<int, 4> deltas{};  // by absolute seat; always sums to 0

    bool operator==(const WinResult&) const = default;
};

// ---------------------------------------------------------------- evaluation

// One ready-hand wait.
struct TenpaiWait {
    TileKind tile_kind;                 // tileKind
    std::string best_pattern;           // bestPattern (evaluated as self-drawn)
    std::vector<std::string> patterns;  // best first
    int remaining_count = 0;            // remainingCount
    bool ron_allowed = false;           // ronAllowed

    bool operator==(const TenpaiWait&) const = default;
};

// Result of evaluating concealed tiles (internal record: snake_case keys on
// the hand_eval tool's output). The four is_* pattern flags are only
// meaningful (and only written out) when is_win holds.
struct HandEvaluation {
    bool is_win = false;
    std::string best_pattern;
    std::vector<std::string> patterns;  // best first
    bool is_standard = false;
    int gold_count = 0;
    bool is_jin_long = false;
    bool is_jin_que = false;
    bool is_qing_yi_se = false;
    bool is_san_jin_dao = false;

    bool operator==(const HandEvaluation&) const = default;
};

// ---------------------------------------------------------------- opening windows

// One entry of the gold-robbing queue (engine state only, never on the wire).
struct QiangjinCandidate {
    int seat = 0;
    bool is_dealer = false;
    std::vector<int> discard_ids;  // dealer only: any one of them may be given up to rob

    bool operator==(const QiangjinCandidate&) const = default;
};

// ---------------------------------------------------------------- events

struct LastDiscard {
    int seat = 0;
    Tile tile;

    bool operator==(const LastDiscard&) const = default;
};

// One thing that happened. Only the keys of its type are set; every other
// optional stays empty and is absent on the wire.
//   DEAL                  dealer_seat, dealer_streak
//   FLOWER_REPLACED       seat, flower, replacement (absent when the live wall ran out)
//   KAI_JIN_FLOWER_REFLIP tile
//   KAI_JIN_FLIPPED       gold_tile, gold_kind
//   QIANGJIN_WINDOW       eligible_seats
//   DISCARD               seat, tile, is_gold
//   DRAW                  seat, tile, from_tail
//   CHI, PENG             seat, from_seat, meld
//   KONG                  seat, meld, meld_type, from_seat (exposed kong only)
//   WIN                   result
//   ROUND_DRAW            reason ("WALL_EXHAUSTED")
struct GameEvent {
    std::string type;  // EventType
    std::optional<int> seat;
    std::optional<int> from_seat;       // fromSeat
    std::optional<Tile> tile;
    std::optional<Tile> flower;
    std::optional<Tile> replacement;
    std::optional<Meld> meld;
    std::optional<std::string> meld_type;  // meldType
    std::optional<bool> is_gold;           // isGold
    std::optional<bool> from_tail;         // fromTail
    std::optional<int> dealer_seat;        // dealerSeat
    std::optional<int> dealer_streak;      // dealerStreak
    std::optional<Tile> gold_tile;         // goldTile
    std::optional<TileKind> gold_kind;     // goldKind
    std::optional<std::vector<int>> eligible_seats;  // eligibleSeats
    std::optional<WinResult> result;
    std::optional<std::string> reason;

    bool operator==(const GameEvent&) const = default;
};

using EventList = std::vector<GameEvent>;

// ---------------------------------------------------------------- views

struct ChiOption {
    std::vector<int> pair_tile_ids;       // pairTileIds: the two hand tiles
    std::vector<TileKind> pair_kinds;     // pairKinds
    std::vector<TileKind> sequence_kinds; // sequenceKinds: the run in rank order

    bool operator==(const ChiOption&) const = default;
};

// What one seat may do now; every key is always present on the wire.
struct AvailableActions {
    bool can_discard = false;
    std::vector<int> discardable_tile_ids;
    bool can_zimo = false;
    std::string zimo_pattern;
    bool can_san_jin_dao = false;
    bool can_tianhu = false;
    std::string tianhu_pattern;
    bool can_qiangjin = false;
    std::vector<int> qiangjin_discard_tile_ids;
    std::string qiangjin_pattern;
    bool can_ron = false;
    std::string ron_pattern;
    bool can_peng = false;
    bool can_exposed_kong = false;
    std::vector<ChiOption> chi_options;
    std::vector<TileKind> concealed_kong_kinds;
    std::vector<int> added_kong_tile_ids;
    bool can_pass = false;

    bool operator==(const AvailableActions&) const = default;
};

// The public part of one seat.
struct SeatView {
    int seat = 0;
    bool is_dealer = false;
    int hand_count = 0;
    TileList flowers;
    std::vector<Meld> melds;
    TileList discards;
    int score = 0;
    bool gold_discard_locked = false;
    // Sent only by the game server; absent in local views.
    std::optional<bool> connected;
    std::optional<bool> is_tenpai;  // isTenpai

    bool operator==(const SeatView&) const = default;
};

// One seat's hand at the end of a round.
struct FinalHand {
    int seat = 0;
    TileList hand;
    int gold_count = 0;
    bool is_tenpai = false;               // isTenpai
    bool is_winner = false;
    std::optional<int> winning_tile_id;   // null but for the winner

    bool operator==(const FinalHand&) const = default;
};

// One seat's snapshot of the round. Lists are copies.
struct PlayerView {
    std::string round_id;  // "local-<n>" for a local round
    int round_number = 0;
    std::string phase;     // Phase
    int viewer_seat = 0;
    int dealer_seat = 0;
    int dealer_streak = 0;
    int current_turn_seat = 0;
    std::optional<Tile> gold_tile;
    std::optional<TileKind> gold_kind;  // null before the flip
    int remaining_live_tiles = 0;
    int remaining_wall_tiles = 0;
    std::optional<LastDiscard> last_discard;
    std::optional<int> just_drawn_tile_id;
    TileList hand;
    std::vector<SeatView> seats;
    AvailableActions available_actions;
    RulesConfig rules;
    std::optional<WinResult> last_win_result;
    bool is_draw_round = false;
    std::optional<std::vector<FinalHand>> all_final_hands;  // only at ROUND_END (absent otherwise)
    // Sent only by the game server; absent in local views.
    std::optional<long long> view_seq;       // viewSeq
    std::optional<std::string> fairness_hash;  // fairnessHash

    bool operator==(const PlayerView&) const = default;
};

// ---------------------------------------------------------------- coach

struct DiscardOption {
    int tile_id = -1;
    TileKind tile_kind;
    bool is_gold_discard = false;
    int post_deficit = 0;
    bool is_tenpai = false;
    int ukeire_remaining = 0;
    std::vector<TenpaiWait> waits;
    std::string best_wait_pattern;
    std::vector<std::string> potentials;
    double ev_score = 0.0;
    std::string note_zh;  // noteZh

    bool operator==(const DiscardOption&) const = default;
};

struct CoachAnalysis {
    std::vector<DiscardOption> options;        // at most three, best first
    std::optional<DiscardOption> best_option;  // empty record when the hand is empty

    bool operator==(const CoachAnalysis&) const = default;
};
