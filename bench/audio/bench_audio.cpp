// What the audio costs on this machine, on the sounds the build generates
// (<build>/assets/audio): start-up decoding of every file, starting one cue,
// and mixing one device period with every effect player busy and both
// music stems running.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>

#include <memory>

#include "audio_manager.h"
#include "game_clock.h"

namespace {

// The options keep the raw clock pointer, so each case declares its GameClock before the manager:
// locals die in reverse order and the clock goes last.
AudioManager::Options capture_options(GameClock* clock) {
    AudioManager::Options o;
    o.output = AudioMixer::Output::Capture;
    // One level up from the executable: /b/bin becomes /b, the folder that holds assets/audio.
    o.resource_roots = {QDir::cleanPath(QCoreApplication::applicationDirPath() + "/..")};
    o.headless = false;
    o.speech = false;
    o.clock = clock;
    o.settings = [] { return AudioSettings{}; };
    o.viewport_width = [] { return 1280.0; };
    return o;
}

void BM_LoadAllSounds(benchmark::State& state) {
    GameClock clock;
    int cues = 0;
    for (auto _ : state) {
        // Built inside the loop, so every iteration times the constructor and also the destructor
        // at the end of the body.
        AudioManager audio(capture_options(&clock));
        cues = audio.take_count("tile_clack");
        benchmark::DoNotOptimize(cues);
    }
    // With no takes found, the case reports an error, not the time of loading nothing.
    if (cues == 0) state.SkipWithError("no generated sounds beside bin/ (build velmora_sounds)");
}
BENCHMARK(BM_LoadAllSounds)->Unit(benchmark::kMillisecond);

void BM_PlaySfx(benchmark::State& state) {
    GameClock clock;
    // Built before the loop, which keeps decoding out of the per-cue time.
    AudioManager audio(capture_options(&clock));
    int seat = 0;
    for (auto _ : state) {
        audio.play_sfx("tile_clack", 1.0, 0.0, seat);
        // Seats run 0, 1, 2, 3, 0.
        seat = (seat + 1) % 4;
    }
}
BENCHMARK(BM_PlaySfx)->Unit(benchmark::kMicrosecond);

void BM_MixPeriod(benchmark::State& state) {
    GameClock clock;
    AudioManager audio(capture_options(&clock));
    audio.set_bgm_mood("table");
    audio.set_table_tension(true);
    const int frames = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // Started anew before each render, with timing paused, so later iterations do not mix
        // players that have run out.
        for (int i = 0; i < AudioManager::SFX_POOL_SIZE; ++i) audio.play_sfx("tile_slide", 1.0, 0.0, i % 4);
        audio.play_sfx("win_fanfare");
        state.ResumeTiming();
        benchmark::DoNotOptimize(audio.mixer().render(frames));
    }
    // Items are audio frames: 1000 iterations of 1024 give 1,024,000.
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_MixPeriod)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Must exist before any case runs, because capture_options asks it for the executable's
    // folder.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
