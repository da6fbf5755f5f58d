// The tile rack on this machine's renderer (Mesa's llvmpipe under Xvfb:
// run through tools/with_test_env.sh).
//   BM_RackSteadyFrame       heap allocations of one frame-loop step at rest
//                            (coach bars showing, the best one pulsing)
//   BM_RackPointerMove       allocations of a drag move and of a hover move
//   BM_RackSyncAfterDiscard  nodes a view makes after a discard, and its time
//   BM_TableFrameRack        the 3D table (Table3DScene) rendered with its rack
//                            shown and hidden on alternate frames: frame
//                            times, their ratio, and the draw calls the rack
//                            adds against 2 per tile + 1 per shadow, badge
//                            and bar (the table's ambient occlusion draws
//                            each opaque tile surface once more, into its
//                            depth texture).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuick3DObject>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <set>

#include "game_clock.h"
#include "gl_draw_counter.h"
#include "hand_3d_rack.h"
#include "scene_handles.h"
#include "scene_window.h"
#include "table_3d_scene.h"
#include "tile_mesh_factory.h"

// ---- every heap allocation of this process is counted
namespace {
std::atomic<std::uint64_t> g_allocs{0};
}
void* operator new(std::size_t n) {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

const char* const KINDS[17] = {"1m", "2m", "3m", "5m", "5m", "7m", "8m", "2p", "3p",
                               "4p", "6p", "7s", "8s", "9s", "1z", "5z", "3s"};

PlayerView rack_view(int skip_id = -1, bool drawn = true) {
    PlayerView v;
    v.phase = "PLAYER_TURN";
    v.gold_kind = "5m";
    for (int i = 0; i < 17; ++i)
        if (i != skip_id && (drawn || i < 16)) v.hand.push_back({i, KINDS[i]});
    if (drawn && skip_id != 16) v.just_drawn_tile_id = 16;
    v.available_actions.can_discard = true;
    v.seats.resize(4);
    v.seats[0].melds = {Meld{"PENG", {{120, "7z"}, {121, "7z"}, {122, "7z"}}, 1, 122},
                        Meld{"CONCEALED_KONG", {{130, "9p"}, {131, "9p"}, {132, "9p"}, {133, "9p"}}, {}, {}}};
    return v;
}

struct Stage {
    GameClock clock;
    std::unique_ptr<SceneWindow> window;
    SceneNode camera;
    QVector3D home{0, 10.25f, 9.75f};
    std::unique_ptr<Hand3DRack> rack;

    Stage() {
        TileMeshFactory::clear_caches();
        window = std::make_unique<SceneWindow>(&clock);
        window->resize(1600, 720);
        camera = window->camera();
        camera.set_position(home).set("fieldOfView", 34.0).set("clipNear", 0.15).set("clipFar", 85.0);
        SceneFactory::invoke(camera.object(), "lookAt", {QVariant::fromValue(QVector3D(0, 0, -0.2f))});
        Hand3DRack::Services svc;
        svc.clock = &clock;
        svc.effects.play_sfx = [](const QString&, double) {};
        svc.effects.vibrate = [](int) {};
        svc.effects.push_toast = [](const QString&, const QString&) {};
        rack = std::make_unique<Hand3DRack>(window.get(), camera.object(), svc);
        rack->bind_camera(camera);
        rack->sync_view(rack_view());
        rack->set_recommended_tiles({14, 15, 1});
        clock.advance(1.0);
    }
};

void BM_RackSteadyFrame(benchmark::State& state) {
    static Stage& s = *new Stage;  // left alive: freed after the application it would crash
    const std::uint64_t a0 = g_allocs.load();
    std::int64_t n = 0;
    for (auto _ : state) {
        s.clock.tick(1.0 / 60.0);
        ++n;
    }
    state.counters["allocs_per_frame"] = double(g_allocs.load() - a0) / double(std::max<std::int64_t>(1, n));
}
BENCHMARK(BM_RackSteadyFrame);

void BM_RackPointerMove(benchmark::State& state) {
    static Stage& s = *new Stage;  // left alive: freed after the application it would crash
    const bool drag = state.range(0) == 1;
    const QPointF c = s.rack->get_tile_screen_center(5);
    if (drag) s.rack->handle_pointer({PointerRecord::Kind::MousePress, c, -1, true, false, 100000});
    const std::uint64_t a0 = g_allocs.load();
    std::int64_t n = 0;
    for (auto _ : state) {
        // a drag across the detent and back, or a hover across two tiles
        const QPointF p = drag ? c + QPointF(double(n % 7), (n % 2) ? -50.0 : -20.0)
                               : s.rack->get_tile_screen_center(int(n % 2) + 5);
        s.rack->handle_pointer({PointerRecord::Kind::MouseMove, p, -1, true, false, 100000 + n});
        ++n;
    }
    state.counters["allocs_per_move"] = double(g_allocs.load() - a0) / double(std::max<std::int64_t>(1, n));
    if (drag) s.rack->handle_pointer({PointerRecord::Kind::MouseRelease, c, -1, true, false, 100000 + n});
}
BENCHMARK(BM_RackPointerMove)->Arg(0)->Arg(1)->ArgNames({"drag"});

void BM_RackSyncAfterDiscard(benchmark::State& state) {
    static Stage& s = *new Stage;  // left alive: freed after the application it would crash
    const PlayerView full = rack_view(), after = rack_view(6, false);
    std::int64_t created = 0, n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.rack->sync_view(full);
        std::set<QObject*> before;
        for (int i = 0; i < s.rack->get_tile_count(); ++i) before.insert(s.rack->tile_node(i).object());
        state.ResumeTiming();
        s.rack->sync_view(after);  // 7m was discarded, the drawn tile sorted in
        state.PauseTiming();
        for (int i = 0; i < s.rack->get_tile_count(); ++i) created += before.count(s.rack->tile_node(i).object()) ? 0 : 1;
        ++n;
        state.ResumeTiming();
    }
    state.counters["nodes_created_per_sync"] = double(created) / double(std::max<std::int64_t>(1, n));
}
BENCHMARK(BM_RackSyncAfterDiscard)->Unit(benchmark::kMicrosecond);

void BM_TableFrameRack(benchmark::State& state) {
    struct TableStage {
        GameClock clock;
        std::unique_ptr<SceneWindow> window;
        std::unique_ptr<Table3DScene> table;
        TableStage() {
            TileMeshFactory::clear_caches();
            window = std::make_unique<SceneWindow>(&clock);
            window->resize(1600, 720);
            table = std::make_unique<Table3DScene>(window.get(), Table3DScene::Services{&clock, nullptr});
            table->hand_rack()->sync_view(rack_view());
            table->hand_rack()->set_recommended_tiles({14, 15, 1});
            clock.advance(1.0);
        }
    };
    static TableStage& s = *new TableStage;  // left alive, as above
    SceneWindow& w = *s.window;
    Hand3DRack* rack = s.table->hand_rack();
    w.show();
    w.wait_frames(10);
    double with_ms = 0, without_ms = 0;
    std::uint64_t with_draws = 0, without_draws = 0;
    std::int64_t frames = 0, counted_with = 0, counted_without = 0;
    QElapsedTimer t;
    // blocks of 6 frames, shown and hidden in turn; the first 2 frames of a
    // block may still have been prepared before the switch and are not counted
    for (auto _ : state) {
        const bool shown = (frames / 6) % 2 == 0;
        const bool counted = frames % 6 >= 2;
        rack->set_visible(shown);
        // a hair of shake, so every frame has something new to draw
        s.table->trigger_camera_shake(0.05);
        s.clock.tick(1.0 / 60.0);
        const auto d0 = GlDrawCounter::draw_calls();
        t.start();
        w.wait_frames(1);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        const auto d = GlDrawCounter::draw_calls() - d0;
        if (counted) {
            (shown ? with_ms : without_ms) += ms;
            (shown ? with_draws : without_draws) += d;
            ++(shown ? counted_with : counted_without);
        }
        ++frames;
    }
    const double nw = double(std::max<std::int64_t>(1, counted_with));
    const double nwo = double(std::max<std::int64_t>(1, counted_without));
    state.counters["frame_ms_with_rack"] = with_ms / nw;
    state.counters["frame_ms_without_rack"] = without_ms / nwo;
    state.counters["frame_ratio_with_over_without"] = without_ms > 0 ? (with_ms / nw) / (without_ms / nwo) : 0;
    state.counters["rack_draw_calls"] = double(with_draws) / nw - double(without_draws) / nwo;
    // 17 hand and 7 meld tiles, a shadow each, 2 seals, 3 bars (the vignette beside)
    const int tiles = rack->get_tile_count() + rack->meld_tile_count();
    state.counters["draw_call_bound"] = 2 * tiles + tiles + 2 + 3;
    state.counters["gl_hooked"] = GlDrawCounter::active() ? 1 : 0;
    w.hide();
}
BENCHMARK(BM_TableFrameRack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(72);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) qputenv("QSG_RHI_BACKEND", "opengl");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
