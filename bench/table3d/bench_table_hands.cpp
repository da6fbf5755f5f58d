// The seats' hands on the real table, same camera, rivers and walls full:
// frame time with every hand hidden, with one hand always mid-motion and
// with four, as ratios to the hidden case; the draw calls each moving hand
// adds; milliseconds per motion start; heap allocations made by the clock's
// tick of a frame while a motion runs (counted by this program's operator
// new), rendering excluded.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>

#include "gl_draw_counter.h"
#include "hand_avatar_3d.h"
#include "table_scene_fixture.h"

#include "alloc_counter.h"

namespace {

PlayerView full_view() {
    PlayerView v = TableViews::round_view(18, 0);
    v.remaining_live_tiles = 80;
    v.current_turn_seat = 1;
    return v;
}

std::unique_ptr<TableStage> g_stage;
TableStage& stage() {
    if (!g_stage) {
        g_stage = std::make_unique<TableStage>();
        g_stage->show();
        g_stage->table->sync_view(full_view());
        g_stage->advance(0.5);
    }
    return *g_stage;
}

// Keeps `hands` seats' hands moving: each starts a meld push again whenever
// the last one ended (0.76 s), so every frame has them in motion.
void keep_moving(TableStage& s, int hands) {
    for (int r = 0; r < hands; ++r)
        if (!s.table->get_hand_avatar(r)->is_busy) s.table->play_hand_meld_push(r);
}

double g_hidden_ms = 0, g_hidden_draws = 0;

void frames(benchmark::State& state, int hands) {
    TableStage& s = stage();
    s.table->hide_all_hand_avatars();
    for (int i = 0; i < 10; ++i) {
        keep_moving(s, hands);
        s.clock.tick(1.0 / 60);
        s.window->wait_frames(1);
    }
    SceneNode cam = s.table->camera();
    const QVector3D home = cam.position();
    const auto draws0 = GlDrawCounter::draw_calls();
    std::int64_t n = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        keep_moving(s, hands);
        // without a hand nothing would change: sway the camera a hair
        cam.set_position(home + QVector3D(0.001f * float(n % 2), 0, 0));
        s.clock.tick(1.0 / 60);
        s.window->wait_frames(1);
        ++n;
    }
    cam.set_position(home);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() /
                      double(std::max<std::int64_t>(n, 1));
    const double draws = double(GlDrawCounter::draw_calls() - draws0) / double(std::max<std::int64_t>(n, 1));
    state.counters["draw_calls_per_frame"] = draws;
    state.counters["gl_hooked"] = GlDrawCounter::active() ? 1 : 0;
    if (hands == 0) {
        g_hidden_ms = ms;
        g_hidden_draws = draws;
    } else if (g_hidden_ms > 0) {
        state.counters["frame_ratio_to_hidden"] = ms / g_hidden_ms;
        state.counters["draw_calls_per_hand"] = (draws - g_hidden_draws) / hands;
    }
    s.table->hide_all_hand_avatars();
}
void BM_TableFrameHandsHidden(benchmark::State& state) { frames(state, 0); }
void BM_TableFrameOneHandMoving(benchmark::State& state) { frames(state, 1); }
void BM_TableFrameFourHandsMoving(benchmark::State& state) { frames(state, 4); }
BENCHMARK(BM_TableFrameHandsHidden)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_TableFrameOneHandMoving)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_TableFrameFourHandsMoving)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// A motion start: the plan, the tween, the held tile (the discard) or the
// glow (the gold flip); what it cuts is freed at the end of the frame.
void BM_MotionStart(benchmark::State& state) {
    TableStage& s = stage();
    const bool discard = state.range(0) == 0;
    for (auto _ : state) {
        if (discard) s.table->play_hand_discard(1, "3m", false);
        else s.table->play_hand_gold_flick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    s.table->hide_all_hand_avatars();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.SetLabel(discard ? "discard" : "gold flip");
}
BENCHMARK(BM_MotionStart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Heap allocations of the clock's tick per frame while a meld push runs
// (its steps and parts were made at the start).
void BM_AllocationsPerMotionFrame(benchmark::State& state) {
    TableStage& s = stage();
    long frames = 0, allocs = 0;
    for (auto _ : state) {
        s.table->play_hand_meld_push(2);
        s.clock.tick(1.0 / 60);  // the tween's first frame starts its parts
        for (int i = 0; i < 30; ++i) {
            t_allocations = 0;
            t_counting = true;
            s.clock.tick(1.0 / 60);
            t_counting = false;
            allocs += t_allocations;
            ++frames;
        }
    }
    s.table->hide_all_hand_avatars();
    state.counters["allocations_per_frame"] = double(allocs) / double(std::max(frames, 1L));
}
BENCHMARK(BM_AllocationsPerMotionFrame)->Iterations(20);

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
