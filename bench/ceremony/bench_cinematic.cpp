// The big-hand cinematics over the 3D table, in one run: blocks of frames
// with each theme held at its title (1.8 s, on a manual clock) against
// blocks of the idle table; the fan's own draw calls (the same held frame
// with its view shown and hidden); heap allocations of a steady held tick;
// and the milliseconds of one stage_3d_cinematic call, cold and warm.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <new>

#include "app_config.h"
#include "ceremony_director.h"
#include "cinematic_yakuman.h"
#include "credential_store.h"
#include "game_clock.h"
#include "gl_draw_counter.h"
#include "scene_window.h"
#include "table_3d_scene.h"
#include "table_scene_ceremony_table.h"
#include "tween.h"

namespace {
bool g_counting = false;
long g_allocations = 0;
}  // namespace

void* operator new(std::size_t n) {
    if (g_counting) ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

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

const char* const THEMES[5] = {"sanjindao", "jinlong", "jinque", "qingyise", "baxian"};

struct Rig {
    QTemporaryDir dir;
    AppConfig cfg{dir.path(), std::make_unique<NoSecrets>()};
    GameClock frames, clock;
    SceneWindow w{&frames};
    std::unique_ptr<Table3DScene> table;
    CeremonyDirector* d = nullptr;
    Rig() {
        w.resize(1280, 720);
        table = std::make_unique<Table3DScene>(&w, Table3DScene::Services{&clock, &cfg});
        d = new CeremonyDirector({&clock, &cfg, nullptr}, w.ui_root());
        d->bind_table(table.get());
        w.show();
        w.wait_frames(10);
    }
    ~Rig() {
        delete d;
        w.hide();
    }
    // Mean milliseconds and draw calls of `frames` frames after 2 settle.
    std::pair<double, double> measure(int n) {
        w.wait_frames(2);
        QElapsedTimer t;
        const auto d0 = GlDrawCounter::draw_calls();
        t.start();
        w.wait_frames(n);
        return {double(t.nsecsElapsed()) / 1e6 / n, double(GlDrawCounter::draw_calls() - d0) / n};
    }
};

void BM_CinematicFrames(benchmark::State& state) {
    Rig r;
    double idle_ms = 0, idle_draws = 0, theme_ms[5] = {}, fan_draws = 0, fan_tiles = 0, fan_extras = 0, fan_ms = 0;
    long allocs = 0, alloc_ticks = 0;
    int rounds = 0;
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i) {
            auto [ims, idr] = r.measure(6);
            idle_ms += ims;
            idle_draws += idr;
            r.d->enqueue(CeremonyJob::big_hand(QString::fromLatin1(THEMES[i]), QStringLiteral("林清"), {},
                                               QStringLiteral("5m")));
            r.clock.advance(1.8);
            theme_ms[i] += r.measure(6).first;
            // A steady held tick: the clock steps by nothing.
            r.clock.tick(0.0);
            g_allocations = 0;
            g_counting = true;
            for (int k = 0; k < 10; ++k) r.clock.tick(0.0);
            g_counting = false;
            allocs += g_allocations;
            alloc_ticks += 10;
            if (QQuickItem* fan = r.d->stage_overlay()->findChild<QQuickItem*>(CinematicYakuman::FAN_VIEW_NAME)) {
                const auto shown = r.measure(4);
                fan->setVisible(false);
                const auto hidden = r.measure(4);
                fan->setVisible(true);
                fan_draws += shown.second - hidden.second;
                fan_ms += shown.first - hidden.first;
                QObject* scene = fan->property("scene").value<QObject*>();
                fan_tiles += scene->findChildren<QObject*>(QStringLiteral("FanTile")).size();
                fan_extras += scene->findChildren<QObject*>(QStringLiteral("FanSeal")).size() +
                              scene->findChildren<QObject*>(QStringLiteral("FanPillar")).size();
            }
            r.d->request_skip();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ++rounds;
    }
    const double n = std::max(1, rounds);
    const double idle = idle_ms / (5 * n);
    state.counters["frame_ms_idle"] = idle;
    double heaviest = 0;
    for (int i = 0; i < 5; ++i) {
        const double ms = theme_ms[i] / n;
        state.counters[std::string("ratio_") + THEMES[i]] = idle > 0 ? ms / idle : 0;
        heaviest = std::max(heaviest, idle > 0 ? ms / idle : 0);
    }
    state.counters["ratio_heaviest"] = heaviest;
    state.counters["fan_draw_calls"] = fan_draws / (5 * n);
    state.counters["fan_frame_ms"] = fan_ms / (5 * n);
    state.counters["fan_draw_budget"] = (2 * fan_tiles + fan_extras) / (5 * n);
    state.counters["allocs_per_held_tick"] = alloc_ticks ? double(allocs) / double(alloc_ticks) : 0;
    state.counters["gl_hooked"] = GlDrawCounter::active() ? 1 : 0;
}
BENCHMARK(BM_CinematicFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// One call of the cinematic on the real table, the first of the run (cold:
// components, meshes and shader declarations load) and later ones (warm).
void BM_StageCall(benchmark::State& state) {
    Rig r;
    TableSceneCeremonyTable table(r.table.get());
    double cold = -1, warm = 0;
    int warm_n = 0, i = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        CinematicResult res = CinematicYakuman::stage_3d_cinematic(
            QString::fromLatin1(THEMES[i % 5]), &table, r.d->stage_overlay(), QStringLiteral("林清"),
            QStringLiteral("linqing"), {}, QStringLiteral("5m"), 1.0, false, {&r.clock, &r.cfg, nullptr});
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (cold < 0) cold = ms;
        else warm += ms, ++warm_n;
        state.PauseTiming();
        for (auto& tw : res.tweens)
            if (tw) tw->kill();
        for (QQuickItem* c : r.d->stage_overlay()->childItems()) {
            c->setParentItem(nullptr);
            c->deleteLater();
        }
        table.clear_cinematic_stage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        r.w.wait_frames(1);
        state.ResumeTiming();
        ++i;
    }
    state.counters["ms_cold"] = cold;
    state.counters["ms_warm"] = warm_n ? warm / warm_n : 0;
    state.counters["warm_over_cold"] = cold > 0 && warm_n ? (warm / warm_n) / cold : 0;
}
BENCHMARK(BM_StageCall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(11);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) qputenv("QSG_RHI_BACKEND", "opengl");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
