/*
 * Checks the evaluator's gold costs, win patterns, deficits and waits against fixed tables and a
 * slower independent search. Kinds written as text are split into tile lists, passed to static FE
 * functions, and the returned fields are compared. Reference works on nine rank counts of one suit
 * and recomputes the two cost functions by brute force, so a fault in the memoised version shows
 * up as a mismatch. The slots that feed impossible counts also query valid shapes afterwards,
 * because the evaluator's memo is shared between calls.
 */
#include <QtTest>

#include <map>
#include <random>

#include "fuzhou_evaluator.h"

using FE = FuzhouEvaluator;
using Suit = std::array<int, 9>;
// QTest columns carry their values in QVariant, so the array type must be registered before
// addColumn<Suit> and QFETCH can use it.
Q_DECLARE_METATYPE(Suit)

namespace {

std::vector<TileKind> split(const char* text) {
    std::vector<TileKind> out;
    QString s = QString::fromLatin1(text);
    // Skipping empty parts makes "" an empty tile list and lets the rows below join strings
    // without care for doubled spaces.
    for (const QString& k : s.split(' ', Qt::SkipEmptyParts)) out.push_back(k.toStdString());
    return out;
}

QStringList qlist(const std::vector<std::string>& v) {
    QStringList out;
    for (const auto& s : v) out << QString::fromStdString(s);
    return out;
}

// Reference search: tries every way the lowest tile can sit in a set
// (triplet with any number of its copies, or any of the three runs through
// it, each neighbour taken from the hand or from a gold).
struct Reference {
    // The key is the full count array rather than a packed number, so two different shapes cannot
    // share an entry here.
    std::map<Suit, int> sets_memo;

    // Returns the fewest golds that turn the counted tiles into complete sets. The lowest tile
    // must belong to some set, so trying just the sets through it covers every arrangement. Each
    // branch removes at least one tile before recursing, which ends at the empty suit with cost 0.
    int sets(Suit c) {
        int r = 0;
        while (r < 9 && c[r] == 0) ++r;
        if (r == 9) return 0;
        auto it = sets_memo.find(c);
        if (it != sets_memo.end()) return it->second;
        // A ceiling that is replaced at once: c[r] is at least 1 here, so the triplet loop runs
        // for take = 1.
        int best = 1000;
        // Golds supply the copies not taken. For four 1s, take = 3 costs 0 and leaves a single 1
        // that costs 2, so the total is 2, as in the "four 1" row.
        for (int take = 1; take <= std::min(3, c[r]); ++take) {
            Suit d = c;
            d[r] -= take;
            best = std::min(best, 3 - take + sets(d));
        }
        // Runs may start below r although those ranks are empty; golds then fill them. For 8 9, r
        // is 7 (zero-based), and start = 6 uses one gold as the 7 and the held 9, which costs 1.
        for (int start = r - 2; start <= r; ++start) {
            if (start < 0 || start + 2 > 8) continue;
            // Each of the two other positions: own tile (when present) or gold.
            for (int mask = 0; mask < 4; ++mask) {
                Suit d = c;
                d[r] -= 1;
                int golds = 0;
                bool ok = true;
                int bit = 0;
                for (int p = start; p <= start + 2; ++p) {
                    if (p == r) continue;
                    // bit advances once per position other than r, so mask bit 0 stands for the
                    // lower neighbour and bit 1 for the higher one. Skipping r before this line
                    // keeps that pairing right.
                    const bool use_tile = mask & (1 << bit++);
                    if (use_tile) {
                        // A missing tile only marks the combination as invalid; the loop runs on,
                        // and the result is dropped by the ok test below.
                        if (d[p] == 0) ok = false;
                        else --d[p];
                    } else {
                        ++golds;
                    }
                }
                if (ok) best = std::min(best, golds + sets(d));
            }
        }
        sets_memo[c] = best;
        return best;
    }

    // The pair can be two golds, one tile and a gold, or two held tiles; the remaining tiles go to
    // sets(). For 2 3 4 4, removing 4 4 leaves 2 3 at cost 1, and pairing one 4 with a gold leaves
    // a finished run, also at cost 1.
    int with_pair(Suit c) {
        int best = 2 + sets(c);
        for (int r = 0; r < 9; ++r) {
            if (c[r] >= 1) {
                Suit d = c;
                d[r] -= 1;
                best = std::min(best, 1 + sets(d));
            }
            if (c[r] >= 2) {
                Suit d = c;
                d[r] -= 2;
                best = std::min(best, sets(d));
            }
        }
        return best;
    }
};

}  // namespace

class TestFuzhouEvaluator : public QObject {
    Q_OBJECT
private slots:
    // Both numbers are golds needed: sets when the tiles form sets alone, pair when they form sets
    // plus one pair. An empty suit therefore costs 0 and 2.
    void suit_costs_data() {
        QTest::addColumn<Suit>("counts");
        QTest::addColumn<int>("sets");
        QTest::addColumn<int>("pair");
        QTest::newRow("8 9") << Suit{0, 0, 0, 0, 0, 0, 0, 1, 1} << 1 << 3;
        QTest::newRow("1 2") << Suit{1, 1, 0, 0, 0, 0, 0, 0, 0} << 1 << 3;
        QTest::newRow("single 1") << Suit{1, 0, 0, 0, 0, 0, 0, 0, 0} << 2 << 1;
        QTest::newRow("two 1") << Suit{2, 0, 0, 0, 0, 0, 0, 0, 0} << 1 << 0;
        QTest::newRow("four 1") << Suit{4, 0, 0, 0, 0, 0, 0, 0, 0} << 2 << 1;
        QTest::newRow("2 3 4 4") << Suit{0, 1, 1, 2, 0, 0, 0, 0, 0} << 2 << 1;
        QTest::newRow("empty") << Suit{} << 0 << 2;
        QTest::newRow("five 9 (candidate on four)") << Suit{0, 0, 0, 0, 0, 0, 0, 0, 5} << 1 << 0;
    }
    void suit_costs() {
        QFETCH(Suit, counts);
        QFETCH(int, sets);
        QFETCH(int, pair);
        // The copy is compared again at the end, so a search that edits its argument in place and
        // fails to restore it is caught.
        const Suit before = counts;
        QCOMPARE(FE::min_golds_for_melds(counts), sets);
        QCOMPARE(FE::min_golds_for_melds_and_pair(counts), pair);
        QCOMPARE(counts, before);
    }

    // The memoised search must give exactly the fewest golds: compared with
    // the reference search on every shape of up to six tiles and on random
    // shapes of up to fourteen.
    void suit_costs_match_reference() {
        Reference ref;
        int checked = 0;
        // QFAIL returns from the lambda and not from the slot, so the walk goes on after a
        // mismatch and further bad shapes are reported too.
        auto check = [&](const Suit& c) {
            ++checked;
            const int s = FE::min_golds_for_melds(c), p = FE::min_golds_for_melds_and_pair(c);
            if (s != ref.sets(c) || p != ref.with_pair(c)) {
                QString shape;
                for (int v : c) shape += QString::number(v);
                QFAIL(qPrintable(QString("shape %1: sets %2 vs %3, pair %4 vs %5")
                                     .arg(shape).arg(s).arg(ref.sets(c)).arg(p).arg(ref.with_pair(c))));
            }
        };
        // Every shape with counts 0-4 and at most six tiles.
        Suit c{};
        // std::function is needed because the lambda calls itself. left is the budget of tiles
        // still to place, so six tiles in total are never exceeded, and the empty shape is checked
        // as well.
        std::function<void(int, int)> walk = [&](int rank, int left) {
            if (rank == 9) { check(c); return; }
            for (int v = 0; v <= std::min(4, left); ++v) {
                c[rank] = v;
                walk(rank + 1, left - v);
            }
            c[rank] = 0;
        };
        walk(0, 6);
        std::mt19937 rng(12345);
        for (int i = 0; i < 4000; ++i) {
            Suit d{};
            // Gives 7 to 14 draws, starting where the exhaustive walk stops. The fixed generator
            // seed makes a failing shape come up again on the next run.
            const int total = 7 + int(rng() % 8);
            for (int t = 0; t < total; ++t) {
                const int r = int(rng() % 9);
                // A sixth copy is dropped instead of redrawn, so a shape may end up with fewer
                // tiles than total. Five is allowed because a candidate tile may be added to four
                // held ones.
                if (d[r] < 5) ++d[r];
            }
            check(d);
        }
        // The random part alone adds exactly 4000, so a strictly greater count shows that the walk
        // contributed shapes too.
        QVERIFY(checked > 4000);
    }

    // Hands from outside may hold impossible counts. They get a defined
    // answer, are never stored in the shared memo, and later evaluations
    // stay correct. (Under a 3-bit packed key, eight copies alias zero.)
    void impossible_counts_leave_memo_intact() {
        const Suit empty{};
        const Suit eight_ones{8, 0, 0, 0, 0, 0, 0, 0, 0};
        const Suit nine_ones_two{9, 2, 0, 0, 0, 0, 0, 0, 0};  // 9 & 7 == 1 would alias {1,2}
        const Suit negative{-1, 1, 1, 0, 0, 0, 0, 0, 0};
        const Suit huge{1000000000, 0, 0, 0, 0, 0, 0, 0, 0};
        for (const Suit& bad : {eight_ones, nine_ones_two, negative, huge}) {
            QCOMPARE(FE::min_golds_for_melds(bad), FE::IMPOSSIBLE_COST);
            QCOMPARE(FE::min_golds_for_melds_and_pair(bad), FE::IMPOSSIBLE_COST);
        }
        // These are the shapes the bad hands could have overwritten: with three bits per rank, 8
        // becomes 0 (the empty suit) and 9 2 becomes 1 2. Asking for them after the bad calls
        // reveals a polluted memo.
        QCOMPARE(FE::min_golds_for_melds(empty), 0);
        QCOMPARE(FE::min_golds_for_melds_and_pair(empty), 2);
        QCOMPARE(FE::min_golds_for_melds(Suit{1, 2, 0, 0, 0, 0, 0, 0, 0}), Reference().sets(Suit{1, 2, 0, 0, 0, 0, 0, 0, 0}));

        // Eight "1m" plus a complete rest: no standard win, a defined deficit,
        // and the same hand without the extra copies still evaluates right.
        const auto bad_hand = split("1m 1m 1m 1m 1m 1m 1m 1m 2p 3p 4p 5s 5s 7s 8s 9s 6p");
        // The hand has 17 tiles, a valid 3n+2 size, so it cannot be turned down for its length;
        // the eight copies have to be the reason.
        const HandEvaluation bad_ev = FE::evaluate_concealed_kinds(bad_hand, "");
        QVERIFY(!bad_ev.is_win);
        QVERIFY(FE::estimate_wildcard_deficit(bad_hand, "") > 0);
        QVERIFY(FE::compute_tenpai_waits(split("1m 1m 1m 1m 1m 1m 1m 2p 3p 4p"), "").empty());
        const auto good_hand = split("2p 3p 4p 5s 5s 7s 8s 9s");
        const HandEvaluation ev = FE::evaluate_concealed_kinds(good_hand, "");
        QVERIFY(ev.is_win && ev.is_standard);
        QCOMPARE(QString::fromStdString(ev.best_pattern), QString("PING_HU"));
    }

    // The expected patterns are in order of preference: patterns() requires best_pattern to equal
    // the first one.
    void patterns_data() {
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<QString>("gold");
        QTest::addColumn<bool>("zimo");
        QTest::addColumn<bool>("tianhu");
        QTest::addColumn<bool>("qiangjin");
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QStringList>("patterns");
        const QString sets14 = "1m 2m 3m 4p 5p 6p 7s 8s 9s 2m 2m 2m 9p 9p";
        const QString singles = "1m 2m 3m 4p 5p 6p 7s 8s 9s 2m 2m 2m 9p 4s";
        // The two golds serve as the pair and no sets are needed, so even a two-tile hand counts
        // as a standard win.
        QTest::newRow("two golds alone") << "5m 5m" << "5m" << true << false << false << true
                                         << QStringList{"JIN_QUE", "ZIMO"};
        QTest::newRow("three golds alone") << "5m 5m 5m" << "5m" << false << false << false << false
                                           << QStringList{"SAN_JIN_DAO"};
        // The golds can be read two ways: as a triplet of their own beside the 9p pair, or as two
        // for the pair with the third completing 9p 9p. Hence both JIN_LONG and JIN_QUE are
        // listed.
        QTest::newRow("sets pair three golds") << sets14 + " 5s 5s 5s" << "5s" << true << false << false << true
                                               << QStringList{"JIN_LONG", "JIN_QUE", "SAN_JIN_DAO", "ZIMO"};
        // Here 9p takes one gold and 4s takes two, which leaves none to stand as a gold pair or
        // gold triplet, so neither JIN pattern appears.
        QTest::newRow("singles three golds") << singles + " 5s 5s 5s" << "5s" << true << false << false << true
                                             << QStringList{"SAN_JIN_DAO", "ZIMO"};
        QTest::newRow("singles tianhu") << singles + " 5s 5s 5s" << "5s" << true << true << false << true
                                        << QStringList{"TIANHU", "SAN_JIN_DAO", "ZIMO"};
        // The qiangjin flag replaces the list instead of adding to it: SAN_JIN_DAO is absent
        // although three golds are held.
        QTest::newRow("singles qiangjin") << singles + " 5s 5s 5s" << "5s" << false << false << true << true
                                          << QStringList{"QIANGJIN"};
        // Six tiles are not a 3n+2 hand, and with the qiangjin flag set three golds do not rescue
        // it.
        QTest::newRow("qiangjin not standard") << "1m 4m 7p 5s 5s 5s" << "5s" << false << false << true
                                               << false << QStringList{};
        QTest::newRow("ping hu on discard") << sets14 << "" << false << false << false << true
                                            << QStringList{"PING_HU"};
        QTest::newRow("one suit with gold") << "1m 2m 3m 4m 5m 6m 7m 8m 9m 9m 5s" << "5s" << true << false << false
                                            << true << QStringList{"QING_YI_SE", "ZIMO"};
        QTest::newRow("flower breaks one suit") << "1m 2m 3m 9m 9m 1f" << "" << true << false << false << false
                                                << QStringList{};
        QTest::newRow("3n+1 not a win") << "1m 2m 3m 9m" << "" << true << false << false << false
                                        << QStringList{};
    }
    void patterns() {
        QFETCH(QString, kinds);
        QFETCH(QString, gold);
        QFETCH(bool, zimo);
        QFETCH(bool, tianhu);
        QFETCH(bool, qiangjin);
        QFETCH(bool, standard);
        QFETCH(QStringList, patterns);
        EvalOptions o;
        o.is_zimo = zimo;
        o.is_tianhu = tianhu;
        o.is_qiangjin = qiangjin;
        const HandEvaluation ev =
            FE::evaluate_concealed_kinds(split(kinds.toLatin1().constData()), gold.toStdString(), o);
        QCOMPARE(qlist(ev.patterns), patterns);
        // is_win must agree with a non-empty list, while is_standard has its own column because
        // three golds can win without a standard shape. value(0) yields an empty string for an
        // empty list.
        QCOMPARE(ev.is_win, !patterns.isEmpty());
        QCOMPARE(ev.is_standard, standard);
        QCOMPARE(QString::fromStdString(ev.best_pattern), patterns.value(0));
    }

    // Exposed melds count in the one-suit test.
    void exposed_melds_decide_one_suit() {
        const auto hand = split("1m 2m 3m 9m 9m");
        std::vector<Meld> same{{"PENG", {{0, "4m"}, {1, "4m"}, {2, "4m"}}, 1, 2}};
        std::vector<Meld> other{{"PENG", {{40, "2p"}, {41, "2p"}, {42, "2p"}}, 1, 42}};
        EvalOptions o;
        o.exposed_melds = same;
        QVERIFY(FE::evaluate_concealed_kinds(hand, "", o).is_qing_yi_se);
        o.exposed_melds = other;
        const HandEvaluation ev = FE::evaluate_concealed_kinds(hand, "", o);
        QVERIFY(ev.is_win && !ev.is_qing_yi_se);
        // Golds alone are not one suit; melds of one suit then make it so.
        QVERIFY(!FE::is_pure_one_suit(split("5m 5m"), {}, "5m"));
        // The golds are 5m and the meld is 2p, yet the result is one suit: a gold's printed suit
        // does not count.
        QVERIFY(FE::is_pure_one_suit(split("5m 5m"), other, "5m"));
    }

    // The values equal the fewest further golds needed, less one for the tile still to be drawn.
    // In the first row 7s 7s is the pair and 1s and 5p need two golds each, so 4 - 1 = 3.
    void deficits_data() {
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<QString>("gold");
        QTest::addColumn<int>("deficit");
        QTest::newRow("two singles: 3") << "1m 2m 3m 4m 5m 6m 7m 8m 9m 2p 3p 4p 7s 7s 1s 5p" << "" << 3;
        QTest::newRow("pair to triplet: ready") << "1m 2m 3m 4m 5m 6m 7m 8m 9m 2p 3p 4p 7s 7s 7s 5p" << "" << 0;
        QTest::newRow("gold fills") << "1m 2m 3m 4m 5m 6m 7m 8m 9m 2p 3p 4p 7s 7s 1s 3s" << "3s" << 0;
        QTest::newRow("scattered") << "1m 4m 7m 1p 4p 7p 1s 4s 7s 2m 5m 8m 2p 5p 8p 9s" << "" << 9;
    }
    void deficits() {
        QFETCH(QString, kinds);
        QFETCH(QString, gold);
        QFETCH(int, deficit);
        QCOMPARE(FE::estimate_wildcard_deficit(split(kinds.toLatin1().constData()), gold.toStdString()), deficit);
    }

    void waits() {
        // 1m2m3m 4p5p6p 7s8s9s 2m2m2m 9p + 5m(gold): pair wait on 9p, or the
        // gold as 9p; with one gold every kind completing the hand is listed.
        const auto hand = split("1m 2m 3m 4p 5p 6p 7s 8s 9s 2m 2m 2m 9p");
        // The last argument gives the copies already seen: 4 - 3 leaves one 9p.
        std::vector<TenpaiWait> w = FE::compute_tenpai_waits(hand, "", {}, {{"9p", 3}});
        QCOMPARE(int(w.size()), 1);
        QCOMPARE(QString::fromStdString(w[0].tile_kind), QString("9p"));
        QCOMPARE(w[0].remaining_count, 1);
        QCOMPARE(QString::fromStdString(w[0].best_pattern), QString("ZIMO"));
        QVERIFY(w[0].ron_allowed);

        // With a gold held the gold kind itself is always a wait, and the
        // gold rules decide ronAllowed for every wait alike.
        const auto with_gold = split("1m 2m 3m 4p 5p 6p 7s 8s 9s 2m 2m 2m 5s");
        w = FE::compute_tenpai_waits(with_gold, "5s", {}, {}, false, false);
        QVERIFY(!w.empty());
        bool has_gold = false;
        for (const auto& x : w) {
            has_gold |= x.tile_kind == "5s";
            QVERIFY(!x.ron_allowed);
            // With no seen counts passed in, the value is 4 even for 2m, of which the hand holds
            // four. The hand's own tiles are not subtracted here.
            QCOMPARE(x.remaining_count, 4);
        }
        QVERIFY(has_gold);
        QCOMPARE(int(w.size()), 27);  // a single plus a gold: every kind pairs
        w = FE::compute_tenpai_waits(with_gold, "5s", {}, {}, true, true);
        QVERIFY(!w.front().ron_allowed);

        // Three golds: all 27 kinds wait, never as PING_HU.
        const auto three = split("1m 4m 7m 1p 4p 7p 1s 4s 7s 2m 5s 5s 5s");
        w = FE::compute_tenpai_waits(three, "5s");
        QCOMPARE(int(w.size()), 27);
        for (const auto& x : w) QVERIFY(x.best_pattern != "PING_HU");

        // 3n+2 hands have no waits.
        QVERIFY(FE::compute_tenpai_waits(split("1m 2m 3m 9p 9p"), "").empty());
    }
};

// The tests need no application object, so the appless main is enough. The moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestFuzhouEvaluator)
#include "test_fuzhou_evaluator.moc"
