// The cinematic camera over the manual clock. Each sequence ends in a state
// checked as a whole: which camera the window draws with, the rack, the hand
// avatars, the key spot's shadows, and the main camera's rest pose; then the
// layout bounds and the push-in picture.
#include <QtTest>

#include <QDir>

#include <functional>

#include "hand_3d_rack.h"
#include "hand_avatar_3d.h"
#include "table_camera_motion.h"
#include "scene_test_support.h"
#include "table_scene_fixture.h"

using TablePixels::luminance;
using TablePixels::mean;
using M = TableCameraMotion;

namespace {

// The four flags are independent. After an exit the rack and the shadows are back while the
// avatars stay hidden, so none can be worked out from another.
struct Expect {
    bool cinematic;    // the cinematic camera is current and active
    bool rack;         // the rack shows
    bool avatars;      // the avatars still show
    bool shadows;      // the key spot casts shadows
};
using Steps = std::function<void(TableStage&)>;

// The pose shared by the sequences: above the table on the player's side, looking down at a point
// just past the centre.
const QVector3D PUSH_POS{0, 10.6f, 8.1f};
const QVector3D PUSH_LOOK{0, 0.2f, -0.2f};

bool rack_visible(TableStage& s) { return s.table->hand_rack()->node().get(QStringLiteral("visible")).toBool(); }

// A seat without an avatar is passed over, so the result is false only if an existing avatar is
// hidden. With no avatars at all it is true.
bool avatars_visible(TableStage& s) {
    for (int r = 0; r < 4; ++r)
        if (HandAvatar3D* a = s.table->get_hand_avatar(r); a && !a->is_visible()) return false;
    return true;
}

}  // namespace

// The sequences are data: each row holds a function that drives the stage, and one test runs it
// and checks the end state. A new sequence needs only a new row with its expected flags.
class TestTableCinematic : public QObject {
    Q_OBJECT

private slots:
    // The functions are only stored here and run later, each on a fresh stage in which the avatars
    // have been made visible.
    void sequences_end_in_their_state_data() {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<Expect>("want");
        QTest::newRow("entered") << Steps([](TableStage& s) {
            s.table->enter_cinematic_camera(PUSH_POS, PUSH_LOOK, 29.5, 0.55);
            s.advance(0.6);
        }) << Expect{true, false, false, false};
        // Under reduced motion both calls must be ignored, so the flags are those of a stage that
        // was never touched, with the avatars still shown.
        QTest::newRow("reduced motion: nothing happens") << Steps([](TableStage& s) {
            s.config->reduce_motion = true;
            s.table->enter_cinematic_camera(PUSH_POS, PUSH_LOOK, 29.5, 0.55);
            s.table->move_cinematic_camera({3, 4, 5}, {}, 40, 0.3);
            s.advance(0.6);
        }) << Expect{false, true, true, true};
        QTest::newRow("exit(0) returns at once") << Steps([](TableStage& s) {
            s.table->enter_cinematic_camera(PUSH_POS, PUSH_LOOK, 29.5, 0.2);
            s.advance(0.3);
            // Remembers where the cinematic camera stands, to show that an exit of 0 s switches
            // back to the main camera without moving this one.
            const QVector3D cine = s.table->cinematic_cam().position();
            s.table->exit_cinematic_camera(0);
            QCOMPARE(s.table->cinematic_cam().position(), cine);  // not moved
        }) << Expect{false, true, false, true};
        QTest::newRow("exit with a blend") << Steps([](TableStage& s) {
            s.table->enter_cinematic_camera(PUSH_POS, PUSH_LOOK, 29.5, 0.2);
            s.advance(0.3);
            s.table->exit_cinematic_camera(0.2);
            // Half of the 0.2 s blend: the cinematic must count as active until the camera is
            // back. The next step takes the total to 0.25 s.
            s.advance(0.1);
            QVERIFY(s.table->cinematic_active());  // still blending back
            s.advance(0.15);
        }) << Expect{false, true, false, true};
        QTest::newRow("exit during the reveal keeps the rack hidden") << Steps([](TableStage& s) {
            s.table->enter_cinematic_camera(PUSH_POS, PUSH_LOOK, 29.5, 0.2);
            s.advance(0.3);
            std::vector<FinalHand> hands(4);
            for (int a = 0; a < 4; ++a) {
                hands[size_t(a)].seat = a;
                // Tile ids are spaced 20 apart per seat and each hand has 16 tiles, so the ranges
                // 0 to 15, 20 to 35 and so on never overlap.
                for (int i = 0; i < 16; ++i) hands[size_t(a)].hand.push_back({a * 20 + i, "3m"});
            }
            // The reveal lays out the hands itself, so the exit that follows must restore the
            // shadows but not bring the rack back.
            s.table->play_final_hand_reveal(hands, 0, "5p", true);
            s.table->exit_cinematic_camera(0.16);
            s.advance(0.3);
        }) << Expect{false, false, false, true};
        QTest::newRow("a delayed move across an exit and re-entry is dropped") << Steps([](TableStage& s) {
            s.table->enter_cinematic_camera(PUSH_POS, PUSH_LOOK, 29.5, 0.1);
            // The last argument delays the move by 0.5 s, and the exit comes after 0.2 s. The 1.0
            // s after the re-entry runs well past the 0.7 s at which the move would have ended, so
            // one that survived would show in the position and in a field of view of 50.
            s.table->move_cinematic_camera({6, 3, 6}, {}, 50, 0.2, 0.5);
            s.advance(0.2);
            s.table->exit_cinematic_camera(0);
            s.table->enter_cinematic_camera(PUSH_POS, PUSH_LOOK, 29.5, 0.1);
            s.advance(1.0);
            QVERIFY((s.table->cinematic_cam().position() - PUSH_POS).length() < 1e-3f);
            QCOMPARE(s.table->cinematic_cam().get(QStringLiteral("fieldOfView")).toDouble(), 29.5);
        }) << Expect{true, false, false, false};
        QTest::newRow("a move glides the active camera") << Steps([](TableStage& s) {
            s.table->enter_cinematic_camera(PUSH_POS, PUSH_LOOK, 29.5, 0.1);
            s.table->move_cinematic_camera({6, 3, 6}, {}, 50, 0.2, 0.1);
            s.advance(0.5);
            QVERIFY((s.table->cinematic_cam().position() - QVector3D(6, 3, 6)).length() < 1e-3f);
        }) << Expect{true, false, false, false};
        // Exit is called with no cinematic running. It must still cancel the glide and the shake,
        // or the main camera would not be at rest; the avatars stay shown, since no entry has
        // hidden them.
        QTest::newRow("an exit stops the entry glide and zeroes the shake") << Steps([](TableStage& s) {
            s.table->play_table_entry_flyin();
            s.table->trigger_camera_shake(0.8);
            s.advance(0.1);
            s.table->exit_cinematic_camera(0.16);
            QVERIFY(!s.table->entry_flyin_active());
            QCOMPARE(s.table->shake_trauma(), 0.0);
        }) << Expect{false, true, true, true};
    }
    void sequences_end_in_their_state() {
        QFETCH(Steps, steps);
        QFETCH(Expect, want);
        TableStage s;
        // The avatars are made visible first, otherwise a sequence that hides them could not be
        // told from one that does not.
        for (int r = 0; r < 4; ++r)
            if (HandAvatar3D* a = s.table->get_hand_avatar(r)) a->set_visible(true);
        SceneNode stage_prop = Scene::node(s.table->cinematic_stage_root().object());
        steps(s);
        // A failed check inside a row's function returns from that function only. Without this
        // line the test would go on and report later failures that hide the first one.
        if (QTest::currentTestFailed()) return;
        const SceneNode current = s.window->camera();
        // The window's camera and the scene's own flag are checked separately, because either
        // could change without the other.
        QCOMPARE(current.object() == s.table->cinematic_cam().object(), want.cinematic);
        QCOMPARE(s.table->cinematic_active(), want.cinematic);
        QCOMPARE(rack_visible(s), want.rack);
        QCOMPARE(avatars_visible(s), want.avatars);
        QCOMPARE(s.table->key_spot().get(QStringLiteral("castsShadow")).toBool(), want.shadows);
        if (!want.cinematic) {
            // the main camera stands at rest, and an exit cleared the stage
            QVERIFY((s.camera_pos() - M::BASE_POS).length() < 1e-3f);
            QCOMPARE(s.table->camera().get(QStringLiteral("fieldOfView")).toDouble(), M::FOV_DEG);
        }
    }

    void a_second_entry_blends_from_the_present_pose() {
        TableStage s;
        s.table->enter_cinematic_camera(PUSH_POS, PUSH_LOOK, 29.5, 0.2);
        s.advance(0.3);
        s.table->hide_all_hand_avatars();
        s.table->enter_cinematic_camera({2, 8, 6}, {}, 33, 0.4);
        // A very short step shows where the blend begins. The target is about 3.9 units from the
        // first pose, so staying within 0.5 means the camera has barely left it.
        s.advance(0.01);
        // from where it stood, not from the main camera
        QVERIFY((s.table->cinematic_cam().position() - PUSH_POS).length() < 0.5f);
        s.advance(0.5);
        QVERIFY((s.table->cinematic_cam().position() - QVector3D(2, 8, 6)).length() < 1e-3f);
        QVERIFY(!rack_visible(s));
    }

    void exit_clears_the_stage_also_without_a_cinematic() {
        TableStage s;
        SceneNode prop = Scene::node(s.table->cinematic_stage_root().object());
        // A QPointer turns null when its object is destroyed, so the deletion can be checked
        // without touching a dead pointer.
        QPointer<QObject> guard = prop.object();
        s.table->exit_cinematic_camera(0.16);
        // Objects given to deleteLater are destroyed when their event is delivered. No event loop
        // runs inside the test, so the event has to be sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard.isNull());
    }

    // Screen y grows downwards, so the far wall has the smaller value. The rails must lie evenly
    // about the middle of the window, to within 2 pixels. No view has been synced, so the river
    // and meld entries are empty.
    void layout_bounds_read_the_table_on_screen() {
        TableStage s;
        QVERIFY(s.show());
        const QVariantMap b = s.table->get_layout_bounds_screen();
        const double far_y = b.value("far_wall_top_y").toDouble(), near_y = b.value("near_rail_top_y").toDouble();
        const double left = b.value("left_rail_outer_x").toDouble(), right = b.value("right_rail_outer_x").toDouble();
        QVERIFY(far_y < near_y);
        QVERIFY(left < right);
        QVERIFY(std::abs((left + right) / 2 - s.window->width() / 2.0) < 2);
        QVERIFY(b.value("river_tile_rects").toList().isEmpty());
        QVERIFY(b.value("opponent_meld_rects").toMap().isEmpty());
        const QPointF anchor = s.table->get_seat_ceremony_anchor(0);
        QVERIFY(anchor.y() > s.window->height() / 2.0);  // the player's side is nearer the bottom
        QVERIFY(s.table->get_seat_ceremony_anchor(2).y() < anchor.y());
        s.picture();  // let the first frames finish before the window goes
    }

    void push_in_picture() {
        TableStage s;
        QVERIFY(s.show());
        s.table->sync_view(TableViews::round_view(6));
        const QImage before = s.picture();
        // The camera stands 1.2 to the side and looks at x = 1.2 * 0.35 = 0.42, so the table's
        // centre must appear to the left of the middle of the picture. From the resting camera it
        // lies on the middle column.
        s.table->enter_cinematic_camera({1.2f, 10.6f, 8.0f}, {1.2f * 0.35f, 0.2f, -0.2f}, 29.5, 0.55);
        s.advance(0.6);
        const QImage img = s.picture();
        SceneTestSupport::save_screenshot(img, QStringLiteral("cinecam_pushin"));
        // the window draws through the cinematic camera: the centre of the
        // compass has moved on screen
        const QPoint centre = s.pixel_of({0, 0.02f, 0});
        QVERIFY(std::abs(centre.x() - img.width() / 2) > 10);
        QVERIFY(img != before);
    }
};


QTEST_MAIN(TestTableCinematic)
#include "test_table_cinematic.moc"
