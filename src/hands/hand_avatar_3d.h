#pragma once
// HandAvatar3D: one seat's right hand and forearm, dressed in its
// character's sleeve, ring and wrist beads. A C++ object that owns its 3D
// node (the node's objectName is the avatar's name) and the named children
// below; it runs on an injected game clock.
//
//   avatar node
//     ArmRoot (scale: the style's scale_mul)
//       SleeveGroup: MainSleeveMesh [, FairyGauzeSleeve]
//       WristPropPivot (0, 0, -0.02): WristRosewoodBeads > BeadTasselPivot
//       WristJoint
//         GltfRigMount (0, 0, -0.12), rolled 90 deg about z, scaled by gender:
//           the rig's bones as named Nodes, RingBoneAttachment under the
//           ring's bone
//         HeldTileSocket (-0.18, -0.24, -1.52)
//         FingertipMarker (-0.08, -0.08, -1.56)
//   HandContactShadow: under the scene's root, placed in world coordinates
//   HandMesh: the skinned hand, also under the scene's root (the joints
//     place its vertices; it follows the avatar's visibility)
//
// The avatar node stands at the wrist; the fingers point along its local
// -z, the sleeve runs toward +z.
#include <QHash>
#include <QMap>
#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QQuaternion>
#include <QString>
#include <QStringList>
#include <QVector3D>

#include <functional>
#include <memory>
#include <vector>

#include "hand_motion_plan.h"
#include "hand_rig.h"
#include "hand_style_config.h"
#include "scene_handles.h"

class AppConfig;
class GameClock;
class Tween;

// What an avatar runs on.
struct HandAvatarServices {
    GameClock* clock = nullptr;   // null: the run's clock
    AppConfig* config = nullptr;  // null: the run's settings
};

class HandAvatar3D : public QObject {
    Q_OBJECT
public:
    using Services = HandAvatarServices;

    struct RingSeat {
        QString bone;
        double offset;        // along the bone's y, in the bone's units
        double finger_radius; // same units
    };

    static const QStringList FINGER_NAMES;                 // thumb, index, middle, ring, pinky
    static const QMap<QString, QStringList> FINGER_BONES;  // knuckle outward
    static const QMap<QString, RingSeat> RING_BONE_SPECS;  // by the ring's finger
    static const QMap<QString, QString> GLTF_PATHS;        // rig key -> resource path
    // preset -> finger -> curls in degrees, knuckle first
    static const QMap<QString, QMap<QString, std::vector<double>>> POSE_LIBRARY;
    static const QVector3D MOUNT_SCALE_FEMALE;  // (8.8, 9.2, 9.6)
    static const QVector3D MOUNT_SCALE_MALE;    // (9.8, 9.6, 10.0)

    // The seat of a ring worn on that finger (the thumb's for a finger
    // without one).
    static RingSeat ring_seat_for(const QString& finger);

    explicit HandAvatar3D(const Services& services = {}, QObject* parent = nullptr);
    ~HandAvatar3D() override;

    // ---- public members
    int seat_rel = 0;
    QString char_id = QStringLiteral("linqing");
    bool use_world_dissolve = true;
    bool is_busy = false;

    // ---- the node
    SceneNode node() const { return _node; }
    QString name() const;
    void set_name(const QString& name);
    // Puts the avatar's node under a 3D parent (entering the scene tree):
    // builds the fixed nodes and, when no style was applied yet, dresses it
    // as "linqing" with world dissolve on.
    void enter_tree(QObject* parent_node);
    bool is_inside_tree() const;
    void set_visible(bool on);
    bool is_visible() const;
    // Moves the avatar directly (world point, yaw in degrees); the bead swing
    // starts afresh from there instead of kicking.
    void place(const QVector3D& position, double yaw_degrees);

    // ---- dressing
    void apply_style(const QString& new_char_id, const QString& ring_override_id = {}, bool world_dissolve = true);
    void set_pose_preset(const QString& preset_name, double dur = 0.14);
    void set_global_opacity(double alpha);
    double global_opacity() const { return _opacity; }
    // Stops the motion and pose tweens (no callbacks), frees a held tile and
    // an effect node, clears the busy mark, hides the hand and its shadow.
    void hide_immediately();

    // ---- motions (world points in the frame of the avatar's parent)
    // Each cuts the running motion (its held tile, effect and unreached
    // callback go), runs one tween on the clock's scaled channel and ends
    // hidden and idle. With reduced motion or hand animation off nothing
    // runs and a running motion is left alone: a discard or self-drawn slam
    // frees its tile and calls on_impact at once, the gold flip calls
    // on_flick at once. A held tile is a node outside the scene tree; the
    // avatar owns it from the call on.
    using Callback = std::function<void()>;
    void play_draw_motion(const QVector3D& wall_world, int rel);
    void play_discard_motion(const QVector3D& target_world, int rel, SceneNode held_tile = {}, Callback on_impact = {});
    void play_kai_jin_motion(const QVector3D& tile_world, int rel, Callback on_flick = {});
    void play_meld_motion(const QVector3D& meld_target_world, int rel);
    void play_zimo_slam_motion(const QVector3D& target_world, int rel, SceneNode held_tile = {}, Callback on_impact = {});
    void play_reveal_sweep_motion(const QVector3D& row_start_world, const QVector3D& row_end_world, int rel,
                                  double sweep_dur = 0.28);
    // Stops the running motion where it is, frees its held tile and effect,
    // sets seat_rel, marks the avatar busy and shows it.
    void interrupt_and_prepare(int rel);
    // Whether motions are off by the player's settings (read at each call).
    bool motions_skipped() const;
    const Tween* motion_tween() const;
    SceneNode held_tile() const { return _held_tile; }
    SceneNode effect_node() const { return _effect_node; }
    QObject* effect_material() const { return _effect_mat; }
    double yaw() const { return _yaw; }

    // ---- what the hand is wearing (tests, the shelf stage)
    const HandStyleRecord& style() const { return _style; }
    QString active_rig_key() const { return _rig_key; }
    bool has_skeleton() const { return !_bones.empty(); }
    const std::vector<SceneModel>& skinned_meshes() const { return _skinned_meshes; }
    // The fixed and dressed nodes by their names (empty handle when absent).
    SceneNode part(const QString& node_name) const;
    SceneNode bone(const QString& bone_name) const;
    SceneNode ring_attachment() const { return _ring_attachment; }
    SceneNode ring_node() const { return _ring; }
    SceneNode bracelet() const { return _bracelet; }
    SceneNode tassel_pivot() const { return _tassel_pivot; }
    SceneNode contact_shadow() const { return _shadow; }
    QObject* sleeve_material() const { return _sleeve_mat; }
    QObject* gauze_material() const { return _gauze_mat; }
    QObject* skin_material() const { return _skin_mat; }
    double curl(const QString& bone_name) const;
    bool pose_tween_running() const;
    // The loaded rig as read from its file (null without one).
    std::shared_ptr<const HandRig> rig() const { return _rig; }
    // Seconds the hand has been shown (the frame loop's clock).
    double clock_time() const { return _t; }
    // The bracelet's swing angles in degrees (about x and z).
    QVector3D bead_angles() const { return QVector3D(float(_ax), 0, float(_az)); }

protected:
    // apply_style with the style record already looked up.
    void dress(const QString& new_char_id, const HandStyleRecord& style, bool world_dissolve);
    // The hand's motion state, driven by the motions.
    GameClock* clock() const { return _clock; }
    AppConfig* config() const;
    QPointer<Tween> _motion_tween;
    SceneNode _held_tile;
    SceneNode _effect_node;
    void reseed_bead_swing();

private:
    struct Bone {
        QString name;
        SceneNode node;
        QQuaternion rest;
        double curl = 0;
        int pose = -1;  // index in _pose_nodes
    };
    // Every node of the rig stands directly under the mount, placed from
    // the file's hierarchy by our own forward kinematics: a pose is one pass
    // over the nodes that writes each joint's final place, so Qt never
    // propagates a half-updated chain between two writes.
    struct PoseNode {
        SceneNode node;
        int parent = -1;  // index in _pose_nodes, parents first
        QVector3D t, s;
        QQuaternion r;
        int bone = -1;    // index in _bones
        QMetaProperty position, rotation;
        QVector3D gp, gs;
        QQuaternion gr;
    };
    void apply_pose();
    void run_plan(const HandMotionPlan::Plan& plan, int rel, SceneNode held, Callback callback);
    void hold_tile(SceneNode tile);
    void make_effect(HandMotionPlan::Effect effect);
    void set_yaw(double yaw);
    void set_effect_alpha(double alpha);

    void ensure_tree();
    void load_rig(const QString& key);
    void unload_rig();
    void rebuild_sleeve_and_accessories();
    void set_curl(Bone& b, double degrees);
    Bone* find_bone(const QString& name);
    void on_frame(double dt);
    void update_contact_shadow();
    void update_bead_swing(double dt);
    void replace_material(QPointer<QObject>& slot, QObject* fresh);
    void sync_detached_visibility(bool on);
    void make_skinned_mesh();
    void adopt_shared_meshes();

    GameClock* _clock = nullptr;
    AppConfig* _config = nullptr;
    SceneNode _node;
    bool _tree_built = false;
    bool _style_applied = false;
    QString _applied_ring;
    QHash<QString, SceneNode> _parts;

    HandStyleRecord _style;
    QString _rig_key;
    std::shared_ptr<const HandRig> _rig;
    QString _rig_path;
    bool _mesh_casts_shadows = true;
    std::vector<Bone> _bones;
    std::vector<PoseNode> _pose_nodes;
    std::vector<SceneNode> _rig_nodes;  // every node the rig put under the mount
    std::vector<SceneModel> _skinned_meshes;
    SceneObject _skin;
    SceneNode _ring_attachment;
    SceneNode _ring;
    SceneNode _main_sleeve, _gauze_sleeve;
    SceneNode _bracelet, _tassel_pivot;
    SceneNode _shadow;
    QPointer<QObject> _sleeve_mat, _gauze_mat, _skin_mat, _shadow_mat;
    QPointer<Tween> _pose_tween;
    double _opacity = 1.0;
    double _yaw = 0;
    QPointer<QObject> _effect_mat;
    int _joint_nudge_frames = 0;

    // frame loop state
    double _t = 0;
    bool _was_visible = false;
    QVector3D _prev_w, _prev_v;
    double _ax = 0, _az = 0, _vx = 0, _vz = 0;
    QMetaProperty _p_mesh_visible, _p_mesh_position;
    bool _mesh_nudge = false;
    QMetaProperty _p_visible, _p_scene_pos, _p_scene_rot, _p_scene_scale, _p_position, _p_euler;
    QMetaProperty _p_marker_scene_pos, _p_pivot_scene_pos, _p_pivot_euler, _p_tassel_euler;
    QMetaProperty _p_shadow_pos, _p_shadow_euler, _p_shadow_scale, _p_shadow_visible, _p_shadow_opacity;
};
