// The table screen at its busiest moment, a win, against the idle table in
// the same run. Two solo tables over the 3D table, one after the other (two
// 3D tables cannot share the run's tile and hand meshes at once), each on a
// clock of its own: one waits for the player's first discard; on the other
// the seat on the right was dealt a heavenly win, the gold flip before it
// is tapped away, and the table is held 0.6 s into the win, where the final hands lie revealed, the vortex's ring
// bursts outward, the pillar stands and the cut-in (focus, vignette, slash
// band, figure, foil, banner) shows. Frame time (mean and median) and its
// ratio, the draw calls the win adds and main-thread heap allocations of a
// held frame of the win; at the win, blocks with the ceremony layer shown
// and hidden take turns, so what the cut-in adds is measured drift for
// drift. The held moment leaves the 3D view as it was; the second case of
// each makes the 3D view draw again on every frame, as it does while
// anything on the table moves.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <new>
#include <vector>

#include "ceremony_director.h"
#include "fuzhou_local_engine.h"
#include "gl_draw_counter.h"
#include "scripted_wall.h"
#include "table_bench_stage.h"
#include "vfx_ceremony_layer.h"

#include "alloc_counter.h"

namespace {

using Stage = TableBenchStage;

// Seat 1, on the player's right, deals itself a winning hand: the round
// ends at the opening, while the gold flip plays.
ScriptedWall heavenly_wall() {
    ScriptedWall w;
    w.dealer = 1;
    w.hands[1] = "1m 1m 1m 2m 2m 2m 3m 3m 3m 4m 4m 4m 5m 5m 5m 6m";
    w.dealer_extra = "6m";
    w.tail = "9p";
    return w;
}

// The player deals and holds: the table waits for a discard.
ScriptedWall waiting_wall() {
    ScriptedWall w;
    w.dealer = 0;
    w.tail = "9p";
    return w;
}

std::function<void(Stage&)> on_wall(const ScriptedWall& wall) {
    return [wall](Stage& s) {
        s.on_3d = true;
        // The wall clock stands still too: a turn timer's second going by
        // would draw the 3D view now and then.
        s.now = 1'700'000'000'000;
        Stage* raw = &s;
        s.state->set_wall_clock([raw] { return raw->now; });
        s.engine_factory = [wall] {
            auto e = std::make_unique<FuzhouLocalEngine>(wall.source(), 7);
            e->start_round(wall.dealer);
            return e;
        };
    };
}

SceneWindow* scene_of(Stage* s) { return static_cast<SceneWindow*>(s->win.get()); }

const CeremonyJob* active_job(Stage* s) {
    VfxCeremonyLayer* layer = s->table->ceremony_layer();
    return layer && layer->director() ? layer->director()->active_job() : nullptr;
}

const CeremonyJob* cutin(Stage* s) {
    const CeremonyJob* job = active_job(s);
    return job && job->key == QLatin1String("tianhu") ? job : nullptr;
}

bool has_object(QObject* root, const char* name) {
    return root && root->findChild<QObject*>(QString::fromLatin1(name)) != nullptr;
}

// What shows at the held moment, by piece (1 = there).
struct Pieces {
    bool reveal = false, vortex = false, pillar = false, cutin = false;
    bool all() const { return reveal && vortex && pillar && cutin; }
};

Pieces pieces(Stage* s) {
    Pieces p;
    Table3DScene* t = s->table->table_3d();
    if (!t) return p;
    p.reveal = t->is_showing_reveal();
    p.vortex = t->live_vortex_count() > 0;
    p.pillar = t->win_pillar() && t->win_pillar().get("visible").toBool();
    p.cutin = cutin(s) && has_object(s->table, "CutinFigure") && has_object(s->table, "SlashBand");
    return p;
}

// The table of a case, made when the case starts; the other goes first
// (two 3D tables cannot share the run's tile and hand meshes at once).
std::unique_ptr<Stage>& stage_slot() { return Stage::slot(); }
bool g_win_stage = false;
Pieces g_at_hold;

Stage* idle_stage() {
    std::unique_ptr<Stage>& s = stage_slot();
    if (s && !g_win_stage) return s.get();
    s.reset();
    g_win_stage = false;
    s = Stage::make(on_wall(waiting_wall()), [](Stage& st) {
        for (int i = 0; i < 90; ++i) st.step();
        scene_of(&st)->wait_frames(3);
    });
    return s.get();
}

Stage* win_stage() {
    std::unique_ptr<Stage>& s = stage_slot();
    if (s && g_win_stage) return s.get();
    s.reset();
    g_win_stage = true;
    s = Stage::make(on_wall(heavenly_wall()), [](Stage& st) {
        scene_of(&st)->wait_frames(2);
        // Up to the win, drawing now and then; the player taps the gold
        // flip away as the vortex starts, so the cut-in begins with it;
        // then 0.6 s of frames, each one drawn, as a player would see them.
        CeremonyDirector* director = st.table->ceremony_layer()->director();
        for (int i = 0; i < 900 && !cutin(&st); ++i) {
            st.step();
            if (st.table->table_3d()->live_vortex_count() > 0) {
                if (active_job(&st)) director->request_skip();
                scene_of(&st)->wait_frames(1);
            } else if (i % 15 == 0) {
                scene_of(&st)->wait_frames(1);
            }
        }
        for (int i = 0; i < 36; ++i) {
            st.step();
            scene_of(&st)->wait_frames(1);
        }
    });
    g_at_hold = pieces(s.get());
    return s.get();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Frame times of a held table in two sides that take turns in blocks of 6
// frames (the first 2 of a block uncounted): `side(b)` readies side b.
struct Sides {
    std::vector<double> ms[2];
    std::uint64_t draws[2] = {0, 0};
    long allocations = 0, alloc_frames = 0;
    double mean(int b) const {
        double sum = 0;
        for (double v : ms[b]) sum += v;
        return ms[b].empty() ? 0 : sum / double(ms[b].size());
    }
    double draws_per_frame(int b) const { return ms[b].empty() ? 0 : double(draws[b]) / double(ms[b].size()); }
};

void held_frames(benchmark::State& state, Stage* s, bool redraw_3d, const std::function<void(int)>& side, Sides& out) {
    std::int64_t n = 0;
    int current = -1;
    QElapsedTimer t;
    for (auto _ : state) {
        const int b = int((n / 6) % 2);
        const bool counted = n % 6 >= 2;
        if (b != current) {
            side(b);
            current = b;
        }
        t_allocations = 0;
        t_counting = true;
        s->clock.tick(0.0);  // the moment held: the clock steps by nothing
        t_counting = false;
        QCoreApplication::processEvents();
        if (b == 0 && counted) {
            out.allocations += t_allocations;
            ++out.alloc_frames;
        }
        if (redraw_3d) scene_of(s)->view3d().item()->update();
        const auto d0 = GlDrawCounter::draw_calls();
        t.start();
        scene_of(s)->wait_frames(1);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (counted) {
            out.ms[b].push_back(ms);
            out.draws[b] += GlDrawCounter::draw_calls() - d0;
        }
        ++n;
    }
}

std::string key(const char* name, bool redraw_3d) { return std::string(name) + (redraw_3d ? "_redraw_3d" : ""); }

// The idle table, waiting for the player's discard.
void BM_IdleFrame(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no display (run through tools/with_test_env.sh)");
        return;
    }
    const bool redraw_3d = state.range(0) != 0;
    Stage* s = idle_stage();
    Sides sides;
    held_frames(state, s, redraw_3d, [](int) {}, sides);
    std::vector<double> all = sides.ms[0];
    all.insert(all.end(), sides.ms[1].begin(), sides.ms[1].end());
    double sum = 0;
    for (double v : all) sum += v;
    const double mean = all.empty() ? 0 : sum / double(all.size());
    state.counters["frame_ms"] = mean;
    state.counters["median_ms"] = median(all);
    state.counters["draw_calls"] = all.empty() ? 0 : double(sides.draws[0] + sides.draws[1]) / double(all.size());
    frame_ms()[key("idle", redraw_3d)] = mean;
    frame_ms()[key("idle_median", redraw_3d)] = median(all);
    frame_ms()[key("idle_draws", redraw_3d)] = state.counters["draw_calls"];
}
BENCHMARK(BM_IdleFrame)->Arg(0)->Arg(1)->ArgNames({"redraw_3d"})->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(240);

// The win held at its busiest, in blocks with the ceremony layer (the
// cut-in) shown and hidden in turn, so what the cut-in adds is measured
// against the same table drift for drift.
void BM_BusiestFrame(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no display (run through tools/with_test_env.sh)");
        return;
    }
    const bool redraw_3d = state.range(0) != 0;
    Stage* s = win_stage();
    state.counters["reveal"] = g_at_hold.reveal;
    state.counters["vortex"] = g_at_hold.vortex;
    state.counters["pillar"] = g_at_hold.pillar;
    state.counters["cutin"] = g_at_hold.cutin;
    if (!g_at_hold.all()) {
        std::fprintf(stderr, "held moment: reveal %d vortex %d pillar %d cut-in %d\n", g_at_hold.reveal,
                     g_at_hold.vortex, g_at_hold.pillar, g_at_hold.cutin);
        state.SkipWithError("the held moment lacks a piece of the win");
        return;
    }
    QQuickItem* layer = s->table->ceremony_layer();
    Sides sides;
    held_frames(state, s, redraw_3d, [layer](int b) { layer->setVisible(b == 0); }, sides);
    layer->setVisible(true);
    state.counters["frame_ms_win"] = sides.mean(0);
    state.counters["median_ms_win"] = median(sides.ms[0]);
    state.counters["frame_ms_without_cutin"] = sides.mean(1);
    state.counters["cutin_adds_ms"] = sides.mean(0) - sides.mean(1);
    state.counters["cutin_draw_calls"] = sides.draws_per_frame(0) - sides.draws_per_frame(1);
    state.counters["allocs_per_held_win_tick"] =
        sides.alloc_frames ? double(sides.allocations) / double(sides.alloc_frames) : 0;
    state.counters["gl_hooked"] = GlDrawCounter::active() ? 1 : 0;
    frame_ms()[key("win", redraw_3d)] = sides.mean(0);
    frame_ms()[key("win_median", redraw_3d)] = median(sides.ms[0]);
    frame_ms()[key("win_draws", redraw_3d)] = sides.draws_per_frame(0);
}
BENCHMARK(BM_BusiestFrame)->Arg(0)->Arg(1)->ArgNames({"redraw_3d"})->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(240);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) qputenv("QSG_RHI_BACKEND", "opengl");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const auto& m = frame_ms();
    for (bool redraw : {false, true}) {
        const std::string w = key("win", redraw), i = key("idle", redraw);
        if (!m.count(w) || !m.count(i) || m.at(i) <= 0) continue;
        const double wm = m.at(key("win_median", redraw)), im = m.at(key("idle_median", redraw));
        std::printf("\nbusiest frame / idle table frame%s: %.3f (medians %.3f); win %.2f ms, idle %.2f ms: the win adds "
                    "%.2f ms and %.1f draw calls\n",
                    redraw ? ", both 3D views drawn every frame" : "", m.at(w) / m.at(i), im > 0 ? wm / im : 0.0,
                    m.at(w), m.at(i), m.at(w) - m.at(i),
                    m.at(key("win_draws", redraw)) - m.at(key("idle_draws", redraw)));
    }
    stage_slot().reset();  // while the application still exists
    benchmark::Shutdown();
    return 0;
}
