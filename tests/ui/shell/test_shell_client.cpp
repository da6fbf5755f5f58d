// The client executable started as a player starts it, on a settings file
// of its own: against the real local game server on loopback (the online
// session opens, no offline toast) and with no server (the lobby with the
// offline toast). The showcase stays reachable behind --showcase.
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "scene_test_support.h"
#include "shell_test_support.h"

namespace {

QString client() {
    return QDir(qEnvironmentVariable("VELMORA_BUILD_DIR")).filePath(QStringLiteral("bin/velmora_client"));
}

// Pixels near the warn toast's amber border.
int amber_pixels(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); y += 1)
        for (int x = 0; x < img.width(); x += 2) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() > 200 && qAbs(c.green() - 0x9e) < 30 && c.blue() < 60) ++n;
        }
    return n;
}

struct Run {
    int exit_code = -1;
    QString output;
    QImage image;
};

}  // namespace

class TestShellClient : public QObject {
    Q_OBJECT
    QTemporaryDir _home;

    // Runs the client with its data folder in a temporary home, the server
    // address in its settings file, and saves a screenshot after `frames`.
    Run run_client(const QString& base_url, const QString& shot_name, const QStringList& extra = {},
                   int wait_ms = 2500, int limit_ms = 50000, bool screenshot = true) {
        const QString data_home = _home.filePath(QStringLiteral("data"));
        QDir().mkpath(data_home + QStringLiteral("/velmora"));
        QFile cfg(data_home + QStringLiteral("/velmora/velmora_config.cfg"));
        if (cfg.open(QIODevice::WriteOnly | QIODevice::Truncate))
            cfg.write(QStringLiteral("[network]\n\nserver_base_url=\"%1\"\n").arg(base_url).toUtf8());
        cfg.close();
        const QString shot = QDir(SceneTestSupport::screenshot_dir()).filePath(shot_name + QStringLiteral(".png"));
        QFile::remove(shot);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), data_home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), _home.filePath(QStringLiteral("config")));
        p.setProcessChannelMode(QProcess::MergedChannels);
        env.insert(QStringLiteral("HOTUPDATE_SERVER_URL"), base_url);
        p.setProcessEnvironment(env);
        p.start(client(), (screenshot ? QStringList{"--screenshot", shot, "--wait", QString::number(wait_ms)}
                                      : QStringList{}) +
                              extra);
        Run r;
        // the server (when there is one) runs in this process: keep its loop going
        if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, limit_ms)) {
            p.kill();
            p.waitForFinished();
        }
        r.exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.output = QString::fromUtf8(p.readAll());
        r.image = QImage(shot);
        return r;
    }

private slots:
    void initTestCase() {
        if (!QFileInfo::exists(client())) QFAIL("velmora_client is not built");
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
    }

    void without_a_server() {
        // a closed port fails at once; the toast holds 2.6 s, so the picture is
        // taken well inside that even when frames are slow on a loaded machine
        const Run r = run_client(QStringLiteral("http://127.0.0.1:%1").arg(closed_port()),
                                 QStringLiteral("client_offline"), {}, 1000);
        QVERIFY2(r.exit_code == 0, qPrintable(r.output));
        QVERIFY2(r.output.contains(QStringLiteral("[MainShell] Online session unavailable")), qPrintable(r.output));
        QCOMPARE(r.image.size(), QSize(1280, 720));
        QVERIFY2(amber_pixels(r.image) > 40, qPrintable(QString::number(amber_pixels(r.image))));
    }

    void against_the_local_server() {
#ifndef VELMORA_HAVE_SERVER
        QFAIL("built without the local game server");
#else
        LocalServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        const Run r = run_client(server.base_url(), QStringLiteral("client_online_lobby"));
        QVERIFY2(r.exit_code == 0, qPrintable(r.output));
        QVERIFY2(r.output.contains(QStringLiteral("[MainShell] Online session ready")), qPrintable(r.output));
        QCOMPARE(amber_pixels(r.image), 0);
#endif
    }

    // A whole match from the command line: two solo rounds offline, one
    // online round against the local server; one record line and two
    // pictures per round, exit 0.
    void autoplay_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("rounds");
        QTest::newRow("solo, two rounds") << "solo" << 2;
        QTest::newRow("online, one round") << "online" << 1;
    }
    void autoplay() {
        QFETCH(QString, mode);
        QFETCH(int, rounds);
#ifndef VELMORA_HAVE_SERVER
        if (mode == "online") QFAIL("built without the local game server");
#else
        LocalServer server;
        QString error;
        QVERIFY2(server.start(&error, 120), qPrintable(error));
        const QString base = mode == "online" ? server.base_url() : QStringLiteral("http://127.0.0.1:%1").arg(closed_port());
        QTemporaryDir out;
        const QString dir = out.filePath(QStringLiteral("match"));
        const Run r = run_client(base, QStringLiteral("client_autoplay_") + mode,
                                 {"--autoplay", mode, "--rounds", QString::number(rounds), "--out", dir}, 0, 170000,
                                 false);
        QVERIFY2(r.exit_code == 0, qPrintable(r.output.right(3000)));
        QVERIFY2(r.output.contains(QStringLiteral("[Autoplay] %1 rounds played").arg(rounds)), qPrintable(r.output.right(2000)));
        QFile log(QDir(dir).filePath("rounds.jsonl"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), rounds);
        for (int n = 1; n <= rounds; ++n) {
            const QJsonObject line = QJsonDocument::fromJson(lines[n - 1]).object();
            QCOMPARE(line.value("round").toInt(), n);
            const QJsonObject end = line.value("end").toObject();
            QCOMPARE(end.value("phase").toString(), QStringLiteral("ROUND_END"));
            QVERIFY(end.value("allFinalHands").toArray().size() == 4 || mode == "online");
            for (const QString& name : {QStringLiteral("round_%1.png"), QStringLiteral("round_%1_mid.png")}) {
                const QImage img(QDir(dir).filePath(name.arg(n)));
                QVERIFY2(img.size() == QSize(1280, 720), qPrintable(name.arg(n)));
            }
        }
        if (rounds > 1) {
            const QJsonObject second = QJsonDocument::fromJson(lines[1]).object().value("end").toObject();
            QCOMPARE(second.value("roundNumber").toInt(), 2);  // one engine: the match went on
        }
#endif
    }

    void showcase_behind_its_flag() {
        const Run r = run_client(QStringLiteral("http://127.0.0.1:%1").arg(closed_port()),
                                 QStringLiteral("client_showcase"), {QStringLiteral("--showcase")}, 0);
        QVERIFY2(r.exit_code == 0, qPrintable(r.output));
        QVERIFY(!r.output.contains(QStringLiteral("[MainShell]")));
        QCOMPARE(r.image.size(), QSize(1280, 720));
    }
};

QTEST_MAIN(TestShellClient)
#include "test_shell_client.moc"
