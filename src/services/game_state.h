#pragma once
// GameState: the session and room state hub.
//
// One of the app-wide singletons (reached through GameState::instance()): it
// holds everything the client knows about the online side - the room
// channel's connection state, the signed-in user and server profile, the
// friend list, the friend room the player sits in, the latest table view with
// its turn timer, the offset between the local and the server clock and the
// running dissolve vote - and the mode of the match being played. It does no
// networking and draws nothing: NetworkManager writes into it through the
// setters and message handlers below, screens read its members and subscribe
// to its signals.
//
// Server records are kept as the server sent them (JSON objects, any further
// keys carried along untouched) and read key by key with defaults; nothing
// here trusts a key to have the expected JSON type. Table views and events
// are decoded once, here, into the engine's records (the wire codec clamps
// seats, tile ids and lists), so the table screen gets the same records
// online as from its local engine.
//
// Main thread only; signals are delivered synchronously, in the order each
// operation documents.
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "game_types.h"

class AppConfig;

// The per-seat turn countdown that the compass, the nameplates and the call
// prompt show.
struct SeatCountdown {
    int seat = 0;
    bool active = false;
    bool auto_play = false;
    int base_sec = 0;     // base seconds left, rounded up
    int reserve_sec = 0;  // reserve seconds left, rounded up
    int total_sec = 0;    // both together, rounded up
    int display_sec = 0;  // reserve_sec while in reserve, else base_sec
    bool in_reserve = false;
    double progress = 1.0;  // 0..1: the running part's remainder over its full size
    bool urgent = false;    // running with at most 3000 ms left in all

    bool operator==(const SeatCountdown&) const = default;
};

class GameState : public QObject {
    Q_OBJECT

public:
    // ---- public state (start values as initialised)
    QString ws_state = QStringLiteral("disconnected");  // "disconnected", "connecting",
                                                         // "reconnecting", "connected"
    bool is_online_available = false;  // exactly while ws_state is "connected"
    QJsonObject current_user;          // UserRecord; empty when nobody is signed in
    QJsonObject current_profile;       // the server profile
    QString active_room_code;          // the friend room the player sits in
    QJsonObject current_room;          // RoomRecord; empty when none
    QJsonArray friends;                // FriendRecord objects
    QJsonObject pending_invite;        // the latest InviteRecord received
    QString play_mode = QStringLiteral("solo");          // "solo" or "online"
    QString solo_format = QStringLiteral("FREE_STREAK");  // a match format key
    QString solo_room_tier = QStringLiteral("bronze");    // a room tier id
    std::optional<PlayerView> current_view;  // the latest view the server sent; empty before
    QJsonObject current_view_json;           // that view as sent
    QJsonObject current_turn_timer;  // TurnTimerSnapshot in force
    QJsonObject last_round_settled;
    QJsonObject active_dissolve_vote;  // empty when no vote runs
    QJsonObject latest_poker_state;
    qint64 server_clock_offset_ms = 0;  // server clock minus local clock
    QJsonArray cached_replays;

    // `config` receives the mirrored coin count of the server profile; null
    // means AppConfig::instance() at the time of use.
    explicit GameState(AppConfig* config = nullptr, QObject* parent = nullptr);
    ~GameState() override;

    // The live instance (the most recently constructed one), or null.
    static GameState* instance();

    // ---- injection points
    // Local wall clock in ms since 1970-01-01 UTC (tests fix it).
    void set_wall_clock(std::function<qint64()> now_ms);
    qint64 local_now_ms() const;
    // Where get_my_seat learns the scene router's current route.
    void set_route_provider(std::function<QString()> current_route);

    // ---- setters (NetworkManager)
    void set_ws_state(const QString& state);
    // A user of another id than the signed-in one first drops the room,
    // friends, invitation and profile of the old account (room_changed and
    // friends_changed follow auth_changed); the same id keeps them.
    void set_auth(const QJsonObject& user, const QJsonObject& profile = {},
                  const QString& room_code = {});
    void clear_auth();
    void set_profile(const QJsonObject& profile);
    void set_friends(const QJsonArray& list);
    void update_friend_presence(const QString& user_id, const QString& status,
                                const QString& room_code = {});
    void set_room(const QJsonObject& room);
    void clear_room();

    // ---- queries
    QString get_room_game_type() const;
    bool is_host() const;
    int get_my_seat() const;
    bool is_live_coach_allowed() const;
    // The same rule for a given mode, solo format and room tier: a screen
    // that keeps its own mode asks with that instead of play_mode.
    static bool live_coach_allowed(const QString& mode, const QString& format, const QString& tier);
    // Empty when the timer is off or has no entry for the seat. The member
    // form counts current_turn_timer at the local wall clock with the
    // stored server offset; the static form counts any snapshot at a given
    // local time (ms since 1970) and offset (server minus local, ms).
    std::optional<SeatCountdown> compute_seat_countdown(int seat) const;
    static std::optional<SeatCountdown> compute_seat_countdown(const QJsonObject& timer, int seat,
                                                               qint64 local_now_ms, qint64 offset_ms);

    // ---- server message handlers (one per inbound message type)
    void on_game_state(const QJsonObject& payload);
    void on_timer_sync(const QJsonObject& timer);
    void on_round_settled(const QJsonObject& payload);
    void on_poker_state(const QJsonObject& payload);
    void on_friend_invite(const QJsonObject& payload);
    void on_emote(const QJsonObject& payload);
    void on_chat(const QJsonObject& payload);
    void on_dissolve_vote(const QJsonObject& payload);
    void on_dissolve_result(const QJsonObject& payload);
    void on_kicked(const QJsonObject& payload);

    // ---- other operations
    // A server time of 0 or less is ignored; otherwise the offset becomes the
    // server time minus the local wall clock, replacing the previous one.
    void apply_server_clock(qint64 server_ms);
    // Levels: "info", "success", "warn", "error".
    void push_toast(const QString& message, const QString& level = QStringLiteral("info"));

    // A JSON value read as text: strings as they are, whole numbers in
    // decimal, anything else empty. Ids are compared this way.
    static QString json_text(const QJsonValue& value);
    // A JSON value read as a whole number (fraction cut); `fallback` for
    // anything that is not a finite number.
    static qint64 json_int(const QJsonValue& value, qint64 fallback = 0);

signals:
    void auth_changed(const QJsonObject& user);
    void profile_changed(const QJsonObject& profile);
    void connection_state_changed(const QString& state);
    void friends_changed(const QJsonArray& friends);
    void friend_invite_received(const QJsonObject& invite);
    void room_changed(const QJsonObject& room);
    // The view is empty when the message carried none; events the codec does
    // not know, or that lack their keys, are left out.
    void game_state_updated(const std::optional<PlayerView>& view, const EventList& events,
                            const QJsonObject& turn_timer);
    void timer_synced(const QJsonObject& turn_timer);
    void round_settled(const QJsonObject& settlement);
    void poker_state_updated(const QJsonObject& state);
    void emote_received(const QJsonObject& emote);
    void chat_received(const QJsonObject& chat);
    void dissolve_vote_updated(const QJsonObject& vote);
    void dissolve_resolved(const QJsonObject& result);
    void kicked_from_room(const QJsonObject& info);
    void toast_requested(const QString& message, const QString& level);

private:
    AppConfig* config() const;
    void apply_timer_clock(const QJsonObject& timer);

    AppConfig* _config = nullptr;
    std::function<qint64()> _now_ms;
    std::function<QString()> _current_route;
};
