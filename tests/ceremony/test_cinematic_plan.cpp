/*
 * Pins the calculations behind the cinematics to written-out numbers, with no scene built. Most
 * tests come in pairs: a slot ending in _data fills the rows, and Qt Test runs the slot of the
 * same name once for each. Hands are written as kinds separated by blanks, and two small helpers
 * turn them into tile lists and back. The demo hands are also fed into the fan's row layout, which
 * ties the order of their tiles to the golds that are raised. The class keeps no state, so the
 * tests do not depend on their order.
 */
#include <QtTest>

#include "cinematic_plan.h"
#include "cinematic_yakuman.h"
#include "dozidez_avezo.h"

namespace CP = CinematicPlan;
using DA = DozidezAvezo;

// The big-hand cinematics' numbers without a window: the timeline by form
// and speed, the demo hands, the suit pigments, the burst sizes and where
// the fan puts its tiles.
class TestCinematicPlan : public QObject {
    Q_OBJECT

    static TileList hand_of(const QString& kinds) {
        // Ids count from 1 in reading order, so "1m 2p" gives ids 1 and 2. Empty parts are
        // skipped, so an empty string gives an empty hand and not one tile without a kind.
        TileList out;
        int id = 1;
        for (const QString& k : kinds.split(QLatin1Char(' '), Qt::SkipEmptyParts)) out.push_back({id++, k.toStdString()});
        return out;
    }
    static QString kinds_of(const TileList& h) {
        QStringList out;
        for (const Tile& t : h) out << QString::fromStdString(t.kind);
        return out.join(QLatin1Char(' '));
    }

private slots:
    void the_timeline_by_form_and_speed_data() {
        QTest::addColumn<double>("m");
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<double>("fan");
        QTest::addColumn<double>("title");
        QTest::addColumn<double>("reveal");
        QTest::addColumn<double>("total");
        // In the full form each time is the standard one multiplied by m: at 0.65 the fan comes at
        // 0.816 x 0.65 = 0.5304 s and the end at 5.05 x 0.65 = 3.2825 s.
        QTest::newRow("full, standard") << 1.0 << false << 0.816 << 1.248 << 0.34 << 5.05;
        QTest::newRow("full, fast") << 0.65 << false << 0.5304 << 0.8112 << 0.221 << 3.2825;
        QTest::newRow("full, key_only") << 0.55 << false << 0.4488 << 0.6864 << 0.187 << 2.7775;
        // The reduced form has fixed times, so the three speeds expect the same row. The fan's -1
        // stands for no fan.
        for (double m : {1.0, 0.65, 0.55}) {
            QTest::addRow("reduced, m %g", m) << m << true << -1.0 << 0.15 << 0.35 << 2.2;
        }
    }
    void the_timeline_by_form_and_speed() {
        QFETCH(double, m);
        QFETCH(bool, reduced);
        QFETCH(double, fan);
        QFETCH(double, title);
        QFETCH(double, reveal);
        QFETCH(double, total);
        const CP::Timeline t = CP::timeline(m, reduced);
        QCOMPARE(t.full, !reduced);
        QVERIFY(qAbs(t.fan_delay - fan) < 1e-9);
        QVERIFY(qAbs(t.title_delay - title) < 1e-9);
        QVERIFY(qAbs(t.title_reveal - reveal) < 1e-9);
        QVERIFY(qAbs(t.total_sec - total) < 1e-9);
        // Runs opposite to the fan's delay: set in the reduced form, -1 in the full one, and not
        // scaled by m.
        QCOMPARE(t.showcase_delay, reduced ? 0.2 : -1.0);
    }

    void demo_hands_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("gold_in");
        QTest::addColumn<QString>("gold");
        QTest::addColumn<QString>("kinds");
        // The gold passed in and the gold returned are separate columns because most patterns
        // bring their own: sanjindao is given 3p and answers 5m. baxian keeps what it is given and
        // takes 5m only for an empty string.
        QTest::newRow("sanjindao") << "sanjindao" << "3p" << "5m"
                                   << "5m 5m 5m 1m 2m 3m 4p 5p 6p 7p 8p 9p 2s 3s 4s 8s 8s";
        QTest::newRow("jinlong") << "jinlong" << "3p" << "9p" << "9p 9p 9p 1m 2m 3m 4m 5m 6m 7m 8m 9m 3s 3s 3s 6p 6p";
        QTest::newRow("jinque brings its own gold") << "jinque" << "3p" << "1s"
                                                    << "1s 1s 2m 3m 4m 6m 7m 8m 2p 3p 4p 5s 6s 7s 8p 8p 8p";
        QTest::newRow("qingyise") << "qingyise" << "" << "5m" << "1m 1m 1m 2m 3m 4m 5m 5m 6m 7m 8m 4m 5m 6m 9m 9m 9m";
        QTest::newRow("baxian keeps the given gold") << "baxian" << "7s" << "7s" << "1f 2f 3f 4f 5f 6f 7f 8f";
        QTest::newRow("baxian, empty gold") << "baxian" << "" << "5m" << "1f 2f 3f 4f 5f 6f 7f 8f";
        // A key without a demo hand gives back the gold it was passed, with no tiles.
        QTest::newRow("another key") << "qiangjin" << "3p" << "3p" << "";
    }
    void demo_hands() {
        QFETCH(QString, key);
        QFETCH(QString, gold_in);
        QFETCH(QString, gold);
        QFETCH(QString, kinds);
        const CP::DemoHand d = CinematicYakuman::get_demo_hand_for_pattern(key, gold_in);
        QCOMPARE(d.goldKind, gold);
        QCOMPARE(kinds_of(d.hand), kinds);
        for (size_t i = 0; i < d.hand.size(); ++i) QCOMPARE(d.hand[i].id, int(i) + 1);
        // A new record each call: changing one leaves the next alone.
        CP::DemoHand first = CinematicYakuman::get_demo_hand_for_pattern(key, gold_in);
        // The row without a demo hand is empty, and front() on an empty list is undefined.
        if (!first.hand.empty()) first.hand.front().kind = "9z";
        QCOMPARE(kinds_of(CinematicYakuman::get_demo_hand_for_pattern(key, gold_in).hand), kinds);
    }

    void suit_pigments_data() {
        QTest::addColumn<QString>("hand");
        QTest::addColumn<QColor>("pigment");
        QTest::newRow("characters") << "1m 2p" << DA::CINNABAR_500;
        // With the row above, this shows that the first tile decides: the same two suits in the
        // other order give the other colour.
        QTest::newRow("dots") << "4p 1m" << DA::AZURE_500;
        QTest::newRow("bamboo") << "2s" << DA::JADE_500;
        QTest::newRow("flower") << "1f" << DA::JADE_500;
        QTest::newRow("empty") << "" << DA::JADE_500;
    }
    void suit_pigments() {
        QFETCH(QString, hand);
        QFETCH(QColor, pigment);
        QCOMPARE(CinematicYakuman::_suit_pigment_from_hand(hand_of(hand)), pigment);
    }

    void burst_sizes_data() {
        QTest::addColumn<double>("density");
        QTest::addColumn<int>("leaf");
        QTest::addColumn<int>("feathers");
        // At 1.0 and 0.5 the counts are in proportion. A quarter of 42 and of 36 would be 10.5 and
        // 9, yet both rows expect 12, the least a burst may have.
        QTest::newRow("0.25") << 0.25 << 12 << 12;
        QTest::newRow("0.5") << 0.5 << 21 << 18;
        QTest::newRow("1.0") << 1.0 << 42 << 36;
    }
    void burst_sizes() {
        QFETCH(double, density);
        QFETCH(int, leaf);
        QFETCH(int, feathers);
        QCOMPARE(CP::gold_leaf_count(density), leaf);
        QCOMPARE(CP::feather_count(density), feathers);
        // Every particle leaves within the first 12 % or 28 % of its life.
        QVERIFY(qAbs(CP::burst_window_sec(1.4, 0.88) - 0.168) < 1e-9);
        // The window is the life times one minus the second argument: 2.2 x 0.28 = 0.616 s.
        QVERIFY(qAbs(CP::burst_window_sec(2.2, 0.72) - 0.616) < 1e-9);
    }

    void the_fan_row() {
        // Twenty tiles: the first seventeen, centred, from u -1 to +1.
        TileList twenty;
        for (int i = 0; i < 20; ++i) twenty.push_back({i + 1, "2s"});
        const auto row = CP::row_layout(twenty, QStringLiteral("5m"), CP::FAN_MAX, CP::FAN_STEP);
        QCOMPARE(int(row.size()), 17);
        // Seventeen tiles have their middle at index 8, so the outer ones stand eight steps of
        // 0.595 away, at -4.76 and +4.76.
        QVERIFY(qAbs(row.front().x + 8 * 0.595) < 1e-9 && qAbs(row.back().x - 8 * 0.595) < 1e-9);
        QCOMPARE(row.front().u, -1.0);
        QCOMPARE(row.back().u, 1.0);
        QCOMPARE(row[8].u, 0.0);
        // One tile stands in the middle, turned like a leftmost one; a tile
        // without a kind shows as 1m; an empty gold kind makes no gold.
        const auto one = CP::row_layout(TileList{{1, ""}}, QString(), CP::FAN_MAX, CP::FAN_STEP);
        QCOMPARE(int(one.size()), 1);
        QCOMPARE(one[0].x, 0.0);
        QCOMPARE(one[0].u, -1.0);
        QCOMPARE(one[0].kind, QStringLiteral("1m"));
        QVERIFY(!one[0].gold);
    }

    void raised_golds_of_the_demo_hands_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QList<int>>("golds");  // positions from 1
        QTest::newRow("sanjindao: the three leftmost") << "sanjindao" << QList<int>{1, 2, 3};
        // The demo hand has 5m at exactly these places: two in the middle run and one near the
        // end.
        QTest::newRow("qingyise: 7th, 8th, 13th") << "qingyise" << QList<int>{7, 8, 13};
        QTest::newRow("jinque: the pair first") << "jinque" << QList<int>{1, 2};
    }
    void raised_golds_of_the_demo_hands() {
        QFETCH(QString, key);
        QFETCH(QList<int>, golds);
        const CP::DemoHand d = CP::demo_hand(key);
        const auto row = CP::row_layout(d.hand, d.goldKind, CP::FAN_MAX, CP::FAN_STEP);
        QList<int> got;
        for (size_t i = 0; i < row.size(); ++i)
            if (row[i].gold) got << int(i) + 1;
        QCOMPARE(got, golds);
    }

    void letterbox_bars() {
        // 8 % of the height, kept between 44 and 68 px: 720 gives 57.6, 400 would give 32 and is
        // raised to 44, 1440 would give 115.2 and is cut to 68.
        QCOMPARE(CP::letterbox_px(720), 57.6);
        QCOMPARE(CP::letterbox_px(400), 44.0);
        QCOMPARE(CP::letterbox_px(1440), 68.0);
    }

    void each_theme_stages_once() {
        for (const char* k : {"sanjindao", "jinlong", "jinque", "qingyise", "baxian"}) {
            const CP::ThemeStaging* s = CP::staging_of(QString::fromLatin1(k));
            // An unknown key gives a null pointer; this check leaves the test before the next line
            // would read through one.
            QVERIFY(s);
            QCOMPARE(s->key, QString::fromLatin1(k));
        }
        QVERIFY(!CP::staging_of(QStringLiteral("qiangjin")));
        // A key without staging takes the gold title colours.
        QCOMPARE(CP::title_colours_of(QStringLiteral("qiangjin")).flame_core,
                 CP::title_colours_of(QStringLiteral("jinlong")).flame_core);
    }
};

QTEST_MAIN(TestCinematicPlan)
#include "test_cinematic_plan.moc"
