/*
 * Drives WwydCoach with hand-built player views and checks the discards it proposes: their order,
 * waits, scores and Chinese notes. view_of turns a string of kinds into a view, and
 * analyze_discard_options returns up to three options sorted by falling score. One test recomputes
 * the score from an option's own fields over random hands, while the others pin single rules with
 * small hands. The last one feeds broken views and then repeats the first hand, because calls
 * share a memo.
 */
#include <QtTest>

#include <random>

#include "fuzhou_evaluator.h"
#include "wwyd_coach.h"

using FE = FuzhouEvaluator;

namespace {

// Ids are the positions in the string, so a test can tell which copy of a kind was proposed: in a
// 17-tile hand the last tile has id 16. Empty parts are skipped, so "" gives an empty hand.
PlayerView view_of(const char* kinds, std::optional<std::string> gold = std::nullopt) {
    PlayerView v;
    v.gold_kind = gold;
    v.seats.resize(4);
    for (int s = 0; s < 4; ++s) v.seats[s].seat = s;
    int id = 0;
    for (const QString& k : QString::fromLatin1(kinds).split(' ', Qt::SkipEmptyParts))
        v.hand.push_back({id++, k.toStdString()});
    return v;
}

const DiscardOption* option_of(const CoachAnalysis& a, const std::string& kind) {
    for (const auto& o : a.options)
        if (o.tile_kind == kind) return &o;
    return nullptr;
}

}  // namespace

class TestWwydCoach : public QObject {
    Q_OBJECT
private slots:
    // Discarding 9m leaves 4s/7s open: 4 unseen 4s and 3 unseen 7s (one is
    // in the hand), no golds, no one-suit prospect.
    void ready_discard_scores_and_note() {
        // Without 9m the 16 tiles split into 123m, 456p, 789s, 222m, the pair 99p and the open
        // 56s.
        const PlayerView v = view_of("1m 2m 3m 4p 5p 6p 7s 8s 9s 2m 2m 2m 9p 9p 5s 6s 9m");
        const CoachAnalysis a = WwydCoach::analyze_discard_options(v);
        QVERIFY(a.best_option.has_value());
        const DiscardOption& best = *a.best_option;
        QCOMPARE(best.tile_kind, std::string("9m"));
        QCOMPARE(best.tile_id, 16);
        QCOMPARE(best.post_deficit, 0);
        QVERIFY(best.is_tenpai && !best.is_gold_discard);
        QCOMPARE(best.waits.size(), size_t(2));
        QCOMPARE(best.waits[0].tile_kind, std::string("4s"));
        QCOMPARE(best.waits[0].remaining_count, 4);
        QCOMPARE(best.waits[1].remaining_count, 3);
        QCOMPARE(best.ukeire_remaining, 7);
        QVERIFY(best.potentials.empty());
        // The score is 100 + 7 x 2.6 + 24 = 142.2: seven live tiles at the ready rate plus the
        // bonus for being ready. qFuzzyCompare allows for rounding in the sum.
        QVERIFY(qFuzzyCompare(best.ev_score, 142.2));
        QCOMPARE(QString::fromStdString(best.note_zh), QString("切 九万 立即听牌（2面 · 余7张）"));
        QCOMPARE(best.best_wait_pattern, std::string("ZIMO"));
        QVERIFY(a.options.size() <= 3);
        QCOMPARE(a.options.front(), best);
        for (std::size_t i = 1; i < a.options.size(); ++i) QVERIFY(a.options[i - 1].ev_score >= a.options[i].ev_score);
    }

    // Every option's score follows from its parts, on many random hands.
    void scores_follow_the_rule() {
        // A fixed seed makes a failure repeatable with the same standard library. std::shuffle may
        // order the pool differently under another one, which is harmless here since the checks
        // hold for any deal.
        std::mt19937 rng(99);
        for (int n = 0; n < 300; ++n) {
            std::vector<int> pool;
            for (int k = 0; k < 108; ++k) pool.push_back(k);
            std::shuffle(pool.begin(), pool.end(), rng);
            PlayerView v;
            v.gold_kind = FE::ALL_SUITED_KINDS[rng() % 27];
            v.seats.resize(4);
            const TileList full = FE::build_full_tile_set();
            // Shuffled indices are used once each: 0 to 16 become the hand and 17 to 24 are thrown
            // into random rivers, so no physical tile is dealt twice.
            for (int i = 0; i < 17; ++i) v.hand.push_back(full[pool[i]]);
            for (int i = 17; i < 25; ++i) v.seats[rng() % 4].discards.push_back(full[pool[i]]);
            FE::sort_hand(v.hand, *v.gold_kind);
            const CoachAnalysis a = WwydCoach::analyze_discard_options(v);
            QVERIFY(!a.options.empty() && a.options.size() <= 3);
            for (const DiscardOption& o : a.options) {
                auto has = [&](const char* p) {
                    return std::find(o.potentials.begin(), o.potentials.end(), p) != o.potentials.end();
                };
                // A live tile counts 2.6 when the hand is ready and 1.2 otherwise. With a deficit
                // of 3 and 20 live tiles, for example, the score is 100 - 114 + 24 = 10 before any
                // penalty or bonus.
                double expect = 100 - 38.0 * o.post_deficit + o.ukeire_remaining * (o.post_deficit == 0 ? 2.6 : 1.2);
                if (o.is_gold_discard) expect -= 85;
                if (o.post_deficit == 0) expect += 24;
                // The potential bonuses do not add up: JIN_LONG gives 14 and shuts out the 8, and
                // JIN_QUE together with QING_YI_SE still gives 8 once.
                if (has("JIN_LONG")) expect += 14;
                else if (has("JIN_QUE") || has("QING_YI_SE")) expect += 8;
                QVERIFY(qAbs(o.ev_score - expect) < 1e-9);
                // With 16 tiles left the deficit moves in steps of three, so each step away from
                // ready costs 3 x 38 = 114 points.
                QCOMPARE(o.post_deficit % 3, 0);
                QCOMPARE(o.is_gold_discard, o.tile_kind == *v.gold_kind);
                if (o.is_gold_discard) QCOMPARE(QString::fromStdString(o.note_zh), QString("切金牌极亏且锁平胡一圈，强烈建议保留"));
                // The proposed tile is the first of its kind in the hand.
                for (const Tile& t : v.hand) {
                    // Copies of a kind give one option; its id must be that of the first copy in
                    // the sorted hand, so the search stops at the first match.
                    if (t.kind != o.tile_kind) continue;
                    QCOMPARE(o.tile_id, t.id);
                    break;
                }
            }
        }
    }

    // Keeping the gold beats throwing it: the gold option carries the
    // warning and the 85-point penalty.
    void gold_discard_ranks_below() {
        // Throwing 9m leaves the lone gold, and throwing 5s leaves 9m, which pairs with another 9m
        // or with a gold.
        const CoachAnalysis a = WwydCoach::analyze_discard_options(view_of("5s 9m", std::string("5s")));
        QCOMPARE(a.options.size(), size_t(2));
        QCOMPARE(a.options[0].tile_kind, std::string("9m"));
        QCOMPARE(a.options[0].waits.size(), size_t(27));  // a lone gold pairs with anything
        const DiscardOption& gold = a.options[1];
        QVERIFY(gold.is_gold_discard);
        QCOMPARE(QString::fromStdString(gold.note_zh), QString("切金牌极亏且锁平胡一圈，强烈建议保留"));
        // Without the penalty it would read as ready on 9m and 5s.
        QCOMPARE(gold.waits.size(), size_t(2));
        // Both options are ready and get the 24, so the order comes from the number of live tiles
        // and the 85 taken off. The 8 is the smaller potential bonus.
        QVERIFY(qAbs(gold.ev_score - (100 + gold.ukeire_remaining * 2.6 - 85 + 24 + 8)) < 1e-9);
    }

    void non_ready_note_names_the_first_potential() {
        // Rest keeps two golds: " · 冲三金倒" ends every non-ready, non-gold note.
        const PlayerView v = view_of("5s 5s 1m 4m 7m 1p 4p 7p 2s 8s 3m 6m 9p 3p 8m 9s 2p", std::string("5s"));
        const CoachAnalysis a = WwydCoach::analyze_discard_options(v);
        // The loop skips gold and ready options; without this flag the test would pass even if it
        // had checked nothing.
        bool seen = false;
        for (const DiscardOption& o : a.options) {
            if (o.is_gold_discard || o.post_deficit == 0) continue;
            seen = true;
            const QString note = QString::fromStdString(o.note_zh);
            QVERIFY2(note.startsWith("切 " + QString::fromStdString(FE::kind_to_zh(o.tile_kind)) + " 保持 "), qPrintable(note));
            QVERIFY2(note.endsWith(" · 冲三金倒"), qPrintable(note));
            QCOMPARE(o.potentials.front(), std::string("SAN_JIN_DAO"));
            QVERIFY(o.waits.empty() && !o.is_tenpai);
        }
        QVERIFY(seen);
    }

    void edge_hands() {
        // Five copies of one kind, more than a real set holds, still collapse into one option.
        QCOMPARE(WwydCoach::analyze_discard_options(view_of("3m 3m 3m 3m 3m")).options.size(), size_t(1));
        const CoachAnalysis empty = WwydCoach::analyze_discard_options(view_of(""));
        QVERIFY(empty.options.empty() && !empty.best_option);
    }

    // Equal scores keep the order of the tiles in the hand.
    void ties_keep_hand_order() {
        // Both hands hold the same two tiles, so the scores match and only the order differs. The
        // sort by score must therefore be stable, or 1m and 9p could change places.
        const CoachAnalysis a = WwydCoach::analyze_discard_options(view_of("1m 9p"));
        QCOMPARE(a.options.size(), size_t(2));
        QCOMPARE(a.options[0].ev_score, a.options[1].ev_score);
        QCOMPARE(a.options[0].tile_kind, std::string("1m"));
        const CoachAnalysis b = WwydCoach::analyze_discard_options(view_of("9p 1m"));
        QCOMPARE(b.options[0].tile_kind, std::string("9p"));
    }

    void visible_counts() {
        // Counting goes by kind and not by id: ids 0 and 1 appear in both the hand and the meld,
        // and all four tiles are counted. For 1m that is one in the hand and two in the meld.
        PlayerView v = view_of("5m 1m", std::string("5m"));
        v.seats[2].discards.push_back({17, "5m"});
        v.seats[3].melds.push_back({"PENG", {{0, "1m"}, {1, "1m"}, {18, "5m"}}, 1, 18});
        v.seats[1].flowers.push_back({136, "1f"});
        v.seats[1].discards.push_back({-1, ""});
        const VisibleCounts c = WwydCoach::count_visible_tiles(v);
        QCOMPARE(c.at("5m"), 4);  // the turned gold, hand, river, meld
        QCOMPARE(c.at("1m"), 3);
        QCOMPARE(c.at(""), 1);
        QVERIFY(!c.count("1f"));
        // The optional still holds a value here, but an empty kind adds no turned gold, so 5m
        // drops from 4 to 3.
        v.gold_kind = std::string();
        QCOMPARE(WwydCoach::count_visible_tiles(v).at("5m"), 3);
    }

    // Views from outside may be malformed: the coach answers and the shared
    // memo stays correct for every later call.
    void malformed_views_are_answered() {
        // Nine copies of 1m, kinds that name no suited tile, an unknown gold, no seats and a
        // viewer index outside 0 to 3 must not upset the analysis.
        PlayerView bad = view_of("1m 1m 1m 1m 1m 1m 1m 1m 1m xx 0m 9z 1f 55 5s", std::string("zz"));
        bad.hand.push_back({-5, ""});
        bad.viewer_seat = 9;
        bad.seats.clear();
        const CoachAnalysis a = WwydCoach::analyze_discard_options(bad);
        QVERIFY(a.options.size() <= 3);
        bad.viewer_seat = -1;
        WwydCoach::analyze_discard_options(bad);
        PlayerView huge = view_of("");
        // The 400 tiles cycle through all 27 kinds, about 15 copies of each, far beyond a 17-tile
        // hand; the list is still cut to three options.
        for (int i = 0; i < 400; ++i) huge.hand.push_back({i, FE::ALL_SUITED_KINDS[i % 27]});
        QCOMPARE(WwydCoach::analyze_discard_options(huge).options.size(), size_t(3));

        // This must run after the calls above: the same hand and score as in the first test show
        // that the odd views left no wrong entries in the memo.
        const CoachAnalysis good =
            WwydCoach::analyze_discard_options(view_of("1m 2m 3m 4p 5p 6p 7s 8s 9s 2m 2m 2m 9p 9p 5s 6s 9m"));
        QVERIFY(qFuzzyCompare(good.best_option->ev_score, 142.2));
    }
};

QTEST_APPLESS_MAIN(TestWwydCoach)
#include "test_wwyd_coach.moc"
