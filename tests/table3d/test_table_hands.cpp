// The four seats' hands on the real table (manual clock, 1280 x 720): the
// pool, restyles, the discard and self-drawn hand paths with their effects,
// the settings that send tiles flying instead, the cinematic cut; pictures
// of each motion in build/screenshots/ with pixel checks at projected points.
#include <QtTest>

#include <QMatrix4x4>
#include <QQuick3DObject>

#include "hand_avatar_3d.h"
#include "hand_motion_plan.h"
#include "scene_diagnostics.h"
#include "scene_test_support.h"
#include "table_layout.h"
#include "table_scene_fixture.h"

using TablePixels::luminance;
using TablePixels::mean;
using TL = TableLayout;

namespace {

// Four seats with full walls and six discards each, the gold 5p; the last
// discard the viewer's.
PlayerView fixture_view() {
    PlayerView v = TableViews::round_view(6, 0);
    v.remaining_live_tiles = 80;
    v.current_turn_seat = 1;
    return v;
}

PlayerView round_end_view() {
    PlayerView v = fixture_view();
    v.phase = std::string(Phase::ROUND_END);
    v.is_draw_round = false;
    const char* kinds[4] = {"3m", "6p", "2s", "8m"};
    std::vector<FinalHand> hands;
    for (int a = 0; a < 4; ++a) {
        FinalHand h;
        h.seat = a;
        for (int i = 0; i < 16; ++i) h.hand.push_back({a * 20 + i, kinds[(a + i / 3) % 4]});
        hands.push_back(h);
    }
    hands[0].is_winner = true;
    hands[0].winning_tile_id = 15;
    v.all_final_hands = hands;
    return v;
}

int count_named(QObject* root, const QString& name) {
    int n = 0;
    for (QObject* o : root->findChildren<QObject*>(name)) {
        auto* q = qobject_cast<QQuick3DObject*>(o);
        while (q && q != root) q = q->parentItem();
        n += q == root;
    }
    return n;
}
int airwaves(const Table3DScene& t) { return count_named(t.root().object(), QStringLiteral("AirwaveRing0")); }
int visible_hands(const Table3DScene& t) {
    int n = 0;
    for (int r = 0; r < 4; ++r) n += t.get_hand_avatar(r)->is_visible();
    return n;
}

}  // namespace

class TestTableHands : public QObject {
    Q_OBJECT
public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private slots:
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        if (!SceneTestSupport::can_render_3d()) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
    }

    void pool_of_four() {
        TableStage s;
        for (int r = 0; r < 4; ++r) {
            HandAvatar3D* a = s.table->get_hand_avatar(r);
            QVERIFY(a);
            QCOMPARE(a->name(), QStringLiteral("HandAvatar_Seat%1").arg(r));
            QCOMPARE(a->seat_rel, r);
            QVERIFY(!a->is_visible());
            QCOMPARE(a->node().node()->parentItem(), s.table->root().node());
        }
        QVERIFY(!s.table->get_hand_avatar(-1));
        QVERIFY(!s.table->get_hand_avatar(4));
    }

    // The same ids twice restyle only the near seat, and a near hand in the
    // middle of a discard keeps its pose.
    void restyles() {
        TableStage s;
        const QStringList ids = {"shenwan", "chenbo", "luming", "linqing"};
        s.table->set_seat_characters(ids);
        for (int r = 0; r < 4; ++r) QCOMPARE(s.table->get_hand_avatar(r)->char_id, ids[r]);
        QObject* skins[4];
        for (int r = 0; r < 4; ++r) skins[r] = s.table->get_hand_avatar(r)->skin_material();
        HandAvatar3D* near = s.table->get_hand_avatar(0);
        QVERIFY(s.table->play_hand_discard(0, "3m", false));
        s.advance(0.1);
        const double curl = near->curl("Index_Proximal_R");
        const QVector3D at = near->node().position();
        s.table->set_seat_characters(ids);
        for (int r = 1; r < 4; ++r) QCOMPARE(s.table->get_hand_avatar(r)->skin_material(), skins[r]);
        QCOMPARE(near->curl("Index_Proximal_R"), curl);
        QCOMPARE(near->node().position(), at);
        QVERIFY(near->is_busy);
        QVERIFY(near->held_tile());
    }

    // Which discards shake the camera; the airwave comes at the slam.
    void discard_effects_data() {
        QTest::addColumn<int>("rel");
        QTest::addColumn<bool>("gold");
        QTest::addColumn<bool>("shakes");
        QTest::newRow("viewer's plain") << 0 << false << true;
        QTest::newRow("opponent's plain") << 2 << false << false;
        QTest::newRow("opponent's gold") << 3 << true << true;
    }
    void discard_effects() {
        QFETCH(int, rel);
        QFETCH(bool, gold);
        QFETCH(bool, shakes);
        TableStage s;
        s.table->sync_view(fixture_view());
        // the table's discard entry takes the hand path: one airwave, at the slam
        s.table->animate_discard_flight(rel, gold ? "5p" : "3m", gold);
        HandAvatar3D* a = s.table->get_hand_avatar(rel);
        QVERIFY(a->held_tile());
        QVERIFY(a->is_visible());
        QCOMPARE(a->held_tile().get("scale").value<QVector3D>(), QVector3D(0.7f, 0.7f, 0.7f));
        s.advance(0.2);
        QCOMPARE(airwaves(*s.table), 0);
        QCOMPARE(s.table->shake_trauma(), 0.0);
        s.advance(0.05);
        QCOMPARE(airwaves(*s.table), 1);
        QCOMPARE(s.table->shake_trauma() > 0, shakes);
        s.advance(0.5);
        QVERIFY(!a->is_visible());
    }

    void zimo_slam() {
        TableStage s;
        s.table->sync_view(fixture_view());
        QVERIFY(s.table->play_hand_zimo_slam(1, "5p", true));
        HandAvatar3D* a = s.table->get_hand_avatar(1);
        QCOMPARE(a->held_tile().get("scale").value<QVector3D>().x(), TL::TILE_SCALE * 1.18f);
        s.advance(0.4);
        QCOMPARE(airwaves(*s.table), 1);
        QVERIFY(s.table->shake_trauma() > 0.4);
    }

    // The cinematic camera's first take-over hides every hand: a slam cut
    // before its impact never reaches the felt.
    void cinematic_cut() {
        TableStage c;
        c.table->sync_view(fixture_view());
        QVERIFY(c.table->play_hand_zimo_slam(2, "5p", true));
        c.table->play_hand_draw(1);
        c.advance(0.2);
        c.table->hide_all_hand_avatars();
        QCOMPARE(visible_hands(*c.table), 0);
        c.advance(0.6);
        QCOMPARE(airwaves(*c.table), 0);
        QCOMPARE(c.table->shake_trauma(), 0.0);
        QVERIFY(!c.table->get_hand_avatar(2)->is_busy);
    }

    // Hand animation off or reduced motion: no hand path, no hand shows.
    void settings_send_tiles_flying_data() {
        QTest::addColumn<bool>("reduce");
        QTest::newRow("reduce motion") << true;
        QTest::newRow("hand animation off") << false;
    }
    void settings_send_tiles_flying() {
        QFETCH(bool, reduce);
        TableStage s;
        s.table->sync_view(fixture_view());
        if (reduce)
            s.config->set_reduce_motion(true);
        else
            s.config->hand_animation_enabled = false;
        for (int r = 0; r < 4; ++r) QVERIFY(!s.table->hand_path_available(r));
        QVERIFY(!s.table->play_hand_discard(0, "3m", false));
        QVERIFY(!s.table->play_hand_zimo_slam(1, "3m", false));
        s.table->play_hand_draw(2);
        s.table->play_hand_meld_push(3);
        s.table->play_hand_gold_flick();
        QCOMPARE(visible_hands(*s.table), 0);
        QCOMPARE(airwaves(*s.table), 0);
    }

    // ---- pictures

    void mid_discard_picture() {
        TableStage s;
        QVERIFY(s.show());
        s.table->sync_view(fixture_view());
        s.advance(0.5);
        const QImage bare = s.picture();
        QVERIFY(s.table->play_hand_discard(0, "5p", true));
        s.advance(0.15);
        const QImage img = s.picture();
        SceneTestSupport::save_screenshot(img, "hand_mid_discard");
        HandAvatar3D* a = s.table->get_hand_avatar(0);
        // the tile's face at the socket: bright ivory
        const QVector3D socket = a->part("HeldTileSocket").scene_position();
        const QColor face = mean(img, s.pixel_of(socket), 2);
        QVERIFY2(luminance(face) > 120, qPrintable(face.name()));
        // the contact shadow darkens the felt under the fingertip
        const QVector3D tip = a->part("FingertipMarker").scene_position();
        QVERIFY(a->contact_shadow().get("visible").toBool());
        // (straight under it the hand hides the felt from this camera: look
        // beside the fingertip, away from the arm)
        double darkest = 0;
        // (the shadow is soft and wide and, at the wind-up's height, faint)
        for (const QVector3D& d : {QVector3D(-0.3f, 0, 0), QVector3D(-0.2f, 0, -0.25f), QVector3D(0, 0, -0.3f),
                                   QVector3D(-0.2f, 0, 0), QVector3D(-0.12f, 0, -0.18f)}) {
            const QPoint under = s.pixel_of(QVector3D(tip.x(), 0.016f, tip.z()) + d);
            darkest = std::max(darkest, luminance(mean(bare, under, 2)) - luminance(mean(img, under, 2)));
        }
        QVERIFY2(darkest > 2, qPrintable(QString::number(darkest)));
        // past the table's edge the sleeve has dissolved: the picture there
        // is the bare table's
        const QVector3D far = a->node().position() + HandMotionPlan::seat_rotate(a->yaw(), {0, 0.25f, 2.6f});
        const QPoint p = s.pixel_of(far);
        if (img.rect().contains(p)) {
            const QColor with = mean(img, p, 3), without = mean(bare, p, 3);
            QVERIFY2(qAbs(luminance(with) - luminance(without)) < 12, qPrintable(with.name() + " " + without.name()));
        }
    }

    // Seat 1's arm reaching for its river, solid: around the hand the
    // sleeve is the sleeve, and toward the elbow it stays about as wide as
    // the hand is long, not three times the cuff (it covered half the
    // table's side).
    void the_arm_keeps_the_hands_proportions() {
        TableStage s;
        QVERIFY(s.show());
        s.table->set_seat_characters({"linqing", "shenwan", "chenbo", "luming"});
        PlayerView v = fixture_view();
        v.last_discard = LastDiscard{1, v.seats[1].discards.back()};
        s.table->sync_view(v);
        s.advance(0.5);
        const QImage bare = s.picture();
        s.table->animate_discard_flight(1, "3m", false);
        s.advance(0.15);
        const QImage img = s.picture();
        HandAvatar3D* a = s.table->get_hand_avatar(1);
        QCOMPARE(a->global_opacity(), 1.0);
        // along the arm, 2.4 from the wrist (still on the felt), and across
        // it in the felt's plane
        const QVector3D wrist = a->node().position();
        const QVector3D along = HandMotionPlan::seat_rotate(a->yaw(), {0, 0, 1});
        const QVector3D across = HandMotionPlan::seat_rotate(a->yaw(), {1, 0, 0});
        const QVector3D mid = wrist + along * 2.4f;
        const auto change = [&](const QVector3D& p) {
            const QPoint px = s.pixel_of(p);
            return qAbs(luminance(mean(img, px, 1)) - luminance(mean(bare, px, 1))) +
                   qAbs(mean(img, px, 1).red() - mean(bare, px, 1).red());
        };
        QVERIFY2(change(mid) > 30, qPrintable(QString::number(change(mid))));
        // 0.6 to either side the felt shows (on the side the sleeve's
        // shadow falls on, at least its colour)
        const double left = change(mid - across * 0.6f), right = change(mid + across * 0.6f);
        QVERIFY2(std::min(left, right) < 12, qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
    }

    void motion_pictures_data() {
        QTest::addColumn<QString>("shot");
        QTest::addColumn<double>("at");
        QTest::newRow("draws") << "hand_draw_all_seats" << 0.2;
        QTest::newRow("gold flip") << "hand_gold_flip" << 0.4;
        QTest::newRow("zimo") << "hand_zimo_slam" << 0.36;
        QTest::newRow("sweep") << "hand_reveal_sweep" << 0.26;
    }
    void motion_pictures() {
        QFETCH(QString, shot);
        QFETCH(double, at);
        TableStage s;
        QVERIFY(s.show());
        s.table->sync_view(fixture_view());
        s.advance(0.5);
        const QImage bare = s.picture();
        std::vector<int> seats;
        if (shot == "hand_draw_all_seats") {
            for (int r = 0; r < 4; ++r) s.table->play_hand_draw(r);
            seats = {0, 1, 2, 3};
        } else if (shot == "hand_gold_flip") {
            s.table->play_hand_gold_flick();
            seats = {0};
        } else if (shot == "hand_zimo_slam") {
            QVERIFY(s.table->play_hand_zimo_slam(0, "5p", true));
            seats = {0};
        } else {
            s.table->sync_view(round_end_view());
            seats = {0};
        }
        s.advance(at);
        const QImage img = s.picture();
        SceneTestSupport::save_screenshot(img, shot);
        for (int r : seats) {
            HandAvatar3D* a = s.table->get_hand_avatar(r);
            QVERIFY(a->is_visible());
            QVERIFY(a->global_opacity() > 0.9);
            // the viewer's own wall lies under the rack, which hides that hand's fingers
            if (shot == "hand_draw_all_seats" && r == 0) continue;
            // the hand changes the picture where its fingertip is
            const QPoint p = s.pixel_of(a->part("FingertipMarker").scene_position());
            if (!img.rect().contains(p)) continue;
            const QColor with = mean(img, p, 3), without = mean(bare, p, 3);
            QVERIFY2(qAbs(luminance(with) - luminance(without)) > 8 || qAbs(with.red() - without.red()) > 12,
                     qPrintable(QStringLiteral("seat %1: %2 %3").arg(r).arg(with.name(), without.name())));
        }
        if (shot == "hand_gold_flip" || shot == "hand_zimo_slam") {
            HandAvatar3D* a = s.table->get_hand_avatar(0);
            QVERIFY(a->effect_node());
            // the glow: the aura's centre, the brightest of four points round the torus
            const QMatrix4x4 m = a->effect_node().get("sceneTransform").value<QMatrix4x4>();
            QColor glow = mean(img, s.pixel_of(m.map(QVector3D())), 2);
            if (shot == "hand_zimo_slam")
                for (const QVector3D& q : {QVector3D(0.61f, 0, 0), QVector3D(-0.61f, 0, 0), QVector3D(0, 0, 0.61f),
                                           QVector3D(0, 0, -0.61f)}) {
                    const QColor c = mean(img, s.pixel_of(m.map(q)), 1);
                    if (c.red() - c.blue() > glow.red() - glow.blue()) glow = c;
                }
            QVERIFY2(glow.red() > glow.blue() + 30 && luminance(glow) > 90, qPrintable(glow.name()));
        }
    }
};

QTEST_MAIN(TestTableHands)
#include "test_table_hands.moc"
