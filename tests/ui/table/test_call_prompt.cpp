// The call prompt in a window: an identical offer keeps its seals (and
// buzzes once), a changed one rebuilds, a clear fades out and a rebuild
// during the fade stops it, two presses emit twice while the online
// controller sends one action, and on the table screen the keys typed on
// the window reach it, except under an open modal.
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include "table_screen_rig.h"
#include "call_prompt.h"
#include "match_fakes.h"
#include "scene_test_support.h"
#include "styled_button.h"

namespace {

// A reaction to the 5p that seat 2 discarded. Tiles 3 and 4 are the pair for the pung; 5 and 6 (3p
// 4p) complete the chow 3p 4p 5p. With the pass, offer(false) gives two seals and offer(true)
// three.
PlayerView offer(bool chow) {
    PlayerView v;
    v.phase = std::string(Phase::REACTION_WINDOW);
    v.hand = {{3, "5p"}, {4, "5p"}, {5, "3p"}, {6, "4p"}};
    v.last_discard = LastDiscard{2, Tile{90, "5p"}};
    v.available_actions.can_peng = v.available_actions.can_pass = true;
    if (chow) {
        ChiOption o;
        o.pair_tile_ids = {5, 6};
        o.sequence_kinds = {"3p", "4p", "5p"};
        v.available_actions.chi_options = {o};
    }
    return v;
}

}  // namespace

using namespace TableScreenRig;

// Signal spies keep arguments as QVariant; this lets value<GameAction>() read them back.
Q_DECLARE_METATYPE(GameAction)

class TestCallPrompt : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellServices> _svc;
    std::unique_ptr<QQuickWindow> _win;
    // QPointers turn null when the item is destroyed elsewhere, for instance by its parent, and
    // deleting null does nothing.
    QPointer<CallPrompt> _prompt;
    QPointer<MahjongTable> _table;

    CallPrompt* make_prompt() {
        _prompt = new CallPrompt(_win->contentItem(), {_svc->clock.get(), _svc->config.get(), _svc->audio.get()});
        _prompt->setPosition(QPointF(700, 400));
        return _prompt;
    }

private slots:
    void init() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
        _svc = std::make_unique<ShellServices>();
        // On, so that the first test has vibration requests to count.
        _svc->config->haptics_enabled = true;
        _win = std::make_unique<QQuickWindow>();
        _win->resize(1280, 720);
        _win->setColor(QColor(0x13, 0x2c, 0x4c));
        _win->show();
        _win->requestActivate();
        QVERIFY(QTest::qWaitForWindowExposed(_win.get()));
    }
    void cleanup() {
        // The items go first: the window's content item is their parent, and they were given raw
        // pointers into the services.
        delete _table.data();
        delete _prompt.data();
        // Runs pending deleteLater calls now, while the window and the services still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        _win.reset();
        _svc.reset();
    }

    void an_identical_offer_keeps_its_seals() {
        CallPrompt* p = make_prompt();
        QSignalSpy buzz(_svc->config.get(), &AppConfig::vibration_requested);
        p->update_from_view(offer(false));
        QVERIFY(p->isVisible());
        // A copy of the pointers, so the later comparisons tell the same button objects from
        // equal-looking new ones.
        const auto seals = p->seals();
        QCOMPARE(seals.size(), std::size_t(2));
        _svc->advance(0.5);  // popped in
        QCOMPARE(seals[0]->scale(), 1.0);
        // Another seat's answer commits a view with the same offer.
        p->update_from_view(offer(false));
        QCOMPARE(p->seals(), seals);
        QCOMPARE(p->builds(), 1);
        QCOMPARE(seals[0]->scale(), 1.0);
        QCOMPARE(buzz.count(), 1);
        // A changed offer rebuilds with the pop-in.
        p->update_from_view(offer(true));
        QCOMPARE(p->builds(), 2);
        QCOMPARE(p->seals().size(), std::size_t(3));
        QVERIFY(p->seals()[0] != seals[0]);
        // The clock has not moved since the rebuild, so a scale below 1 means the new seal is at
        // the start of its pop-in.
        QVERIFY(p->seals()[0]->scale() < 1.0);
        QCOMPARE(buzz.count(), 2);
    }

    void a_clear_fades_and_a_rebuild_stops_the_fade() {
        CallPrompt* p = make_prompt();
        QSignalSpy preview(p, &CallPrompt::preview_changed);
        p->clear_prompt();  // already hidden: still the clearing preview
        QCOMPARE(preview.count(), 1);
        QCOMPARE(preview.last().at(0).value<QList<int>>(), QList<int>{});
        p->update_from_view(offer(false));
        p->clear_prompt();
        QCOMPARE(preview.count(), 2);
        // Clearing drops the specs at once, while the item stays visible for the fade.
        QVERIFY(p->fading() && p->isVisible() && p->specs().empty());
        QVERIFY(!p->handle_key(Qt::Key_P));  // the keys stop at once
        _svc->advance(0.05);
        QVERIFY(p->opacity() < 1.0);
        p->update_from_view(offer(false));
        QVERIFY(!p->fading());
        QCOMPARE(p->opacity(), 1.0);
        // Longer than the 0.2 s that is enough to finish a fade further down, so an old fade still
        // running would have hidden the prompt by now.
        _svc->advance(0.3);
        QVERIFY(p->isVisible());
        QCOMPARE(p->opacity(), 1.0);
        p->clear_prompt();
        _svc->advance(0.2);
        QVERIFY(!p->isVisible());
        QVERIFY(p->seals().empty());
        // The bar keeps the last progress given while hidden.
        p->update_countdown(0.25, true);
        p->update_from_view(offer(false));
        // The 0.25 given while hidden does not shorten the bar: the offer comes back with a full
        // one, and 0.5 given while visible halves it.
        QCOMPARE(p->countdown_fill()->width(), p->width());
        p->update_countdown(0.5);
        QCOMPARE(p->countdown_fill()->width(), p->width() * 0.5);
    }

    void hover_previews_and_a_press_chooses() {
        CallPrompt* p = make_prompt();
        p->update_from_view(offer(false));
        _svc->advance(0.3);
        QSignalSpy preview(p, &CallPrompt::preview_changed);
        QSignalSpy chosen(p, &CallPrompt::action_chosen);
        StyledButton* pung = p->seals()[0];
        QTest::mouseMove(_win.get(), centre_of(pung));
        // Hover arrives through the event loop, so the check is retried. The preview then names
        // the hand's pair, 3 and 4, and the discard's kind.
        QTRY_VERIFY(preview.count() >= 1);
        QCOMPARE(preview.last().at(0).value<QList<int>>(), (QList<int>{3, 4}));
        QCOMPARE(preview.last().at(1).toString(), QStringLiteral("5p"));
        // Two presses before the next view: two choices.
        QTest::mouseClick(_win.get(), Qt::LeftButton, {}, centre_of(pung));
        QTest::mouseClick(_win.get(), Qt::LeftButton, {}, centre_of(pung));
        // The prompt does not disarm after the first press. Dropping the duplicate is left to the
        // controller, which is fed both choices below.
        QCOMPARE(chosen.count(), 2);
        QCOMPARE(preview.last().at(0).value<QList<int>>(), QList<int>{});  // the choice clears
        QCOMPARE(chosen.first().first().value<GameAction>().type, std::string("PENG"));
        // Online, the controller sends one of them: the other waits on the answer.
        GameClock clock;
        FakeTable table;
        table.clock = &clock;
        FakePresentation pres;
        FakeRoom room;
        room.mode = QStringLiteral("online");
        // Built from pointers to the locals above. Locals are destroyed in reverse order, so the
        // controller goes before what it points to.
        MatchController ctl({&clock, &table, &pres, &room, {}, {}});
        ctl.screen_built();
        ctl.configure_route({{"mode", "online"}});
        PlayerView v = offer(false);
        v.round_id = "ABC123-1";
        ctl.on_game_state_updated(v, {});
        // Both choices go in with no new view between them. The room accepts the first, as send_ok
        // is true by default, and the second must not reach it.
        for (const auto& args : chosen) ctl.submit_action(args.first().value<GameAction>());
        QCOMPARE(room.sent.size(), std::size_t(1));
    }

    void keys_on_the_window_reach_the_prompt_but_not_under_a_modal() {
        _table = solo_table(_win->contentItem(), *_svc, pung_wall());
        // At most 600 frames, 10 s of game time, for the dealer to give up the 5p. The check after
        // the loop tells a real offer from a timeout.
        for (int i = 0; i < 600 && !_table->view()->available_actions.can_peng; ++i) _svc->advance(1.0 / 60);
        QVERIFY(_table->view()->available_actions.can_peng);
        _table->hud()->open_table_settings();
        QVERIFY(_table->hud()->active_modal());
        press_key(_win.get(), Qt::Key_P);
        _svc->advance(0.1);
        // Two signs that the key was not taken: the offer still stands, and seat 0, the player,
        // has no meld.
        QVERIFY(_table->view()->available_actions.can_peng);  // untaken
        QVERIFY(_table->view()->seats.at(0).melds.empty());
        _table->hud()->close_modal();
        _svc->advance(0.05);
        ensure_key_focus(_win.get());
        // Checked before the key is sent, so that lost focus fails here and not as a missing meld
        // further down.
        QVERIFY(_table->hasActiveFocus());
        press_key(_win.get(), Qt::Key_P);
        // The meld may take some frames to reach the view, so up to 180 frames, 3 s, are allowed.
        for (int i = 0; i < 180 && _table->view()->seats.at(0).melds.empty(); ++i) _svc->advance(1.0 / 60);
        QCOMPARE(_table->view()->seats.at(0).melds.size(), std::size_t(1));
    }
};

QTEST_MAIN(TestCallPrompt)
#include "test_call_prompt.moc"
