#include <QtTest>

#include <QQuickItem>

#include "fuzhou_evaluator.h"
#include "game_clock.h"
#include "scene_diagnostics.h"
#include "scene_test_support.h"
#include "scene_window.h"
#include "showcase_scene.h"
#ifdef VELMORA_HAS_KIT
#include "dozidez_avezo.h"
#include "juice_manager.h"
#include "particle_emitter_2d.h"
#include "ui_toggle.h"
#endif

// The client window with the showcase, rendered under Xvfb: the tiles, the
// gold seal, the wall of backs and the themed panel are checked by pixel and
// the image is kept in <build>/screenshots.
class TestShowcase : public QObject {
    Q_OBJECT
public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private:
    GameClock _clock;
    std::unique_ptr<SceneWindow> _window;
    std::unique_ptr<ShowcaseScene> _showcase;
    QImage _img;

    QPoint pixel_of(const QVector3D& world) const {
        const QVector3D p = _window->project(world);
        return QPoint(int(p.x() * _window->devicePixelRatio()), int(p.y() * _window->devicePixelRatio()));
    }
    QColor at(const QPoint& p) const { return QColor(_img.pixel(p)); }
    QColor at_item(QQuickItem* item, QPointF local) const {
        const QPointF s = item->mapToScene(local) * _window->devicePixelRatio();
        return QColor(_img.pixel(s.toPoint()));
    }
    static bool near(const QColor& a, const QColor& b, int tol) {
        return qAbs(a.red() - b.red()) <= tol && qAbs(a.green() - b.green()) <= tol && qAbs(a.blue() - b.blue()) <= tol;
    }
    static QString hex(const QColor& c) { return c.name(); }
    // Pixels around a world point (a box of +-r pixels) that pass a test.
    template <class Pred>
    int count_near(const QVector3D& world, int r, Pred pred) const {
        const QPoint c = pixel_of(world);
        int n = 0;
        for (int y = c.y() - r; y <= c.y() + r; ++y) {
            for (int x = c.x() - r; x <= c.x() + r; ++x) {
                if (_img.rect().contains(x, y) && pred(QColor(_img.pixel(x, y)))) ++n;
            }
        }
        return n;
    }
    static bool red(const QColor& c) { return c.red() > 140 && c.green() < 100 && c.blue() < 100; }
    static bool green(const QColor& c) { return c.green() > c.red() + 40 && c.green() > c.blue() + 10; }
    static bool ink(const QColor& c) { return c.lightness() < 90; }
    static int idx(const char* kind) { return FuzhouEvaluator::kind_to_atlas_index(kind); }

private slots:
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        if (!SceneTestSupport::can_render_3d()) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
        _window = std::make_unique<SceneWindow>(&_clock);
        _window->resize(1280, 720);
        _showcase = std::make_unique<ShowcaseScene>(_window.get());
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        QVERIFY(_window->wait_frames(4) >= 4);
        _img = _window->grab();
        SceneTestSupport::save_screenshot(_img, QStringLiteral("showcase"));
        QCOMPARE(SceneDiagnostics::error_count(), 0);
    }

    void instanced_groups_hold_144_tiles() { QCOMPARE(_showcase->instanced_tile_count(), 144); }

    void panel_and_buttons_in_palette_colours() {
        QQuickItem* panel = _showcase->panel();
        QVERIFY(panel);
        QCOMPARE(_showcase->buttons().size(), size_t(3));
#ifndef VELMORA_HAS_KIT
        const QColor panel_bg("#111620"), primary("#A82824"), jade("#2A7D68");
        const int tol = 3;
#else
        const QColor panel_bg = DozidezAvezo::COLOR_PANEL_SOLID, primary = DozidezAvezo::CINNABAR_500,
                     jade = DozidezAvezo::JADE_500;
        const int tol = 10;  // the panel is 96 % opaque over the 3D view
#endif
        const QColor bg = at_item(panel, {panel->width() * 0.5, panel->height() - 12});
        QVERIFY2(near(bg, panel_bg, tol), qPrintable(hex(bg)));
        const QColor b0 = at_item(_showcase->buttons()[0], {14, 26});
        const QColor b1 = at_item(_showcase->buttons()[1], {14, 26});
#ifndef VELMORA_HAS_KIT
        QVERIFY2(near(b0, primary, tol), qPrintable(hex(b0)));
        QVERIFY2(near(b1, jade, tol), qPrintable(hex(b1)));
#else
        // the kit's cinnabar seal and jade plaque
        Q_UNUSED(primary);
        Q_UNUSED(jade);
        QVERIFY2(b0.red() > b0.green() + 60 && b0.red() > b0.blue() + 60, qPrintable(hex(b0)));
        QVERIFY2(b1.green() > b1.red() + 30, qPrintable(hex(b1)));
        // the rest of the sheet lies inside the panel, clear of its buttons
        QCOMPARE(_showcase->kit_widgets().size(), size_t(9));
        const QRectF inside = panel->mapRectToScene(QRectF(QPointF(), panel->size()));
        const QQuickItem* last_button = _showcase->buttons().back();
        const double below = last_button->mapRectToScene(QRectF(QPointF(), last_button->size())).bottom();
        for (QQuickItem* k : _showcase->kit_widgets()) {
            const QRectF r = k->mapRectToScene(QRectF(QPointF(), k->size()));
            QVERIFY2(inside.contains(r), qPrintable(k->objectName()));
            QVERIFY(r.top() >= below);
        }
#endif
    }

    void tiles_seal_and_backs_are_drawn() {
        // Faces are light porcelain, the gold kind's face is warmer, the seal
        // is a dark red badge, the wall shows indigo backs, the felt is dark.
        const QColor face = at(pixel_of(_showcase->lying_face(0)));
        QVERIFY2(face.lightness() > 150, qPrintable(hex(face)));
        const QColor back = at(pixel_of(_showcase->wall_top(3)));
        QVERIFY2(back.blue() > back.red() + 20 && back.lightness() < 140, qPrintable(hex(back)));
        const QColor seal = at(pixel_of(_showcase->lying_gold_seal()));
        QVERIFY2(seal.red() > seal.blue() + 40, qPrintable(hex(seal)));
        const QColor standing = at(pixel_of(_showcase->standing_face(8)));
        QVERIFY2(standing.lightness() > 120, qPrintable(hex(standing)));
        const QColor rack = at(pixel_of(_showcase->rack_face(30)));
        QVERIFY2(rack.lightness() > 120, qPrintable(hex(rack)));
    }

    // Each face shows its own atlas cell: the red dragon's red character,
    // the green dragon's green one, the east wind's black ink, the white
    // dragon without either; the rack tiles likewise. The gold seal sits on
    // the gold tile's corner and not on its neighbour's.
    void faces_show_their_atlas_cells() {
        if (!ShowcaseScene::uses_real_tiles()) QSKIP("stand-in tiles have no atlas");
        struct Case { const char* kind; bool (*pred)(const QColor&); bool present; };
        const std::vector<Case> cases = {
            {"5z", red, true}, {"6z", green, true}, {"1z", ink, true}, {"7z", red, false}, {"7z", green, false},
        };
        for (const auto& c : cases) {
            for (auto face : {&ShowcaseScene::standing_face, &ShowcaseScene::rack_face}) {
                const int n = count_near((_showcase.get()->*face)(idx(c.kind)), 12, c.pred);
                QVERIFY2(c.present ? n >= 8 : n <= 2, qPrintable(QStringLiteral("%1: %2 pixels").arg(c.kind).arg(n)));
            }
        }
        // Lying faces are smaller on screen.
        QVERIFY(count_near(_showcase->lying_face(idx("5z")), 8, red) >= 6);
        QVERIFY(count_near(_showcase->lying_face(idx("1z")), 8, ink) >= 6);
        QVERIFY(count_near(_showcase->lying_face(idx("7z")), 8, ink) <= 2);
        const int g = idx(ShowcaseScene::GOLD_KIND);
        const QVector3D offset = _showcase->lying_gold_seal() - _showcase->lying_face(g);
        const auto sealish = [](const QColor& c) { return c.red() > c.blue() + 60 && c.lightness() < 200; };
        const int on_gold = count_near(_showcase->lying_gold_seal(), 3, sealish);
        const int on_next = count_near(_showcase->lying_face(g + 1) + offset, 3, sealish);
        QVERIFY2(on_gold >= 6 && on_next <= 1, qPrintable(QStringLiteral("%1 / %2").arg(on_gold).arg(on_next)));
    }

    void button_press_runs_tween_and_counts() {
        QQuickItem* b = _showcase->buttons()[2];
        const QPoint c = b->mapToScene({b->width() / 2, b->height() / 2}).toPoint();
        QVERIFY(_window->clock() == &_clock);
        // the pointer comes over the button first, as a player's does
        QTest::mouseMove(_window.get(), c);
        _clock.advance(0.3);
        QTest::mousePress(_window.get(), Qt::LeftButton, {}, c);
        _clock.advance(0.1);
        QVERIFY2(qAbs(b->scale() - 0.95) < 1e-6, qPrintable(QString::number(b->scale())));
        QTest::mouseRelease(_window.get(), Qt::LeftButton, {}, c);
        QTest::mouseMove(_window.get(), QPoint(5, 5));
        _clock.advance(0.3);
        QCOMPARE(b->scale(), 1.0);
        QCOMPARE(_showcase->presses(2), 1);
    }

#ifdef VELMORA_HAS_KIT
    // The leading button: foil from the button, the panel shaken and back
    // at rest, time slowed for a beat; a bookmark toggle flips on press.
    void lead_button_fires_foil_shake_and_hitstop() {
        QQuickItem* panel = _showcase->panel();
        QQuickItem* lead = _showcase->buttons()[0];
        const QPoint c = lead->mapToScene({lead->width() / 2, lead->height() / 2}).toPoint();
        const int presses = _showcase->presses(0);
        const QPointF rest = panel->mapToScene(QPointF(0, 0));
        QTest::mouseClick(_window.get(), Qt::LeftButton, {}, c);
        QCOMPARE(_showcase->presses(0), presses + 1);
        QVERIFY(JuiceManager::is_hitstop_active());
        QCOMPARE(_clock.time_scale(), JuiceManager::HITSTOP_TIME_SCALE);
        QVERIFY(JuiceManager::shake_transform(panel));
        auto* foil = panel->findChild<ParticleEmitter2D*>(QStringLiteral("GoldFoil"));
        QVERIFY(foil && foil->live_count() > 0);
        _clock.advance(0.1);
        QCOMPARE(_clock.time_scale(), 1.0);
        _clock.advance(0.25);
        const QImage mid = _window->grab();
        SceneTestSupport::save_screenshot(mid, QStringLiteral("showcase_foil"));
        _clock.advance(0.3);
        QCOMPARE(panel->mapToScene(QPointF(0, 0)), rest);

        UiToggle* mark = nullptr;
        for (QQuickItem* k : _showcase->kit_widgets())
            if (auto* t = qobject_cast<UiToggle*>(k); t && t->bookmark_mode()) mark = t;
        QVERIFY(mark && !mark->active());
        QTest::mouseClick(_window.get(), Qt::LeftButton, {}, mark->mapToScene({24, 24}).toPoint());
        QVERIFY(mark->active());
        _clock.advance(0.5);
    }
#endif

    // The showcase taken down while its window stays: its buttons are still
    // in the window, and a press on one reaches nothing of the showcase.
    void press_after_showcase_is_gone() {
        QQuickItem* b = _showcase->buttons()[0];
        const QPoint c = b->mapToScene({b->width() / 2, b->height() / 2}).toPoint();
        _showcase.reset();
        QTest::mouseClick(_window.get(), Qt::LeftButton, {}, c);
        QTest::mouseMove(_window.get(), QPoint(5, 5));
        _clock.advance(0.3);
        QCOMPARE(b->scale(), 1.0);
    }

    void cleanupTestCase() {
        _showcase.reset();
        _window.reset();
    }
};

QTEST_MAIN(TestShowcase)
#include "test_showcase.moc"
