// The table's aids on the 3D table, played as a player: the dealer's 5p
// offers three chows, C opens the tray (the claimed tile raised), a card
// takes one; on the player's turn the coach's tab names the discard that
// leaves the hand ready and its panel opens; selecting that tile lists the
// waits in the ready-hand strip; the discard lights the aura, the next draw
// puts it out. Pixels are checked; the pictures go to build/screenshots/.
#include <QSignalSpy>
#include <QtTest>

#include "table_screen_rig.h"
#include "call_prompt.h"
#include "ceremony_director.h"
#include "vfx_ceremony_layer.h"
#include "hand_3d_rack.h"
#include "scene_diagnostics.h"
#include "scene_test_support.h"
#include "styled_button.h"
#include "table_aid_items.h"

using namespace TableScreenRig;

namespace {

// The dealer (seat 3, on the player's left) gives up its isolated 5p first.
// The player holds 3p 4p 6p 7p (three chows, nobody else can pung it); after
// the chow 5-6-7p, cutting the 9p leaves 3p 4p waiting on 2p and 5p. The gold
// is 9m, which nobody holds.
ScriptedWall chow_wall() {
    ScriptedWall w;
    w.dealer = 3;
    w.hands[3] = "1m 1m 1m 2s 2s 2s 3s 3s 3s 7p 7p 7p 6m 7m 5s 6s";
    w.dealer_extra = "5p";
    w.hands[0] = "3p 4p 6p 7p 1m 2m 3m 4m 5m 6m 7s 8s 9s 1s 1s 9p";
    w.hands[1] = "1p 1p 8p 8p 3m 3m 4s 4s 7s 7s 2m 2m 5s 5s 8s 8s";
    w.hands[2] = "2p 2p 6m 6m 3p 3p 9p 9p 4m 4m 8m 8m 1s 1s 6s 6s";
    w.tail = "9m";
    return w;
}

QRect rect_of(QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toRect(); }

}  // namespace

class TestTableAidsScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<ShellServices> _svc;
    Window3D _w3;
    QPointer<MahjongTable> _table;

    bool advance_until(const std::function<bool()>& done, double seconds) {
        return TableScreenRig::advance_until(*_svc, done, seconds);
    }
    const PlayerView& view() const { return *_table->view(); }
    int hand_id(const std::string& kind) const {
        for (const Tile& t : view().hand)
            if (t.kind == kind) return t.id;
        return -1;
    }
    QImage settle_and_grab(const QString& name) {
        _svc->advance(0.5);
        _w3.win->wait_frames(3);
        const QImage img = _w3.win->grabWindow();
        SceneTestSupport::save_screenshot(img, name);
        return img;
    }

public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private slots:
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        if (!SceneTestSupport::can_render_3d()) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
    }
    void init() {
        _svc = std::make_unique<ShellServices>();
        _svc->config->ceremony_speed = QStringLiteral("fast");
        _svc->config->solo_timer_preset = QStringLiteral("standard");
        QVERIFY(_w3.open());
    }
    void cleanup() {
        delete _table.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        _w3.close();
        _svc.reset();
    }

    void chow_tray_coach_strip_and_aura() {
        _table = solo_table(_w3.main_layer(), *_svc, chow_wall());
        CallPrompt* prompt = _table->call_prompt();
        TableAidItems* aids = _table->aid_items();
        QVERIFY(prompt && aids);

        // Three chows: one seal with its count; C opens the tray and sends nothing.
        QVERIFY(advance_until([&] { return view().available_actions.chi_options.size() == 3; }, 8.0));
        const PlayerView offered = view();
        QVERIFY(advance_until([&] { return prompt->isVisible() && !prompt->seals().empty(); }, 1.0));
        StyledButton* chi = nullptr;
        for (const auto& b : prompt->seals())
            if (b->property("glyph").toString() == QStringLiteral("吃")) chi = b;
        QVERIFY(chi);
        auto* pill = chi->findChild<QQuickItem*>(QStringLiteral("SealPill"));
        QVERIFY(pill);
        QCOMPARE(pill->property("pill_text").toString(), QStringLiteral("3选"));
        press_key(_w3.win.get(), Qt::Key_C);
        QVERIFY(prompt->tray_open());
        QCOMPARE(prompt->tray_buttons().size(), std::size_t(3));
        QCOMPARE(view(), offered);
        // Over the last card (6p 7p): the preview raises those two tiles.
        QSignalSpy preview(prompt, &CallPrompt::preview_changed);
        StyledButton* card = prompt->tray_buttons().back();
        QTest::mouseMove(_w3.win.get(), centre_of(card));
        const QList<int> pair{hand_id("6p"), hand_id("7p")};
        QTRY_VERIFY(std::any_of(preview.begin(), preview.end(),
                                [&](const QList<QVariant>& a) { return a.at(0).value<QList<int>>() == pair; }));
        // The picture once the gold's turn has played, with that preview shown.
        advance_until([&] { return !_table->ceremony_layer()->director()->active_job(); }, 4.0);
        prompt->preview_tray(2);
        const QImage tray = settle_and_grab(QStringLiteral("call_prompt_tray"));
        // The tray is a jade-bordered card row above the seals; each card's
        // claimed 5p stands 3 px above its neighbours, underlined in jade.
        QVERIFY(rect_of(prompt->tray_panel()).bottom() < rect_of(chi).top());
        QVERIFY(count_near(tray, rect_of(prompt->tray_panel()), DozidezAvezo::JADE_500, 40) > 300);
        for (const auto& b : prompt->tray_buttons()) {
            auto* claimed = b->findChild<QQuickItem*>(QStringLiteral("ClaimedTile"));
            QVERIFY(claimed);
            for (QQuickItem* t : b->childItems())
                if (t != claimed && t->height() == CallPrompt::TRAY_TILE.height()) QCOMPARE(t->y() - claimed->y(), 3.0);
            auto* bar = b->findChild<QQuickItem*>(QStringLiteral("ClaimedBar"));
            QVERIFY(bar);
            QVERIFY(count_near(tray, rect_of(bar), DozidezAvezo::JADE_500, 40) > 20);
            // the tile faces read: mostly light pixels
            QVERIFY(count_near(tray, rect_of(claimed), QColor(235, 228, 210), 40) > 300);
        }

        // The card takes the chow 5-6-7p; then the player's turn.
        QTest::mouseClick(_w3.win.get(), Qt::LeftButton, {}, centre_of(card));
        QVERIFY(advance_until(
            [&] { return view().available_actions.can_discard && !_table->controller()->meld_locked(); }, 5.0));
        QCOMPARE(view().seats.at(0).melds.size(), std::size_t(1));
        QVERIFY(!prompt->isVisible() || prompt->fading());

        // The coach: the tab names the 9p, which leaves the hand ready.
        QVERIFY(advance_until([&] { return aids->coach_tab()->isVisible(); }, 1.0));
        QCOMPARE(aids->coach_tab()->text(), QStringLiteral("推荐 九筒 · 听牌 ▴"));
        QVERIFY(!aids->coach_panel()->isVisible());
        // A burst of three views in one frame costs two analyses, the second
        // on the newest.
        const int analyses = _table->coach_analyses();
        PlayerView burst = view();
        for (int i = 1; i <= 3; ++i) {
            burst.remaining_live_tiles = 60 + i;
            _table->controller()->apply_view_and_events(burst, {});
        }
        _svc->advance(3.0 / 60);
        QCOMPARE(_table->coach_analyses(), analyses + 2);
        QCOMPARE(_table->last_coach_view()->remaining_live_tiles, 63);
        QQuickItem* tag = _table->hud()->findChild<QQuickItem*>(QStringLiteral("StickerTag"));
        QVERIFY(tag);
        const QRect tag_rest = rect_of(tag);
        QTest::mouseClick(_w3.win.get(), Qt::LeftButton, {}, centre_of(aids->coach_tab()));
        QVERIFY(aids->coach_panel()->isVisible());
        QCOMPARE(aids->coach_tab()->text(), QStringLiteral("推荐 九筒 · 听牌 ▾"));
        const QList<StyledButton*> rows = aids->coach_rows();
        QVERIFY(!rows.isEmpty() && rows.size() <= 3);
        QCOMPARE(rows.first()->property("tile_id").toInt(), hand_id("9p"));
        const QImage coach = settle_and_grab(QStringLiteral("coach_panel"));
        // the sticker tag has moved up clear of the open panel
        QVERIFY2(!rect_of(tag).intersects(rect_of(aids->coach_panel())), "the coach panel covers the sticker tag");
        QVERIFY(rect_of(tag).y() < tag_rest.y());
        // The player's turn runs on the timer: the compass ring and the
        // player's portrait ring.
        QCOMPARE(_table->timer_frame().compass.rel, 0);
        QVERIFY(_table->timer_frame().rings[0].on);
        // The first row is lit in jade; the ready line is teal.
        QVERIFY(count_near(coach, rect_of(rows.first()), QColor(0x10, 0x4a, 0x3e), 12) > 2000);
        auto* teal = rows.first()->findChild<QQuickItem*>(QStringLiteral("CoachDetail"));
        QVERIFY(count_near(coach, rect_of(teal), QColor(0x5e, 0xea, 0xd4), 60) > 15);

        // A row press selects its tile: the strip lists 2p, 5p and the gold, with the
        // tiles still unseen.
        QTest::mouseClick(_w3.win.get(), Qt::LeftButton, {}, centre_of(rows.first()));
        QVERIFY(advance_until([&] { return aids->strip()->isVisible(); }, 0.5));
        QCOMPARE(_table->selected_tile(), hand_id("9p"));
        // a drag's hint, were it to show now, stands above the strip
        QQuickItem* hint = _table->hud()->drag_hint();
        QVERIFY2(!rect_of(hint).intersects(rect_of(aids->strip())), "the drag hint covers the ready-hand strip");
        QVERIFY(rect_of(hint).bottom() < rect_of(aids->strip()).top());
        QStringList waits;
        for (QQuickItem* t : aids->strip()->findChildren<QQuickItem*>(QStringLiteral("StripTile")))
            if (t->parentItem()) waits << t->property("tile_kind").toString();
        waits.sort();
        QCOMPARE(waits, (QStringList{"2p", "5p", "9m"}));  // the gold completes it too
        QCOMPARE(aids->strip_counts().size(), 3);
        const QImage strip = settle_and_grab(QStringLiteral("ready_hand_strip"));
        for (QQuickItem* count : aids->strip_counts())
            QVERIFY(count_near(strip, rect_of(count), QColor(0x5e, 0xea, 0xd4), 60) > 15);
        QVERIFY(!_table->aura().ready);  // 14 tiles: not judged

        // The discard: the strip goes with the submission, the aura lights.
        GameAction cut;
        cut.type = std::string(ActionType::DISCARD);
        cut.tile_id = hand_id("9p");
        _table->controller()->submit_action(cut);
        QVERIFY(advance_until([&] { return view().seats.at(0).discards.size() == 1; }, 1.0));
        QVERIFY(!aids->strip()->isVisible());
        QVERIFY(_table->aura().ready);
        // with the panel gone the tag is back in its place
        QVERIFY(!aids->coach_panel()->isVisible());
        QCOMPARE(rect_of(tag), tag_rest);
        QVERIFY(_table->hud()->nameplate(0)->tenpai_aura()->isVisible());
        // The next draw puts it out until the discard.
        QVERIFY(advance_until(
            [&] { return view().available_actions.can_discard || view().available_actions.can_ron; }, 8.0));
        if (view().available_actions.can_discard) QVERIFY(!_table->aura().ready);
    }
};

QTEST_MAIN(TestTableAidsScreen)
#include "test_table_aids_screen.moc"
