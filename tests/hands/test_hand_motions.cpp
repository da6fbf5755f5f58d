/*
 * Plays the avatar's motions in a small scene whose clock moves only when a test ticks or advances
 * it, so each moment is reproducible. A fixture owns clock, config, root node and avatar, starts
 * motions, counts callbacks and watches the held tile through a guarded pointer. The tests then
 * compare busy state, visibility, tile and effect with fixed callback and end times, also when a
 * motion is cut short, skipped, continued or slowed. Objects are freed by deferred deletion, so a
 * test must call flush() before it checks that something is gone.
 */
#include <QtTest>

#include <QQuick3DObject>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <memory>

#include "app_config.h"
#include "credential_store.h"
#include "game_clock.h"
#include "hand_avatar_3d.h"
#include "scene_diagnostics.h"
#include "tween.h"

using namespace HandMotionPlan;

// The avatar's motions as scene objects on a manual clock: when callbacks
// come and motions end at two frame rates, what interrupting each motion
// leaves, the settings that skip them, how motions start, the held tile and
// the wrist's angles.
class TestHandMotions : public QObject {
    Q_OBJECT

    class NoKeys : public CredentialStore {
    public:
        // Nothing is stored: reads find no entry, and writes and removals report Ok at once, so
        // the config works without a real key store. The callback may be empty and is checked
        // before it is called.
        ReadResult read(const QString&) override { return {Status::NotFound, {}}; }
        void write(const QString&, const QString&, Done done) override {
            if (done) done(Status::Ok);
        }
        void remove(const QString&, Done done) override {
            if (done) done(Status::Ok);
        }
    };

    // The order matters: ends_at() uses these values as array indices, and the data slots loop
    // from Draw to Sweep.
    enum Motion { Draw, Discard, Flick, Meld, Slam, Sweep };

    // Members are built from top to bottom, and the avatar receives the addresses of clock and
    // config, so both have to be declared before it.
    struct Fixture {
        QTemporaryDir dir;
        AppConfig config{dir.path(), std::make_unique<NoKeys>()};
        GameClock clock;
        SceneNode root = Scene::node(nullptr, {{"objectName", "TableRoot"}});
        std::unique_ptr<HandAvatar3D> hand = std::make_unique<HandAvatar3D>(HandAvatar3D::Services{&clock, &config});
        int calls = 0;
        // QPointer turns null when the object is deleted, which is how the tests see that a tile
        // was freed. It stays null for motions that take no tile.
        QPointer<QObject> tile;
        Fixture() {
            // The hand starts hidden, so the first motion of a test begins at its rest point and
            // does not continue from an earlier pose.
            hand->enter_tree(root.object());
            hand->set_visible(false);
        }
        ~Fixture() {
            // The avatar goes first, while root, clock and config still exist, and flush() then
            // carries out the pending deletions. A test may already have freed the avatar;
            // resetting an empty pointer does nothing.
            hand.reset();
            root.destroy();
            flush();
        }
        // Starts a motion of seat 1 with a fresh tile and a counting callback.
        void play(Motion m, int rel = 1, const QVector3D& p = {1.2f, 0.012f, -0.8f}) {
            SceneNode t = Scene::node(nullptr, {{"objectName", "HeldTile"}});
            t.set_scale(0.7f);
            auto count = [this] { ++calls; };
            switch (m) {
            case Draw: hand->play_draw_motion(p, rel); break;
            // The return skips the destroy() below, because the avatar now owns the tile and has
            // to free it itself. The slam works the same way.
            case Discard: tile = t.object(), hand->play_discard_motion(p, rel, t, count); return;
            case Flick: hand->play_kai_jin_motion(p, rel, count); break;
            case Meld: hand->play_meld_motion(p, rel); break;
            case Slam: tile = t.object(), hand->play_zimo_slam_motion(p, rel, t, count); return;
            case Sweep: hand->play_reveal_sweep_motion(p, p + QVector3D(0, 0, 2.4f), rel, 0.30); break;
            }
            // Reached only by the motions that take no tile, so the spare one made above is not
            // left behind.
            t.destroy();
        }
    };
    static int glows(const Fixture& f) {
        int n = 0;
        // The search goes through the whole tree below the root, so a glow counts even if the
        // avatar no longer refers to it.
        for (const char* name : {"FingertipAura", "ZimoTorus"})
            n += int(f.root.object()->findChildren<QObject*>(QLatin1String(name)).size());
        return n;
    }
    // deleteLater() only posts an event, and no event loop runs inside a test, so the deletions
    // are delivered here by hand.
    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // A result of -1 means that the motion has no callback; the callers test the sign before they
    // use the time.
    static double callback_at(Motion m) { return m == Discard ? 0.23 : m == Flick ? 0.34 : m == Slam ? 0.385 : -1; }
    static double ends_at(Motion m) {
        const double e[] = {0.61, 0.635, 0.81, 0.76, 1.035, 0.34 + 0.30};
        return e[m];
    }
    static void motions_table() {
        QTest::addColumn<int>("motion");
        QTest::newRow("draw") << int(Draw);
        QTest::newRow("discard") << int(Discard);
        QTest::newRow("gold flip") << int(Flick);
        QTest::newRow("meld") << int(Meld);
        QTest::newRow("self-drawn slam") << int(Slam);
        QTest::newRow("reveal sweep") << int(Sweep);
    }

private slots:
    void initTestCase() { SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal); }

    void timeline_data() { motions_table(); }
    void timeline() {
        QFETCH(int, motion);
        const Motion m = Motion(motion);
        // At 1/23 a frame lasts about 0.043, so moments fall well between frames. The discard's
        // callback at 0.23 is still due after frame 5 (0.217) and must have come by frame 6
        // (0.261).
        for (const double dt : {1.0 / 60, 1.0 / 23}) {
            Fixture f;
            f.play(m);
            QVERIFY(f.hand->is_busy);
            QVERIFY(f.hand->is_visible());
            QCOMPARE(f.hand->seat_rel, 1);
            const bool effect = m == Flick || m == Slam;
            QCOMPARE(bool(f.hand->effect_node()), effect);
            if (m == Discard || m == Slam) {
                QVERIFY(f.tile);
                QCOMPARE(f.hand->held_tile().object(), f.tile.data());
            }
            double t = 0;
            // The loop runs 0.2 past the end, so a second callback or a hand that shows up again
            // would be noticed.
            while (t < ends_at(m) + 0.2) {
                f.clock.tick(dt);
                t += dt;
                const QString at = QStringLiteral("t=%1 dt=%2").arg(t).arg(dt);
                const double cb = callback_at(m);
                if (cb >= 0) {
                    QVERIFY2(f.calls == (t >= cb ? 1 : 0), qPrintable(at));
                    // The tile is released by deferred deletion, so without this it would still
                    // seem to exist in the frame of the callback.
                    flush();
                    // The tile must last until the callback and be gone in that same frame, since
                    // the callback is where the real tile takes over. The flick has a callback but
                    // no tile.
                    if (m != Flick) QVERIFY2(bool(f.tile) == (t < cb), qPrintable(at));
                } else {
                    QCOMPARE(f.calls, 0);
                }
                // Busy state and visibility end together, in the first frame that reaches the end
                // time.
                const bool running = t < ends_at(m);
                QVERIFY2(f.hand->is_busy == running, qPrintable(at));
                QVERIFY2(f.hand->is_visible() == running, qPrintable(at));
                if (!running) QVERIFY2(!f.hand->effect_node(), qPrintable(at));
            }
            flush();
            QVERIFY(!f.hand->effect_node());
            QVERIFY(!f.hand->held_tile());
            QVERIFY(!f.hand->motion_tween());
            QCOMPARE(glows(f), 0);
        }
    }

    // Each motion cut before and after its callback by another motion, by
    // hiding, or by freeing the avatar.
    void interruptions_data() {
        QTest::addColumn<int>("motion");
        QTest::addColumn<double>("cut_at");
        QTest::addColumn<int>("cutter");  // 0 another motion, 1 hide, 2 free
        const char* cutters[] = {"another motion", "hide", "free"};
        for (int m = Draw; m <= Sweep; ++m) {
            const double cb = callback_at(Motion(m));
            // The cuts fall 0.05 on either side of the callback, for a discard at 0.18 and 0.28.
            // Motions without one are cut at 0.2 and 0.45, and all of these times lie before the
            // motion's end.
            const double cuts[] = {cb > 0 ? cb - 0.05 : 0.2, cb > 0 ? cb + 0.05 : 0.45};
            for (double cut : cuts)
                for (int c = 0; c < 3; ++c)
                    QTest::addRow("%d at %.2f by %s", m, cut, cutters[c]) << m << cut << c;
        }
    }
    void interruptions() {
        QFETCH(int, motion);
        QFETCH(double, cut_at);
        QFETCH(int, cutter);
        const Motion m = Motion(motion);
        Fixture f;
        f.play(m);
        // The tween may be deleted by the cut, so it is held by a guarded pointer, and the check
        // below accepts either a deleted or a stopped one.
        QPointer<const Tween> old = f.hand->motion_tween();
        QVERIFY(old);
        f.clock.advance(cut_at);
        // A cut must neither trigger a callback that was still to come nor repeat one that has
        // already run.
        const int expected = callback_at(m) > 0 && cut_at > callback_at(m) ? 1 : 0;
        QCOMPARE(f.calls, expected);
        if (cutter == 0) {
            // The new motion belongs to seat 0 while the old one was for seat 1, so seat_rel shows
            // which of them is in charge.
            f.hand->play_draw_motion({-2, 0.36f, 3.9f}, 0);
        } else if (cutter == 1) {
            f.hand->hide_immediately();
        } else {
            f.hand.reset();
        }
        flush();
        // The tile has to be gone in all cases, whether the callback released it or the cut did.
        QVERIFY(!f.tile);
        QVERIFY(!old || !old->is_running());
        if (cutter == 0) {
            QVERIFY(f.hand->is_busy);
            QVERIFY(f.hand->is_visible());
            QCOMPARE(f.hand->seat_rel, 0);
            QVERIFY(!f.hand->effect_node());
            QVERIFY(!f.hand->held_tile());
        } else if (cutter == 1) {
            QVERIFY(!f.hand->is_busy);
            QVERIFY(!f.hand->is_visible());
            QVERIFY(!f.hand->contact_shadow().get("visible").toBool());
            QCOMPARE(f.clock.active_tween_count(), 0);
        } else {
            QCOMPARE(f.clock.active_tween_count(), 0);
        }
        // nothing left behind fires later
        f.clock.advance(1.4);
        flush();
        QCOMPARE(f.calls, expected);
        QCOMPARE(glows(f), 0);
        if (f.hand) {
            QVERIFY(!f.hand->is_busy);
            QVERIFY(!f.hand->is_visible());
        }
    }

    // Reduced motion or hand animation off: nothing runs, a running motion
    // stays, tiles are freed and callbacks come at once.
    void skip_rules_data() {
        QTest::addColumn<int>("motion");
        QTest::addColumn<bool>("reduce");
        for (int m = Draw; m <= Sweep; ++m) {
            QTest::addRow("%d, reduce motion", m) << m << true;
            QTest::addRow("%d, hand animation off", m) << m << false;
        }
    }
    void skip_rules() {
        QFETCH(int, motion);
        QFETCH(bool, reduce);
        const Motion m = Motion(motion);
        Fixture f;
        // This meld for seat 2 is under way before the setting changes. The motion requested later
        // is for seat 1, so any influence of it would show in seat_rel.
        f.hand->play_meld_motion({0, 0.02f, 2.5f}, 2);
        f.clock.advance(0.2);
        const Tween* running = f.hand->motion_tween();
        const QVector3D where = f.hand->node().position();
        if (reduce)
            f.config.set_reduce_motion(true);
        else
            f.config.hand_animation_enabled = false;
        QVERIFY(f.hand->motions_skipped());
        f.play(m);
        // The callback must have run inside the call itself, as the clock has not moved since;
        // game logic that waits for it would otherwise stall.
        QCOMPARE(f.calls, callback_at(m) > 0 ? 1 : 0);
        flush();
        QVERIFY(!f.tile);
        QCOMPARE(f.hand->motion_tween(), running);
        QVERIFY(running->is_running());
        QCOMPARE(f.hand->seat_rel, 2);
        QCOMPARE(f.hand->node().position(), where);
        QVERIFY(!f.hand->effect_node());
        // 0.2 + 0.7 is past the meld's end at 0.76, so the old motion finishes normally and the
        // skipped one adds no second call.
        f.clock.advance(0.7);
        QCOMPARE(f.calls, callback_at(m) > 0 ? 1 : 0);
        QVERIFY(!f.hand->is_busy);
    }

    // A discard right after a visible draw carries on from the hand's place;
    // the gold flip always starts over at its rest point.
    void starts() {
        Fixture f;
        f.hand->play_draw_motion({-0.85f, 0.36f, 3.96f}, 0);
        // At 0.3 of the draw's 0.61 the hand is shown and nearly opaque, which the discard needs
        // in order to continue from there.
        f.clock.advance(0.3);
        const QVector3D at = f.hand->node().position();
        const double yaw = f.hand->yaw();
        QVERIFY(f.hand->global_opacity() > 0.9);
        const QVector3D target(-0.4f, 0.012f, 2.4f);
        f.play(Discard, 0, target);
        // Starting the motion must not move the hand by itself; it moves only with the next tick.
        QCOMPARE(f.hand->node().position(), at);
        QCOMPARE(f.hand->yaw(), yaw);
        QVERIFY(f.hand->global_opacity() > 0.9);
        f.clock.tick(1.0 / 60);
        // the first frame is the wind-up's first stretch from where the hand was
        const QVector3D windup = aim_hand_at(target, 0, 0.68, -20).position;
        // The wind-up lasts 0.13, so one frame covers 0.128 of it, which the expo-out curve turns
        // into about 0.59 of the way.
        const float k = float(QEasingCurve(QEasingCurve::OutExpo).valueForProgress((1.0 / 60) / 0.13));
        QVERIFY2((f.hand->node().position() - (at + (windup - at) * k)).length() < 1e-3, "no jump in the first frame");
        QVERIFY(f.hand->global_opacity() > 0.9);

        f.clock.advance(0.1);
        const QVector3D bead_before = f.hand->bead_angles();
        f.play(Flick, 0);
        // The flick's rest point lies 0.45 to the side, unlike the draw's 0.95, and the hand is
        // there as soon as the motion is started.
        const Placement rest = seat_rest_transform(0, 0.45);
        QCOMPARE(f.hand->node().position(), rest.position);
        QCOMPARE(f.hand->yaw(), rest.yaw);
        QCOMPARE(f.hand->global_opacity(), 0.0);
        QCOMPARE(f.hand->part("WristJoint").euler(), QVector3D(6, 0, 0));
        // the jump to the rest point gives the beads no kick
        for (int i = 0; i < 3; ++i) f.clock.tick(1.0 / 60);
        QVERIFY2((f.hand->bead_angles() - bead_before).length() < 6,
                 qPrintable(QStringLiteral("%1 %2").arg(f.hand->bead_angles().x()).arg(f.hand->bead_angles().z())));

        // a hidden hand starts a draw at its rest point, faded out
        f.hand->hide_immediately();
        f.hand->play_draw_motion({-0.85f, 0.36f, 3.96f}, 3);
        // A hidden hand has no pose to continue from, so even a draw, which otherwise carries on,
        // begins at its rest point.
        QCOMPARE(f.hand->node().position(), seat_rest_transform(3, 0.95).position);
        QCOMPARE(f.hand->global_opacity(), 0.0);
        // and keeps its opacity when hidden
        f.clock.advance(0.2);
        const double a = f.hand->global_opacity();
        f.hand->hide_immediately();
        // Hiding switches visibility only, so code that reads the opacity afterwards still gets
        // the value from the moment of the cut.
        QCOMPARE(f.hand->global_opacity(), a);
    }

    void held_tile_sits_in_the_socket() {
        Fixture f;
        SceneNode first = Scene::node(nullptr);
        f.hand->play_discard_motion({0, 0.012f, 2}, 0, first);
        // A second motion takes over while the first still holds its tile; the avatar must free
        // the old tile before it loses track of it.
        f.play(Slam, 0);  // replaces the first tile
        flush();
        QVERIFY(!first);
        SceneNode t = f.hand->held_tile();
        QCOMPARE(t.object(), f.tile.data());
        QCOMPARE(t.node()->parentItem(), f.hand->part("HeldTileSocket").node());
        // The tile is placed relative to the socket, so its own position is zero and it follows
        // the hand without further updates.
        QCOMPARE(t.position(), QVector3D(0, 0, 0));
        QCOMPARE(t.euler(), QVector3D(8, 0, 0));
        // The 0.7 was set on the tile by play() before it was handed over, and moving it into the
        // socket must keep it.
        QCOMPARE(t.get("scale").value<QVector3D>(), QVector3D(0.7f, 0.7f, 0.7f));
    }

    // Wrist angles go straight to the joint's Euler angles, which Qt turns
    // as yaw, then pitch, then roll: Y * X * Z.
    void wrist_angles_compose_yaw_pitch_roll() {
        Fixture f;
        SceneNode w = f.hand->part("WristJoint");
        w.set_euler({21, -4, -6});
        const QQuaternion q = w.get("rotation").value<QQuaternion>();
        // The angles are given as x, y, z = 21, -4, -6. In the product the rightmost factor acts
        // first, so roll is applied before pitch and pitch before yaw.
        const QQuaternion e = QQuaternion::fromAxisAndAngle(0, 1, 0, -4) * QQuaternion::fromAxisAndAngle(1, 0, 0, 21) *
                              QQuaternion::fromAxisAndAngle(0, 0, 1, -6);
        // A quaternion and its negative describe the same rotation, so the sign of the dot product
        // is dropped; a value of 1 means equal rotations.
        QVERIFY(qAbs(QQuaternion::dotProduct(q, e)) > 0.99999f);
    }

    // A hit-stop slows the hands: the motion runs on the scaled channel.
    void motions_follow_the_time_scale() {
        Fixture f;
        f.play(Discard);
        f.clock.set_time_scale(0.5);
        // At half speed 0.4 on the clock is 0.2 of motion, short of the callback at 0.23; the
        // further 0.1 brings it to 0.25 and past it.
        f.clock.advance(0.4);
        QCOMPARE(f.calls, 0);
        f.clock.advance(0.1);
        QCOMPARE(f.calls, 1);
    }
};

QTEST_MAIN(TestHandMotions)
#include "test_hand_motions.moc"
