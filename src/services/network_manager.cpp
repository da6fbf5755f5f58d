/*
 * Keeps the client's session with the server over two paths: a WebSocket carrying JSON envelopes
 * and REST calls answered through callbacks. Sign-in replies store a token, update GameState and
 * open the channel; received frames are then routed by their type into GameState or out as
 * signals. Lost channels return through a growing delay, while a requested close or refused
 * credentials end the cycle. Both paths depend on the server address: a token is tied to the
 * address it was obtained under and is withheld once that address changes. Timers run on the
 * shared GameClock, apart from the REST limit, which uses QTimer.
 */
#include "network_manager.h"

#include "app_config.h"
#include "game_state.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// Set by each constructor, so the latest manager wins. QPointer turns null when that object is
// destroyed, which makes instance() return null instead of a dangling pointer.
QPointer<NetworkManager> g_instance;

// These strings are written to GameState as the channel state, and send_ws compares ws_state with
// two of them to decide whether a frame may be queued. Code that sets the state must therefore use
// the same spellings.
const QString kDisconnected = QStringLiteral("disconnected");
const QString kConnecting = QStringLiteral("connecting");
const QString kReconnecting = QStringLiteral("reconnecting");
const QString kConnected = QStringLiteral("connected");

const QString kAuthRejected = QStringLiteral("登录凭证已失效，请重新登录");

// A missing key and a value of another type both give an empty object, so callers test isEmpty()
// instead of telling the two cases apart.
QJsonObject object_at(const QJsonObject& record, const QString& key) {
    const QJsonValue v = record.value(key);
    return v.isObject() ? v.toObject() : QJsonObject();
}

// Same rule as object_at for arrays: missing or wrongly typed becomes an empty array, which
// callers then store like a genuine empty list.
QJsonArray array_at(const QJsonObject& record, const QString& key) {
    const QJsonValue v = record.value(key);
    return v.isArray() ? v.toArray() : QJsonArray();
}

// The fallback stands in for a missing or non-string value only. An empty string is still a string
// and is returned as it is, while the number 5 gives the fallback.
QString text_or(const QJsonValue& v, const QString& fallback) {
    return v.isString() ? v.toString() : fallback;
}

// A socket we no longer listen to: let its close frame go out, then free it.
void retire_socket(QWebSocket* socket, int code, const QString& reason) {
    if (!socket)
        return;
    // Every receiver is detached first, so nothing that happens during the close reaches the
    // manager. The deleteLater connection below has to come after this line or it would be removed
    // as well.
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    // Without a parent the socket outlives the manager if need be, and its own deleteLater calls
    // are what free it.
    socket->setParent(nullptr);
    const auto state = socket->state();
    if (state == QAbstractSocket::ConnectedState) {
        QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        // A peer that never answers the close must not keep it alive.
        QTimer::singleShot(3000, socket, &QObject::deleteLater);
        socket->close(QWebSocketProtocol::CloseCode(code), reason);
    } else {
        // There is no open connection to say goodbye on, so the attempt is cut off at once.
        // Deletion still waits for the event loop because the caller may be running inside one of
        // this socket's signals.
        socket->abort();
        socket->deleteLater();
    }
}

}  // namespace

const QString NetworkManager::GUEST_DISPLAY_NAME = QStringLiteral("汀岚雀友");

// State and config may be null: the accessors then look up the global instance on each call. The
// clock is different, its fallback is chosen once, here.
NetworkManager::NetworkManager(GameState* state, AppConfig* config, GameClock* clock,
                               QObject* parent)
    : QObject(parent), _state(state), _config(config),
      _clock(clock ? clock : GameClock::instance()) {
    g_instance = this;
    _nam = new QNetworkAccessManager(this);
    // No cookies: the bearer token is the only credential.
    _nam->setCookieJar(nullptr);

    // The this-> is needed because the constructor parameter config hides the method of the same
    // name, here and in the lambda below.
    if (AppConfig* cfg = this->config()) {
        // A token already stored at start-up is taken to belong to the address configured now.
        // From here on usable_token() compares against this base.
        if (!cfg->jwt_token.isEmpty())
            _token_base = current_base();
        connect(cfg, &AppConfig::config_changed, this, [this](const QString& key) {
            if (key != QLatin1String("server_base_url"))
                return;
            // Runs after the setting has changed, so current_base() is the new address and
            // _token_base still the old one. Adding a trailing slash or blanks does not count as a
            // change, since current_base() strips them.
            AppConfig* c = this->config();
            const QString base = current_base();
            if (!c || base == _token_base)
                return;
            if (!c->jwt_token.isEmpty()) {
                // The token was issued by the previous server; it must not
                // reach the new one, neither over REST nor the channel.
                qInfo().noquote() << "[NetworkManager] Server address changed; the session token of"
                                     " the previous server is dropped";
                // The channel goes down before the token is cleared and the account dropped, so no
                // reconnect can start with the old token while the other two steps notify their
                // listeners.
                disconnect_ws();
                c->set_jwt_token(QString());
                // ... and the account it signed in is no longer ours.
                if (GameState* gs = this->state())
                    gs->clear_auth();
            }
            _token_base = base;
        });
    }

    // In a process with a plain QCoreApplication the cast gives null, and foreground handling is
    // simply not connected.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState s) {
                    if (s == Qt::ApplicationActive)
                        notify_foreground();
                });
    }
}

// The timers' callbacks capture this, so they are cancelled before the members go away. The socket
// is detached from the manager before abort(), because abort() can emit signals at once and would
// otherwise call slots on an object being destroyed.
NetworkManager::~NetworkManager() {
    if (GameClock* c = clock()) {
        for (GameClock::TimerId id : {_countdown_timer, _heartbeat_timer, _probe_timer, _connect_timer})
            if (id)
                c->cancel(id);
    }
    if (_socket) {
        QWebSocket* s = _socket;
        _socket = nullptr;
        QObject::disconnect(s, nullptr, this, nullptr);
        s->abort();
        delete s;
    }
}

NetworkManager* NetworkManager::instance() { return g_instance.data(); }

// Resolved on each call rather than cached, and the result can still be null, which is why callers
// check it before use.
GameState* NetworkManager::state() const { return _state ? _state.data() : GameState::instance(); }
AppConfig* NetworkManager::config() const { return _config ? _config.data() : AppConfig::instance(); }
GameClock* NetworkManager::clock() const { return _clock.data(); }

QString NetworkManager::current_base() const {
    AppConfig* cfg = config();
    if (!cfg)
        return {};
    QString base = cfg->server_base_url.trimmed();
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

// The token to use for REST calls and for opening the channel, or empty if there is none or it was
// obtained under another address. An empty _token_base means no origin was recorded, and the
// stored token is then returned unchecked.
QString NetworkManager::usable_token() const {
    AppConfig* cfg = config();
    if (!cfg || cfg->jwt_token.isEmpty())
        return {};
    if (!_token_base.isEmpty() && _token_base != current_base())
        return {};
    return cfg->jwt_token;
}

// ====================================================================== channel

void NetworkManager::connect_ws(const QString& token) {
    const QString t = token.trimmed();
    if (t.isEmpty())
        return;
    // A repeated call with the same token leaves a live or opening channel alone, which lets every
    // successful sign-in or session check call this freely. A socket that is closing or already
    // closed falls through and is replaced.
    if (t == _token && _socket) {
        const auto s = _socket->state();
        if (s == QAbstractSocket::ConnectedState || s == QAbstractSocket::ConnectingState ||
            s == QAbstractSocket::HostLookupState)
            return;
    }
    // Must be cleared before opening: while it is set, schedule_reconnect() and
    // notify_foreground() both refuse to bring the channel back.
    _closed_on_request = false;
    _token = t;
    // Remembers which address this token is meant for. open_socket() compares it again on each
    // attempt, including those made by the countdown much later.
    _ws_base = current_base();
    _attempts = 0;
    cancel_countdown();
    open_socket(false);
}

void NetworkManager::disconnect_ws() {
    // Set first, together with the empty token, so that anything triggered by the steps below
    // finds reconnecting already ruled out.
    _closed_on_request = true;
    _token.clear();
    _ws_base.clear();
    cancel_countdown();
    // Queued frames belong to the session being ended and must not go out on the next one.
    _pending.clear();
    cancel_probe();
    cancel_connect_limit();
    stop_heartbeat();
    if (_socket)
        drop_socket(1000, QStringLiteral("client_disconnect"));
    _open_handled = false;
    if (GameState* gs = state())
        gs->set_ws_state(kDisconnected);
}

bool NetworkManager::is_ws_connected() const {
    return _socket && _socket->state() == QAbstractSocket::ConnectedState;
}

// Common entry for the first connection, the countdown and the return to the foreground. It
// replaces any socket still held, and the reconnect flag only changes the reported state and the
// log text. _pending is left untouched, so frames queued during earlier attempts survive until one
// succeeds.
void NetworkManager::open_socket(bool reconnect) {
    GameState* gs = state();
    AppConfig* cfg = config();
    if (_token.isEmpty() || !cfg) {
        if (gs)
            gs->set_ws_state(kDisconnected);
        return;
    }
    // drop_socket() detaches the signals, so replacing a socket does not pass through
    // handle_closed() and does not count as a lost channel.
    if (_socket)
        drop_socket(1000, QString());
    stop_heartbeat();
    _open_handled = false;

    if (current_base() != _ws_base) {
        // The server address changed under a running channel: the token in
        // use belongs to the old address and is not sent to the new one.
        _token.clear();
        // With the token gone, later calls to schedule_reconnect() and notify_foreground() stop
        // early as well. Only connect_ws() with a new token starts the channel again.
        if (gs)
            gs->set_ws_state(kDisconnected);
        return;
    }

    if (gs)
        gs->set_ws_state(reconnect ? kReconnecting : kConnecting);

    // The URL is built with the token in it, and the warning below leaves the URL out of the log.
    // An unusable address goes through the same growing delay as a lost connection.
    const QUrl url(cfg->get_ws_url(_token));
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("ws") && scheme != QLatin1String("wss"))) {
        qWarning().noquote() << "[NetworkManager] Room channel address is not usable";
        schedule_reconnect();
        return;
    }

    auto* s = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Both limits are set because a message can arrive split over several frames: one bounds the
    // single frame, the other the assembled message.
    s->setMaxAllowedIncomingMessageSize(HARD_INBOUND_LIMIT_BYTES);
    s->setMaxAllowedIncomingFrameSize(HARD_INBOUND_LIMIT_BYTES);
    connect(s, &QWebSocket::connected, this, &NetworkManager::on_socket_connected);
    connect(s, &QWebSocket::textMessageReceived, this, &NetworkManager::on_socket_text);
    // Binary frames are not part of the channel: read nothing, count nothing.
    connect(s, &QWebSocket::disconnected, this, &NetworkManager::on_socket_maybe_closed);
    // One slot serves disconnected, stateChanged and error, since a failed attempt need not emit
    // disconnected. The slot acts only on the first signal that finds the socket unconnected.
    connect(s, &QWebSocket::stateChanged, this, &NetworkManager::on_socket_maybe_closed);
    connect(s, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, &NetworkManager::on_socket_maybe_closed);
    _socket = s;
    qInfo().noquote() << "[NetworkManager]" << (reconnect ? "Reconnecting" : "Connecting")
                      << "room channel";
    // A server that takes the connection but never completes the upgrade
    // is treated like a silent open socket: given up after the stale limit,
    // and the loss leads to a reconnect.
    cancel_connect_limit();
    if (GameClock* c = clock()) {
        _connect_timer = c->schedule(
            HEARTBEAT_STALE_SEC,
            [this, s] {
                // The timer has fired, so its id is forgotten before anything else can try to
                // cancel it. The captured socket is only compared, never dereferenced, so a socket
                // replaced in the meantime is ignored.
                _connect_timer = 0;
                if (_socket == s && !is_ws_connected())
                    close_for_timeout(QStringLiteral("connect_timeout"));
            },
            GameClock::Channel::Real, this);
    }
    // Opening comes last, when the signals, the _socket member and the time limit are all in place
    // to deal with the outcome.
    s->open(url);
}

void NetworkManager::cancel_connect_limit() { cancel_timer(_connect_timer); }

// The member is cleared before the socket is retired, so code that runs during the close already
// sees that there is no current socket.
void NetworkManager::drop_socket(int code, const QString& reason) {
    QWebSocket* s = _socket;
    _socket = nullptr;
    retire_socket(s, code, reason);
}

// Ends in the disconnected state when the close was asked for or no token is left; otherwise it
// arms a single countdown that calls open_socket(true).
void NetworkManager::schedule_reconnect() {
    GameState* gs = state();
    if (_closed_on_request || _token.isEmpty()) {
        if (gs)
            gs->set_ws_state(kDisconnected);
        return;
    }
    if (gs)
        gs->set_ws_state(kReconnecting);
    // The delay doubles with each failure in a row: attempts 0, 1, 2, 3, 4 give 1, 2, 4, 8 and 16
    // seconds, and every later one stays at 16, all capped by MAX_RECONNECT_DELAY_SEC. The counter
    // restarts when a socket opens, on connect_ws() and on a return to the foreground.
    const double delay =
        std::min(MAX_RECONNECT_DELAY_SEC, std::pow(2.0, double(std::min(_attempts, 4))));
    ++_attempts;
    cancel_countdown();
    if (GameClock* c = clock()) {
        _countdown_timer = c->schedule(
            delay,
            [this] {
                _countdown_timer = 0;
                open_socket(true);
            },
            GameClock::Channel::Real, this);
    }
}

// Takes the member by reference and zeroes it, because 0 means "no timer" throughout the class.
// Cancelling an id that is already 0 does nothing, so callers need no check of their own.
void NetworkManager::cancel_timer(GameClock::TimerId& id) {
    if (id) {
        if (GameClock* c = clock())
            c->cancel(id);
        id = 0;
    }
}

void NetworkManager::cancel_countdown() { cancel_timer(_countdown_timer); }

// Returns -1 when no countdown is running, which keeps "not waiting" distinct from a countdown
// with 0 seconds left.
double NetworkManager::reconnect_remaining() const {
    GameClock* c = clock();
    if (!_countdown_timer || !c)
        return -1.0;
    return c->remaining(_countdown_timer);
}

void NetworkManager::cancel_probe() { cancel_timer(_probe_timer); }

void NetworkManager::stop_heartbeat() { cancel_timer(_heartbeat_timer); }

void NetworkManager::on_socket_connected() {
    // sender() rules out a socket that has been replaced, and _open_handled keeps a second signal
    // for the same socket from restarting the heartbeat.
    if (sender() != _socket || !_socket || _open_handled)
        return;
    _open_handled = true;
    _attempts = 0;
    cancel_connect_limit();
    GameClock* c = clock();
    // The silence count starts at the moment of opening. Otherwise the first heartbeat would
    // measure from the last frame of the previous channel and could close the new one as stale.
    _last_frame_time = c ? c->real_time() : 0.0;
    stop_heartbeat();
    if (c) {
        _heartbeat_timer = c->schedule_repeating(HEARTBEAT_INTERVAL_SEC, [this] { on_heartbeat(); },
                                                 GameClock::Channel::Real, this);
    }
    cancel_probe();
    qInfo().noquote() << "[NetworkManager] Room channel open";
    if (GameState* gs = state())
        gs->set_ws_state(kConnected);
    // Frames queued while connecting go out before anything received is
    // handled, in their order.
    const QStringList queued = std::exchange(_pending, {});
    // The member was emptied by the exchange before this loop, so sending cannot disturb the list
    // being walked. The socket is checked on each round because a send may lead to it being
    // dropped.
    for (const QString& text : queued) {
        if (!_socket)
            break;
        send_text_now(text);
    }
}

void NetworkManager::on_socket_text(const QString& text) {
    // Only the current socket speaks for the server.
    if (sender() != _socket || !_socket)
        return;
    // Any frame from the current socket proves the connection alive, even one that is then found
    // too large or malformed. That is why the time is stamped and the foreground probe cancelled
    // before the content is looked at.
    if (GameClock* c = clock())
        _last_frame_time = c->real_time();
    cancel_probe();
    // Bigger than the receive buffer: not a frame of this channel.
    if (qint64(text.size()) * 3 > INBOUND_BUFFER_BYTES &&
        text.toUtf8().size() > INBOUND_BUFFER_BYTES)
        return;
    // The size check above avoids most conversions: one UTF-16 unit becomes at most 3 bytes in
    // UTF-8, so a text of 100 units cannot exceed 300 bytes. Only when that upper bound passes the
    // limit are the real bytes counted.
    dispatch(text);
}

void NetworkManager::on_socket_maybe_closed() {
    QWebSocket* s = _socket;
    if (!s || sender() != s)
        return;
    // stateChanged also fires on the way up and while closing, and those calls end here. Only the
    // final unconnected state counts as the loss.
    if (s->state() != QAbstractSocket::UnconnectedState)
        return;
    const int code = int(s->closeCode());
    // With the member cleared and the signals detached, the remaining signals of the same loss are
    // ignored, so handle_closed() runs once per socket. The close code had to be read before this,
    // and deletion is deferred because we are inside a signal of the socket.
    _socket = nullptr;
    QObject::disconnect(s, nullptr, this, nullptr);
    s->deleteLater();
    handle_closed(code);
}

// Shared end for a close noticed by the socket and one decided here by close_for_timeout(). It
// stops everything tied to the open socket, then either settles as disconnected or hands over to
// schedule_reconnect().
void NetworkManager::handle_closed(int code) {
    _open_handled = false;
    cancel_probe();
    cancel_connect_limit();
    stop_heartbeat();
    // A close code from AUTH_REJECT_CODES means the same token would be turned down again, so no
    // countdown is armed. The user is told through the signal and a toast.
    const bool rejected = std::find(std::begin(AUTH_REJECT_CODES), std::end(AUTH_REJECT_CODES),
                                    code) != std::end(AUTH_REJECT_CODES);
    GameState* gs = state();
    if (_closed_on_request || rejected) {
        if (gs)
            gs->set_ws_state(kDisconnected);
        if (rejected) {
            qWarning().noquote()
                << QStringLiteral("[NetworkManager] Room channel refused the credentials (close %1)").arg(code);
            emit ws_error(QStringLiteral("AUTH_INVALID"), kAuthRejected);
            if (gs)
                gs->push_toast(kAuthRejected, QStringLiteral("error"));
        }
        return;
    }
    qInfo().noquote() << QStringLiteral("[NetworkManager] Room channel lost (close %1)").arg(code);
    schedule_reconnect();
}

// drop_socket() silences the socket, so its close would never reach handle_closed(). The call is
// made directly to get the usual clean-up and the reconnect.
void NetworkManager::close_for_timeout(const QString& reason) {
    qInfo().noquote() << "[NetworkManager] Closing room channel:" << reason;
    drop_socket(4000, reason);
    handle_closed(4000);
}

void NetworkManager::on_heartbeat() {
    if (!is_ws_connected())
        return;
    GameClock* c = clock();
    const double now = c ? c->real_time() : 0.0;
    // Checked before the next ping is sent, so a dead connection is given up instead of written to
    // again. Every received frame moves _last_frame_time, so a busy channel stays open even if no
    // pong arrives.
    if (now - _last_frame_time > HEARTBEAT_STALE_SEC) {
        close_for_timeout(QStringLiteral("heartbeat_timeout"));
        return;
    }
    QJsonObject p;
    p.insert(QStringLiteral("ts"), state() ? state()->local_now_ms() : 0);
    send_ws(QStringLiteral("ping"), p, false);
}

// Called when the application becomes active. A missing channel is reopened at once instead of
// waiting for the rest of the countdown; an open one has to prove itself, because a connection can
// die unnoticed while the application is suspended.
void NetworkManager::notify_foreground() {
    if (_token.isEmpty() || _closed_on_request)
        return;
    const auto st = _socket ? _socket->state() : QAbstractSocket::UnconnectedState;
    if (!_socket || st == QAbstractSocket::UnconnectedState || st == QAbstractSocket::ClosingState) {
        // The pending countdown must go, or it would later open a second socket in place of the
        // one started here. Resetting _attempts makes the next failure wait 1 second again.
        cancel_countdown();
        _attempts = 0;
        open_socket(true);
        return;
    }
    if (st != QAbstractSocket::ConnectedState)
        return;  // still connecting
    QJsonObject p;
    p.insert(QStringLiteral("ts"), state() ? state()->local_now_ms() : 0);
    send_ws(QStringLiteral("ping"), p, false);
    // Events may have been missed in the background, so the state is requested again, but only
    // while a room is active.
    if (GameState* gs = state(); gs && !gs->active_room_code.isEmpty())
        request_sync_state();
    // Re-armed on each activation, so two in quick succession leave one probe running.
    // on_socket_text() cancels it with whatever frame comes first.
    cancel_probe();
    if (GameClock* c = clock()) {
        _probe_timer = c->schedule(FOREGROUND_PROBE_SEC, [this] { on_probe_deadline(); },
                                   GameClock::Channel::Real, this);
    }
}

// Reaching this point means no frame arrived within FOREGROUND_PROBE_SEC, since any frame would
// have cancelled the timer. The channel is closed as lost and reconnects.
void NetworkManager::on_probe_deadline() {
    _probe_timer = 0;
    if (_socket)
        close_for_timeout(QStringLiteral("foreground_probe_timeout"));
}

// True means the text was handed to an open socket, not that the server received it. The limit
// applies to UTF-8 bytes, not to characters.
bool NetworkManager::send_text_now(const QString& text) {
    if (!is_ws_connected())
        return false;
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() > OUTBOUND_BUFFER_BYTES)
        return false;
    return _socket->sendTextMessage(text) > 0;
}

// Wraps a payload in the envelope used by every outgoing frame; leave_room, for example, becomes
// {"payload":{},"type":"leave_room"}. Without a payload the key is left out entirely. The result
// is true if the frame was sent or queued, and false if it was discarded.
bool NetworkManager::send_ws(const QString& type, const std::optional<QJsonObject>& payload,
                             bool queue) {
    QJsonObject env;
    env.insert(QStringLiteral("type"), type);
    if (payload)
        env.insert(QStringLiteral("payload"), *payload);
    const QString text = QString::fromUtf8(QJsonDocument(env).toJson(QJsonDocument::Compact));
    if (is_ws_connected())
        return send_text_now(text);
    GameState* gs = state();
    // Queuing depends on the state stored in GameState, which stays "reconnecting" during the
    // countdown too. Frames sent between two attempts are therefore kept as well.
    const bool connecting = gs && (gs->ws_state == kConnecting || gs->ws_state == kReconnecting);
    if (queue && connecting) {
        // A full queue refuses the new frame and keeps the older ones, so their order stays
        // intact. The size is checked here as well, so the caller learns of an oversized frame now
        // and not when the queue is flushed.
        if (_pending.size() >= MAX_PENDING_OUTBOUND)
            return false;
        if (text.toUtf8().size() > OUTBOUND_BUFFER_BYTES)
            return false;
        _pending.append(text);
        return true;
    }
    return false;
}

// Parses one frame and passes it on by type. Anything that is not a JSON object with a string type
// is dropped without a message, and so is an unknown type.
void NetworkManager::dispatch(const QString& text) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return;
    const QJsonObject env = doc.object();
    const QJsonValue type_v = env.value(QStringLiteral("type"));
    if (!type_v.isString())
        return;
    const QString type = type_v.toString();
    const QJsonValue pv = env.value(QStringLiteral("payload"));
    // A missing or null payload is accepted and read as an empty object below. Any other type,
    // such as an array or a number, discards the whole frame.
    if (!pv.isUndefined() && !pv.isNull() && !pv.isObject())
        return;
    const QJsonObject payload = pv.isObject() ? pv.toObject() : QJsonObject();

    GameState* gs = state();
    if (!gs)
        return;

    if (type == QLatin1String("connected")) {
        // The account is stored before ws_connected is emitted, so listeners already find it in
        // GameState. A greeting without a user leaves the current account untouched.
        const QJsonObject user = object_at(payload, QStringLiteral("user"));
        if (!user.isEmpty())
            gs->set_auth(user, {}, GameState::json_text(payload.value(QStringLiteral("activeRoomCode"))));
        emit ws_connected(payload);
    } else if (type == QLatin1String("room_state")) {
        // A room without a code is ignored, so the room held so far stays in place.
        if (!GameState::json_text(payload.value(QStringLiteral("code"))).isEmpty())
            gs->set_room(payload);
    } else if (type == QLatin1String("game_state")) {
        gs->on_game_state(payload);
    } else if (type == QLatin1String("timer_sync")) {
        gs->on_timer_sync(payload);
    } else if (type == QLatin1String("round_settled")) {
        gs->on_round_settled(payload);
    } else if (type == QLatin1String("poker_state")) {
        gs->on_poker_state(payload);
    } else if (type == QLatin1String("friend_invite")) {
        gs->on_friend_invite(payload);
    } else if (type == QLatin1String("friend_status")) {
        const QString uid = GameState::json_text(payload.value(QStringLiteral("userId")));
        if (uid.isEmpty())
            return;
        // A missing or non-string status counts as offline, so a friend is never shown as present
        // on the strength of an incomplete frame.
        gs->update_friend_presence(uid,
                                   text_or(payload.value(QStringLiteral("status")), QStringLiteral("offline")),
                                   GameState::json_text(payload.value(QStringLiteral("roomCode"))));
    } else if (type == QLatin1String("emote")) {
        gs->on_emote(payload);
    } else if (type == QLatin1String("chat")) {
        gs->on_chat(payload);
    } else if (type == QLatin1String("dissolve_vote")) {
        gs->on_dissolve_vote(payload);
    } else if (type == QLatin1String("dissolve_result")) {
        gs->on_dissolve_result(payload);
    } else if (type == QLatin1String("kicked")) {
        gs->on_kicked(payload);
    } else if (type == QLatin1String("error")) {
        // Both fields get a default, so the signal and the toast have something to show even for
        // an empty error payload.
        const QString code = text_or(payload.value(QStringLiteral("code")), QStringLiteral("ERR"));
        const QString message =
            text_or(payload.value(QStringLiteral("message")), QStringLiteral("联机服务返回错误"));
        emit ws_error(code, message);
        gs->push_toast(message, QStringLiteral("error"));
    } else if (type == QLatin1String("pong")) {
        const QJsonValue t = payload.value(QStringLiteral("serverTime"));
        // JSON numbers are doubles in Qt, so this accepts a number and ignores a pong without a
        // usable server time.
        if (t.isDouble())
            gs->apply_server_clock(GameState::json_int(t));
    }
}

// ---------------------------------------------------------------- senders

namespace {
// Builds the single-key payload many senders need: one("seat", 2) gives {"seat":2}.
QJsonObject one(const QString& key, const QJsonValue& value) {
    QJsonObject o;
    o.insert(key, value);
    return o;
}
}  // namespace

bool NetworkManager::join_room(const QString& code) {
    QJsonObject p;
    p.insert(QStringLiteral("code"), code.trimmed());
    AppConfig* cfg = config();
    // The look of the player travels with the join request. Without a config the keys are still
    // present, holding empty strings.
    p.insert(QStringLiteral("characterId"), cfg ? cfg->player_character_id : QString());
    p.insert(QStringLiteral("frameId"), cfg ? cfg->avatar_frame_id : QString());
    p.insert(QStringLiteral("titleId"), cfg ? cfg->title_id : QString());
    return send_ws(QStringLiteral("join_room"), p);
}

bool NetworkManager::leave_room() {
    const bool sent = send_ws(QStringLiteral("leave_room"), QJsonObject());
    // The local room is cleared even if the frame could not be sent, so leaving works offline too.
    // The return value only tells about the frame.
    if (GameState* gs = state())
        gs->clear_room();
    return sent;
}

bool NetworkManager::add_ai(int seat, const QString& personality) {
    QJsonObject p;
    // A negative seat and an empty personality mean "not specified": the keys are left out instead
    // of being sent with such values.
    if (seat >= 0)
        p.insert(QStringLiteral("seat"), seat);
    if (!personality.isEmpty())
        p.insert(QStringLiteral("personality"), personality);
    return send_ws(QStringLiteral("add_ai"), p);
}

bool NetworkManager::remove_ai(int seat) {
    return send_ws(QStringLiteral("remove_ai"), one(QStringLiteral("seat"), seat));
}

bool NetworkManager::swap_seat(int target_seat) {
    QJsonObject p;
    // The same seat number is sent under both keys, so a change to one has to be made to the
    // other.
    p.insert(QStringLiteral("seat"), target_seat);
    p.insert(QStringLiteral("targetSeat"), target_seat);
    return send_ws(QStringLiteral("swap_seat"), p);
}

bool NetworkManager::kick_player(int seat) {
    return send_ws(QStringLiteral("kick_player"), one(QStringLiteral("seat"), seat));
}

bool NetworkManager::transfer_host(int target_seat) {
    return send_ws(QStringLiteral("transfer_host"), one(QStringLiteral("targetSeat"), target_seat));
}

bool NetworkManager::set_ready(bool ready) {
    return send_ws(QStringLiteral("set_ready"), one(QStringLiteral("ready"), ready));
}

bool NetworkManager::update_room_settings(const QJsonObject& settings) {
    return send_ws(QStringLiteral("update_room_settings"), settings);
}

bool NetworkManager::start_match() { return send_ws(QStringLiteral("start_match"), QJsonObject()); }

bool NetworkManager::next_round() { return send_ws(QStringLiteral("next_round"), QJsonObject()); }

bool NetworkManager::send_game_action(const QJsonObject& action) {
    return send_ws(QStringLiteral("game_action"), one(QStringLiteral("action"), action));
}

bool NetworkManager::send_poker_action(const QJsonObject& action) {
    return send_ws(QStringLiteral("poker_action"), one(QStringLiteral("action"), action));
}

bool NetworkManager::set_trustee(bool enabled) {
    return send_ws(QStringLiteral("set_trustee"), one(QStringLiteral("enabled"), enabled));
}

bool NetworkManager::request_dissolve() {
    return send_ws(QStringLiteral("request_dissolve"), QJsonObject());
}

bool NetworkManager::vote_dissolve(bool agree) {
    return send_ws(QStringLiteral("vote_dissolve"), one(QStringLiteral("agree"), agree));
}

bool NetworkManager::request_sync_state() {
    // The false argument keeps this frame out of the queue: without an open channel it is dropped
    // and the result is false.
    return send_ws(QStringLiteral("sync_state"), QJsonObject(), false);
}

bool NetworkManager::send_emote(const QString& icon, const QString& text, const QString& emote_id) {
    QJsonObject p;
    p.insert(QStringLiteral("icon"), icon);
    p.insert(QStringLiteral("text"), text);
    if (!emote_id.isEmpty())
        p.insert(QStringLiteral("emoteId"), emote_id);
    // Emotes and chat are not queued either, so a message written during an outage does not appear
    // late after the reconnect.
    return send_ws(QStringLiteral("emote"), p, false);
}

bool NetworkManager::send_chat(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    return send_ws(QStringLiteral("chat"), one(QStringLiteral("text"), t), false);
}

// ========================================================================= REST

void NetworkManager::api_request(const QString& method, const QString& path,
                                 const std::optional<QJsonObject>& body, bool use_auth,
                                 ApiCallback done) {
    // Every REST call goes through here, and done receives the outcome as an ApiResult: transport
    // failure, HTTP error or success. An address that is not http or https fails with status 0 and
    // is never sent. done may be empty.
    AppConfig* cfg = config();
    const QUrl url(cfg ? cfg->get_api_url(path) : QString());
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        ApiResult r;
        r.status = 0;
        r.error = QStringLiteral("网络请求发起失败 (%1)").arg(int(QNetworkReply::ProtocolUnknownError));
        // Answer from the event loop like every other call.
        QTimer::singleShot(0, this, [r, done] {
            if (done)
                done(r);
        });
        return;
    }

    QNetworkRequest req(url);
    // A redirect must never carry the bearer token to another address.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setRawHeader("Accept", "application/json");
    QByteArray payload;
    if (body) {
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        payload = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }
    // Without a usable token the request still goes out, only without the header, and the server's
    // answer decides what happens.
    if (use_auth) {
        const QString token = usable_token();
        if (!token.isEmpty())
            req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    }

    QNetworkReply* reply = body ? _nam->sendCustomRequest(req, method.toLatin1(), payload)
                                : _nam->sendCustomRequest(req, method.toLatin1());
    // Counts requests on the wire. The finished handler takes it down again on every outcome; a
    // request refused above for its address is never counted.
    ++_outstanding;
    // The limit is on the whole request (Qt's own transfer time-out only
    // notices silence, so a server trickling bytes would hold the call open).
    auto timed_out = std::make_shared<bool>(false);
    // The timer is a child of the reply and goes away with it, so a request that finishes in time
    // leaves nothing behind to fire.
    auto* limit = new QTimer(reply);
    limit->setSingleShot(true);
    // The flag is set before abort() because abort() emits finished straight away. Without it the
    // handler would see a cancelled operation and could not tell a time-out from it.
    connect(limit, &QTimer::timeout, reply, [reply, timed_out] {
        *timed_out = true;
        reply->abort();
    });
    limit->start(REQUEST_TIMEOUT_MS);
    // sent_to is filled when the handler is created, right after sending, and so holds the address
    // the request went to. The manager is the context object, so the callback does not run once it
    // has been destroyed.
    connect(reply, &QNetworkReply::finished, this, [this, reply, done, timed_out, sent_to = current_base()] {
        --_outstanding;
        QVariant status_attr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        QNetworkReply::NetworkError net = *timed_out ? QNetworkReply::TimeoutError : reply->error();
        const QByteArray bytes = reply->readAll();
        reply->deleteLater();
        if (current_base() != sent_to) {
            // The server address changed while the request was out: what the
            // previous server answers (an account, a token, a refusal of the
            // token) says nothing about the new one, so the call counts as
            // cancelled.
            status_attr = QVariant();
            // The cleared attribute makes the status 0, which leads into the transport-failure
            // branch below. The caller sees ok == false, and no data from the previous server is
            // passed on.
            net = QNetworkReply::OperationCanceledError;
        }
        const int status = status_attr.isValid() ? status_attr.toInt() : 0;

        ApiResult r;
        r.status = status;
        // Errors below 200 are transport failures (connection, time-out,
        // proxy); above are HTTP answers that Qt also reports as errors.
        const bool transport_failed =
            status == 0 || (net != QNetworkReply::NoError && int(net) < 200);
        // A 404 is reported by Qt as error 203 and is treated as an answer, so its body is still
        // read. A time-out after a 200 header has error 4 and is a failure, though status then
        // still says 200; callers should test ok first.
        if (transport_failed) {
            r.ok = false;
            r.error = QStringLiteral("网络连接失败 (%1)").arg(int(net));
            if (done)
                done(r);
            return;
        }
        QJsonParseError perr{};
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &perr);
        // A body that is not a JSON object becomes an empty one. This does not turn a 2xx answer
        // into a failure, so callers have to cope with missing fields.
        const QJsonObject data =
            (perr.error == QJsonParseError::NoError && doc.isObject()) ? doc.object() : QJsonObject();
        r.data = data;
        // Redirects are not followed, so a 302 ends up in the branch below like any other refusal.
        if (status >= 200 && status <= 299) {
            r.ok = true;
        } else {
            r.ok = false;
            const QJsonValue msg = data.value(QStringLiteral("message"));
            const QJsonValue err = data.value(QStringLiteral("error"));
            if (msg.isString() && !msg.toString().isEmpty())
                r.error = msg.toString();
            else if (err.isString() && !err.toString().isEmpty())
                r.error = err.toString();
            else
                r.error = QStringLiteral("请求失败 (HTTP %1)").arg(status);
            // The code is taken from the body and may come out empty; has_code is set for every
            // HTTP error regardless. Transport failures return earlier and leave both at their
            // defaults.
            r.code = GameState::json_text(data.value(QStringLiteral("code")));
            r.has_code = true;
        }
        if (done)
            done(r);
    });
}

void NetworkManager::check_health(ApiCallback done) {
    api_request(QStringLiteral("GET"), QStringLiteral("/api/health"), std::nullopt, false,
                std::move(done));
}

// Takes over the result of a sign-in: token first, then the account, then the channel. The order
// matters because connect_ws() needs the new token and its address recorded.
void NetworkManager::apply_auth_reply(const ApiResult& result) {
    AppConfig* cfg = config();
    GameState* gs = state();
    const QJsonValue tok = result.data.value(QStringLiteral("token"));
    const QString token = tok.isString() ? tok.toString().trimmed() : QString();
    if (cfg && !token.isEmpty()) {
        cfg->set_jwt_token(token);
        _token_base = current_base();
    }
    if (gs) {
        gs->set_auth(object_at(result.data, QStringLiteral("user")),
                     object_at(result.data, QStringLiteral("profile")));
    }
    // Read back instead of using the reply's token, since a reply without one keeps the token
    // already held. If that token is unchanged and its channel is up, connect_ws() does nothing.
    const QString held = usable_token();
    if (!held.isEmpty())
        connect_ws(held);
}

// Every sign-in style call: on success the reply's account and token become ours.
void NetworkManager::post_auth(const QString& path, const QJsonObject& body, bool with_token,
                               ApiCallback done) {
    // The reply is applied before done runs, so the caller's callback already sees the new account
    // and token. A failed call changes nothing here and is only passed on.
    api_request(QStringLiteral("POST"), path, body, with_token, [this, done](const ApiResult& r) {
        if (r.ok)
            apply_auth_reply(r);
        if (done)
            done(r);
    });
}

void NetworkManager::auth_guest(const QString& display_name, ApiCallback done) {
    QJsonObject body;
    body.insert(QStringLiteral("displayName"), display_name);
    // The locally stored profile is sent along with the new account, as it is in auth_register.
    // Login and bind do not send it.
    if (AppConfig* cfg = config())
        body.insert(QStringLiteral("localProfile"), cfg->build_local_profile_payload().to_json());
    post_auth(QStringLiteral("/api/auth/guest"), body, false, std::move(done));
}

void NetworkManager::auth_register(const QString& username, const QString& password,
                                   const QString& display_name, ApiCallback done) {
    QJsonObject body;
    body.insert(QStringLiteral("username"), username);
    body.insert(QStringLiteral("password"), password);
    body.insert(QStringLiteral("displayName"), display_name);
    if (AppConfig* cfg = config())
        body.insert(QStringLiteral("localProfile"), cfg->build_local_profile_payload().to_json());
    post_auth(QStringLiteral("/api/auth/register"), body, false, std::move(done));
}

void NetworkManager::auth_login(const QString& username, const QString& password, ApiCallback done) {
    QJsonObject body;
    body.insert(QStringLiteral("username"), username);
    body.insert(QStringLiteral("password"), password);
    post_auth(QStringLiteral("/api/auth/login"), body, false, std::move(done));
}

void NetworkManager::auth_bind(const QString& username, const QString& password,
                               const QString& display_name, ApiCallback done) {
    QJsonObject body;
    body.insert(QStringLiteral("username"), username);
    body.insert(QStringLiteral("password"), password);
    body.insert(QStringLiteral("displayName"), display_name);
    // The only sign-in call that sends the current token, since it attaches a name and password to
    // the account already signed in.
    post_auth(QStringLiteral("/api/auth/bind"), body, true, std::move(done));
}

// Checks the stored token against the server. Success refreshes the account and opens the channel;
// a 401 removes the token and the account; any other failure leaves both alone. done runs last, so
// it sees the result of these steps.
void NetworkManager::fetch_me(ApiCallback done) {
    api_request(QStringLiteral("GET"), QStringLiteral("/api/auth/me"), std::nullopt, true,
                [this, done](const ApiResult& r) {
                    GameState* gs = state();
                    AppConfig* cfg = config();
                    if (r.ok) {
                        if (gs) {
                            gs->set_auth(object_at(r.data, QStringLiteral("user")),
                                         object_at(r.data, QStringLiteral("profile")),
                                         GameState::json_text(r.data.value(QStringLiteral("activeRoomCode"))));
                        }
                        const QString held = usable_token();
                        if (!held.isEmpty())
                            connect_ws(held);
                    } else if (r.status == 401) {
                        qInfo().noquote() << "[NetworkManager] Stored session was refused; signing out";
                        if (cfg)
                            cfg->set_jwt_token(QString());
                        if (gs)
                            gs->clear_auth();
                    }
                    if (done)
                        done(r);
                });
}

// Start-up path: check the stored token, or sign in as a guest if there is none, then load the
// friend list. done gets the result of the session step; a failed friend list is ignored, as the
// session itself is valid.
void NetworkManager::ensure_session(ApiCallback done) {
    // Captures by value, because it is copied into the fetch_me callback and may run long after
    // this function has returned.
    auto guest = [this, done] {
        auth_guest(GUEST_DISPLAY_NAME, [this, done](const ApiResult& g) {
            if (!g.ok) {
                if (done)
                    done(g);
                return;
            }
            refresh_friends([done, g](const ApiResult&) {
                if (done)
                    done(g);
            });
        });
    };
    if (usable_token().isEmpty()) {
        guest();
        return;
    }
    // When the answer is 401, fetch_me() has already removed the token and the account before this
    // callback runs, so the guest sign-in starts from an empty session.
    fetch_me([this, done, guest](const ApiResult& me) {
        if (me.ok) {
            refresh_friends([done, me](const ApiResult&) {
                if (done)
                    done(me);
            });
        } else if (me.status == 401) {
            // Only a refusal of the token itself replaces the account.
            guest();
        } else {
            // No answer or a server fault: keep the stored token (a
            // registered account is never swapped for a guest because the
            // network failed) and report the session as offline.
            qInfo().noquote() << "[NetworkManager] Session check failed; staying offline";
            if (done)
                done(me);
        }
    });
}

// Wraps a callback so that a successful reply first replaces the friend list in GameState. A
// success without a friends array therefore empties the list. Use it only for endpoints that
// answer with the complete list.
ApiCallback NetworkManager::taking_friend_list(ApiCallback done) {
    return [this, done = std::move(done)](const ApiResult& r) {
        if (r.ok) {
            if (GameState* gs = state())
                gs->set_friends(array_at(r.data, QStringLiteral("friends")));
        }
        if (done)
            done(r);
    };
}

void NetworkManager::refresh_friends(ApiCallback done) {
    api_request(QStringLiteral("GET"), QStringLiteral("/api/friends"), std::nullopt, true,
                taking_friend_list(std::move(done)));
}

// The list is taken from this call's own reply, so no second request follows, unlike in
// remove_friend.
void NetworkManager::add_friend(const QString& query, ApiCallback done) {
    api_request(QStringLiteral("POST"), QStringLiteral("/api/friends/add"),
                one(QStringLiteral("query"), query.trimmed()), true, taking_friend_list(std::move(done)));
}

void NetworkManager::remove_friend(const QString& friend_user_id, ApiCallback done) {
    // The id becomes one path segment, so reserved characters are encoded: "a/b" is sent as
    // "a%2Fb" and cannot change the path.
    const QString path = QStringLiteral("/api/friends/") +
                         QString::fromLatin1(QUrl::toPercentEncoding(friend_user_id));
    api_request(QStringLiteral("DELETE"), path, std::nullopt, true,
                [this, done](const ApiResult& r) {
                    if (!r.ok) {
                        if (done)
                            done(r);
                        return;
                    }
                    // The list is fetched anew after the removal. done receives the result of the
                    // removal, even if fetching the list fails.
                    refresh_friends([done, r](const ApiResult&) {
                        if (done)
                            done(r);
                    });
                });
}

void NetworkManager::invite_friend(const QString& friend_user_id, const QString& room_code,
                                   ApiCallback done) {
    QString code = room_code;
    // An empty room code means the room the player is in. If there is none, the request is sent
    // with an empty roomCode.
    if (code.isEmpty()) {
        if (GameState* gs = state())
            code = gs->active_room_code;
    }
    QJsonObject body;
    body.insert(QStringLiteral("friendUserId"), friend_user_id);
    body.insert(QStringLiteral("roomCode"), code);
    api_request(QStringLiteral("POST"), QStringLiteral("/api/friends/invite"), body, true,
                std::move(done));
}

void NetworkManager::create_room(const QJsonObject& params, ApiCallback done) {
    QJsonObject body = params;
    // The configured appearance is inserted after the copy, so it overrides the same keys in
    // params.
    if (AppConfig* cfg = config()) {
        body.insert(QStringLiteral("characterId"), cfg->player_character_id);
        body.insert(QStringLiteral("frameId"), cfg->avatar_frame_id);
        body.insert(QStringLiteral("titleId"), cfg->title_id);
    }
    api_request(QStringLiteral("POST"), QStringLiteral("/api/rooms"), body, true,
                [this, done](const ApiResult& r) {
                    if (r.ok) {
                        const QJsonObject room = object_at(r.data, QStringLiteral("room"));
                        // A success without a room object leaves the current room as it is.
                        // GameState is updated before done is called, so the callback can rely on
                        // it.
                        if (!room.isEmpty()) {
                            if (GameState* gs = state())
                                gs->set_room(room);
                        }
                    }
                    if (done)
                        done(r);
                });
}

// Only hands the answer to the caller; unlike create_room it does not touch the room in GameState.
void NetworkManager::get_room(const QString& room_code, ApiCallback done) {
    const QString path = QStringLiteral("/api/rooms/") +
                         QString::fromLatin1(QUrl::toPercentEncoding(room_code.trimmed()));
    api_request(QStringLiteral("GET"), path, std::nullopt, true, std::move(done));
}

void NetworkManager::fetch_replays(ApiCallback done) {
    api_request(QStringLiteral("GET"), QStringLiteral("/api/replays"), std::nullopt, true,
                [this, done](const ApiResult& r) {
                    if (r.ok) {
                        // The cache is replaced as a whole, and a successful reply without a
                        // replays array empties it. On failure the previous list is kept.
                        if (GameState* gs = state())
                            gs->cached_replays = array_at(r.data, QStringLiteral("replays"));
                    }
                    if (done)
                        done(r);
                });
}

void NetworkManager::sync_profile_to_cloud(const QString& display_name, ApiCallback done) {
    QJsonObject body;
    if (AppConfig* cfg = config())
        body.insert(QStringLiteral("profile"), cfg->build_local_profile_payload().to_json());
    // An empty name is left out of the request instead of being sent as an empty value. The reply
    // goes to the caller only and is not written to GameState.
    if (!display_name.isEmpty())
        body.insert(QStringLiteral("displayName"), display_name);
    api_request(QStringLiteral("PUT"), QStringLiteral("/api/profile"), body, true, std::move(done));
}
