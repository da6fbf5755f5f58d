// The server's manifest, the local manifest of the pack cache, and where the
// boot stage looks for its server.
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "app_config.h"
#include "boot_updater.h"
#include "hot_update_manifest.h"
#include "local_pack_manifest.h"

namespace {
// Missing folders are not created here, so the target's folder must already exist. QVERIFY returns
// from this helper alone when the open fails: the failure is recorded, but the calling test
// carries on.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
// A file that cannot be opened reads as an empty array, the same as an empty file.
QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Two characters repeated 32 times give 64 hex digits, the length of a SHA-256 in hex.
const QString HASH = QStringLiteral("ab").repeated(32);
}  // namespace

// Qt Test finds the private slots through the meta-object and runs them as tests. A slot ending in
// _data is not a test itself; it supplies the rows for the slot with the same name without that
// ending.
class TestPackManifests : public QObject {
    Q_OBJECT
private slots:
    void remote_entries_and_defaults()
    {
        // Passing Undefined leaves the key out altogether, which is a different input from a key
        // holding an empty string.
        auto e = [](const QJsonValue& name, const QJsonValue& sha) {
            QJsonObject o;
            if (!name.isUndefined()) o["pck_name"] = name;
            if (!sha.isUndefined()) o["sha256"] = sha;
            return o;
        };
        QJsonObject bj = e("b.rcc", HASH);
        bj["version"] = "7";
        bj["size_bytes"] = 99;
        bj["release_notes"] = QStringLiteral("新主题");
        bj["url"] = "https://cdn.example/b";
        QJsonObject dup = e("a.rcc", HASH);
        dup["version"] = "dup";
        // The first hash is 4 upper-case characters plus the last 60 of HASH, padded with spaces,
        // so it equals HASH once trimmed and lower-cased. The entry named dup repeats a.rcc, and
        // the rest lack a key or are not objects.
        QJsonArray packs{e(" a.rcc ", " ABAB" + HASH.mid(4) + " "), bj, dup, e("c.rcc", QJsonValue::Undefined),
                         e(QJsonValue::Undefined, "ab"), 5, "x"};
        // Names with a path separator, the parent folder, an empty name and two reserved file
        // names must be dropped. The mixed case of Downloading.TMP requires that match to ignore
        // case.
        for (const char* bad : {"../x", "a/b", "..", "Downloading.TMP", "local_manifest.json", "a\\b", ""})
            packs.append(e(bad, "ab"));
        const QJsonObject o{{"version", "3.1"}, {"packs", packs}};
        const HotUpdateManifest m = HotUpdateManifest::from_json(o);
        QCOMPARE(m.version, QString("3.1"));
        // The raw count covers whatever the array held: 7 elements from the literal plus 7 bad
        // names make 14, of which 2 become entries.
        QCOMPARE(m.raw_pack_count, 14);
        QCOMPARE(m.packs.size(), 2);
        const HotUpdatePackEntry& a = m.packs[0];
        QCOMPARE(a.pck_name, QString("a.rcc"));
        QCOMPARE(a.sha256, HASH);  // trimmed, lower case
        // The first a.rcc entry wins over its duplicate, or this would be "dup". With no version
        // of its own it takes the manifest's; size, notes and url likewise fall back to 0, the
        // pack name and a server path built from it.
        QCOMPARE(a.version, QString("3.1"));
        QCOMPARE(a.size_bytes, 0);
        QCOMPARE(a.release_notes, QString("a.rcc"));
        QCOMPARE(a.url, QString("/api/hotupdate/packs/a.rcc"));
        const HotUpdatePackEntry& b = m.packs[1];
        QCOMPARE(b.version, QString("7"));
        QCOMPARE(b.size_bytes, 99);
        QCOMPARE(b.release_notes, QString("新主题"));
        QCOMPARE(b.url, QString("https://cdn.example/b"));

        QJsonObject huge = e("h.rcc", HASH);
        // 1e300 fits no integer type, so the size has to fall back to 0 instead of being
        // converted.
        huge["size_bytes"] = 1e300;
        QCOMPARE(HotUpdateManifest::from_json(QJsonObject{{"packs", QJsonArray{huge}}}).packs[0].size_bytes, 0);

        // A "packs" value that is not an array counts as no packs, and a missing version becomes
        // 0.0.0.
        const HotUpdateManifest bare = HotUpdateManifest::from_json(QJsonObject{{"packs", "none"}});
        QCOMPARE(bare.version, QString("0.0.0"));
        QCOMPARE(bare.raw_pack_count, 0);
    }

    void local_manifest_keeps_installation_order()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("patches/local_manifest.json");
        LocalPackManifest m;
        m.version = "2.0";
        // Names and notes that a naive reader of the text could trip over.
        m.set_record("zz.rcc", {"1", HASH, 10, "含 \"引号\" 与 {括号}, 还有 \\ 斜杠"});
        m.set_record("aa.rcc", {"2", HASH, 20, "}\n{"});
        m.set_record("mm \"x\".rcc", {"3", HASH, 30, ""});
        m.set_record("zz.rcc", {"4", HASH, 11, "updated"});  // replaced in place
        QVERIFY(m.save(path));  // makes the folder

        const QByteArray text = read(path);
        // Pins the layout as well as the order: two-space indents, the version ahead of the packs,
        // and zz.rcc still first with the values of its second set_record.
        QVERIFY(text.startsWith("{\n  \"version\": \"2.0\",\n  \"packs\": {\n    \"zz.rcc\": {\n      \"version\": \"4\""));
        QVERIFY(QJsonDocument::fromJson(text).isObject());
        const LocalPackManifest back = LocalPackManifest::load(path);
        // QJsonObject sorts its keys and would give aa, mm, zz, so the order has to come from the
        // text itself. This check also guards the record() dereferences below, since a failed
        // QCOMPARE leaves the test.
        QCOMPARE(back.names(), QStringList({"zz.rcc", "aa.rcc", "mm \"x\".rcc"}));
        QCOMPARE(back.version, QString("2.0"));
        QCOMPARE(back.record("aa.rcc")->release_notes, QString("}\n{"));
        QCOMPARE(back.record("zz.rcc")->size_bytes, 11);
        QCOMPARE(back.to_json_text().toUtf8(), text);

        // Text written by someone else, in another layout, keeps its order too.
        write(path, R"({"packs":{"q.rcc":{"sha256":"AB","version":"1","x":{"nested":{"a.rcc":1}}},
                       "b.rcc":{"sha256":"cd"},"bad/name":{"sha256":"ef"},"r.rcc":5},"version":"9"})");
        const LocalPackManifest other = LocalPackManifest::load(path);
        // The a.rcc nested inside q.rcc is not a pack, bad/name has a slash and r.rcc is not an
        // object, which leaves two names. The version is found although it follows the packs.
        QCOMPARE(other.names(), QStringList({"q.rcc", "b.rcc"}));
        QCOMPARE(other.record("q.rcc")->sha256, QString("ab"));
        QCOMPARE(other.record("b.rcc")->version, QString("0.0.0"));
        QCOMPARE(other.version, QString("9"));
    }

    void unreadable_local_manifest_is_a_fresh_cache_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not json") << QByteArray("<html>");
        QTest::newRow("array") << QByteArray("[1]");
        QTest::newRow("packs not an object") << QByteArray(R"({"version":"5","packs":[{"a":1}]})");
    }

    void unreadable_local_manifest_is_a_fresh_cache()
    {
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        const QString path = dir.filePath("local_manifest.json");
        // The "missing" row has empty text, so nothing is written and load gets a path that does
        // not exist.
        if (!text.isEmpty()) write(path, text);
        const LocalPackManifest m = LocalPackManifest::load(path);
        QCOMPARE(m.size(), 0);
        // The row whose packs value is an array still has a readable version, so either its "5" or
        // the default is accepted.
        QVERIFY(m.version == "0.0.0" || m.version == "5");
    }

    void server_base_resolution_data()
    {
        QTest::addColumn<QString>("override_url");
        QTest::addColumn<QString>("env");
        QTest::addColumn<QByteArray>("settings");  // empty: no file
        QTest::addColumn<QString>("expected");
        // Expected values come from the AppConfig constants, so the rows stay right when those
        // addresses change.
        const QString def = AppConfig::DEFAULT_SERVER_BASE;
        const QByteArray legacy = AppConfig::LEGACY_SERVER_BASE.toUtf8();
        QTest::newRow("override wins") << " http://o:1/ " << "http://e:2" << QByteArray("[network]\nserver_base_url=\"http://s:3\"\n") << "http://o:1";
        QTest::newRow("env next, one slash dropped") << "" << "http://e:2//" << QByteArray() << "http://e:2/";
        QTest::newRow("blank env ignored") << "" << "   " << QByteArray("[network]\nserver_base_url=\"http://s:3/\"\n") << "http://s:3";
        // The same key under [audio] is a decoy: the section has to be respected, along with
        // spaces around the equals sign and a value without quotes.
        QTest::newRow("settings bare value") << "" << "" << QByteArray("[audio]\nserver_base_url=x\n[network]\nserver_base_url = http://s:4\n") << "http://s:4";
        QTest::newRow("legacy address") << "" << "" << QByteArray("[network]\nserver_base_url=\"" + legacy + "\"\n") << def;
        // The legacy address must be recognised with its trailing slash too, and replaced by the
        // default.
        QTest::newRow("legacy with slash") << "" << "" << QByteArray("[network]\nserver_base_url=\"" + legacy + "/\"\n") << def;
        // Read exactly as the settings store reads the file.
        QTest::newRow("byte-order mark") << "" << "" << QByteArray("\xEF\xBB\xBF[network]\nserver_base_url=\"http://s:5\"\n") << "http://s:5";
        QTest::newRow("comment after the quoted value") << "" << "" << QByteArray("[network]\nserver_base_url=\"http://s:6\" ; mine\n") << "http://s:6";
        QTest::newRow("settings without key") << "" << "" << QByteArray("[graphics]\ntarget_fps=60\n") << def;
        QTest::newRow("no settings file") << "" << "" << QByteArray() << def;
    }

    void server_base_resolution()
    {
        QFETCH(QString, override_url);
        QFETCH(QString, env);
        QFETCH(QByteArray, settings);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        if (!settings.isEmpty()) write(dir.filePath("velmora_config.cfg"), settings);
        // Set for every row, even to an empty value, so that neither the developer's own
        // environment nor an earlier row decides the result.
        qputenv("HOTUPDATE_SERVER_URL", env.toUtf8());
        BootUpdater b;
        b.set_user_data_dir(dir.path());
        b.override_server_url = override_url;
        QCOMPARE(b.resolve_server_base(), expected);
        qunsetenv("HOTUPDATE_SERVER_URL");
    }

    void file_hash()
    {
        QTemporaryDir dir;
        QByteArray big(200000, 'x');  // more than one read chunk
        write(dir.filePath("f"), big);
        // The expected value hashes the whole buffer in one call, so a chunk lost or repeated
        // while reading the file would show.
        QCOMPARE(BootUpdater::compute_file_sha256(dir.filePath("f")),
                 QString::fromLatin1(QCryptographicHash::hash(big, QCryptographicHash::Sha256).toHex()));
        QCOMPARE(BootUpdater::compute_file_sha256(dir.filePath("missing")), QString());
        // 1572864 / (1024 * 1024) = 1.5, printed with two decimals.
        QCOMPARE(BootUpdater::format_mb(1572864), QString("1.50 MB"));
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this .cpp and not in a
// header.
QTEST_GUILESS_MAIN(TestPackManifests)
#include "test_pack_manifests.moc"
