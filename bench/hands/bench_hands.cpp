// Hand avatars on the felt stage of the hand tests (one shadowed key light).
// Sizes: triangles per rig and per dressed hand. Frames: the stage with one
// dressed hand (chenbo's glove, beads and a ring: the most parts) against
// the bare stage, as a ratio, and the draw calls the hand adds. Restyles:
// milliseconds per restyle that keeps the rig and per one that switches it.
// Every frame moves the hand a hair, so each frame really renders.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuick3DObject>

#include <memory>

#include "game_clock.h"
#include "gl_draw_counter.h"
#include "hand_avatar_3d.h"
#include "hand_rig_cache.h"
#include "hand_stage.h"
#include "scene_geometry.h"
#include "scene_window.h"

namespace {

struct Stage {
    GameClock clock;
    std::unique_ptr<SceneWindow> window;
    std::unique_ptr<HandAvatar3D> hand;
};

std::unique_ptr<Stage> g_stage;

Stage& stage() {
    if (!g_stage) g_stage = std::make_unique<Stage>();
    Stage& s = *g_stage;
    if (!s.window) {
        s.window = std::make_unique<SceneWindow>(&s.clock);
        s.window->resize(960, 640);
        hand_stage::build(*s.window);
        s.hand = std::make_unique<HandAvatar3D>(HandAvatar3D::Services{&s.clock, nullptr});
        s.hand->enter_tree(s.window->scene_root());
        s.hand->apply_style("chenbo", "lacquer_ring");
        s.hand->place({0.55f, 0.92f, 1.15f}, 128);
    }
    return s;
}

// Triangles of every model the avatar owns (its node's subtree and the
// skinned mesh and shadow it keeps under the scene's root).
int triangles(QObject* root) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int n = 0;
    for (QObject* o : root->findChildren<QObject*>()) {
        if (!o->property("geometry").isValid()) continue;
        if (auto* g = qobject_cast<SceneGeometry*>(qvariant_cast<QObject*>(o->property("geometry"))))
            n += g->triangle_count();
    }
    return n;
}

void BM_Triangles(benchmark::State& state) {
    Stage& s = stage();
    for (auto _ : state) benchmark::DoNotOptimize(s.hand->rig());
    for (const QString& key : HandAvatar3D::GLTF_PATHS.keys())
        state.counters["rig_" + key.toStdString()] = HandRigCache::rig(HandAvatar3D::GLTF_PATHS[key])->triangle_count();
    // the dressed hand: its rig, sleeve(s), ring and beads
    s.hand->apply_style("shenwan", "dragon_gold_ring");  // gauze and a crested ring
    state.counters["dressed_shenwan"] = triangles(s.hand.get());
    s.hand->apply_style("chenbo", "lacquer_ring");  // beads and a ring
    state.counters["dressed_chenbo"] = triangles(s.hand.get());
}
BENCHMARK(BM_Triangles)->Iterations(1);

double g_bare_ms = 0;
double g_bare_draws = 0;

void frames(benchmark::State& state, bool with_hand) {
    Stage& s = stage();
    s.hand->set_visible(with_hand);
    s.window->show();
    for (int i = 0; i < 10; ++i) {
        s.clock.tick(1.0 / 60);
        s.window->wait_frames(1);
    }
    const auto draws0 = GlDrawCounter::draw_calls();
    std::int64_t n = 0;
    // a bare stage would not change: sway the camera a hair instead
    SceneNode cam = s.window->camera();
    const QVector3D home = cam.position();
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        cam.set_position(home + QVector3D(0.001f * float(n % 2), 0, 0));
        s.clock.tick(1.0 / 60);
        s.window->wait_frames(1);
        ++n;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() /
                      double(std::max<std::int64_t>(n, 1));
    const double draws = double(GlDrawCounter::draw_calls() - draws0) / double(std::max<std::int64_t>(n, 1));
    cam.set_position(home);
    state.counters["draw_calls_per_frame"] = draws;
    state.counters["gl_hooked"] = GlDrawCounter::active() ? 1 : 0;
    if (!with_hand) {
        g_bare_ms = ms;
        g_bare_draws = draws;
    } else if (g_bare_ms > 0) {
        state.counters["frame_ratio_to_bare_stage"] = ms / g_bare_ms;
        state.counters["draw_calls_of_the_hand"] = draws - g_bare_draws;
    }
}
void BM_StageFrameBare(benchmark::State& state) { frames(state, false); }
void BM_StageFrameOneHand(benchmark::State& state) { frames(state, true); }
BENCHMARK(BM_StageFrameBare)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_StageFrameOneHand)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

double g_same_rig_ms = 0;

void restyles(benchmark::State& state, const char* a, const char* b, bool same_rig) {
    Stage& s = stage();
    bool flip = false;
    std::int64_t n = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        s.hand->apply_style(flip ? a : b, "lacquer_ring");
        flip = !flip;
        // what the restyle replaced is freed at the end of the frame
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ++n;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() /
                      double(std::max<std::int64_t>(n, 1));
    if (same_rig) g_same_rig_ms = ms;
    else if (g_same_rig_ms > 0) state.counters["ratio_to_same_rig_restyle"] = ms / g_same_rig_ms;
}
void BM_RestyleSameRig(benchmark::State& state) { restyles(state, "linqing", "luming", true); }
void BM_RestyleRigSwitch(benchmark::State& state) { restyles(state, "linqing", "chenbo", false); }
BENCHMARK(BM_RestyleSameRig)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_RestyleRigSwitch)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) qputenv("QSG_RHI_BACKEND", "opengl");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_stage.reset();  // scene objects go before the application
    return 0;
}
