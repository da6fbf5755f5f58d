// The server's storage on a real SQLite file: a write that fails is never
// answered as done (a full disk through the file's page cap), and a damaged
// file is refused at start with a message that names it. The write-ahead log
// is folded back into the file while the server runs, so it stays small.
#include "server_harness.h"

#include <QFile>
#include <QFileInfo>

class TestServerStorage : public QObject {
    Q_OBJECT
private slots:
    void full_disk_never_reports_success();
    void damaged_file_is_refused_at_start_data();
    void damaged_file_is_refused_at_start();
    void write_ahead_log_stays_small();
};

void TestServerStorage::full_disk_never_reports_success()
{
    ServerHarness h;
    struct Guest {
        QString token;
        QString old_name;
        QString new_name;
        int profile_status = 0;
        int room_status = 0;
    };
    QList<Guest> guests;
    for (int i = 0; i < 40; ++i) {
        Guest g;
        g.old_name = QStringLiteral("旧名%1").arg(i);
        g.token = h.guest(g.old_name)["token"].toString();
        QVERIFY(!g.token.isEmpty());
        guests << g;
    }
    // From here the file cannot grow by a single page.
    QVERIFY(h.server->accounts().limit_growth(0));
    const QString long_id(40, QLatin1Char('z'));
    const QJsonObject prefs{{"preferences",
                             QJsonObject{{"roster", QJsonObject{{"playerCharacterId", long_id}, {"lobbyCharacterId", long_id}}},
                                         {"cosmetics", QJsonObject{{"tableclothId", long_id}, {"tileBackId", long_id},
                                                                   {"avatarFrameId", long_id}, {"titleId", long_id}}}}}};
    int failed_profiles = 0;
    int failed_rooms = 0;
    for (int i = 0; i < guests.size(); ++i) {
        Guest &g = guests[i];
        g.new_name = QStringLiteral("新名字很长的第%1位").arg(i);
        const HttpResult r = h.call("PUT", "/api/profile", {{"profile", prefs}, {"displayName", g.new_name}}, g.token);
        g.profile_status = r.status;
        QVERIFY2(r.status == 200 || r.status == 500, qPrintable(QString::number(r.status)));
        if (r.status == 500) {
            ++failed_profiles;
            QCOMPARE(r.body["code"].toString(), QStringLiteral("STORAGE_FAILED"));
            QVERIFY(!r.body["message"].toString().isEmpty());
        }
    }
    for (Guest &g : guests) {
        const HttpResult r = h.call("POST", "/api/rooms", {}, g.token);
        g.room_status = r.status;
        QVERIFY2(r.status == 200 || r.status == 500, qPrintable(QString::number(r.status)));
        failed_rooms += r.status == 500 ? 1 : 0;
    }
    QVERIFY(failed_profiles > 0);
    QVERIFY(failed_rooms > 0);
    // Health tells of the fault.
    const HttpResult health = h.call("GET", "/api/health");
    QCOMPARE(health.status, 503);
    QCOMPARE(health.body["code"].toString(), QStringLiteral("STORAGE_FAILED"));

    // After a restart (room for the file again) every answer holds.
    h.restart();
    QVERIFY(h.started);
    for (const Guest &g : guests) {
        const QJsonObject me = h.call("GET", "/api/auth/me", {}, g.token).body;
        const QString name = me["user"].toObject()["displayName"].toString();
        QCOMPARE(name, g.profile_status == 200 ? g.new_name : g.old_name);
        QCOMPARE(me["activeRoomCode"].isString(), g.room_status == 200);
    }
    QCOMPARE(h.call("GET", "/api/health").status, 200);
}

void TestServerStorage::damaged_file_is_refused_at_start_data()
{
    QTest::addColumn<qint64>("from"); // first byte overwritten
    QTest::addColumn<qint64>("count");
    QTest::newRow("pages in the middle") << qint64(4096) << qint64(3 * 4096);
    QTest::newRow("whole file") << qint64(0) << qint64(-1);
}

void TestServerStorage::damaged_file_is_refused_at_start()
{
    QFETCH(qint64, from);
    QFETCH(qint64, count);
    ServerHarness h;
    for (int i = 0; i < 60; ++i)
        QVERIFY(!h.guest(QStringLiteral("玩家%1").arg(i))["token"].toString().isEmpty());
    h.server.reset();
    const QString path = h.data.filePath("accounts.sqlite");
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.size() > from + 4 * 4096);
    if (count < 0)
        count = f.size();
    f.seek(from);
    QByteArray junk(count, Qt::Uninitialized);
    for (qint64 i = 0; i < count; ++i)
        junk[i] = char((i * 131 + 7) & 0xff);
    f.write(junk);
    f.close();

    h.start();
    QVERIFY(!h.started);
    QVERIFY2(h.start_error.contains(path), qPrintable(h.start_error));
    QVERIFY2(h.start_error.contains(QStringLiteral("damaged")), qPrintable(h.start_error));
}

void TestServerStorage::write_ahead_log_stays_small()
{
    QTemporaryDir data;
    AccountStore store(1000);
    QString error;
    QVERIFY2(store.open(data.path(), &error), qPrintable(error));
    const QString wal = data.filePath("accounts.sqlite-wal");
    const QJsonObject step{{"kind", "action"}, {"seat", 1}, {"action", QJsonObject{{"type", "DISCARD"}, {"tileId", 17}}}};
    qint64 seq = 0;
    // A burst of moves, a pause, and again: each burst is folded in during
    // the pause, so the log's room is used again by the next.
    const auto burst = [&] {
        for (int i = 0; i < 400; ++i) {
            QVERIFY(store.append_match_step(QStringLiteral("R%1").arg(i % 20), ++seq, step));
            if (i % 10 == 9)
                QVERIFY(store.commit_match_steps().isEmpty());
        }
        QTest::qWait(1500);
    };
    burst();
    const qint64 one = QFileInfo(wal).size();
    QVERIFY(one > 0);
    for (int b = 0; b < 5; ++b)
        burst();
    // Kept for good, the six bursts would take six times the room.
    QVERIFY2(QFileInfo(wal).size() <= 3 * one,
             qPrintable(QStringLiteral("log %1 bytes after one burst, %2 after six").arg(one).arg(QFileInfo(wal).size())));
}

QTEST_MAIN(TestServerStorage)
#include "test_server_storage.moc"
