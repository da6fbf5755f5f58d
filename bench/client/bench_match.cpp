// Headless solo rounds: the rules engine playing a seeded round alone, and
// the same kind of round through the table's match controller (pacing,
// snapshot, commits, presentation calls on recording fakes, seat 0 played
// through the submit path). Reported per round and as the controller's cost
// over the bare engine in the same run.
//
// With a display (tools/with_test_env.sh): the table screen's commit of a
// mid-round view (board, rack, prompt), the main-thread time from the view's
// arrival to its commit's end, against a frame of the idle screen; the time
// from the view's arrival to the end of the first frame shown after it,
// against a shown idle frame; and heap allocations of an idle tick (this
// program's own operator new, on the main thread).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>

#include "fuzhou_local_engine.h"
#include "mahjong_table.h"
#include "match_controller.h"
#include "match_fakes.h"
#include "match_runner.h"

#include "alloc_counter.h"

namespace {

using Clock = std::chrono::steady_clock;

// Renders one frame and waits until it is shown (2 s at most).
void shown_frame(QQuickWindow* w) {
    QEventLoop loop;
    QObject::connect(w, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    w->update();
    loop.exec();
}

struct Round {
    double ms = 0;
    int actions = 0;
    bool ended = false;
};

Round engine_round(std::uint64_t seed) {
    FuzhouLocalEngine engine(seeded_byte_source(seed), seed);
    Round r;
    const auto t0 = Clock::now();
    engine.start_round();
    r.ended = play_round(engine, {SeatPolicy::Computer, SeatPolicy::Computer, SeatPolicy::Computer, SeatPolicy::Computer},
                         [&](const EventList&) { ++r.actions; });
    r.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    return r;
}

Round controller_round(std::uint64_t seed) {
    Round r;
    GameClock clock;
    FakeTable table;
    table.clock = &clock;
    table.ends = FakeTable::Ends::AtOnce;
    FakePresentation pres;
    FakeRoom room;
    MatchController::Services s;
    s.clock = &clock;
    s.table = &table;
    s.presentation = &pres;
    s.room = &room;
    s.engine_factory = [seed] { return std::make_unique<FuzhouLocalEngine>(seeded_byte_source(seed), seed); };
    s.solo_trace = [&](const GameAction& a, const EventList& e, const PlayerView&, bool) {
        if (!a.empty() && !e.empty()) ++r.actions;
    };
    MatchController ctl(s);
    ctl.set_keep_solo_auto_play(true);  // the flag would be cleared at the deal
    ctl.set_solo_auto_play(true);
    const auto t0 = Clock::now();
    ctl.screen_built();
    ctl.configure_route({{"mode", "solo"}});
    // Frames of half a second: a step (or a move of the player) on each.
    for (int i = 0; i < 4000 && ctl.view()->phase != Phase::ROUND_END; ++i) clock.tick(0.5);
    r.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    r.ended = ctl.view()->phase == Phase::ROUND_END;
    return r;
}

void BM_SoloRound(benchmark::State& state) {
    double engine_ms = 0, controller_ms = 0;
    std::uint64_t seed = 1;
    int rounds = 0, engine_actions = 0, controller_actions = 0;
    for (auto _ : state) {
        const Round e = engine_round(seed);
        const Round c = controller_round(seed);
        if (!e.ended || !c.ended) state.SkipWithError("a round did not end");
        engine_ms += e.ms;
        controller_ms += c.ms;
        engine_actions += e.actions;
        controller_actions += c.actions;
        ++seed;
        ++rounds;
    }
    state.counters["engine_actions_per_round"] = double(engine_actions) / rounds;
    state.counters["controller_actions_per_round"] = double(controller_actions) / rounds;
    state.counters["engine_ms_per_round"] = engine_ms / rounds;
    state.counters["controller_ms_per_round"] = controller_ms / rounds;
    state.counters["controller_over_engine"] = engine_ms > 0 ? controller_ms / engine_ms : 0;
}
BENCHMARK(BM_SoloRound)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Views of a seeded round, as the player's seat sees them, step by step.
std::vector<PlayerView> round_views(std::uint64_t seed) {
    FuzhouLocalEngine engine(seeded_byte_source(seed), seed);
    std::vector<PlayerView> views;
    engine.start_round();
    views.push_back(engine.get_player_view(0));
    play_round(engine, {SeatPolicy::Computer, SeatPolicy::Computer, SeatPolicy::Computer, SeatPolicy::Computer},
               [&](const EventList&) { views.push_back(engine.get_player_view(0)); });
    return views;
}

void BM_TableCommit(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no display (run through tools/with_test_env.sh)");
        return;
    }
    GameClock clock;
    QQuickWindow win;
    win.resize(1280, 720);
    win.show();
    MahjongTable::Services s;
    s.clock = &clock;
    auto* table = new MahjongTable(win.contentItem(), s);
    table->setSize(QSizeF(1280, 720));
    table->configure_route({{"mode", "online"}});
    const std::vector<PlayerView> views = round_views(5);
    std::size_t i = views.size() / 2;
    double commit_ms = 0, idle_ms = 0, to_frame_ms = 0, idle_shown_ms = 0;
    int commits = 0;
    QElapsedTimer t;
    shown_frame(&win);
    for (auto _ : state) {
        t.start();
        table->controller()->on_game_state_updated(views[i], {});
        commit_ms += double(t.nsecsElapsed()) / 1e6;
        shown_frame(&win);  // the first frame after the view's arrival shows it
        to_frame_ms += double(t.nsecsElapsed()) / 1e6;
        QCoreApplication::processEvents();
        t.start();
        clock.tick(1.0 / 60);  // a frame of the screen with nothing new
        idle_ms += double(t.nsecsElapsed()) / 1e6;
        shown_frame(&win);
        idle_shown_ms += double(t.nsecsElapsed()) / 1e6;
        ++commits;
        i = i + 1 < views.size() ? i + 1 : views.size() / 2;
    }
    state.counters["commit_ms"] = commit_ms / commits;
    state.counters["idle_frame_ms"] = idle_ms / commits;
    state.counters["commit_over_idle_frame"] = idle_ms > 0 ? commit_ms / idle_ms : 0;
    state.counters["view_to_frame_ms"] = to_frame_ms / commits;
    state.counters["idle_shown_frame_ms"] = idle_shown_ms / commits;
    // A steady idle screen: the last view's entrances over, then a second
    // of ticks counted.
    for (int k = 0; k < 120; ++k) clock.tick(1.0 / 60);
    QCoreApplication::processEvents();
    t_allocations = 0;
    t_counting = true;
    for (int k = 0; k < 60; ++k) clock.tick(1.0 / 60);
    t_counting = false;
    state.counters["allocs_per_idle_tick"] = double(t_allocations) / 60.0;
    delete table;
}
BENCHMARK(BM_TableCommit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
