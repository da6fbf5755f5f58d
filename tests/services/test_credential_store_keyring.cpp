// The credential store against a real Secret Service: a private D-Bus
// session (no service activation) with gnome-keyring unlocked in a temporary
// home, so nothing outside this test is touched.
#include "app_config.h"
#include "credential_store.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Runs the credential store and AppConfig against a keyring daemon on a bus that lives only as
// long as the test. Qt Test calls initTestCase first, then the test slots in declaration order,
// then cleanupTestCase. The setup puts the private bus address into this process's environment and
// polls with a probe write until the keyring accepts it. The tests open their stores under the
// probe's service name, so entries left by one slot are visible to the next. Writes and removals
// report through callbacks, so the tests wait in the event loop before checking results.
class TestCredentialStoreKeyring : public QObject {
    Q_OBJECT

    QTemporaryDir _home;
    QProcess _bus;
    QProcess _keyring;
    bool _ready = false;

    // The comparison is exact: CI=true fails, while CI=1 or an unset variable skips.
    static void unavailable(const char* why) {
        // A skipped test counts as passed: in CI the missing service is a failure.
        if (qEnvironmentVariable("CI") == QLatin1String("true")) QFAIL(why);
        QSKIP(why);
    }

private slots:
    void initTestCase() {
        const QString dbus = QStandardPaths::findExecutable("dbus-daemon");
        const QString gk = QStandardPaths::findExecutable("gnome-keyring-daemon");
        if (dbus.isEmpty() || gk.isEmpty()) unavailable("dbus-daemon or gnome-keyring-daemon missing");
        QVERIFY(_home.isValid());
        const QString runtime = _home.filePath("run");
        QVERIFY(QDir().mkpath(runtime));
        // Owner-only access (0700) is what the XDG rules demand of a runtime directory; the bus
        // socket is created here too.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // A bus of our own without service activation: only our daemon may
        // answer for the Secret Service.
        const QString conf = _home.filePath("bus.conf");
        QFile f(conf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // With unix:tmpdir the bus picks its own socket name under the runtime directory, so the
        // address is known only once the daemon prints it.
        f.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig><type>session</type><listen>unix:tmpdir=" +
                runtime.toUtf8() +
                "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                "<allow own=\"*\"/></policy></busconfig>\n");
        // Closing flushes the configuration to disk before the daemon reads it.
        f.close();
        // Without forking, the daemon stays the child that _bus tracks, so cleanup can stop it.
        // The address goes to standard output, where readLine picks it up.
        _bus.start(dbus, {"--config-file=" + conf, "--nofork", "--print-address=1"});
        QVERIFY(_bus.waitForStarted(5000));
        QVERIFY(_bus.waitForReadyRead(5000));
        const QByteArray address = _bus.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        // Before anything in this process opens the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);

        // HOME and the XDG paths change for the keyring daemon only; this process keeps its own.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", _home.path());
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("XDG_DATA_HOME", _home.filePath("data"));
        env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(address));
        _keyring.setProcessEnvironment(env);
        _keyring.start(gk, {"--foreground", "--unlock", "--components=secrets"});
        QVERIFY(_keyring.waitForStarted(5000));
        _keyring.write("test-password");
        // The daemon reads the unlock password up to end of input, so the channel must be closed
        // for it to go on.
        _keyring.closeWriteChannel();

        // Wait until the daemon answers on the bus.
        CredentialStore probe(QStringLiteral("velmora_mahjong_test"));
        probe.set_timeout_ms(2000);
        QElapsedTimer t;
        t.start();
        // The limit is checked between attempts: one begun just before 15 seconds may still wait
        // up to 5 more for its answer.
        while (t.elapsed() < 15000) {
            CredentialStore::Status st = CredentialStore::Status::Unavailable;
            bool answered = false;
            probe.write("probe", "1", [&](CredentialStore::Status s) { st = s; answered = true; });
            // The wait runs the event loop so that a late callback can arrive; st means nothing
            // until answered is set.
            QTRY_VERIFY_WITH_TIMEOUT(answered, 5000);
            if (st == CredentialStore::Status::Ok) {
                _ready = true;
                break;
            }
            QTest::qWait(200);
        }
        if (!_ready) unavailable("the Secret Service did not come up");
    }

    void cleanupTestCase() {
        // The keyring goes first, while its bus is still up. Each process gets 3 seconds to end
        // politely before it is killed.
        for (QProcess* p : {&_keyring, &_bus}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(3000)) {
                p->kill();
                p->waitForFinished(3000);
            }
        }
    }

    void write_read_remove() {
        CredentialStore store(QStringLiteral("velmora_mahjong_test"));
        QCOMPARE(store.read("absent").status, CredentialStore::Status::NotFound);
        int answers = 0;
        CredentialStore::Status last = CredentialStore::Status::Unavailable;
        // Counting answers lets each wait name a running total: 2 after both writes, then 3 and 4
        // after the removals.
        auto done = [&](CredentialStore::Status s) { last = s; ++answers; };
        store.write("token", "first", done);
        // Sent without waiting for the first write, so this checks that the later value wins, and
        // that non-ASCII text survives the round trip.
        store.write("token", "second 令牌", done);
        QTRY_COMPARE(answers, 2);
        QCOMPARE(last, CredentialStore::Status::Ok);
        const auto got = store.read("token");
        QCOMPARE(got.status, CredentialStore::Status::Ok);
        QCOMPARE(got.value, QStringLiteral("second 令牌"));

        store.remove("token", done);
        QTRY_COMPARE(answers, 3);
        QCOMPARE(last, CredentialStore::Status::Ok);
        QCOMPARE(store.read("token").status, CredentialStore::Status::NotFound);
        store.remove("token", done);  // removing what is gone is fine
        QTRY_COMPARE(answers, 4);
        QCOMPARE(last, CredentialStore::Status::Ok);
    }

    void settings_migrate_into_the_keyring() {
        QTemporaryDir data;
        const QString cfg_path = data.filePath("velmora_config.cfg");
        QFile f(cfg_path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The volume entry is the control: migration must drop the token and leave this setting
        // alone.
        f.write("[audio]\nbgm_volume=0.25\n[auth]\njwt_token=\"keyring-bound-token\"\n");
        f.close();
        {
            AppConfig cfg(data.path(), std::make_unique<CredentialStore>(QStringLiteral("velmora_mahjong_test")));
            // The token is usable straight after construction, before the wait for the file to be
            // rewritten.
            QCOMPARE(cfg.jwt_token, QStringLiteral("keyring-bound-token"));
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    // The lambda runs anew on each retry and reopens the file; a failed open
                    // counts as not yet migrated.
                    QFile r(cfg_path);
                    return r.open(QIODevice::ReadOnly) && !r.readAll().contains("[auth]");
                }(),
                10000);
        }
        QFile r(cfg_path);
        QVERIFY(r.open(QIODevice::ReadOnly));
        const QByteArray text = r.readAll();
        QVERIFY(!text.contains("keyring-bound-token"));
        QVERIFY(text.contains("bgm_volume=0.25"));
        // A later start takes the token from the keyring alone.
        AppConfig again(data.path(), std::make_unique<CredentialStore>(QStringLiteral("velmora_mahjong_test")));
        QCOMPARE(again.jwt_token, QStringLiteral("keyring-bound-token"));
        // Setting an empty token must delete the stored entry, not store an empty value, hence the
        // wait for NotFound.
        again.set_jwt_token("");
        CredentialStore store(QStringLiteral("velmora_mahjong_test"));
        QTRY_COMPARE(store.read(AppConfig::TOKEN_CREDENTIAL_KEY).status, CredentialStore::Status::NotFound);
    }
};

QTEST_GUILESS_MAIN(TestCredentialStoreKeyring)
#include "test_credential_store_keyring.moc"
