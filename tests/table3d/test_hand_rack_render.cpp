#include <QtTest>

#include <QPointingDevice>
#include <QQuickItem>

#include <cmath>
#include <memory>

#include "game_clock.h"
#include "hand_3d_rack.h"
#include "scene_diagnostics.h"
#include "scene_test_support.h"
#include "scene_window.h"
#include "tile_mesh_factory.h"

// The tile rack rendered under the camera of a table-like stage (Xvfb +
// Mesa), on the manual clock: its own projection against the View3D's,
// real Qt events reaching it only when no control took them, a resize
// re-fitting it, and the two screenshots with their pixels checked.
namespace {

bool is_ivory(QRgb p) { return qRed(p) > 170 && qGreen(p) > 160 && qBlue(p) > 130; }
bool is_teal(QRgb p) { return qGreen(p) > 150 && qGreen(p) > qRed(p) + 60 && qBlue(p) > qRed(p) + 40; }
bool is_seal(QRgb p) {
    const bool gold = qRed(p) > 170 && qGreen(p) > 110 && qBlue(p) < 120 && qRed(p) > qBlue(p) + 70;
    const bool red = qRed(p) > 130 && qGreen(p) < 90 && qBlue(p) < 90;
    return gold || red;
}

template <typename F>
double share(const QImage& img, const QRect& r, F f) {
    int n = 0, hit = 0;
    const QRect c = r.intersected(img.rect());
    for (int y = c.top(); y <= c.bottom(); ++y)
        for (int x = c.left(); x <= c.right(); ++x) ++n, hit += f(img.pixel(x, y)) ? 1 : 0;
    return n ? double(hit) / n : 0.0;
}

// The first pixel of a tile (bright, unlike felt and backdrop) from the
// top of a column, between y0 and y1.
int first_tile_pixel(const QImage& img, int x, int y0, int y1) {
    for (int y = std::max(0, y0); y < std::min(img.height(), y1); ++y)
        if (qRed(img.pixel(x, y)) + qGreen(img.pixel(x, y)) + qBlue(img.pixel(x, y)) > 3 * 150) return y;
    return -1;
}

struct Stage {
    GameClock clock;
    std::unique_ptr<SceneWindow> window;
    SceneNode camera;
    std::unique_ptr<Hand3DRack> rack;
    QStringList log;

    explicit Stage(QSize size) {
        window = std::make_unique<SceneWindow>(&clock);
        window->resize(size);
        window->environment().set("clearColor", QColor(0x0B, 0x10, 0x1A));
        window->environment().set("lightProbe", QVariant::fromValue<QObject*>(nullptr));
        camera = window->camera();
        // the table camera's rest pose
        camera.set_position({0, 10.25f, 9.75f}).set("fieldOfView", 34.0).set("clipNear", 0.15).set("clipFar", 85.0);
        SceneFactory::invoke(camera.object(), "lookAt", {QVariant::fromValue(QVector3D(0, 0, -0.2f))});
        Scene::directional_light(window->scene_root(), {{"eulerRotation", QVector3D(-38, -12, 0)}, {"brightness", 1.05}});
        Scene::directional_light(window->scene_root(), {{"eulerRotation", QVector3D(-70, 150, 0)}, {"brightness", 0.35}});
        // an indigo felt to stand over
        SceneModel felt = Scene::model(window->scene_root(), "#Rectangle");
        felt.set_euler({-90, 0, 0}).set_scale(QVector3D(0.16f, 0.11f, 1));
        felt.add_material(Scene::principled_material(felt.object(), {{"baseColor", QColor(0x1B, 0x3A, 0x66)}, {"roughness", 0.9}}));
        Hand3DRack::Services svc;
        svc.clock = &clock;
        svc.effects.play_sfx = [](const QString&, double) {};
        svc.effects.vibrate = [](int) {};
        svc.effects.push_toast = [](const QString&, const QString&) {};
        rack = std::make_unique<Hand3DRack>(window.get(), camera.object(), svc);
        rack->bind_camera(camera);
        QObject::connect(rack.get(), &Hand3DRack::tile_selected, [this](const Tile& t) { log << QStringLiteral("selected %1").arg(t.id); });
        QObject::connect(rack.get(), &Hand3DRack::tile_hovered, [this](const QString& k) { log << "hovered " + k; });
    }
    bool show() {
        window->show();
        return QTest::qWaitForWindowExposed(window.get()) && window->wait_frames(3) >= 3;
    }
    QImage frame() {
        window->wait_frames(2);
        return window->grab().convertToFormat(QImage::Format_RGB32);
    }
    QRect px(const QRectF& r) const {
        const qreal d = window->devicePixelRatio();
        return QRectF(r.topLeft() * d, r.size() * d).toAlignedRect();
    }
};

PlayerView hand_view(const std::vector<std::pair<int, const char*>>& tiles, const char* gold, std::optional<int> drawn,
                     std::vector<Meld> melds = {}) {
    PlayerView v;
    v.phase = std::string(Phase::PLAYER_TURN);
    if (gold) v.gold_kind = std::string(gold);
    for (const auto& [id, kind] : tiles) v.hand.push_back({id, kind});
    v.just_drawn_tile_id = drawn;
    v.available_actions.can_discard = true;
    v.seats.resize(4);
    v.seats[0].melds = std::move(melds);
    return v;
}

}  // namespace

class TestHandRackRender : public QObject {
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
    void init() { TileMeshFactory::clear_caches(); }

    // The rack's own projection lands where the View3D puts the same mesh
    // point, at rest, lifted, tipped by the deal wave, and after the camera
    // moved (the rack moves with it).
    void own_projection_agrees_with_the_view() {
        Stage s({1280, 720});
        s.rack->sync_view(hand_view({{1, "1m"}, {2, "2m"}, {3, "3p"}, {4, "5s"}, {5, "7z"}, {6, "9m"}, {7, "4p"},
                                     {8, "6s"}, {9, "2z"}, {10, "8p"}, {11, "5m"}},
                                    "5m", 11));
        QVERIFY(s.show());
        s.rack->select_tile_by_id(3);
        s.rack->play_opening_deal_wave();
        s.clock.advance(0.1);
        const auto check = [&](const char* when) {
            s.window->wait_frames(2);
            for (int i = 0; i < s.rack->get_tile_count(); ++i) {
                const QVector3D world = SceneFactory::invoke(s.rack->tile_node(i).object(), "mapPositionToScene",
                                                             {QVariant::fromValue(QVector3D(0, 0.42f, 0.195f))})
                                            .value<QVector3D>();
                const QVector3D view = s.window->project(world);
                const QPointF own = s.rack->get_tile_screen_center(i);
                QVERIFY2(QLineF(own, view.toPointF()).length() < 1.0,
                         qPrintable(QString("%1 tile %2: own (%3, %4) view (%5, %6)")
                                        .arg(when).arg(i).arg(own.x()).arg(own.y()).arg(view.x()).arg(view.y())));
            }
        };
        check("mid-wave");
        s.camera.set_position({0.6f, 11.0f, 9.0f});
        s.clock.advance(0.5);
        check("camera moved");
        // the rightmost point: the drawn tile raised 0.15 along the world's up
        const QVector3D last = s.rack->tile_node(s.rack->get_tile_count() - 1).scene_position();
        const QVector3D want = s.window->project(last + QVector3D(0, 0.15f, 0));
        QVERIFY(QLineF(s.rack->get_rightmost_screen_pos(), want.toPointF()).length() < 1.0);
    }

    // Qt events reach the rack only when no control above took them; a
    // mouse event from a touchscreen is ignored, a real touch is followed.
    void real_events_and_controls_above() {
        Stage s({1280, 720});
        s.rack->sync_view(hand_view({{1, "1m"}, {2, "2m"}, {3, "3p"}, {4, "5s"}, {5, "7z"}, {6, "9m"}, {7, "4p"}}, "5m", {}));
        // a control over display index 5 (5s) in a layer above
        SceneItem cover = Scene::mouse_area(s.window->layer("hud"));
        QVERIFY(s.show());
        s.clock.advance(0.1);
        const QPoint c1 = s.rack->get_tile_screen_center(1).toPoint(), c5 = s.rack->get_tile_screen_center(5).toPoint();
        cover.set_rect(QRectF(c5 - QPoint(30, 60), QSizeF(60, 120)));
        s.window->wait_frames(1);

        QTest::mouseMove(s.window.get(), c1);
        QTest::mouseClick(s.window.get(), Qt::LeftButton, {}, c1);
        QTRY_VERIFY(s.log.contains("selected 2"));
        s.log.clear();
        QTest::mouseClick(s.window.get(), Qt::LeftButton, {}, c5);
        QVERIFY2(!s.log.contains("selected 4"), qPrintable(s.log.join(", ")));

        // a mouse press that a touchscreen made is not the rack's
        static QPointingDevice* touch = QTest::createTouchDevice();
        QMouseEvent fake(QEvent::MouseButtonPress, QPointF(c1), QPointF(c1), QPointF(s.window->mapToGlobal(c1)),
                         Qt::LeftButton, Qt::LeftButton, {}, touch);
        QMouseEvent fake_up(QEvent::MouseButtonRelease, QPointF(c1), QPointF(c1), QPointF(s.window->mapToGlobal(c1)),
                            Qt::LeftButton, Qt::NoButton, {}, touch);
        s.log.clear();
        QCoreApplication::sendEvent(s.window.get(), &fake);
        QCoreApplication::sendEvent(s.window.get(), &fake_up);
        QVERIFY2(s.log.isEmpty(), qPrintable(s.log.join(", ")));

        // a real touch on display index 3 (3p) selects it (well after the last mouse event)
        QTest::qWait(650);
        const QPoint c3 = s.rack->get_tile_screen_center(3).toPoint();
        QTest::touchEvent(s.window.get(), touch).press(0, c3, s.window.get());
        QTest::touchEvent(s.window.get(), touch).release(0, c3, s.window.get());
        QTRY_VERIFY2(s.log.contains("selected 3"), qPrintable(s.log.join(", ")));
    }

    // A resize of the View3D re-fits the rack and snaps its tiles.
    void a_resize_refits() {
        Stage s({1280, 720});
        std::vector<std::pair<int, const char*>> tiles;
        const char* kinds[16] = {"1m", "2m", "3m", "4m", "5m", "6m", "7m", "8m", "9m", "1p", "2p", "3p", "4p", "5p", "6p", "7p"};
        for (int i = 0; i < 16; ++i) tiles.push_back({i, kinds[i]});
        s.rack->sync_view(hand_view(tiles, nullptr, {}));
        QVERIFY(s.show());
        QCOMPARE(s.rack->layout().hand_gap, HandRackGeom::HAND_GAP);
        s.window->resize(980, 720);
        QTRY_COMPARE(s.rack->layout().viewport.width(), 980.0);
        QVERIFY(s.rack->layout().hand_gap < HandRackGeom::HAND_GAP);
        QCOMPARE(s.rack->tile_node(15).position(), s.rack->layout().hand[15].base_pos);
        s.window->wait_frames(2);
        // every tile still on screen
        QVERIFY(s.rack->get_tile_screen_center(0).x() > 0 && s.rack->get_tile_screen_center(15).x() < 980);
    }

    // 17 tiles (two gold), a PENG and a concealed kong, the three coach
    // bars, one tile selected; on a 20:9 screen.
    void screenshot_selected_coach_gold() {
        Stage s({1600, 720});
        const Meld peng{std::string(MeldType::PENG), {{120, "7z"}, {121, "7z"}, {122, "7z"}}, 1, 122};
        const Meld kong{std::string(MeldType::CONCEALED_KONG), {{130, "9p"}, {131, "9p"}, {132, "9p"}, {133, "9p"}}, {}, {}};
        s.rack->sync_view(hand_view({{1, "1m"}, {2, "2m"}, {3, "3m"}, {4, "5m"}, {5, "5m"}, {6, "7m"}, {7, "8m"},
                                     {8, "2p"}, {9, "3p"}, {10, "4p"}, {11, "6p"}, {12, "7s"}, {13, "8s"}, {14, "9s"},
                                     {15, "1z"}, {16, "5z"}, {17, "3s"}},
                                    "5m", 17, {peng, kong}));
        s.rack->set_recommended_tiles({15, 16, 2});
        QVERIFY(s.show());
        s.clock.advance(0.3);
        const int sel = 5;  // 7m: after 5m, 5m, 1m, 2m, 3m
        s.rack->select_tile_by_id(6);
        QCOMPARE(s.rack->get_selected_index(), sel);
        s.clock.advance(0.8);
        const QImage img = s.frame();
        SceneTestSupport::save_screenshot(img, "rack_selected_coach_gold");

        // the selection: its face stands at least 30 px above its neighbour's
        const auto face_top = [&](int i) {
            const QPointF c = s.rack->get_tile_screen_center(i) * s.window->devicePixelRatio();
            return first_tile_pixel(img, int(c.x()), int(c.y()) - 160, int(c.y()) + 10);
        };
        const int top_sel = face_top(sel), top_next = face_top(sel + 1);
        QVERIFY2(top_sel >= 0 && top_next >= 0 && top_next - top_sel >= 30,
                 qPrintable(QString("selected top %1, neighbour %2").arg(top_sel).arg(top_next)));

        // bar 0 under 1z in teal
        const QPointF bar0 = s.rack->projection().project_rack(s.rack->coach_bar(0).position());
        const QRect bar_rect = s.px(QRectF(bar0 - QPointF(14, 2), QSizeF(28, 4)));
        QVERIFY2(share(img, bar_rect, is_teal) > 0.5, qPrintable(QString("teal share %1").arg(share(img, bar_rect, is_teal))));
        // seals on the two 5m and nowhere else
        const auto bounds = s.rack->get_hand_bounds_screen();
        QVERIFY(bounds);
        int seals = 0;
        for (const auto& f : bounds->tile_face_rects) {
            const QRectF r = f.rect;
            // the seal sits in the face's upper left corner
            const QRect corner = s.px(QRectF(r.left() + r.width() * 0.08, r.top() + r.height() * 0.06, r.width() * 0.25,
                                             r.height() * 0.18));
            const bool has = share(img, corner, is_seal) > 0.3;
            QVERIFY2(has == f.is_gold, qPrintable(f.kind));
            seals += has ? 1 : 0;
        }
        QCOMPARE(seals, 2);
        QVERIFY(bounds->min_gold_seal_px > 8);
    }

    // At 1000 x 720 a hand of 14 and a PENG: the gaps shrink to their
    // floors; the tiles of a chow preview stand up in the call's accent.
    void screenshot_call_preview_narrow() {
        Stage s({1000, 720});
        const Meld peng{std::string(MeldType::PENG), {{120, "6z"}, {121, "6z"}, {122, "6z"}}, 2, 122};
        s.rack->sync_view(hand_view({{1, "1m"}, {2, "2m"}, {3, "4m"}, {4, "5m"}, {5, "6m"}, {6, "9m"}, {7, "2p"},
                                     {8, "3p"}, {9, "4p"}, {10, "6p"}, {11, "7s"}, {12, "8s"}, {13, "9s"}, {14, "9s"}},
                                    "6p", {}, {peng}));
        const QColor accent = QColor::fromRgbF(0.96f, 0.58f, 0.22f, 1);
        s.rack->set_call_preview({2, 4}, accent);  // the 2m and 5m a call would use
        QVERIFY(s.show());
        s.clock.advance(0.8);
        const QImage img = s.frame();
        SceneTestSupport::save_screenshot(img, "rack_call_preview_narrow");

        QVERIFY(s.rack->layout().hand_gap < HandRackGeom::HAND_GAP);
        QVERIFY(s.rack->layout().lane_gap < HandRackGeom::LANE_GAP);
        const auto bounds = s.rack->get_hand_bounds_screen();
        QVERIFY(bounds->combined_rect.left() >= 0 && bounds->combined_rect.right() <= 1000);
        // previewed faces are warmer than their neighbours' and stand higher
        const auto warmth = [&](int i) {
            const QRectF f = bounds->tile_face_rects[size_t(i)].rect;
            const QRect r = s.px(f.adjusted(f.width() * 0.1, f.height() * 0.05, -f.width() * 0.1, -f.height() * 0.05));
            double w = 0;
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QRgb p = img.pixel(x, y);
                    if (!is_ivory(p)) continue;
                    w += qRed(p) - qBlue(p);
                    ++n;
                }
            return n ? w / n : 0.0;
        };
        // display order with gold 6p: 6p, 1m, 2m, 4m, 5m, ...
        QVERIFY2(warmth(2) > warmth(5) + 15, qPrintable(QString("%1 vs %2").arg(warmth(2)).arg(warmth(5))));
        QVERIFY2(warmth(4) > warmth(5) + 15, qPrintable(QString("%1 vs %2").arg(warmth(4)).arg(warmth(5))));
        QVERIFY(bounds->tile_face_rects[2].rect.top() < bounds->tile_face_rects[1].rect.top() - 20);
    }
};

QTEST_MAIN(TestHandRackRender)
#include "test_hand_rack_render.moc"
