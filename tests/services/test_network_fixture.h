/*
 * Lets network tests run server and client in one thread: both servers work in signal handlers, so
 * nothing is accepted, recorded or answered until the event loop runs. await_api and
 * ClientHarness::advance turn that loop. A test starts a server with listen(), builds a
 * ClientHarness on the resulting address, makes its calls and then compares what the server
 * recorded. The WebSocket server keeps a record per connection that outlives the socket; the HTTP
 * server answers one complete request and closes the connection. Records pile up for the life of a
 * fixture.
 */
#pragma once
// Loopback fixtures for the server client's tests: a WebSocket server that
// records what each connection sent and can close, fall silent or vanish on
// demand, and the client-side services wired to a manual game clock.
#include <QCoreApplication>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app_config.h"
#include "game_clock.h"
#include "game_state.h"
#include "network_manager.h"
#include "test_credential_fake_store.h"

// Text that is not JSON, or whose top level is not an object, gives an empty object, the same as
// "{}".
inline QJsonObject parse_object(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

inline QString envelope(const QString& type, const QJsonObject& payload) {
    QJsonObject o{{"type", type}, {"payload", payload}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

class WsFixture : public QObject {
public:
    // Outlasts its socket: ws turns null when the socket is deleted, while the received texts and
    // the close details stay readable. close_code is -1 until the disconnect.
    struct Conn {
        QPointer<QWebSocket> ws;
        QUrl url;
        QStringList texts;  // text frames received, in order
        bool closed = false;
        int close_code = -1;
        QString close_reason;

        QString token() const { return QUrlQuery(url).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded); }
        // Keeps one entry per text frame, so indexes match texts; a frame that is not a JSON
        // object shows up as an empty one.
        QList<QJsonObject> frames() const {
            QList<QJsonObject> out;
            for (const QString& t : texts)
                out << parse_object(t);
            return out;
        }
        QStringList types() const {
            QStringList out;
            for (const QString& t : texts)
                out << parse_object(t).value(QStringLiteral("type")).toString();
            return out;
        }
    };

    QWebSocketServer server{QStringLiteral("fixture"), QWebSocketServer::NonSecureMode};
    // Handlers hold raw pointers to the records, so each one lives on the heap where a growing
    // vector does not move it, and entries are not removed.
    std::vector<std::shared_ptr<Conn>> conns;
    quint16 port = 0;
    // Runs for each accepted connection (greetings, immediate closes).
    std::function<void(Conn&)> on_connect;

    WsFixture() {
        connect(&server, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket* ws = server.nextPendingConnection()) {
                auto c = std::make_shared<Conn>();
                c->ws = ws;
                c->url = ws->requestUrl();
                ws->setParent(this);
                Conn* raw = c.get();
                connect(ws, &QWebSocket::textMessageReceived, this,
                        [raw](const QString& t) { raw->texts << t; });
                connect(ws, &QWebSocket::disconnected, this, [raw, ws] {
                    raw->closed = true;
                    raw->close_code = int(ws->closeCode());
                    raw->close_reason = ws->closeReason();
                });
                // Stored before the hook runs, so on_connect can already use last() and send().
                conns.push_back(c);
                if (on_connect)
                    on_connect(*c);
            }
        });
    }

    // The sockets are children, deleted after `conns` is gone: their last
    // signals must not reach the records.
    ~WsFixture() override {
        for (auto& c : conns)
            if (c->ws)
                QObject::disconnect(c->ws, nullptr, this, nullptr);
    }

    bool listen(quint16 p = 0) {
        if (!server.listen(QHostAddress::LocalHost, p))
            return false;
        // Kept in a field because a closed server reports port 0; after kill(), listen(port) can
        // reopen the same address.
        port = server.serverPort();
        return true;
    }
    // The server vanishes: no listener, every connection cut without a close frame.
    void kill() {
        server.close();
        for (auto& c : conns)
            if (c->ws)
                c->ws->abort();
    }
    // Needs at least one accepted connection; send() and send_raw() share that condition, and do
    // nothing once the socket is gone.
    Conn& last() { return *conns.back(); }
    int count() const { return int(conns.size()); }
    void send(const QString& type, const QJsonObject& payload) {
        if (last().ws)
            last().ws->sendTextMessage(envelope(type, payload));
    }
    void send_raw(const QString& text) {
        if (last().ws)
            last().ws->sendTextMessage(text);
    }
};

// The client's services over a temporary data folder, a fake keystore and a
// manual clock; the wall clock follows the manual clock.
struct ClientHarness {
    QTemporaryDir dir;
    FakeCredentialStore::Shared creds;
    std::unique_ptr<AppConfig> config;
    std::unique_ptr<GameState> state;
    std::unique_ptr<GameClock> clock;
    std::unique_ptr<NetworkManager> net;
    qint64 wall_base_ms = 1700000000000;

    explicit ClientHarness(const QString& base_url) {
        config = std::make_unique<AppConfig>(dir.path(), std::make_unique<FakeCredentialStore>(&creds));
        config->server_base_url = base_url;
        state = std::make_unique<GameState>(config.get());
        clock = std::make_unique<GameClock>();
        GameClock* c = clock.get();
        // base is a copy, so changing wall_base_ms later has no effect. At real_time() 2.5 the
        // wall clock reads 1700000000000 + 2500 ms.
        const qint64 base = wall_base_ms;
        state->set_wall_clock([c, base] { return base + qint64(c->real_time() * 1000.0); });
        net = std::make_unique<NetworkManager>(state.get(), config.get(), clock.get());
    }
    ~ClientHarness() {
        // The manager goes first because it was given pointers to the rest, and the clock last
        // because the state's wall-clock function reads it. Default member destruction would
        // delete the clock before the state.
        net.reset();
        state.reset();
        config.reset();
        clock.reset();
    }
    // Manual time: ticks of 50 ms, letting the event loop run in between.
    void advance(double seconds) {
        // advance(0.12) ticks 0.05, 0.05 and 0.02; the 1e-9 margin keeps a rounding remainder from
        // adding a tiny extra tick. Events are handled as they are found, with no real waiting.
        double left = seconds;
        while (left > 1e-9) {
            const double dt = std::min(0.05, left);
            clock->tick(dt);
            left -= dt;
            QCoreApplication::processEvents();
        }
    }
};

// A loopback HTTP server that answers every request with the reply it is
// given and records what arrived (method, path, headers, body).
class HttpFixture : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers;  // names lower-case
        QByteArray body;
        QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    };
    struct Reply {
        int status = 200;
        QByteArray body = "{}";
        QByteArray content_type = "application/json";
    };

    QTcpServer server;
    QList<Request> requests;
    // Chooses the reply for a request; default 200 "{}".
    std::function<Reply(const Request&)> responder;

    HttpFixture() {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                s->setParent(this);
                auto buf = std::make_shared<QByteArray>();
                connect(s, &QTcpSocket::readyRead, this, [this, s, buf] {
                    // TCP may deliver a request in pieces, so bytes gather per socket until the
                    // blank line and then the whole body have arrived.
                    buf->append(s->readAll());
                    const qsizetype end = buf->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    Request r;
                    const QList<QByteArray> lines = buf->left(end).split('\n');
                    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                    r.method = first.value(0);
                    r.path = first.value(1);
                    qsizetype length = 0;
                    for (qsizetype i = 1; i < lines.size(); ++i) {
                        const qsizetype colon = lines[i].indexOf(':');
                        if (colon < 0)
                            continue;
                        const QByteArray name = lines[i].left(colon).trimmed().toLower();
                        const QByteArray value = lines[i].mid(colon + 1).trimmed();
                        r.headers.insert(name, value);
                        if (name == "content-length")
                            length = value.toLongLong();
                    }
                    // With the blank line at offset 120 and a length of 20, 144 bytes are needed.
                    // A missing Content-Length counts as 0.
                    if (buf->size() < end + 4 + length)
                        return;
                    r.body = buf->mid(end + 4, length);
                    buf->clear();
                    // Recorded before the reply is chosen, so a responder sees the current request
                    // in the list too.
                    requests << r;
                    const Reply rep = responder ? responder(r) : Reply{};
                    QByteArray out = "HTTP/1.1 " + QByteArray::number(rep.status) + " X\r\n";
                    out += "Content-Type: " + rep.content_type + "\r\n";
                    out += "Content-Length: " + QByteArray::number(rep.body.size()) + "\r\n";
                    out += "Connection: close\r\n\r\n" + rep.body;
                    s->write(out);
                    // Closes after the pending bytes are written, so the reply is not cut short.
                    s->disconnectFromHost();
                });
            }
        });
    }
    bool listen() { return server.listen(QHostAddress::LocalHost, 0); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }
    QStringList paths() const {
        QStringList out;
        for (const Request& r : requests)
            out << QString::fromLatin1(r.method + ' ' + r.path);
        return out;
    }
};

// Runs one REST call to completion (bounded) and hands back its answer.
template <typename Call>
ApiResult await_api(Call&& call, int timeout_ms = 15000) {
    std::optional<ApiResult> got;
    call([&](const ApiResult& r) { got = r; });
    (void)QTest::qWaitFor([&] { return got.has_value(); }, timeout_ms);  // no answer in time: reported below
    // Status -1 tells this timeout apart from the client's own transport failures, which carry 0.
    return got.value_or(ApiResult{false, -1, QStringLiteral("no answer"), {}, {}, false});
}
