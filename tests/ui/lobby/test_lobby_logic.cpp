// The lobby's arithmetic and texts without a window: the parallax and idle
// motion, the typewriter's length, the host order; the account row and the
// hall lines from their records; and the rules sheet, whose every number is
// checked against the rules engine and the catalogues.
#include <QtTest>

#include <QRegularExpression>

#include "app_config.h"
#include "fuzhou_evaluator.h"
#include "game_types.h"
#include "lobby_motion.h"
#include "lobby_texts.h"
#include "meta_modals.h"

// Exercises the motion arithmetic, display strings and rules text directly, comparing each result
// with literals or with values recomputed from the engine's own tables. QtTest calls the private
// slots one after another, and a slot ending in _data fills the table that its namesake then runs
// once per row. The class holds no fields and each motion test makes its own LobbyMotion, so the
// slots can run alone or in any order. Inside a motion test the order of steps does matter,
// because the object carries its position and elapsed time from one step to the next.
class TestLobbyLogic : public QObject {
    Q_OBJECT

private slots:
    // Each axis maps to 2 * pos / size - 1, so the centre is 0 and the edges are -1 and 1, with y
    // growing downwards. In the "quarter" row, x is 2 * 960 / 1280 - 1 = 0.5 and y is 2 * 180 /
    // 720 - 1 = -0.5.
    void pointer_maps_to_target_data() {
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<QSizeF>("viewport");
        QTest::addColumn<bool>("reduce");
        QTest::addColumn<QPointF>("target");
        QTest::newRow("centre") << QPointF(640, 360) << QSizeF(1280, 720) << false << QPointF(0, 0);
        QTest::newRow("corner") << QPointF(0, 720) << QSizeF(1280, 720) << false << QPointF(-1, 1);
        QTest::newRow("quarter") << QPointF(960, 180) << QSizeF(1280, 720) << false << QPointF(0.5, -0.5);
        // Unclamped, this position would give x = 2.125 and y of about -1.14.
        QTest::newRow("outside clamps") << QPointF(2000, -50) << QSizeF(1280, 720) << false << QPointF(1, -1);
        // a collapsed viewport leaves the earlier target
        QTest::newRow("tiny viewport") << QPointF(5, 5) << QSizeF(10, 720) << false << QPointF(0.25, 0.25);
        // The same corner would map to (-1, -1) with motion on. Zero here means the target is
        // actively sent home, not left at its earlier value.
        QTest::newRow("reduced motion") << QPointF(0, 0) << QSizeF(1280, 720) << true << QPointF(0, 0);
    }
    void pointer_maps_to_target() {
        QFETCH(QPointF, pos);
        QFETCH(QSizeF, viewport);
        QFETCH(bool, reduce);
        QFETCH(QPointF, target);
        LobbyMotion m;
        // The starting target is neither zero nor an edge, so a call that changes nothing can be
        // told apart from one that recentres. The "tiny viewport" row expects exactly this value
        // back.
        m.set_target(QPointF(0.25, 0.25));
        m.pointer_moved(pos.x(), pos.y(), viewport.width(), viewport.height(), reduce);
        QCOMPARE(m.target(), target);
    }

    void layers_follow_the_glide() {
        LobbyMotion m;
        m.set_target(QPointF(1, -1));
        // one long step arrives: 0.65 x target plus the drift at t
        LobbyMotion::Frame f = m.step(1.0, false);
        const double t = 1.0;
        // The drift is taken at the time after the step, so t is already 1.0 in the first frame.
        // The goal comes to about (0.789, -0.483), and the layer offsets below are fixed multiples
        // of it: the backdrop, for one, sits at about (-3.95, 1.45).
        const QPointF goal(0.65 + 0.28 * std::sin(0.52 * t), -0.65 + 0.18 * std::cos(0.38 * t));
        QVERIFY(qAbs(f.offset.x() - goal.x()) < 1e-9 && qAbs(f.offset.y() - goal.y()) < 1e-9);
        QCOMPARE(f.backdrop_pos, QPointF(-5 * goal.x(), -3 * goal.y()));
        QCOMPARE(f.hero_shift, QPointF(-13 * goal.x(), -5 * goal.y()));
        QCOMPARE(f.fireflies_pos, QPointF(440 + 8 * goal.x(), 560 + 5 * goal.y()));
        QCOMPARE(f.petals_pos, QPointF(560 + 16 * goal.x(), -20));
        QVERIFY(qAbs(f.hero_scale - (1 + 0.004 * std::sin(1.48 * t))) < 1e-12);
        // a short step covers 4.5 x dt of the way
        LobbyMotion s;
        s.set_target(QPointF(1, 0));
        // Time advances in this step although the position stays put, which is why the goal after
        // the next step is worked out at 0.2 and not 0.1.
        s.step(0.1, true);  // reduced: the goal is home, nothing moves yet
        QCOMPARE(s.current(), QPointF(0, 0));
        const QPointF before = s.current();
        const LobbyMotion::Frame g = s.step(0.1, false);
        const QPointF goal2 = 0.65 * QPointF(1, 0) + QPointF(0.28 * std::sin(0.52 * 0.2), 0.18 * std::cos(0.38 * 0.2));
        // The share covered is 4.5 * 0.1 = 0.45. From a start at 0 and a goal of about 0.679, x
        // lands near 0.306.
        QVERIFY(qAbs(g.offset.x() - (before.x() + (goal2.x() - before.x()) * 0.45)) < 1e-9);
    }

    void reduced_motion_glides_home_and_rests() {
        LobbyMotion m;
        m.set_target(QPointF(1, 1));
        for (int i = 0; i < 120; ++i) m.step(1.0 / 60, false);
        // Drift alone can reach at most 0.28 + 0.18 = 0.46, so passing 0.5 shows that the
        // pointer's target has pulled the layers along.
        QVERIFY(m.current().manhattanLength() > 0.5);
        LobbyMotion::Frame f;
        for (int i = 0; i < 240; ++i) f = m.step(1.0 / 60, true);
        // Each frame covers 4.5 / 60 = 7.5% of the way, so 240 frames leave 0.925^240 of the
        // distance, under 1e-8 of it. Far fewer frames would not meet this limit.
        QVERIFY(m.current().manhattanLength() < 1e-6);
        // The breathing scale is switched off outright; at this moment, about t = 6, it would
        // otherwise be near 1.002.
        QCOMPARE(f.hero_scale, 1.0);
        // the artefact keeps its slow sway
        QVERIFY(qAbs(f.artifact_rotation - 0.8 * std::sin(1.1 * f.t)) < 1e-6);
        QVERIFY(qAbs(f.artifact_y - 3.5 * std::sin(1.4 * f.t)) < 1e-6);
        // Guards the two comparisons above against passing on a sway of zero. Around t = 6 the
        // rotation is about 0.25.
        QVERIFY(qAbs(f.artifact_rotation) > 1e-3);
    }

    void typewriter_and_host_order() {
        // Twenty characters at 0.032 s each give 0.64 s. Two would give 0.064 s and are raised to
        // the floor of 0.32 s; two hundred would give 6.4 s and are cut to 1.05 s.
        QCOMPARE(LobbyMotion::typewriter_seconds(2), 0.32);
        QCOMPARE(LobbyMotion::typewriter_seconds(20), 0.64);
        QCOMPARE(LobbyMotion::typewriter_seconds(200), 1.05);
        const QList<std::pair<QString, QString>> order = {{"linqing", "shenwan"},
                                                          {"shenwan", "chenbo"},
                                                          {"chenbo", "luming"},
                                                          {"luming", "linqing"},
                                                          {"nobody", "linqing"},
                                                          {"", "linqing"}};
        // The four hosts form a ring, and an unknown or empty id enters it at linqing.
        for (const auto& [from, to] : order) QCOMPARE(LobbyMotion::next_host(from), to);
    }

    void account_row_data() {
        QTest::addColumn<QJsonObject>("user");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("short_id");
        QTest::addColumn<QString>("button");
        const QString me = QStringLiteral("林清");
        QTest::newRow("signed out") << QJsonObject() << me << "单机模式" << "登录账号";
        QTest::newRow("guest") << QJsonObject{{"id", "u"}, {"displayName", "青岚客"}, {"shortId", "4821"}, {"isGuest", true}}
                               << "青岚客" << "游客 #4821" << "绑定账号";
        QTest::newRow("registered") << QJsonObject{{"id", "u"}, {"displayName", "墨"}, {"shortId", "77"}, {"isGuest", false}}
                                    << "墨" << "雅士 #77" << "账号中心";
        // An absent displayName yields a fixed name, while a blank one yields the host name passed
        // in by the caller. An absent isGuest counts as a guest, and an absent shortId shows as
        // four dashes.
        QTest::newRow("missing keys") << QJsonObject{{"id", "u"}} << "汀岚雀士" << "游客 #----" << "绑定账号";
        QTest::newRow("blank name") << QJsonObject{{"id", "u"}, {"displayName", "  "}, {"isGuest", false}} << me
                                    << "雅士 #----" << "账号中心";
        QTest::newRow("placeholder name") << QJsonObject{{"id", "u"}, {"displayName", LobbyTexts::PLACEHOLDER_NAME}} << me
                                          << "游客 #----" << "绑定账号";
        // markup in a name is kept as text (shown plain)
        QTest::newRow("markup") << QJsonObject{{"id", "u"}, {"displayName", "<img src=x>"}} << "<img src=x>"
                                << "游客 #----" << "绑定账号";
    }
    void account_row() {
        QFETCH(QJsonObject, user);
        QFETCH(QString, name);
        QFETCH(QString, short_id);
        QFETCH(QString, button);
        // The fallback name must match the one the data rows expect, since some rows compare
        // against it.
        const LobbyTexts::AccountRow row = LobbyTexts::account_row(user, QStringLiteral("林清"));
        QCOMPARE(row.name, name);
        QCOMPARE(row.short_id_label, short_id);
        QCOMPARE(row.account_button, button);
    }

    void connection_and_friends() {
        const QList<std::tuple<QString, QString, QColor>> states = {
            {"connected", "● 在线", QColor(0x5e, 0xea, 0xd4)},
            {"connecting", "◌ 连接中", QColor(0xE8, 0xD4, 0xA2)},
            {"reconnecting", "◌ 连接中", QColor(0xE8, 0xD4, 0xA2)},
            {"disconnected", "○ 单机", QColor(0x94, 0x9D, 0xAA)},
            {"whatever", "○ 单机", QColor(0x94, 0x9D, 0xAA)}};
        for (const auto& [st, text, color] : states) {
            QCOMPARE(LobbyTexts::connection(st).text, text);
            QCOMPARE(LobbyTexts::connection(st).color, color);
        }
        QCOMPARE(LobbyTexts::friends_caption({}), QStringLiteral("好友"));
        // A friend without a status counts as offline, and a count of zero leaves the brackets out
        // altogether.
        QCOMPARE(LobbyTexts::friends_caption(QJsonArray{QJsonObject{{"userId", "a"}}, QJsonObject{{"status", "offline"}}}),
                 QStringLiteral("好友"));
        QCOMPARE(LobbyTexts::friends_caption(QJsonArray{QJsonObject{{"status", "online"}}, QJsonObject{{"status", "in_game"}},
                                                        QJsonObject{{"status", "away"}}, QJsonObject{}}),
                 QStringLiteral("好友(3)"));
    }

    void hall_lines() {
        QCOMPARE(LobbyTexts::start_meta("EAST_WIND", "bronze"), QStringLiteral("东风战  ·  铜之间  ·  何切军师"));
        QCOMPARE(LobbyTexts::start_meta("SOUTH_WIND", "gold"), QStringLiteral("半庄战  ·  金之间  ·  竞技公平场"));
        // the coach text follows the tier alone, also for the free format
        QCOMPARE(LobbyTexts::start_meta("FREE_STREAK", "throne"), QStringLiteral("自由连庄  ·  王座之间  ·  竞技公平场"));
        QCOMPARE(LobbyTexts::mode_kicker("QUICK_4", "silver"), QStringLiteral("四局速战 · 银之间"));
        // An unknown tier falls back to the bronze record, yet its emblem does not: the last row
        // below expects the gold medal with a glyph of its own.
        QCOMPARE(LobbyTexts::tier_record("nope").id, QStringLiteral("bronze"));
        QCOMPARE(LobbyTexts::friend_room_title(""), QStringLiteral("友人场"));
        QCOMPARE(LobbyTexts::friend_room_title("482913"), QStringLiteral("房间 #482913"));
        const QList<std::tuple<QString, QString, QString>> emblems = {
            {"bronze", "ink", "铜"}, {"silver", "azure", "银"}, {"gold", "gold", "金"},
            {"jade", "jade", "玉"},  {"throne", "crimson", "尊"}, {"other", "gold", "雀"}};
        for (const auto& [id, medal, glyph] : emblems) {
            QCOMPARE(LobbyTexts::tier_emblem(id).medal, medal);
            QCOMPARE(LobbyTexts::tier_emblem(id).glyph, glyph);
        }
    }

    // Each number the sheet states, in reading order, against where it comes
    // from: the tile set and the rules record of the engine, the default
    // scoring table, and the friend rooms' default timer preset.
    void rules_sheet_numbers_agree_with_the_engine() {
        const QList<MetaModals::RulesSection>& sections = MetaModals::rules_sections();
        // The count comes first because a failed QCOMPARE leaves the function, which keeps the
        // fixed indices 0 to 3 below within the list.
        QCOMPARE(sections.size(), 4);
        int suited = 0, honours = 0, flowers = 0;
        // four of every suited, wind and dragon kind, one of each flower
        for (const TileKind& k : FuzhouEvaluator::ALL_KINDS_ATLAS) {
            if (k[1] == 'f') flowers += 1;
            else if (k[1] == 'z') honours += 4;
            else suited += 4;
            // Winds and dragons are flowers to the engine too, so the test expects true for both
            // letters although the counts keep them apart.
            QCOMPARE(FuzhouEvaluator::is_flower_kind(k), k[1] == 'f' || k[1] == 'z');
        }
        const RulesConfig rules;
        const ScoringTable& sc = rules.scoring;
        const TurnTimerPreset& room_default = AppConfig::get_timer_preset(QStringLiteral("standard"));
        // One row per section, in the order the digits appear in the text. Values the sheet
        // repeats are repeated here, such as the timer pair in the last row, so rewording a
        // section so that its numbers move, appear or vanish means changing its row as well.
        const QList<QList<int>> expected = {
            {suited + honours + flowers, 1, 9, 4, suited, honours, flowers, rules.dead_wall_size},
            {sc.qiangjin_bonus, sc.san_jin_dao_bonus},
            {sc.base, sc.flower, sc.gold_in_hand, sc.exposed_kong, sc.concealed_kong, sc.zimo_multiplier, sc.jin_long_bonus,
             sc.tianhu_bonus, sc.jin_que_bonus, sc.qing_yi_se_bonus, sc.san_jin_dao_bonus, sc.qiangjin_bonus},
            {room_default.base_sec, room_default.reserve_sec, room_default.base_sec, room_default.reserve_sec},
        };
        // The expected list uses the same sum, so only this literal pins the total: 34 kinds times
        // four, plus eight flowers.
        QCOMPARE(suited + honours + flowers, 144);
        // Each unbroken run of digits is one number, so a range such as 1-9 yields 1 and then 9,
        // and numerals written as Chinese characters are not picked up.
        static const QRegularExpression number(QStringLiteral("\\d+"));
        for (int i = 0; i < 4; ++i) {
            QList<int> found;
            // The heading is scanned before the body, so any digits in it come first in the
            // expected row.
            for (const QString& part : {sections[i].heading, sections[i].body}) {
                auto it = number.globalMatch(part);
                while (it.hasNext()) found << it.next().captured().toInt();
            }
            QCOMPARE(found, expected[i]);
        }
        // the room default the sheet names is the catalogue's label, word for word
        QVERIFY(sections[3].body.contains(QStringLiteral("「%1」").arg(room_default.label)));
        // the big hands are named as the catalogue names them
        for (const char* key : {"JIN_LONG", "TIANHU", "JIN_QUE", "QING_YI_SE", "SAN_JIN_DAO", "QIANGJIN"})
            QVERIFY2(sections[2].body.contains(AppConfig::win_pattern_name(QString::fromLatin1(key))), key);
        // the tiers named as opening the coach are the ones that do
        for (const RoomTier& t : AppConfig::ROOM_TIERS)
            if (t.coach) QVERIFY2(sections[3].body.contains(t.name + QStringLiteral("、")) ||
                                      sections[3].body.contains(t.name + QStringLiteral("开放")),
                                  qPrintable(t.name));
        QVERIFY(sections[3].body.contains(QStringLiteral("「%1」").arg(AppConfig::MATCH_FORMAT_ZH.value("FREE_STREAK"))));
        // bodies: one paragraph, or lines that each begin with "· "
        for (const MetaModals::RulesSection& s : sections) {
            // Empty parts are kept by the split, so a blank line or a trailing newline makes an
            // empty entry that fails the bullet check.
            const QStringList lines = s.body.split(QLatin1Char('\n'));
            if (lines.size() > 1)
                for (const QString& l : lines) QVERIFY2(l.startsWith(QStringLiteral("· ")), qPrintable(l));
        }
    }
};

// Starts a QCoreApplication without any GUI, so tests added here cannot create windows or items
// that need one.
QTEST_GUILESS_MAIN(TestLobbyLogic)
#include "test_lobby_logic.moc"
