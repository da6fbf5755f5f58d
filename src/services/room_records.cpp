/*
 * Turns loosely typed JSON objects into plain structs. The helpers at the top check a value's JSON
 * type and substitute a fallback, and the from_json functions apply them key by key; none reports
 * an error, so an empty object simply gives a record of defaults. A room reading nests those of
 * its settings and seats, passing each seat its index in the list.
 */
#include "room_records.h"

#include "app_config.h"
#include "game_state.h"

#include <QJsonArray>

namespace {

// Text of a key, `fallback` when missing or not text/number.
QString text_of(const QJsonObject& o, const QString& key, const QString& fallback = {}) {
    // A missing key reads as undefined, so it takes the fallback just as null, a bool, an array or
    // an object does.
    const QJsonValue v = o.value(key);
    if (!v.isString() && !v.isDouble())
        return fallback;
    return GameState::json_text(v);
}

// Like text_of, but an empty text also takes the fallback.
QString nonempty_text_of(const QJsonObject& o, const QString& key, const QString& fallback) {
    const QString t = text_of(o, key);
    return t.isEmpty() ? fallback : t;
}

// Only a JSON bool counts: 1 or "true" gives the fallback.
bool flag_of(const QJsonObject& o, const QString& key, bool fallback) {
    const QJsonValue v = o.value(key);
    return v.isBool() ? v.toBool() : fallback;
}

QString short_id_of(const QJsonObject& o, const QString& key) {
    return AppConfig::normalize_short_id(text_of(o, key));
}

}  // namespace

UserRecord UserRecord::from_json(const QJsonObject& json) {
    UserRecord u;
    u.id = text_of(json, QStringLiteral("id"));
    u.short_id = short_id_of(json, QStringLiteral("shortId"));
    u.display_name = text_of(json, QStringLiteral("displayName"));
    u.is_guest = flag_of(json, QStringLiteral("isGuest"), true);
    u.username = text_of(json, QStringLiteral("username"));
    return u;
}

RoomSeat RoomSeat::from_json(const QJsonObject& json, int position) {
    RoomSeat s;
    s.seat = int(GameState::json_int(json.value(QStringLiteral("seat")), position));
    const QString kind = text_of(json, QStringLiteral("kind"));
    // An unknown kind becomes "empty", but the other fields are still read, so an empty seat also
    // carries the placeholder name; check is_empty() before showing it.
    s.kind = (kind == QLatin1String("human") || kind == QLatin1String("ai")) ? kind : QStringLiteral("empty");
    s.user_id = text_of(json, QStringLiteral("userId"));
    s.display_name = nonempty_text_of(json, QStringLiteral("displayName"), QStringLiteral("玩家"));
    s.short_id = short_id_of(json, QStringLiteral("shortId"));
    const auto& defaults = AppConfig::DEFAULT_SEAT_CHARACTERS;
    // In C++ the remainder of a negative number is negative or zero, hence the second step: with
    // four defaults, seat -1 gives -1, then 3, and seat 5 gives 1. The size is cast to int because
    // unsigned arithmetic would distort a negative seat. The list must not be empty, since its
    // size is the divisor.
    const int idx = ((s.seat % int(defaults.size())) + int(defaults.size())) % int(defaults.size());
    s.character_id = nonempty_text_of(json, QStringLiteral("characterId"), defaults[size_t(idx)]);
    s.ready = flag_of(json, QStringLiteral("ready"), false);
    s.connected = flag_of(json, QStringLiteral("connected"), true);
    return s;
}

RoomSettings RoomSettings::from_json(const QJsonObject& json) {
    RoomSettings st;
    st.json = json;
    st.game_type = nonempty_text_of(json, QStringLiteral("gameType"), QStringLiteral("fuzhou_mahjong"));
    st.turn_timer_preset = nonempty_text_of(json, QStringLiteral("turnTimerPreset"), QStringLiteral("standard"));
    st.total_rounds = int(GameState::json_int(json.value(QStringLiteral("totalRounds")), 4));
    return st;
}

RoomRecord RoomRecord::from_json(const QJsonObject& json) {
    RoomRecord r;
    r.code = text_of(json, QStringLiteral("code"));
    r.status = nonempty_text_of(json, QStringLiteral("status"), QStringLiteral("waiting"));
    // A missing or wrongly typed value converts to an empty object, which leaves every setting at
    // its default; likewise the seats below become an empty list and table_size() is 0.
    r.settings = RoomSettings::from_json(json.value(QStringLiteral("settings")).toObject());
    const QJsonArray seats = json.value(QStringLiteral("seats")).toArray();
    // An entry that is not an object still adds a default seat, so later seats keep their index
    // and the length stays the table size.
    for (qsizetype i = 0; i < seats.size(); ++i)
        r.seats.append(RoomSeat::from_json(seats.at(i).toObject(), int(i)));
    r.host_user_id = text_of(json, QStringLiteral("hostUserId"));
    const QJsonValue mine = json.value(QStringLiteral("mySeat"));
    // Without a number my_seat stays unset, which keeps "no seat given" distinct from seat 0.
    if (mine.isDouble())
        r.my_seat = int(GameState::json_int(mine));
    return r;
}

FriendRecord FriendRecord::from_json(const QJsonObject& json) {
    FriendRecord f;
    f.user_id = text_of(json, QStringLiteral("userId"));
    f.display_name = nonempty_text_of(json, QStringLiteral("displayName"), QStringLiteral("雀友"));
    f.short_id = short_id_of(json, QStringLiteral("shortId"));
    const QString status = text_of(json, QStringLiteral("status"));
    // The match is exact and case-sensitive: "Online" or an unknown status reads as "offline".
    f.status = (status == QLatin1String("online") || status == QLatin1String("in_room") ||
                status == QLatin1String("in_game"))
                   ? status
                   : QStringLiteral("offline");
    f.room_code = text_of(json, QStringLiteral("roomCode"));
    return f;
}

InviteRecord InviteRecord::from_json(const QJsonObject& json) {
    InviteRecord inv;
    inv.room_code = text_of(json, QStringLiteral("roomCode"));
    inv.from_display_name = nonempty_text_of(json, QStringLiteral("fromDisplayName"), QStringLiteral("好友"));
    inv.from_short_id = short_id_of(json, QStringLiteral("fromShortId"));
    inv.settings = json.value(QStringLiteral("settings")).toObject();
    // Reads the settings stored just above, so the order matters: done earlier, it would find an
    // empty object and always give the default game.
    inv.game_type = nonempty_text_of(inv.settings, QStringLiteral("gameType"), QStringLiteral("fuzhou_mahjong"));
    return inv;
}
