// The scene router on a manual game clock: requests dropped whole before
// binding and during a switch, configure_route called once after the new
// scene's own start-up, the ink wash and the plain fade under reduced
// motion, a scene that fails to load, input blocked during a switch, the
// caches cleared when the router leaves; and a window grabbed mid-wash.
#include <QtTest>

#include <QMouseEvent>
#include <QQuickWindow>
#include <QSignalSpy>

#include "dozidez_avezo.h"
#include "scene_diagnostics.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "scene_test_support.h"
#include "shell_test_support.h"
#include "tile_mesh_factory.h"

// A routed scene that records what happened to it.
class ProbeScene : public QQuickItem {
    Q_OBJECT
public:
    // The log belongs to the test and not to the scene, so its counts can still be read after the
    // router has destroyed the scene that wrote them.
    struct Log {
        int made = 0;
        int configured = 0;
        QVariantMap last_params;
        QString route_at_configure;
        bool started_before_configure = false;
        QString format_at_start, tier_at_start, mode_at_start;
        int clicks = 0;
    };

    // The state is copied here, in the constructor, because the router must have written format,
    // tier and mode before it builds the table. A value read later could not tell whether it was
    // written in time.
    ProbeScene(QQuickItem* stage, Log* log, SceneRouter* router, GameState* state)
        : QQuickItem(stage), _log(log), _router(router) {
        ++log->made;
        _started = true;
        log->format_at_start = state->solo_format;
        log->tier_at_start = state->solo_room_tier;
        log->mode_at_start = state->play_mode;
        // A QQuickItem accepts no mouse buttons by default. Without this line the click counts
        // would stay 0 whether or not the router blocks input.
        setAcceptedMouseButtons(Qt::LeftButton);
    }
    // Q_INVOKABLE makes the method callable by name through the meta-object. The route is read
    // from the router during the call, which shows whether current_route still names the scene
    // being left.
    Q_INVOKABLE void configure_route(const QVariantMap& params) {
        ++_log->configured;
        _log->last_params = params;
        _log->route_at_configure = _router->current_route;
        _log->started_before_configure = _started;
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        ++_log->clicks;
        e->accept();
    }

private:
    Log* _log;
    SceneRouter* _router;
    bool _started = false;
};

namespace {

// A null item gives -1, which no test here expects. A property that does not exist gives an
// invalid QVariant and so reads as 0.
double prop(QQuickItem* item, const char* name) { return item ? item->property(name).toDouble() : -1; }

// Reads the alpha of the overlay's colour, from 0 to 1. The plain fade changes this colour, while
// the ink wash leaves it at 0.
double overlay_alpha(const SceneRouter& r) {
    return r.overlay()->property("color").value<QColor>().alphaF();
}

}  // namespace

// Each test function, and each data row, runs between init() and cleanup() with its own services
// and router. Time passes for the router when a test calls _svc->advance(), so the durations below
// are exact game time and not wall time.
class TestRouter : public QObject {
    Q_OBJECT
public:
    // QTEST_MAIN calls this before it creates the application object, early enough for a choice of
    // graphics backend to take effect.
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private:
    // The router is given raw pointers into these services, so _svc must be created before it and
    // destroyed after it.
    std::unique_ptr<ShellServices> _svc;
    std::unique_ptr<SceneRouter> _router;
    std::unique_ptr<QQuickItem> _host;
    // QPointers, because the stage and overlay go away with their host or window, which some tests
    // destroy while the router is still alive.
    QPointer<QQuickItem> _stage, _overlay;
    ProbeScene::Log _lobby, _table;

    // Must run after _router is created, since the lambdas copy its pointer. The registry is
    // static and outlasts a test, which is why cleanup() has to replace these factories.
    void register_probes() {
        GameState* gs = _svc->state.get();
        SceneRouter** r = nullptr;
        Q_UNUSED(r);
        SceneRouter* router = _router.get();
        ProbeScene::Log* lobby = &_lobby;
        ProbeScene::Log* table = &_table;
        SceneRouter::register_scene(SceneRouter::LOBBY_SCENE, [=](QQuickItem* stage) {
            return new ProbeScene(stage, lobby, router, gs);
        });
        SceneRouter::register_scene(SceneRouter::MAHJONG_SCENE, [=](QQuickItem* stage) {
            return new ProbeScene(stage, table, router, gs);
        });
    }
    // Without a parent the items hang under a bare 640 x 360 host with no window, enough for tests
    // that neither click nor grab. With a window's content item as parent, _host stays null and
    // the window sets the size.
    void bind(QQuickItem* parent = nullptr) {
        if (!parent) {
            _host = std::make_unique<QQuickItem>();
            _host->setSize(QSizeF(640, 360));
            parent = _host.get();
        }
        SceneItem stage = Scene::item(parent);
        stage.fill_parent();
        // z 10 puts the overlay above the stage, which keeps the default z of 0. It starts
        // transparent, so its alpha reads 0 until a fade runs.
        SceneItem overlay = Scene::rectangle(parent, Qt::transparent, {{"z", 10}});
        overlay.fill_parent();
        _stage = stage.item();
        _overlay = overlay.item();
        _router->bind_host(_stage, _overlay);
    }
    // Shows the lobby and lets the first switch end.
    void lobby_shown() {
        QVERIFY(_router->go_to_lobby());
        // Long enough for a first switch, which has no old scene to cover and ends between 0.2 and
        // 0.4 s.
        _svc->advance(0.5);
        QVERIFY(!_router->is_switching());
    }

private slots:
    void initTestCase() { SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal); }
    void init() {
        _svc = std::make_unique<ShellServices>();
        _router = std::make_unique<SceneRouter>(_svc->router_services());
        // Cleared for each test, so the tests can compare absolute counts.
        _lobby = {};
        _table = {};
        register_probes();
    }
    // The router goes first, while the services it points to still exist. Resetting a pointer that
    // a test has already reset does nothing. The empty factories then replace lambdas that hold
    // the address of the destroyed router.
    void cleanup() {
        _router.reset();
        _host.reset();
        _svc.reset();
        SceneRouter::register_scene(SceneRouter::LOBBY_SCENE, {});
        SceneRouter::register_scene(SceneRouter::MAHJONG_SCENE, {});
    }

    void requests_before_binding_are_dropped() {
        QVERIFY(!_router->go_to_lobby(QStringLiteral("poker")));
        QVERIFY(!_router->go_to_mahjong_table(QStringLiteral("online"), {{"format", "EAST_WIND"}}));
        // Longer than a whole switch (0.6 s and a frame), so a request that had been queued
        // instead of dropped would have left its mark by now.
        _svc->advance(0.7);
        QCOMPARE(_svc->state->play_mode, QStringLiteral("solo"));
        QCOMPARE(_svc->state->solo_format, QStringLiteral("FREE_STREAK"));
        QCOMPARE(_lobby.made + _table.made, 0);
        QVERIFY(_router->current_route.isEmpty());
        QVERIFY(_svc->audio->current_mood().isEmpty());
    }

    void first_switch_configures_once_then_sets_mood() {
        bind();
        QSignalSpy routed(_router.get(), &SceneRouter::route_changed);
        QSignalSpy finished(_router.get(), &SceneRouter::switch_finished);
        int done = 0;
        QVERIFY(_router->go_to_lobby(QStringLiteral("poker"), [&] { ++done; }));
        // nothing to cover: the scene is there at once, configured once,
        // while current_route still names the old (no) route
        QCOMPARE(_lobby.made, 1);
        // Checked before any time has passed: the scene is built and configured inside
        // go_to_lobby() itself.
        QCOMPARE(_lobby.configured, 1);
        QVERIFY(_lobby.started_before_configure);
        QCOMPARE(_lobby.route_at_configure, QString());
        QCOMPARE(_lobby.last_params, QVariantMap({{"initial_hall", "poker"}}));
        QCOMPARE(_router->current_route, QStringLiteral("lobby"));
        // route_changed comes with the swap of scenes, while switch_finished and the callback wait
        // for the end of the uncovering.
        QCOMPARE(routed.count(), 1);
        QCOMPARE(_router->current_scene()->parentItem(), _stage.data());
        // the mood only once the screen is uncovered
        QVERIFY(_router->is_switching());
        QVERIFY(_svc->audio->current_mood().isEmpty());
        // A full wash is about 0.6 s with 0.28 s of cover, which leaves some 0.32 s to uncover. At
        // 0.2 s that is still running, at 0.4 s it is over.
        _svc->advance(0.2);
        QVERIFY(_svc->audio->current_mood().isEmpty());
        _svc->advance(0.2);
        QVERIFY(!_router->is_switching());
        QCOMPARE(_svc->audio->current_mood(), QStringLiteral("lobby"));
        QCOMPARE(done, 1);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(_lobby.configured, 1);
    }

    // The column names must match the QFETCH names in table_options(), which runs once per row.
    void table_options_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QVariantMap>("opts");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("tier");
        QTest::newRow("solo with format and tier")
            << "solo" << QVariantMap{{"format", "EAST_WIND"}, {"room_tier", "gold"}} << "EAST_WIND" << "gold";
        // Solo without options does not keep the earlier choice: SOUTH_WIND and jade are
        // overwritten with the defaults.
        QTest::newRow("solo defaults") << "solo" << QVariantMap{} << "FREE_STREAK" << "bronze";
        QTest::newRow("online keeps format and tier")
            << "online" << QVariantMap{{"room_code", "482913"}} << "SOUTH_WIND" << "jade";
    }
    void table_options() {
        QFETCH(QString, mode);
        QFETCH(QVariantMap, opts);
        QFETCH(QString, format);
        QFETCH(QString, tier);
        bind();
        // Values that differ from both the defaults and the options of the first row, so that
        // given, defaulted and kept settings can be told apart.
        _svc->state->solo_format = QStringLiteral("SOUTH_WIND");
        _svc->state->solo_room_tier = QStringLiteral("jade");
        lobby_shown();
        QVERIFY(_router->go_to_mahjong_table(mode, opts));
        _svc->advance(0.7);
        QCOMPARE(_table.made, 1);
        QCOMPARE(_table.configured, 1);
        // written before the table's own start-up ran
        QCOMPARE(_table.mode_at_start, mode);
        QCOMPARE(_table.format_at_start, format);
        QCOMPARE(_table.tier_at_start, tier);
        QCOMPARE(_table.last_params.value("mode").toString(), mode);
        QCOMPARE(_table.last_params.value("opts").toMap(), opts);
        // The table is configured before the route changes, so it still sees the lobby it
        // replaces.
        QCOMPARE(_table.route_at_configure, QStringLiteral("lobby"));
        QCOMPARE(_router->current_route, QStringLiteral("mahjong_table"));
        QCOMPARE(_svc->audio->current_mood(), QStringLiteral("table"));
    }

    void request_during_switch_is_dropped_whole() {
        bind();
        lobby_shown();
        int first_done = 0, dropped_done = 0;
        QVERIFY(_router->go_to_mahjong_table(QStringLiteral("solo"), {{"format", "QUICK_4"}}, [&] { ++first_done; }));
        // 0.1 s is inside the 0.28 s cover, so the table has been requested but not yet built.
        _svc->advance(0.1);
        QVERIFY(!_router->go_to_mahjong_table(QStringLiteral("online"), {{"room_code", "1"}},
                                              [&] { ++dropped_done; }));
        QVERIFY(!_router->go_to_lobby(QStringLiteral("poker"), [&] { ++dropped_done; }));
        // The refused online request must not have touched the state, which still holds what the
        // first request wrote.
        QCOMPARE(_svc->state->play_mode, QStringLiteral("solo"));
        QCOMPARE(_svc->state->solo_format, QStringLiteral("QUICK_4"));
        // Also long enough to expose a queued request: started at about 0.62 s, it would have
        // built its scene near 0.9 s, before the 1.1 s reached here, and raised a count.
        _svc->advance(1.0);
        QCOMPARE(first_done, 1);
        QCOMPARE(dropped_done, 0);
        QCOMPARE(_lobby.made, 1);
        QCOMPARE(_table.made, 1);
        QCOMPARE(_table.configured, 1);
        QCOMPARE(_router->current_route, QStringLiteral("mahjong_table"));
        QCOMPARE(_svc->audio->current_mood(), QStringLiteral("table"));
    }

    void ink_wash_and_reduced_motion_fade() {
        bind();
        QVERIFY2(_router->ink_material(), "the ink-wash shader is packaged with the shell");
        lobby_shown();
        // Turns null when the lobby is destroyed. This shows within advance(), which carries out
        // deferred deletes after each tick.
        QPointer<QQuickItem> lobby = _router->current_scene();
        QQuickItem* ink = _router->ink_material();

        // ink: spread 0 -> 1.45 over 0.28 s (easing in), opacity 0.98
        QVERIFY(_router->go_to_mahjong_table());
        QVERIFY(_router->input_blocked());
        QVERIFY(ink->isVisible());
        QCOMPARE(prop(ink, "opacity"), SceneRouter::INK_OPACITY);
        QCOMPARE(overlay_alpha(*_router), 0.0);
        _svc->advance(0.14);
        const double half = prop(ink, "spread");
        // Halfway through the cover a linear spread would be 0.725 (half of 1.45). Easing in must
        // stay below that, yet have visibly begun.
        QVERIFY2(half > 0.05 && half < 0.5 * SceneRouter::INK_FULL_SPREAD, qPrintable(QString::number(half)));
        QVERIFY(lobby);
        // 0.31 s in. The cover ends at 0.28 s and the extra frame at about 0.297 s, so the swap
        // has just happened.
        _svc->advance(0.17);  // covered, one frame, the new scene
        QVERIFY(!lobby);
        QCOMPARE(_table.made, 1);
        QCOMPARE(prop(ink, "spread"), SceneRouter::INK_FULL_SPREAD);
        _svc->advance(0.15);  // uncovering: the ink thins out
        const double op = prop(ink, "opacity");
        QVERIFY2(op > 0.0 && op < SceneRouter::INK_OPACITY, qPrintable(QString::number(op)));
        QVERIFY(_router->is_switching());
        _svc->advance(0.1);  // 0.56 s in: not yet over (0.6 s and a frame)
        QVERIFY(_router->is_switching());
        // 0.64 s in, past the end at about 0.617 s.
        _svc->advance(0.08);
        QVERIFY(!_router->is_switching());
        QVERIFY(!_router->input_blocked());
        QCOMPARE(prop(ink, "spread"), 0.0);
        QCOMPARE(prop(ink, "opacity"), 0.0);

        // reduced motion: the overlay itself fades to 0.92 in 0.12 s and back
        // in 0.14 s, no ink
        _svc->config->reduce_motion = true;
        QVERIFY(_router->go_to_lobby());
        QVERIFY(!ink->isVisible());
        _svc->advance(0.06);
        const double a = overlay_alpha(*_router);
        QVERIFY2(a > 0.0 && a < 0.5 * SceneRouter::FADE_ALPHA, qPrintable(QString::number(a)));
        // the darkest point, 0.92, is reached when the cover ends at 0.12 s
        double darkest = a, darkest_at = 0.06;
        // Steps of 5 ms are shorter than a frame, so each advance() is a single tick and the peak
        // is located to within 5 ms.
        for (double t = 0.06; t < 0.125;) {
            _svc->advance(0.005);
            t += 0.005;
            // Strictly greater, so darkest_at keeps the first moment of the peak even if the
            // overlay then holds that alpha.
            if (overlay_alpha(*_router) > darkest) {
                darkest = overlay_alpha(*_router);
                darkest_at = t;
            }
        }
        QVERIFY2(std::abs(darkest - SceneRouter::FADE_ALPHA) < 0.01, qPrintable(QString::number(darkest)));
        QVERIFY2(darkest_at > 0.11 && darkest_at < 0.13, qPrintable(QString::number(darkest_at)));
        _svc->advance(0.005);
        QCOMPARE(_lobby.made, 2);
        _svc->advance(0.1);  // 0.23 s in
        QVERIFY(_router->is_switching());
        // About 0.30 s in, past the 0.12 s cover and 0.14 s uncovering, 0.26 s together.
        _svc->advance(0.07);
        QVERIFY(!_router->is_switching());
        QCOMPARE(overlay_alpha(*_router), 0.0);
        QCOMPARE(prop(ink, "spread"), 0.0);

        // motion back on: the very next switch is the ink wash, cover included
        _svc->config->reduce_motion = false;
        QVERIFY(_router->go_to_mahjong_table());
        _svc->advance(0.14);
        QVERIFY(ink->isVisible());
        QVERIFY(prop(ink, "spread") > 0.05);
        // An overlay alpha of 0 shows that the cover is not the plain fade left over from the
        // previous switch.
        QCOMPARE(overlay_alpha(*_router), 0.0);
        _svc->advance(0.6);
        QVERIFY(!_router->is_switching());
    }

    void scene_that_fails_to_load() {
        // Replaces the probe factory from init() with an empty one, so the table route has nothing
        // to build.
        SceneRouter::register_scene(SceneRouter::MAHJONG_SCENE, {});
        bind();
        lobby_shown();
        QSignalSpy routed(_router.get(), &SceneRouter::route_changed);
        QVERIFY(_router->go_to_mahjong_table());
        _svc->advance(0.8);
        QVERIFY(!_router->is_switching());
        // A failed load still completes the switch: the old scene is gone, the route and mood are
        // the table's, and input is free again, so the player is not locked out.
        QVERIFY(!_router->current_scene());
        QVERIFY(_stage->childItems().isEmpty());
        QCOMPARE(_router->current_route, QStringLiteral("mahjong_table"));
        QCOMPARE(routed.count(), 1);
        QCOMPARE(_svc->audio->current_mood(), QStringLiteral("table"));
        QVERIFY(!_router->input_blocked());
    }

    // The host leaving mid-switch (the end of the run) ends the switch
    // quietly; later requests are dropped.
    void host_gone_mid_switch() {
        bind();
        lobby_shown();
        QVERIFY(_router->go_to_mahjong_table());
        _svc->advance(0.1);
        // Destroyed during the cover, before the swap, which is why no table is ever made even
        // though the clock then runs well past the normal end.
        _host.reset();
        _svc->advance(0.8);
        QVERIFY(!_router->is_switching());
        QVERIFY(!_router->is_bound());
        QVERIFY(!_router->go_to_lobby());
        QCOMPARE(_table.made, 0);
    }

    // Taps during a switch reach neither scene; after it, the new one.
    void input_blocked_during_switch() {
        QQuickWindow win;
        win.resize(640, 360);
        // A light paper tone with an HSL lightness of 237 out of 255, so pixels without ink are
        // easily told from inked ones in the grab below.
        win.setColor(QColor(0xF4, 0xEF, 0xE6));
        bind(win.contentItem());
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        lobby_shown();
        const QPoint centre(320, 180);
        // Proves that a click at this point reaches a scene, so the unchanged counts later mean
        // blocking and not a missed target.
        QTest::mouseClick(&win, Qt::LeftButton, {}, centre);
        QTRY_COMPARE(_lobby.clicks, 1);
        QVERIFY(_router->go_to_mahjong_table());
        _svc->advance(0.1);
        QTest::mouseClick(&win, Qt::LeftButton, {}, centre);
        // Now 0.35 s in: the table is already on the stage but still being uncovered. The two
        // clicks thus test both halves of the switch.
        _svc->advance(0.25);
        QTest::mouseClick(&win, Qt::LeftButton, {}, centre);
        QCoreApplication::processEvents();
        QCOMPARE(_lobby.clicks, 1);
        QCOMPARE(_table.clicks, 0);
        _svc->advance(0.5);
        QVERIFY(!_router->is_switching());
        QTest::mouseClick(&win, Qt::LeftButton, {}, centre);
        QTRY_COMPARE(_table.clicks, 1);

        // mid-wash the centre is inked and the corners still clear
        QVERIFY(_router->go_to_lobby());
        // Within the 0.28 s cover, when the spread has passed the centre but not reached the
        // corners.
        _svc->advance(0.2);
        const QImage img = win.grabWindow();
        SceneTestSupport::save_screenshot(img, QStringLiteral("router_ink_mid_transition"));
        // Taken from the image's own size, since a grab on a scaled display can have more pixels
        // than the window has units.
        const QColor centre_px = img.pixelColor(img.width() / 2, img.height() / 2);
        const QColor corner_px = img.pixelColor(4, 4);
        QVERIFY2(centre_px.lightness() < 40, qPrintable(centre_px.name()));
        QVERIFY2(corner_px.lightness() > 200, qPrintable(corner_px.name()));
        // Lets the switch end before the local window, and the stage in it, are destroyed.
        _svc->advance(0.6);
    }

    // The shader's contract: spread 0 shows nothing, full spread at 0.98
    // covers the whole stage.
    void ink_shader_contract() {
        QQuickWindow win;
        win.resize(480, 270);
        win.setColor(QColor(0xF4, 0xEF, 0xE6));
        bind(win.contentItem());
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        QQuickItem* ink = _router->ink_material();
        QVERIFY(ink);
        // No switch runs here. The test sets visibility, opacity and spread by hand, so the shader
        // is checked apart from the router's timing.
        ink->setVisible(true);
        ink->setOpacity(SceneRouter::INK_OPACITY);
        SceneFactory::set(ink, QStringLiteral("spread"), 0.0);
        QImage img = win.grabWindow();
        // The centre and two opposite corners, where the ink would show first and last.
        for (const QPoint p : {QPoint(2, 2), QPoint(240, 135), QPoint(477, 267)})
            QVERIFY2(img.pixelColor(p).lightness() > 220, qPrintable(img.pixelColor(p).name()));
        SceneFactory::set(ink, QStringLiteral("spread"), SceneRouter::INK_FULL_SPREAD);
        img = win.grabWindow();
        // Samples every ninth pixel, 54 x 30 points in a 480 x 270 grab. At opacity 0.98 the paper
        // adds only about 5 to the lightness (2 % of 237), well under the limit of 30.
        for (int y = 0; y < img.height(); y += 9)
            for (int x = 0; x < img.width(); x += 9)
                QVERIFY2(img.pixelColor(x, y).lightness() < 30,
                         qPrintable(QStringLiteral("%1,%2 %3").arg(x).arg(y).arg(img.pixelColor(x, y).name())));
    }

    void caches_cleared_when_leaving() {
        bind();
        QPointer<QQuickItem> ink = _router->ink_material();
        QVERIFY(ink);
        const auto theme = DozidezAvezo::build_theme();
        // The baseline: while the router lives, repeated calls give the same theme and mesh.
        // Without it, the differences found after the reset would prove nothing.
        QCOMPARE(DozidezAvezo::build_theme(), theme);
        SceneGeometry* mesh = TileMeshFactory::get_flat_tile_mesh();
        QCOMPARE(TileMeshFactory::get_flat_tile_mesh(), mesh);
        _router.reset();
        QVERIFY(DozidezAvezo::build_theme() != theme);
        SceneGeometry* again = TileMeshFactory::get_flat_tile_mesh();
        // The old mesh is deleted only after this comparison, so the new one cannot have been
        // given the same address by chance.
        QVERIFY(again != mesh);
        QVERIFY(!ink);
        delete mesh;
        delete again;
    }
};

// The moc include has to follow, because the Q_OBJECT classes are declared in this .cpp and their
// meta-object code must be compiled with it.
QTEST_MAIN(TestRouter)
#include "test_router.moc"
