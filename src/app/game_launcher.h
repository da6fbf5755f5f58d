#pragma once
// GameLauncher: what the client runs when it starts a game rather than the
// showcase. It makes the run's services (settings, session and room state,
// the server client; audio and the scene router once the boot stage has
// reported), shows the boot stage with its splash, installs the main shell
// under the splash once the packs are mounted (it routes to the lobby and
// opens the online session), and when the boot stage hands over it removes
// the splash and lets the shell take input. The services live as long as
// the launcher.
//
// The settings' content page can send the client back through the boot
// stage (the re-check hook this launcher installs): after the event that
// asked for it, the main shell and the scene under it are freed, the splash
// and the boot stage run again and a fresh shell is installed; the services
// stay. A pack the stage finds unchanged stays mounted as it is.
//
// With the pipeline warm-up on, a start whose shader cache is empty (the
// first after an install or an update) draws the splash, a lobby of its own
// and the first switch's ink ahead, in windows off the screen
// (PipelineWarmup), while the boot stage runs. The main scene stays hidden
// under the splash until the warm-up has ended; the hand-over's fade runs on
// schedule, and if it ends first, the full cover stays until then.
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class AppConfig;
class AudioManager;
class BootSplash;
class BootUpdater;
class GameState;
class MainShell;
class NetworkManager;
class PipelineWarmup;
class QQuickItem;
class SceneRouter;
class SceneWindow;

class GameLauncher : public QObject {
    Q_OBJECT
public:
    explicit GameLauncher(SceneWindow* window, QObject* parent = nullptr);
    ~GameLauncher() override;

    // Before start(): whether a start with an empty shader cache warms the
    // renderer's pipelines up first (off by default; the game turns it on).
    void set_pipeline_warmup(bool on) { _warmup_on = on; }
    // The warm-up while it runs (null before and after, and when none runs).
    PipelineWarmup* pipeline_warmup() const;

    // Shows the splash and starts the boot stage.
    void start();
    // Frees the main shell and runs the boot stage again, after the current
    // event has been handled (so a button may ask from its own handler).
    void request_update_recheck();
    // How many times the boot stage has run in this launcher.
    int boot_runs() const { return _boot_runs; }

    MainShell* shell() const;
    bool main_scene_shown() const { return _shown; }
    AppConfig* config() const { return _config.get(); }
    GameState* state() const { return _state.get(); }
    NetworkManager* network() const { return _network.get(); }
    // Null until the boot stage has reported.
    SceneRouter* router() const { return _router.get(); }

signals:
    // The boot stage handed over and the main shell is installed.
    void main_scene_shown_changed();

private:
    void make_scene_services();
    void prepare_main_scene();
    void enter_main_scene();
    void run_boot_stage();
    void restart_boot_stage();
    void start_warmup();
    std::vector<QObject*> fill_warmup(const QList<QQuickItem*>& stages);
    void end_warmup();

    SceneWindow* _window;
    std::unique_ptr<AppConfig> _config;
    std::unique_ptr<GameState> _state;
    std::unique_ptr<NetworkManager> _network;
    std::unique_ptr<AudioManager> _audio;
    std::unique_ptr<SceneRouter> _router;
    std::unique_ptr<BootUpdater> _boot;
    std::unique_ptr<BootSplash> _splash;
    QPointer<MainShell> _shell;
    bool _warmup_on = false;
    std::unique_ptr<PipelineWarmup> _warmup;
    std::function<void()> _held_hand_over;  // the fade's end, held while a warm-up runs
    bool _shown = false;
    bool _recheck_pending = false;
    int _boot_runs = 0;
};
