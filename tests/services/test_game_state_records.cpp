// Typed readings of the hub's server records: the defaults of missing keys
// and what happens to values of the wrong type.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "room_records.h"

namespace {
// A literal that fails to parse gives a null document and so an empty object. A typo in the test
// JSON therefore shows up as unexpected default values, not as a parse error.
QJsonObject obj(const char* json) { return QJsonDocument::fromJson(json).object(); }
}  // namespace

// Feeds hand-written JSON through the from_json() readers and compares the resulting fields. No
// server or event loop is involved, so the slots are independent and may run in either order.
class TestGameStateRecords : public QObject {
    Q_OBJECT

private slots:
    void room_defaults_and_seats() {
        // Seat 1 is sparse, seat 2 not even an object, seat 3 has odd types.
        QJsonObject room = obj(R"({
            "code": 158241, "hostUserId": 7, "mySeat": 3, "extra": true,
            "seats": [
              {"seat":0,"kind":"human","userId":"7","displayName":"阿林",
               "characterId":"luming","ready":true,"connected":false},
              {"seat":1},
              "junk",
              {"seat":3,"kind":"robot","displayName":5,"ready":"yes","characterId":""}
            ]})");
        // (kept out of the raw literal above: moc misreads a hash sign there)
        QJsonArray seats = room.value("seats").toArray();
        // Qt's JSON containers hand out copies, so the edited seat has to go back into the array
        // and the array back into the room. Without both steps from_json() would never see
        // shortId.
        QJsonObject first = seats.at(0).toObject();
        first.insert("shortId", QStringLiteral(" ##12"));
        seats.replace(0, first);
        room.insert("seats", seats);
        const RoomRecord r = RoomRecord::from_json(room);
        // The JSON holds code and hostUserId as numbers, while the record keeps them as strings:
        // 158241 is read as "158241" and 7 as "7".
        QCOMPARE(r.code, QStringLiteral("158241"));
        QCOMPARE(r.status, QStringLiteral("waiting"));
        QCOMPARE(r.host_user_id, QStringLiteral("7"));
        QCOMPARE(r.my_seat, std::optional<int>(3));
        QCOMPARE(r.table_size(), 4);
        QCOMPARE(r.settings.game_type, QStringLiteral("fuzhou_mahjong"));
        QCOMPARE(r.settings.turn_timer_preset, QStringLiteral("standard"));
        QCOMPARE(r.settings.total_rounds, 4);

        const RoomSeat& s0 = r.seats[0];
        QCOMPARE(s0.kind, QStringLiteral("human"));
        // The leading space and both hash signs are dropped, so " ##12" becomes "12".
        QCOMPARE(s0.short_id, QStringLiteral("12"));
        QCOMPARE(s0.character_id, QStringLiteral("luming"));
        QVERIFY(s0.ready && !s0.connected);

        // Indexed by seat number. Seat 0 carries "luming", which differs from its own default
        // "linqing", so the check above proves that the value was really read.
        const QStringList defaults{"linqing", "shenwan", "chenbo", "luming"};
        // Three kinds of bad entry end alike. Seat 2 gets its number from its array position, the
        // unknown kind "robot" turns into "empty", the string "yes" does not count as ready, and
        // an empty characterId takes the seat's default.
        for (int i = 1; i < 4; ++i) {
            const RoomSeat& s = r.seats[i];
            QCOMPARE(s.seat, i);
            QCOMPARE(s.kind, QStringLiteral("empty"));
            QVERIFY(s.is_empty());
            QCOMPARE(s.display_name, i == 3 ? QStringLiteral("5") : QStringLiteral("玩家"));
            QCOMPARE(s.character_id, defaults[i]);
            QVERIFY(!s.ready && s.connected);
        }
    }

    void settings_user_friend_invite() {
        const RoomSettings st = RoomSettings::from_json(
            obj(R"({"gameType":"douniu","turnTimerPreset":"blitz","totalRounds":8.7,"maxSeats":6})"));
        QCOMPARE(st.game_type, QStringLiteral("douniu"));
        QCOMPARE(st.turn_timer_preset, QStringLiteral("blitz"));
        // A fractional count is cut, not rounded: 8.7 gives 8.
        QCOMPARE(st.total_rounds, 8);
        // maxSeats is read through the raw object that the record keeps beside its typed fields.
        QCOMPARE(st.json.value("maxSeats").toInt(), 6);

        QVERIFY(UserRecord::from_json({}).is_guest);
        const UserRecord u = UserRecord::from_json(obj(R"({"id":42,"isGuest":false,"username":"alice"})"));
        QCOMPARE(u.id, QStringLiteral("42"));
        QVERIFY(!u.is_guest);

        const FriendRecord f0 = FriendRecord::from_json({});
        QCOMPARE(f0.display_name, QStringLiteral("雀友"));
        QCOMPARE(f0.status, QStringLiteral("offline"));
        for (const char* s : {"online", "in_room", "in_game"})
            QCOMPARE(FriendRecord::from_json(QJsonObject{{"status", s}}).status, QString::fromLatin1(s));
        // A status outside the three above falls back to "offline" instead of being passed
        // through.
        QCOMPARE(FriendRecord::from_json(QJsonObject{{"status", "away"}}).status, QStringLiteral("offline"));

        // Settings of the wrong type are treated like missing ones, so the game type is the
        // default.
        const InviteRecord i0 = InviteRecord::from_json(QJsonObject{{"roomCode", "1"}, {"settings", "bad"}});
        QCOMPARE(i0.from_display_name, QStringLiteral("好友"));
        QCOMPARE(i0.game_type, QStringLiteral("fuzhou_mahjong"));
        const InviteRecord i1 = InviteRecord::from_json(
            QJsonObject{{"fromShortId", "#88"}, {"settings", QJsonObject{{"gameType", "shisanshui"}}}});
        QCOMPARE(i1.from_short_id, QStringLiteral("88"));
        QCOMPARE(i1.game_type, QStringLiteral("shisanshui"));

        QVERIFY(RoomRecord::from_json({}).is_empty());
        QCOMPARE(RoomRecord::from_json(obj(R"({"code":"1","status":"playing"})")).status, QStringLiteral("playing"));
    }
};

QTEST_GUILESS_MAIN(TestGameStateRecords)
#include "test_game_state_records.moc"
