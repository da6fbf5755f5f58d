// velmora_client: the game client. It starts on the boot stage, which hands
// over to the main shell; --showcase (and --bench) show the tiles and
// interface parts instead.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "autoplay_driver.h"
#include "ceremony_showcase_page.h"
#include "client_options.h"
#include "game_clock.h"
#include "game_launcher.h"
#include "scene_window.h"
#include "showcase_scene.h"

int main(int argc, char** argv) {
    // Mesa's software renderer (CI, machines without a GPU) runs Qt Quick 3D
    // best through OpenGL; an explicit choice from outside wins.
    if (qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) qputenv("QSG_RHI_BACKEND", "opengl");
    // The usage and a refused command line need no display: they are answered
    // before the windowing system is looked for.
    {
        QStringList args;
        for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
        if (const ClientOptions pre = ClientOptions::parse(args); !pre.help.isEmpty() || !pre.error.isEmpty()) {
            QCoreApplication core(argc, argv);
            QCoreApplication::setApplicationName(QStringLiteral("velmora_client"));
            const ClientOptions opts = ClientOptions::parse(core.arguments());
            if (!opts.help.isEmpty()) {
                std::printf("%s", qPrintable(opts.help));
                return 0;
            }
            std::fprintf(stderr, "%s\n", qPrintable(opts.error));
            return 2;
        }
    }
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("velmora"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("福州开金麻将"));

    const ClientOptions opts = ClientOptions::parse(app.arguments());

    SceneWindow window(GameClock::instance());
    window.resize(opts.size);
    window.setTitle(QStringLiteral("福州开金麻将"));
    std::unique_ptr<ShowcaseScene> showcase;
    std::unique_ptr<CeremonyShowcasePage> ceremony_page;
    std::unique_ptr<GameLauncher> game;
    if (opts.page == QLatin1String("ceremony")) {
        ceremony_page = std::make_unique<CeremonyShowcasePage>(&window, CeremonyShowcasePage::Options{});
    } else if (opts.showcase) {
        showcase = std::make_unique<ShowcaseScene>(&window);
    } else {
        game = std::make_unique<GameLauncher>(&window);
        game->set_pipeline_warmup(true);
        game->start();
    }
    window.show();

    if (!opts.autoplay.isEmpty() && game) {
        AutoplayDriver driver(&window, game.get(), opts.autoplay, opts.rounds, opts.out);
        int code = 1;
        QObject::connect(&driver, &AutoplayDriver::finished, &app, [&](int exit_code, const QString& reason) {
            code = exit_code;
            std::fprintf(exit_code == 0 ? stdout : stderr, "[Autoplay] %s\n", qPrintable(reason));
            QCoreApplication::exit(exit_code);
        });
        driver.start();
        app.exec();
        return code;
    }

    if (!opts.screenshot.isEmpty()) {
        if (game) {
            // The game's picture is of the main scene: wait for the boot
            // stage to hand over (it falls back to the local cache when no
            // server answers), then for the asked real time.
            QElapsedTimer boot;
            boot.start();
            while (!game->main_scene_shown() && boot.elapsed() < 60000) window.wait_frames(1, 1000);
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < opts.wait_ms) window.wait_frames(1, 1000);
        }
        const int frames = window.wait_frames(opts.frames_or(8));
        const QImage img = window.grab();
        const QFileInfo fi(opts.screenshot);
        QDir().mkpath(fi.absolutePath());
        if (img.isNull() || !img.save(opts.screenshot)) {
            std::fprintf(stderr, "[Client] Could not save screenshot to %s\n", qPrintable(opts.screenshot));
            return 1;
        }
        std::printf("[Client] %d frames, screenshot %s (%dx%d)\n", frames, qPrintable(opts.screenshot), img.width(),
                    img.height());
        return 0;
    }

    if (opts.bench) {
        const int n = opts.frames_or(300);
        window.wait_frames(10);  // shaders compiled, caches warm
        std::vector<double> ms;
        ms.reserve(size_t(n));
        QElapsedTimer t;
        int frame = 0;
        // Every frame changes the 3D scene a little, so each one is a full
        // 3D frame rather than a reuse of the last one.
        QObject::connect(&window, &QQuickWindow::afterAnimating, &window, [&] {
            showcase->sway_camera(0.1 * ++frame);
        }, Qt::DirectConnection);
        // Timed on the GUI thread (frameSwapped comes from the render thread).
        auto timing = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
            if (t.isValid()) ms.push_back(double(t.nsecsElapsed()) / 1e6);
            t.restart();
        }, Qt::QueuedConnection);
        window.wait_frames(n + 1, 600000);
        QObject::disconnect(timing);
        window.set_continuous(false);
        std::sort(ms.begin(), ms.end());
        double sum = 0;
        for (double v : ms) sum += v;
        const auto at = [&](double q) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
        const auto stats = window.render_stats();
        std::printf("[Client] bench: %zu frames, %d instanced tiles, frame mean %.2f ms, median %.2f ms, p95 %.2f ms;"
                    " View3D render %.2f ms, sync %.2f ms\n",
                    ms.size(), showcase->instanced_tile_count(), ms.empty() ? 0.0 : sum / double(ms.size()), at(0.5),
                    at(0.95), stats.render_ms, stats.sync_ms);
        return 0;
    }

    return app.exec();
}
