#pragma once
// Runs the real game server in-process on a free loopback port, with real
// Qt HTTP and WebSocket clients talking to it.
#include "game_server.h"
#include "load/scripted_client.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <memory>

class ServerHarness {
public:
    ServerHarness() { start(); }

    void start(const QString &hotupdate_folder = QString(), quint16 on_port = 0)
    {
        server = std::make_unique<GameServer>();
        GameServerOptions opt = options;
        opt.port = on_port;
        opt.data_folder = data.path();
        opt.hotupdate_folder = hotupdate_folder;
        opt.pbkdf2_iterations = pbkdf2_iterations; // the count is stored with each hash
        opt.match = match;
        start_error.clear();
        started = server->start(opt, &start_error);
        port = server->port();
    }
    // Stops the server and starts a new one on the same data folder and the
    // same port, as a client that reconnects would find it.
    void restart(const QString &hotupdate_folder = QString())
    {
        const quint16 old_port = port;
        server.reset();
        start(hotupdate_folder, old_port);
    }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
    }
    QUrl ws_url(const QString &token) const
    {
        QUrl u(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port));
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("token"), QString::fromLatin1(QUrl::toPercentEncoding(token)));
        u.setQuery(q);
        return u;
    }

    HttpResult call(const QByteArray &method, const QString &path, const QJsonObject &body = {},
                    const QString &token = {}, const QByteArray &raw_body = {})
    {
        return call_api(nam, url(path), method, body, token, raw_body);
    }

    QByteArray get_raw(const QString &path, int *status)
    {
        QNetworkReply *reply = nam.get(QNetworkRequest(url(path)));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray out = reply->readAll();
        reply->deleteLater();
        return out;
    }

    // A new guest: answers {token, user}.
    QJsonObject guest(const QString &name)
    {
        QJsonObject body;
        body.insert(QStringLiteral("displayName"), name);
        return call("POST", QStringLiteral("/api/auth/guest"), body).body;
    }

    // Tests make many accounts from one address: the request rates are
    // lifted unless a test sets its own.
    static GameServerOptions roomy_options()
    {
        GameServerOptions o;
        o.guests_per_address = {1000.0, 1000};
        o.auth_per_address = {1000.0, 1000};
        o.auth_per_name = {1000.0, 1000};
        return o;
    }

    QTemporaryDir data;
    // Limits and the like for the next start; address, port, folders and
    // the match options are the harness's own.
    GameServerOptions options = roomy_options();
    // Matches run quickly here: computer seats act almost at once.
    MatchOptions match{2, 1000, 500};
    int pbkdf2_iterations = 1000;
    std::unique_ptr<GameServer> server;
    QNetworkAccessManager nam;
    quint16 port = 0;
    bool started = false;
    QString start_error;
};

// One room-channel client that records every frame it receives.
class WsClient : public QObject {
public:
    explicit WsClient(QObject *parent = nullptr) : QObject(parent)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
            frames.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        QObject::connect(&socket, &QWebSocket::disconnected, this, [this] {
            closed = true;
            close_code = socket.closeCode();
        });
    }

    bool open(const QUrl &url)
    {
        socket.open(url);
        return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState || closed; },
                               5000)
            && !closed;
    }
    void send(const QString &type, const QJsonObject &payload = {})
    {
        QJsonObject env;
        env.insert(QStringLiteral("type"), type);
        env.insert(QStringLiteral("payload"), payload);
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(env).toJson(QJsonDocument::Compact)));
    }
    void send_raw(const QString &text) { socket.sendTextMessage(text); }

    // Waits for the next frame of a type that arrived after `from`; answers
    // its payload, or an empty object after the time-out.
    QJsonObject wait_for(const QString &type, int timeout_ms = 3000)
    {
        QJsonObject found;
        (void)QTest::qWaitFor(
            [&] {
                while (cursor < frames.size()) {
                    const QJsonObject f = frames[cursor++];
                    if (f.value(QStringLiteral("type")).toString() == type) {
                        found = f.value(QStringLiteral("payload")).toObject();
                        found.insert(QStringLiteral("__found"), true);
                        return true;
                    }
                }
                return false;
            },
            timeout_ms);
        return found;
    }
    // Every frame received from now on is new.
    void skip_all() { cursor = frames.size(); }
    // Sends a ping and waits for its pong: all earlier replies have arrived.
    bool round_trip()
    {
        static int seq = 0;
        QJsonObject p;
        p.insert(QStringLiteral("ts"), ++seq);
        send(QStringLiteral("ping"), p);
        for (;;) {
            const QJsonObject pong = wait_for(QStringLiteral("pong"));
            if (!pong.contains(QStringLiteral("__found")))
                return false;
            if (pong.value(QStringLiteral("ts")).toInt() == seq)
                return true;
        }
    }
    QStringList types_since(int index) const
    {
        QStringList out;
        for (int i = index; i < frames.size(); ++i)
            out << frames[i].value(QStringLiteral("type")).toString();
        return out;
    }

    QWebSocket socket;
    QList<QJsonObject> frames;
    int cursor = 0;
    bool closed = false;
    int close_code = -1;
};

inline bool found(const QJsonObject &o) { return o.contains(QStringLiteral("__found")); }

// A guest account with its room channel open and greeted.
struct Player {
    QString token;
    QString id;
    QString short_id;
    std::unique_ptr<WsClient> ws;
};

inline Player connect_player(ServerHarness &h, const QString &name)
{
    const QJsonObject g = h.guest(name);
    Player p;
    p.token = g["token"].toString();
    p.id = g["user"].toObject()["id"].toString();
    p.short_id = g["user"].toObject()["shortId"].toString();
    p.ws = std::make_unique<WsClient>();
    if (!p.ws->open(h.ws_url(p.token)))
        qWarning("room channel did not open");
    p.ws->wait_for(QStringLiteral("connected"));
    return p;
}
