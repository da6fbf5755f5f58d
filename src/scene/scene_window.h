#pragma once
// The client's one window: a View3D filling it (the 3D table and every 3D
// stage) and 2D layers stacked above it (screens, heads-up display, modals,
// toasts, transitions). It drives the game clock with its frames and, by
// default, renders continuously like a game does.
//
// Geometry, materials and textures may be shared by every View3D of one
// window (a preview stage in a layer shares the table's cached tile meshes),
// but not across windows: a resource that one window has shown does not
// draw in another. Caches of such resources register a hook that forgets
// them when a window goes, so the next window builds its own.
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QQuickWindow>
#include <QString>
#include <QVector3D>

#include <QPointer>

#include <atomic>
#include <functional>
#include <vector>

#include "scene_handles.h"

class GameClock;
class FrameClockDriver;

class SceneWindow : public QQuickWindow {
    Q_OBJECT
public:
    explicit SceneWindow(GameClock* clock = nullptr, QWindow* parent = nullptr);
    ~SceneWindow() override;

    // The clock this window's frames drive.
    GameClock* clock() const;

    // The View3D and the root of its 3D scene (parent for 3D nodes).
    SceneItem view3d() const { return _view; }
    QQuick3DObject* scene_root() const;
    SceneObject environment() const { return _environment; }
    // The camera the view renders with; a default perspective camera exists.
    SceneNode camera() const { return _camera; }
    void set_camera(const SceneNode& camera);
    // A stage that brings its own environment hands it to the view; when it
    // goes it gives the view back the window's own camera and environment.
    void set_environment(const SceneObject& environment);
    SceneNode own_camera() const { return _own_camera; }
    SceneObject own_environment() const { return _own_environment; }
    void restore_own_camera_and_environment();

    // Frees 3D objects (a stage's environment, its root node) only once the
    // renderer has let go of them. The render thread draws the last frame
    // while the main thread runs on, and its copy of an effect still reads
    // the effect's own commands, so deleting at once is a use after free.
    // The object leaves the scene now and is deleted after the next scene
    // synchronisation (or with the window).
    void retire(QObject* object);
    int retired_pending() const { return int(_retired.size()); }

    // A 2D item that paints the whole window opaque (a screen's backdrop)
    // says so while it is shown: the 3D view under it is then left out of
    // the frame, since nothing of it would be seen, and comes back once no
    // such item covers it (covers false, or the item gone).
    void set_view_covered(QQuickItem* by, bool covers);
    bool view_covered() const;

    // The parent of all 2D layers (above the 3D view).
    QQuickItem* ui_root() const;
    // A full-window 2D layer, created on first request above all earlier ones.
    QQuickItem* layer(const QString& name);

    // Renders another frame after every frame (on by default).
    void set_continuous(bool on);
    bool continuous() const { return _continuous; }

    // Blocks until n more frames were presented (or timeout_ms passed);
    // returns the number of frames seen.
    int wait_frames(int n, int timeout_ms = 20000);
    // Renders the window now and returns its pixels.
    QImage grab() { return grabWindow(); }

    // World point -> window pixel (x, y); z of the result is the distance
    // from the camera (negative behind it).
    QVector3D project(const QVector3D& world) const;

    // The model under a window point (logical pixels), or nullptr. Only
    // models with `pickable` true are hit, as of the last synchronised frame;
    // instances are not told apart.
    QObject* pick(const QPointF& window_pos) const;

    struct RenderStats {
        double frame_ms = 0, render_ms = 0, sync_ms = 0, max_frame_ms = 0;
        int fps = 0;
    };
    RenderStats render_stats() const;
    qint64 frames_presented() const { return _frames; }

    // Runs `forget` whenever a SceneWindow is destroyed (once per key; a
    // second call with the same key replaces the first).
    static void on_window_destroyed(const QString& key, std::function<void()> forget);

private:
    SceneItem _view;
    SceneItem _ui_root;
    SceneObject _environment;
    SceneNode _camera;
    SceneObject _own_environment;
    SceneNode _own_camera;
    QHash<QString, QQuickItem*> _layers;
    QList<QPointer<QQuickItem>> _covers;
    FrameClockDriver* _driver = nullptr;
    bool _continuous = true;
    qint64 _frames = 0;
    // Objects waiting for a synchronisation after the one counted with them.
    struct Retired {
        QPointer<QObject> object;
        quint64 sync;
    };
    std::vector<Retired> _retired;
    std::atomic<quint64> _syncs{0};
    void free_retired();
};
