/*
 * Takes server messages and session changes, stores them in the object's public members and
 * announces them with signals. Setters and handlers write their state before emitting the signal
 * that carries it, so a directly connected slot already reads the new values. Ids go through
 * json_text and numbers through json_int, which lets a missing or mistyped key fall back to a
 * default. Messages carrying the server's time refresh one clock offset, and
 * compute_seat_countdown adds that offset to local time to measure what is left until a seat's
 * deadline.
 */
#include "game_state.h"

#include "app_config.h"
#include "wire_codec.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Turns null by itself when the object it points to is destroyed, so the destructor has nothing to
// reset and instance() cannot return a dangling pointer.
QPointer<GameState> g_instance;

const QString kFuzhou = QStringLiteral("fuzhou_mahjong");

// The record under `key`, empty when it is not an object.
QJsonObject object_at(const QJsonObject& record, const QString& key) {
    const QJsonValue v = record.value(key);
    return v.isObject() ? v.toObject() : QJsonObject();
}

// A copy of the record with its `key` normalised as a short id (only when it
// is text; other values are left as sent).
QJsonObject with_short_id(QJsonObject record, const QString& key = QStringLiteral("shortId")) {
    const QJsonValue v = record.value(key);
    // A missing key reads as undefined, not as a string, so no empty short id is added to a record
    // that had none.
    if (v.isString())
        record.insert(key, AppConfig::normalize_short_id(v.toString()));
    return record;
}

// Milliseconds rounded up to whole seconds (1 ms shows as 1 s); a time too
// long to count in seconds shows the largest count.
int ceil_sec(qint64 ms) {
    if (ms <= 0)
        return 0;
    // Taking 1 off before the division rounds up without overflowing near the top of the range:
    // 3000 ms gives 2999 / 1000 + 1 = 3 and 3001 ms gives 4. The limit is applied before the
    // narrowing to int.
    return int(std::min<qint64>((ms - 1) / 1000 + 1, std::numeric_limits<int>::max()));
}

// A time in whole seconds from the server as milliseconds >= 0. The seconds
// are bounded (a billion, some thirty years) so that sums of such times
// stay exact whatever a server sends.
qint64 capped_ms(qint64 sec) {
    constexpr qint64 kMaxSec = 1'000'000'000;
    return std::clamp<qint64>(sec, 0, kMaxSec) * 1000;
}

}  // namespace

GameState::GameState(AppConfig* config, QObject* parent) : QObject(parent), _config(config) {
    g_instance = this;
}

GameState::~GameState() = default;

GameState* GameState::instance() { return g_instance.data(); }

// Passing an empty function brings back the system clock, because local_now_ms tests for one on
// each call.
void GameState::set_wall_clock(std::function<qint64()> now_ms) { _now_ms = std::move(now_ms); }

qint64 GameState::local_now_ms() const {
    return _now_ms ? _now_ms() : QDateTime::currentMSecsSinceEpoch();
}

void GameState::set_route_provider(std::function<QString()> current_route) {
    _current_route = std::move(current_route);
}

AppConfig* GameState::config() const { return _config ? _config : AppConfig::instance(); }

// ------------------------------------------------------------------ helpers

QString GameState::json_text(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        // The bound lies just under 2^53, up to where a double holds every whole number, so the
        // cast is exact. An id sent as 42 becomes "42" and equals the same id sent as a string.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return QString::number(qint64(d));
        // Fractions and larger numbers are written with 17 significant digits, enough to tell any
        // two different doubles apart.
        return QString::number(d, 'g', 17);
    }
    return {};
}

qint64 GameState::json_int(const QJsonValue& value, qint64 fallback) {
    if (!value.isDouble())
        return fallback;
    const double d = value.toDouble();
    if (!std::isfinite(d))
        return fallback;
    // Beyond what a double holds exactly the value is nonsense for a time or
    // a count; clamp so the conversion stays defined.
    const double lim = 9.0e15;
    return qint64(std::trunc(std::clamp(d, -lim, lim)));
}

// ------------------------------------------------------------------ setters

void GameState::set_ws_state(const QString& state) {
    // Repeating the current state emits nothing, so listeners hear about real changes only.
    if (state == ws_state)
        return;
    ws_state = state;
    is_online_available = (state == QLatin1String("connected"));
    emit connection_state_changed(ws_state);
}

void GameState::set_auth(const QJsonObject& user, const QJsonObject& profile,
                         const QString& room_code) {
    const QJsonObject next = with_short_id(user);
    const QString before = json_text(current_user.value(QStringLiteral("id")));
    // With nobody signed in before, the old id is empty and nothing is dropped. An old id followed
    // by a record without an id does count as a switch.
    const QString after = json_text(next.value(QStringLiteral("id")));
    // Another account: the room, friends and invitation of the old one go.
    // The same account (a bind, a session check) keeps them.
    const bool switched = !before.isEmpty() && before != after;
    current_user = next;
    if (switched) {
        active_room_code.clear();
        current_room = {};
        friends = {};
        pending_invite = {};
        current_profile = {};
    }
    // Runs after the old account's data is dropped, so a profile or room code passed in survives
    // the switch. An empty argument means "not supplied" and leaves the stored value alone.
    // profile_changed therefore comes before auth_changed.
    if (!profile.isEmpty())
        set_profile(profile);
    if (!room_code.isEmpty())
        active_room_code = room_code;
    emit auth_changed(current_user);
    if (switched) {
        emit room_changed(current_room);
        emit friends_changed(friends);
    }
}

void GameState::clear_auth() {
    // Everything is emptied before the first signal, so a slot on auth_changed cannot find the old
    // account's room or friends.
    current_user = {};
    current_profile = {};
    active_room_code.clear();
    current_room = {};
    friends = {};
    pending_invite = {};
    emit auth_changed(current_user);
    emit room_changed(current_room);
    emit friends_changed(friends);
}

void GameState::set_profile(const QJsonObject& profile) {
    current_profile = profile;
    const QJsonValue coins = profile.value(QStringLiteral("copperCoins"));
    // Without a numeric coin count the mirrored local count keeps its last value instead of
    // dropping to 0.
    if (coins.isDouble()) {
        if (AppConfig* cfg = config())
            cfg->local_copper_coins = json_int(coins);
    }
    emit profile_changed(current_profile);
}

void GameState::set_friends(const QJsonArray& list) {
    QJsonArray rebuilt;
    for (const QJsonValue& v : list) {
        // Entries that are not objects are dropped, so the list holds nothing but records.
        if (v.isObject())
            rebuilt.append(with_short_id(v.toObject()));
    }
    friends = rebuilt;
    emit friends_changed(friends);
}

void GameState::update_friend_presence(const QString& user_id, const QString& status,
                                       const QString& room_code) {
    for (qsizetype i = 0; i < friends.size(); ++i) {
        // This is a copy of the entry, so the edit only takes effect through the replace below.
        // The first match ends the search, and an unknown user changes nothing and emits nothing.
        QJsonObject f = friends.at(i).toObject();
        if (json_text(f.value(QStringLiteral("userId"))) != user_id)
            continue;
        f.insert(QStringLiteral("status"), status);
        // Written even when empty, so a presence update without a room removes the friend's
        // earlier room code.
        f.insert(QStringLiteral("roomCode"), room_code);
        friends.replace(i, f);
        emit friends_changed(friends);
        return;
    }
}

void GameState::set_room(const QJsonObject& room) {
    QJsonObject stored = room;
    active_room_code = json_text(room.value(QStringLiteral("code")));
    const QJsonValue seats = room.value(QStringLiteral("seats"));
    if (seats.isArray()) {
        QJsonArray normalised;
        // A seat that is not an object stays as sent instead of being skipped, which keeps the
        // array index of the seats after it.
        for (const QJsonValue& s : seats.toArray())
            normalised.append(s.isObject() ? QJsonValue(with_short_id(s.toObject())) : s);
        stored.insert(QStringLiteral("seats"), normalised);
    }
    current_room = stored;
    emit room_changed(current_room);
}

void GameState::clear_room() {
    current_room = {};
    active_room_code.clear();
    // A running vote belongs to the room and ends with it; no dissolve signal is sent for that.
    active_dissolve_vote = {};
    emit room_changed(current_room);
}

// ------------------------------------------------------------------ queries

QString GameState::get_room_game_type() const {
    const QString type =
        json_text(object_at(current_room, QStringLiteral("settings")).value(QStringLiteral("gameType")));
    return type.isEmpty() ? kFuzhou : type;
}

bool GameState::is_host() const {
    if (current_room.isEmpty() || current_user.isEmpty())
        return false;
    const QString host = json_text(current_room.value(QStringLiteral("hostUserId")));
    const QString me = json_text(current_user.value(QStringLiteral("id")));
    // Two missing ids both read as empty text and would compare equal, hence the extra test.
    return !me.isEmpty() && host == me;
}

int GameState::get_my_seat() const {
    const auto room_seat = [this]() -> std::optional<int> {
        const QJsonValue v = current_room.value(QStringLiteral("mySeat"));
        if (v.isDouble())
            return int(json_int(v));
        return std::nullopt;
    };
    if (play_mode == QLatin1String("online")) {
        // The JSON shows whether the message really carried a numeric seat; the decoded record is
        // used only then, otherwise the room's mySeat decides, and finally 0.
        if (current_view && current_view_json.value(QStringLiteral("viewerSeat")).isDouble())
            return current_view->viewer_seat;
        return room_seat().value_or(0);
    }
    if (_current_route && _current_route() == QLatin1String("mahjong_table"))
        return 0;
    return room_seat().value_or(0);
}

bool GameState::is_live_coach_allowed() const {
    return live_coach_allowed(play_mode, solo_format, solo_room_tier);
}

bool GameState::live_coach_allowed(const QString& mode, const QString& format, const QString& tier) {
    // The mode is tested first, so online refuses even FREE_STREAK. Offline, FREE_STREAK is
    // allowed in any tier, and other formats only in bronze and silver.
    if (mode == QLatin1String("online"))
        return false;
    if (format == QLatin1String("FREE_STREAK"))
        return true;
    return tier == QLatin1String("bronze") || tier == QLatin1String("silver");
}

std::optional<SeatCountdown> GameState::compute_seat_countdown(int seat) const {
    return compute_seat_countdown(current_turn_timer, seat, local_now_ms(), server_clock_offset_ms);
}

std::optional<SeatCountdown> GameState::compute_seat_countdown(const QJsonObject& timer, int seat,
                                                               qint64 local_now_ms, qint64 offset_ms) {
    // Compares with a real JSON true, so 1 or "true" leaves the timer off.
    if (timer.isEmpty() || timer.value(QStringLiteral("enabled")) != QJsonValue(true))
        return std::nullopt;

    QJsonObject entry;
    bool found = false;
    // A const array: iterating a temporary one would detach (copy) it, and
    // this runs every frame.
    const QJsonArray seats = timer.value(QStringLiteral("seats")).toArray();
    for (const QJsonValue& v : seats) {
        if (!v.isObject())
            continue;
        const QJsonObject s = v.toObject();
        // The fallback of -1 keeps an entry without a numeric seat from passing as seat 0.
        if (json_int(s.value(QStringLiteral("seat")), -1) == seat) {
            entry = s;
            found = true;
            break;
        }
    }
    if (!found)
        return std::nullopt;

    const bool active = entry.value(QStringLiteral("active")).toBool(false);
    const qint64 base_cap = capped_ms(json_int(entry.value(QStringLiteral("baseSec"))));
    const qint64 reserve_cap = capped_ms(json_int(entry.value(QStringLiteral("reserveSec"))));

    // A seat that is not running, or has no deadline, shows its full allowances.
    qint64 base_left = base_cap;
    qint64 reserve_left = reserve_cap;
    qint64 total_left = base_cap + reserve_cap;

    const QJsonValue deadline = entry.value(QStringLiteral("deadlineMs"));
    if (active && deadline.isDouble()) {
        const qint64 server_now = local_now_ms + offset_ms;
        // The deadline covers base and reserve together, and base is spent first. With base 10 s
        // and reserve 20 s, 25 s left gives base 5 s and reserve 20 s; 12 s left gives base 0 and
        // reserve 12 s. The cap on base_left matters when the deadline lies further off than both
        // allowances.
        total_left = std::max<qint64>(0, json_int(deadline) - server_now);
        if (total_left > reserve_cap) {
            base_left = std::min(base_cap, total_left - reserve_cap);
            reserve_left = reserve_cap;
        } else {
            base_left = 0;
            reserve_left = total_left;
        }
    }

    SeatCountdown out;
    out.seat = seat;
    out.active = active;
    out.auto_play = entry.value(QStringLiteral("autoPlay")).toBool(false);
    // Without any reserve the seat stays on its base time at 0 instead of switching over.
    out.in_reserve = active && base_left <= 0 && reserve_cap > 0;
    out.base_sec = ceil_sec(base_left);
    out.reserve_sec = ceil_sec(reserve_left);
    out.total_sec = ceil_sec(total_left);
    out.display_sec = out.in_reserve ? out.reserve_sec : out.base_sec;
    if (!active) {
        out.progress = 1.0;
    } else if (out.in_reserve) {
        // At least 1, so the division is defined for a zero or negative size. json_int stops at
        // 9.0e15, so the product still fits in 64 bits. With 12 s of a 20 s reserve left, progress
        // is 0.6.
        const qint64 full =
            std::max<qint64>(1, json_int(timer.value(QStringLiteral("reserveMaxSec")), 20) * 1000);
        out.progress = std::clamp(double(reserve_left) / double(full), 0.0, 1.0);
    } else {
        const qint64 full =
            std::max<qint64>(1, json_int(timer.value(QStringLiteral("baseMaxSec")), 10) * 1000);
        out.progress = std::clamp(double(base_left) / double(full), 0.0, 1.0);
    }
    out.urgent = active && total_left <= 3000;
    return out;
}

// ------------------------------------------------------------------ handlers

void GameState::apply_timer_clock(const QJsonObject& timer) {
    // A missing time reads as 0, which apply_server_clock ignores, so the earlier offset stays in
    // force.
    apply_server_clock(json_int(timer.value(QStringLiteral("serverNowMs"))));
}

void GameState::on_game_state(const QJsonObject& payload) {
    play_mode = QStringLiteral("online");
    GameStateMessage msg = WireCodec::decode_game_state_payload(payload);
    current_view = std::move(msg.view);
    // Kept only beside a decoded view, so the two members are filled and emptied together.
    current_view_json = current_view ? object_at(payload, QStringLiteral("view")) : QJsonObject();
    // A message without a timer leaves the previous one in force, and the signal below then
    // carries that one.
    if (!msg.turn_timer.isEmpty()) {
        current_turn_timer = msg.turn_timer;
        apply_timer_clock(msg.turn_timer);
    }
    emit game_state_updated(current_view, msg.events, current_turn_timer);
}

void GameState::on_timer_sync(const QJsonObject& timer) {
    // Unlike on_game_state, this replaces the timer even with an empty one.
    current_turn_timer = timer;
    apply_timer_clock(timer);
    emit timer_synced(current_turn_timer);
}

void GameState::on_round_settled(const QJsonObject& payload) {
    last_round_settled = payload;
    const QJsonValue profile = payload.value(QStringLiteral("profile"));
    // The profile is stored first, so slots on round_settled already see the new coin count.
    if (profile.isObject())
        set_profile(profile.toObject());
    emit round_settled(last_round_settled);
}

void GameState::on_poker_state(const QJsonObject& payload) {
    latest_poker_state = payload;
    emit poker_state_updated(latest_poker_state);
}

void GameState::on_friend_invite(const QJsonObject& payload) {
    pending_invite = with_short_id(payload, QStringLiteral("fromShortId"));
    emit friend_invite_received(pending_invite);
}

void GameState::on_emote(const QJsonObject& payload) { emit emote_received(payload); }

void GameState::on_chat(const QJsonObject& payload) { emit chat_received(payload); }

void GameState::on_dissolve_vote(const QJsonObject& payload) {
    active_dissolve_vote = payload;
    apply_timer_clock(payload);
    emit dissolve_vote_updated(active_dissolve_vote);
}

void GameState::on_dissolve_result(const QJsonObject& payload) {
    // Only the vote ends here; the room stays until clear_room or set_room changes it.
    active_dissolve_vote = {};
    emit dissolve_resolved(payload);
}

void GameState::on_kicked(const QJsonObject& payload) {
    // room_changed goes out before kicked_from_room, so the room is already empty when the kick is
    // announced.
    clear_room();
    emit kicked_from_room(payload);
}

// ------------------------------------------------------------------ other

void GameState::apply_server_clock(qint64 server_ms) {
    if (server_ms <= 0)
        return;
    // With the server at 1005000 and the local clock at 1000000 the offset is 5000; adding it to a
    // local time gives server time.
    server_clock_offset_ms = server_ms - local_now_ms();
}

void GameState::push_toast(const QString& message, const QString& level) {
    emit toast_requested(message, level);
}
