/*
 * Checks WireCodec in both directions. Builders in the unnamed namespace make a filled view, win
 * result and event list, which the round-trip slots encode to JSON, decode and compare with the
 * original. The malformed-input slots go the other way: damaged JSON must come out as bounded
 * defaults, or be dropped when it is a list entry that cannot be used. Slots ending in _data
 * supply the rows for the slot of the same name, and Qt Test runs them first. The last slot hands
 * a decoded bad hand to FuzhouEvaluator. The slots share no state of their own and can run singly.
 */
#include <QtTest>

#include <QJsonDocument>

#include "fuzhou_evaluator.h"
#include "wire_codec.h"

using WC = WireCodec;

namespace {

// Text that fails to parse, or that holds an array, gives an empty object here without any error.
// A literal passed in must therefore be a valid JSON object, or the test runs on {} instead.
QJsonObject parse(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Through text and back, as a record travels on the wire.
QJsonValue through_text(const QJsonObject& o) {
    // Printing and parsing again matters: numbers must survive being written as digits, which
    // comparing the in-memory object alone would not show.
    return QJsonDocument::fromJson(QJsonDocument(o).toJson(QJsonDocument::Compact)).object();
}

// The last two values are the seat the tile was taken from (1) and the id of the called tile (8),
// which is also among the three tiles.
Meld chow() { return Meld{"CHI", {{4, "2m"}, {8, "3m"}, {12, "4m"}}, 1, 8}; }
// The two empty values leave the source seat and called tile unset. The event test relies on this
// to see that fromSeat is then left out of the meld.
Meld concealed_kong() { return Meld{"CONCEALED_KONG", {{40, "2p"}, {41, "2p"}, {42, "2p"}, {43, "2p"}}, {}, {}}; }

// The totals agree with each other: 9 doubled is 18, plus 60 is 78 per opponent, and three times
// 78 is the 234 that moves from seat 1 to seat 2. The line items are only samples, one for each of
// three item types, and do not add up to the total of 9.
WinResult full_result() {
    WinResult r;
    r.winner_seat = 2;
    r.pattern = "JIN_QUE";
    r.win_type = "RON";
    r.loser_seat = 1;
    r.winning_tile = {77, "5s"};
    r.winning_hand = {{16, "5m"}, {17, "5m"}, {77, "5s"}};
    r.winning_melds = {chow(), concealed_kong()};
    r.winning_flowers = {{136, "1f"}, {108, "1z"}};
    r.gold_kind = "5m";
    r.gold_count_in_hand = 2;
    r.additive_total = 9;
    r.pattern_bonus = 60;
    r.unit_per_opponent = 78;
    r.line_items = {{"底分", 1, "additive"}, {"自摸翻倍", 2, "multiplier"}, {"金雀奖分", 60, "bonus"}};
    r.deltas = {0, -234, 234, 0};
    return r;
}

// A field the codec forgets comes back as its default, so the comparison notices only if the value
// here differs from that default. Give a new field a telling value here, and add its key to the
// list in view_keys_are_the_wire_keys.
PlayerView full_view() {
    PlayerView v;
    v.round_id = "room-9";
    v.round_number = 3;
    v.phase = "ROUND_END";
    v.viewer_seat = 2;
    v.dealer_seat = 3;
    v.dealer_streak = 1;
    v.current_turn_seat = 1;
    v.gold_tile = Tile{19, "5m"};
    v.gold_kind = "5m";
    v.remaining_live_tiles = 30;
    v.remaining_wall_tiles = 46;
    v.last_discard = LastDiscard{1, {77, "5s"}};
    v.just_drawn_tile_id = 16;
    v.hand = {{16, "5m"}, {17, "5m"}, {77, "5s"}};
    // Hand counts run 16, 15, 14, 13 and scores -50, 0, 50, 100, so swapped seats cannot compare
    // equal.
    for (int s = 0; s < 4; ++s) {
        SeatView sv;
        sv.seat = s;
        sv.is_dealer = s == 3;
        sv.hand_count = 16 - s;
        sv.flowers = {{136 + s, std::to_string(s + 1) + "f"}};
        if (s == 2) sv.melds = {chow(), concealed_kong()};
        sv.discards = {{100 + s, "9s"}};
        sv.score = (s - 1) * 50;
        sv.gold_discard_locked = s == 0;
        // Only seat 1 sets these two, so one view covers both cases: the keys written, and the
        // keys left out and read back as unset.
        if (s == 1) {
            sv.connected = false;
            sv.is_tenpai = true;
        }
        v.seats.push_back(sv);
    }
    AvailableActions& a = v.available_actions;
    a.can_discard = true;
    a.discardable_tile_ids = {16, 17, 77};
    a.can_zimo = true;
    a.zimo_pattern = "ZIMO";
    a.can_san_jin_dao = true;
    a.can_tianhu = true;
    a.tianhu_pattern = "TIANHU";
    a.can_qiangjin = true;
    a.qiangjin_discard_tile_ids = {17};
    a.qiangjin_pattern = "QIANGJIN";
    a.can_ron = true;
    a.ron_pattern = "PING_HU";
    a.can_peng = true;
    a.can_exposed_kong = true;
    a.chi_options = {{{4, 8}, {"2m", "3m"}, {"2m", "3m", "4m"}}, {{8, 20}, {"3m", "6m"}, {"3m", "4m", "5m"}}};
    a.concealed_kong_kinds = {"2p"};
    a.added_kong_tile_ids = {43};
    a.can_pass = true;
    v.rules.discard_payer_mode = "shooter_pays_single";
    v.rules.allow_ron_with_gold_in_hand = false;
    v.rules.gold_discard_locks_ron_for_cycle = false;
    v.rules.dead_wall_size = 12;
    v.rules.scoring.base = 2;
    v.rules.scoring.jin_long_bonus = 99;
    v.last_win_result = full_result();
    v.is_draw_round = false;
    // Two entries, for seats 0 and 2: the list may be shorter than four, and the second entry's
    // seat differs from its place, 1. One entry has no winning tile id and the other has 77, so
    // both forms make the trip.
    v.all_final_hands = std::vector<FinalHand>{
        {0, {{1, "1m"}}, 0, true, false, {}},
        {2, {{16, "5m"}, {77, "5s"}}, 1, true, true, 77},
    };
    // Too large for 32 bits, so a codec that passed it through an int would fail the comparison.
    // It is well below 2^53, so a JSON number still holds it exactly.
    v.view_seq = 123456789012LL;
    v.fairness_hash = "ab12";
    return v;
}

// The order is part of the contract: events_round_trip_with_only_their_keys looks at places 0
// (DEAL), 2 (a flower without replacement), 10 (concealed kong) and 11 (exposed kong). Add new
// events at the end, or move those indexes too.
EventList all_events() {
    // Starts from a blank event, so optional fields set for one type do not leak into the next.
    // The second FLOWER_REPLACED below is the exception: it reuses the first and clears one field.
    auto ev = [](const char* type) {
        GameEvent e;
        e.type = type;
        return e;
    };
    EventList out;
    GameEvent e = ev("DEAL");
    e.dealer_seat = 1;
    e.dealer_streak = 2;
    out.push_back(e);
    e = ev("FLOWER_REPLACED");
    e.seat = 1;
    e.flower = Tile{136, "1f"};
    e.replacement = Tile{5, "2m"};
    out.push_back(e);
    e.replacement.reset();  // the live wall ran out
    out.push_back(e);
    e = ev("KAI_JIN_FLOWER_REFLIP");
    e.tile = Tile{137, "2f"};
    out.push_back(e);
    e = ev("KAI_JIN_FLIPPED");
    e.gold_tile = Tile{19, "5m"};
    e.gold_kind = "5m";
    out.push_back(e);
    e = ev("QIANGJIN_WINDOW");
    // Not in ascending order, so a codec that sorted the seats would fail the comparison.
    e.eligible_seats = std::vector<int>{2, 0};
    out.push_back(e);
    e = ev("DISCARD");
    e.seat = 3;
    e.tile = Tile{18, "5m"};
    // A missing isGold decodes as false, so only true shows that the key was really carried.
    e.is_gold = true;
    out.push_back(e);
    e = ev("DRAW");
    e.seat = 0;
    e.tile = Tile{140, "5f"};
    e.from_tail = true;
    out.push_back(e);
    e = ev("CHI");
    e.seat = 2;
    e.from_seat = 1;
    e.meld = chow();
    out.push_back(e);
    e = ev("PENG");
    e.seat = 0;
    e.from_seat = 2;
    e.meld = Meld{"PENG", {{60, "7p"}, {61, "7p"}, {62, "7p"}}, 2, 62};
    out.push_back(e);
    e = ev("KONG");
    e.seat = 1;
    e.meld = concealed_kong();
    e.meld_type = "CONCEALED_KONG";
    out.push_back(e);
    e = ev("KONG");
    e.seat = 1;
    // Seat 0 is a real source, not an unset one. A codec that tested the number instead of whether
    // it is present would drop it, and the round trip would fail.
    e.from_seat = 0;
    e.meld = Meld{"EXPOSED_KONG", {{60, "7p"}, {61, "7p"}, {62, "7p"}, {63, "7p"}}, 0, 63};
    e.meld_type = "EXPOSED_KONG";
    out.push_back(e);
    e = ev("WIN");
    e.result = full_result();
    out.push_back(e);
    e = ev("ROUND_DRAW");
    e.reason = "WALL_EXHAUSTED";
    out.push_back(e);
    return out;
}

}  // namespace

// Qt Test finds the tests through the meta-object: private slots are run in the order they are
// declared, except the _data ones, which it calls for their rows.
class TestWireCodec : public QObject {
    Q_OBJECT
private slots:
    void view_round_trips_with_every_field() {
        const PlayerView v = full_view();
        const PlayerView back = WC::decode_player_view(through_text(WC::to_json(v)));
        QVERIFY(back == v);
    }

    // A round trip cannot catch a key misspelled the same way in encoder and decoder. This test
    // pins the names themselves.
    void view_keys_are_the_wire_keys() {
        const QJsonObject o = WC::to_json(full_view());
        const QStringList keys{"roundId", "roundNumber", "phase", "viewerSeat", "dealerSeat", "dealerStreak",
                               "currentTurnSeat", "goldTile", "goldKind", "remainingLiveTiles",
                               "remainingWallTiles", "lastDiscard", "justDrawnTileId", "hand", "seats",
                               "availableActions", "rules", "lastWinResult", "isDrawRound", "allFinalHands",
                               "viewSeq", "fairnessHash"};
        // Equal counts plus the loop below make this an exact match: with 22 keys on both sides
        // and the 22 listed ones present, there is no room for an extra key.
        QCOMPARE(QStringList(o.keys()).size(), keys.size());
        for (const auto& k : keys) QVERIFY2(o.contains(k), qPrintable(k));
        // Only the number of keys is pinned here and for scoring, so adding or removing one means
        // changing the figure. The 18 match the 18 action fields full_view sets.
        QCOMPARE(o["availableActions"].toObject().size(), 18);
        QCOMPARE(o["rules"].toObject()["scoring"].toObject().size(), 12);
        QVERIFY(o["seats"].toArray()[1].toObject().contains("isTenpai"));
        QVERIFY(o["lastWinResult"].toObject().contains("winningTile"));
    }

    void fresh_view_writes_nulls_and_omits_server_keys() {
        PlayerView v;
        v.phase = "PLAYER_TURN";
        // The decoder returns four seats numbered by place whatever it is given, so a view with
        // fewer could not compare equal at the end.
        for (int s = 0; s < 4; ++s) v.seats.push_back(SeatView{s});
        const QJsonObject o = WC::to_json(v);
        // isNull is false for a missing key, which reads as undefined. This therefore proves the
        // keys are written with an explicit null, unlike the three in the next loop, which must be
        // absent.
        for (const char* k : {"goldTile", "goldKind", "lastDiscard", "justDrawnTileId", "lastWinResult"})
            QVERIFY2(o[k].isNull(), k);
        for (const char* k : {"allFinalHands", "viewSeq", "fairnessHash"}) QVERIFY2(!o.contains(k), k);
        QVERIFY(!o["seats"].toArray()[0].toObject().contains("connected"));
        QVERIFY(WC::decode_player_view(through_text(o)) == v);
    }

    void events_round_trip_with_only_their_keys() {
        const EventList events = all_events();
        const QJsonArray a = WC::events_to_json(events);
        const QJsonArray parsed = QJsonDocument::fromJson(QJsonDocument(a).toJson()).array();
        QVERIFY(WC::decode_events(parsed) == events);
        // Only the keys of each type are written.
        QCOMPARE(a[0].toObject().keys(), QStringList({"dealerSeat", "dealerStreak", "type"}));
        QVERIFY(!a[2].toObject().contains("replacement"));
        // keys() returns names sorted, so the expected lists are alphabetical rather than in the
        // order of writing.
        QCOMPARE(a[10].toObject().keys(), QStringList({"meld", "meldType", "seat", "type"}));
        QVERIFY(!a[10].toObject()["meld"].toObject().contains("fromSeat"));
        QCOMPARE(a[11].toObject()["fromSeat"].toInt(), 0);
    }

    void actions_round_trip_and_omit_unused_keys() {
        // A tile id of -1 means none. Encoding leaves out -1, unset values and empty lists, so
        // PASS comes down to type and seat, with seat 0 still written.
        const std::vector<GameAction> actions{
            {"DISCARD", 1, 77, {}, {}, {}},
            {"CHI", 2, -1, {}, {}, {4, 8}},
            {"CONCEALED_KONG", 3, -1, "2p", {}, {}},
            {"QIANGJIN", 0, -1, {}, 17, {}},
            {"PASS", 0, -1, {}, {}, {}},
        };
        for (const auto& a : actions) QVERIFY(WC::decode_action(through_text(WC::to_json(a))) == a);
        QCOMPARE(WC::to_json(actions[4]).keys(), QStringList({"seat", "type"}));
        const QJsonObject payload = WC::game_action_payload(actions[0]);
        QCOMPARE(payload["action"].toObject()["tileId"].toInt(), 77);
    }

    void waits_and_line_items_round_trip() {
        const std::vector<TenpaiWait> waits{{"3m", "JIN_QUE", {"JIN_QUE", "PING_HU"}, 2, true},
                                            {"9s", "PING_HU", {"PING_HU"}, 0, false}};
        const QJsonArray a = WC::waits_to_json(waits);
        QCOMPARE(a[0].toObject().keys(),
                 QStringList({"bestPattern", "patterns", "remainingCount", "ronAllowed", "tileKind"}));
        // The whole list must match, so the order of the waits and of the patterns within each is
        // kept, as is a wait with 0 tiles remaining.
        QVERIFY(WC::decode_waits(a) == waits);
    }

    // The bare id does not become a tile: winning_tile keeps id -1 and 33 is held in its own
    // field, which is written out again on encoding. The two deltas given fill the first places
    // and the rest stay 0.
    void win_result_from_a_server_that_sends_only_the_winning_tile_id() {
        const QJsonObject o = parse(R"({"winnerSeat":1,"pattern":"PING_HU","winType":"RON","loserSeat":null,
                                        "winningTileId":33,"deltas":[3,-3]})");
        const WinResult r = WC::decode_win_result(o);
        QCOMPARE(r.winning_tile.id, -1);
        // The fallback is -2 because -1 is what the codec uses for a bad id. An unset value thus
        // cannot be mistaken for a decoded one.
        QCOMPARE(r.winning_tile_id.value_or(-2), 33);
        QVERIFY(!r.loser_seat);
        QCOMPARE(r.deltas, (std::array<int, 4>{3, -3, 0, 0}));
        QVERIFY(WC::to_json(r).contains("winningTileId"));
    }

    void game_state_payload() {
        QJsonObject payload{{"view", WC::to_json(full_view())},
                            {"events", WC::events_to_json(all_events())},
                            {"turnTimer", QJsonObject{{"enabled", true}}}};
        const GameStateMessage m = WC::decode_game_state_payload(payload);
        QVERIFY(m.view && *m.view == full_view());
        QCOMPARE(m.events.size(), all_events().size());
        QVERIFY(m.turn_timer["enabled"].toBool());
        // A view of the wrong type leaves view unset here, whereas decode_player_view given an
        // array returns a default view. Callers must check that view is set before using it.
        const GameStateMessage empty = WC::decode_game_state_payload(parse(R"({"view":[],"events":{}})"));
        QVERIFY(!empty.view);
        QVERIFY(empty.events.empty());
    }

    // ---------------------------------------------------------------- malformed input

    void malformed_views_data() {
        QTest::addColumn<QByteArray>("json");
        // Picks the branch of malformed_views that runs after the common checks. A word no branch
        // knows fails nothing and leaves only the common checks, so spell it as it stands there.
        QTest::addColumn<QString>("check");
        auto row = [](const char* name, const char* json, const char* check) {
            QTest::newRow(name) << QByteArray(json) << QString(check);
        };
        row("empty object", "{}", "defaults");
        row("array", "[1,2]", "defaults");
        row("wrong types everywhere",
            R"({"roundId":5,"roundNumber":"3","phase":7,"viewerSeat":"1","dealerStreak":true,"goldTile":"5m",
                "goldKind":5,"hand":"tiles","seats":{"0":{}},"availableActions":[],"rules":"x","isDrawRound":1,
                "lastDiscard":[],"justDrawnTileId":"16","lastWinResult":3,"allFinalHands":{},"viewSeq":"9",
                "fairnessHash":12})",
            "defaults");
        row("unknown phase", R"({"phase":"SOME_NEW_PHASE"})", "defaults");
        row("seats out of range", R"({"viewerSeat":7,"dealerSeat":-1,"currentTurnSeat":4.5})", "defaults");
        // 2.5 is not rounded: the defaults branch expects round number 0. 1e300 does not fit an
        // int and must still give a streak that is not negative.
        row("fractional and huge numbers", R"({"roundNumber":2.5,"dealerStreak":1e300,"remainingLiveTiles":-4})",
            "defaults");
        row("bad tiles", R"({"hand":[{"id":500,"kind":"5m"},{"id":3,"kind":"zz"},7,null,{"kind":"1f"}]})", "tiles");
        row("too many seats and counts",
            R"({"seats":[{"seat":3,"handCount":99999},{"seat":0,"handCount":-3},{},{},{"seat":1}]})", "seats");
        row("gold kind not suited", R"({"goldKind":"3z","goldTile":{"id":108,"kind":"3z"}})", "gold");
        row("impossible hand", R"({"hand":[{"id":0,"kind":"1m"},{"id":0,"kind":"1m"},{"id":0,"kind":"1m"},
            {"id":0,"kind":"1m"},{"id":0,"kind":"1m"},{"id":0,"kind":"1m"},{"id":0,"kind":"1m"},
            {"id":0,"kind":"1m"},{"id":0,"kind":"1m"},{"id":0,"kind":"1m"}]})", "impossible");
        row("broken chow options",
            R"({"availableActions":{"canPass":true,"chiOptions":[{"pairTileIds":[4]},{"pairTileIds":[4,"x"]},
                 {"pairTileIds":[4,8,12]},{"pairTileIds":[4,8],"pairKinds":["2m",3]},5]}})", "chi");
        row("broken final hands", R"({"phase":"ROUND_END","allFinalHands":[1,{"seat":9,"winningTileId":"x"},
            {},{},{},{}]})", "final");
        row("broken win result", R"({"lastWinResult":{"winnerSeat":"2","deltas":"x","lineItems":[1,{"value":"3"}],
            "winningMelds":[{"type":"TRIPLE","tiles":[]},{"type":"PENG"}]}})", "win");
    }

    void malformed_views() {
        QFETCH(QByteArray, json);
        QFETCH(QString, check);
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        // A row that is not valid JSON would arrive here as an empty array and pass as defaults,
        // so the row texts must parse.
        const QJsonValue input = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
        const PlayerView v = WC::decode_player_view(input);

        // Whatever came in, the screens get a view they can index safely.
        QCOMPARE(v.seats.size(), size_t(4));
        // Indexing is sound only because the size check above returns from the slot when it fails.
        // Seats are numbered by place: the "seats" row sends seat 3 first, and it must come out as
        // seat 0.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(v.seats[i].seat, i);
            QVERIFY(v.seats[i].hand_count >= 0 && v.seats[i].hand_count <= 144);
        }
        QVERIFY(v.viewer_seat >= 0 && v.viewer_seat <= 3);
        QVERIFY(v.dealer_seat >= 0 && v.dealer_seat <= 3);
        QVERIFY(v.current_turn_seat >= 0 && v.current_turn_seat <= 3);
        QVERIFY(v.remaining_live_tiles >= 0 && v.dealer_streak >= 0 && v.round_number >= 0);
        for (const Tile& t : v.hand) {
            QVERIFY(t.id >= -1 && t.id <= 143);
            // An index of 0 is accepted for 1m alone. For any other kind it counts as a failure,
            // so an unknown kind must have been emptied by the decoder.
            QVERIFY(t.kind.empty() || FuzhouEvaluator::kind_to_atlas_index(t.kind) > 0 || t.kind == "1m");
        }

        if (check == "defaults") {
            QCOMPARE(QString::fromStdString(v.phase), QString("IDLE"));
            QVERIFY(v.hand.empty() && !v.gold_tile && !v.gold_kind && !v.last_discard);
            QVERIFY(!v.just_drawn_tile_id && !v.last_win_result && !v.view_seq && !v.fairness_hash);
            QVERIFY(v.available_actions == AvailableActions{});
            QVERIFY(v.rules == RulesConfig{});
            QCOMPARE(v.round_number, 0);
        } else if (check == "tiles") {
            // Of five entries, 7 and null are dropped. The others keep their good half: id 500
            // becomes -1 beside 5m, kind zz becomes empty beside id 3, and a missing id becomes
            // -1.
            QCOMPARE(v.hand.size(), size_t(3));
            QVERIFY((v.hand[0] == Tile{-1, "5m"}));
            QVERIFY((v.hand[1] == Tile{3, ""}));
            QVERIFY((v.hand[2] == Tile{-1, "1f"}));
        } else if (check == "seats") {
            // The counts are clamped to 0..144 rather than reset: 99999 gives 144 and -3 gives 0.
            QCOMPARE(v.seats[0].hand_count, 144);
            QCOMPARE(v.seats[1].hand_count, 0);
        } else if (check == "gold") {
            // The two fields are judged apart: 3z is refused as a gold kind, yet the gold tile
            // carrying it is kept.
            QVERIFY(!v.gold_kind);
            QVERIFY(v.gold_tile.has_value());
        } else if (check == "impossible") {
            // Ten copies of one id pass through uncut. The decoder checks tiles singly, so code
            // that takes a hand from it must cope with impossible counts.
            QCOMPARE(v.hand.size(), size_t(10));
        } else if (check == "chi") {
            // Only the option with exactly two numeric ids survives; one id, three ids, a text id
            // and a bare 5 are dropped. A bad pair kind costs only itself, leaving 2m.
            QCOMPARE(v.available_actions.chi_options.size(), size_t(1));
            QCOMPARE(v.available_actions.chi_options[0].pair_kinds, std::vector<TileKind>{"2m"});
            QVERIFY(v.available_actions.can_pass);
        } else if (check == "final") {
            QVERIFY(v.all_final_hands.has_value());
            // Six entries arrive: the bare 1 is skipped, and four of the five objects are kept.
            // The limit counts kept entries, not places read.
            QCOMPARE(v.all_final_hands->size(), size_t(4));
            // The bad seat 9 falls back to the entry's place in the list (1).
            QCOMPARE((*v.all_final_hands)[0].seat, 1);
            QVERIFY(!(*v.all_final_hands)[0].winning_tile_id);
        } else if (check == "win") {
            QVERIFY(v.last_win_result.has_value());
            QCOMPARE(v.last_win_result->winner_seat, 0);
            // The bare 1 is dropped, while the item with value "3" stays with value 0, since text
            // is not read as a number. Among the melds, the unknown TRIPLE goes and the PENG stays
            // even without tiles.
            QCOMPARE(v.last_win_result->line_items.size(), size_t(1));
            QCOMPARE(v.last_win_result->line_items[0].value, 0);
            QCOMPARE(v.last_win_result->winning_melds.size(), size_t(1));
            QCOMPARE(v.last_win_result->deltas, (std::array<int, 4>{}));
        }
    }

    void final_hands_without_seats_take_their_places_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QList<int>>("seats");
        QTest::newRow("no seats") << QByteArray(R"([{},{},{},{}])") << QList<int>{0, 1, 2, 3};
        // Entries without a seat take their place in the incoming list, here 1 and 3, whatever
        // seats the others name. Places are counted before bad entries are skipped, so the next
        // row gives 0, 2, 3.
        QTest::newRow("some seats") << QByteArray(R"([{"seat":2},{},{"seat":0},{}])") << QList<int>{2, 1, 0, 3};
        QTest::newRow("a skipped entry keeps its place")
            << QByteArray(R"([{},7,{},{}])") << QList<int>{0, 2, 3};
    }

    void final_hands_without_seats_take_their_places() {
        QFETCH(QByteArray, json);
        QFETCH(QList<int>, seats);
        const std::vector<FinalHand> hands = WC::decode_final_hands(QJsonDocument::fromJson(json).array());
        QList<int> got;
        for (const FinalHand& h : hands) got.append(h.seat);
        QCOMPARE(got, seats);
    }

    void malformed_events_are_dropped_data() {
        QTest::addColumn<QByteArray>("json");
        auto row = [](const char* name, const char* json) { QTest::newRow(name) << QByteArray(json); };
        row("not an object", "5");
        row("no type", R"({"seat":1})");
        row("unknown type", R"({"type":"FIREWORKS","seat":1})");
        row("type of wrong type", R"({"type":3})");
        row("discard without tile", R"({"type":"DISCARD","seat":1})");
        // The tile is sound here, so only the seat can cause the drop. Keep to one fault per row,
        // or a row may pass for the wrong reason.
        row("discard with seat 4", R"({"type":"DISCARD","seat":4,"tile":{"id":1,"kind":"1m"}})");
        row("draw with tile as text", R"({"type":"DRAW","seat":0,"tile":"1m"})");
        row("flower without flower", R"({"type":"FLOWER_REPLACED","seat":0,"replacement":{"id":1,"kind":"1m"}})");
        row("chi without fromSeat", R"({"type":"CHI","seat":1,"meld":{"type":"CHI","tiles":[]}})");
        row("peng with unknown meld", R"({"type":"PENG","seat":1,"fromSeat":0,"meld":{"type":"TRIPLE"}})");
        row("kong without meld", R"({"type":"KONG","seat":1,"meldType":"CONCEALED_KONG"})");
        row("win without result", R"({"type":"WIN","result":null})");
        // Stricter than in a view, where an unsuited gold kind costs only that field. Here the
        // whole event goes.
        row("gold flip with flower kind", R"({"type":"KAI_JIN_FLIPPED","goldTile":{"id":108,"kind":"1z"},"goldKind":"1z"})");
        row("deal without streak", R"({"type":"DEAL","dealerSeat":0})");
        row("window without seats", R"({"type":"QIANGJIN_WINDOW","eligibleSeats":2})");
    }

    void malformed_events_are_dropped() {
        QFETCH(QByteArray, json);
        // The brackets let a bare value such as 5 be parsed, as the top level has to be an array
        // or object.
        const QJsonDocument doc = QJsonDocument::fromJson("[" + json + "]");
        // Without this, a typing error in a row would give an empty array, decode to nothing and
        // look like a proper drop.
        QVERIFY(!doc.isNull());
        QVERIFY(!WC::decode_event(doc.array().at(0)));
        // A bad event in a list costs only itself.
        QJsonArray list = doc.array();
        // The sound event also omits its reason, so the last check shows that the decoder fills in
        // WALL_EXHAUSTED.
        list.prepend(QJsonObject{{"type", "ROUND_DRAW"}});
        const EventList events = WC::decode_events(list);
        QCOMPARE(events.size(), size_t(1));
        QCOMPARE(events[0].reason.value_or(""), std::string("WALL_EXHAUSTED"));
    }

    void event_defaults_fill_optional_keys() {
        const auto kong = WC::decode_event(parse(R"({"type":"KONG","seat":2,"meld":{"type":"ADDED_KONG",
            "tiles":[{"id":60,"kind":"7p"}],"fromSeat":1,"calledTileId":62}})"));
        QVERIFY(kong);
        // With no meldType key, the type comes from the meld. The source seat is not filled the
        // same way: the meld says 1, but the event's own from_seat stays unset.
        QCOMPARE(kong->meld_type.value_or(""), std::string("ADDED_KONG"));
        QVERIFY(!kong->from_seat);
        const auto discard = WC::decode_event(parse(R"({"type":"DISCARD","seat":0,"tile":{"id":1,"kind":"1m"}})"));
        QVERIFY(discard && discard->is_gold == false);
        // Another seat's draw as a server sends it: the tile hidden, the event kept.
        const auto hidden = WC::decode_event(parse(R"({"type":"DRAW","seat":2,"tile":{"id":-1,"kind":""},"fromTail":false})"));
        QVERIFY(hidden && hidden->tile && hidden->tile->id == -1 && hidden->tile->kind.empty());
    }

    void malformed_actions_match_nothing() {
        // A missing seat is seat 0, one out of range matches no seat, and a
        // damaged chow pair keeps its damage instead of becoming another pair.
        GameAction a = WC::decode_action(parse(R"({"type":"CHI","pairTileIds":[4,"8",12]})"));
        QCOMPARE(a.seat, 0);
        QCOMPARE(a.pair_tile_ids, (std::vector<int>{4, -1, 12}));
        a = WC::decode_action(parse(R"({"type":"DISCARD","seat":5,"tileId":200})"));
        QCOMPARE(a.seat, -1);
        QCOMPARE(a.tile_id, -1);
        a = WC::decode_action(parse(R"({"type":"QIANGJIN","seat":0,"discardTileId":"17"})"));
        // The text "17" gives -1, not an unset value, so the damaged action cannot equal one that
        // names no discard.
        QCOMPARE(a.discard_tile_id.value_or(-2), -1);
        a = WC::decode_action(QJsonValue(3));
        QVERIFY(a.empty());
    }

    void decoded_bad_hands_do_not_poison_the_evaluator() {
        // Ten copies of one kind, then a real hand: the second answer must be
        // what it would have been without the first.
        QJsonArray bad;
        for (int i = 0; i < 10; ++i) bad.append(QJsonObject{{"id", i}, {"kind", "1m"}});
        bad.append(QJsonObject{{"id", 50}, {"kind", "nonsense"}});
        // 9p is a suited kind and so survives decoding, which the dereferences of gold_kind below
        // depend on.
        const PlayerView v = WC::decode_player_view(QJsonObject{{"hand", bad}, {"goldKind", "9p"}});
        const auto kinds = FuzhouEvaluator::kinds_of(v.hand);
        const HandEvaluation e1 = FuzhouEvaluator::evaluate_concealed_kinds(kinds, *v.gold_kind);
        QVERIFY(!e1.is_win);
        // The results of these two calls do not matter. They run so that anything the evaluator
        // keeps between calls has seen the bad hand before the good one.
        FuzhouEvaluator::compute_tenpai_waits(kinds, *v.gold_kind);
        FuzhouEvaluator::estimate_wildcard_deficit(kinds, *v.gold_kind);

        // A win without help: three 1m, the run 2m 3m 4m and a pair of 5m, with no 9p, the gold
        // kind, among them.
        const std::vector<TileKind> good{"1m", "1m", "1m", "2m", "3m", "4m", "5m", "5m"};
        const HandEvaluation e2 = FuzhouEvaluator::evaluate_concealed_kinds(good, "9p");
        QVERIFY(e2.is_win);
    }
};

// Runs without an application object, so a test added here cannot rely on one. The .moc include
// below is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_APPLESS_MAIN(TestWireCodec)
#include "test_wire_codec.moc"
