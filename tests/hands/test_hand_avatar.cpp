/*
 * Puts a HandAvatar3D under a bare scene root and steps it with a hand-driven GameClock, so
 * tweens, bead swing and contact shadow move only when a test ticks. Most tests build a Fixture,
 * dress the hand with apply_style, advance some frames and read curls, node positions or material
 * values back. Parts replaced by a restyle are deleted later through posted events, so tests that
 * count or look up objects flush those first. The model root and the rig cache are shared by all
 * tests, so the missing-model test puts them back.
 */
#include <QtTest>

#include <QQuick3DObject>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <new>

#include "game_clock.h"
#include "hand_avatar_3d.h"
#include "hand_kinematics.h"
#include "hand_mesh_builder.h"
#include "hand_rig_cache.h"
#include "resource_locator.h"
#include "scene_diagnostics.h"
#include "scene_geometry.h"
#include "tween.h"

#include "alloc_counter.h"

// The avatar as scene objects on a manual clock, without rendering:
// dressing and restyling, ring seats, a missing model, opacity, poses, the
// contact shadow and the bead swing.
class TestHandAvatar : public QObject {
    Q_OBJECT

    class Hand : public HandAvatar3D {
    public:
        using HandAvatar3D::HandAvatar3D;
        using HandAvatar3D::dress;
    };

    // Members are built in this order because the hand receives the clock's address and enters
    // under root. With enter false the hand stays outside the tree, for tests of what happens
    // before it joins a scene.
    struct Fixture {
        GameClock clock;
        SceneNode root = Scene::node(nullptr, {{"objectName", "TableRoot"}});
        std::unique_ptr<Hand> hand = std::make_unique<Hand>(HandAvatar3D::Services{&clock, nullptr});
        explicit Fixture(bool enter = true) {
            if (enter) hand->enter_tree(root.object());
        }
        // The hand goes before the root it stands under and before the clock it points to. The
        // flush comes last so that deletes queued by both steps run here and do not leak into the
        // next test.
        ~Fixture() {
            hand.reset();
            root.destroy();
            flush();
        }
        // Each step is one clock tick, so frames(30) moves the clock half a second on at once,
        // with no real waiting.
        void frames(int n, double dt = 1.0 / 60) {
            for (int i = 0; i < n; ++i) clock.tick(dt);
        }
    };
    // Runs the deferred deletes that destroy() queued.
    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // The search covers the whole QObject subtree, so a leftover part is found at any depth.
    // Objects still waiting for a deferred delete are counted too, hence the flush before most
    // counts.
    static int named_descendants(QObject* o, const QString& name) {
        int n = 0;
        for (QObject* c : o->findChildren<QObject*>(name)) n += c->objectName() == name;
        return n;
    }

private slots:
    void initTestCase() { SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal); }

    // No apply_style call is made: entering the tree alone must choose the default character, load
    // its rig and set the relaxed curls.
    void entering_the_tree_dresses_linqing() {
        Fixture f;
        QCOMPARE(f.hand->char_id, QString("linqing"));
        QCOMPARE(f.hand->active_rig_key(), QString("male"));
        QVERIFY(f.hand->has_skeleton());
        QCOMPARE(f.hand->ring_attachment().object()->parent(), f.hand->bone("Thumb_Proximal_R").object());
        for (const char* n : {"ArmRoot", "SleeveGroup", "WristPropPivot", "WristJoint", "GltfRigMount",
                              "HeldTileSocket", "FingertipMarker"})
            QVERIFY2(f.hand->part(n), n);
        QCOMPARE(f.hand->part("HeldTileSocket").position(), QVector3D(-0.18f, -0.24f, -1.52f));
        QCOMPARE(f.hand->contact_shadow().object()->objectName(), QString("HandContactShadow"));
        QCOMPARE(f.hand->curl("Little_Proximal_R"), 24.0);
    }

    // The rows run in sequence on one hand, so same_rig compares a row with the one before it.
    // Going from linqing to luming keeps the male rig and its bones, while luming to chenbo loads
    // the glove rig and replaces them.
    void restyles_swap_what_the_style_changes() {
        struct Case {
            const char* char_id;
            const char* ring;
            const char* rig;
            bool same_rig;
            bool gauze, beads;
            const char* ring_bone;  // "" for no ring
            QVector3D mount;
        };
        const Case cases[] = {
            {"luming", "", "male", true, false, false, "Middle_Proximal_R", HandAvatar3D::MOUNT_SCALE_MALE},
            {"chenbo", "", "glove", false, false, true, "", HandAvatar3D::MOUNT_SCALE_MALE},
            {"chenbo", "lacquer_ring", "glove", true, false, true, "Ring_Proximal_R", HandAvatar3D::MOUNT_SCALE_MALE},
            {"shenwan", "", "female", false, true, false, "Index_Proximal_R", HandAvatar3D::MOUNT_SCALE_FEMALE},
            {"wanderer", "", "glove", false, false, false, "Thumb_Proximal_R", HandAvatar3D::MOUNT_SCALE_MALE},
            {"linqing", "", "male", false, false, false, "Thumb_Proximal_R", HandAvatar3D::MOUNT_SCALE_MALE},
        };
        Fixture f;
        for (const Case& c : cases) {
            // Only the address is kept for the comparison; after a rig change the old bone may be
            // gone once the flush has run.
            QObject* bone_before = f.hand->bone("Index_Distal_R").object();
            f.hand->apply_style(c.char_id, c.ring);
            // Parts of the previous style would otherwise still be found and make the counts below
            // 2 instead of 1.
            flush();
            QVERIFY2(f.hand->active_rig_key() == c.rig, c.char_id);
            QVERIFY2((f.hand->bone("Index_Distal_R").object() == bone_before) == c.same_rig, c.char_id);
            QVERIFY2(bool(f.hand->gauze_material()) == c.gauze, c.char_id);
            QObject* arm = f.hand->node().object();
            QCOMPARE(named_descendants(arm, "MainSleeveMesh"), 1);
            QCOMPARE(named_descendants(arm, "FairyGauzeSleeve"), c.gauze ? 1 : 0);
            QCOMPARE(named_descendants(arm, "WristRosewoodBeads"), c.beads ? 1 : 0);
            QCOMPARE(named_descendants(arm, "RingBoneAttachment"), *c.ring_bone ? 1 : 0);
            // the skinned mesh stands under the scene's root
            QCOMPARE(named_descendants(f.hand.get(), "HandMesh"), 1);
            // Ownership and placement differ: the mesh is a QObject descendant of the hand, but
            // its visual parent is the scene root.
            QCOMPARE(f.hand->skinned_meshes().front().node()->parentItem(), f.root.node());
            if (*c.ring_bone)
                QVERIFY2(f.hand->ring_attachment().object()->parent() == f.hand->bone(c.ring_bone).object(), c.char_id);
            QCOMPARE(f.hand->part("GltfRigMount").get("scale").value<QVector3D>(), c.mount);
            QCOMPARE(f.hand->part("ArmRoot").get("scale").value<QVector3D>(), f.hand->style().scale_mul);
            // Every row ends in the relaxed pose, also when the rig and its bones were kept.
            QCOMPARE(f.hand->curl("Index_Proximal_R"), 14.0);
        }
        // chenbo's bracelet is for the male wrist
        f.hand->apply_style("chenbo");
        const QVector3D pivot = f.hand->tassel_pivot().position();
        QVERIFY((pivot - QVector3D(-0.0975f, -0.3198f, 0)).length() < 0.001f);
    }

    void ring_seats_follow_the_ring_finger() {
        const auto lacquer = HandAvatar3D::ring_seat_for("ring");
        QCOMPARE(lacquer.bone, QString("Ring_Proximal_R"));
        QCOMPARE(lacquer.offset, 0.017);
        QCOMPARE(lacquer.finger_radius, 0.0088);
        // A finger name without a seat of its own falls back to the thumb.
        QCOMPARE(HandAvatar3D::ring_seat_for("pinky").bone, QString("Thumb_Proximal_R"));
        Fixture f;
        f.hand->apply_style("chenbo", "lacquer_ring");
        // The seat's offset becomes the ring's position along the bone's y axis.
        QCOMPARE(f.hand->ring_node().position(), QVector3D(0, 0.017f, 0));
        QCOMPARE(f.hand->ring_node().euler(), QVector3D(90, 0, -90));
        // the band is built for the seat's finger radius: rims reach 1.04 x 1.3 r
        auto* geom = f.hand->ring_node().object()->findChild<QObject*>("RingMesh")->property("geometry").value<SceneGeometry*>();
        QVERIFY(geom);
        // The rim lies at 1.04 x 1.3 x 0.0088, about 0.0119, so a band built for another finger's
        // radius would fail.
        QVERIFY(std::abs(geom->bounds_max().x() - 1.04 * 1.3 * 0.0088) < 1e-4);
    }

    void dressing_the_same_again_changes_nothing() {
        Fixture f;
        f.hand->apply_style("shenwan", "lacquer_ring");
        f.hand->set_pose_preset("pinch_draw", 0.2);
        // Three frames are 0.05 s of a 0.2 s tween, so the curl is caught between the relaxed 14
        // and the 28 of pinch_draw. The calls that follow can then show whether the tween was
        // disturbed.
        f.frames(3);
        QObject* sleeve = f.hand->part("SleeveGroup").object()->findChild<QObject*>("MainSleeveMesh");
        QObject* mat = f.hand->skin_material();
        const double mid = f.hand->curl("Index_Proximal_R");
        QVERIFY(mid > 14 && mid < 28);
        f.hand->apply_style("shenwan", "lacquer_ring");
        QCOMPARE(f.hand->part("SleeveGroup").object()->findChild<QObject*>("MainSleeveMesh"), sleeve);
        QCOMPARE(f.hand->skin_material(), mat);
        QCOMPARE(f.hand->curl("Index_Proximal_R"), mid);
        QVERIFY(f.hand->pose_tween_running());
        // another ring, or the dissolve flag, is a real change
        f.hand->apply_style("shenwan", "hetian_jade");
        // A new ring rebuilds the skin material and also resets the pose: the half-finished curl
        // returns to 14 although the character stays the same.
        QVERIFY(f.hand->skin_material() != mat);
        QCOMPARE(f.hand->curl("Index_Proximal_R"), 14.0);
    }

    void a_rig_load_stops_the_pose_tween_first() {
        Fixture f;
        f.hand->set_pose_preset("sword_finger", 0.3);
        f.frames(2);
        QVERIFY(f.hand->pose_tween_running());
        f.hand->apply_style("chenbo");  // glove rig: every bone replaced
        flush();
        QVERIFY(!f.hand->pose_tween_running());
        // Half a second is more than the 0.3 s the tween had in all. Had it lived on, the ring
        // finger would be heading for the 70 of sword_finger instead of resting at 20.
        f.frames(30);
        QCOMPARE(f.hand->curl("Ring_Proximal_R"), 20.0);
    }

    void restyling_for_a_long_game_leaves_nothing_behind() {
        Fixture f;
        const QStringList ids = {"linqing", "shenwan", "chenbo", "luming"};
        // Both trees are summed because the hand's parts are spread over its own QObject tree and
        // the scene root's.
        const auto count = [&] {
            flush();
            return f.hand->findChildren<QObject*>().size() + f.root.object()->findChildren<QObject*>().size();
        };
        // Each character is dressed once before the baseline is taken, so anything created on
        // first use and kept is already in the count.
        for (const QString& id : ids) f.hand->apply_style(id, "dragon_gold_ring");
        const qsizetype settled = count();
        for (int round = 0; round < 10; ++round)
            for (const QString& id : ids) f.hand->apply_style(id, round % 2 ? "lacquer_ring" : "dragon_gold_ring");
        // The baseline is luming with dragon_gold_ring and the last round ends on luming with
        // lacquer_ring, so this also relies on both rings being built from the same number of
        // objects.
        QCOMPARE(count(), settled);
    }

    void a_missing_model_leaves_sleeve_and_beads_until_it_appears() {
        const QString packaged = ResourceLocator::packaged_root();
        QTemporaryDir dir;
        ResourceLocator::set_packaged_root(dir.path());
        // A rig cached by an earlier test would hide the missing file, so the cache has to be
        // emptied together with the change of root.
        HandRigCache::clear();
        {
            Fixture f(false);
            // The message must be announced before the call that logs it, and the test also fails
            // if it never comes.
            QTest::ignoreMessage(QtWarningMsg, "HandAvatar3D: Missing rigged GLTF at assets/models/hands/hand_glove_r.gltf");
            f.hand->apply_style("chenbo", "lacquer_ring");
            f.hand->enter_tree(f.root.object());
            QVERIFY(!f.hand->has_skeleton());
            QVERIFY(f.hand->skinned_meshes().empty());
            QVERIFY(f.hand->part("SleeveGroup").object()->findChild<QObject*>("MainSleeveMesh"));
            QVERIFY(f.hand->bracelet());
            QVERIFY(!f.hand->ring_attachment());
            // With no skeleton there are no bones to turn; both the pose call and the ticks after
            // it must pass without one.
            f.hand->set_pose_preset("sword_finger", 0);  // nothing to pose
            f.frames(5);
            // the model appears (a pack brings it): the next restyle loads it
            QDir().mkpath(dir.filePath("assets/models/hands"));
            QFile::copy(":/assets/models/hands/hand_glove_r.gltf", dir.filePath("assets/models/hands/hand_glove_r.gltf"));
            // The arguments are the same as before, yet the call must not be taken for a repeat
            // that changes nothing. The cache is not cleared in between either, so an earlier
            // failed load must not block this one.
            f.hand->apply_style("chenbo", "lacquer_ring");
            QVERIFY(f.hand->has_skeleton());
            QVERIFY(f.hand->ring_attachment());
        }
        // The inner scope has ended, so the hand is gone before the real root returns. The cache
        // is emptied again so that later tests do not get rigs loaded from the temporary folder.
        ResourceLocator::set_packaged_root(packaged);
        HandRigCache::clear();
    }

    void opacity_is_clamped_and_reaches_the_materials() {
        Fixture f;
        // Of the styles used here shenwan is the one with a gauze sleeve, so all three materials
        // exist to be read.
        f.hand->apply_style("shenwan");
        // 0.35 comes last on purpose: it is still set at the restyle below, and a value other than
        // 0 or 1 shows that it was carried over.
        const std::pair<double, double> cases[] = {{1.7, 1.0}, {-0.2, 0.0}, {0.35, 0.35}};
        for (const auto& [in, want] : cases) {
            f.hand->set_global_opacity(in);
            QCOMPARE(f.hand->global_opacity(), want);
            for (QObject* m : {f.hand->sleeve_material(), f.hand->gauze_material(), f.hand->skin_material()})
                QCOMPARE(SceneFactory::get(m, "global_opacity").toDouble(), want);
        }
        // a restyle keeps the current opacity
        f.hand->apply_style("linqing");
        QCOMPARE(SceneFactory::get(f.hand->skin_material(), "global_opacity").toDouble(), 0.35);
    }

    void poses_outside_the_tree_apply_at_once_and_tweens_continue_from_the_current_curls() {
        {
            Fixture f(false);
            f.hand->apply_style("linqing");
            // The half second is ignored: no tick follows, yet the curls have already reached
            // their targets.
            f.hand->set_pose_preset("sword_finger", 0.5);
            QCOMPARE(f.hand->curl("Ring_Proximal_R"), 70.0);
            QCOMPARE(f.hand->curl("Index_Intermediate_R"), -14.0);
            QVERIFY(!f.hand->pose_tween_running());
        }
        Fixture f;
        f.hand->set_pose_preset("pinch_draw", 0.2);
        f.frames(3);
        const double c1 = f.hand->curl("Index_Proximal_R");
        QVERIFY(c1 > 14 && c1 < 28);
        f.hand->set_pose_preset("open_reveal", 0.2);
        // After half a millisecond the new tween has hardly moved, so staying within one degree of
        // c1 proves that it starts from the current curl and not from 14 or 28.
        f.clock.tick(0.0005);
        QVERIFY(std::abs(f.hand->curl("Index_Proximal_R") - c1) < 1.0);
        // Twenty frames are a third of a second, enough to finish the 0.2 s tween exactly on its
        // target.
        f.frames(20);
        QCOMPARE(f.hand->curl("Index_Proximal_R"), -4.0);
        // unknown presets do nothing
        f.hand->set_pose_preset("jazz_hands", 0);
        QCOMPARE(f.hand->curl("Index_Proximal_R"), -4.0);
    }

    // Compares the live scene with positions computed straight from the rig: relaxed curls, then
    // the mount's shift, turn and scale, then the style's own scale. The hand is never placed, so
    // scene positions can be compared with the wrist frame directly. A wrong mount, scale or bone
    // parent shows up as a distance of more than 0.0001.
    void joints_stand_where_the_file_puts_them() {
        Fixture f;
        for (const char* id : {"linqing", "shenwan", "chenbo"}) {
            f.hand->apply_style(id);
            flush();  // the previous rig's nodes
            const auto rig = f.hand->rig();
            const QVector3D mount_scale = f.hand->style().is_female() ? HandAvatar3D::MOUNT_SCALE_FEMALE
                                                                      : HandAvatar3D::MOUNT_SCALE_MALE;
            for (const char* bone : {"Thumb_Distal_R", "Index_Distal_R", "Little_Intermediate_R", "Ring_Tip_R"}) {
                const QVector3D want = hand_kinematics::node_in_wrist(*rig, "relaxed", bone, mount_scale) *
                                       f.hand->style().scale_mul;
                // The lookup is by name and takes a single match, so a bone of the former rig that
                // was still waiting to be deleted could be returned in its place.
                SceneNode n(f.hand->part("GltfRigMount").object()->findChild<QObject*>(bone));
                QVERIFY2(n, bone);
                QVERIFY2((n.scene_position() - want).length() < 1e-4f, bone);
            }
        }
    }

    void the_contact_shadow_follows_the_fingertip() {
        struct Case {
            QVector3D tip;
            bool dissolve;
            double opacity;
            bool shown;
            double alpha, scale;
        };
        // Height thins and widens the shadow: from 0 to 1.125 the alpha falls from 0.8 to 0.2
        // while the scale grows from 0.78 to 1.1. The hand's opacity multiplies in, so 0.5 turns
        // 0.2 into 0.1. Near the edge of the felt the alpha shrinks to 0.8 x 0.49 = 0.392 but the
        // scale stays.
        const Case cases[] = {
            {{1, 0, 2}, true, 1.0, true, 0.8, 0.78},
            {{1, 1.125f, 2}, true, 1.0, true, 0.2, 1.1},
            {{1, 1.125f, 2}, true, 0.5, true, 0.1, 1.1},
            {{1, 1.9f, 2}, true, 1.0, false, 0, 0},       // about 1.89 above the felt it fades out
            {{5.75f, 0, 1}, true, 1.0, true, 0.8 * 0.49, 0.78},
            {{6.35f, 0, 1}, true, 1.0, false, 0, 0},     // beyond about 6.30 off the felt
            {{1, 0, 2}, false, 1.0, false, 0, 0},        // previews throw none
        };
        for (const Case& c : cases) {
            Fixture f;
            f.hand->apply_style("linqing", {}, c.dissolve);
            f.hand->set_global_opacity(c.opacity);
            // The first placement only measures how far the fingertip stands from the hand's
            // origin. The offset depends on the yaw, so the second placement keeps the same 30
            // degrees, and subtracting the offset then puts the tip on c.tip.
            f.hand->place({0, 2, 0}, 30);
            const QVector3D offset = f.hand->part("FingertipMarker").scene_position() - QVector3D(0, 2, 0);
            f.hand->place(c.tip - offset, 30);
            // The shadow is brought up to date by a tick, not by place() or set_global_opacity().
            f.frames(1);
            SceneNode sh = f.hand->contact_shadow();
            QCOMPARE(sh.get("visible").toBool(), c.shown);
            // Rows without a shadow carry zeros for alpha and scale only as fillers, so there is
            // nothing more to compare.
            if (!c.shown) continue;
            QVERIFY(std::abs(sh.get("opacity").toDouble() - c.alpha) < 1e-3);
            QVERIFY(std::abs(sh.get("scale").value<QVector3D>().x() - 0.0235 * c.scale) < 1e-4);
            // The shadow takes x and z from the fingertip but stays at height 0.016, however high
            // the tip is.
            QVERIFY((sh.position() - QVector3D(c.tip.x(), 0.016f, c.tip.z())).length() < 1e-3f);
            QVERIFY(std::abs(sh.euler().y() - 30) < 0.01);
            // hidden hand, hidden shadow
            f.hand->set_visible(false);
            // The tick must still reach a hidden hand far enough to hide its shadow, which would
            // otherwise stay behind on the felt.
            f.frames(1);
            QVERIFY(!sh.get("visible").toBool());
        }
    }

    void a_shown_frame_allocates_nothing() {
        Fixture f;
        f.hand->apply_style("chenbo", "lacquer_ring");  // bracelet, tassel, ring, contact shadow
        f.hand->place({0.5f, 0.6f, 3}, 20);
        // These frames let buffers and other first-use allocations happen before counting starts.
        f.frames(10);
        t_allocations = 0;
        t_counting = true;
        // the whole loop runs: shadow, bead swing, tassel sway, mesh nudge
        for (int i = 0; i < 30; ++i) f.clock.tick(1.0 / 60);
        // Counting stops before the checks, since reading properties and comparing may allocate
        // themselves.
        t_counting = false;
        QVERIFY(f.hand->contact_shadow().get("visible").toBool());
        QCOMPARE(t_allocations, 0L);
    }

    // A tick that moves no time on (a held or paused clock) writes nothing
    // that would make the 3D view draw again; a moving tick still shifts
    // the skinned mesh, so its shadow follows the pose.
    void a_held_tick_leaves_the_scene_as_it_was() {
        Fixture f;
        f.hand->apply_style("chenbo", "lacquer_ring");
        f.hand->place({0.5f, 0.6f, 3}, 20);
        f.frames(10);
        QVERIFY(!f.hand->skinned_meshes().empty());
        SceneModel mesh = f.hand->skinned_meshes().front();
        const QVector3D at = mesh.position();
        const QVector3D tassel = f.hand->tassel_pivot().euler();
        const QVector3D shadow = f.hand->contact_shadow().position();
        // Ticking by zero runs the per-frame code without moving time on, so all three values must
        // come back unchanged.
        for (int i = 0; i < 3; ++i) f.clock.tick(0.0);
        QCOMPARE(mesh.position(), at);
        QCOMPARE(f.hand->tassel_pivot().euler(), tassel);
        QCOMPARE(f.hand->contact_shadow().position(), shadow);
        f.frames(1);
        // The hand has not moved, so the difference comes from the per-frame nudge alone; the test
        // is for any change, however small.
        QVERIFY(mesh.position() != at);
    }

    void the_bracelet_settles_and_the_tassel_keeps_swaying() {
        Fixture f;
        f.hand->apply_style("chenbo");
        f.hand->set_visible(false);
        f.frames(5);
        // shown far from where it stood (and from the origin the swing
        // state starts at): no kick
        f.hand->node().set_position({3, 1, 5});
        f.hand->set_visible(true);
        f.frames(3);
        QVERIFY(f.hand->bead_angles().length() < 0.01f);
        // placed directly elsewhere: no kick either
        f.hand->place({-4, 1, 2}, 90);
        f.frames(3);
        QVERIFY(f.hand->bead_angles().length() < 0.01f);
        // a real swing moves it; standing still it settles back
        for (int i = 0; i < 20; ++i) {
            // The x steps grow from 0.005 to 0.185 per frame, an accelerating move that ends near
            // -2.2. The node is moved directly because place() counts as a jump and gives the
            // beads no swing. The arithmetic is in float throughout, so i * i / 10 is not cut to
            // whole numbers.
            f.hand->node().set_position({-4 + 0.05f * i * i / 10, 1, 2});
            f.frames(1);
        }
        QVERIFY(f.hand->bead_angles().length() > 1.0f);
        // Four seconds without movement let the swing die down, so the tassel's own sway dominates
        // the range measured next.
        f.frames(240);
        QVERIFY(f.hand->bead_angles().length() < 0.05f);
        // the tassel sways 3.5 degrees about z, period 2 pi / 3.2 (about 1.96 s)
        double lo = 1e9, hi = -1e9;
        // 120 frames are 2 s, just over one period, so both peaks are passed. The angle is sampled
        // at most half a frame from a peak, which costs about 0.001 degrees, well within the 0.05
        // allowed.
        for (int i = 0; i < 120; ++i) {
            f.frames(1);
            const double z = f.hand->tassel_pivot().euler().z();
            // The tassel adds 1.55 times the beads' z swing to its own sine. clock_time() is read
            // after the tick, so it is the same time the angle was computed from.
            QVERIFY(std::abs(z - (1.55 * f.hand->bead_angles().z() + 3.5 * std::sin(3.2 * f.hand->clock_time()))) < 1e-3);
            lo = std::min(lo, z), hi = std::max(hi, z);
        }
        QVERIFY(std::abs(hi - 3.5) < 0.05 && std::abs(lo + 3.5) < 0.05);
        // hidden: the clock stands still
        const double t = f.hand->clock_time();
        // The fixture's clock goes on ticking here; what stands still is the hand's own time,
        // which drives the sway.
        f.hand->hide_immediately();
        f.frames(10);
        QCOMPARE(f.hand->clock_time(), t);
    }
};

QTEST_MAIN(TestHandAvatar)
#include "test_hand_avatar.moc"
