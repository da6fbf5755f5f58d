#pragma once
// What the round-engine tests share: a hand that makes nothing, a one-line
// action maker, a tile id by kind, and passing the opening windows.
#include <string>
#include <string_view>

#include "scripted_wall.h"

// Sixteen kinds that form no set, pair or wait with one another.
inline const char* const JUNK = "1m 4m 7m 1p 4p 7p 1s 4s 7s 2m 5m 8m 2p 5p 8p 2s";

inline GameAction act(int seat, std::string_view type, int tile_id = -1) {
    GameAction a;
    a.seat = seat;
    a.type = std::string(type);
    a.tile_id = tile_id;
    return a;
}

// n places that take any unused suited tile, for padding a wall.
inline std::string any_suited(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "s? ";
    return out;
}

// The id of the nth tile of that kind in a seat's hand, or -1.
inline int id_of(const FuzhouLocalEngine& e, int seat, const std::string& kind, int nth = 0) {
    for (const Tile& t : e.hands()[seat])
        if (t.kind == kind && nth-- == 0) return t.id;
    return -1;
}

// Every seat passes on the opening windows (ready hands may rob the gold).
inline void skip_opening(FuzhouLocalEngine& e) {
    while (e.phase() == Phase::QIANGJIN_WINDOW || e.phase() == Phase::OPENING_TIANHU)
        e.apply_action(act(e.current_turn_seat(), ActionType::PASS));
}
