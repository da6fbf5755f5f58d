#include "game_server.h"
#include "hot_update_folder.h"

#include <QDateTime>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <QTimer>
#include <QWebSocket>
#include <QtDebug>

#include <algorithm>

namespace {
qint64 now_ms() { return QDateTime::currentMSecsSinceEpoch(); }

const QString kNotInRoom = QStringLiteral("你当前不在房间中");

QString method_name(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Head: return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options: return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch: return QStringLiteral("PATCH");
    default: return QStringLiteral("OTHER");
    }
}

// Path segments after splitting the still-encoded path, each decoded on its
// own, so an encoded "/" inside an id stays inside that segment.
QStringList path_segments(const QUrl &url)
{
    QStringList out;
    const QString encoded = url.path(QUrl::FullyEncoded);
    for (const QString &part : encoded.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        out << QUrl::fromPercentEncoding(part.toUtf8());
    return out;
}

int int_or(const QJsonObject &o, const char *key, int fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? v.toInt(fallback) : fallback;
}

// A true/false field of a request; none when it is missing or not a flag.
std::optional<bool> flag_of(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
}

QString bounded_text(const QJsonValue &v, int max_len)
{
    QString out;
    for (const QChar c : v.toString()) {
        if (c.isPrint() || c.isSurrogate())
            out.append(c);
    }
    out = out.trimmed().left(max_len);
    if (!out.isEmpty() && out.back().isHighSurrogate())
        out.chop(1); // never cut a character in two
    return out;
}
} // namespace

// Counts what each HTTP connection brings in until its request is answered,
// and cuts off one that brings more than a request may hold. A connection
// that turned into a room channel is left to the WebSocket limits.
class RequestBudgetServer : public QTcpServer {
public:
    RequestBudgetServer(qint64 limit, QObject *parent) : QTcpServer(parent), _limit(limit) {}

    void request_answered(QTcpSocket *socket)
    {
        const auto it = _received.find(socket);
        if (it != _received.end())
            *it = 0;
    }
    void release(QTcpSocket *socket)
    {
        socket->disconnect(this);
        _received.remove(socket);
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        _received.insert(socket, 0);
        // Connected before the HTTP server's own reader, so this runs first
        // and sees what has just come in.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            const auto it = _received.find(socket);
            if (it == _received.end())
                return;
            *it += socket->bytesAvailable();
            if (*it > _limit) {
                qInfo().noquote() << "[GameServer] Request too large, connection cut off";
                _received.erase(it);
                socket->abort();
            }
        });
        connect(socket, &QObject::destroyed, this, [this, socket] { _received.remove(socket); });
        addPendingConnection(socket);
    }

private:
    qint64 _limit;
    QHash<QTcpSocket *, qint64> _received;
};

GameServer::GameServer(QObject *parent) : QAbstractHttpServer(parent)
{
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &GameServer::on_new_websocket);
}

GameServer::~GameServer()
{
    const auto sockets = _connections.keys();
    for (QWebSocket *ws : sockets) {
        ws->disconnect(this);
        ws->abort();
        delete ws;
    }
}

bool GameServer::start(const GameServerOptions &options, QString *error)
{
    _match_options = options.match;
    _stale_connection_ms = std::max(1, options.stale_connection_ms);
    _max_pending_send_bytes = std::max<qint64>(MAX_FRAME_BYTES, options.max_pending_send_bytes);
    _accounts = std::make_unique<AccountStore>(options.pbkdf2_iterations);
    if (!_accounts->open(options.data_folder, error))
        return false;
    for (const QJsonObject &snap : _accounts->load_room_snapshots()) {
        const QString code = snap.value(QStringLiteral("code")).toString();
        if (!_rooms.restore(snap))
            _accounts->delete_room_snapshot(code);
    }
    if (!options.hotupdate_folder.isEmpty()) {
        _hotupdate = std::make_unique<HotUpdateFolder>(options.hotupdate_folder);
        if (!_hotupdate->valid()) {
            if (error)
                *error = QStringLiteral("hot-update folder does not exist");
            return false;
        }
    }
    _tcp = new RequestBudgetServer(MAX_REQUEST_BYTES, this);
    if (_tcp->listen(options.address, options.port)) {
        bind(_tcp);
        _port = _tcp->serverPort();
    }
    if (_port == 0) {
        if (error)
            *error = QStringLiteral("cannot listen on %1:%2").arg(options.address.toString()).arg(options.port);
        return false;
    }
    _stale_sweep = new QTimer(this);
    connect(_stale_sweep, &QTimer::timeout, this, &GameServer::drop_stale_connections);
    _stale_sweep->start(std::clamp(_stale_connection_ms / 4, 20, 5000));
    qInfo().noquote() << "[GameServer] Listening on" << options.address.toString() + QLatin1Char(':')
                             + QString::number(_port);
    return true;
}

// ---------------------------------------------------------------- REST

GameServer::Reply GameServer::error_reply(int status, const QString &code, const QString &message)
{
    Reply r;
    r.status = status;
    r.body.insert(QStringLiteral("ok"), false);
    r.body.insert(QStringLiteral("code"), code);
    r.body.insert(QStringLiteral("message"), message);
    return r;
}

void GameServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    _tcp->request_answered(socket);
    const Reply r = error_reply(404, QStringLiteral("NOT_FOUND"), QStringLiteral("接口不存在"));
    makeResponder(request, socket)
        .write(QJsonDocument(r.body).toJson(QJsonDocument::Compact), "application/json",
               QHttpServerResponder::StatusCode(r.status));
}

bool GameServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // A WebSocket upgrade is accepted here without an answer: the base class
    // then hands the socket to its WebSocket server, and the token is checked
    // on the new connection (so a refusal can carry a close code).
    for (const auto &[key, value] : request.headers()) {
        if (key.compare("upgrade", Qt::CaseInsensitive) == 0
            && value.trimmed().compare("websocket", Qt::CaseInsensitive) == 0) {
            _tcp->release(socket);
            return true;
        }
    }
    _tcp->request_answered(socket);
    const QStringList seg = path_segments(request.url());
    QHttpServerResponder responder = makeResponder(request, socket);
    // Log the method and the path only: never the query, headers or body.
    const QString log_path = request.url().path();

    if (_hotupdate && seg.size() >= 3 && seg[0] == QLatin1String("api")
        && seg[1] == QLatin1String("hotupdate") && request.method() == QHttpServerRequest::Method::Get) {
        if (seg.size() == 3 && seg[2] == QLatin1String("manifest.json")) {
            const QByteArray bytes = _hotupdate->manifest_bytes();
            responder.write(bytes, "application/json", QHttpServerResponder::StatusCode::Ok);
            qInfo().noquote() << "[GameServer] GET" << log_path << 200;
            return true;
        }
        if (seg.size() == 4 && seg[2] == QLatin1String("packs")) {
            const QString path = _hotupdate->pack_path(seg[3]);
            auto *file = new QFile(path);
            if (!path.isEmpty() && file->open(QIODevice::ReadOnly)) {
                // The responder owns the file and streams it.
                responder.write(file, "application/octet-stream", QHttpServerResponder::StatusCode::Ok);
                qInfo().noquote() << "[GameServer] GET" << log_path << 200;
                return true;
            }
            delete file;
        }
    }

    Reply reply;
    if (request.body().size() > MAX_BODY_BYTES) {
        reply = error_reply(413, QStringLiteral("BODY_TOO_LARGE"), QStringLiteral("请求内容过大"));
    } else if (seg.isEmpty() || seg[0] != QLatin1String("api")) {
        reply = error_reply(404, QStringLiteral("NOT_FOUND"), QStringLiteral("接口不存在"));
    } else {
        reply = route(request, seg.mid(1).join(QLatin1Char('/')));
    }
    responder.write(QJsonDocument(reply.body).toJson(QJsonDocument::Compact), "application/json",
                    QHttpServerResponder::StatusCode(reply.status));
    qInfo().noquote() << "[GameServer]" << method_name(request.method()) << log_path << reply.status;
    return true;
}

UserAccount GameServer::authenticate(const QHttpServerRequest &request)
{
    for (const auto &[key, value] : request.headers()) {
        if (key.compare("authorization", Qt::CaseInsensitive) != 0)
            continue;
        const QByteArray v = value.trimmed();
        if (v.size() > 7 && v.left(7).compare("bearer ", Qt::CaseInsensitive) == 0)
            return _accounts->user_for_token(QString::fromLatin1(v.mid(7).trimmed()));
    }
    return {};
}

GameServer::Reply GameServer::route(const QHttpServerRequest &request, const QString &path)
{
    using M = QHttpServerRequest::Method;
    const M method = request.method();
    const QStringList seg = path.split(QLatin1Char('/'));

    QJsonObject body;
    const bool has_body = method == M::Post || method == M::Put;
    if (has_body && !request.body().trimmed().isEmpty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(request.body());
        if (!doc.isObject())
            return error_reply(400, QStringLiteral("BAD_REQUEST"), QStringLiteral("请求格式错误"));
        body = doc.object();
    }

    const auto wrong_method = [] {
        return error_reply(405, QStringLiteral("METHOD_NOT_ALLOWED"), QStringLiteral("请求方法不支持"));
    };

    if (path == QLatin1String("health")) {
        if (method != M::Get)
            return wrong_method();
        Reply r;
        r.body.insert(QStringLiteral("ok"), true);
        r.body.insert(QStringLiteral("service"), QStringLiteral("mahjong_server"));
        r.body.insert(QStringLiteral("serverTime"), now_ms());
        return r;
    }
    if (path == QLatin1String("auth/guest"))
        return method == M::Post ? api_guest(body) : wrong_method();
    if (path == QLatin1String("auth/register"))
        return method == M::Post ? api_register(body) : wrong_method();
    if (path == QLatin1String("auth/login"))
        return method == M::Post ? api_login(body) : wrong_method();

    // Everything below acts for the bearer of the token.
    static const QStringList authed = {QStringLiteral("auth"), QStringLiteral("profile"),
                                       QStringLiteral("friends"), QStringLiteral("rooms"),
                                       QStringLiteral("replays")};
    if (!authed.contains(seg[0]))
        return error_reply(404, QStringLiteral("NOT_FOUND"), QStringLiteral("接口不存在"));
    if (seg[0] == QLatin1String("auth") && path != QLatin1String("auth/bind") && path != QLatin1String("auth/me"))
        return error_reply(404, QStringLiteral("NOT_FOUND"), QStringLiteral("接口不存在"));
    const UserAccount user = authenticate(request);
    if (!user.valid())
        return error_reply(401, QStringLiteral("UNAUTHORIZED"), QStringLiteral("登录已失效，请重新登录"));

    if (path == QLatin1String("auth/bind"))
        return method == M::Post ? api_bind(user, body) : wrong_method();
    if (path == QLatin1String("auth/me"))
        return method == M::Get ? api_me(user) : wrong_method();
    if (path == QLatin1String("profile"))
        return method == M::Put ? api_profile(user, body) : wrong_method();
    if (path == QLatin1String("friends"))
        return method == M::Get ? api_friends(user) : wrong_method();
    if (path == QLatin1String("friends/add"))
        return method == M::Post ? api_add_friend(user, body) : wrong_method();
    if (path == QLatin1String("friends/invite"))
        return method == M::Post ? api_invite(user, body) : wrong_method();
    if (seg.size() == 2 && seg[0] == QLatin1String("friends") && !seg[1].isEmpty())
        return method == M::Delete ? api_remove_friend(user, seg[1]) : wrong_method();
    if (path == QLatin1String("rooms"))
        return method == M::Post ? api_create_room(user, body) : wrong_method();
    if (seg.size() == 2 && seg[0] == QLatin1String("rooms") && !seg[1].isEmpty())
        return method == M::Get ? api_get_room(user, seg[1]) : wrong_method();
    if (path == QLatin1String("replays")) {
        if (method != M::Get)
            return wrong_method();
        Reply r;
        r.body.insert(QStringLiteral("ok"), true);
        r.body.insert(QStringLiteral("replays"), QJsonArray());
        return r;
    }
    return error_reply(404, QStringLiteral("NOT_FOUND"), QStringLiteral("接口不存在"));
}

GameServer::Reply GameServer::auth_reply(const UserAccount &user)
{
    const QString token = _accounts->issue_token(user.id);
    if (token.isEmpty())
        return error_reply(500, QStringLiteral("SERVER_ERROR"), QStringLiteral("服务器内部错误"));
    Reply r;
    r.body.insert(QStringLiteral("ok"), true);
    r.body.insert(QStringLiteral("token"), token);
    r.body.insert(QStringLiteral("user"), user.to_user_record());
    r.body.insert(QStringLiteral("profile"), user.profile);
    return r;
}

GameServer::Reply GameServer::api_guest(const QJsonObject &body)
{
    const UserAccount user = _accounts->create_guest(body.value(QStringLiteral("displayName")).toString(),
                                                     body.value(QStringLiteral("localProfile")).toObject());
    if (!user.valid())
        return error_reply(500, QStringLiteral("SERVER_ERROR"), QStringLiteral("服务器内部错误"));
    return auth_reply(user);
}

std::optional<GameServer::Reply> GameServer::credentials_problem(const QString &username,
                                                              const QString &password)
{
    if (!AccountStore::valid_username(username))
        return error_reply(400, QStringLiteral("BAD_USERNAME"), QStringLiteral("用户名需为 3-24 位字母、数字或下划线"));
    if (!AccountStore::valid_password(password))
        return error_reply(400, QStringLiteral("BAD_PASSWORD"), QStringLiteral("密码长度需为 6-64 位"));
    return std::nullopt;
}

GameServer::Reply GameServer::api_register(const QJsonObject &body)
{
    const QString username = body.value(QStringLiteral("username")).toString().trimmed();
    const QString password = body.value(QStringLiteral("password")).toString();
    if (auto bad = credentials_problem(username, password))
        return *bad;
    QString code;
    const UserAccount user =
        _accounts->register_user(username, password, body.value(QStringLiteral("displayName")).toString(),
                                 body.value(QStringLiteral("localProfile")).toObject(), &code);
    if (!user.valid())
        return error_reply(409, QStringLiteral("USERNAME_TAKEN"), QStringLiteral("该用户名已被注册"));
    return auth_reply(user);
}

GameServer::Reply GameServer::api_login(const QJsonObject &body)
{
    const QString username = body.value(QStringLiteral("username")).toString().trimmed();
    const QString password = body.value(QStringLiteral("password")).toString();
    UserAccount user;
    if (AccountStore::valid_username(username) && !password.isEmpty() && password.size() <= 64)
        user = _accounts->login(username, password);
    if (!user.valid())
        return error_reply(401, QStringLiteral("BAD_CREDENTIALS"), QStringLiteral("用户名或密码错误"));
    return auth_reply(user);
}

GameServer::Reply GameServer::api_bind(const UserAccount &user, const QJsonObject &body)
{
    const QString username = body.value(QStringLiteral("username")).toString().trimmed();
    const QString password = body.value(QStringLiteral("password")).toString();
    if (!user.is_guest)
        return error_reply(409, QStringLiteral("ALREADY_BOUND"), QStringLiteral("该账号已是正式账号"));
    if (auto bad = credentials_problem(username, password))
        return *bad;
    QString code;
    const UserAccount bound = _accounts->bind(user.id, username, password,
                                              body.value(QStringLiteral("displayName")).toString(), &code);
    if (!bound.valid()) {
        if (code == QLatin1String("ALREADY_BOUND"))
            return error_reply(409, code, QStringLiteral("该账号已是正式账号"));
        return error_reply(409, QStringLiteral("USERNAME_TAKEN"), QStringLiteral("该用户名已被注册"));
    }
    return auth_reply(bound);
}

GameServer::Reply GameServer::api_me(const UserAccount &user)
{
    Reply r;
    r.body.insert(QStringLiteral("ok"), true);
    r.body.insert(QStringLiteral("user"), user.to_user_record());
    r.body.insert(QStringLiteral("profile"), user.profile);
    const QString code = _rooms.room_code_of(user.id);
    r.body.insert(QStringLiteral("activeRoomCode"), code.isEmpty() ? QJsonValue() : QJsonValue(code));
    return r;
}

GameServer::Reply GameServer::api_profile(const UserAccount &user, const QJsonObject &body)
{
    const UserAccount updated = _accounts->update_profile(user.id, body.value(QStringLiteral("profile")).toObject(),
                                                          body.value(QStringLiteral("displayName")).toString());
    if (!updated.valid())
        return error_reply(500, QStringLiteral("SERVER_ERROR"), QStringLiteral("服务器内部错误"));
    Reply r;
    r.body.insert(QStringLiteral("ok"), true);
    r.body.insert(QStringLiteral("user"), updated.to_user_record());
    r.body.insert(QStringLiteral("profile"), updated.profile);
    return r;
}

QJsonArray GameServer::friend_records(const QString &user_id)
{
    QJsonArray out;
    for (const UserAccount &f : _accounts->friends_of(user_id)) {
        QString room;
        const QString status = presence_of(f.id, &room);
        QJsonObject rec;
        rec.insert(QStringLiteral("userId"), f.id);
        rec.insert(QStringLiteral("displayName"), f.display_name);
        rec.insert(QStringLiteral("shortId"), f.short_id);
        rec.insert(QStringLiteral("status"), status);
        rec.insert(QStringLiteral("roomCode"), room);
        out.append(rec);
    }
    return out;
}

GameServer::Reply GameServer::api_friends(const UserAccount &user)
{
    Reply r;
    r.body.insert(QStringLiteral("ok"), true);
    r.body.insert(QStringLiteral("friends"), friend_records(user.id));
    return r;
}

GameServer::Reply GameServer::api_add_friend(const UserAccount &user, const QJsonObject &body)
{
    const QString query = body.value(QStringLiteral("query")).toString().trimmed().left(64);
    if (query.isEmpty())
        return error_reply(400, QStringLiteral("BAD_QUERY"), QStringLiteral("请输入好友短号或用户名"));
    const UserAccount other = _accounts->find_by_query(query);
    if (!other.valid())
        return error_reply(404, QStringLiteral("USER_NOT_FOUND"), QStringLiteral("未找到该玩家"));
    if (other.id == user.id)
        return error_reply(400, QStringLiteral("SELF"), QStringLiteral("不能添加自己为好友"));
    if (_accounts->are_friends(user.id, other.id))
        return error_reply(409, QStringLiteral("ALREADY_FRIENDS"), QStringLiteral("你们已经是好友了"));
    if (!_accounts->add_friend(user.id, other.id))
        return error_reply(500, QStringLiteral("SERVER_ERROR"), QStringLiteral("服务器内部错误"));
    // Each side learns the other's presence at once.
    _last_presence.remove(user.id);
    _last_presence.remove(other.id);
    refresh_presence(user.id);
    refresh_presence(other.id);
    Reply r;
    r.body.insert(QStringLiteral("ok"), true);
    r.body.insert(QStringLiteral("friends"), friend_records(user.id));
    return r;
}

GameServer::Reply GameServer::api_remove_friend(const UserAccount &user, const QString &friend_id)
{
    if (!_accounts->are_friends(user.id, friend_id))
        return error_reply(404, QStringLiteral("NOT_FRIENDS"), QStringLiteral("对方不在好友列表中"));
    _accounts->remove_friend(user.id, friend_id);
    Reply r;
    r.body.insert(QStringLiteral("ok"), true);
    return r;
}

GameServer::Reply GameServer::api_invite(const UserAccount &user, const QJsonObject &body)
{
    const QString friend_id = body.value(QStringLiteral("friendUserId")).toString();
    QString code = body.value(QStringLiteral("roomCode")).toString().trimmed();
    const QString own_room = _rooms.room_code_of(user.id);
    if (code.isEmpty())
        code = own_room;
    if (code.isEmpty())
        return error_reply(400, QStringLiteral("NO_ROOM"), QStringLiteral("请先进入房间再邀请好友"));
    if (code != own_room)
        return error_reply(403, QStringLiteral("NOT_IN_ROOM"), QStringLiteral("只能邀请好友加入你所在的房间"));
    if (!_accounts->are_friends(user.id, friend_id))
        return error_reply(403, QStringLiteral("NOT_FRIENDS"), QStringLiteral("只能邀请好友"));
    if (!_user_sockets.contains(friend_id))
        return error_reply(409, QStringLiteral("FRIEND_OFFLINE"), QStringLiteral("好友当前不在线"));
    const RoomState *room = _rooms.room(code);
    QJsonObject invite;
    invite.insert(QStringLiteral("roomCode"), code);
    invite.insert(QStringLiteral("fromUserId"), user.id);
    invite.insert(QStringLiteral("fromDisplayName"), user.display_name);
    invite.insert(QStringLiteral("fromShortId"), user.short_id);
    invite.insert(QStringLiteral("settings"), room ? room->settings : QJsonObject());
    send_to_user(friend_id, QStringLiteral("friend_invite"), invite);
    Reply r;
    r.body.insert(QStringLiteral("ok"), true);
    return r;
}

RoomMember GameServer::member_for(const UserAccount &user, const QJsonObject &payload) const
{
    RoomMember m;
    m.user_id = user.id;
    m.display_name = user.display_name;
    m.short_id = user.short_id;
    m.character_id = payload.value(QStringLiteral("characterId")).toString();
    m.frame_id = payload.value(QStringLiteral("frameId")).toString();
    m.title_id = payload.value(QStringLiteral("titleId")).toString();
    return m;
}

GameServer::Reply GameServer::api_create_room(const UserAccount &user, const QJsonObject &body)
{
    const RoomResult result = _rooms.create_room(member_for(user, body), body);
    if (!result.ok())
        return error_reply(400, result.code, result.message);
    after_leaving_on_the_way(result);
    persist_room(result.room_code);
    broadcast_room(result.room_code);
    refresh_presence(user.id);
    Reply r;
    r.body.insert(QStringLiteral("ok"), true);
    r.body.insert(QStringLiteral("room"), RoomRegistry::room_record(*_rooms.room(result.room_code), user.id));
    return r;
}

GameServer::Reply GameServer::api_get_room(const UserAccount &user, const QString &code)
{
    const RoomState *room = _rooms.room(code.trimmed());
    if (!room)
        return error_reply(404, QStringLiteral("ROOM_NOT_FOUND"), QStringLiteral("房间不存在或已解散"));
    Reply r;
    r.body.insert(QStringLiteral("ok"), true);
    r.body.insert(QStringLiteral("room"), RoomRegistry::room_record(*room, user.id));
    return r;
}

// ---------------------------------------------------------------- room channel

void GameServer::on_new_websocket()
{
    while (hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> owned = nextPendingWebSocketConnection();
        if (!owned)
            continue;
        QWebSocket *ws = owned.release();
        ws->setParent(this);
        // A hard ceiling well above the frame limit; frames between the two
        // are read and refused without closing the connection.
        ws->setMaxAllowedIncomingMessageSize(4 * MAX_FRAME_BYTES);
        ws->setMaxAllowedIncomingFrameSize(4 * MAX_FRAME_BYTES);
        ws->setReadBufferSize(4 * MAX_FRAME_BYTES);

        const QUrl url = ws->requestUrl();
        const UserAccount user =
            url.path() == QLatin1String("/ws")
                ? _accounts->user_for_token(QUrlQuery(url).queryItemValue(QStringLiteral("token"),
                                                                           QUrl::FullyDecoded))
                : UserAccount();
        if (!user.valid()) {
            qInfo().noquote() << "[GameServer] Room channel refused: bad or missing token";
            connect(ws, &QWebSocket::disconnected, ws, &QObject::deleteLater);
            ws->close(QWebSocketProtocol::CloseCode(CLOSE_BAD_TOKEN), QStringLiteral("invalid_token"));
            continue;
        }

        _connections.insert(ws, Connection{user.id, now_ms(), false});
        _user_sockets.insert(user.id, ws);
        connect(ws, &QWebSocket::textMessageReceived, this,
                [this, ws](const QString &text) { on_text_message(ws, text); });
        connect(ws, &QWebSocket::binaryMessageReceived, this, [this, ws](const QByteArray &) {
            // Binary frames carry nothing of ours, but the peer is there.
            const auto it = _connections.find(ws);
            if (it != _connections.end())
                it->last_frame_ms = now_ms();
        });
        connect(ws, &QWebSocket::disconnected, this, [this, ws] { on_socket_closed(ws); });
        qInfo().noquote() << "[GameServer] Room channel open for" << user.id;

        QJsonObject hello;
        hello.insert(QStringLiteral("user"), user.to_user_record());
        hello.insert(QStringLiteral("profile"), user.profile);
        const QString code = _rooms.set_connected(user.id, true);
        hello.insert(QStringLiteral("activeRoomCode"), code.isEmpty() ? QJsonValue() : QJsonValue(code));
        hello.insert(QStringLiteral("serverTime"), now_ms());
        send(ws, QStringLiteral("connected"), hello);
        if (!code.isEmpty()) {
            if (MatchRunner *m = _matches.value(code))
                m->set_seat_connected(_rooms.room(code)->seat_of(user.id), true);
            broadcast_room(code); // the newcomer first learns its room, the others see it back
            send_match_state(user.id);
        }
        refresh_presence(user.id);
    }
}

void GameServer::on_socket_closed(QWebSocket *ws)
{
    const auto it = _connections.find(ws);
    if (it == _connections.end())
        return;
    const QString user_id = it->user_id;
    _connections.erase(it);
    _user_sockets.remove(user_id, ws);
    ws->deleteLater();
    qInfo().noquote() << "[GameServer] Room channel closed for" << user_id;
    if (!_user_sockets.contains(user_id)) {
        const QString code = _rooms.set_connected(user_id, false);
        if (MatchRunner *m = _matches.value(code))
            m->set_seat_connected(_rooms.room(code)->seat_of(user_id), false);
        if (!code.isEmpty())
            broadcast_room(code);
        refresh_presence(user_id);
    }
}

void GameServer::drop_stale_connections()
{
    const qint64 limit = now_ms() - _stale_connection_ms;
    for (auto it = _connections.begin(); it != _connections.end(); ++it) {
        if (!it->dropping && it->last_frame_ms < limit) {
            qInfo().noquote() << "[GameServer] Room channel silent too long, dropped for" << it->user_id;
            drop_later(it.key());
        }
    }
}

void GameServer::drop_later(QWebSocket *ws)
{
    const auto it = _connections.find(ws);
    if (it == _connections.end() || it->dropping)
        return;
    it->dropping = true;
    // Not from inside the send or sweep that found the fault: closing runs
    // the disconnect handling, which may move a match on.
    QMetaObject::invokeMethod(ws, &QWebSocket::abort, Qt::QueuedConnection);
}

void GameServer::on_text_message(QWebSocket *ws, const QString &text)
{
    const auto it = _connections.find(ws);
    if (it == _connections.end() || it->dropping)
        return;
    it->last_frame_ms = now_ms();
    // The sender is the account of this connection, whatever the frame says.
    const QString user_id = it->user_id;
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() > MAX_FRAME_BYTES) {
        qInfo().noquote() << "[GameServer] Oversized frame ignored from" << user_id;
        return;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (!doc.isObject())
        return;
    const QJsonObject env = doc.object();
    const QString type = env.value(QStringLiteral("type")).toString();
    const QJsonValue payload = env.value(QStringLiteral("payload"));
    if (type.isEmpty() || !(payload.isObject() || payload.isNull() || payload.isUndefined()))
        return;
    dispatch(ws, user_id, type, payload.toObject());
}

void GameServer::dispatch(QWebSocket *ws, const QString &user_id, const QString &type, const QJsonObject &p)
{
    if (type == QLatin1String("ping")) {
        QJsonObject pong;
        if (p.value(QStringLiteral("ts")).isDouble())
            pong.insert(QStringLiteral("ts"), p.value(QStringLiteral("ts")));
        pong.insert(QStringLiteral("serverTime"), now_ms());
        send(ws, QStringLiteral("pong"), pong);
        return;
    }
    if (type == QLatin1String("join_room")) {
        const UserAccount user = _accounts->find_user(user_id);
        if (!user.valid())
            return send_error(ws, QStringLiteral("AUTH_INVALID"), QStringLiteral("登录凭证已失效，请重新登录"));
        const QString code = p.value(QStringLiteral("code")).toString().trimmed();
        const RoomResult r = _rooms.join(member_for(user, p), code);
        finish_room_op(ws, user_id, r);
        // Someone coming back into a running match also gets the table.
        if (r.ok() && _matches.contains(r.room_code))
            send_match_state(user_id);
        return;
    }
    if (type == QLatin1String("leave_room")) {
        const RoomResult r = _rooms.leave(user_id);
        if (r.ok()) {
            if (MatchRunner *m = _matches.value(r.room_code))
                m->hand_seat_to_computer(r.left_seat);
        }
        return finish_room_op(ws, user_id, r);
    }
    if (type == QLatin1String("add_ai"))
        return finish_room_op(ws, user_id,
                              _rooms.add_ai(user_id, int_or(p, "seat", -1),
                                            p.value(QStringLiteral("personality")).toString()));
    if (type == QLatin1String("remove_ai"))
        return finish_room_op(ws, user_id, _rooms.remove_ai(user_id, int_or(p, "seat", -1)));
    if (type == QLatin1String("swap_seat")) {
        const int target = int_or(p, "targetSeat", int_or(p, "seat", -1));
        return finish_room_op(ws, user_id, _rooms.swap_seat(user_id, target));
    }
    if (type == QLatin1String("kick_player"))
        return finish_room_op(ws, user_id, _rooms.kick(user_id, int_or(p, "seat", -1)));
    if (type == QLatin1String("transfer_host"))
        return finish_room_op(ws, user_id, _rooms.transfer_host(user_id, int_or(p, "targetSeat", -1)));
    if (type == QLatin1String("set_ready")) {
        const std::optional<bool> ready = flag_of(p, "ready");
        if (!ready)
            return send_bad_request(ws);
        return finish_room_op(ws, user_id, _rooms.set_ready(user_id, *ready));
    }
    if (type == QLatin1String("update_room_settings"))
        return finish_room_op(ws, user_id, _rooms.update_settings(user_id, p));
    if (type == QLatin1String("start_match"))
        return start_match(ws, user_id);
    if (type == QLatin1String("sync_state")) {
        const QString code = _rooms.room_code_of(user_id);
        if (code.isEmpty())
            return send_error(ws, QStringLiteral("NOT_IN_ROOM"), kNotInRoom);
        if (MatchRunner *m = _matches.value(code)) {
            const int seat = _rooms.room(code)->seat_of(user_id);
            send(ws, QStringLiteral("game_state"), m->game_state_payload(seat));
            return;
        }
        send(ws, QStringLiteral("room_state"), RoomRegistry::room_record(*_rooms.room(code), user_id));
        return;
    }
    if (type == QLatin1String("emote")) {
        QJsonObject out;
        out.insert(QStringLiteral("icon"), bounded_text(p.value(QStringLiteral("icon")), 16));
        out.insert(QStringLiteral("text"), bounded_text(p.value(QStringLiteral("text")), 64));
        static const QRegularExpression id_re(QStringLiteral("^[a-z0-9_]{1,32}$"));
        const QString emote_id = p.value(QStringLiteral("emoteId")).toString();
        if (id_re.match(emote_id).hasMatch())
            out.insert(QStringLiteral("emoteId"), emote_id);
        return relay_to_room(ws, user_id, type, out);
    }
    if (type == QLatin1String("chat")) {
        const QString text = bounded_text(p.value(QStringLiteral("text")), 200);
        if (text.isEmpty())
            return send_error(ws, QStringLiteral("BAD_REQUEST"), QStringLiteral("消息内容不能为空"));
        QJsonObject out;
        out.insert(QStringLiteral("text"), text);
        return relay_to_room(ws, user_id, type, out);
    }
    static const QStringList match_types = {QStringLiteral("next_round"), QStringLiteral("game_action"),
                                            QStringLiteral("set_trustee"), QStringLiteral("request_dissolve"),
                                            QStringLiteral("vote_dissolve")};
    if (match_types.contains(type))
        return match_request(ws, user_id, type, p);
    if (type == QLatin1String("poker_action"))
        return send_error(ws, QStringLiteral("NOT_PLAYING"), QStringLiteral("当前没有进行中的对局"));
    send_error(ws, QStringLiteral("UNKNOWN_TYPE"), QStringLiteral("不支持的消息类型"));
}

void GameServer::finish_room_op(QWebSocket *ws, const QString &user_id, const RoomResult &result)
{
    if (!result.ok())
        return send_error(ws, result.code, result.message);
    if (result.left_room_code != result.room_code)
        after_leaving_on_the_way(result);
    if (!result.kicked_user_id.isEmpty()) {
        QJsonObject kicked;
        kicked.insert(QStringLiteral("reason"), QStringLiteral("您已被房主请出房间"));
        kicked.insert(QStringLiteral("roomCode"), result.room_code);
        send_to_user(result.kicked_user_id, QStringLiteral("kicked"), kicked);
        refresh_presence(result.kicked_user_id);
    }
    persist_room(result.room_code);
    broadcast_room(result.room_code);
    refresh_presence(user_id);
}

void GameServer::after_leaving_on_the_way(const RoomResult &result)
{
    // A join or create took the member out of another room first: a running
    // match there goes on with a computer player, and the others see it.
    const QString &left = result.left_room_code;
    if (left.isEmpty())
        return;
    if (MatchRunner *m = _matches.value(left))
        m->hand_seat_to_computer(result.left_seat);
    persist_room(left);
    broadcast_room(left);
    refresh_room_presence(left);
}

void GameServer::relay_to_room(QWebSocket *ws, const QString &user_id, const QString &type, QJsonObject payload)
{
    const RoomState *room = _rooms.room_of(user_id);
    if (!room)
        return send_error(ws, QStringLiteral("NOT_IN_ROOM"), kNotInRoom);
    const int seat = room->seat_of(user_id);
    payload.insert(QStringLiteral("seat"), seat);
    payload.insert(QStringLiteral("userId"), user_id);
    payload.insert(QStringLiteral("displayName"), room->seats[seat].display_name);
    payload.insert(QStringLiteral("serverTime"), now_ms());
    for (const QString &member : _rooms.human_user_ids(room->code))
        send_to_user(member, type, payload);
}

void GameServer::send(QWebSocket *ws, const QString &type, const QJsonObject &payload)
{
    QJsonObject env;
    env.insert(QStringLiteral("type"), type);
    env.insert(QStringLiteral("payload"), payload);
    const auto it = _connections.constFind(ws);
    if (it != _connections.constEnd() && it->dropping)
        return;
    ws->sendTextMessage(QString::fromUtf8(QJsonDocument(env).toJson(QJsonDocument::Compact)));
    if (it != _connections.constEnd() && ws->bytesToWrite() > _max_pending_send_bytes) {
        qInfo().noquote() << "[GameServer] Room channel not reading, dropped for" << it->user_id;
        drop_later(ws);
    }
}

void GameServer::send_to_user(const QString &user_id, const QString &type, const QJsonObject &payload)
{
    const auto sockets = _user_sockets.values(user_id);
    for (QWebSocket *ws : sockets)
        send(ws, type, payload);
}

void GameServer::send_error(QWebSocket *ws, const QString &code, const QString &message)
{
    QJsonObject p;
    p.insert(QStringLiteral("code"), code);
    p.insert(QStringLiteral("message"), message);
    send(ws, QStringLiteral("error"), p);
}

void GameServer::send_bad_request(QWebSocket *ws)
{
    send_error(ws, QStringLiteral("BAD_REQUEST"), QStringLiteral("请求格式错误"));
}

void GameServer::broadcast_room(const QString &code)
{
    const RoomState *room = _rooms.room(code);
    if (!room)
        return;
    for (const QString &member : _rooms.human_user_ids(code))
        send_to_user(member, QStringLiteral("room_state"), RoomRegistry::room_record(*room, member));
}

void GameServer::persist_room(const QString &code)
{
    if (code.isEmpty())
        return;
    if (const RoomState *room = _rooms.room(code))
        _accounts->save_room_snapshot(code, RoomRegistry::snapshot(*room));
    else
        _accounts->delete_room_snapshot(code);
}

// ---------------------------------------------------------------- matches

void GameServer::start_match(QWebSocket *ws, const QString &user_id)
{
    const RoomResult r = _rooms.start_match(user_id);
    if (!r.ok())
        return send_error(ws, r.code, r.message);
    const QString code = r.room_code;
    const RoomState *room = _rooms.room(code);
    std::array<MatchRunner::SeatInfo, 4> seats;
    for (int i = 0; i < 4 && i < room->seats.size(); ++i) {
        const RoomSeatState &s = room->seats[i];
        seats[i].human = s.kind == QLatin1String("human");
        seats[i].user_id = s.user_id;
        seats[i].display_name = s.display_name;
        seats[i].connected = s.connected;
    }
    auto *match = new MatchRunner(code, room->settings, seats, _match_options, this);
    _matches.insert(code, match);
    connect(match, &MatchRunner::send_to_seat, this,
            [this, code](int seat, const QString &type, const QJsonObject &payload) {
                const RoomState *room = _rooms.room(code);
                if (room && seat >= 0 && seat < room->seats.size()
                    && room->seats[seat].kind == QLatin1String("human"))
                    send_to_user(room->seats[seat].user_id, type, payload);
            });
    connect(match, &MatchRunner::round_finished, this,
            [this, code](const QJsonObject &settled, const std::array<int, 4> &deltas, int winner) {
                on_round_finished(code, settled, deltas, winner);
            });
    // The runner is deleted later, so ending from inside its own call is safe.
    connect(match, &MatchRunner::match_ended, this, [this, code](MatchRunner::EndReason) { on_match_ended(code); });
    qInfo().noquote() << "[GameServer] Match started in room" << code;
    // Each person first gets a view, then the room turns "playing".
    match->start();
    persist_room(code);
    broadcast_room(code);
    refresh_room_presence(code);
}

void GameServer::match_request(QWebSocket *ws, const QString &user_id, const QString &type, const QJsonObject &p)
{
    const RoomState *room = _rooms.room_of(user_id);
    MatchRunner *match = room ? _matches.value(room->code) : nullptr;
    if (!match)
        return send_error(ws, QStringLiteral("NOT_PLAYING"), QStringLiteral("当前没有进行中的对局"));
    const int seat = room->seat_of(user_id);
    QString message;
    QString code;
    if (type == QLatin1String("game_action")) {
        const QJsonValue action = p.value(QStringLiteral("action"));
        if (!action.isObject())
            return send_bad_request(ws);
        code = match->apply_action(seat, action.toObject(), &message);
    } else if (type == QLatin1String("next_round")) {
        code = match->next_round(seat, &message);
    } else if (type == QLatin1String("request_dissolve")) {
        code = match->request_dissolve(seat, &message);
    } else {
        // set_trustee and vote_dissolve carry one flag each.
        const bool trustee = type == QLatin1String("set_trustee");
        const std::optional<bool> on = flag_of(p, trustee ? "enabled" : "agree");
        if (!on)
            return send_bad_request(ws);
        code = trustee ? match->set_trustee(seat, *on, &message) : match->vote_dissolve(seat, *on, &message);
    }
    if (!code.isEmpty())
        send_error(ws, code, message);
}

void GameServer::send_match_state(const QString &user_id)
{
    const RoomState *room = _rooms.room_of(user_id);
    MatchRunner *match = room ? _matches.value(room->code) : nullptr;
    if (!match)
        return;
    const int seat = room->seat_of(user_id);
    send_to_user(user_id, QStringLiteral("game_state"), match->game_state_payload(seat));
    const QJsonObject vote = match->dissolve_vote_payload();
    if (!vote.isEmpty())
        send_to_user(user_id, QStringLiteral("dissolve_vote"), vote);
}

void GameServer::on_round_finished(const QString &code, QJsonObject settled, const std::array<int, 4> &deltas,
                                   int winner)
{
    const RoomState *room = _rooms.room(code);
    if (!room)
        return;
    for (int seat = 0; seat < 4 && seat < room->seats.size(); ++seat) {
        const RoomSeatState &s = room->seats[seat];
        if (s.kind != QLatin1String("human"))
            continue;
        QJsonObject payload = settled;
        payload.insert(QStringLiteral("profile"), _accounts->record_round(s.user_id, deltas[seat], winner == seat));
        send_to_user(s.user_id, QStringLiteral("round_settled"), payload);
    }
}

void GameServer::on_match_ended(const QString &code)
{
    if (MatchRunner *match = _matches.take(code))
        match->deleteLater();
    _rooms.finish_match(code);
    persist_room(code);
    broadcast_room(code);
    refresh_room_presence(code);
    qInfo().noquote() << "[GameServer] Match over in room" << code;
}

// ---------------------------------------------------------------- presence

QString GameServer::presence_of(const QString &user_id, QString *room_code) const
{
    room_code->clear();
    if (!_user_sockets.contains(user_id))
        return QStringLiteral("offline");
    const RoomState *room = _rooms.room_of(user_id);
    if (!room)
        return QStringLiteral("online");
    *room_code = room->code;
    return room->status == QLatin1String("playing") ? QStringLiteral("in_game") : QStringLiteral("in_room");
}

void GameServer::refresh_presence(const QString &user_id)
{
    QString room;
    const QString status = presence_of(user_id, &room);
    const QString key = status + QLatin1Char('|') + room;
    if (_last_presence.value(user_id) == key)
        return;
    _last_presence.insert(user_id, key);
    QJsonObject p;
    p.insert(QStringLiteral("userId"), user_id);
    p.insert(QStringLiteral("status"), status);
    p.insert(QStringLiteral("roomCode"), room);
    for (const UserAccount &f : _accounts->friends_of(user_id)) {
        if (_user_sockets.contains(f.id))
            send_to_user(f.id, QStringLiteral("friend_status"), p);
    }
}

void GameServer::refresh_room_presence(const QString &code)
{
    for (const QString &member : _rooms.human_user_ids(code))
        refresh_presence(member);
}
