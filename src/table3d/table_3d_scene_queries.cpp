// Table3DScene: single lying tiles, the position queries, the discard
// ghost, the hand-avatar drivers, the slam airwave and the projections of
// tile boxes onto the screen.
#include <QMatrix4x4>
#include <QQuick3DObject>

#include <algorithm>
#include <limits>

#include "app_config.h"
#include "fuzhou_evaluator.h"
#include "game_clock.h"
#include "hand_3d_rack.h"
#include "hand_avatar_3d.h"
#include "scene_factory.h"
#include "scene_shapes.h"
#include "scene_window.h"
#include "table_3d_scene.h"
#include "table_diorama.h"
#include "table_layout.h"
#include "tile_mesh_factory.h"
#include "tween.h"

// Builds one lying tile whose face material is made for it alone and parented to it, so
// tile_index, gold and highlight can differ from tile to tile and the material goes when the tile
// does. The back material is shared through _back_mat. Facing down switches off gold, highlight
// and seal together, so a hidden gold tile looks like any other from outside. Position and scale
// are left to the caller.
SceneModel Table3DScene::_create_single_flat_tile(const QString& kind, bool is_gold, bool highlighted, bool face_down,
                                                  QObject* parent) {
    SceneModel tile = Scene::model(parent);
    tile.set_geometry(TileMeshFactory::get_flat_tile_mesh());
    if (QObject* face = TileMeshFactory::create_porcelain_material(false)) {
        face->setParent(tile.object());
        SceneObject(face)
            .set("tile_index", double(FuzhouEvaluator::kind_to_atlas_index(kind.toStdString())))
            .set("is_gold", is_gold && !face_down ? 1.0 : 0.0)
            .set("highlight_amount", highlighted && !face_down ? 1.0 : 0.0);
        // The face goes in before the back: Qt Quick 3D matches the material list to the mesh's
        // subsets by order.
        tile.add_material(face);
    }
    if (_back_mat) tile.add_material(_back_mat);
    tile.set_shadows(true, true);
    if (is_gold && !face_down) {
        // As a child of the tile, the seal follows its position, turn and scale. The scale of
        // 0.185 * 0.01 on a 100 unit rectangle gives a square 0.185 wide in the tile's own units,
        // and the -90 turn about x points its +z face upwards.
        SceneModel seal = Scene::model(tile.object(), QStringLiteral("#Rectangle"));
        seal.object()->setObjectName(QStringLiteral("GoldSeal"));
        // the built-in rectangle is 100 units square facing +z: laid face up
        seal.set_scale(0.185f * 0.01f).set_euler({-90, 0, 0}).set_position({-0.195f, 0.294f, -0.275f});
        seal.set_shadows(false, false);
        if (QObject* mat = TileMeshFactory::create_gold_seal_material()) seal.add_material(mat);
    }
    return tile;
}

SceneModel Table3DScene::create_animated_flat_tile(const QString& kind, bool is_gold, bool face_down, QObject* parent) {
    return _create_single_flat_tile(kind, is_gold, false, face_down, parent);
}

void Table3DScene::_clear_node_children(const SceneNode& node) {
    QQuick3DObject* n = node.node();
    if (!n) return;
    // The loop runs over a copy of the child list, so destroying a child cannot disturb the
    // iteration.
    const QList<QQuick3DObject*> children = n->childItems();
    for (QQuick3DObject* c : children) SceneObject(c).destroy();
}

// The viewer's hand is read from the rack's node whenever there is one, so the point follows the
// rack; otherwise the fixed layout point serves.
QVector3D Table3DScene::get_seat_hand_world_pos(int rel) const {
    if (rel == 0) {
        if (Hand3DRack* rack = hand_rack()) return rack->node().scene_position();
    }
    return TableLayout::seat_hand_point(rel);
}

// For the other seats the target depends on the melds drawn last: _update_rivers_and_melds fills
// _opp_meld_min_x. A seat with no entry passes nullopt, which the layout can tell apart from a
// real minimum of 0.
QVector3D Table3DScene::get_meld_target_world_pos(int rel) const {
    if (rel == 0 && hand_rack()) return TableLayout::RACK_MELD_TARGET;
    const auto it = _opp_meld_min_x.find(rel);
    return TableLayout::meld_target(rel, it == _opp_meld_min_x.end() ? std::nullopt : std::optional<float>(it->second));
}

void Table3DScene::set_discard_ghost(bool vis, const QString&) {
    if (!_discard_ghost) return;
    if (!vis || !_last_view) {
        _discard_ghost.set_visible(false);
        return;
    }
    const SeatView* me = TableLayout::seat_at(*_last_view, _last_view->viewer_seat);
    // The viewer's discard count is handed over as the slot: with 5 tiles at indices 0 to 4, the
    // ghost is asked for at 5. A seat that is not found counts as 0.
    _discard_ghost.set_position(TableLayout::ghost_position(me ? int(me->discards.size()) : 0)).set_visible(true);
}

void Table3DScene::play_hand_draw(int rel) {
    // the avatar itself skips the motion under reduced motion or with hand animation off
    if (HandAvatar3D* a = get_hand_avatar(rel)) a->play_draw_motion(TableLayout::draw_point(rel), rel);
}

void Table3DScene::play_hand_meld_push(int rel) {
    if (HandAvatar3D* a = get_hand_avatar(rel)) a->play_meld_motion(get_meld_target_world_pos(rel), rel);
}

// A missing config counts as hand animation being on; a missing avatar rules the path out.
bool Table3DScene::hand_path_available(int rel) const {
    const AppConfig* c = config();
    return get_hand_avatar(rel) && (!c || (c->hand_animation_enabled && !c->reduce_motion));
}

// Returns false before making a tile when the hand cannot play, so the caller knows nothing was
// started. The target comes from _last_discard_world, which _update_rivers_and_melds writes, so
// the view holding the discard must be synced first or the hand aims at an earlier one.
bool Table3DScene::play_hand_discard(int rel, const QString& kind, bool is_gold) {
    if (!hand_path_available(rel)) return false;
    const QVector3D target(_last_discard_world.x(), 0.012f, _last_discard_world.z());
    SceneModel tile = create_animated_flat_tile(kind, is_gold, false, nullptr);
    tile.set_scale(TableLayout::TILE_SCALE);
    // The callback runs later, when the scene may be gone; the QPointer then reads null and the
    // impact is dropped.
    QPointer<Table3DScene> self(this);
    get_hand_avatar(rel)->play_discard_motion(target, rel, tile, [self, target, is_gold, rel] {
        if (!self) return;
        self->spawn_hand_slam_airwave(target, is_gold);
        // Gold shakes by 0.24 from any seat, a plain tile by 0.12 from the viewer only; another
        // seat's plain discard does not shake the camera.
        if (rel == 0 || is_gold) self->trigger_camera_shake(is_gold ? 0.24 : 0.12);
    });
    return true;
}

// Uses the wall's gold tile only while it is really on show, and otherwise a fixed point, so the
// flick has a target without an indicator too.
QVector3D Table3DScene::gold_flick_point() const {
    // the walls are hidden during the final reveal
    if (_wall_gold_tile && _wall_gold_tile.node() && _wall_gold_tile.get(QStringLiteral("visible")).toBool() &&
        !_showing_reveal)
        return _wall_gold_tile.scene_position();
    return {1.6f, 0.45f, -3.96f};
}

void Table3DScene::play_hand_gold_flick() {
    // the viewer's hand flicks the gold: the flip's callers name no seat
    if (HandAvatar3D* a = get_hand_avatar(0)) a->play_kai_jin_motion(gold_flick_point(), 0);
}

bool Table3DScene::play_hand_zimo_slam(int rel, const QString& kind, bool is_gold) {
    if (!hand_path_available(rel)) return false;
    // The point is given in the near seat's frame and turned to the seat by seat_point.
    const QVector3D target = TableLayout::seat_point(QVector3D(0, 0.04f, 2.8f), rel);
    SceneModel tile = _create_single_flat_tile(kind, is_gold, true, false, nullptr);
    tile.set_scale(TableLayout::TILE_SCALE * 1.18f);
    QPointer<Table3DScene> self(this);
    get_hand_avatar(rel)->play_zimo_slam_motion(target, rel, tile, [self, target] {
        if (!self) return;
        self->trigger_camera_shake(0.55);
        // The airwave takes its gold look here whatever is_gold says; that flag only dresses the
        // tile.
        self->spawn_hand_slam_airwave(target, true);
        self->spawn_discard_ripple(true, target);
    });
    return true;
}

void Table3DScene::spawn_hand_slam_airwave(const QVector3D& p, bool is_gold) {
    if (_active_diorama && _active_diorama->offers(TableDiorama::WaterRipple))
        _active_diorama->trigger_water_ripple(p, is_gold);
    // The diorama's ripple above needs no clock, but the rings do: their tween is what destroys
    // them, so without one none are made.
    if (!_clock) return;
    const QVector3D at(p.x(), 0.042f, p.z());
    struct Ring {
        float inner, outer, start;
        QColor normal;
        double energy_normal, energy_gold;
        float end_normal, end_gold;
        double time;
    };
    static const Ring rings[2] = {{0.22f, 0.31f, 0.68f, QColor::fromRgbF(1, 0.89f, 0.56f, 0.94f), 2.4, 3.0, 2.55f, 3.1f, 0.38},
                                  {0.3f, 0.35f, 0.88f, QColor::fromRgbF(1, 0.89f, 0.56f, 0.72f), 1.7, 1.7, 3.1f, 3.6f, 0.46}};
    const QColor emission(is_gold ? "#fbbf24" : "#f7d57a");
    for (int i = 0; i < 2; ++i) {
        const Ring& r = rings[i];
        SceneModel ring = Scene::model(_root.object());
        ring.object()->setObjectName(QStringLiteral("AirwaveRing%1").arg(i));
        ring.set_geometry(SceneShapes::make(SceneShapes::torus(r.inner, r.outer, 32, 10), ring.node()));
        // The second ring lies 0.008 higher, so the two do not share a plane. Scaling only x and z
        // widens a ring: the first, with outer 0.31, goes from 0.31 * 0.68 = 0.21 to 0.31 * 2.55 =
        // 0.79, or to 0.96 for gold.
        ring.set_position(at + QVector3D(0, 0.008f * float(i), 0)).set_scale(QVector3D(r.start, 0.18f, r.start));
        ring.set_shadows(false, false);
        QColor c = is_gold ? QColor("#fde047") : r.normal;
        // Gold changes the hue but keeps each ring's own alpha, 0.94 and 0.72, so the second stays
        // fainter.
        if (is_gold) c.setAlphaF(r.normal.alphaF());
        SceneObject mat = Scene::principled_material(
            ring.object(), {{"lighting", 0 /* NoLighting */},
                            {"alphaMode", 2 /* Blend */},
                            {"blendMode", 4 /* Additive */},
                            {"baseColor", c},
                            {"emissiveFactor", QVector3D(float(emission.redF()), float(emission.greenF()), float(emission.blueF())) *
                                                   float(is_gold ? r.energy_gold : r.energy_normal)}});
        ring.add_material(mat);
        const float end = is_gold ? r.end_gold : r.end_normal;
        QColor faded = c;
        faded.setAlphaF(0);
        Tween* tw = _clock->create_tween();
        tw->bind_to(ring.object());
        // Growth and fade run side by side over the same time, and the callback then destroys the
        // ring. The fade keeps the hue and lowers only alpha.
        tw->tween_property(ring.object(), "scale", QVector3D(end, 0.14f, end), r.time)
            .set_easing(QEasingCurve::OutExpo)
            .parallel()
            .tween_property(mat.object(), "baseColor", faded, r.time)
            .set_easing(QEasingCurve::OutExpo)
            .tween_callback([ring]() mutable { ring.destroy(); });
    }
    // Sparks (Screen sprites) are left out under reduced motion; the rings stay.
}

namespace {
// Maps all eight corners and takes their screen extremes, since under a turn and perspective any
// corner can be the outermost. The minima start at the largest double and the maxima at its
// negative, so the first corner replaces them all. Without a window the rectangle is empty.
QRectF project_box(const SceneWindow* w, const QMatrix4x4& t, const std::array<QVector3D, 8>& box) {
    if (!w) return {};
    double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const QVector3D& c : box) {
        const QVector3D s = w->project(t.map(c));
        x0 = std::min(x0, double(s.x()));
        y0 = std::min(y0, double(s.y()));
        x1 = std::max(x1, double(s.x()));
        y1 = std::max(y1, double(s.y()));
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}
}  // namespace

// The matrix must carry the tile's full placement, scale included, because the box is in the
// tile's own units. The standing variant differs only in its box.
QRectF Table3DScene::_project_flat_tile_rect(const QMatrix4x4& t) const {
    return project_box(_window, t, TableLayout::flat_tile_box());
}

QRectF Table3DScene::_project_standing_tile_rect(const QMatrix4x4& t) const {
    return project_box(_window, t, TableLayout::standing_tile_box());
}
