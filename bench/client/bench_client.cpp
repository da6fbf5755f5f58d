// Frame time and draw calls per frame of the client's showcase: 144
// instanced tiles (lying and standing kinds, a wall of backs) plus the 42
// rack tiles, the gold seals, the felt and the 2D panel, with shadows. Two
// more cases draw a block of 144 tiles, instanced and as separate models.
// Every frame moves the camera a hair: a View3D whose scene did not change
// reuses its last image, which would measure nothing.
//
// The empty 3D table (lights, shadows, occlusion, the post effect, the
// body) is measured in the same run, whole and without occlusion (the post
// effect's pass and the depth pre-pass it needs), without the post effect
// (occlusion included) and without the key spot's shadow, and printed at
// the end as ratios to the showcase's frame time.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQuaternion>

#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game_clock.h"
#include "gl_draw_counter.h"
#include "scene_geometry.h"
#include "scene_handles.h"
#include "scene_instancing.h"
#include "scene_window.h"
#include "showcase_scene.h"
#ifdef VELMORA_HAS_TILES
#include "hand_mesh_builder.h"
#include "hand_rig_cache.h"
#include "table_3d_scene.h"
#include "tile_mesh_factory.h"
#endif

namespace {

// Google Benchmark calls a case several times; each window is built once
// (shared tile meshes belong to the window that first shows them).
struct Stage {
    GameClock clock;
    std::unique_ptr<SceneWindow> window;
    std::unique_ptr<ShowcaseScene> showcase;
    SceneNode camera;
    QVector3D home;
};

// Stages that must go while the application still exists.
std::vector<std::function<void()>>& before_exit() {
    static std::vector<std::function<void()>> v;
    return v;
}

// Milliseconds per frame of each case, for the ratios printed at the end.
std::map<std::string, double>& frame_ms() {
    static std::map<std::string, double> m;
    return m;
}

void run_frames(benchmark::State& state, Stage& s, const std::string& key) {
    SceneWindow& w = *s.window;
    // Only the measured window is on screen: a window left showing keeps
    // rendering and would count in the next case.
    w.show();
    w.wait_frames(10);  // shaders compiled, caches warm
    const auto draws0 = GlDrawCounter::draw_calls();
    const auto inst0 = GlDrawCounter::instanced_calls();
    std::int64_t frames = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        const double phase = 0.1 * double(frames);
        s.camera.set_position(s.home + QVector3D(float(std::cos(phase)), 0, float(std::sin(phase))) * 0.004f);
        w.wait_frames(1);
        ++frames;
    }
    const double n = double(std::max<std::int64_t>(1, frames));
    frame_ms()[key] = double(timer.nsecsElapsed()) / 1e6 / n;
    state.counters["draw_calls_per_frame"] = double(GlDrawCounter::draw_calls() - draws0) / n;
    state.counters["instanced_calls_per_frame"] = double(GlDrawCounter::instanced_calls() - inst0) / n;
    state.counters["gl_hooked"] = GlDrawCounter::active() ? 1 : 0;
    state.counters["view3d_render_ms"] = w.render_stats().render_ms;
    w.hide();
}

void BM_ShowcaseFrame(benchmark::State& state) {
    static Stage s;
    if (!s.window) {
        s.window = std::make_unique<SceneWindow>(&s.clock);
        s.window->resize(1280, 720);
        s.showcase = std::make_unique<ShowcaseScene>(s.window.get());
        before_exit().push_back([] {
            s.showcase.reset();
            s.window.reset();
        });
        s.camera = s.window->camera();
        s.home = s.camera.position();
    }
    state.counters["instanced_tiles"] = s.showcase->instanced_tile_count();
    run_frames(state, s, "showcase");
}
BENCHMARK(BM_ShowcaseFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

#ifdef VELMORA_HAS_TILES
// 144 lying tiles in an 18 x 8 block under one shadowed light, drawn either
// as one instanced Model or as one Model per tile (what instancing avoids).
void build_block(Stage& s, bool instanced) {
    TileMeshFactory::clear_caches();  // fresh shared meshes for this window
    s.window = std::make_unique<SceneWindow>(&s.clock);
    SceneWindow& w = *s.window;
    w.resize(1280, 720);
    s.camera = w.camera();
    s.home = QVector3D(0, 11, 9);
    s.camera.set_position(s.home);
    SceneFactory::invoke(s.camera.object(), "lookAt", {QVariant::fromValue(QVector3D(0, 0, 0))});
    Scene::directional_light(w.scene_root(), {{"eulerRotation", QVector3D(-58, -28, 0)},
                                              {"castsShadow", true},
                                              {"shadowMapQuality", 1},
                                              {"shadowBias", 0.5}});
    QObject* back = TileMeshFactory::create_back_material();
    SceneFactory::reparent(back, w.scene_root());
    QObject* face = TileMeshFactory::create_porcelain_material(instanced);
    SceneFactory::reparent(face, w.scene_root());
    const auto place = [](int i) { return QVector3D((float(i % 18) - 8.5f) * 0.47f, 0, (float(i / 18) - 3.5f) * 0.66f); };
    if (instanced) {
        auto m = Scene::model(w.scene_root());
        auto* mesh = new SceneGeometry(m.node());
        mesh->override_bounds({-4.5f, 0, -3}, {4.5f, 0.3f, 3});
        mesh->set_subsets(TileMeshFactory::get_flat_tile_mesh()->subsets());
        m.set_geometry(mesh).add_material(face).add_material(back);
        std::vector<SceneInstancing::Instance> inst;
        for (int i = 0; i < 144; ++i) inst.push_back({place(i), {0.7f, 0.7f, 0.7f}, {}, Qt::white, {float(i % 42), 0, 0, 0}});
        auto* in = new SceneInstancing(m.node());
        in->set_instances(inst);
        m.set_instancing(in);
    } else {
        for (int i = 0; i < 144; ++i) {
            auto t = Scene::model(w.scene_root());
            t.set_geometry(TileMeshFactory::get_flat_tile_mesh());
            t.set_position(place(i)).set_scale(0.7f);
            t.add_material(face).add_material(back);
        }
    }
}

void BM_144TilesInstanced(benchmark::State& state) {
    static Stage s;
    if (!s.window) {
        build_block(s, true);
        before_exit().push_back([] { s.window.reset(); });
    }
    run_frames(state, s, "block_instanced");
}
BENCHMARK(BM_144TilesInstanced)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_144TilesSeparate(benchmark::State& state) {
    static Stage s;
    if (!s.window) {
        build_block(s, false);
        before_exit().push_back([] { s.window.reset(); });
    }
    run_frames(state, s, "block_separate");
}
BENCHMARK(BM_144TilesSeparate)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The empty table as the table screen shows it, with one of its costs
// taken away: 0 none, 1 occlusion, 2 the post effect with its occlusion,
// 3 the spot's shadow.
using TableStages = std::map<std::int64_t, std::pair<std::unique_ptr<Stage>, std::unique_ptr<Table3DScene>>>;

// The table of one case, built once in its own 1280 x 720 window and
// dressed by `configure`; freed before the application goes.
Stage& table_stage(TableStages& stages, std::int64_t key, const std::function<void(Table3DScene&)>& configure) {
    if (stages.empty()) before_exit().push_back([&stages] {
        for (auto& [k, v] : stages) {
            v.second.reset();
            v.first.reset();
        }
    });
    auto& slot = stages[key];
    if (!slot.first) {
        slot.first = std::make_unique<Stage>();
        Stage& s = *slot.first;
        s.window = std::make_unique<SceneWindow>(&s.clock);
        s.window->resize(1280, 720);
        // the shared tile and hand meshes belong to one window at a time
        TileMeshFactory::clear_caches();
        HandMeshBuilder::clear_caches();
        HandRigCache::forget_geometry();
        slot.second = std::make_unique<Table3DScene>(s.window.get());
        configure(*slot.second);
        s.camera = slot.second->camera();
        s.home = TableCameraMotion::BASE_POS;
    }
    return *slot.first;
}

void BM_EmptyTable(benchmark::State& state) {
    static TableStages stages;
    Stage& s = table_stage(stages, state.range(0), [&state](Table3DScene& t) {
        switch (state.range(0)) {
        case 1: Table3DScene::set_post_occlusion(t.post_effect(), false); break;
        case 2: SceneFactory::clear_list(t.environment().object(), QStringLiteral("effects")); break;
        case 3: t.key_spot().set("castsShadow", false); break;
        default: break;
        }
    });
    run_frames(state, s, "table:" + std::to_string(state.range(0)));
}
BENCHMARK(BM_EmptyTable)
    ->Arg(0)->Arg(1)->Arg(2)->Arg(3)
    ->ArgNames({"without"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The table's own pieces over the bare stage: 0 the stage with the compass
// and the petal layers hidden (what the stage alone draws), 1 the table as
// built (compass, mist, petals; containers, pillar and hands hidden while
// empty or at rest), 2 as built with the empty tile containers shown, to
// see whether an instanced model without instances costs a draw call, 3 as
// built with the timer running (ring drawn, label counting).
void BM_TablePieces(benchmark::State& state) {
    static TableStages stages;
    Stage& s = table_stage(stages, state.range(0), [&state](Table3DScene& t) {
        switch (state.range(0)) {
        case 0:
            t.compass_root().set_visible(false);
            for (int i = 0; i < t.petal_layer_count(); ++i) t.petal_system(i).set_visible(false);
            break;
        case 2:
            for (SceneModel m : {t.river_mm(), t.wall_mm(), t.river_shadow_mm()})
                if (m) m.set_visible(true);
            break;
        case 3: t.update_compass_timer(2, 0.5, 0.75, 5, 15, false, false); break;
        default: break;
        }
    });
    run_frames(state, s, "pieces:" + std::to_string(state.range(0)));
}
BENCHMARK(BM_TablePieces)
    ->Arg(0)->Arg(1)->Arg(2)->Arg(3)
    ->ArgNames({"case"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
#endif

#ifdef VELMORA_HAS_TILES
// A view of a round in progress: `discards` river tiles in all, spread over
// the four seats, `remaining` live tiles, two melds on the far seat, 16
// tiles in every hand.
PlayerView bench_view(int discards, int remaining) {
    PlayerView v;
    v.phase = std::string(Phase::PLAYER_TURN);
    v.round_number = 1;
    v.remaining_live_tiles = remaining;
    v.gold_kind = "5p";
    static const char* kinds[] = {"1m", "3p", "7s", "9m", "2s", "6p"};
    int id = 0;
    for (int a = 0; a < 4; ++a) {
        SeatView st;
        st.seat = a;
        st.hand_count = 16;
        const int n = discards / 4 + (a < discards % 4 ? 1 : 0);
        for (int i = 0; i < n; ++i) st.discards.push_back({id++ % 144, kinds[(a + i) % 6]});
        v.seats.push_back(st);
    }
    for (int m = 0; m < 2; ++m) {
        Meld meld{"PENG", {}, 0, std::nullopt};
        for (int i = 0; i < 3; ++i) meld.tiles.push_back({100 + m * 3 + i, kinds[m]});
        v.seats[2].melds.push_back(meld);
    }
    for (int i = 0; i < 16; ++i) v.hand.push_back({120 + i, kinds[i % 6]});
    v.last_discard = LastDiscard{0, v.seats[0].discards.empty() ? Tile{} : v.seats[0].discards.back()};
    return v;
}

// The table drawing a view: 0 mid-round (24 river tiles, 40 left), 1 six
// river tiles with a full wall, 2 sixty river tiles with a nearly empty
// wall. The draw calls must not follow the number of river or wall tiles.
void BM_ViewTable(benchmark::State& state) {
    static TableStages stages;
    Stage& s = table_stage(stages, state.range(0), [&state](Table3DScene& t) {
        static const int discards[] = {24, 6, 60};
        static const int remaining[] = {40, 200, 2};
        t.sync_view(bench_view(discards[state.range(0)], remaining[state.range(0)]));
    });
    run_frames(state, s, "view:" + std::to_string(state.range(0)));
}
BENCHMARK(BM_ViewTable)
    ->Arg(0)->Arg(1)->Arg(2)
    ->ArgNames({"case"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// One sync_view of a mid-round view (rivers, walls, melds and standing
// hands rebuilt), the window not rendering.
void BM_SyncView(benchmark::State& state) {
    static TableStages stages;
    Table3DScene* table = nullptr;
    table_stage(stages, 0, [&table](Table3DScene& t) { table = &t; });
    if (!table) table = stages[0].second.get();
    const PlayerView a = bench_view(24, 40), b = bench_view(25, 39);
    bool flip = false;
    for (auto _ : state) {
        table->sync_view((flip = !flip) ? a : b);
        // freed nodes go at the end of the frame's events
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_SyncView)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
#endif

// Frame times of the table's cases against the showcase's, measured in
// this run.
void print_ratios() {
    const auto& m = frame_ms();
    const auto showcase = m.find("showcase");
    if (showcase == m.end() || showcase->second <= 0) return;
    const char* names[] = {"table:0", "table:1", "table:2", "table:3"};
    const char* what[] = {"empty table", "  without occlusion", "  without post effect and AO",
                          "  without the spot's shadow"};
    std::printf("\nframe time as a ratio to the showcase's (%.2f ms):\n", showcase->second);
    for (int i = 0; i < 4; ++i)
        if (auto it = m.find(names[i]); it != m.end())
            std::printf("  %-30s %.3f\n", what[i], it->second / showcase->second);
    if (auto e = m.find("table:0"); e != m.end() && e->second > 0) {
        const char* views[] = {"view:0", "view:1", "view:2"};
        const char* vwhat[] = {"mid-round table", "6 discards, full wall", "60 discards, wall nearly empty"};
        std::printf("frame time as a ratio to the empty table's (%.2f ms):\n", e->second);
        for (int i = 0; i < 3; ++i)
            if (auto it = m.find(views[i]); it != m.end())
                std::printf("  %-30s %.3f\n", vwhat[i], it->second / e->second);
    }
    if (const auto bare = m.find("pieces:0"); bare != m.end() && bare->second > 0) {
        const char* pieces[] = {"pieces:1", "pieces:2", "pieces:3"};
        const char* label[] = {"table as built", "  with empty containers shown", "  with the timer running"};
        std::printf("\nframe time as a ratio to the bare stage's (%.2f ms):\n", bare->second);
        for (int i = 0; i < 3; ++i)
            if (auto it = m.find(pieces[i]); it != m.end())
                std::printf("  %-30s %.3f\n", label[i], it->second / bare->second);
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) qputenv("QSG_RHI_BACKEND", "opengl");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    print_ratios();
    for (auto& f : before_exit()) f();
    benchmark::Shutdown();
    return 0;
}
