/*
 * Lets the ceremonies drive a Table3DScene through the CeremonyTable interface without owning it.
 * The scene sits in a guarded pointer that turns null when the scene is destroyed, and each call
 * tests it first, so a late ceremony step gets a no-op or a null result instead of a dangling
 * scene. Beyond forwarding, the code assembles a lying tile from the mesh factory's geometry and
 * materials, and it reports a landing itself when no scene can play the flight.
 */
#include <utility>

#include "table_scene_ceremony_table.h"

#include <QQuick3DObject>

#include "fuzhou_evaluator.h"
#include "scene_handles.h"
#include "scene_window.h"
#include "table_3d_scene.h"
#include "tile_mesh_factory.h"


TableSceneCeremonyTable::TableSceneCeremonyTable(Table3DScene* table) : _t(table) {}

Table3DScene* TableSceneCeremonyTable::scene() const { return _t; }

void TableSceneCeremonyTable::set_ceremony_light(const QString& preset, double duration, int focus_rel) {
    if (_t) _t->set_ceremony_light(preset, duration, focus_rel);
}

void TableSceneCeremonyTable::set_petals_ceremony_paused(bool paused) {
    if (_t) _t->set_petals_ceremony_paused(paused);
}

void TableSceneCeremonyTable::set_slow_petals(bool slow) {
    if (_t) _t->set_slow_petals(slow);
}

QObject* TableSceneCeremonyTable::cinematic_stage_root() {
    // Unwraps the scene's handle to a bare object; callers must expect null once the table is
    // gone.
    return _t ? _t->cinematic_stage_root().object() : nullptr;
}

void TableSceneCeremonyTable::trigger_camera_shake(double intensity) {
    if (_t) _t->trigger_camera_shake(intensity);
}

void TableSceneCeremonyTable::exit_cinematic_camera(double blend_sec) {
    if (_t) _t->exit_cinematic_camera(blend_sec);
}

void TableSceneCeremonyTable::clear_cinematic_stage() {
    if (_t) _t->clear_cinematic_stage();
}

// A lying tile as the table draws them: the porcelain face of the kind (the
// gold flag and the seal badge on a gold face-up tile) and the table's back;
// not yet in the tree.
QObject* TableSceneCeremonyTable::create_animated_flat_tile(const QString& kind, bool gold, bool face_down) {
    // The tile is built without using the scene, but it is refused when there is none, so callers
    // have to handle null here as well as when the model cannot be created.
    if (!_t) return nullptr;
    SceneModel tile(SceneFactory::create(QStringLiteral("Model"), nullptr));
    if (!tile) return nullptr;
    tile.set_geometry(TileMeshFactory::get_flat_tile_mesh());
    const bool gold_face = gold && !face_down;
    // Qt Quick 3D gives materials to the mesh's subsets by position, so the face goes in before
    // the back. Each is parented to the tile and is destroyed with it.
    if (QObject* face = TileMeshFactory::create_porcelain_material(false)) {
        face->setParent(tile.object());
        // An unknown kind maps to index 0 and therefore shows the face of 1m.
        SceneFactory::set_all(face, {{"tile_index", double(FuzhouEvaluator::kind_to_atlas_index(kind.toStdString()))},
                                     {"is_gold", gold_face ? 1.0 : 0.0}});
        tile.add_material(face);
    }
    if (QObject* back = TileMeshFactory::create_back_material()) {
        back->setParent(tile.object());
        tile.add_material(back);
    }
    // Half a turn about z puts the face underneath.
    if (face_down) tile.set_euler({0, 0, 180});
    if (gold_face) {
        SceneModel seal = Scene::model(tile.object(), QStringLiteral("#Rectangle"));
        // The extra 0.004 lifts the seal off the tile's top, since two surfaces at the same height
        // would flicker. The built-in rectangle stands upright, so -90 degrees about x lays it
        // flat facing up; it is 100 units wide, so the scale of 0.0016 makes it 0.16.
        const double top = TileMeshFactory::TILE_H_IVORY + TileMeshFactory::TILE_H_BACK + 0.004;
        seal.set_position({-0.18f, float(top), float(-TileMeshFactory::TILE_D / 2 + 0.16)})
            .set_euler({-90, 0, 0})
            .set_scale(0.0016f);
        seal.set_shadows(false, false);
        if (QObject* sm = TileMeshFactory::create_gold_seal_material()) seal.add_material(sm);
    }
    return tile.object();
}

QQuickItem* TableSceneCeremonyTable::focus_source() {
    SceneWindow* w = _t ? _t->window() : nullptr;
    return w ? w->view3d().item() : nullptr;
}

// Without a table the tile counts as landed at once, so whoever waits for
// the landing is never left waiting.
void TableSceneCeremonyTable::play_kaijin_3d_flight(const QString& gold_kind, std::function<void()> on_landed,
                                                    int dealer_rel) {
    // The callback is moved into the scene's flight here; the other branch runs it directly, so
    // just one of the two ever holds it.
    if (_t) _t->play_kaijin_3d_flight(gold_kind, std::move(on_landed), dealer_rel);
    else if (on_landed) on_landed();
}

void TableSceneCeremonyTable::enter_cinematic_camera(const QVector3D& p, const QVector3D& look, double fov, double blend) {
    if (_t) _t->enter_cinematic_camera(p, look, fov, blend);
}
void TableSceneCeremonyTable::move_cinematic_camera(const QVector3D& p, const QVector3D& look, double fov, double dur,
                                                    double delay) {
    if (_t) _t->move_cinematic_camera(p, look, fov, dur, delay);
}
void TableSceneCeremonyTable::play_flower_3d_arc(int rel, const QString& kind) { if (_t) _t->play_flower_3d_arc(rel, kind); }
void TableSceneCeremonyTable::play_dealer_compass_stamp(bool streak) { if (_t) _t->play_dealer_compass_stamp(streak); }
void TableSceneCeremonyTable::play_ron_arrow_3d(int from, int to) { if (_t) _t->play_ron_arrow_3d(from, to); }
void TableSceneCeremonyTable::play_zimo_slam_3d(int rel, const QString& kind, bool gold) {
    if (_t) _t->play_zimo_slam_3d(rel, kind, gold);
}
