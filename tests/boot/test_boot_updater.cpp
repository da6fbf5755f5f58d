// The hot-update pipeline end to end: the real local game server publishes a
// folder, the boot stage brings a temporary per-user data folder up to date.
#include "boot_test_support.h"

#include <QElapsedTimer>
#include <QNetworkReply>

#include "app_config.h"
#include "credential_store.h"
#include "local_pack_manifest.h"
#include "pack_mounter.h"
#include "resource_locator.h"
#include "table_theme_config.h"

using namespace boot_test;

namespace {

// Sorted by name, so expected lists are alphabetical whatever the manifest's order. Hidden files
// count, which exposes a leftover of any name, while folders do not. A missing patches folder
// gives an empty list.
QStringList patch_files(const QString& data_dir)
{
    return QDir(data_dir + "/patches").entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// No keystore is needed here: the token is never touched.
class NoCredentials : public CredentialStore {
public:
    // Answers at once: a read finds nothing, and writes and removals call back with success before
    // they return, so a caller never waits on them.
    ReadResult read(const QString&) override { return {Status::NotFound, {}}; }
    void write(const QString&, const QString&, Done done) override { if (done) done(Status::Ok); }
    void remove(const QString&, Done done) override { if (done) done(Status::Ok); }
};

// Looks the marker up through the mounter instead of opening a pack file, so it tells which build
// is really in effect. The result is empty when no mounted pack supplies that marker.
QString marker_build(const QString& name)
{
    const QString path = PackMounter::resolve(QStringLiteral("assets/markers/%1.json").arg(name));
    if (path.isEmpty()) return {};
    return QJsonDocument::fromJson(read_all(path)).object().value("build").toString();
}

}  // namespace

// Most tests follow one pattern: publish packs, run the pipeline over a temporary data folder,
// then check the outcome, the cache on disk and the marker that resolves. Those about updates or
// the offline path run twice over the same folder, the first run serving to fill the cache.
class TestBootUpdater : public QObject {
    Q_OBJECT
private slots:
    // Mounts belong to the process, not to an updater, so packs of the previous test would still
    // resolve. Tests repeat this call between two runs to stand for a restart of the program.
    void init() { PackMounter::reset_for_tests(); }

#ifdef VELMORA_HAVE_SERVER_CORE
    void fresh_cache_downloads_and_mounts_in_manifest_order()
    {
        LocalServer srv;
        QVERIFY(srv.start());
        const QByteArray zeta = marker_pack("zeta"), alpha = marker_pack("alpha");
        srv.put_pack("zeta.rcc", zeta);
        srv.put_pack("alpha.rcc", alpha);
        // zeta stands before alpha on purpose: a pipeline that sorted by name would give the
        // opposite order and fail the checks on mounting and downloading.
        srv.put_manifest("2.1.0", {entry("zeta.rcc", zeta, "3"), entry("alpha.rcc", alpha, "1")});
        QTemporaryDir data;

        // The address ends in a slash here and in the later runs does not; both forms have to
        // reach the same manifest and packs.
        const Run r = run_pipeline(data.path(), srv.base() + "/");
        QCOMPARE(r.mounted, QStringList({"zeta.rcc", "alpha.rcc"}));
        QCOMPARE(r.error, QString());
        QVERIFY(!r.offline);
        QCOMPARE(r.downloaded, QStringList({"zeta.rcc", "alpha.rcc"}));
        QVERIFY(r.recorded);
        QCOMPARE(r.recorded_mounted, r.mounted);
        QCOMPARE(r.version, QString("最新版本 v2.1.0 · 玄印 SHA-256 校验"));
        QCOMPARE(r.status, QString("奇珍已入席 · 启幕入馆"));
        QCOMPARE(marker_build("zeta"), QString("1"));
        QCOMPARE(marker_build("alpha"), QString("1"));

        // The cache: the two packs and the manifest, no leftover download.
        QCOMPARE(patch_files(data.path()), QStringList({"alpha.rcc", "local_manifest.json", "zeta.rcc"}));
        QCOMPARE(read_all(data.path() + "/patches/zeta.rcc"), zeta);
        const QByteArray text = read_all(data.path() + "/patches/local_manifest.json");
        // The text is searched instead of the parsed object because QJsonObject sorts its keys and
        // would hide the order in the file.
        QVERIFY(text.indexOf("\"zeta.rcc\"") < text.indexOf("\"alpha.rcc\""));  // installation order, not sorted
        QVERIFY(text.contains("\n  \"packs\": {\n    \"zeta.rcc\": {\n      \"version\": \"3\""));
        const QJsonObject lm = QJsonDocument::fromJson(text).object();
        QCOMPARE(lm["version"].toString(), QString("2.1.0"));
        QCOMPARE(lm["packs"]["alpha.rcc"]["sha256"].toString(), sha256(alpha));
        QCOMPARE(lm["packs"]["alpha.rcc"]["size_bytes"].toInt(), alpha.size());
        QCOMPARE(lm["packs"]["alpha.rcc"]["release_notes"].toString(), QString("alpha.rcc notes"));

        // Progress: start, two download bands in order, verification, mount, done.
        QCOMPARE(r.progress.first(), 0.06);
        QCOMPARE(r.progress.last(), 1.0);
        QVERIFY(r.progress.contains(0.86) && r.progress.contains(0.92));
        // Each pack reports 0.86 once its own download is over, so the first 0.86 ends zeta's band
        // and the last one ends alpha's.
        const int verify1 = r.progress.indexOf(0.86);
        // The downloads share the range 0.12 to 0.84, so two packs get 0.36 each: zeta moves from
        // 0.12 to 0.48 and alpha from 0.48 to 0.84. The target therefore falls from 0.86 back to
        // about 0.48 when the second download begins.
        for (int i = 1; i < verify1; ++i) QVERIFY(r.progress[i] >= 0.12 && r.progress[i] <= 0.12 + 0.36);
        for (int i = verify1 + 1; i < r.progress.lastIndexOf(0.86); ++i)
            QVERIFY(r.progress[i] >= 0.48 - 1e-9 && r.progress[i] <= 0.84);

        // A second run keeps both without downloading anything.
        PackMounter::reset_for_tests();
        const Run again = run_pipeline(data.path(), srv.base());
        QCOMPARE(again.mounted, QStringList({"zeta.rcc", "alpha.rcc"}));
        QVERIFY(again.downloaded.isEmpty());
        // With nothing to fetch, the download and verification values are absent and the target
        // jumps from the start straight to mounting.
        QCOMPARE(again.progress, QList<double>({0.06, 0.92, 1.0}));
        // Byte for byte the same: a run that changes nothing must not reorder or reformat the
        // cache's manifest.
        QCOMPARE(read_all(data.path() + "/patches/local_manifest.json"), text);

        // A new version of one pack replaces just that one, in its place.
        const QByteArray zeta2 = marker_pack("zeta", "2");
        // Only zeta gets new bytes, a new hash and a new version; alpha's entry repeats what the
        // cache already holds.
        srv.put_pack("zeta.rcc", zeta2);
        srv.put_manifest("2.2.0", {entry("zeta.rcc", zeta2, "4"), entry("alpha.rcc", alpha, "1")});
        PackMounter::reset_for_tests();
        const Run upd = run_pipeline(data.path(), srv.base());
        QCOMPARE(upd.downloaded, QStringList({"zeta.rcc"}));
        QCOMPARE(upd.mounted, QStringList({"alpha.rcc", "zeta.rcc"}));  // kept first, then installed
        QCOMPARE(marker_build("zeta"), QString("2"));
        LocalPackManifest m = LocalPackManifest::load(data.path() + "/patches/local_manifest.json");
        // The new record takes over zeta's old slot, so the file still reads zeta, alpha although
        // this run mounted alpha first. The two orders are separate and both are checked.
        QCOMPARE(m.names(), QStringList({"zeta.rcc", "alpha.rcc"}));
        QCOMPARE(m.record("zeta.rcc")->version, QString("4"));
    }

    void offline_run_mounts_only_the_verified_cache()
    {
        QTemporaryDir data;
        {
            // The inner block ends the server's life before the offline run; the cache stays
            // because its folder is declared outside.
            LocalServer srv;
            QVERIFY(srv.start());
            const QByteArray a = marker_pack("a"), b = marker_pack("b"), c = marker_pack("c");
            srv.put_pack("a.rcc", a);
            srv.put_pack("b.rcc", b);
            srv.put_pack("c.rcc", c);
            srv.put_manifest("1", {entry("a.rcc", a), entry("b.rcc", b), entry("c.rcc", c)});
            QCOMPARE(run_pipeline(data.path(), srv.base()).mounted.size(), 3);
        }
        // b is tampered with on disk; c's record lost its hash.
        write_all(data.path() + "/patches/b.rcc", marker_pack("evil"));
        QByteArray lm = read_all(data.path() + "/patches/local_manifest.json");
        const QJsonObject o = QJsonDocument::fromJson(lm).object();
        // Blanks the hash value but leaves its key, so c's file is intact and only the means to
        // check it is gone. Such a pack has to stay out, just like b, whose bytes no longer match
        // their record.
        lm.replace(o["packs"]["c.rcc"]["sha256"].toString().toLatin1(), "");
        write_all(data.path() + "/patches/local_manifest.json", lm);

        PackMounter::reset_for_tests();
        // Listening on port 0 yields a free port, and closing it again leaves an address that
        // refuses connections at once, so the offline path starts without waiting for the
        // manifest's time limit.
        QTcpServer closed;  // a port that nothing listens on
        closed.listen(QHostAddress::LocalHost, 0);
        const QString dead = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        const Run r = run_pipeline(data.path(), dead);
        QVERIFY(r.offline);
        QCOMPARE(r.mounted, QStringList({"a.rcc"}));
        // Only the start is compared, because the number that follows is the network layer's own
        // code for the failure.
        QVERIFY2(r.error.startsWith("network error (result="), qPrintable(r.error));
        QVERIFY(r.details.contains(QStringLiteral("未连上热更服（%1），已启用本地缓存无感秒进").arg(r.error)));
        // The replaced b.rcc carries a marker named evil, which would resolve if that file had
        // been mounted.
        QVERIFY(marker_build("evil").isEmpty());
        // 0.65 stands where the download bands would be: an offline run passes through it once on
        // its way to mounting.
        QCOMPARE(r.progress, QList<double>({0.06, 0.65, 0.92, 1.0}));
        QCOMPARE(r.status, QString("奇珍已入席 · 启幕入馆"));
    }

    void corrupt_download_is_rolled_back_and_the_old_copy_kept()
    {
        LocalServer srv;
        QVERIFY(srv.start());
        const QByteArray v1 = marker_pack("p", "1");
        srv.put_pack("p.rcc", v1);
        srv.put_manifest("1", {entry("p.rcc", v1, "1")});
        QTemporaryDir data;
        QCOMPARE(run_pipeline(data.path(), srv.base()).mounted, QStringList({"p.rcc"}));
        const QByteArray manifest_before = read_all(data.path() + "/patches/local_manifest.json");

        // Version 2 is announced with one hash but served with other bytes.
        const QByteArray v2 = marker_pack("p", "2");
        // Three builds are in play: 1 is cached, 2 is announced by hash, and the one served is
        // neither. The marker found after the run then shows which of them was mounted.
        const QByteArray served = marker_pack("p", "tampered");
        srv.put_pack("p.rcc", served);
        srv.put_manifest("2", {entry("p.rcc", v2, "2")});
        PackMounter::reset_for_tests();
        const Run r = run_pipeline(data.path(), srv.base());
        QCOMPARE(r.error, QString("sha256_mismatch"));
        QCOMPARE(r.mounted, QStringList({"p.rcc"}));
        // The download is rejected before it touches p.rcc, so the cached build 1 is still there
        // to be mounted, and the run ends with both an error and a mounted pack.
        QCOMPARE(marker_build("p"), QString("1"));
        QCOMPARE(read_all(data.path() + "/patches/p.rcc"), v1);
        // The manifest must go on describing build 1. If it already named version 2, the record
        // would no longer match the file beside it, and the offline check would drop the pack.
        QCOMPARE(read_all(data.path() + "/patches/local_manifest.json"), manifest_before);
        // The list also shows that the rejected download's temporary file is gone.
        QCOMPARE(patch_files(data.path()), QStringList({"local_manifest.json", "p.rcc"}));
        QVERIFY(r.details.contains(
            QStringLiteral("预期 %1…，实测 %2…").arg(sha256(v2).left(10), sha256(served).left(10))));
    }

    void bad_manifest_entries_are_skipped()
    {
        LocalServer srv;
        QVERIFY(srv.start());
        const QByteArray good = marker_pack("good"), upper = marker_pack("upper"), nosha = marker_pack("nosha");
        srv.put_pack("good.rcc", good);
        srv.put_pack("upper.rcc", upper);
        srv.put_pack("nosha.rcc", nosha);
        QJsonObject up = entry("upper.rcc", upper);
        // Padding and upper case are accepted in an announced hash. The last check of this test
        // shows that it is stored trimmed and in lower case, the form that sha256 returns.
        up["sha256"] = "  " + sha256(upper).toUpper() + " ";
        QJsonObject no = entry("nosha.rcc", nosha);
        no.remove("sha256");
        // Repeats good.rcc with another pack's hash. The first entry wins; had the second been
        // used, the served bytes would not match it and the run would report an error.
        QJsonObject dup = entry("good.rcc", marker_pack("other"));
        // The last two elements are a bare number and an object without a name. Neither may stop
        // the entries around it or set an error.
        QJsonArray packs{entry("good.rcc", good), up, no, dup, 7, QJsonObject{{"sha256", sha256(good)}}};
        for (const char* bad : {"../x", "a/b", "..", ".", "downloading.tmp", "local_manifest.json", "c\\d", ""}) {
            // Hash, size and address are all valid here, so the name alone can be the reason to
            // skip the entry. Two of the names are files the pipeline itself keeps in the patches
            // folder, and the others are empty, are dots or contain a separator.
            QJsonObject e = entry(bad, good);
            e["url"] = "/api/hotupdate/packs/good.rcc";
            packs.append(e);
        }
        srv.put_manifest("1", packs);
        QTemporaryDir data;
        const Run r = run_pipeline(data.path(), srv.base());
        QCOMPARE(r.mounted, QStringList({"good.rcc", "upper.rcc"}));
        QCOMPARE(r.downloaded, QStringList({"good.rcc", "upper.rcc"}));
        QCOMPARE(r.error, QString());
        QCOMPARE(patch_files(data.path()), QStringList({"good.rcc", "local_manifest.json", "upper.rcc"}));
        // This is where "../x" would land when joined to the patches folder.
        QVERIFY(!QFileInfo::exists(data.path() + "/x"));
        QCOMPARE(LocalPackManifest::load(data.path() + "/patches/local_manifest.json").record("upper.rcc")->sha256,
                 sha256(upper));
    }

    void theme_pack_is_registered_and_the_outcome_recorded()
    {
        LocalServer srv;
        QVERIFY(srv.start());
        // One pack carries two themes, so a single download has to register both.
        SamplePackBuilder::Files files = SamplePackBuilder::theme_files("jade_dragon", "翠玉盘龙");
        // A theme that names behaviour scripts shipped inside the download.
        files.insert("dlc/night_river/theme_register.json",
                     QJsonDocument(QJsonObject{{"id", "night_river"},
                                               {"is_dynamic_diorama", true},
                                               {"diorama_script", "dlc/night_river/diorama.qml"},
                                               {"preview_script", "dlc/night_river/preview.gd"}})
                         .toJson());
        files.insert("dlc/night_river/diorama.qml", "import QtQuick\nItem {}");
        files.insert("dlc/night_river/preview.gd", "extends Node");
        const QByteArray pack = make_pack(files);
        srv.put_pack("themes.rcc", pack);
        srv.put_manifest("5.0", {entry("themes.rcc", pack)});

        QTemporaryDir data;
        // Must exist before the updater, which looks for it while being constructed, and being
        // declared first it is also destroyed last.
        AppConfig config(data.path(), std::make_unique<NoCredentials>());
        BootUpdater b;  // finds the settings service and its data folder
        QCOMPARE(b.user_data_dir(), data.path());
        b.override_server_url = srv.base();
        b.auto_transition_to_main = false;
        QSignalSpy changed(&config, &AppConfig::cosmetics_changed);
        QSignalSpy done(&b, &BootUpdater::boot_completed);
        // Besides hiding the warning, this makes it a requirement: the test fails if the message
        // never comes. It has to be set up before the run, and each call covers one message.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Ignoring dlc/night_river/diorama.qml"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Ignoring dlc/night_river/preview.gd"));
        b.enter_stage();
        QVERIFY(done.wait(10000));

        QStringList ids = config.hotupdate_dlc_themes;  // in the folder listing's order
        ids.sort();
        QCOMPARE(ids, QStringList({"jade_dragon", "night_river"}));
        QCOMPARE(config.hotupdate_mounted_packs, QStringList({"themes.rcc"}));
        QCOMPARE(config.hotupdate_last_status, QString("在线热更已就绪"));
        QCOMPARE(config.hotupdate_last_url, srv.base());
        QVERIFY(!config.hotupdate_offline_fallback);
        QVERIFY(changed.count() >= 1);
        // Built from the stored list without sorting it, so the text must name the themes in the
        // very order in which they were recorded.
        QCOMPARE(b.detail_text(), QStringLiteral("✦ 已热更解锁奇珍：%1").arg(config.hotupdate_dlc_themes.join(", ")));
        QCOMPARE(TableThemeConfig::get_theme("jade_dragon").name, QString("翠玉盘龙"));
        QVERIFY(ResourceLocator::exists("dlc/jade_dragon/icon.png"));
        // The downloaded theme names its scripts, but they are not there to run.
        const TableThemeRecord night = TableThemeConfig::get_theme("night_river");
        // The record keeps the path as the pack wrote it; what is refused is the file behind it,
        // so code that uses the path has to check that it exists.
        QCOMPARE(night.diorama_script, QString("dlc/night_river/diorama.qml"));
        QVERIFY2(!ResourceLocator::exists(night.diorama_script), qPrintable(ResourceLocator::resolve(night.diorama_script)));
        QVERIFY(!ResourceLocator::exists(night.preview_script));

        // Offline with the cache: recorded as the local cache.
        PackMounter::reset_for_tests();
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        b.override_server_url = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        // The earlier expectations were used up by the first run. Mounting the cached pack meets
        // the same two scripts again, so both warnings are due a second time.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Ignoring dlc/night_river/diorama.qml"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Ignoring dlc/night_river/preview.gd"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Manifest fetch failed"));
        // The same updater runs again without entering the stage anew, so the outcome of the first
        // run must not leak into this one: the fallback flag and the status both have to change.
        b.run_hotupdate_pipeline();
        QVERIFY(done.wait(10000));
        QCOMPARE(config.hotupdate_last_status, QString("本地缓存已挂载"));
        QVERIFY(config.hotupdate_offline_fallback);
        QCOMPARE(config.hotupdate_dlc_themes.size(), 2);
    }

    void install_and_mount_failures_leave_the_pack_out()
    {
        LocalServer srv;
        QVERIFY(srv.start());
        // The announced hash is computed from these very bytes, so verification passes and the
        // failure comes only when the pack is mounted.
        const QByteArray junk("verified bytes, but not a resource pack");
        const QByteArray good = marker_pack("good");
        srv.put_pack("junk.rcc", junk);
        srv.put_pack("blocked.rcc", good);
        srv.put_manifest("1", {entry("junk.rcc", junk), entry("blocked.rcc", good)});
        QTemporaryDir data;
        // Something that is not a file already holds the pack's name.
        QDir().mkpath(data.path() + "/patches/blocked.rcc/inside");
        // The folder holding the name is not empty, so the rename of the finished download onto it
        // cannot succeed.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("rename failed"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("BootUpdater: cannot mount .*junk.rcc — corrupt pack skipped!"));
        const Run r = run_pipeline(data.path(), srv.base());
        QVERIFY(r.mounted.isEmpty());
        // Two things fail in this run: the rename of blocked.rcc while installing, then the mount
        // of junk.rcc. The later one overwrites the earlier.
        QCOMPARE(r.error, QString("pack_mount_failed"));  // the latest error of the run
        QVERIFY(!QFileInfo::exists(data.path() + "/patches/downloading.tmp"));
        QVERIFY(QFileInfo(data.path() + "/patches/blocked.rcc/inside").isDir());
        const LocalPackManifest m = LocalPackManifest::load(data.path() + "/patches/local_manifest.json");
        // A record is written once a file is in place, before mounting is tried; blocked.rcc never
        // got that far and has none.
        QCOMPARE(m.names(), QStringList({"junk.rcc"}));  // installed, though it cannot be mounted
        QCOMPARE(r.status, QString("墨韵已备 · 启幕入馆"));
    }

    void manifest_that_is_not_an_object_goes_offline_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("html") << QByteArray("<!doctype html><html><body>hi</body></html>") << "manifest JSON invalid";
        QTest::newRow("array") << QByteArray("[{\"pck_name\":\"a.rcc\"}]") << "manifest JSON invalid";
        // The odd case: it parses and is an object, yet the run goes offline as well. No error
        // text is set, because neither the transfer nor the parsing failed.
        QTest::newRow("empty object") << QByteArray("{}") << "";
        QTest::newRow("empty body") << QByteArray() << "manifest JSON invalid";
    }

    void manifest_that_is_not_an_object_goes_offline()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        LocalServer srv;
        QVERIFY(srv.start());
        srv.put_manifest(body);
        QTemporaryDir data;
        const Run r = run_pipeline(data.path(), srv.base());
        QVERIFY(r.offline);
        QCOMPARE(r.error, error);
        QVERIFY(r.mounted.isEmpty());
        QCOMPARE(r.status, QString("墨韵已备 · 启幕入馆"));
        // Without an error text, the message shown to the player puts the word for offline in the
        // place where the error would stand.
        if (error.isEmpty())
            QVERIFY(r.details.contains("未连上热更服（离线），已启用本地缓存无感秒进"));
    }
#endif

    // ---- faults a real server does not make, from the raw fixture

    void manifest_http_error_and_slow_manifest()
    {
        RawHttpFixture fx;
        QTemporaryDir data;
        Run r = run_pipeline(data.path(), fx.base());  // no route: 404
        QVERIFY(r.offline);
        QVERIFY2(r.error.startsWith("HTTP 404 (result="), qPrintable(r.error));

        // One byte every 300 ms never goes idle, but the whole request is
        // limited to 4 s.
        RawHttpFixture::Route slow;
        // These are 30 bytes, so at 300 ms each the last would arrive after 9 s. The four trailing
        // spaces matter little: the closing brace is byte 26 and comes at 7.8 s, still far beyond
        // the limit.
        slow.body = QByteArray("{\"version\":\"1\",\"packs\":[]}    ");
        slow.trickle_ms = 300;
        fx.routes.insert("/api/hotupdate/manifest.json", slow);
        QElapsedTimer clock;
        clock.start();
        r = run_pipeline(data.path(), fx.base());
        const qint64 ms = clock.elapsed();
        QVERIFY(r.offline);
        // The status line had arrived; the time-out is the client's result.
        QCOMPARE(r.error, QStringLiteral("HTTP 200 (result=%1)").arg(int(QNetworkReply::TimeoutError)));
        // The lower bound leaves 100 ms for timer slack. The upper one lies below the 7.8 s at
        // which the JSON would be complete, so a run that simply waited for the manifest cannot
        // pass.
        QVERIFY2(ms >= 3900 && ms < 7000, qPrintable(QString::number(ms)));
    }

    void download_cut_short_falls_back_to_the_cached_copy()
    {
        RawHttpFixture fx;
        const QByteArray v1 = marker_pack("p", "1"), v2 = marker_pack("p", "2");
        // Wraps a single entry in a complete manifest, so each stage of the test swaps the
        // manifest and the pack's route together.
        auto manifest = [](const QJsonObject& e) {
            RawHttpFixture::Route m;
            m.body = QJsonDocument(QJsonObject{{"version", "1"}, {"packs", QJsonArray{e}}}).toJson();
            return m;
        };
        fx.routes.insert("/api/hotupdate/manifest.json", manifest(entry("p.rcc", v1, "1")));
        fx.routes.insert("/api/hotupdate/packs/p.rcc", RawHttpFixture::Route{200, v1, "application/octet-stream"});
        QTemporaryDir data;
        QCOMPARE(run_pipeline(data.path(), fx.base()).mounted, QStringList({"p.rcc"}));
        const QByteArray manifest_before = read_all(data.path() + "/patches/local_manifest.json");

        RawHttpFixture::Route cut{200, v2, "application/octet-stream"};
        // The full length is still announced, so the client sees a good status followed by a
        // connection that closes at the halfway point.
        cut.send_bytes = v2.size() / 2;
        fx.routes.insert("/api/hotupdate/manifest.json", manifest(entry("p.rcc", v2, "2")));
        fx.routes.insert("/api/hotupdate/packs/p.rcc", cut);
        PackMounter::reset_for_tests();
        const Run r = run_pipeline(data.path(), fx.base());
        // Status 200 alone does not make a download good: the early close shows up in the result
        // code, whose value is left open here.
        QVERIFY2(r.error.startsWith("pack download failed http=200 result="), qPrintable(r.error));
        QCOMPARE(r.status, QString("奇珍已入席 · 启幕入馆"));
        QCOMPARE(r.mounted, QStringList({"p.rcc"}));
        QCOMPARE(marker_build("p"), QString("1"));
        QCOMPARE(read_all(data.path() + "/patches/p.rcc"), v1);
        QCOMPARE(read_all(data.path() + "/patches/local_manifest.json"), manifest_before);
        QCOMPARE(patch_files(data.path()), QStringList({"local_manifest.json", "p.rcc"}));

        // Without a cached copy nothing is mounted, and a pack served as an
        // HTTP error is a failed download too.
        QTemporaryDir fresh;
        // The manifest still announces v2, but this folder has no earlier copy to fall back on.
        fx.routes.insert("/api/hotupdate/packs/p.rcc", RawHttpFixture::Route{500, "oops", "text/plain"});
        PackMounter::reset_for_tests();
        const Run r2 = run_pipeline(fresh.path(), fx.base());
        QVERIFY2(r2.error.startsWith("pack download failed http=500 result="), qPrintable(r2.error));
        QVERIFY(r2.mounted.isEmpty());
        // Not even a local manifest is written when no pack could be installed.
        QCOMPARE(patch_files(fresh.path()), QStringList());
    }

    void absolute_pack_url_and_hand_over()
    {
        RawHttpFixture fx;
        const QByteArray p = marker_pack("abs");
        QJsonObject e = entry("abs.rcc", p);
        // The default pack path has no route in this test and would answer 404, so the pack can be
        // mounted only if the entry's own address is used.
        e["url"] = fx.base() + "/elsewhere/abs.bin";
        RawHttpFixture::Route m;
        m.body = QJsonDocument(QJsonObject{{"version", "9"}, {"packs", QJsonArray{e}}}).toJson();
        fx.routes.insert("/api/hotupdate/manifest.json", m);
        fx.routes.insert("/elsewhere/abs.bin", RawHttpFixture::Route{200, p, "application/octet-stream"});
        QTemporaryDir data;
        BootUpdater b;
        b.set_user_data_dir(data.path());
        // Unlike most tests here, this one leaves auto_transition_to_main at its default, because
        // the hand-over is what it checks.
        b.override_server_url = fx.base();
        QSignalSpy completed(&b, &BootUpdater::boot_completed);
        QSignalSpy main(&b, &BootUpdater::main_scene_requested);
        b.enter_stage();
        QVERIFY(completed.wait(10000));
        // The signal's first argument is the list of mounted packs.
        QCOMPARE(completed.first().at(0).toStringList(), QStringList({"abs.rcc"}));
        QCOMPARE(main.count(), 0);  // a short pause and the fade come first
        QVERIFY(main.wait(3000));
        QVERIFY(fx.requested.contains("/elsewhere/abs.bin"));
    }

    // The stage is freed (the window closed) while the splash still holds
    // the pipeline's next step or the hand-over: when those fire later they
    // do nothing, and nothing is installed by a stage that is gone.
    void callbacks_after_the_stage_is_gone()
    {
        RawHttpFixture fx;
        const QByteArray p = marker_pack("late");
        RawHttpFixture::Route m;
        m.body = QJsonDocument(QJsonObject{{"version", "1"}, {"packs", QJsonArray{entry("late.rcc", p)}}}).toJson();
        fx.routes.insert("/api/hotupdate/manifest.json", m);
        fx.routes.insert("/api/hotupdate/packs/late.rcc", RawHttpFixture::Route{200, p, "application/octet-stream"});
        QTemporaryDir data;

        std::function<void()> held_frame;
        auto b = std::make_unique<BootUpdater>();
        b->set_user_data_dir(data.path());
        b->override_server_url = fx.base();
        // Takes the place of the splash: the pipeline hands over its next step and waits, and the
        // test keeps that step instead of running it.
        b->after_next_frame = [&](std::function<void()> fn) { held_frame = std::move(fn); };
        b->enter_stage();
        // The manifest and the pack travel over the loopback server, so events must be processed
        // until the step has been handed over.
        QVERIFY(QTest::qWaitFor([&] { return bool(held_frame); }, 10000));
        b.reset();
        // The step was made by an updater that no longer exists. It has to notice this before
        // using any member, or it would work on freed memory.
        held_frame();
        // The step is held back before installation, so neither the pack nor a record of it may
        // appear once it has run.
        QVERIFY(!QFile::exists(data.path() + "/patches/late.rcc"));
        QVERIFY(!QFile::exists(data.path() + "/patches/local_manifest.json"));
        QVERIFY(PackMounter::mounted_names().isEmpty());

        std::function<void()> held_fade;
        // This updater gets no frame hook, so its pipeline runs to the end and only the hand-over
        // is held.
        b = std::make_unique<BootUpdater>();
        b->set_user_data_dir(data.path());
        b->override_server_url = fx.base();
        b->fade_to_cover = [&](double, double, std::function<void()> done) { held_fade = std::move(done); };
        QSignalSpy completed(b.get(), &BootUpdater::boot_completed);
        b->enter_stage();
        QVERIFY(completed.wait(10000));
        // The fade is requested some time after completion, so the completed signal alone does not
        // mean that the callback is there yet.
        QVERIFY(QTest::qWaitFor([&] { return bool(held_fade); }, 5000));
        b.reset();
        // Nothing is compared afterwards; the check is that the call returns without touching the
        // updater that is gone.
        held_fade();
    }
};

// No window is opened in these tests, so an application object without a GUI is enough; it still
// provides the event loop that the sockets and timers need.
QTEST_GUILESS_MAIN(TestBootUpdater)
#include "test_boot_updater.moc"
