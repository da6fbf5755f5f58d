/*
 * Keeps the rooms in memory and applies the rules for creating, joining, changing and leaving
 * them. _rooms holds each room by its code, _member_room the code of the room a person sits in; a
 * person has one room at most, so both tables must change together. Host operations first pass
 * through host_room, which finds the room and checks host and status, and then edit the stored
 * room in place. Results come back as RoomResult, which names the room to save and broadcast.
 * start_match and resume_match set a room to "playing", finish_match sets it back to "waiting",
 * and snapshot and restore carry a room through JSON.
 */
#include "room_registry.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

namespace {
// What a game allows: default_seats applies when a request names no number, choices lists the
// numbers accepted, and card_game decides whether pokerConfig may be set.
struct GameSeats {
    const char *id;
    int default_seats;
    QList<int> choices;
    bool card_game;
};

const QList<GameSeats> &game_catalogue()
{
    static const QList<GameSeats> games = {
        {"fuzhou_mahjong", 4, {4}, false},
        {"shisanshui", 4, {2, 3, 4, 5, 6}, true},
        {"douniu", 4, {2, 3, 4, 5, 6}, true},
        {"paodekuai", 3, {2, 3}, true},
        {"doudizhu", 3, {3}, true},
    };
    return games;
}

// The pointer leads into the static catalogue, so it stays valid and callers may keep it; nullptr
// means an unknown game.
const GameSeats *find_game(const QString &id)
{
    for (const GameSeats &g : game_catalogue()) {
        if (id == QLatin1String(g.id))
            return &g;
    }
    return nullptr;
}

bool one_of(const QJsonValue &v, std::initializer_list<const char *> allowed)
{
    if (!v.isString())
        return false;
    for (const char *a : allowed) {
        if (v.toString() == QLatin1String(a))
            return true;
    }
    return false;
}

// A card room's rules: a flat record of a few named flags, numbers and short
// texts. It is repeated in every room state and invitation, so nothing more
// is kept.
bool valid_poker_config(const QJsonValue &value)
{
    if (!value.isObject())
        return false;
    const QJsonObject config = value.toObject();
    if (config.size() > 16)
        return false;
    for (auto it = config.begin(); it != config.end(); ++it) {
        if (it.key().isEmpty() || it.key().size() > 32)
            return false;
        const QJsonValue v = it.value();
        // Text is judged by its length alone; of the other kinds a flag or a number passes. Null,
        // arrays and nested objects are refused, which keeps the record flat.
        if (v.isString() ? v.toString().size() > 32 : !(v.isBool() || v.isDouble()))
            return false;
    }
    return true;
}

// Checks one changeable setting; answers false for a value the server refuses.
bool apply_setting(QJsonObject &settings, const QString &key, const QJsonValue &value, bool card_game)
{
    if (key == QLatin1String("turnTimerPreset")) {
        if (!one_of(value, {"standard", "blitz", "casual", "unlimited"}))
            return false;
    } else if (key == QLatin1String("totalRounds")) {
        // toInt(-1) gives -1 for a fraction as well, so 8.5 is refused like 5, while 8 passes.
        const int n = value.toInt(-1);
        if (!value.isDouble() || (n != 4 && n != 8 && n != 16))
            return false;
    } else if (key == QLatin1String("baseScore")) {
        // The range includes both ends: 1 and 100 pass, 0, 101 and 2.5 do not.
        const int n = value.toInt(-1);
        if (!value.isDouble() || n < 1 || n > 100)
            return false;
    } else if (key == QLatin1String("aiDifficulty")) {
        if (!one_of(value, {"novice", "standard", "master"}))
            return false;
    } else if (key == QLatin1String("discardPayerMode")) {
        if (!one_of(value, {"shooter_pays_all", "shooter_pays_single"}))
            return false;
    } else if (key == QLatin1String("allowRonWithGoldInHand")) {
        if (!value.isBool())
            return false;
    } else if (key == QLatin1String("pokerConfig")) {
        // In a room that is not a card game this key is an error, unlike an unknown key, which is
        // passed over.
        if (!card_game || !valid_poker_config(value))
            return false;
    } else {
        // gameType and maxSeats end up here too. That lets a whole request be run through this
        // function, and it means update_settings cannot change the game or the number of seats.
        return true; // not a setting of ours: ignored
    }
    // Written as soon as its own check passes, so after a later refusal the object holds part of a
    // request. Callers therefore work on an object they can throw away.
    settings.insert(key, value);
    return true;
}

QString clean_short_text(const QJsonValue &v)
{
    // Text that does not match becomes empty, which stands for "not set"; room_record then leaves
    // the field out.
    static const QRegularExpression re(QStringLiteral("^[a-z0-9_]{1,40}$"));
    const QString s = v.toString();
    return re.match(s).hasMatch() ? s : QString();
}

const QString kNotInRoom = QStringLiteral("你当前不在房间中");

RoomResult bad_seat() { return RoomResult::fail(QStringLiteral("BAD_SEAT"), QStringLiteral("座位号无效")); }

// A computer player on a seat; its name follows the seat number.
RoomSeatState computer_seat(int seat, const QString &personality = {})
{
    RoomSeatState s;
    s.kind = QStringLiteral("ai");
    // Seats count from 0 and names from 1, so seat 2 is called 电脑3.
    s.display_name = QStringLiteral("电脑%1").arg(seat + 1);
    s.personality = personality;
    s.ready = true;
    return s;
}
} // namespace

RoomResult RoomResult::fail(const QString &code, const QString &message)
{
    RoomResult r;
    r.code = code;
    r.message = message;
    return r;
}

int RoomState::seat_of(const QString &user_id) const
{
    for (int i = 0; i < seats.size(); ++i) {
        // The kind is tested as well, so an empty id does not match an empty or computer seat,
        // whose user_id is empty too.
        if (seats[i].kind == QLatin1String("human") && seats[i].user_id == user_id)
            return i;
    }
    return -1;
}

int RoomState::human_count() const
{
    int n = 0;
    for (const RoomSeatState &s : seats)
        n += s.kind == QLatin1String("human") ? 1 : 0;
    return n;
}

bool RoomRegistry::valid_character(const QString &id)
{
    return id == QLatin1String("linqing") || id == QLatin1String("shenwan")
        || id == QLatin1String("chenbo") || id == QLatin1String("luming");
}

// error is written on failure and max_seats on success; neither is reset here, so callers pass in
// an empty error and test it afterwards.
QJsonObject RoomRegistry::settings_from_params(const QJsonObject &params, int *max_seats, QString *error)
{
    QString game_type = params.value(QStringLiteral("gameType")).toString();
    if (game_type.isEmpty())
        game_type = QStringLiteral("fuzhou_mahjong");
    const GameSeats *game = find_game(game_type);
    if (!game) {
        *error = QStringLiteral("BAD_GAME_TYPE");
        return {};
    }
    int seats = game->default_seats;
    if (params.contains(QStringLiteral("maxSeats"))) {
        // A value that is not a whole number becomes -1, which no game lists. For doudizhu a
        // missing maxSeats gives 3, while 4 ends in BAD_SEATS.
        seats = params.value(QStringLiteral("maxSeats")).toInt(-1);
        if (!game->choices.contains(seats)) {
            *error = QStringLiteral("BAD_SEATS");
            return {};
        }
    }
    QJsonObject settings;
    settings.insert(QStringLiteral("gameType"), game_type);
    settings.insert(QStringLiteral("maxSeats"), seats);
    // The defaults go in first and the loop below overwrites them, so these keys are present even
    // when the request names none. pokerConfig has no default and is absent until it is set.
    settings.insert(QStringLiteral("totalRounds"), 4);
    settings.insert(QStringLiteral("baseScore"), 1);
    settings.insert(QStringLiteral("aiDifficulty"), QStringLiteral("standard"));
    settings.insert(QStringLiteral("discardPayerMode"), QStringLiteral("shooter_pays_all"));
    settings.insert(QStringLiteral("allowRonWithGoldInHand"), true);
    settings.insert(QStringLiteral("turnTimerPreset"), QStringLiteral("standard"));
    for (auto it = params.begin(); it != params.end(); ++it) {
        if (!apply_setting(settings, it.key(), it.value(), game->card_game)) {
            *error = QStringLiteral("BAD_SETTINGS");
            return {};
        }
    }
    *max_seats = seats;
    return settings;
}

QString RoomRegistry::unused_code() const
{
    // Gives up after MAX_CODE_ATTEMPTS draws that hit codes in use, so an empty result can come
    // before every code is taken. Callers must test for it.
    for (int attempt = 0; attempt < MAX_CODE_ATTEMPTS; ++attempt) {
        const quint32 draw = _code_source ? _code_source() : QRandomGenerator::system()->bounded(900000u);
        // Brings any draw into 100000 to 999999, six digits without a leading zero, as restore
        // expects: a draw of 900005 gives remainder 5 and code 100005.
        const QString code = QString::number(100000 + draw % 900000);
        if (!_rooms.contains(code))
            return code;
    }
    return {};
}

void RoomRegistry::seat_member(RoomState &room, int seat, const RoomMember &member)
{
    // The caller has made sure that the seat exists and is free; whatever it holds is overwritten.
    RoomSeatState &s = room.seats[seat];
    // A full reset, so that nothing of the former occupant stays on the seat.
    s = RoomSeatState();
    s.kind = QStringLiteral("human");
    // Assigns the RoomMember part of the seat and leaves the seat's own fields alone. The lines
    // below then replace the raw character, frame and title ids with checked ones.
    static_cast<RoomMember &>(s) = member;
    s.character_id = valid_character(member.character_id) ? member.character_id : QString();
    s.frame_id = clean_short_text(member.frame_id);
    s.title_id = clean_short_text(member.title_id);
    s.connected = true;
    // Completes the pair: the seat names the person, and this entry leads from the person to the
    // room. Without it mutable_room_of would not find them.
    _member_room.insert(member.user_id, room.code);
}

RoomResult RoomRegistry::create_room(const RoomMember &member, const QJsonObject &params)
{
    int max_seats = 0;
    QString error;
    const QJsonObject settings = settings_from_params(params, &max_seats, &error);
    // Settings and code are settled before the old room is left, so a refused request leaves the
    // person where they were.
    if (!error.isEmpty()) {
        return RoomResult::fail(error, error == QLatin1String("BAD_GAME_TYPE")
                                    ? QStringLiteral("不支持的玩法")
                                    : error == QLatin1String("BAD_SEATS") ? QStringLiteral("座位数不合法")
                                                                          : QStringLiteral("房间设置无效"));
    }
    // A code first, so a full code space changes nothing.
    const QString code = unused_code();
    if (code.isEmpty())
        return RoomResult::fail(QStringLiteral("NO_ROOM_CODE"), QStringLiteral("房间数量已满，请稍后再试"));
    RoomResult out;
    if (_member_room.contains(member.user_id)) {
        // The result of leave() names the old room as room_code; it is passed on as left_room_code
        // so that the caller can update that room too.
        const RoomResult left = leave(member.user_id);
        out.left_room_code = left.room_code;
        out.left_seat = left.left_seat;
    }
    RoomState room;
    room.code = code;
    room.settings = settings;
    // The number of seats is fixed here; later range checks go by seats.size().
    for (int i = 0; i < max_seats; ++i)
        room.seats.append(RoomSeatState());
    room.host_user_id = member.user_id;
    _rooms.insert(room.code, room);
    // The stored room is looked up again because insert() took a copy; seating the host in the
    // local variable would not reach _rooms. The creator takes seat 0.
    seat_member(_rooms[room.code], 0, member);
    out.room_code = room.code;
    return out;
}

RoomResult RoomRegistry::join(const RoomMember &member, const QString &code)
{
    auto it = _rooms.find(code.trimmed());
    if (it == _rooms.end())
        return RoomResult::fail(QStringLiteral("ROOM_NOT_FOUND"), QStringLiteral("房间不存在或已解散"));
    RoomState &room = it.value();
    RoomResult out;
    out.room_code = room.code;
    const int existing = room.seat_of(member.user_id);
    // Comes before the status check, so a person who still has a seat can return during a match.
    // The seat data stays as it was; the member passed in is not copied again.
    if (existing >= 0) {
        room.seats[existing].connected = true;
        return out;
    }
    if (room.status != QLatin1String("waiting"))
        return RoomResult::fail(QStringLiteral("ROOM_PLAYING"), QStringLiteral("对局进行中，暂时无法加入"));
    int free_seat = -1;
    // Takes the lowest empty seat; computer seats do not count as free.
    for (int i = 0; i < room.seats.size() && free_seat < 0; ++i) {
        if (room.seats[i].kind == QLatin1String("empty"))
            free_seat = i;
    }
    if (free_seat < 0)
        return RoomResult::fail(QStringLiteral("ROOM_FULL"), QStringLiteral("房间已满"));
    // All refusals lie above this point, so a failed join does not cost the person their old seat.
    if (_member_room.contains(member.user_id)) {
        // leave() may remove the old room from _rooms, after which a reference into the container
        // need not hold. The code is copied first and the room looked up anew.
        const QString room_code = room.code;
        const RoomResult left = leave(member.user_id);
        out.left_room_code = left.room_code;
        out.left_seat = left.left_seat;
        // leave() may not touch this room (the member sat elsewhere).
        seat_member(_rooms[room_code], free_seat, member);
        return out;
    }
    seat_member(room, free_seat, member);
    return out;
}

RoomResult RoomRegistry::leave(const QString &user_id)
{
    int seat = -1;
    RoomState *room = mutable_room_of(user_id, &seat);
    // Removed before the room is tested, so an entry whose room or seat no longer exists is
    // cleared as well.
    _member_room.remove(user_id);
    if (!room)
        return RoomResult::fail(QStringLiteral("NOT_IN_ROOM"), kNotInRoom);
    RoomResult out;
    out.room_code = room->code;
    out.left_seat = seat;
    // A running match needs its seat filled, so a computer player takes over; in a waiting room
    // the seat becomes empty.
    if (room->status == QLatin1String("playing")) {
        room->seats[seat] = computer_seat(seat);
    } else {
        room->seats[seat] = RoomSeatState();
    }
    if (room->human_count() == 0) {
        // The last person left: the room goes with them (computer seats only
        // fill tables for people).
        _rooms.remove(room->code);
        // The result still carries the code of the room just removed, so the caller's lookup under
        // that code can come back empty.
        return out;
    }
    // The first person in seat order becomes host. If the host leaves seat 0, with a computer on
    // seat 1 and a person on seat 2, seat 2 takes over. The count above makes sure that someone is
    // found.
    if (room->host_user_id == user_id) {
        for (const RoomSeatState &s : room->seats) {
            if (s.kind == QLatin1String("human")) {
                room->host_user_id = s.user_id;
                break;
            }
        }
    }
    return out;
}

// Answers a room only if both tables agree: the entry leads to an existing room and the person has
// a human seat in it. seat is written on success alone. The pointer leads into _rooms, so use it
// before rooms are added or removed.
RoomState *RoomRegistry::mutable_room_of(const QString &user_id, int *seat)
{
    const QString code = _member_room.value(user_id);
    auto it = _rooms.find(code);
    if (code.isEmpty() || it == _rooms.end())
        return nullptr;
    const int s = it->seat_of(user_id);
    if (s < 0)
        return nullptr;
    if (seat)
        *seat = s;
    return &it.value();
}

// Common gate of the host operations. room may be set even when the answer is a refusal such as
// NOT_HOST, so callers go by the result and not by the pointer.
RoomResult RoomRegistry::host_room(const QString &user_id, RoomState **room, int *seat)
{
    *room = mutable_room_of(user_id, seat);
    if (!*room)
        return RoomResult::fail(QStringLiteral("NOT_IN_ROOM"), kNotInRoom);
    if ((*room)->host_user_id != user_id)
        return RoomResult::fail(QStringLiteral("NOT_HOST"), QStringLiteral("只有房主可以这样操作"));
    if ((*room)->status != QLatin1String("waiting"))
        return RoomResult::fail(QStringLiteral("MATCH_IN_PROGRESS"), QStringLiteral("对局进行中，无法调整房间"));
    RoomResult ok;
    // finish_room_op saves and broadcasts by this code, so a successful result must carry it.
    ok.room_code = (*room)->code;
    return ok;
}

RoomResult RoomRegistry::add_ai(const QString &user_id, int seat, const QString &personality)
{
    RoomState *room = nullptr;
    int own = -1;
    RoomResult r = host_room(user_id, &room, &own);
    if (!r.ok())
        return r;
    // Only the upper end is an error here, since a negative seat asks for the first empty one.
    if (seat >= room->seats.size())
        return bad_seat();
    if (seat < 0) {
        for (int i = 0; i < room->seats.size() && seat < 0; ++i) {
            if (room->seats[i].kind == QLatin1String("empty"))
                seat = i;
        }
        if (seat < 0)
            return RoomResult::fail(QStringLiteral("NO_EMPTY_SEAT"), QStringLiteral("没有空座位了"));
    } else if (room->seats[seat].kind != QLatin1String("empty")) {
        return RoomResult::fail(QStringLiteral("SEAT_TAKEN"), QStringLiteral("该座位已有玩家"));
    }
    room->seats[seat] = computer_seat(seat, clean_short_text(personality));
    return r;
}

RoomResult RoomRegistry::remove_ai(const QString &user_id, int seat)
{
    RoomState *room = nullptr;
    int own = -1;
    RoomResult r = host_room_seat(user_id, seat, &room, &own);
    if (!r.ok())
        return r;
    // People are removed through kick, which also clears their entry in _member_room; this method
    // does not.
    if (room->seats[seat].kind != QLatin1String("ai"))
        return RoomResult::fail(QStringLiteral("NOT_AI"), QStringLiteral("该座位不是电脑玩家"));
    room->seats[seat] = RoomSeatState();
    return r;
}

RoomResult RoomRegistry::swap_seat(const QString &user_id, int target_seat)
{
    int own = -1;
    // Any member may move, not just the host, so this does not go through host_room.
    RoomState *room = mutable_room_of(user_id, &own);
    if (!room)
        return RoomResult::fail(QStringLiteral("NOT_IN_ROOM"), kNotInRoom);
    if (room->status != QLatin1String("waiting"))
        return RoomResult::fail(QStringLiteral("MATCH_IN_PROGRESS"), QStringLiteral("对局进行中，无法调整房间"));
    if (target_seat < 0 || target_seat >= room->seats.size())
        return bad_seat();
    RoomResult r;
    r.room_code = room->code;
    // Moving to one's own seat succeeds without a change.
    if (target_seat == own)
        return r;
    if (room->seats[target_seat].kind == QLatin1String("human"))
        return RoomResult::fail(QStringLiteral("SEAT_TAKEN"), QStringLiteral("该座位已有玩家"));
    // An empty seat is taken; a computer seat trades places with the mover.
    room->seats.swapItemsAt(own, target_seat);
    // After the swap the computer sits on the mover's old seat and is built anew, because its name
    // depends on the seat. When a person on seat 0 trades with 电脑3 on seat 2, the computer becomes
    // 电脑1 and keeps its personality. _member_room needs no update, as it stores the room and not
    // the seat.
    if (room->seats[own].kind == QLatin1String("ai"))
        room->seats[own] = computer_seat(own, room->seats[own].personality);
    return r;
}

RoomResult RoomRegistry::host_room_seat(const QString &user_id, int seat, RoomState **room, int *own)
{
    RoomResult r = host_room(user_id, room, own);
    // After success the seat lies in range, so callers may index seats with it directly.
    if (r.ok() && (seat < 0 || seat >= (*room)->seats.size()))
        return bad_seat();
    return r;
}

// On success the seat holds a person other than the host; kick and transfer_host rely on this when
// they read its user_id.
RoomResult RoomRegistry::host_and_other_person(const QString &user_id, int seat, RoomState **room)
{
    int own = -1;
    RoomResult r = host_room_seat(user_id, seat, room, &own);
    if (!r.ok())
        return r;
    if (seat == own)
        return RoomResult::fail(QStringLiteral("SELF"), QStringLiteral("不能对自己这样操作"));
    if ((*room)->seats[seat].kind != QLatin1String("human"))
        return RoomResult::fail(QStringLiteral("NOT_HUMAN"), QStringLiteral("该座位没有玩家"));
    return r;
}

RoomResult RoomRegistry::kick(const QString &user_id, int seat)
{
    RoomState *room = nullptr;
    RoomResult r = host_and_other_person(user_id, seat, &room);
    if (!r.ok())
        return r;
    // The id is read before the seat is reset, since the removal below and the caller's notice
    // both need it.
    r.kicked_user_id = room->seats[seat].user_id;
    _member_room.remove(r.kicked_user_id);
    room->seats[seat] = RoomSeatState();
    return r;
}

RoomResult RoomRegistry::transfer_host(const QString &user_id, int target_seat)
{
    RoomState *room = nullptr;
    RoomResult r = host_and_other_person(user_id, target_seat, &room);
    if (!r.ok())
        return r;
    // The host is recorded by account and not by seat, so nobody has to move, and a later
    // swap_seat does not affect it.
    room->host_user_id = room->seats[target_seat].user_id;
    return r;
}

RoomResult RoomRegistry::set_ready(const QString &user_id, bool ready)
{
    int own = -1;
    RoomState *room = mutable_room_of(user_id, &own);
    if (!room)
        return RoomResult::fail(QStringLiteral("NOT_IN_ROOM"), kNotInRoom);
    // The flag counts in start_match, which asks it of every person except the host.
    room->seats[own].ready = ready;
    RoomResult r;
    r.room_code = room->code;
    return r;
}

RoomResult RoomRegistry::update_settings(const QString &user_id, const QJsonObject &changes)
{
    RoomState *room = nullptr;
    int own = -1;
    RoomResult r = host_room(user_id, &room, &own);
    if (!r.ok())
        return r;
    // The stored gameType passed find_game when the room was made and apply_setting never writes
    // it, so the pointer is not null.
    const bool card_game = find_game(room->settings.value(QStringLiteral("gameType")).toString())->card_game;
    // Changes go into a copy, so a request applies as a whole or not at all: baseScore 5 together
    // with totalRounds 5 is refused, and the old base score stays.
    QJsonObject next = room->settings;
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (!apply_setting(next, it.key(), it.value(), card_game))
            return RoomResult::fail(QStringLiteral("BAD_SETTINGS"), QStringLiteral("房间设置无效"));
    }
    room->settings = next;
    return r;
}

RoomResult RoomRegistry::start_match(const QString &user_id)
{
    RoomState *room = nullptr;
    int own = -1;
    RoomResult r = host_room(user_id, &room, &own);
    if (!r.ok())
        return r;
    for (int i = 0; i < room->seats.size(); ++i) {
        const RoomSeatState &s = room->seats[i];
        // The host is exempt, as asking for the start is consent enough; empty and computer seats
        // do not hold the match up.
        if (i != own && s.kind == QLatin1String("human") && !s.ready)
            return RoomResult::fail(QStringLiteral("NOT_READY"), QStringLiteral("还有玩家未准备"));
    }
    // A card-game room has no match to run: the host's start is accepted
    // under the same ready rule and the room stays as it is.
    if (room->settings.value(QStringLiteral("gameType")).toString() != QLatin1String("fuzhou_mahjong"))
        return r;
    r.match_started = true;
    // Computer players take the empty seats.
    for (int i = 0; i < room->seats.size(); ++i) {
        if (room->seats[i].kind == QLatin1String("empty"))
            room->seats[i] = computer_seat(i);
    }
    // From here join refuses newcomers, host_room refuses changes, and leave hands the seat to a
    // computer.
    room->status = QStringLiteral("playing");
    return r;
}

void RoomRegistry::finish_match(const QString &code)
{
    auto it = _rooms.find(code);
    if (it == _rooms.end())
        return;
    it->status = QStringLiteral("waiting");
    // People have to declare themselves ready again for the next match. Computer players stay
    // seated and ready, including those that took over during the match.
    for (RoomSeatState &s : it->seats) {
        if (s.kind == QLatin1String("human"))
            s.ready = false;
    }
}

// A snapshot does not contain the status, so a restored room whose match goes on is set to
// "playing" here.
void RoomRegistry::resume_match(const QString &code)
{
    auto it = _rooms.find(code);
    if (it != _rooms.end())
        it->status = QStringLiteral("playing");
}

void RoomRegistry::remove_room(const QString &code)
{
    const auto it = _rooms.find(code);
    if (it == _rooms.end())
        return;
    for (const RoomSeatState &s : it->seats) {
        // An entry that leads to another room by now is left alone.
        if (s.kind == QLatin1String("human") && _member_room.value(s.user_id) == code)
            _member_room.remove(s.user_id);
    }
    _rooms.erase(it);
}

// Returns the code of the room whose seat was changed, or an empty string when there is none;
// callers use this to decide whether to broadcast.
QString RoomRegistry::set_connected(const QString &user_id, bool connected)
{
    int seat = -1;
    RoomState *room = mutable_room_of(user_id, &seat);
    if (!room)
        return {};
    room->seats[seat].connected = connected;
    return room->code;
}

const RoomState *RoomRegistry::room(const QString &code) const
{
    auto it = _rooms.constFind(code);
    return it == _rooms.constEnd() ? nullptr : &it.value();
}

const RoomState *RoomRegistry::room_of(const QString &user_id) const
{
    const QString code = _member_room.value(user_id);
    return code.isEmpty() ? nullptr : room(code);
}

// Ids come in seat order and are copies, so the list stays usable while rooms change. An unknown
// code gives an empty list.
QStringList RoomRegistry::human_user_ids(const QString &code) const
{
    QStringList out;
    if (const RoomState *r = room(code)) {
        for (const RoomSeatState &s : r->seats) {
            if (s.kind == QLatin1String("human"))
                out << s.user_id;
        }
    }
    return out;
}

// The record depends on the viewer through mySeat, so it has to be built for each recipient.
QJsonObject RoomRegistry::room_record(const RoomState &room, const QString &viewer_user_id)
{
    QJsonArray seats;
    for (int i = 0; i < room.seats.size(); ++i) {
        const RoomSeatState &s = room.seats[i];
        QJsonObject seat;
        seat.insert(QStringLiteral("seat"), i);
        seat.insert(QStringLiteral("kind"), s.kind);
        if (s.kind == QLatin1String("human")) {
            seat.insert(QStringLiteral("userId"), s.user_id);
            seat.insert(QStringLiteral("displayName"), s.display_name);
            seat.insert(QStringLiteral("shortId"), s.short_id);
            if (!s.character_id.isEmpty())
                seat.insert(QStringLiteral("characterId"), s.character_id);
            if (!s.frame_id.isEmpty())
                seat.insert(QStringLiteral("frameId"), s.frame_id);
            if (!s.title_id.isEmpty())
                seat.insert(QStringLiteral("titleId"), s.title_id);
            seat.insert(QStringLiteral("ready"), s.ready);
            seat.insert(QStringLiteral("connected"), s.connected);
        } else if (s.kind == QLatin1String("ai")) {
            seat.insert(QStringLiteral("displayName"), s.display_name);
            if (!s.personality.isEmpty())
                seat.insert(QStringLiteral("personality"), s.personality);
            // Computer players are reported as ready and connected whatever the seat holds;
            // nothing else tracks a connection for them.
            seat.insert(QStringLiteral("ready"), true);
            seat.insert(QStringLiteral("connected"), true);
        } else {
            seat.insert(QStringLiteral("ready"), false);
        }
        seats.append(seat);
    }
    QJsonObject out;
    out.insert(QStringLiteral("code"), room.code);
    out.insert(QStringLiteral("status"), room.status);
    out.insert(QStringLiteral("settings"), room.settings);
    out.insert(QStringLiteral("seats"), seats);
    out.insert(QStringLiteral("hostUserId"), room.host_user_id);
    const int mine = room.seat_of(viewer_user_id);
    if (mine >= 0)
        out.insert(QStringLiteral("mySeat"), mine);
    return out;
}

// Unlike room_record, this writes the same fields for every seat, empty ones included, and no
// viewer's seat. Status and connected are left out: restore sets people as disconnected, and
// resume_match sets the status.
QJsonObject RoomRegistry::snapshot(const RoomState &room)
{
    QJsonArray seats;
    for (const RoomSeatState &s : room.seats) {
        QJsonObject seat;
        seat.insert(QStringLiteral("kind"), s.kind);
        seat.insert(QStringLiteral("userId"), s.user_id);
        seat.insert(QStringLiteral("displayName"), s.display_name);
        seat.insert(QStringLiteral("shortId"), s.short_id);
        seat.insert(QStringLiteral("characterId"), s.character_id);
        seat.insert(QStringLiteral("frameId"), s.frame_id);
        seat.insert(QStringLiteral("titleId"), s.title_id);
        seat.insert(QStringLiteral("personality"), s.personality);
        seat.insert(QStringLiteral("ready"), s.ready);
        seats.append(seat);
    }
    QJsonObject out;
    out.insert(QStringLiteral("code"), room.code);
    out.insert(QStringLiteral("settings"), room.settings);
    out.insert(QStringLiteral("hostUserId"), room.host_user_id);
    out.insert(QStringLiteral("seats"), seats);
    return out;
}

bool RoomRegistry::restore(const QJsonObject &snap)
{
    static const QRegularExpression code_re(QStringLiteral("^[0-9]{6}$"));
    RoomState room;
    room.code = snap.value(QStringLiteral("code")).toString();
    // A code already in use is refused, so restoring does not overwrite a live room.
    if (!code_re.match(room.code).hasMatch() || _rooms.contains(room.code))
        return false;
    int max_seats = 0;
    QString error;
    // Stored settings pass the same checks as a new request: unknown keys fall away, and a value
    // that is not allowed refuses the whole room.
    room.settings = settings_from_params(snap.value(QStringLiteral("settings")).toObject(), &max_seats, &error);
    const QJsonArray seats = snap.value(QStringLiteral("seats")).toArray();
    if (!error.isEmpty() || seats.size() != max_seats)
        return false;
    QStringList members;
    for (const QJsonValue &v : seats) {
        const QJsonObject o = v.toObject();
        RoomSeatState s;
        const QString kind = o.value(QStringLiteral("kind")).toString();
        if (kind == QLatin1String("human")) {
            s.kind = kind;
            s.user_id = o.value(QStringLiteral("userId")).toString();
            s.display_name = o.value(QStringLiteral("displayName")).toString();
            s.short_id = o.value(QStringLiteral("shortId")).toString();
            const QString ch = o.value(QStringLiteral("characterId")).toString();
            s.character_id = valid_character(ch) ? ch : QString();
            s.frame_id = clean_short_text(o.value(QStringLiteral("frameId")));
            s.title_id = clean_short_text(o.value(QStringLiteral("titleId")));
            s.ready = o.value(QStringLiteral("ready")).toBool();
            // A person is marked present when their channel opens and set_connected is called.
            s.connected = false;
            // Someone listed twice, or already seated in another room, would break the rule of one
            // room per person, so the whole snapshot is refused.
            if (s.user_id.isEmpty() || members.contains(s.user_id) || _member_room.contains(s.user_id))
                return false;
            members << s.user_id;
        } else if (kind == QLatin1String("ai")) {
            s.kind = kind;
            s.display_name = o.value(QStringLiteral("displayName")).toString();
            s.personality = clean_short_text(o.value(QStringLiteral("personality")));
            s.ready = true;
        }
        // Any kind other than human or ai leaves s as it was constructed, but it is still
        // appended, so the seat numbers of the others do not shift.
        room.seats.append(s);
    }
    room.host_user_id = snap.value(QStringLiteral("hostUserId")).toString();
    // leave removes a room without people, so one is not brought back here either.
    if (members.isEmpty())
        return false;
    // A host who is not among the people is replaced by the first one in seat order; otherwise
    // nobody could pass host_room.
    if (!members.contains(room.host_user_id))
        room.host_user_id = members.first();
    // The tables are written only after all checks, so a refused snapshot leaves the registry
    // unchanged.
    for (const QString &id : members)
        _member_room.insert(id, room.code);
    _rooms.insert(room.code, room);
    return true;
}
