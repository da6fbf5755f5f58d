// The meta screens on this machine's renderer. One lobby in a client-kind
// window (a SceneWindow) on a clock the benchmark ticks; the frame with the
// collector's shelf open in table mode and in ring mode against the lobby
// alone, in the same run (printed as ratios, with the draw calls per frame
// each adds), and with one part of the shelf left out at a time (its
// share); a shelf pick (write, redress, burst, rebuild) with the 3D
// objects it creates; the settings panel's build and one volume slider step
// (write, apply, save).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuick3DObject>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "app_config.h"
#include "audio_manager.h"
#include "bogu_3d_preview_stage.h"
#include "game_clock.h"
#include "game_state.h"
#include "gl_draw_counter.h"
#include "hand_avatar_3d.h"
#include "lobby_screen.h"
#include "meta_modals.h"
#include "scene_factory.h"
#include "scene_window.h"
#include "styled_button.h"
#include "ui_slider.h"
#include "ui_test_support.h"

namespace {

struct Stage {
    QTemporaryDir dir;
    GameClock clock;
    GameClock frame_clock;
    std::unique_ptr<AppConfig> config;
    std::unique_ptr<GameState> state;
    std::unique_ptr<AudioManager> audio;
    std::unique_ptr<SceneWindow> win;
    LobbyScreen* lobby = nullptr;
};

std::unique_ptr<Stage>& slot() {
    static std::unique_ptr<Stage> s;
    return s;
}

void one_frame(QQuickWindow* w) {
    QEventLoop loop;
    QObject::connect(w, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    w->update();
    loop.exec();
}

Stage* stage() {
    std::unique_ptr<Stage>& s = slot();
    if (s) return s.get();
    s = std::make_unique<Stage>();
    s->config = std::make_unique<AppConfig>(s->dir.path(), std::make_unique<UiTestSupport::EmptyCredentialStore>());
    s->state = std::make_unique<GameState>(s->config.get());
    AudioManager::Options o;
    o.output = AudioMixer::Output::None;
    o.speech = false;
    o.clock = &s->clock;
    s->audio = std::make_unique<AudioManager>(o);
    s->win = std::make_unique<SceneWindow>(&s->frame_clock);
    s->win->resize(1280, 720);
    s->win->show();
    s->lobby = new LobbyScreen(s->win->layer(QStringLiteral("main")),
                               {nullptr, s->state.get(), nullptr, s->config.get(), s->audio.get(), &s->clock});
    s->lobby->setSize(QSizeF(1280, 720));
    for (int i = 0; i < 30; ++i) {
        s->clock.tick(1.0 / 60);
        one_frame(s->win.get());
    }
    return s.get();
}

Bogu3DPreviewStage* shelf_stage(Stage* s) {
    QQuickItem* m = s->lobby->modal_layer()->active_modal();
    return m ? m->findChild<Bogu3DPreviewStage*>() : nullptr;
}

// The frame cases, measured in one window in short blocks, case after case,
// round after round, so that the load other programs put on the machine
// falls on each alike (each case's figure is the median of its frames):
// the lobby alone, the shelf in table and in ring mode, and the shelf with
// one part left out (its share): the 3D preview, multisampling and the key
// light's shadow map (what each costs, not options), the lobby's own layers
// under the panel, the showcase hand.
enum Case {
    LOBBY,
    TABLE,
    RING,
    TABLE_NO_VIEW,
    TABLE_NO_MSAA,
    TABLE_NO_SHADOW,
    TABLE_NO_LOBBY,
    RING_NO_HAND,
    CASE_COUNT
};
const char* const CASE_NAMES[CASE_COUNT] = {"lobby alone",
                                            "shelf, table mode",
                                            "shelf, ring mode",
                                            "table mode, no 3D view",
                                            "table mode, no multisampling",
                                            "table mode, no shadow map",
                                            "table mode, no lobby under",
                                            "ring mode, no hand"};

struct CaseFrames {
    std::vector<double> ms;
    double draws = 0;
    std::int64_t frames = 0;
    double median() const {
        if (ms.empty()) return 0;
        std::vector<double> v = ms;
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    }
    double draws_per_frame() const { return frames ? draws / double(frames) : 0; }
};
std::map<int, CaseFrames>& frame_cases() {
    static std::map<int, CaseFrames> m;
    return m;
}

void BM_ShelfFrames(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no display (run through tools/with_test_env.sh)");
        return;
    }
    Stage* s = stage();
    s->lobby->close_modal_immediate();
    s->lobby->open_cosmetics_modal();
    Bogu3DPreviewStage* st = shelf_stage(s);
    QQuickItem* layer = s->lobby->modal_layer();
    for (int i = 0; i < 30; ++i) {  // the panel's entrance
        s->clock.tick(1.0 / 60);
        one_frame(s->win.get());
    }
    const auto frame = [s] {
        QElapsedTimer t;
        t.start();
        s->clock.tick(1.0 / 60);
        one_frame(s->win.get());
        return double(t.nsecsElapsed()) / 1e6;
    };
    // what a case leaves out, and how it is put back
    const auto apply = [&](int c, bool on) {
        const bool ring = c == RING || c == RING_NO_HAND;
        if (on) st->set_preview_mode(ring ? QStringLiteral("ring") : QStringLiteral("table"), true);
        if (c == LOBBY) layer->setVisible(!on);
        if (c == TABLE_NO_VIEW) st->view3d()->setVisible(!on);
        if (c == TABLE_NO_MSAA) st->environment().set("antialiasingMode", on ? 0 : 2 /* MSAA */);
        if (c == TABLE_NO_SHADOW)
            if (QObject* key = st->findChild<QObject*>(QStringLiteral("BoguKeyLight")))
                SceneFactory::set(key, QStringLiteral("castsShadow"), !on);
        if (c == TABLE_NO_LOBBY)
            for (QQuickItem* k : s->lobby->childItems())
                if (k != layer) k->setVisible(!on);
        if (c == RING_NO_HAND && st->hand()) st->hand()->set_visible(!on);
    };
    constexpr int SETTLE = 2, BLOCK = 3;
    for (auto _ : state) {
        for (int c = 0; c < CASE_COUNT; ++c) {
            apply(c, true);
            for (int i = 0; i < SETTLE; ++i) frame();
            CaseFrames& f = frame_cases()[c];
            const std::uint64_t d0 = GlDrawCounter::draw_calls();
            for (int i = 0; i < BLOCK; ++i) f.ms.push_back(frame());
            f.draws += double(GlDrawCounter::draw_calls() - d0);
            f.frames += BLOCK;
            apply(c, false);
        }
    }
    state.counters["table_ratio"] = frame_cases()[TABLE].median() / std::max(1e-9, frame_cases()[LOBBY].median());
    state.counters["ring_ratio"] = frame_cases()[RING].median() / std::max(1e-9, frame_cases()[LOBBY].median());
    s->lobby->close_modal_immediate();
}
BENCHMARK(BM_ShelfFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(20.0);

int count_3d_objects(QObject* root) {
    int n = 0;
    for (QObject* o : root->findChildren<QObject*>())
        if (qobject_cast<QQuick3DObject*>(o)) ++n;
    return n;
}

// A pick on the shelf: the tile-back card pressed, which saves, redresses
// the stage, fires the burst and rebuilds the grid.
void BM_ShelfPick(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no display");
        return;
    }
    Stage* s = stage();
    s->lobby->open_cosmetics_modal();
    for (int i = 0; i < 10; ++i) one_frame(s->win.get());
    Bogu3DPreviewStage* st = shelf_stage(s);
    QQuickItem* panel = s->lobby->modal_layer()->active_modal();
    const int objects_before = count_3d_objects(st);
    int flip = 0;
    for (auto _ : state) {
        StyledButton* card = nullptr;
        for (auto* b : panel->findChildren<StyledButton*>(QStringLiteral("BoguSlotCard")))
            if (b->parentItem() && b->property("bogu_id") == ((flip & 1) ? "jade_emerald" : "vermilion_gold")) card = b;
        ++flip;
        emit card->clicked();
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["new_3d_objects"] = double(count_3d_objects(st) - objects_before);
    s->lobby->close_modal_immediate();
}
BENCHMARK(BM_ShelfPick)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Opening the dormitory from the lobby: the panel's build (its four cards
// and the chosen character's backdrop and figure, decoded on worker threads
// meanwhile) and its first frame, each against the lobby's own frame.
void BM_DormitoryOpen(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no display");
        return;
    }
    Stage* s = stage();
    const auto frame_ms = [s] {
        QElapsedTimer t;
        t.start();
        one_frame(s->win.get());
        return t.nsecsElapsed() / 1e6;
    };
    std::vector<double> lobby, open, first;
    for (int i = 0; i < 20; ++i) lobby.push_back(frame_ms());
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        s->lobby->open_dormitory_modal();
        open.push_back(t.nsecsElapsed() / 1e6);
        state.PauseTiming();
        first.push_back(frame_ms());
        s->lobby->close_modal_immediate();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (int i = 0; i < 3; ++i) one_frame(s->win.get());
        state.ResumeTiming();
    }
    const auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["lobby_frame_ms"] = median(lobby);
    state.counters["open_ratio"] = median(open) / median(lobby);
    state.counters["first_frame_ms"] = median(first);
    state.counters["first_frame_ratio"] = median(first) / median(lobby);
}
BENCHMARK(BM_DormitoryOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);

void BM_SettingsBuild(benchmark::State& state) {
    Stage* s = stage();
    const MetaModals::Services m{s->config.get(), s->audio.get(), nullptr, &s->clock};
    for (auto _ : state) {
        std::unique_ptr<QQuickItem> panel(MetaModals::build_settings_modal([] {}, {}, {}, false, m));
        benchmark::DoNotOptimize(panel.get());
    }
}
BENCHMARK(BM_SettingsBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

// One step of the music slider: the field, the buses and the whole file.
void BM_SettingsSliderStep(benchmark::State& state) {
    Stage* s = stage();
    const MetaModals::Services m{s->config.get(), s->audio.get(), nullptr, &s->clock};
    std::unique_ptr<QQuickItem> panel(MetaModals::build_settings_modal([] {}, {}, {}, false, m));
    auto* slider = panel->findChild<UiSlider*>(QStringLiteral("SettingsBgmSlider"));
    int i = 0;
    for (auto _ : state) slider->set_value((i++ & 1) ? 0.4 : 0.42);
}
BENCHMARK(BM_SettingsSliderStep)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) qputenv("QSG_RHI_BACKEND", "opengl");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    auto& c = frame_cases();
    if (c.count(LOBBY) && c[LOBBY].median() > 0) {
        const double lobby = c[LOBBY].median();
        std::printf("\nframe time (median of %lld frames each) against the lobby alone (%.2f ms, %.0f draw calls):\n",
                    static_cast<long long>(c[LOBBY].frames), lobby, c[LOBBY].draws_per_frame());
        for (int k = TABLE; k < CASE_COUNT; ++k) {
            if (!c.count(k)) continue;
            std::printf("  %-28s %6.2f ms = %.2fx (goal <= 2.5x for the two shelf modes); draw calls %.0f (%+.0f on the "
                        "lobby)\n",
                        CASE_NAMES[k], c[k].median(), c[k].median() / lobby, c[k].draws_per_frame(),
                        c[k].draws_per_frame() - c[LOBBY].draws_per_frame());
        }
    }
    if (Stage* s = slot().get()) {
        delete s->lobby;
        s->win.reset();
    }
    slot().reset();
    benchmark::Shutdown();
    return 0;
}
