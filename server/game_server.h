#pragma once
#include "account_store.h"
#include "connection_guard.h"
#include "rate_limiter.h"
#include "match_runner.h"
#include "room_registry.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QMultiHash>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class QHttpServerResponder;
class QThreadPool;
class QWebSocket;
class HotUpdateFolder;
class ConnectionGuard;

struct GameServerOptions {
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 8787;           // 0 picks a free port
    QString data_folder;           // the SQLite file lives here
    QString hotupdate_folder;      // manifest and packs; empty serves none
    int pbkdf2_iterations = 120000;
    // A room channel that sends nothing for this long is dropped (clients
    // ping every 20 s), so a peer that vanished does not hold its seat as
    // connected.
    int stale_connection_ms = 60000;
    // A peer whose unsent replies pile up beyond this is dropped; it gets a
    // fresh state when it connects again.
    qint64 max_pending_send_bytes = 1024 * 1024;
    // Room channels one account may hold open; a further one replaces the
    // oldest.
    int max_channels_per_user = 4;
    // A waiting room with no person connected is removed after this long
    // (also rooms restored at start that nobody comes back to).
    int orphan_room_ms = 10 * 60 * 1000;
    // Chat and emotes per connection.
    RateLimit chat_rate{1.0, 5};
    RateLimit emote_rate{2.0, 6};
    ConnectionLimits connections;
    // Login, register and bind attempts per address and per user name;
    // new guests per address.
    RateLimit auth_per_address{0.5, 20};
    RateLimit auth_per_name{0.1, 8};
    RateLimit guests_per_address{1.0, 30};
    // Threads that work out password hashes (0 = a share of the cores) and
    // the hashes waiting or running at once before further ones are refused
    // (0 = four per thread).
    int hash_threads = 0;
    int max_hashes_in_flight = 0;
    MatchOptions match;
};

// The local game server: REST under /api/ and the room channel at /ws on one
// port. A WebSocket connection belongs to the account whose token opened it;
// every request on it acts for that account only.
class GameServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    static constexpr qsizetype MAX_FRAME_BYTES = 128 * 1024;
    static constexpr qsizetype MAX_BODY_BYTES = 64 * 1024;
    // Close codes the client takes as a final refusal of its credentials.
    static constexpr int CLOSE_BAD_TOKEN = 4401;

    explicit GameServer(QObject *parent = nullptr);
    ~GameServer() override;

    bool start(const GameServerOptions &options, QString *error);
    quint16 port() const { return _port; }
    AccountStore &accounts() { return *_accounts; }
    RoomRegistry &rooms() { return _rooms; }
    int connection_count() const { return int(_connections.size()); }
    MatchRunner *match_of_room(const QString &code) const { return _matches.value(code); }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Reply {
        int status = 200;
        QJsonObject body;
        int retry_after_s = 0; // sent as Retry-After when above 0
        bool deferred = false; // the answer follows later (a password hash)
    };
    enum class PasswordWork { Login, Register, Bind };
    struct PasswordJob;
    struct Connection {
        QString user_id;
        qint64 last_frame_ms = 0; // when the peer last sent a frame
        bool dropping = false;    // being dropped: nothing more is sent
        qint64 opened_seq = 0;    // order of opening, oldest first
        bool unflushed = false;   // in _unflushed
        TokenBucket chat;
        TokenBucket emote;
    };

    // REST
    Reply route(const QHttpServerRequest &request, const QString &path, QTcpSocket *socket,
                QHttpServerResponder &responder);
    void write_reply(QHttpServerResponder &responder, QTcpSocket *socket, const Reply &reply, const QString &what);
    static Reply too_many_requests(int retry_after_s);
    // Checks and rate-limits the request, then hands the hash to the pool:
    // answers a refusal at once, or a deferred reply whose answer is
    // written when the hash is done.
    Reply begin_password_request(PasswordWork work, const QJsonObject &body, const UserAccount &user,
                                 const QString &address, QTcpSocket *socket, QHttpServerResponder &responder);
    Reply finish_password_request(const PasswordJob &job);
    UserAccount authenticate(const QHttpServerRequest &request);
    static Reply error_reply(int status, const QString &code, const QString &message);
    static Reply storage_failed_reply();
    static std::optional<Reply> credentials_problem(const QString &username, const QString &password);
    Reply auth_reply(const UserAccount &user);
    Reply api_guest(const QJsonObject &body);
    Reply api_me(const UserAccount &user);
    Reply api_profile(const UserAccount &user, const QJsonObject &body);
    Reply api_friends(const UserAccount &user);
    Reply api_add_friend(const UserAccount &user, const QJsonObject &body);
    Reply api_remove_friend(const UserAccount &user, const QString &friend_id);
    Reply api_invite(const UserAccount &user, const QJsonObject &body);
    Reply api_create_room(const UserAccount &user, const QJsonObject &body);
    Reply api_get_room(const UserAccount &user, const QString &code);
    QJsonArray friend_records(const QString &user_id);

    // Room channel
    void on_new_websocket();
    void on_text_message(QWebSocket *socket, const QString &text);
    void on_socket_closed(QWebSocket *socket);
    void drop_stale_connections();
    // Aborts the connection once the current work is done; sends to it stop
    // at once.
    void drop_later(QWebSocket *socket);
    void dispatch(QWebSocket *socket, const QString &user_id, const QString &type,
                  const QJsonObject &payload);
    void finish_room_op(QWebSocket *socket, const QString &user_id, const RoomResult &result);
    void after_leaving_on_the_way(const RoomResult &result);
    void relay_to_room(QWebSocket *socket, const QString &user_id, const QString &type,
                       QJsonObject payload);

    // Matches
    void start_match(QWebSocket *socket, const QString &user_id);
    std::array<MatchRunner::SeatInfo, 4> match_seats(const QString &code) const;
    // Takes a running match into the server: its messages, its journal
    // (numbered on from steps_so_far) and its end.
    void attach_match(const QString &code, MatchRunner *match, qint64 steps_so_far = 0);
    // Matches that were running when the server stopped go on from their
    // journals; one that cannot is ended and its people are told.
    void resume_matches();
    // A step of the room's match may not have been kept: its people are told
    // once.
    void journal_lost(const QString &code);
    // Between two turns of the event loop: commits the journal steps of the
    // turn, then writes out the frames sent meanwhile.
    void end_of_turn();
    // Waiting rooms with nobody connected for too long are removed.
    void expire_orphan_rooms();
    void match_request(QWebSocket *socket, const QString &user_id, const QString &type, const QJsonObject &payload);
    void on_match_ended(const QString &code);
    void on_round_finished(const QString &code, QJsonObject settled, const std::array<int, 4> &deltas,
                           int winner);
    void send_match_state(const QString &user_id);

    static QString frame_text(const QString &type, const QJsonObject &payload);
    void send(QWebSocket *socket, const QString &type, const QJsonObject &payload);
    // Sends a serialised frame; a peer whose unsent replies pile up is dropped.
    void send_text(QWebSocket *socket, const QString &text);
    void send_to_user(const QString &user_id, const QString &type, const QJsonObject &payload);
    void send_error(QWebSocket *socket, const QString &code, const QString &message);
    void send_bad_request(QWebSocket *socket);
    void send_storage_error_to_user(const QString &user_id);
    void broadcast_room(const QString &code);
    // Writes the room's snapshot (or removes it when the room is gone);
    // false when the write failed.
    bool persist_room(const QString &code);
    RoomMember member_for(const UserAccount &user, const QJsonObject &payload) const;

    // Presence
    QString presence_of(const QString &user_id, QString *room_code) const;
    void refresh_presence(const QString &user_id);
    void refresh_room_presence(const QString &code);

    std::unique_ptr<AccountStore> _accounts;
    std::unique_ptr<HotUpdateFolder> _hotupdate;
    RoomRegistry _rooms;
    QHash<QWebSocket *, Connection> _connections;
    QMultiHash<QString, QWebSocket *> _user_sockets;
    QHash<QString, QString> _last_presence; // user id -> "status|room"
    QHash<QString, MatchRunner *> _matches;  // room code -> running match
    MatchOptions _match_options;
    int _stale_connection_ms = 60000;
    qint64 _max_pending_send_bytes = 1024 * 1024;
    int _max_channels_per_user = 4;
    RateLimit _chat_rate;
    RateLimit _emote_rate;
    qint64 _channels_opened = 0;
    KeyedRateLimiter _auth_by_address;
    KeyedRateLimiter _auth_by_name;
    KeyedRateLimiter _guests_by_address;
    std::unique_ptr<QThreadPool> _hash_pool;
    int _hashes_in_flight = 0;
    int _max_hashes_in_flight = 16;
    QList<QWebSocket *> _unflushed;          // sockets with frames not yet written out
    QSet<QString> _journal_broken;           // rooms whose match journal has a gap
    QSet<QString> _match_lost_notice;        // users to tell that their match could not resume
    QHash<QString, qint64> _orphan_since;    // room code -> since when nobody is connected
    int _orphan_room_ms = 600000;
    QTimer *_stale_sweep = nullptr;
    QTimer *_orphan_sweep = nullptr;
    ConnectionGuard *_tcp = nullptr;
    quint16 _port = 0;
};
