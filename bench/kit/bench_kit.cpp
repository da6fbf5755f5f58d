// Costs of the widget kit, as ratios within one run:
// - building a UiButton or a UiChip against a bare StyledButton;
// - four nameplates' set_timer_ring, as every frame calls it, against four
//   bare property writes;
// - the gold foil on screen: draw calls each emitter adds, and the frame
//   time of the showcase with four 56-flake emitters against without them.
// Run through tools/with_test_env.sh (Xvfb, Mesa's llvmpipe).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>

#include <cmath>
#include <memory>

#include "dozidez_avezo.h"
#include "game_clock.h"
#include "gl_draw_counter.h"
#include "juice_manager.h"
#include "particle_emitter_2d.h"
#include "scene_window.h"
#include "showcase_scene.h"
#include "styled_button.h"
#include "ui_button.h"
#include "ui_chip.h"
#include "ui_nameplate.h"

namespace {

void BM_BareStyledButton(benchmark::State& state) {
    for (auto _ : state) {
        auto* b = new StyledButton(QStringLiteral("返回主页"));
        benchmark::DoNotOptimize(b);
        delete b;
    }
}
BENCHMARK(BM_BareStyledButton)->Unit(benchmark::kMicrosecond);

void BM_MakeUiButton(benchmark::State& state) {
    const QString look = state.range(0) == 0 ? QStringLiteral("secondary") : QStringLiteral("danger");
    for (auto _ : state) {
        auto* b = new UiButton(QStringLiteral("再来一局"), look, QSizeF(180, 52));
        benchmark::DoNotOptimize(b);
        delete b;
    }
    state.SetLabel(look.toStdString());
}
BENCHMARK(BM_MakeUiButton)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_MakeUiChip(benchmark::State& state) {
    for (auto _ : state) {
        auto* c = new UiChip(QStringLiteral("高画质"), state.range(0) != 0);
        benchmark::DoNotOptimize(c);
        delete c;
    }
}
BENCHMARK(BM_MakeUiChip)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What every frame asks of the four plates: the running seat's ring with its
// progress, the others off.
void BM_FourPlatesTimerRing(benchmark::State& state) {
    QQuickItem root;
    std::vector<std::unique_ptr<UiNameplate>> plates;
    for (int i = 0; i < 4; ++i) plates.push_back(std::make_unique<UiNameplate>(i));
    for (auto& p : plates) p->setParentItem(&root);
    double progress = 1.0;
    for (auto _ : state) {
        progress = progress > 0.01 ? progress - 0.001 : 1.0;
        for (int i = 0; i < 4; ++i) plates[size_t(i)]->set_timer_ring(i == 1, progress, DozidezAvezo::GOLD_300);
    }
}
BENCHMARK(BM_FourPlatesTimerRing)->Unit(benchmark::kMicrosecond);

// The floor for the same frame: four widths written.
void BM_FourBareWidths(benchmark::State& state) {
    QQuickItem items[4];
    double w = 60;
    for (auto _ : state) {
        w = w > 1 ? w - 0.06 : 60;
        for (auto& i : items) i.setWidth(w);
    }
}
BENCHMARK(BM_FourBareWidths)->Unit(benchmark::kMicrosecond);

struct Stage {
    GameClock clock;
    std::unique_ptr<SceneWindow> window;
    std::unique_ptr<ShowcaseScene> showcase;
    std::vector<ParticleEmitter2D*> foil;
};
std::unique_ptr<Stage> g_showcase, g_flat;

// Four streams that keep all 56 flakes alive for the whole measurement.
void add_foil(Stage& s, QQuickItem* layer) {
    for (int i = 0; i < 4; ++i) {
        ParticleEmitter2D* e = JuiceManager::spawn_gold_foil_particles(
            layer, QPointF(200 + i * 180, 420), QSizeF(120, 40), 80, DozidezAvezo::GOLD_300, false, 1.2, &s.clock);
        e->set_explosiveness(1.0);
        s.foil.push_back(e);
    }
}

void show_foil(Stage& s, bool on) {
    for (ParticleEmitter2D* e : s.foil) e->setVisible(on);
}

// The showcase's frames, alternately without and with the four emitters, so
// both halves see the same load on a shared machine; the ratio of the two
// mean frame times is the foil's cost.
void BM_ShowcaseFrameFoilPaired(benchmark::State& state) {
    if (!g_showcase) {
        g_showcase = std::make_unique<Stage>();
        g_showcase->window = std::make_unique<SceneWindow>(&g_showcase->clock);
        g_showcase->window->resize(1280, 720);
        g_showcase->showcase = std::make_unique<ShowcaseScene>(g_showcase->window.get());
        add_foil(*g_showcase, g_showcase->window->layer(QStringLiteral("foil")));
    }
    Stage& s = *g_showcase;
    SceneWindow& w = *s.window;
    w.show();
    w.wait_frames(10);
    double plain_ms = 0, foil_ms = 0;
    std::int64_t frames = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        for (bool on : {false, true}) {
            show_foil(s, on);
            s.showcase->sway_camera(0.1 * double(frames++));
            w.wait_frames(1);  // the frame that takes the change
            t.start();
            s.showcase->sway_camera(0.1 * double(frames++));
            w.wait_frames(1);
            (on ? foil_ms : plain_ms) += double(t.nsecsElapsed()) / 1e6;
        }
    }
    int live = 0;
    for (ParticleEmitter2D* e : s.foil) live += e->live_count();
    const double n = double(std::max<std::int64_t>(1, state.iterations()));
    state.counters["plain_frame_ms"] = plain_ms / n;
    state.counters["foil_frame_ms"] = foil_ms / n;
    state.counters["foil_over_plain"] = plain_ms > 0 ? foil_ms / plain_ms : 0;
    state.counters["live_flakes"] = live;
    w.hide();
}
BENCHMARK(BM_ShowcaseFrameFoilPaired)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6.0);

// Draw calls per frame of a flat 2D window with 0, 1 or 4 live emitters.
void BM_EmitterDrawCalls(benchmark::State& state) {
    if (!g_flat) {
        g_flat = std::make_unique<Stage>();
        g_flat->window = std::make_unique<SceneWindow>(&g_flat->clock);
        g_flat->window->resize(960, 540);
        add_foil(*g_flat, g_flat->window->layer(QStringLiteral("foil")));
    }
    Stage& s = *g_flat;
    const int shown = int(state.range(0));
    for (int i = 0; i < int(s.foil.size()); ++i) s.foil[size_t(i)]->setVisible(i < shown);
    SceneWindow& w = *s.window;
    w.show();
    w.wait_frames(10);
    const auto draws0 = GlDrawCounter::draw_calls();
    const qint64 frames0 = w.frames_presented();
    for (auto _ : state) w.wait_frames(1);
    // per presented frame: the emitters' updates may present more frames
    // than the loop waited for
    const double n = double(std::max<qint64>(1, w.frames_presented() - frames0));
    state.counters["draw_calls_per_frame"] = double(GlDrawCounter::draw_calls() - draws0) / n;
    state.counters["emitters"] = shown;
    state.counters["gl_hooked"] = GlDrawCounter::active() ? 1 : 0;
    w.hide();
}
BENCHMARK(BM_EmitterDrawCalls)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) qputenv("QSG_RHI_BACKEND", "opengl");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // windows go before the application object
    g_showcase.reset();
    g_flat.reset();
    return 0;
}
