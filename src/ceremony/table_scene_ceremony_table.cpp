#include "table_scene_ceremony_table.h"

#include "scene_window.h"
#include "table_3d_scene.h"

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
    return _t ? _t->cinematic_stage_root().object() : nullptr;
}

void TableSceneCeremonyTable::trigger_camera_shake(double intensity) {
    if (_t) _t->trigger_camera_shake(intensity);
}

QQuickItem* TableSceneCeremonyTable::focus_source() {
    SceneWindow* w = _t ? _t->window() : nullptr;
    return w ? w->view3d().item() : nullptr;
}

// The table has no gold flight yet: the tile counts as landed at once, so
// whoever waits for the landing is never left waiting.
void TableSceneCeremonyTable::play_kaijin_3d_flight(const QString&, std::function<void()> on_landed, int) {
    if (on_landed) on_landed();
}

// Not offered by the table yet: nothing to forward to.
void TableSceneCeremonyTable::exit_cinematic_camera(double) {}
void TableSceneCeremonyTable::enter_cinematic_camera(const QVector3D&, const QVector3D&, double, double) {}
void TableSceneCeremonyTable::move_cinematic_camera(const QVector3D&, const QVector3D&, double, double, double) {}
void TableSceneCeremonyTable::clear_cinematic_stage() {}
QObject* TableSceneCeremonyTable::create_animated_flat_tile(const QString&, bool, bool) { return nullptr; }
void TableSceneCeremonyTable::play_flower_3d_arc(int, const QString&) {}
void TableSceneCeremonyTable::play_dealer_compass_stamp(bool) {}
void TableSceneCeremonyTable::play_ron_arrow_3d(int, int) {}
void TableSceneCeremonyTable::play_zimo_slam_3d(int, const QString&, bool) {}
