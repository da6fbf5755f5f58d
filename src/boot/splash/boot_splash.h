#pragma once
// The boot splash: what the boot stage shows from the first frame until it
// hands over to the main scene. The title in calligraphy with its red seal,
// the rule set's line, the status line with a percentage, an ink progress
// bar, a detail and a version line, over a misty background with rising
// embers inside a thin gold frame; a dark cover fades in at the end.
//
// The pipeline sets texts and a target progress; every frame the bar and the
// percentage ease toward the target. Fonts, the two shaders and the ember
// texture are each optional: without them the splash draws the default font,
// flat colours and no embers. It reacts to no input and uses none of the app
// services.
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QString>

#include <array>
#include <functional>

#include "scene_handles.h"

class BootUpdater;
class QQuickItem;
class QQuickWindow;

class BootSplash : public QObject {
    Q_OBJECT
public:
    static constexpr int EMBER_COUNT = 22;
    static constexpr double COLUMN_MIN_W = 760;
    static constexpr double COLUMN_GAP = 18;

    struct Ember {
        double x = 0, y = 0;   // fractions of the stage's width and height
        double vy = 0;         // heights per second
        double sway = 0, phase = 0;
        double size = 16, opacity = 0.4;
    };

    // Builds every piece as a child of stage, filling it.
    explicit BootSplash(QQuickItem* stage, QObject* parent = nullptr);
    ~BootSplash() override;

    // Shows the pipeline's texts and progress, lends it the frame and fade
    // hooks, and starts stepping with the stage's window frames.
    void bind(BootUpdater* updater);

    void set_status(const QString& text);
    void set_detail(const QString& text);
    void set_version(const QString& text);
    void set_target(double target) { _target = target; }

    // One frame of delta seconds: eases the bar, moves the embers, updates
    // the shaders and the percentage, advances a running fade.
    void step(double delta);
    // displayed + (target - displayed) * min(1, delta * 10).
    static double ease_toward(double displayed, double target, double delta);
    // One ember's rise; leaving the top (y below -0.05) it restarts at the
    // bottom (y = 1.06) at a new random x.
    static void step_ember(Ember& e, double delta, QRandomGenerator& rng);

    // After delay_sec from now, fades the cover in over fade_sec (cubic, in),
    // then calls done.
    void fade_to_cover(double delay_sec, double fade_sec, std::function<void()> done);
    // Runs fn after the next frame the window presents (an event-loop turn
    // when there is no window).
    void after_next_frame(std::function<void()> fn);

    double displayed() const { return _displayed; }
    double target() const { return _target; }
    double clock() const { return _t; }
    QString percent_text() const;
    QString status_text() const;
    const std::array<Ember, EMBER_COUNT>& embers() const { return _embers; }
    double cover_opacity() const;
    bool has_mist_shader() const { return _mist_shader; }
    bool has_bar_shader() const { return _bar_shader; }
    bool has_ember_texture() const { return _ember_texture; }
    // False while the window's first frame shows the night ground alone;
    // over a window not yet on screen, the rest of the splash is built only
    // after that frame (until then the has_* answers are false).
    bool revealed() const { return _revealed; }
    // The bar's rectangle in stage coordinates (for tests and screenshots).
    QRectF bar_rect() const;

private:
    void build_ground();
    void build_content();
    void show_state();
    void step_fade(double delta);
    void layout();
    void attach_window(QQuickWindow* w);
    void set_revealed(bool on);
    void reveal();
    void on_frame();
    static QString load_font(const QString& resource_path);

    QPointer<QQuickItem> _stage;
    QPointer<QQuickWindow> _window;
    // The window whose clear colour shows the ground, and its own colour.
    QPointer<QQuickWindow> _ground_window;
    QColor _window_color;
    QMetaObject::Connection _frame_conn, _next_frame_conn;
    qint64 _last_frame_ns = -1;

    SceneItem _ground, _content, _background, _embers_layer, _frame, _column, _cover;
    bool _revealed = true;
    bool _built = false;  // everything beyond the ground and the cover
    QString _status_text = QStringLiteral("正在研墨迎客 · 查验奇珍清单…");
    QString _detail_text = QStringLiteral("正在连接热更新分发节点（超时无感离线兜底）");
    QString _version_text = QStringLiteral("零耦合热更启动器");
    SceneItem _title, _seal, _seal_text, _rules_line, _status, _percent, _bar, _detail, _version;
    std::array<SceneItem, EMBER_COUNT> _ember_items;
    bool _mist_shader = false, _bar_shader = false, _ember_texture = false;

    double _target = 0.0, _displayed = 0.0, _t = 0.0;
    std::array<Ember, EMBER_COUNT> _embers{};
    QRandomGenerator _rng;

    // Whether the hand-over's wait or fade runs; the fade's time, negative
    // during the wait.
    bool _fading = false;
    double _fade_sec = 0.0, _fade_t = 0.0;
    std::function<void()> _fade_done;
};
