/*
 * Turns a batch of game events into calls on a Stage and picks the automatic answer, if one
 * applies. present drives it: a pass over the events, then quick_reply, then win_of for a
 * remembered win. Nothing is kept between calls, so the outcome depends on the arguments alone.
 * Seats reach the stage relative to the viewer, through rel_of.
 */
#include "event_presenter.h"

#include <algorithm>

namespace {

// The viewer becomes 0. C++ % keeps the sign of a negative difference, hence the + 4: seat 0 seen
// from seat 3 gives -3, then 1.
int rel_of(int seat, int viewer) { return ((seat - viewer) % 4 + 4) % 4; }

}  // namespace

bool EventPresenter::is_opening_batch(const EventList& events) {
    return std::any_of(events.begin(), events.end(),
                       [](const GameEvent& e) { return e.type == EventType::KAI_JIN_FLIPPED; });
}

std::string EventPresenter::big_hand_theme(const std::string& pattern) {
    if (pattern == "SAN_JIN_DAO") return "sanjindao";
    if (pattern == "JIN_LONG") return "jinlong";
    if (pattern == "JIN_QUE") return "jinque";
    if (pattern == "QING_YI_SE") return "qingyise";
    if (pattern == "BA_XIAN") return "baxian";
    return {};
}

bool EventPresenter::is_grand(const std::string& pattern) {
    return !big_hand_theme(pattern).empty() || pattern == "TIANHU";
}

// Rules are tried in order, a self-drawn win ahead of one on the discard. With auto_win off and
// no_calls on, a pung offered with a pass is answered by PASS, but a win on the discard returns
// nothing and waits for the player.
std::optional<GameAction> EventPresenter::quick_reply(const AvailableActions& a, QuickRail rail) {
    GameAction act;
    if (rail.auto_win && a.can_zimo) {
        act.type = std::string(ActionType::ZIMO);
        return act;
    }
    if (rail.auto_win && a.can_ron) {
        act.type = std::string(ActionType::RON);
        return act;
    }
    // Opening wins and robbing the gold are always left to the player.
    if (rail.no_calls && a.can_pass && !a.can_ron && !a.can_qiangjin && !a.can_tianhu) {
        act.type = std::string(ActionType::PASS);
        return act;
    }
    return std::nullopt;
}

EventPresenter::Win EventPresenter::win_of(const WinResult& r, const PlayerView& view) {
    Win w;
    w.winner_seat = r.winner_seat;
    w.winner_rel = rel_of(r.winner_seat, view.viewer_seat);
    // Without a loser the seat after the winner stands in, so it differs from the winner's: winner
    // 3 gives 0.
    w.loser_rel = r.loser_seat ? rel_of(*r.loser_seat, view.viewer_seat) : (w.winner_rel + 1) % 4;
    // Yields 0 rather than indexing outside deltas when the seat is negative or the list is too
    // short.
    w.gain = r.winner_seat >= 0 && r.winner_seat < int(r.deltas.size()) ? r.deltas[std::size_t(r.winner_seat)] : 0;
    w.gold_kind = !r.gold_kind.empty() ? r.gold_kind : view.gold_kind.value_or(std::string("5m"));
    // value_or replaces only a missing gold kind; one that is present but empty gets as far as
    // this check.
    if (w.gold_kind.empty()) w.gold_kind = "5m";
    w.pattern = r.pattern.empty() ? std::string("PING_HU") : r.pattern;
    const bool self_drawn = r.win_type == WinType::ZIMO;
    w.voice_cue = w.pattern == "PING_HU" ? (self_drawn ? "ZIMO" : "RON") : w.pattern;
    w.grand = is_grand(w.pattern);
    w.winning_hand = r.winning_hand;
    w.theme_key = big_hand_theme(w.pattern);
    if (w.pattern == "QIANGJIN") {
        w.ceremony = WinCeremony::Qiangjin;
        w.settle_delay = 0.3;
    } else if (!w.theme_key.empty()) {
        w.ceremony = WinCeremony::BigHand;
        w.settle_delay = 0.22;
    } else {
        w.ceremony = WinCeremony::Cutin;
        w.settle_delay = 0.18;
        w.title = self_drawn ? "自 摸" : w.pattern == "TIANHU" ? "天 胡" : "荣 和";
    }
    return w;
}

std::optional<GameAction> EventPresenter::present(const PlayerView& view, const EventList& events, bool calls_here,
                                                  QuickRail rail, Stage& stage) {
    // Looked up before the loop because draws and flowers listed ahead of the flip must count as
    // opening ones too.
    const bool opening = is_opening_batch(events);
    const GameEvent* win = nullptr;
    const GameEvent* drawn_round = nullptr;
    for (const GameEvent& e : events) {
        const int rel = rel_of(e.seat.value_or(0), view.viewer_seat);
        if (e.type == EventType::WIN) {
            win = &e;
        } else if (e.type == EventType::ROUND_DRAW) {
            drawn_round = &e;
        } else if (e.type == EventType::KAI_JIN_FLIPPED) {
            if (e.gold_kind && !e.gold_kind->empty()) {
                stage.kai_jin(*e.gold_kind);
                stage.voice(0, "KAI_JIN");
            }
        } else if (e.type == EventType::FLOWER_REPLACED) {
            if (!opening) stage.flower_arc(e.flower && !e.flower->kind.empty() ? e.flower->kind : "1f", rel);
        } else if (e.type == EventType::DISCARD) {
            const std::string kind = e.tile && !e.tile->kind.empty() ? e.tile->kind : std::string("1m");
            stage.discard(rel, kind, e.tile ? e.tile->id : -1, e.is_gold.value_or(false));
        } else if (e.type == EventType::DRAW) {
            const int seat = e.seat.value_or(-1);
            const bool mine = seat == view.viewer_seat;
            // In the opening batch only the viewer's own draw passes, with sound and no motion; in
            // other batches each draw moves and only the viewer's sounds. A draw without a seat
            // has -1 here and is skipped.
            if (seat >= 0 && (!opening || mine)) stage.draw(rel_of(seat, view.viewer_seat), !opening, mine);
        } else if (e.type == EventType::CHI || e.type == EventType::PENG || e.type == EventType::KONG) {
            if (calls_here) {
                stage.seat_call(e.type, rel);
                stage.voice(rel, e.type);
            }
        }
    }
    if (std::optional<GameAction> reply = quick_reply(view.available_actions, rail)) {
        stage.submit(*reply);
        return reply;
    }
    if (win) {
        // A WIN event without a result is still presented, from a default WinResult and the
        // fallbacks in win_of.
        const Win w = win_of(win->result.value_or(WinResult{}), view);
        stage.voice(w.winner_rel, w.voice_cue);
        stage.win(w);
    } else if (drawn_round) {
        stage.round_draw();
    }
    return std::nullopt;
}
