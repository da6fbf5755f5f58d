// The content page's re-check in the client as it runs: the game launcher
// on the real local server serving a sample theme pack. After the press the
// old shell is gone, the boot stage has run again without mounting the pack
// a second time, a fresh lobby stands, and its settings list pack and theme.
// Started on a folder the dormitory and the settings wrote, the client shows
// the chosen host and keeps the chosen frame rate.
#include <QtTest>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app_config.h"
#include "credential_store.h"
#include "game_launcher.h"
#include "game_server.h"
#include "lobby_screen.h"
#include "main_shell.h"
#include "meta_modals.h"
#include "pack_mounter.h"
#include "resource_locator.h"
#include "sample_pack_builder.h"
#include "scene_router.h"
#include "scene_test_support.h"
#include "scene_window.h"
#include "styled_button.h"
#include "ui_segmented.h"
#include "table_theme_config.h"

namespace {
QTemporaryDir* g_home = nullptr;

bool wait_for(const std::function<bool()>& done, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QTest::qWait(20);
    return done();
}
}  // namespace

class TestUpdateRecheck : public QObject {
    Q_OBJECT
public:
    static void initMain() {
        SceneTestSupport::prefer_opengl();
        g_home = new QTemporaryDir;
        qputenv("XDG_DATA_HOME", g_home->path().toUtf8());
    }

private slots:
    void initTestCase() {
        if (!SceneTestSupport::can_render_3d()) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
    }

    void recheck_runs_the_boot_stage_into_a_fresh_lobby() {
        QTemporaryDir data, folder, scratch;
        const QString pack_path = scratch.filePath("themes.rcc");
        QVERIFY(SamplePackBuilder::build(SamplePackBuilder::theme_files("jade_dragon", "翠玉盘龙"), pack_path));
        QFile pf(pack_path);
        QVERIFY(pf.open(QIODevice::ReadOnly));
        const QByteArray pack = pf.readAll();
        QFile out(folder.filePath("themes.rcc"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(pack);
        out.close();
        const QJsonObject entry{{"pck_name", "themes.rcc"},
                                {"version", "1.0.0"},
                                {"sha256", QString::fromLatin1(QCryptographicHash::hash(pack, QCryptographicHash::Sha256).toHex())},
                                {"size_bytes", pack.size()}};
        QFile man(folder.filePath("manifest.json"));
        QVERIFY(man.open(QIODevice::WriteOnly));
        man.write(QJsonDocument(QJsonObject{{"version", "1.0"}, {"packs", QJsonArray{entry}}}).toJson());
        man.close();
        GameServer server;
        GameServerOptions o;
        o.port = 0;
        o.data_folder = data.path();
        o.hotupdate_folder = folder.path();
        o.pbkdf2_iterations = 1000;
        QString why;
        QVERIFY2(server.start(o, &why), qPrintable(why));
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());

        // the client's settings name the local server; the player chose a
        // host in the dormitory and 60 frames in the settings beforehand
        const QString user_dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        {
            AppConfig seed(user_dir, nullptr);
            seed.server_base_url = base;
            seed.save_config();
            MetaModals::Services m;
            m.config = &seed;
            std::unique_ptr<QQuickItem> dorm(MetaModals::build_dormitory_modal([] {}, m));
            emit dorm->findChild<StyledButton*>("DormCard_chenbo")->clicked();
            emit dorm->findChild<StyledButton*>("DormHostBtn")->clicked();
            std::unique_ptr<QQuickItem> settings(MetaModals::build_settings_modal([] {}, {}, {}, false, m));
            settings->findChild<UiSegmented*>("SettingsFpsChips")->select("60");
        }

        SceneWindow window;
        window.resize(1280, 720);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        GameLauncher launcher(&window);
        launcher.start();
        // Once the packs are mounted the shell and its lobby are built under
        // the splash, which still covers them and takes every click, so
        // the lobby's first frame is drawn during the hand-over; afterwards
        // the same lobby takes input at once.
        QQuickItem* main_layer = window.layer(QStringLiteral("main"));
        QQuickItem* boot_layer = window.layer(QStringLiteral("boot"));
        QVERIFY(wait_for([&] { return launcher.shell() != nullptr || launcher.main_scene_shown(); }));
        QVERIFY2(!launcher.main_scene_shown(), "the shell is installed before the hand-over ends");
        QPointer<QObject> early_lobby = launcher.router()->current_scene();
        QVERIFY(qobject_cast<LobbyScreen*>(early_lobby.data()));
        QVERIFY(boot_layer->isVisible());
        QVERIFY(!main_layer->isEnabled());
        SceneTestSupport::save_screenshot(window.grab(), QStringLiteral("client_handover"));
        QVERIFY(wait_for([&] { return launcher.main_scene_shown(); }));
        QVERIFY(!boot_layer->isVisible());
        QVERIFY(main_layer->isEnabled());
        QCOMPARE(launcher.router()->current_scene(), early_lobby.data());
        QCOMPARE(launcher.config()->hotupdate_mounted_packs, QStringList{"themes.rcc"});
        const QString mounted_at = ResourceLocator::resolve("dlc/jade_dragon/theme_register.json");
        QVERIFY(!mounted_at.isEmpty());
        QPointer<MainShell> old_shell = launcher.shell();
        QVERIFY(wait_for([&] { return qobject_cast<LobbyScreen*>(launcher.router()->current_scene()) != nullptr; }));
        auto* lobby = qobject_cast<LobbyScreen*>(launcher.router()->current_scene());
        QPointer<LobbyScreen> old_lobby = lobby;
        QCOMPARE(launcher.config()->target_fps, 60);
        QCOMPARE(launcher.config()->frame_rate_cap(), 60);
        QVERIFY(lobby->item("SpeechTitle")->property("text").toString().startsWith(AppConfig::get_character("chenbo").name));

        // the player's way in: the dock's buttons and the gear
        const auto press = [&](const QString& name) {
            QQuickItem* b = lobby->item(name);
            QVERIFY2(b, qPrintable(name));
            QTest::mouseClick(&window, Qt::LeftButton, {}, b->mapToScene(QPointF(b->width() / 2, b->height() / 2)).toPoint());
        };
        const struct {
            const char* button;
            const char* panel;
        } ways[] = {{"DockBtn_dorm", "DormitoryModal"}, {"DockBtn_cosmetic", "CosmeticsModal"}, {"SettingsBtn", "SettingsModal"}};
        for (const auto& w : ways) {
            press(QString::fromLatin1(w.button));
            QVERIFY(wait_for([&] {
                QQuickItem* m = lobby->modal_layer()->active_modal();
                return m && m->objectName() == QLatin1String(w.panel) && m->opacity() > 0.99;
            }, 10000));
            window.wait_frames(4);
            SceneTestSupport::save_screenshot(window.grab(), QStringLiteral("client_%1").arg(QLatin1String(w.panel)));
            if (QLatin1String(w.panel) != QLatin1String("SettingsModal")) lobby->close_modal_immediate();
        }
        QQuickItem* panel = lobby->modal_layer()->active_modal();
        QVERIFY(panel);
        emit panel->findChild<StyledButton*>("SettingsRecheckBtn")->clicked();
        QVERIFY(old_shell);  // nothing is freed inside the button's handler
        QVERIFY(wait_for([&] { return launcher.boot_runs() == 2 && launcher.main_scene_shown(); }));
        QVERIFY(old_shell.isNull());
        QVERIFY(old_lobby.isNull());
        QCOMPARE(launcher.config()->server_base_url, base);
        QCOMPARE(PackMounter::mounted_names(), QStringList{"themes.rcc"});
        QCOMPARE(ResourceLocator::resolve("dlc/jade_dragon/theme_register.json"), mounted_at);  // not copied again
        QVERIFY(wait_for([&] { return qobject_cast<LobbyScreen*>(launcher.router()->current_scene()) != nullptr; }));
        auto* fresh = qobject_cast<LobbyScreen*>(launcher.router()->current_scene());
        fresh->open_settings_modal();
        const QString status =
            fresh->modal_layer()->active_modal()->findChild<QQuickItem*>("SettingsHotupdateStatus")->property("text").toString();
        QVERIFY2(status.contains("themes.rcc") && status.contains(QStringLiteral("翠玉盘龙")), qPrintable(status));
    }
};

QTEST_MAIN(TestUpdateRecheck)
#include "test_update_recheck.moc"
