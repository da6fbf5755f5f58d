/*
 * Builds small resource packs in memory, serves them over loopback HTTP and runs the boot updater
 * once against them, so that a test can compare what was served with what was cached, mounted and
 * reported. A test makes bytes with marker_pack, describes them with entry, publishes both through
 * LocalServer or RawHttpFixture, then gives that server's address and a data folder to
 * run_pipeline. The data folder belongs to the caller, so a second run over it starts from the
 * cache the first one left. RawHttpFixture answers on the thread that made it, so requests are
 * served only while that thread's event loop runs.
 */
#pragma once
// Shared pieces of the boot stage's tests: pack files, a loopback HTTP
// fixture with fault injection, and a helper that runs one pipeline.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

#include "boot_updater.h"
#include "sample_pack_builder.h"

#ifdef VELMORA_HAVE_SERVER_CORE
#include "game_server.h"
#endif

namespace boot_test {

// A file that cannot be opened and an empty file both give an empty array, so compare with known
// bytes rather than test for emptiness.
inline QByteArray read_all(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void write_all(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // QVERIFY returns from this helper only: the failure is recorded, but the calling test goes on
    // to its next line.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A pack whose only file says which pack (and which build of it) it is.
inline QByteArray make_pack(const SamplePackBuilder::Files& files)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("p.rcc");
    QString why;
    // QVERIFY needs a void function, so a failed build ends the whole test program here.
    if (!SamplePackBuilder::build(files, out, &why)) qFatal("pack build failed: %s", qPrintable(why));
    // The folder and its pack vanish on return; only these bytes survive.
    return read_all(out);
}

inline QByteArray marker_pack(const QString& name, const QString& build = "1")
{
    return make_pack({{QStringLiteral("assets/markers/%1.json").arg(name),
                       QJsonDocument(QJsonObject{{"pack", name}, {"build", build}}).toJson()}});
}

inline QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Hash and size come from the bytes passed in, not from what a server sends. Passing other bytes
// than those published is how a test announces one pack and serves another.
inline QJsonObject entry(const QString& name, const QByteArray& bytes, const QString& version = "1.0.0")
{
    return QJsonObject{{"pck_name", name},
                       {"version", version},
                       {"sha256", sha256(bytes)},
                       {"size_bytes", bytes.size()},
                       {"release_notes", name + " notes"}};
}

// Raw loopback HTTP/1.1 server: answers each request by its path from a
// table; a route may trickle its body, cut it short or never answer.
class RawHttpFixture : public QObject {
public:
    // Tests fill this by position, as in {200, bytes, "application/octet-stream"}, so the first
    // three fields must keep their order.
    struct Route {
        int status = 200;
        QByteArray body;
        QByteArray content_type = "application/json";
        qint64 announced_length = -1;  // Content-Length to send; -1: the body's size
        int send_bytes = -1;           // bytes of the body to send before closing; -1: all
        int trickle_ms = 0;            // > 0: one chunk per interval
        int trickle_chunk = 1;         // bytes per interval
    };
    // Matched against the exact request path and read when a request arrives, so a test may swap a
    // route between two runs.
    QHash<QString, Route> routes;
    QStringList requested;

    RawHttpFixture()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                // A request may arrive in pieces; each connection gathers its own until the blank
                // line that ends the headers.
                auto buf = std::make_shared<QByteArray>();
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s, buf]() {
                    buf->append(s->readAll());
                    const int end = buf->indexOf("\r\n\r\n");
                    if (end < 0) return;
                    const QList<QByteArray> first = buf->left(buf->indexOf("\r\n")).split(' ');
                    buf->clear();
                    answer(s, first.size() > 1 ? QString::fromLatin1(first[1]) : QString());
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

private:
    void answer(QTcpSocket* s, const QString& path)
    {
        requested.append(path);
        if (!routes.contains(path)) {
            s->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            s->disconnectFromHost();
            return;
        }
        const Route r = routes.value(path);
        const qint64 len = r.announced_length >= 0 ? r.announced_length : r.body.size();
        s->write(QByteArray("HTTP/1.1 ") + QByteArray::number(r.status) + " X\r\nContent-Type: " + r.content_type +
                 "\r\nContent-Length: " + QByteArray::number(len) + "\r\nConnection: close\r\n\r\n");
        // Only the body is cut, not the announced length: with 1000 bytes and send_bytes 500, the
        // client is promised 1000 and sees the connection close after 500.
        const QByteArray body = r.send_bytes >= 0 ? r.body.left(r.send_bytes) : r.body;
        if (r.trickle_ms <= 0) {
            s->write(body);
            s->disconnectFromHost();
            return;
        }
        // The timer is the socket's child, so a client that hangs up early takes it along and no
        // later tick writes to a freed socket.
        auto* t = new QTimer(s);
        auto pos = std::make_shared<int>(0);
        const int chunk = std::max(1, r.trickle_chunk);
        QObject::connect(t, &QTimer::timeout, s, [s, t, body, pos, chunk]() {
            // The close takes a tick of its own. Ten bytes in chunks of 4 go out on ticks one to
            // three, and tick four closes.
            if (*pos >= body.size()) {
                t->stop();
                s->disconnectFromHost();
                return;
            }
            s->write(body.mid(*pos, chunk));
            *pos += chunk;
        });
        t->start(r.trickle_ms);
    }
    QTcpServer server_;
};

#ifdef VELMORA_HAVE_SERVER_CORE
// The real local game server, publishing one folder.
class LocalServer {
public:
    QTemporaryDir data;
    QTemporaryDir folder;
    // Declared last so that it is destroyed first, while both folders still exist.
    GameServer server;

    bool start()
    {
        GameServerOptions o;
        o.port = 0;
        o.data_folder = data.path();
        o.hotupdate_folder = folder.path();
        o.pbkdf2_iterations = 1000;
        QString why;
        if (!server.start(o, &why)) {
            qWarning() << "server start failed:" << why;
            return false;
        }
        return true;
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.port()); }
    void put_pack(const QString& name, const QByteArray& bytes) { write_all(folder.filePath(name), bytes); }
    // Takes raw bytes so that a test can publish something that is not a manifest at all.
    void put_manifest(const QByteArray& bytes) { write_all(folder.filePath("manifest.json"), bytes); }
    void put_manifest(const QString& version, const QJsonArray& packs)
    {
        put_manifest(QJsonDocument(QJsonObject{{"version", version}, {"packs", packs}}).toJson());
    }
};
#endif

// One run of the pipeline over a data folder, with everything it reported.
struct Run {
    QStringList mounted;
    bool offline = false;
    QString error;
    QString status;
    QStringList details;  // every detail text, in order
    QString version;
    QList<double> progress;
    QStringList downloaded;  // pack names seen in download_progress
    QStringList recorded_mounted;
    bool recorded = false;
    bool main_requested = false;
};

// Mounted packs outlive the updater made here, so a caller that imitates a restart must reset
// PackMounter between two runs.
inline Run run_pipeline(const QString& data_dir, const QString& base,
                        const std::function<void(BootUpdater&)>& setup = {}, int timeout_ms = 15000)
{
    Run r;
    BootUpdater b;
    b.set_user_data_dir(data_dir);
    b.override_server_url = base;
    b.auto_transition_to_main = false;
    b.record_hotupdate_result = [&r](const QString&, const QStringList& mounted, const QStringList&, bool,
                                     const QString&) {
        r.recorded = true;
        r.recorded_mounted = mounted;
    };
    QObject::connect(&b, &BootUpdater::progress_target_changed, [&r](double p) { r.progress.append(p); });
    QObject::connect(&b, &BootUpdater::download_progress, [&r](qint64, qint64, const QString& name) {
        if (!r.downloaded.contains(name)) r.downloaded.append(name);
    });
    QObject::connect(&b, &BootUpdater::detail_changed, [&r](const QString& d) { r.details.append(d); });
    // Runs after the defaults above and before the stage starts, so it can override any of them.
    if (setup) setup(b);
    QSignalSpy done(&b, &BootUpdater::boot_completed);
    b.enter_stage();
    // A time-out only warns; the fields below then hold an unfinished state, and the caller's
    // comparisons have to catch it.
    if (!done.wait(timeout_ms)) qWarning("pipeline did not complete");
    r.mounted = b.mounted_packs();
    r.offline = b.used_offline_fallback();
    r.error = b.last_error();
    r.status = b.status_text();
    r.version = b.version_text();
    return r;
}

}  // namespace boot_test
