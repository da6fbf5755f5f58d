#pragma once
// Plays whole rounds on one engine with a policy per seat, and checks every
// finished round's bookkeeping. Used by match_sim, its tests and benchmarks.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "fuzhou_local_engine.h"

enum class SeatPolicy {
    Simple,        // first of: win, kong, pung, pass, discard the last tile
    Computer,      // the engine's computer player
    FirstDiscard,  // the computer player, but discards the first offered tile
};

// Deterministic shuffle bytes from a seed.
FuzhouLocalEngine::ByteSource seeded_byte_source(std::uint64_t seed);

GameAction choose_policy_action(FuzhouLocalEngine& engine, int seat, SeatPolicy policy);

// Plays the current round to ROUND_END. on_events sees every non-empty event
// list. False when the round got stuck (no seat could move it on).
bool play_round(FuzhouLocalEngine& engine, const std::array<SeatPolicy, 4>& policies,
                const std::function<void(const EventList&)>& on_events = {});

// Bookkeeping faults of a finished round (empty when all is well): every one
// of the 144 tiles exactly once, hand sizes matching the melds, deltas and
// scores summing to 0.
std::vector<std::string> check_round_invariants(const FuzhouLocalEngine& engine);

struct MatchSummary {
    int rounds = 0;
    std::map<std::string, int> wins;  // by pattern
    int draws = 0;
    int invariant_failures = 0;
    std::array<int, 4> seat_wins{};
};

struct MatchOptions {
    std::uint64_t seed = 1;
    int rounds = 1;
    std::array<SeatPolicy, 4> policies{SeatPolicy::Computer, SeatPolicy::Computer, SeatPolicy::Computer,
                                       SeatPolicy::Computer};
    std::ostream* log = nullptr;     // JSON lines, when given
    std::ostream* errors = nullptr;  // invariant faults, when given
};

MatchSummary run_match(const MatchOptions& options);
