#pragma once
// NetworkManager: the client of the game server.
//
// One of the app-wide singletons (reached through NetworkManager::instance()).
// Two halves:
//   - the room channel: one WebSocket per signed-in user, over which the
//     server pushes room, round, timer, friend and vote messages and the
//     client sends room commands and game actions. Everything received goes to
//     GameState, which stores it and raises the signals; the channel keeps no
//     game state of its own. It queues up to 32 frames while (re)connecting,
//     pings every 20 s, closes a socket silent for more than 45 s, reconnects
//     after 1, 2, 4, 8 and then 15 s, and probes the connection when the
//     application returns to the foreground.
//   - the REST client and the account flows: every call to /api/, the
//     sign-in flows that obtain and verify the session token, the friend list,
//     room creation and the start-up session (ensure_session). Each call
//     answers an ApiResult through its callback once the reply is in.
//
// Every timer (reconnect countdown, heartbeat, foreground probe) runs on the
// real-time channel of the game clock, so a manual clock drives them in tests.
//
// The session token belongs to the server address it was issued for: it is
// never sent to another address, and it never appears in a log line (nor
// does the room channel's address, which carries it, nor any password).
//
// Main thread only.
#include <QAbstractSocket>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

#include "game_clock.h"

class AppConfig;
class GameState;
class QNetworkAccessManager;
class QNetworkReply;
class QWebSocket;

// The answer of every REST call.
struct ApiResult {
    bool ok = false;    // HTTP status 200..299
    int status = 0;     // the HTTP status; 0 when the request failed to start
    QString error;      // empty on success, else a Chinese text ready for a toast
    QJsonObject data;   // the reply body when it is a JSON object, else empty
    QString code;       // only for an HTTP error status: the reply's `code`
    bool has_code = false;  // whether `code` is part of the answer
};

using ApiCallback = std::function<void(const ApiResult&)>;

class NetworkManager : public QObject {
    Q_OBJECT

public:
    // ---- room channel constants
    static constexpr double HEARTBEAT_INTERVAL_SEC = 20.0;
    static constexpr double HEARTBEAT_STALE_SEC = 45.0;
    static constexpr double MAX_RECONNECT_DELAY_SEC = 15.0;
    static constexpr int MAX_PENDING_OUTBOUND = 32;
    static constexpr int AUTH_REJECT_CODES[] = {4001, 4003, 4401, 4403};
    static constexpr qint64 INBOUND_BUFFER_BYTES = 131072;
    static constexpr qint64 OUTBOUND_BUFFER_BYTES = 65536;
    static constexpr double FOREGROUND_PROBE_SEC = 2.5;
    // Messages above INBOUND_BUFFER_BYTES are dropped unread; far larger ones
    // close the connection before they are even buffered.
    static constexpr qint64 HARD_INBOUND_LIMIT_BYTES = 1024 * 1024;

    // ---- REST constants
    static constexpr int REQUEST_TIMEOUT_MS = 12000;
    static const QString GUEST_DISPLAY_NAME;  // "汀岚雀友"

    // Null arguments mean the run's instances: AppConfig::instance() and
    // GameState::instance() at the time of use, GameClock::instance() now.
    // Make it after AppConfig, whose address changes it follows.
    explicit NetworkManager(GameState* state = nullptr, AppConfig* config = nullptr,
                            GameClock* clock = nullptr, QObject* parent = nullptr);
    ~NetworkManager() override;

    // The live instance (the most recently constructed one), or null.
    static NetworkManager* instance();

    // ================================================================ channel
    void connect_ws(const QString& token);
    void disconnect_ws();
    bool is_ws_connected() const;
    // Sends one envelope. Open: sent at once, answers whether it went out.
    // Not open, `queue` allowed and (re)connecting: queued (at most 32) and
    // answers true. Otherwise nothing is sent and the answer is false.
    bool send_ws(const QString& type, const std::optional<QJsonObject>& payload = std::nullopt,
                 bool queue = true);

    bool join_room(const QString& code);
    bool leave_room();
    bool add_ai(int seat = -1, const QString& personality = {});
    bool remove_ai(int seat);
    bool swap_seat(int target_seat);
    bool kick_player(int seat);
    bool transfer_host(int target_seat);
    bool set_ready(bool ready);
    bool update_room_settings(const QJsonObject& settings);
    bool start_match();
    bool next_round();
    bool send_game_action(const QJsonObject& action);
    bool send_poker_action(const QJsonObject& action);
    bool set_trustee(bool enabled);
    bool request_dissolve();
    bool vote_dissolve(bool agree);
    bool request_sync_state();
    bool send_emote(const QString& icon, const QString& text, const QString& emote_id = {});
    bool send_chat(const QString& text);

    // The application was resumed or its window regained focus (connected to
    // the application's state by the constructor; callable directly).
    void notify_foreground();

    // Introspection for the shell and for tests.
    int pending_outbound_count() const { return int(_pending.size()); }
    int reconnect_attempts() const { return _attempts; }
    // Seconds until the running reconnect countdown ends; -1 when none runs.
    double reconnect_remaining() const;
    bool probe_running() const { return _probe_timer != 0; }

    // =================================================================== REST
    void api_request(const QString& method, const QString& path,
                     const std::optional<QJsonObject>& body = std::nullopt,
                     bool use_auth = true, ApiCallback done = {});
    void check_health(ApiCallback done = {});
    void auth_guest(const QString& display_name = {}, ApiCallback done = {});
    void auth_register(const QString& username, const QString& password,
                       const QString& display_name = {}, ApiCallback done = {});
    void auth_login(const QString& username, const QString& password, ApiCallback done = {});
    void auth_bind(const QString& username, const QString& password,
                   const QString& display_name = {}, ApiCallback done = {});
    void fetch_me(ApiCallback done = {});
    void ensure_session(ApiCallback done = {});
    void refresh_friends(ApiCallback done = {});
    void add_friend(const QString& query, ApiCallback done = {});
    void remove_friend(const QString& friend_user_id, ApiCallback done = {});
    void invite_friend(const QString& friend_user_id, const QString& room_code = {},
                       ApiCallback done = {});
    void create_room(const QJsonObject& params, ApiCallback done = {});
    void get_room(const QString& room_code, ApiCallback done = {});
    void fetch_replays(ApiCallback done = {});
    void sync_profile_to_cloud(const QString& display_name = {}, ApiCallback done = {});

    // Number of REST calls whose reply is not in yet.
    int outstanding_requests() const { return _outstanding; }

signals:
    // Payload of the server's "connected" greeting.
    void ws_connected(const QJsonObject& payload);
    // Code text and message text of a server "error" message or a rejection.
    void ws_error(const QString& code, const QString& message);

private:
    GameState* state() const;
    AppConfig* config() const;
    GameClock* clock() const;

    // channel
    void open_socket(bool reconnect);
    void schedule_reconnect();
    // Cancels a timer of the game clock when one runs and forgets its id.
    void cancel_timer(GameClock::TimerId& id);
    void cancel_countdown();
    void cancel_probe();
    void cancel_connect_limit();
    void stop_heartbeat();
    // Closes the current socket with the code and forgets it at once; its
    // signals no longer reach this object.
    void drop_socket(int code, const QString& reason);
    void on_socket_connected();
    void on_socket_text(const QString& text);
    void on_socket_maybe_closed();
    void handle_closed(int code);
    void on_heartbeat();
    void on_probe_deadline();
    // A close of our own (heartbeat or probe time-out): handled at once.
    void close_for_timeout(const QString& reason);
    bool send_text_now(const QString& text);
    void dispatch(const QString& text);

    // REST
    void apply_auth_reply(const ApiResult& result);
    void post_auth(const QString& path, const QJsonObject& body, bool with_token, ApiCallback done);
    // A reply handler that takes the friend list of a successful answer into
    // GameState, then calls `done`.
    ApiCallback taking_friend_list(ApiCallback done);
    // The stored token when it was issued for the current server address.
    QString usable_token() const;
    QString current_base() const;

    QPointer<GameState> _state;
    QPointer<AppConfig> _config;
    QPointer<GameClock> _clock;

    // ---- channel state
    QWebSocket* _socket = nullptr;
    QString _token;             // the token the channel uses
    QString _ws_base;           // the server address the channel belongs to
    bool _closed_on_request = false;
    int _attempts = 0;
    GameClock::TimerId _countdown_timer = 0;
    GameClock::TimerId _heartbeat_timer = 0;
    GameClock::TimerId _probe_timer = 0;
    GameClock::TimerId _connect_timer = 0;  // a socket still connecting is given up
    double _last_frame_time = 0.0;  // game clock real time
    bool _open_handled = false;
    QStringList _pending;

    // ---- REST state
    QNetworkAccessManager* _nam = nullptr;
    int _outstanding = 0;
    // The server address the stored token was issued for.
    QString _token_base;
};
