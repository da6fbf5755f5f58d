/*
 * Puts 3D and 2D content in a real SceneWindow, lets it present frames, then grabs the image and
 * compares pixels where the camera projects known world points. Each test makes its own GameClock
 * ahead of the window that takes its address, so the clock is destroyed last. Objects hang below
 * the window's scene root or one of its named layers. The order is fixed: show, wait for exposure,
 * wait for frames, then grab or pick, because a change to the scene is not visible until a later
 * frame has taken it up.
 */
#include <QtTest>

#include <QQuickItem>

#include "clocked_particles.h"
#include "game_clock.h"
#include "scene_diagnostics.h"
#include "scene_geometry.h"
#include "scene_handles.h"
#include "scene_image_texture.h"
#include "scene_instancing.h"
#include "scene_test_support.h"
#include "scene_window.h"

// Renders a small scene in the client window (Xvfb + Mesa) and checks pixels:
// a lit model, instanced models coloured per instance, a 2D layer above the
// 3D view, and the game clock ticking from the window's frames.
class TestSceneRender : public QObject {
    Q_OBJECT
public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private:
    // Compares channel by channel, limits included, and ignores alpha. With a wanted red of 220
    // and a tolerance of 12, values from 208 to 232 pass.
    static bool near_colour(QRgb px, QColor want, int tol) {
        return qAbs(qRed(px) - want.red()) <= tol && qAbs(qGreen(px) - want.green()) <= tol &&
               qAbs(qBlue(px) - want.blue()) <= tol;
    }

private slots:
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        if (!SceneTestSupport::can_render_3d()) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
    }

    void renders_models_instances_and_layers() {
        GameClock clock;
        SceneWindow w(&clock);
        w.resize(480, 320);
        // The camera sits 3 up and 6 back, and atan(3 / 6) is about 26.57 degrees, so this pitch
        // aims it straight at the origin.
        w.camera().set_position({0, 3, 6}).set_euler({-26.57f, 0, 0});
        Scene::directional_light(w.scene_root(), {{"eulerRotation", QVector3D(-50, -20, 0)},
                                                  {"brightness", 1.0}});
        w.environment().set("clearColor", QColor(0, 0, 0));
        // The null is wrapped as a QObject pointer so that the variant carries an object type; a
        // bare QVariant would be an invalid value instead of a null object.
        w.environment().set("lightProbe", QVariant::fromValue<QObject*>(nullptr));
        // An unlit material shows its base colour whatever the light does, which is what makes a
        // comparison with a fixed colour possible.
        SceneObject ambient = Scene::principled_material(w.scene_root(), {{"baseColor", QColor(220, 30, 30)},
                                                                           {"lighting", 0 /* NoLighting */}});
        // The built-in cube is 100 units wide, so a scale of 0.01 makes it 1 unit and 0.006 makes
        // it 0.6.
        auto red = Scene::model(w.scene_root(), "#Cube", {{"scale", QVector3D(0.01f, 0.01f, 0.01f)}});
        red.add_material(ambient);

        auto* inst = new SceneInstancing(w.scene_root());
        std::vector<SceneInstancing::Instance> v(2);
        // Instance transforms replace the model's own scale and place the
        // instances in the model's parent space.
        v[0].position = {-2, 0, 0};
        v[1].position = {2, 0, 0};
        v[0].scale = v[1].scale = {0.01f, 0.01f, 0.01f};
        v[0].color = v[1].color = QColor(40, 60, 230);
        inst->set_instances(v);
        // The instance colour is multiplied with the base colour, so white lets the blue of the
        // instances through unchanged.
        auto white = Scene::principled_material(w.scene_root(), {{"baseColor", QColor(255, 255, 255)},
                                                                  {"lighting", 0}});
        auto row = Scene::model(w.scene_root(), "#Cube");
        row.add_material(white).set_instancing(inst);

        // A texture made in code, and meshes built in C++: a quad wound
        // counter-clockwise toward the camera is drawn, one wound the other
        // way is culled.
        auto* tex_data = new SceneImageTexture(w.scene_root());
        // Every texel has the same colour, so neither filtering nor texture coordinates can affect
        // the pixel that is checked.
        QImage green(4, 4, QImage::Format_RGBA8888);
        green.fill(QColor(30, 200, 60));
        tex_data->set_image(green);
        auto textured = Scene::model(w.scene_root(), "#Cube", {{"scale", QVector3D(0.006f, 0.006f, 0.006f)},
                                                               {"position", QVector3D(-1.2f, 1.3f, 0)}});
        textured.add_material(Scene::principled_material(
            textured.object(), {{"baseColorMap", QVariant::fromValue(Scene::texture(textured.object(), tex_data).object())},
                                {"lighting", 0}}));
        auto quad_mesh = [&](bool ccw) {
            auto* g = new SceneGeometry(w.scene_root());
            SceneGeometry::Subset s;
            const QVector3D n(0, 0, 1);
            const QVector3D a(-0.3f, -0.3f, 0), b(0.3f, -0.3f, 0), c(0.3f, 0.3f, 0), d(-0.3f, 0.3f, 0);
            s.vertices = {{a, n, {0, 1}, {}, {}}, {b, n, {1, 1}, {}, {}}, {c, n, {1, 0}, {}, {}}, {d, n, {0, 0}, {}, {}}};
            // Seen from +z, a, b, c and d run counter-clockwise from the lower left. The other
            // list swaps the last two corners of each triangle, so the two meshes differ in
            // winding alone.
            s.indices = ccw ? std::vector<quint32>{0, 1, 2, 0, 2, 3} : std::vector<quint32>{0, 2, 1, 0, 3, 2};
            g->set_subsets({s});
            return g;
        };
        auto yellow = Scene::principled_material(w.scene_root(), {{"baseColor", QColor(240, 220, 20)}, {"lighting", 0}});
        auto front = Scene::model(w.scene_root(), {}, {{"position", QVector3D(1.2f, 1.3f, 0)}});
        front.set_geometry(quad_mesh(true)).add_material(yellow);
        auto back = Scene::model(w.scene_root(), {}, {{"position", QVector3D(0, 1.3f, 0)}});
        back.set_geometry(quad_mesh(false)).add_material(yellow);

        auto hud = Scene::rectangle(w.layer("hud"), QColor("#C9A86A"));
        hud.set_rect({10, 10, 40, 30});
        // Asking for a layer twice must give the same item, since a second one under the same name
        // would split its content.
        QCOMPARE(w.layer("hud"), w.layer("hud"));
        QVERIFY(w.layer("modal")->z() > w.layer("hud")->z());

        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.wait_frames(3) >= 3);
        // The grabbed image is in device pixels, as the size check shows with the device pixel
        // ratio.
        const QImage img = w.grab();
        SceneTestSupport::save_screenshot(img, "scene_render");
        QCOMPARE(img.size(), QSize(480, 320) * w.devicePixelRatio());

        const QVector3D c = w.project({0, 0, 0});
        const QVector3D l = w.project({-2, 0, 0});
        const QVector3D r = w.project({2, 0, 0});
        QVERIFY2(near_colour(img.pixel(int(c.x()), int(c.y())), QColor(220, 30, 30), 12),
                 qPrintable(QColor(img.pixel(int(c.x()), int(c.y()))).name()));
        for (const auto& p : {l, r}) {
            QVERIFY2(near_colour(img.pixel(int(p.x()), int(p.y())), QColor(40, 60, 230), 12),
                     qPrintable(QColor(img.pixel(int(p.x()), int(p.y()))).name()));
        }
        // The rectangle covers x from 10 to 50 and y from 10 to 40, so this point is its centre.
        QVERIFY(near_colour(img.pixel(30, 25), QColor("#C9A86A"), 2));
        const auto px = [&](const QVector3D& world) {
            const QVector3D p = w.project(world);
            return img.pixel(int(p.x()), int(p.y()));
        };
        QVERIFY2(near_colour(px({-1.2f, 1.3f, 0}), QColor(30, 200, 60), 12), qPrintable(QColor(px({-1.2f, 1.3f, 0})).name()));
        QVERIFY2(near_colour(px({1.2f, 1.3f, 0}), QColor(240, 220, 20), 12), qPrintable(QColor(px({1.2f, 1.3f, 0})).name()));
        // The quad wound the other way sits here, so black means that it was culled and the clear
        // colour shows through.
        QVERIFY2(near_colour(px({0, 1.3f, 0}), QColor(0, 0, 0), 4), qPrintable(QColor(px({0, 1.3f, 0})).name()));
        QVERIFY(near_colour(img.pixel(5, 300), QColor(0, 0, 0), 2));  // clear colour

        // Picking finds pickable models under a point.
        red.set("pickable", true);
        w.wait_frames(1);  // picking sees the scene as of the last sync
        // The projected point is used above as an image pixel, while pick() takes window
        // coordinates, hence the division.
        QCOMPARE(w.pick(QPointF(c.x(), c.y()) / w.devicePixelRatio()), red.object());
        QCOMPARE(w.pick(QPointF(5, 300)), nullptr);

        // The window's frames drive the clock.
        QVERIFY(clock.frame_count() >= 3);
        QVERIFY(clock.real_time() > 0);
    }

    // A particle system on the game clock emits only as the clock advances,
    // and a frozen scaled channel (hit-stop at its extreme) holds it.
    void particles_follow_the_clock() {
        GameClock clock;
        SceneWindow w(&clock);
        w.resize(320, 240);
        w.camera().set_position({0, 0, 6}).set_euler({0, 0, 0});
        SceneNode system(SceneFactory::create("ParticleSystem3D", w.scene_root()));
        auto* driver = new ClockedParticles(system.object(), &clock);
        SceneObject sprite(SceneFactory::create("SpriteParticle3D", system.object(),
                                                {{"maxAmount", 400}, {"color", QColor(255, 40, 40)},
                                                 {"billboard", true}}));
        // At 400 per second, half a second emits about 200 particles, below the maximum of 400,
        // and a life span of 4000 ms keeps them alive until the grab.
        SceneFactory::create("ParticleEmitter3D", system.object(),
                             {{"particle", QVariant::fromValue(sprite.object())}, {"emitRate", 400},
                              {"lifeSpan", 4000}, {"particleScale", 0.6}});
        // Set before the window is shown, because its frames tick the clock and would start the
        // emission.
        clock.set_time_scale(0.0);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Looks at every second pixel in both directions, a quarter of the image, so the result is
        // a measure of coverage and not a number of particles.
        const auto red_pixels = [&] {
            const QImage img = w.grab();
            int n = 0;
            for (int y = 0; y < img.height(); y += 2)
                for (int x = 0; x < img.width(); x += 2)
                    if (qRed(img.pixel(x, y)) > 120 && qGreen(img.pixel(x, y)) < 90) ++n;
            return n;
        };
        w.wait_frames(3);
        QCOMPARE(driver->seconds(), 0.0);
        // Also the baseline for the count below: it shows that the background itself doesn't pass
        // as red.
        QCOMPARE(red_pixels(), 0);
        clock.set_time_scale(1.0);
        clock.advance(0.5, 0.05);
        // The bound lies just under 0.5 to leave room for floating-point error in the summed time.
        QVERIFY(driver->seconds() >= 0.499);
        QCOMPARE(system.get("time").toInt(), int(std::lround(driver->seconds() * 1000)));
        // Advancing the clock changes the particle time but draws nothing, so frames must pass
        // before the grab can show it.
        w.wait_frames(2);
        const int n = red_pixels();
        SceneTestSupport::save_screenshot(w.grab(), "scene_particles");
        QVERIFY2(n > 20, qPrintable(QString::number(n)));
    }

    // Screens add views of their own (a preview stage) in the same window;
    // a cached mesh and material shared by both views draw in both.
    void shared_resources_across_views() {
        GameClock clock;
        SceneWindow w(&clock);
        w.resize(400, 200);
        // The mesh and the material belong to the first view's scene, yet the second view's model
        // refers to them too, so both must outlive that use.
        auto* mesh = new SceneGeometry(w.scene_root());
        SceneGeometry::Subset s;
        const QVector3D n(0, 0, 1);
        s.vertices = {{{-1, -1, 0}, n, {}, {}, {}}, {{1, -1, 0}, n, {}, {}, {}}, {{1, 1, 0}, n, {}, {}, {}},
                      {{-1, 1, 0}, n, {}, {}, {}}};
        s.indices = {0, 1, 2, 0, 2, 3};
        mesh->set_subsets({s});
        auto mat = Scene::principled_material(w.scene_root(), {{"baseColor", QColor(240, 220, 20)}, {"lighting", 0}});
        w.camera().set_position({0, 0, 5}).set_euler({0, 0, 0});
        // The quad spans x from -2.5 to -0.5. With the camera at x = 0 facing straight ahead, it
        // stays in the left half, clear of the second view.
        auto a = Scene::model(w.scene_root(), {}, {{"position", QVector3D(-1.5f, 0, 0)}});
        a.set_geometry(mesh).add_material(mat);
        // A second view in the right half of the window with its own scene.
        SceneItem second(SceneFactory::create("View3D", w.layer("stage")));
        second.set_rect({200, 0, 200, 200});
        SceneNode cam2 = Scene::perspective_camera(second.object(), {{"position", QVector3D(0, 0, 5)}, {"clipNear", 0.05}});
        second.set_object("camera", cam2);
        auto b = Scene::model(second.object());
        b.set_geometry(mesh).add_material(mat);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.wait_frames(3);
        const QImage img = w.grab();
        SceneTestSupport::save_screenshot(img, "scene_two_views");
        const QVector3D pa = w.project({-1.5f, 0, 0});
        QVERIFY2(near_colour(img.pixel(int(pa.x()), int(pa.y())), QColor(240, 220, 20), 12), "first view");
        // The second view covers x from 200 to 400, and its camera looks straight at the model at
        // its origin, so the model appears at the view's centre, (300, 100).
        QVERIFY2(near_colour(img.pixel(300, 100), QColor(240, 220, 20), 12), qPrintable(QColor(img.pixel(300, 100)).name()));
    }

    // A hidden window presents no frames, yet the clock keeps ticking (the
    // online heartbeat runs on it).
    void clock_ticks_without_frames() {
        GameClock clock;
        // The window is never shown, so no frame can tick the clock; the ticks have to come from
        // the event loop that the wait below runs.
        SceneWindow w(&clock);
        int fired = 0;
        // The Real channel is the one that real_time() reports, so the delay of 0.25 seconds can
        // be checked against it.
        clock.schedule(0.25, [&] { ++fired; }, GameClock::Channel::Real);
        QTRY_COMPARE_WITH_TIMEOUT(fired, 1, 3000);
        // Without this check, a window that did present frames could explain the ticks and the
        // test would prove nothing.
        QCOMPARE(w.frames_presented(), 0);
        QVERIFY(clock.real_time() >= 0.25);
    }
};

QTEST_MAIN(TestSceneRender)
#include "test_scene_render.moc"
