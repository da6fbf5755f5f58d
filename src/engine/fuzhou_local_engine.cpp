/*
 * Runs rounds of a four-seat game as a state machine over one wall, whose two ends are consumed
 * from opposite sides. start_round deals, replaces flowers and flips the gold, then leaves either
 * an opening window or the dealer's turn. From there apply_action is the way forward: it checks
 * the request against get_available_actions, changes the state for the current phase and returns
 * events in the order things happened. A discard may open a reaction window, where replies are
 * collected and settled together before the next draw. Wins and an exhausted live wall both lead
 * to ROUND_END, which also settles the dealer and streak for the next round. Hand evaluation and
 * scoring are delegated to FuzhouEvaluator.
 */
#include "fuzhou_local_engine.h"

#include <algorithm>
#include <memory>

#include "fuzhou_evaluator.h"
#include "wwyd_coach.h"

using FE = FuzhouEvaluator;

namespace {

FuzhouLocalEngine::ByteSource system_byte_source() {
    std::shared_ptr<std::random_device> dev;
    try {
        // The meaning of the token depends on the standard library, and an implementation may
        // throw when it does not accept this one. The catch then falls back to the default device
        // instead of failing construction of the engine.
        dev = std::make_shared<std::random_device>("/dev/urandom");
    } catch (...) {
        dev = std::make_shared<std::random_device>();
    }
    // std::random_device cannot be copied, so the lambda holds it through a shared_ptr, and copies
    // of the lambda read from the same device.
    return [dev](std::uint8_t* out, std::size_t count) {
        std::size_t i = 0;
        while (i < count) {
            std::uint32_t v = (*dev)();
            // Splits each 32-bit word low byte first and stops as soon as count is reached, so a
            // request for 6 bytes uses one whole word and two bytes of a second one.
            for (int b = 0; b < 4 && i < count; ++b, ++i) out[i] = std::uint8_t(v >> (8 * b));
        }
    };
}

// Joins two 32-bit draws into the high and low halves of one 64-bit seed.
std::uint64_t entropy_seed() {
    std::random_device dev;
    return (std::uint64_t(dev()) << 32) ^ std::uint64_t(dev());
}

// Keeps the order of tiles and puts extra last, so index i of the result still matches tiles[i].
// The dealer loop in _setup_opening_windows relies on that match.
std::vector<TileKind> kinds_plus(const TileList& tiles, const TileKind& extra) {
    std::vector<TileKind> kinds;
    kinds.reserve(tiles.size() + 1);
    for (const Tile& t : tiles) kinds.push_back(t.kind);
    kinds.push_back(extra);
    return kinds;
}

bool contains(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// Returns a position that holds only until the list is next erased from or sorted, or -1 when the
// id is absent. Ids are unique within the 144 tiles, so the first match is the only one.
int index_of_id(const TileList& tiles, int id) {
    for (std::size_t i = 0; i < tiles.size(); ++i)
        if (tiles[i].id == id) return int(i);
    return -1;
}

GameEvent event_of(std::string_view type) {
    GameEvent e;
    e.type = std::string(type);
    return e;
}

}  // namespace

// An empty byte_source selects the system device. The two sources are separate: _byte_source
// shuffles the wall, while _rng feeds next_random, so fixing rng_seed alone repeats the random
// choices of the computer player but not the deal.
FuzhouLocalEngine::FuzhouLocalEngine(ByteSource byte_source, std::optional<std::uint64_t> rng_seed)
    : _byte_source(byte_source ? std::move(byte_source) : system_byte_source()),
      _rng(rng_seed ? *rng_seed : entropy_seed()) {}

void FuzhouLocalEngine::set_rules(const RulesConfig& rules) {
    _rules = rules;
    // A negative dead wall would let draws run past the wall's ends.
    _rules.dead_wall_size = std::max(0, _rules.dead_wall_size);
}

// Keeps the upper 53 bits of a 64-bit output, as many as a double holds exactly, and scales by 2
// to the power -53. The result is at least 0 and always below 1.
double FuzhouLocalEngine::next_random() { return double(_rng() >> 11) * 0x1.0p-53; }

// Both indices are inclusive, hence the plus one: head 0 and tail 143 give 144. When the last tile
// is taken head passes tail by one and the count is 0.
int FuzhouLocalEngine::wall_count() const { return std::max(0, _draw_tail - _draw_head + 1); }

// Tiles that may still be drawn in play. With a dead wall of 10 and 12 tiles left this is 2; at 10
// or fewer it is 0, and _draw then ends the round although tiles remain.
int FuzhouLocalEngine::live_count() const { return std::max(0, wall_count() - _rules.dead_wall_size); }

int FuzhouLocalEngine::_count_kind(int seat, std::string_view kind) const {
    int n = 0;
    for (const Tile& t : _hands[seat]) n += t.kind == kind;
    return n;
}

// Evaluates the hand exactly as it stands, so a claimed tile has to be pushed into _hands[seat]
// first. opts only views _melds[seat], which stays unchanged for the length of the call.
HandEvaluation FuzhouLocalEngine::_evaluate_hand(int seat, bool is_zimo, bool is_tianhu, bool is_qiangjin) const {
    const std::vector<TileKind> kinds = FE::kinds_of(_hands[seat]);
    EvalOptions opts;
    opts.is_zimo = is_zimo;
    opts.is_tianhu = is_tianhu;
    opts.is_qiangjin = is_qiangjin;
    opts.exposed_melds = _melds[seat];
    return FE::evaluate_concealed_kinds(kinds, _gold_kind, opts);
}

// ---------------------------------------------------------------- set-up

TileList FuzhouLocalEngine::_build_shuffled_144() {
    TileList tiles = FE::build_full_tile_set();
    // Each of the 143 swaps consumes four bytes, so the buffer is filled once with exactly what
    // the loop needs.
    std::array<std::uint8_t, 143 * 4> bytes{};
    _byte_source(bytes.data(), bytes.size());
    std::size_t at = 0;
    // Fisher-Yates from the top: slot i is swapped with some slot from 0 to i and is then final.
    // With i = 3 and v = 10, j is 10 % 4 = 2. Slot 0 needs no step of its own.
    for (int i = 143; i >= 1; --i, at += 4) {
        // The word is assembled low byte first by shifts, so the same bytes give the same wall
        // whatever the byte order of the machine.
        const std::uint32_t v = std::uint32_t(bytes[at]) | (std::uint32_t(bytes[at + 1]) << 8) |
                                (std::uint32_t(bytes[at + 2]) << 16) | (std::uint32_t(bytes[at + 3]) << 24);
        const int j = int(v % std::uint32_t(i + 1));
        std::swap(tiles[i], tiles[j]);
    }
    return tiles;
}

EventList FuzhouLocalEngine::start_round(int next_dealer) {
    ++_round_number;
    // A negative argument keeps _dealer_seat, which the end of the previous round has already
    // moved or left in place. Other values wrap, so 5 means seat 1. Scores and the dealer streak
    // are not reset here and carry over between rounds.
    if (next_dealer >= 0) _dealer_seat = next_dealer % 4;

    _phase = std::string(Phase::COMMITTED);
    _gold_tile.reset();
    _gold_kind.clear();
    _last_discard.reset();
    _just_drawn_tile_id.reset();
    _last_win_result.reset();
    _is_draw_round = false;
    _qiangjin_candidates.clear();
    _reaction_pending_seats.clear();
    _reaction_actions = {};
    _out_of_play.clear();
    for (int s = 0; s < 4; ++s) {
        _hands[s].clear();
        _flowers[s].clear();
        _melds[s].clear();
        _discards[s].clear();
        _gold_discard_locked[s] = false;
    }

    _wall = _build_shuffled_144();
    // Normal draws move the head upwards; flower replacements, the gold flip and kong draws move
    // the tail downwards.
    _draw_head = 0;
    _draw_tail = 143;

    EventList events;
    // Sixteen passes of one tile per seat take wall slots 0 to 63, and the dealer's extra tile is
    // slot 64. The dealer thus starts with 17 tiles, the others with 16.
    for (int pass = 0; pass < 16; ++pass)
        for (int k = 0; k < 4; ++k) _hands[(_dealer_seat + k) % 4].push_back(_wall[_draw_head++]);
    const Tile last = _wall[_draw_head++];
    _hands[_dealer_seat].push_back(last);
    _just_drawn_tile_id = last.id;
    {
        GameEvent e = event_of(EventType::DEAL);
        e.dealer_seat = _dealer_seat;
        e.dealer_streak = _dealer_streak;
        events.push_back(std::move(e));
    }

    // Flowers leave the hands seat by seat, each replaced from the tail.
    for (int k = 0; k < 4; ++k) {
        const int seat = (_dealer_seat + k) % 4;
        TileList& hand = _hands[seat];
        for (int guard = 0; guard < 36; ++guard) {
            // The search restarts at the front on each pass. Replacements are appended to the
            // hand, so one that is itself a flower is found and replaced in a later pass.
            auto it = std::find_if(hand.begin(), hand.end(), [](const Tile& t) { return FE::is_flower_kind(t.kind); });
            if (it == hand.end()) break;
            const Tile flower = *it;
            hand.erase(it);
            _flowers[seat].push_back(flower);
            if (_draw_head <= _draw_tail) {
                const Tile rep = _wall[_draw_tail--];
                hand.push_back(rep);
                GameEvent e = event_of(EventType::FLOWER_REPLACED);
                e.seat = seat;
                e.flower = flower;
                e.replacement = rep;
                events.push_back(std::move(e));
            }
        }
    }

    // The gold: the first suited tile from the tail; flowers on the way leave play.
    while (_draw_head <= _draw_tail) {
        // The flipped tile leaves the wall for good and is kept in _gold_tile, outside the hands.
        // This has to follow flower replacement, which draws from the same end.
        const Tile t = _wall[_draw_tail--];
        if (FE::is_flower_kind(t.kind)) {
            _out_of_play.push_back(t);
            GameEvent e = event_of(EventType::KAI_JIN_FLOWER_REFLIP);
            e.tile = t;
            events.push_back(std::move(e));
            continue;
        }
        _gold_tile = t;
        _gold_kind = t.kind;
        GameEvent e = event_of(EventType::KAI_JIN_FLIPPED);
        e.gold_tile = t;
        e.gold_kind = t.kind;
        events.push_back(std::move(e));
        break;
    }

    // Sorting waits until the gold kind is known, because sort_key moves golds to the front. The
    // dealer's extra tile can end up anywhere, which is why it is remembered by id and not by
    // position.
    for (auto& hand : _hands) FE::sort_hand(hand, _gold_kind);
    _setup_opening_windows(events);
    return events;
}

void FuzhouLocalEngine::_setup_opening_windows(EventList& events) {
    // A dealer who already holds a winning hand is asked first. The return below skips the search
    // for robbing candidates, so a pass in that window leads straight to the dealer's normal turn.
    const HandEvaluation tianhu = _evaluate_hand(_dealer_seat, true, true, false);
    if (tianhu.is_win) {
        _phase = std::string(Phase::OPENING_TIANHU);
        _current_turn_seat = _dealer_seat;
        return;
    }

    // exposed_melds stays empty because no seat can have called a tile before the first turn.
    EvalOptions rob;
    rob.is_qiangjin = true;
    for (int k = 1; k < 4; ++k) {
        const int seat = (_dealer_seat + k) % 4;
        // A non-dealer holds 16 tiles, so adding the gold gives 17, the size of five sets and a
        // pair. No tile has to be given up and the candidate's discard list stays empty.
        const std::vector<TileKind> kinds = kinds_plus(_hands[seat], _gold_kind);
        if (FE::evaluate_concealed_kinds(kinds, _gold_kind, rob).is_win)
            _qiangjin_candidates.push_back({seat, false, {}});
    }
    {
        const TileList& hand = _hands[_dealer_seat];
        std::vector<TileKind> kinds = kinds_plus(hand, _gold_kind);  // 17 + gold; one slot is swapped out below
        QiangjinCandidate dealer{_dealer_seat, true, {}};
        // The dealer has 17 tiles plus the gold, one too many, so each own tile is left out in
        // turn and the remaining 17 are evaluated. The gold sits at index hand.size(), which i
        // never reaches, so it is always part of the tested hand. Two equal tiles that both
        // qualify are both listed, by id.
        for (std::size_t i = 0; i < hand.size(); ++i) {
            std::vector<TileKind> rest;
            rest.reserve(hand.size());
            for (std::size_t j = 0; j < kinds.size(); ++j)
                if (j != i) rest.push_back(kinds[j]);
            if (FE::evaluate_concealed_kinds(rest, _gold_kind, rob).is_win) dealer.discard_ids.push_back(hand[i].id);
        }
        // The dealer is appended after the other seats and so decides last. Being listed also
        // guarantees a non-empty discard_ids, which later calls to front() on it depend on.
        if (!dealer.discard_ids.empty()) _qiangjin_candidates.push_back(std::move(dealer));
    }

    if (!_qiangjin_candidates.empty()) {
        _phase = std::string(Phase::QIANGJIN_WINDOW);
        // The front of the candidate list is the seat being asked, and _current_turn_seat has to
        // follow it whenever the list changes.
        _current_turn_seat = _qiangjin_candidates.front().seat;
        GameEvent e = event_of(EventType::QIANGJIN_WINDOW);
        std::vector<int> seats;
        for (const auto& c : _qiangjin_candidates) seats.push_back(c.seat);
        e.eligible_seats = std::move(seats);
        events.push_back(std::move(e));
        return;
    }
    _phase = std::string(Phase::PLAYER_TURN);
    _current_turn_seat = _dealer_seat;
}

// ---------------------------------------------------------------- actions

bool FuzhouLocalEngine::_is_offered(const GameAction& a) const {
    if (a.seat < 0 || a.seat > 3) return false;
    // The offer is computed afresh from the current state, so a stale or out-of-turn request fails
    // here. apply_action then returns an empty event list and leaves the state unchanged.
    const AvailableActions av = get_available_actions(a.seat);
    const std::string_view type = a.type;
    if (type == ActionType::TIANHU) return av.can_tianhu;
    if (type == ActionType::QIANGJIN) {
        if (!av.can_qiangjin) return false;
        // can_qiangjin is set only when the list is non-empty and its front is this seat, so
        // front() is valid and describes the caller.
        const QiangjinCandidate& c = _qiangjin_candidates.front();
        if (!c.is_dealer) return true;  // only the dealer gives a tile up
        // Without an explicit id the first qualifying tile is used. apply_action repeats this same
        // default, and the two must stay in step or the tile checked would differ from the tile
        // removed.
        const int id = a.discard_tile_id.value_or(c.discard_ids.front());
        return contains(av.qiangjin_discard_tile_ids, id);
    }
    if (type == ActionType::PASS) return av.can_pass;
    if (type == ActionType::ZIMO) return av.can_zimo;
    if (type == ActionType::SAN_JIN_DAO) return av.can_san_jin_dao;
    if (type == ActionType::CONCEALED_KONG)
        return std::find(av.concealed_kong_kinds.begin(), av.concealed_kong_kinds.end(), a.kind) !=
               av.concealed_kong_kinds.end();
    if (type == ActionType::ADDED_KONG) return contains(av.added_kong_tile_ids, a.tile_id);
    if (type == ActionType::DISCARD) return av.can_discard && contains(av.discardable_tile_ids, a.tile_id);
    if (type == ActionType::RON) return av.can_ron;
    if (type == ActionType::PENG) return av.can_peng;
    if (type == ActionType::EXPOSED_KONG) return av.can_exposed_kong;
    if (type == ActionType::CHI) {
        if (a.pair_tile_ids.size() != 2) return false;
        for (const ChiOption& o : av.chi_options) {
            const auto& p = o.pair_tile_ids;
            // The two ids may arrive in either order, but they must be exactly the tiles listed in
            // the offer. Another copy of the same kind is not accepted.
            if ((p[0] == a.pair_tile_ids[0] && p[1] == a.pair_tile_ids[1]) ||
                (p[0] == a.pair_tile_ids[1] && p[1] == a.pair_tile_ids[0]))
                return true;
        }
        return false;
    }
    return false;
}

EventList FuzhouLocalEngine::apply_action(const GameAction& a) {
    EventList events;
    if (!_is_offered(a)) return events;
    const int seat = a.seat;
    const std::string_view type = a.type;

    // Branches test the phase held on entry and return from inside, so a phase change made by one
    // branch is not processed again by a later one in the same call.
    if (_phase == Phase::OPENING_TIANHU) {
        if (type == ActionType::TIANHU) {
            const HandEvaluation ev = _evaluate_hand(seat, true, true, false);
            if (ev.is_win) _finish_win(seat, WinType::OPENING, std::nullopt, _hands[seat].back(), ev, events);
        } else if (type == ActionType::PASS) {
            _phase = std::string(Phase::PLAYER_TURN);
            _current_turn_seat = _dealer_seat;
        }
        return events;
    }

    if (_phase == Phase::QIANGJIN_WINDOW) {
        if (type == ActionType::QIANGJIN) {
            const QiangjinCandidate cand = _qiangjin_candidates.front();
            // The exchange is tried on a copy of the hand. The early returns below therefore leave
            // the real hand, the candidate list and _out_of_play as they were.
            TileList hand = _hands[seat];
            std::optional<Tile> given_up;
            if (cand.is_dealer) {
                const int id = a.discard_tile_id.value_or(cand.discard_ids.front());
                const int at = index_of_id(hand, id);
                if (at < 0) return events;
                given_up = hand[at];
                hand.erase(hand.begin() + at);
            }
            hand.push_back(*_gold_tile);
            EvalOptions rob;
            rob.is_qiangjin = true;
            rob.exposed_melds = _melds[seat];
            const HandEvaluation ev = FE::evaluate_concealed_kinds(FE::kinds_of(hand), _gold_kind, rob);
            if (!ev.is_win) return events;
            _hands[seat] = std::move(hand);
            if (given_up) _out_of_play.push_back(*given_up);
            _finish_win(seat, WinType::OPENING, std::nullopt, *_gold_tile, ev, events);
        } else if (type == ActionType::PASS) {
            // A pass hands the decision to the next candidate. Once the list is empty the dealer
            // begins a normal turn and still has to discard, already holding 17 tiles.
            _qiangjin_candidates.erase(_qiangjin_candidates.begin());
            if (_qiangjin_candidates.empty()) {
                _phase = std::string(Phase::PLAYER_TURN);
                _current_turn_seat = _dealer_seat;
            } else {
                _current_turn_seat = _qiangjin_candidates.front().seat;
            }
        }
        return events;
    }

    if (_phase == Phase::PLAYER_TURN) {
        TileList& hand = _hands[seat];
        // Both actions take the same path and are recorded as a ZIMO win. What distinguishes them
        // for scoring is the evaluation, not the name of the action.
        if (type == ActionType::ZIMO || type == ActionType::SAN_JIN_DAO) {
            const HandEvaluation ev = _evaluate_hand(seat, true);
            if (!ev.is_win) return events;
            // The drawn tile is looked up by id because the opening hand is sorted. The id can be
            // unset after a pung or chow, or name an opening flower that has since been replaced;
            // the last tile of the hand is then reported as the winning one.
            const int at = _just_drawn_tile_id ? index_of_id(hand, *_just_drawn_tile_id) : -1;
            const Tile winning = at >= 0 ? hand[at] : hand.back();
            _finish_win(seat, WinType::ZIMO, std::nullopt, winning, ev, events);
        } else if (type == ActionType::CONCEALED_KONG) {
            Meld m;
            m.type = std::string(MeldType::CONCEALED_KONG);
            // erase returns the iterator after the removed tile, so the loop advances by hand only
            // when nothing is removed.
            for (auto it = hand.begin(); it != hand.end() && m.tiles.size() < 4;) {
                if (it->kind == a.kind) {
                    m.tiles.push_back(*it);
                    it = hand.erase(it);
                } else {
                    ++it;
                }
            }
            _melds[seat].push_back(m);
            GameEvent e = event_of(EventType::KONG);
            e.seat = seat;
            e.meld = m;
            e.meld_type = m.type;
            events.push_back(std::move(e));
            // A kong uses four tiles where a set counts as three, so the seat needs one more tile,
            // taken from the tail. The kong event is pushed first because _draw appends its own
            // events and may even end the round.
            _draw(seat, true, events);
        } else if (type == ActionType::ADDED_KONG) {
            const int at = index_of_id(hand, a.tile_id);
            // The index needs no check: _is_offered has confirmed that the id is in this hand. The
            // tile is copied because erasing would invalidate a reference to it.
            const Tile tile = hand[at];
            auto pung = std::find_if(_melds[seat].begin(), _melds[seat].end(), [&](const Meld& m) {
                return m.type == MeldType::PENG && !m.tiles.empty() && m.tiles.front().kind == tile.kind;
            });
            if (pung == _melds[seat].end()) return events;
            hand.erase(hand.begin() + at);
            // The existing pung is upgraded in place, so it keeps its from_seat and called_tile_id
            // and the number of melds does not change.
            pung->type = std::string(MeldType::ADDED_KONG);
            pung->tiles.push_back(tile);
            GameEvent e = event_of(EventType::KONG);
            e.seat = seat;
            e.meld = *pung;
            e.meld_type = pung->type;
            events.push_back(std::move(e));
            _draw(seat, true, events);
        } else if (type == ActionType::DISCARD) {
            const int at = index_of_id(hand, a.tile_id);
            const Tile tile = hand[at];
            hand.erase(hand.begin() + at);
            const bool is_gold = !_gold_kind.empty() && tile.kind == _gold_kind;
            // The lock makes _can_ron_now refuse this seat. It lasts until the seat next draws
            // through _next_seat_draw or a new round starts; calling a pung or chow does not lift
            // it.
            if (is_gold && _rules.gold_discard_locks_ron_for_cycle) _gold_discard_locked[seat] = true;
            _discards[seat].push_back(tile);
            _last_discard = LastDiscard{seat, tile};
            _just_drawn_tile_id.reset();
            FE::sort_hand(hand, _gold_kind);
            GameEvent e = event_of(EventType::DISCARD);
            e.seat = seat;
            e.tile = tile;
            e.is_gold = is_gold;
            events.push_back(std::move(e));
            // This comes last because it reads _last_discard and, when no seat can react, performs
            // the next seat's draw at once. The DISCARD event must already be in the list by then.
            _open_reaction_window(seat, events);
        }
        return events;
    }

    if (_phase == Phase::REACTION_WINDOW) {
        // Replies are only stored until the last pending seat has answered, so a quick pung cannot
        // pre-empt a slower win. Leaving the pending list also stops a seat from answering twice.
        _reaction_actions[seat] = a;
        _reaction_pending_seats.erase(
            std::remove(_reaction_pending_seats.begin(), _reaction_pending_seats.end(), seat),
            _reaction_pending_seats.end());
        if (_reaction_pending_seats.empty()) _resolve_reaction_window(events);
        return events;
    }
    return events;
}

// ---------------------------------------------------------------- reactions

bool FuzhouLocalEngine::_can_ron_now(int seat, const Tile& tile, HandEvaluation* out) const {
    if (_gold_discard_locked[seat]) return false;
    // With this rule switched off, a single gold in the hand bars the seat from winning on a
    // discard, whatever the shape of the hand.
    if (!_rules.allow_ron_with_gold_in_hand && !_gold_kind.empty() && _count_kind(seat, _gold_kind) > 0) return false;
    const std::vector<TileKind> kinds = kinds_plus(_hands[seat], tile.kind);
    EvalOptions opts;
    opts.exposed_melds = _melds[seat];
    HandEvaluation ev = FE::evaluate_concealed_kinds(kinds, _gold_kind, opts);
    // A win on a discard must have the standard shape of sets and a pair; a hand that wins only by
    // a special pattern is refused. out receives the evaluation even then, but stays untouched
    // when one of the two checks above returns early.
    const bool ok = ev.is_win && ev.is_standard;
    if (out) *out = std::move(ev);
    return ok;
}

FuzhouLocalEngine::ReactionOptions FuzhouLocalEngine::_reaction_options(int seat, const Tile& t, int discarder) const {
    ReactionOptions o;
    if (FE::is_flower_kind(t.kind)) return o;
    HandEvaluation ev;
    if (_can_ron_now(seat, t, &ev)) {
        o.can_ron = true;
        o.ron_pattern = ev.best_pattern;
    }
    // A discarded gold can complete a win but cannot be called into a pung, kong or chow, so the
    // remaining options are skipped.
    if (!_gold_kind.empty() && t.kind == _gold_kind) return o;

    const int held = _count_kind(seat, t.kind);
    o.can_peng = held >= 2;
    // The kong is followed by a draw, so it is offered only while a live tile is left. A pung
    // takes no tile and has no such condition.
    o.can_exposed_kong = held >= 3 && live_count() > 0;

    // Only the seat after the discarder may chow; for discarder 3 that is seat 0.
    if (seat == (discarder + 1) % 4) {
        const int suit = FE::suit_index_of(t.kind);
        const int r = FE::rank_index_of(t.kind) + 1;
        if (suit < 0 || FE::suited_index_of(t.kind) < 0) return o;
        // The three ways to complete a run, with r from 1 to 9. For r = 3 they are 1-2, 2-4 and
        // 4-5. For r = 1 the first two begin below 1 and are skipped, leaving 2-3; for r = 9 only
        // 7-8 stays in range.
        const int pairs[3][2] = {{r - 2, r - 1}, {r - 1, r + 1}, {r + 1, r + 2}};
        for (const auto& p : pairs) {
            if (p[0] < 1 || p[1] > 9) continue;
            // ALL_SUITED_KINDS holds nine kinds per suit in the order of suit_index_of, so rank 4
            // of suit 1 is at 1 * 9 + 4 - 1 = 12.
            const TileKind ka = FE::ALL_SUITED_KINDS[suit * 9 + p[0] - 1];
            const TileKind kb = FE::ALL_SUITED_KINDS[suit * 9 + p[1] - 1];
            // A gold in the hand cannot serve in a chow, not even at its own face value.
            if (ka == _gold_kind || kb == _gold_kind) continue;
            int ida = -1, idb = -1;
            // The first held copy of each kind is taken, so duplicates do not produce several
            // options for the same run.
            for (const Tile& h : _hands[seat]) {
                if (ida < 0 && h.kind == ka) ida = h.id;
                if (idb < 0 && h.kind == kb) idb = h.id;
            }
            if (ida < 0 || idb < 0) continue;
            ChiOption c;
            c.pair_tile_ids = {ida, idb};
            c.pair_kinds = {ka, kb};
            c.sequence_kinds = {ka, kb, t.kind};
            std::sort(c.sequence_kinds.begin(), c.sequence_kinds.end(),
                      [](const TileKind& x, const TileKind& y) { return FE::rank_index_of(x) < FE::rank_index_of(y); });
            o.chi_options.push_back(std::move(c));
        }
    }
    return o;
}

// Asks the other three seats in turn order and records only those with a real choice. If there are
// none, the window is never opened and the next seat draws within the same call. While it is open,
// _current_turn_seat still names the discarder.
void FuzhouLocalEngine::_open_reaction_window(int discarder, EventList& events) {
    _reaction_pending_seats.clear();
    _reaction_actions = {};
    const Tile& t = _last_discard->tile;
    for (int k = 1; k < 4; ++k) {
        const int s = (discarder + k) % 4;
        if (_reaction_options(s, t, discarder).any()) _reaction_pending_seats.push_back(s);
    }
    if (_reaction_pending_seats.empty()) {
        _next_seat_draw((discarder + 1) % 4, events);
        return;
    }
    _phase = std::string(Phase::REACTION_WINDOW);
}

void FuzhouLocalEngine::_resolve_reaction_window(EventList& events) {
    // Seat and tile are copied up front, since the steps below change hands, rivers and the turn
    // while still needing both.
    const int d = _last_discard->seat;
    const Tile t = _last_discard->tile;
    auto reply_of = [&](int s) -> const GameAction* {
        return _reaction_actions[s] ? &*_reaction_actions[s] : nullptr;
    };
    // The called tile is normally the last one in the discarder's river, and the search by id
    // covers any other position.
    auto take_from_river = [&]() {
        TileList& river = _discards[d];
        if (!river.empty() && river.back().id == t.id) {
            river.pop_back();
        } else {
            const int at = index_of_id(river, t.id);
            if (at >= 0) river.erase(river.begin() + at);
        }
    };

    // A win on the discard beats everything; the first seat in turn order wins.
    for (int k = 1; k < 4; ++k) {
        const int s = (d + k) % 4;
        const GameAction* r = reply_of(s);
        if (!r || r->type != ActionType::RON || !_can_ron_now(s, t)) continue;
        // The tile joins the hand before evaluation because both _evaluate_hand and the scoring in
        // _finish_win read _hands[s].
        _hands[s].push_back(t);
        const HandEvaluation ev = _evaluate_hand(s, false);
        _finish_win(s, WinType::RON, d, t, ev, events);
        return;
    }

    // Then a kong or pung.
    for (int k = 1; k < 4; ++k) {
        const int s = (d + k) % 4;
        const GameAction* r = reply_of(s);
        if (!r) continue;
        TileList& hand = _hands[s];
        // need counts the tiles taken from the hand; the discard is added to them. Two make a pung
        // of three and three make a kong of four.
        int need = 0;
        std::string_view meld_type;
        if (r->type == ActionType::EXPOSED_KONG && _count_kind(s, t.kind) >= 3) {
            need = 3;
            meld_type = MeldType::EXPOSED_KONG;
        } else if (r->type == ActionType::PENG && _count_kind(s, t.kind) >= 2) {
            need = 2;
            meld_type = MeldType::PENG;
        } else {
            continue;
        }
        Meld m;
        m.type = std::string(meld_type);
        for (auto it = hand.begin(); it != hand.end() && int(m.tiles.size()) < need;) {
            if (it->kind == t.kind) {
                m.tiles.push_back(*it);
                it = hand.erase(it);
            } else {
                ++it;
            }
        }
        m.tiles.push_back(t);
        m.from_seat = d;
        m.called_tile_id = t.id;
        take_from_river();
        _melds[s].push_back(m);
        _current_turn_seat = s;
        _phase = std::string(Phase::PLAYER_TURN);
        // A 16-tile hand keeps 14 tiles after a pung, which is already the size for a discard, so
        // no draw follows. A kong leaves 13 and needs the tail draw to get back to 14.
        if (need == 3) {
            GameEvent e = event_of(EventType::KONG);
            e.seat = s;
            e.from_seat = d;
            e.meld = m;
            e.meld_type = m.type;
            events.push_back(std::move(e));
            _draw(s, true, events);
        } else {
            _just_drawn_tile_id.reset();
            GameEvent e = event_of(EventType::PENG);
            e.seat = s;
            e.from_seat = d;
            e.meld = m;
            events.push_back(std::move(e));
        }
        return;
    }

    // Then a chow by the next seat.
    const int next = (d + 1) % 4;
    // Reached only when no win, kong or pung was carried out, so a chow has the lowest claim.
    if (const GameAction* r = reply_of(next); r && r->type == ActionType::CHI && r->pair_tile_ids.size() == 2) {
        TileList& hand = _hands[next];
        const int ia = index_of_id(hand, r->pair_tile_ids[0]);
        const int ib = index_of_id(hand, r->pair_tile_ids[1]);
        if (ia >= 0 && ib >= 0 && ia != ib) {
            Meld m;
            m.type = std::string(MeldType::CHI);
            m.tiles = {hand[ia], hand[ib], t};
            std::sort(m.tiles.begin(), m.tiles.end(),
                      [](const Tile& x, const Tile& y) { return FE::rank_index_of(x.kind) < FE::rank_index_of(y.kind); });
            m.from_seat = d;
            m.called_tile_id = t.id;
            // The higher index goes first so that the lower one stays valid: for 4 and 9, erasing
            // 4 first would shift the other tile to 8. The meld was built beforehand from copies.
            hand.erase(hand.begin() + std::max(ia, ib));
            hand.erase(hand.begin() + std::min(ia, ib));
            take_from_river();
            _melds[next].push_back(m);
            _current_turn_seat = next;
            _phase = std::string(Phase::PLAYER_TURN);
            _just_drawn_tile_id.reset();
            GameEvent e = event_of(EventType::CHI);
            e.seat = next;
            e.from_seat = d;
            e.meld = m;
            events.push_back(std::move(e));
            return;
        }
    }

    // Either everyone passed or no reply could be carried out, so play goes on as if the discard
    // had not been claimed.
    _next_seat_draw(next, events);
}

// ---------------------------------------------------------------- draws and round end

void FuzhouLocalEngine::_next_seat_draw(int seat, EventList& events) {
    // Reaching one's own wall draw ends the cycle of a discarded gold, so the seat may win on
    // discards again.
    _gold_discard_locked[seat] = false;
    _current_turn_seat = seat;
    _phase = std::string(Phase::PLAYER_TURN);
    _draw(seat, false, events);
}

// Returns false when the round has ended instead of leaving the seat with a playable tile. In that
// case the phase is already ROUND_END and the closing event has been appended.
bool FuzhouLocalEngine::_draw(int seat, bool from_tail, EventList& events) {
    if (live_count() == 0) {
        _finish_draw_round(events);
        return false;
    }
    TileList& hand = _hands[seat];
    const Tile t = from_tail ? _wall[_draw_tail--] : _wall[_draw_head++];
    hand.push_back(t);
    _just_drawn_tile_id = t.id;
    {
        GameEvent e = event_of(EventType::DRAW);
        e.seat = seat;
        e.tile = t;
        e.from_tail = from_tail;
        events.push_back(std::move(e));
    }
    // Only the back is tested because the new tile was just appended there, so the hand must not
    // be sorted before this loop ends. It repeats while the replacement is itself a flower.
    while (!hand.empty() && FE::is_flower_kind(hand.back().kind)) {
        const Tile flower = hand.back();
        hand.pop_back();
        _flowers[seat].push_back(flower);
        GameEvent e = event_of(EventType::FLOWER_REPLACED);
        e.seat = seat;
        e.flower = flower;
        // With no live tile left, the event goes out without a replacement and the round is drawn.
        // The flower has already left the hand, which is then back to its size before the draw.
        if (live_count() == 0) {
            events.push_back(std::move(e));
            _finish_draw_round(events);
            return false;
        }
        const Tile rep = _wall[_draw_tail--];
        hand.push_back(rep);
        // The recorded id moves on to the replacement, so a self-drawn win reports the tile
        // actually in the hand and not the flower.
        _just_drawn_tile_id = rep.id;
        e.replacement = rep;
        events.push_back(std::move(e));
    }
    return true;
}

// Closes the round with a win. The winning tile must already be in _hands[winner]. Scoring comes
// before the dealer update because it needs the streak that applied during this round.
void FuzhouLocalEngine::_finish_win(int winner, std::string_view win_type, std::optional<int> loser,
                                    const Tile& winning_tile, const HandEvaluation& evaluation, EventList& events) {
    WinResult r = FE::calculate_win_result(winner, win_type, loser, winning_tile, _hands[winner], _melds[winner],
                                           _flowers[winner], _gold_kind, evaluation, _dealer_streak, _rules);
    for (int s = 0; s < 4; ++s) _scores[s] += r.deltas[s];
    _last_win_result = r;
    _is_draw_round = false;
    _phase = std::string(Phase::ROUND_END);
    _reaction_pending_seats.clear();
    // A winning dealer stays and the streak grows; otherwise the deal passes to the next seat, 3
    // wrapping to 0, and the streak restarts. From here on _dealer_seat names the dealer of the
    // next round.
    if (winner == _dealer_seat) {
        ++_dealer_streak;
    } else {
        _dealer_seat = (_dealer_seat + 1) % 4;
        _dealer_streak = 0;
    }
    GameEvent e = event_of(EventType::WIN);
    // r can be moved only now: its deltas have been applied and _last_win_result holds its own
    // copy.
    e.result = std::move(r);
    events.push_back(std::move(e));
}

void FuzhouLocalEngine::_finish_draw_round(EventList& events) {
    _last_win_result.reset();
    _is_draw_round = true;
    _phase = std::string(Phase::ROUND_END);
    _reaction_pending_seats.clear();
    // In a drawn round the dealer keeps the seat and the streak still goes up. Scores do not
    // change.
    ++_dealer_streak;
    GameEvent e = event_of(EventType::ROUND_DRAW);
    e.reason = "WALL_EXHAUSTED";
    events.push_back(std::move(e));
}

// ---------------------------------------------------------------- what a seat may do and see

AvailableActions FuzhouLocalEngine::get_available_actions(int seat) const {
    // Everything starts out as not offered, and each phase switches on only what it allows. An
    // invalid seat, or one that is not being asked, gets this empty answer.
    AvailableActions a;
    if (seat < 0 || seat > 3) return a;

    if (_phase == Phase::OPENING_TIANHU) {
        if (seat == _dealer_seat) {
            a.can_tianhu = true;
            a.tianhu_pattern = "TIANHU";
            a.can_pass = true;
        }
        return a;
    }
    if (_phase == Phase::QIANGJIN_WINDOW) {
        if (!_qiangjin_candidates.empty() && _qiangjin_candidates.front().seat == seat) {
            a.can_qiangjin = true;
            a.qiangjin_discard_tile_ids = _qiangjin_candidates.front().discard_ids;
            a.qiangjin_pattern = "QIANGJIN";
            a.can_pass = true;
        }
        return a;
    }
    if (_phase == Phase::PLAYER_TURN) {
        if (seat != _current_turn_seat) return a;
        const TileList& hand = _hands[seat];
        a.can_discard = true;
        for (const Tile& t : hand) a.discardable_tile_ids.push_back(t.id);
        // Evaluated as a self-drawn win for the whole turn, including the turn that follows a pung
        // or chow.
        const HandEvaluation ev = _evaluate_hand(seat, true);
        if (ev.is_win) {
            a.can_zimo = true;
            a.zimo_pattern = ev.best_pattern;
            a.can_san_jin_dao = ev.is_san_jin_dao;
        }
        // Both kinds of kong end in a tail draw, so neither is offered once the live wall is
        // empty.
        if (live_count() > 0) {
            for (const Tile& t : hand) {
                if (t.kind == _gold_kind) continue;
                // Lists each kind once, although the loop meets every tile of a set of four.
                if (std::find(a.concealed_kong_kinds.begin(), a.concealed_kong_kinds.end(), t.kind) !=
                    a.concealed_kong_kinds.end())
                    continue;
                if (_count_kind(seat, t.kind) >= 4) a.concealed_kong_kinds.push_back(t.kind);
            }
            for (const Meld& m : _melds[seat]) {
                if (m.type != MeldType::PENG || m.tiles.empty()) continue;
                for (const Tile& t : hand) {
                    if (t.kind == m.tiles.front().kind) {
                        a.added_kong_tile_ids.push_back(t.id);
                        break;
                    }
                }
            }
        }
        return a;
    }
    if (_phase == Phase::REACTION_WINDOW) {
        // A seat that has already replied is no longer pending, so it is offered nothing while the
        // others decide.
        if (!_last_discard || !contains(_reaction_pending_seats, seat)) return a;
        ReactionOptions o = _reaction_options(seat, _last_discard->tile, _last_discard->seat);
        a.can_ron = o.can_ron;
        a.ron_pattern = std::move(o.ron_pattern);
        a.can_peng = o.can_peng;
        a.can_exposed_kong = o.can_exposed_kong;
        a.chi_options = std::move(o.chi_options);
        a.can_pass = true;
        return a;
    }
    return a;
}

// Builds what one seat is allowed to know. Other hands appear only as a tile count until
// ROUND_END, when all four are shown. An invalid viewer still gets the public part, with an empty
// hand and no actions.
PlayerView FuzhouLocalEngine::get_player_view(int viewer_seat) const {
    PlayerView v;
    const bool valid_viewer = viewer_seat >= 0 && viewer_seat < 4;
    for (int s = 0; s < 4; ++s) {
        SeatView sv;
        sv.seat = s;
        sv.is_dealer = s == _dealer_seat;
        sv.hand_count = int(_hands[s].size());
        sv.flowers = _flowers[s];
        sv.melds = _melds[s];
        sv.discards = _discards[s];
        sv.score = _scores[s];
        sv.gold_discard_locked = _gold_discard_locked[s];
        v.seats.push_back(std::move(sv));
    }
    v.round_id = "local-" + std::to_string(_round_number);
    v.round_number = _round_number;
    v.phase = _phase;
    v.viewer_seat = viewer_seat;
    v.dealer_seat = _dealer_seat;
    v.dealer_streak = _dealer_streak;
    v.current_turn_seat = _current_turn_seat;
    v.gold_tile = _gold_tile;
    if (!_gold_kind.empty()) v.gold_kind = _gold_kind;
    v.remaining_live_tiles = live_count();
    v.remaining_wall_tiles = wall_count();
    v.last_discard = _last_discard;
    // Only the seat that drew the tile learns its id: in the robbing window a
    // non-dealer is current while the dealer's drawn tile is still recorded,
    // and an id names a kind.
    if (valid_viewer && viewer_seat == _current_turn_seat && _just_drawn_tile_id &&
        index_of_id(_hands[viewer_seat], *_just_drawn_tile_id) >= 0)
        v.just_drawn_tile_id = _just_drawn_tile_id;
    if (valid_viewer) v.hand = _hands[viewer_seat];
    v.available_actions = get_available_actions(viewer_seat);
    v.rules = _rules;
    v.last_win_result = _last_win_result;
    v.is_draw_round = _is_draw_round;
    if (_phase == Phase::ROUND_END) {
        std::vector<FinalHand> finals;
        const int winner = _last_win_result ? _last_win_result->winner_seat : -1;
        for (int s = 0; s < 4; ++s) {
            FinalHand f;
            f.seat = s;
            f.hand = _hands[s];
            f.gold_count = _gold_kind.empty() ? 0 : _count_kind(s, _gold_kind);
            f.is_winner = s == winner;
            if (f.is_winner) {
                // The winner's hand already contains the winning tile, so the test for a hand
                // waiting on one tile does not fit and the flag is set directly.
                f.is_tenpai = true;
                f.winning_tile_id = _last_win_result->winning_tile.id;
            } else if (f.hand.size() % 3 == 1) {
                f.is_tenpai = FE::estimate_wildcard_deficit(FE::kinds_of(f.hand), _gold_kind) == 0;
            }
            finals.push_back(std::move(f));
        }
        v.all_final_hands = std::move(finals);
    }
    return v;
}

// ---------------------------------------------------------------- computer player

GameAction FuzhouLocalEngine::choose_ai_action(int seat) {
    // Picks by fixed priority: wins, then claims on a discard, then kongs on its own turn, then a
    // discard. It only reads the game state; the caller passes the result to apply_action. The one
    // thing it may advance is _rng.
    GameAction act;
    const AvailableActions a = get_available_actions(seat);
    act.seat = seat;
    // Returns a copy of act, so tile ids and kinds have to be filled in before the call.
    auto with_type = [&](std::string_view t) {
        act.type = std::string(t);
        return act;
    };
    if (a.can_tianhu) return with_type(ActionType::TIANHU);
    if (a.can_qiangjin) {
        if (!a.qiangjin_discard_tile_ids.empty()) act.discard_tile_id = a.qiangjin_discard_tile_ids.front();
        return with_type(ActionType::QIANGJIN);
    }
    if (a.can_san_jin_dao) return with_type(ActionType::SAN_JIN_DAO);
    if (a.can_zimo) return with_type(ActionType::ZIMO);
    if (a.can_ron) return with_type(ActionType::RON);
    if (a.can_exposed_kong) return with_type(ActionType::EXPOSED_KONG);
    if (a.can_peng) return with_type(ActionType::PENG);
    // The random number is drawn only when a chow is on offer, so seats without that choice do not
    // advance the seeded sequence. About 45 percent of the chows that get this far are taken.
    if (!a.chi_options.empty() && next_random() < 0.45) {
        act.pair_tile_ids = a.chi_options.front().pair_tile_ids;
        return with_type(ActionType::CHI);
    }
    // Passing is not offered on a normal turn, so this ends the choice in the opening and reaction
    // windows, while a player on turn falls through to the kongs and the discard.
    if (a.can_pass) return with_type(ActionType::PASS);
    if (!a.concealed_kong_kinds.empty()) {
        act.kind = a.concealed_kong_kinds.front();
        return with_type(ActionType::CONCEALED_KONG);
    }
    if (!a.added_kong_tile_ids.empty()) {
        act.tile_id = a.added_kong_tile_ids.front();
        return with_type(ActionType::ADDED_KONG);
    }
    if (a.can_discard) {
        // The coach works from the same view a player in this seat would get, so the choice rests
        // on no other seat's concealed tiles.
        const PlayerView view = get_player_view(seat);
        const CoachAnalysis analysis = WwydCoach::analyze_discard_options(view);
        // If the coach has no suggestion, the last tile of the hand goes, which after a normal
        // draw is the one just drawn.
        if (analysis.best_option) act.tile_id = analysis.best_option->tile_id;
        else if (!view.hand.empty()) act.tile_id = view.hand.back().id;
        return with_type(ActionType::DISCARD);
    }
    // Reached when nothing is offered, for example when it is another seat's turn.
    return GameAction{};
}
