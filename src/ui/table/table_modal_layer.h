#pragma once
// TableModalLayer: the table screen's one-panel modal host. It fills the
// screen above the whole heads-up display; while a panel is up it takes
// every press the panel does not, so nothing underneath can be pressed.
//
// A show closes the open panel first, without animation, then centres the
// new one over an INK_900 backdrop: the backdrop fades from 0 to 0.74 in
// 0.2 s, the panel scales from (0.96, 0.9) to 1 in 0.28 s and fades in in
// 0.18 s, all with an exponential ease-out on the game clock; under
// reduce_motion the backdrop rests at 0.72 and the panel at full size at
// once. A close has no animation: the panel leaves the scene and is freed
// later (a panel may close itself from its own button's handler).
//
// Size: a panel whose fullscreen_stage hint is set gets the visible size
// (1280 x 720 when either side is 10 px or less); any other is sized by its
// modal_ratio and modal_max_w hints. The owner sizes the layer and calls
// resize_active_modal on every size change.
//
// A touch or left-mouse press outside the panel closes it, with a click,
// unless its dismiss_on_backdrop hint is false. open_changed reports every
// show and close, so the owner recomputes the rack's input block.
#include <QPointer>
#include <QQuickItem>

class AppConfig;
class AudioManager;
class GameClock;
class Tween;

class TableModalLayer : public QQuickItem {
    Q_OBJECT
public:
    static constexpr double BACKDROP_ALPHA = 0.74;          // at the end of the fade
    static constexpr double BACKDROP_ALPHA_REDUCED = 0.72;  // under reduce_motion
    static constexpr double OPEN_BACKDROP_SEC = 0.2;
    static constexpr double OPEN_SCALE_SEC = 0.28;
    static constexpr double OPEN_FADE_SEC = 0.18;

    // Null services: the run's instances at the time of use.
    struct Services {
        GameClock* clock = nullptr;
        AppConfig* config = nullptr;
        AudioManager* audio = nullptr;
    };

    TableModalLayer(QQuickItem* parent, Services services);
    ~TableModalLayer() override;

    void show_modal(QQuickItem* panel);
    void close_modal();
    // Sizes and centres the open panel for the current size of the layer.
    void resize_active_modal();

    QQuickItem* active_modal() const { return _active; }
    bool is_open() const { return _active != nullptr; }
    QQuickItem* backdrop() const { return _backdrop; }
    double backdrop_opacity() const;
    // The panel's own scale transform (xScale, yScale), for tests.
    QObject* panel_scale(QQuickItem* panel) const;

signals:
    void open_changed(bool open);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void touchEvent(QTouchEvent* e) override;

private:
    void press_at(const QPointF& pos);
    void free_active();
    void kill_tween();
    bool reduce_motion() const;
    GameClock* clock() const;

    Services _svc;
    QPointer<QQuickItem> _backdrop;
    QPointer<QQuickItem> _container;
    QPointer<QQuickItem> _active;
    QPointer<Tween> _tween;
};
