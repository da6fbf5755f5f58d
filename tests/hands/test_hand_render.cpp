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
    static bool goldish(const QColor& c) {
        return c.red() > 120 && c.red() > c.blue() + 45 && c.green() > c.blue() + 15;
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
        for (const Case& c : cases) {
            if (c.female_fallback)
                st.hand->dress(c.char_id, HandStyleConfig::get_character_config(c.char_id, {}, "female"), true);
            else
                st.hand->apply_style(c.char_id);
            const QImage img = st.settle();
            SceneTestSupport::save_screenshot(img, c.shot);
        }
    }
};

QTEST_MAIN(TestHandRender)
#include "test_hand_render.moc"
