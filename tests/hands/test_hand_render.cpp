#include <QtTest>

#include <cmath>

#include "game_clock.h"
#include "hand_avatar_3d.h"
#include "hand_mesh_builder.h"
#include "hand_rig_cache.h"
#include <QQuick3DObject>
#include "hand_stage.h"
#include "scene_diagnostics.h"
#include "scene_test_support.h"
#include "scene_window.h"

// Each character's hand on the felt stage, rendered (Xvfb + Mesa) on the
// manual clock: its sleeve colour, the ring's gold at the seat, skin or
// glove at the fingertip, the beads, the lighter gauze and the hand's
// shadow on the felt; and the sword-finger pose against the relaxed one.
class TestHandRender : public QObject {
    Q_OBJECT
public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private:
    // An avatar that can also wear a style record directly (the female
    // fallback is what an unknown character gets with fallback "female").
    class StageHand : public HandAvatar3D {
    public:
        using HandAvatar3D::HandAvatar3D;
        using HandAvatar3D::dress;
    };

    static QPoint px(SceneWindow& w, const QVector3D& world) {
        const QVector3D s = w.project(world);
        const qreal dpr = w.devicePixelRatio();
        return QPoint(int(std::lround(s.x() * dpr)), int(std::lround(s.y() * dpr)));
    }
    // Mean colour of a small square around a pixel.
    static QColor mean(const QImage& img, const QPoint& c, int r = 3) {
        double rr = 0, gg = 0, bb = 0;
        int n = 0;
        for (int y = c.y() - r; y <= c.y() + r; ++y)
            for (int x = c.x() - r; x <= c.x() + r; ++x) {
                if (!img.rect().contains(x, y)) continue;
                const QRgb p = img.pixel(x, y);
                rr += qRed(p), gg += qGreen(p), bb += qBlue(p), ++n;
            }
        if (!n) return {};
        return QColor(int(rr / n), int(gg / n), int(bb / n));
    }
    static double luma(const QColor& c) { return 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue(); }
    // Share of pixels in a square that pass a test.
    template <typename F>
    static double share(const QImage& img, const QPoint& c, int r, F f) {
        int n = 0, hit = 0;
        for (int y = c.y() - r; y <= c.y() + r; ++y)
            for (int x = c.x() - r; x <= c.x() + r; ++x) {
                if (!img.rect().contains(x, y)) continue;
                ++n;
                hit += f(QColor(img.pixel(x, y))) ? 1 : 0;
            }
        return n ? double(hit) / n : 0;
    }
    // warm yellow metal, lit or in shade
    static bool goldish(const QColor& c) {
        return c.red() > 85 && c.red() >= c.green() && c.red() > c.blue() + 40 && c.green() > c.blue() + 12;
    }

    struct Stage {
        GameClock clock;
        SceneWindow window{&clock};
        std::unique_ptr<StageHand> hand;
        Stage() {
            window.resize(960, 640);
            hand_stage::build(window);
            hand = std::make_unique<StageHand>(HandAvatar3D::Services{&clock, nullptr});
            hand->set_name("HandAvatar_Seat0");
            hand->enter_tree(window.scene_root());
            hand->place({0.55f, 0.92f, 1.15f}, 128);
            window.show();
        }
        // a few frames on the manual clock, each rendered
        QImage settle() {
            for (int i = 0; i < 4; ++i) {
                clock.tick(1.0 / 60);
                window.wait_frames(1);
            }
            return window.grab();
        }
    };

private slots:
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        if (!SceneTestSupport::can_render_3d()) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
    }
    void init() {
        HandMeshBuilder::clear_caches();
        HandRigCache::forget_geometry();
    }

    // A point of the arm's own frame (ArmRoot) in the world.
    static QVector3D arm_point(HandAvatar3D& h, const QVector3D& local) {
        const QQuaternion q = h.node().get("sceneRotation").value<QQuaternion>();
        return h.node().scene_position() + q.rotatedVector(local * h.style().scale_mul);
    }
    // Where the key light's ray through a point meets the felt.
    static QVector3D shadow_on_felt(SceneWindow& w, const QVector3D& p) {
        QObject* key = w.scene_root()->findChild<QObject*>("KeyLight");
        const QVector3D e = SceneNode(key).euler();
        const QVector3D d = QQuaternion::fromEulerAngles(e).rotatedVector(QVector3D(0, 0, -1));
        return p + d * (p.y() / -d.y());
    }
    static double rx_at(const std::vector<ProfileRing>& rings, double z) {
        for (size_t i = 0; i + 1 < rings.size(); ++i)
            if (z >= rings[i].z && z <= rings[i + 1].z) {
                const double t = (z - rings[i].z) / (rings[i + 1].z - rings[i].z);
                return rings[i].rx + (rings[i + 1].rx - rings[i].rx) * t;
            }
        return rings.back().rx;
    }
    static double chroma_distance(const QColor& a, const QColor& b) {
        const auto norm = [](const QColor& c) {
            const double s = std::max(1, c.red() + c.green() + c.blue());
            return QVector3D(float(c.red() / s), float(c.green() / s), float(c.blue() / s));
        };
        return double((norm(a) - norm(b)).length());
    }

    void each_style_shows_its_own_hand() {
        struct Case {
            const char* shot;
            const char* char_id;
            bool female_fallback;
        };
        const Case cases[] = {{"hand_style_linqing", "linqing", false},   {"hand_style_shenwan", "shenwan", false},
                              {"hand_style_chenbo", "chenbo", false},     {"hand_style_luming", "luming", false},
                              {"hand_style_fallback_male", "wanderer", false},
                              {"hand_style_fallback_female", "wanderer", true}};
        Stage st;
        QVERIFY(QTest::qWaitForWindowExposed(&st.window));
        SceneWindow& w = st.window;
        HandAvatar3D& h = *st.hand;
        for (const Case& c : cases) {
            if (c.female_fallback)
                st.hand->dress(c.char_id, HandStyleConfig::get_character_config(c.char_id, {}, "female"), true);
            else
                st.hand->apply_style(c.char_id);
            const QImage img = st.settle();
            SceneTestSupport::save_screenshot(img, c.shot);
            const HandStyleRecord& style = h.style();
            const QColor felt = mean(img, px(w, {-2.5f, 0, -2.5f}), 6);

            // the sleeve in its own colour, halfway up the forearm
            const QColor sleeve = mean(img, px(w, arm_point(h, {0, 0.3f, 1.6f})), 5);
            QVERIFY2(chroma_distance(sleeve, style.sleeve_primary) < chroma_distance(sleeve, felt), c.shot);

            // skin or glove on the fingertip: the glove dark, skin and the
            // pale glove light
            const QVector3D tip = h.bone("Index_Distal_R").scene_position();
            const QColor finger = mean(img, px(w, tip), 2);
            const bool dark_hand = luma(style.hand_albedo) < 80;
            QVERIFY2(dark_hand ? luma(finger) < 70 : luma(finger) > 120, c.shot);
            QVERIFY2(chroma_distance(finger, felt) > 0.08, c.shot);

            // the ring's gold at its seat
            if (h.ring_node()) {
                // around the seat: the band's two edges and its top, where
                // the rims, the gold band or the ornament are
                SceneNode ring = h.ring_node();
                const QQuaternion q = ring.get("sceneRotation").value<QQuaternion>();
                const QVector3D sc = ring.get("sceneScale").value<QVector3D>();
                const double fr = HandAvatar3D::ring_seat_for(HandStyleConfig::get_ring_def(style.resolved_ring_id).finger).finger_radius;
                double best = 0;
                for (const QVector3D& local : {QVector3D(0, 0, 0.68f), QVector3D(0, 0, -0.68f), QVector3D(0, 1.3f, 0),
                                               QVector3D(0, 0, 0)}) {
                    const QVector3D p = ring.scene_position() + q.rotatedVector(local * float(fr) * sc);
                    best = std::max(best, share(img, px(w, p), 5, goldish));
                }
                // thin rims: a few pixels of gold in the 11 x 11 box are enough
                QVERIFY2(best > 0.04, c.shot);
            } else {
                QVERIFY2(style.resolved_ring_id == "none", c.shot);
            }

            // the beads: dark red wood around the wrist
            if (h.bracelet()) {
                int reddish = 0;
                const auto lay = HandMeshBuilder::bead_layout(0.28, 0.17);
                for (const QVector3D& b : lay.beads) {
                    const QVector3D world = arm_point(h, b + QVector3D(0, 0, -0.02f));
                    const QColor bc = mean(img, px(w, world), 1);
                    reddish += bc.red() > bc.green() + 12 && bc.red() >= bc.blue();
                }
                QVERIFY2(reddish >= 4, c.shot);
            }

            // the gauze: a lighter veil over the sleeve (the same picture
            // without it is darker there)
            if (h.gauze_material()) {
                SceneNode gauze(h.part("SleeveGroup").object()->findChild<QObject*>("FairyGauzeSleeve"));
                gauze.set_visible(false);
                const QImage bare = st.settle();
                gauze.set_visible(true);
                // over the forearm a good share of the picture is lighter
                // with the veil (over the sleeve, and where it hangs past it)
                QRect box;
                for (float z : {0.4f, 1.2f, 2.0f})
                    for (float x : {-0.8f, 0.8f})
                        for (float y : {-0.7f, 0.6f}) box |= QRect(px(w, arm_point(h, {x, y, z})), QSize(1, 1));
                box &= img.rect();
                int lighter = 0, all = 0;
                for (int y = box.top(); y <= box.bottom(); ++y)
                    for (int x = box.left(); x <= box.right(); ++x, ++all)
                        lighter += luma(img.pixelColor(x, y)) > luma(bare.pixelColor(x, y)) + 12;
                QVERIFY2(double(lighter) / all > 0.04, qPrintable(QString::number(double(lighter) / all)));
            }

            // the hand's own shadow on the felt, below the back of the hand
            const QVector3D palm = (h.bone("Middle_Proximal_R").scene_position() +
                                    h.bone("Index_Proximal_R").scene_position()) / 2;
            const QVector3D under = shadow_on_felt(w, palm);
            const QColor dark = mean(img, px(w, under), 3);
            const QColor lit = mean(img, px(w, under + QVector3D(-1.2f, 0, -1.6f)), 3);
            QVERIFY2(luma(dark) < 0.75 * luma(lit), c.shot);
        }
    }

    void the_sword_finger_folds_ring_and_little_fingers() {
        Stage st;
        QVERIFY(QTest::qWaitForWindowExposed(&st.window));
        st.hand->apply_style("linqing");
        const QImage relaxed = st.settle();
        const QPoint ring_tip = px(st.window, st.hand->bone("Ring_Distal_R").scene_position());
        const QPoint little_tip = px(st.window, st.hand->bone("Little_Distal_R").scene_position());
        st.hand->set_pose_preset("sword_finger", 0);
        const QImage sword = st.settle();
        SceneTestSupport::save_screenshot(sword, "hand_pose_sword_finger");
        // around the two folded fingertips the picture changed
        const QRect box = QRect(ring_tip, little_tip).normalized().adjusted(-10, -10, 10, 10);
        int changed = 0, all = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x, ++all)
                changed += std::abs(luma(relaxed.pixelColor(x, y)) - luma(sword.pixelColor(x, y))) > 30;
        QVERIFY2(double(changed) / all > 0.2, qPrintable(QString::number(double(changed) / all)));
        QVERIFY(std::abs(luma(mean(relaxed, ring_tip, 2)) - luma(mean(sword, ring_tip, 2))) > 60);
        // index and middle stay straight: their tips are still skin
        const QColor index = mean(sword, px(st.window, st.hand->bone("Index_Distal_R").scene_position()), 2);
        QVERIFY(luma(index) > 120);
    }
};

QTEST_MAIN(TestHandRender)
#include "test_hand_render.moc"
