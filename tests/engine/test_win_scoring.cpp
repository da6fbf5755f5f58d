/*
 * Checks how calculate_win_result turns a finished win into line items, a price per opponent and
 * four seat deltas. The helpers build the evaluation and flower tiles by hand, so scoring is
 * tested apart from win detection. The expected figures follow one path: additive items are
 * summed, self-drawn and opening wins multiply that sum, and the pattern bonus is added last,
 * outside the multiplier. The payer mode then decides how much a discarder pays.
 */
#include <QtTest>

#include <numeric>

#include "fuzhou_evaluator.h"

using FE = FuzhouEvaluator;

namespace {

// Declares the win outright, so the tiles passed to the scorer need not form one; the pattern and
// gold count alone drive the bonus and the gold item.
HandEvaluation evaluation(const char* best, int golds) {
    HandEvaluation ev;
    ev.is_win = true;
    ev.best_pattern = best;
    ev.patterns = {best};
    ev.gold_count = golds;
    return ev;
}

// Ids start at 136 and kinds at "1f": flowers(3) gives 136 to 138 with 1f, 2f and 3f.
TileList flowers(int n) {
    TileList out;
    for (int i = 0; i < n; ++i) out.push_back({136 + i, std::to_string(i + 1) + "f"});
    return out;
}

// Keeps the order of the line items, so a comparison also fails when the right items come in the
// wrong order.
QString items(const WinResult& r) {
    QStringList out;
    for (const auto& li : r.line_items)
        out << QString("%1=%2/%3").arg(QString::fromStdString(li.label)).arg(li.value).arg(QString::fromStdString(li.kind));
    return out.join(", ");
}

}  // namespace

class TestWinScoring : public QObject {
    Q_OBJECT
private slots:
    // The additive items are 1 + 3 + 2 + 2 + 1 = 9; doubled for the self-draw they make 18, and
    // the bonus of 60 comes on top undoubled: 78. Three opponents pay that, so seat 2 gets 234.
    void self_drawn_jin_que_with_everything() {
        const std::vector<Meld> melds{{"CONCEALED_KONG", {{0, "1m"}, {1, "1m"}, {2, "1m"}, {3, "1m"}}, {}, {}}};
        // The winning tile is already the last tile of the hand, and winning_hand must come back
        // equal to it, not with the tile added again.
        const TileList hand{{16, "5m"}, {17, "5m"}, {40, "2p"}};
        const WinResult r = FE::calculate_win_result(2, "ZIMO", std::nullopt, hand.back(), hand, melds, flowers(3), "5m",
                                                     evaluation("JIN_QUE", 2), 1, RulesConfig{});
        QCOMPARE(items(r), QString("底分=1/additive, 花牌 ×3=3/additive, 手持金牌 ×2=2/additive, 杠牌加分=2/additive, "
                                   "连庄 +1=1/additive, 自摸翻倍=2/multiplier, 金雀奖分=60/bonus"));
        QCOMPARE(r.additive_total, 9);
        QCOMPARE(r.pattern_bonus, 60);
        QCOMPARE(r.unit_per_opponent, 78);
        QCOMPARE(r.deltas, (std::array<int, 4>{-78, -78, 234, -78}));
        QVERIFY(!r.loser_seat.has_value());
        QCOMPARE(r.winning_hand, hand);
        QCOMPARE(r.winning_melds, melds);
        QCOMPARE(QString::fromStdString(r.pattern), QString("JIN_QUE"));
    }

    void payer_modes_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("loser_delta");
        QTest::newRow("shooter pays all") << "shooter_pays_all" << -6;
        QTest::newRow("shooter pays single") << "shooter_pays_single" << -2;
    }
    // Base 1 plus one flower is a unit of 2, with no multiplier on a discard win. Seat 3 pays 3 x
    // 2 = 6 when it covers all, or 2 when it pays only its own share; seats 0 and 2 stay at 0 in
    // both modes.
    void payer_modes() {
        QFETCH(QString, mode);
        QFETCH(int, loser_delta);
        RulesConfig rules;
        rules.discard_payer_mode = mode.toStdString();
        const WinResult r = FE::calculate_win_result(1, "RON", 3, {50, "4p"}, {}, {}, flowers(1), "5m",
                                                     evaluation("PING_HU", 0), 0, rules);
        QCOMPARE(items(r), QString("底分=1/additive, 花牌 ×1=1/additive"));
        QCOMPARE(r.unit_per_opponent, 2);
        QCOMPARE(r.deltas, (std::array<int, 4>{0, -loser_delta, 0, loser_delta}));
        QCOMPARE(r.loser_seat, std::optional<int>(3));
    }

    // Opening wins are paid like self-drawn ones; deltas always sum to zero.
    void other_cases_data() {
        QTest::addColumn<QString>("win_type");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("streak");
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("multiplier");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("last_item");
        // Here 1 x 2 + 60 = 62. The bonus being the last item shows that it is listed after the
        // multiplier.
        QTest::newRow("tianhu opening") << "OPENING" << "TIANHU" << 0 << 1 << 2 << 62 << "天胡奖分";
        QTest::newRow("qiangjin opening") << "OPENING" << "QIANGJIN" << 0 << 1 << 2 << 32 << "抢金奖分";
        // The unit is (1 + 3) x 1 = 4, and the streak is the last item, so a multiplier of 1 gets
        // no line of its own.
        QTest::newRow("streak 3, no multiplier") << "ZIMO" << "ZIMO" << 3 << 1 << 1 << 4 << "连庄 +3";
        QTest::newRow("ba xian gets no bonus") << "ZIMO" << "BA_XIAN" << 0 << 1 << 2 << 2 << "自摸翻倍";
        QTest::newRow("base 0 still listed") << "RON" << "PING_HU" << 0 << 0 << 2 << 0 << "底分";
    }
    void other_cases() {
        QFETCH(QString, win_type);
        QFETCH(QString, pattern);
        QFETCH(int, streak);
        QFETCH(int, base);
        QFETCH(int, multiplier);
        QFETCH(int, unit);
        QFETCH(QString, last_item);
        RulesConfig rules;
        rules.scoring.base = base;
        rules.scoring.zimo_multiplier = multiplier;
        const std::optional<int> loser = win_type == "RON" ? std::optional<int>(0) : std::nullopt;
        // The pointer from toLatin1() stays valid only until the end of this full expression,
        // which is long enough for the call.
        const WinResult r = FE::calculate_win_result(1, win_type.toStdString(), loser, {50, "4p"}, {}, {}, {}, "5m",
                                                     evaluation(pattern.toLatin1().constData(), 0), streak, rules);
        QCOMPARE(r.unit_per_opponent, unit);
        QCOMPARE(QString::fromStdString(r.line_items.back().label), last_item);
        QCOMPARE(QString::fromStdString(r.line_items.front().label), QString("底分"));
        QCOMPARE(std::accumulate(r.deltas.begin(), r.deltas.end(), 0), 0);
        if (win_type != "RON") QCOMPARE(r.deltas[1], 3 * unit);
    }
};

QTEST_APPLESS_MAIN(TestWinScoring)
#include "test_win_scoring.moc"
