#pragma once
// TableSceneCeremonyTable: the real 3D table behind the ceremonies' narrow
// view of it. Each call goes to the Table3DScene it wraps; once that table
// is gone every call does nothing. Calls the table does not offer yet
// (the cinematic camera and stage, the ceremony table effects) do nothing
// until it does.
#include <QPointer>

#include "ceremony_table.h"

class Table3DScene;

class TableSceneCeremonyTable : public CeremonyTable {
public:
    explicit TableSceneCeremonyTable(Table3DScene* table);

    Table3DScene* scene() const;

    void set_ceremony_light(const QString& preset, double duration, int focus_rel) override;
    void exit_cinematic_camera(double blend_sec) override;
    void set_petals_ceremony_paused(bool paused) override;
    void set_slow_petals(bool slow) override;
    void enter_cinematic_camera(const QVector3D& position, const QVector3D& look_target, double fov,
                                double blend_sec) override;
    void move_cinematic_camera(const QVector3D& position, const QVector3D& look_target, double fov, double seconds,
                               double delay) override;
    QObject* cinematic_stage_root() override;
    void clear_cinematic_stage() override;
    QObject* create_animated_flat_tile(const QString& kind, bool gold, bool face_down) override;
    void trigger_camera_shake(double intensity) override;
    QQuickItem* focus_source() override;
    void play_kaijin_3d_flight(const QString& gold_kind, std::function<void()> on_landed, int dealer_rel) override;
    void play_flower_3d_arc(int rel_seat, const QString& flower_kind) override;
    void play_dealer_compass_stamp(bool is_streak) override;
    void play_ron_arrow_3d(int from_rel, int to_rel) override;
    void play_zimo_slam_3d(int rel_seat, const QString& tile_kind, bool is_gold) override;

private:
    QPointer<Table3DScene> _t;
};
