/*
 * Turns the command line into one options value, starts the game server with it and then runs the
 * Qt event loop. A bad listen address, or bench limits on an address that is not loopback, ends
 * the process with code 2 before the server is started. A failed start ends it with code 1, and
 * otherwise the exit code is that of the event loop.
 */
#include "game_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QtDebug>

// mahjong_server [--listen HOST:PORT] [--data DIR] [--hotupdate DIR]
int main(int argc, char **argv)
{
    // Qt's own event dispatcher rather than GLib's: GLib wakes the loop
    // again each time a socket starts or stops waiting to write, which with
    // hundreds of players is most of the loop's turns.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    // The event dispatcher is chosen while this object is built, so the variable above has to be
    // set before it.
    QCoreApplication app(argc, argv);
    // The name is part of the path that AppDataLocation gives, so it is set before the default
    // data folder is looked up.
    QCoreApplication::setApplicationName(QStringLiteral("mahjong_server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local game server: REST under /api/, room channel at /ws."));
    parser.addHelpOption();
    const QCommandLineOption listen_opt(QStringLiteral("listen"), QStringLiteral("Address and port to listen on."),
                                        QStringLiteral("host:port"), QStringLiteral("127.0.0.1:8787"));
    const QCommandLineOption data_opt(QStringLiteral("data"), QStringLiteral("Folder for the account database."),
                                      QStringLiteral("dir"));
    const QCommandLineOption hot_opt(QStringLiteral("hotupdate"),
                                     QStringLiteral("Folder whose manifest and content packs are served."),
                                     QStringLiteral("dir"));
    const QCommandLineOption bench_opt(
        QStringLiteral("bench-limits"),
        QStringLiteral("Lift the per-address limits so a benchmark on this machine can bring many players "
                       "(loopback addresses only)."));
    parser.addOption(listen_opt);
    parser.addOption(bench_opt);
    parser.addOption(data_opt);
    parser.addOption(hot_opt);
    // Answers --help and unknown options by ending the process itself.
    parser.process(app);

    GameServerOptions options;
    const QString listen = parser.value(listen_opt);
    // The last colon splits the value, so an IPv6 address in brackets works: [::1]:8787 gives
    // [::1] and 8787.
    const int colon = listen.lastIndexOf(QLatin1Char(':'));
    bool port_ok = false;
    const uint port = colon > 0 ? listen.mid(colon + 1).toUInt(&port_ok) : 0;
    QString host = colon > 0 ? listen.left(colon) : QString();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    // QHostAddress reads literal addresses and looks up no names, so this one name is translated
    // by hand.
    if (host == QLatin1String("localhost"))
        host = QStringLiteral("127.0.0.1");
    // The range is tested before the cast to 16 bits, where 70000 would turn into 4464.
    if (!port_ok || port > 65535 || !options.address.setAddress(host)) {
        qCritical().noquote() << "[GameServer] Bad --listen value, expected host:port:" << listen;
        return 2;
    }
    options.port = quint16(port);
    options.data_folder = parser.isSet(data_opt)
                              ? parser.value(data_opt)
                              : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    options.hotupdate_folder = parser.value(hot_opt);
    if (parser.isSet(bench_opt)) {
        // Every player of a benchmark comes from the same address.
        if (!options.address.isLoopback()) {
            qCritical().noquote() << "[GameServer] --bench-limits is for loopback addresses only";
            return 2;
        }
        options.connections.max_per_address = options.connections.max_total;
        options.guests_per_address = {1000.0, 1000};
        options.auth_per_address = {1000.0, 1000};
    }

    GameServer server;
    QString error;
    if (!server.start(options, &error)) {
        qCritical().noquote() << "[GameServer] Cannot start:" << error;
        return 1;
    }
    return app.exec();
}
