// The seat nameplate: what update_seat shows for scores, flowers, status
// and the dealer; the active look's tween (started once per change, at once
// outside a window); the turn clock's bar and glow; the bubble mount; the
// name cut to the column; and a picture of five seats in their states.
#include <QtTest>

#include <QQuickItem>

#include "dozidez_avezo.h"
#include "kit_test_support.h"
#include "outlined_text_item.h"
#include "scene_diagnostics.h"
#include "scene_factory.h"
#include "scene_test_support.h"
#include "ui_nameplate.h"

using DA = DozidezAvezo;

namespace {
// The bound is absolute and inclusive; it absorbs the rounding of tweened values and of colours
// kept as integers.
bool near(double a, double b, double eps = 1e-3) { return std::abs(a - b) <= eps; }
}  // namespace

// Drives the plate through its public setters and reads back its child items. Cases about text and
// layout use loose plates on the stack, while the tween and the picture need _w, a window made
// again before each run, and advance() to move time on. The closing case grabs that window and
// checks the same states as pixels. Expected values are written out as numbers, so a change to the
// plate's layout has to be repeated here.
class TestNameplate : public QObject, private KitRig {
    Q_OBJECT
public:
    // QtTest calls initMain before it creates the application object, early enough to choose the
    // graphics backend.
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private:
    QPointer<QQuickWindow> _w;

private slots:
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        // Fails only in CI without a usable display; elsewhere the run goes on. A failure in
        // initTestCase skips the remaining cases.
        QVERIFY2(SceneTestSupport::can_render_3d() || !SceneTestSupport::in_ci(), "no display");
    }
    // Runs before each case and each data row, so no plate or running tween carries over from one
    // to the next.
    void init() {
        _w = window(900, 420, QColor(0x14, 0x2a, 0x4a));
        QVERIFY(_w);
    }

    void update_seat_lines_data() {
        QTest::addColumn<int>("score");
        QTest::addColumn<int>("flowers");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("dealer");
        QTest::addColumn<QString>("score_text");
        QTest::addColumn<QColor>("score_color");
        QTest::addColumn<bool>("flower_shown");
        QTest::addColumn<bool>("status_shown");
        QTest::newRow("zero, nothing else") << 0 << 0 << "" << false << "0" << DA::GOLD_300 << true << false;
        QTest::newRow("plus five") << 5 << 1 << "" << true << "+5" << DA::GOLD_300 << true << false;
        QTest::newRow("minus three") << -3 << 0 << "" << false << "-3" << QColor(0xf8, 0x71, 0x71) << true << false;
        // The flower line hides when the count is 0 and a status is given; with 0 flowers and no
        // status it stays, as the first row shows.
        QTest::newRow("offline, no flowers") << 0 << 0 << "离线" << false << "0" << DA::GOLD_300 << false << true;
        QTest::newRow("ready with flowers") << 12 << 2 << "听牌" << true << "+12" << DA::GOLD_300 << true << true;
    }
    void update_seat_lines() {
        QFETCH(int, score);
        QFETCH(int, flowers);
        QFETCH(QString, status);
        QFETCH(bool, dealer);
        QFETCH(QString, score_text);
        QFETCH(QColor, score_color);
        QFETCH(bool, flower_shown);
        QFETCH(bool, status_shown);
        UiNameplate p(2, QStringLiteral("chenbo"));
        p.update_seat(QStringLiteral("陈伯"), score, QStringLiteral("西"), dealer, flowers, false, status, DA::IVORY_400);
        QCOMPARE(p.name_lbl()->text(), QStringLiteral("陈伯"));
        QCOMPARE(p.score_lbl()->text(), score_text);
        QCOMPARE(p.score_lbl()->color(), score_color);
        QCOMPARE(p.flower_lbl()->isVisible(), flower_shown);
        // Compared even when the line is hidden: the count has to be written whatever the
        // visibility.
        QCOMPARE(p.flower_lbl()->text(), QStringLiteral("花%1").arg(flowers));
        QCOMPARE(p.status_lbl()->isVisible(), status_shown);
        if (status_shown) {
            QCOMPARE(p.status_lbl()->text(), status);
            QCOMPARE(p.status_lbl()->color(), DA::IVORY_400);
        }
        QCOMPARE(p.dealer_seal()->isVisible(), dealer);
        // The dealer's seal and the wind badge exclude each other, yet the wind's text below is
        // expected in both cases.
        QCOMPARE(p.wind_badge()->isVisible(), !dealer);
        QCOMPARE(p.wind_lbl()->text(), QStringLiteral("西"));
        // shown lines never overlap
        if (flower_shown && status_shown)
            QVERIFY(p.flower_lbl()->x() + p.flower_lbl()->width() <= p.status_lbl()->x());
    }

    // Inactive at first; turning active tweens once (a repeated update does
    // not restart it) and brightens the frame; outside a window at once.
    void active_look() {
        auto* p = new UiNameplate(0, QStringLiteral("linqing"), _w->contentItem());
        p->setPosition(QPointF(100, 100));
        QCOMPARE(p->frame_tint(), QVector4D(0.92f, 0.9f, 0.88f, 0.96f));
        p->update_seat(QStringLiteral("林青"), 0, QStringLiteral("东"), false, 0, false);
        QCOMPARE(p->scale(), 1.0);
        QVERIFY(!p->scale_tween());
        p->update_seat(QStringLiteral("林青"), 0, QStringLiteral("东"), false, 0, true);
        // Kept to compare identity later: a restarted tween would be a different object.
        QPointer<Tween> first = p->scale_tween();
        QVERIFY(first && first->is_running());
        // No time has been advanced yet, so the frame takes its bright tint at once while the
        // scale is still on its way.
        QCOMPARE(p->frame_tint(), QVector4D(1.24f, 1.16f, 0.96f, 1.0f));
        advance(0.05);
        // The score changes from 0 to 3 while the seat stays active: the new text must not disturb
        // the tween, now 0.05 s old.
        p->update_seat(QStringLiteral("林青"), 3, QStringLiteral("东"), false, 0, true);
        QCOMPARE(p->scale_tween(), first.data());
        advance(0.25);
        // 0.3 s after the start the scale must have settled at 1.06; the way back below gets 0.25
        // s.
        QVERIFY(near(p->scale(), 1.06));
        p->set_active(false);
        advance(0.25);
        QVERIFY(near(p->scale(), 1.0));
        QCOMPARE(p->transformOrigin(), QQuickItem::Center);
        delete p;

        // Without a window there is no tween to wait for, so the scale is compared right after the
        // call.
        UiNameplate loose(1);
        loose.set_active(true);
        QCOMPARE(loose.scale(), 1.06);
        QVERIFY(!loose.scale_tween());
    }

    void timer_ring_data() {
        QTest::addColumn<bool>("on");
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("bar_w");
        QTest::newRow("half") << true << 0.5 << 30.0;
        // Progress is clamped to 0..1 before it scales the 60 px bar: 1.7 counts as 1 and gives
        // 60, and -0.2 in the next row gives 0.
        QTest::newRow("beyond full") << true << 1.7 << 60.0;
        QTest::newRow("below zero") << true << -0.2 << 0.0;
        // The -1 is a filler: timer_ring returns before it compares the width when the ring is
        // off.
        QTest::newRow("off") << false << 0.5 << -1.0;
    }
    void timer_ring() {
        QFETCH(bool, on);
        QFETCH(double, progress);
        QFETCH(double, bar_w);
        UiNameplate p(3);
        // Three different channel values, so that a swapped channel in the tint would show.
        const QColor urgent = QColor::fromRgbF(0.8f, 0.4f, 0.3f);
        p.set_timer_ring(on, progress, urgent);
        QCOMPARE(p.timer_glow()->isVisible(), on);
        QCOMPARE(p.timer_bar()->isVisible(), on);
        if (!on) return;
        QCOMPARE(p.timer_bar()->width(), bar_w);
        QCOMPARE(p.timer_bar()->x(), 6.0);  // shrinks toward its left end
        QCOMPARE(SceneFactory::get(p.timer_bar(), QStringLiteral("color")).value<QColor>(), urgent);
        const QVector4D t = p.glow_tint();
        // The glow multiplies the colour by 1.45, 1.3 and 1.05 and has an alpha of 0.85: here
        // 1.16, 0.52 and 0.315. Values above 1 are kept, not clamped.
        QVERIFY(near(t.x(), 1.45 * 0.8) && near(t.y(), 1.3 * 0.4) && near(t.z(), 1.05 * 0.3) && near(t.w(), 0.85));
    }

    void mount_name_and_character() {
        UiNameplate right(1), across(2);
        // The mount's place depends on the relative seat given to the constructor: 1 puts it left
        // of the plate's origin, 2 to the right.
        QCOMPARE(right.bubble_mount->position(), QPointF(-116, 0));
        QCOMPARE(across.bubble_mount->position(), QPointF(150, 0));
        QCOMPARE(right.bubble_mount->parentItem(), &right);
        auto* bubble = new QQuickItem(across.bubble_mount);
        bubble->setSize(QSizeF(200, 60));
        // Resizing the plate must neither move the mount nor stretch the bubble inside it.
        across.setSize(QSizeF(190, 90));
        QCOMPARE(across.bubble_mount->position(), QPointF(150, 0));
        QCOMPARE(bubble->size(), QSizeF(200, 60));

        // the catalogue's name, an override, an unknown id's default
        UiNameplate p(0, QStringLiteral("shenwan"));
        // Compared with the catalogue's own answer rather than a literal, so renaming a character
        // does not break the case.
        QCOMPARE(p.name_lbl()->text(), AppConfig::get_character(QStringLiteral("shenwan")).name);
        p.set_character(QStringLiteral("luming"), QStringLiteral("玩家一号"));
        QCOMPARE(p.name_lbl()->text(), QStringLiteral("玩家一号"));
        p.set_character(QStringLiteral("nobody"));
        QCOMPARE(p.name_lbl()->text(), AppConfig::get_character(QStringLiteral("nobody")).name);
        // a long name is cut to the column with an ellipsis
        p.update_seat(QStringLiteral("福州十六张开金麻将大赛冠军选手"), 0, QStringLiteral("东"), false, 0, false);
        const QString shown = p.name_lbl()->shown_text();
        // The full name has 15 characters, so at most 13 of them may remain in front of the
        // ellipsis.
        QVERIFY2(shown.endsWith(QChar(0x2026)) && shown.size() < 15, qPrintable(shown));
        // The label must end 80 px before the plate's right edge, with half a pixel allowed for
        // rounding.
        QVERIFY(p.name_lbl()->x() + p.name_lbl()->width() <= p.width() - 72 - 8 + 0.5);
    }

    // Five seats: the dealer, the seat in turn with its clock, the viewer's
    // ready aura, an offline seat and a losing one.
    void draws_the_plates() {
        struct Seat { int rel; const char* ch; const char* name; int score; const char* wind; bool dealer; int flowers;
                      bool active; const char* status; QColor status_c; };
        // The order matters, since the checks below pick plates by index: 0 for the seal, 1 for
        // the clock, 2 for the aura, 3 as its unlit comparison and 4 for the losing score.
        const Seat seats[] = {
            {0, "linqing", "林青", 0, "东", true, 1, false, "", DA::GOLD_300},
            {1, "shenwan", "沈晚", 24, "南", false, 2, true, "", DA::GOLD_300},
            {0, "chenbo", "陈伯", 8, "西", false, 0, false, "听牌", DA::GOLD_300},
            {3, "luming", "陆明", 0, "北", false, 0, false, "离线", DA::IVORY_400},
            {2, "linqing", "对家玩家", -16, "北", false, 3, false, "", DA::GOLD_300},
        };
        QList<UiNameplate*> plates;
        for (int i = 0; i < 5; ++i) {
            const Seat& s = seats[i];
            auto* p = new UiNameplate(s.rel, QLatin1String(s.ch), _w->contentItem());
            // Three plates to a row: i = 4 falls in column 1 of row 1, at (320, 210).
            p->setPosition(QPointF(30 + (i % 3) * 290, 40 + (i / 3) * 170));
            p->update_seat(QString::fromUtf8(s.name), s.score, QString::fromUtf8(s.wind), s.dealer, s.flowers,
                           s.active, QString::fromUtf8(s.status), s.status_c);
            plates << p;
        }
        plates[1]->set_timer_ring(true, 0.55, DA::GOLD_300);
        plates[2]->set_tenpai_aura(true);
        // Lets the active plate's scale settle before the picture is taken.
        advance(0.4);
        const QImage img = _w->grabWindow();
        SceneTestSupport::save_screenshot(img, QStringLiteral("kit_nameplates"));
        // Takes a point in the plate's own coordinates; mapping it to the scene includes the
        // active plate's scale of 1.06. Scene units serve as image pixels, which holds at a device
        // pixel ratio of 1.
        const auto at = [&](UiNameplate* p, double x, double y) {
            return img.pixelColor(p->mapToScene(QPointF(x, y)).toPoint());
        };
        // the dealer's seal is red around its pale character
        int seal_red = 0;
        // Samples a 26 x 26 square, 676 points, from (50, 51) in the plate. The limit of 200
        // leaves room for the character and the corners.
        for (int y = 0; y < 26; ++y)
            for (int x = 0; x < 26; ++x) {
                const QColor c = at(plates[0], 50 + x, (78 - 72) / 2.0 + 48 + y);
                if (c.red() > c.green() + 60) ++seal_red;
            }
        QVERIFY2(seal_red > 200, qPrintable(QString::number(seal_red)));
        // the clock's bar: gold over 33 px, then the plate's backdrop
        const double well_y = (78 - 72) / 2.0;
        // The bar starts at x = 6 and is 0.55 x 60 = 33 px long, so x = 16 lies well inside the
        // filled part.
        const QColor bar = at(plates[1], 6 + 10, well_y + 70);
        QVERIFY2(bar.red() > 200 && bar.green() > 180, qPrintable(bar.name()));
        // the aura lights the rim around the portrait
        const QColor rim = at(plates[2], 36, well_y - 4);
        const QColor no_rim = at(plates[3], 36, well_y - 4);
        QVERIFY2(rim.red() > no_rim.red() + 40, qPrintable(rim.name() + " " + no_rim.name()));
        // the losing score is red, somewhere on its line
        int red = 0;
        const QRectF sl = plates[4]->score_lbl()->mapRectToScene(QRectF(QPointF(), plates[4]->score_lbl()->size()));
        for (int y = int(sl.top()); y < int(sl.bottom()); ++y)
            for (int x = int(sl.left()); x < int(sl.right()); ++x) {
                // Accepts the losing red (248, 113, 113) and its stronger edge pixels, while white
                // or pale text fails on green.
                const QColor c = img.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 140) ++red;
            }
        QVERIFY2(red > 20, qPrintable(QString::number(red)));
        qDeleteAll(plates);
    }
};

QTEST_MAIN(TestNameplate)
#include "test_nameplate.moc"
