// The table screen in a window, played as a player plays it: a seeded solo
// round offered a pung, answered by its hotkey, discards by tap and by drag,
// calls by seal and by key, the settlement and "再来一局"; and an online
// round against the local game server on loopback. Pixels are checked and
// the pictures written to build/screenshots/.
#include <QJsonArray>
#include <QQuickWindow>
#include <QtTest>

#include <functional>
#include <memory>

#include "table_screen_rig.h"
#include "call_prompt.h"
#include "ceremony_director.h"
#include "vfx_ceremony_layer.h"
#include "dozidez_avezo.h"
#include "settlement_panel.h"
#include "scene_test_support.h"
#include "styled_button.h"

using namespace TableScreenRig;

namespace {

// Seat 1 deals itself a winning hand: the round ends on its first step.
ScriptedWall heavenly_wall() {
    ScriptedWall w;
    w.dealer = 1;
    w.hands[1] = "1m 1m 1m 2m 2m 2m 3m 3m 3m 4m 4m 4m 5m 5m 5m 6m";
    w.dealer_extra = "6m";
    w.tail = "9p";
    return w;
}

// Share of pixels in the rectangle that differ from `colour` by more than
// `tolerance` in some channel.
double share_unlike(const QImage& img, const QRect& r, const QColor& colour, int tolerance = 24) {
    int differ = 0, all = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            if (!img.rect().contains(x, y)) continue;
            const QColor c = img.pixelColor(x, y);
            ++all;
            if (std::abs(c.red() - colour.red()) > tolerance || std::abs(c.green() - colour.green()) > tolerance ||
                std::abs(c.blue() - colour.blue()) > tolerance)
                ++differ;
        }
    return all ? double(differ) / all : 0.0;
}

bool is_ivory(const QColor& c) { return c.red() > 200 && c.green() > 190 && c.blue() > 160; }

}  // namespace

class TestTableScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellServices> _svc;
    std::unique_ptr<QQuickWindow> _win;
    QPointer<MahjongTable> _table;

    bool open_window() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
        _svc = std::make_unique<ShellServices>();
        _svc->config->ceremony_speed = QStringLiteral("fast");
        _svc->config->solo_timer_preset = QStringLiteral("standard");
        _win = std::make_unique<QQuickWindow>();
        _win->resize(1280, 720);
        _win->setColor(Qt::black);
        _win->show();
        _win->requestActivate();
        if (!QTest::qWaitForWindowExposed(_win.get())) return false;
        // active when the display lets it: keys go through press_key
        (void)QTest::qWaitForWindowActive(_win.get(), 2000);
        return true;
    }
    // Manual time in frames of 1/60 s, with the event loop run between.
    void advance(double seconds) { _svc->advance(seconds); }
    // Frames until the condition holds; false after `seconds` of game time.
    bool advance_until(const std::function<bool()>& done, double seconds) {
        return TableScreenRig::advance_until(*_svc, done, seconds);
    }
    const PlayerView& view() const { return *_table->view(); }
    StyledButton* seal(const QString& glyph) const {
        for (const auto& s : _table->call_prompt()->seals())
            if (s && s->property("glyph").toString() == glyph) return s;
        return nullptr;
    }
    QQuickItem* rack_tile(int id) const {
        for (QQuickItem* t : _table->rack_tiles())
            if (t->property("tile_id").toInt() == id) return t;
        return nullptr;
    }
    int my_discards() const { return int(view().seats.at(0).discards.size()); }

private slots:
    void init() {
        if (!open_window()) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
    }
    void cleanup() {
        delete _table.data();
        _win.reset();
        _svc.reset();
    }

    void solo_round_as_a_player() {
        // the next round is dealt by seat 2 as well
        _table = solo_table(_win->contentItem(), *_svc, pung_wall());
        ensure_key_focus(_win.get());
        QVERIFY(_table->hasActiveFocus());

        // The dealer's 5p: the player is offered the pung (and a pass).
        QVERIFY(advance_until([&] { return view().available_actions.can_peng; }, 5.0));
        QVERIFY(seal(QStringLiteral("碰")) && seal(QStringLiteral("过")));
        advance(0.1);
        const QImage mid = _win->grabWindow();
        SceneTestSupport::save_screenshot(mid, QStringLiteral("table_screen_mid_round"));
        // The pung seal is an azure disc, the pass seal a lacquer one.
        QVERIFY(count_near(mid, QRect(centre_of(seal(QStringLiteral("碰"))) - QPoint(30, 30), QSize(60, 60)),
                           DozidezAvezo::AZURE_500, 12) > 800);
        QVERIFY(count_near(mid, QRect(centre_of(seal(QStringLiteral("过"))) - QPoint(30, 30), QSize(60, 60)),
                           DozidezAvezo::LACQUER_600, 12) > 800);
        QVERIFY(is_ivory(mid.pixelColor(centre_of(_table->rack_tiles().first()) + QPoint(0, 26))));
        QVERIFY(_table->findChild<QQuickItem*>("TableTitle")->property("text").toString().contains("实时军师开放"));
        QVERIFY(!_table->findChild<QQuickItem*>("TimerLabel")->property("text").toString().isEmpty() ||
                view().phase == Phase::REACTION_WINDOW);

        // P takes the pung; after the assembly it is the player's turn.
        press_key(_win.get(), Qt::Key_P);
        QVERIFY(advance_until([&] { return view().current_turn_seat == 0 && view().available_actions.can_discard; },
                              5.0));
        QCOMPARE(view().seats.at(0).melds.size(), std::size_t(1));
        QCOMPARE(view().seats.at(0).melds.at(0).type, std::string("PENG"));

        // Tap, tap: the tile goes to the river.
        const int before = my_discards();
        QQuickItem* tile = _table->rack_tiles().first();
        const int id = tile->property("tile_id").toInt();
        QTest::mouseClick(_win.get(), Qt::LeftButton, {}, centre_of(tile));
        QCOMPARE(_table->selected_tile(), id);
        QCOMPARE(my_discards(), before);
        QTest::mouseClick(_win.get(), Qt::LeftButton, {}, centre_of(rack_tile(id)));
        QCOMPARE(my_discards(), before + 1);
        QCOMPARE(view().seats.at(0).discards.back().id, id);

        // Play on as a player: drag discards on the player's turn, calls by
        // their keys or seals, until the round ends.
        int drags = 0, keys = 0, seal_clicks = 0;
        const auto my_turn = [&] {
            const PlayerView& v = view();
            return v.phase == Phase::ROUND_END ||
                   (v.current_turn_seat == 0 && v.available_actions.can_discard && !_table->controller()->meld_locked()) ||
                   v.available_actions.can_pass || v.available_actions.can_zimo;
        };
        for (int turn = 0; turn < 80 && view().phase != Phase::ROUND_END; ++turn) {
            QVERIFY2(advance_until(my_turn, 60.0), "the round stalled");
            const PlayerView v = view();
            if (v.phase == Phase::ROUND_END) break;
            const AvailableActions& a = v.available_actions;
            if (a.can_zimo || a.can_ron || a.can_tianhu || a.can_qiangjin) {
                press_key(_win.get(), Qt::Key_H);
                ++keys;
            } else if (a.can_pass) {
                if (seal_clicks <= keys) {
                    QTest::mouseClick(_win.get(), Qt::LeftButton, {}, centre_of(seal(QStringLiteral("过"))));
                    ++seal_clicks;
                } else {
                    press_key(_win.get(), Qt::Key_Space);
                    ++keys;
                }
            } else {
                QQuickItem* last = _table->rack_tiles().last();
                const QPoint from = centre_of(last);
                QTest::mousePress(_win.get(), Qt::LeftButton, {}, from);
                for (int dy = 10; dy <= 100; dy += 10) QTest::mouseMove(_win.get(), from - QPoint(0, dy));
                QTest::mouseRelease(_win.get(), Qt::LeftButton, {}, from - QPoint(0, 100));
                ++drags;
            }
            QVERIFY2(view() != v, "the screen did not act on the player's input");
        }
        QCOMPARE(view().phase, std::string(Phase::ROUND_END));

        // The round-end banner, then the settlement.
        QVERIFY(advance_until([&] { return _table->settlement() != nullptr; }, 6.0));
        // The page's entrance plays out (a press before its end only settles it).
        auto* page = qobject_cast<SettlementPanel*>(_table->settlement());
        QVERIFY(page);
        QVERIFY(advance_until([&] { return page->settled(); }, 2.0));
        const QImage settled = _win->grabWindow();
        SceneTestSupport::save_screenshot(settled, QStringLiteral("table_settlement"));
        QQuickItem* panel = _table->settlement();
        const QRect pr = QRectF(panel->mapToScene(QPointF(0, 0)), panel->size()).toRect();
        // A full-screen page; the title in gold.
        QCOMPARE(pr, QRect(0, 0, 1280, 720));
        QQuickItem* title_item = panel->findChild<QQuickItem*>("SettlementTitle");
        QVERIFY(count_near(settled, title_item->mapRectToScene(QRectF(0, 0, title_item->width(), title_item->height())).toRect(),
                           DozidezAvezo::GOLD_300) > 150 ||
                count_near(settled, title_item->mapRectToScene(QRectF(0, 0, title_item->width(), title_item->height())).toRect(),
                           DozidezAvezo::IVORY_100) > 150);
        // The page hides the table behind it: its outer margin is dark.
        QCOMPARE(share_unlike(settled, QRect(2, 40, 24, 640), QColor(0, 0, 0), 40), 0.0);
        const PlayerView end = view();
        const QString title = panel->findChild<QQuickItem*>("SettlementTitle")->property("text").toString();
        QVERIFY(!title.isEmpty());

        // "再来一局": the next round, scores and dealer carried on.
        auto* next = panel->findChild<StyledButton*>("SettlementNextBtn");
        QVERIFY(next);
        QTest::mouseClick(_win.get(), Qt::LeftButton, {}, centre_of(next));
        QVERIFY(!_table->settlement());
        QCOMPARE(view().round_number, end.round_number + 1);
        for (int seat = 0; seat < 4; ++seat) QCOMPARE(view().seats.at(seat).score, end.seats.at(seat).score);
        QCOMPARE(view().dealer_seat, _table->engine()->dealer_seat());
        QVERIFY(drags + keys + seal_clicks > 0);
    }

    // A heavenly win by another seat plays its cut-in; skipped, it opens the
    // settlement 0.18 s later, not before.
    void a_skipped_win_cut_in_opens_the_settlement_soon_after() {
        _table = solo_table(_win->contentItem(), *_svc, heavenly_wall());
        CeremonyDirector* director = _table->ceremony_layer()->director();
        const auto playing_cutin = [&] {
            const CeremonyJob* job = director->active_job();
            return job && job->key == QLatin1String("tianhu");
        };
        QVERIFY(advance_until(playing_cutin, 10.0));
        QCOMPARE(view().phase, std::string(Phase::ROUND_END));
        advance(0.6);  // a win may be skipped after 0.5 s
        QVERIFY(playing_cutin());
        QVERIFY(director->request_skip());
        advance(0.12);
        QVERIFY(!_table->settlement());
        advance(0.12);
        QVERIFY(_table->settlement());
    }

#ifdef VELMORA_HAVE_SERVER
    // One person and three computer seats on the local server: created,
    // started, played by seals, keys and rack taps to the settlement, then
    // "再来一局" and the next round's view, with no server error on the way.
    void online_round_on_the_local_server() {
        LocalServer server;
        QString error;
        QVERIFY2(server.start(&error, 5), qPrintable(error));
        _svc->config->server_base_url = server.base_url();
        NetworkManager net(_svc->state.get(), _svc->config.get(), _svc->clock.get());
        GameState* gs = _svc->state.get();
        QStringList errors;
        connect(&net, &NetworkManager::ws_error, this, [&](const QString& code, const QString& msg) {
            errors << code + ": " + msg;
        });
        const auto pump = [&](const std::function<bool()>& done, int ms = 10000) {
            QElapsedTimer t;
            t.start();
            while (!done() && t.elapsed() < ms) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                _svc->clock->tick(1.0 / 60);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            return done();
        };
        bool ok = false;
        net.ensure_session([&](const ApiResult& r) { ok = r.ok; });
        QVERIFY(pump([&] { return ok && gs->ws_state == QLatin1String("connected"); }));
        bool created = false;
        net.create_room(QJsonObject{{"gameType", "fuzhou_mahjong"}, {"totalRounds", 4}},
                        [&](const ApiResult& r) { created = r.ok; });
        QVERIFY(pump([&] { return created && !gs->active_room_code.isEmpty(); }));
        QVERIFY(net.start_match());
        QVERIFY(pump([&] { return gs->current_view.has_value(); }));

        _table = new MahjongTable(_win->contentItem(), table_services(*_svc, {}, &net));
        _table->setSize(QSizeF(1280, 720));
        _table->configure_route({{"mode", "online"}});
        QVERIFY(_table->view().has_value());  // this room's stored view, no second ask
        QVERIFY(!_table->sync_requested());
        const int first_round = view().round_number;
        bool shot = false;

        int inputs = 0;
        // one answer to what the view offers the player: true when given
        const auto answer = [&] {
            const PlayerView& v = view();
            if (_table->controller()->action_latched() || _table->controller()->meld_locked()) return false;
            const AvailableActions& a = v.available_actions;
            if (a.can_zimo || a.can_ron || a.can_tianhu || a.can_qiangjin) {
                press_key(_win.get(), Qt::Key_H);
            } else if (a.can_pass) {
                if (auto* b = seal(QStringLiteral("过"))) QTest::mouseClick(_win.get(), Qt::LeftButton, {}, centre_of(b));
            } else if (a.can_discard && v.current_turn_seat == v.viewer_seat) {
                if (!shot) {
                    SceneTestSupport::save_screenshot(_win->grabWindow(), QStringLiteral("table_online"));
                    shot = true;
                }
                QQuickItem* t = _table->rack_tiles().last();
                QTest::mouseClick(_win.get(), Qt::LeftButton, {}, centre_of(t));
                QTest::mouseClick(_win.get(), Qt::LeftButton, {}, centre_of(t));
            } else {
                return false;
            }
            ++inputs;
            return true;
        };
        QVERIFY(pump(
            [&] {
                if (!_table->view()) return false;
                if (view().phase == Phase::ROUND_END) return true;
                answer();
                return false;
            },
            90000));
        // what ended the round, for a failure's message
        const auto describe_end = [&] {
            QString ended;
            if (!_table->view()) return ended;
            const PlayerView& v = view();
            ended = QStringLiteral("round %1: phase %2, draw %3")
                        .arg(v.round_number)
                        .arg(QString::fromStdString(v.phase))
                        .arg(v.is_draw_round);
            if (v.last_win_result)
                ended += QStringLiteral(", win %1 by seat %2 (the player is seat %3)")
                             .arg(QString::fromStdString(v.last_win_result->win_type))
                             .arg(v.last_win_result->winner_seat)
                             .arg(v.viewer_seat);
            int discards = 0;
            for (const SeatView& sv : v.seats) discards += int(sv.discards.size());
            ended += QStringLiteral(", %1 discards in all, %2 by the player")
                         .arg(discards)
                         .arg(v.seats.size() > std::size_t(v.viewer_seat) ? int(v.seats[std::size_t(v.viewer_seat)].discards.size()) : -1);
            return ended;
        };
        QString ended = describe_end();
        QVERIFY(pump([&] { return _table->settlement() != nullptr; }, 15000));
        QVERIFY(pump([&] {
            auto* page = qobject_cast<SettlementPanel*>(_table->settlement());
            return page && page->settled();
        }));
        const QImage online_end = _win->grabWindow();
        // The page's seat cards and footer are drawn (a drawn round has no body).
        QVERIFY(share_unlike(online_end, QRect(440, 500, 800, 170), QColor(0, 0, 0)) > 0.2);
        auto* next = _table->settlement()->findChild<StyledButton*>("SettlementNextBtn");
        QTest::mouseClick(_win.get(), Qt::LeftButton, {}, centre_of(next));
        QVERIFY(pump([&] { return view().round_number == first_round + 1 && view().phase != Phase::ROUND_END; }, 20000));
        // A round can end before the player is offered anything (a gold
        // robbed or a win in the first go-round): then the player answers
        // in one of the next rounds.
        for (int extra = 0; inputs == 0 && extra < 3; ++extra) {
            qInfo().noquote() << "the round gave the player nothing to answer:" << ended;
            // the pump asks once more after it stops: the answer is given once
            bool stopped = false;
            QVERIFY(pump(
                [&] {
                    if (!stopped) stopped = !_table->view() || view().phase == Phase::ROUND_END || answer();
                    return stopped;
                },
                60000));
            ended = describe_end();
            if (inputs > 0 || extra == 2) break;  // the room's fourth round is its last
            const int round = view().round_number;
            QVERIFY2(pump([&] { return _table->settlement() != nullptr; }, 15000), qPrintable(ended));
            auto* again = _table->settlement()->findChild<StyledButton*>("SettlementNextBtn");
            QVERIFY(again);
            QTest::mouseClick(_win.get(), Qt::LeftButton, {}, centre_of(again));
            QVERIFY2(pump([&] { return view().round_number == round + 1 && view().phase != Phase::ROUND_END; }, 20000),
                     qPrintable(ended));
        }
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
        QVERIFY2(inputs > 0, qPrintable(ended));
        net.disconnect_ws();
    }
#endif
};

QTEST_MAIN(TestTableScreen)
#include "test_table_screen.moc"
