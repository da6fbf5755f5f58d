// Matches on the real server: rounds from start_match to the end of the
// match, what each seat may learn, refused and stale actions, turn timers and
// trustee play, dissolve votes, reconnects and leaving mid-match.
#include "server_harness.h"
#include "../engine/scripted_wall.h"

#include <QSet>

#include <functional>

namespace {
// Plays one seat from its views (see ScriptedPlayer), with hooks for a test.
struct ScriptedSeat : ScriptedPlayer {
    // Keeps only a pointer: the Player must outlive the seat.
    explicit ScriptedSeat(Player *p) : player(p) {}

    Player *player = nullptr;
    // Codes of the error frames in the order they came; a test expecting clean play compares this
    // with an empty list.
    QStringList errors;
    // Frame handler for everything but the player's own frames, if any.
    std::function<void(const QString &, const QJsonObject &)> on_other;
    // Sees every game_state payload.
    std::function<void(const QJsonObject &)> on_view;
    // When it answers true for the newest view, the seat stops acting.
    std::function<bool(const QJsonObject &)> hold;
    // Once set, pump() still reads frames and calls the hooks but sends no more moves. Nothing
    // here resets it.
    bool held = false;
    // Presses next_round after each settlement.
    bool auto_next = true;

    // Handles every frame received so far; answers whether there were any.
    bool pump()
    {
        WsClient &ws = *player->ws;
        bool any = false;
        // Reading goes through the client's own cursor, so frames already skipped or waited for
        // elsewhere are not seen again.
        while (ws.cursor < ws.frames.size()) {
            any = true;
            // The cursor moves on before any hook runs, so a hook that reads from the same client
            // starts at the next frame.
            const QJsonObject f = ws.frames[ws.cursor++];
            const QString type = f["type"].toString();
            const QJsonObject p = f["payload"].toObject();
            // Runs before take(), so inside the hook latest is still the view before this one. The
            // hook gets the whole payload, events included.
            if (type == "game_state" && on_view)
                on_view(p);
            // Frames that take() claims for the scripted player stop here and reach neither errors
            // nor on_other.
            if (take(type, p))
                continue;
            if (type == "error") {
                errors << p["code"].toString();
            } else {
                // The press goes out before on_other sees the settlement. A test that wants to
                // control the moment turns auto_next off.
                if (type == "round_settled" && auto_next)
                    ws.send("next_round");
                if (on_other)
                    on_other(type, p);
            }
        }
        // Moves are made only after all waiting frames were read, so the choice rests on the
        // newest view and not on one already overtaken.
        if (due() && !held) {
            if (hold && hold(latest)) {
                // Marks the view as dealt with although nothing was played, so the table stays
                // waiting for this seat.
                fresh = false;
                held = true;
                return any;
            }
            for (const auto &[type, payload] : act())
                ws.send(type, payload);
        }
        // False tells the caller that nothing had arrived. Callers then wait a moment, which spins
        // the event loop so that new frames can come in.
        return any;
    }
};

// A room of a (the host, seat 0) and b (seat 1, ready), with the turn timer
// off unless params name one; answers its code. Every frame received so far
// has been taken.
QString room_of_two(ServerHarness &h, Player &a, Player &b, QJsonObject params = {})
{
    // Turned off so that a slow machine cannot have turns played by time-out; a caller's own
    // preset is kept.
    if (!params.contains("turnTimerPreset"))
        params.insert("turnTimerPreset", "unlimited");
    const QString code = h.call("POST", "/api/rooms", params, a.token).body["room"].toObject()["code"].toString();
    // Both messages go out without waiting in between: one connection delivers them in order, so b
    // has joined before it is marked ready.
    b.ws->send("join_room", {{"code", code}});
    b.ws->send("set_ready", {{"ready", true}});
    // The two round trips bring in all frames caused by joining. The function returns a value, so
    // QVERIFY cannot be used and a failure is only logged.
    if (!(a.ws->round_trip() && b.ws->round_trip()))
        qWarning("the room of two did not settle");
    // Later waits must not be satisfied by frames from setting up the room.
    a.ws->skip_all();
    b.ws->skip_all();
    return code;
}

// Every tile id a frame mentions, outside the parts that are public at the
// end of a round (final hands and the win result).
void collect_tile_ids(const QJsonValue &v, QSet<int> *out)
{
    // Walks the whole value, whatever its shape. Numbers, texts and null add nothing, so a missing
    // field can be passed in as it is.
    if (v.isArray()) {
        for (const QJsonValue &e : v.toArray())
            collect_tile_ids(e, out);
    } else if (v.isObject()) {
        const QJsonObject o = v.toObject();
        // An object with a numeric id and a kind is taken as a tile: {"id": 17, "kind": "9p"} adds
        // 17. The kind is required because other records may have an id as well.
        if (o.contains("id") && o.contains("kind") && o["id"].isDouble()) {
            out->insert(o["id"].toInt());
            return;
        }
        for (auto it = o.begin(); it != o.end(); ++it) {
            // Skipped by key at every depth, since the same results can sit inside the view or
            // inside an event.
            if (it.key() == "allFinalHands" || it.key() == "lastWinResult" || it.key() == "result")
                continue;
            collect_tile_ids(it.value(), out);
        }
    }
}

// Tiles a seat may know from its own view: its hand and everything public.
QSet<int> known_tile_ids(const QJsonObject &view)
{
    // Fields are named one by one instead of walking the whole view. A tile that turned up in some
    // other field would then be reported as unknown.
    QSet<int> known;
    collect_tile_ids(view["hand"], &known);
    for (const QJsonValue &s : view["seats"].toArray()) {
        const QJsonObject seat = s.toObject();
        collect_tile_ids(seat["flowers"], &known);
        collect_tile_ids(seat["melds"], &known);
        collect_tile_ids(seat["discards"], &known);
    }
    collect_tile_ids(view["goldTile"], &known);
    collect_tile_ids(view["lastDiscard"], &known);
    // Stands for every hidden tile, so mentioning it gives nothing away.
    known.insert(-1); // a blank tile
    return known;
}
} // namespace

class TestServerMatch : public QObject {
    Q_OBJECT
private slots:
    void whole_match_runs_and_room_returns_to_waiting();
    void no_seat_learns_another_seats_concealed_tiles();
    void refused_and_stale_actions_change_nothing();
    void expired_turn_is_played_and_marked_trustee();
    void dissolve_vote_refused_then_passed_by_expiry();
    void reconnect_mid_round_gets_the_current_view();
    void leaving_mid_match_hands_the_seat_to_a_computer();
    void next_round_waits_for_every_person();
    void house_rules_of_the_room_apply_to_its_rounds();
};

void TestServerMatch::whole_match_runs_and_room_returns_to_waiting()
{
    ServerHarness h;
    Player host = connect_player(h, "房主");
    HttpResult created = h.call("POST", "/api/rooms", {{"totalRounds", 4}, {"turnTimerPreset", "unlimited"}}, host.token);
    const QString code = created.body["room"].toObject()["code"].toString();
    QVERIFY(found(host.ws->wait_for("room_state")));

    // Remembers where the frames of the match begin, so that their order can be checked and the
    // seat can be started there.
    const int from = host.ws->frames.size();
    host.ws->send("start_match");
    QVERIFY(QTest::qWaitFor([&] { return host.ws->frames.size() >= from + 2; }, 3000));
    // The first view comes before the room turns "playing".
    QCOMPARE(host.ws->types_since(from).mid(0, 2), (QStringList{"game_state", "room_state"}));
    const QJsonObject playing = host.ws->frames[from + 1]["payload"].toObject();
    QCOMPARE(playing["status"].toString(), QStringLiteral("playing"));
    // The host is alone, so the other three seats are filled with computer players.
    for (int s = 1; s < 4; ++s)
        QCOMPARE(playing["seats"].toArray()[s].toObject()["kind"].toString(), QStringLiteral("ai"));

    int settled = 0;
    int last_rounds_played = 0;
    bool back_to_waiting = false;
    ScriptedSeat seat{&host};
    // The hook below presses next_round itself, after its checks.
    seat.auto_next = false;
    seat.on_other = [&](const QString &type, const QJsonObject &p) {
        if (type == "round_settled") {
            ++settled;
            QCOMPARE(p["allFinalHands"].toArray().size(), 4);
            // A new guest starts with no rounds, so the profile's count must follow the number of
            // settlements one by one.
            QCOMPARE(p["profile"].toObject()["roundsPlayed"].toInt(), settled);
            last_rounds_played = p["roundsPlayed"].toInt();
            // With four rounds asked for, the flag is false after rounds 1 to 3 and true after the
            // fourth.
            QCOMPARE(p["matchOver"].toBool(), settled == 4);
            host.ws->send("next_round");
        } else if (type == "room_state" && p["status"].toString() == "waiting") {
            back_to_waiting = true;
        }
    };
    // The first frames were only looked at above; the seat starts from there so that it also plays
    // on the opening view.
    host.ws->cursor = from;
    QElapsedTimer clock;
    clock.start();
    // The time limit turns a stuck match into a failed check instead of an endless loop.
    while (!back_to_waiting && clock.elapsed() < 40000) {
        if (!seat.pump())
            QTest::qWait(1);
        // Some view must have arrived within the first 3 seconds.
        QVERIFY(!seat.latest.isEmpty() || clock.elapsed() < 3000);
        if (!seat.latest.isEmpty()) {
            QCOMPARE(seat.latest["viewerSeat"].toInt(), 0);
            QVERIFY(!seat.latest["fairnessHash"].toString().isEmpty());
        }
    }
    // Acting only on offered moves must never be refused.
    QCOMPARE(seat.errors, QStringList());
    QVERIFY(back_to_waiting);
    QCOMPARE(settled, 4);
    QCOMPARE(last_rounds_played, 4);
    // The match object is gone once the room is back to waiting.
    QVERIFY(!h.server->match_of_room(code));
    // The profile kept the rounds.
    QCOMPARE(h.call("GET", "/api/auth/me", {}, host.token).body["profile"].toObject()["roundsPlayed"].toInt(), 4);
}

void TestServerMatch::no_seat_learns_another_seats_concealed_tiles()
{
    ServerHarness h;
    Player a = connect_player(h, "甲");
    Player b = connect_player(h, "乙");
    room_of_two(h, a, b);
    a.ws->send("start_match");

    // Both people play one whole round; every frame to each is checked.
    int checked = 0;
    int hidden_draws = 0;
    bool a_done = false, b_done = false;
    // Compares every tile id the payload mentions with those the viewer may know. Anything in the
    // first set but not in the second is a leak, except for tiles turned up in public.
    const auto check = [&](const QJsonObject &payload) {
        const QJsonObject view = payload["view"].toObject();
        const int me = view["viewerSeat"].toInt();
        QSet<int> mentioned;
        collect_tile_ids(payload, &mentioned);
        // Taken from the view alone, so an event cannot justify the tile it reveals.
        const QSet<int> known = known_tile_ids(view);
        // Tiles turned while looking for the gold left play in public.
        QSet<int> public_ids;
        for (const QJsonValue &e : payload["events"].toArray()) {
            const QString t = e.toObject()["type"].toString();
            // Such a tile may be in nobody's hand, melds or discards afterwards, so the event
            // itself is accepted as its source.
            if (t == "KAI_JIN_FLOWER_REFLIP" || t == "KAI_JIN_FLIPPED")
                collect_tile_ids(e.toObject(), &public_ids);
        }
        for (int id : mentioned) {
            QVERIFY2(known.contains(id) || public_ids.contains(id),
                     qPrintable(QStringLiteral("seat %1 was told tile %2").arg(me).arg(id)));
        }
        for (const QJsonValue &e : payload["events"].toArray()) {
            const QJsonObject ev = e.toObject();
            // Another seat's draw is still announced, but its tile must be the blank one. That id
            // passes the check above, so it is tested for here.
            if (ev["type"].toString() == "DRAW" && ev["seat"].toInt() != me) {
                QCOMPARE(ev["tile"].toObject()["id"].toInt(), -1);
                ++hidden_draws;
            }
        }
        ++checked;
    };
    ScriptedSeat sa{&a}, sb{&b};
    // Both people are checked with the same function; the seat is read from each payload.
    sa.on_view = check;
    sb.on_view = check;
    // Rounds go on until enough frames were seen (a round may end early).
    sa.on_other = [&](const QString &type, const QJsonObject &) { a_done = a_done || type == "round_settled"; };
    sb.on_other = [&](const QString &type, const QJsonObject &) { b_done = b_done || type == "round_settled"; };
    QElapsedTimer clock;
    clock.start();
    // All conditions must hold together: a round that ends early would leave too few frames, or
    // too few foreign draws, for the checks to mean much.
    while (!(a_done && b_done && checked > 100 && hidden_draws > 20) && clock.elapsed() < 20000) {
        // A single | on purpose: with || the second seat would not be pumped whenever the first
        // had something to read.
        const bool any = sa.pump() | sb.pump();
        if (!any)
            QTest::qWait(1);
    }
    // The joined text shows the codes themselves if a move was refused.
    QCOMPARE((sa.errors + sb.errors).join(","), QString());
    QVERIFY(a_done && b_done);
    QVERIFY(checked > 100);
    QVERIFY(hidden_draws > 20);
}

void TestServerMatch::refused_and_stale_actions_change_nothing()
{
    ServerHarness h;
    Player a = connect_player(h, "甲");
    Player b = connect_player(h, "乙");
    room_of_two(h, a, b);
    a.ws->send("start_match");

    // Play on until one of the two people must discard.
    Player *turn = nullptr;
    Player *other = nullptr;
    QJsonObject view;
    // Views that also offer a win are passed over, because one of the refused actions below is
    // ZIMO and it must really be illegal there.
    const auto must_discard = [](const QJsonObject &v) {
        const QJsonObject av = v["availableActions"].toObject();
        return av["canDiscard"].toBool() && !av["canZimo"].toBool() && !av["canTianhu"].toBool();
    };
    ScriptedSeat sa{&a}, sb{&b};
    // Whichever person gets such a view first stops, and the table then waits for that seat.
    sa.hold = sb.hold = must_discard;
    QElapsedTimer clock;
    clock.start();
    while (!sa.held && !sb.held && clock.elapsed() < 10000) {
        if (!(sa.pump() | sb.pump()))
            QTest::qWait(1);
    }
    // If time ran out with neither held, turn stays null and the check below ends the test.
    if (sa.held || sb.held) {
        turn = sa.held ? &a : &b;
        other = sa.held ? &b : &a;
        view = sa.held ? sa.latest : sb.latest;
    }
    QVERIFY(turn);
    // Views already on their way to either person arrive before the pongs.
    QVERIFY(turn->ws->round_trip() && other->ws->round_trip());
    // Old frames are dropped so that the waits below see only answers to the actions sent from
    // here on.
    other->ws->skip_all();
    turn->ws->skip_all();
    const int my_seat = view["viewerSeat"].toInt();
    const int other_seat = my_seat == 0 ? 1 : 0;
    const QJsonArray hand = view["hand"].toArray();
    // A tile the server itself listed as discardable, so the later real discard is legal and the
    // early refusals are not due to the tile.
    const int tile = view["availableActions"].toObject()["discardableTileIds"].toArray().last().toInt();

    struct Case {
        Player *who;
        QJsonObject action;
    };
    // The second case names the right seat and a legal tile but comes over the wrong connection:
    // the seat must be taken from the sender, not from the message.
    const QList<Case> refused = {
        {other, {{"type", "DISCARD"}, {"tileId", tile}}},                     // not its turn
        {other, {{"type", "DISCARD"}, {"tileId", tile}, {"seat", my_seat}}},  // claiming the other's seat
        {turn, {{"type", "DISCARD"}, {"tileId", 200}}},                       // no such tile
        {turn, {{"type", "ZIMO"}}},                                           // not a winning hand
        {turn, {{"type", "PENG"}}},                                           // nothing to claim
        {turn, {{"type", "FLY_AWAY"}}},
    };
    Q_UNUSED(other_seat);
    Q_UNUSED(hand);
    for (const Case &c : refused) {
        // Position before the action, so that only frames caused by it are searched for a new
        // view.
        const int mine = c.who->ws->frames.size();
        c.who->ws->send("game_action", {{"action", c.action}});
        const QJsonObject err = c.who->ws->wait_for("error");
        QCOMPARE(err["code"].toString(), QStringLiteral("ACTION_REFUSED"));
        // A view sent because of the action would arrive before this answer, so after it the
        // absence of game_state is certain.
        QVERIFY(c.who->ws->round_trip());
        QVERIFY(!c.who->ws->types_since(mine).contains("game_state"));
    }
    // While the table waits for this discard, nothing else may move it on.
    turn->ws->send("next_round");
    QCOMPARE(turn->ws->wait_for("error")["code"].toString(), QStringLiteral("NOT_ROUND_END"));

    // The real discard goes through once; the same frame again is stale.
    const QJsonObject discard{{"type", "DISCARD"}, {"tileId", tile}};
    turn->ws->send("game_action", {{"action", discard}});
    const QJsonObject next = turn->ws->wait_for("game_state");
    QVERIFY(found(next));
    // The view's events must name this very tile; a game_state alone could come from something
    // else.
    bool discarded = false;
    for (const QJsonValue &e : next["events"].toArray())
        discarded = discarded || (e.toObject()["type"] == "DISCARD" && e.toObject()["tile"].toObject()["id"] == tile);
    QVERIFY(discarded);
    // The turn has moved on, so the identical message must not be applied a second time.
    turn->ws->send("game_action", {{"action", discard}});
    QCOMPARE(turn->ws->wait_for("error")["code"].toString(), QStringLiteral("ACTION_REFUSED"));
    // A payload without an action object is refused as malformed.
    turn->ws->send("game_action", {{"action", "DISCARD"}});
    // A different code from the refusals above: the shape of the message is judged before the
    // rules of the game.
    QCOMPARE(turn->ws->wait_for("error")["code"].toString(), QStringLiteral("BAD_REQUEST"));
}

void TestServerMatch::expired_turn_is_played_and_marked_trustee()
{
    ServerHarness h;
    h.match.timer_second_ms = 25; // blitz 3 + 5 s becomes 200 ms
    h.restart();
    Player a = connect_player(h, "甲");
    // One person is enough, as the computer takes the other seats.
    h.call("POST", "/api/rooms", {{"turnTimerPreset", "blitz"}}, a.token);
    QVERIFY(found(a.ws->wait_for("room_state")));
    a.ws->skip_all();
    a.ws->send("start_match");

    // Never act: the server plays for seat 0 once its time is spent. (A
    // computer seat may end a round before seat 0 ever moves: go on.)
    bool marked = false;
    QJsonObject active_timer;
    QElapsedTimer clock;
    clock.start();
    while (!marked && clock.elapsed() < 10000) {
        // Frames are read by hand because a scripted seat would answer its turn, and here nobody
        // may.
        if (a.ws->cursor >= a.ws->frames.size()) {
            QTest::qWait(2);
            continue;
        }
        const QJsonObject f = a.ws->frames[a.ws->cursor++];
        // Without this a round ended by the computer seats would leave the table waiting, and seat
        // 0 might never time out.
        if (f["type"].toString() == "round_settled")
            a.ws->send("next_round");
        if (f["type"].toString() != "game_state")
            continue;
        const QJsonObject timer = f["payload"].toObject()["turnTimer"].toObject();
        QCOMPARE(timer["enabled"].toBool(), true);
        // The client is still told the seconds of the preset, 3 and 5; only the real length of a
        // second was shortened.
        QCOMPARE(timer["baseMaxSec"].toInt(), 3);
        QCOMPARE(timer["reserveMaxSec"].toInt(), 5);
        const QJsonObject seat0 = timer["seats"].toArray()[0].toObject();
        // The first view in which seat 0's clock runs is kept, and its deadline must still lie
        // ahead of the server's own time.
        if (seat0["active"].toBool() && active_timer.isEmpty()) {
            active_timer = seat0;
            QVERIFY(seat0["deadlineMs"].toDouble() > timer["serverNowMs"].toDouble());
        }
        // Ends the loop at the first view that shows seat 0 being played for.
        marked = seat0["autoPlay"].toBool();
    }
    // Makes sure the seat had a running clock before it was marked.
    QVERIFY(!active_timer.isEmpty());
    QVERIFY(marked);

    // Taking the seat back is announced with a timer_sync, in which the mark must be gone.
    a.ws->send("set_trustee", {{"enabled", false}});
    const QJsonObject sync = a.ws->wait_for("timer_sync");
    QVERIFY(found(sync));
    QCOMPARE(sync["seats"].toArray()[0].toObject()["autoPlay"].toBool(), false);
    // A text in place of a boolean is refused and not read as true.
    a.ws->send("set_trustee", {{"enabled", "yes"}});
    QCOMPARE(a.ws->wait_for("error")["code"].toString(), QStringLiteral("BAD_REQUEST"));
}

void TestServerMatch::dissolve_vote_refused_then_passed_by_expiry()
{
    ServerHarness h;
    Player a = connect_player(h, "甲");
    Player b = connect_player(h, "乙");
    const QString code = room_of_two(h, a, b);
    a.ws->send("start_match");
    // Once b has a view the match is running, so the next refusal is about the missing vote and
    // not about a missing match.
    QVERIFY(found(b.ws->wait_for("game_state")));

    b.ws->send("vote_dissolve", {{"agree", true}});
    QCOMPARE(b.ws->wait_for("error")["code"].toString(), QStringLiteral("NO_DISSOLVE"));

    a.ws->send("request_dissolve");
    for (Player *p : {&a, &b}) {
        const QJsonObject vote = p->ws->wait_for("dissolve_vote");
        QCOMPARE(vote["active"].toBool(), true);
        QCOMPARE(vote["requesterName"].toString(), QStringLiteral("甲"));
        // Only the two people are asked; the computer seats 2 and 3 have no vote.
        QCOMPARE(vote["requiredSeats"].toArray(), (QJsonArray{0, 1}));
        // Asking counts as the requester's own yes, so only seat 1 is still open.
        QCOMPARE(vote["votes"].toObject(), (QJsonObject{{"0", true}}));
        QVERIFY(vote["expiresAtMs"].toDouble() > vote["serverNowMs"].toDouble());
    }
    a.ws->send("request_dissolve");
    QCOMPARE(a.ws->wait_for("error")["code"].toString(), QStringLiteral("DISSOLVE_ACTIVE"));
    // The vote given by asking cannot be changed, so this no is refused and the vote goes on.
    a.ws->send("vote_dissolve", {{"agree", false}});
    QCOMPARE(a.ws->wait_for("error")["code"].toString(), QStringLiteral("ALREADY_VOTED"));
    // One no is enough to end the vote, and both people are told.
    b.ws->send("vote_dissolve", {{"agree", false}});
    for (Player *p : {&a, &b}) {
        const QJsonObject result = p->ws->wait_for("dissolve_result");
        QCOMPARE(result["passed"].toBool(), false);
        QVERIFY(!result["reason"].toString().isEmpty());
    }
    // A refused request leaves the match running.
    QVERIFY(h.server->match_of_room(code));

    // Nobody answers this time: at expiry the missing vote counts as yes.
    b.ws->send("request_dissolve");
    QVERIFY(found(a.ws->wait_for("dissolve_vote")));
    // The expiry has to fall within these 3 seconds.
    const QJsonObject result = a.ws->wait_for("dissolve_result", 3000);
    QCOMPARE(result["passed"].toBool(), true);
    QJsonObject room;
    // Other room_state frames may come first, so each is looked at until one shows the room
    // waiting. The short inner wait leaves the time limit to the outer one.
    QVERIFY(QTest::qWaitFor(
        [&] {
            room = a.ws->wait_for("room_state", 10);
            return found(room) && room["status"].toString() == "waiting";
        },
        3000));
    QVERIFY(!h.server->match_of_room(code));
}

void TestServerMatch::reconnect_mid_round_gets_the_current_view()
{
    ServerHarness h;
    Player a = connect_player(h, "甲");
    Player b = connect_player(h, "乙");
    const QString code = room_of_two(h, a, b);
    a.ws->send("start_match");

    // B plays until it has discarded once, then drops the connection.
    ScriptedSeat sa{&a}, sb{&b};
    QJsonObject sent;
    QElapsedTimer clock;
    clock.start();
    // Both seats have to be played, as b may get its turn only after a has moved.
    while (sent.isEmpty() && clock.elapsed() < 10000) {
        if (!(sa.pump() | sb.pump()))
            QTest::qWait(1);
        // The action is kept exactly as it was sent, so that it can be sent again after the
        // reconnect.
        if (!sb.waiting && sb.last_action["type"].toString() == "DISCARD")
            sent = sb.last_action;
    }
    sb.hold = [](const QJsonObject &) { return true; };
    QVERIFY(!sent.isEmpty());
    // Ensures the server has handled everything b sent before the connection goes; otherwise the
    // discard might be lost with it.
    QVERIFY(b.ws->round_trip());
    b.ws->socket.close();

    WsClient back;
    // The same token brings the account back to its seat; it does not have to join the room again.
    QVERIFY(back.open(h.ws_url(b.token)));
    QVERIFY(QTest::qWaitFor([&] { return back.frames.size() >= 3; }, 3000));
    // The order matters to a client: it learns the room before it gets a view of the table in it.
    QCOMPARE(back.types_since(0).mid(0, 3), (QStringList{"connected", "room_state", "game_state"}));
    const QJsonObject view = back.frames[2]["payload"].toObject()["view"].toObject();
    // b keeps seat 1 and does not return as a new player.
    QCOMPARE(view["viewerSeat"].toInt(), 1);
    bool in_river = false;
    for (const QJsonValue &t : view["seats"].toArray()[1].toObject()["discards"].toArray())
        in_river = in_river || t.toObject()["id"] == sent["tileId"];
    // The discarded tile must not be back in the hand, which would mean the view was older than
    // the discard.
    bool in_hand = false;
    for (const QJsonValue &t : view["hand"].toArray())
        in_hand = in_hand || t.toObject()["id"] == sent["tileId"];
    QVERIFY(!in_hand);
    Q_UNUSED(in_river); // it may since have been claimed into a meld

    // The discard queued before the cut, sent again, is refused.
    back.skip_all();
    back.send("game_action", {{"action", sent}});
    // Looks ahead from the cursor without moving it, so the frame is still there for the next line
    // to take.
    QVERIFY(QTest::qWaitFor([&] { return back.types_since(back.cursor).contains("error"); }, 3000));
    QCOMPARE(back.wait_for("error")["code"].toString(), QStringLiteral("ACTION_REFUSED"));

    // sync_state answers with the current view.
    back.send("sync_state");
    // The view comes on request, without anything having happened at the table.
    const QJsonObject synced = back.wait_for("game_state");
    QCOMPARE(synced["view"].toObject()["viewerSeat"].toInt(), 1);
}

void TestServerMatch::leaving_mid_match_hands_the_seat_to_a_computer()
{
    ServerHarness h;
    Player a = connect_player(h, "甲");
    Player b = connect_player(h, "乙");
    const QString code = room_of_two(h, a, b);
    a.ws->send("start_match");
    QVERIFY(found(b.ws->wait_for("game_state")));

    // Room states from before must not be mistaken for the one caused by b leaving.
    a.ws->skip_all();
    b.ws->send("leave_room");
    QJsonObject room;
    QVERIFY(QTest::qWaitFor(
        [&] {
            room = a.ws->wait_for("room_state", 10);
            return found(room);
        },
        3000));
    // The match goes on for the person who stays, with the computer in seat 1.
    QCOMPARE(room["status"].toString(), QStringLiteral("playing"));
    QCOMPARE(room["seats"].toArray()[1].toObject()["kind"].toString(), QStringLiteral("ai"));

    // The last person leaving ends the match and the room.
    a.ws->send("leave_room");
    QVERIFY(a.ws->round_trip());
    // The room must not be kept running with computer players only.
    QVERIFY(QTest::qWaitFor([&] { return !h.server->match_of_room(code); }, 2000));
    // The room itself is gone too, so its code no longer leads anywhere.
    QCOMPARE(h.call("GET", "/api/rooms/" + code, {}, a.token).status, 404);
}

void TestServerMatch::next_round_waits_for_every_person()
{
    ServerHarness h;
    Player a = connect_player(h, "甲");
    Player b = connect_player(h, "乙");
    const QString code = room_of_two(h, a, b);
    a.ws->send("start_match");

    int settled_a = 0, settled_b = 0;
    ScriptedSeat sa{&a}, sb{&b};
    // Otherwise both seats would press next_round at once and the waiting could not be seen.
    sa.auto_next = sb.auto_next = false;
    // The comparison counts as 1 or 0, so only settlements raise the number.
    sa.on_other = [&](const QString &type, const QJsonObject &) { settled_a += type == "round_settled"; };
    sb.on_other = [&](const QString &type, const QJsonObject &) { settled_b += type == "round_settled"; };
    QElapsedTimer clock;
    clock.start();
    while (!(settled_a && settled_b) && clock.elapsed() < 20000) {
        if (!(sa.pump() | sb.pump()))
            QTest::qWait(1);
    }
    QVERIFY(settled_a && settled_b);
    QCOMPARE(sa.latest["phase"].toString(), QStringLiteral("ROUND_END"));

    // One of two is not enough, even with time to spare.
    a.ws->send("next_round");
    QVERIFY(a.ws->round_trip());
    // Time for the server to start a round by mistake, if it were going to.
    QTest::qWait(100);
    // latest changes only when frames are pumped, so without this the check would look at the old
    // view.
    sa.pump();
    QCOMPARE(sa.latest["phase"].toString(), QStringLiteral("ROUND_END"));
    a.ws->send("next_round"); // pressing twice changes nothing
    QVERIFY(a.ws->round_trip());
    sa.pump();
    // Still round 1: the host's two presses count as one person, not as both.
    QCOMPARE(sa.latest["roundNumber"].toInt(), 1);

    b.ws->send("next_round");
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Both seats are pumped while waiting, as the new round reaches latest only that way
            // and either person may have to move in it.
            sa.pump();
            sb.pump();
            return sa.latest["roundNumber"].toInt() == 2;
        },
        3000));
    QVERIFY(sa.latest["phase"].toString() != "ROUND_END");
    // The repeated press was ignored, not answered with an error.
    QCOMPARE(sa.errors + sb.errors, QStringList());
}

void TestServerMatch::house_rules_of_the_room_apply_to_its_rounds()
{
    // Seat 0 (dealer) holds a 9p; seat 1 waits on 9p, with or without a gold
    // (9s) in its hand. Both people pass the gold-robbing window, seat 0
    // discards the 9p and seat 1 wins on it when it is offered.
    struct Case {
        const char *payer;
        // The room's rule: whether a seat holding a gold may win on another's discard.
        bool ron_with_gold;
        bool gold_in_hand;
        // Whether seat 1 must be shown the win when the 9p is discarded.
        bool offered;
        int unit_factor; // the discarder's loss in units
    };
    // The first two differ only in who pays, giving 3 units or 1. The last two hold the same hand
    // with a gold in it and differ in the rule, so only the third may win. In the fourth nothing
    // is paid and the factor is not used.
    const QList<Case> cases = {
        {"shooter_pays_all", true, false, true, 3},
        {"shooter_pays_single", true, false, true, 1},
        {"shooter_pays_all", true, true, true, 3},
        {"shooter_pays_all", false, true, false, 0},
    };
    for (const Case &c : cases) {
        const QString label = QStringLiteral("%1 ron_with_gold=%2 gold=%3").arg(c.payer).arg(c.ron_with_gold).arg(c.gold_in_hand);
        // Declared before the harness, so it outlives the server that draws its tiles from it.
        ScriptedWall wall;
        wall.hands[0] = "9p";
        // Sixteen tiles: four triplets, 5p 5p, 9s and 9p. The gold 9s stands in for the third 5p,
        // which makes five sets, and 9p waits for its pair. The other hand has a real third 5p
        // instead and so holds no gold.
        wall.hands[1] = c.gold_in_hand ? "1m 1m 1m 2m 2m 2m 3m 3m 3m 4p 4p 4p 5p 5p 9s 9p"
                                       : "1m 1m 1m 2m 2m 2m 3m 3m 3m 4p 4p 4p 5p 5p 5p 9p";
        wall.tail = "9s";
        ServerHarness h;
        // The wall has to be in place before the restart, so that the first deal already uses it.
        h.match.shuffle = wall.source();
        h.restart();
        Player a = connect_player(h, "甲");
        Player b = connect_player(h, "乙");
        room_of_two(h, a, b, {{"discardPayerMode", c.payer}, {"allowRonWithGoldInHand", c.ron_with_gold}});
        a.ws->send("start_match");

        // Empty means not yet known, true that the win was offered, false that the discard went by
        // without an offer.
        std::optional<bool> offered;
        QJsonObject settled;
        bool discarded = false;
        QJsonObject rules;
        bool ready_shown_at_end = false;
        QElapsedTimer clock;
        clock.start();
        // Ends at the settlement, or as soon as it is clear that no offer came, since that round
        // need not be played out.
        while (settled.isEmpty() && !(offered && !*offered) && clock.elapsed() < 10000) {
            bool any = false;
            for (Player *p : {&a, &b}) {
                WsClient &ws = *p->ws;
                while (ws.cursor < ws.frames.size()) {
                    any = true;
                    const QJsonObject f = ws.frames[ws.cursor++];
                    const QJsonObject payload = f["payload"].toObject();
                    if (f["type"] == "round_settled")
                        settled = payload;
                    if (f["type"] != "game_state")
                        continue;
                    const QJsonObject view = payload["view"].toObject();
                    const QJsonObject av = view["availableActions"].toObject();
                    rules = view["rules"].toObject();
                    const QString phase = view["phase"].toString();
                    // Seat 1 is ready from the deal on, but no seat's ready
                    // flag shows during play; at the end it is the final hand's.
                    for (int s = 0; s < 4; ++s) {
                        const QJsonObject sv = view["seats"][s].toObject();
                        QVERIFY(sv["isTenpai"].isBool());
                        // The flag is tied to the final hands: false for every seat before
                        // ROUND_END, and equal to the flag there afterwards. Showing it earlier
                        // would tell the others that seat 1 is waiting.
                        const bool expected = phase == "ROUND_END"
                            && view["allFinalHands"][s].toObject()["isTenpai"].toBool();
                        QCOMPARE(sv["isTenpai"].toBool(), expected);
                        // Remembers that at least one true flag was compared, so the check did not
                        // only ever see false.
                        ready_shown_at_end = ready_shown_at_end || (phase == "ROUND_END" && expected);
                    }
                    if (phase == "QIANGJIN_WINDOW" || phase == "OPENING_TIANHU") {
                        // Only a seat that is being asked may pass; others get the same phase
                        // without the choice.
                        if (av["canPass"].toBool())
                            ws.send("game_action", {{"action", QJsonObject{{"type", "PASS"}}}});
                    } else if (p == &a && av["canDiscard"].toBool() && !discarded) {
                        for (const QJsonValue &t : view["hand"].toArray()) {
                            // The tile is found by kind because its id depends on the deal.
                            if (t["kind"] == "9p") {
                                ws.send("game_action", {{"action", QJsonObject{{"type", "DISCARD"}, {"tileId", t["id"]}}}});
                                // Keeps later turns of seat 0 from discarding another tile and
                                // muddling the result.
                                discarded = true;
                                break;
                            }
                        }
                    } else if (p == &b && discarded && !offered) {
                        // Seat 1 wins when offered; without the offer the
                        // discard passes it by and the turn moves on.
                        if (av["canRon"].toBool()) {
                            offered = true;
                            ws.send("game_action", {{"action", QJsonObject{{"type", "RON"}}}});
                        } else if (phase == "PLAYER_TURN" && view["lastDiscard"].toObject()["seat"] == 0) {
                            // A turn is being played while seat 0's tile is still the last discard
                            // and no win was shown, so the chance has passed.
                            offered = false;
                        }
                    }
                }
            }
            if (!any)
                QTest::qWait(1);
        }
        // Both are required before offered is read below: it must hold a value.
        QVERIFY2(discarded && offered, qPrintable(label));
        // The view must show the rules this room was made with.
        QCOMPARE(rules["discardPayerMode"].toString(), QString::fromLatin1(c.payer));
        QCOMPARE(rules["allowRonWithGoldInHand"].toBool(), c.ron_with_gold);
        QVERIFY2(*offered == c.offered, qPrintable(label));
        // Without an offer the loop stopped before any settlement, so there is nothing more to
        // compare.
        if (!c.offered)
            continue;
        QVERIFY2(!settled.isEmpty(), qPrintable(label));
        const QJsonObject win = settled["lastWinResult"].toObject();
        QCOMPARE(win["winType"].toString(), QStringLiteral("RON"));
        QVERIFY(ready_shown_at_end);
        QCOMPARE(win["winnerSeat"].toInt(), 1);
        const int u = win["unitPerOpponent"].toInt();
        // With u at 0 all the changes below would be zero and every factor would fit.
        QVERIFY(u > 0);
        const QJsonArray deltas = win["deltas"].toArray();
        // With u = 2, shooter_pays_all gives -6, 6, 0, 0 and shooter_pays_single -2, 2, 0, 0: the
        // discarder alone pays, and the computer seats are not touched.
        QCOMPARE(deltas, (QJsonArray{-c.unit_factor * u, c.unit_factor * u, 0, 0}));
        // Searches all frames since connecting, so an action refused at some earlier step also
        // fails the case.
        QVERIFY(!a.ws->types_since(0).contains("error") && !b.ws->types_since(0).contains("error"));
    }
}

QTEST_MAIN(TestServerMatch)
#include "test_server_match.moc"
