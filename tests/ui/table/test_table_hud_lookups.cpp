// The heads-up display's lookups as plain functions: ceremony anchors,
// avoid rectangles, seat characters and names, portrait status and winds.
#include <QJsonArray>
#include <QtTest>

#include "table_hud_lookups.h"

namespace L = TableHudLookups;

namespace {

// Only the seats array varies between the tests; the code is the same fixed "ABCD" in every room
// built here.
QJsonObject room_with(const QJsonArray& seats) { return QJsonObject{{"code", "ABCD"}, {"seats", seats}}; }

// An empty name or character leaves its key out altogether, so the rows for unnamed seats and
// seats without an id exercise an absent key, not an empty string.
QJsonObject seat(int n, const QString& name, const QString& ch) {
    QJsonObject s{{"seat", n}, {"kind", "human"}};
    if (!name.isEmpty()) s.insert("displayName", name);
    if (!ch.isEmpty()) s.insert("characterId", ch);
    return s;
}

}  // namespace

// Qt Test runs each private slot as a test and calls a slot ending in _data first to fill the rows
// for its namesake. There is no setup or shared state: the functions under test get everything as
// arguments, so rows can be added or reordered freely.
class TestTableHudLookups : public QObject {
    Q_OBJECT
private slots:
    // The expected points are fixed fractions of the screen: (0.5, 0.72) for rel 0, (0.76, 0.44)
    // for 1, (0.5, 0.22) for 2 and (0.24, 0.44) for 3. At 1280x720, rel 1 gives 0.76 * 1280 =
    // 972.8 and 0.44 * 720 = 316.8.
    void anchors_data() {
        QTest::addColumn<int>("rel");
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<QPointF>("expected");
        QTest::newRow("viewer 1280") << 0 << QSizeF(1280, 720) << QPointF(640, 518.4);
        QTest::newRow("right 1280") << 1 << QSizeF(1280, 720) << QPointF(972.8, 316.8);
        QTest::newRow("far 1280") << 2 << QSizeF(1280, 720) << QPointF(640, 158.4);
        QTest::newRow("left 1280") << 3 << QSizeF(1280, 720) << QPointF(307.2, 316.8);
        // A rel outside 0 to 3 takes the nearest end and does not wrap: 9 gives the point of rel
        // 3, where 9 mod 4 would give that of rel 1.
        QTest::newRow("clamped high") << 9 << QSizeF(1280, 720) << QPointF(307.2, 316.8);
        QTest::newRow("clamped low") << -2 << QSizeF(1000, 500) << QPointF(500, 360);
        // A degenerate width discards the whole size, height included: y is 0.44 * 720 = 316.8,
        // not 0.44 * 400 = 176.
        QTest::newRow("width 5 is 1280x720") << 1 << QSizeF(5, 400) << QPointF(972.8, 316.8);
        QTest::newRow("phone") << 2 << QSizeF(2400, 1080) << QPointF(1200, 237.6);
    }
    void anchors() {
        QFETCH(int, rel);
        QFETCH(QSizeF, screen);
        QFETCH(QPointF, expected);
        const QPointF got = L::ceremony_anchor(rel, screen);
        // The anchors are products of fractions, so they are compared within a small absolute
        // tolerance, and a failure prints the point actually returned.
        QVERIFY2(qAbs(got.x() - expected.x()) < 1e-6 && qAbs(got.y() - expected.y()) < 1e-6,
                 qPrintable(QStringLiteral("%1,%2").arg(got.x()).arg(got.y())));
    }

    // The left edge on screens of several heights (safe-area heights, the
    // HUD's own figures: plates 78 high at y 112, no higher than 74 under the
    // round bar, the player's plate above the rack): the upper plate rises to
    // keep the rail at 44.5 %, the rail moves only where that is not enough;
    // nothing overlaps, or fits says so.
    void left_edge_data() {
        QTest::addColumn<double>("screen_h");
        QTest::addColumn<double>("rail_h");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<double>("upper_y");
        QTest::addColumn<double>("rail_y");
        // The usable height is 720 - 12 = 708, and the rail is centred at 44.5 % of it: 315.06 -
        // 236 / 2 = 197.06. The upper plate ends at 112 + 78 = 190, which leaves the gap of 6, so
        // nothing moves.
        QTest::newRow("720, four toggles: as placed") << 720.0 << 236.0 << true << 112.0 << 708 * 0.445 - 118;
        QTest::newRow("1080, four toggles: as placed") << 1080.0 << 236.0 << true << 112.0 << 1068 * 0.445 - 118;
        // The centred rail starts at 261.66 - 90 = 171.66. The plate must start 78 + 6 = 84 above
        // that, at 87.66, which is still below its limit of 74, so the rail can stay.
        QTest::newRow("600, three toggles: plate risen, rail in place")
            << 600.0 << 180.0 << true << 588 * 0.445 - 90 - 84 << 588 * 0.445 - 90;
        // Centring would put the rail at 152.66 and the plate at 68.66, past its limit. The plate
        // stops at 74 and the rail moves to 74 + 78 + 6 = 158.
        QTest::newRow("600, four toggles closed up: plate risen, rail nudged down")
            << 600.0 << 218.0 << true << 74.0 << 158.0;
        // When nothing fits, the unadjusted positions come back: the plate at 112 and the rail at
        // 143.66, even though they overlap.
        QTest::newRow("600, four toggles apart: no room") << 600.0 << 236.0 << false << 112.0 << 588 * 0.445 - 118;
    }
    void left_edge() {
        QFETCH(double, screen_h);
        QFETCH(double, rail_h);
        QFETCH(bool, fits);
        QFETCH(double, upper_y);
        QFETCH(double, rail_y);
        const double H = screen_h - 12, plate_h = 78;
        // The player's plate is placed from the bottom up, and its top is the lower bound for the
        // rail.
        const double near_y = H - plate_h - L::rack_reserve(screen_h);
        const L::LeftEdge e = L::left_edge(H, 112, 74, plate_h, near_y, rail_h);
        QCOMPARE(e.fits, fits);
        QCOMPARE(e.upper_plate_y, upper_y);
        QCOMPARE(e.rail_y, rail_y);
        // the player's plate ends above the rack, which takes the bottom 18.75 %
        QVERIFY(near_y + plate_h + 6 < screen_h * 0.8125);
        // The spacing checks below hold only for a layout that fits; the positions returned
        // otherwise may overlap.
        if (!fits) return;
        QVERIFY(e.upper_plate_y >= 74);
        // The 1e-9 slack absorbs rounding where the plate and rail sit exactly one gap apart, as
        // when the plate has risen.
        QVERIFY(e.rail_y >= e.upper_plate_y + plate_h + L::LEFT_EDGE_GAP - 1e-9);
        QVERIFY(e.rail_y + rail_h <= near_y - L::LEFT_EDGE_GAP + 1e-9);
    }

    void avoid_rects_in_order() {
        L::AvoidInputs in;
        in.portraits = {QRectF(0, 500, 142, 78), QRectF(1100, 120, 142, 78)};
        in.round_bar = QRectF(10, 6, 300, 68);
        in.compass = QRectF(560, 260, 160, 160);
        const QList<QRectF> plain = L::avoid_rects(in);
        // Portraits and the round bar grow by 6 on every side, so (0, 500, 142, 78) becomes (-6,
        // 494, 154, 90). The compass is passed through ungrown and comes last.
        QCOMPARE(plain, (QList<QRectF>{QRectF(-6, 494, 154, 90), QRectF(1094, 114, 154, 90), QRectF(4, 0, 312, 80),
                                      QRectF(560, 260, 160, 160)}));
        // With the coach showing: its tab and panel come after the portraits.
        in.coach_tab = QRectF(1000, 600, 180, 48);
        in.coach_panel = QRectF(930, 300, 250, 280);
        const QList<QRectF> coached = L::avoid_rects(in);
        QCOMPARE(coached.size(), 6);
        QCOMPARE(coached.at(2), QRectF(994, 594, 192, 60));
        QCOMPARE(coached.at(3), QRectF(924, 294, 262, 292));
        QCOMPARE(coached.at(4), QRectF(4, 0, 312, 80));
        // A compass of 10 px or less on a side is not known yet.
        in.compass = QRectF(0, 0, 10, 300);
        // One short side is enough to drop the compass: it is 300 high here but only 10 wide, so
        // five of the six rectangles remain.
        QCOMPARE(L::avoid_rects(in).size(), 5);
        in.compass = QRectF();
        QCOMPARE(L::avoid_rects(in).size(), 5);
    }

    void characters_data() {
        QTest::addColumn<int>("rel");
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("my_seat");
        QTest::addColumn<QJsonObject>("room");
        QTest::addColumn<QString>("expected");
        const QJsonObject room = room_with({seat(0, "甲", "luming"), seat(1, "乙", "linqing"), seat(2, "丙", ""),
                                            seat(3, "丁", "shenwan")});
        // Solo: the player's own choice at rel 0, the defaults elsewhere, also
        // the player's character (chenbo) at the far seat.
        QTest::newRow("solo me") << 0 << false << 0 << QJsonObject() << "chenbo";
        QTest::newRow("solo right") << 1 << false << 0 << QJsonObject() << "shenwan";
        QTest::newRow("solo far keeps its default") << 2 << false << 0 << QJsonObject() << "chenbo";
        // Seat 3 of this room holds shenwan, so getting luming, the default at rel 3, shows the
        // room is not read in solo play.
        QTest::newRow("solo ignores a room") << 3 << false << 0 << room << "luming";
        // Online: the room seat (my seat + rel) mod 4.
        QTest::newRow("online me") << 0 << true << 2 << room << "chenbo";
        QTest::newRow("online right of seat 2") << 1 << true << 2 << room << "shenwan";
        // (2 + 2) mod 4 is seat 0, whose luming replaces the far default chenbo.
        QTest::newRow("online far of seat 2") << 2 << true << 2 << room << "luming";
        QTest::newRow("online left of seat 2") << 3 << true << 2 << room << "linqing";
        // (1 + 1) mod 4 is seat 2, which is in the room without a character, so the default for
        // rel 1 applies. A seat missing from the room and an empty room fall back the same way in
        // the next two rows.
        QTest::newRow("online seat without id") << 1 << true << 1 << room << "shenwan";
        QTest::newRow("online missing seat") << 2 << true << 0 << room_with({seat(0, "甲", "luming")}) << "chenbo";
        QTest::newRow("online no room") << 3 << true << 0 << QJsonObject() << "luming";
    }
    void characters() {
        QFETCH(int, rel);
        QFETCH(bool, online);
        QFETCH(int, my_seat);
        QFETCH(QJsonObject, room);
        QFETCH(QString, expected);
        QCOMPARE(L::seat_char_id(rel, online, my_seat, room, QStringLiteral("chenbo")), expected);
    }

    // Names are looked up by absolute seat, not by position relative to the player as the
    // characters are.
    void names_data() {
        QTest::addColumn<int>("seat");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QJsonObject>("room");
        QTest::addColumn<QString>("expected");
        const QJsonObject room = room_with({seat(0, "甲", "luming"), seat(2, "", "linqing")});
        QTest::newRow("solo me: my character") << 0 << false << QJsonObject() << "陈伯";
        QTest::newRow("solo seat 1") << 1 << false << QJsonObject() << "沈婉";
        QTest::newRow("online named") << 0 << true << room << "甲";
        // The fallback number counts from one, so seat 2 reads 玩家3. It serves both a seat without
        // a name and a seat absent from the room.
        QTest::newRow("online unnamed") << 2 << true << room << "玩家3";
        QTest::newRow("online missing seat") << 3 << true << room << "玩家4";
        // With no room at all, the name of the seat's default character is used, as in solo play,
        // and not a numbered 玩家.
        QTest::newRow("online without room") << 1 << true << QJsonObject() << "沈婉";
    }
    void names() {
        QFETCH(int, seat);
        QFETCH(bool, online);
        QFETCH(QJsonObject, room);
        QFETCH(QString, expected);
        QCOMPARE(L::seat_display_name(seat, online, room, QStringLiteral("chenbo")), expected);
    }

    void portrait_status_table() {
        struct Case {
            bool connected, tenpai, forced;
            L::PortraitStatus expected;
        };
        // A connected seat with neither flag gives a default-constructed status. The flag beside
        // the text is true for 离线 and false for 听牌.
        const Case cases[] = {
            {true, false, false, {}},
            {false, false, false, {QStringLiteral("离线"), true}},
            {false, true, true, {QStringLiteral("离线"), true}},  // offline wins
            {true, true, false, {QStringLiteral("听牌"), false}},
            {true, false, true, {QStringLiteral("听牌"), false}},  // the preview forces it
        };
        for (const Case& c : cases) QCOMPARE(L::portrait_status(c.connected, c.tenpai, c.forced), c.expected);
    }

    void winds_and_block() {
        // The second argument is the seat that holds 东, and the winds follow by (seat - second +
        // 4) mod 4. For seat 0 and 2 that is 2, hence 西; the wrap past seat 3 is what the last two
        // checks cover.
        QCOMPARE(L::seat_wind(2, 2), QStringLiteral("东"));
        QCOMPARE(L::seat_wind(3, 2), QStringLiteral("南"));
        QCOMPARE(L::seat_wind(0, 2), QStringLiteral("西"));
        QCOMPARE(L::seat_wind(1, 2), QStringLiteral("北"));
        QVERIFY(!L::hand_input_blocked(false, false));
        QVERIFY(L::hand_input_blocked(true, false) && L::hand_input_blocked(false, true) && L::hand_input_blocked(true, true));
    }
};

QTEST_MAIN(TestTableHudLookups)
#include "test_table_hud_lookups.moc"
