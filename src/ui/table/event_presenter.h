#pragma once
// EventPresenter: what a committed batch of events starts, decided without
// any Qt Quick code. The screen performs the requests (its Stage); tests
// record them.
//
// The events are taken in list order. "WIN" and "ROUND_DRAW" are only
// remembered (the last of each); every other presented event starts at once:
// the gold flip, a flower's arc (not in the opening batch, the one that turns
// the gold), a discard's sound and flight, a draw's motion (not in the
// opening batch) and sound (the viewer's own), a call's card and line (only
// when the call did not go through the meld lock). Then the quick rail may
// answer: automatic win takes a self-drawn win, else a win on the discard;
// no calls passes a reaction window that offers no win. A reply skips the
// batch's round-end presentation; otherwise a win is presented, or else a
// drawn round.
#include <optional>
#include <string>

#include "game_types.h"

class EventPresenter {
public:
    enum class WinCeremony { Qiangjin, BigHand, Cutin };

    // The win presentation of one result, in the view it came with.
    struct Win {
        int winner_seat = 0;
        int winner_rel = 0;
        int loser_rel = 1;
        int gain = 0;
        std::string gold_kind;
        std::string pattern;
        std::string voice_cue;  // the pattern, or "ZIMO" / "RON" for a plain win
        bool grand = false;
        WinCeremony ceremony = WinCeremony::Cutin;
        std::string theme_key;  // big hands only
        std::string title;      // cut-in only: "自 摸", "天 胡" or "荣 和"
        TileList winning_hand;
        double settle_delay = 0.18;  // after the ceremony ends
        bool operator==(const Win&) const = default;
    };

    // The screen's side of the presentation.
    class Stage {
    public:
        virtual ~Stage() = default;
        virtual void kai_jin(const std::string& gold_kind) = 0;
        virtual void flower_arc(const std::string& flower_kind, int rel) = 0;
        // rel 0 flies from the rack's tile of that id, others from their seat.
        virtual void discard(int rel, const std::string& kind, int tile_id, bool is_gold) = 0;
        virtual void draw(int rel, bool motion, bool sound) = 0;
        virtual void seat_call(const std::string& call_type, int rel) = 0;
        // A voice line of the character of a relative seat.
        virtual void voice(int rel, const std::string& cue) = 0;
        // Sent at the end of the frame (through the controller's submit).
        virtual void submit(const GameAction& action) = 0;
        virtual void win(const Win& win) = 0;
        virtual void round_draw() = 0;
    };

    struct QuickRail {
        bool auto_win = false;
        bool no_calls = false;
    };

    // Returns the quick-rail reply made, if any.
    static std::optional<GameAction> present(const PlayerView& view, const EventList& events, bool calls_here,
                                             QuickRail rail, Stage& stage);

    static bool is_opening_batch(const EventList& events);
    static std::optional<GameAction> quick_reply(const AvailableActions& actions, QuickRail rail);
    static Win win_of(const WinResult& result, const PlayerView& view);
    // "sanjindao" and the like for the five big hands; empty otherwise.
    static std::string big_hand_theme(const std::string& pattern);
    static bool is_grand(const std::string& pattern);
};
