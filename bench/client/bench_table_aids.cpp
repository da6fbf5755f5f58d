// The table's aids to play: heap allocations of the turn timer display per
// frame (with the clock frozen, an idle frame, and with the player's timer
// running), the call prompt's rebuild per view, and the frame time while
// seals keep popping in against the idle table in the same run, printed as
// a ratio at the end.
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
#include "call_prompt.h"
#include "game_clock.h"
#include "game_state.h"
#include "mahjong_table.h"
#include "table_bench_stage.h"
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

constexpr qint64 T0 = 1'700'000'000'000;

using Stage = TableBenchStage;
// The table on a timed preset, on to a turn of some seat with its timer running.
Stage* stage() {
    return TableBenchStage::get(
        [](Stage& s) {
            s.now = T0;
            s.config->solo_timer_preset = QStringLiteral("standard");
            Stage* raw = &s;
            s.state->set_wall_clock([raw] { return raw->now; });
        },
        [](Stage& s) {
            for (int i = 0; i < 600 && s.table->timer_frame().compass.rel < 0; ++i) s.step();
        });
}
std::unique_ptr<Stage>& stage_slot() { return TableBenchStage::slot(); }

PlayerView offer(int variant) {
    PlayerView v;
    v.phase = std::string(Phase::REACTION_WINDOW);
    v.hand = {{3, "5p"}, {4, "5p"}, {5, "3p"}, {6, "4p"}, {7, "6p"}};
    v.last_discard = LastDiscard{2, Tile{90, "5p"}};
    AvailableActions& a = v.available_actions;
    a.can_ron = variant % 2 == 1;
    a.can_peng = a.can_pass = a.can_exposed_kong = true;
    ChiOption o1, o2;
    o1.pair_tile_ids = {5, 6};
    o1.sequence_kinds = {"3p", "4p", "5p"};
    o2.pair_tile_ids = {6, 7};
    o2.sequence_kinds = {"4p", "5p", "6p"};
    a.chi_options = {o1, o2};
    return v;
}

// The timer display alone, once per frame: frozen (nothing changes) or
// running (the wall clock moves 16 ms a frame).
void BM_TimerDisplayAllocations(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no display (run through tools/with_test_env.sh)");
        return;
    }
    Stage* s = stage();
    const bool running = state.range(0) == 1;
    s->table->update_timer_hud();
    s->table->update_timer_hud();
    std::uint64_t allocs = 0;
    std::int64_t n = 0;
    for (auto _ : state) {
        if (running) s->now += 16;
        const std::uint64_t a0 = g_allocs;
        s->table->update_timer_hud();
        allocs += g_allocs - a0;
        ++n;
        if (running && s->now > T0 + 25'000) s->now = T0;
    }
    state.counters["allocs_per_frame"] = double(allocs) / double(std::max<std::int64_t>(1, n));
    {
        const std::uint64_t a0 = g_allocs;
        for (int seat = 0; seat < 4; ++seat) (void)s->table->controller()->solo_countdown(seat);
        state.counters["allocs_countdowns"] = double(g_allocs - a0);
    }
    state.counters["timer_shown"] = s->table->timer_frame().compass.rel >= 0 ? 1 : 0;
}
BENCHMARK(BM_TimerDisplayAllocations)->Arg(0)->Arg(1)->ArgNames({"running"})->Unit(benchmark::kMicrosecond);

// Rebuilding the seals for a changed offer, in ms per view.
void BM_PromptRebuild(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no display");
        return;
    }
    Stage* s = stage();
    CallPrompt prompt(s->win->contentItem(), {&s->clock, s->config.get(), nullptr});
    int i = 0;
    for (auto _ : state) {
        prompt.update_from_view(offer(i++));
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    prompt.clear_prompt();
    s->clock.tick(0.2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_PromptRebuild)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// A frame of the table, idle (0) or with the seals popping in again every
// ten frames (1).
void BM_Frame(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no display");
        return;
    }
    Stage* s = stage();
    CallPrompt* prompt = s->table->call_prompt();
    const bool popping = state.range(0) == 1;
    one_frame(s->win.get());
    QElapsedTimer t;
    double ms = 0;
    std::int64_t n = 0;
    for (auto _ : state) {
        t.start();
        if (popping && n % 10 == 0) prompt->update_from_view(offer(int(n / 10)));
        s->clock.tick(1.0 / 60);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        one_frame(s->win.get());
        ms += double(t.nsecsElapsed()) / 1e6;
        ++n;
    }
    frame_ms()[popping ? "popping" : "idle"] = ms / double(std::max<std::int64_t>(1, n));
    prompt->clear_prompt();
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(1)->ArgNames({"popping"})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const auto& m = frame_ms();
    if (m.count("idle") && m.count("popping") && m.at("idle") > 0)
        std::printf("\nframe with seals popping in / idle table frame: %.3f (idle %.2f ms)\n",
                    m.at("popping") / m.at("idle"), m.at("idle"));
    stage_slot().reset();
    benchmark::Shutdown();
    return 0;
}
