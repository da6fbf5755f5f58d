/*
 * Checks motion plans as plain values, with no avatar, clock or scene. The geometry tests rotate
 * seat positions, aim the hand and confirm that the fingertip ends above its target for all four
 * seats. The timing tests build each motion's plan and ask it when its channels fire, how long it
 * lasts and whether its effect and hand are gone at the end. Most tests take their rows from a
 * matching _data slot, where a motion is chosen by a number that must mean the same motion
 * wherever it is used.
 */
#include <QtTest>

#include "hand_motion_plan.h"

using namespace HandMotionPlan;

// The motion plans as data, without a scene: rest points and aims, easing
// names, the moments of each motion's callback and end, sweep lengths.
class TestHandMotionPlan : public QObject {
    Q_OBJECT

    static bool near(const QVector3D& a, const QVector3D& b, float eps = 1e-4f) { return (a - b).length() < eps; }

private slots:
    void seat_rotation_turns_z_toward_x() {
        // The turn is about y, so height is untouched: 90 degrees takes +z to +x, 180 negates x
        // and z, and 270 takes +z to -x.
        QVERIFY(near(seat_rotate(90, {0, 0, 1}), {1, 0, 0}));
        QVERIFY(near(seat_rotate(180, {1, 2, 3}), {-1, 2, -3}));
        QVERIFY(near(seat_rotate(270, {0, 0, 1}), {-1, 0, 0}));
    }

    void aim_geometry_data() {
        QTest::addColumn<float>("target_y");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("tip_y");
        QTest::addColumn<double>("wrist_y");
        // The fingertip belongs at target height plus hover height, 0.012 + 0.34 = 0.352, and the
        // wrist 0.22 above that, at 0.572.
        QTest::newRow("slam over the felt") << 0.012f << 0.34 << 0.352 << 0.572;
        // Here 0 + 0.2 would put the tip at 0.2, below the lowest height allowed, so it is raised
        // to 0.28 and the wrist follows to 0.5.
        QTest::newRow("lifted to the floor") << 0.0f << 0.2 << 0.28 << 0.5;
        QTest::newRow("high hover") << 0.36f << 0.78 << 1.14 << 1.36;
    }
    void aim_geometry() {
        QFETCH(float, target_y);
        QFETCH(double, height);
        QFETCH(double, tip_y);
        QFETCH(double, wrist_y);
        for (int rel = 0; rel < 4; ++rel) {
            const QVector3D target(1.3f, target_y, -0.7f);
            const Placement a = aim_hand_at(target, rel, height, -22);
            // The angle passed in is added to the seat's quarter turn, so seat 3 gives 3 * 90 - 22
            // = 248.
            QCOMPARE(a.yaw, rel * 90.0 - 22);
            QVERIFY(qAbs(a.position.y() - wrist_y) < 1e-5);
            // the fingertip lands straight above the target
            const QVector3D tip = a.position + fingertip_offset(a.yaw);
            QVERIFY2(near(tip, {target.x(), float(tip_y), target.z()}), qPrintable(QString::number(rel)));
        }
    }

    void rest_points_sit_on_the_owners_side() {
        // A draw rests 0.95 to the side: (0.95, 0.9, 6.25) for seat 0, turned by 90 degrees,
        // becomes (6.25, 0.9, -0.95).
        const Placement r1 = draw({0, 0, 0}, 1).rest;
        QVERIFY(near(r1.position, {6.25f, 0.9f, -0.95f}));
        QCOMPARE(r1.yaw, 90.0);
        // Without a second argument the sideways distance is 0.75. Seat 2 mirrors it through the
        // table's centre, so both x and z change sign.
        QVERIFY(near(seat_rest_transform(0).position, {0.75f, 0.9f, 6.25f}));
        QVERIFY(near(seat_rest_transform(2, 0.75).position, {-0.75f, 0.9f, -6.25f}));
        // the sweep enters from the owner's left
        QVERIFY(near(reveal_sweep({}, {}, 3).rest.position, seat_rest_transform(3, -1.6).position));
    }

    void easing_names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        // A name is a family and an optional direction, split by a hyphen or a space. A family
        // alone means in-out, and an unknown family or direction falls back to Linear instead of
        // failing.
        QTest::newRow("expo-out") << "expo-out" << int(QEasingCurve::OutExpo);
        QTest::newRow("expo-in") << "expo-in" << int(QEasingCurve::InExpo);
        QTest::newRow("quad in-out") << "quad in-out" << int(QEasingCurve::InOutQuad);
        QTest::newRow("cubic alone") << "cubic" << int(QEasingCurve::InOutCubic);
        QTest::newRow("back alone") << "back" << int(QEasingCurve::InOutBack);
        QTest::newRow("back-out") << "back-out" << int(QEasingCurve::OutBack);
        QTest::newRow("quint-in") << "quint-in" << int(QEasingCurve::InQuint);
        QTest::newRow("empty") << "" << int(QEasingCurve::Linear);
        QTest::newRow("unknown") << "bounce-out" << int(QEasingCurve::Linear);
        QTest::newRow("bad direction") << "cubic-sideways" << int(QEasingCurve::Linear);
    }
    void easing_names() {
        QFETCH(QString, name);
        QFETCH(int, type);
        QCOMPARE(int(easing_from_name(name)), type);
    }

    void moments_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<double>("callback_at");
        QTest::addColumn<double>("ends_at");
        // The first number selects the case in moments(). A callback time of -1 is what time_of
        // returns for a channel the plan does not contain.
        QTest::newRow("draw") << 0 << -1.0 << 0.61;
        QTest::newRow("discard") << 1 << 0.23 << 0.635;
        QTest::newRow("gold flip") << 2 << 0.34 << 0.81;
        QTest::newRow("meld") << 3 << -1.0 << 0.76;
        QTest::newRow("self-drawn slam") << 4 << 0.385 << 1.035;
        // A sweep spends 0.34 outside its crossing, so its end moves with the duration passed in.
        QTest::newRow("sweep of 16") << 5 << -1.0 << 0.34 + 0.30;
    }
    void moments() {
        QFETCH(int, which);
        QFETCH(double, callback_at);
        QFETCH(double, ends_at);
        const QVector3D p(0.4f, 0.012f, 1.6f);
        // Timing must not depend on the seat, so the same numbers are expected for all four.
        for (int rel = 0; rel < 4; ++rel) {
            Plan plan;
            switch (which) {
            case 0: plan = draw(p, rel); break;
            case 1: plan = discard(p, rel); break;
            case 2: plan = kai_jin(p, rel); break;
            case 3: plan = meld(p, rel); break;
            case 4: plan = zimo_slam(p, rel); break;
            default: plan = reveal_sweep(p, p + QVector3D(2, 0, 0), rel, reveal_sweep_duration(16)); break;
            }
            QVERIFY(qAbs(plan.time_of(Channel::Impact) - callback_at) < 1e-9);
            QVERIFY(qAbs(plan.duration() - ends_at) < 1e-9);
            QVERIFY(qAbs(plan.time_of(Channel::Done) - ends_at) < 1e-9);
            // an effect is freed at the end, never before
            if (plan.effect != Effect::None) QVERIFY(qAbs(plan.time_of(Channel::FreeEffect) - ends_at) < 1e-9);
            // the hand ends faded out
            const Step& withdraw = plan.steps[plan.steps.size() - 2];
            bool fades = false;
            for (const Part& part : withdraw.parts) fades |= part.channel == Channel::Opacity && part.value == 0;
            QVERIFY(fades);
        }
    }

    void sweep_lengths() {
        QVERIFY(qAbs(reveal_sweep_duration(16) - 0.30) < 1e-9);
        // Short sweeps do not go below 0.22, which also covers a count of zero.
        QCOMPARE(reveal_sweep_duration(3), 0.22);
        QCOMPARE(reveal_sweep_duration(0), 0.22);
        QVERIFY(qAbs(reveal_sweep({}, {}, 0, 0.5).duration() - 0.84) < 1e-9);
    }

    void starts_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("continues");
        QTest::newRow("draw") << 0 << true;
        QTest::newRow("discard") << 1 << true;
        QTest::newRow("meld") << 3 << true;
        QTest::newRow("gold flip") << 2 << false;
        QTest::newRow("slam") << 4 << false;
        QTest::newRow("sweep") << 5 << false;
    }
    void starts() {
        QFETCH(int, which);
        QFETCH(bool, continues);
        // The order repeats the numbering used in moments(), since the rows index straight into
        // this array.
        const Plan plans[] = {draw({}, 0), discard({}, 0), kai_jin({}, 0), meld({}, 0), zimo_slam({}, 0),
                              reveal_sweep({}, {}, 0)};
        QCOMPARE(plans[which].start == Start::ContinueIfShown, continues);
        // a hand that is shown but nearly transparent starts over
        QVERIFY(continues_from_current(true, 0.5));
        QVERIFY(!continues_from_current(true, 0.15));
        QVERIFY(!continues_from_current(false, 1.0));
    }
};

// Plans are plain data, so no application object is needed.
QTEST_APPLESS_MAIN(TestHandMotionPlan)
#include "test_hand_motion_plan.moc"
