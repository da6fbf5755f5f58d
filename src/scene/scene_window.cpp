#include "scene_window.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuick3DObject>
#include <QQuickItem>
#include <QTimer>

#include "frame_clock_driver.h"
#include "game_clock.h"
#include "scene_diagnostics.h"

SceneWindow::SceneWindow(GameClock* clock, QWindow* parent) : QQuickWindow(parent) {
    SceneFactory::engine();
    setColor(Qt::black);
    _view = SceneItem(SceneFactory::create(QStringLiteral("View3D"), contentItem()));
    _view.fill_parent();
    _environment = SceneObject(SceneFactory::create(QStringLiteral("SceneEnvironment"), _view.object(),
                                                    {{"backgroundMode", 2 /* SceneEnvironment.Color */},
                                                     {"clearColor", QColor(0x0A, 0x0D, 0x13)}}));
    _view.set_object(QStringLiteral("environment"), _environment);
    // World units are table units (a tile is 0.62 wide), so the near plane
    // must sit far closer than Qt's default of 10.
    _camera = Scene::perspective_camera(_view.object(), {{"position", QVector3D(0, 6, 9)},
                                                         {"eulerRotation", QVector3D(-33, 0, 0)},
                                                         {"clipNear", 0.05},
                                                         {"clipFar", 500.0}});
    _view.set_object(QStringLiteral("camera"), _camera);
    _own_environment = _environment;
    _own_camera = _camera;
    _ui_root = Scene::item(contentItem(), {{"z", 1}});
    _ui_root.fill_parent();

    _driver = new FrameClockDriver(this, clock ? clock : GameClock::instance(), this);
    // Counted on the render thread while the main thread waits in the
    // synchronisation; the freeing runs on the main thread afterwards.
    connect(this, &QQuickWindow::afterSynchronizing, this, [this] { ++_syncs; }, Qt::DirectConnection);
    connect(this, &QQuickWindow::afterSynchronizing, this, &SceneWindow::free_retired, Qt::QueuedConnection);
    connect(this, &QQuickWindow::frameSwapped, this, [this] {
        ++_frames;
        if (_continuous) update();
    }, Qt::QueuedConnection);
}

namespace {
// Never destroyed: a window kept in a static lives until after every other
// static may have gone.
QHash<QString, std::function<void()>>& window_hooks() {
    static auto* hooks = new QHash<QString, std::function<void()>>;
    return *hooks;
}
}  // namespace

SceneWindow::~SceneWindow() {
    // Items still covering the view die with the content item, after this
    // window's own members are gone: they must not reach them.
    for (const QPointer<QQuickItem>& c : _covers)
        if (c) disconnect(c, nullptr, this, nullptr);
    _covers.clear();
    // The window's scene resources die with it: caches must not hand them to
    // the next window, where they would draw nothing.
    const auto hooks = window_hooks();
    for (const auto& forget : hooks) forget();
}

void SceneWindow::retire(QObject* object) {
    if (!object) return;
    if (auto* node = qobject_cast<QQuick3DObject*>(object)) node->setParentItem(nullptr);
    // Owned by the content item meanwhile: a window closing first deletes
    // them after its renderer has stopped.
    object->setParent(contentItem());
    _retired.push_back({object, _syncs.load()});
    update();
}

void SceneWindow::free_retired() {
    const quint64 now = _syncs.load();
    std::vector<Retired> keep;
    std::vector<QPointer<QObject>> free;
    for (Retired& r : _retired) {
        if (!r.object) continue;
        if (r.sync < now) free.push_back(r.object);
        else keep.push_back(r);
    }
    _retired = std::move(keep);
    for (QPointer<QObject>& o : free) delete o.data();
}

void SceneWindow::on_window_destroyed(const QString& key, std::function<void()> forget) {
    window_hooks().insert(key, std::move(forget));
}

GameClock* SceneWindow::clock() const { return _driver->clock(); }

QQuick3DObject* SceneWindow::scene_root() const {
    return qobject_cast<QQuick3DObject*>(_view.get(QStringLiteral("scene")).value<QObject*>());
}

void SceneWindow::set_camera(const SceneNode& camera) {
    _camera = camera;
    _view.set_object(QStringLiteral("camera"), camera);
}

void SceneWindow::set_environment(const SceneObject& environment) {
    _environment = environment;
    _view.set_object(QStringLiteral("environment"), environment);
}

void SceneWindow::restore_own_camera_and_environment() {
    if (!_view) return;  // the window is being torn down
    set_camera(_own_camera);
    set_environment(_own_environment);
}

QQuickItem* SceneWindow::ui_root() const { return _ui_root.item(); }

void SceneWindow::set_view_covered(QQuickItem* by, bool covers) {
    if (!by) return;
    _covers.removeAll(nullptr);
    const bool listed = _covers.contains(by);
    if (covers && !listed) {
        _covers.append(by);
        connect(by, &QObject::destroyed, this, [this] {
            _covers.removeAll(nullptr);
            if (QQuickItem* v = _view.item()) v->setVisible(_covers.isEmpty());
        });
    } else if (!covers && listed) {
        _covers.removeAll(by);
    }
    if (QQuickItem* v = _view.item()) v->setVisible(_covers.isEmpty());
}

bool SceneWindow::view_covered() const {
    for (const QPointer<QQuickItem>& c : _covers)
        if (c) return true;
    return false;
}

QQuickItem* SceneWindow::layer(const QString& name) {
    if (auto it = _layers.find(name); it != _layers.end()) return it.value();
    SceneItem l = Scene::item(ui_root(), {{"z", double(_layers.size())}});
    l.fill_parent();
    l.object()->setObjectName(name);
    _layers.insert(name, l.item());
    return l.item();
}

void SceneWindow::set_continuous(bool on) {
    _continuous = on;
    if (on) update();
}

int SceneWindow::wait_frames(int n, int timeout_ms) {
    const qint64 target = _frames + n;
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    auto c = connect(this, &QQuickWindow::frameSwapped, &loop, [&] {
        // counted by the queued handler; check after it ran
        QTimer::singleShot(0, &loop, [&] { if (_frames >= target) loop.quit(); });
    }, Qt::QueuedConnection);
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    while (_frames < target && t.elapsed() < timeout_ms) {
        update();
        guard.start(int(std::max<qint64>(1, timeout_ms - t.elapsed())));
        loop.exec();
    }
    disconnect(c);
    return int(_frames - (target - n));
}

QVector3D SceneWindow::project(const QVector3D& world) const {
    return SceneFactory::invoke(_view.object(), "mapFrom3DScene", {QVariant::fromValue(world)}).value<QVector3D>();
}

QObject* SceneWindow::pick(const QPointF& window_pos) const {
    const QVariant r = SceneFactory::invoke(_view.object(), "pick", {float(window_pos.x()), float(window_pos.y())});
    const QMetaObject* mo = r.metaType().metaObject();
    if (!mo) return nullptr;
    const int idx = mo->indexOfProperty("objectHit");
    if (idx < 0) return nullptr;
    return mo->property(idx).readOnGadget(r.constData()).value<QObject*>();
}

SceneWindow::RenderStats SceneWindow::render_stats() const {
    RenderStats s;
    auto* stats = _view.get(QStringLiteral("renderStats")).value<QObject*>();
    if (!stats) return s;
    s.frame_ms = SceneFactory::get(stats, QStringLiteral("frameTime")).toDouble();
    s.render_ms = SceneFactory::get(stats, QStringLiteral("renderTime")).toDouble();
    s.sync_ms = SceneFactory::get(stats, QStringLiteral("syncTime")).toDouble();
    s.max_frame_ms = SceneFactory::get(stats, QStringLiteral("maxFrameTime")).toDouble();
    s.fps = SceneFactory::get(stats, QStringLiteral("fps")).toInt();
    return s;
}
