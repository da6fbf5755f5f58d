#include "game_launcher.h"

#include <QQuickItem>

#include <utility>

#include "app_config.h"
#include "audio_manager.h"
#include "boot_splash.h"
#include "boot_updater.h"
#include "dozidez_avezo.h"
#include "game_clock.h"
#include "game_state.h"
#include "lobby_screen.h"
#include "mahjong_table.h"
#include "main_shell.h"
#include "meta_modals.h"
#include "network_manager.h"
#include "pipeline_warmup.h"
#include "scene_factory.h"
#include "scene_router.h"
#include "scene_window.h"

GameLauncher::GameLauncher(SceneWindow* window, QObject* parent) : QObject(parent), _window(window) {
    _config = std::make_unique<AppConfig>();
    _state = std::make_unique<GameState>(_config.get());
    _network = std::make_unique<NetworkManager>(_state.get(), _config.get(), window->clock());
    LobbyScreen::register_route_scene();
    MahjongTable::register_route_scene();
}

void GameLauncher::make_scene_services() {
    if (_router) return;
    // Made when the boot stage reports, in the hand-over's wait rather than
    // before the window's first frame: the boot stage and its splash need
    // neither, and the audio device takes milliseconds to open.
    AudioManager::Options audio;
    audio.clock = _window->clock();
    _audio = std::make_unique<AudioManager>(audio);
    _router = std::make_unique<SceneRouter>(
        SceneRouter::Services{_window->clock(), _state.get(), _config.get(), _audio.get()});
}

GameLauncher::~GameLauncher() {
    MetaModals::set_update_recheck_hook({});
    _warmup.reset();
    // Scenes and the shell go before the services they stand on.
    delete _shell.data();
    _splash.reset();
    _boot.reset();
    _router.reset();
    _audio.reset();
    _network.reset();
    _state.reset();
    _config.reset();
}

MainShell* GameLauncher::shell() const { return _shell; }

PipelineWarmup* GameLauncher::pipeline_warmup() const { return _warmup && _warmup->is_running() ? _warmup.get() : nullptr; }

void GameLauncher::start() {
    // The main layer is made first so the boot layer lies above it.
    _window->layer(QStringLiteral("main"));
    QPointer<GameLauncher> self = this;
    MetaModals::set_update_recheck_hook([self] {
        if (self) self->request_update_recheck();
    });
    if (_warmup_on && PipelineWarmup::wanted()) start_warmup();
    run_boot_stage();
}

void GameLauncher::start_warmup() {
    // The packaged fonts are registered before the windows' first frames: a
    // font added later makes every window lay its texts out again at its next
    // synchronisation, which asks for one more frame, and the main thread
    // would wait for that while a window draws its content.
    DozidezAvezo::get_font();
    DozidezAvezo::get_tnum_font();
    DozidezAvezo::get_calligraphy_font();
    PipelineWarmup::Options o;
    if (!_window->size().isEmpty()) o.stage_size = _window->size();
    o.clock = _window->clock();
    _warmup = std::make_unique<PipelineWarmup>(o);
    connect(_warmup.get(), &PipelineWarmup::finished, this, &GameLauncher::end_warmup);
    _warmup->start([this](const QList<QQuickItem*>& stages) { return fill_warmup(stages); });
}

namespace {
// Moves the items to another window's stage, where they show at the same
// place. A shader of the group that reads a picture of the group lets go of
// it while the two move (an item's picture is read in its own window only).
void move_to_stage(const QList<QQuickItem*>& items, QQuickItem* stage) {
    QList<std::pair<QQuickItem*, QVariant>> sources;
    for (QQuickItem* it : items) {
        const QVariant src = it->property("source");
        if (src.metaType() != QMetaType::fromType<QObject*>()) continue;
        if (!items.contains(qobject_cast<QQuickItem*>(src.value<QObject*>()))) continue;
        sources.append({it, src});
        it->setProperty("source", QVariant::fromValue<QObject*>(nullptr));
    }
    for (QQuickItem* it : items) {
        if (it->window() == stage->window()) continue;
        const QPointF at = it->mapToScene(QPointF());
        it->setParentItem(stage);
        it->setPosition(stage->mapFromScene(at));
    }
    for (const auto& [it, src] : std::as_const(sources)) it->setProperty("source", src);
}
}  // namespace

std::vector<QObject*> GameLauncher::fill_warmup(const QList<QQuickItem*>& stages) {
    std::vector<QObject*> made;
    if (stages.isEmpty()) return made;
    const int n = int(stages.size());
    // The content stands still after its first frame: a window whose
    // content changes asks for another frame, and the main thread would wait
    // for that while the window's renderer builds its pipelines.
    // The splash once built, alone in the first window, without its steps.
    auto* splash = new BootSplash(stages[0]);
    QObject::disconnect(stages[0]->window(), nullptr, splash, nullptr);
    made.push_back(splash);
    // the first switch's ink, as the lobby appears
    if (QQuickItem* ink = SceneRouter::make_ink_wash(stages[n - 1])) {
        SceneFactory::set(ink, QStringLiteral("opacity"), SceneRouter::INK_OPACITY);
        SceneFactory::set(ink, QStringLiteral("visible"), true);
        made.push_back(ink);
    }
    // A lobby of its own, its parts spread over the windows. It has no
    // router and no audio of its own (neither exists yet), and nothing off
    // the screen takes input. Its clock runs once, so that its emitters
    // have particles to draw, and then stands.
    auto* still = new GameClock;
    auto* lobby = new LobbyScreen(stages[1 % n], LobbyScreen::Services{nullptr, _state.get(), _network.get(),
                                                                       _config.get(), nullptr, still});
    still->tick(1.0);
    // nor does it follow the run's state any further (the session starting
    // would change its texts, and ask for frames)
    QList<QObject*> listeners = lobby->findChildren<QObject*>();
    listeners.append(lobby);
    for (QObject* o : std::as_const(listeners))
        for (QObject* service : {static_cast<QObject*>(_state.get()), static_cast<QObject*>(_config.get()),
                                 static_cast<QObject*>(_network.get())})
            QObject::disconnect(service, nullptr, o, nullptr);
    made.push_back(lobby);
    made.push_back(still);
    // round the windows after the splash's, starting past the lobby's own
    int g = 0;
    for (const QList<QQuickItem*>& group : lobby->drawing_parts()) {
        ++g;
        move_to_stage(group, n > 2 ? stages[1 + g % (n - 1)] : stages[n - 1]);
    }
    return made;
}

void GameLauncher::end_warmup() {
    // freed once its signal has returned
    if (PipelineWarmup* w = _warmup.release()) w->deleteLater();
    // The main scene, held back under the splash, draws now; if the
    // hand-over's fade has already covered the splash, the main scene is
    // shown once the warm-up's end has been handled everywhere (the cover
    // stays on screen until the main scene's first frame).
    if (_shell && !_shown) _window->layer(QStringLiteral("main"))->setVisible(true);
    if (auto done = std::exchange(_held_hand_over, nullptr))
        QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
}

void GameLauncher::run_boot_stage() {
    ++_boot_runs;
    if (QQuickItem* boot_layer = _window->layer(QStringLiteral("boot"))) boot_layer->setVisible(true);
    _boot = std::make_unique<BootUpdater>();
    _splash = std::make_unique<BootSplash>(_window->layer(QStringLiteral("boot")));
    _splash->bind(_boot.get());
    // The hand-over's fade runs on schedule; while a warm-up runs, its end
    // waits at full cover for the warm-up's (see end_warmup).
    if (auto splash_fade = _boot->fade_to_cover) {
        _boot->fade_to_cover = [this, splash_fade](double delay, double seconds, std::function<void()> done) {
            QPointer<GameLauncher> self = this;
            splash_fade(delay, seconds, [self, done = std::move(done)]() mutable {
                if (self && self->pipeline_warmup()) self->_held_hand_over = std::move(done);
                else if (done) done();
            });
        };
    }
    // The shell and its lobby are built as soon as the packs are in place,
    // under the splash, so that the lobby's first frame (the renderer's
    // pipelines for everything on it) is drawn while the hand-over waits and
    // fades; it takes input once the splash has gone.
    connect(_boot.get(), &BootUpdater::boot_completed, this, &GameLauncher::prepare_main_scene,
            Qt::QueuedConnection);
    // At once, from the fade's last step: the frame drawn next shows the
    // main scene instead of one more frame of the full cover.
    connect(_boot.get(), &BootUpdater::main_scene_requested, this, &GameLauncher::enter_main_scene);
    _boot->enter_stage();
}

void GameLauncher::request_update_recheck() {
    if (_recheck_pending || !_shown) return;
    _recheck_pending = true;
    QMetaObject::invokeMethod(this, &GameLauncher::restart_boot_stage, Qt::QueuedConnection);
}

void GameLauncher::restart_boot_stage() {
    _recheck_pending = false;
    // Nothing of the old shell may read a pack the boot stage replaces: the
    // shell and its scene are gone before the stage runs.
    delete _shell.data();
    _shell = nullptr;
    _shown = false;
    _splash.reset();
    _boot.reset();
    run_boot_stage();
}

void GameLauncher::prepare_main_scene() {
    if (_shown || _shell) return;
    QQuickItem* main_layer = _window->layer(QStringLiteral("main"));
    // nothing under the splash answers a click or a key
    main_layer->setEnabled(false);
    // nor draws while a warm-up builds its renderer's pipelines ahead
    if (pipeline_warmup()) main_layer->setVisible(false);
    make_scene_services();
    _shell = new MainShell(main_layer, MainShell::Services{_router.get(), _state.get(), _network.get(), _config.get(),
                                                           _audio.get(), _window->clock(), std::nullopt});
    _shell->start();
}

void GameLauncher::enter_main_scene() {
    if (_shown) return;
    prepare_main_scene();
    _shown = true;
    // Asked from inside the splash's own step: it goes once that has
    // returned (with the launcher, if that goes first).
    if (BootSplash* splash = _splash.release()) {
        splash->setParent(this);
        splash->deleteLater();
    }
    if (QQuickItem* boot_layer = _window->layer(QStringLiteral("boot"))) boot_layer->setVisible(false);
    _window->layer(QStringLiteral("main"))->setVisible(true);
    _window->layer(QStringLiteral("main"))->setEnabled(true);
    emit main_scene_shown_changed();
}
