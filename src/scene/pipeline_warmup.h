#pragma once
// PipelineWarmup: with an empty shader cache, the renderer builds its
// pipeline for each kind of drawing (each shader with its blending, its
// textures' formats and filters) the first time that kind is drawn, one
// after another on the window's render thread; on a software renderer the
// lobby's first frame then takes over a second, and the window shows
// nothing new meanwhile. The warm-up draws the same kinds ahead, side by
// side, in a few small windows placed off the screen, each with a render
// thread of its own. The driver keeps what they build in its cache on disk,
// and the game window's renderer finds it there: its own first frame of the
// same things is then quick.
//
// It is worth running once per build and renderer setup: a marker in the
// cache folder records the last warm-up (it goes when that folder is
// cleared, with the caches it stands for). Windows can be placed off the
// screen only where the window system honours positions (X11). A graphics
// card's driver builds a pipeline in a few milliseconds: the warm-up then
// costs more than it saves, so by default it draws only on a renderer that
// rasterises on the processor (it learns which from its first window).
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class GameClock;
class QQuickItem;
class QQuickWindow;

class PipelineWarmup : public QObject {
    Q_OBJECT
public:
    struct Options {
        int windows = 4;
        // Each window's stage (what fill gets) has the game window's size,
        // so the content lays out as it will there; the windows themselves
        // are small, since their pixels are never seen.
        QSize stage_size{1280, 720};
        QSize window_size{64, 64};
        // Real seconds on the clock before the warm-up gives up and
        // finishes anyway (the game window's frames drive the clock).
        double timeout_sec = 6.0;
        GameClock* clock = nullptr;  // null: the run's clock (at construction)
        QString marker_dir;          // empty: the application's cache folder
        bool software_only = true;
    };
    // Builds the content into the stages (one per window; each a plain item
    // of stage_size) and returns what it made there, freed when the warm-up
    // ends.
    using Fill = std::function<std::vector<QObject*>(const QList<QQuickItem*>& stages)>;

    // A warm-up would help here: the windows can be placed off the screen,
    // and no warm-up has run for this build and setup.
    static bool wanted(const QString& marker_dir = {});
    // What the marker records: the Qt version, the window system, the
    // renderer asked for and the executable's size and time.
    static QString marker_key();
    static QString marker_path(const QString& marker_dir = {});
    // An OpenGL renderer string of a rasteriser that runs on the processor.
    static bool is_software_renderer(const QString& gl_renderer);

    explicit PipelineWarmup(Options options, QObject* parent = nullptr);
    PipelineWarmup() : PipelineWarmup(Options{}) {}
    ~PipelineWarmup() override;

    // Shows the windows empty (a window's first frame holds the main thread
    // until it is drawn, so the first frames must be quick); once each has
    // drawn, fills their stages, and finishes once each window has drawn
    // its content.
    void start(Fill fill);
    bool is_running() const { return _phase == Phase::Showing || _phase == Phase::Drawing; }
    bool is_finished() const { return _phase == Phase::Finished; }
    // The windows, while the warm-up runs.
    QList<QQuickWindow*> windows() const;
    // The OpenGL renderer the first window drew with (empty before its
    // first frame, and for other graphics interfaces).
    QString renderer() const;
    // The content was drawn (false when the renderer needed no warm-up).
    bool filled() const { return _stages_filled.load(); }

signals:
    // complete: every window drew its content (false after the timeout).
    void finished(bool complete);

private:
    enum class Phase { Idle, Showing, Drawing, Finished };
    struct Slot;
    void on_swapped(int index);
    void fill_stages();
    void finish(bool complete);

    Options _options;
    Phase _phase = Phase::Idle;
    mutable QMutex _renderer_mutex;
    QString _renderer;
    Fill _fill;
    std::vector<std::unique_ptr<Slot>> _slots;
    std::atomic<bool> _stages_filled{false};  // read on the render threads
    std::vector<QPointer<QObject>> _content;
    quint64 _timeout = 0;
};
