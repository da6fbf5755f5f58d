// The table stage in a client window on a manual clock: the lights as
// built, the camera's rest pose and vertical framing, shake and fly-in,
// moods written into the Qt objects, the body's materials with and without
// their textures, what the frame loop allocates, and the background.
#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <new>

#include "resource_locator.h"
#include "scene_diagnostics.h"
#include "scene_test_support.h"
#include "table_scene_fixture.h"

// Counts every allocation of this program, to check the frame loop makes none.
static std::atomic<long> g_allocations{0};
// Replaces the global operator new for the whole program, so an allocation made through new in Qt
// or in the scene code linked here is counted as well. The standard new[] and nothrow forms
// forward to this one. A request for 0 bytes asks malloc for 1, because operator new must not
// return null.
void* operator new(std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Memory from the replaced operator new comes from malloc, so both forms of delete must give it
// back with free. Replace or drop these together with operator new, never alone.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {
// Reads the node's world-space viewing direction, which in Qt Quick 3D is its local -z axis.
// Lights shine and cameras look along it, so one helper serves both.
QVector3D forward_of(const SceneNode& n) { return n.get(QStringLiteral("forward")).value<QVector3D>(); }
// Compares by distance, not per component. The bound is inclusive, so an eps of 0 asks for an
// exact match.
bool near3(const QVector3D& a, const QVector3D& b, float eps) { return (a - b).length() <= eps; }
QString str(const QVector3D& v) { return QStringLiteral("(%1, %2, %3)").arg(v.x()).arg(v.y()).arg(v.z()); }
}  // namespace

// Each test builds its own TableStage, so clock, settings and scene start fresh. What outlives a
// test is program-wide: the diagnostics mode, the allocation counter and the packaged resource
// root, which a test has to restore itself.
class TestTable3DScene : public QObject {
    Q_OBJECT
public:
    // QTEST_MAIN calls this before it creates the application object. The graphics backend has to
    // be chosen that early, before a window exists.
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private slots:
    // QtTest runs this first, and a failure or skip here keeps the other tests from running. With
    // no display the CI run fails, so the missing coverage is noticed there, while a developer's
    // machine only skips.
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        if (!SceneTestSupport::can_render_3d()) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
    }

    // The expected directions are unit vectors rounded to three decimals, which is why a component
    // may be off by 0.002. They are read from the finished nodes, so a wrong rotation order or
    // sign in the setup shows up here.
    void lights_shine_along_their_directions() {
        TableStage s;
        QVERIFY(s.show());
        struct Case { SceneNode light; QVector3D dir; };
        const Case cases[] = {{s.table->key_spot(), {0.034f, -0.990f, -0.135f}},
                              {s.table->key_dir(), {0.335f, -0.743f, -0.579f}},
                              {s.table->fill_dir(), {0.439f, -0.559f, 0.703f}},
                              {s.table->rim_dir(), {-0.282f, -0.407f, 0.869f}}};
        for (const Case& c : cases) {
            const QVector3D f = forward_of(c.light);
            QVERIFY2(std::abs(f.x() - c.dir.x()) <= 0.002f && std::abs(f.y() - c.dir.y()) <= 0.002f &&
                         std::abs(f.z() - c.dir.z()) <= 0.002f,
                     qPrintable(c.light.object()->objectName() + str(f)));
        }
        // Qt's cone runs edge to edge: twice the 48 degrees
        QCOMPARE(s.table->key_spot().get("coneAngle").toFloat(), 96.0f);
        QVERIFY(near3(s.table->key_spot().position(), {-1.35f, 9.6f, 1.55f}, 1e-5f));
    }

    // Both windows are 720 pixels high and differ only in width. With a fixed vertical field of
    // view a world point must then land on the same row in both; a camera that fixed the
    // horizontal angle would fail.
    void camera_rest_pose_keeps_the_vertical_view() {
        // the same world points land on the same rows at 16:9 and 4:3; only
        // the horizontal view widens
        TableStage wide({1280, 720});
        TableStage narrow({960, 720});
        QVERIFY(wide.show() && narrow.show());
        for (TableStage* s : {&wide, &narrow}) {
            const QVector3D pos = s->camera_pos();
            QVERIFY(near3(pos, TableCameraMotion::BASE_POS, 1e-5f));
            const QVector3D f = forward_of(s->table->camera());
            const QVector3D want = (TableCameraMotion::BASE_TARGET - pos).normalized();
            QVERIFY2(near3(f, want, 1e-4f), qPrintable(str(f)));
            // Compares the objects behind the two wrappers: the window must draw through the
            // table's own camera, or the pose checked above would say nothing about the picture.
            QCOMPARE(s->window->camera().object(), s->table->camera().object());
        }
        // Takes the middle of the far rail, the world origin and a point off to the side. One
        // pixel of difference is allowed for rounding.
        for (const QVector3D& p : {QVector3D(0, 0.48f, -5.8f), QVector3D(0, 0, 0), QVector3D(3, 0, 2)}) {
            const QPoint a = wide.pixel_of(p), b = narrow.pixel_of(p);
            QVERIFY2(std::abs(a.y() - b.y()) <= 1, qPrintable(QStringLiteral("%1 vs %2").arg(a.y()).arg(b.y())));
        }
        // the near rail lies below the picture, the far rail inside it
        QVERIFY(wide.pixel_of({0, 0.48f, 5.8f}).y() > 720);
        const QPoint far = wide.pixel_of({0, 0.48f, -5.8f});
        QVERIFY(far.y() > 0 && far.y() < 200);
    }

    // Motion is expected only in the row where shake is on and reduced motion is off. Either
    // setting alone is enough to hold the camera still.
    void shake_and_its_settings_data() {
        QTest::addColumn<bool>("shake_on");
        QTest::addColumn<bool>("reduce");
        QTest::addColumn<bool>("moves");
        QTest::newRow("on") << true << false << true;
        QTest::newRow("shake off") << false << false << false;
        QTest::newRow("reduce motion") << true << true << false;
    }
    // The settings are written before the shake is triggered, then the camera's distance from rest
    // is sampled frame by frame. In the two still rows the same bounds must hold with a distance
    // of nearly zero.
    void shake_and_its_settings() {
        QFETCH(bool, shake_on);
        QFETCH(bool, reduce);
        QFETCH(bool, moves);
        TableStage s;
        s.config->camera_shake_enabled = shake_on;
        s.config->reduce_motion = reduce;
        s.table->trigger_camera_shake(0.65);
        double max_off = 0;
        // Twenty frames cover 0.33 s. Trauma falls by 2.8 a second, so 0.65 is used up after about
        // 0.23 s and the loop sees the whole shake. The largest distance is kept, because a single
        // frame may happen to pass close to the rest position.
        for (int i = 0; i < 20; ++i) {
            s.advance(1.0 / 60.0);
            max_off = std::max(max_off, double((s.camera_pos() - TableCameraMotion::BASE_POS).length()));
        }
        QCOMPARE(max_off > 0.01, moves);
        // The two numbers limit the offset along two axes at trauma 0.65, and their diagonal,
        // about 0.118, is the farthest the camera may get. The small extra absorbs float rounding.
        QVERIFY(max_off <= std::hypot(0.1014, 0.0608) + 1e-5);
        // gone, then home
        s.advance(0.6);
        QCOMPARE(s.table->shake_trauma(), 0.0);
        QVERIFY((s.camera_pos() - TableCameraMotion::BASE_POS).length() <= 0.01f);
    }

    // Time scale 0 for 0.2 s must leave both values untouched. Scale 0.25 then turns 0.2 s into
    // 0.05 s of scene time, so the pulse clock reads 0.05 and the trauma falls by 2.8 * 0.05 =
    // 0.14, to 0.51.
    void hit_stop_slows_the_frame_loop() {
        // the loop runs on scaled time: a frozen clock holds the shake and
        // the pulse clock, a slowed one slows them
        TableStage s;
        s.table->trigger_camera_shake(0.65);
        s.clock.set_time_scale(0.0);
        s.advance(0.2);
        QCOMPARE(s.table->shake_trauma(), 0.65);
        QCOMPARE(s.table->pulse_time(), 0.0);
        s.clock.set_time_scale(0.25);
        s.advance(0.2);
        QVERIFY(std::abs(s.table->pulse_time() - 0.05) < 1e-6);
        QVERIFY(std::abs(s.table->shake_trauma() - (0.65 - 2.8 * 0.05)) < 1e-6);
    }

    void entry_flyin() {
        TableStage s;
        using M = TableCameraMotion;
        s.table->play_table_entry_flyin();
        QVERIFY(s.table->entry_flyin_active());
        // Checked before the clock moves: the call itself must put the camera at the start pose,
        // otherwise one frame would still show the rest pose.
        QVERIFY(near3(s.camera_pos(), {0, 12.85f, 11.95f}, 1e-5f));
        const QVector3D start_dir = ((M::BASE_TARGET + M::FLYIN_TARGET_OFFSET) - s.camera_pos()).normalized();
        QVERIFY(near3(forward_of(s.table->camera()), start_dir, 1e-4f));
        // a shake during the glide is held, not applied
        s.table->trigger_camera_shake(0.4);
        s.advance(0.1);
        const QVector3D mid = s.camera_pos();
        // The height must lie strictly between start and rest, and x must still be 0. A shake
        // applied on top of the glide could push the camera sideways.
        QVERIFY(mid.y() < 12.85f && mid.y() > M::BASE_POS.y());
        QCOMPARE(mid.x(), 0.0f);
        QCOMPARE(s.table->shake_trauma(), 0.4);
        // called again: starts over from the start pose
        s.table->play_table_entry_flyin();
        QVERIFY(near3(s.camera_pos(), {0, 12.85f, 11.95f}, 1e-5f));
        // One frame more than the glide's length, so that its end is passed whatever rounding the
        // summed steps leave.
        s.advance(M::FLYIN_SEC + 1.0 / 60.0);
        QVERIFY(!s.table->entry_flyin_active());
        // the held trauma now plays out from the exact rest pose
        QVERIFY(s.table->shake_trauma() < 0.4);
        s.advance(0.6);
        QVERIFY(near3(s.camera_pos(), M::BASE_POS, 0.01f));
        QVERIFY(near3(forward_of(s.table->camera()), (M::BASE_TARGET - M::BASE_POS).normalized(), 1e-4f));
        QCOMPARE(s.table->camera().get("fieldOfView").toFloat(), 34.0f);
    }

    // The tolerance of 0 requires that the camera is not written to any other position, even by a
    // rounding error. The second half changes the settings on the living scene, so the fly-in has
    // to read them when it is called.
    void entry_flyin_under_reduced_motion_does_nothing() {
        TableStage s;
        s.config->reduce_motion = true;
        s.table->play_table_entry_flyin();
        QVERIFY(!s.table->entry_flyin_active());
        QVERIFY(near3(s.camera_pos(), TableCameraMotion::BASE_POS, 0));
        // only the shake setting off: the glide still runs
        s.config->reduce_motion = false;
        s.config->camera_shake_enabled = false;
        s.table->play_table_entry_flyin();
        QVERIFY(s.table->entry_flyin_active());
    }

    // Reads the values back from the Qt properties and not from the mood, so a value that is
    // blended but never written to its object fails. The three parts build on each other: each
    // blend starts from the mood the part before left behind.
    void moods_reach_the_qt_objects() {
        TableStage s;
        Table3DScene* t = s.table.get();
        const auto spot = [t](const char* p) { return t->key_spot().get(QString::fromLatin1(p)); };
        const auto tint = [t] { return t->felt_mat().get(QStringLiteral("ceremony_tint")).value<QVector4D>(); };
        // duration 0: every value in the same frame
        t->set_ceremony_light(QStringLiteral("dim_focus"), 0.0, 1);
        QCOMPARE(spot("brightness").toFloat(), 7.4f);
        QCOMPARE(spot("coneAngle").toFloat(), 52.0f);
        QVERIFY(near3(spot("position").value<QVector3D>(), {2.2f, 8.8f, 0}, 1e-5f));
        QCOMPARE(t->key_dir().get("brightness").toFloat(), 0.46f);
        QCOMPARE(t->post_effect().get("exposure").toFloat(), 0.98f);
        QCOMPARE(tint(), QVector4D(0.68f, 0.72f, 0.8f, 1));
        // The ambient colour is carried by the rim light's object. Setting it must leave that
        // light's own brightness at 0.18, which is checked below.
        const QColor amb = t->rim_dir().get("ambientColor").value<QColor>();
        QVERIFY(amb == LightingMood::preset(QStringLiteral("dim_focus")).qt_ambient_color());
        QCOMPARE(t->rim_dir().get("brightness").toFloat(), 0.18f);  // the rim light's own energy stays

        // 0.015 s blends over 0.02 s
        t->set_ceremony_light(QStringLiteral("normal"), 0.015);
        // Halfway through the 0.02 s blend the brightness must lie strictly between the old 7.4
        // and the new 2.65. A further 0.011 s brings the total to 0.021 s, just past the end.
        s.clock.advance(0.01, 0.01);
        const double part = spot("brightness").toDouble();
        QVERIFY2(part < 7.4 && part > 2.65, qPrintable(QString::number(part)));
        s.clock.advance(0.011, 0.011);
        QCOMPARE(spot("brightness").toFloat(), 2.65f);
        QCOMPARE(tint(), QVector4D(1, 1, 1, 1));

        // a mood called mid-blend starts where the blend stands and ends on its own
        t->set_ceremony_light(QStringLiteral("gold_bloom"), 0.4);
        s.advance(0.1);
        // Takes a copy, so the values stay those of 0.1 s into the blend while the scene moves on.
        const LightingMood halfway = t->current_mood();
        QVERIFY(halfway.spot_energy > 2.65 && halfway.spot_energy < 8.4);
        t->set_ceremony_light(QStringLiteral("ink_night"), 0.3);
        // A single short frame: the light may have moved a little towards the new mood, but a jump
        // back to the old mood's start or on to its end would exceed 0.5.
        s.clock.advance(1.0 / 120.0, 1.0 / 120.0);
        const double first = t->current_mood().spot_energy;
        QVERIFY2(std::abs(first - halfway.spot_energy) < 0.5, qPrintable(QString::number(first)));
        // Passes the end of both blends: ink_night's 0.3 s, and the moment gold_bloom would have
        // finished, about 0.46 s after its start against its 0.4 s. An old blend left running
        // would have overwritten the values checked next.
        s.advance(0.35);
        QCOMPARE(spot("brightness").toFloat(), 3.2f);
        QCOMPARE(spot("coneAngle").toFloat(), 56.0f);
        QCOMPARE(tint(), QVector4D(0.45f, 0.52f, 0.68f, 1));
        QCOMPARE(t->fill_dir().get("brightness").toFloat(), 0.36f);
    }

    void body_materials_with_and_without_textures_data() {
        QTest::addColumn<bool>("textures");
        QTest::addColumn<QColor>("wood");
        QTest::addColumn<QColor>("apron");
        QTest::newRow("with textures") << true << QColor("#b88878") << QColor("#241918");
        QTest::newRow("without") << false << QColor("#3c2019") << QColor("#120d0e");
    }
    void body_materials_with_and_without_textures() {
        QFETCH(bool, textures);
        QFETCH(QColor, wood);
        QFETCH(QColor, apron);
        QTemporaryDir empty;
        // The empty folder must be in place before the stage is built, since building looks the
        // textures up. The root is program-wide and is reset before the first check, because a
        // failing check returns at once and would leave it set for later tests.
        if (!textures) ResourceLocator::set_packaged_root(empty.path());
        TableStage s;
        ResourceLocator::set_packaged_root({});
        Table3DScene* t = s.table.get();
        QCOMPARE(t->has_wood_albedo(), textures);
        QCOMPARE(t->frame_wood_mat().get("baseColor").value<QColor>(), wood);
        QCOMPARE(t->apron_mat().get("baseColor").value<QColor>(), apron);
        // "classic_indigo" clamps the wood as the theme asks
        QCOMPARE(t->frame_wood_mat().get("roughness").toFloat(), 0.36f);
        QCOMPARE(t->frame_wood_mat().get("clearcoatAmount").toFloat(), 0.45f);
        QCOMPARE(t->frame_wood_mat().get("clearcoatRoughnessAmount").toFloat(), 0.24f);
        QCOMPARE(t->felt_mat().get("has_ornament").toBool(), textures);
        QCOMPARE(t->felt_mat().get("has_weave_normal").toBool(), textures);
        QCOMPARE(t->felt_mat().get("center_color").value<QColor>(), QColor("#123a6b"));
        // the felt shader is ours and embedded: it is there either way
        QVERIFY(t->felt_mat());
        QVERIFY(!t->discard_ghost().get("visible").toBool());
        // a theme change arrives through the cosmetics signal
        s.config->set_cosmetic(QStringLiteral("tablecloth_id"), QStringLiteral("jasmine_celadon"));
        QCOMPARE(t->felt_mat().get("center_color").value<QColor>(), QColor("#1c5b54"));
        QCOMPARE(t->frame_wood_mat().get("baseColor").value<QColor>(), QColor(textures ? "#8e8d7e" : "#2a3532"));
        QCOMPARE(t->corner_brass_mat().get("baseColor").value<QColor>(), QColor("#dfd2a4"));
    }

    void frame_loop_allocates_nothing() {
        TableStage s;
        QVERIFY(s.show());
        // Trauma is chosen to outlast the measurement: 0.9 loses 0.14 in the 0.05 s of warm-up and
        // 0.7 in the 30 ticks of 1/120 s, which leaves about 0.06. With a shorter or slower tick
        // count it would have to be worked out again.
        s.table->trigger_camera_shake(0.9);
        s.advance(0.05);  // first writes done
        const long before = g_allocations.load();
        for (int i = 0; i < 30; ++i) s.clock.tick(1.0 / 120.0);
        // The difference is taken before the checks, whose own strings may allocate.
        const long made = g_allocations.load() - before;
        QVERIFY(s.table->shake_trauma() > 0);  // the shake ran all along
        QVERIFY2(made == 0, qPrintable(QStringLiteral("%1 allocations").arg(made)));
    }

    void background_above_the_horizon() {
        TableStage s;
        QVERIFY(s.show());
        // look up, over the table's far end
        s.table->camera().set_euler({20, 0, 0});
        const QImage img = s.picture();
        const QColor c = TablePixels::mean(img, {img.width() / 2, img.height() / 4}, 10);
        const QColor want = Table3DScene::BACKGROUND;
        QVERIFY2(std::abs(c.red() - want.red()) <= 1 && std::abs(c.green() - want.green()) <= 1 &&
                     std::abs(c.blue() - want.blue()) <= 1,
                 qPrintable(c.name()));
    }
};

// The class is declared in a .cpp file, so moc's code for it has to be included after the class;
// without the next line the program does not link.
QTEST_MAIN(TestTable3DScene)
#include "test_table_3d_scene.moc"
