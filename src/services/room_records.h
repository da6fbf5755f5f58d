#pragma once
// Typed readings of the server records GameState holds (users, rooms and
// their seats, friends, invitations). GameState keeps each record as the
// server sent it; screens read it through these, which apply the defaults of
// missing keys and ignore values of the wrong JSON type, so a sparse or odd
// record never shows as garbage. Short ids come without a leading "#".
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

struct UserRecord {
    QString id;
    QString short_id;
    QString display_name;
    bool is_guest = true;  // a missing key counts as a guest
    QString username;

    static UserRecord from_json(const QJsonObject& json);
};

struct RoomSeat {
    int seat = 0;
    QString kind = QStringLiteral("empty");  // "empty", "human" or "ai"
    QString user_id;
    QString display_name = QStringLiteral("玩家");
    QString short_id;
    QString character_id;  // the seat's default character when missing
    bool ready = false;
    bool connected = true;

    bool is_empty() const { return kind != QLatin1String("human") && kind != QLatin1String("ai"); }
    // `position` is the seat's index in the room's list, the seat number
    // used when the record carries none.
    static RoomSeat from_json(const QJsonObject& json, int position);
};

struct RoomSettings {
    QString game_type = QStringLiteral("fuzhou_mahjong");
    QString turn_timer_preset = QStringLiteral("standard");
    int total_rounds = 4;
    QJsonObject json;  // every key as sent

    static RoomSettings from_json(const QJsonObject& json);
};

struct RoomRecord {
    QString code;
    QString status = QStringLiteral("waiting");  // "waiting" or "playing"
    RoomSettings settings;
    QList<RoomSeat> seats;  // entry n is seat n; the list's length is the table size
    QString host_user_id;
    std::optional<int> my_seat;

    bool is_empty() const { return code.isEmpty(); }
    int table_size() const { return int(seats.size()); }
    static RoomRecord from_json(const QJsonObject& json);
};

struct FriendRecord {
    QString user_id;
    QString display_name = QStringLiteral("雀友");
    QString short_id;
    QString status = QStringLiteral("offline");  // "online", "in_room", "in_game" or "offline"
    QString room_code;

    static FriendRecord from_json(const QJsonObject& json);
};

struct InviteRecord {
    QString room_code;
    QString from_display_name = QStringLiteral("好友");
    QString from_short_id;
    QJsonObject settings;
    QString game_type = QStringLiteral("fuzhou_mahjong");  // from settings.gameType

    static InviteRecord from_json(const QJsonObject& json);
};
