#include <QtTest>

#include "fuzhou_local_engine.h"
#include "match_runner.h"
#include "engine_test_support.h"
#include "wwyd_coach.h"

namespace {

// The dealer discards a 5p to a seat 1 holding the given tiles.
FuzhouLocalEngine after_5p_discard(const char* seat1, std::uint64_t seed = 7) {
    ScriptedWall w;
    w.hands[0] = "5p";
    w.hands[1] = seat1;
    w.tail = "9p";
    FuzhouLocalEngine e = w.engine(seed);
    e.start_round();
    skip_opening(e);
    e.apply_action(act(0, ActionType::DISCARD, id_of(e, 0, "5p")));
    return e;
}

}  // namespace

class TestComputerPlayer : public QObject {
    Q_OBJECT
private slots:
    void preference_order_data() {
        QTest::addColumn<QString>("seat1");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("pung over chow") << "5p 5p 4p 6p 1m 9m" << "PENG";
        QTest::newRow("win over pung") << "1m 2m 3m 4m 5m 6m 7m 8m 9m 1s 2s 3s 5p 5p 8s 8s" << "RON";
        QTest::newRow("kong over pung") << "5p 5p 5p 1m 9m" << "EXPOSED_KONG";
    }
    void preference_order() {
        QFETCH(QString, seat1);
        QFETCH(QString, chosen);
        FuzhouLocalEngine e = after_5p_discard(seat1.toLatin1().constData());
        QVERIFY(!e.reaction_pending_seats().empty() && e.reaction_pending_seats().front() == 1);
        const GameAction a = e.choose_ai_action(1);
        QCOMPARE(QString::fromStdString(a.type), chosen);
        QCOMPARE(a.seat, 1);
        QVERIFY(!e.apply_action(a).empty() || !e.reaction_pending_seats().empty());
    }

    // A chow that is the only chance is taken in about 45 % of the calls,
    // and only calls with chow options draw from the generator.
    void chow_rate_and_generator_use() {
        FuzhouLocalEngine e = after_5p_discard("4p 6p 1m 9m", 2024);
        const AvailableActions only = e.get_available_actions(1);
        QVERIFY(!only.chi_options.empty() && !only.can_peng && !only.can_ron && !only.can_exposed_kong);
        int chows = 0;
        const int calls = 4000;
        for (int i = 0; i < calls; ++i) {
            const GameAction a = e.choose_ai_action(1);
            if (a.type == ActionType::CHI) {
                ++chows;
                QCOMPARE(a.pair_tile_ids, e.get_available_actions(1).chi_options[0].pair_tile_ids);
            } else {
                QCOMPARE(a.type, std::string(ActionType::PASS));
            }
        }
        QVERIFY2(qAbs(chows - 0.45 * calls) < 150, qPrintable(QString::number(chows)));

        // Seat 2 has no chow option (not the next seat): no draw.
        FuzhouLocalEngine a = after_5p_discard("4p 6p 1m 9m", 5);
        FuzhouLocalEngine b = after_5p_discard("4p 6p 1m 9m", 5);
        for (int i = 0; i < 10; ++i) {
            a.choose_ai_action(2);
            a.choose_ai_action(3);
            a.choose_ai_action(0);
        }
        QCOMPARE(a.next_random(), b.next_random());
        a.choose_ai_action(1);
        QVERIFY(a.next_random() != b.next_random());
    }

    void opening_choices() {
        // The dealer at the head of the queue robs with the first listed tile.
        ScriptedWall rob;
        rob.hands[0] = "1m 1m 1m 4m 5m 6m 2s 3s 4s 5s 6s 7s 9s 9s 9s 2p";
        rob.dealer_extra = "3p";
        rob.tail = "9p";
        FuzhouLocalEngine e = rob.engine();
        e.start_round();
        QCOMPARE(e.qiangjin_candidates().size(), size_t(1));
        QCOMPARE(e.current_turn_seat(), 0);
        const GameAction a = e.choose_ai_action(0);
        QCOMPARE(a.type, std::string(ActionType::QIANGJIN));
        QCOMPARE(a.discard_tile_id.value(), e.get_available_actions(0).qiangjin_discard_tile_ids.front());
        QVERIFY(e.choose_ai_action(1).empty());
        QCOMPARE(e.apply_action(a).front().result->pattern, std::string("QIANGJIN"));

        // A heavenly hand is declared.
        ScriptedWall heaven;
        heaven.hands[0] = "1m 2m 3m 4m 5m 6m 7m 8m 9m 1p 2p 3p 4p 5p 6p 9s";
        heaven.dealer_extra = "9s";
        heaven.tail = "8p";
        FuzhouLocalEngine h = heaven.engine();
        h.start_round();
        QCOMPARE(h.choose_ai_action(0).type, std::string(ActionType::TIANHU));
        QVERIFY(h.choose_ai_action(2).empty());
    }

    // Three golds with a complete hand: "SAN_JIN_DAO" is sent, the win is
    // scored by its best pattern.
    void three_golds_and_a_complete_hand() {
        ScriptedWall w;
        w.hands[0] = JUNK;
        w.dealer_extra = "9p";
        w.hands[1] = "6s 6s 6s 1m 2m 3m 4m 5m 6m 7p 8p 9p 2s 3s 4s 9m";
        w.head = "9m";
        w.tail = "6s";
        FuzhouLocalEngine e = w.engine();
        e.start_round();
        skip_opening(e);
        e.apply_action(act(0, ActionType::DISCARD, id_of(e, 0, "9p")));
        while (e.phase() == Phase::REACTION_WINDOW)
            e.apply_action(act(e.reaction_pending_seats().front(), ActionType::PASS));
        QCOMPARE(e.current_turn_seat(), 1);
        const GameAction a = e.choose_ai_action(1);
        QCOMPARE(a.type, std::string(ActionType::SAN_JIN_DAO));
        QCOMPARE(e.apply_action(a).front().result->pattern, std::string("JIN_LONG"));
        for (int s = 0; s < 4; ++s) QVERIFY(e.choose_ai_action(s).empty());
    }

    // In its turn a computer seat declares its kong, then discards the
    // coach's best tile; a waiting seat gets nothing.
    void own_turn_kong_then_coach_discard() {
        ScriptedWall w;
        w.hands[0] = "7s 7s 7s 7s 1m 4m 2p";
        w.tail = "9p 3s";
        FuzhouLocalEngine e = w.engine();
        e.start_round();
        skip_opening(e);
        QVERIFY(e.choose_ai_action(2).empty());
        GameAction a = e.choose_ai_action(0);
        QCOMPARE(a.type, std::string(ActionType::CONCEALED_KONG));
        QCOMPARE(a.kind, std::string("7s"));
        e.apply_action(a);
        a = e.choose_ai_action(0);
        QCOMPARE(a.type, std::string(ActionType::DISCARD));
        QCOMPARE(a.tile_id, WwydCoach::analyze_discard_options(e.get_player_view(0)).best_option->tile_id);
        QCOMPARE(e.apply_action(a).front().type, std::string("DISCARD"));
    }

    // Whole matches of computer seats, and the coach-against-first-tile
    // line-up, always end their rounds with the books in order.
    void seeded_matches_of_computer_seats() {
        for (std::uint64_t seed : {21u, 22u}) {
            MatchOptions o;
            o.seed = seed;
            o.rounds = 120;
            o.policies = {SeatPolicy::Computer, SeatPolicy::FirstDiscard, SeatPolicy::FirstDiscard,
                          SeatPolicy::FirstDiscard};
            std::ostringstream errors;
            o.errors = &errors;
            const MatchSummary s = run_match(o);
            QVERIFY2(s.invariant_failures == 0, errors.str().c_str());
            QCOMPARE(s.rounds, 120);
        }
    }
};

QTEST_APPLESS_MAIN(TestComputerPlayer)
#include "test_computer_player.moc"
