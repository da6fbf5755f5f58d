// Speed of the rules engine: hand evaluation, waits, deficit, the coach and
// whole rounds. Every evaluation runs with a warm suit-cost memo.
#include <benchmark/benchmark.h>

#include <random>

#include "fuzhou_evaluator.h"
#include "fuzhou_local_engine.h"
#include "match_runner.h"
#include "wwyd_coach.h"

using FE = FuzhouEvaluator;

namespace {

struct Hand {
    std::vector<TileKind> kinds;
    TileKind gold;
};

// Random hands of `size` suited tiles drawn from a real set, 0-3 of them golds.
std::vector<Hand> random_hands(int size, int count, unsigned seed) {
    // The generator is seeded by the caller, so a benchmark gets the same hands on every run with
    // the same standard library.
    std::mt19937 rng(seed);
    std::vector<Hand> out;
    for (int n = 0; n < count; ++n) {
        Hand h;
        const int gold_idx = int(rng() % 27);
        h.gold = FE::ALL_SUITED_KINDS[gold_idx];
        const int golds = int(rng() % 4);
        // The pool holds the other 26 kinds four times, 104 tiles. The gold kind stays out, so the
        // hand has exactly the number of golds drawn above, at most 3 of its 4 copies.
        std::vector<int> pool;
        for (int k = 0; k < 27; ++k)
            if (k != gold_idx)
                for (int c = 0; c < 4; ++c) pool.push_back(k);
        std::shuffle(pool.begin(), pool.end(), rng);
        for (int g = 0; g < golds; ++g) h.kinds.push_back(h.gold);
        // Fills what the golds leave open: with size 17 and 3 golds it takes the first 14 tiles of
        // the shuffled pool. Each pool entry is used at most once, so no kind passes four copies.
        for (int i = 0; int(h.kinds.size()) < size; ++i) h.kinds.push_back(FE::ALL_SUITED_KINDS[pool[i]]);
        // The golds were pushed first; this shuffle spreads them so their place in the hand gives
        // nothing away.
        std::shuffle(h.kinds.begin(), h.kinds.end(), rng);
        out.push_back(std::move(h));
    }
    return out;
}

// Runs f once over each hand before the timed loop, with the same f and hands that the loop uses,
// so first-time work stays out of the measurement. DoNotOptimize keeps the compiler from dropping
// the unused results.
template <class F>
void warm(const std::vector<Hand>& hands, F f) {
    for (const Hand& h : hands) benchmark::DoNotOptimize(f(h));
}

void BM_EvaluateConcealedKinds17(benchmark::State& state) {
    const auto hands = random_hands(17, 512, 1);
    EvalOptions opts;
    opts.is_zimo = true;
    auto f = [&](const Hand& h) { return FE::evaluate_concealed_kinds(h.kinds, h.gold, opts); };
    warm(hands, f);
    std::size_t i = 0;
    // The mask wraps the index because 512 is a power of two: 511 is followed by 512 & 511 = 0.
    // Change the hand count and the mask together.
    for (auto _ : state) benchmark::DoNotOptimize(f(hands[i++ & 511]));
}
BENCHMARK(BM_EvaluateConcealedKinds17);

void BM_ComputeTenpaiWaits16(benchmark::State& state) {
    const auto hands = random_hands(16, 512, 2);
    auto f = [](const Hand& h) { return FE::compute_tenpai_waits(h.kinds, h.gold); };
    warm(hands, f);
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(f(hands[i++ & 511]));
}
BENCHMARK(BM_ComputeTenpaiWaits16);

void BM_EstimateWildcardDeficit16(benchmark::State& state) {
    const auto hands = random_hands(16, 512, 3);
    auto f = [](const Hand& h) { return FE::estimate_wildcard_deficit(h.kinds, h.gold); };
    warm(hands, f);
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(f(hands[i++ & 511]));
}
BENCHMARK(BM_EstimateWildcardDeficit16);

void BM_AnalyzeDiscardOptions17(benchmark::State& state) {
    const auto hands = random_hands(17, 1024, 4);
    std::vector<PlayerView> views;
    for (const Hand& h : hands) {
        PlayerView v;
        v.gold_kind = h.gold;
        v.seats.resize(4);
        for (int s = 0; s < 4; ++s) v.seats[s].seat = s;
        // Tile ids run from 0 to 16 within a view, so copies of one kind remain distinct tiles.
        int id = 0;
        for (const TileKind& k : h.kinds) v.hand.push_back({id++, k});
        FE::sort_hand(v.hand, h.gold);
        views.push_back(std::move(v));
    }
    // The coach takes a whole view, not a Hand, so this loop does the job of warm().
    for (const auto& v : views) benchmark::DoNotOptimize(WwydCoach::analyze_discard_options(v));
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(WwydCoach::analyze_discard_options(views[i++ & 1023]));
}
BENCHMARK(BM_AnalyzeDiscardOptions17)->Unit(benchmark::kMicrosecond);

// One whole round, start_round to ROUND_END, on one engine of a long match.
void full_round(benchmark::State& state, SeatPolicy policy) {
    FuzhouLocalEngine engine(seeded_byte_source(42), 42);
    std::array<SeatPolicy, 4> policies;
    policies.fill(policy);
    // These 50 untimed rounds use the same engine as the timed ones, which carry on from its state
    // and do not replay one deal.
    for (int warmup = 0; warmup < 50; ++warmup) {
        engine.start_round();
        play_round(engine, policies);
    }
    for (auto _ : state) {
        // Dealing is part of the measured time, and each play_round needs the round started just
        // before it.
        benchmark::DoNotOptimize(engine.start_round());
        benchmark::DoNotOptimize(play_round(engine, policies));
    }
}
// Both cases start from the same seeds and give all four seats one policy, so the policy is what
// sets them apart.
void BM_FullRoundSimplePolicy(benchmark::State& state) { full_round(state, SeatPolicy::Simple); }
void BM_FullRoundComputerPlayers(benchmark::State& state) { full_round(state, SeatPolicy::Computer); }
BENCHMARK(BM_FullRoundSimplePolicy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRoundComputerPlayers)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
