/*
 * Accepts the room channel's WebSocket connections, ties them to an account by the token in the
 * URL, and turns their JSON text frames into calls on the room registry and the running matches. A
 * frame passes from on_text_message to dispatch; room operations mostly end in finish_room_op,
 * which saves the room, broadcasts it and refreshes presence. _connections (by socket) and
 * _user_sockets (by account) describe the same sockets and are filled and cleared together.
 * Registered sockets are closed through queued calls, because a close leads to on_socket_closed,
 * which changes both tables and may touch a match.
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

// Printable text of at most max_len code units. A surrogate without its
// other half is no character: it becomes U+FFFD, so what is relayed is
// always valid UTF-16 (and so valid UTF-8 on the wire).
QString bounded_text(const QJsonValue &v, int max_len)
{
    QString out;
    // A value that is not a string reads as empty here, so a missing field gives empty text and no
    // error.
    const QString in = v.toString();
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QChar c = in[i];
        // A complete pair is copied whole, and ++i steps over its second half; otherwise the next
        // turn would take that half for a lone surrogate.
        if (c.isHighSurrogate() && i + 1 < in.size() && in[i + 1].isLowSurrogate()) {
            out.append(c);
            out.append(in[++i]);
        } else if (c.isSurrogate()) {
            out.append(QChar::ReplacementCharacter);
        } else if (c.isPrint()) {
            out.append(c);
        }
    }
    // Trimming comes before the cut, so leading blanks do not use up the allowed length.
    out = out.trimmed().left(max_len);
    // With max_len 16, fifteen letters and one emoji make 17 code units; left(16) keeps the
    // emoji's first half, and removing it leaves 15.
    if (!out.isEmpty() && out.back().isHighSurrogate())
        out.chop(1); // never cut a character in two
    return out;
}
} // namespace

// ---------------------------------------------------------------- room channel

void GameServer::on_new_websocket()
{
    while (hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> owned = nextPendingWebSocketConnection();
        if (!owned)
            continue;
        // Ownership moves from the unique_ptr to the Qt parent; from here on the socket is freed
        // through deleteLater once it has disconnected.
        QWebSocket *ws = owned.release();
        ws->setParent(this);
        // A hard ceiling well above the frame limit; frames between the two
        // are read and refused without closing the connection.
        ws->setMaxAllowedIncomingMessageSize(4 * MAX_FRAME_BYTES);
        ws->setMaxAllowedIncomingFrameSize(4 * MAX_FRAME_BYTES);
        ws->setReadBufferSize(4 * MAX_FRAME_BYTES);

        const QUrl url = ws->requestUrl();
        // Any path other than /ws yields an empty account and so meets the same validity test as a
        // bad token.
        const UserAccount user =
            url.path() == QLatin1String("/ws")
                ? _accounts->user_for_token(QUrlQuery(url).queryItemValue(QStringLiteral("token"),
                                                                           QUrl::FullyDecoded))
                : UserAccount();
        if (!user.valid()) {
            qInfo().noquote() << "[GameServer] Room channel refused: bad or missing token";
            // A refused socket is not entered in _connections and on_socket_closed is not
            // connected to it, so it has to arrange its own deletion before it is closed.
            connect(ws, &QWebSocket::disconnected, ws, &QObject::deleteLater);
            ws->close(QWebSocketProtocol::CloseCode(CLOSE_BAD_TOKEN), QStringLiteral("invalid_token"));
            continue;
        }

        // One account holds a few channels at most: a new one replaces the
        // oldest (most likely a connection the peer has already lost).
        const QList<QWebSocket *> open = _user_sockets.values(user.id);
        // A channel already marked as dropping stays in the tables until its disconnect arrives.
        // Counting it would close more live channels than needed.
        QList<QWebSocket *> live;
        for (QWebSocket *other : open) {
            if (!_connections.value(other).dropping)
                live << other;
        }
        std::sort(live.begin(), live.end(), [this](QWebSocket *a, QWebSocket *b) {
            return _connections.value(a).opened_seq < _connections.value(b).opened_seq;
        });
        // Makes room for one more. With a limit of 3 and 3 live channels, i = 0 gives 3 <= 3 and
        // closes the oldest, i = 1 gives 4 <= 3 and stops; two stay and the new one is the third.
        for (qsizetype i = 0; i + _max_channels_per_user <= live.size(); ++i) {
            qInfo().noquote() << "[GameServer] Too many room channels, oldest closed for" << user.id;
            // The mark works at once: frames from this channel are ignored and later counts skip
            // it. The close itself is queued, so on_socket_closed does not change the tables in
            // the middle of this loop.
            _connections[live[i]].dropping = true;
            QMetaObject::invokeMethod(
                live[i], [s = live[i]] { s->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("too_many_connections")); },
                Qt::QueuedConnection);
        }
        Connection conn;
        conn.user_id = user.id;
        // Starts the silence clock at opening, so a peer that never sends a frame is still found
        // by drop_stale_connections.
        conn.last_frame_ms = now_ms();
        conn.opened_seq = ++_channels_opened;
        // Registered before the handlers are connected, since they look the socket up here and
        // ignore one they do not find.
        _connections.insert(ws, conn);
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
        // Marks the seat as present and returns the room's code, or an empty string for an account
        // without a room; activeRoomCode is then sent as null.
        const QString code = _rooms.set_connected(user.id, true);
        hello.insert(QStringLiteral("activeRoomCode"), code.isEmpty() ? QJsonValue() : QJsonValue(code));
        hello.insert(QStringLiteral("serverTime"), now_ms());
        send(ws, QStringLiteral("connected"), hello);
        // remove() reports whether there was an entry and deletes it in the same step, so the
        // notice is not repeated on the next channel.
        if (_match_lost_notice.remove(user.id))
            send_error(ws, QStringLiteral("MATCH_LOST"), QStringLiteral("服务器重启后无法恢复上一局对局，对局已结束"));
        if (!code.isEmpty()) {
            // The code came from a room that set_connected has just found, so room(code) is not
            // null here.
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
    // A socket that is no longer registered has been dealt with already; this keeps the work below
    // from running twice.
    if (it == _connections.end())
        return;
    // Copied out first, because the iterator is invalid after erase().
    const QString user_id = it->user_id;
    _connections.erase(it);
    _user_sockets.remove(user_id, ws);
    // No list may keep a pointer to this socket once deleteLater has freed it.
    _unflushed.removeAll(ws);
    ws->deleteLater();
    qInfo().noquote() << "[GameServer] Room channel closed for" << user_id;
    // The person counts as gone when the last channel closes. With two channels open, closing the
    // first skips this block and closing the second marks the seat as disconnected.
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
    // With a clock of 100000 and an allowance of 45000 the limit is 55000: a last frame at 54999
    // is too old, one at 55000 is not.
    const qint64 limit = now_ms() - _stale_connection_ms;
    for (auto it = _connections.begin(); it != _connections.end(); ++it) {
        if (!it->dropping && it->last_frame_ms < limit) {
            qInfo().noquote() << "[GameServer] Room channel silent too long, dropped for" << it->user_id;
            // Marks the entry and queues the abort; nothing is erased from _connections while this
            // loop walks over it.
            drop_later(it.key());
        }
    }
}

void GameServer::drop_later(QWebSocket *ws)
{
    const auto it = _connections.find(ws);
    if (it == _connections.end() || it->dropping)
        return;
    // Set before the abort runs, so a second call returns above and one abort is queued per
    // socket. abort() does not wait for a closing handshake, which a silent peer might never
    // answer.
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
    // Counted before the frame is checked, so an oversized or malformed frame still shows that the
    // peer is alive.
    it->last_frame_ms = now_ms();
    // The sender is the account of this connection, whatever the frame says.
    const QString user_id = it->user_id;
    // The limit is in UTF-8 bytes, not QString units: 1000 Chinese characters are 1000 units but
    // 3000 bytes.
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
    // A missing or null payload is accepted and becomes an empty object below. An array, text,
    // number or flag in its place drops the frame without an answer.
    if (type.isEmpty() || !(payload.isObject() || payload.isNull() || payload.isUndefined()))
        return;
    dispatch(ws, user_id, type, payload.toObject());
}

// Branches are tried from top to bottom and return once they have handled the type; the rate check
// shared by emote and chat is the exception and falls through to their own branches. Errors go to
// the asking socket, not to the account's other channels.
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
        // The token was checked when the channel opened; the account is read again because it may
        // have become invalid since and its current data goes into the seat.
        const UserAccount user = _accounts->find_user(user_id);
        if (!user.valid())
            return send_error(ws, QStringLiteral("AUTH_INVALID"), QStringLiteral("登录凭证已失效，请重新登录"));
        const QString code = p.value(QStringLiteral("code")).toString().trimmed();
        const RoomResult r = _rooms.join(member_for(user, p), code);
        // The room goes out before the table, in the same order as on a newly opened channel.
        finish_room_op(ws, user_id, r);
        // Someone coming back into a running match also gets the table.
        if (r.ok() && _matches.contains(r.room_code))
            send_match_state(user_id);
        return;
    }
    if (type == QLatin1String("leave_room")) {
        const RoomResult r = _rooms.leave(user_id);
        if (r.ok()) {
            // The registry has already put a computer player on the seat; the runner must be told
            // as well, or the two would disagree. The seat number comes from the result, because
            // seat_of no longer finds the person.
            if (MatchRunner *m = _matches.value(r.room_code))
                m->hand_seat_to_computer(r.left_seat);
        }
        return finish_room_op(ws, user_id, r);
    }
    // The fallback seat -1 asks add_ai for the first empty seat; the other seat operations below
    // refuse it as a bad seat.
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
        // A frame without a usable flag is refused rather than read as "not ready".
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
            return send_error(ws, QStringLiteral("NOT_IN_ROOM"), not_in_room_text());
        if (MatchRunner *m = _matches.value(code)) {
            const int seat = _rooms.room(code)->seat_of(user_id);
            send(ws, QStringLiteral("game_state"), m->game_state_payload(seat));
            return;
        }
        send(ws, QStringLiteral("room_state"), RoomRegistry::room_record(*_rooms.room(code), user_id));
        return;
    }
    if (type == QLatin1String("emote") || type == QLatin1String("chat")) {
        auto conn = _connections.find(ws);
        const bool chat = type == QLatin1String("chat");
        // Emote and chat have separate allowances, kept per connection. The allowance is spent
        // before the content is checked, so a chat message refused as empty has used some too.
        const RateLimit &limit = chat ? _chat_rate : _emote_rate;
        if (conn != _connections.end()
            && !(chat ? conn->chat : conn->emote).take(now_ms(), limit.per_second, limit.burst))
            return send_error(ws, QStringLiteral("RATE_LIMITED"), QStringLiteral("发送太频繁，请稍后再试"));
    }
    if (type == QLatin1String("emote")) {
        QJsonObject out;
        out.insert(QStringLiteral("icon"), bounded_text(p.value(QStringLiteral("icon")), 16));
        out.insert(QStringLiteral("text"), bounded_text(p.value(QStringLiteral("text")), 64));
        static const QRegularExpression id_re(QStringLiteral("^[a-z0-9_]{1,32}$"));
        const QString emote_id = p.value(QStringLiteral("emoteId")).toString();
        // An id that does not match is left out, and the emote is still relayed.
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
    // A card-game room never gets a running match from start_match, so this type is known but
    // answered as not playing.
    if (type == QLatin1String("poker_action"))
        return send_error(ws, QStringLiteral("NOT_PLAYING"), QStringLiteral("当前没有进行中的对局"));
    send_error(ws, QStringLiteral("UNKNOWN_TYPE"), QStringLiteral("不支持的消息类型"));
}

void GameServer::finish_room_op(QWebSocket *ws, const QString &user_id, const RoomResult &result)
{
    if (!result.ok())
        return send_error(ws, result.code, result.message);
    // When no other room was left, left_room_code is empty and differs from room_code;
    // after_leaving_on_the_way then returns at once.
    if (result.left_room_code != result.room_code)
        after_leaving_on_the_way(result);
    // The registry has already cleared this person's seat, so the notice is sent by account and
    // not by way of the room.
    if (!result.kicked_user_id.isEmpty()) {
        QJsonObject kicked;
        kicked.insert(QStringLiteral("reason"), QStringLiteral("您已被房主请出房间"));
        kicked.insert(QStringLiteral("roomCode"), result.room_code);
        send_to_user(result.kicked_user_id, QStringLiteral("kicked"), kicked);
        refresh_presence(result.kicked_user_id);
    }
    // The change already stands in memory. A failed save does not undo it: the asker is warned,
    // and the others still see the new state.
    if (!persist_room(result.room_code))
        send_error(ws, QStringLiteral("STORAGE_FAILED"), QStringLiteral("服务器存储失败，本次变更可能无法保留"));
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
        return send_error(ws, QStringLiteral("NOT_IN_ROOM"), not_in_room_text());
    const int seat = room->seat_of(user_id);
    // These fields are written last and come from the server's own data, so they replace any of
    // the same name in the payload.
    payload.insert(QStringLiteral("seat"), seat);
    payload.insert(QStringLiteral("userId"), user_id);
    payload.insert(QStringLiteral("displayName"), room->seats[seat].display_name);
    payload.insert(QStringLiteral("serverTime"), now_ms());
    // The sender is among the recipients and sees the message come back; computer seats are not.
    for (const QString &member : _rooms.human_user_ids(room->code))
        send_to_user(member, type, payload);
}

