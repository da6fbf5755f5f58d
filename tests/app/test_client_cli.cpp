/*
 * Checks the client's options at two levels: ClientOptions::parse is called directly on tables of
 * arguments, and the built executable is run as a child process and judged by its exit code,
 * output and saved image. The binary is found through the environment, and the process tests fail
 * when it is absent. Exit code 0 covers a finished run and the usage, 2 a refused option. The
 * tests share no state, so they can run in any order.
 */
#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

#include "client_options.h"
#include "scene_test_support.h"

// The client's command line: parsing, and the executable run as a player or
// a script would (a screenshot saved, refused options).
class TestClientCli : public QObject {
    Q_OBJECT
private:
    // With VELMORA_BUILD_DIR unset the path resolves against the working directory.
    static QString client() {
        return QDir(qEnvironmentVariable("VELMORA_BUILD_DIR")).filePath(QStringLiteral("bin/velmora_client"));
    }

private slots:
    // Values are streamed in the order of the columns, and parses_options fetches them by column
    // name. In rows with ok false only the error is compared, so the other values there are
    // fillers.
    void parses_options_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("shot");
        QTest::addColumn<int>("frames");
        QTest::addColumn<bool>("bench");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("ok");
        // With no arguments frames is -1, which marks "not given", and the size is 1280x720.
        QTest::newRow("defaults") << QStringList{} << QString() << -1 << false << QSize(1280, 720) << true;
        QTest::newRow("screenshot") << QStringList{"--screenshot", "/tmp/a.png", "--frames", "3"} << "/tmp/a.png" << 3
                                    << false << QSize(1280, 720) << true;
        QTest::newRow("bench and size") << QStringList{"--bench", "--size", "640x360"} << QString() << -1 << true
                                        << QSize(640, 360) << true;
        QTest::newRow("bad frames") << QStringList{"--frames", "zero"} << QString() << -1 << false << QSize(1280, 720)
                                    << false;
        QTest::newRow("bad size") << QStringList{"--size", "big"} << QString() << -1 << false << QSize(1280, 720)
                                  << false;
        QTest::newRow("unknown") << QStringList{"--fly"} << QString() << -1 << false << QSize(1280, 720) << false;
        QTest::newRow("autoplay") << QStringList{"--autoplay", "solo", "--rounds", "3", "--out", "/tmp/m"} << QString()
                                  << -1 << false << QSize(1280, 720) << true;
        QTest::newRow("autoplay of an unknown mode") << QStringList{"--autoplay", "poker"} << QString() << -1 << false
                                                     << QSize(1280, 720) << false;
        QTest::newRow("rounds without autoplay") << QStringList{"--rounds", "2"} << QString() << -1 << false
                                                 << QSize(1280, 720) << false;
        // Zero is a well-formed number, so this row pins the lower bound; the autoplay row above
        // passes with 3.
        QTest::newRow("no rounds") << QStringList{"--autoplay", "solo", "--rounds", "0"} << QString() << -1 << false
                                   << QSize(1280, 720) << false;
        QTest::newRow("unknown page") << QStringList{"--page", "lobby"} << QString() << -1 << false
                                      << QSize(1280, 720) << false;
        // Either option is accepted alone, as other tests here show; it is the pair that is
        // refused.
        QTest::newRow("page and bench") << QStringList{"--page", "ceremony", "--bench"} << QString() << -1 << true
                                        << QSize(1280, 720) << false;
    }
    void parses_options() {
        QFETCH(QStringList, args);
        QFETCH(QString, shot);
        QFETCH(int, frames);
        QFETCH(bool, bench);
        QFETCH(QSize, size);
        QFETCH(bool, ok);
        // The program name goes first, as in argv.
        const ClientOptions o = ClientOptions::parse(QStringList{"velmora_client"} + args);
        QCOMPARE(o.error.isEmpty(), ok);
        if (!ok) return;
        QCOMPARE(o.screenshot, shot);
        QCOMPARE(o.frames, frames);
        QCOMPARE(o.bench, bench);
        QCOMPARE(o.size, size);
    }

    void the_ceremony_page_is_a_showcase_page() {
        const ClientOptions o = ClientOptions::parse({"velmora_client", "--page", "ceremony"});
        QVERIFY(o.error.isEmpty());
        // --page alone turns the showcase on, without --showcase.
        QVERIFY(o.showcase);
        QCOMPARE(o.page, QStringLiteral("ceremony"));
        QVERIFY(ClientOptions::parse({"velmora_client", "--showcase"}).page.isEmpty());
    }

    void executable_saves_a_screenshot() {
        if (!QFileInfo::exists(client())) QFAIL("velmora_client is not built");
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            // Under CI a missing display fails the run, so that a skip cannot hide a test that
            // never rendered.
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
        QTemporaryDir dir;
        // The test never creates "nested", so the client has to make the folder itself.
        const QString shot = dir.filePath("nested/shot.png");
        QProcess p;
        p.start(client(), {"--screenshot", shot, "--frames", "3", "--size", "800x450"});
        // False on a timeout and also when the process could not start.
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QImage img(shot);
        // An image that failed to load has size 0x0, so this also catches a missing file.
        QCOMPARE(img.size(), QSize(800, 450));

        QProcess bad;
        // -4 parses as an integer, unlike "zero" in the table, so the range is what gets tested.
        bad.start(client(), {"--frames", "-4"});
        QVERIFY(bad.waitForFinished(20000));
        QCOMPARE(bad.exitCode(), 2);

        // Asking for the usage is not a failure.
        QProcess help;
        help.start(client(), {"--help"});
        QVERIFY(help.waitForFinished(20000));
        QCOMPARE(help.exitCode(), 0);
        QVERIFY(help.readAllStandardOutput().contains("--screenshot"));
    }

    // The usage and a refused option are answered on a machine without any
    // display: nothing looks for one first.
    void answers_without_a_display() {
        if (!QFileInfo::exists(client())) QFAIL("velmora_client is not built");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // Naming xcb makes Qt abort if a GUI application is created without a display, so a normal
        // exit shows the answer came before that.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess help;
        help.setProcessEnvironment(env);
        help.start(client(), {"--help"});
        QVERIFY(help.waitForFinished(20000));
        // Checked first because the exit code means nothing after a crash.
        QCOMPARE(help.exitStatus(), QProcess::NormalExit);
        QCOMPARE(help.exitCode(), 0);
        const QByteArray usage = help.readAllStandardOutput();
        QVERIFY2(usage.contains("--screenshot") && usage.contains("--showcase") && usage.contains("--autoplay") &&
                     usage.contains("--rounds") && usage.contains("--out"),
                 usage.constData());
        QProcess bad;
        bad.setProcessEnvironment(env);
        bad.start(client(), {"--fly"});
        QVERIFY(bad.waitForFinished(20000));
        QCOMPARE(bad.exitStatus(), QProcess::NormalExit);
        QCOMPARE(bad.exitCode(), 2);
    }
};

// Without a GUI application the test itself needs no display; only the child processes may.
QTEST_GUILESS_MAIN(TestClientCli)
#include "test_client_cli.moc"
