/*
 * Rates each distinct kind in the hand as a discard by examining the tiles that would remain, then
 * ranks the results by score. The visible-tile counts are taken once per view and shared by all
 * candidates, since discarding a tile from the hand does not change what the viewer has seen. Each
 * candidate goes from wildcard deficit to useful draws, then to special-hand potentials, score and
 * Chinese note. The evaluator supplies the hand arithmetic; the weights and the wording are set
 * here.
 */
#include "wwyd_coach.h"

#include <algorithm>
#include <unordered_set>

#include "win_pattern_names.h"

using FE = FuzhouEvaluator;

VisibleCounts WwydCoach::count_visible_tiles(const PlayerView& view) {
    VisibleCounts counts;
    // The turned-up gold tile adds one to its kind on top of the copies in hands, rivers and
    // melds. An empty kind is skipped so that it gets no entry.
    if (view.gold_kind && !view.gold_kind->empty()) ++counts[*view.gold_kind];
    for (const Tile& t : view.hand) ++counts[t.kind];
    for (const SeatView& s : view.seats) {
        for (const Tile& t : s.discards) ++counts[t.kind];
        for (const Meld& m : s.melds)
            for (const Tile& t : m.tiles) ++counts[t.kind];
    }
    return counts;
}

namespace {

// A kind nobody has shown has no entry and reads as 0; find leaves the const map untouched.
int visible_of(const VisibleCounts& v, const TileKind& kind) {
    const auto it = v.find(kind);
    return it == v.end() ? 0 : it->second;
}

}  // namespace

CoachAnalysis WwydCoach::analyze_discard_options(const PlayerView& view) {
    CoachAnalysis out;
    const TileList& hand = view.hand;
    const TileKind gold = view.gold_kind.value_or(TileKind{});
    const int viewer = view.viewer_seat;
    // Gives the reference below something lasting to bind to when viewer_seat does not index the
    // seat list.
    static const std::vector<Meld> no_melds;
    const std::vector<Meld>& melds =
        viewer >= 0 && viewer < int(view.seats.size()) ? view.seats[viewer].melds : no_melds;
    const VisibleCounts visible = count_visible_tiles(view);

    std::vector<DiscardOption> options;
    std::unordered_set<std::string> rated;
    std::vector<TileKind> rest;
    rest.reserve(hand.size());
    for (std::size_t i = 0; i < hand.size(); ++i) {
        const Tile& tile = hand[i];
        // Only the first tile of a kind is rated, and its id goes into the option. With two 5m in
        // hand, the second is skipped.
        if (!rated.insert(tile.kind).second) continue;
        rest.clear();
        for (std::size_t j = 0; j < hand.size(); ++j)
            if (j != i) rest.push_back(hand[j].kind);

        DiscardOption o;
        o.tile_id = tile.id;
        o.tile_kind = tile.kind;
        o.is_gold_discard = !gold.empty() && tile.kind == gold;
        const int deficit = FE::estimate_wildcard_deficit(rest, gold);
        o.post_deficit = deficit;
        int useful = 0;
        if (deficit == 0) {
            // The melds are passed along because rest holds only concealed tiles.
            o.waits = FE::compute_tenpai_waits(rest, gold, melds, visible, true, false);
            int best_priority = -1;
            for (const TenpaiWait& w : o.waits) {
                useful += w.remaining_count;
                const int p = FE::pattern_priority(w.best_pattern);
                if (p > best_priority) {
                    best_priority = p;
                    o.best_wait_pattern = w.best_pattern;
                }
            }
        } else {
            SuitHists h = FE::build_suit_hists(rest, gold);
            for (int idx = 0; idx < 27; ++idx) {
                const TileKind& c = FE::ALL_SUITED_KINDS[idx];
                // Three visible copies leave 1. The clamp keeps a view that shows more than four
                // from giving a negative count.
                const int remaining = std::max(0, 4 - visible_of(visible, c));
                if (remaining == 0) continue;
                int needed, golds = h.gold_count;
                // Golds are held outside the histograms, so drawing one raises the gold count and
                // leaves the suits as they are.
                if (c == gold) {
                    needed = FE::min_golds_needed_for_standard_win(h.hists);
                    ++golds;
                } else {
                    // Index 13 is suit 1, slot 4. The slot is raised for the trial and must be
                    // lowered again, because h serves all 27 kinds.
                    int& slot = h.hists[idx / 9][idx % 9];
                    ++slot;
                    needed = FE::min_golds_needed_for_standard_win(h.hists);
                    --slot;
                }
                if (std::max(0, needed - golds) <= deficit) useful += remaining;
            }
        }
        o.ukeire_remaining = useful;
        o.is_tenpai = deficit == 0 && !o.waits.empty();

        // Special hands the rest still aims at.
        int golds_in_rest = 0, suited_total = 0;
        int per_suit[3] = {0, 0, 0};
        for (const TileKind& k : rest) {
            if (!gold.empty() && k == gold) {
                ++golds_in_rest;
                continue;
            }
            if (FE::suited_index_of(k) < 0) continue;
            ++suited_total;
            ++per_suit[FE::suit_index_of(k)];
        }
        // Order matters here: the note names only the first potential.
        if (golds_in_rest >= 2) {
            o.potentials.emplace_back("SAN_JIN_DAO");
            o.potentials.emplace_back("JIN_QUE");
        }
        if (golds_in_rest >= 3) o.potentials.emplace_back("JIN_LONG");
        const int largest = std::max({per_suit[0], per_suit[1], per_suit[2]});
        // With 10 suited tiles, 8 in one suit qualify and 7 do not. Golds and melds are not
        // counted.
        if (suited_total > 0 && largest >= 0.8 * suited_total) o.potentials.emplace_back("QING_YI_SE");
        auto has = [&](std::string_view p) {
            return std::find(o.potentials.begin(), o.potentials.end(), p) != o.potentials.end();
        };

        // Deficit 0 with 8 useful tiles scores 100 + 20.8 + 24 = 144.8; deficit 1 with 20 scores
        // 100 - 38 + 24 = 86, before any gold or potential adjustment.
        double score = 100.0 - 38.0 * deficit + useful * (deficit == 0 ? 2.6 : 1.2);
        if (o.is_gold_discard) score -= 85.0;
        if (deficit == 0) score += 24.0;
        if (has("JIN_LONG")) score += 14.0;
        else if (has("JIN_QUE") || has("QING_YI_SE")) score += 8.0;
        o.ev_score = score;

        const std::string name = FE::kind_to_zh(tile.kind);
        if (o.is_gold_discard) {
            o.note_zh = "切金牌极亏且锁平胡一圈，强烈建议保留";
        } else if (deficit == 0) {
            o.note_zh = "切 " + name + " 立即听牌（" + std::to_string(o.waits.size()) + "面 · 余" +
                        std::to_string(useful) + "张）";
        } else {
            o.note_zh = "切 " + name + " 保持 " + std::to_string(deficit) + " 向听（进张余 " +
                        std::to_string(useful) + "）";
            if (!o.potentials.empty()) o.note_zh += " · 冲" + win_pattern_zh(o.potentials.front());
        }
        options.push_back(std::move(o));
    }

    std::stable_sort(options.begin(), options.end(),
                     [](const DiscardOption& a, const DiscardOption& b) { return a.ev_score > b.ev_score; });
    if (options.size() > 3) options.resize(3);
    // Copied before the list is moved out. An empty hand leaves best_option unset.
    if (!options.empty()) out.best_option = options.front();
    out.options = std::move(options);
    return out;
}
