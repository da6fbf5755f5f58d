// The table's effects over the manual clock: each effect's nodes are gone
// at its total, the camera shake each one asks for (none under reduced
// motion), the arrow that gates the discard effects, the ron ribbon's
// shape, the gold flip's landing and the dealer stamp's rest pose; then
// pictures at named moments with pixels checked at projected points.
#include <QtTest>

#include <QDir>
#include <QQuick3DObject>

#include <functional>

#include "scene_instancing.h"
#include "table_scene_fixture.h"

using TablePixels::luminance;
using TablePixels::mean;

namespace {

TileList run(const char* kind, int n, int first_id) {
    TileList out;
    for (int i = 0; i < n; ++i) out.push_back({first_id + i, kind});
    return out;
}

// Four seats with a few discards; the last one (seat 1's) carries the arrow.
PlayerView arrow_view(bool with_last = true) {
    PlayerView v;
    v.phase = std::string(Phase::PLAYER_TURN);
    v.round_number = 1;
    v.remaining_live_tiles = 50;
    v.gold_kind = "5p";
    const char* kinds[4] = {"1m", "4s", "7p", "9m"};
    for (int a = 0; a < 4; ++a) {
        SeatView s;
        s.seat = a;
        s.hand_count = 16;
        s.discards = run(kinds[a], 4, a * 30);
        v.seats.push_back(s);
    }
    v.hand = run("2s", 16, 120);
    if (with_last) v.last_discard = LastDiscard{1, v.seats[1].discards.back()};
    v.current_turn_seat = 2;
    return v;
}

using Start = std::function<void(Table3DScene&)>;

// The largest rise of the shake trauma from one frame to the next.
double largest_kick(TableStage& s, double seconds) {
    double best = 0, last = s.table->shake_trauma();
    const double dt = 1.0 / 120.0;
    for (double t = 0; t < seconds; t += dt) {
        s.clock.advance(dt, dt);
        const double now = s.table->shake_trauma();
        best = std::max(best, now - last);
        last = now;
    }
    return best;
}

QString shot(const QString& name) {
    QDir().mkpath(QStringLiteral("screenshots"));
    return QStringLiteral("screenshots/") + name;
}

}  // namespace

class TestTableEffects : public QObject {
    Q_OBJECT

private slots:
    void every_effect_frees_its_nodes_at_its_total_data() {
        QTest::addColumn<Start>("start");
        QTest::addColumn<double>("total");
        QTest::newRow("discard flight") << Start([](Table3DScene& t) { t.animate_discard_flight(1, "4s"); }) << 0.265;
        QTest::newRow("ripple") << Start([](Table3DScene& t) { t.spawn_discard_ripple(); }) << 0.38;
        QTest::newRow("gold flip") << Start([](Table3DScene& t) { t.play_kaijin_3d_flight("5p"); }) << 1.28;
        QTest::newRow("flower") << Start([](Table3DScene& t) { t.play_flower_3d_arc(2, "3f"); }) << 0.66;
        QTest::newRow("ron arrow") << Start([](Table3DScene& t) { t.play_ron_arrow_3d(1, 3); }) << 0.42;
        QTest::newRow("self-draw drop") << Start([](Table3DScene& t) { t.play_zimo_slam_3d(0, "5p", true); }) << 1.17;
    }
    void every_effect_frees_its_nodes_at_its_total() {
        QFETCH(Start, start);
        QFETCH(double, total);
        TableStage s;
        s.config->hand_animation_enabled = false;  // the flight and the drop paths
        s.table->sync_view(arrow_view());
        start(*s.table);
        QVERIFY(s.table->live_effect_count() > 0);
        s.advance(total - 0.03);
        QVERIFY2(s.table->live_effect_count() > 0, "gone before its total");
        s.advance(0.05);
        QCOMPARE(s.table->live_effect_count(), 0);
    }

    void each_effect_shakes_as_much_as_it_asks_data() {
        QTest::addColumn<Start>("start");
        QTest::addColumn<bool>("hands");
        QTest::addColumn<double>("kick");
        QTest::newRow("own discard") << Start([](Table3DScene& t) { t.animate_discard_flight(0, "4s"); }) << true << 0.12;
        QTest::newRow("opponent's discard") << Start([](Table3DScene& t) { t.animate_discard_flight(2, "4s"); }) << true
                                            << 0.0;
        QTest::newRow("opponent's gold discard")
            << Start([](Table3DScene& t) { t.animate_discard_flight(2, "5p", true); }) << true << 0.24;
        QTest::newRow("discard flying by itself") << Start([](Table3DScene& t) { t.animate_discard_flight(0, "4s"); })
                                                  << false << 0.0;
        QTest::newRow("gold landing") << Start([](Table3DScene& t) { t.play_kaijin_3d_flight("5p"); }) << true << 0.32;
        QTest::newRow("ron arrow") << Start([](Table3DScene& t) { t.play_ron_arrow_3d(1, 0); }) << true << 0.55;
        QTest::newRow("self-draw slam by hand") << Start([](Table3DScene& t) { t.play_zimo_slam_3d(0, "5p", true); })
                                                << true << 0.55;
        QTest::newRow("self-draw drop") << Start([](Table3DScene& t) { t.play_zimo_slam_3d(0, "5p", true); }) << false
                                        << 0.5;
    }
    void each_effect_shakes_as_much_as_it_asks() {
        QFETCH(Start, start);
        QFETCH(bool, hands);
        QFETCH(double, kick);
        for (const bool reduced : {false, true}) {
            TableStage s;
            s.config->hand_animation_enabled = hands;
            s.config->reduce_motion = reduced;
            s.table->sync_view(arrow_view());
            start(*s.table);
            const double got = largest_kick(s, 1.5);
            const double want = reduced ? 0.0 : kick;
            QVERIFY2(std::abs(got - want) < 0.04, qPrintable(QStringLiteral("reduced %1: kick %2, want %3")
                                                                 .arg(reduced)
                                                                 .arg(got)
                                                                 .arg(want)));
        }
    }

    void a_hidden_arrow_plays_no_discard_effect() {
        TableStage s;
        s.table->sync_view(arrow_view(false));
        QVERIFY(!s.table->last_discard_arrow_visible());
        for (const bool hands : {false, true}) {
            s.config->hand_animation_enabled = hands;
            s.table->animate_discard_flight(1, "4s");
            s.table->spawn_discard_ripple(true);
            QCOMPARE(s.table->live_effect_count(), 0);
        }
        // a ripple given its own centre plays all the same
        s.table->spawn_discard_ripple(true, QVector3D(0, 0, 2.8f));
        QCOMPARE(s.table->live_effect_count(), 1);
    }

    void the_ron_ribbon_takes_its_shape() {
        // seats closer than 0.5: the arrow starts over the table's centre
        const auto near = Table3DScene::ron_arrow_points({1, 0, 2}, {1.4f, 0, 2});
        QCOMPARE(int(near.size()), 18);
        QCOMPARE(near.front(), QVector3D(0, 0.75f, 0));
        QVERIFY((near.back() - QVector3D(1.4f, 0.75f, 2)).length() < 1e-5f);
        // far apart: from the first hand, arching 1.15 at the middle
        const auto far = Table3DScene::ron_arrow_points({0, 0, 4}, {0, 0, -4});
        QCOMPARE(far.front(), QVector3D(0, 0.75f, 4));
        QVERIFY(std::abs(std::max(far[8].y(), far[9].y()) - (0.75f + 1.15f)) < 0.01f);
        // a vertical segment has no cross with up: it takes the x side
        const SceneGeometry::Subset up = Table3DScene::ribbon_mesh({{0, 0, 0}, {0, 1, 0}}, 0.28f);
        QCOMPARE(int(up.vertices.size()), 6);
        QCOMPARE(up.vertices[0].position, QVector3D(-0.28f, 0, 0));
        QCOMPARE(up.vertices[1].position, QVector3D(0.28f, 0, 0));
        // a level segment lies flat across its path, u running along it
        const SceneGeometry::Subset flat = Table3DScene::ribbon_mesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 0.5f);
        QCOMPARE(int(flat.vertices.size()), 12);
        for (const auto& v : flat.vertices) QCOMPARE(v.position.y(), 0.0f);
        QCOMPARE(std::abs(flat.vertices[0].position.z()), 0.5f);
        QCOMPARE(flat.vertices[2].uv0, QVector2D(0.5f, 1));
        QCOMPARE(flat.vertices[8].uv0, QVector2D(1, 1));
    }

    void the_gold_lands_once_at_080_also_under_reduced_motion() {
        for (const bool reduced : {false, true}) {
            TableStage s;
            s.config->reduce_motion = reduced;
            int landed = 0;
            s.table->play_kaijin_3d_flight("5p", [&] { ++landed; });
            s.advance(0.79);
            QCOMPARE(landed, 0);
            s.advance(0.02);
            QCOMPARE(landed, 1);
            const bool ring = s.table->root().object()->findChild<QObject*>(QStringLiteral("GoldLandingRing")) != nullptr;
            QCOMPARE(ring, !reduced);
            s.advance(1.0);
            QCOMPARE(landed, 1);
            QCOMPARE(s.table->live_effect_count(), 0);
        }
    }

    void overlapping_dealer_stamps_end_at_rest() {
        TableStage s;
        SceneNode c = s.table->compass_root();
        s.table->play_dealer_compass_stamp(false);
        s.advance(0.2);
        QVERIFY(c.euler().y() > 10);
        s.table->play_dealer_compass_stamp(true);
        s.advance(0.1);
        QVERIFY(c.get(QStringLiteral("scale")).value<QVector3D>().x() > Table3DScene::COMPASS_SCALE.x());
        s.table->play_dealer_compass_stamp(false);
        s.advance(0.3);
        s.table->play_dealer_compass_stamp(true);
        s.advance(1.0);
        QVERIFY(std::abs(c.euler().y()) < 0.01f);
        QCOMPARE(c.get(QStringLiteral("scale")).value<QVector3D>(), Table3DScene::COMPASS_SCALE);
        s.table->play_dealer_compass_stamp(false);
        s.advance(1.0);
        QVERIFY(std::abs(c.euler().y()) < 0.01f);
    }

    void the_highlight_redraws_the_rivers_only_when_it_changes() {
        TableStage s;
        s.table->sync_view(arrow_view());
        SceneInstancing* rivers = s.table->river_instancing();
        QVERIFY(rivers && rivers->count() == 16);
        auto marked = [&] {
            int n = 0;
            for (const auto& i : rivers->instances()) n += i.custom.z() >= 0.99f ? 1 : 0;
            return n;
        };
        const int before = marked();
        s.table->set_highlight_kind("4s");
        QCOMPARE(marked(), before + 4);  // seat 1's four 4s
        // the same kind again rewrites nothing: a sentinel written since stays
        rivers->set_custom(0, QVector4D(0.5f, 0.5f, 0.5f, 0.5f));
        s.table->set_highlight_kind("4s");
        QCOMPARE(rivers->instances()[0].custom, QVector4D(0.5f, 0.5f, 0.5f, 0.5f));
        s.table->set_highlight_kind({});
        QCOMPARE(marked(), before);
    }

    // ---- pictures

    void pictures_at_named_moments() {
        TableStage s;
        QVERIFY(s.show());
        s.config->hand_animation_enabled = false;
        s.table->sync_view(arrow_view());
        const QImage before = s.picture();

        // the flight: at 0.11 s the ivory tile is on its curve over the felt
        s.table->animate_discard_flight(1, "4s");
        s.advance(0.11);
        SceneNode fx(s.table->root().object()->findChild<QObject*>(QStringLiteral("FxDiscardFlight")));
        QVERIFY(fx);
        const QList<QQuick3DObject*> kids = fx.node()->childItems();
        QVERIFY(!kids.isEmpty());
        const QVector3D tile_at = SceneNode(kids.first()).scene_position();
        QImage img = s.picture();
        img.save(shot("fx_discard_flight_0.11s.png"));
        const QColor ivory = mean(img, s.pixel_of(tile_at), 3);
        QVERIFY2(luminance(ivory) > luminance(mean(before, s.pixel_of(tile_at), 3)) + 40, qPrintable(ivory.name()));
        s.advance(0.5);

        // the gold ripple at 0.19 s: a bright ring round the arrow's tile
        s.table->spawn_discard_ripple(true);
        s.advance(0.19);
        img = s.picture();
        img.save(shot("fx_ripple_gold_0.19s.png"));
        const QVector3D d = s.table->get_last_discard_world_pos();
        // the ring has grown to about 1.9 x 0.25 round the centre
        const QColor on_ring = mean(img, s.pixel_of(QVector3D(d.x() + 0.54f, 0.035f, d.z())), 2);
        const QColor felt = mean(before, s.pixel_of(QVector3D(d.x() + 0.54f, 0.035f, d.z())), 2);
        QVERIFY2(on_ring.red() > felt.red() + 40 && on_ring.red() > on_ring.blue(), qPrintable(on_ring.name()));
        s.advance(0.5);

        // the gold in the air at 0.5 s, between the wall and the compass
        s.table->play_kaijin_3d_flight("5p");
        s.advance(0.5);
        img = s.picture();
        img.save(shot("fx_gold_flight_0.5s.png"));
        s.advance(1.0);

        // the flower at 0.3 s, its trail behind it
        s.table->play_flower_3d_arc(0, "3f");
        s.advance(0.3);
        img = s.picture();
        img.save(shot("fx_flower_trail_0.3s.png"));
        s.advance(0.6);

        // the ron ribbon at 0.3 s arching from seat 2 to the player
        s.table->play_ron_arrow_3d(2, 0);
        s.advance(0.3);
        img = s.picture();
        img.save(shot("fx_ron_ribbon_0.3s.png"));
        const auto pts = Table3DScene::ron_arrow_points(s.table->get_seat_hand_world_pos(2), s.table->get_seat_hand_world_pos(0));
        // by 0.3 s the head has passed the end: the last stretch still shows
        const QColor arc = mean(img, s.pixel_of(pts[16] + (pts[17] - pts[16]) * 0.8f), 2);
        QVERIFY2(arc.red() > 150 && arc.red() > arc.blue() + 60, qPrintable(arc.name()));
        s.advance(0.5);

        // the self-drawn tile dropped on the felt with the gold ripple round T
        s.table->play_zimo_slam_3d(0, "5p", true);
        s.advance(0.3);
        img = s.picture();
        img.save(shot("fx_zimo_slam.png"));
        const QVector3D T = Table3DScene::seat_frame(QVector3D(0, 0.04f, 2.8f), 0);
        const QColor ring = mean(img, s.pixel_of(T + QVector3D(0.38f, 0, 0)), 2);
        const QColor ring_before = mean(before, s.pixel_of(T + QVector3D(0.38f, 0, 0)), 2);
        QVERIFY2(luminance(ring) > luminance(ring_before) + 30, qPrintable(ring.name()));
    }
};

QTEST_MAIN(TestTableEffects)
#include "test_table_effects.moc"
