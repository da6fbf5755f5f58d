// The content catalogs: every lookup's default entry for an unknown id, the
// legacy tablecloth ids, the hall search order and the records the screens
// read most.
#include "app_config.h"

#include <QtTest>

// The slots share no state and call the AppConfig lookups and tables directly, so their order does
// not matter. The lookup test is data-driven: the slot ending in _data builds rows, and Qt Test
// runs the slot of the same name once per row. The other slots compare literal catalog values, so
// an edit to one of those entries needs the same edit here.
class TestAppConfigCatalogs : public QObject {
    Q_OBJECT

private slots:
    void unknown_ids_give_the_default_entry_data() {
        QTest::addColumn<QString>("catalog");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("want_id");
        QTest::newRow("character empty") << "character" << "" << "linqing";
        // Ids are case-sensitive: "LUMING" misses and gives linqing, while "luming" in the next
        // row finds its own record.
        QTest::newRow("character unknown") << "character" << "LUMING" << "linqing";
        QTest::newRow("character known") << "character" << "luming" << "luming";
        QTest::newRow("tile back alias is not resolved") << "tile_back" << "jade" << "classic_indigo";
        QTest::newRow("tile back known") << "tile_back" << "obsidian_dragon" << "obsidian_dragon";
        QTest::newRow("game card hall") << "game" << "douniu" << "douniu";
        // A game that is still to come has its own record, so the lookup must return it and not
        // fall back to fuzhou_mahjong.
        QTest::newRow("game coming soon") << "game" << "sichuan_mahjong" << "sichuan_mahjong";
        QTest::newRow("game unknown") << "game" << "mahjong" << "fuzhou_mahjong";
        QTest::newRow("preset unlimited") << "preset" << "unlimited" << "unlimited";
        QTest::newRow("preset unknown") << "preset" << "rapid" << "standard";
        QTest::newRow("tablecloth unknown") << "tablecloth" << "velvet" << "classic_indigo";
        // These three old ids lead to records with other ids. Without that mapping they would
        // count as unknown and give classic_indigo, as "velvet" does in the row above.
        QTest::newRow("tablecloth jade_emerald") << "tablecloth" << "jade_emerald" << "jasmine_celadon";
        QTest::newRow("tablecloth minjiang_ink") << "tablecloth" << "minjiang_ink" << "obsidian_dragon";
        QTest::newRow("tablecloth jasmine_moon") << "tablecloth" << "jasmine_moon" << "rosewood_tea";
    }
    void unknown_ids_give_the_default_entry() {
        QFETCH(QString, catalog);
        QFETCH(QString, id);
        QFETCH(QString, want_id);
        QString got;
        // The final else takes the tablecloth rows, and with them any catalog name that matches no
        // earlier branch, so a new catalog needs its own branch here.
        if (catalog == "character") got = AppConfig::get_character(id).id;
        else if (catalog == "tile_back") got = AppConfig::get_tile_back(id).id;
        else if (catalog == "game") got = AppConfig::get_game_meta(id).id;
        else if (catalog == "preset") got = AppConfig::get_timer_preset(id).id;
        else got = AppConfig::get_tablecloth(id).id;
        QCOMPARE(got, want_id);
    }

    void records_screens_read() {
        QCOMPARE(AppConfig::get_character("").name, QStringLiteral("林清"));
        QCOMPARE(AppConfig::get_character("shenwan").avatar, QStringLiteral("assets/art/avatars/shenwan.webp"));
        QCOMPARE(AppConfig::get_character("chenbo").hero, QStringLiteral("assets/art/lobby_bg/chenbo.png"));
        QCOMPARE(AppConfig::get_tile_back("jade").name, QStringLiteral("青花瓷蓝"));
        QCOMPARE(AppConfig::get_tile_back("classic_indigo").color, QColor("#173a78"));

        // No limit is stored as zero in both fields, not as a large or negative number of seconds.
        const TurnTimerPreset& unlimited = AppConfig::get_timer_preset("unlimited");
        QCOMPARE(unlimited.base_sec, 0);
        QCOMPARE(unlimited.reserve_sec, 0);
        const TurnTimerPreset& fallback = AppConfig::get_timer_preset("nope");
        QCOMPARE(fallback.label, QStringLiteral("标准 10+20秒"));
        QCOMPARE(fallback.reserve_sec, 20);
        QStringList order;
        // value() gives a default-built record for an id that has no preset, so an id listed in
        // the order but absent from the presets shows up as a wrong label in the comparison.
        for (const QString& id : AppConfig::TURN_TIMER_ORDER) order << AppConfig::TURN_TIMER_PRESETS.value(id).short_label;
        QCOMPARE(order, (QStringList{"10+20s", "3+5s", "10+30s", "不限时"}));

        const HallGameRecord& douniu = AppConfig::get_game_meta("douniu");
        QCOMPARE(douniu.hall, QStringLiteral("poker"));
        QCOMPARE(douniu.default_poker_config.value("bankerMode").toString(), QStringLiteral("rob_banker"));
        QCOMPARE(douniu.default_poker_config.value("maxMultiplier").toInt(), 4);
        const HallGameRecord& pdk = AppConfig::get_game_meta("paodekuai");
        QCOMPARE(pdk.seat_choices, (QList<int>{2, 3}));
        QCOMPARE(pdk.default_seats, 3);
        QVERIFY(AppConfig::get_game_meta("fuzhou_mahjong").default_poker_config.isEmpty());
        // These are exact counts: adding or removing a hall game must change the number here as
        // well.
        QCOMPARE(AppConfig::POKER_HALL_GAMES.size(), 4);
        QCOMPARE(AppConfig::MAHJONG_HALL_GAMES.size(), 3);

        const TableclothRecord jade = AppConfig::get_tablecloth("jade_emerald");
        QCOMPARE(jade.name, QStringLiteral("茉莉青瓷"));
        QVERIFY(!jade.is_dlc);

        QStringList tiers;
        // The plus sign folds the coach flag into the id, so one comparison covers order, ids and
        // flags: silver with a coach becomes "silver+", gold without one stays "gold".
        for (const RoomTier& t : AppConfig::ROOM_TIERS) tiers << t.id + (t.coach ? "+" : "");
        QCOMPARE(tiers, (QStringList{"bronze+", "silver+", "gold", "jade", "throne"}));
        // The index is part of the check: inserting a sticker before the sixth one breaks it.
        QCOMPARE(AppConfig::STICKERS.at(5).path, QStringLiteral("assets/art/stickers/sticker_goodluck.webp"));
        QCOMPARE(AppConfig::BIG_HAND_THEMES.value("qiangjin").art,
                 QStringLiteral("assets/art/cutscene/bg_sanjindao.webp"));
        QCOMPARE(AppConfig::MATCH_FORMAT_ZH.value("FREE_STREAK"), QStringLiteral("自由连庄"));
        QCOMPARE(AppConfig::DEFAULT_SEAT_CHARACTERS[3], QStringLiteral("luming"));
    }

    void win_pattern_names() {
        QCOMPARE(AppConfig::win_pattern_name("JIN_QUE"), QStringLiteral("金雀"));
        // An id without a display name comes back unchanged, and BA_XIAN is expected to behave
        // just like the made-up id below.
        QCOMPARE(AppConfig::win_pattern_name("BA_XIAN"), QStringLiteral("BA_XIAN"));
        QCOMPARE(AppConfig::win_pattern_name("whatever"), QStringLiteral("whatever"));
    }
};

QTEST_GUILESS_MAIN(TestAppConfigCatalogs)
#include "test_app_config_catalogs.moc"
