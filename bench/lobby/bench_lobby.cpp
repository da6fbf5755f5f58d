// What the lobby costs, as ratios within one run:
//  - start-up: the client's game launcher (the boot stage against the local
//    server on loopback, in its own process as the game runs it; then the
//    hand-over, the shell and the lobby) until the splash has gone and the
//    lobby has drawn and takes input, against a bare window's first frame;
//    the hand-over's fixed wait and fade shown apart, and the lobby's own
//    build (shell installed until it takes input) beyond the hand-over it
//    stands under. Once with an empty shader cache, once warm. As the game
//    starts, the cold start warms the renderer's pipelines up first
//    (BENCH_LOBBY_NO_WARMUP=1 leaves that out, for comparison).
//  - steady frames: the lobby against the same window idle and empty, with
//    draw calls per frame, and the lobby with each layer left out in turn
//    (the layer's share);
//  - heap allocations per steady clock tick (the lobby's per-frame step, its
//    emitters and materials), counted by this program's operator new.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "app_config.h"
#include "audio_manager.h"
#include "game_clock.h"
#include "game_state.h"
#include "gl_draw_counter.h"
#include "lobby_screen.h"
#include "boot_updater.h"
#include "game_launcher.h"
#include "scene_router.h"
#include "scene_window.h"
#include "ui_test_support.h"

namespace {
std::atomic<std::uint64_t> g_allocs{0};
}

void* operator new(std::size_t n) {
    ++g_allocs;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct Services {
    QTemporaryDir dir;
    std::unique_ptr<AppConfig> config;
    std::unique_ptr<GameState> state;
    std::unique_ptr<AudioManager> audio;
    explicit Services(GameClock* clock) {
        config = std::make_unique<AppConfig>(dir.path(), std::make_unique<UiTestSupport::EmptyCredentialStore>());
        state = std::make_unique<GameState>(config.get());
        AudioManager::Options o;
        o.output = AudioMixer::Output::None;
        o.headless = false;
        o.speech = false;
        o.clock = clock;
        audio = std::make_unique<AudioManager>(o);
    }
};

double ms_since(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// BENCH_LOBBY_TRACE=1 logs each start-up frame's steps on both threads
// (with QT_MESSAGE_PATTERN="%{time process} %{message}", beside the boot
// stage's own lines).
bool tracing() { return qEnvironmentVariableIsSet("BENCH_LOBBY_TRACE"); }
void trace_frames(QQuickWindow& w) {
    QObject::connect(&w, &QQuickWindow::beforeSynchronizing, &w, [] { qInfo("render: sync begins"); }, Qt::DirectConnection);
    QObject::connect(&w, &QQuickWindow::beforeRendering, &w, [] { qInfo("render: render begins"); }, Qt::DirectConnection);
    QObject::connect(&w, &QQuickWindow::afterRendering, &w, [] { qInfo("render: render ends, swap"); }, Qt::DirectConnection);
    QObject::connect(&w, &QQuickWindow::frameSwapped, &w, [] { qInfo("render: swapped"); }, Qt::DirectConnection);
    QObject::connect(&w, &QQuickWindow::afterAnimating, &w, [] { qInfo("gui: animating done, polish"); }, Qt::DirectConnection);
}

double bare_first_frame_ms() {
    GameClock clock;
    QElapsedTimer t;
    t.start();
    SceneWindow w(&clock);
    w.resize(1280, 720);
    if (tracing()) {
        qInfo("bench: bare begins");
        trace_frames(w);
    }
    w.show();
    w.wait_frames(1);
    return ms_since(t);
}

struct Startup {
    double interactive_ms = 0;  // window made -> the splash gone, the lobby drawn and taking input
    double shown_ms = 0;        // ... -> the boot stage handed over (the splash removed)
    double lobby_made_ms = 0;   // ... -> the router made the lobby: the shell, installed at the boot
                                //     stage's report (packs mounted), switches to it at once
    double lobby_drawn_ms = 0;  // ... -> the lobby's first frame drawn (under the splash or not)
    double construct_ms = 0;    // the lobby's constructor
    double settled_ms = 0;      // ... -> the router's first switch has ended
};

// The client as it starts: the game launcher's boot stage against the local
// server (a manifest without packs), its hand-over, the shell and the lobby,
// until the splash has gone and the lobby has drawn; then until the router's
// first switch has ended.
Startup launcher_to_lobby() {
    Startup r;
    GameClock clock;
    if (tracing()) qInfo("bench: start-up begins");
    QElapsedTimer t;
    t.start();
    SceneWindow w(&clock);
    w.resize(1280, 720);
    GameLauncher launcher(&w);
    double made_at = -1, shown_at = -1;
    QPointer<QQuickItem> made_lobby;
    // after the launcher's own registration: the same lobby, timed
    SceneRouter::register_scene(SceneRouter::LOBBY_SCENE, [&](QQuickItem* stage) {
        made_at = ms_since(t);
        auto* lobby = new LobbyScreen(stage);
        made_lobby = lobby;
        r.construct_ms = ms_since(t) - made_at;
        // BENCH_LOBBY_STARTUP_WITHOUT=Controls,Fireflies: those items left out
        // of the first frame, to show their share of it
        for (const QString& n : qEnvironmentVariable("BENCH_LOBBY_STARTUP_WITHOUT").split(u',', Qt::SkipEmptyParts)) {
            if (QQuickItem* it = lobby->item(n)) it->setVisible(false);
            else std::fprintf(stderr, "no item %s in the lobby\n", qPrintable(n));
        }
        return lobby;
    });
    // The lobby has drawn when a frame synchronised while it was visible (a
    // start that warms the pipelines up keeps it hidden until then) has been
    // presented. Both on the render thread; the main thread waits during a
    // synchronisation, so the lobby's state can be read then.
    std::atomic<bool> lobby_synced{false};
    std::atomic<qint64> drawn_ns{-1};
    QObject::connect(&w, &QQuickWindow::afterSynchronizing, &w, [&] {
        if (made_at >= 0 && made_lobby && made_lobby->isVisible()) lobby_synced = true;
    }, Qt::DirectConnection);
    QObject::connect(&w, &QQuickWindow::frameSwapped, &w, [&] {
        if (lobby_synced && drawn_ns < 0) drawn_ns = t.nsecsElapsed();
    }, Qt::DirectConnection);
    if (tracing()) trace_frames(w);
    // The picture without the splash is on screen when a frame synchronised
    // after the splash left has been presented (both on the render thread,
    // while the main thread may be anywhere).
    std::atomic<bool> left{false}, synced_after{false};
    std::atomic<qint64> on_screen_ns{-1};
    QObject::connect(&w, &QQuickWindow::afterSynchronizing, &w, [&] {
        if (left) synced_after = true;
    }, Qt::DirectConnection);
    QObject::connect(&w, &QQuickWindow::frameSwapped, &w, [&] {
        if (synced_after && on_screen_ns < 0) on_screen_ns = t.nsecsElapsed();
    }, Qt::DirectConnection);
    QObject::connect(&launcher, &GameLauncher::main_scene_shown_changed, &w, [&] {
        shown_at = ms_since(t);
        left = true;
    });
    // as the game starts it: a cold start warms the pipelines up first
    launcher.set_pipeline_warmup(!qEnvironmentVariableIsSet("BENCH_LOBBY_NO_WARMUP"));
    launcher.start();
    w.show();
    while ((on_screen_ns < 0 || drawn_ns < 0) && t.elapsed() < 30000) w.wait_frames(1);
    const double drawn_at = drawn_ns.load() / 1e6;
    r.interactive_ms = std::max(on_screen_ns.load() / 1e6, drawn_at);
    r.shown_ms = shown_at;
    r.lobby_made_ms = made_at;
    r.lobby_drawn_ms = drawn_at;
    SceneRouter* router = launcher.router();
    while (router && router->is_switching() && t.elapsed() < 30000) w.wait_frames(1);
    r.settled_ms = ms_since(t);
    LobbyScreen::register_route_scene();
    return r;
}

struct Steady {
    GameClock clock;
    std::unique_ptr<Services> svc;
    std::unique_ptr<SceneWindow> window;
    QPointer<LobbyScreen> lobby;
};

// The stages the cases keep between their runs, freed in main before the
// application (a window outliving it crashes at exit).
std::vector<std::unique_ptr<Steady>>& stages() {
    static std::vector<std::unique_ptr<Steady>> v;
    return v;
}
Steady& stage(std::size_t slot) {
    auto& v = stages();
    if (v.size() <= slot) v.resize(slot + 1);
    if (!v[slot]) v[slot] = std::make_unique<Steady>();
    return *v[slot];
}

// The steady frames are measured in one window, case after case in short
// blocks, round after round, so that the load other programs put on the
// machine falls on every case alike; each case's figure is the median of its
// frames. The cases: the window bare (the lobby hidden: only the window's own
// empty 3D view), the whole lobby, and the lobby with one layer left out
// (its share of the frame). LightShafts is the backdrop picture with the
// beams over it (one pass); AccountRow to BottomRow are parts of the
// controls; "Window3D" is the window's own 3D view under the lobby (left
// out by the lobby itself while its picture covers the window).
const char* const LAYERS[] = {"LightShafts", "Fireflies", "HostCutout", "RightVeil", "BottomVeil", "Petals",   "Controls",
                              "AccountRow",  "TopBar",    "Logo",       "HallBody",  "BottomRow",  "Window3D"};
constexpr int LAYER_COUNT = int(sizeof(LAYERS) / sizeof(LAYERS[0]));
constexpr int BARE = -2, WHOLE = -1;

struct CaseFrames {
    std::vector<double> ms;
    double cpu_ms = 0;  // the whole process's processor time, every thread (the renderer's included)
    double draws = 0;
    std::int64_t frames = 0;
    double cpu_per_frame() const { return frames ? cpu_ms / double(frames) : 0; }
    double median() const {
        if (ms.empty()) return 0;
        std::vector<double> v = ms;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    }
};
std::map<int, CaseFrames>& frame_cases() {
    static std::map<int, CaseFrames> m;
    return m;
}

QQuickItem* layer_item(Steady& s, int i) {
    if (i == BARE) return s.lobby;
    if (i < 0 || i >= LAYER_COUNT) return nullptr;
    if (QByteArrayView(LAYERS[i]) == "Window3D") return s.window->view3d().item();
    return s.lobby->item(QString::fromLatin1(LAYERS[i]));
}

double process_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double one_frame_ms(SceneWindow& w) {
    QElapsedTimer t;
    t.start();
    w.wait_frames(1);
    return ms_since(t);
}

void BM_SteadyFrames(benchmark::State& state) {
    Steady& s = stage(0);
    if (!s.window) {
        s.svc = std::make_unique<Services>(&s.clock);
        s.window = std::make_unique<SceneWindow>(&s.clock);
        s.window->resize(1280, 720);
        s.lobby = new LobbyScreen(s.window->layer(QStringLiteral("screens")),
                                  {nullptr, s.svc->state.get(), nullptr, s.svc->config.get(), s.svc->audio.get(), &s.clock});
    }
    SceneWindow& w = *s.window;
    w.show();
    w.wait_frames(30);
    // past the entrance, the typewriter and the speech fade: the lobby at rest
    for (int i = 0; i < 2000 && s.clock.real_time() < 8.0; ++i) w.wait_frames(1);
    std::vector<int> cases{BARE, WHOLE};
    for (int i = 0; i < LAYER_COUNT; ++i) cases.push_back(i);
    if (qEnvironmentVariableIsSet("BENCH_LOBBY_HEADLINE")) cases = {BARE, WHOLE};  // the ratio alone, more rounds
    constexpr int SETTLE = 1, BLOCK = 3;
    for (auto _ : state) {
        for (int c : cases) {
            QQuickItem* hidden = layer_item(s, c);
            const bool was = hidden && hidden->isVisible();
            if (hidden) hidden->setVisible(false);
            for (int i = 0; i < SETTLE; ++i) w.wait_frames(1);
            CaseFrames& f = frame_cases()[c];
            const auto d0 = GlDrawCounter::draw_calls();
            const double c0 = process_cpu_ms();
            for (int i = 0; i < BLOCK; ++i) f.ms.push_back(one_frame_ms(w));
            f.cpu_ms += process_cpu_ms() - c0;
            f.draws += double(GlDrawCounter::draw_calls() - d0);
            f.frames += BLOCK;
            if (hidden) hidden->setVisible(was);
        }
    }
    const CaseFrames& bare = frame_cases()[BARE];
    const CaseFrames& whole = frame_cases()[WHOLE];
    state.counters["lobby_ms"] = whole.median();
    state.counters["bare_ms"] = bare.median();
    state.counters["ratio"] = bare.median() > 0 ? whole.median() / bare.median() : 0;
    state.counters["draw_calls_per_frame"] = whole.frames ? whole.draws / double(whole.frames) : 0;
    state.counters["gl_hooked"] = GlDrawCounter::active() ? 1 : 0;
    w.hide();
}
BENCHMARK(BM_SteadyFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(20.0);

// Prints the steady frames as ratios within this run.
void print_frame_summary() {
    auto& c = frame_cases();
    if (!c.count(BARE) || !c.count(WHOLE) || c[BARE].median() <= 0) return;
    const double bare = c[BARE].median(), lobby = c[WHOLE].median();
    const auto draws = [](const CaseFrames& f) { return f.frames ? f.draws / double(f.frames) : 0.0; };
    const double bare_cpu = c[BARE].cpu_per_frame(), lobby_cpu = c[WHOLE].cpu_per_frame();
    std::printf("\nsteady frame (median of %lld frames each): lobby %.2f ms / idle bare window %.2f ms = %.2fx (goal "
                "<= 4x); draw calls per frame %.0f (bare %.0f); processor time per frame, all threads: lobby %.2f ms / "
                "bare %.2f ms = %.2fx\n",
                static_cast<long long>(c[WHOLE].frames), lobby, bare, lobby / bare, draws(c[WHOLE]), draws(c[BARE]),
                lobby_cpu, bare_cpu, bare_cpu > 0 ? lobby_cpu / bare_cpu : 0.0);
    for (int i = 0; i < LAYER_COUNT; ++i) {
        if (!c.count(i)) continue;
        const double k = c[i].median();
        std::printf("  without %-12s %6.2f ms (%.2fx bare): the layer's share %+6.2f ms, %+4.0f draw calls, %+6.2f ms of "
                    "processor time\n",
                    LAYERS[i], k, k / bare, lobby - k, draws(c[WHOLE]) - draws(c[i]), lobby_cpu - c[i].cpu_per_frame());
    }
}

// Allocations of one clock tick with the lobby up and settled (no render).
void BM_LobbyTickAllocations(benchmark::State& state) {
    Steady& s = stage(1);
    if (!s.window) {
        s.svc = std::make_unique<Services>(&s.clock);
        s.window = std::make_unique<SceneWindow>(&s.clock);
        s.window->resize(1280, 720);
        s.lobby = new LobbyScreen(s.window->layer(QStringLiteral("screens")),
                                  {nullptr, s.svc->state.get(), nullptr, s.svc->config.get(), s.svc->audio.get(), &s.clock});
        s.window->setVisible(false);
        for (int i = 0; i < 600; ++i) s.clock.tick(1.0 / 60);  // past the speech fade, emitters full
    }
    const std::uint64_t a0 = g_allocs;
    std::int64_t n = 0;
    for (auto _ : state) {
        s.clock.tick(1.0 / 60);
        ++n;
    }
    state.counters["allocs_per_tick"] = double(g_allocs - a0) / double(std::max<std::int64_t>(1, n));
}
BENCHMARK(BM_LobbyTickAllocations)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // a fresh shader cache for the cold start, and the launcher's settings
    // in a folder of this run
    QTemporaryDir cache, home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    // BENCH_LOBBY_CACHE=DIR keeps the caches between runs (a second run's
    // "cold" pass then starts on a cache this program filled)
    const QString kept = qEnvironmentVariable("BENCH_LOBBY_CACHE");
    qputenv("XDG_CACHE_HOME", (kept.isEmpty() ? cache.path() : kept).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) qputenv("QSG_RHI_BACKEND", "opengl");
    QGuiApplication app(argc, argv);
    {
        // the local server as the game runs it: its own process on loopback,
        // so its replies never wait on this process's main thread
        QTemporaryDir data, updates;
        {
            QFile man(QDir(updates.path()).filePath(QStringLiteral("manifest.json")));
            if (man.open(QIODevice::WriteOnly)) man.write(R"({"version": "1.0", "packs": []})");
        }
        quint16 port = 0;
        {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            port = probe.serverPort();
        }
        QProcess server;
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.setStandardOutputFile(QProcess::nullDevice());
        server.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("mahjong_server")),
                     {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--data"),
                      data.path(), QStringLiteral("--hotupdate"), updates.path()});
        bool up = server.waitForStarted(5000);
        if (up) {
            QElapsedTimer waited;
            waited.start();
            up = false;
            while (!up && waited.elapsed() < 15000) {
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, port);
                up = probe.waitForConnected(200);
                if (!up) QThread::msleep(20);
            }
        }
        if (!up) {
            std::fprintf(stderr, "local server did not start\n");
            return 1;
        }
        // the launcher's settings name the local server
        {
            AppConfig seed(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), nullptr);
            seed.server_base_url = QStringLiteral("http://127.0.0.1:%1").arg(port);
            seed.save_config();
        }
        const double hand_over = BootUpdater::HAND_OVER_DELAY_MS + 1000 * BootUpdater::COVER_FADE_SEC;
        for (const char* pass : {"cold", "warm"}) {
            const double bare = bare_first_frame_ms();
            const Startup s = launcher_to_lobby();
            const double rest = s.interactive_ms - hand_over;
            // the lobby's own build: shell installed until it takes input (the
            // splash gone and the lobby drawn), less the hand-over it stands
            // under; and until its picture is on screen
            const double input_at = std::max(s.shown_ms, s.lobby_drawn_ms);
            const double own = std::max(0.0, input_at - s.lobby_made_ms - hand_over);
            const double own_seen = std::max(0.0, s.interactive_ms - s.lobby_made_ms - hand_over);
            std::printf("startup %s: bare first frame %.0f ms; window to an interactive lobby %.0f ms, of which the "
                        "hand-over's fixed wait and fade %.0f ms: the rest %.0f ms (%.2fx bare, goal <= 2x). The boot "
                        "stage reported and the shell, installed under the splash, made the lobby at %.0f ms "
                        "(constructor %.0f ms); it drew its first frame at %.0f ms (%.0f ms after it was made); "
                        "the splash left at %.0f ms. The lobby's own build beyond the hand-over, to taking input %.0f ms "
                        "(%.2fx bare, goal <= 0.5x), to its picture on screen %.0f ms (%.2fx). The router's first switch (drawn over the lobby, no input blocked) ended at %.0f ms.\n",
                        pass, bare, s.interactive_ms, hand_over, rest, rest / bare, s.lobby_made_ms, s.construct_ms,
                        s.lobby_drawn_ms, s.lobby_drawn_ms - s.lobby_made_ms, s.shown_ms, own, own / bare,
                        own_seen, own_seen / bare, s.settled_ms);
        }
        server.terminate();
        if (!server.waitForFinished(5000)) server.kill();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    print_frame_summary();
    benchmark::Shutdown();
    stages().clear();
    return 0;
}
