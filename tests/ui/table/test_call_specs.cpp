// The call prompt's seals as a pure function of the view: a table of offers
// and the glyphs, hotkeys, actions and preview tiles they give, the hotkey
// that wins, and the pills on desktops and phones.
#include <QtTest>

#include "call_specs.h"

namespace {

// Ids count up from first_id in reading order, so "7m 7m 5p" gives 0, 1 and 2. Doubled spaces are
// skipped and use up no id.
TileList tiles(const QString& kinds, int first_id = 0) {
    TileList out;
    int id = first_id;
    for (const QString& k : kinds.split(' ', Qt::SkipEmptyParts)) out.push_back(Tile{id++, k.toStdString()});
    return out;
}

// `ids` are the two tiles from the hand; `seq` is the whole run of three kinds, the claimed
// discard's included.
ChiOption chow(std::vector<int> ids, std::vector<TileKind> seq) {
    ChiOption o;
    o.pair_tile_ids = std::move(ids);
    o.sequence_kinds = std::move(seq);
    return o;
}

// Prints just the fields that are set, so a field filled by mistake shows up as a text difference.
// A negative tile_id counts as unset; the discard id is an optional, so 0 would still print.
QString describe(const GameAction& a) {
    QString s = QString::fromStdString(a.type);
    if (a.tile_id >= 0) s += QStringLiteral(" tile=%1").arg(a.tile_id);
    if (!a.kind.empty()) s += QStringLiteral(" kind=%1").arg(QString::fromStdString(a.kind));
    if (a.discard_tile_id) s += QStringLiteral(" discard=%1").arg(*a.discard_tile_id);
    if (!a.pair_tile_ids.empty()) {
        QStringList ids;
        for (int i : a.pair_tile_ids) ids << QString::number(i);
        s += QStringLiteral(" pair=%1").arg(ids.join(','));
    }
    return s;
}

// glyph|hotkey|action|preview ids|river
QString describe(const CallSpec& c) {
    QStringList ids;
    for (int i : c.preview_ids) ids << QString::number(i);
    // The last two placeholders touch: the sub label brings its own bar, so a seal without one
    // prints five fields and one with it six.
    return QStringLiteral("%1|%2|%3|%4|%5%6")
        .arg(c.glyph, c.hotkey, describe(c.action), ids.join(','), c.uses_river ? "river" : "-",
             c.sub_label.isEmpty() ? QString() : QStringLiteral("|") + c.sub_label);
}

}  // namespace

// Needed to carry the actions through the test table's columns and QFETCH.
Q_DECLARE_METATYPE(AvailableActions)

class TestCallSpecs : public QObject {
    Q_OBJECT

private slots:
    // Tile ids in the rows refer to the hand dealt in specs(): 0-2 are 7m, 3, 4 and 15 are 5p, 5
    // is 3p, 6 is 4p, 9-11 and 14 are 4s, 12 and 13 are 9s, 16 is 6p and 17 is 7p.
    void specs_data() {
        QTest::addColumn<AvailableActions>("actions");
        QTest::addColumn<QStringList>("expected");
        AvailableActions discard_only;
        discard_only.can_discard = true;
        discard_only.discardable_tile_ids = {0, 1, 2};
        QTest::newRow("a discard-only turn: no seal") << discard_only << QStringList{};

        // The three 7m, ids 0 to 2, are the gold and become the preview. The discard option
        // carried over from the row above still adds no seal.
        AvailableActions gold3 = discard_only;
        gold3.can_san_jin_dao = gold3.can_zimo = true;
        QTest::newRow("three golds before the self-draw")
            << gold3 << QStringList{"三金|H|SAN_JIN_DAO|0,1,2|-", "自摸|H|ZIMO||-"};

        AvailableActions opening;
        opening.can_tianhu = opening.can_pass = true;
        opening.can_qiangjin = true;
        // Of several possible discards the action carries the first, 7, and the preview stays
        // empty.
        opening.qiangjin_discard_tile_ids = {7, 8};
        QTest::newRow("opening: heavenly win, rob the gold with its discard, pass")
            << opening << QStringList{"天胡|H|TIANHU||-", "抢金|H|QIANGJIN discard=7||-", "过|Space|PASS||-"};
        AvailableActions rob = opening;
        rob.can_tianhu = false;
        rob.qiangjin_discard_tile_ids.clear();
        QTest::newRow("robbing without a discard id sends none") << rob
                                                                << QStringList{"抢金|H|QIANGJIN||-", "过|Space|PASS||-"};

        AvailableActions kongs = discard_only;
        // The fourth 4s sits apart at id 14, so the preview 9,10,11,14 needs a search of the whole
        // hand and not just of neighbours. 6p gets no seal, and neither does the second added
        // kong, 13.
        kongs.concealed_kong_kinds = {"4s", "6p"};
        kongs.added_kong_tile_ids = {12, 13};
        QTest::newRow("two concealed kinds: one seal of the first; one added kong")
            << kongs << QStringList{"暗杠|K|CONCEALED_KONG kind=4s|9,10,11,14|-", "补杠|K|ADDED_KONG tile=12|12|-"};

        AvailableActions react;
        // Pung and kong draw on the same 5p tiles: the pung previews two, 3 and 4, and the kong
        // adds 15. The win marks the river but previews nothing from the hand.
        react.can_ron = react.can_exposed_kong = react.can_peng = react.can_pass = true;
        react.chi_options = {chow({5, 6}, {"3p", "4p", "5p"})};
        QTest::newRow("a discard offers everything: win, kong, pung, one chow, pass")
            << react
            << QStringList{"胡|H|RON||river", "杠|K|EXPOSED_KONG|3,4,15|river", "碰|P|PENG|3,4|river",
                           "吃|C|CHI pair=5,6|5,6|river", "过|Space|PASS||-"};

        AvailableActions chows;
        chows.can_pass = true;
        // With more than one chow the seal has an empty action, since no option is chosen yet. It
        // previews the first option's tiles, 5 and 6, and its label counts three. A single chow,
        // as in the row above, carries its pair directly.
        chows.chi_options = {chow({5, 6}, {"3p", "4p", "5p"}), chow({6, 16}, {"4p", "5p", "6p"}),
                             chow({16, 17}, {"5p", "6p", "7p"})};
        QTest::newRow("several chows: one tray seal with its count")
            << chows << QStringList{"吃|C||5,6|river|3选", "过|Space|PASS||-"};
    }
    void specs() {
        QFETCH(AvailableActions, actions);
        QFETCH(QStringList, expected);
        PlayerView v;
        v.gold_kind = "7m";
        // ids: 0-2 gold, 3-4 5p, 5-6 4p/3p... in the view's own order
        v.hand = tiles("7m 7m 7m 5p 5p 3p 4p 1m 2m 4s 4s 4s 9s 9s 4s 5p 6p 7p");
        // Set for each row, even those about the player's own turn. Such rows expect "-" in the
        // last field, so the river mark must follow from the kind of call and not from a discard
        // lying there.
        v.last_discard = LastDiscard{2, Tile{90, "5p"}};
        v.available_actions = actions;
        QStringList got;
        for (const CallSpec& c : CallSpecs::build_call_specs(v)) got << describe(c);
        QCOMPARE(got, expected);
    }

    void without_a_discard_or_hand_the_seals_still_show() {
        // Hand and last discard stay empty: the pung seal is still built, with no preview tiles,
        // and river_kind gives an empty string.
        PlayerView v;
        v.available_actions.can_peng = v.available_actions.can_pass = true;
        const auto specs = CallSpecs::build_call_specs(v);
        QCOMPARE(specs.size(), std::size_t(2));
        QVERIFY(specs[0].preview_ids.empty());
        QCOMPARE(CallSpecs::river_kind(v), QString());
    }

    void the_first_seal_with_the_key_takes_it_data() {
        QTest::addColumn<QStringList>("glyphs");  // offered, in seal order
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("taken");
        // Also the order the seals must come in, since the test compares the built glyphs with
        // this list. The first five all answer to H, the next three to K.
        const QStringList all{"天胡", "三金", "自摸", "胡", "抢金", "杠", "暗杠", "补杠", "碰", "吃", "过"};
        QTest::newRow("H: heavenly win first") << all << int(Qt::Key_H) << "天胡";
        QTest::newRow("H: three golds ahead of the self-draw") << QStringList{"三金", "自摸"} << int(Qt::Key_H) << "三金";
        QTest::newRow("K: exposed kong first") << all << int(Qt::Key_K) << "杠";
        QTest::newRow("K: else concealed") << QStringList{"暗杠", "补杠"} << int(Qt::Key_K) << "暗杠";
        QTest::newRow("K: else added") << QStringList{"补杠", "碰"} << int(Qt::Key_K) << "补杠";
        QTest::newRow("Space passes") << all << int(Qt::Key_Space) << "过";
        QTest::newRow("other keys do nothing") << all << int(Qt::Key_X) << "";
    }
    void the_first_seal_with_the_key_takes_it() {
        QFETCH(QStringList, glyphs);
        QFETCH(int, key);
        QFETCH(QString, taken);
        AvailableActions a;
        // Whole strings are compared, so "杠" does not also switch on "暗杠" or "补杠". The order of
        // these lines has no effect on the seals' order, which build_call_specs decides.
        for (const QString& g : glyphs) {
            if (g == "天胡") a.can_tianhu = true;
            if (g == "三金") a.can_san_jin_dao = true;
            if (g == "自摸") a.can_zimo = true;
            if (g == "胡") a.can_ron = true;
            if (g == "抢金") a.can_qiangjin = true;
            if (g == "杠") a.can_exposed_kong = true;
            if (g == "暗杠") a.concealed_kong_kinds = {"4s"};
            if (g == "补杠") a.added_kong_tile_ids = {3};
            if (g == "碰") a.can_peng = true;
            if (g == "吃") a.chi_options = {chow({1, 2}, {"1p", "2p", "3p"})};
            if (g == "过") a.can_pass = true;
        }
        PlayerView v;
        v.available_actions = a;
        const auto specs = CallSpecs::build_call_specs(v);
        QStringList order;
        for (const CallSpec& s : specs) order << s.glyph;
        QCOMPARE(order, glyphs);
        // A negative index means no seal has the key, as with X, and is compared as an empty
        // glyph.
        const int i = CallSpecs::spec_for_hotkey(specs, CallSpecs::hotkey_of(key));
        QCOMPARE(i < 0 ? QString() : specs[std::size_t(i)].glyph, taken);
    }

    void pills_on_desktops_and_phones() {
        CallSpec pung;
        pung.hotkey = "P";
        CallSpec tray;
        tray.hotkey = "C";
        tray.sub_label = "2选";
        // A plain seal shows its hotkey on a desktop and nothing on a phone. The chow tray keeps
        // its count on a phone, where it still tells the player there is a choice.
        QCOMPARE(CallSpecs::pill_text(pung, true), QStringLiteral("P"));
        QCOMPARE(CallSpecs::pill_text(pung, false), QString());
        QCOMPARE(CallSpecs::pill_text(tray, false), QStringLiteral("2选"));
        QVERIFY(CallSpecs::is_desktop_os("debian", "linux"));
        QVERIFY(CallSpecs::is_desktop_os("windows", "winnt"));
        QVERIFY(CallSpecs::is_desktop_os("macos", "darwin"));
        // The kernel name alone can't decide: Android reports "linux" like Debian, and iOS
        // "darwin" like macOS. The product name has to be looked at too.
        QVERIFY(!CallSpecs::is_desktop_os("android", "linux"));
        QVERIFY(!CallSpecs::is_desktop_os("ios", "darwin"));
    }
};

// The specs are computed without a window, so a core application is enough and the test needs no
// display.
QTEST_GUILESS_MAIN(TestCallSpecs)
#include "test_call_specs.moc"
