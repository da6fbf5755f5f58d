#pragma once
// CeremonyTable: the 3D table as the ceremonies see it. Only the calls the
// ceremony director, its stagers and the big-hand cinematic make, so the
// director can be driven against a recording stand-in in tests and against
// the real table (through an adapter that forwards each call) in the game.
// An implementation whose table has gone does nothing.
#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QVector3D>

#include <functional>

class CeremonyTable {
public:
    virtual ~CeremonyTable() = default;

    // ---- rest state: light, camera, petals
    // Preset "dim_focus", "gold_bloom", "ink_night", "crimson_win"; any other
    // name is the rest lighting. 0.01 s or less snaps. focus_rel 0-3 aims
    // "dim_focus" at that relative seat.
    virtual void set_ceremony_light(const QString& preset, double duration = 0.35, int focus_rel = -1) = 0;
    // Frees the cinematic props, stops the camera shake and returns to the
    // table camera, at once for 0.01 s or less.
    virtual void exit_cinematic_camera(double blend_sec = 0.22) = 0;
    virtual void set_petals_ceremony_paused(bool paused) = 0;
    virtual void set_slow_petals(bool slow) = 0;

    // ---- cinematic camera and stage
    virtual void enter_cinematic_camera(const QVector3D& position, const QVector3D& look_target, double fov = 31,
                                        double blend_sec = 0.25) = 0;
    virtual void move_cinematic_camera(const QVector3D& position, const QVector3D& look_target, double fov,
                                       double seconds, double delay = 0) = 0;
    virtual QObject* cinematic_stage_root() = 0;
    virtual void clear_cinematic_stage() = 0;
    virtual QObject* create_animated_flat_tile(const QString& kind, bool gold, bool face_down) = 0;
    virtual void trigger_camera_shake(double intensity = 0.65) = 0;

    // The item that renders the table as a texture (its View3D, offscreen
    // by default), which the win's focus overlay drains of colour; null
    // when there is none.
    virtual QQuickItem* focus_source() { return nullptr; }

    // ---- table effects of the key moments and wins
    virtual void play_kaijin_3d_flight(const QString& gold_kind, std::function<void()> on_landed = {},
                                       int dealer_rel = 0) = 0;
    virtual void play_flower_3d_arc(int rel_seat, const QString& flower_kind) = 0;
    virtual void play_dealer_compass_stamp(bool is_streak) = 0;
    virtual void play_ron_arrow_3d(int from_rel, int to_rel) = 0;
    virtual void play_zimo_slam_3d(int rel_seat, const QString& tile_kind, bool is_gold) = 0;
};
