/*
 * Checks the ceremony rules by value, with no window, clock or director: the tier and key a
 * request gets, the arguments it keeps, card placement, banner geometry and colour lightening. A
 * function ending in _data fills a table, and the test of the same name runs once per row. The
 * expected numbers are worked out for fixed screen sizes, mostly 1280x720, so a change to a
 * margin, step or fraction in the rules shows up here first.
 */
#include <QtTest>

#include "ceremony_brush_banner.h"
#include "ceremony_job.h"
#include "ceremony_placement.h"
#include "ceremony_styles.h"

// The pure rules of the ceremonies: how a request becomes a job, where a
// card goes, where the banner sits.
class TestCeremonyRules : public QObject {
    Q_OBJECT

private slots:
    // ----------------------------------------------------------- requests

    void requests_become_jobs_data() {
        QTest::addColumn<int>("want_tier");
        QTest::addColumn<QString>("want_key");
        QTest::addColumn<int>("tier");
        QTest::addColumn<QString>("key");
        // The jobs are built while the table is filled; only their tier and key are stored beside
        // the expected values.
        auto row = [](const char* name, int want_tier, const char* want_key, const CeremonyJob& j) {
            QTest::newRow(name) << want_tier << QString::fromUtf8(want_key) << j.tier << j.key;
        };
        row("chow", 1, "call_chi", CeremonyJob::seat_call("CHI", {}));
        row("pung", 1, "call_peng", CeremonyJob::seat_call("PENG", {}));
        row("kong", 1, "call_kong", CeremonyJob::seat_call("KONG", {}));
        row("exposed kong", 1, "call_exposed_kong", CeremonyJob::seat_call("EXPOSED_KONG", {}));
        row("gold flip", 2, "kai_jin", CeremonyJob::kai_jin("3s"));
        row("flower", 2, "flower", CeremonyJob::flower_arc("4f", {}));
        row("ready", 2, "tenpai_aura", CeremonyJob::tenpai_pulse());
        // The flag alone picks the key, streak or swap; the count of 3 is the same in both rows.
        row("streak", 2, "dealer_streak", CeremonyJob::dealer_seal(true, 3));
        row("swap", 2, "dealer_swap", CeremonyJob::dealer_seal(false, 3));
        row("draw", 2, "round_draw", CeremonyJob::round_draw());
        // The title decides the key of a win. 自摸 gives zimo even when 天胡 is in the title as well,
        // and a title with neither, or an empty one, gives ronghe.
        row("self-drawn", 3, "zimo", CeremonyJob::win_cutin("自摸胡", "林清"));
        row("heavenly", 3, "tianhu", CeremonyJob::win_cutin("天胡", "林清"));
        row("self-drawn heavenly", 3, "zimo", CeremonyJob::win_cutin("天胡自摸", "林清"));
        row("discard", 3, "ronghe", CeremonyJob::win_cutin("荣和", "林清"));
        row("no title", 3, "ronghe", CeremonyJob::win_cutin("", "林清"));
        row("robbing", 3, "qiangjin", CeremonyJob::qiangjin("5p", "林清"));
        row("lightning", 3, "ron_lightning", CeremonyJob::ron_lightning());
        // The key is the hand's name with big_ in front, and this is the only request here that
        // reaches tier 4.
        row("big hand", 4, "big_jinque", CeremonyJob::big_hand("jinque", "林清", {}, "5m"));
    }
    void requests_become_jobs() {
        QFETCH(int, want_tier);
        QFETCH(QString, want_key);
        QFETCH(int, tier);
        QFETCH(QString, key);
        QCOMPARE(tier, want_tier);
        QCOMPARE(key, want_key);
    }

    void requests_keep_their_arguments() {
        // This request takes the loser before the winner, while win_cutin below takes the winner
        // first. All are plain integers, so the compiler would not notice a swap; the different
        // values 3, 1 and 2, 3 do.
        const CeremonyJob ron = CeremonyJob::ron_lightning(3, 1, "沈婉", "shenwan");
        QCOMPARE(ron.loser_rel, 3);
        QCOMPARE(ron.winner_rel, 1);
        QCOMPARE(ron.char_id, QStringLiteral("shenwan"));
        const CeremonyJob win = CeremonyJob::win_cutin("荣和", "陈伯", "chenbo", {}, 2, 3, 28, "7s");
        QCOMPARE(win.winner_rel, 2);
        QCOMPARE(win.loser_rel, 3);
        QCOMPARE(win.score_delta, 28);
        QCOMPARE(win.gold_kind, QStringLiteral("7s"));
        const CeremonyJob flower = CeremonyJob::flower_arc("6f", {100, 200}, 2, {QRectF(0, 0, 10, 10)});
        // A target that was given wins, and the screen size is ignored.
        QCOMPARE(flower.target_or_default({1280, 720}), QPointF(100, 200));
        QCOMPARE(flower.avoid_rects.size(), 1);
        QCOMPARE(CeremonyJob::dealer_seal(true, 3).streak, 3);
        // Keys a request leaves out read as their defaults.
        const CeremonyJob bare;
        QCOMPARE(bare.tier, 1);
        QCOMPARE(bare.call_type, QStringLiteral("PENG"));
        QCOMPARE(bare.anchor, QPointF(640, 420));
        // Without a target the point follows the screen: half the width and 45 % of the height,
        // here 500 and 270. The default anchor above is a fixed point instead.
        QCOMPARE(bare.target_or_default({1000, 600}), QPointF(500, 270));
        QCOMPARE(bare.loser_rel, 1);
        QCOMPARE(bare.streak, 1);
        QCOMPARE(bare.winner_name, QStringLiteral("林清"));
        QCOMPARE(bare.theme_key, QStringLiteral("sanjindao"));
        QVERIFY(!bare.on_done.is_valid());
    }

    // call() reports whether the function ran. A callback tied to an object goes dead when that
    // object is deleted, while one made without a context stays callable.
    void callbacks_check_their_context() {
        int calls = 0;
        auto* ctx = new QObject;
        CeremonyCallback guarded([&] { ++calls; }, ctx);
        CeremonyCallback free_standing([&] { ++calls; });
        QVERIFY(guarded.call());
        delete ctx;
        QVERIFY(!guarded.is_valid());
        QVERIFY(!guarded.call());
        QVERIFY(free_standing.call());
        QVERIFY(!CeremonyCallback().call());
        // One run of guarded before the delete and one of free_standing; the refused calls add
        // nothing.
        QCOMPARE(calls, 2);
    }

    // ---------------------------------------------------------- placement

    void placement_data() {
        QTest::addColumn<QPointF>("anchor");
        QTest::addColumn<QSizeF>("card");
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<QList<QRectF>>("avoid");
        QTest::addColumn<QPointF>("want");
        const QSizeF hd(1280, 720), card(314, 114);
        // The card is centred on the anchor: 640 - 157 = 483 and 420 - 57 = 363.
        QTest::newRow("centred on the anchor") << QPointF(640, 420) << card << hd << QList<QRectF>{}
                                               << QPointF(483, 363);
        // Free 28 px above and 28 px below: up comes first.
        QTest::newRow("first ring, up before down")
            << QPointF(640, 420) << QSizeF(100, 40) << hd << QList<QRectF>{QRectF(590, 412, 100, 16)}
            << QPointF(590, 372);
        // At y 363 the card still overlaps the panel, which ends at 380, and moving up only goes
        // deeper. One step of 28 down gives 391, which is clear.
        QTest::newRow("up blocked, down free") << QPointF(640, 420) << card << hd
                                               << QList<QRectF>{QRectF(0, 0, 1280, 380)} << QPointF(483, 391);
        // Up would need y 60 to clear the column, above the limit of 62, and down would need 700,
        // past 720 - 40 - 134 = 546. The second panel blocks the right, and at x 456 the card ends
        // at 556, short of the column at 560.
        QTest::newRow("left when up and down are blocked")
            << QPointF(640, 420) << QSizeF(100, 40) << hd
            << QList<QRectF>{QRectF(560, 100, 160, 600), QRectF(690, 100, 400, 600)} << QPointF(456, 400);
        // The card ends at x 797 and y 477, exactly where the two panels begin.
        QTest::newRow("touching edges are free") << QPointF(640, 420) << card << hd
                                                 << QList<QRectF>{QRectF(483, 477, 100, 50), QRectF(797, 363, 50, 50)}
                                                 << QPointF(483, 363);
        QTest::newRow("top-left corner") << QPointF(0, 0) << card << hd << QList<QRectF>{} << QPointF(16, 62);
        // The upper limits are 1280 - 314 - 16 = 950 and 720 - 114 - 134 = 472. The margins
        // differ: 16 at the sides, 62 at the top and 134 at the bottom.
        QTest::newRow("bottom-right corner") << QPointF(1280, 720) << card << hd << QList<QRectF>{}
                                             << QPointF(950, 472);
        // At the clamped y of 472 the card would lie on the panel; at 242 it ends at 356, above
        // the panel's top at 400.
        QTest::newRow("corner avoiding a panel") << QPointF(1280, 720) << card << hd
                                                 << QList<QRectF>{QRectF(900, 400, 380, 320)} << QPointF(950, 242);
        // The card does not fit, so the upper limits, -130 and -98, fall below the lower ones. The
        // lower limits win and the card keeps to the top left.
        QTest::newRow("tiny screen") << QPointF(100, 75) << card << QSizeF(200, 150) << QList<QRectF>{}
                                     << QPointF(16, 62);
        // Nothing is free: pushed straight down from the covering
        // rectangle's centre to the lower bound, still covered.
        QTest::newRow("no free spot") << QPointF(640, 420) << card << hd << QList<QRectF>{QRectF(0, 0, 1280, 720)}
                                      << QPointF(483, 472);
    }
    void placement() {
        QFETCH(QPointF, anchor);
        QFETCH(QSizeF, card);
        QFETCH(QSizeF, screen);
        QFETCH(QList<QRectF>, avoid);
        QFETCH(QPointF, want);
        QCOMPARE(CeremonyPlacement::resolve_non_overlapping_pos(anchor, card, screen, avoid), want);
    }

    // The card never leaves its bounds, whatever it is pushed against.
    void placement_stays_inside_the_margins() {
        const QSizeF screen(1280, 720), card(348, 126);
        // Four bars along the screen edges leave the middle free. The 63 anchors include the
        // corners and points under each bar; only the limits are checked, x 16 to 916 and y 62 to
        // 460, not the overlap.
        const QList<QRectF> hud{QRectF(0, 0, 1280, 90), QRectF(0, 560, 1280, 160), QRectF(0, 0, 200, 720),
                                QRectF(1080, 0, 200, 720)};
        for (int x = 0; x <= 1280; x += 160) {
            for (int y = 0; y <= 720; y += 120) {
                const QPointF p = CeremonyPlacement::resolve_non_overlapping_pos(QPointF(x, y), card, screen, hud);
                QVERIFY(p.x() >= 16 && p.x() <= 1280 - 348 - 16);
                QVERIFY(p.y() >= 62 && p.y() <= 720 - 126 - 134);
            }
        }
    }

    void overlap_is_of_interiors() {
        const QRectF a(0, 0, 10, 10);
        // Half a pixel of shared area is enough to count, but a shared edge or corner is not.
        QVERIFY(CeremonyPlacement::overlaps(a, QRectF(9.5, 9.5, 5, 5)));
        QVERIFY(!CeremonyPlacement::overlaps(a, QRectF(10, 0, 5, 5)));
        QVERIFY(!CeremonyPlacement::overlaps(a, QRectF(0, 10, 5, 5)));
        QVERIFY(!CeremonyPlacement::overlaps(a, QRectF(10, 10, 5, 5)));
        QVERIFY(CeremonyPlacement::overlaps(a, QRectF(2, 2, 1, 1)));
    }

    // ------------------------------------------------------------- banner

    void banner_geometry() {
        const QSizeF hd(1280, 720);
        // As fractions of the screen the box runs from 0.24 to 0.78 across and 0.24 to 0.62 down;
        // shifted, it runs from 0.36 to 0.85 across. The sub-line row starts 18 px above the box's
        // lower edge, so the two overlap slightly.
        QCOMPARE(CeremonyBrushBanner::box_rect(hd, false), QRectF(QPointF(307.2, 172.8), QPointF(998.4, 446.4)));
        QCOMPARE(CeremonyBrushBanner::box_rect(hd, true), QRectF(QPointF(460.8, 172.8), QPointF(1088, 446.4)));
        QCOMPARE(CeremonyBrushBanner::sub_line_rect(hd, false), QRectF(QPointF(307.2, 428.4), QPointF(998.4, 471.6)));
        // A wide glyph fills the width, a tall one the height, both centred.
        QCOMPARE(CeremonyBrushBanner::fit_rect({400, 100}, QRectF(0, 0, 200, 100)), QRectF(0, 25, 200, 50));
        // The smaller of the two scales applies: min(200 / 100, 100 / 400) = 0.25 gives 25 x 100,
        // and centring puts x at 10 + 87.5.
        QCOMPARE(CeremonyBrushBanner::fit_rect({100, 400}, QRectF(10, 0, 200, 100)), QRectF(97.5, 0, 25, 100));
        // A win's 2.3 s hold keeps the box 2.0 s; short holds keep 0.2 s.
        QCOMPARE(CeremonyBrushBanner::hold_of(2.3), 2.0);
        // The box keeps 0.3 s less than the hold. Here that would leave nothing, so the floor of
        // 0.2 s applies.
        QCOMPARE(CeremonyBrushBanner::hold_of(0.3), 0.2);
        QVERIFY(CeremonyBrushBanner::is_full_art(QStringLiteral("zimo")));
        QVERIFY(!CeremonyBrushBanner::is_full_art(QStringLiteral("liuju")));
    }

    // Lightening moves red, green and blue toward 1, keeping alpha: the
    // dealer streak's and a discard win's red from cinnabar #A82824.
    void lightening_moves_each_channel_toward_white_data() {
        QTest::addColumn<QColor>("base");
        QTest::addColumn<double>("k");
        QTest::addColumn<QColor>("want");
        // Each channel covers the share k of its distance to 255: red 168 + 87 * 0.22 = 187.1,
        // green 40 + 215 * 0.22 = 87.3, blue 36 + 219 * 0.22 = 84.2.
        QTest::newRow("streak red") << QColor(0xA8, 0x28, 0x24) << 0.22 << QColor(187, 87, 84);
        QTest::newRow("win red") << QColor(0xA8, 0x28, 0x24) << 0.25 << QColor(190, 94, 91);
        QTest::newRow("none") << QColor(10, 20, 30) << 0.0 << QColor(10, 20, 30);
        QTest::newRow("translucent") << QColor(0, 0, 0, 128) << 0.5 << QColor(128, 128, 128, 128);
    }
    void lightening_moves_each_channel_toward_white() {
        QFETCH(QColor, base);
        QFETCH(double, k);
        QFETCH(QColor, want);
        const QColor got = CeremonyStyles::lightened(base, k);
        // One step of tolerance per channel, because a result such as 127.5 in the translucent row
        // may round either way.
        QVERIFY2(qAbs(got.red() - want.red()) <= 1 && qAbs(got.green() - want.green()) <= 1 &&
                     qAbs(got.blue() - want.blue()) <= 1 && qAbs(got.alpha() - want.alpha()) <= 1,
                 qPrintable(got.name(QColor::HexArgb)));
    }
};

// Runs without an application object, so tests added here must not need an event loop or a window.
QTEST_APPLESS_MAIN(TestCeremonyRules)
#include "test_ceremony_rules.moc"
