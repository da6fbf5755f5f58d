/*
 * Pins down the static tile tables of FuzhouEvaluator: atlas positions, Chinese names, sort keys,
 * the full tile set and hand ordering. Qt Test runs atlas_index once for each row that
 * atlas_index_data supplies, while the other slots build their own input. Expected values are
 * literals, so renumbering kinds or ids breaks several slots at once.
 */
#include <QtTest>
#include <set>

#include "fuzhou_evaluator.h"

using FE = FuzhouEvaluator;

class TestTileTables : public QObject {
    Q_OBJECT
private slots:
    void atlas_index_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("index");
        QTest::newRow("1m") << "1m" << 0;
        QTest::newRow("9s") << "9s" << 26;
        QTest::newRow("1z") << "1z" << 27;
        QTest::newRow("7z") << "7z" << 33;
        QTest::newRow("1f") << "1f" << 34;
        QTest::newRow("8f") << "8f" << 41;
        // Empty and unrecognised kinds fall back to 0, which is also the index of 1m, so a caller
        // can't detect a bad kind from the result.
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("8z unknown") << "8z" << 0;
        QTest::newRow("0m unknown") << "0m" << 0;
    }
    void atlas_index() {
        QFETCH(QString, kind);
        QFETCH(int, index);
        QCOMPARE(FE::kind_to_atlas_index(kind.toStdString()), index);
    }

    void names_and_small_helpers() {
        QCOMPARE(QString::fromStdString(FE::kind_to_zh("5z")), QString("红中"));
        QCOMPARE(QString::fromStdString(FE::kind_to_zh("9p")), QString("九筒"));
        QCOMPARE(QString::fromStdString(FE::kind_to_zh("8f")), QString("菊"));
        QCOMPARE(QString::fromStdString(FE::kind_to_zh("xx")), QString("xx"));
        // 1z counts as a flower even though its suit letter is z, not f.
        QVERIFY(FE::is_flower_kind("1z") && FE::is_flower_kind("8f"));
        QVERIFY(!FE::is_flower_kind("1m") && !FE::is_flower_kind(""));
        QCOMPARE(FE::suit_index_of("3m"), 0);
        QCOMPARE(FE::suit_index_of("3p"), 1);
        QCOMPARE(FE::suit_index_of("3s"), 2);
        QCOMPARE(FE::suit_index_of("3z"), -1);
        QCOMPARE(FE::rank_index_of("9p"), 8);
        QCOMPARE(FE::rank_index_of("9"), 0);
        QCOMPARE(FE::rank_index_of("0m"), 0);
        QCOMPARE(FE::rank_index_of("xm"), 0);
        // Being the gold kind lowers the key by 100: 9s has index 26, so 26 - 100 = -74, below
        // even 1m.
        QCOMPARE(FE::sort_key("9s", "9s"), -74);
        QVERIFY(FE::sort_key("9s", "9s") < FE::sort_key("1m", "9s"));
        QCOMPARE(FE::sort_key("9s"), 26);
        QCOMPARE(FE::pattern_priority("JIN_LONG"), 8);
        QCOMPARE(FE::pattern_priority("BA_XIAN"), 0);
    }

    void full_set_ids_and_counts() {
        const TileList all = FE::build_full_tile_set();
        // 34 kinds with four copies make 136, plus 8 single flowers gives 144 tiles of 42 kinds.
        QCOMPARE(int(all.size()), 144);
        std::set<int> ids;
        std::map<std::string, int> per_kind;
        for (const Tile& t : all) {
            ids.insert(t.id);
            per_kind[t.kind]++;
        }
        QCOMPARE(int(ids.size()), 144);
        QCOMPARE(*ids.begin(), 0);
        QCOMPARE(*ids.rbegin(), 143);
        QCOMPARE(QString::fromStdString(all.front().kind), QString("1m"));
        QCOMPARE(QString::fromStdString(all.back().kind), QString("8f"));
        // Suited tiles fill positions 0 to 107 (27 kinds times 4), so 1z starts at 108.
        QCOMPARE(QString::fromStdString(all[107].kind), QString("9s"));
        QCOMPARE(QString::fromStdString(all[108].kind), QString("1z"));
        QCOMPARE(per_kind.size(), size_t(42));
        QCOMPARE(per_kind["7z"], 4);
        QCOMPARE(per_kind["3f"], 1);
    }

    void hand_order_puts_gold_first_then_ids() {
        TileList hand = {{40, "2p"}, {0, "1m"}, {17, "5m"}, {3, "1m"}, {16, "5m"}, {1, "1m"}};
        FE::sort_hand(hand, "5m");
        QList<int> ids;
        for (const Tile& t : hand) ids << t.id;
        // Both 5m tiles lead as gold, then 1m before 2p; equal kinds are ordered by ascending id,
        // whatever their input order.
        QCOMPARE(ids, (QList<int>{16, 17, 0, 1, 3, 40}));
    }
};

QTEST_APPLESS_MAIN(TestTileTables)
#include "test_tile_tables.moc"
