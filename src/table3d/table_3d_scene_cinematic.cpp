// Table3DScene: the cinematic camera that ceremonies take over the main
// camera with, its stage, and the screen-space layout queries.
//
// Entry hides the rack and the hand avatars and turns the key spot's
// shadows off; every exit puts the main camera at its rest pose. A move that
// is still waiting when the camera exits is dropped with it, so it cannot
// surface in the next cinematic.
#include "table_3d_scene.h"

#include <QEasingCurve>
#include <QMatrix4x4>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>
#include <QQuick3DObject>

#include <algorithm>

#include "app_config.h"
#include "game_clock.h"
#include "hand_3d_rack.h"
#include "scene_factory.h"
#include "scene_instancing.h"
#include "scene_window.h"
#include "table_layout.h"
#include "tween.h"

namespace {

void look_at(const SceneNode& cam, const QVector3D& target) {
    if (cam) SceneFactory::invoke(cam.object(), "lookAt", {QVariant::fromValue(target)});
}

// The camera's position, field of view and aim as one write per frame,
// through a property and a method looked up once: a blend or glide step then
// neither looks names up nor allocates.
class CameraPose {
public:
    // The names are resolved here, in the constructor. A name the camera lacks gives an invalid
    // property or method, which set() checks for before taking the fast path.
    explicit CameraPose(const SceneNode& cam) : _cam(cam), _obj(cam.object()) {
        if (!_obj) return;
        const QMetaObject* mo = _obj->metaObject();
        _pos = mo->property(mo->indexOfProperty("position"));
        _fov = mo->property(mo->indexOfProperty("fieldOfView"));
        _look = mo->method(mo->indexOfMethod("lookAt(QVector3D)"));
    }
    // Position goes first because lookAt turns the camera from where it stands at that moment;
    // aiming before moving would leave the view off target by one step. Once the camera object is
    // gone the QPointer is null and the call does nothing.
    void set(const QVector3D& position, double fov, const QVector3D& target) const {
        if (!_obj) return;
        if (_pos.isValid() && _fov.isValid() && _look.isValid()) {
            _pos.write(_obj, QVariant::fromValue(position));
            _fov.write(_obj, QVariant(fov));
            _look.invoke(_obj, Q_ARG(QVector3D, target));
            return;
        }
        // The slower path by name, used when one of the three lookups failed. The handle is copied
        // because set() is const while the setters are not; the copy still drives the same camera.
        SceneNode cam = _cam;
        cam.set_position(position);
        cam.set("fieldOfView", fov);
        look_at(cam, target);
    }

private:
    SceneNode _cam;
    QPointer<QObject> _obj;
    QMetaProperty _pos, _fov;
    QMetaMethod _look;
};

// The first non-null rectangle replaces the null start value, so the origin is not drawn into the
// union. An empty list gives a null rectangle.
QRectF unite(const std::vector<QRectF>& rects) {
    QRectF u;
    for (const QRectF& r : rects) u = u.isNull() ? r : u.united(r);
    return u;
}

QVariantList rect_list(const std::vector<QRectF>& rects) {
    QVariantList out;
    for (const QRectF& r : rects) out << r;
    return out;
}

}  // namespace

// The running blend is stopped in either case. With false the queued moves survive, which the
// callback in move_cinematic_camera needs: it runs from a tween that is itself in
// _cinematic_moves, and passing true there would kill that tween and each later move of the same
// sequence. Only exit passes true.
void Table3DScene::_kill_cinematic_tweens(bool drop_waiting_moves) {
    if (_cinematic_cam_tw) _cinematic_cam_tw->kill();
    _cinematic_cam_tw.clear();
    if (!drop_waiting_moves) return;
    for (const QPointer<Tween>& t : _cinematic_moves)
        if (t) t->kill();
    _cinematic_moves.clear();
}

void Table3DScene::enter_cinematic_camera(const QVector3D& target_pos, const QVector3D& look_target, double target_fov,
                                          double blend_sec) {
    if (!_camera || !_cinematic_cam || reduce_motion() || !_clock) return;
    stop_entry_flyin();
    _kill_cinematic_tweens(false);
    // The takeover happens once per cinematic. An entry during an exit blend also skips it:
    // _cinematic_active stays true until _finish_cinematic_exit, so the rack is still hidden, the
    // shadows still off and the window still on the cinematic camera.
    if (!_cinematic_active) {
        hide_all_hand_avatars();
        if (QQuick3DObject* main = _camera.node()) {
            // The main camera's pose and field of view are copied before the window switches
            // cameras, so the picture does not jump at the switch.
            _cinematic_cam.set_position(_camera.scene_position());
            _cinematic_cam.set("rotation", SceneFactory::get(main, QStringLiteral("sceneRotation")));
            _cinematic_cam.set("fieldOfView", _camera.get(QStringLiteral("fieldOfView")));
        }
        if (_window) _window->set_camera(_cinematic_cam);
        _cinematic_active = true;
        if (Hand3DRack* rack = hand_rack()) rack->set_visible(false);
        if (_key_spot) _key_spot.set("castsShadow", false);
    }
    // On a first entry these are the values just copied from the main camera; on a later one,
    // wherever the last blend or glide left the camera.
    const QVector3D p0 = _cinematic_cam.position();
    const double f0 = _cinematic_cam.get(QStringLiteral("fieldOfView")).toDouble();
    const QVector3D aim0 = TableCameraMotion::BASE_TARGET;
    SceneNode cam = _cinematic_cam;
    Tween* tw = _clock->create_tween();
    tw->bind_to(cam.object());
    tw->tween_method(
          [pose = CameraPose(cam), p0, f0, aim0, target_pos, look_target, target_fov](double t) {
              // t arrives already eased. With f0 = 40 and a target of 31, half the blend time
              // gives t = 0.875 under OutCubic, so the field of view is 40 - 9 * 0.875 = 32.125.
              pose.set(p0 + (target_pos - p0) * float(t), f0 + (target_fov - f0) * t,
                       aim0 + (look_target - aim0) * float(t));
          },
          0, 1, std::max(0.02, blend_sec))
        .set_easing(QEasingCurve::OutCubic);
    _cinematic_cam_tw = tw;
}

// Two tweens do the work: the first only waits and then calls back, the second glides. Several
// moves can be queued at once with growing delays, and each takes over from the one before it when
// its delay ends.
void Table3DScene::move_cinematic_camera(const QVector3D& target_pos, const QVector3D& look_target, double target_fov,
                                         double dur_sec, double delay_sec) {
    if (!_cinematic_cam || !_cinematic_active || reduce_motion() || !_clock) return;
    Tween* wait = _clock->create_tween();
    wait->bind_to(this);
    if (delay_sec > 0) wait->tween_interval(delay_sec);
    wait->tween_callback([this, target_pos, look_target, target_fov, dur_sec] {
        if (!_cinematic_active) return;
        _kill_cinematic_tweens(false);
        SceneNode cam = _cinematic_cam;
        // The start pose is read when the delay ends, not when the move is queued, so a move that
        // interrupts an earlier one carries on from the point reached.
        const QVector3D p0 = cam.position();
        const double f0 = cam.get(QStringLiteral("fieldOfView")).toDouble();
        Tween* tw = _clock->create_tween();
        tw->bind_to(cam.object());
        tw->tween_method(
              [this, pose = CameraPose(cam), p0, f0, target_pos, look_target, target_fov](double t) {
                  if (!_cinematic_active) return;
                  // Position and field of view glide, but the aim is look_target from the first
                  // step on.
                  pose.set(p0 + (target_pos - p0) * float(t), f0 + (target_fov - f0) * t, look_target);
              },
              0, 1, std::max(0.05, dur_sec))
            .set_easing(QEasingCurve::InOutSine);
        _cinematic_cam_tw = tw;
    });
    // Tweens that have ended or been deleted are dropped here, so the list does not grow through a
    // long ceremony.
    _cinematic_moves.erase(std::remove_if(_cinematic_moves.begin(), _cinematic_moves.end(),
                                          [](const QPointer<Tween>& t) { return t.isNull() || !t->is_running(); }),
                           _cinematic_moves.end());
    _cinematic_moves.emplace_back(wait);
}

void Table3DScene::_reset_main_camera() {
    if (!_camera) return;
    _camera.set("fieldOfView", TableCameraMotion::FOV_DEG);
    aim_camera(TableCameraMotion::BASE_POS, TableCameraMotion::BASE_TARGET);
}

// Reached directly for an immediate exit and from the exit tween's callback otherwise. It also
// runs when no cinematic was active, so each step must be harmless to repeat. The rack stays
// hidden while a reveal is showing.
void Table3DScene::_finish_cinematic_exit() {
    _cinematic_cam_tw.clear();
    _cinematic_active = false;
    if (Hand3DRack* rack = hand_rack()) rack->set_visible(!_showing_reveal);
    if (_key_spot) _key_spot.set("castsShadow", true);
    _reset_main_camera();
    if (_window && _camera) _window->set_camera(_camera);
}

void Table3DScene::exit_cinematic_camera(double blend_sec) {
    stop_entry_flyin();
    _kill_cinematic_tweens(true);
    clear_cinematic_stage();
    _motion.set_trauma(0);
    // The main camera is put at rest while the cinematic one is still on screen, and its shake is
    // cleared, so the blend below ends on the pose the window then switches to.
    _reset_main_camera();
    if (!_cinematic_active || !_cinematic_cam || blend_sec <= 0.01 || !_clock) {
        _finish_cinematic_exit();
        return;
    }
    SceneNode cam = _cinematic_cam;
    const QVector3D p0 = cam.position();
    const double f0 = cam.get(QStringLiteral("fieldOfView")).toDouble();
    Tween* tw = _clock->create_tween();
    tw->bind_to(cam.object());
    tw->tween_method(
          [cam, p0, f0](double t) mutable {
              cam.set_position(p0 + (TableCameraMotion::BASE_POS - p0) * float(t));
              cam.set("fieldOfView", f0 + (TableCameraMotion::FOV_DEG - f0) * t);
              look_at(cam, TableCameraMotion::BASE_TARGET);
          },
          0, 1, blend_sec)
        .set_easing(QEasingCurve::OutCubic);
    // Runs after the blend step has finished. If a new entry kills this tween first, the cinematic
    // simply goes on.
    tw->tween_callback([this] { _finish_cinematic_exit(); });
    _cinematic_cam_tw = tw;
}

void Table3DScene::clear_cinematic_stage() {
    auto* root = qobject_cast<QQuick3DObject*>(_cinematic_stage_root.object());
    if (!root) return;
    // childItems() returns the list by value, so destroying children does not disturb the loop.
    // The stage root itself stays for the next ceremony.
    for (QQuick3DObject* child : root->childItems()) SceneObject(child).destroy();
}

QPointF Table3DScene::get_seat_ceremony_anchor(int rel) const {
    if (!_camera || !_window) return _window ? QPointF(_window->width() / 2.0, _window->height() / 2.0) : QPointF();
    // For seat 0 the point is (0.34, 0.3, 2.275), as 1.325 + 0.95 = 2.275; for rel 1 the quarter
    // turn makes it (2.275, 0.3, -0.34).
    const QVector3D s = _window->project(seat_frame(QVector3D(RIVER_PINWHEEL_SHIFT, 0.3f, RIVER_Z_START + 0.95f), rel));
    return QPointF(s.x(), s.y());
}

// Without a camera or window the map has no keys at all; otherwise each key is present, even when
// its map or list is empty.
QVariantMap Table3DScene::get_layout_bounds_screen() const {
    QVariantMap out;
    if (!_camera || !_window) return out;
    auto y_of = [this](const QVector3D& p) { return double(_window->project(p).y()); };
    auto x_of = [this](const QVector3D& p) { return double(_window->project(p).x()); };
    out[QStringLiteral("far_wall_top_y")] = y_of({0, 0.41f, -4.254f});
    // The 8.4 is half of FELT_W plus RAIL_THICK (7.8 + 0.6), and the 5.2 below is half of FELT_D.
    // They are written out as numbers, so a change to those constants must be carried over here.
    out[QStringLiteral("left_rail_outer_x")] = x_of({-8.4f, 0.48f, 3.0f});
    out[QStringLiteral("right_rail_outer_x")] = x_of({8.4f, 0.48f, 3.0f});
    out[QStringLiteral("near_rail_top_y")] = y_of({0, 0.48f, 5.2f});

    auto world_of = [](const SceneModel& m) {
        QQuick3DObject* o = m.node();
        return o ? SceneFactory::get(o, QStringLiteral("sceneTransform")).value<QMatrix4x4>() : QMatrix4x4();
    };
    auto rects_by_seat = [&](const std::map<int, std::vector<SceneModel>>& nodes, bool standing, const char* union_key,
                             const char* list_key) {
        QVariantMap unions, lists;
        for (const auto& [rel, models] : nodes) {
            std::vector<QRectF> rects;
            for (const SceneModel& m : models) {
                // Models without a live node are skipped, so a place in the tile list need not
                // match the place in the model vector. A seat left with no rectangles gets no
                // entry.
                if (!m.node()) continue;
                const QMatrix4x4 w = world_of(m);
                rects.push_back(standing ? _project_standing_tile_rect(w) : _project_flat_tile_rect(w));
            }
            if (rects.empty()) continue;
            unions[QString::number(rel)] = unite(rects);
            lists[QString::number(rel)] = rect_list(rects);
        }
        if (union_key) out[QLatin1String(union_key)] = unions;
        if (list_key) out[QLatin1String(list_key)] = lists;
    };
    rects_by_seat(_opp_meld_nodes_by_rel, false, "opponent_meld_rects", "opponent_meld_tile_rects");
    rects_by_seat(_opp_stand_nodes_by_rel, true, "opponent_stand_rects", nullptr);
    // a reveal row: its hand tiles stand, the viewer's meld tiles lie
    {
        QVariantMap unions, lists;
        for (const auto& [rel, models] : _reveal_nodes_by_rel) {
            std::vector<QRectF> rects;
            for (const SceneModel& m : models) {
                if (!m.node()) continue;
                // A hand tile hangs under its own fall pivot, so a model parented straight to the
                // reveal root is a meld tile. Changing that parenting would make this pick the
                // wrong tile box.
                const bool lying = m.node()->parentItem() == _reveal_root.node();
                rects.push_back(lying ? _project_flat_tile_rect(world_of(m)) : _project_standing_tile_rect(world_of(m)));
            }
            if (rects.empty()) continue;
            unions[QString::number(rel)] = unite(rects);
            lists[QString::number(rel)] = rect_list(rects);
        }
        out[QStringLiteral("reveal_rects")] = unions;
        out[QStringLiteral("reveal_tile_rects")] = lists;
    }
    out[QStringLiteral("walls_visible")] = bool(_wall_mm) && _wall_mm.get(QStringLiteral("visible")).toBool();
    QVariantList river;
    if (SceneInstancing* inst = river_instancing(); inst && _river_mm && _river_mm.get(QStringLiteral("visible")).toBool()) {
        for (const SceneInstancing::Instance& i : inst->instances()) {
            // River tiles are instances without nodes, so the matrix is built from instance data:
            // scale applies first, then rotation, then translation. It is used as the world
            // transform, so a transform on _river_mm itself would not show in these rectangles.
            QMatrix4x4 m;
            m.translate(i.position);
            m.rotate(i.rotation);
            m.scale(i.scale);
            river << _project_flat_tile_rect(m);
        }
    }
    out[QStringLiteral("river_tile_rects")] = river;
    return out;
}
