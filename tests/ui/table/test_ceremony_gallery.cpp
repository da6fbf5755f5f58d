// The ceremony gallery (tabs, cards, thumbnails, the click before the key,
// the picture ceremony_gallery.png) and its previews against a recording
// stage on the manual clock (key to request, the demo data, coming back
// after the preview's own ceremony, the reveal's restore, a modal opened in
// between); then one reveal preview on the real 3D table
// (gallery_reveal_preview.png).
#include <QImageReader>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

#include "../shell/shell_test_support.h"
#include "table_screen_rig.h"
#include "dozidez_avezo.h"
#include "fuzhou_evaluator.h"
#include "gallery_previews.h"
#include "game_clock.h"
#include "mahjong_table.h"
#include "scene_test_support.h"
#include "scene_window.h"
#include "styled_button.h"
#include "table_3d_scene.h"
#include "table_hud.h"
#include "table_modals.h"
#include "tile_card_item.h"
#include "ui_tab_bar.h"

namespace {

// Returns the keys in reading order, so a test can compare them with the order of the catalogue.
// findChildren() follows the object tree, which need not match the layout, hence the sort by
// position.
QStringList card_keys(QQuickItem* panel) {
    QList<QQuickItem*> cards;
    // A card taken out of the scene has no parent item but can still be found as a QObject child
    // until it is deleted. Without this check the cards of the previous tab could be counted along
    // with the new ones.
    for (QQuickItem* c : panel->findChildren<QQuickItem*>("GalleryCard"))
        if (c->parentItem()) cards << c;
    // Rows are told apart by an exact comparison of y, so cards of one row must share the very
    // same y; x then orders them from left to right.
    std::sort(cards.begin(), cards.end(), [](QQuickItem* a, QQuickItem* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    QStringList keys;
    for (QQuickItem* c : cards) keys << c->property("key").toString();
    return keys;
}

// Finds a card among those now in the scene and gives null for a key the selected tab does not
// show. Callers use the result directly, so they must ask for a key that is on display.
QQuickItem* card_of(QQuickItem* panel, const QString& key) {
    for (QQuickItem* c : panel->findChildren<QQuickItem*>("GalleryCard"))
        if (c->parentItem() && c->property("key").toString() == key) return c;
    return nullptr;
}

// Records every request of the previews as one line.
class RecordingStage : public GalleryPreviews::Stage {
public:
    // Not owned: it points at the fixture's _log, which the tests also read and clear between
    // steps while the stage is still alive.
    QStringList* log;
    // Empty stands for no live round; the previews then present their demo gold 5m. A test sets it
    // to have the live gold and the live phase used instead.
    std::optional<PlayerView> view;
    int seat = 0;
    // Counts the modals shown so far. show_gallery() raises it, and tests raise it by hand to act
    // out another modal opening during a preview.
    int shows = 0;
    explicit RecordingStage(QStringList* l) : log(l) {}
    std::optional<PlayerView> live_view() const override { return view; }
    int my_seat() const override { return seat; }
    // Takes an absolute seat. QStringList::value() yields an empty string for a seat out of range
    // where operator[] would assert.
    QString seat_name(int s) const override { return QStringList{"甲", "乙", "丙", "丁"}.value(s); }
    // Takes a seat relative to the viewer, unlike seat_name(). With my_seat() at 2 the name
    // becomes 丙, while the character for relative seat 0 stays chenbo.
    QString seat_char_id(int rel) const override { return QStringList{"chenbo", "shenwan", "luming", "linqing"}.value(rel); }
    int modal_shows() const override { return shows; }
    void show_gallery() override {
        ++shows;
        *log << "gallery";
    }
    void close_modal() override { *log << "close"; }
    void kai_jin(const QString& g) override { *log << "kai_jin " + g; }
    void qiangjin(const QString& g, const QString& n, const QString& c) override { *log << QString("qiangjin %1 %2 %3").arg(g, n, c); }
    void flower_arc(const QString& k) override { *log << "flower " + k; }
    // arg() prints a bool as 0 or 1, so the player's own chi reads "call CHI 0 chenbo 1" and
    // another seat's pung ends in 0.
    void seat_call(const QString& t, int rel, const QString& c, bool self) override {
        *log << QString("call %1 %2 %3 %4").arg(t).arg(rel).arg(c).arg(self);
    }
    void win_cutin(const QString& t, const QString& n, const QString& c, int gain, const QString& g) override {
        *log << QString("win %1 %2 %3 %4 %5").arg(t, n, c).arg(gain).arg(g);
    }
    void ron_lightning(int f, int t, const QString& n, const QString& c) override {
        *log << QString("ron %1 %2 %3 %4").arg(f).arg(t).arg(n, c);
    }
    void set_tenpai_force(bool on) override { *log << QString("force %1").arg(on); }
    void tenpai_pulse() override { *log << "pulse"; }
    void dealer_seal(bool streak, int n) override { *log << QString("dealer %1 %2").arg(streak).arg(n); }
    void round_draw() override { *log << "draw"; }
    // The last number is the id of the first tile in the first hand, which tells whose hands were
    // laid out: the demo hands start with id 0, those from live() with 90. It is -1 when there are
    // no hands or the first one is empty.
    void final_reveal(const std::vector<FinalHand>& h, int viewer, const QString& g, bool drawn) override {
        *log << QString("reveal %1 %2 %3 %4 first %5").arg(h.size()).arg(viewer).arg(g).arg(drawn).arg(h.empty() || h[0].hand.empty() ? -1 : h[0].hand[0].id);
    }
    // Logs the number of tiles rather than the hand itself, so a test checks the size (17 for
    // jinlong) and not the composition.
    void big_hand(const QString& th, const QString& n, const TileList& hand, const QString& g, const QString& c) override {
        *log << QString("big %1 %2 %3 %4 %5").arg(th, n).arg(hand.size()).arg(g, c);
    }
    void sync_live_view(const PlayerView& v) override { *log << QString("sync %1").arg(QString::fromStdString(v.phase)); }
    void set_round_hud_suppressed(bool on) override { *log << QString("hud %1").arg(on); }
};

// Builds a live round whose values differ from the demo ones: gold 7s against 5m, viewer 1 against
// 0. A log line thereby shows which source a preview took its data from.
PlayerView live(const char* phase, bool with_hands) {
    PlayerView v;
    v.phase = phase;
    v.gold_kind = "7s";
    v.viewer_seat = 1;
    if (with_hands) {
        std::vector<FinalHand> hands;
        // One tile per seat is enough to recognise the hands: seat 0 holds id 90, seat 3 holds id
        // 93.
        for (int s = 0; s < 4; ++s) hands.push_back(FinalHand{s, {Tile{90 + s, "1m"}}});
        v.all_final_hands = hands;
    }
    return v;
}

}  // namespace

class TestCeremonyGallery : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellServices> _svc;
    // Shared by the recording stage and the test body. init() empties it for each test, and longer
    // tests clear it between scenarios so that index and equality checks start from zero.
    QStringList _log;

    // Builds the previews on a recording stage and hands the stage back through out. The previews
    // own the stage, so that pointer is valid only while the returned object lives. They also hold
    // the clock of _svc, so they must be gone before cleanup() resets it; the tests keep them in a
    // local variable for that.
    std::unique_ptr<GalleryPreviews> previews(RecordingStage** out) {
        // The raw pointer has to be taken before the move, since the unique_ptr is null
        // afterwards.
        auto stage = std::make_unique<RecordingStage>(&_log);
        *out = stage.get();
        return std::make_unique<GalleryPreviews>(std::move(stage), _svc->clock.get());
    }

private slots:
    // QtTest calls initMain() before it creates the application object, early enough to choose the
    // graphics backend; init() would run after that.
    static void initMain() { SceneTestSupport::prefer_opengl(); }
    // Runs before every test function and every data row, so no row inherits clock time, settings
    // or log lines from the one before.
    void init() {
        _svc = std::make_unique<ShellServices>();
        _log.clear();
    }
    // Items released with deleteLater() may still point at the services, so they are destroyed
    // first and the services after them.
    void cleanup() {
        // Deferred deletes are asked for by type, because plain event processing leaves them until
        // control returns to the event loop that posted them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        _svc.reset();
    }

    // ------------------------------------------------------------ the modal

    void catalogue_and_thumbnails() {
        // The total of the four tabs below: 5 in t4, 5 in t3, 6 in t2 and 5 in t1. A new entry
        // changes this number, the row of its tab and the count in tabs_and_cards().
        QCOMPARE(int(TableModals::gallery_catalogue().size()), 21);
        using E = TableModals::GalleryEntry;
        const E tile{"flower", "补花", "t2", "", "", {}, {}, "tile:1f"};
        const E pic{"zimo", "自摸", "t3", "", "", {}, {}, "assets/vfx/calligraphy/zimo.png"};
        const E none{"tenpai_aura", "听牌光环", "t2", "", "", {}, {}, {}};
        // The second argument says whether the picture is present. A tile thumbnail does without
        // it, a picture falls back to the name when it is false, and an empty thumbnail gives the
        // name even when it is true.
        QCOMPARE(TableModals::gallery_thumb_kind(tile, false), QStringLiteral("tile"));
        QCOMPARE(TableModals::gallery_thumb_kind(pic, true), QStringLiteral("picture"));
        QCOMPARE(TableModals::gallery_thumb_kind(pic, false), QStringLiteral("name"));
        QCOMPARE(TableModals::gallery_thumb_kind(none, true), QStringLiteral("name"));
        // A picture counts only with a reader for its format.
        QVERIFY(TableModals::picture_present("assets/vfx/calligraphy/zimo.png"));
        QVERIFY(!TableModals::picture_present("assets/vfx/calligraphy/none.png"));
        // The file is there, but webp needs an image plugin that may not be installed. The
        // expected value is therefore taken from the running Qt and not fixed to true.
        QCOMPARE(TableModals::picture_present("assets/art/cutscene/bg_jinlong.webp"),
                 QImageReader::supportedImageFormats().contains("webp"));
    }

    // The order within a row matters: it is compared with the cards as laid out. The first key
    // serves the rebuild check and the last one is clicked, so a row needs at least one key.
    void tabs_and_cards_data() {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("t4") << "t4" << QStringList{"big_sanjindao", "big_jinlong", "big_jinque", "big_qingyise", "big_baxian"};
        QTest::newRow("t3") << "t3" << QStringList{"zimo", "ronghe", "ron_lightning", "qiangjin", "tianhu"};
        QTest::newRow("t2") << "t2" << QStringList{"kai_jin", "flower", "tenpai_aura", "dealer_streak", "dealer_swap", "round_draw"};
        QTest::newRow("t1") << "t1" << QStringList{"chi", "peng", "kong", "reveal_win", "reveal_draw"};
    }
    void tabs_and_cards() {
        QFETCH(QString, tab);
        QFETCH(QStringList, keys);
        QQuickWindow win;
        win.resize(1280, 720);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        QStringList played;
        // The callback writes into the local played by reference, so the panel must not outlive
        // this function. The filter "all" makes the gallery start with the cards of every tab.
        QQuickItem* panel = TableModals::build_ceremony_gallery_modal(
            [] {}, [&](const QString& k) { played << "play " + k; }, "all",
            {_svc->clock.get(), _svc->config.get(), _svc->audio.get(), _svc->state.get()});
        panel->setParentItem(win.contentItem());
        panel->setSize(QSizeF(1100, 634));
        QCOMPARE(card_keys(panel).size(), 21);
        // The button is looked up by tab id, so the test depends neither on the order of the tabs
        // nor on their captions.
        StyledButton* tab_btn = nullptr;
        for (const UiTabBar::Tab& t : panel->findChild<UiTabBar*>("GalleryTabs")->tabs())
            if (t.id == tab) tab_btn = t.btn;
        QVERIFY(tab_btn);
        emit tab_btn->clicked();
        QCOMPARE(card_keys(panel), keys);
        // The selected tab pressed again builds the same cards anew.
        QPointer<QQuickItem> first = card_of(panel, keys.first());
        emit tab_btn->clicked();
        QCOMPARE(card_keys(panel), keys);
        // The QPointer turns null once the old card is deleted. A plain pointer could equal the
        // new card by chance if the allocator reused the address.
        QVERIFY(card_of(panel, keys.first()) != first.data());
        // A card's press: the click, then the key.
        connect(_svc->audio.get(), &AudioManager::sfx_started, this,
                [&](const QString& cue, int, int, double) { played << "sfx " + cue; });
        // Looked up only now, because the second press of the tab replaced the cards.
        QQuickItem* card = card_of(panel, keys.last());
        // Gives the event loop a turn, so that events left over from rebuilding the grid are
        // handled before the press arrives.
        QTest::qWait(20);
        // A real mouse press at the centre of the card, not an emitted clicked(), so that hit
        // testing and the button's own sound take part. Scene coordinates serve as window
        // coordinates here.
        QTest::mouseClick(&win, Qt::LeftButton, {}, card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint());
        // Sound and key go into the same list, which is what makes their order visible; two
        // separate lists would pass with the order reversed.
        QCOMPARE(played, QStringList({"sfx ui_click", "play " + keys.last()}));
        QVERIFY(!qobject_cast<StyledButton*>(card)->takes_focus());
        // setParentItem() sets the visual parent and not the QObject owner, so the window would
        // not delete the panel.
        delete panel;
    }

    // The frames: names over backdrops, the flower's tile, the tinted
    // calligraphy; and the picture.
    void thumbnails_in_the_grid() {
        SceneWindow win(_svc->clock.get());
        win.resize(1280, 720);
        // The background must stay dark for the brightness check below: this colour has a qGray of
        // 11, far under the threshold of 90.
        win.setColor(QColor(0x0b, 0x0a, 0x12));
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        // Audio and state are left out of the services; the thumbnails are checked without
        // pressing any card.
        QQuickItem* panel = TableModals::build_ceremony_gallery_modal([] {}, [](const QString&) {}, "all",
                                                                      {_svc->clock.get(), _svc->config.get()});
        panel->setParentItem(win.ui_root());
        panel->setSize(QSizeF(1100, 634));
        panel->setPosition(QPointF(90, 43));
        _svc->advance(0.1);
        // These three entries have no picture of their own, so the caption has to be drawn as the
        // thumbnail.
        for (const char* key : {"tenpai_aura", "reveal_win", "reveal_draw"})
            QVERIFY2(card_of(panel, key)->findChild<QQuickItem*>("GalleryThumbName"), key);
        auto* tile = qobject_cast<TileCardItem*>(card_of(panel, "flower")->findChild<QQuickItem*>("GalleryThumbTile"));
        QVERIFY(tile && tile->kind() == QLatin1String("1f") && !tile->is_gold());
        // Their calligraphy is recoloured, so the tint must be something other than white, which
        // would leave the picture as it is.
        for (const char* key : {"dealer_streak", "dealer_swap", "round_draw"}) {
            QQuickItem* pic = card_of(panel, key)->findChild<QQuickItem*>("GalleryThumbPicture");
            QVERIFY2(pic, key);
            QVERIFY(pic->property("tint").value<QColor>() != QColor(Qt::white));
        }
        // The counterpart: zimo keeps its own colours, and both an unset tint and a white one
        // count as that.
        QVERIFY(!card_of(panel, "zimo")->findChild<QQuickItem*>("GalleryThumbPicture")->property("tint").value<QColor>().isValid() ||
                card_of(panel, "zimo")->findChild<QQuickItem*>("GalleryThumbPicture")->property("tint").value<QColor>() ==
                    QColor(Qt::white));
        const QImage img = win.grabWindow();
        SceneTestSupport::save_screenshot(img, QStringLiteral("ceremony_gallery"));
        // Every card of the first row shows a lit thumbnail over the dark frame.
        for (QQuickItem* c : panel->findChildren<QQuickItem*>("GalleryThumbFrame")) {
            // Skips frames no longer in the scene and those that begin more than 300 pixels down,
            // which leaves the upper part of the grid.
            if (!c->parentItem() || c->mapToScene(QPointF(0, 0)).y() > 300) continue;
            // The rectangle in scene units is used to index the grabbed image directly, which
            // holds at a device pixel ratio of 1.
            const QRect r = c->mapRectToScene(QRectF(0, 0, c->width(), c->height())).toRect();
            int lit = 0;
            for (int y = r.top(); y < r.bottom(); y += 2)
                for (int x = r.left(); x < r.right(); x += 2) lit += qGray(img.pixel(x, y)) > 90;
            // Every second pixel is sampled in both directions, so 60 lit samples stand for about
            // 240 bright pixels. An empty frame over the dark background stays near 0.
            QVERIFY2(lit > 60, qPrintable(QString("frame at %1,%2: %3").arg(r.x()).arg(r.y()).arg(lit)));
        }
        delete panel;
    }

    // ------------------------------------------------------------ previews

    void key_to_request_data() {
        // No live view is set for these rows, so they show the fallbacks: gold 5m, seat 0 and its
        // name 甲. The three calls come from relative seats 0, 1 and 2, and just the first is
        // marked as the player's own.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("request");
        QTest::newRow("kai_jin") << "kai_jin" << "kai_jin 5m";
        QTest::newRow("qiangjin") << "qiangjin" << "qiangjin 5m 甲 chenbo";
        QTest::newRow("flower") << "flower" << "flower 1f";
        QTest::newRow("chi") << "chi" << "call CHI 0 chenbo 1";
        QTest::newRow("peng") << "peng" << "call PENG 1 shenwan 0";
        QTest::newRow("kong") << "kong" << "call KONG 2 luming 0";
        QTest::newRow("zimo") << "zimo" << "win 自 摸 甲 chenbo 42 5m";
        QTest::newRow("ronghe") << "ronghe" << "win 荣 和 甲 chenbo 28 5m";
        QTest::newRow("tianhu") << "tianhu" << "win 天 胡 甲 chenbo 88 5m";
        QTest::newRow("ron_lightning") << "ron_lightning" << "ron 1 0 甲 chenbo";
        QTest::newRow("dealer_streak") << "dealer_streak" << "dealer 1 2";
        QTest::newRow("dealer_swap") << "dealer_swap" << "dealer 0 0";
        QTest::newRow("round_draw") << "round_draw" << "draw";
        // Read as four hands, viewer 0, gold 5m, not a drawn round, first tile id 0. reveal_draw
        // differs in the drawn flag alone.
        QTest::newRow("reveal_win") << "reveal_win" << "reveal 4 0 5m 0 first 0";
        QTest::newRow("reveal_draw") << "reveal_draw" << "reveal 4 0 5m 1 first 0";
        // The big hands bring their own gold: 9p here, where the other rows fall back to 5m.
        QTest::newRow("big_jinlong") << "big_jinlong" << "big jinlong 甲 17 9p chenbo";
    }
    void key_to_request() {
        QFETCH(QString, key);
        QFETCH(QString, request);
        RecordingStage* s = nullptr;
        auto p = previews(&s);
        QVERIFY(p->trigger_preview(key));
        // Looks for the line anywhere in the log, since a preview may send further requests around
        // it. On failure the whole log is printed.
        QVERIFY2(_log.contains(request), qPrintable(_log.join(" | ")));
    }

    // The demo data: the live gold, the viewing seat named; the final hands.
    void demo_data() {
        RecordingStage* s = nullptr;
        auto p = previews(&s);
        // Seat 2 differs on purpose from the viewer_seat 1 in live(): the expected name 丙 proves
        // that the seat comes from my_seat().
        s->seat = 2;
        s->view = live("PLAYER_TURN", false);
        p->trigger_preview("zimo");
        QCOMPARE(_log.last(), QStringLiteral("win 自 摸 丙 chenbo 42 7s"));
        // An unknown key is refused with false, and the prefix "big_" alone does not make a key
        // valid.
        QVERIFY(!p->trigger_preview("big_unknown") && !p->trigger_preview("nothing"));
        const auto hands = GalleryPreviews::demo_final_hands(true);
        QCOMPARE(int(hands.size()), 4);
        // Tile ids must differ between the hands, as the reveal lays them all on one table: seat 0
        // starts at 0, seat 1 at 20.
        QCOMPARE(hands[1].hand[0].id, 20);
        QCOMPARE(hands[1].hand[0].kind, FuzhouEvaluator::ALL_SUITED_KINDS[3]);
        QVERIFY(hands[0].is_winner && !hands[2].is_winner && hands[2].is_tenpai && !hands[3].is_tenpai);
        QCOMPARE(hands[0].winning_tile_id, std::optional<int>(15));
        // The same hands for a drawn round: the argument false takes the win away from seat 0.
        QVERIFY(!GalleryPreviews::demo_final_hands(false)[0].is_winner);
    }

    // Coming back: on the preview's own ceremony end, not a live one queued
    // ahead; the ready-hand force cleared first; a modal opened in between
    // keeps its place; a key that starts nothing comes back at once.
    void coming_back() {
        RecordingStage* s = nullptr;
        auto p = previews(&s);
        p->play_from_gallery("chi");
        // The awaited ceremony key is not always the gallery key: "chi" waits for "call_chi".
        // Comparing the end of a ceremony with the gallery key would never bring the gallery back.
        QCOMPARE(p->awaited_key(), QStringLiteral("call_chi"));
        p->on_ceremony_finished("flower");  // a live one ahead of it
        _svc->advance(0.05);
        QVERIFY(!_log.contains("gallery"));
        p->on_ceremony_finished("call_chi");
        QVERIFY(!_log.contains("gallery"));  // at the end of the frame
        // The return waits for the next step of the clock and does not happen inside the finish
        // signal; 0.02 s is enough for it.
        _svc->advance(0.02);
        // Counted, not merely found, so that a second opening of the gallery would fail the test.
        QCOMPARE(_log.count("gallery"), 1);

        _log.clear();
        p->play_from_gallery("tenpai_aura");
        QVERIFY(p->tenpai_forced());
        p->on_ceremony_finished("tenpai_aura");
        _svc->advance(0.02);
        // Exact order: the modal closes before the effect starts, and the forced aura is switched
        // off before the gallery returns. Otherwise the aura would go on under the gallery.
        QCOMPARE(_log, QStringList({"close", "force 1", "pulse", "force 0", "gallery"}));

        _log.clear();
        p->play_from_gallery("zimo");
        // Raising the count is all it takes to hold the gallery back, although the awaited
        // ceremony does finish in the next line.
        s->shows++;  // a settlement came up meanwhile
        p->on_ceremony_finished("zimo");
        _svc->advance(0.05);
        QVERIFY(!_log.contains("gallery"));

        _log.clear();
        p->play_from_gallery("unknown_key");
        _svc->advance(0.02);
        // No ceremony would ever end for this key, so waiting for one would leave the player
        // without the gallery.
        QCOMPARE(_log, QStringList({"close", "gallery"}));
    }

    // The reveals: 2.0 s later the live table comes back, then the gallery.
    void reveal_restores_the_live_table() {
        RecordingStage* s = nullptr;
        auto p = previews(&s);
        s->view = live("PLAYER_TURN", false);
        p->play_from_gallery("reveal_win");
        // False right after the start: a reveal comes back by the clock and not through the end of
        // a ceremony, which is why on_ceremony_finished() is never called in this test.
        QVERIFY(!p->return_to_gallery());
        // 1.9 s and then 0.2 s more put the two checks on either side of the 2.0 s limit.
        _svc->advance(1.9);
        QVERIFY(!_log.contains("gallery"));
        _svc->advance(0.2);
        // mid(2) skips the closing of the modal and the demo reveal itself. The live view must be
        // restored before the gallery covers the table.
        QCOMPARE(_log.mid(2), QStringList({"sync PLAYER_TURN", "hud 0", "gallery"}));
        // Over a live round end: the live hands revealed again.
        _log.clear();
        s->view = live("ROUND_END", true);
        p->play_from_gallery("reveal_draw");
        _svc->advance(2.1);
        // Decoded: four hands, viewer 1, gold 7s, not drawn, first tile 90, thus the hands from
        // live() and not the demo ones. Here no view is synced and the round HUD is not switched
        // back on, because the round is still at its end.
        QCOMPARE(_log.mid(2), QStringList({"reveal 4 1 7s 0 first 90", "gallery"}));
        // A modal opened meanwhile stays.
        _log.clear();
        p->play_from_gallery("reveal_draw");
        s->shows++;
        _svc->advance(2.1);
        QVERIFY(!_log.contains("gallery"));
    }

    // On the real table: the gallery from the screen's opener, a reveal
    // preview over the live round, then the live table and the gallery back.
    void reveal_preview_on_the_3d_table() {
        // Rendering needs a display. On CI its absence is a failure, so that the picture test
        // cannot drop out unnoticed; elsewhere the test is skipped.
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
        // The window gets a clock of its own, while the table runs on the one in _svc. Waiting for
        // rendered frames thus does not move the ceremonies on. It is declared before the window,
        // so it outlives it.
        GameClock frames;
        SceneWindow win(&frames);
        win.resize(1280, 720);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        MahjongTable::Services ts;
        ts.state = _svc->state.get();
        ts.config = _svc->config.get();
        ts.clock = _svc->clock.get();
        // The live round under the preview on a wall of poor hands: a dealt
        // round could end at its opening (a robbed gold) and lay its win
        // ceremony over the preview.
        ts.engine_factory = TableScreenRig::engine_on(ScriptedWall{});
        // A QPointer, because the table is also a child of the window's root item: the pointer
        // turns null if the table is destroyed by other means.
        QPointer<MahjongTable> table = new MahjongTable(win.ui_root(), ts);
        table->setSize(QSizeF(1280, 720));
        table->configure_route({{"mode", "solo"}, {"opts", QVariantMap{{"open_gallery", true}}}});
        _svc->advance(1.0);
        QVERIFY(table->table_3d());
        QCOMPARE(table->hud()->active_modal()->objectName(), QStringLiteral("CeremonyGalleryModal"));
        QQuickItem* card = card_of(table->hud()->active_modal(), "reveal_win");
        // Emits the signal directly, as mouse input on a card is already covered by
        // tabs_and_cards().
        emit qobject_cast<StyledButton*>(card)->clicked();
        QVERIFY(!table->hud()->active_modal());
        // 1.2 s lies within the 2.0 s of the reveal. The 1.0 s further down brings the total to
        // 2.2 s, past its end.
        _svc->advance(1.2);
        QVERIFY(table->table_3d()->is_showing_reveal());
        QVERIFY(table->hud()->round_hud_suppressed());
        win.wait_frames(3);  // the demo hands' tiles have reached the renderer
        const QImage shot = win.grabWindow();
        SceneTestSupport::save_screenshot(shot, QStringLiteral("gallery_reveal_preview"));
        // The demo hands lie on the table: many ivory tile faces in the lower half.
        int ivory = 0;
        // Samples every third pixel in both directions, 107 rows of 360 points. More than 400 hits
        // is about one percent of them, a low bar that an empty table should still miss.
        for (int y = 380; y < 700; y += 3)
            for (int x = 100; x < 1180; x += 3) {
                // Ivory is bright with blue the weakest channel; the lower limit for blue lets the
                // warm tone through.
                const QColor c = shot.pixelColor(x, y);
                ivory += c.red() > 200 && c.green() > 190 && c.blue() > 160;
            }
        QVERIFY2(ivory > 400, qPrintable(QString::number(ivory)));
        _svc->advance(1.0);
        QVERIFY(!table->table_3d()->is_showing_reveal());
        QVERIFY(!table->hud()->round_hud_suppressed());
        QCOMPARE(table->hud()->active_modal()->objectName(), QStringLiteral("CeremonyGalleryModal"));
        // Deleted while the window, its clock and the services still exist, since the table uses
        // them.
        delete table.data();
    }
};

// Creates a full application with a GUI, which the windows need. The .moc include below is
// required because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestCeremonyGallery)
#include "test_ceremony_gallery.moc"
