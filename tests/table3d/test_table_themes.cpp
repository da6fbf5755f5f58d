// Themes and cosmetics on a real table: the built-in themes (and an old
// id) on felt, frame, compass and ambient layers; theme packs mounted from a
// real pack file, whose dioramas take the felt's place only when they name
// a behaviour compiled into the program (a pack's own script never runs);
// a live diorama kept across cosmetics changes, its hooks called by the
// table; the tile backs; then a picture of every theme, the diorama's
// ripple and pulse included, with pixels checked at projected points.
#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlListReference>

#include <cmath>

#include "app_config.h"
#include "hand_3d_rack.h"
#include "pack_mounter.h"
#include "resource_locator.h"
#include "sample_pack_builder.h"
#include "scene_test_support.h"
#include "still_water_diorama.h"
#include "table_diorama.h"
#include "table_scene_fixture.h"
#include "table_theme_config.h"

using TablePixels::luminance;
using TablePixels::mean;

namespace {

// A behaviour of the tests' own, offering all three hooks and noting each
// call.
struct Calls {
    // One string per hook call, in call order, as the hook's short name and its flags printed as 1
    // or 0: set_youjin_state(true, false) leaves "youjin 1 0".
    QStringList log;
};
// Global because the factory hands the new diorama straight to the table, and because the log has
// to outlive a diorama that a theme change frees. It carries over between tests, so a test that
// reads it clears it first.
Calls g_calls;

class RecordingDiorama : public TableDiorama {
public:
    RecordingDiorama(QObject* parent, GameClock* clock) : TableDiorama(parent, clock) {}
    // One flag for each override below; a hook added here needs both its flag and its override.
    int hooks() const override { return YoujinState | WaterRipple | ArrayPulse; }
    void set_youjin_state(bool active, bool gold) override {
        g_calls.log << QStringLiteral("youjin %1 %2").arg(active).arg(gold);
    }
    // The position is left out of the log, so the expected strings depend on the gold flag and not
    // on where a discard lands.
    void trigger_water_ripple(const QVector3D&, bool gold) override {
        g_calls.log << QStringLiteral("ripple %1").arg(gold);
    }
    void trigger_kaijin_array_pulse() override { g_calls.log << QStringLiteral("pulse"); }
};

// The pack's recorder theme and the registration in initTestCase have to use this same key, or the
// theme finds no behaviour and keeps the felt.
const QString RECORDER_PATH = QStringLiteral("dioramas/test_recorder");

QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(); }

// The table's pack: themes naming the still water (framed and borderless),
// the recorder, a plain borderless theme and one that names its own script.
SamplePackBuilder::Files pack_files() {
    // The ids given here are the ones the tests apply, and a theme's felt_center is what get_theme
    // later returns for it. The trailing true on open_pond makes it borderless; moon_pond names
    // the same behaviour without it, so the two differ in their border handling and not in their
    // diorama.
    SamplePackBuilder::Files f;
    f.insert(SamplePackBuilder::theme_files("moon_pond", QStringLiteral("月池静水"), QColor("#1b5c68"),
                                            TableDiorama::STILL_WATER_PATH));
    f.insert(SamplePackBuilder::theme_files("open_pond", QStringLiteral("无框静水"), QColor("#1b5c68"),
                                            TableDiorama::STILL_WATER_PATH, true));
    f.insert(SamplePackBuilder::theme_files("recorder", QStringLiteral("记录"), QColor("#333333"), RECORDER_PATH));
    f.insert("dlc/plain_open/theme_register.json",
             json({{"id", "plain_open"}, {"borderless", true}, {"palette", QJsonObject{{"felt_center", "#402060"}}}}));
    // Flagged as a dynamic diorama like the ponds, but its path points at a file inside the pack
    // and nothing registers a behaviour under that path. The theme therefore has to end up with
    // its felt visible and no active diorama.
    f.insert("dlc/own_script/theme_register.json", json({{"id", "own_script"},
                                                         {"is_dynamic_diorama", true},
                                                         {"diorama_script", "dlc/own_script/diorama.qml"},
                                                         {"palette", QJsonObject{{"felt_center", "#604020"}}}}));
    // The script asks the application to quit as soon as it is instantiated, so it is there to be
    // noticed if it is ever loaded.
    f.insert("dlc/own_script/diorama.qml", "import QtQuick3D\nNode { Component.onCompleted: Qt.quit() }\n");
    return f;
}

// Searches the whole subtree and returns the first match or null. The name has to match exactly,
// so a derived class is not found. Looking up by name lets the tests reach Qt Quick 3D's particle
// objects through their properties without including their headers.
QObject* child_of_class(QObject* parent, const char* class_name) {
    for (QObject* c : parent->findChildren<QObject*>())
        if (qstrcmp(c->metaObject()->className(), class_name) == 0) return c;
    return nullptr;
}

// An absolute distance, for vectors rebuilt by float arithmetic that need not match bit for bit.
bool fuzzy(const QVector3D& a, const QVector3D& b) { return (a - b).length() < 1e-4f; }

}  // namespace

// The tests share one mounted pack and one recorder registration, made in initTestCase and dropped
// in cleanupTestCase. The temporary directory is a member so that the pack file stays on disk for
// as long as it is mounted.
class TestTableThemes : public QObject {
    Q_OBJECT
    QTemporaryDir _packs;

private slots:
    // The order matters: the pack is built, then mounted, and only then can the scan find its
    // themes. The is_dlc_theme check stops the run here if the scan missed them, before the later
    // tests fail in less obvious ways.
    void initTestCase() {
        const QString file = _packs.filePath("themes.rcc");
        QString why;
        QVERIFY2(SamplePackBuilder::build(pack_files(), file, &why), qPrintable(why));
        QVERIFY(PackMounter::mount("themes.rcc", file));
        TableThemeConfig::scan_dlc_themes();
        QVERIFY(TableThemeConfig::is_dlc_theme("moon_pond"));
        TableDiorama::register_behaviour(RECORDER_PATH, [](QObject* parent, GameClock* clock) -> TableDiorama* {
            return new RecordingDiorama(parent, clock);
        });
    }
    // a settings store clears the theme registry when it goes: each test
    // scans the mounted pack again
    void init() { TableThemeConfig::scan_dlc_themes(); }
    // An empty factory takes the recorder's place under its key, then the theme caches, the mounts
    // and the resource layer are cleared, so no global state points at the temporary pack once its
    // directory is deleted.
    void cleanupTestCase() {
        TableDiorama::register_behaviour(RECORDER_PATH, {});
        TableThemeConfig::clear_caches();
        PackMounter::reset_for_tests();
        ResourceLocator::clear_pack_layer();
    }

    void themes_dress_the_table_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QColor>("felt");
        QTest::addColumn<QColor>("wood");
        QTest::addColumn<float>("roughness");
        QTest::addColumn<QColor>("glow");
        QTest::addColumn<QVector3D>("gravity");
        QTest::addColumn<bool>("screen");
        // Petals sink (y -0.09), mist rises (0.08) and dust rises at half that rate (0.04). In the
        // rows below, the dust themes are also the ones drawn with screen blending.
        const QVector3D sakura(0.02f, -0.09f, 0.02f), mist(0.02f, 0.08f, -0.02f), dust(0.01f, 0.04f, 0.01f);
        QTest::newRow("classic_indigo") << "classic_indigo" << QColor("#123a6b") << QColor("#b88878") << 0.36f
                                        << QColor("#f5b832") << sakura << false;
        QTest::newRow("jasmine_celadon") << "jasmine_celadon" << QColor("#1c5b54") << QColor("#8e8d7e") << 0.36f
                                         << QColor("#5eead4") << mist << false;
        QTest::newRow("lacquer_vermilion") << "lacquer_vermilion" << QColor("#6b1e23") << QColor("#b24234") << 0.36f
                                           << QColor("#fbbf24") << dust << true;
        QTest::newRow("obsidian_dragon") << "obsidian_dragon" << QColor("#182132") << QColor("#545b68") << 0.36f
                                         << QColor("#fde047") << dust << true;
        QTest::newRow("rosewood_tea") << "rosewood_tea" << QColor("#2a4434") << QColor("#a86a50") << 0.38f
                                      << QColor("#f59e0b") << mist << false;
        // Repeats the values of rosewood_tea, which is the theme this old id has to resolve to.
        QTest::newRow("old id jasmine_moon") << "jasmine_moon" << QColor("#2a4434") << QColor("#a86a50") << 0.38f
                                             << QColor("#f59e0b") << mist << false;
    }
    // Applies one theme to a fresh stage and reads the result back from the live materials and
    // particle objects. The clearcoat values are written out here and not in the data because they
    // are the same for each row.
    void themes_dress_the_table() {
        QFETCH(QString, id);
        QFETCH(QColor, felt);
        QFETCH(QColor, wood);
        QFETCH(float, roughness);
        QFETCH(QColor, glow);
        QFETCH(QVector3D, gravity);
        QFETCH(bool, screen);
        TableStage s;
        Table3DScene* t = s.table.get();
        QVERIFY(t->has_wood_albedo());
        t->apply_table_theme(id);
        QCOMPARE(t->felt_mat().get("center_color").value<QColor>(), felt);
        QCOMPARE(t->frame_wood_mat().get("baseColor").value<QColor>(), wood);
        QCOMPARE(t->frame_wood_mat().get("roughness").toFloat(), roughness);
        QCOMPARE(t->frame_wood_mat().get("clearcoatAmount").toFloat(), 0.45f);
        QCOMPARE(t->frame_wood_mat().get("clearcoatRoughnessAmount").toFloat(), 0.24f);
        QCOMPARE(t->compass_wedge_mat().get("emission_color").value<QColor>(), glow);
        const TableThemeRecord rec = TableThemeConfig::get_theme(id);
        QObject* mist = child_of_class(t->compass_gold_mist().object(), "QQuick3DParticleSpriteParticle");
        QVERIFY(mist);
        // The mist is drawn with its green scaled by 0.86, so a theme green of 0.50 should read as
        // 0.43. The tolerance absorbs the rounding of colour channels.
        QVERIFY(std::abs(mist->property("color").value<QColor>().greenF() - rec.compass_mist.greenF() * 0.86) < 0.01);
        QVERIFY(t->felt_mesh().get("visible").toBool());
        QVERIFY(!t->get_active_diorama());
        for (int i = 0; i < t->petal_layer_count(); ++i) {
            QObject* sys = t->petal_system(i).object();
            QObject* g = child_of_class(sys, "QQuick3DParticleGravity");
            QObject* sprite = child_of_class(sys, "QQuick3DParticleSpriteParticle");
            QVERIFY(g && sprite);
            // The particle system stores gravity as a direction and a magnitude. Multiplying them
            // back gives the same vector whether or not the direction was normalised: sakura has a
            // length of about 0.094.
            const QVector3D got = g->property("direction").value<QVector3D>() * g->property("magnitude").toFloat();
            QVERIFY2(fuzzy(got, gravity), qPrintable(QStringLiteral("layer %1").arg(i)));
            // In the sprite particle's blend modes 1 is Screen and 0 is SourceOver.
            QCOMPARE(sprite->property("blendMode").toInt(), screen ? 1 : 0);
            QCOMPARE(sprite->property("color").value<QColor>(), rec.particle_color);
            QVERIFY(sprite->property("sprite").value<QObject*>());
            QVERIFY(t->petal_system(i).get("visible").toBool());
        }
    }

    // The felt gives way only to a working diorama, while the frame and petals depend on the
    // border alone: plain_open loses both and still keeps its felt.
    void dioramas_and_borders_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("felt");
        QTest::addColumn<bool>("frame");
        QTest::addColumn<bool>("petals");
        QTest::addColumn<bool>("diorama");
        QTest::newRow("still water") << "moon_pond" << false << true << true << true;
        QTest::newRow("still water, borderless") << "open_pond" << false << false << false << true;
        QTest::newRow("felt, borderless") << "plain_open" << true << true << false << false;
        QTest::newRow("the pack's own script") << "own_script" << true << true << true << false;
    }
    void dioramas_and_borders() {
        QFETCH(QString, id);
        QFETCH(bool, felt);
        QFETCH(bool, frame);
        QFETCH(bool, petals);
        QFETCH(bool, diorama);
        TableStage s;
        Table3DScene* t = s.table.get();
        t->apply_table_theme(id);
        QCOMPARE(t->felt_mesh().get("visible").toBool(), felt);
        QCOMPARE(t->table_frame_root().get("visible").toBool(), frame);
        QCOMPARE(bool(t->get_active_diorama()), diorama);
        QCOMPARE(t->active_diorama_id(), diorama ? id : QString());
        if (diorama) QVERIFY(qobject_cast<StillWaterDiorama*>(t->get_active_diorama()));
        // the pack's colours dress the felt either way
        QCOMPARE(t->felt_mat().get("center_color").value<QColor>(), TableThemeConfig::get_theme(id).felt_center);
        // a ceremony's pause and resume give back what the theme shows
        for (const bool paused : {true, false}) {
            // Resuming must not simply show the petals: moon_pond goes from hidden to shown, but
            // open_pond and plain_open stay hidden both times because they are borderless.
            t->set_petals_ceremony_paused(paused);
            for (int i = 0; i < t->petal_layer_count(); ++i)
                QCOMPARE(t->petal_system(i).get("visible").toBool(), petals && !paused);
        }
    }

    // The steps build on one another: the log is cleared once and then grows, so each comparison
    // covers everything since the start, including calls that should not have happened.
    void a_live_diorama_is_kept_and_called() {
        TableStage s;
        Table3DScene* t = s.table.get();
        g_calls.log.clear();
        // made while the hand is ready: told so at once
        t->set_youjin_tension_aura(true, true);
        // Set through the settings and not through apply_table_theme, so this also checks that the
        // table follows a cosmetics change by itself.
        s.config->set_cosmetic(QStringLiteral("tablecloth_id"), QStringLiteral("recorder"));
        // A QPointer turns null when its object is destroyed, which lets the check after the last
        // theme change see that the diorama is gone without touching freed memory.
        QPointer<TableDiorama> d = t->get_active_diorama();
        QVERIFY(d);
        QCOMPARE(g_calls.log, QStringList{"youjin 1 1"});
        // an unrelated cosmetics change keeps the very node
        s.config->set_cosmetic(QStringLiteral("tile_back_id"), QStringLiteral("vermilion_gold"));
        QCOMPARE(t->get_active_diorama(), d.data());
        t->set_youjin_tension_aura(false);
        // a discard struck by the hand, a gold landing in the cradle
        s.config->hand_animation_enabled = true;
        t->sync_view(TableViews::round_view(3));
        t->animate_discard_flight(1, "4s");
        // Long enough for the hand to reach the felt; test_table_hands.cpp finds the slam between
        // 0.2 and 0.25.
        s.advance(0.3);
        t->play_kaijin_3d_flight("5p");
        s.advance(1.0);
        // The exact list also shows that changing the tile back and syncing the view called no
        // hook.
        QCOMPARE(g_calls.log, (QStringList{"youjin 1 1", "youjin 0 0", "ripple 0", "pulse"}));
        // a tile flying by itself does not strike the water
        s.config->hand_animation_enabled = false;
        t->animate_discard_flight(1, "4s");
        s.advance(0.4);
        // Still the four entries compared above, so the flight added no ripple.
        QCOMPARE(g_calls.log.size(), 4);
        // another theme frees it and shows the felt in its colours
        s.config->set_cosmetic(QStringLiteral("tablecloth_id"), QStringLiteral("jasmine_celadon"));
        QVERIFY(!d);
        QVERIFY(t->felt_mesh().get("visible").toBool());
        QCOMPARE(t->felt_mat().get("center_color").value<QColor>(), QColor("#1c5b54"));
    }

    void the_tile_back_dresses_every_back() {
        TableStage s;
        Table3DScene* t = s.table.get();
        s.config->set_cosmetic(QStringLiteral("tile_back_id"), QStringLiteral("vermilion_gold"));
        // The back's base colour is #871d1d with each channel darkened to 0.94: red 135 / 255 *
        // 0.94 is about 0.498, green and blue about 0.107.
        const QColor want = QColor::fromRgbF(0x87 / 255.0f * 0.94f, 0x1d / 255.0f * 0.94f, 0x1d / 255.0f * 0.94f);
        const auto near = [&](const QColor& c) {
            return std::abs(c.redF() - want.redF()) < 0.01 && std::abs(c.greenF() - want.greenF()) < 0.01 &&
                   std::abs(c.blueF() - want.blueF()) < 0.01;
        };
        QVERIFY(near(t->back_mat().get("baseColor").value<QColor>()));
        // the compass gold tile's back is the shared material
        QQmlListReference list(t->compass_gold_tile().object(), "materials");
        // The tile has two material slots and the back is the second. It is compared by identity,
        // since a tile sharing the material follows later changes of back without being touched.
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.at(1), t->back_mat().object());
        Hand3DRack* rack = t->hand_rack();
        QVERIFY(rack && rack->back_material());
        // The rack's back is compared by colour, not by identity, so it may be a material of its
        // own.
        QVERIFY(near(SceneObject(rack->back_material()).get("baseColor").value<QColor>()));
    }

    // ---- pictures

    void every_theme_on_the_table() {
        // One stage is kept for all the pictures, so each theme is applied over the one before it,
        // and the pond checks at the end rely on the state the loop leaves behind.
        TableStage s;
        QVERIFY(s.show());
        Table3DScene* t = s.table.get();
        t->sync_view(TableViews::round_view(3));
        t->set_petals_ceremony_paused(true);  // no drifting petals in the checks
        const QVector3D open_felt(2.3f, 0, 2.3f);  // between two seats' rivers
        std::vector<QColor> felts;
        QStringList ids = TableThemeConfig::THEME_ORDER;
        // Appended last on purpose: after the loop felts.back() is the water's colour and the pond
        // is still the active diorama.
        ids << QStringLiteral("moon_pond");
        for (const QString& id : ids) {
            t->apply_table_theme(id);
            const QImage img = s.picture();
            SceneTestSupport::save_screenshot(img, QStringLiteral("theme_%1").arg(id));
            // Compared with the earlier themes before it joins the list, so it never meets itself.
            // The channel differences are summed: 4 + 4 + 3 = 11 would count as too alike.
            const QColor c = mean(img, s.pixel_of(open_felt), 4);
            // the cloth (or the water) shows its own colour: no two alike
            for (const QColor& other : felts)
                QVERIFY2(std::abs(c.red() - other.red()) + std::abs(c.green() - other.green()) +
                                 std::abs(c.blue() - other.blue()) > 12,
                         qPrintable(id + " " + c.name() + " " + other.name()));
            felts.push_back(c);
        }
        // the pond is teal water, not the felt
        const QColor water = felts.back();
        QVERIFY2(water.green() > water.red() + 10 && water.blue() > water.red() + 10, qPrintable(water.name()));

        // a tile striking the water rings it; the gold's landing lights the array
        auto* pond = qobject_cast<StillWaterDiorama*>(t->get_active_diorama());
        QVERIFY(pond);
        // The reference for both effects, taken before either starts, so a difference at the same
        // pixel comes from the effect.
        const QImage calm = s.picture();
        const QVector3D at(2.0f, 0, 2.0f);
        pond->trigger_water_ripple(at, false);
        s.advance(0.3);
        QImage img = s.picture();
        SceneTestSupport::save_screenshot(img, QStringLiteral("theme_moon_pond_ripple"));
        // the first ring has run out to about 0.69 round its centre
        const QPoint on_ring = s.pixel_of(at + QVector3D(0.69f, 0, 0));
        QVERIFY2(luminance(mean(img, on_ring, 2)) > luminance(mean(calm, on_ring, 2)) + 25,
                 qPrintable(mean(img, on_ring, 2).name()));
        // 1.3 after the strike the ripple must have removed itself. The pulse then starts on still
        // water and its picture holds no leftover ring.
        s.advance(1.0);
        QCOMPARE(pond->live_effect_count(), 0);
        pond->trigger_kaijin_array_pulse();
        s.advance(0.25);
        img = s.picture();
        SceneTestSupport::save_screenshot(img, QStringLiteral("theme_moon_pond_pulse"));
        // The marks are spaced evenly round a circle, and this is the angle of the one at index 1.
        // The check samples that single mark, placed by the diorama's own constants so that it
        // follows changes to their number or radius.
        const double a = 2 * M_PI * 1 / StillWaterDiorama::PULSE_MARKS;
        const QPoint mark = s.pixel_of(QVector3D(float(std::cos(a)), 0.02f, float(std::sin(a))) * StillWaterDiorama::PULSE_RADIUS);
        // Red is the channel to watch because the teal water has little of it, as checked above.
        QVERIFY2(mean(img, mark, 2).red() > mean(calm, mark, 2).red() + 60, qPrintable(mean(img, mark, 2).name()));
        s.advance(1.0);
        QCOMPARE(pond->live_effect_count(), 0);
    }
};

QTEST_MAIN(TestTableThemes)
#include "test_table_themes.moc"
