#pragma once
// What a scripted client of the game server needs, shared by the benchmark
// and the server tests: one REST call that waits for its answer, and a simple
// player that answers table views.
#include <QByteArray>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <utility>

struct HttpResult {
    int status = 0; // 0 when no answer came in time
    QJsonObject body;
};

// One REST call with a bearer token (when given); waits for the answer at
// most timeout_ms. raw_body, when not empty, is sent in place of body.
inline HttpResult call_api(QNetworkAccessManager &nam, const QUrl &url, const QByteArray &method,
                           const QJsonObject &body = {}, const QString &token = {}, const QByteArray &raw_body = {},
                           int timeout_ms = 5000)
{
    QNetworkRequest req(url);
    req.setRawHeader("Accept", "application/json");
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    QByteArray payload = raw_body;
    if (payload.isEmpty() && !body.isEmpty())
        payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    if (!payload.isEmpty())
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = nam.sendCustomRequest(req, method, payload);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
    loop.exec();
    HttpResult r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.body = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return r;
}

// A simple player of one seat. It answers the newest view only, one action
// at a time, and after each action waits for the pong of a ping sent behind
// it: the server answers frames in order, so every view before that pong may
// predate the action and must not be answered again.
class ScriptedPlayer {
public:
    // The action for a view: any win, a pung, a pass, else a discard of the
    // last tile; empty when the seat has nothing to do.
    static QJsonObject action_for(const QJsonObject &view)
    {
        const QJsonObject a = view["availableActions"].toObject();
        const auto plain = [](const char *type) { return QJsonObject{{"type", type}}; };
        if (a["canTianhu"].toBool())
            return plain("TIANHU");
        if (a["canQiangjin"].toBool())
            return plain("QIANGJIN");
        if (a["canZimo"].toBool())
            return plain("ZIMO");
        if (a["canRon"].toBool())
            return plain("RON");
        if (a["canPeng"].toBool())
            return plain("PENG");
        if (a["canPass"].toBool())
            return plain("PASS");
        if (a["canDiscard"].toBool()) {
            const QJsonArray ids = a["discardableTileIds"].toArray();
            if (!ids.isEmpty())
                return QJsonObject{{"type", "DISCARD"}, {"tileId", ids.last().toInt()}};
        }
        return {};
    }

    // Takes one frame of the server; answers true when it was the player's
    // own business (a view, or the pong it waits for).
    bool take(const QString &type, const QJsonObject &payload)
    {
        if (type == QLatin1String("game_state")) {
            latest = payload["view"].toObject();
            fresh = true;
            return true;
        }
        if (type == QLatin1String("pong") && waiting && payload["ts"].toInt() == ping) {
            waiting = false;
            return true;
        }
        return false;
    }

    // A view came that may be answered now.
    bool due() const { return fresh && !waiting; }

    // Answers the newest view: the frames to send in this order (the action
    // and the ping behind it), or none when there is nothing to do.
    QList<std::pair<QString, QJsonObject>> act()
    {
        fresh = false;
        const QJsonObject action = action_for(latest);
        if (action.isEmpty())
            return {};
        last_action = action;
        ping = PING_BASE + (++actions);
        waiting = true;
        return {{QStringLiteral("game_action"), QJsonObject{{"action", action}}},
                {QStringLiteral("ping"), QJsonObject{{"ts", ping}}}};
    }

    // Pings of the player count from here, clear of a client's own.
    static constexpr int PING_BASE = 1000000;

    QJsonObject latest;      // the newest view
    QJsonObject last_action; // the last action sent
    bool fresh = false;      // latest has not been answered
    bool waiting = false;    // an action is out and its pong not back
    int ping = 0;
    int actions = 0;
};
