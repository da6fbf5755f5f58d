// The room channel against the real server: the token check at the upgrade,
// seat management seen alike by every member, refusals, malformed frames,
// presence, invitations, emotes and chat, reconnects and restarts.
#include "server_harness.h"

namespace {
// The seats as every member must see them (the own seat differs per member).
QJsonArray seats_of(const QJsonObject &room) { return room.value("seats").toArray(); }

// Seat numbers start at 0, and the given one must lie inside the array: the index is applied to a
// temporary array, where Qt requires the element to exist.
QString seat_kind(const QJsonObject &room, int seat)
{
    return seats_of(room)[seat].toObject().value("kind").toString();
}
} // namespace

// QtTest runs the private slots as tests in declaration order, and a slot ending in _data supplies
// the rows for the one it is named after. Each test builds its own ServerHarness, so no accounts
// or rooms carry over from one to the next. create_room sits outside the slots section and so
// isn't run as a test.
class TestServerRooms : public QObject {
    Q_OBJECT
private slots:
    void upgrade_refuses_bad_tokens_data();
    void upgrade_refuses_bad_tokens();
    void connected_greets_with_the_own_account();
    void members_see_the_same_seats_after_every_change();
    void refused_room_requests_change_nothing();
    void malformed_frames_change_nothing();
    void emotes_and_chat_reach_the_whole_room();
    void presence_and_invitations();
    void returning_member_gets_room_state_after_connected();
    void room_is_found_again_after_server_restart();
    void no_token_or_password_reaches_the_log();
    void one_person_holds_one_room_at_a_time();
    void silent_connection_is_dropped_and_its_seat_shows_offline();
    void peer_that_stops_reading_is_dropped();
    void room_channel_is_not_held_to_the_request_limit();
    void card_game_start_is_accepted_and_runs_nothing();

private:
    QJsonObject create_room(ServerHarness &h, Player &host, const QJsonObject &params = {});
};

// The room comes from the HTTP reply, but the host's socket is told about it as well. Waiting for
// that room_state here means that a later wait on the host's socket sees the next change and not
// the creation. The host must therefore be connected before this is called.
QJsonObject TestServerRooms::create_room(ServerHarness &h, Player &host, const QJsonObject &params)
{
    HttpResult r = h.call("POST", "/api/rooms", params, host.token);
    host.ws->wait_for("room_state");
    return r.body["room"].toObject();
}

void TestServerRooms::upgrade_refuses_bad_tokens_data()
{
    // The column name must match the variable in QFETCH, which looks the value up by that name.
    QTest::addColumn<QString>("path");
    QTest::newRow("no token") << "/ws";
    QTest::newRow("unknown token") << "/ws?token=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    // Percent-decoded, this token reads ' OR 1=1--, which would alter an SQL lookup that pasted
    // the token into its text.
    QTest::newRow("quoted token") << "/ws?token=%27%20OR%201%3D1--";
    // GOOD is replaced by a valid token in the test, so the path is the only thing wrong in this
    // row.
    QTest::newRow("other path") << "/api/ws?token=GOOD";
}

void TestServerRooms::upgrade_refuses_bad_tokens()
{
    QFETCH(QString, path);
    ServerHarness h;
    const QString good = h.guest("甲")["token"].toString();
    path.replace("GOOD", good);
    WsClient c;
    // The path is filled in last, so its own percent sequences, such as %27, are never taken for
    // arg() place markers.
    c.socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(h.port).arg(path)));
    QVERIFY(QTest::qWaitFor([&] { return c.closed; }, 5000));
    // WebSocket leaves the codes 4000 to 4999 to applications. The client can tell this refusal
    // from a network failure by the code alone.
    QCOMPARE(c.close_code, 4401);
    QVERIFY(!c.types_since(0).contains("connected"));
    // A refused peer must not stay behind in the server's count either.
    QCOMPARE(h.server->connection_count(), 0);
}

void TestServerRooms::connected_greets_with_the_own_account()
{
    ServerHarness h;
    const QJsonObject g = h.guest("阿明");
    WsClient c;
    QVERIFY(c.open(h.ws_url(g["token"].toString())));
    const QJsonObject hello = c.wait_for("connected");
    QVERIFY(found(hello));
    QCOMPARE(hello["user"].toObject()["id"], g["user"].toObject()["id"]);
    // isNull() is true for a JSON null but not for an absent key, so the greeting has to carry
    // activeRoomCode even when the account is in no room.
    QVERIFY(hello["activeRoomCode"].isNull());
    // The check below reads the last frame, so the round trip has to come first to make that frame
    // the pong. 1.6e12 milliseconds after 1970 falls in September 2020: a clock sent in seconds
    // (about 1.6e9) or a missing value (0) fails.
    QVERIFY(c.round_trip());
    // The pong carries the server clock.
    QVERIFY(c.frames.last()["payload"].toObject()["serverTime"].toDouble() > 1.6e12);
}

void TestServerRooms::members_see_the_same_seats_after_every_change()
{
    ServerHarness h;
    Player a = connect_player(h, "甲");
    Player b = connect_player(h, "乙");
    Player c = connect_player(h, "丙");
    const QJsonObject created = create_room(h, a, {{"totalRounds", 8}, {"characterId", "chenbo"}});
    const QString code = created["code"].toString();
    QCOMPARE(code.size(), 6);
    QCOMPARE(created["mySeat"].toInt(), 0);
    QCOMPARE(created["hostUserId"].toString(), a.id);
    QCOMPARE(created["settings"].toObject()["totalRounds"].toInt(), 8);
    QCOMPARE(seats_of(created)[0].toObject()["characterId"].toString(), QStringLiteral("chenbo"));

    // expect_same reads this list by reference. Whoever is in it at the time of the call must
    // receive the change, so it is updated after each join, kick or leave and before the next
    // check.
    std::vector<Player *> members = {&a};
    // After each change every member gets a room_state, all with the same seats.
    const auto expect_same = [&](const char *step) -> QJsonObject {
        // The first member's view becomes the reference for the others. Failures are reported with
        // a warning and an empty object, because the QVERIFY macros contain a plain return and
        // can't be used in a lambda that returns a value.
        QJsonObject first;
        for (Player *p : members) {
            const QJsonObject room = p->ws->wait_for("room_state");
            if (!found(room)) {
                qWarning("no room_state after %s", step);
                return {};
            }
            if (first.isEmpty())
                first = room;
            else if (seats_of(room) != seats_of(first) || room["hostUserId"] != first["hostUserId"]) {
                qWarning("members disagree after %s", step);
                return {};
            }
            // The default of -1 makes a missing mySeat fail; with 0 it would pass as the first
            // seat. The range test stands before the index for the same reason.
            const int my = room["mySeat"].toInt(-1);
            if (my < 0 || seats_of(room)[my].toObject()["userId"].toString() != p->id) {
                qWarning("wrong mySeat after %s", step);
                return {};
            }
        }
        return first;
    };

    // The blanks around the code check that the server trims it before looking the room up. The
    // joiner gets seat 1, the first free one after the host's.
    b.ws->send("join_room", {{"code", " " + code + " "}, {"characterId", "shenwan"}});
    members.push_back(&b);
    QJsonObject room = expect_same("join");
    QVERIFY(!room.isEmpty());
    QCOMPARE(seats_of(room)[1].toObject()["userId"].toString(), b.id);
    QCOMPARE(seats_of(room)[1].toObject()["shortId"].toString(), b.short_id);

    a.ws->send("add_ai", {{"seat", 2}});
    room = expect_same("add_ai");
    QCOMPARE(seat_kind(room, 2), QStringLiteral("ai"));

    // Moving to an empty seat leaves the old one empty: b goes from 1 to 3, and the seats are now
    // a, empty, AI, b.
    b.ws->send("swap_seat", {{"seat", 3}, {"targetSeat", 3}});
    room = expect_same("swap_seat");
    QCOMPARE(seat_kind(room, 1), QStringLiteral("empty"));
    QCOMPARE(seats_of(room)[3].toObject()["userId"].toString(), b.id);

    b.ws->send("set_ready", {{"ready", true}});
    room = expect_same("set_ready");
    QCOMPARE(seats_of(room)[3].toObject()["ready"].toBool(), true);

    a.ws->send("update_room_settings", {{"turnTimerPreset", "blitz"}});
    room = expect_same("settings");
    QCOMPARE(room["settings"].toObject()["turnTimerPreset"].toString(), QStringLiteral("blitz"));

    // Seat 1 is the gap b left behind, and the newcomer fills it although seats 2 and 3 beyond it
    // are taken.
    c.ws->send("join_room", {{"code", code}});
    members.push_back(&c);
    room = expect_same("third join");
    QCOMPARE(seats_of(room)[1].toObject()["userId"].toString(), c.id);

    // This has to happen while a is still the host, since removing an AI is refused to anyone
    // else.
    a.ws->send("remove_ai", {{"seat", 2}});
    room = expect_same("remove_ai");
    QCOMPARE(seat_kind(room, 2), QStringLiteral("empty"));

    // Seat 3 is where b moved to earlier, so b becomes the host and the kick below is b's to make.
    a.ws->send("transfer_host", {{"targetSeat", 3}});
    room = expect_same("transfer_host");
    QCOMPARE(room["hostUserId"].toString(), b.id);

    // The new host sends the old one away.
    b.ws->send("kick_player", {{"seat", 0}});
    const QJsonObject kicked = a.ws->wait_for("kicked");
    QVERIFY(found(kicked));
    QVERIFY(!kicked["reason"].toString().isEmpty());
    // The kicked player gets a kicked message and is no longer expected to see room_state, so a
    // leaves the list before the check.
    members = {&b, &c};
    room = expect_same("kick");
    QCOMPARE(seat_kind(room, 0), QStringLiteral("empty"));
    // The account's own record must agree with the seats: a belongs to no room any more.
    HttpResult me = h.call("GET", "/api/auth/me", {}, a.token);
    QVERIFY(me.body["activeRoomCode"].isNull());

    c.ws->send("leave_room");
    members = {&b};
    room = expect_same("leave");
    QCOMPARE(seat_kind(room, 1), QStringLiteral("empty"));

    // The last person out closes the room.
    b.ws->send("leave_room");
    // The leave travels over the socket and the lookup over HTTP. Without the round trip the
    // lookup could reach the server first and still find the room.
    QVERIFY(b.ws->round_trip());
    QCOMPARE(h.call("GET", "/api/rooms/" + code, {}, b.token).status, 404);
}

void TestServerRooms::refused_room_requests_change_nothing()
{
    ServerHarness h;
    Player host = connect_player(h, "房主");
    Player guest = connect_player(h, "客人");
    const QString code = create_room(h, host)["code"].toString();
    guest.ws->send("join_room", {{"code", code}});
    QVERIFY(found(guest.ws->wait_for("room_state")));
    host.ws->send("add_ai", {{"seat", 2}});
    // Waiting for the AI to show up ensures that the snapshot below already contains it. The seats
    // are then host, guest, AI and one empty seat, which the cases rely on.
    QVERIFY(found(guest.ws->wait_for("room_state")));
    const QJsonObject before = h.call("GET", "/api/rooms/" + code, {}, host.token).body["room"].toObject();

    // One refused request: who sends it, what it says, and the error expected back; code here is
    // the error's, not the room's. Most payloads are wrong in one respect only. Seat 3 is free,
    // for instance, so the guest's add_ai can fail only for lack of the host's role, while the
    // host's own add_ai fails at seat 1 (taken) and at seat 9 (no such seat). A ready value of
    // "yes" is refused, not converted to a boolean.
    struct Case {
        Player *who;
        QString type;
        QJsonObject payload;
        QString code;
    };
    // The sender is the connection's account: names, ids and seats inside a
    // payload never make a guest the host.
    const QList<Case> cases = {
        {&guest, "add_ai", {{"seat", 3}}, "NOT_HOST"},
        {&guest, "remove_ai", {{"seat", 2}}, "NOT_HOST"},
        {&guest, "kick_player", {{"seat", 0}, {"userId", host.id}, {"user", QJsonObject{{"id", host.id}}}}, "NOT_HOST"},
        {&guest, "transfer_host", {{"targetSeat", 1}, {"hostUserId", guest.id}}, "NOT_HOST"},
        {&guest, "update_room_settings", {{"turnTimerPreset", "blitz"}}, "NOT_HOST"},
        {&guest, "start_match", {}, "NOT_HOST"},
        {&host, "start_match", {}, "NOT_READY"},
        {&host, "add_ai", {{"seat", 1}}, "SEAT_TAKEN"},
        {&host, "add_ai", {{"seat", 9}}, "BAD_SEAT"},
        {&host, "remove_ai", {{"seat", 1}}, "NOT_AI"},
        {&host, "kick_player", {{"seat", 0}}, "SELF"},
        {&host, "kick_player", {{"seat", 2}}, "NOT_HUMAN"},
        {&host, "transfer_host", {{"targetSeat", 2}}, "NOT_HUMAN"},
        {&host, "update_room_settings", {{"turnTimerPreset", "forever"}}, "BAD_SETTINGS"},
        {&host, "update_room_settings", {{"totalRounds", 5}}, "BAD_SETTINGS"},
        {&guest, "swap_seat", {{"seat", 0}, {"targetSeat", 0}}, "SEAT_TAKEN"},
        {&guest, "swap_seat", {{"seat", -1}, {"targetSeat", -1}}, "BAD_SEAT"},
        {&guest, "set_ready", {{"ready", "yes"}}, "BAD_REQUEST"},
        {&guest, "join_room", {{"code", "000000"}}, "ROOM_NOT_FOUND"},
        {&guest, "game_action", {{"action", QJsonObject{{"type", "DISCARD"}}}}, "NOT_PLAYING"},
        {&guest, "next_round", {}, "NOT_PLAYING"},
        {&guest, "no_such_message", {}, "UNKNOWN_TYPE"},
    };
    for (const Case &c : cases) {
        // Messages left from the previous case are passed over, so that the error found below
        // belongs to this request. The two positions then mark where its effects would begin.
        c.who->ws->skip_all();
        guest.ws->skip_all();
        host.ws->skip_all();
        const int host_from = host.ws->frames.size();
        const int guest_from = guest.ws->frames.size();
        c.who->ws->send(c.type, c.payload);
        const QJsonObject err = c.who->ws->wait_for("error");
        QVERIFY2(found(err), qPrintable(c.type));
        QCOMPARE(err["code"].toString(), c.code);
        QVERIFY(!err["message"].toString().isEmpty());
        // A pong on each socket shows that everything sent before it has arrived. The absence of a
        // room_state can then be checked at once, without waiting for a timeout.
        QVERIFY(host.ws->round_trip());
        QVERIFY(guest.ws->round_trip());
        QVERIFY2(!host.ws->types_since(host_from).contains("room_state"), qPrintable(c.type));
        QVERIFY2(!guest.ws->types_since(guest_from).contains("room_state"), qPrintable(c.type));
    }
    QVERIFY(!host.ws->types_since(0).contains("kicked"));
    const QJsonObject after = h.call("GET", "/api/rooms/" + code, {}, host.token).body["room"].toObject();
    // This catches a refused request that altered the room without telling anyone. Both snapshots
    // are fetched as the host, so fields that depend on the viewer, such as mySeat, compare equal.
    QCOMPARE(after, before);

    // A full room refuses a newcomer.
    Player late = connect_player(h, "迟到");
    // Seats 2 and 3 now hold AIs and 0 and 1 hold people. An AI seat counts as taken for a
    // newcomer; it is not given up to make space.
    host.ws->send("add_ai", {{"seat", 3}});
    QVERIFY(found(host.ws->wait_for("room_state")));
    late.ws->send("join_room", {{"code", code}});
    QCOMPARE(late.ws->wait_for("error")["code"].toString(), QStringLiteral("ROOM_FULL"));
}

void TestServerRooms::malformed_frames_change_nothing()
{
    ServerHarness h;
    Player host = connect_player(h, "房主");
    const QString code = create_room(h, host)["code"].toString();
    const QJsonObject before = h.call("GET", "/api/rooms/" + code, {}, host.token).body["room"].toObject();
    host.ws->skip_all();
    const int first = host.ws->frames.size();

    // Each frame breaks one rule of the envelope: not JSON, not an object, a payload that is an
    // array or a string, no type, and finally a sound request sent as binary instead of text.
    host.ws->send_raw("not json at all");
    host.ws->send_raw("[1,2,3]");
    host.ws->send_raw(R"({"type":"add_ai","payload":[1]})");
    host.ws->send_raw(R"({"type":"add_ai","payload":"seat 1"})");
    host.ws->send_raw(R"({"payload":{"seat":1}})");
    host.ws->socket.sendBinaryMessage(R"({"type":"add_ai","payload":{"seat":1}})");
    // Over 128 KiB: refused whole, even though it is a well-formed request.
    QJsonObject big{{"seat", 1}, {"padding", QString(140 * 1024, QLatin1Char('x'))}};
    // 140 * 1024 is 143360 characters of padding, above the limit of 131072 bytes. Seat 1 is free,
    // so the size is the only ground for refusing it.
    host.ws->send("add_ai", big);

    QVERIFY(host.ws->round_trip());
    // The pong must be the only reply. Malformed frames are dropped without an error message,
    // unlike a well-formed frame of unknown type, which is answered with UNKNOWN_TYPE, and they
    // don't cost the sender its connection.
    QCOMPARE(host.ws->types_since(first), QStringList{"pong"});
    QVERIFY(!host.ws->closed);
    QCOMPARE(h.call("GET", "/api/rooms/" + code, {}, host.token).body["room"].toObject(), before);

    // A frame just under the limit is still served.
    QJsonObject fits{{"seat", 1}, {"padding", QString(100 * 1024, QLatin1Char('x'))}};
    // Success also proves that seat 1 is still empty, so none of the earlier add_ai frames took
    // effect. Fields the request doesn't know, like the padding, don't get it refused.
    host.ws->send("add_ai", fits);
    QCOMPARE(seat_kind(host.ws->wait_for("room_state"), 1), QStringLiteral("ai"));
}

void TestServerRooms::emotes_and_chat_reach_the_whole_room()
{
    ServerHarness h;
    Player a = connect_player(h, "甲");
    Player b = connect_player(h, "乙");
    Player outsider = connect_player(h, "外人");
    const QString code = create_room(h, a)["code"].toString();
    b.ws->send("join_room", {{"code", code}});
    QVERIFY(found(b.ws->wait_for("room_state")));

    b.ws->send("emote", {{"icon", "😏"}, {"text", "这把拿捏了！"}, {"emoteId", "smug"}, {"seat", 0}});
    // The sender is in the loop too: it gets its own emote back from the server like everyone else
    // in the room.
    for (Player *p : {&a, &b}) {
        const QJsonObject e = p->ws->wait_for("emote");
        QVERIFY(found(e));
        QCOMPARE(e["seat"].toInt(), 1); // the sender's own seat, not the one claimed
        QCOMPARE(e["emoteId"].toString(), QStringLiteral("smug"));
        QCOMPARE(e["text"].toString(), QStringLiteral("这把拿捏了！"));
        QCOMPARE(e["userId"].toString(), b.id);
    }
    // The blanks around the text are gone when it arrives, while a in seat 0 is named as the
    // sender without having sent a seat.
    a.ws->send("chat", {{"text", "  你好  "}});
    for (Player *p : {&a, &b}) {
        const QJsonObject c = p->ws->wait_for("chat");
        QCOMPARE(c["text"].toString(), QStringLiteral("你好"));
        QCOMPARE(c["seat"].toInt(), 0);
    }
    // After the pong, an emote wrongly sent to the outsider would already be among its frames.
    QVERIFY(outsider.ws->round_trip());
    QVERIFY(!outsider.ws->types_since(0).contains("emote"));
    outsider.ws->send("emote", {{"icon", "✨"}, {"text", "hi"}});
    QCOMPARE(outsider.ws->wait_for("error")["code"].toString(), QStringLiteral("NOT_IN_ROOM"));
}

void TestServerRooms::presence_and_invitations()
{
    ServerHarness h;
    Player a = connect_player(h, "甲");
    // This account is made without a socket, so it counts as offline until the test connects it.
    const QJsonObject bg = h.guest("乙");
    const QString b_id = bg["user"].toObject()["id"].toString();
    // Adding by short id makes the friendship at once and in both directions: b accepts nothing,
    // yet b's own list shows a further down.
    QCOMPARE(h.call("POST", "/api/friends/add", {{"query", bg["user"].toObject()["shortId"].toString()}}, a.token)
                 .status,
             200);

    // Whatever the friendship itself caused to be sent is passed over here, so the next
    // friend_status is the one for b coming online.
    QVERIFY(a.ws->round_trip());
    a.ws->skip_all();
    // Friend comes online.
    WsClient b;
    QVERIFY(b.open(h.ws_url(bg["token"].toString())));
    QJsonObject st = a.ws->wait_for("friend_status");
    QCOMPARE(st["userId"].toString(), b_id);
    QCOMPARE(st["status"].toString(), QStringLiteral("online"));

    const QString code = create_room(h, a)["code"].toString();
    // The creation of the room reaches b as a change of a's status. The friends list fetched over
    // HTTP must give the same status and code as the pushed message.
    st = b.wait_for("friend_status");
    QCOMPARE(st["status"].toString(), QStringLiteral("in_room"));
    QCOMPARE(st["roomCode"].toString(), code);
    const QJsonArray of_b = h.call("GET", "/api/friends", {}, bg["token"].toString()).body["friends"].toArray();
    QCOMPARE(of_b[0].toObject()["status"].toString(), QStringLiteral("in_room"));
    QCOMPARE(of_b[0].toObject()["roomCode"].toString(), code);

    // Invitations go only to friends, only into the inviter's own room.
    Player stranger = connect_player(h, "陌生人");
    // The room is the right one and only the friendship is missing. In the next request it is the
    // other way round, so each refusal is tied to its own rule.
    QCOMPARE(h.call("POST", "/api/friends/invite", {{"friendUserId", stranger.id}, {"roomCode", code}}, a.token)
                 .body["code"]
                 .toString(),
             QStringLiteral("NOT_FRIENDS"));
    QCOMPARE(h.call("POST", "/api/friends/invite", {{"friendUserId", b_id}, {"roomCode", "123456"}}, a.token)
                 .body["code"]
                 .toString(),
             QStringLiteral("NOT_IN_ROOM"));
    QCOMPARE(h.call("POST", "/api/friends/invite", {{"friendUserId", b_id}, {"roomCode", code}}, a.token).status,
             200);
    const QJsonObject invite = b.wait_for("friend_invite");
    QCOMPARE(invite["roomCode"].toString(), code);
    QCOMPARE(invite["fromDisplayName"].toString(), QStringLiteral("甲"));
    QCOMPARE(invite["fromShortId"].toString(), a.short_id);
    QCOMPARE(invite["settings"].toObject()["gameType"].toString(), QStringLiteral("fuzhou_mahjong"));
    QVERIFY(stranger.ws->round_trip());
    QVERIFY(!stranger.ws->types_since(0).contains("friend_invite"));

    // Friend goes offline.
    b.socket.close();
    st = a.ws->wait_for("friend_status");
    QCOMPARE(st["status"].toString(), QStringLiteral("offline"));
    QCOMPARE(h.call("POST", "/api/friends/invite", {{"friendUserId", b_id}, {"roomCode", ""}}, a.token)
                 .body["code"]
                 .toString(),
             QStringLiteral("FRIEND_OFFLINE"));
}

void TestServerRooms::returning_member_gets_room_state_after_connected()
{
    ServerHarness h;
    Player a = connect_player(h, "甲");
    Player b = connect_player(h, "乙");
    const QString code = create_room(h, a)["code"].toString();
    b.ws->send("join_room", {{"code", code}});
    QVERIFY(found(a.ws->wait_for("room_state")));

    // Closing the socket is not the same as leave_room: the seat keeps its owner and only its
    // connected flag goes false.
    b.ws->socket.close();
    QJsonObject room = a.ws->wait_for("room_state");
    QCOMPARE(seats_of(room)[1].toObject()["connected"].toBool(), false);
    QCOMPARE(seats_of(room)[1].toObject()["userId"].toString(), b.id);

    WsClient again;
    QVERIFY(again.open(h.ws_url(b.token)));
    // Both frames must be there before they are indexed. Their order is part of the contract: the
    // greeting names the active room first, then the room's state follows. Later frames don't
    // matter, hence the cut to two.
    QVERIFY(QTest::qWaitFor([&] { return again.frames.size() >= 2; }, 3000));
    QCOMPARE(again.types_since(0).mid(0, 2), (QStringList{"connected", "room_state"}));
    QCOMPARE(again.frames[0]["payload"].toObject()["activeRoomCode"].toString(), code);
    QCOMPARE(again.frames[1]["payload"].toObject()["mySeat"].toInt(), 1);
    room = a.ws->wait_for("room_state");
    QCOMPARE(seats_of(room)[1].toObject()["connected"].toBool(), true);
}

void TestServerRooms::room_is_found_again_after_server_restart()
{
    ServerHarness h;
    Player a = connect_player(h, "甲");
    Player b = connect_player(h, "乙");
    const QString code = create_room(h, a, {{"turnTimerPreset", "casual"}})["code"].toString();
    b.ws->send("join_room", {{"code", code}});
    QVERIFY(found(b.ws->wait_for("room_state")));
    a.ws->send("add_ai", {{"seat", 3}});
    // Once b has seen the AI, the server has processed all the changes that must survive the
    // restart.
    QVERIFY(found(b.ws->wait_for("room_state")));

    h.restart();
    QVERIFY(h.started);
    // The old sockets end with the old server; returning takes a new connection with the same
    // token, which must still be valid afterwards.
    QVERIFY(QTest::qWaitFor([&] { return a.ws->closed && b.ws->closed; }, 3000));

    WsClient back;
    QVERIFY(back.open(h.ws_url(b.token)));
    QVERIFY(QTest::qWaitFor([&] { return back.frames.size() >= 2; }, 3000));
    QCOMPARE(back.types_since(0).mid(0, 2), (QStringList{"connected", "room_state"}));
    const QJsonObject room = back.frames[1]["payload"].toObject();
    QCOMPARE(room["code"].toString(), code);
    QCOMPARE(room["status"].toString(), QStringLiteral("waiting"));
    QCOMPARE(room["hostUserId"].toString(), a.id);
    QCOMPARE(room["mySeat"].toInt(), 1);
    QCOMPARE(room["settings"].toObject()["turnTimerPreset"].toString(), QStringLiteral("casual"));
    QCOMPARE(seat_kind(room, 3), QStringLiteral("ai"));
    // Only b has come back. The host's seat is still held, and a is still the host, but it shows
    // as offline.
    QCOMPARE(seats_of(room)[0].toObject()["connected"].toBool(), false);
    QCOMPARE(h.call("GET", "/api/auth/me", {}, a.token).body["activeRoomCode"].toString(), code);
}

namespace {
// A Qt message handler is a plain function and can't capture a local variable, so the list is
// reached through this pointer. While it is null, capture discards messages.
QStringList *g_log = nullptr;
void capture(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    if (g_log)
        g_log->append(msg);
}
} // namespace

void TestServerRooms::no_token_or_password_reaches_the_log()
{
    QStringList log;
    g_log = &log;
    // Installed before the harness is built, so the server's startup messages are collected as
    // well.
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    QString token;
    QString login_token;
    {
        // The harness lives in an inner block, so the server is shut down while its messages are
        // still being captured; only then is the previous handler put back.
        ServerHarness h;
        HttpResult reg =
            h.call("POST", "/api/auth/register", {{"username", "logged_user"}, {"password", "Pa55word-xyz"}});
        token = reg.body["token"].toString();
        login_token = h.call("POST", "/api/auth/login", {{"username", "logged_user"}, {"password", "Pa55word-xyz"}})
                          .body["token"]
                          .toString();
        // A mistyped password is often close to the real one, so a failed login must keep it out
        // of the log too.
        h.call("POST", "/api/auth/login", {{"username", "logged_user"}, {"password", "Wrong-Pa55"}});
        WsClient ok;
        QVERIFY(ok.open(h.ws_url(token)));
        QVERIFY(found(ok.wait_for("connected")));
        WsClient bad;
        // With one character appended the token is refused, yet logging it would still expose the
        // valid one. The search below finds it, since the valid token is part of the longer text.
        bad.socket.open(h.ws_url(token + "x"));
        QVERIFY(QTest::qWaitFor([&] { return bad.closed; }, 3000));
        h.call("GET", "/api/auth/me", {}, login_token);
    }
    qInstallMessageHandler(previous);
    g_log = nullptr;
    QVERIFY(!token.isEmpty() && !login_token.isEmpty());
    // These checks keep the test from passing for the wrong reason: an empty log would contain no
    // secrets either.
    QVERIFY(log.size() > 5); // the server does log these requests
    const QString all = log.join(QLatin1Char('\n'));
    QVERIFY(all.contains("/api/auth/login"));
    // On failure only the first four characters are printed, so the test's own output doesn't give
    // the secret away.
    for (const QString &secret : {token, login_token, QStringLiteral("Pa55word-xyz"), QStringLiteral("Wrong-Pa55")})
        QVERIFY2(!all.contains(secret), qPrintable(secret.left(4)));
}

void TestServerRooms::one_person_holds_one_room_at_a_time()
{
    ServerHarness h;
    Player host = connect_player(h, "房主");
    QString first;
    // Creating a room while holding another is not refused: the person leaves the old one, and as
    // its last member closes it.
    for (int i = 0; i < 20; ++i) {
        const QString code = h.call("POST", "/api/rooms", {}, host.token).body["room"].toObject()["code"].toString();
        QVERIFY(!code.isEmpty());
        if (first.isEmpty())
            first = code;
    }
    // Each new room was left behind empty and is gone.
    QCOMPARE(h.server->rooms().room_count(), 1);
    QCOMPARE(h.call("GET", "/api/rooms/" + first, {}, host.token).status, 404);
}

void TestServerRooms::silent_connection_is_dropped_and_its_seat_shows_offline()
{
    ServerHarness h;
    // The option is set before the restart, so the server that the players connect to runs with
    // the short limit.
    h.options.stale_connection_ms = 400;
    h.restart();
    Player host = connect_player(h, "房主");
    Player guest = connect_player(h, "客人");
    const QString code = create_room(h, host)["code"].toString();
    guest.ws->send("join_room", {{"code", code}});
    // The pongs show that the join has been handled. They are also the last traffic from the
    // guest, which must send nothing from here on.
    QVERIFY(guest.ws->round_trip() && host.ws->round_trip());
    guest.ws->skip_all();

    // The host keeps pinging; the guest goes silent.
    QElapsedTimer clock;
    clock.start();
    // A ping about every 100 ms keeps the host well within the limit of 400 ms. The cap of 3
    // seconds ends the loop if the guest is never dropped.
    while (!guest.ws->closed && clock.elapsed() < 3000) {
        host.ws->send("ping", {{"ts", 1}});
        QTest::qWait(100);
    }
    QVERIFY(guest.ws->closed);
    // The guest's silence began slightly before the clock was started, so the bound lies below
    // 400. It still catches a server that drops the guest at once.
    QVERIFY(clock.elapsed() >= 250);
    QVERIFY(!host.ws->closed);
    QCOMPARE(h.server->connection_count(), 1);
    QJsonObject room;
    // The host may still have an older room_state queued from the join, with the guest shown as
    // connected. Each attempt takes one more message and keeps the latest, until the seat shows as
    // offline.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QJsonObject r = host.ws->wait_for("room_state", 10);
            if (found(r))
                room = r;
            return !room.isEmpty() && !seats_of(room)[1].toObject()["connected"].toBool();
        },
        2000));
    // The guest still sits in the room and comes back to it.
    WsClient again;
    QVERIFY(again.open(h.ws_url(guest.token)));
    QVERIFY(found(again.wait_for("room_state")));
}

void TestServerRooms::peer_that_stops_reading_is_dropped()
{
    ServerHarness h;
    // Set low, so that a modest amount of unread data is enough to reach the limit.
    h.options.max_pending_send_bytes = 64 * 1024;
    h.restart();
    const QJsonObject g = h.guest("慢读");
    const QString token = g["token"].toString();
    QVERIFY(h.call("POST", "/api/rooms", {{"turnTimerPreset", "unlimited"}}, token).status == 200);

    // A bare socket that speaks just enough WebSocket to send frames and then
    // reads nothing more.
    QTcpSocket raw;
    // By default a QTcpSocket keeps taking in data whenever the event loop runs, even if nobody
    // reads it. With this cap it stops at 4 KiB, so the backlog builds up on the server's side.
    raw.setReadBufferSize(4096);
    raw.connectToHost(QHostAddress::LocalHost, h.port);
    QVERIFY(raw.waitForConnected(3000));
    raw.write("GET /ws?token=" + QUrl::toPercentEncoding(token) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
              "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
    QByteArray head;
    (void)QTest::qWaitFor(
        [&] {
            head += raw.readAll();
            return head.contains("\r\n\r\n");
        },
        3000);
    QVERIFY2(head.startsWith("HTTP/1.1 101"), head.constData());
    QVERIFY(QTest::qWaitFor([&] { return h.server->connection_count() == 1; }, 3000));
    // Builds one complete text frame: 0x81 marks a final frame of text, and the high bit of the
    // next byte says that it is masked, as frames from a client must be. The rest of that byte
    // holds the length, so the text may have at most 125 bytes. The 34 bytes of the sync_state
    // request give 0x80 | 34 = 0xA2.
    const auto frame = [](const QByteArray &text) {
        QByteArray f;
        f.append(char(0x81));
        f.append(char(0x80 | text.size())); // masked, short length
        f.append(QByteArray(4, '\0'));      // a zero mask leaves the text as it is
        return f + text;
    };
    raw.write(frame(R"({"type":"start_match","payload":{}})"));
    // Each request is answered with the whole table view.
    const QByteArray ask = frame(R"({"type":"sync_state","payload":{}})");
    // Writes are buffered and need the event loop to go out, hence the short pause after every
    // hundred requests. The loop ends early once the connection is seen to be gone.
    for (int i = 0; i < 3000 && raw.state() == QAbstractSocket::ConnectedState; ++i) {
        raw.write(ask);
        if (i % 100 == 0)
            QTest::qWait(5);
    }
    // The drop is observed on the server, because a socket that doesn't read may notice the close
    // late or not at all.
    QVERIFY(QTest::qWaitFor([&] { return h.server->connection_count() == 0; }, 10000));
    // The seat is kept for when the person comes back.
    QCOMPARE(h.call("GET", "/api/auth/me", {}, token).body["activeRoomCode"].isString(), true);
}

void TestServerRooms::room_channel_is_not_held_to_the_request_limit()
{
    // An HTTP request may bring in at most a limit; a room channel carries
    // far more over its life.
    ServerHarness h;
    Player p = connect_player(h, "甲");
    const QString pad(32 * 1024, QLatin1Char('x'));
    qint64 sent = 0;
    // The total grows by 32 KiB a frame, each well below the limit for a single frame, until it
    // exceeds sixteen times what one request may bring in. Only the padding is counted, so the
    // real traffic is a little higher. The round trip on every eighth frame keeps the unanswered
    // data to about 256 KiB.
    for (int i = 0; sent <= 16 * (ConnectionLimits().max_head_bytes + GameServer::MAX_BODY_BYTES); ++i) {
        p.ws->send("ping", {{"ts", i}, {"pad", pad}});
        sent += pad.size();
        if (i % 8 == 0)
            QVERIFY(p.ws->round_trip());
    }
    QVERIFY(p.ws->round_trip());
    QVERIFY(!p.ws->closed);
}


// A card-game room has no match to run: the host's start keeps the ready
// rule, and once accepted the room stays waiting, with no view sent.
void TestServerRooms::card_game_start_is_accepted_and_runs_nothing()
{
    ServerHarness h;
    Player host = connect_player(h, "房主");
    Player guest = connect_player(h, "客人");
    const QString code = create_room(h, host, {{"gameType", "paodekuai"}, {"maxSeats", 3}})["code"].toString();
    guest.ws->send("join_room", {{"code", code}});
    QVERIFY(found(guest.ws->wait_for("room_state")));
    host.ws->skip_all();
    host.ws->send("start_match");
    const QJsonObject err = host.ws->wait_for("error");
    // The guest hasn't declared itself ready, which is enough to refuse the start in this game
    // type as well.
    QCOMPARE(err["code"].toString(), QString("NOT_READY"));

    guest.ws->send("set_ready", {{"ready", true}});
    QVERIFY(found(host.ws->wait_for("room_state")));
    host.ws->skip_all();
    guest.ws->skip_all();
    const int host_from = host.ws->frames.size();
    host.ws->send("start_match");
    // An accepted start is announced to the guest by a room_state even though the status in it is
    // unchanged.
    const QJsonObject seen = guest.ws->wait_for("room_state");
    QVERIFY(found(seen));
    QCOMPARE(seen["status"].toString(), QString("waiting"));
    QVERIFY(found(host.ws->wait_for("room_state")));
    // After this pong, an error or game_state caused by the start would already be among the
    // host's frames.
    QVERIFY(host.ws->round_trip());
    const QStringList types = host.ws->types_since(host_from);
    QVERIFY2(!types.contains("error") && !types.contains("game_state"), qPrintable(types.join(',')));
    const QJsonObject room = h.call("GET", "/api/rooms/" + code, {}, host.token).body["room"].toObject();
    QCOMPARE(room["status"].toString(), QString("waiting"));
    // The room keeps the three seats asked for at creation.
    QCOMPARE(room["seats"].toArray().size(), 3);
}

// Provides main() with the application object that the sockets and timed waits need. The include
// below it is required because the Q_OBJECT class is declared in a .cpp file, so its generated
// code has to be compiled as part of this one.
QTEST_MAIN(TestServerRooms)
#include "test_server_rooms.moc"
