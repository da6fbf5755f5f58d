// The 3D table across route switches in the client window: the solo table
// builds it and glides the camera in, the lobby leaves no node of it behind
// and the window draws with its own camera and environment again, and the
// next visit builds it anew.
#include <QtTest>

#include <QQuick3DObject>

#include <functional>

#include "lobby_screen.h"
#include "mahjong_table.h"
#include "scene_diagnostics.h"
#include "scene_test_support.h"
#include "scene_window.h"
#include "shell_test_support.h"
#include "table_3d_scene.h"

namespace {
int count_nodes(QObject* root) {
    int n = 0;
    std::function<void(QObject*)> walk = [&](QObject* o) {
        for (QObject* c : o->children()) {
            ++n;
            walk(c);
        }
    };
    walk(root);
    return n;
}
}  // namespace

class TestTableStageRoute : public QObject {
    Q_OBJECT
public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private slots:
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        if (!SceneTestSupport::can_render_3d()) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
        LobbyScreen::register_route_scene();
        MahjongTable::register_route_scene();
    }

    void table_lobby_table() {
        ShellServices svc;
        svc.config->server_base_url = QStringLiteral("http://127.0.0.1:%1").arg(closed_port());
        // The round's first events (flowers, the gold) shake the camera once
        // the glide has landed, at a moment the machine's load decides; this
        // test is about the glide and the pose it lands on.
        svc.config->camera_shake_enabled = false;
        SceneWindow w(svc.clock.get());
        w.resize(1280, 720);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        NetworkManager net(svc.state.get(), svc.config.get(), svc.clock.get());
        SceneRouter router(svc.router_services());
        auto* shell = new MainShell(w.layer(QStringLiteral("main")),
                                    MainShell::Services{&router, svc.state.get(), &net, svc.config.get(),
                                                        svc.audio.get(), svc.clock.get(), true});
        shell->start();
        svc.advance(0.8);
        QCOMPARE(router.current_route, QStringLiteral("lobby"));
        const int lobby_nodes = count_nodes(w.scene_root());
        const QObject* own_camera = w.own_camera().object();
        const QObject* own_env = w.own_environment().object();

        for (int visit = 0; visit < 2; ++visit) {
            QVERIFY(router.go_to_mahjong_table(QStringLiteral("solo")));
            svc.advance(0.8);
            auto* table = qobject_cast<MahjongTable*>(router.current_scene());
            QVERIFY(table);
            Table3DScene* stage = table->table_3d();
            QVERIFY(stage);
            QVERIFY(w.scene_root()->findChild<QObject*>(QStringLiteral("Table3DScene"), Qt::FindDirectChildrenOnly));
            QCOMPARE(w.camera().object(), stage->camera().object());
            QCOMPARE(w.environment().object(), stage->environment().object());
            // the solo round starts with the glide (on the run's clock, as
            // the table screen's own timing), which lands on the rest pose
            QVERIFY(stage->entry_flyin_active());
            GameClock::instance()->advance(0.6);
            QVERIFY(!stage->entry_flyin_active());
            {
                const QVector3D p = stage->camera().position();
                QVERIFY2((p - TableCameraMotion::BASE_POS).length() < 0.01f,
                         qPrintable(QStringLiteral("camera at %1 %2 %3, trauma %4")
                                        .arg(p.x()).arg(p.y()).arg(p.z()).arg(stage->shake_trauma())));
            }
            QVERIFY(w.wait_frames(2) >= 2);
            if (visit == 0) SceneTestSupport::save_screenshot(w.grab(), QStringLiteral("table_stage_solo"));

            QVERIFY(router.go_to_lobby());
            svc.advance(0.8);
            QCOMPARE(router.current_route, QStringLiteral("lobby"));
            QVERIFY(!w.scene_root()->findChild<QObject*>(QStringLiteral("Table3DScene")));
            QCOMPARE(count_nodes(w.scene_root()), lobby_nodes);
            QCOMPARE(w.camera().object(), own_camera);
            QCOMPARE(w.environment().object(), own_env);
        }
        delete shell;
    }
};

QTEST_MAIN(TestTableStageRoute)
#include "test_table_stage_route.moc"
