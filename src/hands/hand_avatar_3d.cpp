/*
 * Shows a rigged hand in a 3D scene, dressed to suit a character, and plays planned motions with
 * it. Dressing picks a rig, builds a skinned mesh over its joints and adds sleeve, beads and ring;
 * finger bends are stored per bone and composed into joint transforms by apply_pose(). A motion
 * plan becomes one tween on the hand's node, while a second tween blends the fingers. The clock's
 * tick keeps the parts outside that node, the skinned mesh and contact shadow, in step with it.
 * The node tree must exist before styling, and a rig before posing.
 */
#include "hand_avatar_3d.h"

#include <QQuick3DObject>
#include <QUrl>
#include <QVector4D>
#include <QtMath>

#include <algorithm>
#include <cmath>

#include "app_config.h"
#include "game_clock.h"
#include "hand_materials.h"
#include "hand_mesh_builder.h"
#include "hand_rig_cache.h"
#include "resource_locator.h"
#include "scene_geometry.h"
#include "tween.h"

const QStringList HandAvatar3D::FINGER_NAMES = {QStringLiteral("thumb"), QStringLiteral("index"),
                                                QStringLiteral("middle"), QStringLiteral("ring"),
                                                QStringLiteral("pinky")};

// Bones run from the base of the finger to its tip and pair by position with the angles of
// POSE_LIBRARY, so reordering a list here bends the wrong joints. The thumb has two bones, the
// other fingers three.
const QMap<QString, QStringList> HandAvatar3D::FINGER_BONES = {
    {QStringLiteral("thumb"), {QStringLiteral("Thumb_Proximal_R"), QStringLiteral("Thumb_Distal_R")}},
    {QStringLiteral("index"),
     {QStringLiteral("Index_Proximal_R"), QStringLiteral("Index_Intermediate_R"), QStringLiteral("Index_Distal_R")}},
    {QStringLiteral("middle"),
     {QStringLiteral("Middle_Proximal_R"), QStringLiteral("Middle_Intermediate_R"), QStringLiteral("Middle_Distal_R")}},
    {QStringLiteral("ring"),
     {QStringLiteral("Ring_Proximal_R"), QStringLiteral("Ring_Intermediate_R"), QStringLiteral("Ring_Distal_R")}},
    {QStringLiteral("pinky"),
     {QStringLiteral("Little_Proximal_R"), QStringLiteral("Little_Intermediate_R"), QStringLiteral("Little_Distal_R")}},
};

// The pinky has no seat of its own; ring_seat_for() answers with the thumb's seat for it and for
// unknown names. The bone named here must exist in the loaded rig, or no ring is built.
const QMap<QString, HandAvatar3D::RingSeat> HandAvatar3D::RING_BONE_SPECS = {
    {QStringLiteral("thumb"), {QStringLiteral("Thumb_Proximal_R"), 0.0175, 0.0112}},
    {QStringLiteral("index"), {QStringLiteral("Index_Proximal_R"), 0.0175, 0.0092}},
    {QStringLiteral("middle"), {QStringLiteral("Middle_Proximal_R"), 0.0185, 0.0096}},
    {QStringLiteral("ring"), {QStringLiteral("Ring_Proximal_R"), 0.017, 0.0088}},
};

// dress() picks one of these keys; load_rig() falls back to the male file for a key that is not
// listed.
const QMap<QString, QString> HandAvatar3D::GLTF_PATHS = {
    {QStringLiteral("male"), QStringLiteral("assets/models/hands/hand_male_r.gltf")},
    {QStringLiteral("female"), QStringLiteral("assets/models/hands/hand_female_r.gltf")},
    {QStringLiteral("glove"), QStringLiteral("assets/models/hands/hand_glove_r.gltf")},
};

namespace {
using Pose = QMap<QString, std::vector<double>>;
// Takes the fingers in the order thumb, index, middle, ring, pinky. The thumb list holds two
// angles and the others three, to match FINGER_BONES.
Pose pose(std::vector<double> t, std::vector<double> i, std::vector<double> m, std::vector<double> r,
          std::vector<double> p) {
    return {{QStringLiteral("thumb"), t}, {QStringLiteral("index"), i}, {QStringLiteral("middle"), m},
            {QStringLiteral("ring"), r}, {QStringLiteral("pinky"), p}};
}
}  // namespace

// Angles are degrees of curl about a bone's local Z axis, added to its rest rotation from the
// file, so 0 means the rest pose and a negative value bends the other way. In "sword_finger" the
// index base gets -8 while the ring finger's base gets 70: two fingers stretch back and the others
// fold.
const QMap<QString, QMap<QString, std::vector<double>>> HandAvatar3D::POSE_LIBRARY = {
    {QStringLiteral("relaxed"), pose({4, 6}, {14, 6, 4}, {16, 8, 4}, {20, 10, 6}, {24, 12, 8})},
    {QStringLiteral("pinch_draw"), pose({22, 14}, {28, 18, 12}, {24, 16, 10}, {38, 24, 14}, {44, 28, 16})},
    {QStringLiteral("clamp_discard"), pose({2, 4}, {16, 8, 6}, {18, 10, 6}, {30, 18, 10}, {36, 22, 12})},
    {QStringLiteral("slam_release"), pose({0, 2}, {6, 2, 2}, {8, 4, 2}, {14, 8, 4}, {18, 10, 6})},
    {QStringLiteral("sword_finger"), pose({38, 28}, {-8, -14, -8}, {-6, -12, -6}, {70, 62, 26}, {74, 66, 28})},
    {QStringLiteral("meld_push"), pose({8, 6}, {16, 6, 4}, {16, 6, 4}, {18, 8, 6}, {20, 10, 8})},
    {QStringLiteral("open_reveal"), pose({0, 0}, {-4, -8, -4}, {-4, -8, -4}, {0, -4, -2}, {4, 0, 0})},
    {QStringLiteral("bogu_showcase"), pose({2, 4}, {16, 2, 2}, {20, 4, 2}, {24, 6, 4}, {28, 8, 6})},
};

// Applied to the rig's mount, not to the avatar's node, so the sleeve and wrist parts keep their
// own size. Scale acts before the mount's 90 degree roll, so the three factors follow the rig's
// own axes.
const QVector3D HandAvatar3D::MOUNT_SCALE_FEMALE(8.8f, 9.2f, 9.6f);
const QVector3D HandAvatar3D::MOUNT_SCALE_MALE(9.8f, 9.6f, 10.0f);

namespace {

const QString SHADOW_TEXTURE = QStringLiteral("assets/textures/tile_shadow.png");

// Looks a property up once so that per-frame code can read and write it without a search by name.
// A null object or an unknown name gives an invalid property, whose read returns an empty variant
// and whose write does nothing.
QMetaProperty prop(QObject* o, const char* name) {
    if (!o) return {};
    const QMetaObject* mo = o->metaObject();
    return mo->property(mo->indexOfProperty(name));
}

QVariantMap named(const QString& name) { return {{QStringLiteral("objectName"), name}}; }

// The scene's root: the topmost 3D ancestor (it has no transform of its own).
QQuick3DObject* scene_root_of(QQuick3DObject* o) {
    // A node without a parent is its own root, and null gives null. That is why callers compare
    // the result with the avatar's node before treating it as a scene root.
    QQuick3DObject* r = o;
    while (r && r->parentItem()) r = r->parentItem();
    return r;
}

// A shared mesh must stay known to the scene while no model shows it (Qt
// forgets the data of a geometry whose last model went, and a later model
// on it draws nothing): the first avatar that shows it hands it to the
// scene's root, which keeps it until the window goes.
void adopt_into_scene(QObject* model, QQuick3DObject* root) {
    if (!model || !root) return;
    auto* g = qobject_cast<QQuick3DObject*>(qvariant_cast<QObject*>(model->property("geometry")));
    // Only a geometry without a visual parent is adopted, so one already held by a scene root
    // stays there. This sets the visual parent alone; the QObject owner does not change.
    if (g && !g->parentItem()) g->setParentItem(root);
}

// Puts a cached mesh on a new model. Qt 6.4 drops the uploaded data of a
// geometry once the last model showing it goes: a mesh that no other model
// of ours shows right now is sent again.
void set_shared_geometry(SceneModel& model, SceneGeometry* g) {
    // The mark is stored on the geometry itself, so avatars that share a mesh share the mark too.
    // The first model to get the mesh skips resend(); later ones call it after the geometry is
    // set.
    model.set_geometry(g);
    if (g && g->property("velmora_shown_before").toBool()) g->resend();
    if (g) g->setProperty("velmora_shown_before", true);
}

}  // namespace

// The inner lookup supplies the default: asking for "pinky" returns the thumb's bone, offset and
// radius.
HandAvatar3D::RingSeat HandAvatar3D::ring_seat_for(const QString& finger) {
    return RING_BONE_SPECS.value(finger, RING_BONE_SPECS.value(QStringLiteral("thumb")));
}

// The clock is fixed here, with the global one as fallback, while a missing config is looked up
// anew on each use by config().
HandAvatar3D::HandAvatar3D(const Services& services, QObject* parent)
    : QObject(parent), _clock(services.clock ? services.clock : GameClock::instance()), _config(services.config) {
    _node = Scene::node(nullptr, named(QStringLiteral("HandAvatar3D")));
    // The node has no visual parent yet, so the avatar owns it as a QObject until enter_tree()
    // places it in a scene.
    _node.object()->setParent(this);
    _p_visible = prop(_node.object(), "visible");
    _p_scene_rot = prop(_node.object(), "sceneRotation");
    _p_scene_scale = prop(_node.object(), "sceneScale");
    _p_scene_pos = prop(_node.object(), "scenePosition");
    _p_position = prop(_node.object(), "position");
    _p_euler = prop(_node.object(), "eulerRotation");
    // Only the scaled time step is used, so bead swing and shadow updates slow down or stop with
    // the clock. Passing this as context drops the connection when the avatar is destroyed.
    connect(_clock, &GameClock::ticked, this, [this](double scaled_dt, double) { on_frame(scaled_dt); });
}

HandAvatar3D::~HandAvatar3D() {
    // The tweens go first because their steps capture this avatar and write to its nodes. The
    // skinned mesh is not destroyed by hand: it is a QObject child of the avatar and goes with it.
    if (_pose_tween) _pose_tween->kill();
    if (_motion_tween) _motion_tween->kill();
    // the shadow lives under the scene's root, outside the avatar's node
    _shadow.destroy();
    _node.destroy();
}

AppConfig* HandAvatar3D::config() const { return _config ? _config : AppConfig::instance(); }

QString HandAvatar3D::name() const { return _node ? _node.object()->objectName() : QString(); }
void HandAvatar3D::set_name(const QString& name) {
    if (_node) _node.object()->setObjectName(name);
}

// True once the node has a visual parent. Before that, pose changes are applied at once instead of
// being tweened.
bool HandAvatar3D::is_inside_tree() const { return _node.node() && _node.node()->parentItem(); }

// Puts the hand under a scene node. Parts built earlier, when there was no scene root to hang them
// on, are moved to the root now, and their shared meshes are adopted at the same time.
void HandAvatar3D::enter_tree(QObject* parent_node) {
    _node.set_parent(parent_node);
    _node.object()->setParent(this);  // the avatar keeps owning its node
    // Comes after the node is parented, so that a shadow built here can find the scene's root
    // straight away.
    ensure_tree();
    // the contact shadow and the skinned mesh live under the scene's root
    if (auto* root = scene_root_of(_node.node()); root && root != _node.node()) {
        if (_shadow) _shadow.set_parent(root);
        for (SceneModel& m : _skinned_meshes) m.set_parent(root);
        adopt_shared_meshes();
    }
    // The visual parent is now the scene's root, but the avatar must remain the QObject owner, so
    // that these parts die with the hand and not with the scene.
    if (_shadow) _shadow.object()->setParent(this);
    for (SceneModel& m : _skinned_meshes) m.object()->setParent(this);
    // A hand that was dressed before it entered the scene keeps its style; otherwise it gets a
    // default one with world dissolve on.
    if (!_style_applied) apply_style(QStringLiteral("linqing"), {}, true);
}

// Hiding the node does not reach the skinned mesh, which sits outside it, so the mesh is switched
// separately. The shadow is left to the next tick.
void HandAvatar3D::set_visible(bool on) {
    _node.set_visible(on);
    sync_detached_visibility(on);
}

void HandAvatar3D::sync_detached_visibility(bool on) {
    // Writes only when the value differs, since this runs on each tick and a needless write could
    // make the scene redraw.
    for (SceneModel& m : _skinned_meshes)
        if (m && _p_mesh_visible.isValid() && _p_mesh_visible.read(m.object()).toBool() != on)
            _p_mesh_visible.write(m.object(), on);
}
bool HandAvatar3D::is_visible() const { return _node && _p_visible.read(_node.object()).toBool(); }

// A jump, not a movement: the swing state is reseeded after the new position is set, or the next
// tick would read the jump as a huge acceleration and fling the beads.
void HandAvatar3D::place(const QVector3D& position, double yaw) {
    _node.set_position(position);
    set_yaw(yaw);
    reseed_bead_swing();
}

// The yaw is also kept as a plain number, so the yaw tween starts from the value last set and not
// from angles worked back out of the node's rotation.
void HandAvatar3D::set_yaw(double yaw) {
    _yaw = yaw;
    _p_euler.write(_node.object(), QVector3D(0, float(yaw), 0));
}

SceneNode HandAvatar3D::part(const QString& node_name) const { return _parts.value(node_name); }

// Returns an empty handle when the name is unknown or no rig is loaded.
SceneNode HandAvatar3D::bone(const QString& bone_name) const {
    for (const Bone& b : _bones)
        if (b.name == bone_name) return b.node;
    return {};
}

// The pointer leads into _bones and is good only until a rig is loaded or unloaded.
HandAvatar3D::Bone* HandAvatar3D::find_bone(const QString& name) {
    for (Bone& b : _bones)
        if (b.name == name) return &b;
    return nullptr;
}

// The curl is the bend added to the rest rotation, not the bone's full angle. An unknown bone
// reads as 0, the same as a bone at rest.
double HandAvatar3D::curl(const QString& bone_name) const {
    for (const Bone& b : _bones)
        if (b.name == bone_name) return b.curl;
    return 0;
}

bool HandAvatar3D::pose_tween_running() const { return _pose_tween && _pose_tween->is_running(); }

// ------------------------------------------------------------------ tree

void HandAvatar3D::ensure_tree() {
    // Makes repeated calls harmless: enter_tree() and dress() both call this, in either order.
    if (_tree_built) return;
    _tree_built = true;
    QObject* n = _node.object();
    // Registers the node by name, which is how part() finds it later. The names are therefore keys
    // used across this class, not just labels.
    const auto add = [this](const QString& name, QObject* parent) {
        SceneNode c = Scene::node(parent, named(name));
        _parts.insert(name, c);
        return c;
    };
    SceneNode arm = add(QStringLiteral("ArmRoot"), n);
    add(QStringLiteral("SleeveGroup"), arm.object());
    SceneNode pivot = add(QStringLiteral("WristPropPivot"), arm.object());
    pivot.set_position({0, 0, -0.02f});
    SceneNode wrist = add(QStringLiteral("WristJoint"), arm.object());
    SceneNode mount = add(QStringLiteral("GltfRigMount"), wrist.object());
    mount.set_position({0, 0, -0.12f}).set_euler({0, 0, 90});
    add(QStringLiteral("HeldTileSocket"), wrist.object()).set_position({-0.18f, -0.24f, -1.52f});
    SceneNode marker = add(QStringLiteral("FingertipMarker"), wrist.object());
    marker.set_position({-0.08f, -0.08f, -1.56f});

    // The contact shadow: a soft oval lying on the felt, placed in world
    // coordinates every frame (under the scene's root once in the tree).
    QObject* shadow_parent = n;
    // Outside a scene the shadow starts under the avatar's own node; enter_tree() moves it to the
    // root later. Its position is written in world coordinates, so it must not inherit the hand's
    // transform.
    if (auto* root = scene_root_of(_node.node()); root && root != _node.node()) shadow_parent = root;
    _shadow = Scene::model(shadow_parent, QStringLiteral("#Rectangle"), named(QStringLiteral("HandContactShadow")));
    _shadow.object()->setParent(this);
    SceneModel(_shadow.object()).set_shadows(false, false);
    // The built-in rectangle is 100 units wide and faces along Z, so the -90 degree pitch lays it
    // flat and these factors make it about 2.35 by 2.55 units. It stays hidden until
    // update_contact_shadow() finds the hand low enough.
    _shadow.set_euler({-90, 0, 0}).set_scale({0.0235f, 0.0255f, 1}).set_visible(false).set_opacity(0);
    QObject* tex = nullptr;
    const QUrl url = ResourceLocator::url(SHADOW_TEXTURE);
    if (!url.isEmpty()) tex = Scene::texture(_shadow.object(), url).object();
    _shadow_mat = HandMaterials::contact_shadow(tex, _shadow.object());
    SceneModel(_shadow.object()).add_material(_shadow_mat);

    // These lookups must follow the creation of the nodes above, as a property taken from a
    // missing object would be invalid.
    _p_marker_scene_pos = prop(marker.object(), "scenePosition");
    _p_pivot_scene_pos = prop(pivot.object(), "scenePosition");
    _p_pivot_euler = prop(pivot.object(), "eulerRotation");
    _p_shadow_pos = prop(_shadow.object(), "position");
    _p_shadow_euler = prop(_shadow.object(), "eulerRotation");
    _p_shadow_scale = prop(_shadow.object(), "scale");
    _p_shadow_visible = prop(_shadow.object(), "visible");
    _p_shadow_opacity = prop(_shadow.object(), "opacity");
}

// ------------------------------------------------------------------ styles

void HandAvatar3D::apply_style(const QString& new_char_id, const QString& ring_override_id, bool world_dissolve) {
    dress(new_char_id, HandStyleConfig::get_character_config(new_char_id, ring_override_id), world_dissolve);
}

// The early return compares the character id, the resolved ring id and the dissolve flag, not the
// rest of the record. It also requires a loaded skeleton, so a hand whose rig failed to load is
// tried again.
void HandAvatar3D::dress(const QString& new_char_id, const HandStyleRecord& style, bool world_dissolve) {
    // Dressing the hand again exactly as it is would only snap its fingers
    // back to "relaxed" in the middle of a motion: nothing to do.
    if (_style_applied && _tree_built && has_skeleton() && new_char_id == char_id &&
        style.resolved_ring_id == _applied_ring && world_dissolve == use_world_dissolve)
        return;

    ensure_tree();
    char_id = new_char_id;
    use_world_dissolve = world_dissolve;
    _style = style;
    _style_applied = true;
    _applied_ring = style.resolved_ring_id;
    const bool female = _style.is_female();
    // The glove surface outranks gender for the choice of mesh, but the mount scale further down
    // still goes by gender. A female character in velvet gloves gets the glove rig at
    // MOUNT_SCALE_FEMALE.
    const QString key = _style.hand_surface == QLatin1String("velvet_glove") ? QStringLiteral("glove")
                        : female                                             ? QStringLiteral("female")
                                                                             : QStringLiteral("male");

    QObject* n = _node.object();
    replace_material(_sleeve_mat, HandMaterials::sleeve(_style, use_world_dissolve, _opacity, n));
    // With a sheerness of 0.05 or less the slot becomes null, and rebuild_sleeve_and_accessories()
    // then builds no gauze layer.
    replace_material(_gauze_mat, _style.sleeve_sheer > 0.05
                                     ? HandMaterials::gauze(_style, use_world_dissolve, _opacity, n)
                                     : nullptr);
    // The old skin material is held back until the model that uses it has been replaced, so no
    // live mesh is left pointing at a destroyed material.
    QPointer<QObject> old_skin = _skin_mat;
    _skin_mat = HandMaterials::skin(_style, use_world_dissolve, _opacity, n);

    if (!has_skeleton() || key != _rig_key) {
        _rig_key = key;
        load_rig(key);
    } else {
        // Qt 6.4 stops drawing a skinned model whose material is swapped:
        // the same rig gets a fresh model over its joints instead
        make_skinned_mesh();
    }
    if (old_skin) SceneObject(old_skin).destroy();

    part(QStringLiteral("GltfRigMount")).set_scale(female ? MOUNT_SCALE_FEMALE : MOUNT_SCALE_MALE);
    part(QStringLiteral("ArmRoot")).set_scale(_style.scale_mul);
    // Must come after the rig is loaded, because the ring hangs on one of its bones, and after the
    // new sleeve materials exist.
    rebuild_sleeve_and_accessories();
    // A duration of 0 sets the curls at once, so a newly dressed hand does not start from the
    // file's bare rest pose or from the previous pose.
    set_pose_preset(QStringLiteral("relaxed"), 0);
    set_global_opacity(_opacity);
}

// Destroys the old material and stores the new one; passing null just empties the slot.
void HandAvatar3D::replace_material(QPointer<QObject>& slot, QObject* fresh) {
    if (slot) SceneObject(slot).destroy();
    slot = fresh;
}

void HandAvatar3D::unload_rig() {
    // A pose tween would write bones that are about to go.
    if (_pose_tween) _pose_tween->kill();
    _pose_tween = nullptr;
    // The ring is taken down first because it hangs on a bone node, then the mesh that uses the
    // skin, then the joints and the skin. The handle lists are cleared last, since the destroy
    // calls need them.
    _ring_attachment.destroy();
    _ring.destroy();
    for (SceneModel& m : _skinned_meshes) m.destroy();
    for (SceneNode& rn : _rig_nodes) rn.destroy();
    _skin.destroy();
    _skinned_meshes.clear();
    _rig_nodes.clear();
    _bones.clear();
    _pose_nodes.clear();
    _rig.reset();
}

// The previous rig is gone before the new file is looked up, so a failed load leaves the hand
// without mesh or bones. The node tree and sleeve are not affected.
void HandAvatar3D::load_rig(const QString& key) {
    unload_rig();
    const QString path = GLTF_PATHS.value(key, GLTF_PATHS.value(QStringLiteral("male")));
    HandRigCache::Status status = HandRigCache::Status::Ok;
    std::shared_ptr<const HandRig> rig = HandRigCache::rig(path, &status);
    if (status == HandRigCache::Status::Missing) {
        qWarning("HandAvatar3D: Missing rigged GLTF at %s", qPrintable(path));
        return;
    }
    if (!rig) return;  // does not load as a scene: no message
    SceneNode mount = part(QStringLiteral("GltfRigMount"));
    // every node of the file but the mesh's, as named Nodes in its hierarchy
    std::vector<SceneNode> made(rig->nodes.size());
    // parents before children (the reader refused cycles)
    size_t wanted = 0;
    // Counts the nodes to be placed. The mesh's own node is left out because the skinned mesh is
    // made separately.
    for (size_t i = 0; i < rig->nodes.size(); ++i) wanted += int(i) == rig->mesh_node ? 0 : 1;
    std::vector<int> order;
    std::vector<char> placed(rig->nodes.size(), 0);
    // Sweeps the list until each wanted node follows its parent. With node 0 under 2, node 1 under
    // 0 and node 2 a root, the first sweep places only 2; the second places 0 and then 1, giving
    // the order 2, 0, 1.
    while (order.size() < wanted) {
        bool progress = false;
        for (size_t i = 0; i < rig->nodes.size(); ++i) {
            if (placed[i] || int(i) == rig->mesh_node) continue;
            const int p = rig->nodes[i].parent;
            // A child of the mesh node counts as a root, since its parent is never placed. Its
            // pose parent below is then -1 as well.
            if (p >= 0 && p != rig->mesh_node && !placed[size_t(p)]) continue;
            placed[i] = 1;
            order.push_back(int(i));
            progress = true;
        }
        // A sweep that places nothing would repeat forever, so the loop stops there.
        if (!progress) break;
    }
    std::vector<int> pose_of(rig->nodes.size(), -1);
    for (int i : order) {
        const RigNode& rn = rig->nodes[size_t(i)];
        // Joints are made as direct children of the mount, whatever their parent in the file. The
        // hierarchy lives in _pose_nodes instead, and apply_pose() writes transforms already
        // composed up to the mount.
        SceneNode nd = Scene::node(mount.object(), named(rn.name));
        made[size_t(i)] = nd;
        _rig_nodes.push_back(nd);
        PoseNode pn;
        pn.node = nd;
        // The parent's entry is already filled in, thanks to the order above, so a parent's index
        // in _pose_nodes is lower than its child's. apply_pose() relies on this to work in a
        // single pass.
        pn.parent = rn.parent >= 0 ? pose_of[size_t(rn.parent)] : -1;
        pn.t = rn.translation;
        pn.r = rn.rotation;
        pn.s = rn.scale;
        pn.position = prop(nd.object(), "position");
        pn.rotation = prop(nd.object(), "rotation");
        nd.set_scale(rn.scale);
        pose_of[size_t(i)] = int(_pose_nodes.size());
        _pose_nodes.push_back(pn);
    }
    QList<QObject*> joints;
    QList<QMatrix4x4> binds;
    for (size_t j = 0; j < rig->joints.size(); ++j) {
        // Joints and inverse bind matrices must stay in the same order: the vertices refer to
        // joints by this index, and matrix j belongs to joint j.
        joints.append(made[size_t(rig->joints[j])].object());
        binds.append(rig->inverse_binds[j]);
    }
    _skin = Scene::skin(mount.object(), joints, binds);
    // Path and rig are stored before make_skinned_mesh(), which uses both to fetch the shared
    // geometry.
    _rig_path = path;
    _rig = rig;
    // whether the hand casts shadows is decided when a rig is loaded
    _mesh_casts_shadows = use_world_dissolve;
    make_skinned_mesh();
    for (size_t j = 0; j < rig->joints.size(); ++j) {
        const int ni = rig->joints[j];
        Bone b;
        b.name = rig->nodes[size_t(ni)].name;
        b.node = made[size_t(ni)];
        b.rest = rig->nodes[size_t(ni)].rotation;
        b.pose = pose_of[size_t(ni)];
        // Links pose node and bone in both directions by index, which stays right when the vectors
        // grow and move their contents.
        if (b.pose >= 0) _pose_nodes[size_t(b.pose)].bone = int(_bones.size());
        _bones.push_back(b);
    }
    apply_pose();
    // Qt draws a skinned mesh's shadow only once a joint has moved: the
    // first frames after a load move the joints by a hair and back.
    _joint_nudge_frames = 2;
}

// Does nothing while the hand is outside a scene; enter_tree() calls it again once there is a
// root. Missing models, such as an absent gauze layer, are skipped.
void HandAvatar3D::adopt_shared_meshes() {
    QQuick3DObject* root = scene_root_of(_node.node());
    if (!root || root == _node.node()) return;
    for (SceneModel& m : _skinned_meshes) adopt_into_scene(m.object(), root);
    adopt_into_scene(_main_sleeve.object(), root);
    adopt_into_scene(_gauze_sleeve.object(), root);
}

void HandAvatar3D::make_skinned_mesh() {
    for (SceneModel& m : _skinned_meshes) m.destroy();
    _skinned_meshes.clear();
    if (!_skin) return;
    // The skinned vertices land in scene space from the joints alone, but
    // Qt 6.4's shadow pass still applies the model's own transform: the mesh
    // sits under the scene's root (identity), outside the avatar's node, and
    // follows the avatar's visibility by hand.
    QQuick3DObject* root = scene_root_of(_node.node());
    // Outside a scene the mesh goes under the avatar's node for the time being, and enter_tree()
    // moves it to the root.
    SceneModel mesh = Scene::model(root && root != _node.node() ? static_cast<QObject*>(root) : _node.object(), {},
                                   named(QStringLiteral("HandMesh")));
    mesh.object()->setParent(this);
    set_shared_geometry(mesh, HandRigCache::geometry(_rig_path, _rig));
    mesh.set_skin(_skin);
    // The mesh inherits no visibility from the avatar, so a mesh rebuilt while the hand is hidden
    // has to start hidden.
    mesh.set_visible(is_visible());
    mesh.set_shadows(_mesh_casts_shadows, true);
    mesh.add_material(_skin_mat);
    _skinned_meshes.push_back(mesh);
    // Cached again for each new mesh; the per-frame visibility and nudge code depends on both.
    _p_mesh_visible = prop(mesh.object(), "visible");
    _p_mesh_position = prop(mesh.object(), "position");
    adopt_shared_meshes();
}

void HandAvatar3D::rebuild_sleeve_and_accessories() {
    _main_sleeve.destroy();
    _gauze_sleeve.destroy();
    _bracelet.destroy();
    // The tassel pivot lives inside the bracelet destroyed just above, so its handle and property
    // are dropped too. Otherwise update_bead_swing() could write to a node that is gone.
    _tassel_pivot = {};
    _p_tassel_euler = {};
    _ring_attachment.destroy();
    _ring = {};

    SceneNode group = part(QStringLiteral("SleeveGroup"));
    const QString gender = _style.is_female() ? QStringLiteral("female") : QStringLiteral("male");
    SceneModel main = Scene::model(group.object(), {}, named(QStringLiteral("MainSleeveMesh")));
    set_shared_geometry(main, HandMeshBuilder::get_sleeve_mesh(_style.sleeve_style, gender, false));
    main.add_material(_sleeve_mat).set_shadows(true, true);
    _main_sleeve = main;
    if (_gauze_mat) {
        SceneModel gauze = Scene::model(group.object(), {}, named(QStringLiteral("FairyGauzeSleeve")));
        set_shared_geometry(gauze, HandMeshBuilder::get_sleeve_mesh(_style.sleeve_style, gender, true));
        // The gauze receives shadows but casts none, unlike the main sleeve, so a sheer layer does
        // not darken the table like solid cloth.
        gauze.add_material(_gauze_mat).set_shadows(false, true);
        _gauze_sleeve = gauze;
    }
    adopt_shared_meshes();
    if (_style.wrist_prop_id == QLatin1String("rosewood_beads")) {
        const bool female = _style.is_female();
        _bracelet = HandMeshBuilder::build_rosewood_beads_node(female ? 0.24 : 0.28, female ? 0.15 : 0.17,
                                                               part(QStringLiteral("WristPropPivot")).object());
        // Found by name inside the bracelet. If there is no such node, the property stays invalid
        // and update_bead_swing() moves the bracelet alone.
        _tassel_pivot = SceneNode(_bracelet.object()->findChild<QObject*>(QStringLiteral("BeadTasselPivot")));
        _p_tassel_euler = prop(_tassel_pivot.object(), "eulerRotation");
    }
    const QString ring_id = _style.resolved_ring_id;
    if (has_skeleton() && !ring_id.isEmpty() && ring_id != QLatin1String("none")) {
        const RingRecord& def = HandStyleConfig::get_ring_def(ring_id);
        if (!def.is_empty()) {
            const RingSeat seat = ring_seat_for(def.finger);
            if (Bone* b = find_bone(seat.bone)) {
                // Hanging the ring on the bone's node makes it follow the finger without any work
                // per frame.
                _ring_attachment = Scene::node(b->node.object(), named(QStringLiteral("RingBoneAttachment")));
                _ring = HandMeshBuilder::build_ring_node(def, seat.finger_radius, _ring_attachment.object());
                // The offset slides the ring along the bone's local Y axis, and the rotation turns
                // it to sit around the finger.
                _ring.set_position({0, float(seat.offset), 0}).set_euler({90, 0, -90});
            }
        }
    }
}

// ------------------------------------------------------------------ poses

void HandAvatar3D::set_curl(Bone& b, double degrees) { b.curl = degrees; }

// Composes the chain of joints by hand. With a parent at (0, 1, 0) turned 90 degrees about Z at
// scale 1, a child offset of (0, 1, 0) rotates to (-1, 0, 0) and lands at (-1, 1, 0). Call this
// after changing curls; set_curl() alone moves nothing. Node scales are not written here, as they
// are set once on load.
void HandAvatar3D::apply_pose() {
    for (PoseNode& pn : _pose_nodes) {
        QQuaternion r = pn.r;
        // Multiplying on the right applies the curl in the bone's own frame, on top of its rest
        // rotation. Swapping the factors would bend it about the parent's axis.
        if (pn.bone >= 0) r = r * QQuaternion::fromAxisAndAngle(0, 0, 1, float(_bones[size_t(pn.bone)].curl));
        if (pn.parent < 0) {
            pn.gp = pn.t, pn.gr = r, pn.gs = pn.s;
        } else {
            const PoseNode& up = _pose_nodes[size_t(pn.parent)];
            // The parent's scale stretches the offset before its rotation turns it, the usual
            // order of scale, rotate, translate.
            pn.gp = up.gp + up.gr.rotatedVector(up.gs * pn.t);
            pn.gr = up.gr * r;
            pn.gs = up.gs * pn.s;
        }
        if (pn.position.isValid()) pn.position.write(pn.node.object(), pn.gp);
        if (pn.rotation.isValid()) pn.rotation.write(pn.node.object(), pn.gr);
    }
}

// Bends the fingers to a named pose, at once or over dur seconds. An unknown name leaves the
// current pose, and a blend already running, as they are.
void HandAvatar3D::set_pose_preset(const QString& preset_name, double dur) {
    if (!has_skeleton()) return;
    const auto it = POSE_LIBRARY.constFind(preset_name);
    if (it == POSE_LIBRARY.constEnd()) return;
    if (_pose_tween) _pose_tween->kill();
    _pose_tween = nullptr;
    struct Target {
        int bone;
        double from, to;
    };
    // Shared because the tween's step needs the list long after this function has returned. The
    // start value is the curl at this moment, so a blend that interrupts another goes on from the
    // half-bent fingers without a jump.
    auto targets = std::make_shared<std::vector<Target>>();
    for (const QString& finger : FINGER_NAMES) {
        const QStringList& bones = FINGER_BONES[finger];
        const std::vector<double>& angles = (*it)[finger];
        // The shorter list decides, so a pose with too few or too many angles cannot read past the
        // end; bones without an angle keep their curl.
        const int n = int(std::min<qsizetype>(bones.size(), qsizetype(angles.size())));
        for (int k = 0; k < n; ++k) {
            for (size_t bi = 0; bi < _bones.size(); ++bi)
                if (_bones[bi].name == bones[k]) targets->push_back({int(bi), _bones[bi].curl, angles[size_t(k)]});
        }
    }
    if (dur <= 0.005 || !is_inside_tree()) {
        for (const Target& t : *targets) set_curl(_bones[size_t(t.bone)], t.to);
        apply_pose();
        return;
    }
    Tween* tw = _clock->create_tween();
    tw->bind_to(this);
    tw->tween_method(
          [this, targets](double k) {
              // Moving the index base from "relaxed" at 14 to "pinch_draw" at 28 gives 21 when k
              // is 0.5. The index check covers a bone list that has become shorter since the blend
              // began.
              for (const Target& t : *targets)
                  if (size_t(t.bone) < _bones.size()) set_curl(_bones[size_t(t.bone)], t.from + (t.to - t.from) * k);
              apply_pose();
          },
          0.0, 1.0, dur)
        .set_easing(QEasingCurve::OutExpo);
    _pose_tween = tw;
}

void HandAvatar3D::set_global_opacity(double alpha) {
    // The stored value also dims the contact shadow, colours materials made later by dress(), and
    // tells run_plan() whether a new motion may continue from the present state.
    _opacity = std::clamp(alpha, 0.0, 1.0);
    // runs every frame of a fade: plain meta properties, no allocation
    for (QObject* m : {_sleeve_mat.data(), _gauze_mat.data(), _skin_mat.data()}) {
        if (!m) continue;
        // Materials with their own global_opacity get that; others fall back to the ordinary
        // opacity. A material with neither is left alone.
        QMetaProperty p = prop(m, "global_opacity");
        if (!p.isValid()) p = prop(m, "opacity");
        if (p.isValid()) p.write(m, _opacity);
    }
}

// Drops whatever the hand is doing and clears the busy flag itself, since the plan's Done step
// will not be there to do it.
void HandAvatar3D::hide_immediately() {
    if (_motion_tween) _motion_tween->kill();
    _motion_tween = nullptr;
    if (_pose_tween) _pose_tween->kill();
    _pose_tween = nullptr;
    _held_tile.destroy();
    _effect_node.destroy();
    _effect_mat = nullptr;
    is_busy = false;
    set_visible(false);
    // The shadow sits outside the avatar's node, so it is hidden here and does not linger until
    // the next tick.
    if (_shadow) _shadow.set_visible(false);
    sync_detached_visibility(false);
}

// ------------------------------------------------------------------ frame loop

void HandAvatar3D::reseed_bead_swing() {
    // Before the tree is built the property is invalid and zero is used. Zero velocity goes with
    // the fresh position, so the next step starts from rest.
    _prev_w = _p_pivot_scene_pos.isValid() ? _p_pivot_scene_pos.read(part(QStringLiteral("WristPropPivot")).object()).value<QVector3D>()
                                           : QVector3D();
    _prev_v = QVector3D();
}

void HandAvatar3D::on_frame(double dt) {
    if (!_tree_built) return;
    // the table may hide the node itself: the detached mesh follows
    sync_detached_visibility(is_visible());
    const bool visible = is_visible() && is_inside_tree();
    if (!visible) {
        if (_shadow && _p_shadow_visible.read(_shadow.object()).toBool()) _p_shadow_visible.write(_shadow.object(), false);
        // Makes the next shown frame count as the first one, which reseeds the swing.
        _was_visible = false;
        return;
    }
    if (_joint_nudge_frames > 0) {
        // one frame a hair off, the next back on the pose
        const double hair = _joint_nudge_frames == 2 ? 0.01 : 0.0;
        // The hair is added to the curls just for this write and then taken off again, so curl()
        // and new blends see the true pose. The joints keep the 0.01 degree offset until the
        // second frame, with a hair of 0, writes them back.
        for (Bone& b : _bones) b.curl += hair;
        apply_pose();
        for (Bone& b : _bones) b.curl -= hair;
        --_joint_nudge_frames;
    }
    // Qt 6.4 redraws a skinned model's shadow only when the model itself
    // changes, not when its joints move: shift it by a hair every shown
    // frame that moves on (its own transform only reaches the shadow pass),
    // so the shadow follows the pose and the hand's travel. A tick that
    // moves no time on (a paused or held clock) poses nothing new, and a
    // nudge then would only make the whole 3D view draw again for nothing.
    if (dt > 0.0) {
        // Alternates between two positions, so the mesh differs from the frame before yet never
        // drifts away.
        _mesh_nudge = !_mesh_nudge;
        for (SceneModel& m : _skinned_meshes)
            if (_p_mesh_position.isValid())
                _p_mesh_position.write(m.object(), QVector3D(0, 0, _mesh_nudge ? 1e-5f : 0.0f));
    }
    const bool first = !_was_visible;
    _was_visible = true;
    _t += dt;
    update_contact_shadow();
    if (first) {
        // stale swing state from before the hand was hidden: start afresh
        reseed_bead_swing();
        return;
    }
    update_bead_swing(dt);
}

// Places the shadow under the fingertips and makes it stronger and smaller as they near the table
// at y = 0. Unless use_world_dissolve is set, the hand has no contact shadow.
void HandAvatar3D::update_contact_shadow() {
    QObject* sh = _shadow.object();
    if (!sh) return;
    if (!use_world_dissolve) {
        if (_p_shadow_visible.read(sh).toBool()) _p_shadow_visible.write(sh, false);
        return;
    }
    const QVector3D p = _p_marker_scene_pos.read(part(QStringLiteral("FingertipMarker")).object()).value<QVector3D>();
    const double h = std::max(0.0, double(p.y()));
    // Closeness to the table: 1 when touching, 0 from a height of 2.25 up. At 0.45 it is 0.8,
    // which gives an opacity of 0.8 * 0.8 * 0.8 = 0.512 before the other factors and a size factor
    // of 0.908.
    const double n = std::clamp(1.0 - h / 2.25, 0.0, 1.0);
    const double e = std::max(std::abs(p.x()), std::abs(p.z()));
    // Fades the shadow out towards the edge, measured as a square by the larger of x and z. Up to
    // 5.15 it is full, at 5.75 it is 0.49, and from about 6.33 it is gone, so it does not hang in
    // the air beside the table.
    const double f = std::clamp(1.0 - std::max(0.0, e - 5.15) * 0.85, 0.0, 1.0);
    const double a = n * n * 0.8 * f * _opacity;
    if (a <= 0.02) {
        if (_p_shadow_visible.read(sh).toBool()) _p_shadow_visible.write(sh, false);
        return;
    }
    const QQuaternion q = _p_scene_rot.read(_node.object()).value<QQuaternion>();
    const double yaw = q.toEulerAngles().y();
    const double s = 1.42 + (0.78 - 1.42) * n;
    // The height is fixed just above y = 0, so the flat shadow does not flicker against the
    // surface, however high the hand is.
    _p_shadow_pos.write(sh, QVector3D(p.x(), 0.016f, p.z()));
    _p_shadow_euler.write(sh, QVector3D(-90, float(yaw), 0));
    _p_shadow_scale.write(sh, QVector3D(float(0.0235 * s), float(0.0255 * s), 1));
    _p_shadow_opacity.write(sh, a);
    if (!_p_shadow_visible.read(sh).toBool()) _p_shadow_visible.write(sh, true);
}

// Treats the beads as a damped spring driven by the wrist's acceleration. It needs the position
// and velocity of the previous step, which reseed_bead_swing() resets after a jump or a hidden
// spell.
void HandAvatar3D::update_bead_swing(double delta) {
    if (!_bracelet || delta <= 0.0001) return;
    QObject* pivot = part(QStringLiteral("WristPropPivot")).object();
    const QVector3D w = _p_pivot_scene_pos.read(pivot).value<QVector3D>();
    // The floor of 0.004 caps the factor at 250. Velocity and acceleration both divide by time, so
    // a very short tick would otherwise turn tiny movements into wild swings.
    const float inv = float(1.0 / std::max(delta, 0.004));
    const QVector3D v = (w - _prev_w) * inv;
    const QVector3D acc_world = (v - _prev_v) * inv;
    _prev_w = w;
    _prev_v = v;
    const QQuaternion q = _p_scene_rot.read(_node.object()).value<QQuaternion>();
    QVector3D sc = _p_scene_scale.read(_node.object()).value<QVector3D>();
    // A zero scale on an axis would divide by zero below; treating it as 1 keeps the result
    // finite.
    for (int k = 0; k < 3; ++k)
        if (std::abs(sc[k]) < 1e-6f) sc[k] = 1;
    // The conjugate undoes the avatar's rotation, turning world acceleration into the hand's own
    // axes, so the beads lag the same way from whichever side the hand reaches in.
    const QVector3D acc = q.conjugated().rotatedVector(acc_world) / sc;
    // A long frame is integrated as at most 0.033 seconds, which keeps the spring stable after a
    // stall.
    const double dt = std::min(delta, 0.033);
    const double tx = std::clamp(-double(acc.z()) * 0.65, -24.0, 24.0);
    const double tz = std::clamp(double(acc.x()) * 0.75, -26.0, 26.0);
    // Stiffness 42 with damping 6.5 is about half of critical damping (roughly 13), so the beads
    // overshoot and settle. From rest with a target of -13 and a step of 0.016, the speed becomes
    // -8.736 and the angle about -0.14 degrees. Speed is updated before the angle; the reverse
    // order would be less stable.
    _vx += ((tx - _ax) * 42 - _vx * 6.5) * dt;
    _ax = std::clamp(_ax + _vx * dt, -28.0, 28.0);
    _vz += ((tz - _az) * 42 - _vz * 6.5) * dt;
    _az = std::clamp(_az + _vz * dt, -30.0, 30.0);
    _p_pivot_euler.write(pivot, QVector3D(float(_ax), 0, float(_az)));
    if (_tassel_pivot && _p_tassel_euler.isValid())
        _p_tassel_euler.write(_tassel_pivot.object(),
                              QVector3D(float(1.45 * _ax), 0, float(1.55 * _az + 3.5 * std::sin(3.2 * _t))));
}

// ------------------------------------------------------------------ motions

namespace {

// One glow geometry per effect shape, built on first use.
SceneGeometry* effect_geometry(HandMotionPlan::Effect e) {
    // Shared by the avatars and kept as guarded pointers: if a scene takes the geometry down with
    // it, the slot turns null and the next call builds a new one.
    static QPointer<SceneGeometry> aura, torus;
    QPointer<SceneGeometry>& slot = e == HandMotionPlan::Effect::Aura ? aura : torus;
    if (slot) return slot;
    SceneGeometry::Subset sub;
    if (e == HandMotionPlan::Effect::Aura)
        HandMeshBuilder::append_sphere(sub, 0.14, 0.28, 16, 10, QMatrix4x4());
    else
        HandMeshBuilder::append_torus(sub, 0.56, 0.66, 28, 10, QMatrix4x4());
    auto* g = new SceneGeometry();
    std::vector<SceneGeometry::Subset> subsets;
    subsets.push_back(std::move(sub));
    g->set_subsets(std::move(subsets));
    slot = g;
    return g;
}

}  // namespace

const Tween* HandAvatar3D::motion_tween() const { return _motion_tween.data(); }

// Without any config the motions play. Callers check this before touching the hand, so a skipped
// motion neither interrupts nor shows it.
bool HandAvatar3D::motions_skipped() const {
    const AppConfig* c = config();
    return c && (c->reduce_motion || !c->hand_animation_enabled);
}

// Stops the previous motion before freeing its tile and effect, because its steps may still write
// to them. Fingers keep bending until the new plan sets its own pose.
void HandAvatar3D::interrupt_and_prepare(int rel) {
    seat_rel = rel;
    if (_motion_tween) _motion_tween->kill();
    _motion_tween = nullptr;
    _held_tile.destroy();
    _effect_node.destroy();
    _effect_mat = nullptr;
    is_busy = true;
    set_visible(true);
}

// The hand takes the tile over: it becomes a child of the socket and is destroyed on impact, on
// interruption or when another tile is held. An empty handle just clears the hand.
void HandAvatar3D::hold_tile(SceneNode tile) {
    _held_tile.destroy();
    if (!tile) return;
    SceneNode socket = part(QStringLiteral("HeldTileSocket"));
    tile.set_parent(socket.object());
    tile.object()->setParent(socket.object());
    tile.set_position({0, 0, 0}).set_euler({8, 0, 0});
    _held_tile = tile;
}

void HandAvatar3D::make_effect(HandMotionPlan::Effect effect) {
    using HandMotionPlan::Effect;
    if (effect == Effect::None) return;
    const bool aura = effect == Effect::Aura;
    // The aura travels with the fingertips, the torus with the wrist, so the wrist's rotation
    // carries both along.
    SceneNode parent = part(aura ? QStringLiteral("FingertipMarker") : QStringLiteral("WristJoint"));
    SceneModel m = Scene::model(parent.object(), {},
                                named(aura ? QStringLiteral("FingertipAura") : QStringLiteral("ZimoTorus")));
    set_shared_geometry(m, effect_geometry(effect));
    m.set_shadows(false, false);
    QObject* mat = aura ? HandMaterials::glow(QColor::fromRgbF(1, 0.9f, 0.45f), 0.78, QColor(0xfb, 0xbf, 0x24), 3.2,
                                              m.object())
                        : HandMaterials::glow(QColor::fromRgbF(1, 0.84f, 0.36f), 0.85, QColor(0xf5, 0x9e, 0x0b), 2.8,
                                              m.object());
    m.add_material(mat);
    if (aura)
        m.set_scale(0.1f);
    else
        m.set_position({0, -0.18f, -0.75f});
    if (auto* root = scene_root_of(_node.node()); root && root != _node.node()) adopt_into_scene(m.object(), root);
    _effect_node = m;
    _effect_mat = mat;
}

void HandAvatar3D::set_effect_alpha(double alpha) {
    if (!_effect_mat) return;
    const QMetaProperty p = prop(_effect_mat, "glow_color");
    if (!p.isValid()) return;
    // Changes just the fourth component, so the glow keeps its colour while it fades.
    QVector4D c = p.read(_effect_mat).value<QVector4D>();
    c.setW(float(alpha));
    p.write(_effect_mat, c);
}

// Turns a plan into one tween: steps run one after another, the parts within a step together. The
// old motion is cleared first, then tile, start placement, pose and effect are set up, because the
// steps below refer to them.
void HandAvatar3D::run_plan(const HandMotionPlan::Plan& plan, int rel, SceneNode held, Callback callback) {
    using namespace HandMotionPlan;
    // read before preparing, which shows the hand
    const bool carry_on = plan.start == Start::ContinueIfShown && continues_from_current(is_visible(), _opacity);
    interrupt_and_prepare(rel);
    if (plan.holds_tile) hold_tile(held);
    SceneNode wrist = part(QStringLiteral("WristJoint"));
    // A motion that carries on keeps the present place, wrist angle and opacity; otherwise the
    // hand jumps to the plan's rest position and starts fully transparent.
    if (!carry_on) {
        place(plan.rest.position, plan.rest.yaw);
        if (plan.sets_start_wrist) wrist.set_euler(plan.start_wrist);
        set_global_opacity(0);
    }
    set_pose_preset(plan.pose, plan.pose_duration);
    make_effect(plan.effect);

    Tween* tw = _clock->create_tween(GameClock::Channel::Scaled);
    tw->bind_to(this);
    QObject* wrist_obj = wrist.object();
    for (const Step& step : plan.steps) {
        bool first = true;
        for (const Part& p : step.parts) {
            // The first part of a step follows the step before it; each further part is joined to
            // run alongside.
            if (!first) tw->parallel();
            first = false;
            switch (p.channel) {
            case Channel::Position:
                tw->tween_value([this] { return QVariant(_node.position()); },
                                [this](const QVariant& v) { _p_position.write(_node.object(), v); }, p.point,
                                p.duration);
                break;
            case Channel::Yaw:
                tw->tween_value([this] { return QVariant(_yaw); }, [this](const QVariant& v) { set_yaw(v.toDouble()); },
                                p.value, p.duration);
                break;
            case Channel::Wrist: tw->tween_property(wrist_obj, "eulerRotation", p.point, p.duration); break;
            case Channel::Opacity:
                tw->tween_value([this] { return QVariant(_opacity); },
                                [this](const QVariant& v) { set_global_opacity(v.toDouble()); }, p.value, p.duration);
                if (p.has_from) tw->from(p.from);
                break;
            case Channel::EffectScale:
                tw->tween_property(_effect_node.object(), "scale", p.point, p.duration);
                break;
            case Channel::EffectYaw:
                tw->tween_property(_effect_node.object(), "eulerRotation", QVector3D(0, float(p.value), 0), p.duration);
                break;
            case Channel::EffectAlpha: {
                // The starting alpha is read while the tween is being built, so the effect has to
                // exist by now, which make_effect() above sees to.
                const double from = SceneFactory::get(_effect_mat, QStringLiteral("glow_color")).value<QVector4D>().w();
                tw->tween_method([this](double a) { set_effect_alpha(a); }, from, p.value, p.duration);
                break;
            }
            case Channel::Pose:
                // For a pose part, value carries the blend time. The pose runs on its own tween,
                // so the motion goes on without waiting for the fingers.
                tw->tween_callback([this, name = p.pose, dur = p.value] { set_pose_preset(name, dur); });
                break;
            case Channel::Impact:
                tw->tween_callback([this, callback] {
                    // The held tile is gone before the callback runs, so the callback never finds
                    // it still in the hand.
                    _held_tile.destroy();
                    if (callback) callback();  // last: it may start another motion or free us
                });
                break;
            case Channel::FreeEffect:
                tw->tween_callback([this] {
                    _effect_node.destroy();
                    _effect_mat = nullptr;
                });
                break;
            case Channel::Done:
                tw->tween_callback([this] {
                    is_busy = false;
                    set_visible(false);
                });
                break;
            case Channel::Pause: tw->tween_interval(p.duration); break;
            }
            // Delay and easing apply to the tweener added last, so they have to follow the switch
            // and come before the next part.
            if (p.delay > 0) tw->set_delay(p.delay);
            if (p.easing != QEasingCurve::Linear) tw->set_easing(QEasingCurve(p.easing));
        }
    }
    _motion_tween = tw;
}

void HandAvatar3D::play_draw_motion(const QVector3D& wall_world, int rel) {
    if (motions_skipped()) return;
    run_plan(HandMotionPlan::draw(wall_world, rel), rel, {}, {});
}

void HandAvatar3D::play_discard_motion(const QVector3D& target_world, int rel, SceneNode held_tile,
                                       Callback on_impact) {
    // A skipped motion still keeps its promise to the caller: the tile is taken and destroyed, and
    // the callback runs at once, before this function returns. Game steps that wait for the impact
    // therefore go on with animation off.
    if (motions_skipped()) {
        held_tile.destroy();
        if (on_impact) on_impact();
        return;
    }
    run_plan(HandMotionPlan::discard(target_world, rel), rel, held_tile, std::move(on_impact));
}

void HandAvatar3D::play_kai_jin_motion(const QVector3D& tile_world, int rel, Callback on_flick) {
    // As with a discard, the callback runs immediately when motions are off, so the caller must be
    // ready for it during this call.
    if (motions_skipped()) {
        if (on_flick) on_flick();
        return;
    }
    run_plan(HandMotionPlan::kai_jin(tile_world, rel), rel, {}, std::move(on_flick));
}

void HandAvatar3D::play_meld_motion(const QVector3D& meld_target_world, int rel) {
    if (motions_skipped()) return;
    run_plan(HandMotionPlan::meld(meld_target_world, rel), rel, {}, {});
}

void HandAvatar3D::play_zimo_slam_motion(const QVector3D& target_world, int rel, SceneNode held_tile,
                                         Callback on_impact) {
    // Same contract as play_discard_motion(): the tile is used up and the callback is run whether
    // or not the slam is shown.
    if (motions_skipped()) {
        held_tile.destroy();
        if (on_impact) on_impact();
        return;
    }
    run_plan(HandMotionPlan::zimo_slam(target_world, rel), rel, held_tile, std::move(on_impact));
}

void HandAvatar3D::play_reveal_sweep_motion(const QVector3D& row_start_world, const QVector3D& row_end_world, int rel,
                                            double sweep_dur) {
    // There is no callback to honour here, so a skipped sweep simply leaves the hand as it was.
    if (motions_skipped()) return;
    run_plan(HandMotionPlan::reveal_sweep(row_start_world, row_end_world, rel, sweep_dur), rel, {}, {});
}
