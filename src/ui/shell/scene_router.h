#pragma once
// SceneRouter: decides which full-screen scene the player sees inside the
// main shell. Two routes: "lobby" (the lobby scene, given the hall to open)
// and "mahjong_table" (the table scene, given the mode and the caller's
// options). A switch covers the screen with an ink wash (a plain fade under
// reduced motion or without the ink shader), frees the old scene, lets one
// frame pass, creates the new scene in the stage, calls its
// configure_route once, records the route, uncovers the screen and then sets
// the route's music mood.
//
// Scenes are found by their resource path among the scenes registered with
// register_scene; a path nobody registered is a scene that fails to load
// (the stage stays empty, everything else happens as usual). A scene offers
// configure_route as an invokable method `configure_route(QVariantMap)`; a
// scene without one is shown unconfigured.
//
// A request made while a switch runs, or before bind_host, is dropped whole:
// no scene change, no mode fields, no music mood, no callback.
//
// Every step is timed on the real-time channel of the game clock, so tests
// drive a switch with a manual clock. Main thread only.
#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>

class AppConfig;
class AudioManager;
class GameClock;
class GameState;
class QQuickItem;
class Tween;

class SceneRouter : public QObject {
    Q_OBJECT
public:
    static inline const QString LOBBY_SCENE = QStringLiteral("scenes/lobby/lobby_screen");
    static inline const QString MAHJONG_SCENE = QStringLiteral("scenes/table_mahjong/mahjong_table");
    static inline const QString INK_SHADER = QStringLiteral("shaders/vfx/ink_wash");

    static constexpr double INK_COVER_SEC = 0.28;
    static constexpr double INK_UNCOVER_SEC = 0.32;
    static constexpr double FADE_COVER_SEC = 0.12;
    static constexpr double FADE_UNCOVER_SEC = 0.14;
    static constexpr double INK_FULL_SPREAD = 1.45;
    static constexpr double INK_OPACITY = 0.98;
    static constexpr double FADE_ALPHA = 0.92;
    static const QColor INK_COLOR;  // (0.04, 0.055, 0.095, 1)
    // The switch's ink wash in parent, filling it, hidden and without
    // spread; null without its shader.
    static QQuickItem* make_ink_wash(QQuickItem* parent);

    // Makes a scene inside the stage (its parent item); the scene's own
    // start-up runs in there. Null: the scene failed to load.
    using SceneMaker = std::function<QQuickItem*(QQuickItem* stage)>;

    // Null services: the run's instances at the time of use.
    struct Services {
        GameClock* clock = nullptr;
        GameState* state = nullptr;
        AppConfig* config = nullptr;
        AudioManager* audio = nullptr;
    };

    explicit SceneRouter(QObject* parent = nullptr);
    explicit SceneRouter(Services services, QObject* parent = nullptr);
    // Clears the style library's and the tile factory's caches and drops
    // the ink material.
    ~SceneRouter() override;

    // The run's instance (the most recently constructed one), or null.
    static SceneRouter* instance();

    // The scenes the router can load, by resource path (replaces an
    // earlier registration; a null maker removes it).
    static void register_scene(const QString& path, SceneMaker make);
    static bool has_scene(const QString& path);

    // The route shown; empty before the first switch.
    QString current_route;

    // The stage holds the routed scene; the overlay (a Rectangle covering
    // the stage) covers a switch. The overlay gets INK_900 at alpha 0 and
    // lets all input through; the ink material is made when its shader
    // exists.
    void bind_host(QQuickItem* stage, QQuickItem* overlay);
    bool is_bound() const { return !_stage.isNull(); }

    // `done` runs when the switch has ended and the mood is set; a dropped
    // request never calls it. Both answer whether the request was taken.
    bool go_to_lobby(const QString& hall = QStringLiteral("mahjong"), std::function<void()> done = {});
    bool go_to_mahjong_table(const QString& mode = QStringLiteral("solo"), const QVariantMap& opts = {},
                             std::function<void()> done = {});

    bool is_switching() const { return _switching; }
    QQuickItem* current_scene() const { return _scene; }
    // The ink wash item over the overlay (null without the shader).
    QQuickItem* ink_material() const { return _ink; }
    QQuickItem* overlay() const { return _overlay; }
    // Whether the overlay stops input now.
    bool input_blocked() const;

signals:
    // The new scene is in place (configure_route has run).
    void route_changed(const QString& route);
    // A switch ended: the screen is uncovered and the mood is set.
    void switch_finished(const QString& route);

private:
    bool switch_scene(const QString& route, const QString& path, const QVariantMap& params, const QString& mood,
                      std::function<void()> done);
    void swap_scene(const QString& route, const QString& path, const QVariantMap& params, bool ink,
                    const QString& mood, std::function<void()> done);
    void uncover(const QString& route, bool ink, const QString& mood, std::function<void()> done);
    void finish(const QString& route, const QString& mood, std::function<void()> done);
    void set_blocking(bool on);
    void set_overlay_alpha(double a);
    double overlay_alpha() const;
    bool reduce_motion() const;

    GameClock* clock() const;
    GameState* state() const;
    AudioManager* audio() const;

    Services _svc;
    QPointer<QQuickItem> _stage;
    QPointer<QQuickItem> _overlay;
    QPointer<QQuickItem> _blocker;
    QPointer<QQuickItem> _ink;
    QPointer<QQuickItem> _scene;
    QPointer<Tween> _tween;
    bool _switching = false;
};
