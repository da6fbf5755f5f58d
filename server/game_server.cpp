/*
 * Loads stored accounts, rooms and matches, opens the listening port, and carries frames between
 * room members and their running matches. Match runners report back through signals and a journal
 * callback, which turn a seat number into a user id and then into that user's open sockets. Frames
 * are queued on the sockets during a turn of the event loop; at its end the journal steps are
 * committed first and the sockets flushed after. Two timers clear out silent connections and
 * abandoned rooms. A room's code ties together its registry entry, its stored snapshot, its
 * running match and its journal.
 */
#include "game_server.h"
#include "hot_update_folder.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <QThreadPool>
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
#include <utility>

#include "server_util.h"

using namespace server_util;


GameServer::GameServer(QObject *parent) : QAbstractHttpServer(parent)
{
    // The signal carries no socket, so the slot has to fetch the waiting connection itself.
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &GameServer::on_new_websocket);
}

GameServer::~GameServer()
{
    // Hashes still running finish first; their answers are dropped while
    // the connections still exist.
    if (_hash_pool)
        _hash_pool->waitForDone();
    // Calls still queued for this object are discarded here, after the pool has finished and can
    // post no more.
    QCoreApplication::removePostedEvents(this);
    // The list holds raw pointers to sockets that are deleted below.
    _unflushed.clear();
    // Works on a copy of the keys, so the loop does not depend on the hash staying unchanged.
    const auto sockets = _connections.keys();
    for (QWebSocket *ws : sockets) {
        // abort() can emit signals at once. Disconnecting first keeps them from running slots on a
        // server that is half torn down.
        ws->disconnect(this);
        ws->abort();
        delete ws;
    }
}

// Returns false with a message in error when the store, the hot-update folder or the port cannot
// be opened. The order matters: the store comes before the rooms read from it, the rooms before
// the matches that take their settings and seats from them, and listening comes last, when the
// restored state is complete.
bool GameServer::start(const GameServerOptions &options, QString *error)
{
    _match_options = options.match;
    _stale_connection_ms = std::max(1, options.stale_connection_ms);
    // The cap never goes below one full frame of 128 KiB, so a smaller option is raised to that.
    _max_pending_send_bytes = std::max<qint64>(MAX_FRAME_BYTES, options.max_pending_send_bytes);
    _max_channels_per_user = std::max(1, options.max_channels_per_user);
    _chat_rate = options.chat_rate;
    _orphan_room_ms = std::max(1, options.orphan_room_ms);
    _auth_by_address.set_limit(options.auth_per_address);
    _auth_by_name.set_limit(options.auth_per_name);
    _guests_by_address.set_limit(options.guests_per_address);
    // Without an explicit count half the cores are used, between 1 and 4: 2 cores give 1 thread, 6
    // give 3, 16 give 4. The limit on hashes in flight then defaults to four per thread, so 3
    // threads allow 12.
    const int threads = options.hash_threads > 0 ? options.hash_threads
                                                 : std::clamp(QThread::idealThreadCount() / 2, 1, 4);
    _hash_pool = std::make_unique<QThreadPool>();
    _hash_pool->setMaxThreadCount(threads);
    _max_hashes_in_flight = options.max_hashes_in_flight > 0 ? options.max_hashes_in_flight : 4 * threads;
    _emote_rate = options.emote_rate;
    _accounts = std::make_unique<AccountStore>(options.pbkdf2_iterations);
    if (!_accounts->open(options.data_folder, error))
        return false;
    // A snapshot the registry does not accept is deleted, so it is not tried again at the next
    // start.
    for (const QJsonObject &snap : _accounts->load_room_snapshots()) {
        const QString code = snap.value(QStringLiteral("code")).toString();
        if (!_rooms.restore(snap))
            _accounts->delete_room_snapshot(code);
    }
    resume_matches();
    // Restored rooms nobody comes back to go after the usual time.
    const qint64 now = now_ms();
    // This covers rooms with a resumed match too; the first sweep clears their entries, since
    // their status is no longer "waiting".
    for (const QString &code : _rooms.room_codes())
        _orphan_since.insert(code, now);
    if (!options.hotupdate_folder.isEmpty()) {
        _hotupdate = std::make_unique<HotUpdateFolder>(options.hotupdate_folder);
        if (!_hotupdate->valid()) {
            if (error)
                *error = QStringLiteral("hot-update folder does not exist");
            return false;
        }
    }
    ConnectionLimits limits = options.connections;
    // Options can lower the body limit but not raise it above MAX_BODY_BYTES.
    limits.max_body_bytes = std::min<qint64>(limits.max_body_bytes, MAX_BODY_BYTES);
    _tcp = new ConnectionGuard(limits, this);
    if (_tcp->listen(options.address, options.port)) {
        bind(_tcp);
        // Asks the socket for its port, because with option port 0 the system picks one. A _port
        // still at 0 afterwards means that listening failed.
        _port = _tcp->serverPort();
    }
    if (_port == 0) {
        if (error)
            *error = QStringLiteral("cannot listen on %1:%2").arg(options.address.toString()).arg(options.port);
        return false;
    }
    // Between two turns of the event loop: the journal steps of the turn
    // are committed, then the frames they led to are written out.
    if (QAbstractEventDispatcher *loop = QAbstractEventDispatcher::instance(thread())) {
        // Both signals are used because a turn may end in sleep or go straight on to more work.
        // Running twice for one turn does no harm to the frames: sockets flushed the first time
        // have left _unflushed.
        connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, &GameServer::end_of_turn);
        connect(loop, &QAbstractEventDispatcher::awake, this, &GameServer::end_of_turn);
    }
    _stale_sweep = new QTimer(this);
    connect(_stale_sweep, &QTimer::timeout, this, &GameServer::drop_stale_connections);
    // Sweeps four times per time-out, within 20 ms to 5 s. The default of 60000 ms would give
    // 15000 and is cut to 5000, so a silent peer may outlast its time-out by about one sweep. The
    // orphan sweep below works the same way: 600000 ms gives 150000, cut to 30000.
    _stale_sweep->start(std::clamp(_stale_connection_ms / 4, 20, 5000));
    _orphan_sweep = new QTimer(this);
    connect(_orphan_sweep, &QTimer::timeout, this, &GameServer::expire_orphan_rooms);
    _orphan_sweep->start(std::clamp(_orphan_room_ms / 4, 20, 30000));
    qInfo().noquote() << "[GameServer] Listening on" << options.address.toString() + QLatin1Char(':')
                             + QString::number(_port);
    return true;
}

QString GameServer::frame_text(const QString &type, const QJsonObject &payload)
{
    QJsonObject env;
    env.insert(QStringLiteral("type"), type);
    env.insert(QStringLiteral("payload"), payload);
    return QString::fromUtf8(QJsonDocument(env).toJson(QJsonDocument::Compact));
}

void GameServer::send(QWebSocket *ws, const QString &type, const QJsonObject &payload)
{
    // send_text makes the same check; testing here as well saves building JSON for a connection
    // that is being dropped.
    const auto it = _connections.constFind(ws);
    if (it != _connections.constEnd() && it->dropping)
        return;
    send_text(ws, frame_text(type, payload));
}

void GameServer::send_text(QWebSocket *ws, const QString &text)
{
    const auto it = _connections.find(ws);
    if (it != _connections.end() && it->dropping)
        return;
    ws->sendTextMessage(text);
    // The flag keeps a socket in the list once, however many frames it gets in a turn: three
    // frames lead to one flush.
    if (it != _connections.end() && !it->unflushed) {
        it->unflushed = true;
        _unflushed << ws;
    }
    // The drop is deferred because callers may be in the middle of a loop over a user's sockets,
    // and the current call still uses this one. From then on the dropping flag silences further
    // sends.
    if (it != _connections.end() && ws->bytesToWrite() > _max_pending_send_bytes) {
        qInfo().noquote() << "[GameServer] Room channel not reading, dropped for" << it->user_id;
        drop_later(ws);
    }
}

void GameServer::send_to_user(const QString &user_id, const QString &type, const QJsonObject &payload)
{
    // values() returns a copy, so a change to _user_sockets while sending does not disturb the
    // loop.
    const auto sockets = _user_sockets.values(user_id);
    if (sockets.isEmpty())
        return;
    // Serialised once for all of the person's connections.
    const QString text = frame_text(type, payload);
    for (QWebSocket *ws : sockets)
        send_text(ws, text);
}

void GameServer::send_error(QWebSocket *ws, const QString &code, const QString &message)
{
    QJsonObject p;
    p.insert(QStringLiteral("code"), code);
    p.insert(QStringLiteral("message"), message);
    send(ws, QStringLiteral("error"), p);
}

void GameServer::send_storage_error_to_user(const QString &user_id)
{
    for (QWebSocket *ws : _user_sockets.values(user_id))
        send_error(ws, QStringLiteral("STORAGE_FAILED"), QStringLiteral("服务器存储失败，本次变更可能无法保留"));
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
    // The record is built anew for each member, since it depends on who will read it.
    for (const QString &member : _rooms.human_user_ids(code))
        send_to_user(member, QStringLiteral("room_state"), RoomRegistry::room_record(*room, member));
}

// Call it after the registry has changed: what the registry holds now decides between saving and
// deleting. An empty code means that no room is concerned and counts as success.
bool GameServer::persist_room(const QString &code)
{
    if (code.isEmpty())
        return true;
    if (const RoomState *room = _rooms.room(code))
        return _accounts->save_room_snapshot(code, RoomRegistry::snapshot(*room));
    return _accounts->delete_room_snapshot(code);
}

// ---------------------------------------------------------------- matches

void GameServer::start_match(QWebSocket *ws, const QString &user_id)
{
    const RoomResult r = _rooms.start_match(user_id);
    if (!r.ok())
        return send_error(ws, r.code, r.message);
    const QString code = r.room_code;
    if (!r.match_started) {
        // Nothing runs; the members get the room as it stands.
        broadcast_room(code);
        return;
    }
    // The seed is stored with the match because a resume rebuilds the runner from this seed and
    // replays the journal on it. If storing fails the match is played anyway, and the person who
    // started it is told.
    const QByteArray seed = MatchRunner::new_seed();
    auto *match = new MatchRunner(code, _rooms.room(code)->settings, match_seats(code), _match_options, seed, this);
    if (!_accounts->save_match(code, seed))
        send_storage_error_to_user(user_id);
    // Must come before start(): frames and steps produced by the start would otherwise find no
    // receiver and no journal.
    attach_match(code, match);
    qInfo().noquote() << "[GameServer] Match started in room" << code;
    // Each person first gets a view, then the room turns "playing".
    match->start();
    persist_room(code);
    broadcast_room(code);
    refresh_room_presence(code);
}

// Seat numbers are the same in the room and in the match. Seats the room does not have, or all
// four when the room is unknown, keep their default values.
std::array<MatchRunner::SeatInfo, 4> GameServer::match_seats(const QString &code) const
{
    std::array<MatchRunner::SeatInfo, 4> seats;
    const RoomState *room = _rooms.room(code);
    for (int i = 0; room && i < 4 && i < room->seats.size(); ++i) {
        const RoomSeatState &s = room->seats[i];
        seats[i].human = s.kind == QLatin1String("human");
        seats[i].user_id = s.user_id;
        seats[i].display_name = s.display_name;
        seats[i].connected = s.connected;
    }
    return seats;
}

void GameServer::attach_match(const QString &code, MatchRunner *match, qint64 steps_so_far)
{
    _matches.insert(code, match);
    // Each step is written down before it takes effect (the steps of one
    // turn of the event loop are committed together before that turn's
    // frames leave); a match whose journal has a gap cannot resume, and its
    // people are told once.
    _journal_broken.remove(code);
    // The counter is shared so that copies of the callback go on with one numbering. A new match
    // writes its first step as 1; one resumed after 12 steps goes on with 13. The number advances
    // even when a write fails, so a lost step leaves a visible gap.
    auto seq = std::make_shared<qint64>(steps_so_far);
    match->journal = [this, code, seq](const MatchStep &step) {
        QJsonObject row;
        row.insert(QStringLiteral("kind"), step.kind == MatchStep::Kind::Round ? QStringLiteral("round")
                                                                               : QStringLiteral("action"));
        row.insert(QStringLiteral("seat"), step.seat);
        if (step.kind == MatchStep::Kind::Action)
            row.insert(QStringLiteral("action"), step.action);
        if (_accounts->append_match_step(code, ++*seq, row))
            return true;
        journal_lost(code);
        return false;
    };
    connect(match, &MatchRunner::send_to_seat, this,
            [this, code](int seat, const QString &type, const QJsonObject &payload) {
                // The room is looked up at the time of sending, so the frame goes to whoever holds
                // the seat now. Seats without a person get nothing.
                const RoomState *room = _rooms.room(code);
                if (room && seat >= 0 && seat < room->seats.size()
                    && room->seats[seat].kind == QLatin1String("human"))
                    send_to_user(room->seats[seat].user_id, type, payload);
            });
    connect(match, &MatchRunner::send_frame_to_seat, this, [this, code](int seat, const QByteArray &frame) {
        const RoomState *room = _rooms.room(code);
        if (!room || seat < 0 || seat >= room->seats.size() || room->seats[seat].kind != QLatin1String("human"))
            return;
        const auto sockets = _user_sockets.values(room->seats[seat].user_id);
        if (sockets.isEmpty())
            return;
        // The frame arrives already serialised, so it is converted once and the same text goes to
        // all sockets of the person.
        const QString text = QString::fromUtf8(frame);
        for (QWebSocket *ws : sockets)
            send_text(ws, text);
    });
    connect(match, &MatchRunner::round_finished, this,
            [this, code](const QJsonObject &settled, const std::array<int, 4> &deltas, int winner) {
                on_round_finished(code, settled, deltas, winner);
            });
    // The runner is deleted later, so ending from inside its own call is safe.
    connect(match, &MatchRunner::match_ended, this, [this, code](MatchRunner::EndReason) { on_match_ended(code); });
}

void GameServer::journal_lost(const QString &code)
{
    // A match that has already ended needs no notice, and a code in _journal_broken has had its
    // notice. attach_match and on_match_ended clear the mark, so a later match in the same room
    // can report again.
    if (!_matches.contains(code) || _journal_broken.contains(code))
        return;
    _journal_broken.insert(code);
    for (const QString &member : _rooms.human_user_ids(code))
        send_storage_error_to_user(member);
}

void GameServer::end_of_turn()
{
    // Runs before the list of sockets is taken, so a storage notice sent here leaves with the
    // frames of the same turn.
    for (const QString &code : _accounts->commit_match_steps())
        journal_lost(code);
    // Then the frames go out at once rather than a turn later, when the
    // sockets would be found writable; in the order they were sent, so the
    // seats of one update get theirs together.
    const QList<QWebSocket *> sockets = std::exchange(_unflushed, {});
    for (QWebSocket *ws : sockets) {
        // The pointer serves as a key until the lookup succeeds, because the socket may have
        // closed and been deleted since it was listed. The flag also skips a new connection that
        // happens to have the same address.
        const auto it = _connections.find(ws);
        if (it != _connections.end() && it->unflushed) {
            it->unflushed = false;
            ws->flush();
        }
    }
}

void GameServer::resume_matches()
{
    for (const AccountStore::StoredMatch &stored : _accounts->load_matches()) {
        const RoomState *room = _rooms.room(stored.code);
        QString why = QStringLiteral("its room is gone");
        bool resumed = false;
        if (room) {
            QList<MatchStep> steps;
            for (const QJsonObject &row : stored.steps) {
                MatchStep s;
                // Whatever is not "round" is read as an action, and a row without a seat gets -1.
                s.kind = row.value(QStringLiteral("kind")).toString() == QLatin1String("round") ? MatchStep::Kind::Round
                                                                                               : MatchStep::Kind::Action;
                s.seat = row.value(QStringLiteral("seat")).toInt(-1);
                s.action = row.value(QStringLiteral("action")).toObject();
                steps << s;
            }
            auto *match = new MatchRunner(stored.code, room->settings, match_seats(stored.code), _match_options,
                                          stored.seed, this);
            // Replays before attach_match, while no journal or signals are connected. The old
            // steps are therefore neither written a second time nor sent to the members.
            resumed = match->resume(steps, &why);
            if (resumed) {
                _rooms.resume_match(stored.code);
                // Steps from here on follow the replayed ones.
                attach_match(stored.code, match, stored.steps.size());
                qInfo().noquote() << "[GameServer] Match resumed in room" << stored.code << "after"
                                  << stored.steps.size() << "steps";
            } else {
                delete match;
            }
        }
        if (!resumed) {
            qWarning().noquote() << "[GameServer] Match in room" << stored.code << "cannot resume:" << why;
            // Removes the stored match so that the next start does not try it again. Nobody is
            // connected yet at this point, so the members are noted and can be told later.
            _accounts->delete_match(stored.code);
            if (room) {
                for (const QString &member : _rooms.human_user_ids(stored.code))
                    _match_lost_notice.insert(member);
            }
        }
    }
}

// The seat comes from the user id and not from the payload, so a request cannot act for another
// seat. The runner answers with an error code, where an empty one means accepted. A type not named
// here is treated as vote_dissolve, so the caller must pass match requests only.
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

// Sends the user's own view of the table and, if a vote on dissolving is under way, its state as
// well. Without a running match nothing is sent.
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
        // Each person gets a separate copy of the result, so the profile added below reaches its
        // owner and nobody else.
        QJsonObject payload = settled;
        const QJsonObject profile = _accounts->record_round(s.user_id, deltas[seat], winner == seat);
        if (!profile.isEmpty())
            payload.insert(QStringLiteral("profile"), profile);
        send_to_user(s.user_id, QStringLiteral("round_settled"), payload);
        // An empty profile means that the round was not recorded. The person still gets the result
        // first, then the storage notice.
        if (profile.isEmpty())
            send_storage_error_to_user(s.user_id);
    }
}

void GameServer::on_match_ended(const QString &code)
{
    // Taking the runner out of _matches first makes requests arriving from here on get
    // NOT_PLAYING. Deletion waits for the event loop because the runner is still emitting the
    // signal that led here.
    if (MatchRunner *match = _matches.take(code))
        match->deleteLater();
    _journal_broken.remove(code);
    _accounts->delete_match(code);
    // The registry has to leave the match before the three calls below, which store and announce
    // the room as it stands then.
    _rooms.finish_match(code);
    persist_room(code);
    broadcast_room(code);
    refresh_room_presence(code);
    qInfo().noquote() << "[GameServer] Match over in room" << code;
}

void GameServer::expire_orphan_rooms()
{
    const qint64 now = now_ms();
    for (const QString &code : _rooms.room_codes()) {
        const RoomState *room = _rooms.room(code);
        // A room that is not "waiting" counts as occupied even when all its people are offline, so
        // a running match is not removed from under them.
        bool someone = room->status != QLatin1String("waiting");
        for (const QString &member : _rooms.human_user_ids(code))
            someone = someone || _user_sockets.contains(member);
        if (someone) {
            _orphan_since.remove(code);
            continue;
        }
        // The first sweep that finds the room empty starts the clock; a later one removes the room
        // once the full time has passed. Anybody coming back in between clears the entry, and the
        // count begins afresh.
        const auto it = _orphan_since.constFind(code);
        if (it == _orphan_since.constEnd()) {
            _orphan_since.insert(code, now);
        } else if (now - *it >= _orphan_room_ms) {
            qInfo().noquote() << "[GameServer] Room" << code << "removed: nobody came back";
            _orphan_since.remove(code);
            _rooms.remove_room(code);
            // The room has left the registry by now, so this deletes its snapshot and it does not
            // return at the next start.
            persist_room(code);
        }
    }
    // Clears entries of rooms that went away by other means, so a later room with the same code
    // does not inherit an old start time.
    for (auto it = _orphan_since.begin(); it != _orphan_since.end();)
        it = _rooms.room(it.key()) ? std::next(it) : _orphan_since.erase(it);
}

// ---------------------------------------------------------------- presence

QString GameServer::presence_of(const QString &user_id, QString *room_code) const
{
    // The code stays empty for somebody offline, even if they still hold a seat in a room.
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
    // Friends are told only when status or room differs from the last announcement, for example
    // when "online|" becomes "in_room|" with a code. The key always contains the bar, so it never
    // equals the empty default and a user's first call always announces.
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

