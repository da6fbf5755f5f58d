// The resource lookup: paths that must stay inside the resources, and the
// order packaged file / mounted pack, with the pack layer as the boot stage
// installs it.
#include "resource_locator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// QFile does not create missing folders, so the parent path is made first. The bytes are flushed
// and the file closed when f goes out of scope, so a test can read the file back as soon as this
// returns.
void put(const QString& root, const QString& rel, const QByteArray& bytes) {
    const QString p = QDir(root).filePath(rel);
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

class TestResourceLocator : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function, also when a check has failed and returned early.
    // The root and the pack layer are static state, and the layer in
    // packs_come_first_then_packaged holds a reference to a local list, so it must not stay
    // installed for the next test.
    void cleanup() {
        ResourceLocator::clear_pack_layer();
        ResourceLocator::set_packaged_root(QString());
    }

    void safe_paths_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("normalized");  // empty: refused
        QTest::newRow("plain") << "assets/art/a.png" << "assets/art/a.png";
        // A leading "./", a doubled slash and a trailing slash are tidied away rather than
        // refused, so "./dlc//x/" becomes "dlc/x".
        QTest::newRow("dot slash and doubled") << "./dlc//x/" << "dlc/x";
        // A parent segment is refused, not folded: "dlc/../secrets" would still end up inside the
        // root as "secrets", yet it gets no normalized form.
        QTest::newRow("parent") << "dlc/../secrets" << "";
        QTest::newRow("leading parent") << "../x" << "";
        QTest::newRow("dot inside") << "dlc/./x" << "";
        QTest::newRow("absolute") << "/etc/passwd" << "";
        QTest::newRow("qt resource") << ":/dlc/x" << "";
        QTest::newRow("user data scheme") << "user://patches/x.gd" << "";
        QTest::newRow("url") << "http://h/x" << "";
        QTest::newRow("drive") << "C:/x" << "";
        QTest::newRow("backslash") << "dlc\\..\\x" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blank") << "  " << "";
    }
    void safe_paths() {
        QFETCH(QString, path);
        QFETCH(QString, normalized);
        QCOMPARE(ResourceLocator::normalize(path), normalized);
        // Both functions must agree: a path is safe exactly when normalize gives a non-empty
        // result, so an empty result can stand for a refusal.
        QCOMPARE(ResourceLocator::is_safe_path(path), !normalized.isEmpty());
    }

    void packs_come_first_then_packaged() {
        QTemporaryDir packaged, pack;
        put(packaged.path(), "assets/a.txt", "packaged a");
        put(packaged.path(), "assets/b.txt", "packaged b");
        put(pack.path(), "assets/a.txt", "pack a");
        put(packaged.path(), "secret.txt", "outside");
        ResourceLocator::set_packaged_root(packaged.path());

        bool ok = false;
        QCOMPARE(ResourceLocator::read_file("assets/a.txt", &ok), QByteArray("packaged a"));
        QVERIFY(ok);
        QVERIFY(!ResourceLocator::has_pack_layer());

        QStringList asked;
        ResourceLocator::PackLayer layer;
        // An empty answer means the pack has no such file and lets the lookup go on to the
        // packaged root. The lambda keeps its own copy of the pack path but refers to asked, which
        // must outlive the installed layer.
        layer.resolve = [&asked, root = pack.path()](const QString& rel) {
            asked << rel;
            const QString p = root + "/" + rel;
            return QFileInfo::exists(p) ? p : QString();
        };
        ResourceLocator::set_pack_layer(layer);
        QVERIFY(ResourceLocator::has_pack_layer());
        QCOMPARE(ResourceLocator::read_file("./assets//a.txt"), QByteArray("pack a"));
        // The pack holds no b.txt, so its layer answers with an empty path and the packaged copy
        // is read.
        QCOMPARE(ResourceLocator::read_file("assets/b.txt"), QByteArray("packaged b"));
        QVERIFY(ResourceLocator::resolve("assets/missing.png").isEmpty());
        QVERIFY(!ResourceLocator::exists("assets/missing.png"));
        // As a URL an item loads: the pack's file; nothing for a missing or unsafe path.
        QCOMPARE(ResourceLocator::url("./assets//a.txt"), QUrl::fromLocalFile(pack.path() + "/assets/a.txt"));
        QVERIFY(ResourceLocator::url("assets/missing.png").isEmpty());
        QVERIFY(ResourceLocator::url("assets/../secret.txt").isEmpty());
        // Unsafe paths reach neither the packs nor the disk.
        asked.clear();
        // secret.txt does exist one level above assets, so the empty result and the false flag
        // come from the path check, not from a missing file.
        QVERIFY(ResourceLocator::read_file("assets/../secret.txt", &ok).isEmpty());
        QVERIFY(!ok);
        QVERIFY(!ResourceLocator::exists(packaged.path() + "/secret.txt"));
        // The list was emptied before the two unsafe lookups. Had either been checked after asking
        // the layer, its path would be recorded here.
        QVERIFY(asked.isEmpty());
        QVERIFY(ResourceLocator::is_folder("assets"));
        QVERIFY(!ResourceLocator::is_folder("assets/a.txt"));
        // A folder is not a file to read.
        QVERIFY(ResourceLocator::read_file("assets", &ok).isEmpty());
        QVERIFY(!ok);

        ResourceLocator::clear_pack_layer();
        QCOMPARE(ResourceLocator::read_file("assets/a.txt"), QByteArray("packaged a"));
    }

    void subfolders_merge_packaged_and_packs() {
        QTemporaryDir packaged;
        QDir().mkpath(packaged.path() + "/dlc/b");
        QDir().mkpath(packaged.path() + "/dlc/a");
        QDir().mkpath(packaged.path() + "/dlc/.git");
        put(packaged.path(), "dlc/file.json", "{}");
        ResourceLocator::set_packaged_root(packaged.path());
        // The plain file is left out and the names come back sorted. Folders starting with a dot
        // are listed too, so a caller that does not want them has to skip them.
        QCOMPARE(ResourceLocator::list_subfolders("dlc"), (QStringList{".git", "a", "b"}));

        ResourceLocator::PackLayer layer;
        // Newest pack first: "new" only in the newest, "old" only in an older one.
        layer.list_folder = [](const QString&) { return QStringList{"new", "a", "old", "note.json"}; };
        // list_folder returns files and folders alike. This function tells them apart, which is
        // why note.json is missing from the merged list.
        layer.has_folder = [](const QString& rel) {
            return rel == "dlc/new" || rel == "dlc/old" || rel == "dlc/a";
        };
        ResourceLocator::set_pack_layer(layer);
        // Packaged folders come first, then those the packs add, oldest pack first: "old" stands
        // before "new" although list_folder gave them the other way round. "a" exists on both
        // sides and is listed once.
        QCOMPARE(ResourceLocator::list_subfolders("dlc"), (QStringList{".git", "a", "b", "old", "new"}));
        QVERIFY(ResourceLocator::list_subfolders("nothing").isEmpty());
        QVERIFY(ResourceLocator::list_subfolders("../").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestResourceLocator)
#include "test_resource_locator.moc"
