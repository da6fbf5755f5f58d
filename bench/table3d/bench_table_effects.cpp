// The table's effects and ambient layers on the real table: heap
// allocations made by the clock's tick in the steady frames of a discard
// flight with its ripple (counted by this program's operator new; the
// effect's first frame, which starts its tweens, is left out), and the frame
// time with the ambient layers on as a ratio to the layers paused, for each
// ambient mode, in one run (blocks of frames alternate between the two).
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>

#include "table_scene_fixture.h"

#include "alloc_counter.h"

namespace {

std::unique_ptr<TableStage> g_stage;
TableStage& stage() {
    if (!g_stage) {
        g_stage = std::make_unique<TableStage>();
        g_stage->config->hand_animation_enabled = false;  // the flight path
        g_stage->show();
        g_stage->table->sync_view(TableViews::round_view(12));
        g_stage->advance(0.5);
    }
    return *g_stage;
}

// Steady frames of a discard flight and its ripple: ticks 2 to 15 of the
// flight's 16 at 60 Hz.
void BM_AllocationsPerEffectFrame(benchmark::State& state) {
    TableStage& s = stage();
    long frames = 0, allocs = 0;
    for (auto _ : state) {
        s.table->animate_discard_flight(1, QStringLiteral("4s"), false);
        s.table->spawn_discard_ripple(false);
        s.clock.tick(1.0 / 60);  // the first frame starts the tweens
        for (int i = 0; i < 14; ++i) {
            t_allocations = 0;
            t_counting = true;
            s.clock.tick(1.0 / 60);
            t_counting = false;
            allocs += t_allocations;
            ++frames;
        }
        for (int i = 0; i < 20; ++i) s.clock.tick(1.0 / 60);  // both end
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["allocations_per_frame"] = double(allocs) / double(std::max(frames, 1L));
}
BENCHMARK(BM_AllocationsPerEffectFrame)->Iterations(20);

const char* const MODE_THEMES[3] = {"classic_indigo", "jasmine_celadon", "lacquer_vermilion"};
const char* const MODE_NAMES[3] = {"sakura", "tea_mist", "gold_dust"};

// Milliseconds of n rendered frames.
double time_frames(TableStage& s, int n) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
        s.clock.tick(1.0 / 60);
        s.window->wait_frames(1);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Each iteration times a block of frames with the layers paused and a
// block with them on, so a loaded machine's drift falls on both sides.
void BM_AmbientOnOverPaused(benchmark::State& state) {
    const int mode = int(state.range(0));
    TableStage& s = stage();
    s.table->apply_table_theme(QString::fromLatin1(MODE_THEMES[mode]));
    double paused = 0, on = 0;
    for (auto _ : state) {
        s.table->set_petals_ceremony_paused(true);
        time_frames(s, 2);
        paused += time_frames(s, 6);
        s.table->set_petals_ceremony_paused(false);
        time_frames(s, 2);
        on += time_frames(s, 6);
    }
    state.counters["frame_ratio_to_paused"] = paused > 0 ? on / paused : 0;
    state.counters["paused_ms_per_frame"] = paused / (6.0 * double(state.iterations()));
    state.SetLabel(MODE_NAMES[mode]);
}
BENCHMARK(BM_AmbientOnOverPaused)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6.0);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) qputenv("QSG_RHI_BACKEND", "opengl");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_stage.reset();
    return 0;
}
