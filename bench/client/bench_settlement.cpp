// The settlement at the table: the frame time during its entrance and with
// its arcs pulsing, each as a ratio to the idle table's frame in the same
// run (printed at the end); the arc overlay's draw calls per frame (the
// frame with the arcs shown less the same frame with them hidden) and its
// geometry allocations after the first frame; building the ceremony
// gallery's 21 cards.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <map>
#include <memory>

#include "app_config.h"
#include "fuzhou_evaluator.h"
#include "game_clock.h"
#include "game_state.h"
#include "gl_draw_counter.h"
#include "mahjong_table.h"
#include "table_bench_stage.h"
#include "score_transfer_arc_overlay.h"
#include "settlement_panel.h"
#include "table_hud.h"
#include "table_modals.h"
#include "ui_test_support.h"

namespace {

using Stage = TableBenchStage;
// The accessor and its slot reach the stage the benchmarks here share, so a page left open by one
// would still be showing in the next one's frames.
Stage* stage() { return TableBenchStage::get(); }
std::unique_ptr<Stage>& stage_slot() { return TableBenchStage::slot(); }

// A self-drawn win with three payers.
PlayerView win_view() {
    // The data agrees with itself: the deltas 30 - 10 - 10 - 10 sum to zero, and the 17 tiles
    // carry ids 0 to 16, so winning_tile_id 16 is the last one pushed.
    PlayerView v;
    v.round_number = 2;
    v.phase = "ROUND_END";
    v.gold_kind = "5m";
    for (int s = 0; s < 4; ++s) v.seats.push_back(SeatView{s});
    WinResult r;
    r.winner_seat = 0;
    r.win_type = "ZIMO";
    r.pattern = "ZIMO";
    r.deltas = {30, -10, -10, -10};
    for (int i = 0; i < 17; ++i) r.winning_hand.push_back(Tile{i, FuzhouEvaluator::ALL_SUITED_KINDS[std::size_t(i)]});
    r.winning_tile_id = 16;
    r.line_items = {{"底分", 5, "additive"}, {"自摸", 2, "multiplier"}, {"金", 3, "bonus"}};
    v.last_win_result = r;
    return v;
}

// The returned pointer is for looking only and must not be used after close_page. It is null if
// the modal built is not a SettlementPanel.
SettlementPanel* open_page(Stage* s) {
    QQuickItem* p = TableModals::build_settlement_modal(win_view(), {"甲", "乙", "丙", "丁"}, {}, {}, {}, {},
                                                        {&s->clock, s->config.get(), nullptr, s->state.get()});
    s->table->hud()->show_modal(p);
    return qobject_cast<SettlementPanel*>(p);
}

// Deletions that were posted are carried out here, so an old page is not destroyed inside a later
// measured frame. It is also called with no page opened: at the end of mode 0 and on the first
// pass of mode 1.
void close_page(Stage* s) {
    s->table->hud()->close_modal();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// 0 idle table, 1 the settlement's entrance (a new page whenever one has
// settled), 2 a settled page with its arcs pulsing.
void BM_Frame(benchmark::State& state) {
    // Leaving before stage() also leaves frame_ms() without an entry, and main then prints no
    // ratio.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no display (run through tools/with_test_env.sh)");
        return;
    }
    Stage* s = stage();
    const int mode = int(state.range(0));
    SettlementPanel* page = nullptr;
    if (mode == 2) {
        page = open_page(s);
        // Moves the game clock 1.6 s on, past the entrance, so that mode 2 measures the pulsing
        // alone.
        s->clock.advance(1.6);
    }
    one_frame(s->win.get());
    QElapsedTimer t;
    double ms = 0;
    std::int64_t n = 0;
    for (auto _ : state) {
        // A null page opens the first one. The swap stays out of both clocks, since t starts only
        // afterwards, but the new page's first rendered frame is counted.
        if (mode == 1 && (!page || page->settled())) {
            state.PauseTiming();
            close_page(s);
            page = open_page(s);
            state.ResumeTiming();
        }
        t.start();
        s->clock.tick(1.0 / 60);
        one_frame(s->win.get());
        ms += double(t.nsecsElapsed()) / 1e6;
        ++n;
    }
    static const char* names[] = {"idle", "entrance", "arcs"};
    // The library may call this function several times with growing iteration counts; each call
    // overwrites the entry, so the last run's mean is what main reads. The mode indexes names, so
    // a new Arg needs a name too.
    frame_ms()[names[mode]] = ms / double(std::max<std::int64_t>(1, n));
    close_page(s);
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"page"})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The overlay's draw calls in one frame and its geometry allocations after
// its first frame.
void BM_ArcDrawCalls(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no display");
        return;
    }
    Stage* s = stage();
    SettlementPanel* page = open_page(s);
    s->clock.advance(1.6);
    one_frame(s->win.get());
    ScoreTransferArcOverlay* arcs = page->arc_overlay();
    // Taken after one rendered frame, so the geometry set up for that frame is not counted.
    const int allocs0 = arcs->allocations();
    std::uint64_t with = 0, without = 0;
    std::int64_t n = 0;
    for (auto _ : state) {
        // Each half renders one uncounted frame after the visibility change, then counts the draw
        // calls of the next, so the cost of the switch itself stays out of the difference.
        arcs->setVisible(true);
        s->clock.tick(1.0 / 60);
        one_frame(s->win.get());
        std::uint64_t d0 = GlDrawCounter::draw_calls();
        s->clock.tick(1.0 / 60);
        one_frame(s->win.get());
        with += GlDrawCounter::draw_calls() - d0;
        arcs->setVisible(false);
        one_frame(s->win.get());
        d0 = GlDrawCounter::draw_calls();
        s->clock.tick(1.0 / 60);
        one_frame(s->win.get());
        without += GlDrawCounter::draw_calls() - d0;
        ++n;
    }
    state.counters["gl_hook"] = GlDrawCounter::active() ? 1 : 0;
    // Converted to double before subtracting, because the unsigned difference would wrap if
    // without were larger. With 30 passes, totals of 1500 and 1200 give 10 calls per frame.
    state.counters["arc_draw_calls_per_frame"] = (double(with) - double(without)) / double(std::max<std::int64_t>(1, n));
    state.counters["arc_pairs"] = double(arcs->pairs.size());
    // A total over the whole run, not per frame: 30 passes of four frames make 120 frames.
    state.counters["geometry_allocs_after_first_frame"] = double(arcs->allocations() - allocs0);
    close_page(s);
}
BENCHMARK(BM_ArcDrawCalls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

void BM_BuildGallery(benchmark::State& state) {
    Stage* s = stage();
    for (auto _ : state) {
        // The gallery is neither handed to the hud nor rendered, so only its construction is
        // timed; the caller deletes it with timing paused.
        QQuickItem* g = TableModals::build_ceremony_gallery_modal([] {}, [](const QString&) {}, "all",
                                                                  {&s->clock, s->config.get()});
        state.PauseTiming();
        delete g;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildGallery)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const auto& m = frame_ms();
    // A benchmark filter can leave out any mode, so each ratio is printed only if its own entry
    // and a nonzero idle time exist.
    if (m.count("idle") && m.at("idle") > 0) {
        if (m.count("entrance"))
            std::printf("\nsettlement entrance frame / idle table frame: %.3f (idle %.2f ms)\n",
                        m.at("entrance") / m.at("idle"), m.at("idle"));
        if (m.count("arcs"))
            std::printf("settled page with pulsing arcs / idle table frame: %.3f\n", m.at("arcs") / m.at("idle"));
    }
    // The stage holds a window, which has to be destroyed while app still exists.
    stage_slot().reset();
    benchmark::Shutdown();
    return 0;
}
