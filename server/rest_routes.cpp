/*
 * Answers the server's HTTP requests. handleRequest lets WebSocket upgrades through, serves the
 * hot update files itself and hands other API paths to route, which parses the body, applies the
 * guest limit and the token check, and picks the method for the path. Those methods return a Reply
 * instead of writing to the socket, and write_reply turns it into JSON, a status and a log line.
 * Password routes return a deferred Reply, whose real answer is written once the hash is done.
 * Some friend and room requests also notify other users before they return.
 */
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

#include "server_util.h"

using namespace server_util;

namespace {

// Gives the method's name for the log line; routing compares the enum itself.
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
    // Empty parts are dropped, so doubled or trailing slashes make no difference: "/api//health/"
    // gives "api" and "health".
    for (const QString &part : encoded.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        out << QUrl::fromPercentEncoding(part.toUtf8());
    return out;
}

} // namespace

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

// Writes its answer itself instead of through write_reply, so it has to report the request to _tcp
// as answered on its own.
void GameServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    _tcp->request_answered(socket);
    const Reply r = error_reply(404, QStringLiteral("NOT_FOUND"), QStringLiteral("接口不存在"));
    makeResponder(request, socket)
        .write(QJsonDocument(r.body).toJson(QJsonDocument::Compact), "application/json",
               QHttpServerResponder::StatusCode(r.status));
}

// Returns true on every path, even for a 404, which tells the base class that the request has been
// dealt with. The order is upgrades first, then hot update files, which are sent as raw bytes,
// then everything that ends in a Reply.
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
    const QStringList seg = path_segments(request.url());
    // Made only after the upgrade check, so a socket that becomes a WebSocket gets no HTTP
    // responder here.
    QHttpServerResponder responder = makeResponder(request, socket);
    // Log the method and the path only: never the query, headers or body.
    const QString log_path = request.url().path();

    // These files need no token and bypass route. A request that finds no file falls through: GET
    // /api/hotupdate/packs/x reaches route as "hotupdate/packs/x", whose first segment is not a
    // known group, and ends as a JSON 404.
    if (_hotupdate && seg.size() >= 3 && seg[0] == QLatin1String("api")
        && seg[1] == QLatin1String("hotupdate") && request.method() == QHttpServerRequest::Method::Get) {
        if (seg.size() == 3 && seg[2] == QLatin1String("manifest.json")) {
            const QByteArray bytes = _hotupdate->manifest_bytes();
            _tcp->request_answered(socket);
            responder.write(bytes, "application/json", QHttpServerResponder::StatusCode::Ok);
            qInfo().noquote() << "[GameServer] GET" << log_path << 200;
            return true;
        }
        if (seg.size() == 4 && seg[2] == QLatin1String("packs")) {
            const QString path = _hotupdate->pack_path(seg[3]);
            auto *file = new QFile(path);
            if (!path.isEmpty() && file->open(QIODevice::ReadOnly)) {
                // The responder owns the file and streams it.
                _tcp->request_answered(socket);
                responder.write(file, "application/octet-stream", QHttpServerResponder::StatusCode::Ok);
                qInfo().noquote() << "[GameServer] GET" << log_path << 200;
                return true;
            }
            // Reached when the path is empty or the file does not open. The responder never took
            // the file over, so it is freed here.
            delete file;
        }
    }

    Reply reply;
    // Tested before route runs, so an oversized body is never parsed as JSON.
    if (request.body().size() > MAX_BODY_BYTES) {
        reply = error_reply(413, QStringLiteral("BODY_TOO_LARGE"), QStringLiteral("请求内容过大"));
    } else if (seg.isEmpty() || seg[0] != QLatin1String("api")) {
        reply = error_reply(404, QStringLiteral("NOT_FOUND"), QStringLiteral("接口不存在"));
    } else {
        // The leading "api" is cut off: /api/friends/add arrives as "friends/add". The responder
        // goes along because a password route may move it away to answer later.
        reply = route(request, seg.mid(1).join(QLatin1Char('/')), socket, responder);
    }
    if (reply.deferred) {
        // A password hash is being worked out; the answer follows.
        _tcp->request_pending(socket);
        // The responder has been moved from by now, so this return must come before the
        // write_reply below.
        return true;
    }
    write_reply(responder, socket, reply, method_name(request.method()) + QLatin1Char(' ') + log_path);
    return true;
}

// Serves both the direct answers of handleRequest and the late ones of password jobs, so it must
// run on the server's thread and with a socket that still exists.
void GameServer::write_reply(QHttpServerResponder &responder, QTcpSocket *socket, const Reply &reply,
                             const QString &what)
{
    _tcp->request_answered(socket);
    const QByteArray body = QJsonDocument(reply.body).toJson(QJsonDocument::Compact);
    // Zero means no waiting time is given. The overload with a header list takes no separate
    // content type, so Content-Type has to be in the list.
    if (reply.retry_after_s > 0) {
        responder.write(body,
                        {{"Content-Type", "application/json"},
                         {"Retry-After", QByteArray::number(reply.retry_after_s)}},
                        QHttpServerResponder::StatusCode(reply.status));
    } else {
        responder.write(body, "application/json", QHttpServerResponder::StatusCode(reply.status));
    }
    // The body stays out of the log, since sign-in replies carry a token.
    qInfo().noquote() << "[GameServer]" << what << reply.status;
}

// Finds the account behind the request's bearer token. A missing or differently formed header
// gives an empty account, which route turns into a 401.
UserAccount GameServer::authenticate(const QHttpServerRequest &request)
{
    for (const auto &[key, value] : request.headers()) {
        if (key.compare("authorization", Qt::CaseInsensitive) != 0)
            continue;
        const QByteArray v = value.trimmed();
        // "bearer " is 7 characters with its space, so a longer value has something after it:
        // "Bearer abc" has 10 and yields "abc". Other authorization schemes are passed over.
        if (v.size() > 7 && v.left(7).compare("bearer ", Qt::CaseInsensitive) == 0)
            return _accounts->user_for_token(QString::fromLatin1(v.mid(7).trimmed()));
    }
    return {};
}

// The order of the tests is part of the behaviour: routes open to all come first, then unknown
// groups are refused, then the token is checked, and only then come the routes that act for a
// user. A 405 is given only once the path itself has matched.
GameServer::Reply GameServer::route(const QHttpServerRequest &request, const QString &path, QTcpSocket *socket,
                                    QHttpServerResponder &responder)
{
    using M = QHttpServerRequest::Method;
    const M method = request.method();
    const QStringList seg = path.split(QLatin1Char('/'));

    QJsonObject body;
    // Bodies of other methods are ignored. A blank POST or PUT body counts as an empty object, so
    // the handlers see missing fields rather than an error.
    const bool has_body = method == M::Post || method == M::Put;
    if (has_body && !request.body().trimmed().isEmpty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(request.body());
        // Catches broken JSON as well as valid JSON that is not an object, such as an array. This
        // comes before the path is looked at, so a bad body gives 400 even on an unknown route.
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
        // A storage fault makes the check fail although the process still answers.
        if (!_accounts->storage_healthy())
            return error_reply(503, QStringLiteral("STORAGE_FAILED"), QStringLiteral("服务器存储故障"));
        Reply r;
        r.body.insert(QStringLiteral("ok"), true);
        r.body.insert(QStringLiteral("service"), QStringLiteral("mahjong_server"));
        r.body.insert(QStringLiteral("serverTime"), now_ms());
        return r;
    }
    const QString address = request.remoteAddress().toString();
    if (path == QLatin1String("auth/guest")) {
        if (method != M::Post)
            return wrong_method();
        int retry = 0;
        // Guest sign-ups have a limiter of their own, so they do not use up the address's password
        // attempts.
        if (!_guests_by_address.take(address, now_ms(), &retry))
            return too_many_requests(retry);
        return api_guest(body);
    }
    if (path == QLatin1String("auth/register"))
        return method == M::Post ? begin_password_request(PasswordWork::Register, body, {}, address, socket, responder)
                                 : wrong_method();
    if (path == QLatin1String("auth/login"))
        return method == M::Post ? begin_password_request(PasswordWork::Login, body, {}, address, socket, responder)
                                 : wrong_method();

    // Everything below acts for the bearer of the token.
    static const QStringList authed = {QStringLiteral("auth"), QStringLiteral("profile"),
                                       QStringLiteral("friends"), QStringLiteral("rooms"),
                                       QStringLiteral("replays")};
    // seg[0] exists even for a bare /api: splitting the empty path gives one empty string, which
    // is not in the list and so gets the 404.
    if (!authed.contains(seg[0]))
        return error_reply(404, QStringLiteral("NOT_FOUND"), QStringLiteral("接口不存在"));
    // Unknown auth paths are refused before the token is looked at. Unknown paths in the other
    // groups reach the token check first, so without a valid token they answer 401 rather than
    // 404.
    if (seg[0] == QLatin1String("auth") && path != QLatin1String("auth/bind") && path != QLatin1String("auth/me"))
        return error_reply(404, QStringLiteral("NOT_FOUND"), QStringLiteral("接口不存在"));
    const UserAccount user = authenticate(request);
    if (!user.valid())
        return error_reply(401, QStringLiteral("UNAUTHORIZED"), QStringLiteral("登录已失效，请重新登录"));

    if (path == QLatin1String("auth/bind"))
        return method == M::Post ? begin_password_request(PasswordWork::Bind, body, user, address, socket, responder)
                                 : wrong_method();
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
    // Has to stay below friends/add and friends/invite, which have the same two-segment shape.
    // Placed above them, it would take "add" for an id and answer their POST with 405.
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
    // Reached with a valid token when the group is known but the rest of the path is not, such as
    // "rooms/a/b".
    return error_reply(404, QStringLiteral("NOT_FOUND"), QStringLiteral("接口不存在"));
}

GameServer::Reply GameServer::too_many_requests(int retry_after_s)
{
    Reply r = error_reply(429, QStringLiteral("TOO_MANY_REQUESTS"), QStringLiteral("操作过于频繁，请稍后再试"));
    // Kept at 1 or more because write_reply sends Retry-After only for a value above 0.
    r.retry_after_s = std::max(1, retry_after_s);
    return r;
}

GameServer::Reply GameServer::storage_failed_reply()
{
    return error_reply(500, QStringLiteral("STORAGE_FAILED"), QStringLiteral("服务器存储失败，请稍后再试"));
}

// The common end of guest sign-up, login, registration and binding, each of which gets a token
// issued here. An empty token is answered as a storage failure; by then a new account has already
// been created, and this does not undo it.
GameServer::Reply GameServer::auth_reply(const UserAccount &user)
{
    const QString token = _accounts->issue_token(user.id);
    if (token.isEmpty())
        return storage_failed_reply();
    Reply r;
    r.body.insert(QStringLiteral("ok"), true);
    r.body.insert(QStringLiteral("token"), token);
    r.body.insert(QStringLiteral("user"), user.to_user_record());
    r.body.insert(QStringLiteral("profile"), user.profile);
    return r;
}

GameServer::Reply GameServer::api_guest(const QJsonObject &body)
{
    // A missing displayName arrives as an empty string and a missing localProfile as an empty
    // object; neither is refused here.
    const UserAccount user = _accounts->create_guest(body.value(QStringLiteral("displayName")).toString(),
                                                     body.value(QStringLiteral("localProfile")).toObject());
    if (!user.valid())
        return storage_failed_reply();
    return auth_reply(user);
}

// Returns nothing when both parts are acceptable, and reports the name first when both are bad.
// Registration and binding use it to say what to correct, while login answers bad input with its
// one general 401.
std::optional<GameServer::Reply> GameServer::credentials_problem(const QString &username,
                                                              const QString &password)
{
    if (!AccountStore::valid_username(username))
        return error_reply(400, QStringLiteral("BAD_USERNAME"), QStringLiteral("用户名需为 3-24 位字母、数字或下划线"));
    if (!AccountStore::valid_password(password))
        return error_reply(400, QStringLiteral("BAD_PASSWORD"), QStringLiteral("密码长度需为 6-64 位"));
    return std::nullopt;
}

GameServer::Reply GameServer::api_me(const UserAccount &user)
{
    Reply r;
    r.body.insert(QStringLiteral("ok"), true);
    r.body.insert(QStringLiteral("user"), user.to_user_record());
    r.body.insert(QStringLiteral("profile"), user.profile);
    const QString code = _rooms.room_code_of(user.id);
    // A user in no room gets JSON null here, not an empty string.
    r.body.insert(QStringLiteral("activeRoomCode"), code.isEmpty() ? QJsonValue() : QJsonValue(code));
    return r;
}

// The id comes from the token's account, not from the body, so a request changes only its sender's
// profile. The reply is built from the updated account, because user still holds the values from
// before the change.
GameServer::Reply GameServer::api_profile(const UserAccount &user, const QJsonObject &body)
{
    const UserAccount updated = _accounts->update_profile(user.id, body.value(QStringLiteral("profile")).toObject(),
                                                          body.value(QStringLiteral("displayName")).toString());
    if (!updated.valid())
        return storage_failed_reply();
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
        // Declared inside the loop so that one friend's room code cannot carry over to the next;
        // it stays empty unless presence_of fills it.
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
    // Cutting the text to 64 characters bounds what is passed to the lookup.
    const QString query = body.value(QStringLiteral("query")).toString().trimmed().left(64);
    if (query.isEmpty())
        return error_reply(400, QStringLiteral("BAD_QUERY"), QStringLiteral("请输入好友短号或用户名"));
    const UserAccount other = _accounts->find_by_query(query);
    if (!other.valid())
        return error_reply(404, QStringLiteral("USER_NOT_FOUND"), QStringLiteral("未找到该玩家"));
    // Can only be told after the lookup, since the query need not be the user's id.
    if (other.id == user.id)
        return error_reply(400, QStringLiteral("SELF"), QStringLiteral("不能添加自己为好友"));
    if (_accounts->are_friends(user.id, other.id))
        return error_reply(409, QStringLiteral("ALREADY_FRIENDS"), QStringLiteral("你们已经是好友了"));
    // Self and existing friendships are ruled out above, so a false here is answered as a storage
    // failure.
    if (!_accounts->add_friend(user.id, other.id))
        return storage_failed_reply();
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
    // Gives an id that is not a friend's its own 404, so that a failed removal below can be
    // answered as a storage failure.
    if (!_accounts->are_friends(user.id, friend_id))
        return error_reply(404, QStringLiteral("NOT_FRIENDS"), QStringLiteral("对方不在好友列表中"));
    if (!_accounts->remove_friend(user.id, friend_id))
        return storage_failed_reply();
    Reply r;
    r.body.insert(QStringLiteral("ok"), true);
    return r;
}

// The checks run from the sender's room to the friendship to the friend's connection, and the
// first that fails decides the answer. Nothing is sent until all have passed.
GameServer::Reply GameServer::api_invite(const UserAccount &user, const QJsonObject &body)
{
    const QString friend_id = body.value(QStringLiteral("friendUserId")).toString();
    QString code = body.value(QStringLiteral("roomCode")).toString().trimmed();
    const QString own_room = _rooms.room_code_of(user.id);
    // The room code is optional and defaults to the sender's own room. A user in no room gets 400
    // NO_ROOM without a code, but 403 NOT_IN_ROOM with one, since no code equals the empty
    // own_room.
    if (code.isEmpty())
        code = own_room;
    if (code.isEmpty())
        return error_reply(400, QStringLiteral("NO_ROOM"), QStringLiteral("请先进入房间再邀请好友"));
    if (code != own_room)
        return error_reply(403, QStringLiteral("NOT_IN_ROOM"), QStringLiteral("只能邀请好友加入你所在的房间"));
    if (!_accounts->are_friends(user.id, friend_id))
        return error_reply(403, QStringLiteral("NOT_FRIENDS"), QStringLiteral("只能邀请好友"));
    // The invite is only sent as a message and not stored here, so a friend without a connection
    // is refused instead of getting it later.
    if (!_user_sockets.contains(friend_id))
        return error_reply(409, QStringLiteral("FRIEND_OFFLINE"), QStringLiteral("好友当前不在线"));
    const RoomState *room = _rooms.room(code);
    QJsonObject invite;
    invite.insert(QStringLiteral("roomCode"), code);
    invite.insert(QStringLiteral("fromUserId"), user.id);
    invite.insert(QStringLiteral("fromDisplayName"), user.display_name);
    invite.insert(QStringLiteral("fromShortId"), user.short_id);
    // The lookup may give null, in which case the invite goes out with empty settings.
    invite.insert(QStringLiteral("settings"), room ? room->settings : QJsonObject());
    send_to_user(friend_id, QStringLiteral("friend_invite"), invite);
    Reply r;
    r.body.insert(QStringLiteral("ok"), true);
    return r;
}

// Identity fields come from the account and only the character, frame and title ids from the
// payload, so a request cannot enter a room under another user's id or name.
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
    // Running out of room codes is the server's condition and gives 503; other refusals are put
    // down to the request and give 400.
    if (!result.ok())
        return error_reply(result.code == QLatin1String("NO_ROOM_CODE") ? 503 : 400, result.code, result.message);
    after_leaving_on_the_way(result);
    if (!persist_room(result.room_code)) {
        // A room that would be gone after a restart is not handed out.
        _rooms.leave(user.id);
        // Called again after the leave so that storage is brought in line with the registry. Its
        // result is not looked at, because the request fails either way.
        persist_room(result.room_code);
        refresh_presence(user.id);
        return storage_failed_reply();
    }
    // Others hear of the room only after it has been stored, so the failure path above has no
    // announcement to take back.
    broadcast_room(result.room_code);
    refresh_presence(user.id);
    Reply r;
    r.body.insert(QStringLiteral("ok"), true);
    r.body.insert(QStringLiteral("room"), RoomRegistry::room_record(*_rooms.room(result.room_code), user.id));
    return r;
}

// The caller need not be a member of the room. Their id is passed on so that the record is made
// for the one who asks.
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

