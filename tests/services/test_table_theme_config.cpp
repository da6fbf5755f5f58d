// The table theme registry: built-in lookups and aliases, the theme-pack scan
// over a temporary resource tree (folders, index, duplicates, bad colours,
// missing palettes, overrides of built-in ids, paths outside the resources),
// and the tablecloth records AppConfig answers for pack themes.
#include "app_config.h"
#include "resource_locator.h"
#include "table_theme_config.h"
#include "test_credential_fake_store.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void put(const QString& root, const QString& rel, const QByteArray& bytes) {
    const QString p = QDir(root).filePath(rel);
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(); }

// The tolerance is about half of one 8-bit colour step (1/255 is roughly 0.0039). A channel stored
// as 128 reads as 0.50196 and still matches 0.5, while 129 reads as 0.50588 and does not.
bool close_to(const QColor& c, double r, double g, double b, double a) {
    auto near = [](double x, double y) { return std::abs(x - y) < 0.002; };
    return near(c.redF(), r) && near(c.greenF(), g) && near(c.blueF(), b) && near(c.alphaF(), a);
}

}  // namespace

class TestTableThemeConfig : public QObject {
    Q_OBJECT
    QTemporaryDir* _res = nullptr;

private slots:
    // Runs before each test function and each data row, so every one starts with an empty resource
    // tree. The theme registry is static as well and has to be emptied, or packs found by an
    // earlier test would still answer.
    void init() {
        _res = new QTemporaryDir;
        QVERIFY(_res->isValid());
        ResourceLocator::set_packaged_root(_res->path());
        ResourceLocator::clear_pack_layer();
        TableThemeConfig::clear_caches();
    }
    // The locator is moved off the temporary folder before the folder is deleted, so the static
    // root does not keep pointing at a removed path.
    void cleanup() {
        TableThemeConfig::clear_caches();
        ResourceLocator::clear_pack_layer();
        ResourceLocator::set_packaged_root(QString());
        delete _res;
    }

    void builtin_lookups_and_aliases() {
        // An alias gives the record of the theme it stands for, so the id that comes back differs
        // from the one asked for. Code that stores the returned id thereby moves to the current
        // name.
        QCOMPARE(TableThemeConfig::get_theme("jade_emerald").id, QStringLiteral("jasmine_celadon"));
        QCOMPARE(TableThemeConfig::get_theme("minjiang_ink").id, QStringLiteral("obsidian_dragon"));
        QCOMPARE(TableThemeConfig::get_theme("jasmine_moon").id, QStringLiteral("rosewood_tea"));
        QCOMPARE(TableThemeConfig::get_theme("").id, QStringLiteral("classic_indigo"));
        QCOMPARE(TableThemeConfig::get_theme("nope").name, QStringLiteral("黛蓝夜樱"));
        QVERIFY(!TableThemeConfig::is_dlc_theme("jade_emerald"));
        // get_theme hands out a usable record even for an unknown id, so its result cannot show
        // whether the id exists. has_theme can: true for an alias, false for "nope".
        QVERIFY(TableThemeConfig::has_theme("jade_emerald"));
        QVERIFY(!TableThemeConfig::has_theme("nope"));

        const TableThemeRecord r = TableThemeConfig::get_theme("rosewood_tea");
        QCOMPARE(r.subtitle, QStringLiteral("小叶紫檀 · 茶雾"));
        QCOMPARE(r.ambient_particles, QStringLiteral("tea_mist"));
        QVERIFY(close_to(r.compass_mist, 0.98, 0.84, 0.56, 0.78));
        QCOMPARE(r.frame_fallback, QColor("#3b1e14"));
        QVERIFY(!r.is_dlc && r.tier.isEmpty());
        for (const QString& id : TableThemeConfig::THEME_ORDER) {
            // The key and the id inside the record must agree for each id in the order. An id
            // listed there without a record would fail here too, as value() then gives a default
            // record.
            QCOMPARE(TableThemeConfig::THEMES.value(id).id, id);
            // The tablecloth of the same id has the same felt colours.
            const TableclothRecord cloth = AppConfig::TABLECLOTHS.value(id);
            QCOMPARE(cloth.center, TableThemeConfig::THEMES.value(id).felt_center);
            QCOMPARE(cloth.accent, TableThemeConfig::THEMES.value(id).felt_accent);
        }
    }

    void empty_tree() {
        // The tree has no dlc folder at all. That counts as no packs, not as an error, and the
        // order is then just the built-in one.
        QCOMPARE(TableThemeConfig::scan_dlc_themes(), QStringList());
        QCOMPARE(TableThemeConfig::get_theme_order(), TableThemeConfig::THEME_ORDER);
    }

    void colours_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QColor>("want");
        // Must stay the same colour as the fallback passed to parse_color in colours(), since the
        // rows expecting it compare against this value.
        const QColor fallback("#0c2d3e");
        QTest::newRow("array rgb") << QJsonValue(QJsonArray{1, 0.5, 0}) << QColor::fromRgbF(1, 0.5, 0, 1);
        QTest::newRow("array rgba") << QJsonValue(QJsonArray{0, 0, 1, 0.25}) << QColor::fromRgbF(0, 0, 1, 0.25);
        QTest::newRow("array too short") << QJsonValue(QJsonArray{1, 0}) << fallback;
        // Channels have to be JSON numbers. Digits given as text are not converted, and the whole
        // array is dropped for the fallback.
        QTest::newRow("array of texts") << QJsonValue(QJsonArray{"1", "0", "0"}) << fallback;
        // Eight digits are read as red, green, blue, alpha, so the final 80 is alpha 128. QColor's
        // own parser takes alpha first and would make an opaque dark blue of the same text, so the
        // string cannot simply be handed to it.
        QTest::newRow("alpha last") << QJsonValue("#ff000080") << QColor(255, 0, 0, 128);
        QTest::newRow("no hash") << QJsonValue("00ff00") << QColor(0, 255, 0, 255);
        QTest::newRow("short") << QJsonValue("#f00") << QColor(255, 0, 0, 255);
        // In the short form each digit is doubled: f008 becomes ff 00 00 88, and hex 88 is 136.
        QTest::newRow("short alpha") << QJsonValue("f008") << QColor(255, 0, 0, 136);
        QTest::newRow("name") << QJsonValue("teal") << QColor(0, 128, 128, 255);
        // Text that cannot be read as a colour gives opaque black, not the fallback. The fallback
        // is for values of the wrong JSON type, as in the bool, number and object rows, and for
        // unusable arrays.
        QTest::newRow("bad text") << QJsonValue("#12345") << QColor(0, 0, 0, 255);
        QTest::newRow("bool") << QJsonValue(true) << fallback;
        QTest::newRow("number") << QJsonValue(7) << fallback;
        QTest::newRow("object") << QJsonValue(QJsonObject{{"r", 1}}) << fallback;
    }
    void colours() {
        QFETCH(QJsonValue, value);
        QFETCH(QColor, want);
        const QColor got = TableThemeConfig::parse_color(value, QColor("#0c2d3e"));
        QVERIFY2(close_to(got, want.redF(), want.greenF(), want.blueF(), want.alphaF()),
                 qPrintable(got.name(QColor::HexArgb) + " != " + want.name(QColor::HexArgb)));
    }

    void scan_registers_packs() {
        const QString root = _res->path();
        put(root, "dlc/b_minjiang/theme_register.json",
            json({{"id", " minjiang_night "}, {"name", "闽江夜月"}}));
        // No palette at all, numeric name.
        put(root, "dlc/a_plain/theme_register.json", json({{"id", "plain_pack"}, {"name", 42}}));
        // Registers nothing: blank id, not an object, broken JSON, no register file.
        put(root, "dlc/c_blank/theme_register.json", json({{"id", "   "}}));
        put(root, "dlc/d_array/theme_register.json", "[1,2]");
        put(root, "dlc/e_broken/theme_register.json", "{\"id\": ");
        QDir().mkpath(root + "/dlc/f_empty");
        // Hidden folder and a plain file inside dlc/.
        put(root, "dlc/.hidden/theme_register.json", json({{"id", "hidden_pack"}}));
        put(root, "dlc/g_file.json", json({{"id", "file_pack"}}));
        // Overrides a built-in id.
        put(root, "dlc/h_override/theme_register.json",
            json({{"id", "classic_indigo"}, {"subtitle", "换新"}}));
        // Reached through the index only; the index repeats a listed folder,
        // an empty entry and one outside the resources.
        put(root, "extra/z_indexed/theme_register.json", json({{"id", "minjiang_night"}, {"name", "第二版"}}));
        put(root, "dlc/dlc_themes_index.json",
            QJsonDocument(QJsonArray{"dlc/a_plain", "", "extra/z_indexed", "../outside", "dlc/a_plain"})
                .toJson());

        const QStringList ids = TableThemeConfig::scan_dlc_themes();
        // One entry for each folder that registers a theme, in scan order: the folders under dlc
        // by name, then what the index adds. minjiang_night appears twice because two folders
        // claim it, while a_plain appears once although the index names it twice more.
        QCOMPARE(ids, (QStringList{"plain_pack", "minjiang_night", "classic_indigo", "minjiang_night"}));
        // Built-in ids keep their places even when a pack overrides them, and pack ids follow
        // without repeats. The four scanned entries therefore add just two names to the order.
        QCOMPARE(TableThemeConfig::get_theme_order(),
                 (QStringList{"classic_indigo", "jasmine_celadon", "lacquer_vermilion",
                              "obsidian_dragon", "rosewood_tea", "plain_pack", "minjiang_night"}));

        // The later folder's record wins a shared id.
        QCOMPARE(TableThemeConfig::get_theme("minjiang_night").name, QStringLiteral("第二版"));

        const TableThemeRecord plain = TableThemeConfig::get_theme("plain_pack");
        QVERIFY(plain.is_dlc);
        // The register file gives the name as the number 42, which is turned into text. The checks
        // below cover the defaults for fields the file leaves out.
        QCOMPARE(plain.name, QStringLiteral("42"));
        QCOMPARE(plain.subtitle, QStringLiteral("神话动态"));
        QCOMPARE(plain.tier, QStringLiteral("mythic"));
        QCOMPARE(plain.badge, QStringLiteral("神话·动态"));
        QCOMPARE(plain.felt_center, QColor("#0c2d3e"));
        QCOMPARE(plain.felt_edge, QColor("#04111b"));
        QCOMPARE(plain.ambient_particles, QStringLiteral("gold_dust"));
        QVERIFY(close_to(plain.particle_color, 1.0, 0.88, 0.5, 0.88));
        QCOMPARE(plain.frame_clearcoat, 0.96);
        QVERIFY(!plain.is_dynamic_diorama);

        const TableThemeRecord over = TableThemeConfig::get_theme("classic_indigo");
        // The override replaces what the registry answers for the id, so a built-in id now counts
        // as a pack theme.
        QVERIFY(over.is_dlc);
        QCOMPARE(over.subtitle, QStringLiteral("换新"));
        QVERIFY(TableThemeConfig::is_dlc_theme("classic_indigo"));
        // The locator's folder listing does return dot folders, so leaving out .hidden is a rule
        // of the theme scan itself.
        QVERIFY(!TableThemeConfig::is_dlc_theme("hidden_pack"));
        QVERIFY(!TableThemeConfig::is_dlc_theme("file_pack"));
    }

    void pack_values_and_unsafe_paths() {
        const QString root = _res->path();
        put(root, "dlc/m/theme_register.json",
            json({{"id", "m"},
                  {"tier", "legend"},
                  {"is_dynamic_diorama", true},
                  {"borderless", "yes"},
                  {"icon_path", "./dlc/m//icon.png"},
                  {"diorama_script", "../../home/user/evil.gd"},
                  {"preview_script", "/etc/passwd"},
                  {"palette", QJsonObject{{"felt_center", QJsonArray{1, 0.5, 0}},
                                          {"felt_edge", "#ff000080"},
                                          {"felt_accent", true},
                                          {"frame_roughness", "0.9"},
                                          {"corner_metallic", 0.5},
                                          {"ambient_particles", "sakura"}}}}));
        // These two lines have to come before the scan. They also act as checks: Qt Test fails the
        // test if an announced warning is never printed.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("diorama_script.*evil"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("preview_script.*passwd"));
        QCOMPARE(TableThemeConfig::scan_dlc_themes(), QStringList{"m"});
        const TableThemeRecord t = TableThemeConfig::get_theme("m");
        QCOMPARE(t.tier, QStringLiteral("legend"));
        QVERIFY(t.is_dynamic_diorama);
        // "yes" is text, not a JSON boolean, so the flag stays false instead of being guessed from
        // the word.
        QVERIFY(!t.borderless);
        // The record keeps the normalized path, not the text from the register file.
        QCOMPARE(t.icon_path, QStringLiteral("dlc/m/icon.png"));
        // An unsafe path blanks its own field and nothing more. The pack is still registered, and
        // its other values are kept.
        QVERIFY(t.diorama_script.isEmpty());
        QVERIFY(t.preview_script.isEmpty());
        QVERIFY(close_to(t.felt_center, 1, 0.5, 0, 1));
        QCOMPARE(t.felt_edge, QColor(255, 0, 0, 128));
        // true is not a colour, so the default accent is used. A bad palette entry does not affect
        // its neighbours: felt_center and felt_edge above keep the pack's values.
        QCOMPARE(t.felt_accent, QColor("#f5cf68"));
        // A number written as text is not converted: "0.9" is ignored and the default 0.2 stays,
        // while the real number for corner_metallic is taken.
        QCOMPARE(t.frame_roughness, 0.2);
        QCOMPARE(t.corner_metallic, 0.5);
        QCOMPARE(t.ambient_particles, QStringLiteral("sakura"));
    }

    void rescan_replaces_and_clear_forgets() {
        put(_res->path(), "dlc/x/theme_register.json", json({{"id", "x"}}));
        QCOMPARE(TableThemeConfig::scan_dlc_themes(), QStringList{"x"});
        QDir(_res->path() + "/dlc/x").removeRecursively();
        put(_res->path(), "dlc/y/theme_register.json", json({{"id", "y"}}));
        // Each scan builds the set of packs anew. Were results added to the earlier ones, x would
        // still be known after its folder is gone.
        QCOMPARE(TableThemeConfig::scan_dlc_themes(), QStringList{"y"});
        QVERIFY(!TableThemeConfig::is_dlc_theme("x"));
        TableThemeConfig::clear_caches();
        QVERIFY(!TableThemeConfig::is_dlc_theme("y"));
        QCOMPARE(TableThemeConfig::get_theme_order(), TableThemeConfig::THEME_ORDER);
    }

    void mounted_pack_folders_join_the_scan() {
        // Packaged: dlc/p. Packs (newest first): dlc/p again and dlc/q.
        QTemporaryDir packs;
        put(_res->path(), "dlc/p/theme_register.json", json({{"id", "p"}, {"name", "packaged"}}));
        put(packs.path(), "new/dlc/p/theme_register.json", json({{"id", "p"}, {"name", "from pack"}}));
        put(packs.path(), "old/dlc/q/theme_register.json", json({{"id", "q"}}));
        // The order matters: both lambdas below walk this list from the front, so the newest pack
        // is asked first.
        const QStringList layers = {packs.path() + "/new", packs.path() + "/old"};
        ResourceLocator::PackLayer layer;
        // The first layer holding the path wins. QFileInfo::exists is true for folders too, so
        // this also answers for dlc/q itself; has_folder is left unset in this test.
        layer.resolve = [layers](const QString& rel) {
            for (const QString& l : layers)
                if (QFileInfo::exists(l + "/" + rel)) return l + "/" + rel;
            return QString();
        };
        layer.list_folder = [layers](const QString& rel) {
            QStringList names;
            for (const QString& l : layers)
                for (const QString& n : QDir(l + "/" + rel).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
                    if (!names.contains(n)) names << n;
            return names;
        };
        ResourceLocator::set_pack_layer(layer);
        // p exists in the packaged tree and in a pack but is scanned as one folder, so it is
        // reported once. q is found although the packaged tree has no such folder.
        QCOMPARE(TableThemeConfig::scan_dlc_themes(), (QStringList{"p", "q"}));
        // Which copy of a register file is read is settled by the path lookup, where a pack comes
        // before the packaged tree.
        QCOMPARE(TableThemeConfig::get_theme("p").name, QStringLiteral("from pack"));
    }

    void tablecloths_for_packs() {
        put(_res->path(), "dlc/k/theme_register.json",
            json({{"id", "koi_pond"}, {"palette", QJsonObject{{"felt_accent", "#112233"}}}}));
        put(_res->path(), "dlc/j/theme_register.json",
            json({{"id", "jasmine_celadon"}, {"name", "新青瓷"}, {"tier", "epic"}}));
        // Declared before cfg because the credential store inside cfg is given its address. Locals
        // are destroyed in reverse order, so keys and the data folder outlive cfg.
        FakeCredentialStore::Shared keys;
        QTemporaryDir data;
        AppConfig cfg(data.path(), std::make_unique<FakeCredentialStore>(&keys));
        QSignalSpy cosmetics(&cfg, &AppConfig::cosmetics_changed);

        // Before the scan the pack ids are unknown.
        QCOMPARE(AppConfig::get_tablecloth("koi_pond").id, QStringLiteral("classic_indigo"));
        // The order follows the folder names, not the ids or the order of writing: dlc/j comes
        // before dlc/k.
        QCOMPARE(cfg.reload_dlc_catalogs(), (QStringList{"jasmine_celadon", "koi_pond"}));
        QCOMPARE(cfg.hotupdate_dlc_themes, (QStringList{"jasmine_celadon", "koi_pond"}));
        // One signal for the whole reload, although two themes were found.
        QCOMPARE(cosmetics.count(), 1);

        const TableclothRecord koi = AppConfig::get_tablecloth("koi_pond");
        QVERIFY(koi.is_dlc);
        // The pack gives no name, so its id serves as one. Of the palette it sets just the accent;
        // centre and edge are the defaults.
        QCOMPARE(koi.name, QStringLiteral("koi_pond"));
        QCOMPARE(koi.subtitle, QStringLiteral("神话动态"));
        QCOMPARE(koi.tier, QStringLiteral("mythic"));
        QCOMPARE(koi.center, QColor("#0c2d3e"));
        QCOMPARE(koi.edge, QColor("#04111b"));
        QCOMPARE(koi.accent, QColor("#112233"));
        // A pack over a built-in id answers for it, also through an old alias.
        const TableclothRecord jade = AppConfig::get_tablecloth("jade_emerald");
        QVERIFY(jade.is_dlc);
        // The alias is turned into the current id before the packs are consulted. Looking up
        // "jade_emerald" itself among the packs would find nothing and miss the override.
        QCOMPARE(jade.id, QStringLiteral("jasmine_celadon"));
        QCOMPARE(jade.name, QStringLiteral("新青瓷"));
        QCOMPARE(jade.tier, QStringLiteral("epic"));
    }
};

QTEST_GUILESS_MAIN(TestTableThemeConfig)
#include "test_table_theme_config.moc"
