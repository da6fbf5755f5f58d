/*
 * Plays whole rounds against the engine without a user interface and checks the books after each
 * one. run_match keeps one engine for the match; play_round asks choose_policy_action for a move,
 * hands it to apply_action and repeats until the round ends. Only a round that reached ROUND_END
 * goes to check_round_invariants, which accounts for the tiles and points. Faults do not stop the
 * match: they are counted in the summary and written to the error stream if there is one.
 */
#include "match_runner.h"

#include <memory>
#include <random>

#include "fuzhou_evaluator.h"
#include "record_json.h"

FuzhouLocalEngine::ByteSource seeded_byte_source(std::uint64_t seed) {
    // Held by shared pointer so that copies of the returned function draw from one generator; with
    // a generator each, copies would repeat the same bytes.
    auto gen = std::make_shared<std::mt19937_64>(seed);
    return [gen](std::uint8_t* out, std::size_t count) {
        // Each draw gives eight bytes, lowest first, and what is left of the last draw is dropped.
        // A request for 10 bytes uses two draws and throws six bytes away, so the size of the
        // requests affects the stream as well as the seed.
        for (std::size_t i = 0; i < count; i += 8) {
            std::uint64_t v = (*gen)();
            for (std::size_t b = 0; b < 8 && i + b < count; ++b) out[i + b] = std::uint8_t(v >> (8 * b));
        }
    };
}

namespace {

GameAction action_of(int seat, std::string_view type) {
    GameAction a;
    a.seat = seat;
    a.type = std::string(type);
    return a;
}

// Takes the first thing allowed in a fixed order: wins, then kongs, then peng, then pass, then a
// discard. Since pass comes after the claims, this policy passes only when none of them is open to
// it.
GameAction simple_action(const FuzhouLocalEngine& engine, int seat) {
    const AvailableActions a = engine.get_available_actions(seat);
    if (a.can_tianhu) return action_of(seat, ActionType::TIANHU);
    if (a.can_qiangjin) {
        GameAction act = action_of(seat, ActionType::QIANGJIN);
        if (!a.qiangjin_discard_tile_ids.empty()) act.discard_tile_id = a.qiangjin_discard_tile_ids.front();
        return act;
    }
    if (a.can_san_jin_dao) return action_of(seat, ActionType::SAN_JIN_DAO);
    if (a.can_zimo) return action_of(seat, ActionType::ZIMO);
    if (a.can_ron) return action_of(seat, ActionType::RON);
    if (a.can_exposed_kong) return action_of(seat, ActionType::EXPOSED_KONG);
    if (!a.concealed_kong_kinds.empty()) {
        GameAction act = action_of(seat, ActionType::CONCEALED_KONG);
        act.kind = a.concealed_kong_kinds.front();
        return act;
    }
    if (!a.added_kong_tile_ids.empty()) {
        GameAction act = action_of(seat, ActionType::ADDED_KONG);
        act.tile_id = a.added_kong_tile_ids.front();
        return act;
    }
    if (a.can_peng) return action_of(seat, ActionType::PENG);
    if (a.can_pass) return action_of(seat, ActionType::PASS);
    if (a.can_discard && !a.discardable_tile_ids.empty()) {
        GameAction act = action_of(seat, ActionType::DISCARD);
        act.tile_id = a.discardable_tile_ids.back();
        return act;
    }
    // An empty action tells play_round that this seat has nothing to do.
    return {};
}

}  // namespace

GameAction choose_policy_action(FuzhouLocalEngine& engine, int seat, SeatPolicy policy) {
    switch (policy) {
    case SeatPolicy::Simple: return simple_action(engine, seat);
    case SeatPolicy::Computer: return engine.choose_ai_action(seat);
    case SeatPolicy::FirstDiscard: {
        // Wins, claims and kongs stay as the engine chose them and only the discarded tile is
        // replaced, so a match against the Computer policy compares the choice of discards.
        GameAction act = engine.choose_ai_action(seat);
        if (act.type == ActionType::DISCARD) {
            const AvailableActions a = engine.get_available_actions(seat);
            if (!a.discardable_tile_ids.empty()) act.tile_id = a.discardable_tile_ids.front();
        }
        return act;
    }
    }
    return {};
}

// True means that ROUND_END was reached; false means that the round got stuck or hit the cap.
bool play_round(FuzhouLocalEngine& engine, const std::array<SeatPolicy, 4>& policies,
                const std::function<void(const EventList&)>& on_events) {
    // A round has well under 300 actions; the cap only stops a stuck loop.
    for (int step = 0; step < 2000; ++step) {
        if (engine.phase() == Phase::ROUND_END) return true;
        // A copy of the seats, so the actions applied below cannot disturb the loop over them.
        std::vector<int> actors;
        if (engine.phase() == Phase::REACTION_WINDOW) actors = engine.reaction_pending_seats();
        else actors.push_back(engine.current_turn_seat());
        bool moved = false;
        for (int seat : actors) {
            // Phase, turn and pending count are noted because an action may return no events and
            // still move the round on, as when one seat's pass merely shortens the list of pending
            // seats.
            const std::string phase_before = engine.phase();
            const int seat_before = engine.current_turn_seat();
            const std::size_t pending_before = engine.reaction_pending_seats().size();
            const GameAction act = choose_policy_action(engine, seat, policies[seat & 3]);
            if (act.empty()) continue;
            const EventList events = engine.apply_action(act);
            if (!events.empty() && on_events) on_events(events);
            moved |= !events.empty() || engine.phase() != phase_before || engine.current_turn_seat() != seat_before ||
                     engine.reaction_pending_seats().size() != pending_before;
            // Checked after each action so that the remaining seats are not asked to act in a
            // finished round.
            if (engine.phase() == Phase::ROUND_END) return true;
        }
        // A pass over all actors that changed nothing would likely repeat itself, so the round is
        // given up at once instead of running to the cap.
        if (!moved) return false;
    }
    return false;
}

std::vector<std::string> check_round_invariants(const FuzhouLocalEngine& engine) {
    std::vector<std::string> faults;
    const TileList full = FuzhouEvaluator::build_full_tile_set();
    // Counts how often each tile id turns up. After the corrections for a win below, each entry
    // must be exactly 1: 0 is a lost tile, 2 a duplicate.
    std::array<int, 144> seen{};
    auto count = [&](const Tile& t, const char* where) {
        // Must come before the id is used as an index into full and seen.
        if (t.id < 0 || t.id > 143) {
            faults.push_back(std::string("tile id out of range in ") + where);
            return;
        }
        if (full[t.id].kind != t.kind) faults.push_back("tile " + std::to_string(t.id) + " changed kind in " + where);
        ++seen[t.id];
    };
    for (int s = 0; s < 4; ++s) {
        for (const Tile& t : engine.hands()[s]) count(t, "hand");
        for (const Tile& t : engine.flowers()[s]) count(t, "flowers");
        for (const Tile& t : engine.discards()[s]) count(t, "river");
        for (const Meld& m : engine.melds()[s])
            for (const Tile& t : m.tiles) count(t, "meld");
    }
    // Only the undrawn stretch of the wall counts, both ends included; drawn tiles are found in
    // the places above. When the head has passed the tail the loop does not run.
    for (int p = std::max(0, engine.draw_head()); p <= engine.draw_tail() && p < int(engine.wall().size()); ++p)
        count(engine.wall()[p], "wall");
    if (engine.gold_tile()) count(*engine.gold_tile(), "gold");
    for (const Tile& t : engine.out_of_play_tiles()) count(t, "set aside");

    // Two tiles are rightly in two places at a win: a discard won on stays
    // in the discarder's river, and a robbed gold stays the round's gold.
    std::array<int, 4> expected_size{16, 16, 16, 16};
    if (const auto& r = engine.last_win_result()) {
        const TileList& hand = engine.hands()[r->winner_seat & 3];
        const bool in_hand = std::any_of(hand.begin(), hand.end(), [&](const Tile& t) { return t.id == r->winning_tile.id; });
        // A tile won by RON was counted in the hand and in the river, so one is taken off to bring
        // it back to 1. If the hand does not hold it, it was not counted twice there and nothing
        // is taken off.
        if (r->win_type == WinType::RON && in_hand) --seen[r->winning_tile.id];
        if (r->win_type == WinType::OPENING && engine.gold_tile() && r->winning_tile.id == engine.gold_tile()->id &&
            in_hand)
            --seen[r->winning_tile.id];
        // The winner holds the winning tile on top of the usual 16.
        expected_size[r->winner_seat & 3] = 17;
        if (r->win_type == WinType::OPENING) {
            // The dealer had not discarded yet. The round's dealer is the one
            // before the rotation at the round's end: kept (streak grown) when
            // the dealer won, else the seat before the new dealer.
            const int old_dealer = engine.dealer_streak() > 0 ? engine.dealer_seat() : (engine.dealer_seat() + 3) % 4;
            // With the dealer now at seat 0 and no streak, the old dealer is (0 + 3) % 4 = 3. If
            // the dealer is also the winner, this sets the same entry to 17 again.
            expected_size[old_dealer] = 17;
        }
        int sum = 0;
        for (int d : r->deltas) sum += d;
        if (sum != 0) faults.push_back("deltas sum to " + std::to_string(sum));
    } else if (!engine.is_draw_round()) {
        faults.push_back("round ended without a result or a draw");
    }
    for (int id = 0; id < 144; ++id)
        if (seen[id] != 1) faults.push_back("tile " + std::to_string(id) + " seen " + std::to_string(seen[id]) + " times");
    for (int s = 0; s < 4; ++s) {
        // A meld counts as three even when it is a kong of four, because the extra tile is made up
        // by a replacement draw: 13 in hand and one kong make 16.
        const int size = int(engine.hands()[s].size()) + 3 * int(engine.melds()[s].size());
        if (size != expected_size[s])
            faults.push_back("seat " + std::to_string(s) + " holds " + std::to_string(size) + " tiles counting melds");
    }
    // Points only move between seats, so the running totals must cancel out after any number of
    // rounds.
    int score_sum = 0;
    for (int v : engine.scores()) score_sum += v;
    if (score_sum != 0) faults.push_back("scores sum to " + std::to_string(score_sum));
    return faults;
}

MatchSummary run_match(const MatchOptions& options) {
    MatchSummary summary;
    // Created once, outside the loop, so that scores and the dealer's seat carry over from round
    // to round.
    FuzhouLocalEngine engine(seeded_byte_source(options.seed), options.seed);
    for (int n = 1; n <= options.rounds; ++n) {
        auto log_events = [&](const EventList& events) {
            if (!options.log) return;
            *options.log << record_json::Object().num("round", n).add("events", events).done() << '\n';
        };
        // Logged before the first move, so the events of the deal come ahead of the play in the
        // log.
        log_events(engine.start_round());
        const bool finished = play_round(engine, options.policies, log_events);
        ++summary.rounds;
        std::vector<std::string> faults;
        // The invariants describe a finished round, so a stuck one gets this single fault instead.
        if (!finished) faults.push_back("round did not reach ROUND_END");
        else faults = check_round_invariants(engine);
        if (!faults.empty()) {
            // Counts rounds, not faults: three faults in one round add 1 here but print three
            // lines.
            ++summary.invariant_failures;
            if (options.errors)
                for (const auto& f : faults) *options.errors << "round " << n << ": " << f << '\n';
        }
        // Written for faulty rounds too, so the log shows the state they ended in, as seat 0 sees
        // it.
        if (options.log)
            *options.log << record_json::Object().num("round", n).add("end", engine.get_player_view(0)).done() << '\n';
        if (const auto& r = engine.last_win_result()) {
            ++summary.wins[r->pattern];
            ++summary.seat_wins[r->winner_seat & 3];
        } else if (engine.is_draw_round()) {
            ++summary.draws;
        }
    }
    return summary;
}
