// The table screen's heads-up display: heap allocations of an idle frame
// (a clock tick, and the display's refresh for an unchanged view, which every
// repeated commit makes), opening a modal (build to its first frame shown),
// and the frame time with a modal open against the idle table in the same
// run, printed as a ratio at the end.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>

#include "app_config.h"
#include "game_clock.h"
#include "game_state.h"
#include "mahjong_table.h"
#include "table_bench_stage.h"
#include "meta_modals.h"
#include "table_hud.h"
#include "ui_test_support.h"

namespace {
std::atomic<std::uint64_t> g_allocs{0};
}

void* operator new(std::size_t n) {
    ++g_allocs;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Stage = TableBenchStage;
Stage* stage() { return TableBenchStage::get(); }
std::unique_ptr<Stage>& stage_slot() { return TableBenchStage::slot(); }

void BM_HudIdleAllocations(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no display (run through tools/with_test_env.sh)");
        return;
    }
    Stage* s = stage();
    TableHud* hud = s->table->hud();
    const PlayerView view = *s->table->view();
    const QString label = s->table->controller()->round_label();
    hud->update_portraits(view);
    hud->set_round_label(label);
    std::uint64_t refresh = 0, tick = 0;
    std::int64_t n = 0;
    for (auto _ : state) {
        const std::uint64_t a0 = g_allocs;
        hud->update_portraits(view);
        hud->set_round_label(label);
        const std::uint64_t a1 = g_allocs;
        s->clock.tick(1.0 / 60);
        tick += g_allocs - a1;
        refresh += a1 - a0;
        ++n;
    }
    state.counters["allocs_per_hud_refresh"] = double(refresh) / double(std::max<std::int64_t>(1, n));
    state.counters["allocs_per_tick"] = double(tick) / double(std::max<std::int64_t>(1, n));
}
BENCHMARK(BM_HudIdleAllocations)->Unit(benchmark::kMicrosecond);

// Building the rules sheet, showing it and its first frame.
void BM_OpenModal(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no display");
        return;
    }
    Stage* s = stage();
    TableHud* hud = s->table->hud();
    for (auto _ : state) {
        hud->open_rules();
        one_frame(s->win.get());
        state.PauseTiming();
        hud->close_modal();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        one_frame(s->win.get());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenModal)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// A frame of the table, idle (0) or with the table settings open (1).
void BM_Frame(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no display");
        return;
    }
    Stage* s = stage();
    TableHud* hud = s->table->hud();
    if (state.range(0) == 1) {
        s->config->reduce_motion = true;
        hud->open_table_settings();
    } else {
        hud->close_modal();
    }
    one_frame(s->win.get());
    QElapsedTimer t;
    double ms = 0;
    std::int64_t n = 0;
    for (auto _ : state) {
        t.start();
        s->clock.tick(1.0 / 60);
        one_frame(s->win.get());
        ms += double(t.nsecsElapsed()) / 1e6;
        ++n;
    }
    frame_ms()[state.range(0) ? "modal" : "idle"] = ms / double(std::max<std::int64_t>(1, n));
    hud->close_modal();
    s->config->reduce_motion = false;
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(1)->ArgNames({"modal"})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const auto& m = frame_ms();
    if (m.count("idle") && m.count("modal") && m.at("idle") > 0)
        std::printf("\nframe with the table settings open / idle table frame: %.3f (idle %.2f ms)\n",
                    m.at("modal") / m.at("idle"), m.at("idle"));
    stage_slot().reset();  // while the application still exists
    benchmark::Shutdown();
    return 0;
}
