// Mounted packs over the packaged resources, as every resource lookup sees
// them through ResourceLocator.
#include "boot_test_support.h"

#include "pack_mounter.h"
#include "resource_locator.h"

using namespace boot_test;

// The test slots share both folders and the static state of PackMounter and ResourceLocator, so
// init() has to clear the mounted packs between them.
class TestPackMounter : public QObject {
    Q_OBJECT
    QTemporaryDir packaged_;
    // Files written here stay for the whole run; a later test that reuses a name overwrites the
    // earlier file.
    QTemporaryDir packs_;

    // The name is just the file name on disk. The name a pack is mounted under is passed to
    // mount() separately, so the two can differ.
    QString pack_file(const QString& name, const SamplePackBuilder::Files& files)
    {
        const QString path = packs_.filePath(name);
        write_all(path, make_pack(files));
        return path;
    }

private slots:
    // Runs once, before the first test. The packaged tree is not written to again, so every test
    // can rely on a red bg.png and on the text of the packaged shader.
    void initTestCase()
    {
        write_all(packaged_.filePath("assets/art/bg.png"), SamplePackBuilder::solid_png(Qt::red));
        write_all(packaged_.filePath("assets/art/only_packaged.png"), SamplePackBuilder::solid_png(Qt::red));
        write_all(packaged_.filePath("shaders/mist.frag"), "packaged shader");
        write_all(packaged_.filePath("dlc/builtin/theme_register.json"), "{}");
        ResourceLocator::set_packaged_root(packaged_.path());
    }
    // Qt Test calls this before each test. Mounts are static and would otherwise carry over,
    // breaking the checks on mounted_names() and on what lies on top.
    void init()
    {
        PackMounter::reset_for_tests();
        ResourceLocator::clear_pack_layer();
    }

    void newest_pack_overlays_the_packaged_file()
    {
        const QByteArray red = SamplePackBuilder::solid_png(Qt::red);
        // One colour per source makes the bytes differ, so a comparison tells which layer
        // answered.
        const QByteArray blue = SamplePackBuilder::solid_png(Qt::blue);
        const QByteArray green = SamplePackBuilder::solid_png(Qt::green);
        QCOMPARE(ResourceLocator::read_file("assets/art/bg.png"), red);

        QVERIFY(PackMounter::mount("blue.rcc", pack_file("blue.rcc", {{"assets/art/bg.png", blue},
                                                                      {"assets/art/blue_only.png", blue}})));
        QCOMPARE(ResourceLocator::read_file("assets/art/bg.png"), blue);
        // The resolved path shows that the mounted pack answered and not the packaged folder.
        QVERIFY(ResourceLocator::resolve("assets/art/bg.png").contains("velmora_packs-"));

        QVERIFY(PackMounter::mount("green.rcc", pack_file("green.rcc", {{"assets/art/bg.png", green}})));
        QCOMPARE(ResourceLocator::read_file("assets/art/bg.png"), green);
        // Lookup goes file by file from the newest pack down to the packaged files: green.rcc
        // lacks blue_only.png, so blue.rcc supplies it, and only_packaged.png comes from the
        // bottom layer.
        QCOMPARE(ResourceLocator::read_file("assets/art/blue_only.png"), blue);  // older pack still seen
        QCOMPARE(ResourceLocator::read_file("assets/art/only_packaged.png"), red);
        QCOMPARE(PackMounter::mounted_names(), QStringList({"green.rcc", "blue.rcc"}));

        // Mounting a pack name again retires its older contents.
        QVERIFY(PackMounter::mount("blue.rcc", pack_file("blue2.rcc", {{"assets/art/bg.png", red}})));
        // The packaged file is red too, but green.rcc is still mounted and would answer first if
        // the remounted blue.rcc had not moved above it.
        QCOMPARE(ResourceLocator::read_file("assets/art/bg.png"), red);
        // blue2.rcc does not hold this file, so finding it would mean that the first blue.rcc was
        // still being searched.
        QVERIFY(!ResourceLocator::exists("assets/art/blue_only.png"));
        QCOMPARE(PackMounter::mounted_names(), QStringList({"blue.rcc", "green.rcc"}));

        // A later change to the file on disk does not reach the mounted pack.
        write_all(packs_.filePath("green.rcc"), "garbage");
        QVERIFY(ResourceLocator::exists("assets/art/bg.png"));
    }

    void packs_carry_data_only()
    {
        // Nine files, of which two are data that must come through: the theme's json and its icon.
        // The json names a script in the same pack, and that script must still be left out.
        const QString path = pack_file("mixed.rcc", {
            {"dlc/night/theme_register.json", R"({"id":"night","diorama_script":"dlc/night/diorama.qml"})"},
            {"dlc/night/diorama.qml", "import QtQuick\nItem {}"},
            {"dlc/night/behaviour.gd", "extends Node"},
            {"dlc/night/logic.js", "function f() {}"},
            {"shaders/mist.frag", "void main() {}"},
            {"shaders/mist.frag.qsb", "QSB"},
            {"plugins/libevil.so", "ELF"},
            {"scripts_only/run.py", "print(1)"},
            {"dlc/night/icon.png", SamplePackBuilder::solid_png(Qt::blue)},
        });
        // The expected warnings have to be registered before mount() prints them, and Qt Test
        // fails the test if one never comes. The " in pack" after the name keeps the mist.frag
        // pattern from matching the mist.frag.qsb message.
        for (const char* f : {"dlc/night/diorama.qml", "dlc/night/behaviour.gd", "dlc/night/logic.js",
                              "shaders/mist.frag", "shaders/mist.frag.qsb", "plugins/libevil.so",
                              "scripts_only/run.py"})
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Ignoring %1 in pack mixed.rcc").arg(f)));
        // Refused files do not sink the pack: mount() still succeeds with what is left.
        QVERIFY(PackMounter::mount("mixed.rcc", path));

        QVERIFY(ResourceLocator::exists("dlc/night/theme_register.json"));
        // Nothing of the pack is reachable through Qt's own resource paths.
        for (const char* f : {":/dlc/night/diorama.qml", ":/dlc/night/theme_register.json", ":/shaders/mist.frag"})
            QVERIFY2(!QFileInfo::exists(f), f);
        QVERIFY(ResourceLocator::exists("dlc/night/icon.png"));
        // shaders/mist.frag is not in this list because the packaged copy does exist; its contents
        // are compared below instead.
        for (const char* f : {"dlc/night/diorama.qml", "dlc/night/behaviour.gd", "dlc/night/logic.js",
                              "shaders/mist.frag.qsb", "plugins/libevil.so", "scripts_only/run.py"})
            QVERIFY2(!ResourceLocator::exists(f), f);
        // The packaged shader is still the one found.
        QCOMPARE(ResourceLocator::read_file("shaders/mist.frag"), QByteArray("packaged shader"));
        // Theme folders: the packaged one and the pack's; a folder holding
        // nothing but code is not there at all.
        QCOMPARE(ResourceLocator::list_subfolders("dlc"), QStringList({"builtin", "night"}));
        QVERIFY(ResourceLocator::is_folder("dlc/night"));
        QVERIFY(!ResourceLocator::is_folder("scripts_only"));
        QVERIFY(!ResourceLocator::is_folder("plugins"));
    }

    void files_that_are_not_packs_or_do_not_match_are_refused()
    {
        write_all(packs_.filePath("junk.rcc"), "this is not a resource file");
        // No hash is passed here, so the refusal has to come from the contents, and for the next
        // file from its absence.
        QVERIFY(!PackMounter::mount("junk.rcc", packs_.filePath("junk.rcc")));
        QVERIFY(!PackMounter::mount("missing.rcc", packs_.filePath("missing.rcc")));
        const QByteArray bytes = make_pack({{"assets/a.json", "{}"}});
        write_all(packs_.filePath("ok.rcc"), bytes);
        // This hash has the right length but is not the file's. The same file mounts two lines
        // later, so the mismatch alone caused the refusal.
        QVERIFY(!PackMounter::mount("ok.rcc", packs_.filePath("ok.rcc"), QString(64, '0')));
        // A refused mount must leave no entry behind.
        QVERIFY(PackMounter::mounted_names().isEmpty());
        // Upper-case hex is accepted, so the hash comparison has to ignore case.
        QVERIFY(PackMounter::mount("ok.rcc", packs_.filePath("ok.rcc"), sha256(bytes).toUpper()));
        // Paths that leave the namespace find nothing.
        for (const char* p : {"../assets/a.json", "assets/../assets/a.json", "assets/./a.json"})
            QVERIFY2(PackMounter::resolve(p).isEmpty(), p);
        // The plain path does resolve, which shows that the empty results above come from the dot
        // segments and not from an absent file.
        QVERIFY(!PackMounter::resolve("assets/a.json").isEmpty());
    }

    // A pack cut short or with offsets that point outside it is refused
    // even when its hash is the expected one (the server vouched for
    // damaged bytes): nothing is read beyond the file.
    void damaged_pack_with_a_matching_hash_is_refused()
    {
        const QByteArray good = make_pack({{"assets/a.json", QByteArray(3000, ' ') + "{}"},
                                           {"dlc/t/theme_register.json", "{\"id\":\"t\"}"}});
        // The header stores the tree offset as a big-endian word at byte 8; bytes 00 00 0C 10 give
        // 3088. The uchar casts matter where char is signed: a byte of 0x80 or more would turn
        // negative and spoil the upper bits.
        const int tree = (uchar(good[8]) << 24) | (uchar(good[9]) << 16) | (uchar(good[10]) << 8) | uchar(good[11]);
        // Returns a copy of the good pack with one big-endian word replaced and the length
        // unchanged: 0x7ffffff0 is written as 7f ff ff f0.
        auto with_word = [&](int at, quint32 v) {
            QByteArray b = good;
            for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (24 - 8 * i));
            return b;
        };
        // Words 8, 12 and 16 of the header are the offsets of tree, data and names. In the root
        // node the child count is at +6 and the first child's index at +10. Index 0 is the root
        // itself, so a walk that trusted it would never end. The offsets just short of the end
        // start inside the file but leave too few bytes for an entry.
        const QList<QPair<const char*, QByteArray>> cases = {
            {"header only", good.left(24)},
            {"cut in the tree", good.left(good.size() * 3 / 4)},
            {"last byte missing", good.left(good.size() - 1)},
            {"tree beyond the end", with_word(8, 0x7ffffff0)},
            {"data beyond the end", with_word(12, quint32(good.size() - 2))},
            {"names beyond the end", with_word(16, quint32(good.size() - 3))},
            {"root claims more children than there are nodes", with_word(tree + 6, 0x00ffffff)},
            {"root is its own child", with_word(tree + 10, 0)},
        };
        // The hash is taken from the damaged bytes, so it matches and only the structure checks
        // can refuse the pack. The label names the failing case in the test output.
        for (const auto& [what, bytes] : cases) {
            write_all(packs_.filePath("bad.rcc"), bytes);
            QVERIFY2(!PackMounter::mount("bad.rcc", packs_.filePath("bad.rcc"), sha256(bytes)), what);
        }
        QVERIFY(PackMounter::mounted_names().isEmpty());
        // The undamaged bytes mount after the eight refusals, so the damage was the cause and the
        // failed attempts do not block a later mount.
        write_all(packs_.filePath("good.rcc"), good);
        QVERIFY(PackMounter::mount("good.rcc", packs_.filePath("good.rcc"), sha256(good)));
        QVERIFY(!PackMounter::resolve("assets/a.json").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPackMounter)
#include "test_pack_mounter.moc"
