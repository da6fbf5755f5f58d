// The settlement: its texts and items for a table of round ends (pure, then
// built), its entrance on the manual clock (a press before the end settles
// it at once and goes no further, reduce_motion starts settled), and the
// pictures settlement_zimo.png and settlement_draw.png in build/screenshots/.
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "../shell/shell_test_support.h"
#include "dozidez_avezo.h"
#include "game_state.h"
#include "juice_manager.h"
#include "scene_factory.h"
#include "scene_test_support.h"
#include "score_transfer_arc_overlay.h"
#include "settlement_model.h"
#include "settlement_panel.h"
#include "table_modals.h"
#include "tile_card_item.h"
#include "ui_button.h"

// Feeds hand-built round ends through the settlement at two levels: the model derived from a view,
// checked as plain values, and the panel built from the same kind of view in a real window. The
// fixtures assemble a finished round, a win and its payments, which each test then bends to the
// case it needs. Panel tests go through show(), which records footer callbacks, and advance(),
// which moves the clock the panel animates on, so the entrance can be stopped at an exact moment.
// Sound cues are recorded as well, since they reveal which entrance steps really ran. PlayerView
// is registered here because it travels as a test data column.
Q_DECLARE_METATYPE(PlayerView)

namespace {

// Ids run on from first_id in list order, so a tile's position in the list gives its id. Tests
// rely on this to pick a winning tile by number, and pass a different first_id to tell one hand
// from another.
TileList tiles(std::initializer_list<const char*> kinds, int first_id = 0) {
    TileList out;
    int id = first_id;
    for (const char* k : kinds) out.push_back(Tile{id++, k});
    return out;
}

// A finished round at seat 0's view: four seats, gold 5m, round 3.
PlayerView round_end() {
    // No result and no draw flag are set here. Used as it stands, this is a round that ended
    // without either, which is a case of its own in the text table.
    PlayerView v;
    v.round_id = "local-3";
    v.round_number = 3;
    v.phase = std::string(Phase::ROUND_END);
    v.gold_kind = "5m";
    for (int s = 0; s < 4; ++s) {
        SeatView sv;
        sv.seat = s;
        sv.score = 1000 + 10 * s;
        v.seats.push_back(sv);
    }
    return v;
}

// The deltas are indexed by seat, positive for what a seat gains. The hand and the line items are
// the same for every win, so they need not add up to the deltas: the expected total of 42 is the
// winner's delta, not a sum of the ledger.
WinResult win(int winner, const char* type, const char* pattern, std::array<int, 4> deltas) {
    WinResult r;
    r.winner_seat = winner;
    r.win_type = type;
    r.pattern = pattern;
    r.deltas = deltas;
    // 16 tiles, two of them gold; the winning tile is id 7 (a 3p).
    r.winning_hand = tiles({"9s", "1m", "5m", "2m", "3m", "7p", "8p", "3p", "9p", "4s", "5s", "6s", "5m", "1z", "1z", "2s"});
    r.winning_tile_id = 7;
    // One item for each way of writing a ledger value, including an empty kind. Tests address the
    // rows by position, so a new item belongs at the end.
    r.line_items = {{"底分", 5, "additive"}, {"金牌 ×2", 2, "multiplier"}, {"自摸奖励", 10, "bonus"}, {"花牌", 3, ""}};
    return r;
}

// The three payers' 14 each make up the winner's 42, so each seat other than 0 has an arc to draw.
PlayerView zimo_view() {
    PlayerView v = round_end();
    v.last_win_result = win(0, "ZIMO", "ZIMO", {42, -14, -14, -14});
    return v;
}

// Indexed by seat, like CHARS below it. Seat 1 is therefore 沈婉 in the expected sub lines.
const QStringList NAMES{"林清", "沈婉", "陈伯", "陆鸣"};
const QStringList CHARS{"linqing", "shenwan", "chenbo", "luming"};

// findChildren follows QObject ownership, which can still hold items that have left the scene.
// Those without a visual parent are dropped so that counts match what can be shown.
QList<QQuickItem*> named(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> out;
    for (QQuickItem* i : root->findChildren<QQuickItem*>(name))
        if (i->parentItem()) out << i;
    return out;
}
QString text_of(QQuickItem* root, const QString& name) {
    QQuickItem* i = root->findChild<QQuickItem*>(name);
    return i ? i->property("text").toString() : QStringLiteral("<none>");
}

// Counts pixels whose three channels each lie within tol of the colour, both ends included. With
// red 0xb8 (184) and tol 60, red may be 124 to 244. The rectangle is clipped to the image first,
// so one that hangs over the edge is allowed.
int count_near(const QImage& img, const QRect& r, const QColor& c, int tol) {
    int n = 0;
    for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) <= tol && std::abs(p.green() - c.green()) <= tol &&
                std::abs(p.blue() - c.blue()) <= tol)
                ++n;
        }
    return n;
}

// The mapping includes scale and rotation, so for the tilted stamp this is the upright box around
// it, rounded to whole pixels.
QRect scene_rect(QQuickItem* i) { return i->mapRectToScene(QRectF(0, 0, i->width(), i->height())).toRect(); }

}  // namespace

// Each test gets its own window, services and recordings from init(). The panel borrows raw
// service pointers, which dictates the teardown order in cleanup().
class TestSettlement : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellServices> _svc;
    std::unique_ptr<QQuickWindow> _win;
    // Clears itself when the panel is deleted, so a test may delete its panel early and cleanup()
    // can still delete through it.
    QPointer<SettlementPanel> _panel;
    // Footer callbacks in the order they fired. An empty list after a press shows that the press
    // did not reach a button's action.
    QStringList _calls;
    QStringList _sfx;

    TableModals::Services services() const {
        return {_svc->clock.get(), _svc->config.get(), _svc->audio.get(), _svc->state.get()};
    }
    // setParentItem places the panel in the scene but gives the window no ownership, so it has to
    // be deleted by hand. _panel tracks just the latest one: delete it before calling show() again
    // in the same test.
    SettlementPanel* show(const PlayerView& v) {
        QQuickItem* p = TableModals::build_settlement_modal(
            v, NAMES, [this] { _calls << "peek"; }, [this] { _calls << "next"; }, [this] { _calls << "home"; }, CHARS,
            services());
        _panel = qobject_cast<SettlementPanel*>(p);
        p->setParentItem(_win->contentItem());
        p->setSize(QSizeF(1280, 720));
        return _panel;
    }
    void advance(double s) { _svc->advance(s); }
    QImage grab() {
        QCoreApplication::processEvents();
        return _win->grabWindow();
    }

private slots:
    void init() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            // In CI a missing display is a failure, since a skip there would let the pictures go
            // unchecked unnoticed.
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
        _svc = std::make_unique<ShellServices>();
        _calls.clear();
        _sfx.clear();
        // Connected before any panel exists, so a cue played while the panel is being shown is
        // recorded too.
        connect(_svc->audio.get(), &AudioManager::sfx_started, this,
                [this](const QString& cue, int, int, double) { _sfx << cue; });
        _win = std::make_unique<QQuickWindow>();
        _win->resize(1280, 720);
        _win->setColor(QColor(0x20, 0x40, 0x30));
        _win->show();
        QVERIFY(QTest::qWaitForWindowExposed(_win.get()));
    }
    void cleanup() {
        // The panel goes first because it holds pointers into the services. Deferred deletions are
        // then flushed while the window and services still exist, and the services are released
        // last.
        delete _panel.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        _win.reset();
        _svc.reset();
    }

    // ---------------------------------------------------------------- texts

    void texts_and_rules_data() {
        QTest::addColumn<PlayerView>("view");
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("stamped");
        QTest::addColumn<QList<int>>("payers");

        PlayerView drawn = round_end();
        drawn.is_draw_round = true;
        QTest::newRow("drawn round") << drawn << "第 3 局 · 牌墙摸尽" << "荒牌流局" << "流局" << "" << false << QList<int>{};
        PlayerView none = round_end();
        // Title and sub line fall back to the drawn wording as soon as there is no result, but the
        // pill follows is_draw_round, which is unset here, and so stays 和了.
        QTest::newRow("no result") << none << "第 3 局 · 牌墙摸尽" << "荒牌流局" << "和了" << "" << false << QList<int>{};
        PlayerView ron = round_end();
        // Payers are the seats with a negative delta. Here that is seat 2 alone; seats 0 and 3
        // have zero and pay nothing.
        ron.last_win_result = win(1, "RON", "PING_HU", {0, 17, -17, 0});
        ron.last_win_result->loser_seat = 2;
        QTest::newRow("discard win, 17") << ron << "沈婉 · 接炮（陈伯 点炮）" << "平胡" << "和了" << "荣和胜出" << false
                                         << QList<int>{2};
        PlayerView ron18 = ron;
        // Same win, one point more: together with the row above it pins the stamp's threshold for
        // a discard win between 17 and 18.
        ron18.last_win_result->deltas = {0, 18, -18, 0};
        QTest::newRow("discard win, 18") << ron18 << "沈婉 · 接炮（陈伯 点炮）" << "平胡" << "和了" << "荣和胜出" << true
                                         << QList<int>{2};
        PlayerView far_loser = ron;
        // With no name for the discarder the sub line drops that part and uses the badge's
        // wording. The payer is still seat 2, because payers come from the deltas and not from
        // loser_seat.
        far_loser.last_win_result->loser_seat = 7;  // beyond the names
        QTest::newRow("discarder unnamed") << far_loser << "沈婉 · 荣和胜出" << "平胡" << "和了" << "荣和胜出" << false
                                           << QList<int>{2};
        PlayerView zimo = zimo_view();
        // A gain of 3 is far below the discard threshold, yet the stamp appears: a self-drawn win
        // is stamped regardless of that limit.
        zimo.last_win_result->deltas = {3, -1, -1, -1};
        QTest::newRow("self-drawn, small") << zimo << "林清 · 自摸胜出" << "自摸" << "和了" << "自摸胜出" << true
                                           << QList<int>{1, 2, 3};
        PlayerView opening = round_end();
        opening.last_win_result = win(0, "OPENING", "TIANHU", {30, -10, -10, -10});
        QTest::newRow("opening") << opening << "林清 · 开局成和" << "天胡" << "和了" << "开局天和" << true
                                 << QList<int>{1, 2, 3};
        PlayerView baxian = round_end();
        // A pattern without a translated title is shown as its raw code.
        baxian.last_win_result = win(3, "ZIMO", "BA_XIAN", {-5, -5, -5, 15});
        QTest::newRow("server pattern") << baxian << "陆鸣 · 自摸胜出" << "BA_XIAN" << "和了" << "自摸胜出" << true
                                        << QList<int>{0, 1, 2};
    }
    void texts_and_rules() {
        QFETCH(PlayerView, view);
        QFETCH(QString, sub);
        QFETCH(QString, title);
        QFETCH(QString, pill);
        QFETCH(QString, badge);
        QFETCH(bool, stamped);
        QFETCH(QList<int>, payers);
        const SettlementModel m = SettlementModel::derive(view, NAMES, CHARS, "chenbo");
        QCOMPARE(m.sub_line, sub);
        QCOMPARE(m.title, title);
        QCOMPARE(m.pill, pill);
        QCOMPARE(m.badge, badge);
        QCOMPARE(m.stamped, stamped);
        // Copied into a QList because QCOMPARE needs both sides to be of one type.
        QCOMPARE(QList<int>(m.payers.begin(), m.payers.end()), payers);
        QCOMPARE(int(m.cards.size()), 4);
        // Covers the first two rows, where no win exists. The seat cards remain, each with a delta
        // of "0", while everything belonging to a winning hand must be absent.
        if (!m.won) {
            QVERIFY(m.sorted_tiles.empty() && !m.winning_tile && m.ledger.empty());
            for (const auto& c : m.cards) QCOMPARE(SettlementModel::delta_text(c.delta), QStringLiteral("0"));
        }
    }

    // The hand, flowers, ledger, total and the fallbacks of short lists.
    void hand_ledger_and_fallbacks() {
        PlayerView v = zimo_view();
        // The winning tile of the gold kind: set apart, gold.
        v.last_win_result->winning_tile_id = 2;
        // Id 2 is the third tile of the fixture hand, a 5m. Taking it out leaves 15, and the other
        // 5m, id 12, sorts to the front. The tile must be found by id, since its kind occurs
        // twice.
        SettlementModel m = SettlementModel::derive(v, NAMES, CHARS, "chenbo");
        QVERIFY(m.winning_tile && m.winning_tile->kind == "5m");
        QCOMPARE(int(m.sorted_tiles.size()), 15);
        QCOMPARE(m.sorted_tiles.front().kind, std::string("5m"));  // the other gold leads
        QCOMPARE(m.ledger.at(1).value, QStringLiteral("×2"));
        QCOMPARE(m.ledger.at(1).value_color, QColor("#5eead4"));
        QCOMPARE(m.ledger.at(2).label_color, DozidezAvezo::GOLD_300);  // bonus
        QCOMPARE(m.ledger.at(3).value, QStringLiteral("+3"));         // no kind: additive
        // A gain gets a plus sign, zero gets no sign, and a loss keeps its own minus.
        QCOMPARE(SettlementModel::total_text(42), QStringLiteral("本局总计  +42 分"));
        QCOMPARE(SettlementModel::total_text(0), QStringLiteral("本局总计  0 分"));
        QCOMPARE(SettlementModel::delta_text(-14), QStringLiteral("-14"));
        // No tile of that id: all sorted, nothing apart.
        v.last_win_result->winning_tile_id = 99;
        // Ids in the fixture hand run from 0 to 15, so 99 matches nothing and all 16 tiles stay in
        // the sorted row.
        m = SettlementModel::derive(v, NAMES, CHARS, "chenbo");
        QVERIFY(!m.winning_tile);
        QCOMPARE(int(m.sorted_tiles.size()), 16);
        // An empty winning hand: the winner's final hand.
        v.last_win_result->winning_hand.clear();
        // The winner, seat 0, is deliberately the second entry, so a lookup by position would
        // return the 1p with id 50. The expected first id of 60 proves the match is made by seat.
        v.all_final_hands = std::vector<FinalHand>{{1, tiles({"1p"}, 50)}, {0, tiles({"2p", "3p"}, 60)}};
        m = SettlementModel::derive(v, NAMES, CHARS, "chenbo");
        QCOMPARE(int(m.sorted_tiles.size()), 2);
        QCOMPARE(m.sorted_tiles.front().id, 60);
        // 14 flowers: counted 14, 12 shown.
        for (int i = 0; i < 14; ++i) v.seats[0].flowers.push_back(Tile{100 + i, "1f"});
        // The label needs the true number while the row has limited room, so count and shown tiles
        // are kept apart and must not be derived from each other.
        m = SettlementModel::derive(v, NAMES, CHARS, "chenbo");
        QCOMPARE(m.flower_count, 14);
        QCOMPARE(int(m.shown_flowers.size()), 12);
        // Short name and character lists.
        m = SettlementModel::derive(v, {}, {}, "chenbo");
        // With empty lists the winner gets a generic name and the other seats a numbered one
        // counted from 1, so card 2 reads 座位3. The winner's character is the one passed as last
        // argument, whereas card 1 still gets a default of its own.
        QCOMPARE(m.sub_line, QStringLiteral("胜者 · 自摸胜出"));
        QCOMPARE(m.winner_char, QStringLiteral("chenbo"));
        QCOMPARE(m.cards.at(2).name, QStringLiteral("座位3"));
        QCOMPARE(m.cards.at(1).char_id, QStringLiteral("shenwan"));
        // The fairness code.
        QCOMPARE(SettlementModel::fairness_code_of(v), QStringLiteral("verified-rou"));
        v.fairness_hash = "sha256:0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
        QCOMPARE(SettlementModel::fairness_code_of(v), QStringLiteral("0123456789ab"));
    }

    // Built: the items follow the model; the fairness button toasts; the
    // footer's callbacks.
    void built_items() {
        // Must be set before show(), so that the panel is built settled and its final texts can be
        // read without moving the clock.
        _svc->config->reduce_motion = true;
        PlayerView v = zimo_view();
        v.last_win_result->winning_tile_id = 2;
        for (int i = 0; i < 14; ++i) v.seats[0].flowers.push_back(Tile{100 + i, "1f"});
        v.fairness_hash = "sha256:feedfacecafe0123456789";
        SettlementPanel* p = show(v);
        QVERIFY(p->settled());
        QCOMPARE(named(p, "SettlementHandTile").size(), 15);
        auto* winning = qobject_cast<TileCardItem*>(p->findChild<QQuickItem*>("SettlementWinningTile"));
        QVERIFY(winning && winning->is_gold());
        QVERIFY(winning->x() - named(p, "SettlementHandTile").last()->x() > 36 + 3 + 6);  // the gap
        // The label reports all 14 flowers although the row below holds 12.
        QCOMPARE(text_of(p, "SettlementFlowerLabel"), QStringLiteral("花牌(14)："));
        QCOMPARE(named(p, "SettlementFlowerTile").size(), 12);
        QCOMPARE(named(p, "SettlementLedgerRow").size(), 4);
        QCOMPARE(text_of(p, "SettlementTotal"), QStringLiteral("本局总计  +42 分"));
        QCOMPARE(text_of(p, "SeatDelta1"), QStringLiteral("-14"));
        QVERIFY(p->stamp());
        QVERIFY(p->arc_overlay());
        QCOMPARE(int(p->arc_overlay()->pairs.size()), 3);
        QSignalSpy toasts(_svc->state.get(), &GameState::toast_requested);
        auto* verify = p->findChild<StyledButton*>("SettlementVerifyBtn");
        emit verify->clicked();
        emit verify->clicked();
        // Two presses give two toasts: the button stays usable after the first.
        QCOMPARE(toasts.count(), 2);
        QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("✓ 本局牌序公平校验通过（存证号：feedfacecafe）"));
        QCOMPARE(toasts.at(0).at(1).toString(), QStringLiteral("success"));
        emit p->findChild<StyledButton*>("SettlementPeekBtn")->clicked();
        emit p->findChild<StyledButton*>("SettlementHomeBtn")->clicked();
        emit p->findChild<StyledButton*>("SettlementNextBtn")->clicked();
        QCOMPARE(_calls, QStringList({"peek", "home", "next"}));
        // Under reduce_motion the arcs are complete without an impact.
        QCOMPARE(p->arc_overlay()->progress(), 1.0);
        // Unlike an entrance cut short by a press, which reports one impact, reduced motion
        // reports none.
        QCOMPARE(p->impacts(), 0);
        // The hints of a full-screen page.
        QCOMPARE(p->property("fullscreen_stage").toBool(), true);
        QCOMPARE(p->property("dismiss_on_backdrop").toBool(), false);
        // Without this the next show() would overwrite _panel, and the first panel would stay in
        // the window with nothing left to delete it.
        delete _panel.data();

        // A drawn round: no hand, ledger, total, stamp or arcs; zero cards.
        PlayerView d = round_end();
        d.is_draw_round = true;
        // Reduced motion is still on, so this panel is settled at once as well.
        p = show(d);
        QVERIFY(named(p, "SettlementHandTile").isEmpty() && named(p, "SettlementLedgerRow").isEmpty());
        QVERIFY(!p->findChild<QQuickItem*>("SettlementTotal") && !p->stamp() && !p->arc_overlay());
        QCOMPARE(text_of(p, "SettlementDrawGlyph"), QStringLiteral("流\n局"));
        QCOMPARE(text_of(p, "SettlementDrawNote"), QStringLiteral("荒牌连庄"));
        for (int s = 0; s < 4; ++s) QCOMPARE(text_of(p, QString("SeatDelta%1").arg(s)), QStringLiteral("0"));
    }

    // ------------------------------------------------------------- timeline

    // A press at 0.5 s on a stamped self-drawn win settles everything at
    // once; the press is consumed, the stamp's effects are dropped.
    void press_before_settled() {
        SettlementPanel* p = show(zimo_view());
        QCOMPARE(_sfx.count("coin"), 1);
        QVERIFY(!p->settled());
        // The running count writes its own plus sign, so it starts at "+0", while total_text(0)
        // gives a bare "0".
        QCOMPARE(text_of(p, "SettlementTotal"), QStringLiteral("本局总计  +0 分"));
        advance(0.5);
        QVERIFY(!p->settled());
        QVERIFY(p->stamp()->scale() > 1.01);  // not landed yet
        QCOMPARE(_sfx.count("kong"), 0);
        // The press lands where "再来一局" will be: it starts no round.
        auto* next = p->findChild<UiButton*>("SettlementNextBtn");
        // Taken in scene coordinates while the entrance is still running, and used again for the
        // click after settling, so both presses hit the same spot with different results.
        const QPoint at = next->mapToScene(QPointF(next->width() / 2, next->height() / 2)).toPoint();
        QTest::mousePress(_win.get(), Qt::LeftButton, {}, at);
        // The release is sent too, because a button could act on either half of a click; neither
        // may reach the callback.
        QTest::mouseRelease(_win.get(), Qt::LeftButton, {}, at);
        QVERIFY(p->settled());
        QVERIFY(_calls.isEmpty());
        QCOMPARE(text_of(p, "SettlementTotal"), QStringLiteral("本局总计  +42 分"));
        QCOMPARE(text_of(p, "SeatDelta0"), QStringLiteral("+42"));
        QCOMPARE(text_of(p, "SeatDelta3"), QStringLiteral("-14"));
        QCOMPARE(p->stamp()->rotation(), -9.0);
        QCOMPARE(p->stamp()->scale(), 1.0);
        QCOMPARE(p->findChild<QQuickItem*>("SettlementFooter")->opacity(), 1.0);
        // The paper rests slightly transparent, so its settled opacity is 0.86 and not 1.
        QCOMPARE(p->findChild<QQuickItem*>("SettlementPaper")->opacity(), 0.86);
        QCOMPARE(p->arc_overlay()->progress(), 1.0);
        // The impact had not happened by 0.5 s. Settling completes the arcs, which delivers it
        // once, and the winner's card flashes as a result.
        QCOMPARE(p->impacts(), 1);
        QVERIFY(p->winner_flash().x() > 1.4f);
        // One coin on showing the panel and a second on settling it.
        QCOMPARE(_sfx.count("coin"), 2);
        // Nothing of the stopped entrance comes back.
        advance(1.5);
        // By now, 2 s in, the stamp would long have landed if its tween had survived. Its sound,
        // its shake and a second impact must all be missing, while the flash has faded back to the
        // neutral (1, 1, 1).
        QCOMPARE(_sfx.count("kong"), 0);
        QCOMPARE(p->impacts(), 1);
        QVERIFY(!JuiceManager::shake_transform(p->findChild<QQuickItem*>("SettlementResult")));
        QCOMPARE(p->winner_flash(), QVector3D(1, 1, 1));
        // Once settled, a press on "再来一局" acts.
        QTest::mouseClick(_win.get(), Qt::LeftButton, {}, at);
        QCOMPARE(_calls, QStringList{"next"});
    }

    // Played out: the ticks, the stamp's landing, the arcs' impact, then
    // settled at 1.2 s. The picture shows the stamp and the arrived arcs.
    void entrance_played_out() {
        SettlementPanel* p = show(zimo_view());
        // At 0.7 s the stamp has landed, as its "kong" shows, but the arcs have not reached the
        // winner yet.
        advance(0.7);
        QCOMPARE(_sfx.count("select_tick"), 4);
        QCOMPARE(_sfx.count("kong"), 1);
        QCOMPARE(p->impacts(), 0);
        // Now at 1.15 s, just short of the 1.2 s end: the impact comes before the panel counts as
        // settled. The next step, to 1.45 s, passes that end.
        advance(0.45);
        QCOMPARE(p->impacts(), 1);
        QVERIFY(!p->settled());
        advance(0.3);
        QVERIFY(p->settled());
        QCOMPARE(text_of(p, "SettlementTotal"), QStringLiteral("本局总计  +42 分"));
        advance(0.6);  // the flash and the foil fade
        // Grabbed at 2.05 s. A flash still fading would shift the colours counted below.
        const QImage img = grab();
        SceneTestSupport::save_screenshot(img, QStringLiteral("settlement_zimo"));
        // The stamp's cinnabar over the result column's top right.
        QVERIFY(count_near(img, scene_rect(p->stamp()), QColor(0xb8, 0x22, 0x1a), 60) > 1500);
        // The title in gold.
        QVERIFY(count_near(img, scene_rect(p->findChild<QQuickItem*>("SettlementTitle")), DozidezAvezo::GOLD_300, 40) >
                80);
        // An arc lies lit above the cards, between a payer's and the winner's.
        const QRect c1 = scene_rect(p->seat_card(1)), c0 = scene_rect(p->seat_card(0));
        // A strip 40 wide and 60 high, centred between the two cards and ending at the winner
        // card's top edge. The arcs bow upwards, so their light must fall in this strip and not on
        // a card.
        const QRect above((c0.center().x() + c1.center().x()) / 2 - 20, c0.top() - 60, 40, 60);
        QVERIFY(count_near(img, above, QColor(255, 230, 150), 70) > 20);
    }

    void reduce_motion_starts_settled() {
        _svc->config->reduce_motion = true;
        SettlementPanel* p = show(zimo_view());
        QVERIFY(p->settled());
        // No tween is created at all, rather than one created and then finished, so there is
        // nothing that could fire later.
        QCOMPARE(p->entrance_tween_count(), 0);
        QCOMPARE(text_of(p, "SettlementTotal"), QStringLiteral("本局总计  +42 分"));
        QCOMPARE(p->stamp()->rotation(), -9.0);
        // Runs past the normal 1.2 s entrance, so a step started by mistake would have shown up in
        // the checks below. The coin is left out of the sound check.
        advance(1.5);
        QCOMPARE(p->impacts(), 0);
        QCOMPARE(_sfx.count("select_tick") + _sfx.count("kong"), 0);
        QCOMPARE(p->arc_overlay()->anim_time(), 0.0);
    }

    void drawn_round_picture() {
        PlayerView d = round_end();
        d.is_draw_round = true;
        SettlementPanel* p = show(d);
        // Past the 1.2 s end of the entrance, so the picture shows the glyph at rest.
        advance(1.4);
        QVERIFY(p->settled());
        const QImage img = grab();
        SceneTestSupport::save_screenshot(img, QStringLiteral("settlement_draw"));
        QVERIFY(count_near(img, scene_rect(p->findChild<QQuickItem*>("SettlementDrawGlyph")), DozidezAvezo::IVORY_100,
                           30) > 800);
    }
};

// The windows need a GUI application object, which this macro creates. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestSettlement)
#include "test_settlement.moc"
