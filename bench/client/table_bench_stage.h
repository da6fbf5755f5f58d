#pragma once
// What the table screen's benchmarks share: one solo table in a shown window,
// built once for the whole run on a clock of its own (or more, each made
// with `make`); a frame rendered and shown; and the frame times the cases
// measured, printed at the end.
#include <QCoreApplication>
#include <QEventLoop>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app_config.h"
#include "game_clock.h"
#include "game_state.h"
#include "mahjong_table.h"
#include "scene_window.h"
#include "ui_test_support.h"

struct TableBenchStage {
    QTemporaryDir dir;
    GameClock clock;
    qint64 now = 0;  // the wall clock the state reads, when a bench sets it
    std::unique_ptr<AppConfig> config;
    std::unique_ptr<GameState> state;
    // Set by `configure`: the table in a scene window, over the 3D table
    // (else the flat felt of a plain window), and the round's engine.
    bool on_3d = false;
    MatchController::EngineFactory engine_factory;
    GameClock frames;  // the scene window's own
    std::unique_ptr<QQuickWindow> win;
    MahjongTable* table = nullptr;

    ~TableBenchStage() {
        delete table;
        win.reset();
    }

    // A table: `configure` runs on the settings and the state before the
    // table is made, `settle` once the round has started (by default one
    // second of frames).
    static std::unique_ptr<TableBenchStage> make(const std::function<void(TableBenchStage&)>& configure = {},
                                                 const std::function<void(TableBenchStage&)>& settle = {}) {
        auto s = std::make_unique<TableBenchStage>();
        s->config = std::make_unique<AppConfig>(s->dir.path(), std::make_unique<UiTestSupport::EmptyCredentialStore>());
        s->state = std::make_unique<GameState>(s->config.get());
        if (configure) configure(*s);
        SceneWindow* scene = s->on_3d ? new SceneWindow(&s->frames) : nullptr;
        s->win.reset(scene ? scene : new QQuickWindow());
        s->win->resize(1280, 720);
        s->win->show();
        MahjongTable::Services sv;
        sv.clock = &s->clock;
        sv.config = s->config.get();
        sv.state = s->state.get();
        sv.engine_factory = s->engine_factory;
        s->table = new MahjongTable(scene ? scene->layer(QStringLiteral("main")) : s->win->contentItem(), sv);
        s->table->setSize(QSizeF(1280, 720));
        s->table->configure_route({{"mode", "solo"}});
        if (settle) {
            settle(*s);
        } else {
            for (int i = 0; i < 60; ++i) s->step();
        }
        return s;
    }
    // The run's table, made on first use.
    static TableBenchStage* get(const std::function<void(TableBenchStage&)>& configure = {},
                                const std::function<void(TableBenchStage&)>& settle = {}) {
        std::unique_ptr<TableBenchStage>& s = slot();
        if (!s) s = make(configure, settle);
        return s.get();
    }
    // Where the run's table lives (reset it while the application exists).
    static std::unique_ptr<TableBenchStage>& slot() {
        static std::unique_ptr<TableBenchStage> s;
        return s;
    }
    // One frame's step of the clock and of the events it posts.
    void step() {
        clock.tick(1.0 / 60);
        QCoreApplication::processEvents();
    }
};

// Renders one frame and waits until it is shown (2 s at most).
inline void one_frame(QQuickWindow* w) {
    QEventLoop loop;
    QObject::connect(w, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    w->update();
    loop.exec();
}

// Frame times by case, in milliseconds.
inline std::map<std::string, double>& frame_ms() {
    static std::map<std::string, double> m;
    return m;
}
