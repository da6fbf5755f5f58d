#pragma once
// The round engine of a local match: deals and runs whole rounds as their
// only authority (solo play on the device, and rounds of the local game
// server). One engine lives for a whole match; rounds follow one another on
// it. It never reports errors: an action the phase, the seat or the hand does
// not allow changes nothing and yields an empty event list.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game_types.h"
#include "tile.h"

class FuzhouLocalEngine {
public:
    // Fills the buffer with random bytes. The shuffle reads 4 bytes per swap.
    using ByteSource = std::function<void(std::uint8_t* out, std::size_t count)>;

    // byte_source: the shuffle's randomness; empty = the operating system's
    // cryptographic generator. rng_seed: seed of the engine's generator
    // (used only for the computer player's chow choice); empty = entropy.
    explicit FuzhouLocalEngine(ByteSource byte_source = {}, std::optional<std::uint64_t> rng_seed = std::nullopt);

    // Begins the next round: deal, flower replacement, the gold flip and the
    // opening windows. next_dealer >= 0 makes that seat (mod 4) the dealer.
    EventList start_round(int next_dealer = -1);
    // Applies one seat's action when that seat is offered it right now.
    EventList apply_action(const GameAction& action);
    // What a seat may do now. No side effects.
    AvailableActions get_available_actions(int seat) const;
    // The table as one seat may see it; a snapshot.
    PlayerView get_player_view(int viewer_seat) const;
    // The computer player's choice for a seat (empty when it has nothing to
    // do). May draw one number from the engine's generator.
    GameAction choose_ai_action(int seat);

    // Seats that still owe a reply in the reaction window, in turn order
    // from the discarder.
    const std::vector<int>& reaction_pending_seats() const { return _reaction_pending_seats; }

    // ---- read-only state
    int round_number() const { return _round_number; }
    int dealer_seat() const { return _dealer_seat; }
    int dealer_streak() const { return _dealer_streak; }
    int current_turn_seat() const { return _current_turn_seat; }
    const std::string& phase() const { return _phase; }
    const std::array<int, 4>& scores() const { return _scores; }
    const TileList& wall() const { return _wall; }
    int draw_head() const { return _draw_head; }
    int draw_tail() const { return _draw_tail; }
    const std::optional<Tile>& gold_tile() const { return _gold_tile; }
    const TileKind& gold_kind() const { return _gold_kind; }
    const std::optional<LastDiscard>& last_discard() const { return _last_discard; }
    std::optional<int> just_drawn_tile_id() const { return _just_drawn_tile_id; }
    const std::optional<WinResult>& last_win_result() const { return _last_win_result; }
    bool is_draw_round() const { return _is_draw_round; }
    const std::array<TileList, 4>& hands() const { return _hands; }
    const std::array<TileList, 4>& flowers() const { return _flowers; }
    const std::array<std::vector<Meld>, 4>& melds() const { return _melds; }
    const std::array<TileList, 4>& discards() const { return _discards; }
    const std::array<bool, 4>& gold_discard_locked() const { return _gold_discard_locked; }
    const std::vector<QiangjinCandidate>& qiangjin_candidates() const { return _qiangjin_candidates; }
    const RulesConfig& rules() const { return _rules; }
    // The house rules of the rounds that follow (a room's settings); set
    // between rounds. A dead wall below 0 counts as 0.
    void set_rules(const RulesConfig& rules);
    // Tiles that left play without reaching a seat: flowers turned while
    // looking for the gold, and the tile a dealer gave up to rob the gold.
    const TileList& out_of_play_tiles() const { return _out_of_play; }
    // Live tiles: what may still be drawn before the dead wall.
    int live_count() const;
    // Tiles still in the wall, dead wall included.
    int wall_count() const;

    // Uniform real in [0, 1) from the engine's generator.
    double next_random();

private:
    struct ReactionOptions {
        bool can_ron = false;
        std::string ron_pattern;
        bool can_peng = false;
        bool can_exposed_kong = false;
        std::vector<ChiOption> chi_options;
        bool any() const { return can_ron || can_peng || can_exposed_kong || !chi_options.empty(); }
    };

    TileList _build_shuffled_144();
    void _setup_opening_windows(EventList& events);
    ReactionOptions _reaction_options(int seat, const Tile& tile, int discarder) const;
    bool _can_ron_now(int seat, const Tile& tile, HandEvaluation* out = nullptr) const;
    bool _is_offered(const GameAction& action) const;
    void _open_reaction_window(int discarder, EventList& events);
    void _resolve_reaction_window(EventList& events);
    void _next_seat_draw(int seat, EventList& events);
    // Draws for a seat; false when the round ended as a drawn round.
    bool _draw(int seat, bool from_tail, EventList& events);
    void _finish_win(int winner, std::string_view win_type, std::optional<int> loser, const Tile& winning_tile,
                     const HandEvaluation& evaluation, EventList& events);
    void _finish_draw_round(EventList& events);
    HandEvaluation _evaluate_hand(int seat, bool is_zimo, bool is_tianhu = false, bool is_qiangjin = false) const;
    int _count_kind(int seat, std::string_view kind) const;

    ByteSource _byte_source;
    std::mt19937_64 _rng;
    RulesConfig _rules;

    int _round_number = 0;
    int _dealer_seat = 0;
    int _dealer_streak = 0;
    int _current_turn_seat = 0;
    std::string _phase = std::string(Phase::IDLE);
    std::array<int, 4> _scores{};
    TileList _wall;
    int _draw_head = 0;
    int _draw_tail = 143;
    std::optional<Tile> _gold_tile;
    TileKind _gold_kind;
    std::optional<LastDiscard> _last_discard;
    std::optional<int> _just_drawn_tile_id;
    std::optional<WinResult> _last_win_result;
    bool _is_draw_round = false;
    std::array<TileList, 4> _hands;
    std::array<TileList, 4> _flowers;
    std::array<std::vector<Meld>, 4> _melds;
    std::array<TileList, 4> _discards;
    std::array<bool, 4> _gold_discard_locked{};
    std::vector<QiangjinCandidate> _qiangjin_candidates;
    std::vector<int> _reaction_pending_seats;
    std::array<std::optional<GameAction>, 4> _reaction_actions;
    TileList _out_of_play;
};
