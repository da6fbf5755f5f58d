/*
 * Opens off-screen windows, waits for a first frame from each, fills them with the caller's
 * content and waits until each has presented that too. A marker file then records the run for this
 * build and setup. The phases run Idle, Showing, Drawing, Finished: on_swapped moves them on
 * through fill_stages and finish, while a timeout finishes early without a marker. Handlers on the
 * render thread touch only atomics and the mutex-guarded renderer name, and pass everything else
 * on as queued calls.
 */
#include "pipeline_warmup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>
#include <QStandardPaths>

#include "game_clock.h"

namespace {
constexpr const char* MARKER_FILE = "pipeline_warmup";
}  // namespace

// Held through a unique_ptr, so its address stays fixed while the list grows; the frame handlers
// keep a raw pointer to it.
struct PipelineWarmup::Slot {
    QQuickWindow* window = nullptr;
    QQuickItem* stage = nullptr;
    bool drawn_once = false;
    bool done = false;
    // Set on the window's render thread: the frame being drawn was
    // synchronised after the fill, and such a frame has been presented.
    // (A frame presented after the fill may have been synchronised before
    // it, and the main thread learns of a presented frame only later.)
    std::atomic<bool> synced_after_fill{false};
    std::atomic<bool> content_presented{false};
};

// wanted compares this text as a whole, so a different Qt version, platform, backend setting, or
// executable size or time makes the warm-up run again.
QString PipelineWarmup::marker_key() {
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    return QStringLiteral("qt %1; platform %2; rhi %3; build %4 %5\n")
        .arg(QString::fromLatin1(qVersion()), QGuiApplication::platformName(),
             qEnvironmentVariable("QSG_RHI_BACKEND"), QString::number(exe.size()),
             QString::number(exe.lastModified().toMSecsSinceEpoch()));
}

QString PipelineWarmup::marker_path(const QString& marker_dir) {
    const QString dir =
        marker_dir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) : marker_dir;
    return QDir(dir).filePath(QString::fromLatin1(MARKER_FILE));
}

bool PipelineWarmup::is_software_renderer(const QString& gl_renderer) {
    // Matches any part of the name, in any case. An empty name, when none could be read, counts as
    // not software.
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader"})
        if (gl_renderer.contains(QLatin1String(name), Qt::CaseInsensitive)) return true;
    return false;
}

QString PipelineWarmup::renderer() const {
    // The render thread writes the name while this may be called from another thread.
    QMutexLocker lock(&_renderer_mutex);
    return _renderer;
}

bool PipelineWarmup::wanted(const QString& marker_dir) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    QFile f(marker_path(marker_dir));
    // A marker that is missing or cannot be opened means the warm-up has yet to run.
    if (!f.open(QIODevice::ReadOnly)) return true;
    return QString::fromUtf8(f.readAll()) != marker_key();
}

PipelineWarmup::PipelineWarmup(Options options, QObject* parent) : QObject(parent), _options(std::move(options)) {
    // With no window, no frame would ever arrive and only the timeout could end the run.
    _options.windows = std::max(1, _options.windows);
    if (!_options.clock) _options.clock = GameClock::instance();
}

// (The timeout goes with this object, its context.)
PipelineWarmup::~PipelineWarmup() {
    // The pointers turn null when an object has already been deleted elsewhere, and deleting null
    // does nothing.
    for (const QPointer<QObject>& o : _content) delete o.data();
    for (auto& s : _slots) {
        if (!s->window) continue;
        disconnect(s->window, nullptr, this, nullptr);
        delete s->window;
    }
}

QList<QQuickWindow*> PipelineWarmup::windows() const {
    QList<QQuickWindow*> out;
    for (const auto& s : _slots)
        if (s->window) out.append(s->window);
    return out;
}

void PipelineWarmup::start(Fill fill) {
    // An object runs once; later calls are ignored, even after it has finished.
    if (_phase != Phase::Idle) return;
    _fill = std::move(fill);
    _phase = Phase::Showing;
    for (int i = 0; i < _options.windows; ++i) {
        auto* w = new QQuickWindow;
        w->setFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                    Qt::WindowTransparentForInput);
        // far off the screen, side by side
        w->setGeometry(-30000 + i * (_options.window_size.width() + 8), -30000, _options.window_size.width(),
                       _options.window_size.height());
        auto* stage = new QQuickItem(w->contentItem());
        stage->setSize(_options.stage_size);
        auto slot = std::make_unique<Slot>();
        slot->window = w;
        slot->stage = stage;
        Slot* sp = slot.get();
        _slots.push_back(std::move(slot));
        // on the render thread; the main thread hears of each presented frame
        connect(w, &QQuickWindow::afterSynchronizing, this, [this, sp] {
            // The main thread is blocked during synchronisation, so the flag matches what this
            // very frame contains.
            sp->synced_after_fill = _stages_filled.load();
        }, Qt::DirectConnection);
        connect(w, &QQuickWindow::frameSwapped, this, [this, sp, i] {
            if (sp->synced_after_fill) sp->content_presented = true;
            // Queued, so phases and slots change on this object's own thread. A call that arrives
            // after finish is dropped by the phase checks in on_swapped.
            QMetaObject::invokeMethod(this, [this, i] { on_swapped(i); }, Qt::QueuedConnection);
        }, Qt::DirectConnection);
        if (i == 0) {
            // with the window's context current
            connect(w, &QQuickWindow::beforeRendering, this, [this, w] {
                QMutexLocker lock(&_renderer_mutex);
                // The name is read once; with a graphics API other than OpenGL it stays empty.
                if (!_renderer.isEmpty()) return;
                QOpenGLContext* ctx = QOpenGLContext::currentContext();
                if (!ctx || w->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL) return;
                if (const GLubyte* r = ctx->functions()->glGetString(GL_RENDERER))
                    _renderer = QString::fromLatin1(reinterpret_cast<const char*>(r));
            }, Qt::DirectConnection);
        }
        w->show();
    }
    if (_options.clock) _timeout = _options.clock->schedule(_options.timeout_sec, [this] {
        // Cleared first, so finish does not cancel the timeout that is just firing.
        _timeout = 0;
        finish(false);
    }, GameClock::Channel::Real, this);
}

void PipelineWarmup::on_swapped(int index) {
    if (index < 0 || index >= int(_slots.size())) return;
    Slot& s = *_slots[size_t(index)];
    if (_phase == Phase::Showing) {
        s.drawn_once = true;
        // The fill waits for the slowest window: with two, the first to swap only sets its flag,
        // and the swap of the other one fills both stages.
        for (const auto& o : _slots)
            if (!o->drawn_once) return;
        fill_stages();
        return;
    }
    // (No frame is asked for here: one asked for while the window draws its
    // content would hold the main thread until that frame is done.)
    if (_phase != Phase::Drawing || s.done || !s.content_presented) return;
    s.done = true;
    for (const auto& o : _slots)
        if (!o->done) return;
    finish(true);
}

void PipelineWarmup::fill_stages() {
    // With software_only set and another renderer in use, nothing is filled, yet the run counts as
    // complete: the marker is written and the next start skips the warm-up.
    if (_options.software_only && !is_software_renderer(renderer())) {
        _fill = nullptr;
        finish(true);
        return;
    }
    _phase = Phase::Drawing;
    QList<QQuickItem*> stages;
    for (const auto& s : _slots) stages.append(s->stage);
    if (_fill)
        for (QObject* o : _fill(stages)) _content.emplace_back(o);
    _fill = nullptr;
    // Set once the content is on the stages, so a frame synchronised from now on carries it. The
    // update calls below ask for that frame, as an idle window might not draw another.
    _stages_filled = true;
    for (auto& s : _slots) s->window->update();
}

void PipelineWarmup::finish(bool complete) {
    // The last frame and the timeout can both lead here; the first one decides the outcome.
    if (_phase == Phase::Finished) return;
    _phase = Phase::Finished;
    if (_timeout && _options.clock) _options.clock->cancel(_timeout);
    _timeout = 0;
    // the content before its windows; the windows once this event (which
    // may be one of theirs) has been handled
    for (const QPointer<QObject>& o : _content) delete o.data();
    _content.clear();
    for (auto& s : _slots) {
        if (!s->window) continue;
        // the render thread's handlers go with their connections
        disconnect(s->window, nullptr, this, nullptr);
        s->window->hide();
        s->window->deleteLater();
        s->window = nullptr;
        s->stage = nullptr;
    }
    if (complete) {
        const QString path = marker_path(_options.marker_dir);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // QSaveFile puts the file in place only on commit, so an interrupted write leaves no
        // half-written marker. If it cannot be written, the warm-up simply runs again next time.
        QSaveFile f(path);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(marker_key().toUtf8());
            f.commit();
        }
    }
    // Comes last, when the content is gone, the windows are let go and the marker has been dealt
    // with.
    emit finished(complete);
}
