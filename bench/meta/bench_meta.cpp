// The meta screens on this machine's renderer. One lobby in a client-kind
// window (a SceneWindow) on a clock the benchmark ticks; the frame with the
// collector's shelf open in table mode and in ring mode against the lobby
// alone, in the same run (printed as ratios, with the draw calls per frame
// each adds); a shelf pick (write, redress, burst, rebuild) with the 3D
// objects it creates; the settings panel's build and one volume slider step
// (write, apply, save).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuick3DObject>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <map>
#include <memory>

#include "app_config.h"
#include "audio_manager.h"
#include "bogu_3d_preview_stage.h"
#include "game_clock.h"
#include "game_state.h"
#include "gl_draw_counter.h"
#include "lobby_screen.h"
#include "meta_modals.h"
#include "scene_window.h"
#include "styled_button.h"
#include "ui_slider.h"
#include "ui_test_support.h"

namespace {

struct Stage {
    QTemporaryDir dir;
    GameClock clock;
    GameClock frame_clock;
    std::unique_ptr<AppConfig> config;
    std::unique_ptr<GameState> state;
    std::unique_ptr<AudioManager> audio;
    std::unique_ptr<SceneWindow> win;
    LobbyScreen* lobby = nullptr;
};

std::unique_ptr<Stage>& slot() {
    static std::unique_ptr<Stage> s;
    return s;
}

void one_frame(QQuickWindow* w) {
    QEventLoop loop;
    QObject::connect(w, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    w->update();
    loop.exec();
}

Stage* stage() {
    std::unique_ptr<Stage>& s = slot();
    if (s) return s.get();
    s = std::make_unique<Stage>();
    s->config = std::make_unique<AppConfig>(s->dir.path(), std::make_unique<UiTestSupport::EmptyCredentialStore>());
    s->state = std::make_unique<GameState>(s->config.get());
    AudioManager::Options o;
    o.output = AudioMixer::Output::None;
    o.speech = false;
    o.clock = &s->clock;
    s->audio = std::make_unique<AudioManager>(o);
    s->win = std::make_unique<SceneWindow>(&s->frame_clock);
    s->win->resize(1280, 720);
    s->win->show();
    s->lobby = new LobbyScreen(s->win->layer(QStringLiteral("main")),
                               {nullptr, s->state.get(), nullptr, s->config.get(), s->audio.get(), &s->clock});
    s->lobby->setSize(QSizeF(1280, 720));
    for (int i = 0; i < 30; ++i) {
        s->clock.tick(1.0 / 60);
        one_frame(s->win.get());
    }
    return s.get();
}

struct FrameCost {
    double ms = 0;
    double draws = 0;
};
std::map<std::string, FrameCost>& costs() {
    static std::map<std::string, FrameCost> m;
    return m;
}

Bogu3DPreviewStage* shelf_stage(Stage* s) {
    QQuickItem* m = s->lobby->modal_layer()->active_modal();
    return m ? m->findChild<Bogu3DPreviewStage*>() : nullptr;
}

// 0: the lobby alone, 1: the shelf in table mode, 2: in ring mode.
void BM_LobbyFrame(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no display (run through tools/with_test_env.sh)");
        return;
    }
    Stage* s = stage();
    s->lobby->close_modal_immediate();
    if (state.range(0) > 0) {
        s->lobby->open_cosmetics_modal();
        if (state.range(0) == 2) shelf_stage(s)->set_preview_mode(QStringLiteral("ring"), true);
    }
    for (int i = 0; i < 20; ++i) {
        s->clock.tick(1.0 / 60);
        one_frame(s->win.get());
    }
    QElapsedTimer t;
    double ms = 0;
    std::uint64_t draws = 0;
    std::int64_t n = 0;
    for (auto _ : state) {
        const std::uint64_t d0 = GlDrawCounter::draw_calls();
        t.start();
        s->clock.tick(1.0 / 60);
        one_frame(s->win.get());
        ms += double(t.nsecsElapsed()) / 1e6;
        draws += GlDrawCounter::draw_calls() - d0;
        ++n;
    }
    const char* key = state.range(0) == 0 ? "lobby" : state.range(0) == 1 ? "table" : "ring";
    costs()[key] = {ms / double(std::max<std::int64_t>(1, n)), double(draws) / double(std::max<std::int64_t>(1, n))};
    state.counters["draw_calls"] = costs()[key].draws;
    s->lobby->close_modal_immediate();
}
BENCHMARK(BM_LobbyFrame)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"shelf"})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

int count_3d_objects(QObject* root) {
    int n = 0;
    for (QObject* o : root->findChildren<QObject*>())
        if (qobject_cast<QQuick3DObject*>(o)) ++n;
    return n;
}

// A pick on the shelf: the tile-back card pressed, which saves, redresses
// the stage, fires the burst and rebuilds the grid.
void BM_ShelfPick(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no display");
        return;
    }
    Stage* s = stage();
    s->lobby->open_cosmetics_modal();
    for (int i = 0; i < 10; ++i) one_frame(s->win.get());
    Bogu3DPreviewStage* st = shelf_stage(s);
    QQuickItem* panel = s->lobby->modal_layer()->active_modal();
    const int objects_before = count_3d_objects(st);
    int flip = 0;
    for (auto _ : state) {
        StyledButton* card = nullptr;
        for (auto* b : panel->findChildren<StyledButton*>(QStringLiteral("BoguSlotCard")))
            if (b->parentItem() && b->property("bogu_id") == ((flip & 1) ? "jade_emerald" : "vermilion_gold")) card = b;
        ++flip;
        emit card->clicked();
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["new_3d_objects"] = double(count_3d_objects(st) - objects_before);
    s->lobby->close_modal_immediate();
}
BENCHMARK(BM_ShelfPick)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_SettingsBuild(benchmark::State& state) {
    Stage* s = stage();
    const MetaModals::Services m{s->config.get(), s->audio.get(), nullptr, &s->clock};
    for (auto _ : state) {
        std::unique_ptr<QQuickItem> panel(MetaModals::build_settings_modal([] {}, {}, {}, false, m));
        benchmark::DoNotOptimize(panel.get());
    }
}
BENCHMARK(BM_SettingsBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

// One step of the music slider: the field, the buses and the whole file.
void BM_SettingsSliderStep(benchmark::State& state) {
    Stage* s = stage();
    const MetaModals::Services m{s->config.get(), s->audio.get(), nullptr, &s->clock};
    std::unique_ptr<QQuickItem> panel(MetaModals::build_settings_modal([] {}, {}, {}, false, m));
    auto* slider = panel->findChild<UiSlider*>(QStringLiteral("SettingsBgmSlider"));
    int i = 0;
    for (auto _ : state) slider->set_value((i++ & 1) ? 0.4 : 0.42);
}
BENCHMARK(BM_SettingsSliderStep)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) qputenv("QSG_RHI_BACKEND", "opengl");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const auto& c = costs();
    if (c.count("lobby") && c.at("lobby").ms > 0) {
        for (const char* k : {"table", "ring"})
            if (c.count(k))
                std::printf("\nshelf open (%s mode) / lobby alone, frame time: %.2f (%.2f ms / %.2f ms); draw calls "
                            "added by the shelf: %.0f (of %.0f)\n",
                            k, c.at(k).ms / c.at("lobby").ms, c.at(k).ms, c.at("lobby").ms,
                            c.at(k).draws - c.at("lobby").draws, c.at(k).draws);
    }
    if (Stage* s = slot().get()) {
        delete s->lobby;
        s->win.reset();
    }
    slot().reset();
    benchmark::Shutdown();
    return 0;
}
