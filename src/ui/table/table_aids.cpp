/*
 * Turns the coach's analysis and a player's view into the short texts, tile ids and flags the
 * table shows. The free functions keep no state. CoachQueue does: its user schedules an analysis
 * when offer() returns true, calls finish() when that ends, and offers again the view finish()
 * hands back.
 */
#include "table_aids.h"

#include <algorithm>

#include "fuzhou_evaluator.h"
#include "wwyd_coach.h"

namespace {

QString zh(const std::string& kind) { return QString::fromStdString(FuzhouEvaluator::kind_to_zh(kind)); }

QString deficit_text(int deficit) {
    return deficit == 0 ? QStringLiteral("听牌") : QStringLiteral("%1向听").arg(deficit);
}

}  // namespace

namespace TableAids {

QString coach_tab_text(const DiscardOption& best, bool expanded) {
    return QStringLiteral("推荐 %1 · %2 %3")
        .arg(zh(best.tile_kind), deficit_text(best.post_deficit),
             expanded ? QStringLiteral("▾") : QStringLiteral("▴"));
}

QString coach_rank_line(int rank, const DiscardOption& option) {
    return QStringLiteral("#%1 切%2").arg(rank).arg(zh(option.tile_kind));
}

QString coach_detail_line(const DiscardOption& option) {
    return QStringLiteral("%1 · 进%2张").arg(deficit_text(option.post_deficit)).arg(option.ukeire_remaining);
}

std::vector<int> recommended_ids(const CoachAnalysis& analysis) {
    std::vector<int> ids;
    // The limit counts options, not ids, so a negative id among the first three leaves a shorter
    // list.
    for (std::size_t i = 0; i < analysis.options.size() && i < 3; ++i)
        if (analysis.options[i].tile_id >= 0) ids.push_back(analysis.options[i].tile_id);
    return ids;
}

bool CoachQueue::offer(const PlayerView& view) {
    if (_busy) {
        _pending = view;
        return false;
    }
    _busy = true;
    _pending.reset();
    return true;
}

std::optional<PlayerView> CoachQueue::finish() {
    _busy = false;
    // Moving out of an optional leaves it engaged, so the reset() below is what makes
    // has_pending() false again.
    std::optional<PlayerView> next = std::move(_pending);
    _pending.reset();
    return next;
}

void CoachQueue::reset() {
    _busy = false;
    _pending.reset();
}

std::vector<TenpaiWait> strip_waits(const PlayerView& view, int selected_id) {
    if (!view.available_actions.can_discard) return {};
    std::vector<TileKind> kinds;
    kinds.reserve(view.hand.size());
    bool removed = false;
    for (const Tile& t : view.hand) {
        if (!removed && t.id == selected_id) {
            removed = true;
            continue;
        }
        kinds.push_back(t.kind);
    }
    // A hand can only wait at 3n + 1 tiles: 14 less the selected one is 13, and 13 % 3 == 1, while
    // 14 with an id not found gives 2 and no waits.
    if (kinds.size() % 3 != 1) return {};
    const std::string gold = view.gold_kind.value_or(std::string());
    return FuzhouEvaluator::compute_tenpai_waits(kinds, gold, {}, WwydCoach::count_visible_tiles(view));
}

QString strip_lead(const std::string& selected_kind) { return QStringLiteral("切%1听：").arg(zh(selected_kind)); }

Aura aura_of(const PlayerView& view, bool forced) {
    Aura a;
    a.ready = forced;
    const std::string gold = view.gold_kind.value_or(std::string());
    int golds = 0;
    std::vector<TileKind> kinds;
    kinds.reserve(view.hand.size());
    for (const Tile& t : view.hand) {
        kinds.push_back(t.kind);
        if (!gold.empty() && t.kind == gold) ++golds;
    }
    if (!forced && kinds.size() % 3 == 1) a.ready = FuzhouEvaluator::estimate_wildcard_deficit(kinds, gold) == 0;
    a.gold_swim = a.ready && golds >= 1;
    // An empty wall does not count as a short one: 18 live tiles give tension, while 19 or 0 do so
    // only for a ready hand.
    a.tension = a.ready || (view.remaining_live_tiles > 0 && view.remaining_live_tiles <= TENSION_LIVE_TILES);
    return a;
}

}  // namespace TableAids
