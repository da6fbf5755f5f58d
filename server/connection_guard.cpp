#include "connection_guard.h"
#include "server_util.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QtDebug>

#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>

namespace {
// The connections this process can hold: raises the soft file limit to the
// hard one and keeps some descriptors back for the database and logs.
int descriptor_budget()
{
    rlimit rl{};
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0)
        return 1024 - 64;
    if (rl.rlim_cur < rl.rlim_max) {
        rlimit raised = rl;
        raised.rlim_cur = rl.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            rl = raised;
    }
    const rlim_t usable = rl.rlim_cur > 128 ? rl.rlim_cur - 64 : rl.rlim_cur / 2;
    return int(std::min<rlim_t>(usable, 1 << 20));
}

// Content-Length of a complete head; -1 when it has none, -2 when it is not a number.
qint64 announced_length(const QByteArray &head, bool *chunked)
{
    *chunked = false;
    qint64 length = -1;
    for (const QByteArray &line : head.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = false;
            const qint64 n = value.toLongLong(&ok);
            if (!ok || n < 0)
                return -2;
            length = n;
        } else if (name == "transfer-encoding" && value.toLower().contains("chunked")) {
            *chunked = true;
        }
    }
    return length;
}
} // namespace

ConnectionGuard::ConnectionGuard(const ConnectionLimits &limits, QObject *parent)
    : QTcpServer(parent), _limits(limits)
{
    _limits.max_total = std::max(1, std::min(_limits.max_total, descriptor_budget()));
    _limits.max_per_address = std::max(1, _limits.max_per_address);
    _sweep.setInterval(std::clamp(std::min(_limits.request_timeout_ms, _limits.idle_timeout_ms) / 4, 20, 1000));
    connect(&_sweep, &QTimer::timeout, this, &ConnectionGuard::sweep);
    _sweep.start();
}

void ConnectionGuard::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const QHostAddress peer = socket->peerAddress();
    int &from_peer = _per_address[peer];
    if (_total >= _limits.max_total || from_peer >= _limits.max_per_address) {
        if (from_peer == 0)
            _per_address.remove(peer);
        qInfo().noquote() << "[GameServer] Connection refused: too many open connections";
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++from_peer;
    ++_total;
    // Views must leave at once: waiting to fill a segment delays one seat's
    // view behind the others'.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    Watch w;
    w.peer = peer;
    w.deadline_ms = server_util::now_ms() + _limits.request_timeout_ms;
    _watch.insert(socket, w);
    // Connected before the HTTP server's own reader, so this runs first and
    // sees what has just come in.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { on_ready_read(socket); });
    connect(socket, &QObject::destroyed, this, [this, socket] { forget(socket); });
    addPendingConnection(socket);
}

void ConnectionGuard::forget(QTcpSocket *socket)
{
    const auto it = _watch.find(socket);
    if (it == _watch.end())
        return;
    const auto peer = _per_address.find(it->peer);
    if (peer != _per_address.end() && --*peer <= 0)
        _per_address.erase(peer);
    --_total;
    _watch.erase(it);
}

void ConnectionGuard::on_ready_read(QTcpSocket *socket)
{
    const auto it = _watch.find(socket);
    if (it == _watch.end() || it->phase == Phase::Released)
        return;
    if (it->phase == Phase::Refused) {
        socket->readAll(); // nothing more reaches the HTTP server
        return;
    }
    // The HTTP server reads all that is buffered each time, so what is
    // buffered now is what has just arrived.
    take_bytes(socket, *it, socket->peek(socket->bytesAvailable()));
}

void ConnectionGuard::take_bytes(QTcpSocket *socket, Watch &w, const QByteArray &bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (w.phase == Phase::Pending || w.phase == Phase::Idle) {
            // The next request begins (a pipelined one while the answer is pending).
            w.phase = Phase::Head;
            w.head.clear();
            w.deadline_ms = server_util::now_ms() + _limits.request_timeout_ms;
        }
        if (w.phase == Phase::Body) {
            const qint64 take = std::min<qint64>(w.body_left, bytes.size() - at);
            w.body_left -= take;
            at += take;
            if (w.body_left == 0)
                w.phase = Phase::Pending;
            continue;
        }
        // Head: look for its end in what was kept of it plus the new bytes.
        const qsizetype kept = w.head.size();
        const qsizetype room = qsizetype(_limits.max_head_bytes) + 4 - kept;
        w.head += bytes.mid(at, std::max<qsizetype>(0, room));
        const qsizetype end = w.head.indexOf("\r\n\r\n", std::max<qsizetype>(0, kept - 3));
        if (end < 0) {
            if (w.head.size() > _limits.max_head_bytes)
                return refuse(socket, w, 431, "Request Header Fields Too Large", QStringLiteral("HEADER_TOO_LARGE"),
                              QStringLiteral("请求头过大"));
            return; // all of it went into the head
        }
        const qsizetype head_len = end + 4;
        at += head_len - kept;
        bool chunked = false;
        const qint64 length = announced_length(w.head.left(head_len), &chunked);
        w.head.clear();
        if (length == -2)
            return refuse(socket, w, 400, "Bad Request", QStringLiteral("BAD_REQUEST"), QStringLiteral("请求格式错误"));
        if (length > _limits.max_body_bytes || (chunked && length < 0))
            return refuse(socket, w, 413, "Payload Too Large", QStringLiteral("BODY_TOO_LARGE"),
                          QStringLiteral("请求内容过大"));
        w.body_left = std::max<qint64>(0, length);
        w.phase = w.body_left > 0 ? Phase::Body : Phase::Pending;
    }
}

void ConnectionGuard::refuse(QTcpSocket *socket, Watch &w, int status, const char *reason, const QString &code,
                             const QString &message)
{
    qInfo().noquote() << "[GameServer] Request refused with" << status << code;
    w.phase = Phase::Refused;
    socket->readAll();
    QJsonObject body;
    body.insert(QStringLiteral("ok"), false);
    body.insert(QStringLiteral("code"), code);
    body.insert(QStringLiteral("message"), message);
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    out += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(json.size());
    out += "\r\nConnection: close\r\n\r\n" + json;
    socket->write(out);
    socket->flush();
    // Closing with unread bytes would reset the connection and the peer may
    // lose the answer: stop sending, read and drop what still comes for a
    // moment, then close.
    w.deadline_ms = server_util::now_ms() + LINGER_MS;
    shut_when_written(socket, w);
}

void ConnectionGuard::shut_when_written(QTcpSocket *socket, Watch &w)
{
    if (w.shut || socket->bytesToWrite() > 0)
        return;
    w.shut = true;
    ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
}

void ConnectionGuard::request_answered(QTcpSocket *socket)
{
    const auto it = _watch.find(socket);
    if (it == _watch.end() || it->phase == Phase::Released || it->phase == Phase::Refused)
        return;
    if (it->phase == Phase::Pending) {
        it->phase = Phase::Idle;
        it->deadline_ms = server_util::now_ms() + _limits.idle_timeout_ms;
    }
}

void ConnectionGuard::request_pending(QTcpSocket *socket)
{
    const auto it = _watch.find(socket);
    if (it != _watch.end() && (it->phase == Phase::Head || it->phase == Phase::Body))
        it->phase = Phase::Pending;
}

void ConnectionGuard::release(QTcpSocket *socket)
{
    const auto it = _watch.find(socket);
    if (it == _watch.end())
        return;
    it->phase = Phase::Released;
    it->head.clear();
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
}

void ConnectionGuard::sweep()
{
    const qint64 now = server_util::now_ms();
    QList<QTcpSocket *> late;
    QList<QTcpSocket *> idle;
    QList<QTcpSocket *> done;
    for (auto it = _watch.begin(); it != _watch.end(); ++it) {
        if (it->phase == Phase::Refused) {
            if (it->deadline_ms <= now)
                done << it.key();
            else
                shut_when_written(it.key(), *it);
            continue;
        }
        if (it->deadline_ms > now)
            continue;
        if (it->phase == Phase::Head || it->phase == Phase::Body)
            late << it.key();
        else if (it->phase == Phase::Idle)
            idle << it.key();
    }
    for (QTcpSocket *socket : done)
        socket->abort();
    for (QTcpSocket *socket : late) {
        auto it = _watch.find(socket);
        if (it == _watch.end())
            continue;
        // Nothing of the request reached the server: close quietly; part of it
        // did: say why.
        if (it->head.isEmpty() && it->phase == Phase::Head) {
            socket->abort();
        } else {
            refuse(socket, *it, 408, "Request Timeout", QStringLiteral("REQUEST_TIMEOUT"), QStringLiteral("请求超时"));
        }
    }
    for (QTcpSocket *socket : idle) {
        auto it = _watch.find(socket);
        if (it == _watch.end())
            continue;
        if (socket->bytesToWrite() > 0) {
            // An answer is still streaming out: not idle.
            it->deadline_ms = now + _limits.idle_timeout_ms;
            continue;
        }
        socket->disconnectFromHost();
    }
}
