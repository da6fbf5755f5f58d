// The table's frame with a win on it, next to the idle table in the same
// run: blocks of frames with the win held at 1.0 s on a manual clock (the
// director, its stage and the focus drawing the table's view) and blocks
// with the stage cleared; the frame-time ratio (of the means, and of the
// medians, which a loaded machine's stalls move less), the draw calls the
// win adds (counted through the GL lookup hook) and heap allocations of a
// steady frame of the win (this program's own operator new, on the main
// thread). A held moment leaves the 3D view as it was; the second case
// makes the 3D view draw again on every frame on both sides, as it does
// while anything on the table moves.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "app_config.h"
#include "ceremony_director.h"
#include "credential_store.h"
#include "game_clock.h"
#include "game_types.h"
#include "gl_draw_counter.h"
#include "hand_3d_rack.h"
#include "scene_window.h"
#include "table_3d_scene.h"

#include "alloc_counter.h"

namespace {

class NoSecrets : public CredentialStore {
public:
    ReadResult read(const QString&) override { return {Status::NotFound, {}}; }
    void write(const QString&, const QString&, Done done) override {
        if (done) done(Status::Ok);
    }
    void remove(const QString&, Done done) override {
        if (done) done(Status::Ok);
    }
};

PlayerView hand() {
    static const char* const KINDS[16] = {"5p", "5p", "1m", "2m", "3m", "4m", "4s", "5s",
                                          "6s", "7p", "8p", "9p", "2s", "2s", "7m", "8m"};
    PlayerView v;
    v.phase = "PLAYER_TURN";
    v.gold_kind = "5p";
    for (int i = 0; i < 16; ++i) v.hand.push_back({100 + i, KINDS[i]});
    v.seats.resize(4);
    for (int s = 0; s < 4; ++s) v.seats[size_t(s)].seat = s;
    return v;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void BM_TableFrameDuringWin(benchmark::State& state) {
    const bool redraw_3d = state.range(0) != 0;
    // The settings last as long as the case (a static one would be torn
    // down after the application, at exit, and hang there).
    QTemporaryDir dir;
    AppConfig cfg(dir.path(), std::make_unique<NoSecrets>());
    GameClock frames;  // the window's
    GameClock clock;   // the ceremonies' and the table's, stepped by hand
    SceneWindow w(&frames);
    w.resize(1280, 720);
    Table3DScene table(&w, Table3DScene::Services{&clock, &cfg});
    table.hand_rack()->sync_view(hand());
    auto* d = new CeremonyDirector({&clock, &cfg, nullptr}, w.ui_root());
    d->bind_table(&table);
    w.show();
    w.wait_frames(10);

    auto start_win = [&] {
        d->enqueue(CeremonyJob::win_cutin(QStringLiteral("自摸"), QStringLiteral("林清"), QStringLiteral("linqing"), {},
                                          0, 1, 28, QStringLiteral("5p")));
        clock.advance(1.0);
    };
    double with_ms = 0, without_ms = 0;
    std::vector<double> with_frames, without_frames;
    std::uint64_t with_draws = 0, without_draws = 0;
    std::int64_t n = 0, counted_with = 0, counted_without = 0;
    long allocations = 0, alloc_frames = 0;
    QElapsedTimer t;
    // Blocks of 6 frames with the win and without it in turn; the first 2
    // frames of a block may have been prepared before the switch.
    for (auto _ : state) {
        const bool win = (n / 6) % 2 == 0;
        if (n % 6 == 0) {
            state.PauseTiming();
            if (win) start_win();
            else d->request_skip();
            state.ResumeTiming();
        }
        const bool counted = n % 6 >= 2;
        // The win held at 1.0 s: the clock steps by nothing, so every frame
        // draws the same moment; count what a steady frame allocates.
        if (win && counted) {
            t_allocations = 0;
            t_counting = true;
            clock.tick(0.0);
            t_counting = false;
            allocations += t_allocations;
            ++alloc_frames;
        }
        if (redraw_3d) w.view3d().item()->update();
        const auto d0 = GlDrawCounter::draw_calls();
        t.start();
        w.wait_frames(1);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        const auto dc = GlDrawCounter::draw_calls() - d0;
        if (counted) {
            (win ? with_ms : without_ms) += ms;
            (win ? with_draws : without_draws) += dc;
            (win ? with_frames : without_frames).push_back(ms);
            ++(win ? counted_with : counted_without);
        }
        ++n;
    }
    const double nw = double(std::max<std::int64_t>(1, counted_with));
    const double nwo = double(std::max<std::int64_t>(1, counted_without));
    state.counters["frame_ms_win"] = with_ms / nw;
    state.counters["frame_ms_idle"] = without_ms / nwo;
    state.counters["frame_ratio_win_over_idle"] = without_ms > 0 ? (with_ms / nw) / (without_ms / nwo) : 0;
    const double med_with = median(with_frames), med_without = median(without_frames);
    state.counters["median_ms_win"] = med_with;
    state.counters["median_ms_idle"] = med_without;
    state.counters["median_ratio"] = med_without > 0 ? med_with / med_without : 0;
    state.counters["win_draw_calls"] = double(with_draws) / nw - double(without_draws) / nwo;
    state.counters["allocs_per_steady_win_tick"] = alloc_frames ? double(allocations) / double(alloc_frames) : 0;
    state.counters["gl_hooked"] = GlDrawCounter::active() ? 1 : 0;
    delete d;
    w.hide();
}
BENCHMARK(BM_TableFrameDuringWin)->Arg(0)->Arg(1)->ArgNames({"redraw_3d"})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(240);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) qputenv("QSG_RHI_BACKEND", "opengl");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
