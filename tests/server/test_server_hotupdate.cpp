// The content-pack manifest and pack downloads served from a folder, and
// names that try to reach outside it.
#include "hot_update_folder.h"
#include "server_harness.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTcpSocket>

namespace {
// Opening with WriteOnly truncates, so a second call with the same path replaces the contents. The
// file is flushed and closed when f leaves scope, so the server can read all of it once this
// returns. The return type has to be void because QVERIFY leaves the function with a plain return.
void write_file(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Sends the request line exactly as given, so no client library tidies the
// path. The server runs in this thread: wait by spinning the event loop.
int raw_get_status(quint16 port, const QByteArray &target, QByteArray *body = nullptr)
{
    QTcpSocket s;
    QByteArray all;
    // The reply may arrive in several pieces, so each one is appended and the waits below look at
    // what has gathered so far.
    QObject::connect(&s, &QTcpSocket::readyRead, [&] { all += s.readAll(); });
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!QTest::qWaitFor([&] { return s.state() == QAbstractSocket::ConnectedState; }, 3000))
        return -1;
    // Asking for the connection to be closed gives the wait below a second way to end.
    s.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    // Done when the whole body named by Content-Length is in, or the peer closed.
    (void)QTest::qWaitFor(
        [&] {
            // Offset of the blank line after the headers, or -1 while they are incomplete.
            const qsizetype end = all.indexOf("\r\n\r\n");
            // Tested before the headers, so a reply that names no length still ends the wait when
            // the peer closes.
            if (s.state() == QAbstractSocket::UnconnectedState)
                return true;
            if (end < 0)
                return false;
            // Header names are case-insensitive, so the search runs on a lower-case copy.
            const QByteArray head = all.left(end).toLower();
            const qsizetype at = head.indexOf("content-length:");
            if (at < 0)
                return false;
            const qsizetype eol = head.indexOf("\r\n", at);
            // 15 is the length of "content-length:". From "content-length: 42" the rest is " 42",
            // trimmed to 42. When this is the last header there is no line end after it in head,
            // and -1 takes everything up to the end.
            const int length = head.mid(at + 15, eol < 0 ? -1 : eol - at - 15).trimmed().toInt();
            // The 4 is the blank line itself: with end at 100 and a length of 42 the reply is
            // whole at 146 bytes.
            return all.size() >= end + 4 + length;
        },
        3000);
    // "HTTP/1.1 404 Not Found" splits at the spaces, and the second word is the status. With no
    // reply there is no second word and the answer is -1.
    const QList<QByteArray> first = all.left(all.indexOf("\r\n")).split(' ');
    if (body)
        *body = all.mid(all.indexOf("\r\n\r\n") + 4);
    return first.size() >= 2 ? first[1].toInt() : -1;
}
} // namespace

class TestServerHotupdate : public QObject {
    Q_OBJECT
private slots:
    void generated_manifest_lists_packs_with_their_hashes();
    void manifest_file_is_served_as_it_stands();
    void names_outside_the_folder_are_refused_data();
    void names_outside_the_folder_are_refused();
    void nothing_is_served_without_a_folder();
};

void TestServerHotupdate::generated_manifest_lists_packs_with_their_hashes()
{
    // Declared before the harness, so the server is destroyed first and the folder is deleted
    // after it.
    QTemporaryDir packs;
    const QByteArray a(300000, 'a');
    const QByteArray b = "second pack";
    write_file(packs.filePath("theme_a.rcc"), a);
    write_file(packs.filePath("theme_b.rcc"), b);
    // The trailing newline must not show in the manifest, which is compared with a bare 2.3.4.
    write_file(packs.filePath("version.txt"), "2.3.4\n");

    ServerHarness h;
    h.restart(packs.path());
    QVERIFY(h.started);
    int status = 0;
    const QJsonObject manifest =
        QJsonDocument::fromJson(h.get_raw("/api/hotupdate/manifest.json", &status)).object();
    QCOMPARE(status, 200);
    QCOMPARE(manifest["version"].toString(), QStringLiteral("2.3.4"));
    const QJsonArray list = manifest["packs"].toArray();
    // Three files lie in the folder, but version.txt is not a pack.
    QCOMPARE(list.size(), 2);
    // The checks go by position, so they also require theme_a to be listed before theme_b.
    const QJsonObject first = list[0].toObject();
    QCOMPARE(first["pck_name"].toString(), QStringLiteral("theme_a.rcc"));
    // toHex gives lower-case digits, so the manifest has to use lower case too.
    QCOMPARE(first["sha256"].toString(),
             QString::fromLatin1(QCryptographicHash::hash(a, QCryptographicHash::Sha256).toHex()));
    QCOMPARE(first["size_bytes"].toInt(), a.size());
    QCOMPARE(first["version"].toString(), QStringLiteral("2.3.4"));
    QCOMPARE(list[1].toObject()["pck_name"].toString(), QStringLiteral("theme_b.rcc"));

    // The pack comes down byte for byte from the address the manifest gives.
    QCOMPARE(h.get_raw(first["url"].toString(), &status), a);
    QCOMPARE(status, 200);

    // A changed pack is hashed again.
    write_file(packs.filePath("theme_b.rcc"), "changed");
    // There is no restart in between: the running server has to notice the new contents by itself.
    // The size changes as well, from 11 bytes to 7.
    const QJsonObject again =
        QJsonDocument::fromJson(h.get_raw("/api/hotupdate/manifest.json", &status)).object();
    QCOMPARE(again["packs"].toArray()[1].toObject()["sha256"].toString(),
             QString::fromLatin1(QCryptographicHash::hash("changed", QCryptographicHash::Sha256).toHex()));
}

void TestServerHotupdate::manifest_file_is_served_as_it_stands()
{
    QTemporaryDir packs;
    // Not JSON on purpose: a server that parsed or rebuilt the manifest could not return these
    // same bytes.
    const QByteArray html = "<html>not a manifest</html>";
    write_file(packs.filePath("manifest.json"), html);
    ServerHarness h;
    h.restart(packs.path());
    int status = 0;
    QCOMPARE(h.get_raw("/api/hotupdate/manifest.json", &status), html);
    QCOMPARE(status, 200);
    // The manifest itself is not a pack.
    QCOMPARE(raw_get_status(h.port, "/api/hotupdate/packs/manifest.json"), 404);
}

// Each row is one run of the test below, with target being the path put on the request line
// unaltered.
void TestServerHotupdate::names_outside_the_folder_are_refused_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("dot dot slash") << QByteArray("/api/hotupdate/packs/../secret.txt");
    // %2F decodes to a slash and %2e to a dot, so this row and the next become ../secret.txt only
    // after decoding.
    QTest::newRow("encoded dot dot slash") << QByteArray("/api/hotupdate/packs/..%2Fsecret.txt");
    QTest::newRow("encoded dots") << QByteArray("/api/hotupdate/packs/%2e%2e%2fsecret.txt");
    QTest::newRow("backslash") << QByteArray("/api/hotupdate/packs/..%5Csecret.txt");
    QTest::newRow("dot dot") << QByteArray("/api/hotupdate/packs/..");
    QTest::newRow("absolute") << QByteArray("/api/hotupdate/packs/%2Fetc%2Fpasswd");
    QTest::newRow("hidden file") << QByteArray("/api/hotupdate/packs/.hidden");
    // The name itself is an ordinary pack name; only the place the link points to is outside.
    QTest::newRow("link out") << QByteArray("/api/hotupdate/packs/link.rcc");
    QTest::newRow("sub folder") << QByteArray("/api/hotupdate/packs/sub/inner.rcc");
    QTest::newRow("folder itself") << QByteArray("/api/hotupdate/packs/sub");
    QTest::newRow("missing") << QByteArray("/api/hotupdate/packs/nothing.rcc");
}

void TestServerHotupdate::names_outside_the_folder_are_refused()
{
    QFETCH(QByteArray, target);
    QTemporaryDir outer;
    // The served folder sits inside the temporary one, so secret.txt is exactly one step up from
    // it.
    const QString packs = outer.filePath("packs");
    QVERIFY(QDir().mkpath(packs + "/sub"));
    write_file(outer.filePath("secret.txt"), "SECRET-BYTES");
    write_file(packs + "/.hidden", "SECRET-BYTES");
    write_file(packs + "/sub/inner.rcc", "SECRET-BYTES");
    write_file(packs + "/ok.rcc", "fine");
    // The first argument is the existing file, the second the link to create.
    QVERIFY(QFile::link(outer.filePath("secret.txt"), packs + "/link.rcc"));

    ServerHarness h;
    h.restart(packs);
    QByteArray body;
    const int status = raw_get_status(h.port, target, &body);
    // Either refusal will do, but no reply at all (-1) fails.
    QVERIFY2(status == 404 || status == 400, qPrintable(QString::number(status)));
    QVERIFY(!body.contains("SECRET-BYTES"));
    // The link does not show in the manifest either.
    int s = 0;
    const QJsonArray list =
        QJsonDocument::fromJson(h.get_raw("/api/hotupdate/manifest.json", &s)).object()["packs"].toArray();
    // Only ok.rcc counts: the hidden file, the link and the sub folder are left out.
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0].toObject()["pck_name"].toString(), QStringLiteral("ok.rcc"));
    // A plain pack still comes through, so the refusals above are not just a server that serves
    // nothing.
    QCOMPARE(raw_get_status(h.port, "/api/hotupdate/packs/ok.rcc", &body), 200);
    QCOMPARE(body, QByteArray("fine"));
}

void TestServerHotupdate::nothing_is_served_without_a_folder()
{
    // No restart with a folder here, so the server runs without one.
    ServerHarness h;
    QCOMPARE(raw_get_status(h.port, "/api/hotupdate/manifest.json"), 404);
    QVERIFY(!HotUpdateFolder::is_plain_file_name("a/b"));
    QVERIFY(!HotUpdateFolder::is_plain_file_name(".."));
    QVERIFY(HotUpdateFolder::is_plain_file_name("theme_pack-1.rcc"));
}

QTEST_MAIN(TestServerHotupdate)
#include "test_server_hotupdate.moc"
