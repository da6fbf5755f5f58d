// The table screen's heads-up display in a window: the modal layer (one
// panel at a time, the backdrop, the rack's input block, sizing), the
// dissolve vote and the table settings, the openers, stickers and emotes,
// the two levels of suppression, the portraits, and the settlement's place
// around a dissolve vote. Pictures go to build/screenshots/.
#include <QJsonArray>
#include <QQuickWindow>
#include <QtTest>

#include <functional>
#include <memory>

#include "table_screen_rig.h"
#ifdef VELMORA_HAVE_SERVER
#include "../../server/server_harness.h"
#include "scripted_wall.h"
#endif
#include "dozidez_avezo.h"
#include "dozidez_avezo_stylers.h"
#include "meta_modals.h"
#include "scene_test_support.h"
#include "table_hud.h"
#include "table_modal_layer.h"
#include "settlement_panel.h"
#include "table_modals.h"
#include "ui_button.h"
#include "hand_3d_rack.h"
#include "table_3d_scene.h"
#include "network_manager.h"

using namespace TableScreenRig;

namespace {

QRect scene_rect(QQuickItem* item) { return QRectF(item->mapToScene(QPointF(0, 0)), item->size()).toRect(); }

QJsonObject vote(qint64 expires, qint64 now, const QJsonObject& votes, const QJsonArray& required) {
    return QJsonObject{{"active", true},       {"requesterName", "阿明"}, {"expiresAtMs", expires},
                       {"serverNowMs", now},   {"votes", votes},          {"requiredSeats", required}};
}

// A finished solo round's view of seat 0 (computer play on a fixed seed).
PlayerView round_end_view() {
    FuzhouLocalEngine e({}, 11);
    e.start_round();
    for (int i = 0; i < 2000 && e.phase() != "ROUND_END"; ++i) {
        bool acted = false;
        for (int s = 0; s < 4 && !acted; ++s) {
            const GameAction a = e.choose_ai_action(s);
            if (!a.type.empty()) acted = !e.apply_action(a).empty();
        }
        if (!acted) break;
    }
    return e.get_player_view(0);
}

// A sticker's picture on screen: its middle is mostly lit pictogram and
// lacquer, where the dark plaque or card behind it would show if it were not.
bool picture_drawn(const QImage& shot, const QRect& r) {
    const QRect mid = r.adjusted(r.width() / 4, r.height() / 4, -r.width() / 4, -r.height() / 4);
    int lit = 0;
    for (int y = mid.top(); y <= mid.bottom(); ++y)
        for (int x = mid.left(); x <= mid.right(); ++x)
            if (shot.rect().contains(x, y) && shot.pixelColor(x, y).lightness() > 90) ++lit;
    return lit * 3 > mid.width() * mid.height();
}

}  // namespace

class TestTableHud : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellServices> _svc;
    // The plain window, or none while the table stands in the 3D one.
    std::unique_ptr<QQuickWindow> _win;
    Window3D _w3;
    QQuickWindow* win() const { return _w3.win ? _w3.win.get() : _win.get(); }
    QPointer<MahjongTable> _table;

    void advance(double seconds) { _svc->advance(seconds); }
    TableHud* hud() const { return _table->hud(); }

    // The table in a plain window over the flat board, or (on_3d) in the
    // client's own window over the 3D table, as a player sees it.
    void open_table(const QString& mode, bool on_3d = false, NetworkManager* net = nullptr,
                    MatchController::EngineFactory engine = {}) {
        QQuickItem* parent = _win->contentItem();
        if (on_3d) {
            _win.reset();
            QVERIFY(_w3.open());
            parent = _w3.main_layer();
        }
        _table = new MahjongTable(parent, table_services(*_svc, std::move(engine), net));
        _table->setSize(QSizeF(1280, 720));
        _table->configure_route({{"mode", mode}});
        advance(0.5);
        // the rack finds the tile under the pointer in the last frame drawn:
        // let the window draw the dealt hand before a test presses on it
        if (on_3d) _w3.win->wait_frames(2);
    }
    // Lets an opening fade end.
    void settle() { advance(0.4); }
    QImage shot() {
        win()->update();
        return win()->grabWindow();
    }

public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private slots:
    void init() {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !SceneTestSupport::can_render_3d()) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
        TileMeshFactory::clear_caches();
        _svc = std::make_unique<ShellServices>();
        _svc->config->player_character_id = QStringLiteral("chenbo");
        _win = std::make_unique<QQuickWindow>();
        _win->resize(1280, 720);
        _win->setColor(Qt::black);
        _win->show();
        QVERIFY(QTest::qWaitForWindowExposed(_win.get()));
    }
    void cleanup() {
        delete _table.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        _win.reset();
        _w3.close();
        _svc.reset();
    }

    // ------------------------------------------------------------ modal layer

    void a_second_modal_replaces_the_first_at_once() {
        open_table("solo");
        hud()->open_rules();
        QPointer<QQuickItem> rules = hud()->active_modal();
        QVERIFY(rules && rules->objectName() == QLatin1String("RulesModal"));
        advance(0.05);  // mid fade
        hud()->open_table_settings();
        QVERIFY(hud()->active_modal()->objectName() == QLatin1String("SettingsModal"));
        // The first is out of the scene in the same call, not fading.
        QVERIFY(rules.isNull() || (!rules->parentItem() && !rules->isVisible()));
        QCOMPARE(hud()->active_modal()->opacity(), 0.0);  // the new one starts its own fade
        settle();
        QCOMPARE(hud()->active_modal()->opacity(), 1.0);
        QVERIFY(qAbs(hud()->modal_layer()->backdrop_opacity() - TableModalLayer::BACKDROP_ALPHA) < 1e-6);
        // Under reduce_motion: at rest at once.
        _svc->config->reduce_motion = true;
        hud()->open_rules();
        QCOMPARE(hud()->active_modal()->opacity(), 1.0);
        QVERIFY(qAbs(hud()->modal_layer()->backdrop_opacity() - TableModalLayer::BACKDROP_ALPHA_REDUCED) < 1e-6);
    }

    void backdrop_presses_data() {
        QTest::addColumn<QString>("modal");
        QTest::addColumn<bool>("outside_closes");
        QTest::newRow("rules sheet") << "rules" << true;
        QTest::newRow("table settings") << "settings" << true;
        QTest::newRow("dissolve vote") << "vote" << false;
        QTest::newRow("settlement") << "settlement" << false;
    }
    void backdrop_presses() {
        QFETCH(QString, modal);
        QFETCH(bool, outside_closes);
        open_table("online");
        const auto open = [&] {
            if (modal == "rules") hud()->open_rules();
            else if (modal == "settings") hud()->open_table_settings();
            else if (modal == "vote") emit _svc->state->dissolve_vote_updated(vote(30000, 0, {}, {0, 1}));
            else hud()->show_modal(TableModals::build_settlement_modal(round_end_view(), {}, {}, {}, {}, {}));
        };
        open();
        settle();
        QQuickItem* panel = hud()->active_modal();
        QVERIFY(panel);
        // Inside never closes.
        QTest::mouseClick(win(), Qt::LeftButton, {}, scene_rect(panel).topLeft() + QPoint(30, 30));
        QCOMPARE(hud()->active_modal(), panel);
        // Outside: by the panel's hint. A right press never closes.
        QTest::mouseClick(win(), Qt::RightButton, {}, QPoint(4, 360));
        QCOMPARE(hud()->active_modal(), panel);
        QTest::mouseClick(win(), Qt::LeftButton, {}, QPoint(4, 360));
        QCOMPARE(hud()->active_modal() == nullptr, outside_closes);
    }

    void the_rack_block_follows_modal_and_drawer() {
        open_table("solo");
        // Every order of the four changes in which each opens before it closes.
        QList<int> ops{0, 1, 2, 3};  // 0 modal open, 1 modal close, 2 drawer open, 3 drawer close
        int orders = 0;
        do {
            if (ops.indexOf(0) > ops.indexOf(1) || ops.indexOf(2) > ops.indexOf(3)) continue;
            bool modal = false, drawer = false;
            for (int op : ops) {
                switch (op) {
                case 0: hud()->open_rules(); modal = true; break;
                case 1: hud()->close_modal(); modal = false; break;
                case 2: hud()->set_drawer_open(true); drawer = true; break;
                case 3: hud()->set_drawer_open(false); drawer = false; break;
                }
                QCOMPARE(hud()->hand_input_blocked(), modal || drawer);
            }
            QVERIFY(!hud()->hand_input_blocked());
            ++orders;
        } while (std::next_permutation(ops.begin(), ops.end()));
        QCOMPARE(orders, 6);
        // The flat rack ignores taps while the drawer is open; a sticker frees it.
        QVERIFY(!_table->rack_tiles().isEmpty());
        const int id = _table->rack_tiles().first()->property("tile_id").toInt();
        QTest::mouseClick(win(), Qt::LeftButton, {}, centre_of(hud()->sticker_toggle()));
        QVERIFY(hud()->drawer_open() && hud()->hand_input_blocked());
        _table->tap_tile(id);
        QCOMPARE(_table->selected_tile(), -1);
        auto* gg = hud()->sticker_drawer()->findChild<QQuickItem*>(QStringLiteral("Sticker_gg"));
        QTest::mouseClick(win(), Qt::LeftButton, {}, centre_of(gg));
        QVERIFY(!hud()->drawer_open() && !hud()->hand_input_blocked());
        QVERIFY(!hud()->sticker_toggle()->active());
        _table->tap_tile(id);
        QCOMPARE(_table->selected_tile(), id);
    }

    void the_open_panel_follows_the_viewport() {
        open_table("solo");
        hud()->open_rules();
        QQuickItem* panel = hud()->active_modal();
        const QSizeF at_720 = panel->size();
        _table->setSize(QSizeF(1600, 900));
        const QSizeF want = DozidezAvezoStylers::responsive_modal_size(QSizeF(1600, 900), QMarginsF(), 0.8, 0.84, 1060);
        QCOMPARE(panel->size(), want);
        QVERIFY(panel->size() != at_720);
        QCOMPARE(panel->position(), QPointF(std::round((1600 - want.width()) / 2), std::round((900 - want.height()) / 2)));
        // A full-screen stage takes the whole visible size, on every change.
        auto* stage = new QQuickItem;
        ModalHints h;
        h.fullscreen_stage = true;
        h.attach_to(stage);
        hud()->show_modal(stage);
        QCOMPARE(stage->size(), QSizeF(1600, 900));
        _table->setSize(QSizeF(1024, 600));
        QCOMPARE(stage->size(), QSizeF(1024, 600));
        QCOMPARE(stage->position(), QPointF(0, 0));
    }

    // ----------------------------------------------------------- dissolve vote

    void dissolve_seconds_and_seats() {
        struct Case {
            qint64 expires, now;
            int seconds;
        };
        for (const Case& c : {Case{29001, 0, 30}, Case{1030000, 1000000, 30}, Case{0, 5000, 0}, Case{1, 0, 1}})
            QCOMPARE(TableModals::dissolve_seconds_left(vote(c.expires, c.now, {}, {})), c.seconds);
        QCOMPARE(TableModals::dissolve_seconds_left(QJsonObject{{"active", true}}), 0);
        const QJsonObject v = vote(30000, 0, {{"1", true}, {"3", false}}, {1, 2, 3});
        QCOMPARE(TableModals::dissolve_seat_labels(v),
                 (QStringList{"座位2: ✓ 同意", "座位3: 等待中", "座位4: ✕ 拒绝"}));
        QCOMPARE(TableModals::dissolve_message(v), QStringLiteral("阿明 发起解散本局申请（剩余 30 秒，超时默认同意）"));
        // My vote of either value disables both buttons; no vote leaves them.
        struct Seat {
            int seat;
            bool can;
        };
        for (const Seat& s : {Seat{1, false}, Seat{3, false}, Seat{2, true}, Seat{0, true}}) {
            QCOMPARE(TableModals::dissolve_can_vote(v, s.seat), s.can);
            std::unique_ptr<QQuickItem> panel(TableModals::build_dissolve_modal(v, s.seat, {}));
            for (const char* name : {"DissolveRefuseBtn", "DissolveAgreeBtn"})
                QCOMPARE(panel->findChild<StyledButton*>(name)->is_disabled(), !s.can);
        }
    }

    void each_vote_update_rebuilds_the_vote_and_its_end_brings_a_toast() {
        open_table("online");
        QSignalSpy toasts(_svc->state.get(), &GameState::toast_requested);
        hud()->open_table_settings();
        emit _svc->state->dissolve_vote_updated(vote(20000, 0, {}, {0, 1, 2}));
        QPointer<QQuickItem> first = hud()->active_modal();
        QCOMPARE(first->objectName(), QStringLiteral("DissolveModal"));
        emit _svc->state->dissolve_vote_updated(vote(20000, 4000, {{"0", true}}, {0, 1, 2}));
        QVERIFY(hud()->active_modal() != first);
        QVERIFY(hud()->active_modal()->findChild<StyledButton*>("DissolveAgreeBtn")->is_disabled());
        // An inactive state opens nothing and leaves the open modal.
        QQuickItem* second = hud()->active_modal();
        emit _svc->state->dissolve_vote_updated(QJsonObject{{"active", false}});
        QCOMPARE(hud()->active_modal(), second);
        settle();
        win()->update();
        const QImage shot = win()->grabWindow();
        // The title in gold on the panel, the table dimmed around it.
        const QRect pr = scene_rect(second);
        QVERIFY(count_near(shot, QRect(pr.left(), pr.top(), pr.width(), 80), DozidezAvezo::GOLD_300) > 120);
        emit _svc->state->dissolve_resolved(QJsonObject{{"reason", "投票未通过，继续对局"}});
        QVERIFY(!hud()->active_modal());
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().first().toString(), QStringLiteral("投票未通过，继续对局"));
        emit _svc->state->dissolve_resolved(QJsonObject{});
        QCOMPARE(toasts.last().first().toString(), QStringLiteral("解散投票已结束"));
    }

    // The settlement and the vote: a vote replaces an open settlement and its
    // end brings the settlement back; a settlement due during a vote waits.
    void the_settlement_around_a_vote() {
        open_table("online");
        const PlayerView end = round_end_view();
        QCOMPARE(end.phase, std::string(Phase::ROUND_END));
        // Resyncing at the round's end opens the settlement.
        emit _svc->state->game_state_updated(end, {}, QJsonObject());
        advance(0.1);
        QVERIFY(_table->settlement());
        emit _svc->state->dissolve_vote_updated(vote(30000, 0, {}, {0, 1}));
        QVERIFY(!_table->settlement());
        QVERIFY(hud()->dissolve_vote_open());
        emit _svc->state->dissolve_resolved(QJsonObject{{"reason", "有玩家拒绝，继续对局"}});
        advance(0.1);
        QVERIFY2(_table->settlement(), "a refused vote at the round's end leaves the settlement");

        // A vote open when the settlement comes due stays; the settlement follows its end.
        hud()->close_modal();
        emit _svc->state->dissolve_vote_updated(vote(30000, 0, {}, {0, 1}));
        QMetaObject::invokeMethod(this, [this] { _table->controller()->show_settlement_after_delay(0.0); });
        advance(0.2);
        QVERIFY(hud()->dissolve_vote_open());
        QVERIFY(!_table->settlement());
        emit _svc->state->dissolve_resolved(QJsonObject{});
        advance(0.1);
        QVERIFY(_table->settlement());
        // While peeking the end of a vote opens nothing.
        _table->controller()->on_settlement_peek();
        emit _svc->state->dissolve_vote_updated(vote(30000, 0, {}, {0, 1}));
        emit _svc->state->dissolve_resolved(QJsonObject{});
        advance(0.1);
        QVERIFY(!_table->settlement());
    }

#ifdef VELMORA_HAVE_SERVER
    // Two people in a friend room on the local server: the player here
    // (the host, seat 0, dealt a heavenly hand every round) and a second
    // person on a room channel of their own (seat 1). Stickers go both ways;
    // a dissolve vote asked for at the round's end and refused here shows
    // the toast and brings the settlement back; in the next round a vote
    // open when the settlement comes due stays, and the settlement follows
    // its end.
    void a_second_person_in_the_room() {
        ScriptedWall wall;
        wall.hands[0] = "1m 2m 3m 4m 5m 6m 7m 8m 9m 1p 2p 3p 4p 5p 6p 9s";
        wall.dealer_extra = "9s";
        wall.tail = "8p";
        ServerHarness server;
        server.match.shuffle = wall.source();
        server.match.dissolve_vote_ms = 600000;  // no vote ends by its time here
        server.restart();
        QVERIFY2(server.started, qPrintable(server.start_error));
        _svc->config->server_base_url = QStringLiteral("http://127.0.0.1:%1").arg(server.port);
        _svc->config->ceremony_speed = QStringLiteral("fast");
        NetworkManager net(_svc->state.get(), _svc->config.get(), _svc->clock.get());
        GameState* gs = _svc->state.get();
        QStringList errors, toasts;
        connect(&net, &NetworkManager::ws_error, this,
                [&](const QString& code, const QString& msg) { errors << code + ": " + msg; });
        connect(gs, &GameState::toast_requested, this, [&](const QString& text, const QString&) { toasts << text; });

        // The second person's frames: emotes and votes seen; the next round
        // agreed to after each settlement.
        Player other = connect_player(server, QStringLiteral("阿明"));
        QList<QJsonObject> other_emotes, other_results;
        const auto read_other = [&] {
            WsClient& ws = *other.ws;
            while (ws.cursor < ws.frames.size()) {
                const QJsonObject f = ws.frames[ws.cursor++];
                const QString type = f["type"].toString();
                if (type == "emote") other_emotes << f["payload"].toObject();
                else if (type == "dissolve_result") other_results << f["payload"].toObject();
                else if (type == "round_settled") ws.send("next_round");
                else if (type == "error") errors << "other: " + f["payload"].toObject()["code"].toString();
            }
        };
        // Runs the network and, unless frozen, the manual clock.
        bool frozen = false;
        const auto pump = [&](const std::function<bool()>& done, int ms = 20000) {
            QElapsedTimer t;
            t.start();
            while (!done() && t.elapsed() < ms) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                read_other();
                if (!frozen) _svc->clock->tick(1.0 / 60);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            return done();
        };

        bool ok = false;
        net.ensure_session([&](const ApiResult& r) { ok = r.ok; });
        QVERIFY(pump([&] { return ok && gs->ws_state == QLatin1String("connected"); }));
        bool created = false;
        net.create_room(QJsonObject{{"gameType", "fuzhou_mahjong"}, {"totalRounds", 4}, {"turnTimerPreset", "unlimited"}},
                        [&](const ApiResult& r) { created = r.ok; });
        QVERIFY(pump([&] { return created && !gs->active_room_code.isEmpty(); }));
        other.ws->send("join_room", {{"code", gs->active_room_code}});
        other.ws->send("set_ready", {{"ready", true}});
        const auto other_ready = [&] {
            for (const QJsonValue& v : gs->current_room["seats"].toArray())
                if (v["seat"].toInt() == 1 && v["ready"].toBool()) return true;
            return false;
        };
        QVERIFY(pump(other_ready));
        QVERIFY(net.start_match());
        QVERIFY(pump([&] { return gs->current_view.has_value(); }));

        open_table("online", true, &net);
        QVERIFY(_table->view());
        // The second person's plate on the right, under the name they chose.
        QCOMPARE(hud()->nameplate(1)->name_lbl()->text(), QStringLiteral("阿明"));

        // A sticker from here: the other person gets it; the bubble shows
        // here when the room relays it back.
        QTest::mouseClick(win(), Qt::LeftButton, {}, centre_of(hud()->sticker_toggle()));
        QVERIFY(hud()->drawer_open());
        QTest::mouseClick(win(), Qt::LeftButton, {},
                          centre_of(hud()->sticker_drawer()->findChild<QQuickItem*>(QStringLiteral("Sticker_gg"))));
        QVERIFY(!hud()->drawer_open());
        QVERIFY(!hud()->bubble(0));
        QVERIFY(pump([&] { return !other_emotes.isEmpty() && hud()->bubble(0); }));
        QCOMPARE(other_emotes.first()["emoteId"].toString(), QStringLiteral("gg"));
        QCOMPARE(other_emotes.first()["seat"].toInt(), 0);
        // One from the other person, with markup in its text, on their plate.
        other.ws->send("emote", {{"icon", "x"}, {"text", "<b>稳</b>"}, {"emoteId", "no_such"}});
        QVERIFY(pump([&] { return hud()->bubble(1) != nullptr; }));
        QQuickItem* text = hud()->bubble(1)->findChild<QQuickItem*>("StickerText");
        QCOMPARE(text->property("text").toString(), QStringLiteral("<b>稳</b>"));
        QCOMPARE(text->property("textFormat").toInt(), 0 /* PlainText */);

        const auto declare_win_to_the_end = [&] {
            return pump([&] {
                if (!_table->view()) return false;
                const PlayerView& v = *_table->view();
                if (v.phase == Phase::ROUND_END) return true;
                if (v.available_actions.can_tianhu && !_table->controller()->action_latched())
                    press_key(win(), Qt::Key_H);
                return false;
            });
        };
        const auto vote_open = [&] { return hud()->dissolve_vote_open(); };
        const auto refuse_here = [&] {
            auto* refuse = hud()->active_modal()->findChild<StyledButton*>("DissolveRefuseBtn");
            QVERIFY(refuse && !refuse->is_disabled());
            QTest::mouseClick(win(), Qt::LeftButton, {}, centre_of(refuse));
        };
        const QString refused = QStringLiteral("有玩家拒绝解散，对局继续");

        // Round 1: the settlement is up when the other person asks.
        QVERIFY(declare_win_to_the_end());
        QVERIFY(pump([&] { return _table->settlement() != nullptr; }));
        other.ws->send("request_dissolve");
        QVERIFY(pump(vote_open));
        QVERIFY(!_table->settlement());
        QCOMPARE(TableModals::dissolve_seat_labels(gs->active_dissolve_vote),
                 (QStringList{"座位1: 等待中", "座位2: ✓ 同意"}));
        settle();
        const QImage vote_shot = shot();
        SceneTestSupport::save_screenshot(vote_shot, QStringLiteral("dissolve_vote"));
        const QRect pr = scene_rect(hud()->active_modal());
        QVERIFY(count_near(vote_shot, QRect(pr.left(), pr.top(), pr.width(), 80), DozidezAvezo::GOLD_300) > 120);
        refuse_here();
        QVERIFY(pump([&] { return toasts.contains(refused) && _table->settlement() != nullptr; }));
        QVERIFY(!hud()->dissolve_vote_open());
        QCOMPARE(other_results.size(), 1);
        QCOMPARE(other_results.first()["passed"].toBool(), false);
        // A look at the table from the settlement and back, by the peek bar
        // (once the page's entrance has played: a press before only settles it).
        const auto page_settled = [&] {
            auto* page = qobject_cast<SettlementPanel*>(_table->settlement());
            return page && page->settled();
        };
        QVERIFY(pump(page_settled));
        QTest::mouseClick(win(), Qt::LeftButton, {},
                          centre_of(_table->settlement()->findChild<QQuickItem*>("SettlementPeekBtn")));
        QVERIFY(pump([&] { return !_table->settlement() && hud()->peek_bar()->isVisible(); }, 3000));
        const QImage peek_shot = shot();
        SceneTestSupport::save_screenshot(peek_shot, QStringLiteral("table_peek_bar"));
        QVERIFY(count_near(peek_shot, scene_rect(hud()->peek_next_button()), DozidezAvezo::CINNABAR_500, 60) > 80);
        QTest::mouseClick(win(), Qt::LeftButton, {}, centre_of(hud()->peek_back_button()));
        QVERIFY(pump([&] { return _table->settlement() != nullptr && !hud()->peek_bar()->isVisible(); }, 3000));

        // Round 2: the vote opens while the win plays; the settlement waits.
        const int first_round = _table->view()->round_number;
        QVERIFY(pump(page_settled));
        QTest::mouseClick(win(), Qt::LeftButton, {},
                          centre_of(_table->settlement()->findChild<QQuickItem*>("SettlementNextBtn")));
        QVERIFY(pump([&] { return _table->view()->round_number == first_round + 1; }));
        QVERIFY(declare_win_to_the_end());
        frozen = true;  // the win ceremony holds still until the vote is up
        other.ws->send("request_dissolve");
        QVERIFY(pump(vote_open));
        QVERIFY(!_table->settlement());
        frozen = false;
        advance(8.0);  // the ceremony ends and the settlement comes due
        QVERIFY(hud()->dissolve_vote_open());
        QVERIFY(!_table->settlement());
        const int toasts_before = int(toasts.count(refused));
        refuse_here();
        QVERIFY(pump([&] { return toasts.count(refused) > toasts_before && _table->settlement() != nullptr; }));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
        net.disconnect_ws();
    }
#endif

    // A drag on the 3D rack: the hint reads what letting go would do, the
    // ghost tile waits at the next river slot once a release discards, and
    // both go with the drag.
    void rack_hints_follow_a_drag() {
        // the player deals (a poor hand, nothing to call): a tile drags on
        // the player's own turn, right after the opening
        const ScriptedWall wall;
        open_table("solo", true, nullptr, [wall] {
            auto e = std::make_unique<FuzhouLocalEngine>(wall.source(), 7);
            e->start_round(wall.dealer);
            return e;
        });
        Hand3DRack* rack = _table->hand_rack();
        QVERIFY(rack && _table->table_3d());
        for (int i = 0; i < 600 && !_table->view()->available_actions.can_discard; ++i) {
            advance(1.0 / 60);
            QTest::qWait(1);
        }
        QVERIFY2(_table->view()->available_actions.can_discard,
                 qPrintable(QStringLiteral("phase %1, turn %2, pass %3, latched %4")
                                .arg(QString::fromStdString(_table->view()->phase))
                                .arg(_table->view()->current_turn_seat)
                                .arg(_table->view()->available_actions.can_pass)
                                .arg(_table->controller()->action_latched())));
        QQuickItem* hint = hud()->drag_hint();
        QVERIFY(!hint->isVisible());
        const auto hint_text = [&] { return hint->findChild<QQuickItem*>("DragHintLabel")->property("text").toString(); };
        const auto ghost_shown = [&] { return _table->table_3d()->discard_ghost().object()->property("visible").toBool(); };
        const int index = 2;
        const QString gold = QString::fromStdString(_table->view()->gold_kind.value_or(std::string()));
        const QPointF start = rack->get_tile_screen_center(index);
        // Through the window, as a player drags: Qt Quick re-sends hover
        // events at the last pointer position whenever the scene changes, so
        // records fed to the rack directly would meet moves from wherever the
        // server's pointer happens to be.
        const auto at = [&](int dy) { return (start - QPointF(0, dy)).toPoint(); };
        QTest::mouseMove(win(), at(0));
        QTest::mousePress(win(), Qt::LeftButton, {}, at(0));
        for (int dy = 4; dy <= 24; dy += 4) QTest::mouseMove(win(), at(dy));
        advance(0.05);
        QVERIFY(hint->isVisible());
        QCOMPARE(hint_text(), QStringLiteral("上滑出牌"));
        QVERIFY(!ghost_shown());
        for (int dy = 40; dy <= 260; dy += 20) QTest::mouseMove(win(), at(dy));
        advance(0.05);
        const QString kind = rack->get_dragging_tile_kind();
        QVERIFY(!kind.isEmpty());
        QCOMPARE(hint_text(), TableHud::drag_hint_text(true, kind == gold));
        QVERIFY(ghost_shown());
        win()->update();
        const QImage picture = win()->grabWindow();
        SceneTestSupport::save_screenshot(picture, QStringLiteral("table_drag_hint"));
        QVERIFY(count_near(picture, scene_rect(hint), DozidezAvezo::IVORY_100, 40) > 40);
        // The hint clears the rack's tiles.
        QVERIFY(scene_rect(hint).bottom() < rack->get_tile_screen_center(0).y() - 40);
        rack->handle_pointer({PointerRecord::Kind::Cancel, start - QPointF(0, 260), -1, true, false, 0});
        advance(0.05);
        QVERIFY(!hint->isVisible());
        QVERIFY(!ghost_shown());
        // the button comes up after the cancel: nothing is discarded
        const std::size_t river = _table->view()->seats.at(0).discards.size();
        QTest::mouseRelease(win(), Qt::LeftButton, {}, at(260));
        advance(0.05);
        QCOMPARE(_table->view()->seats.at(0).discards.size(), river);
    }

    // ------------------------------------------------------------- settings

    void table_settings_buttons() {
        // The builder: online, the dissolve closes first, then asks.
        QStringList calls;
        std::unique_ptr<QQuickItem> online(MetaModals::build_settings_modal(
            [&] { calls << "close"; }, [&] { calls << "gallery"; }, [&] { calls << "dissolve"; }, true));
        auto* dissolve = online->findChild<StyledButton*>("SettingsDissolveBtn");
        QVERIFY(dissolve);
        QCOMPARE(dissolve->text(), QStringLiteral("申请投票解散当前友人房对局"));
        emit dissolve->clicked();
        QCOMPARE(calls, (QStringList{"close", "dissolve"}));
        std::unique_ptr<QQuickItem> no_cb(MetaModals::build_settings_modal({}, {}, {}, true));
        QVERIFY(!no_cb->findChild<StyledButton*>("SettingsDissolveBtn"));

        // At a solo table: no dissolve; both gallery buttons reach the table's
        // opener and the panel stays until the host replaces it.
        open_table("solo", true);
        int gallery = 0;
        hud()->set_gallery_opener([&] { ++gallery; });
        QTest::mouseClick(win(), Qt::LeftButton, {}, centre_of(hud()->settings_button()));
        QQuickItem* panel = hud()->active_modal();
        QVERIFY(panel && panel->objectName() == QLatin1String("SettingsModal"));
        QVERIFY(!panel->findChild<StyledButton*>("SettingsDissolveBtn"));
        settle();
        win()->update();
        SceneTestSupport::save_screenshot(win()->grabWindow(), QStringLiteral("table_settings"));
        QTest::mouseClick(win(), Qt::LeftButton, {}, centre_of(panel->findChild<QQuickItem*>("SettingsFooterGalleryBtn")));
        emit panel->findChild<StyledButton*>("SettingsGalleryBtn")->clicked();
        QCOMPARE(gallery, 2);
        QCOMPARE(hud()->active_modal(), panel);
    }

    void rules_sheet_from_the_tool_row() {
        open_table("solo", true);
        QTest::mouseClick(win(), Qt::LeftButton, {}, centre_of(hud()->rules_button()));
        QQuickItem* panel = hud()->active_modal();
        QVERIFY(panel && panel->objectName() == QLatin1String("RulesModal"));
        settle();
        win()->update();
        const QImage shot = win()->grabWindow();
        SceneTestSupport::save_screenshot(shot, QStringLiteral("rules_sheet"));
        const QRect pr = scene_rect(panel);
        // The sheet's cards carry gold headings; the table behind is dimmed.
        QVERIFY(count_near(shot, pr, DozidezAvezo::GOLD_500, 24) > 300);
        const QColor behind = shot.pixelColor(pr.left() / 2, pr.center().y());
        QVERIFY2(behind.lightness() < 60, qPrintable(behind.name()));
    }

    void home_and_mute() {
        open_table("solo");
        QVERIFY(!_svc->config->audio_muted);
        QTest::mouseClick(win(), Qt::LeftButton, {}, centre_of(hud()->mute_button()));
        QVERIFY(_svc->config->audio_muted);
        QCOMPARE(hud()->mute_button()->icon_name(), QStringLiteral("audio_off"));
        QTest::mouseClick(win(), Qt::LeftButton, {}, centre_of(hud()->mute_button()));
        QVERIFY(!_svc->config->audio_muted);
        QCOMPARE(hud()->mute_button()->icon_name(), QStringLiteral("audio_on"));
        // The switches: each press flips its flag and lights its bookmark.
        QTest::mouseClick(win(), Qt::LeftButton, {}, centre_of(hud()->auto_win_toggle()));
        QTest::mouseClick(win(), Qt::LeftButton, {}, centre_of(hud()->no_calls_toggle()));
        QVERIFY(hud()->auto_win() && hud()->auto_win_toggle()->active());
        QVERIFY(hud()->no_calls() && hud()->no_calls_toggle()->active());
        hud()->reset_for_round();
        QVERIFY(!hud()->auto_win() && !hud()->no_calls() && !hud()->auto_win_toggle()->active());
        // 理 lights and goes dark 0.28 s later.
        QTest::mouseClick(win(), Qt::LeftButton, {}, centre_of(hud()->sort_toggle()));
        QVERIFY(hud()->sort_toggle()->active());
        // (on the scaled channel: a hit-stop of the random round may slow it)
        advance(0.6);
        QVERIFY(!hud()->sort_toggle()->active());
    }

    // ------------------------------------------------------ stickers, emotes

    void stickers_and_emotes() {
        open_table("solo");
        const StickerRecord& smug = AppConfig::STICKERS.at(1);
        // Solo: at once at the player's seat.
        hud()->send_sticker(smug);
        QPointer<QQuickItem> first = hud()->bubble(0);
        QVERIFY(first);
        QCOMPARE(first->findChild<QQuickItem*>("StickerText")->property("text").toString(), smug.text);
        // Its picture above the text, loaded.
        QQuickItem* art = first->findChild<QQuickItem*>("StickerArt");
        QVERIFY(art && art->property("status").toInt() == 1 /* Ready */);
        QVERIFY(art->y() + art->height() <= first->findChild<QQuickItem*>("StickerText")->y());
        // A second bubble replaces the first at once; the old fade cannot free it.
        advance(2.0);
        hud()->show_sticker_bubble(0, AppConfig::STICKERS.at(2));
        QPointer<QQuickItem> second = hud()->bubble(0);
        advance(0.01);
        QVERIFY(first.isNull() || !first->parentItem());
        advance(0.9);  // past where the first would have faded out and gone
        QVERIFY(second && second->parentItem() && second->opacity() == 1.0);
        advance(TableHud::BUBBLE_HOLD_SEC + TableHud::BUBBLE_FADE_SEC);
        QVERIFY(second.isNull() || !second->parentItem());

        // Emotes: an unknown id shows its text, as plain text.
        const QString markup = QStringLiteral("<b>赢</b><img src=\"file:///etc/x.png\">");
        emit _svc->state->emote_received(QJsonObject{{"seat", 2}, {"emoteId", "nope"}, {"text", markup}});
        QQuickItem* text = hud()->bubble(2)->findChild<QQuickItem*>("StickerText");
        QCOMPARE(text->property("text").toString(), markup);
        QCOMPARE(text->property("textFormat").toInt(), 0 /* PlainText */);
        QVERIFY(!hud()->bubble(2)->findChild<QQuickItem*>("StickerArt"));
        // A sticker whose picture is missing shows its text alone.
        StickerRecord missing = AppConfig::STICKERS.at(4);
        missing.path = QStringLiteral("assets/art/stickers/sticker_missing.webp");
        hud()->show_sticker_bubble(3, missing);
        QVERIFY(!hud()->bubble(3)->findChild<QQuickItem*>("StickerArt"));
        QCOMPARE(hud()->bubble(3)->findChild<QQuickItem*>("StickerText")->property("text").toString(), missing.text);
        // A known id shows that sticker; a negative seat only plays the sound.
        emit _svc->state->emote_received(QJsonObject{{"seat", 3}, {"emoteId", "fire"}, {"text", "x"}});
        QCOMPARE(hud()->bubble(3)->findChild<QQuickItem*>("StickerText")->property("text").toString(),
                 QStringLiteral("别放炮啊！"));
        const QPointer<QQuickItem> b3 = hud()->bubble(3);
        emit _svc->state->emote_received(QJsonObject{{"seat", -1}, {"emoteId", "gg"}});
        QCOMPARE(hud()->bubble(3), b3.data());
        QVERIFY(!hud()->bubble(0));
    }

    void online_stickers_wait_for_the_relay() {
        open_table("online");
        hud()->send_sticker(AppConfig::STICKERS.at(0));
        QVERIFY(!hud()->bubble(0));
        // The relay of my own emote: my seat before any view is the room's (0 here).
        emit _svc->state->emote_received(QJsonObject{{"seat", 0}, {"emoteId", "hurry"}, {"text", "快点打呀～"}});
        QVERIFY(hud()->bubble(0));
        // Display names from the room are plain text on the plates.
        _svc->state->current_room = QJsonObject{
            {"code", "R1"},
            {"seats", QJsonArray{QJsonObject{{"seat", 0}, {"displayName", "<i>我</i>"}, {"characterId", "luming"}},
                                 QJsonObject{{"seat", 1}, {"displayName", "阿明"}, {"characterId", "linqing"}}}}};
        QCOMPARE(hud()->seat_display_name(0), QStringLiteral("<i>我</i>"));
        QCOMPARE(hud()->seat_char_id(1), QStringLiteral("linqing"));
        QCOMPARE(hud()->seat_char_id(0), QStringLiteral("chenbo"));
    }

    // ------------------------------------------------------------ suppression

    void suppression_levels() {
        open_table("solo");
        QSignalSpy changes(hud(), &TableHud::round_hud_suppression_changed);
        // The reveal turns it on; the cut-in's end turns it off, though the reveal still shows.
        hud()->set_round_hud_suppressed(true);   // reveal starts
        hud()->set_round_hud_suppressed(true);   // the win ceremony starts
        QVERIFY(hud()->round_hud_suppressed());
        advance(0.2);  // a call offered by the random round fades out
        QVERIFY(!_table->call_prompt()->isVisible() || _table->call_prompt()->seals().empty());
        hud()->set_round_hud_suppressed(false);  // the cut-in ends
        QVERIFY(!hud()->round_hud_suppressed());
        QCOMPARE(changes.last().first().toBool(), false);

        // The full hide: only the corner shades and an open modal remain.
        hud()->open_rules();
        hud()->set_full_cinematic_hud_hidden(true);
        QVERIFY(!hud()->safe_area()->isVisible());
        QVERIFY(!hud()->nameplate(0)->isVisible() && !hud()->round_label()->isVisible());
        QVERIFY(hud()->corner_shades()->isVisible());
        QVERIFY(hud()->modal_layer()->isVisible() && hud()->active_modal()->isVisible());
        const QString label = hud()->round_label()->property("text").toString();
        hud()->set_full_cinematic_hud_hidden(false);
        QVERIFY(hud()->round_label()->isVisible());
        QCOMPARE(hud()->round_label()->property("text").toString(), label);
    }

    // --------------------------------------------------------------- portraits

    void portraits_follow_the_view() {
        open_table("solo", true);
        PlayerView v = *_table->view();
        v.dealer_seat = 2;
        for (SeatView& s : v.seats) {
            s.is_dealer = s.seat == 2;
            if (s.seat == 1) s.connected = false;
            if (s.seat == 3) s.is_tenpai = true;
        }
        v.seats.at(0).score = -12;
        v.current_turn_seat = 3;
        v.phase = Phase::PLAYER_TURN;
        hud()->update_portraits(v);
        QCOMPARE(hud()->nameplate(1)->status_lbl()->text(), QStringLiteral("离线"));
        QCOMPARE(hud()->nameplate(3)->status_lbl()->text(), QStringLiteral("听牌"));
        QCOMPARE(hud()->nameplate(1)->status_lbl()->color(), DozidezAvezo::IVORY_400);
        QVERIFY(hud()->nameplate(2)->dealer_seal()->isVisible());
        QVERIFY(!hud()->nameplate(0)->dealer_seal()->isVisible());
        QCOMPARE(hud()->nameplate(0)->wind_lbl()->text(), QStringLiteral("西"));
        QVERIFY(hud()->nameplate(3)->is_active() && !hud()->nameplate(0)->is_active());
        QCOMPARE(hud()->nameplate(0)->name_lbl()->text(), QStringLiteral("陈伯"));
        QCOMPARE(hud()->nameplate(2)->name_lbl()->text(), QStringLiteral("陈伯"));
        // A four-character name fits its plate; a longer one ends in an ellipsis.
        for (const auto& [name, whole] : {std::pair{QStringLiteral("汀岚雀友"), true},
                                          std::pair{QStringLiteral("汀岚雀友小馆主人"), false}}) {
            hud()->nameplate(1)->set_character(QStringLiteral("linqing"), name);
            QCOMPARE(hud()->nameplate(1)->name_lbl()->shown_text() == name, whole);
        }
        hud()->update_portraits(v);
        // The forced preview gives the player "听牌".
        hud()->set_forced_tenpai_preview(true);
        hud()->update_portraits(v);
        QCOMPARE(hud()->nameplate(0)->status_lbl()->text(), QStringLiteral("听牌"));
        hud()->set_forced_tenpai_preview(false);
        hud()->update_portraits(v);

        // The picture: plates, bookmarks, tool row and a sticker bubble.
        hud()->show_sticker_bubble(2, AppConfig::STICKERS.at(5));
        hud()->show_sticker_bubble(1, AppConfig::STICKERS.at(3));
        advance(0.6);
        win()->update();
        const QImage shot = win()->grabWindow();
        SceneTestSupport::save_screenshot(shot, QStringLiteral("table_hud"));

        for (int rel = 0; rel < 4; ++rel) {
            const QRect r = scene_rect(hud()->nameplate(rel));
            QVERIFY2(count_near(shot, r, DozidezAvezo::GOLD_500, 40) > 60, qPrintable(QString::number(rel)));
        }
        // The bubble's card, its picture and the tool row's seals are drawn.
        QVERIFY(count_near(shot, scene_rect(hud()->bubble(2)), DozidezAvezo::IVORY_100, 40) > 40);
        SceneTestSupport::save_screenshot(shot.copy(scene_rect(hud()->bubble(2)).adjusted(-24, -16, 24, 16).intersected(shot.rect())),
                                          QStringLiteral("table_sticker_bubble"));
        QVERIFY(picture_drawn(shot, scene_rect(hud()->bubble(2)->findChild<QQuickItem*>("StickerArt"))));
        QVERIFY(count_near(shot, scene_rect(hud()->rules_button()), DozidezAvezo::GOLD_300, 60) > 30);
        // Avoid rectangles: four plates, the coach's tab and panel while they
        // show, the round bar and the compass.
        const int coach = int(_table->aid_items()->coach_tab()->isVisible()) +
                          int(_table->aid_items()->coach_panel()->isVisible());
        QCOMPARE(hud()->avoid_rects().size(), 6 + coach);
        QCOMPARE(hud()->portrait_center(1), QRectF(scene_rect(hud()->nameplate(1))).center());

        // The drawer on screen under the tool row, one button per sticker.
        hud()->set_drawer_open(true);
        advance(0.1);
        win()->update();
        const QImage drawer = win()->grabWindow();
        SceneTestSupport::save_screenshot(drawer, QStringLiteral("table_sticker_drawer"));
        const QRect dr = scene_rect(hud()->sticker_drawer());
        QVERIFY(QRect(0, 0, 1280, 720).contains(dr));
        QVERIFY(dr.top() > scene_rect(hud()->settings_button()).bottom());
        QVERIFY(dr.bottom() < scene_rect(hud()->sticker_toggle()).top());
        // Each button shows its sticker's picture, not its label.
        for (const StickerRecord& s : AppConfig::STICKERS) {
            auto* b = hud()->sticker_drawer()->findChild<UiButton*>("Sticker_" + s.id);
            QVERIFY(b && dr.contains(scene_rect(b)));
            QVERIFY2(b->text().isEmpty(), qPrintable(s.id));
            QQuickItem* art = nullptr;
            for (QQuickItem* c : b->childItems())
                if (c->property("source").toUrl().toString().endsWith(QStringLiteral("sticker_%1.webp").arg(s.id)))
                    art = c;
            QVERIFY2(art && art->property("status").toInt() == 1 /* Ready */, qPrintable(s.id));
            QVERIFY2(picture_drawn(drawer, scene_rect(art)), qPrintable(s.id));
        }
    }
};

QTEST_MAIN(TestTableHud)
#include "test_table_hud.moc"
