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
#include "scene_test_support.h"
#include "table_scene_fixture.h"

using TablePixels::luminance;
using TablePixels::mean;

namespace {

// Four seats with a few discards; the last one (seat 1's) carries the arrow.
PlayerView arrow_view(bool with_last = true) { return TableViews::round_view(4, with_last ? 1 : -1); }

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

void shot(const QImage& img, const QString& name) { SceneTestSupport::save_screenshot(img, name); }

// Steps the manual clock one frame at a time with a rendered frame after
// each, as the game's frames do (particles are emitted where their emitter
// stands at each frame).
void advance_rendering(TableStage& s, double seconds) {
    for (double t = 0; t < seconds - 1e-6; t += 1.0 / 60) {
        s.advance(1.0 / 60);
        s.window->wait_frames(1);
    }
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
        // no drifting petals to tell apart from the effects
        s.table->set_petals_ceremony_paused(true);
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
        shot(img, "fx_discard_flight_0.11s");
        const QColor ivory = mean(img, s.pixel_of(tile_at), 3);
        QVERIFY2(luminance(ivory) > luminance(mean(before, s.pixel_of(tile_at), 3)) + 40, qPrintable(ivory.name()));
        s.advance(0.5);

        // the gold ripple at 0.19 s: a bright ring round the arrow's tile
        s.table->spawn_discard_ripple(true);
        s.advance(0.19);
        img = s.picture();
        shot(img, "fx_ripple_gold_0.19s");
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
        shot(img, "fx_gold_flight_0.5s");
        {
            SceneNode gold(s.table->root().object()->findChild<QObject*>(QStringLiteral("FxGoldFlight")));
            QVERIFY(gold && !gold.node()->childItems().isEmpty());
            const QPoint at = s.pixel_of(SceneNode(gold.node()->childItems().first()).scene_position());
            const QColor lit = mean(img, at, 2);
            QVERIFY2(luminance(lit) > luminance(mean(before, at, 2)) + 40 && lit.red() > lit.blue(), qPrintable(lit.name()));
        }
        s.advance(1.0);

        // the flower at 0.3 s, its trail behind it
        s.table->play_flower_3d_arc(0, "3f");
        advance_rendering(s, 0.3);
        img = s.picture();
        shot(img, "fx_flower_trail_0.3s");
        // glowing motes left along the early arc, where the felt was dark
        {
            const QVector3D S = Table3DScene::seat_frame(QVector3D(0, 0.45f, 3.6f), 0);
            const QVector3D E = Table3DScene::seat_frame(QVector3D(-3.4f, 0.25f, 3.2f), 0);
            const QVector3D M = (S + E) / 2 + QVector3D(0, 1.75f, 0);
            QRect span;
            for (float p = 0.3f; p <= 0.86f; p += 0.04f) {
                const QVector3D at = S * (1 - p) * (1 - p) + M * (2 * p * (1 - p)) + E * (p * p);
                span |= QRect(s.pixel_of(at), QSize(1, 1));
            }
            span.adjust(-24, -40, 24, 24);
            int motes = 0;
            for (int y = span.top(); y <= span.bottom(); ++y)
                for (int x = span.left(); x <= span.right(); ++x) {
                    if (!img.rect().contains(x, y)) continue;
                    const QColor now(img.pixel(x, y)), was(before.pixel(x, y));
                    motes += now.red() > 150 && now.red() > was.red() + 60 ? 1 : 0;
                }
            QVERIFY2(motes > 20, qPrintable(QStringLiteral("%1 trail pixels").arg(motes)));
        }
        s.advance(0.6);

        // the ron ribbon at 0.3 s arching from seat 2 to the player
        s.table->play_ron_arrow_3d(2, 0);
        s.advance(0.3);
        img = s.picture();
        shot(img, "fx_ron_ribbon_0.3s");
        const auto pts = Table3DScene::ron_arrow_points(s.table->get_seat_hand_world_pos(2), s.table->get_seat_hand_world_pos(0));
        // by 0.3 s the head has passed the end: the last stretch still shows
        const QColor arc = mean(img, s.pixel_of(pts[16] + (pts[17] - pts[16]) * 0.8f), 2);
        QVERIFY2(arc.red() > 150 && arc.red() > arc.blue() + 60, qPrintable(arc.name()));
        s.advance(0.5);

        // the self-drawn tile dropped on the felt with the gold ripple round T
        s.table->play_zimo_slam_3d(0, "5p", true);
        s.advance(0.3);
        img = s.picture();
        shot(img, "fx_zimo_slam");
        const QVector3D T = Table3DScene::seat_frame(QVector3D(0, 0.04f, 2.8f), 0);
        const QColor ring = mean(img, s.pixel_of(T + QVector3D(0.38f, 0, 0)), 2);
        const QColor ring_before = mean(before, s.pixel_of(T + QVector3D(0.38f, 0, 0)), 2);
        QVERIFY2(luminance(ring) > luminance(ring_before) + 30, qPrintable(ring.name()));
    }
};

QTEST_MAIN(TestTableEffects)
#include "test_table_effects.moc"
