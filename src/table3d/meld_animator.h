#pragma once
// MeldAnimator: the short assembly of a called meld on the 3D table, played
// before the view that holds the new meld is shown. The meld's tiles fly as
// flat tiles (the claimed one from the river, the others from the calling
// seat's hand) to the seat's meld spot, settle with a small squash, the felt
// puffs dust, a kong shakes the camera, and 0.38 s after the start the
// flying tiles vanish and the caller is told.
//
// Its node is a child of the table's root, so the positions it gives its
// tiles are world positions of the table.
//
// Every call ends through one finish step, whether it ran out, was
// overtaken by a second call or was cancelled: the flying tiles are freed,
// the state is reset, then on_done runs and assembly_finished is emitted.
// on_done may start the next assembly (the table screen flushes its queue
// there), so the finish step touches nothing after it. A destroyed animator
// calls nothing.
//
// Main thread only.
#include <QObject>
#include <QPointer>
#include <QQuaternion>
#include <QString>
#include <QStringList>
#include <QVector3D>

#include <functional>
#include <vector>

#include "scene_handles.h"

class AudioManager;
class GameClock;
class Table3DScene;
class Tween;

struct MeldAnimatorServices {
    GameClock* clock = nullptr;   // null: the run's clock
    AudioManager* audio = nullptr;  // null: the run's instance
};

class MeldAnimator : public QObject {
    Q_OBJECT
public:
    using Services = MeldAnimatorServices;

    static constexpr float SLOT_STEP = 0.444f;        // tile width x 0.7 + 0.01
    static constexpr float END_LIFT = 0.005f;
    static constexpr float FACE_DOWN_LIFT = 0.203f;   // scaled thickness of a flat tile
    static constexpr float HAND_SPACING = 0.35f;
    static constexpr float HAND_HEIGHT = 0.45f;
    static constexpr float CLAIM_RISE = 0.22f;
    static constexpr double CLAIM_RISE_TIME = 0.06;
    static constexpr double CLAIM_ARC_TIME = 0.22;
    static constexpr float CLAIM_ARC_PEAK = 0.72f;
    static constexpr double HAND_STAGGER = 0.03;
    static constexpr double HAND_FLY_TIME = 0.19;
    static constexpr double KONG_LAST_FLY_TIME = 0.24;
    static constexpr float KONG_SLAM_PEAK = 0.85f;
    static constexpr double SQUASH_TIME = 0.055;
    static constexpr double IMPACT_TIME = 0.28;
    static constexpr double END_TIME = 0.38;
    static constexpr double KONG_SHAKE = 0.32;
    static constexpr double DUST_LIFETIME = 0.34;
    static constexpr double DUST_REMOVE_AFTER = 0.45;

    // parent_node: the 3D node the animator's own node hangs under (the
    // table's root); the animator is named "MeldAnimator".
    MeldAnimator(QObject* parent_node, Services services = {}, QObject* parent = nullptr);
    ~MeldAnimator() override;

    void bind_table(Table3DScene* table);
    Table3DScene* table() const { return _table; }

    // Plays one assembly; on_done runs exactly once for the call (at once,
    // with nothing drawn, without a table or kinds), then assembly_finished
    // is emitted. claimed_index: which tile of the list comes from the river
    // when the claimed tile does (a chow's called tile in its rank slot).
    void play_meld_assembly(int rel_seat, const QString& meld_type, const QStringList& tile_kinds,
                            const QString& gold_kind, const QVector3D& river_start_world,
                            std::function<void()> on_done = {}, int claimed_index = 0);
    // Ends the assembly under way now: its tiles vanish and its on_done runs.
    void cancel();
    bool is_animating() const { return _animating; }

    SceneNode node() const { return _node; }
    // The tiles in flight, in meld order (empty when idle).
    const std::vector<SceneModel>& flying_tiles() const { return _flying; }
    // Dust puffs still alive (each removes itself 0.45 s after it starts).
    int live_dust_puffs() const;

    // Meld type classes.
    static bool is_kong(const QString& meld_type);
    static bool is_concealed(const QString& meld_type);
    static bool is_added(const QString& meld_type);
    static bool claims_from_river(const QString& meld_type);
    // Yaw of a relative seat's meld row: 0, 90, 180 and -90 degrees.
    static float seat_yaw(int rel_seat);
    // Seconds after the start at which tile i of n lands.
    static double landing_time(const QString& meld_type, int i, int n, int claimed_index = 0);

signals:
    void assembly_finished();

private:
    void finish();
    void start(int rel_seat, const QString& meld_type, const QStringList& kinds, const QString& gold_kind,
               const QVector3D& river_start, int claimed_index);
    void spawn_felt_dust_puff(const QVector3D& world);
    void play_sfx(const QString& cue, int rel_seat);
    GameClock* clock() const;

    Services _svc;
    QPointer<Table3DScene> _table;
    SceneNode _node;
    bool _animating = false;
    std::vector<SceneModel> _flying;
    QPointer<Tween> _timeline;
    std::function<void()> _on_done;
    std::vector<QPointer<QObject>> _dust_puffs;
};
