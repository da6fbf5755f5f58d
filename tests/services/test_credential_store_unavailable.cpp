// The real credential store where no credential service can answer (a bus
// address that leads nowhere): the settings start at once, keep the token in
// memory only, say so once, and write no secret anywhere.
#include "app_config.h"
#include "credential_store.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestCredentialStoreUnavailable : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmora-no-bus");
    }

    void token_stays_in_memory() {
        QTemporaryDir data;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No credential service answered"));
        QElapsedTimer t;
        t.start();
        AppConfig cfg(data.path(), std::make_unique<CredentialStore>(QStringLiteral("velmora_mahjong_test")));
        QVERIFY2(t.elapsed() < 5000, "start-up waited too long for the credential store");
        QVERIFY(cfg.jwt_token.isEmpty());

        cfg.set_jwt_token("memory-only-token");
        QTest::qWait(300);  // let the store's answer arrive
        QCOMPARE(cfg.jwt_token, QStringLiteral("memory-only-token"));
        cfg.set_jwt_token("memory-only-token-2");
        QTest::qWait(300);
        // No secret in any file of the data folder.
        QDirIterator it(data.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(!f.readAll().contains("memory-only-token"));
        }
    }
};

QTEST_GUILESS_MAIN(TestCredentialStoreUnavailable)
#include "test_credential_store_unavailable.moc"
