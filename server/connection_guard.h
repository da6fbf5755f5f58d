#pragma once
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>

class QTcpSocket;

// What one connection may cost the server before it is cut off.
struct ConnectionLimits {
    int request_timeout_ms = 10000;     // a request's head and body must be in by then
    int idle_timeout_ms = 30000;        // a kept-alive connection with no request is closed
    qint64 max_head_bytes = 16 * 1024;  // request line and headers
    qint64 max_body_bytes = 64 * 1024;  // announced or sent body
    int max_per_address = 64;           // open connections (HTTP and room channel) per peer address
    int max_total = 4096;               // open connections in all; lowered to what the file limit allows
};

// The listening socket of the game server. It turns delayed sending off on
// every accepted connection, caps the connections per address and in total,
// and watches each HTTP request as it comes in: a head that grows past its
// cap (431), an announced body over the limit (413) or a request that is not
// in on time (408) is answered and the connection closed before more is
// buffered; a kept-alive connection that stays idle is closed. Connections
// that became room channels are left to the WebSocket side, but still count
// towards the caps.
class ConnectionGuard : public QTcpServer {
    Q_OBJECT
public:
    ConnectionGuard(const ConnectionLimits &limits, QObject *parent);

    // The request on this connection has been answered (or its answer is
    // being written): the idle time-out runs from now.
    void request_answered(QTcpSocket *socket);
    // The request is being worked on elsewhere (a password hash): no
    // request time-out while the answer is pending.
    void request_pending(QTcpSocket *socket);
    // The connection became a room channel: no more HTTP checks.
    void release(QTcpSocket *socket);

    int open_connections() const { return _total; }
    const ConnectionLimits &limits() const { return _limits; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    enum class Phase { Head, Body, Pending, Idle, Released, Refused };
    struct Watch {
        Phase phase = Phase::Head;
        QByteArray head;        // bytes of the head seen so far (capped)
        qint64 body_left = 0;   // bytes of the announced body still to come
        qint64 deadline_ms = 0; // request or idle deadline
        QHostAddress peer;
        bool shut = false;      // our side of a refused connection is closed
    };
    static constexpr int LINGER_MS = 2000;

    void on_ready_read(QTcpSocket *socket);
    void take_bytes(QTcpSocket *socket, Watch &w, const QByteArray &bytes);
    void refuse(QTcpSocket *socket, Watch &w, int status, const char *reason, const QString &code,
                const QString &message);
    void shut_when_written(QTcpSocket *socket, Watch &w);
    void sweep();
    void forget(QTcpSocket *socket);

    ConnectionLimits _limits;
    QHash<QTcpSocket *, Watch> _watch;
    QHash<QHostAddress, int> _per_address;
    int _total = 0;
    QTimer _sweep;
};
