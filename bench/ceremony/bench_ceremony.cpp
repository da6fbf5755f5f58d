// What the ceremony director costs per frame and per request, next to a
// bare clock tick measured in the same run: the director's own tick while a
// job plays, a steady mid-job frame with a banner's tween writing every
// frame, and a request (enqueue) up to its job staged with a banner. Heap
// allocations per frame are counted with a counting allocator. Results are
// ratios to the bare tick (absolute times vary with the machine and load).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "app_config.h"
#include "ceremony_director.h"
#include "credential_store.h"
#include "dozidez_avezo.h"
#include "game_clock.h"
#include "scene_test_support.h"

#include "alloc_counter.h"

namespace {

constexpr double STEP = 1.0 / 60.0;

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

AppConfig* settings() {
    static QTemporaryDir dir;
    static AppConfig cfg(dir.path(), std::make_unique<NoSecrets>());
    return &cfg;
}

CeremonyJob long_win() {
    // A big hand: the longest job, so a run of frames stays inside it.
    return CeremonyJob::big_hand(QStringLiteral("jinlong"), QStringLiteral("林清"), {}, QStringLiteral("5m"));
}

void spawn_banner(CeremonyDirector& d) {
    d._spawn_center_brush_banner(QString(), QStringLiteral("开金 · 五筒"), DozidezAvezo::GOLD_300, 4.5, false);
}

// One frame as the bench measures it; the director is restarted when its
// job is over (outside the timing).
template <typename Setup>
void run_frames(benchmark::State& state, bool with_director, Setup setup) {
    GameClock clock;
    std::unique_ptr<CeremonyDirector> d;
    if (with_director) d = std::make_unique<CeremonyDirector>(CeremonyDirector::Options{&clock, settings()}, nullptr);
    auto restart = [&] {
        if (!d) return;
        d->request_skip();
        clock.tick(STEP);
        setup(*d);
        for (int i = 0; i < 60; ++i) clock.tick(STEP);  // past the unlock and the fade-in
    };
    restart();
    long frames = 0, allocations = 0;
    for (auto _ : state) {
        if (d && (!d->is_playing() || d->elapsed() > 4.0)) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
        t_allocations = 0;
        t_counting = true;
        clock.tick(STEP);
        t_counting = false;
        allocations += t_allocations;
        ++frames;
    }
    state.counters["allocs_per_frame"] = frames ? double(allocations) / double(frames) : 0.0;
}

void BM_BareClockTick(benchmark::State& state) {
    run_frames(state, false, [](CeremonyDirector&) {});
}
BENCHMARK(BM_BareClockTick);

void BM_DirectorTickMidJob(benchmark::State& state) {
    run_frames(state, true, [](CeremonyDirector& d) { d.enqueue(long_win()); });
}
BENCHMARK(BM_DirectorTickMidJob);

void BM_MidJobFrameWithBanner(benchmark::State& state) {
    run_frames(state, true, [](CeremonyDirector& d) {
        d.enqueue(long_win());
        spawn_banner(d);
    });
}
BENCHMARK(BM_MidJobFrameWithBanner);

// From a request to its job staged: the start, the clean-up of the last
// job's pieces and the banner built on the stage.
void BM_EnqueueToStagedJob(benchmark::State& state) {
    GameClock clock;
    CeremonyDirector d(CeremonyDirector::Options{&clock, settings()}, nullptr);
    for (auto _ : state) {
        d.enqueue(CeremonyJob::kai_jin(QStringLiteral("5p")));
        spawn_banner(d);
        state.PauseTiming();
        d.request_skip();
        clock.tick(STEP);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EnqueueToStagedJob)->Unit(benchmark::kMicrosecond);

// Ratios to the bare tick, printed after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const double ns = r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMicrosecond ? 1e3 : 1.0);
            if (r.benchmark_name() == "BM_BareClockTick") _base = ns;
            else if (_base > 0) _ratios.emplace_back(r.benchmark_name(), ns / _base);
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, ratio] : _ratios) std::printf("%-28s %10.1f x bare clock tick\n", name.c_str(), ratio);
    }

private:
    double _base = 0;
    std::vector<std::pair<std::string, double>> _ratios;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
