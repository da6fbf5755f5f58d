// The big-hand cinematics over the 3D table, in one run: blocks of frames
// with each theme held at its title (1.8 s, on a manual clock) against
// blocks of the idle table; the fan's own draw calls (the same held frame
// with its view shown and hidden); heap allocations of a steady held tick;
// and the milliseconds of one stage_3d_cinematic call, cold and warm.
//
// Frames are timed on the wall clock and in CPU time of this process (Mesa's
// llvmpipe rasterizes on threads of its own: CPU time is the work done, the
// steadier figure when other programs load the machine). "Held" frames keep
// the clock still: only the 2D layers redraw, each 3D view shows its last
// picture. "Running" frames step the clock by half a millisecond before
// each frame: the title stays where it is while everything that moves
// redraws, the 3D views included, as in the game. The two frames right
// after the jump to the title (where every piece appears, its textures
// upload and its pipelines build) are reported apart; a play-through from
// the start at 60 steps a second gives the longest frame of the opening.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMap>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QVector3D>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ctime>
#include <map>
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
    struct Frame {
        double wall_ms = 0, cpu_ms = 0, draws = 0;
    };
    static double cpu_now_ms() {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    }
    // Means of `n` frames after 2 settle; before each frame the clock steps
    // by `dt` (0: held) and `before_frame` runs.
    Frame measure(int n, double dt = 0.0, const std::function<void(int)>& before_frame = {}) {
        w.wait_frames(2);
        QElapsedTimer t;
        const auto d0 = GlDrawCounter::draw_calls();
        const double c0 = cpu_now_ms();
        t.start();
        for (int k = 0; k < n; ++k) {
            if (dt > 0) clock.tick(dt);
            if (before_frame) before_frame(k);
            w.wait_frames(1);
        }
        return {double(t.nsecsElapsed()) / 1e6 / n, (cpu_now_ms() - c0) / n,
                double(GlDrawCounter::draw_calls() - d0) / n};
    }
    // Starts the theme's cinematic and jumps to its title; returns the wall
    // milliseconds of the first two frames after the jump, then lets the
    // frames settle.
    double jump_to_title(const char* theme) {
        d->enqueue(CeremonyJob::big_hand(QString::fromLatin1(theme), QStringLiteral("林清"), {}, QStringLiteral("5m")));
        clock.advance(1.8);
        QElapsedTimer t;
        t.start();
        w.wait_frames(2);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        w.wait_frames(8);
        return ms;
    }
    void end_cinematic() {
        d->request_skip();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w.wait_frames(4);
    }
};

constexpr double RUNNING_DT = 0.0005;

void BM_CinematicFrames(benchmark::State& state) {
    Rig r;
    Rig::Frame idle, idle_run, theme[5], theme_run[5];
    double jump_ms[5] = {}, fan_draws = 0, fan_tiles = 0, fan_extras = 0, fan_ms = 0;
    long allocs = 0, alloc_ticks = 0;
    int rounds = 0;
    auto add = [](Rig::Frame& sum, const Rig::Frame& f) {
        sum.wall_ms += f.wall_ms, sum.cpu_ms += f.cpu_ms, sum.draws += f.draws;
    };
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i) {
            add(idle, r.measure(6));
            add(idle_run, r.measure(6, RUNNING_DT));
            jump_ms[i] += r.jump_to_title(THEMES[i]);
            add(theme[i], r.measure(6));
            add(theme_run[i], r.measure(6, RUNNING_DT));
            // A steady held tick: the clock steps by nothing.
            r.clock.tick(0.0);
            t_allocations = 0;
            t_counting = true;
            for (int k = 0; k < 10; ++k) r.clock.tick(0.0);
            t_counting = false;
            allocs += t_allocations;
            alloc_ticks += 10;
            if (QQuickItem* fan = r.d->stage_overlay()->findChild<QQuickItem*>(CinematicYakuman::FAN_VIEW_NAME)) {
                // The fan's world is at rest by the title and shows its last
                // picture: its pivot is nudged by a hair each frame so that
                // it renders again, and the draw calls are those of a render.
                QObject* scene = fan->property("scene").value<QObject*>();
                QObject* pivot = scene->findChild<QObject*>(QStringLiteral("FanPivot"));
                const auto nudge = [pivot](int k) {
                    pivot->setProperty("position", QVector3D(0, (k % 2) * 1e-5f, 0));
                };
                const auto shown = r.measure(4, 0.0, nudge);
                fan->setVisible(false);
                const auto hidden = r.measure(4, 0.0, nudge);
                fan->setVisible(true);
                pivot->setProperty("position", QVector3D());
                fan_draws += shown.draws - hidden.draws;
                fan_ms += shown.wall_ms - hidden.wall_ms;
                fan_tiles += scene->findChildren<QObject*>(QStringLiteral("FanTile")).size();
                fan_extras += scene->findChildren<QObject*>(QStringLiteral("FanSeal")).size() +
                              scene->findChildren<QObject*>(QStringLiteral("FanPillar")).size();
            }
            r.end_cinematic();
        }
        ++rounds;
    }
    const double n = std::max(1, rounds);
    const double idle_ms = idle.wall_ms / (5 * n), idle_cpu = idle.cpu_ms / (5 * n);
    const double idle_run_ms = idle_run.wall_ms / (5 * n), idle_run_cpu = idle_run.cpu_ms / (5 * n);
    state.counters["frame_ms_idle"] = idle_ms;
    state.counters["frame_ms_idle_running"] = idle_run_ms;
    double heaviest = 0, heaviest_cpu = 0, heaviest_run = 0, added = 0, added_run = 0, jump = 0;
    for (int i = 0; i < 5; ++i) {
        const std::string t = THEMES[i];
        const double ms = theme[i].wall_ms / n, cpu = theme[i].cpu_ms / n;
        const double run = theme_run[i].wall_ms / n;
        state.counters["ratio_" + t] = idle_ms > 0 ? ms / idle_ms : 0;
        state.counters["ratio_cpu_" + t] = idle_cpu > 0 ? cpu / idle_cpu : 0;
        state.counters["ratio_running_" + t] = idle_run_ms > 0 ? run / idle_run_ms : 0;
        state.counters["added_ms_" + t] = ms - idle_ms;
        state.counters["added_ms_running_" + t] = run - idle_run_ms;
        state.counters["jump_frames_ms_" + t] = jump_ms[i] / n;
        heaviest = std::max(heaviest, idle_ms > 0 ? ms / idle_ms : 0);
        heaviest_cpu = std::max(heaviest_cpu, idle_cpu > 0 ? cpu / idle_cpu : 0);
        heaviest_run = std::max(heaviest_run, idle_run_ms > 0 ? run / idle_run_ms : 0);
        added = std::max(added, ms - idle_ms);
        added_run = std::max(added_run, run - idle_run_ms);
        jump = std::max(jump, jump_ms[i] / n);
    }
    Q_UNUSED(idle_run_cpu);
    state.counters["ratio_heaviest"] = heaviest;
    state.counters["ratio_cpu_heaviest"] = heaviest_cpu;
    state.counters["ratio_running_heaviest"] = heaviest_run;
    state.counters["added_ms_heaviest"] = added;
    state.counters["added_ms_running_heaviest"] = added_run;
    state.counters["jump_frames_ms_heaviest"] = jump;
    state.counters["fan_draw_calls"] = fan_draws / (5 * n);
    state.counters["fan_frame_ms"] = fan_ms / (5 * n);
    state.counters["fan_draw_budget"] = (2 * fan_tiles + fan_extras) / (5 * n);
    state.counters["allocs_per_held_tick"] = alloc_ticks ? double(allocs) / double(alloc_ticks) : 0;
    state.counters["gl_hooked"] = GlDrawCounter::active() ? 1 : 0;
}
BENCHMARK(BM_CinematicFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Each cinematic played from its start to its title at 60 steps a second,
// one step per frame, as in the game: the longest frame (where pieces first
// show, their textures upload and their pipelines build) and the mean, in
// wall milliseconds, against the idle table run the same way.
void BM_CinematicPlayThrough(benchmark::State& state) {
    Rig r;
    constexpr int STEPS = 108;  // 1.8 s
    double idle = 0, longest[5] = {}, mean[5] = {};
    for (auto _ : state) {
        idle += r.measure(12, 1.0 / 60.0).wall_ms;
        for (int i = 0; i < 5; ++i) {
            r.d->enqueue(CeremonyJob::big_hand(QString::fromLatin1(THEMES[i]), QStringLiteral("林清"), {},
                                               QStringLiteral("5m")));
            double sum = 0, top = 0;
            for (int k = 0; k < STEPS; ++k) {
                QElapsedTimer t;
                t.start();
                r.clock.tick(1.0 / 60.0);
                r.w.wait_frames(1);
                const double ms = double(t.nsecsElapsed()) / 1e6;
                sum += ms;
                top = std::max(top, ms);
            }
            longest[i] += top;
            mean[i] += sum / STEPS;
            r.end_cinematic();
        }
    }
    const double n = std::max<double>(1, double(state.iterations()));
    state.counters["frame_ms_idle_running"] = idle / n;
    for (int i = 0; i < 5; ++i) {
        state.counters[std::string("longest_ms_") + THEMES[i]] = longest[i] / n;
        state.counters[std::string("mean_ms_") + THEMES[i]] = mean[i] / n;
    }
}
BENCHMARK(BM_CinematicPlayThrough)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Where a title's frame goes: each layer of the overlay switched off in
// turn (all the overlay's children of one name), the overlay as a whole
// and the table's own view under it; held and running. Printed as tables
// of the milliseconds a frame saves with that layer off (wall and CPU),
// per theme; the counters keep the running frames' wall figure, summed
// over the themes.
void BM_CinematicLayerShares(benchmark::State& state) {
    Rig r;
    QQuickItem* table_view = r.w.view3d().item();
    struct Saved {
        std::array<double, 5> wall{}, cpu{};
    };
    std::map<QString, Saved> saved[2];
    std::array<double, 5> idle[2]{}, title[2]{};
    // Frames with the items shown against frames with them hidden, in
    // alternating blocks: the median of the differences, so a burst of load
    // from elsewhere on the machine spoils one pair, not the figure.
    auto saved_by_hiding = [&](const QList<QQuickItem*>& items, double dt) {
        QList<QQuickItem*> shown;
        for (QQuickItem* it : items)
            if (it && it->isVisible()) shown.append(it);
        std::array<double, 3> dw{}, dc{};
        for (size_t k = 0; k < 3; ++k) {
            const Rig::Frame on = r.measure(4, dt);
            for (QQuickItem* it : shown) it->setVisible(false);
            const Rig::Frame off = r.measure(4, dt);
            for (QQuickItem* it : shown) it->setVisible(true);
            dw[k] = on.wall_ms - off.wall_ms;
            dc[k] = on.cpu_ms - off.cpu_ms;
        }
        std::sort(dw.begin(), dw.end());
        std::sort(dc.begin(), dc.end());
        return std::pair{dw[1], dc[1]};
    };
    const int first_mode = int(state.range(0)), last_mode = first_mode;
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i) {
            for (int mode = first_mode; mode <= last_mode; ++mode) {
                const double dt = mode ? RUNNING_DT : 0.0;
                idle[mode][size_t(i)] += r.measure(6, dt).wall_ms;
                r.jump_to_title(THEMES[i]);
                title[mode][size_t(i)] += r.measure(6, dt).wall_ms;
                QMap<QString, QList<QQuickItem*>> layers;
                int unnamed = 0;
                for (QQuickItem* c : r.d->stage_overlay()->childItems()) {
                    const QString name = c->objectName().isEmpty() ? QStringLiteral("unnamed_%1").arg(unnamed++)
                                                                   : c->objectName();
                    layers[name].append(c);
                }
                layers[QStringLiteral("(whole overlay)")] = {r.d->stage_overlay()};
                layers[QStringLiteral("(table view)")] = {table_view};
                layers[QStringLiteral("(nothing)")] = {};
                for (auto it = layers.cbegin(); it != layers.cend(); ++it) {
                    const auto [wall, cpu] = saved_by_hiding(it.value(), dt);
                    saved[mode][it.key()].wall[size_t(i)] += wall;
                    saved[mode][it.key()].cpu[size_t(i)] += cpu;
                }
                r.end_cinematic();
            }
        }
    }
    const double n = std::max<double>(1, double(state.iterations()));
    for (int mode = first_mode; mode <= last_mode; ++mode) {
        std::printf("\n%s frames: ms a frame saves with the layer off, wall | cpu\n%-22s", mode ? "Running" : "Held",
                    "");
        for (const char* t : THEMES) std::printf(" %15s", t);
        std::printf("\n%-22s", "(idle table, wall)");
        for (double v : idle[mode]) std::printf(" %15.2f", v / n);
        std::printf("\n%-22s", "(title, wall)");
        for (double v : title[mode]) std::printf(" %15.2f", v / n);
        for (auto it = saved[mode].cbegin(); it != saved[mode].cend(); ++it) {
            std::printf("\n%-22s", qPrintable(it->first));
            double sum = 0;
            for (size_t i = 0; i < 5; ++i) {
                std::printf("   %6.2f|%6.2f", it->second.wall[i] / n, it->second.cpu[i] / n);
                sum += it->second.wall[i] / n;
            }
            if (mode) state.counters[it->first.toStdString()] = sum;
        }
        std::printf("\n");
    }
    std::printf("\n");
}
// Argument: 0 held frames, 1 running frames.
BENCHMARK(BM_CinematicLayerShares)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Arg(0)->Arg(1);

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
