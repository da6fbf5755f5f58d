#pragma once
// The table's aids to play, as plain functions and one small queue, without
// Qt Quick: the discard coach's texts and its analysis queue, the ready-hand
// strip's waits and the ready-hand aura with the music's tension.
#include <QString>

#include <optional>
#include <vector>

#include "game_types.h"

namespace TableAids {

// ---- coach
// "推荐 %s · %s %s": the best option's tile, "听牌" or "%d向听", and the
// panel's arrow ("▾" open, "▴" closed).
QString coach_tab_text(const DiscardOption& best, bool expanded);
// The two lines of an option's row: "#%d 切%s" (rank from 1) and
// "听牌 · 进%d张" or "%d向听 · 进%d张".
QString coach_rank_line(int rank, const DiscardOption& option);
QString coach_detail_line(const DiscardOption& option);
// The rack's recommended tiles: the ids (those >= 0) of the first three options.
std::vector<int> recommended_ids(const CoachAnalysis& analysis);

// One analysis runs at a time; a view offered meanwhile waits as the single
// pending view (the newest wins), so a burst costs two analyses.
class CoachQueue {
public:
    // True when an analysis of this view should be scheduled now; false
    // when one is already on its way (the view is kept as the pending one).
    bool offer(const PlayerView& view);
    // The analysis ended: the pending view to offer next, if any.
    std::optional<PlayerView> finish();
    bool busy() const { return _busy; }
    bool has_pending() const { return _pending.has_value(); }
    void reset();

private:
    bool _busy = false;
    std::optional<PlayerView> _pending;
};

// ---- ready-hand strip
inline constexpr int STRIP_MAX_WAITS = 6;
// The waits of the hand without the selected tile (the whole hand when the
// id is not in it), with the tiles still unseen; empty when the view lets
// the player not discard or the rest is no ready hand.
std::vector<TenpaiWait> strip_waits(const PlayerView& view, int selected_id);
// "切%s听：" with the selected kind's name.
QString strip_lead(const std::string& selected_kind);

// ---- aura
struct Aura {
    bool ready = false;
    bool gold_swim = false;  // ready with a gold in hand
    bool tension = false;    // ready, or 18 live tiles or fewer left
    bool operator==(const Aura&) const = default;
};
inline constexpr int TENSION_LIVE_TILES = 18;
// Only a hand of 3n + 1 tiles is judged (never between a draw or a call and
// the discard that follows); forced: the ready-hand preview.
Aura aura_of(const PlayerView& view, bool forced = false);

}  // namespace TableAids
