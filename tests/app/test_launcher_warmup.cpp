// The game launcher's first start on an empty shader cache, against the real
// local server: the pipeline warm-up runs beside the boot stage, the lobby
// built at the report stays hidden under the splash while it runs, and the
// hand-over ends only after it; the marker it leaves keeps the next start
// from warming up again.
#include <QtTest>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app_config.h"
#include "credential_store.h"
#include "game_launcher.h"
#include "game_server.h"
#include "lobby_screen.h"
#include "pipeline_warmup.h"
#include "scene_router.h"
#include "scene_test_support.h"
#include "scene_window.h"

namespace {
QTemporaryDir* g_home = nullptr;
QTemporaryDir* g_cache = nullptr;

// The game window with its launcher, as the game starts them: the warm-up
// on, the launcher started before the window is shown.
struct Client {
    SceneWindow window;
    GameLauncher launcher{&window};
    explicit Client(const std::function<void(GameLauncher&)>& before_show = {}) {
        window.resize(1280, 720);
        launcher.set_pipeline_warmup(true);
        launcher.start();
        if (before_show) before_show(launcher);
        window.show();
    }
};

bool wait_for(const std::function<bool()>& done, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QTest::qWait(10);
    return done();
}
}  // namespace

class TestLauncherWarmup : public QObject {
    Q_OBJECT
public:
    static void initMain() {
        SceneTestSupport::prefer_opengl();
        g_home = new QTemporaryDir;
        g_cache = new QTemporaryDir;
        qputenv("XDG_DATA_HOME", g_home->path().toUtf8());
        // an empty shader cache, as after an install
        qputenv("XDG_CACHE_HOME", g_cache->path().toUtf8());
    }

private slots:
    void initTestCase() {
        if (!SceneTestSupport::can_render_3d()) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
        if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("the warm-up runs on X11 only");
    }

    void init() {
        _server = std::make_unique<GameServer>();
        GameServerOptions o;
        o.port = 0;
        o.data_folder = _data.path();
        o.pbkdf2_iterations = 1000;
        QString why;
        QVERIFY2(_server->start(o, &why), qPrintable(why));
        AppConfig seed(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), nullptr);
        seed.server_base_url = QStringLiteral("http://127.0.0.1:%1").arg(_server->port());
        seed.save_config();
    }
    void cleanup() { _server.reset(); }

    // A warm-up whose windows never draw (one is hidden before it is shown)
    // ends at its timeout: the lobby, built at the report meanwhile, stays
    // out of the frames, and the hand-over's fade covers the splash on
    // schedule and holds its end until then.
    void a_running_warmup_holds_the_lobby_and_the_hand_over() {
        QVERIFY(PipelineWarmup::wanted());
        QPointer<PipelineWarmup> warmup;
        Client client([&](GameLauncher& l) {
            warmup = l.pipeline_warmup();
            if (warmup) warmup->windows().first()->hide();
        });
        SceneWindow& window = client.window;
        GameLauncher& launcher = client.launcher;
        QVERIFY(warmup);
        QQuickItem* main_layer = window.layer(QStringLiteral("main"));
        bool ended = false, shown_after = false, hidden_meanwhile = false, visible_meanwhile = false;
        connect(warmup, &PipelineWarmup::finished, this, [&](bool complete) {
            QVERIFY(!complete);
            ended = true;
        });
        connect(&launcher, &GameLauncher::main_scene_shown_changed, this, [&] { shown_after = ended; });
        connect(main_layer, &QQuickItem::visibleChanged, this, [&] {
            if (!launcher.pipeline_warmup()) return;
            (main_layer->isVisible() ? visible_meanwhile : hidden_meanwhile) = true;
        });
        QVERIFY(wait_for([&] { return launcher.router() && launcher.router()->current_scene(); }));
        QVERIFY(launcher.pipeline_warmup());
        QVERIFY(hidden_meanwhile);
        QVERIFY(!main_layer->isVisible());
        QVERIFY(window.layer(QStringLiteral("boot"))->isVisible());
        SceneTestSupport::save_screenshot(window.grab(), QStringLiteral("client_warmup_hold"));
        // The hand-over's fade runs on schedule; its end waits at full cover.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 1500 && launcher.pipeline_warmup()) window.wait_frames(1);
        QVERIFY(launcher.pipeline_warmup());
        QVERIFY(!launcher.main_scene_shown());
        const QImage cover = window.grab();
        SceneTestSupport::save_screenshot(cover, QStringLiteral("client_warmup_cover"));
        for (const QPoint& at : {QPoint(cover.width() / 2, cover.height() / 2), QPoint(40, 40)}) {
            const QColor c = cover.pixelColor(at);
            QVERIFY2(c.red() < 16 && c.green() < 20 && c.blue() < 26, qPrintable(c.name()));
        }
        QVERIFY(wait_for([&] { return launcher.main_scene_shown(); }));
        QVERIFY(shown_after);
        QVERIFY(!visible_meanwhile);
        QVERIFY(main_layer->isVisible());
        QVERIFY(qobject_cast<LobbyScreen*>(launcher.router()->current_scene()));
        // ended without drawing: the next start tries again
        QVERIFY(PipelineWarmup::wanted());
    }

    void a_first_start_warms_up_once() {
        QVERIFY(PipelineWarmup::wanted());
        {
            Client client;
            SceneWindow& window = client.window;
            GameLauncher& launcher = client.launcher;
            QPointer<PipelineWarmup> warmup = launcher.pipeline_warmup();
            QVERIFY(warmup);
            bool drew = false, shown_after = false;
            connect(warmup, &PipelineWarmup::finished, this, [&] { drew = warmup->filled(); });
            connect(&launcher, &GameLauncher::main_scene_shown_changed, this, [&] { shown_after = !warmup; });
            QVERIFY(wait_for([&] { return launcher.main_scene_shown(); }));
            QVERIFY(shown_after);
            QVERIFY2(drew, "a software renderer draws the warm-up");
            QVERIFY(window.layer(QStringLiteral("main"))->isVisible());
            QVERIFY(qobject_cast<LobbyScreen*>(launcher.router()->current_scene()));
            window.wait_frames(3);
            SceneTestSupport::save_screenshot(window.grab(), QStringLiteral("client_after_warmup"));
        }
        // the next start finds the marker
        QVERIFY(!PipelineWarmup::wanted());
        Client next;
        QVERIFY(!next.launcher.pipeline_warmup());
        QVERIFY(wait_for([&] { return next.launcher.main_scene_shown(); }));
    }

private:
    QTemporaryDir _data;
    std::unique_ptr<GameServer> _server;
};

QTEST_MAIN(TestLauncherWarmup)
#include "test_launcher_warmup.moc"
