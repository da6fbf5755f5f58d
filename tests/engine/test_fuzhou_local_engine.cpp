/*
 * Plays scripted rounds through FuzhouLocalEngine and checks events, offered actions, views and
 * final results. Most slots build a ScriptedWall that fixes hands, head draws and tail draws,
 * start the round, pass through any opening window and then send actions with apply_action. The
 * engine is a state machine, so the order of calls matters: a discard may open a reaction window,
 * and the pending seats must answer before the turn moves on. An empty event list can mean a
 * refused action or an accepted one without visible effect yet, so state_of is compared where the
 * difference counts. The last slots run whole matches and check the bookkeeping of each round.
 */
#include <QtTest>

#include "fuzhou_evaluator.h"
#include "fuzhou_local_engine.h"
#include "match_runner.h"
#include "engine_test_support.h"

using FE = FuzhouEvaluator;

namespace {

QStringList types(const EventList& events) {
    QStringList out;
    for (const auto& e : events) out << QString::fromStdString(e.type);
    return out;
}

QString kinds_of(const TileList& tiles) {
    QStringList out;
    for (const Tile& t : tiles) out << QString::fromStdString(t.kind);
    return out.join(' ');
}

// Every pending seat passes.
EventList pass_all(FuzhouLocalEngine& e) {
    EventList all;
    // The pending seats are copied before the loop, because each PASS changes the engine's own
    // list.
    const std::vector<int> pending = e.reaction_pending_seats();
    for (int s : pending) {
        EventList ev = e.apply_action(act(s, ActionType::PASS));
        all.insert(all.end(), ev.begin(), ev.end());
    }
    return all;
}

// A fingerprint of everything a refused action must leave alone.
std::string state_of(const FuzhouLocalEngine& e) {
    // Tile ids are used instead of kinds, so swapping two equal-looking tiles also shows. The
    // separators keep a tile that moves from hand to river from producing the same text.
    std::string s = e.phase() + "|" + std::to_string(e.current_turn_seat()) + "|" + std::to_string(e.draw_head()) +
                    "|" + std::to_string(e.draw_tail()) + "|";
    for (int seat = 0; seat < 4; ++seat) {
        for (const Tile& t : e.hands()[seat]) s += std::to_string(t.id) + ",";
        s += "/";
        for (const Tile& t : e.discards()[seat]) s += std::to_string(t.id) + ",";
        // Melds enter by count only; a claim or kong that grows a meld still shows through the
        // hand ids.
        s += "/" + std::to_string(e.melds()[seat].size()) + (e.gold_discard_locked()[seat] ? "L" : "") + ";";
    }
    for (int p : e.reaction_pending_seats()) s += std::to_string(p);
    return s;
}

// A discard of 5p by the dealer: seat 1 can chow (4p 6p) and win, seat 2 can
// pung, seat 3 can win.
ScriptedWall reaction_wall() {
    // Seat 1 has four sets, the pair 8s 8s and 4p 6p, so 5p completes it. Seat 3 has four sets,
    // the pair 7m 7m and 3p 4p, so 5p completes that hand too. The gold is 9p, which none of the
    // listed tiles use.
    ScriptedWall w;
    w.hands[0] = "5p";
    w.hands[1] = "1m 2m 3m 4m 5m 6m 7m 8m 9m 1s 2s 3s 4p 6p 8s 8s";
    w.hands[2] = "5p 5p";
    w.hands[3] = "4s 5s 6s 7s 8s 9s 1p 1p 1p 2m 3m 4m 3p 4p 7m 7m";
    w.tail = "9p";  // the gold
    return w;
}

}  // namespace

class TestFuzhouLocalEngine : public QObject {
    Q_OBJECT
private slots:
    void scripted_wall_is_dealt_as_laid_out() {
        ScriptedWall w;
        w.hands[0] = JUNK;
        w.tail = "9s";
        FuzhouLocalEngine e = w.engine();
        const EventList ev = e.start_round();
        // Proves that a scripted wall reaches the round unshuffled; the other slots rely on this
        // for their draws.
        QCOMPARE(e.wall(), w.layout());
        QCOMPARE(types(ev), (QStringList{"DEAL", "KAI_JIN_FLIPPED"}));
        QCOMPARE(ev[0].dealer_seat.value(), 0);
        // No flowers: the head stands at 65 and the tail at 142 after the gold.
        QCOMPARE(e.draw_head(), 65);
        // The deal takes 4 x 16 + 1 = 65 tiles from the front, so the head index is 65. The gold
        // comes from the last index, 143, which leaves the tail at 142.
        QCOMPARE(e.draw_tail(), 142);
        QCOMPARE(e.hands()[0].size(), size_t(17));
        QCOMPARE(e.hands()[1].size(), size_t(16));
        QCOMPARE(e.gold_kind(), std::string("9s"));
        QCOMPARE(e.phase(), std::string(Phase::PLAYER_TURN));
        QCOMPARE(e.current_turn_seat(), 0);
        // Hand order: golds first, then atlas order, then id.
        for (int s = 0; s < 4; ++s) {
            TileList sorted = e.hands()[s];
            FE::sort_hand(sorted, "9s");
            QCOMPARE(e.hands()[s], sorted);
        }
        const PlayerView v = e.get_player_view(0);
        QCOMPARE(v.round_id, std::string("local-1"));
        // Both ends are inclusive: 142 - 65 + 1 = 78 tiles remain, and 16 of them are the dead
        // wall, which leaves 62 live ones.
        QCOMPARE(v.remaining_wall_tiles, 78);
        QCOMPARE(v.remaining_live_tiles, 62);
        QCOMPARE(v.just_drawn_tile_id, e.just_drawn_tile_id());
        // Only the drawing seat may learn which tile was just drawn; the id would give its kind
        // away.
        QVERIFY(!e.get_player_view(1).just_drawn_tile_id.has_value());
        QCOMPARE(e.get_player_view(1).available_actions, AvailableActions{});
    }

    void flowers_in_the_deal_and_reflips() {
        ScriptedWall w;
        w.hands[0] = "1f 2z 1m 4m 7m 1p 4p 7p";
        w.hands[1] = "3z 2m 5m 8m";
        // Replacements for the dealer's two flowers, then seat 1's flower
        // is replaced by another flower and that one by a suited tile; then
        // two flowers turn up before the gold.
        w.tail = "3s 6s 4f 9s 5z 6f 5m";
        FuzhouLocalEngine e = w.engine();
        const EventList ev = e.start_round();
        QCOMPARE(types(ev), (QStringList{"DEAL", "FLOWER_REPLACED", "FLOWER_REPLACED", "FLOWER_REPLACED",
                                         "FLOWER_REPLACED", "KAI_JIN_FLOWER_REFLIP", "KAI_JIN_FLOWER_REFLIP",
                                         "KAI_JIN_FLIPPED"}));
        // The dealer's flowers are handled before seat 1's, so the first two tail tiles, 3s and
        // 6s, go to seat 0. Seat 1 then draws 4f and, for that flower, 9s.
        QCOMPARE(ev[1].seat.value(), 0);
        QCOMPARE(ev[1].flower->kind, std::string("1f"));
        QCOMPARE(ev[1].replacement->kind, std::string("3s"));
        QCOMPARE(ev[2].flower->kind, std::string("2z"));
        QCOMPARE(ev[3].seat.value(), 1);
        QCOMPARE(ev[3].replacement->kind, std::string("4f"));
        QCOMPARE(ev[4].flower->kind, std::string("4f"));
        QCOMPARE(ev[4].replacement->kind, std::string("9s"));
        QCOMPARE(ev[5].tile->kind, std::string("5z"));
        QCOMPARE(ev[7].gold_kind.value(), std::string("5m"));
        QCOMPARE(kinds_of(e.flowers()[0]), QString("1f 2z"));
        QCOMPARE(kinds_of(e.flowers()[1]), QString("3z 4f"));
        // Turned flowers join nobody: they are only named by their events.
        for (int s = 0; s < 4; ++s)
            for (const Tile& t : e.flowers()[s]) QVERIFY(t.kind != "5z" && t.kind != "6f");
        QCOMPARE(kinds_of(e.out_of_play_tiles()), QString("5z 6f"));
        // Seven tiles left the tail: four replacements, two turned flowers and the gold. 143 - 7 =
        // 136.
        QCOMPARE(e.draw_tail(), 136);
        // Each flower is swapped for one tile, so the hand sizes match a deal without flowers.
        QCOMPARE(e.hands()[0].size(), size_t(17));
        QCOMPARE(e.hands()[1].size(), size_t(16));
        for (int s = 0; s < 4; ++s)
            for (const Tile& t : e.hands()[s]) QVERIFY(!FE::is_flower_kind(t.kind));
        // The gold kind leads the sorted hand.
        QCOMPARE(e.hands()[1].front().kind, std::string("5m"));
    }

    // A dealt heavenly win pre-empts the gold-robbing queue for the round.
    void heavenly_window_pre_empts_robbing() {
        // The dealer's 1m to 9m and 1p to 6p make five runs, and the extra 9s pairs the held one,
        // so the 17 dealt tiles are already complete.
        ScriptedWall w;
        w.hands[0] = "1m 2m 3m 4m 5m 6m 7m 8m 9m 1p 2p 3p 4p 5p 6p 9s";
        w.dealer_extra = "9s";
        w.hands[1] = "1s 2s 3s 4s 5s 6s 7s 8s 9s 2m 3m 4m 5p 6p 7p 8p";  // would rob an 8p
        w.tail = "8p";
        FuzhouLocalEngine e = w.engine();
        const EventList ev = e.start_round();
        QCOMPARE(types(ev), (QStringList{"DEAL", "KAI_JIN_FLIPPED"}));
        QCOMPARE(e.phase(), std::string(Phase::OPENING_TIANHU));
        QVERIFY(e.qiangjin_candidates().empty());
        const AvailableActions a = e.get_available_actions(0);
        QVERIFY(a.can_tianhu && a.can_pass);
        QCOMPARE(a.tianhu_pattern, std::string("TIANHU"));
        QCOMPARE(e.get_available_actions(1), AvailableActions{});
        // Seat 1 would be able to rob the 8p, but the open phase belongs to the dealer, so the
        // request must bring no events.
        QVERIFY(e.apply_action(act(1, ActionType::QIANGJIN)).empty());

        // Passing leads to the dealer's turn, with no robbing afterwards and
        // a self-drawn win that no longer names the heavenly win.
        const std::string before = state_of(e);
        // An accepted pass returns no events either, so the changed fingerprint is what tells it
        // apart from a refusal.
        QVERIFY(e.apply_action(act(0, ActionType::PASS)).empty());
        QVERIFY(state_of(e) != before);
        QCOMPARE(e.phase(), std::string(Phase::PLAYER_TURN));
        const AvailableActions turn = e.get_available_actions(0);
        QVERIFY(turn.can_zimo);
        QCOMPARE(turn.zimo_pattern, std::string("ZIMO"));
        const EventList win = e.apply_action(act(0, ActionType::ZIMO));
        QCOMPARE(types(win), QStringList{"WIN"});
        QCOMPARE(win[0].result->win_type, std::string("ZIMO"));
        QCOMPARE(win[0].result->pattern, std::string("ZIMO"));
    }

    void heavenly_win_is_an_opening_win() {
        ScriptedWall w;
        w.hands[0] = "1m 2m 3m 4m 5m 6m 7m 8m 9m 1p 2p 3p 4p 5p 6p 9s";
        w.dealer_extra = "9s";
        w.tail = "8p";
        FuzhouLocalEngine e = w.engine();
        e.start_round();
        const EventList win = e.apply_action(act(0, ActionType::TIANHU));
        QCOMPARE(types(win), QStringList{"WIN"});
        const WinResult& r = *win[0].result;
        QCOMPARE(r.win_type, std::string("OPENING"));
        QCOMPARE(r.pattern, std::string("TIANHU"));
        // The engine places the winning tile at the end of the hand; the views and win results are
        // checked against that position.
        QCOMPARE(r.winning_tile, e.hands()[0].back());
        // Each of the three opponents pays one unit, so the winner gains three.
        QCOMPARE(r.deltas[0], 3 * r.unit_per_opponent);
        QCOMPARE(e.dealer_seat(), 0);
        // A winning dealer keeps the deal, and the streak goes from 0 to 1.
        QCOMPARE(e.dealer_streak(), 1);
        QCOMPARE(check_round_invariants(e), std::vector<std::string>{});
    }

    void robbing_queue_order_and_dealer_choices() {
        ScriptedWall w;
        // The dealer has five sets plus 2p 3p. Giving up 2p or 3p leaves the other to pair with
        // the gold. Giving up a 1m or 9s turns that triplet into the pair, and the gold completes
        // 2p 3p. Giving up 4m breaks a run that one gold cannot also repair.
        w.hands[0] = "1m 1m 1m 4m 5m 6m 2s 3s 4s 5s 6s 7s 9s 9s 9s 2p";
        w.dealer_extra = "3p";
        w.hands[1] = "1m 2m 3m 4m 5m 6m 7m 8m 9m 1p 2p 3p 4p 5p 6p 7p";
        w.hands[3] = "1s 2s 3s 4s 5s 6s 7s 8s 9s 7m 8m 9m 4p 5p 6p 8s";
        w.tail = "9p";
        FuzhouLocalEngine e = w.engine();
        const EventList ev = e.start_round();
        QCOMPARE(types(ev).last(), QString("QIANGJIN_WINDOW"));
        // The queue runs in turn order from the seat after the dealer, with the dealer last. Seat
        // 2 is left out because the gold would not complete its hand.
        QCOMPARE(ev.back().eligible_seats.value(), (std::vector<int>{1, 3, 0}));
        QCOMPARE(e.phase(), std::string(Phase::QIANGJIN_WINDOW));
        QCOMPARE(e.current_turn_seat(), 1);

        // Only the head of the queue is offered the gold.
        const AvailableActions a1 = e.get_available_actions(1);
        // A non-dealer holds 16 tiles and simply takes the gold as its 17th, so it has nothing to
        // give up.
        QVERIFY(a1.can_qiangjin && a1.can_pass && a1.qiangjin_discard_tile_ids.empty());
        QCOMPARE(a1.qiangjin_pattern, std::string("QIANGJIN"));
        QVERIFY(!e.get_available_actions(3).can_qiangjin);
        QVERIFY(e.apply_action(act(3, ActionType::QIANGJIN)).empty());
        QVERIFY(e.apply_action(act(1, ActionType::PASS)).empty());
        QCOMPARE(e.current_turn_seat(), 3);
        QVERIFY(e.apply_action(act(3, ActionType::PASS)).empty());
        QCOMPARE(e.current_turn_seat(), 0);

        // The dealer may give up any of its 1m, 2p, 3p or any of its three
        // 9s (each copy by its own id), in hand order.
        const std::vector<int> expected{id_of(e, 0, "1m", 0), id_of(e, 0, "1m", 1), id_of(e, 0, "1m", 2),
                                        id_of(e, 0, "2p"),    id_of(e, 0, "3p"),    id_of(e, 0, "9s", 0),
                                        id_of(e, 0, "9s", 1), id_of(e, 0, "9s", 2)};
        QCOMPARE(e.get_available_actions(0).qiangjin_discard_tile_ids, expected);
        GameAction rob = act(0, ActionType::QIANGJIN);
        // 4m is held but is not among the offered tiles. The refusal must leave the window open,
        // so that the corrected action below still works.
        rob.discard_tile_id = id_of(e, 0, "4m");
        const std::string before = state_of(e);
        QVERIFY(e.apply_action(rob).empty());
        QCOMPARE(state_of(e), before);

        // The ids of equal tiles are distinct, so the test can name the third 9s and then check
        // that exactly this copy left the hand.
        const int given = id_of(e, 0, "9s", 2);
        rob.discard_tile_id = given;
        const EventList win = e.apply_action(rob);
        QCOMPARE(types(win), QStringList{"WIN"});
        const WinResult& r = *win[0].result;
        QCOMPARE(r.win_type, std::string("OPENING"));
        QCOMPARE(r.pattern, std::string("QIANGJIN"));
        // The robbed gold itself is the winning tile and closes the hand, while the tile given up
        // goes out of play instead of into a river. Nobody can therefore claim it.
        QCOMPARE(r.winning_tile, *e.gold_tile());
        QCOMPARE(e.hands()[0].back(), *e.gold_tile());
        QCOMPARE(id_of(e, 0, "9s", 2), -1);
        QCOMPARE(e.out_of_play_tiles().back().id, given);
        for (const TileList& river : e.discards()) QVERIFY(river.empty());
        QCOMPARE(e.dealer_seat(), 0);
        QCOMPARE(e.dealer_streak(), 1);
        QCOMPARE(check_round_invariants(e), std::vector<std::string>{});
        // The final hand of 17 tiles is never marked ready.
        const PlayerView end = e.get_player_view(2);
        QVERIFY(end.all_final_hands.has_value());
        QVERIFY((*end.all_final_hands)[0].is_winner);
    }

    void non_dealer_robs_without_a_discard() {
        ScriptedWall w;
        w.hands[0] = JUNK;
        w.hands[1] = "1m 2m 3m 4m 5m 6m 7m 8m 9m 1p 2p 3p 4p 5p 6p 7p";
        w.tail = "9p";
        FuzhouLocalEngine e = w.engine();
        e.start_round();
        QCOMPARE(e.current_turn_seat(), 1);
        // The computer player must pick an action the engine accepts, so its choice is passed
        // straight back in below.
        QCOMPARE(e.choose_ai_action(1).type, std::string(ActionType::QIANGJIN));
        QVERIFY(!e.choose_ai_action(1).discard_tile_id.has_value());
        const EventList win = e.apply_action(e.choose_ai_action(1));
        QCOMPARE(win[0].result->winner_seat, 1);
        QCOMPARE(e.hands()[1].size(), size_t(17));
        // A non-dealer won: the deal moves on with the streak reset.
        QCOMPARE(e.dealer_seat(), 1);
        QCOMPARE(e.dealer_streak(), 0);
        const PlayerView v = e.get_player_view(0);
        // The deal passes on as soon as the round ends, so the view at the end of the round
        // already names the next dealer.
        QCOMPARE(v.dealer_seat, 1);
        QVERIFY(v.seats[1].is_dealer && !v.seats[0].is_dealer);
        QVERIFY(!(*v.all_final_hands)[0].is_tenpai);  // the dealer's 17 tiles
        QCOMPARE(check_round_invariants(e), std::vector<std::string>{});
    }

    // While a non-dealer holds the robbing window it is the current seat,
    // but the drawn tile is the dealer's: its id (and so its kind) stays out
    // of every other seat's view. The dealer sees it again once its turn
    // comes.
    void robbing_window_hides_the_dealers_drawn_tile() {
        ScriptedWall w;
        w.hands[0] = JUNK;
        w.dealer_extra = "9s";
        w.hands[1] = "1m 2m 3m 4m 5m 6m 7m 8m 9m 1p 2p 3p 4p 5p 6p 7p";
        w.tail = "9p";
        FuzhouLocalEngine e = w.engine();
        e.start_round();
        QCOMPARE(e.phase(), std::string(Phase::QIANGJIN_WINDOW));
        QCOMPARE(e.current_turn_seat(), 1);
        const int drawn = id_of(e, 0, "9s");
        // The engine keeps the id during the window; it is the views that withhold it, including
        // the dealer's own while another seat is current.
        QCOMPARE(e.just_drawn_tile_id().value_or(-1), drawn);
        for (int s = 0; s < 4; ++s) QVERIFY2(!e.get_player_view(s).just_drawn_tile_id, qPrintable(QString::number(s)));
        e.apply_action(act(1, ActionType::PASS));
        QCOMPARE(e.current_turn_seat(), 0);
        QCOMPARE(e.get_player_view(0).just_drawn_tile_id.value_or(-1), drawn);
        QVERIFY(!e.get_player_view(1).just_drawn_tile_id);
    }

    // The replies arrive in different orders on purpose: the window settles when the last pending
    // seat has answered, and precedence decides, not arrival.
    void reaction_precedence_data() {
        QTest::addColumn<QString>("replies");  // seat:TYPE in the order they arrive
        QTest::addColumn<QString>("outcome");  // event type
        QTest::addColumn<int>("seat");         // the seat that gets the tile (or draws)
        QTest::newRow("pung beats an earlier chow") << "1:CHI 2:PENG 3:PASS" << "PENG" << 2;
        QTest::newRow("pung beats a later chow") << "2:PENG 3:PASS 1:CHI" << "PENG" << 2;
        QTest::newRow("chow when the pung seat passes") << "1:CHI 2:PASS 3:PASS" << "CHI" << 1;
        // Seat 3 declares first, but seat 1 comes sooner in turn order after the discarder, seat
        // 0, and takes the win.
        QTest::newRow("first ron in turn order") << "3:RON 1:RON 2:PENG" << "WIN" << 1;
        QTest::newRow("ron beats pung") << "1:PASS 2:PENG 3:RON" << "WIN" << 3;
        QTest::newRow("all pass: next seat draws") << "2:PASS 1:PASS 3:PASS" << "DRAW" << 1;
    }
    void reaction_precedence() {
        QFETCH(QString, replies);
        QFETCH(QString, outcome);
        QFETCH(int, seat);
        FuzhouLocalEngine e = reaction_wall().engine();
        e.start_round();
        skip_opening(e);
        QCOMPARE(e.phase(), std::string(Phase::PLAYER_TURN));
        const int discard_id = id_of(e, 0, "5p");
        // The single DISCARD event shows that the next draw waits until the window is settled.
        QCOMPARE(types(e.apply_action(act(0, ActionType::DISCARD, discard_id))), QStringList{"DISCARD"});
        QCOMPARE(e.reaction_pending_seats(), (std::vector<int>{1, 2, 3}));
        QCOMPARE(e.current_turn_seat(), 0);
        const AvailableActions a1 = e.get_available_actions(1);
        QVERIFY(a1.can_ron && a1.can_pass && !a1.can_peng);
        QCOMPARE(a1.chi_options.size(), size_t(1));
        QVERIFY(e.get_available_actions(2).can_peng);

        EventList last;
        for (const QString& r : replies.split(' ')) {
            const int s = r.section(':', 0, 0).toInt();
            GameAction a = act(s, r.section(':', 1).toStdString());
            // A chow has to name the two hand tiles, so their ids are copied from the option
            // offered to seat 1.
            if (a.type == ActionType::CHI) a.pair_tile_ids = a1.chi_options[0].pair_tile_ids;
            // last is overwritten on each reply and ends with the events of the final one, which
            // is where the outcome must appear.
            last = e.apply_action(a);
        }
        QVERIFY(e.reaction_pending_seats().empty());
        QVERIFY(!last.empty());
        QCOMPARE(QString::fromStdString(last.front().type), outcome);
        if (outcome == "WIN") {
            const WinResult& r = *last.front().result;
            QCOMPARE(r.winner_seat, seat);
            QCOMPARE(r.loser_seat.value(), 0);
            QCOMPARE(r.win_type, std::string("RON"));
            // The tile ends the winner's hand and stays in the river.
            QCOMPARE(e.hands()[seat].back().id, discard_id);
            QCOMPARE(e.discards()[0].back().id, discard_id);
            // Under the default rules the discarder pays for all three opponents, so its delta is
            // -3 units.
            QCOMPARE(r.deltas[0], -3 * r.unit_per_opponent);
            QCOMPARE(check_round_invariants(e), std::vector<std::string>{});
            const PlayerView v = e.get_player_view(0);
            const FinalHand& f = (*v.all_final_hands)[seat];
            QVERIFY(f.is_winner && f.is_tenpai);
            QCOMPARE(f.winning_tile_id.value(), discard_id);
            QCOMPARE(f.hand.back().id, discard_id);
            QCOMPARE(v.seats[0].discards.back().id, discard_id);
            // The winning tile belongs to the winner's entry only, although it also still lies in
            // the discarder's river.
            QVERIFY(!(*v.all_final_hands)[0].winning_tile_id.has_value());
            // The other ready hand (16 tiles, deficit 0) is marked ready.
            const int other = seat == 1 ? 3 : 1;
            QVERIFY((*v.all_final_hands)[other].is_tenpai);
            QCOMPARE(v.dealer_seat, 1);
            QCOMPARE(v.dealer_streak, 0);
        } else if (outcome == "DRAW") {
            QCOMPARE(last.front().seat.value(), seat);
            QCOMPARE(e.current_turn_seat(), 1);
            QCOMPARE(e.discards()[0].back().id, discard_id);
        } else {
            QCOMPARE(last.front().seat.value(), seat);
            QCOMPARE(e.current_turn_seat(), seat);
            QCOMPARE(e.phase(), std::string(Phase::PLAYER_TURN));
            // A claimed tile is not a drawn one. Code that wants the tile to discard after a claim
            // has to fall back to the hand, as later loops here do with value_or.
            QVERIFY(!e.just_drawn_tile_id().has_value());
            // A claim moves the tile out of the river, in contrast to a win, where it stays.
            QVERIFY(e.discards()[0].empty());
            const Meld& m = e.melds()[seat].back();
            QCOMPARE(m.called_tile_id.value(), discard_id);
            QCOMPARE(m.from_seat.value(), 0);
            if (outcome == "PENG") QCOMPARE(m.tiles.back().id, discard_id);
            // The else below pairs with this test, so it covers the pung. A chow is laid out in
            // rank order, while a pung puts the called tile last.
            if (outcome == "CHI") QCOMPARE(kinds_of(m.tiles), QString("4p 5p 6p"));
            else QCOMPARE(kinds_of(m.tiles), QString("5p 5p 5p"));
            QCOMPARE(e.get_available_actions(seat).can_discard, true);
        }
    }

    // Replies that are not offered change nothing: the seat stays pending.
    void refused_actions_change_nothing() {
        FuzhouLocalEngine e = reaction_wall().engine();
        e.start_round();
        skip_opening(e);
        // Turn: a tile the hand lacks, another seat's turn, a kong not held.
        std::string before = state_of(e);
        // The id is real but lies in seat 1's hand, so an ownership check on the tile is needed
        // and not just a valid id.
        QVERIFY(e.apply_action(act(0, ActionType::DISCARD, id_of(e, 1, "1m"))).empty());
        QVERIFY(e.apply_action(act(1, ActionType::DISCARD, id_of(e, 1, "1m"))).empty());
        GameAction kong = act(0, ActionType::CONCEALED_KONG);
        kong.kind = "5p";
        QVERIFY(e.apply_action(kong).empty());
        // Holding a 5p is not enough for an added kong; the seat has no pung of it to extend.
        QVERIFY(e.apply_action(act(0, ActionType::ADDED_KONG, id_of(e, 0, "5p"))).empty());
        QVERIFY(e.apply_action(act(0, ActionType::ZIMO)).empty());
        QVERIFY(e.apply_action(act(0, ActionType::PASS)).empty());
        // Seat 7 is out of range and must be refused before it is used as an index.
        QVERIFY(e.apply_action(act(7, ActionType::DISCARD, id_of(e, 0, "5p"))).empty());
        QVERIFY(e.apply_action(act(0, "FLY")).empty());
        QCOMPARE(state_of(e), before);

        e.apply_action(act(0, ActionType::DISCARD, id_of(e, 0, "5p")));
        // The accepted discard changed the state, so the baseline is taken anew for the refusals
        // during the reaction window.
        before = state_of(e);
        GameAction chi = act(1, ActionType::CHI);
        chi.pair_tile_ids = {id_of(e, 1, "4p"), id_of(e, 1, "1m")};  // not a run
        QVERIFY(e.apply_action(chi).empty());
        // A list with one id checks the length, so that the second entry is not read when it does
        // not exist.
        chi.pair_tile_ids = {id_of(e, 1, "4p")};
        QVERIFY(e.apply_action(chi).empty());
        QVERIFY(e.apply_action(act(3, ActionType::PENG)).empty());  // holds no pair of 5p
        QVERIFY(e.apply_action(act(2, ActionType::RON)).empty());   // cannot win on it
        QVERIFY(e.apply_action(act(0, ActionType::PASS)).empty());  // the discarder
        QVERIFY(e.apply_action(act(2, ActionType::DISCARD, id_of(e, 2, "5p"))).empty());
        QCOMPARE(state_of(e), before);

        // A second reply from the same seat has no effect.
        QVERIFY(e.apply_action(act(2, ActionType::PASS)).empty());
        before = state_of(e);
        QVERIFY(e.apply_action(act(2, ActionType::PENG)).empty());
        QCOMPARE(state_of(e), before);
        // Pair ids may come in either order.
        chi.pair_tile_ids = {id_of(e, 1, "6p"), id_of(e, 1, "4p")};
        // The chow is only recorded at this point. Its CHI event comes out when seat 3, which
        // could still win on the tile, passes.
        QVERIFY(e.apply_action(chi).empty());
        QCOMPARE(e.reaction_pending_seats(), std::vector<int>{3});
        QCOMPARE(types(e.apply_action(act(3, ActionType::PASS))), QStringList{"CHI"});
    }

    void chow_options_data() {
        QTest::addColumn<QString>("gold");
        QTest::addColumn<QStringList>("pairs");
        QTest::newRow("no gold among them") << "9s" << QStringList{"3m 4m", "4m 6m", "6m 7m"};
        // The gold cannot take part in a chow as its printed kind, so the two pairs that contain
        // 4m drop out.
        QTest::newRow("4m is the gold") << "4m" << QStringList{"6m 7m"};
    }
    void chow_options() {
        QFETCH(QString, gold);
        QFETCH(QStringList, pairs);
        ScriptedWall w;
        w.hands[0] = "5m";
        w.hands[1] = "3m 4m 6m 7m 1p 1p 4s 9p";
        w.tail = gold.toStdString();
        FuzhouLocalEngine e = w.engine();
        e.start_round();
        e.apply_action(act(0, ActionType::DISCARD, id_of(e, 0, "5m")));
        const AvailableActions a = e.get_available_actions(1);
        QStringList got, runs;
        for (const ChiOption& o : a.chi_options) {
            got << QString::fromStdString(o.pair_kinds[0] + " " + o.pair_kinds[1]);
            runs << QString::fromStdString(o.sequence_kinds[0] + o.sequence_kinds[1] + o.sequence_kinds[2]);
            // Kinds and ids are matched by position, because the caller sends back the ids while a
            // player is shown the kinds.
            QCOMPARE(id_of(e, 1, o.pair_kinds[0]), o.pair_tile_ids[0]);
            QCOMPARE(id_of(e, 1, o.pair_kinds[1]), o.pair_tile_ids[1]);
        }
        QCOMPARE(got, pairs);
        if (pairs.size() == 3) QCOMPARE(runs, (QStringList{"3m4m5m", "4m5m6m", "5m6m7m"}));
        // Nobody but the next seat may chow.
        QVERIFY(e.get_available_actions(2).chi_options.empty());
    }

    // A gold discard locks its seat out of wins on discards until its next
    // draw from the head.
    void gold_discard_lock() {
        ScriptedWall w;
        // Five complete runs and a lone 8s: the only tile that pairs it without a gold is another
        // 8s.
        w.hands[1] = "1m 2m 3m 4m 5m 6m 7m 8m 9m 1s 2s 3s 4p 5p 6p 8s";  // waits on 8s
        w.hands[2] = JUNK;
        w.hands[3] = JUNK;
        w.dealer_extra = "9p";
        // Seat 1 draws the gold; seat 2 draws an 8s; then 3, 0, 1 draw, and
        // seat 2 draws the other 8s.
        w.head = "5s 8s 3s 3p 6s 8s";
        w.tail = "5s";
        FuzhouLocalEngine e = w.engine();
        e.start_round();
        skip_opening(e);
        QCOMPARE(e.phase(), std::string(Phase::PLAYER_TURN));
        auto discard_drawn = [&](int seat) {
            // If no tile has just been drawn, -1 matches no tile and the discard is refused
            // instead of throwing.
            return e.apply_action(act(seat, ActionType::DISCARD, e.just_drawn_tile_id().value_or(-1)));
        };
        e.apply_action(act(0, ActionType::DISCARD, id_of(e, 0, "9p")));
        pass_all(e);
        QCOMPARE(e.current_turn_seat(), 1);
        const EventList gold = discard_drawn(1);
        QVERIFY(!gold.empty() && gold[0].is_gold.value());
        QVERIFY(e.gold_discard_locked()[1]);
        // The lock is public: seat 0 sees it on seat 1's entry.
        QVERIFY(e.get_player_view(0).seats[1].gold_discard_locked);
        pass_all(e);
        QCOMPARE(e.current_turn_seat(), 2);
        discard_drawn(2);  // an 8s that seat 1 would win on
        QVERIFY(std::find(e.reaction_pending_seats().begin(), e.reaction_pending_seats().end(), 1) ==
                e.reaction_pending_seats().end());
        QVERIFY(!e.get_available_actions(1).can_ron);
        pass_all(e);
        // Seats 3 and 0 draw and discard so that the turn comes back to seat 1, whose draw from
        // the head ends the lock.
        discard_drawn(3);
        pass_all(e);
        discard_drawn(0);
        pass_all(e);
        QCOMPARE(e.current_turn_seat(), 1);
        QVERIFY(!e.gold_discard_locked()[1]);  // its head draw lifted the lock
        discard_drawn(1);
        pass_all(e);
        QCOMPARE(e.current_turn_seat(), 2);
        discard_drawn(2);
        // The same hand and the same kind, 8s, as before; only the lock has gone, so the win is
        // now offered.
        const AvailableActions a = e.get_available_actions(1);
        QVERIFY(a.can_ron);
        QCOMPARE(a.ron_pattern, std::string("PING_HU"));
    }

    // A pung does not lift the lock: only the seat's next head draw does.
    void gold_lock_survives_a_pung() {
        ScriptedWall w;
        w.hands[1] = "9m 9m";
        w.dealer_extra = "1p";
        w.head = "5s 9m";  // seat 1 draws the gold, seat 2 a 9m
        w.tail = "5s";
        FuzhouLocalEngine e = w.engine();
        e.start_round();
        skip_opening(e);
        e.apply_action(act(0, ActionType::DISCARD, id_of(e, 0, "1p")));
        pass_all(e);
        QCOMPARE(e.current_turn_seat(), 1);
        e.apply_action(act(1, ActionType::DISCARD, e.just_drawn_tile_id().value()));
        pass_all(e);
        QVERIFY(e.gold_discard_locked()[1]);
        QCOMPARE(e.current_turn_seat(), 2);
        e.apply_action(act(2, ActionType::DISCARD, e.just_drawn_tile_id().value()));
        // The lock covers wins on discards and not other claims, so the locked seat may still
        // pung.
        QVERIFY(e.get_available_actions(1).can_peng);
        e.apply_action(act(1, ActionType::PENG));
        pass_all(e);
        QCOMPARE(e.current_turn_seat(), 1);
        QCOMPARE(e.melds()[1].size(), size_t(1));
        QVERIFY(e.gold_discard_locked()[1]);
    }

    // The last live draw is a flower: it stays set aside, its replacement
    // event has no replacement, and the round is drawn.
    void flower_drawn_as_the_live_wall_runs_out() {
        ScriptedWall w;
        // The four hands hold 5 + 5 + 5 + 4 = 19 flowers. Their replacements and the gold use the
        // 20 suited tail tiles, so the tail ends at 143 - 20 = 123.
        w.hands[0] = "1f 2f 3f 4f 5f";
        w.hands[1] = "6f 7f 8f 1z 2z";
        w.hands[2] = "1z 1z 1z 2z 2z";
        w.hands[3] = "2z 3z 3z 3z";
        w.tail = any_suited(20);
        w.head = any_suited(42) + "f?";
        FuzhouLocalEngine e = w.engine();
        e.start_round();
        QCOMPARE(e.draw_tail(), 123);
        // From 65 to 123 there are 59 tiles, and 59 - 16 = 43 are live. The head script is exactly
        // as long, 42 suited tiles and then the flower, which makes the flower the last live draw.
        QCOMPARE(e.live_count(), 43);
        EventList last;
        // The guard turns an engine that stops making progress into a failed check instead of an
        // endless loop.
        for (int guard = 0; guard < 500 && e.phase() != Phase::ROUND_END; ++guard) {
            if (e.phase() == Phase::REACTION_WINDOW) {
                last = pass_all(e);
            } else if (e.phase() == Phase::PLAYER_TURN) {
                const int s = e.current_turn_seat();
                // The drawn tile is thrown back where there is one; otherwise the last tile of the
                // hand stands in for it.
                const int id = e.just_drawn_tile_id().value_or(e.hands()[s].back().id);
                last = e.apply_action(act(s, ActionType::DISCARD, id));
            } else {
                last = e.apply_action(act(e.current_turn_seat(), ActionType::PASS));
            }
        }
        QCOMPARE(e.phase(), std::string(Phase::ROUND_END));
        // The events are read from the end, because the final batch may start with others before
        // the draw, the flower and the round's end.
        QVERIFY(last.size() >= 3);
        const GameEvent& draw = last[last.size() - 3];
        const GameEvent& flower = last[last.size() - 2];
        QCOMPARE(draw.type, std::string("DRAW"));
        QVERIFY(FE::is_flower_kind(draw.tile->kind));
        QCOMPARE(flower.type, std::string("FLOWER_REPLACED"));
        QCOMPARE(flower.flower->id, draw.tile->id);
        QVERIFY(!flower.replacement.has_value());
        QCOMPARE(last.back().type, std::string("ROUND_DRAW"));
        QCOMPARE(last.back().reason.value(), std::string("WALL_EXHAUSTED"));
        const int seat = flower.seat.value();
        QCOMPARE(e.flowers()[seat].back().id, draw.tile->id);
        // The flower was set aside and nothing replaced it, so the hand is back to its size before
        // the draw.
        QCOMPARE(e.hands()[seat].size(), size_t(16));
        QCOMPARE(e.live_count(), 0);
        // The 16 dead-wall tiles are left untouched when the round is drawn.
        QCOMPARE(e.wall_count(), 16);
        QVERIFY(e.is_draw_round());
        // A drawn round keeps the dealer and grows the streak.
        QCOMPARE(e.dealer_seat(), 0);
        QCOMPARE(e.dealer_streak(), 1);
        QCOMPARE(check_round_invariants(e), std::vector<std::string>{});
        for (int s = 0; s < 4; ++s) {
            // After the round has ended no seat has a move, so the computer player must answer
            // with an empty action and a pass must do nothing.
            GameAction any = e.choose_ai_action(s);
            QVERIFY(any.empty());
            QVERIFY(e.apply_action(act(s, ActionType::PASS)).empty());
        }
        const PlayerView v = e.get_player_view(0);
        QVERIFY(v.is_draw_round && !v.last_win_result);
        for (const FinalHand& f : *v.all_final_hands) QVERIFY(!f.is_winner && !f.winning_tile_id);

        // The next round starts clean; scores, dealer and streak carry over.
        const EventList next = e.start_round();
        QCOMPARE(next[0].dealer_streak.value(), 1);
        QCOMPARE(e.round_number(), 2);
        QVERIFY(!e.is_draw_round());
        QCOMPARE(e.get_player_view(0).round_id, std::string("local-2"));
        // The dealer argument wraps around the table: 6 modulo 4 is seat 2. The streak stays at 1.
        e.start_round(6);
        QCOMPARE(e.dealer_seat(), 2);
        QCOMPARE(e.dealer_streak(), 1);
    }

    // With no live tile left the seat in turn is offered no kong, and a
    // seat holding three of the discarded kind may pung but not kong.
    void no_kongs_once_the_live_wall_is_empty() {
        ScriptedWall w;
        // The hands hold 5 flowers each, 20 in all, and the gold makes 21 tail tiles. The tail
        // ends at 122, so 122 - 65 + 1 - 16 = 42 tiles are live.
        w.hands[0] = "1f 2f 3f 4f 5f";
        w.hands[1] = "6f 7f 8f 1z 2z";
        w.hands[2] = "1z 1z 1z 2z 2z 7s 7s 7s 3s";
        w.hands[3] = "2z 3z 3z 3z 4z 3s 3s 3s";
        w.tail = any_suited(21);
        // Draws begin with seat 1, so with no claims the 42nd goes to seat 2, which already holds
        // three 7s.
        w.head = any_suited(41) + "7s";  // the last live tile, drawn by seat 2
        FuzhouLocalEngine e = w.engine();
        e.start_round();
        skip_opening(e);
        QCOMPARE(e.live_count(), 42);
        for (int guard = 0; guard < 500; ++guard) {
            if (e.phase() == Phase::REACTION_WINDOW) {
                pass_all(e);
                continue;
            }
            // Open windows are handled first, so this exit is reached while a seat in turn still
            // holds its last drawn tile.
            if (e.phase() != Phase::PLAYER_TURN || e.live_count() == 0) break;
            const int s = e.current_turn_seat();
            e.apply_action(act(s, ActionType::DISCARD, e.just_drawn_tile_id().value_or(e.hands()[s].back().id)));
        }
        QCOMPARE(e.phase(), std::string(Phase::PLAYER_TURN));
        QCOMPARE(e.current_turn_seat(), 2);
        QCOMPARE(e.live_count(), 0);
        const AvailableActions turn = e.get_available_actions(2);
        QVERIFY(turn.can_discard);
        QVERIFY(turn.concealed_kong_kinds.empty());  // four 7s held
        GameAction kong = act(2, ActionType::CONCEALED_KONG);
        kong.kind = "7s";
        // The action is sent although it was not offered: the engine has to check the live wall
        // itself and not rely on the offer.
        QVERIFY(e.apply_action(kong).empty());
        e.apply_action(act(2, ActionType::DISCARD, id_of(e, 2, "3s")));
        // Seat 3 holds three 3s. A pung needs no extra tile, while a kong needs a replacement draw
        // that the live wall can no longer give.
        const AvailableActions react = e.get_available_actions(3);
        QVERIFY(react.can_peng && !react.can_exposed_kong);
        QVERIFY(e.apply_action(act(3, ActionType::EXPOSED_KONG)).empty());
        // With nothing left to draw, the last pass ends the round directly.
        const EventList end = pass_all(e);
        QCOMPARE(types(end), QStringList{"ROUND_DRAW"});
    }

    void kong_draws_from_the_tail() {
        ScriptedWall w;
        w.hands[0] = "7s 7s 7s 7s 1m 4m 2p";
        w.tail = "9p 3s";  // the gold, then the kong draw
        FuzhouLocalEngine e = w.engine();
        e.start_round();
        const AvailableActions a = e.get_available_actions(0);
        QCOMPARE(a.concealed_kong_kinds, std::vector<TileKind>{"7s"});
        GameAction kong = act(0, ActionType::CONCEALED_KONG);
        kong.kind = "7s";
        const int tail_before = e.draw_tail();
        const EventList ev = e.apply_action(kong);
        QCOMPARE(types(ev), (QStringList{"KONG", "DRAW"}));
        QCOMPARE(ev[0].meld_type.value(), std::string("CONCEALED_KONG"));
        // A concealed kong claims nothing from another seat, so the event names no source.
        QVERIFY(!ev[0].from_seat.has_value());
        QCOMPARE(ev[0].meld->tiles.size(), size_t(4));
        QVERIFY(ev[1].from_tail.value());
        QCOMPARE(ev[1].tile->kind, std::string("3s"));
        QCOMPARE(e.draw_tail(), tail_before - 1);
        QCOMPARE(e.just_drawn_tile_id().value(), ev[1].tile->id);
        QCOMPARE(e.current_turn_seat(), 0);
        QCOMPARE(e.phase(), std::string(Phase::PLAYER_TURN));
        // The dealer had 17 tiles, set four aside and drew one: 17 - 4 + 1 = 14.
        QCOMPARE(e.hands()[0].size(), size_t(14));
        QVERIFY(e.get_available_actions(0).concealed_kong_kinds.empty());
    }

    // A pung grows into an added kong when its fourth tile is drawn; the
    // meld keeps its record and the seat draws from the tail.
    void added_kong_from_a_pung() {
        ScriptedWall w;
        w.hands[0] = "5p";
        w.hands[1] = "5p 5p";
        // The pung takes the dealer's discard without a draw. Seats 2, 3 and 0 then draw the three
        // filler tiles, and the fourth head tile, 5p, reaches seat 1.
        w.head = "s? s? s? 5p";
        w.tail = "9s";
        FuzhouLocalEngine e = w.engine();
        e.start_round();
        skip_opening(e);
        const int called = id_of(e, 0, "5p");
        e.apply_action(act(0, ActionType::DISCARD, called));
        QVERIFY(e.get_available_actions(1).can_peng);
        e.apply_action(act(1, ActionType::PENG));
        pass_all(e);
        QCOMPARE(e.current_turn_seat(), 1);
        // No tile was drawn after the pung, so the last tile of the hand is discarded instead.
        e.apply_action(act(1, ActionType::DISCARD, e.hands()[1].back().id));
        for (int guard = 0; guard < 20 && e.current_turn_seat() != 1; ++guard) {
            if (e.phase() == Phase::REACTION_WINDOW) pass_all(e);
            else e.apply_action(act(e.current_turn_seat(), ActionType::DISCARD, e.just_drawn_tile_id().value_or(-1)));
        }
        QCOMPARE(e.current_turn_seat(), 1);
        const int fourth = e.just_drawn_tile_id().value();
        QCOMPARE(e.get_available_actions(1).added_kong_tile_ids, std::vector<int>{fourth});
        const EventList ev = e.apply_action(act(1, ActionType::ADDED_KONG, fourth));
        // Only the first two events are fixed. The tail tile is not scripted, so what follows it
        // may vary.
        QCOMPARE(types(ev).mid(0, 2), (QStringList{"KONG", "DRAW"}));
        QCOMPARE(ev[0].meld_type.value(), std::string("ADDED_KONG"));
        QVERIFY(ev[1].from_tail.value());
        QCOMPARE(e.melds()[1].size(), size_t(1));
        const Meld& m = e.melds()[1][0];
        QCOMPARE(m.type, std::string("ADDED_KONG"));
        QCOMPARE(kinds_of(m.tiles), QString("5p 5p 5p 5p"));
        // The fourth tile is added at the end of the existing meld, while from_seat and
        // called_tile_id still describe the original pung.
        QCOMPARE(m.tiles.back().id, fourth);
        QCOMPARE(m.from_seat.value(), 0);
        QCOMPARE(m.called_tile_id.value(), called);
        QCOMPARE(id_of(e, 1, "5p"), -1);
    }

    // Three golds without a standard hand: a self-drawn win by SAN_JIN_DAO.
    void three_golds_win_on_any_tile() {
        ScriptedWall w;
        w.hands[0] = JUNK;
        // Three golds and 13 scattered tiles: far from sets and a pair, so the win can come from
        // SAN_JIN_DAO alone.
        w.hands[1] = "6s 6s 6s 1m 4m 7m 1p 4p 7p 1s 2m 5m 8m 2p 5p 8p";
        w.hands[2] = JUNK;
        w.hands[3] = JUNK;
        w.dealer_extra = "9p";
        w.head = "3s";
        w.tail = "f? 6s";  // a flower turns up first, then a 6s: the gold
        FuzhouLocalEngine e = w.engine();
        QCOMPARE(types(e.start_round()), (QStringList{"DEAL", "KAI_JIN_FLOWER_REFLIP", "KAI_JIN_FLIPPED"}));
        QCOMPARE(e.gold_kind(), std::string("6s"));
        e.apply_action(act(0, ActionType::DISCARD, id_of(e, 0, "9p")));
        pass_all(e);
        QCOMPARE(e.current_turn_seat(), 1);
        // Both flags are set because the gold win counts as a self-drawn win here. Its pattern
        // name replaces the plain ZIMO.
        const AvailableActions a = e.get_available_actions(1);
        QVERIFY(a.can_zimo && a.can_san_jin_dao);
        QCOMPARE(a.zimo_pattern, std::string("SAN_JIN_DAO"));
        QVERIFY(a.concealed_kong_kinds.empty());
        QCOMPARE(e.choose_ai_action(1).type, std::string(ActionType::SAN_JIN_DAO));
        const EventList win = e.apply_action(act(1, ActionType::SAN_JIN_DAO));
        QCOMPARE(win[0].result->pattern, std::string("SAN_JIN_DAO"));
        QCOMPARE(win[0].result->winning_tile.kind, std::string("3s"));
        QCOMPARE(win[0].result->gold_count_in_hand, 3);
    }

    // The win a seat is offered and the win it gets agree: exposed melds
    // count in the one-suit test on a self-drawn win as on a discard.
    void exposed_melds_count_in_self_drawn_wins() {
        ScriptedWall w;
        w.hands[0] = "2p";
        // Once both 2p are used for the pung, the 14 characters left form four runs and the pair
        // 9m 9m. The hand is complete without a draw.
        w.hands[1] = "2p 2p 1m 2m 3m 4m 5m 6m 7m 8m 9m 1m 2m 3m 9m 9m";
        w.tail = "5s";
        FuzhouLocalEngine e = w.engine();
        e.start_round();
        skip_opening(e);
        e.apply_action(act(0, ActionType::DISCARD, id_of(e, 0, "2p")));
        QVERIFY(e.get_available_actions(1).can_peng);
        e.apply_action(act(1, ActionType::PENG));
        pass_all(e);
        QCOMPARE(e.melds()[1].size(), size_t(1));
        QCOMPARE(e.current_turn_seat(), 1);
        // Complete right after the pung, with a 2p pung beside characters.
        const AvailableActions a = e.get_available_actions(1);
        QVERIFY(a.can_zimo);
        // The concealed tiles are of one suit, but the 2p meld is not, so the pattern stays ZIMO
        // and not QING_YI_SE.
        QCOMPARE(a.zimo_pattern, std::string("ZIMO"));
        const EventList win = e.apply_action(act(1, ActionType::ZIMO));
        QCOMPARE(win[0].result->pattern, std::string("ZIMO"));
        // No drawn tile exists after a pung, so the last tile of the hand is reported as the
        // winning one.
        QCOMPARE(win[0].result->winning_tile, e.hands()[1].back());
        QCOMPARE(win[0].result->winning_melds.size(), size_t(1));
        QCOMPARE(check_round_invariants(e), std::vector<std::string>{});
    }

    // Whole seeded matches under both policies: every round ends, every
    // tile is accounted for, deltas and scores sum to 0.
    void seeded_matches_keep_the_books() {
        for (SeatPolicy p : {SeatPolicy::Simple, SeatPolicy::Computer}) {
            for (std::uint64_t seed : {1u, 2u, 3u}) {
                MatchOptions o;
                o.seed = seed;
                o.rounds = 150;
                o.policies.fill(p);
                std::ostringstream errors;
                // Failures are collected as text so that a failing seed prints what went wrong
                // along with the count.
                o.errors = &errors;
                const MatchSummary s = run_match(o);
                QVERIFY2(s.invariant_failures == 0, errors.str().c_str());
                // A round ends either drawn or won, so the draws plus the wins of every kind must
                // add up to the 150 rounds played.
                int ends = s.draws;
                for (const auto& [k, n] : s.wins) ends += n;
                QCOMPARE(ends, 150);
            }
        }
    }

    // The same seeds replay the same match.
    void matches_are_reproducible() {
        auto run = [](std::uint64_t seed) {
            MatchOptions o;
            o.seed = seed;
            o.rounds = 20;
            std::ostringstream log;
            o.log = &log;
            run_match(o);
            return log.str();
        };
        QCOMPARE(run(11), run(11));
        // Two different seeds must also differ, or a runner that ignored its seed would pass the
        // line above.
        QVERIFY(run(11) != run(12));
    }

    // A room's house rules, set before a round: they show in every view and
    // decide who may win on a discard and who pays.
    void house_rules_apply_data() {
        QTest::addColumn<QString>("payer");
        QTest::addColumn<bool>("ron_with_gold");
        QTest::addColumn<int>("loser_units");  // 0: the win is not offered
        QTest::newRow("shooter pays all") << "shooter_pays_all" << true << 3;
        QTest::newRow("shooter pays single") << "shooter_pays_single" << true << 1;
        QTest::newRow("no ron with a gold held") << "shooter_pays_all" << false << 0;
    }
    void house_rules_apply() {
        QFETCH(QString, payer);
        QFETCH(bool, ron_with_gold);
        QFETCH(int, loser_units);
        ScriptedWall w;
        w.hands[0] = "9p";
        // The gold completes 5p 5p as a triplet and a discarded 9p pairs the held one, so winning
        // here means winning on a discard with a gold in hand.
        w.hands[1] = "1m 1m 1m 2m 2m 2m 3m 3m 3m 4p 4p 4p 5p 5p 9s 9p";  // one gold (9s), waits on 9p
        w.tail = "9s";
        RulesConfig rules;
        rules.discard_payer_mode = payer.toStdString();
        rules.allow_ron_with_gold_in_hand = ron_with_gold;
        FuzhouLocalEngine e = w.engine();
        // The rules go in before start_round, so the round is dealt and played under them from the
        // beginning.
        e.set_rules(rules);
        e.start_round();
        QCOMPARE(e.rules(), rules);
        QCOMPARE(e.get_player_view(2).rules, rules);
        skip_opening(e);
        e.apply_action(act(0, ActionType::DISCARD, id_of(e, 0, "9p")));
        if (loser_units == 0) {
            QVERIFY(!e.get_available_actions(1).can_ron);
            // With the win ruled out no seat has a claim, so no window opens and seat 1 is in turn
            // straight after the discard.
            QCOMPARE(e.phase(), std::string(Phase::PLAYER_TURN));
            QCOMPARE(e.current_turn_seat(), 1);
            return;
        }
        QVERIFY(e.get_available_actions(1).can_ron);
        const EventList win = e.apply_action(act(1, ActionType::RON));
        QCOMPARE(types(win), QStringList{"WIN"});
        const WinResult& r = *win[0].result;
        // The same unit is paid three times or once. The winner's gain equals the discarder's loss
        // in both modes, so the other two seats pay nothing.
        QCOMPARE(r.deltas[0], -loser_units * r.unit_per_opponent);
        QCOMPARE(r.deltas[1], loser_units * r.unit_per_opponent);
    }

    // A dead wall below zero would let draws run past the wall's ends.
    void negative_dead_wall_counts_as_none() {
        RulesConfig rules;
        rules.dead_wall_size = -40;
        FuzhouLocalEngine e(seeded_byte_source(3), 3);
        e.set_rules(rules);
        // set_rules stores the corrected value, so the rules read back afterwards show 0 and not
        // -40.
        QCOMPARE(e.rules().dead_wall_size, 0);
        std::array<SeatPolicy, 4> simple;
        simple.fill(SeatPolicy::Simple);
        for (int n = 0; n < 20; ++n) {
            e.start_round();
            QVERIFY(play_round(e, simple));
            QCOMPARE(check_round_invariants(e), std::vector<std::string>{});
            // With no dead wall the live count and the wall count are the same number, and neither
            // may drop below zero.
            QVERIFY(e.wall_count() >= 0 && e.live_count() == e.wall_count());
        }
    }

    void default_engine_shuffles() {
        FuzhouLocalEngine a, b;
        a.start_round();
        b.start_round();
        // Two independent shuffles of 144 tiles giving the same order is too unlikely to matter in
        // practice.
        QVERIFY(a.wall() != b.wall());
        TileList sorted = a.wall();
        // Sorting by id undoes the shuffle. Equality with the full set then shows that no tile was
        // lost, doubled or altered.
        std::sort(sorted.begin(), sorted.end(), [](const Tile& x, const Tile& y) { return x.id < y.id; });
        QCOMPARE(sorted, FE::build_full_tile_set());
    }
};

// This macro defines a main, as the one for the evaluator tests does, so the two test sources have
// to be built as separate programs.
QTEST_APPLESS_MAIN(TestFuzhouLocalEngine)
#include "test_fuzhou_local_engine.moc"
