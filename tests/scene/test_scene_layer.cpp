/*
 * Builds scene objects in memory, with no window, and reads the results back through their Qt
 * properties. Diagnostics are shared state: fatal mode is set once for the class, the pending
 * errors are drained before each test, and the test that provokes errors switches to log mode in
 * its own scope. Root objects are made with a null parent, so a test deletes them itself and their
 * children go with them. Clocks are stepped by hand, which makes tween and particle timing
 * repeatable. One test also counts heap allocations, through the counters of alloc_counter.h.
 */
#include <QtTest>

#include <QQuick3DObject>
#include <QQuickItem>
#include <QSignalSpy>

#include <cstdlib>
#include <new>

#include "game_clock.h"
#include "scene_diagnostics.h"
#include "scene_factory.h"
#include "scene_geometry.h"
#include "scene_handles.h"
#include "clocked_particles.h"
#include "dozidez_avezo.h"
#include "scene_instancing.h"
#include "scene_test_support.h"
#include "tween.h"

#include "alloc_counter.h"

// Building, parenting, properties, lists, signals and tweens of scene objects,
// without rendering.
class TestSceneLayer : public QObject {
    Q_OBJECT
public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private slots:
    void initTestCase() { SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal); }
    // Runs before each test function. Errors left over from one test would otherwise upset the
    // next one that expects an exact number from take_errors().
    void init() { SceneDiagnostics::take_errors(); }

    void creates_and_parents_every_kind() {
        auto root = Scene::node(nullptr);
        QVERIFY(root);
        auto model = Scene::model(root.object(), "#Cube", {{"position", QVector3D(1, 2, 3)}});
        // A scene object has two parents that must agree: parentItem() places it in the 3D scene,
        // while the QObject parent owns it and deletes it.
        QCOMPARE(model.node()->parentItem(), root.node());
        QCOMPARE(model.object()->parent(), root.object());
        QCOMPARE(model.position(), QVector3D(1, 2, 3));
        auto mat = Scene::principled_material(model.object(), {{"baseColor", QColor("#A82824")}, {"roughness", 0.3}});
        // The material is already a child of the model, but that only settles ownership. It takes
        // effect once it is in the model's materials list.
        model.add_material(mat);
        QCOMPARE(SceneFactory::list_count(model.object(), "materials"), 1);
        QCOMPARE(mat.get("baseColor").value<QColor>(), QColor("#A82824"));
        for (const char* type : {"DirectionalLight", "PointLight", "SpotLight", "PerspectiveCamera",
                                 "OrthographicCamera", "Node"}) {
            SceneNode n(SceneFactory::create(type, root.object()));
            QVERIFY2(n && n.node()->parentItem() == root.node(), type);
        }
        // Particles: the emitter must find its system, i.e. be parented
        // before completion.
        SceneNode system(SceneFactory::create("ParticleSystem3D", root.object()));
        SceneObject sprite(SceneFactory::create("SpriteParticle3D", system.object(), {{"maxAmount", 50}}));
        SceneNode emitter(SceneFactory::create("ParticleEmitter3D", system.object(),
                                               {{"particle", QVariant::fromValue(sprite.object())},
                                                {"emitRate", 20}}));
        QVERIFY(system && sprite && emitter);
        // Nothing above assigned the emitter's system property; it was filled from the parent,
        // which works only if the parent is set before the object completes.
        QCOMPARE(emitter.get("system").value<QObject*>(), system.object());

        auto ui = Scene::item(nullptr, {{"width", 200}, {"height", 100}});
        // A dotted key such as border.color reaches into a grouped property, so it can sit in the
        // same list as plain ones like radius.
        auto rect = Scene::rectangle(ui.object(), QColor("#A82824"), {{"radius", 4}, {"border.color", QColor("#C9A86A")},
                                                                      {"border.width", 1}});
        rect.fill_parent();
        QCOMPARE(rect.get("color").value<QColor>(), QColor("#A82824"));
        QCOMPARE(rect.get("border.color").value<QColor>(), QColor("#C9A86A"));
        auto label = Scene::text(rect.object(), QStringLiteral("金"), {{"font.pixelSize", 26}});
        QCOMPARE(rect.item()->parentItem(), ui.item());
        // The rectangle was never given a width; the 200 comes from the parent item through
        // fill_parent().
        QCOMPARE(rect.item()->width(), 200.0);
        QCOMPARE(label.get("font.pixelSize").toInt(), 26);
        // The last entry puts a module before the slash, for a type that is created from that
        // module by name.
        for (const char* type : {"Image", "MouseArea", "ShaderEffect", "ShaderEffectSource", "BorderImage",
                                 "QtQuick.Particles/ParticleSystem"}) {
            SceneItem it(SceneFactory::create(type, rect.object()));
            QVERIFY2(it && it.item()->parentItem() == rect.item(), type);
        }
        delete ui.object();
        QVERIFY(!rect && !label);  // handles go null with their objects
        delete root.object();
        QVERIFY(!model && !mat && !emitter);
        // take_errors() empties the list but does not lower this count, so zero holds only while
        // no earlier test has provoked an error. Later tests compare with a count taken at their
        // own start.
        QCOMPARE(SceneDiagnostics::error_count(), 0);
    }

    void custom_declarations_and_signals() {
        // A declared material with its own uniforms, as custom materials are.
        const QByteArray qml = "import QtQuick\nimport QtQuick3D\nCustomMaterial { property real tile_index: 0\n"
                               "property color highlight_color: \"white\"\n}\n";
        auto mat = SceneObject(SceneFactory::create_from_qml(qml, nullptr));
        QVERIFY(mat);
        mat.set("tile_index", 7.0).set("highlight_color", QColor("#C9A86A"));
        QCOMPARE(mat.get("tile_index").toDouble(), 7.0);
        QCOMPARE(mat.get("highlight_color").value<QColor>(), QColor("#C9A86A"));
        // The cached component is reused for the same text.
        auto mat2 = SceneObject(SceneFactory::create_from_qml(qml, nullptr));
        // The two objects share one meta-object pointer, which is the evidence that the text was
        // not compiled into a second type.
        QCOMPARE(mat2.object()->metaObject(), mat.object()->metaObject());

        auto item = SceneObject(SceneFactory::create_from_qml(
            "import QtQuick\nItem { signal fired(int n, string s)\nproperty real level: 0 }\n", nullptr));
        QVariantList got;
        int level_changes = 0;
        item.connect("fired", [&](const QVariantList& a) { got = a; });
        // QML gives every declared property a change signal, so levelChanged exists without being
        // declared, and it fires when the value moves from 0 to 0.5.
        item.connect("levelChanged", [&](const QVariantList&) { ++level_changes; });
        // The call stays within one thread, so it is direct and the relay has filled the list
        // before the next line reads it. The arguments arrive as variants in the order they were
        // declared.
        QMetaObject::invokeMethod(item.object(), "fired", Q_ARG(int, 42), Q_ARG(QString, "hu"));
        QCOMPARE(got, (QVariantList{42, QStringLiteral("hu")}));
        item.set("level", 0.5);
        QCOMPARE(level_changes, 1);
        // The relay dies with a context object.
        auto* ctx = new QObject;
        int ctx_calls = 0;
        // The last argument ties the connection to ctx. Without that tie the lambda would still be
        // called after ctx is gone.
        item.connect("fired", [&](const QVariantList&) { ++ctx_calls; }, ctx);
        delete ctx;
        QMetaObject::invokeMethod(item.object(), "fired", Q_ARG(int, 1), Q_ARG(QString, ""));
        QCOMPARE(ctx_calls, 0);
        delete mat.object();
        delete mat2.object();
        delete item.object();
    }

    // Failed calls must return false and leave exactly one error that names the culprit, since a
    // misspelled property would otherwise go unnoticed until something looked wrong on screen.
    void faults_are_reported_by_type_and_name() {
        SceneDiagnostics::ScopedMode log(SceneDiagnostics::Mode::Log);
        auto model = Scene::model(nullptr, "#Cube");
        const int before = SceneDiagnostics::error_count();
        struct Case { const char* prop; QVariant value; const char* expect; };
        // The cases differ in kind: an unknown name, text where a number belongs, text where a
        // vector belongs, a read-only property, and an object of the wrong class.
        const std::vector<Case> cases = {
            {"positon", QVector3D(1, 0, 0), "Model has no property \"positon\""},
            {"opacity", QStringLiteral("half"), "\"opacity\""},
            {"position", QStringLiteral("not a vector"), "\"position\""},
            {"sceneRotation", QQuaternion(), "read-only"},
            {"geometry", QVariant::fromValue<QObject*>(model.object()), "\"geometry\""},
        };
        for (const auto& c : cases) {
            QVERIFY2(!SceneFactory::set(model.object(), c.prop, c.value), c.prop);
            // Draining the list on every pass lets each case demand exactly one error of its own.
            const QStringList errors = SceneDiagnostics::take_errors();
            QVERIFY2(errors.size() == 1 && errors[0].contains(QLatin1String(c.expect)),
                     qPrintable(c.prop + QStringLiteral(": ") + errors.join('|')));
        }
        // These three cover the other entry points: an unknown list, an unknown type and an
        // unknown signal.
        QVERIFY(!SceneFactory::append(model.object(), "materialz", model.object()));
        QVERIFY(!SceneFactory::create("Modle", nullptr));
        QVERIFY(!SceneFactory::connect(model.object(), "clickd", nullptr, [](const QVariantList&) {}));
        // Tweens on scene objects report through the same channel.
        GameClock clock;
        // The clock is never advanced, so the bad name has to be reported while the tween is being
        // built and not at its first step.
        clock.create_tween()->tween_property(model.object(), "eulerRotaton", QVector3D(), 0.1);
        // The count keeps growing although the list was drained in the loop: 5 cases plus the
        // list, the type, the signal and the tween make 9.
        QCOMPARE(SceneDiagnostics::error_count(), before + int(cases.size()) + 4);
        QVERIFY(SceneDiagnostics::take_errors().last().contains("eulerRotaton"));
        delete model.object();
    }

    void tweens_drive_scene_properties() {
        GameClock clock;
        auto node = Scene::node(nullptr);
        auto mat = SceneObject(SceneFactory::create_from_qml(
            "import QtQuick3D\nCustomMaterial { property real highlight_amount: 0 }\n", nullptr));
        bool done = false;
        // parallel() joins the next tweener to the one before it, so position and rotation share
        // the span from 0 to 0.2 seconds. The highlight then follows from 0.2 to 0.3.
        clock.create_tween()
            ->tween_property(node.object(), "position", QVector3D(0, 1, 0), 0.2)
            .parallel().tween_property(node.object(), "eulerRotation", QVector3D(0, 90, 0), 0.2)
            .tween_property(mat.object(), "highlight_amount", 1.0, 0.1).set_easing(QEasingCurve::InOutSine)
            .on_finished([&] { done = true; });
        // Halfway through the first step, the linear move to y = 1 stands at 0.5, compared with a
        // tolerance because the vector holds floats.
        clock.advance(0.1);
        QVERIFY(qAbs(node.position().y() - 0.5f) < 1e-4);
        // The clock is now at 0.25. The rotation has ended, and the 0.05 seconds left over carry
        // into the highlight, which is half done; InOutSine gives 0.5 at its midpoint.
        clock.advance(0.15);
        QCOMPARE(node.euler(), QVector3D(0, 90, 0));
        QCOMPARE(mat.get("highlight_amount").toDouble(), 0.5);
        // At 0.35 the whole chain of 0.3 seconds is over, so the finish callback must have run.
        clock.advance(0.1);
        QVERIFY(done);
        QCOMPARE(mat.get("highlight_amount").toDouble(), 1.0);
        delete node.object();
        delete mat.object();
    }

    // What follows the clock every frame (a particle system's time, the
    // sheen materials' time) is written without allocating.
    void clock_driven_writes_allocate_nothing() {
        // make_sheen_material() is given no clock, and the sheen's time is later compared with
        // this shared instance, so a local clock would not do here.
        GameClock* clock = GameClock::instance();
        auto root = Scene::node(nullptr);
        SceneNode system(SceneFactory::create("ParticleSystem3D", root.object()));
        auto* driver = new ClockedParticles(system.object(), clock);
        auto host = Scene::item(nullptr, {{"width", 100}, {"height", 40}});
        QQuickItem* sheen = DozidezAvezo::make_sheen_material(0.42, 3.4, 0.44, host.item());
        QVERIFY(sheen);
        // Two ticks go by before counting starts, so that one-time allocations made on first use
        // are not charged to the steady state.
        clock->tick(1.0 / 60.0);
        clock->tick(1.0 / 60.0);
        t_allocations = 0;
        t_counting = true;
        for (int i = 0; i < 20; ++i) clock->tick(1.0 / 60.0);
        // Counting stops before the comparisons, because the checks and property reads below may
        // allocate themselves.
        t_counting = false;
        QCOMPARE(t_allocations, 0L);
        // The time property holds whole milliseconds and is rounded, not truncated: 0.3667 seconds
        // gives 367, where truncation would give 366.
        QCOMPARE(system.get("time").toInt(), int(std::lround(driver->seconds() * 1000)));
        QCOMPARE(SceneFactory::get(sheen, "time").toDouble(), clock->real_time());
        delete host.object();
        delete root.object();
    }

    void instancing_and_geometry_buffers() {
        const int errors_before = SceneDiagnostics::error_count();
        SceneInstancing inst;
        std::vector<SceneInstancing::Instance> v(3);
        for (int i = 0; i < 3; ++i) {
            v[i].position = QVector3D(float(i), 0, 0);
            v[i].custom = QVector4D(float(i + 10), 1, 0.5f, 0);
        }
        v[1].color = QColor(255, 0, 0);
        inst.set_instances(v);
        // Replaces the custom data of one instance after the table was set: the third goes from
        // (12, 1, 0.5, 0) to (41, 0, 0, 0.18), and the first must keep its own values.
        inst.set_custom(2, QVector4D(41, 0, 0, 0.18f));
        int count = 0;
        const QByteArray buf = inst.instanceBuffer(&count);
        QCOMPARE(count, 3);
        QCOMPARE(buf.size(), qsizetype(3 * sizeof(QQuick3DInstancing::InstanceTableEntry)));
        // The buffer is read through Qt's own entry type, the layout the renderer takes, so a
        // wrong stride or field order would show here.
        const auto* e = reinterpret_cast<const QQuick3DInstancing::InstanceTableEntry*>(buf.constData());
        QCOMPARE(e[1].row0.w(), 1.0f);  // translation x in the first row
        QCOMPARE(e[1].color, QVector4D(1, 0, 0, 1));
        QCOMPARE(e[0].instanceData, QVector4D(10, 1, 0.5f, 0));
        QCOMPARE(e[2].instanceData, QVector4D(41, 0, 0, 0.18f));

        SceneGeometry g;
        SceneGeometry::Subset face{"face", {}, {0, 1, 2}, true};
        face.vertices = {{{0, 0, 0}, {0, 0, 1}, {0, 0}, {1, 1}, {1, 0, 0, 1}},
                         {{1, 0, 0}, {0, 0, 1}, {1, 0}, {1, 1}, {1, 0, 0, 1}},
                         {{0, 1, 0}, {0, 0, 1}, {0, 1}, {1, 1}, {1, 0, 0, 1}}};
        // This subset copies the first one's vertices and has no indices of its own. Moving the
        // copies to z = -0.5 is what makes the lower bound differ from the upper one in z.
        SceneGeometry::Subset back{"back", face.vertices, {}, false};
        for (auto& vx : back.vertices) vx.position.setZ(-0.5f);
        g.set_subsets({face, back});
        QCOMPARE(g.subsetCount(), 2);
        QCOMPARE(g.subsetName(1), QStringLiteral("back"));
        QCOMPARE(g.subsetCount(1), 3);
        // One triangle comes from the three explicit indices and one from the three vertices of
        // the subset without indices.
        QCOMPARE(g.triangle_count(), 2);
        QCOMPARE(g.bounds_min(), QVector3D(0, 0, -0.5f));
        QCOMPARE(g.bounds_max(), QVector3D(1, 1, 0));
        const auto* idx = reinterpret_cast<const quint32*>(g.indexData().constData());
        // Both subsets share one vertex buffer. The second starts after the 3 vertices of the
        // first, so its index 0 is stored as 3; unshifted, it would draw the first triangle again.
        QCOMPARE(idx[3], 3u);  // the second subset's indices are rebased
        // Bounds given by hand replace the computed ones, although the vertices still reach only
        // to (1, 1, 0).
        g.override_bounds({-5, 0, -5}, {5, 1, 5});
        QCOMPARE(g.bounds_max(), QVector3D(5, 1, 5));
        QCOMPARE(SceneDiagnostics::error_count(), errors_before);
    }
};

QTEST_MAIN(TestSceneLayer)
#include "test_scene_layer.moc"
