// The session and room state hub: countdown arithmetic, clock offset, record
// normalisation, signal order and the seat/coach/host queries.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "app_config.h"
#include "game_state.h"
#include "test_credential_fake_store.h"
#include "wire_codec.h"

namespace {

// Text that does not parse gives an empty object without any error, so a typing slip in a test's
// JSON looks like a message with no keys.
QJsonObject obj(const char* json) { return QJsonDocument::fromJson(json).object(); }

constexpr qint64 kLocalNow = 1700000000000;

}  // namespace

// Each test function, and each data row, gets a new config and hub from init(). The folder and the
// shared credential state belong to the test object and stay the same throughout, so a test should
// set what it checks and not count on a fresh folder.
class TestGameState : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // The fake store inside the config is given this object's address, so it must outlive the
    // config. Members are destroyed in reverse order, which makes the order of these declarations
    // matter.
    FakeCredentialStore::Shared _creds;
    std::unique_ptr<AppConfig> _config;
    std::unique_ptr<GameState> _gs;
    // The hub reads this through the function set in init(), so changing it moves the hub's wall
    // clock at once, without waiting.
    qint64 _now = kLocalNow;

private slots:
    void init() {
        _config = std::make_unique<AppConfig>(_dir.path(), std::make_unique<FakeCredentialStore>(&_creds));
        _gs = std::make_unique<GameState>(_config.get());
        _now = kLocalNow;
        _gs->set_wall_clock([this] { return _now; });
    }
    // The hub goes first because it was built on a raw pointer to the config. Its end also cuts
    // the connections whose lambdas refer to local variables of the finished test.
    void cleanup() {
        _gs.reset();
        _config.reset();
    }

    void start_values() {
        QCOMPARE(_gs->ws_state, QStringLiteral("disconnected"));
        QCOMPARE(_gs->play_mode, QStringLiteral("solo"));
        QCOMPARE(_gs->solo_format, QStringLiteral("FREE_STREAK"));
        QCOMPARE(_gs->solo_room_tier, QStringLiteral("bronze"));
        QCOMPARE(_gs->server_clock_offset_ms, qint64(0));
        QVERIFY(!_gs->is_online_available);
        // The static accessor yields the hub that init() has just built, even though a new one is
        // made for each test.
        QCOMPARE(GameState::instance(), _gs.get());
    }

    // The rows share caps of 10 s base and 20 s reserve, set in countdown(). Time left until the
    // deadline is split from the back: the reserve takes up to its full amount, and what exceeds
    // that is base time. Milliseconds round up to whole seconds.
    void countdown_data() {
        QTest::addColumn<QByteArray>("seat");       // SeatTimer JSON
        QTest::addColumn<qint64>("deadline_ahead");  // ms ahead of server now; applied when the seat has none
        QTest::addColumn<QList<int>>("secs");       // base, reserve, total, display
        QTest::addColumn<bool>("in_reserve");
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("urgent");

        const QByteArray active = R"({"seat":1,"active":true,"baseSec":10,"reserveSec":20})";
        // 25000 ms left: 20000 belong to the reserve and 5000 to the base, so 5 s is displayed and
        // progress is 5000 / 10000.
        QTest::newRow("base running") << active << qint64(25000) << QList<int>{5, 20, 25, 5} << false
                                      << 0.5 << false;
        // With 2500 ms left the base is gone and the reserve rounds up to 3 s. Progress now
        // measures against the 20 s reserve cap instead of the base cap.
        QTest::newRow("in reserve") << active << qint64(2500) << QList<int>{0, 3, 3, 3} << true
                                    << 2500.0 / 20000.0 << true;
        // One millisecond of base above a full reserve still reads as a second, and progress is 1
        // / 10000. One second on display is not urgent while 20 s of reserve stand behind it.
        QTest::newRow("1 ms shows 1 s") << active << qint64(20001) << QList<int>{1, 20, 21, 1} << false
                                        << 0.0001 << false;
        // A late deadline stops at zero and does not count on into negative seconds. The seat
        // still counts as being in its reserve, because it has one.
        QTest::newRow("deadline passed") << active << qint64(-5000) << QList<int>{0, 0, 0, 0} << true
                                         << 0.0 << true;
        // An explicit null means no running deadline: the seat's own base and reserve are shown
        // untouched, with full progress.
        QTest::newRow("null deadline keeps caps")
            << QByteArray(R"({"seat":1,"active":true,"baseSec":10,"reserveSec":20,"deadlineMs":null})")
            << qint64(0) << QList<int>{10, 20, 30, 10} << false << 1.0 << false;
        // The deadline one second ahead is ignored, since the seat is not the one being timed.
        QTest::newRow("inactive shows full base")
            << QByteArray(R"({"seat":1,"active":false,"baseSec":10,"reserveSec":20})") << qint64(1000)
            << QList<int>{10, 20, 30, 10} << false << 1.0 << false;
        // The deadline has passed here too, but with a reserve of 0 there is nothing to be in, so
        // the flag stays false while urgent is set.
        QTest::newRow("no reserve, base spent: not in reserve")
            << QByteArray(R"({"seat":1,"active":true,"baseSec":3,"reserveSec":0})") << qint64(-1)
            << QList<int>{0, 0, 0, 0} << false << 0.0 << true;
        // 3.9 becomes 3 and the string "5" becomes 0, leaving 2000 ms of pure base time. Progress
        // is 2000 / 10000 = 0.2, so the divisor is the table's cap of 10 s and not the seat's own
        // 3 s.
        QTest::newRow("fractions cut, missing numbers zero")
            << QByteArray(R"({"seat":1,"active":true,"baseSec":3.9,"reserveSec":"5"})") << qint64(2000)
            << QList<int>{2, 0, 2, 2} << false << 0.2 << true;
    }
    void countdown() {
        QFETCH(QByteArray, seat);
        QFETCH(qint64, deadline_ahead);
        QFETCH(QList<int>, secs);
        QFETCH(bool, in_reserve);
        QFETCH(double, progress);
        QFETCH(bool, urgent);

        // A server clock 7 s ahead of ours: deadlines are on the server's clock.
        _gs->server_clock_offset_ms = 7000;
        QJsonObject s = QJsonDocument::fromJson(seat).object();
        // contains() is also true for a key holding null, so the row with an explicit null
        // deadline keeps it.
        if (!s.contains(QStringLiteral("deadlineMs")))
            s.insert(QStringLiteral("deadlineMs"), double(_now + 7000 + deadline_ahead));
        QJsonObject timer{{"enabled", true}, {"baseMaxSec", 10}, {"reserveMaxSec", 20},
                          {"seats", QJsonArray{obj(R"({"seat":0,"active":false,"baseSec":1})"), s}}};
        // Set directly and not through a handler, so no message can change the clock offset chosen
        // above.
        _gs->current_turn_timer = timer;

        const auto c = _gs->compute_seat_countdown(1);
        QVERIFY(c.has_value());
        QCOMPARE(c->seat, 1);
        QCOMPARE((QList<int>{c->base_sec, c->reserve_sec, c->total_sec, c->display_sec}), secs);
        QCOMPARE(c->in_reserve, in_reserve);
        // An absolute tolerance, because the expected value may be 0.0, where QCOMPARE's relative
        // comparison of doubles leaves no room for rounding.
        QVERIFY2(qAbs(c->progress - progress) < 1e-9, qPrintable(QString::number(c->progress)));
        QCOMPARE(c->urgent, urgent);
    }

    // The static form counts the snapshot it is given, at the time and offset
    // it is given, whatever the hub holds: a solo display counts its own
    // snapshot at offset 0 while a room's offset is still stored.
    void countdown_of_given_snapshot() {
        // Both stored values are there to mislead. If the static form used this offset, the 25 s
        // deadline would be long past; if it used this timer, there would be no countdown at all.
        _gs->server_clock_offset_ms = 90000;
        _gs->current_turn_timer = obj(R"({"enabled":false})");
        // Seat 3 is the only entry and stands at index 0, so it must be found by its "seat" value
        // and not by its place in the list.
        const QJsonObject timer{{"enabled", true}, {"baseMaxSec", 10}, {"reserveMaxSec", 20},
                                {"seats", QJsonArray{QJsonObject{{"seat", 3}, {"active", true}, {"baseSec", 10},
                                                                 {"reserveSec", 20},
                                                                 {"deadlineMs", double(_now + 25000)}}}}};
        const auto solo = GameState::compute_seat_countdown(timer, 3, _now, 0);
        QVERIFY(solo);
        QCOMPARE(solo->total_sec, 25);
        QCOMPARE(solo->display_sec, 5);
        // The server's time is now 4000 + 1000 ms later, so 20000 of the 25000 ms remain. That is
        // exactly the reserve: the base is 0 and the seat is in reserve right at the boundary.
        const auto shifted = GameState::compute_seat_countdown(timer, 3, _now + 4000, 1000);
        QVERIFY(shifted);
        QCOMPARE(shifted->total_sec, 20);
        QVERIFY(shifted->in_reserve);
        QVERIFY(!_gs->compute_seat_countdown(3));  // the hub's own snapshot is off
        // With the same snapshot, offset and time put into the hub, the member form must give an
        // equal result in every field compared.
        _gs->current_turn_timer = timer;
        _gs->server_clock_offset_ms = 1000;
        _now += 4000;
        QCOMPARE(_gs->compute_seat_countdown(3), shifted);
    }

    // Seconds and deadlines far beyond any real turn (or of either sign) never
    // wrap around: every figure stays a count of seconds >= 0 and the total
    // is never below its parts.
    void countdown_huge_values() {
        // Just below the largest signed 64-bit integer, about 9.22e18. As seconds it no longer
        // fits once multiplied by 1000, and adding two of them overflows as well.
        const double big = 9.2e18;
        const QList<QJsonObject> seats = {
            QJsonObject{{"seat", 0}, {"active", false}, {"baseSec", big}, {"reserveSec", big}},
            QJsonObject{{"seat", 0}, {"active", true}, {"baseSec", big}, {"reserveSec", big}},
            QJsonObject{{"seat", 0}, {"active", true}, {"baseSec", 1e15}, {"reserveSec", 1e15},
                        {"deadlineMs", big}},
            QJsonObject{{"seat", 0}, {"active", true}, {"baseSec", 10}, {"reserveSec", 20},
                        {"deadlineMs", big}},
            QJsonObject{{"seat", 0}, {"active", true}, {"baseSec", -big}, {"reserveSec", big},
                        {"deadlineMs", -big}},
        };
        for (const QJsonObject& s : seats) {
            // The caps are extreme too, one of them negative, because progress is divided by them
            // and must still land between 0 and 1.
            _gs->current_turn_timer = QJsonObject{{"enabled", true}, {"baseMaxSec", big},
                                                  {"reserveMaxSec", -big}, {"seats", QJsonArray{s}}};
            const auto c = _gs->compute_seat_countdown(0);
            QVERIFY(c.has_value());
            // The seat that failed, printed as the failure message, since all seats run through
            // the same checks in one loop.
            const QByteArray what = QJsonDocument(s).toJson(QJsonDocument::Compact);
            QVERIFY2(c->base_sec >= 0 && c->reserve_sec >= 0 && c->total_sec >= 0, what);
            QVERIFY2(c->total_sec >= c->base_sec && c->total_sec >= c->reserve_sec, what);
            QVERIFY2(c->progress >= 0.0 && c->progress <= 1.0, what);
        }
    }

    void countdown_empty_cases() {
        QVERIFY(!_gs->compute_seat_countdown(0));  // no timer
        _gs->current_turn_timer = obj(R"({"enabled":false,"seats":[{"seat":0,"active":true}]})");
        QVERIFY(!_gs->compute_seat_countdown(0));
        // "enabled" must be a real boolean; the string "yes" counts as off.
        _gs->current_turn_timer = obj(R"({"enabled":"yes","seats":[{"seat":0,"active":true}]})");
        QVERIFY(!_gs->compute_seat_countdown(0));
        _gs->current_turn_timer = obj(R"({"enabled":true,"seats":[{"active":true},5,{"seat":2}]})");
        QVERIFY(!_gs->compute_seat_countdown(0));  // entry without seat counts as -1
        // The number 5 in the list is skipped without ending the search, and an entry with nothing
        // but its seat still gives a countdown.
        QVERIFY(_gs->compute_seat_countdown(2));
        QVERIFY(!_gs->compute_seat_countdown(-2));
        _gs->current_turn_timer = obj(R"({"enabled":true,"seats":{"0":{}}})");
        QVERIFY(!_gs->compute_seat_countdown(0));  // seats of the wrong type
    }

    void clock_offset() {
        // The offset is server time minus local time, so a server that is ahead gives a positive
        // number.
        _gs->apply_server_clock(kLocalNow + 1234);
        QCOMPARE(_gs->server_clock_offset_ms, qint64(1234));
        // Zero and negative times are not taken as clock readings, and the last good offset stays.
        _gs->apply_server_clock(0);
        _gs->apply_server_clock(-5);
        QCOMPARE(_gs->server_clock_offset_ms, qint64(1234));

        // Timers and votes carry serverNowMs; missing or wrong types change nothing.
        _gs->on_timer_sync(obj(R"({"enabled":true})"));
        _gs->on_dissolve_vote(obj(R"({"serverNowMs":"12"})"));
        QCOMPARE(_gs->server_clock_offset_ms, qint64(1234));
        // Local time is now 500 ms past the start and the server reports 2000 ms before it: -2000
        // - 500 = -2500.
        _now += 500;
        _gs->on_dissolve_vote(QJsonObject{{"serverNowMs", double(kLocalNow - 2000)}});
        QCOMPARE(_gs->server_clock_offset_ms, qint64(-2500));
        // Each sync replaces the offset outright.
        _gs->on_game_state(QJsonObject{{"turnTimer", QJsonObject{{"serverNowMs", double(_now + 10)}}}});
        QCOMPARE(_gs->server_clock_offset_ms, qint64(10));
    }

    void ws_state_signal_only_on_change() {
        QSignalSpy spy(_gs.get(), &GameState::connection_state_changed);
        // This is already the starting state, so no signal may follow.
        _gs->set_ws_state(QStringLiteral("disconnected"));
        QCOMPARE(spy.count(), 0);
        _gs->set_ws_state(QStringLiteral("connected"));
        QVERIFY(_gs->is_online_available);
        _gs->set_ws_state(QStringLiteral("connected"));
        // Only "connected" counts as online. A connection being restored switches online play off
        // again, even though it may soon return.
        _gs->set_ws_state(QStringLiteral("reconnecting"));
        QVERIFY(!_gs->is_online_available);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("reconnecting"));
    }

    void auth_and_profile_order() {
        QStringList order;
        connect(_gs.get(), &GameState::profile_changed, this, [&] { order << "profile"; });
        connect(_gs.get(), &GameState::auth_changed, this, [&] { order << "auth"; });
        connect(_gs.get(), &GameState::room_changed, this, [&] { order << "room"; });
        connect(_gs.get(), &GameState::friends_changed, this, [&] { order << "friends"; });

        _gs->active_room_code = QStringLiteral("111111");
        // Blanks and every leading # are stripped from shortId. The profile's coins also go into
        // the config, which is checked below.
        _gs->set_auth(obj("{\"id\":\"u1\",\"shortId\":\"  ##4821\",\"isGuest\":false,\"extra\":1}"),
                      obj(R"({"copperCoins":4321})"), QString());
        // The profile is announced before the login, so a listener of auth_changed already finds
        // the new profile. Without a new room code, no room signal is sent.
        QCOMPARE(order, (QStringList{"profile", "auth"}));
        QCOMPARE(_gs->current_user.value("shortId").toString(), QStringLiteral("4821"));
        QCOMPARE(_gs->current_user.value("extra").toInt(), 1);  // unknown keys carried along
        QCOMPARE(_gs->active_room_code, QStringLiteral("111111"));  // empty code keeps it
        QCOMPARE(_config->local_copper_coins, qint64(4321));

        _gs->set_auth(obj(R"({"id":"u1"})"), {}, QStringLiteral("222222"));
        QCOMPARE(_gs->active_room_code, QStringLiteral("222222"));

        _gs->on_game_state(obj(R"({"view":{"viewerSeat":2}})"));
        _gs->current_turn_timer = obj(R"({"enabled":true})");
        _gs->set_friends(QJsonArray{obj(R"({"userId":"f"})")});
        // set_friends() above has emitted a signal of its own, so the list is emptied to record
        // only what clear_auth() sends.
        order.clear();
        _gs->clear_auth();
        // The profile is emptied too, yet profile_changed is not emitted. A screen that shows the
        // profile has to react to auth_changed on logout.
        QCOMPARE(order, (QStringList{"auth", "room", "friends"}));
        QVERIFY(_gs->current_user.isEmpty() && _gs->current_profile.isEmpty());
        QVERIFY(_gs->active_room_code.isEmpty() && _gs->friends.isEmpty());
        // The table's view and timer stay.
        QVERIFY(_gs->current_view.has_value() && !_gs->current_turn_timer.isEmpty());
    }

    void friends_and_presence() {
        QSignalSpy spy(_gs.get(), &GameState::friends_changed);
        // The 7 and the "x" are not objects and are dropped, so four entries become two. The
        // numeric userId is kept.
        _gs->set_friends(QJsonArray{obj("{\"userId\":\"a\",\"shortId\":\"#12\"}"), 7, "x",
                                    obj(R"({"userId":42,"shortId":" 34"})")});
        QCOMPARE(spy.count(), 1);
        QCOMPARE(_gs->friends.size(), 2);
        QCOMPARE(_gs->friends.at(0).toObject().value("shortId").toString(), QStringLiteral("12"));
        QCOMPARE(_gs->friends.at(1).toObject().value("shortId").toString(), QStringLiteral("34"));

        // An unknown id neither adds a friend nor emits a signal.
        _gs->update_friend_presence(QStringLiteral("nobody"), QStringLiteral("online"));
        QCOMPARE(spy.count(), 1);
        // Ids compare as text: a numeric userId matches "42".
        _gs->update_friend_presence(QStringLiteral("42"), QStringLiteral("in_room"), QStringLiteral("158241"));
        QCOMPARE(spy.count(), 2);
        const QJsonObject f = _gs->friends.at(1).toObject();
        QCOMPARE(f.value("status").toString(), QStringLiteral("in_room"));
        QCOMPARE(f.value("roomCode").toString(), QStringLiteral("158241"));
    }

    void room_set_clear_and_kick_order() {
        QSignalSpy rooms(_gs.get(), &GameState::room_changed);
        // Short ids are cleaned inside the seats as well, and the null for an empty seat must not
        // upset that. The room's code also becomes the active room code.
        _gs->set_room(obj("{\"code\":\"158241\",\"hostUserId\":7,\"seats\":[{\"seat\":0,\"shortId\":\"#99\"},null]}"));
        QCOMPARE(_gs->active_room_code, QStringLiteral("158241"));
        QCOMPARE(_gs->current_room.value("seats").toArray().at(0).toObject().value("shortId").toString(),
                 QStringLiteral("99"));
        QCOMPARE(rooms.count(), 1);

        _gs->active_dissolve_vote = obj(R"({"active":true})");
        // Starts false so that the check after on_kicked() also fails when the signal does not
        // arrive at all.
        bool room_empty_when_kicked = false;
        // A listener typically leaves the room screen here and may read the hub while doing so, so
        // the room must already be cleared when this signal goes out.
        connect(_gs.get(), &GameState::kicked_from_room, this, [&](const QJsonObject& info) {
            room_empty_when_kicked = _gs->current_room.isEmpty() && _gs->active_room_code.isEmpty();
            QCOMPARE(info.value("reason").toString(), QStringLiteral("host"));
        });
        _gs->on_kicked(obj(R"({"reason":"host"})"));
        QVERIFY(room_empty_when_kicked);
        // One signal from set_room() and one from the clearing, which carries an empty room. The
        // pending dissolve vote goes with the room.
        QCOMPARE(rooms.count(), 2);
        QVERIFY(rooms.at(1).at(0).toJsonObject().isEmpty());
        QVERIFY(_gs->active_dissolve_vote.isEmpty());
    }

    void queries() {
        QCOMPARE(_gs->get_room_game_type(), QStringLiteral("fuzhou_mahjong"));
        QVERIFY(!_gs->is_host());
        // An empty gameType is treated like a missing one and falls back to the default.
        _gs->set_room(obj(R"({"code":"1","hostUserId":7,"settings":{"gameType":""},"mySeat":2})"));
        QCOMPARE(_gs->get_room_game_type(), QStringLiteral("fuzhou_mahjong"));
        QVERIFY(!_gs->is_host());  // no user
        // Logging in leaves the room set above in place, so the host check can now compare the two
        // ids.
        _gs->set_auth(obj(R"({"id":"7"})"));
        QVERIFY(_gs->is_host());  // 7 and "7" compare as text
        _gs->set_room(obj(R"({"code":"1","hostUserId":"8","settings":{"gameType":"douniu"},"mySeat":2})"));
        QVERIFY(!_gs->is_host());
        QCOMPARE(_gs->get_room_game_type(), QStringLiteral("douniu"));

        // Solo: the lobby sees the room's seat, the solo table seat 0.
        QString route = QStringLiteral("lobby");
        // The lambda captures the local by reference, so assigning a new route below is enough to
        // change what the hub sees.
        _gs->set_route_provider([&] { return route; });
        QCOMPARE(_gs->get_my_seat(), 2);
        route = QStringLiteral("mahjong_table");
        QCOMPARE(_gs->get_my_seat(), 0);
        // Online: the view's seat first, then the room's.
        _gs->play_mode = QStringLiteral("online");
        // No view has arrived yet, so the room's mySeat answers.
        QCOMPARE(_gs->get_my_seat(), 2);
        _gs->on_game_state(obj(R"({"view":{"viewerSeat":3}})"));
        QCOMPARE(_gs->get_my_seat(), 3);
        // A view without a viewer seat falls back to the room's.
        _gs->on_game_state(obj(R"({"view":{"phase":"PLAYER_TURN"}})"));
        QCOMPARE(_gs->get_my_seat(), 2);
        // With neither a room nor a view left, seat 0 is the last fallback. The empty message is
        // what removes the view; clear_room() alone is not relied on for that.
        _gs->clear_room();
        _gs->on_game_state(QJsonObject());
        QVERIFY(!_gs->current_view);
        QCOMPARE(_gs->get_my_seat(), 0);
    }

    // Online play rules the coach out before format or tier matter, as the last row shows with a
    // format and tier that would pass in solo. FREE_STREAK passes on the "throne" tier, while
    // EAST_WIND is refused at gold and allowed at silver.
    void coach_gate_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("tier");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("free streak any tier") << "solo" << "FREE_STREAK" << "throne" << true;
        QTest::newRow("east wind gold") << "solo" << "EAST_WIND" << "gold" << false;
        QTest::newRow("east wind silver") << "solo" << "EAST_WIND" << "silver" << true;
        QTest::newRow("quick bronze") << "solo" << "QUICK_4" << "bronze" << true;
        QTest::newRow("online") << "online" << "FREE_STREAK" << "bronze" << false;
    }
    void coach_gate() {
        QFETCH(QString, mode);
        QFETCH(QString, format);
        QFETCH(QString, tier);
        QFETCH(bool, allowed);
        _gs->play_mode = mode;
        _gs->solo_format = format;
        _gs->solo_room_tier = tier;
        QCOMPARE(_gs->is_live_coach_allowed(), allowed);
    }

    void game_state_decodes_view_and_events() {
        // Keeps a copy of what each signal carried, so both messages can be compared after the
        // second has been handled.
        struct Got {
            std::optional<PlayerView> view;
            EventList events;
            QJsonObject timer;
        };
        QList<Got> got;
        connect(_gs.get(), &GameState::game_state_updated, this,
                [&](const std::optional<PlayerView>& v, const EventList& e, const QJsonObject& t) {
                    got << Got{v, e, t};
                });
        _gs->current_turn_timer = obj(R"({"enabled":true,"preset":"old"})");
        // Wrong types read as their empty defaults.
        _gs->on_game_state(obj(R"({"view":[1],"events":{"a":1}})"));
        // Any game_state message switches the hub to online mode, even one whose contents are
        // unusable, and it is still announced once.
        QCOMPARE(_gs->play_mode, QStringLiteral("online"));
        QCOMPARE(got.size(), 1);
        QVERIFY(!got[0].view && !_gs->current_view);
        QVERIFY(got[0].events.empty());
        // A message without a timer hands on the previous one.
        QCOMPARE(got[0].timer.value("preset").toString(), QStringLiteral("old"));

        // A real view and events: decoded once into the engine's records;
        // an event the codec does not know is left out, seats are clamped.
        PlayerView v;
        v.viewer_seat = 1;
        v.phase = "PLAYER_TURN";
        v.current_turn_seat = 1;
        v.hand = {Tile{5, "2m"}, Tile{77, "5s"}};
        // Four seats, each numbered by its index, match the form the decoder gives back, so
        // nothing is altered on the way through.
        v.seats.resize(4);
        for (int i = 0; i < 4; ++i)
            v.seats[i].seat = i;
        GameEvent discard;
        discard.type = "DISCARD";
        discard.seat = 3;
        discard.tile = Tile{9, "3m"};
        discard.is_gold = false;
        QJsonObject view_json = WireCodec::to_json(v);
        // Added to the JSON by hand because the record above leaves view_seq unset; it must come
        // back as the 12 checked below.
        view_json.insert(QStringLiteral("viewSeq"), 12);
        QJsonObject payload{{"view", view_json},
                            {"events", QJsonArray{WireCodec::to_json(discard), obj(R"({"type":"BOGUS"})")}},
                            {"turnTimer", obj(R"({"enabled":true,"preset":"new","serverNowMs":5})")}};
        _gs->on_game_state(payload);
        QCOMPARE(got.size(), 2);
        QVERIFY(got[1].view.has_value());
        QCOMPARE(got[1].view->viewer_seat, 1);
        QCOMPARE(got[1].view->hand.size(), size_t(2));
        QCOMPARE(got[1].view->hand[1].kind, std::string("5s"));
        QCOMPARE(got[1].view->view_seq.value_or(-1), 12LL);
        QCOMPARE(got[1].events.size(), size_t(1));
        // Compares the whole event, so the optional is_gold has to survive as an explicit false
        // and not turn into "absent".
        QVERIFY(got[1].events[0] == discard);
        QCOMPARE(got[1].timer.value("preset").toString(), QStringLiteral("new"));
        // The stored view and the one in the signal must be equal, so screens may use either.
        QVERIFY(_gs->current_view && *_gs->current_view == *got[1].view);
        QCOMPARE(_gs->get_my_seat(), 1);
    }

    void message_handlers() {

        QSignalSpy settled(_gs.get(), &GameState::round_settled);
        QSignalSpy profile(_gs.get(), &GameState::profile_changed);
        // A profile of the wrong type is ignored, but the round is still reported as settled: two
        // settlements in all against one profile change.
        _gs->on_round_settled(obj(R"({"profile":"bad","allFinalHands":[]})"));
        QCOMPARE(profile.count(), 0);
        _gs->on_round_settled(obj(R"({"profile":{"copperCoins":77}})"));
        QCOMPARE(profile.count(), 1);
        QCOMPARE(settled.count(), 2);
        QCOMPARE(_config->local_copper_coins, qint64(77));

        QSignalSpy invite(_gs.get(), &GameState::friend_invite_received);
        _gs->on_friend_invite(obj("{\"roomCode\":\"158241\",\"fromShortId\":\"#5\"}"));
        QCOMPARE(_gs->pending_invite.value("fromShortId").toString(), QStringLiteral("5"));
        QCOMPARE(invite.count(), 1);

        QSignalSpy resolved(_gs.get(), &GameState::dissolve_resolved);
        _gs->on_dissolve_vote(obj(R"({"active":true,"votes":{"0":true}})"));
        QVERIFY(!_gs->active_dissolve_vote.isEmpty());
        // The result ends the vote: the stored vote is emptied, and the result itself is passed on
        // in the signal.
        _gs->on_dissolve_result(obj(R"({"reason":"agreed"})"));
        QVERIFY(_gs->active_dissolve_vote.isEmpty());
        QCOMPARE(resolved.at(0).at(0).toJsonObject().value("reason").toString(), QStringLiteral("agreed"));

        QSignalSpy toast(_gs.get(), &GameState::toast_requested);
        _gs->push_toast(QStringLiteral("离线模式"));
        // The call gives only the text, so the second signal argument shows the default kind.
        QCOMPARE(toast.at(0).at(1).toString(), QStringLiteral("info"));
    }
};

QTEST_GUILESS_MAIN(TestGameState)
#include "test_game_state.moc"
