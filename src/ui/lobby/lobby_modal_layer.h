#pragma once
// LobbyModalLayer: the lobby's one-panel modal host. It fills the lobby and
// lies above everything in it; while a panel is up (or closing) it takes
// every press that the panel does not, so nothing underneath can be
// pressed. A dimming backdrop in INK_900 fades in under a centred panel
// that scales and fades in; a press outside the panel closes it (unless the
// panel's dismiss_on_backdrop hint is false) with a click.
//
//   hidden -> opening -> shown -> closing -> hidden
//
// A show from any state frees whatever panel there was at once and opens
// the new one; a close at once from any state goes straight to hidden.
// Under reduced motion opening and closing take no time. The panel is sized
// from its hints (modal_ratio, modal_max_w) on every show and resize.
//
// Panels are freed by taking them out of the scene and deleting them later,
// so a panel may close itself from inside its own button's handler.
#include <QPointer>
#include <QQuickItem>

class AppConfig;
class AudioManager;
class GameClock;
class Tween;

class LobbyModalLayer : public QQuickItem {
    Q_OBJECT
public:
    static constexpr double BACKDROP_ALPHA = 0.74;
    static constexpr double BACKDROP_ALPHA_REDUCED = 0.72;
    static constexpr double OPEN_BACKDROP_SEC = 0.2;
    static constexpr double OPEN_SCALE_SEC = 0.28;
    static constexpr double OPEN_FADE_SEC = 0.18;
    static constexpr double CLOSE_SEC = 0.15;

    // Null services: the run's instances at the time of use.
    struct Services {
        GameClock* clock = nullptr;
        AppConfig* config = nullptr;
        AudioManager* audio = nullptr;
    };

    LobbyModalLayer(QQuickItem* parent, Services services);
    ~LobbyModalLayer() override;

    void show_modal(QQuickItem* panel);
    void close_modal();
    void close_modal_immediate();
    void resize_active_modal();

    // The panel shown or opening (none while closing).
    QQuickItem* active_modal() const { return _active; }
    // The panel still fading out, until its close ends or is cut short.
    QQuickItem* closing_modal() const { return _closing; }
    QQuickItem* backdrop() const { return _backdrop; }
    QQuickItem* container() const { return _container; }
    bool backdrop_visible() const { return isVisible(); }
    double backdrop_opacity() const;
    // The panel's own scale transform (x and y scale), for tests.
    QObject* panel_scale(QQuickItem* panel) const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void touchEvent(QTouchEvent* e) override;

private:
    void press_at(const QPointF& pos);
    void free_panel(QPointer<QQuickItem>& panel);
    void kill_tween();
    void set_backdrop_opacity(double a);
    bool reduce_motion() const;
    GameClock* clock() const;
    AudioManager* audio() const;

    Services _svc;
    QPointer<QQuickItem> _backdrop;
    QPointer<QQuickItem> _container;
    QPointer<QQuickItem> _active;
    QPointer<QQuickItem> _closing;
    QPointer<Tween> _tween;
};
