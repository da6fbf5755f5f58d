#pragma once
// What the client shows until the main shell exists: every tile kind lying,
// standing and in the rack's form, the gold kind with its seal, a wall of
// tile backs, and a kit sheet on a themed 2D panel: text in every font,
// tile cards, the kit's buttons, seal icon buttons, a segmented row and
// toggles; the leading button fires gold foil with a shake and a hit-stop.
// The lying, standing and wall tiles are instanced (144 in all, one batch per
// group); the rack tiles are single models with materials of their own, as
// the rack's are.
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVector3D>

#include <vector>

#include "scene_handles.h"

class SceneWindow;
class SceneInstancing;
class QQuickItem;

class ShowcaseScene : public QObject {
    Q_OBJECT
public:
    explicit ShowcaseScene(SceneWindow* window, QObject* parent = nullptr);

    // The kind shown as the round's gold.
    static constexpr const char* GOLD_KIND = "5p";
    static constexpr int KIND_COUNT = 42;
    static constexpr int WALL_STACKS = 30;  // two layers: 60 backs

    // Whether the real tile meshes and materials are drawn (else stand-ins).
    static bool uses_real_tiles();
    static bool uses_kit();

    // World points at the centre of a kind's face (atlas order index), for
    // the lying, standing and rack groups; the gold seal of the lying gold
    // tile; the top of a wall stack.
    QVector3D lying_face(int index) const;
    QVector3D standing_face(int index) const;
    QVector3D rack_face(int index) const;
    QVector3D lying_gold_seal() const;
    QVector3D wall_top(int stack) const;

    QQuickItem* panel() const { return _panel; }
    // The kit widgets of the sheet besides the three buttons, in order.
    const std::vector<QQuickItem*>& kit_widgets() const { return _kit; }
    // Buttons of the panel, in order, and how often each was pressed.
    const std::vector<QQuickItem*>& buttons() const { return _buttons; }
    int presses(int button) const;
    int instanced_tile_count() const;
    // Moves the camera a hair along a small circle (phase in radians). A
    // View3D re-renders only when its scene changed, so frame-time
    // measurements call this every frame to measure real 3D frames.
    void sway_camera(double phase);

private:
    void build_lights_and_felt();
    void build_tiles();
    void build_panel();
    void frame_camera();
    SceneItem add_button(QQuickItem* parent, const QString& label, const QString& variant, double y);
    // The widget kit below the buttons: seal icon buttons, a segmented row,
    // a pill toggle and two bookmark toggles.
    void build_kit_sheet(QQuickItem* column, double y);

    SceneWindow* _window;
    QVector3D _camera_home;
    SceneNode _root;
    std::vector<QPointer<SceneInstancing>> _instancing;
    QQuickItem* _panel = nullptr;
    std::vector<QQuickItem*> _buttons;
    std::vector<QQuickItem*> _kit;
    std::vector<int> _presses;
};
