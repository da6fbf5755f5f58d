/*
 * Plays the cinematics in a small window of its own, step by step, and checks what they ask of the
 * table and which items they create. StageTable writes the calls down as short strings and offers
 * a real scene node, so a test can compare the calls as text and count the props in the scene.
 * Most tests start a cinematic through stage(), move the clock with run_for() and then look at the
 * calls, the sound cues and the overlay. init() and cleanup() rebuild all of it but the settings
 * object around each data row. The last two tests go through CeremonyDirector, one of them with
 * the real table.
 */
#include <QtTest>

#include <QQuick3DObject>
#include <QQuickItem>

#include <memory>

#include "../table3d/table_scene_fixture.h"
#include "ceremony_director.h"
#include "ceremony_job.h"
#include "ceremony_table.h"
#include "ceremony_test_support.h"
#include "cinematic_yakuman.h"
#include "game_clock.h"
#include "juice_manager.h"
#include "scene_diagnostics.h"
#include "scene_handles.h"
#include "scene_test_support.h"
#include "scene_window.h"
#include "tween.h"

using CeremonyTestSupport::num;

namespace {

// Gives a position the form the expected strings use, such as "(0,7.8,7.2)".
QString vec(const QVector3D& v) { return QStringLiteral("(%1,%2,%3)").arg(num(v.x()), num(v.y()), num(v.z())); }

// A table whose cinematic stage is a real node of the window's scene: its
// lying tiles are plain models named after their kind, its clean-up frees
// the children present at the call, and every other call is written down
// with its arguments.
class StageTable : public CeremonyTable {
public:
    // Owns neither argument: the list has to outlive the table, while the stage may go earlier, as
    // it is held through a QPointer.
    StageTable(QStringList* calls, QObject* stage) : _calls(calls), _stage(stage) {}

    void set_ceremony_light(const QString& preset, double duration, int) override {
        *_calls << QStringLiteral("light %1 %2").arg(preset, num(duration));
    }
    void exit_cinematic_camera(double blend) override {
        *_calls << QStringLiteral("exit %1").arg(num(blend));
        // Leaving the camera empties the stage as well, so a job that ends this way leaves no
        // props even without a clear_cinematic_stage() call.
        free_children();
    }
    // The two petal calls are left out of the record, so a test comparing the whole list need not
    // name them.
    void set_petals_ceremony_paused(bool) override {}
    void set_slow_petals(bool) override {}
    void enter_cinematic_camera(const QVector3D& p, const QVector3D& l, double fov, double blend) override {
        *_calls << QStringLiteral("enter %1 %2 %3 %4").arg(vec(p), vec(l), num(fov), num(blend));
    }
    void move_cinematic_camera(const QVector3D& p, const QVector3D& l, double fov, double s, double d) override {
        *_calls << QStringLiteral("move %1 %2 %3 %4 %5").arg(vec(p), vec(l), num(fov), num(s), num(d));
    }
    QObject* cinematic_stage_root() override { return _stage; }
    void clear_cinematic_stage() override {
        *_calls << QStringLiteral("clear_stage");
        free_children();
    }
    QObject* create_animated_flat_tile(const QString& kind, bool gold, bool face_down) override {
        SceneModel m(SceneFactory::create(QStringLiteral("Model"), nullptr));
        // The name carries the three arguments, as in "Tile 5m gold", and is what tile_names()
        // reads back. A tile lying face down gets " down" at the end.
        m.object()->setObjectName(QStringLiteral("Tile %1%2%3").arg(kind, gold ? " gold" : "", face_down ? " down" : ""));
        return m.object();
    }
    void trigger_camera_shake(double i) override { *_calls << QStringLiteral("shake %1").arg(num(i)); }
    void play_kaijin_3d_flight(const QString&, std::function<void()>, int) override {}
    void play_flower_3d_arc(int, const QString&) override {}
    void play_dealer_compass_stamp(bool) override {}
    void play_ron_arrow_3d(int, int) override {}
    void play_zimo_slam_3d(int, const QString&, bool) override {}

private:
    void free_children() {
        auto* root = qobject_cast<QQuick3DObject*>(_stage.data());
        // Covers a stage that has been deleted, when the QPointer is null, as well as an object
        // that is no 3D item.
        if (!root) return;
        // childItems() returns a list of its own, so taking children off the stage inside the loop
        // does not disturb the iteration.
        for (QQuick3DObject* c : root->childItems()) {
            // deleteLater() leaves the object alive until its event is delivered. Unparenting it
            // takes it off the stage at once, so props added right after the clean-up are not
            // mixed with the old ones.
            c->setParentItem(nullptr);
            c->deleteLater();
        }
    }
    QStringList* _calls;
    QPointer<QObject> _stage;
};

// Gives the direct children only; for null or for an object outside the 3D scene the list is
// empty, so callers need no check of their own.
QList<QQuick3DObject*> children3d(QObject* o) {
    auto* n = qobject_cast<QQuick3DObject*>(o);
    return n ? n->childItems() : QList<QQuick3DObject*>{};
}

// Keeps the order of the children and passes over other props, such as the bursts and the
// showcase, by the name's prefix. Tiles deeper down, like those in the flower ring, need the ring
// itself as the parent.
QStringList tile_names(QObject* parent) {
    QStringList out;
    for (QQuick3DObject* c : children3d(parent))
        if (c->objectName().startsWith(QLatin1String("Tile "))) out << c->objectName();
    return out;
}

}  // namespace

// The big-hand cinematic against a recording table with a real stage: the
// light and camera path by theme, the props, the two forms, the motion
// switch of the title, the fan's tiles and what a skip leaves.
class TestCinematicYakuman : public QObject {
    Q_OBJECT
public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private:
    // Declared before the settings, which are made on its path: members are destroyed in reverse
    // order, so the directory is removed after them.
    QTemporaryDir _dir;
    std::unique_ptr<AppConfig> _cfg;
    // The cinematic runs on this clock and the window on the one below. Moving this one steps the
    // tweens without moving the window's clock.
    std::unique_ptr<GameClock> _clock;
    std::unique_ptr<GameClock> _frames;
    std::unique_ptr<SceneWindow> _w;
    QQuickItem* _overlay = nullptr;
    SceneNode _stage;
    QStringList _calls;
    QStringList _cues;
    std::unique_ptr<StageTable> _table;
    // Kept beyond stage() because it holds the tweens, which cleanup() has to stop before their
    // targets are deleted.
    CinematicResult _result;

    static constexpr double STEP = 1.0 / 60.0;

    CinematicServices services() {
        CinematicServices s;
        s.clock = _clock.get();
        s.settings = _cfg.get();
        // Cues are only collected as names, in the order they are asked for, and no sound is
        // played.
        s.sfx = [this](const QString& cue) { _cues << cue; };
        return s;
    }
    // The gold passed is always 3p. With no hand given the demo hand comes in and may bring its
    // own gold, which is why sanjindao's tiles read 5m, while a hand given by the test keeps 3p.
    void stage(const QString& key, const TileList& hand = {}, double m = 1.0, bool reduced = false,
               bool with_table = true) {
        _result = CinematicYakuman::stage_3d_cinematic(key, with_table ? _table.get() : nullptr, _overlay,
                                                       QStringLiteral("林清"), QStringLiteral("linqing"), hand,
                                                       QStringLiteral("3p"), m, reduced, services());
    }
    // Goes in steps of a sixtieth of a second and not in one jump, so delays and short phases come
    // in their order as they would on screen.
    void run_for(double s) { _clock->advance(s, STEP); }
    // No event loop runs between the steps, so objects given to deleteLater() would stay until
    // this event is sent by hand.
    static void flush_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    QStringList calls_starting(const QString& prefix) const {
        QStringList out;
        for (const QString& c : _calls)
            if (c.startsWith(prefix)) out << c;
        return out;
    }
    QQuickItem* overlay_child(const QString& name) const { return _overlay->findChild<QQuickItem*>(name); }
    QObject* fan_view() const { return overlay_child(CinematicYakuman::FAN_VIEW_NAME); }
    // Counts the tiles one level below the pivots of the fan's own scene. Without a fan view the
    // answer is 0, which a test may compare like any other count.
    int fan_tiles() const {
        QObject* v = fan_view();
        if (!v) return 0;
        QObject* scene = v->property("scene").value<QObject*>();
        int n = 0;
        for (QQuick3DObject* c : children3d(scene))
            if (c->objectName() == QLatin1String("FanPivot"))
                for (QQuick3DObject* t : c->childItems()) n += t->objectName() == QLatin1String("FanTile");
        return n;
    }
    static TileList hand_of(const QString& kinds) {
        TileList out;
        int id = 1;
        for (const QString& k : kinds.split(QLatin1Char(' '), Qt::SkipEmptyParts)) out.push_back({id++, k.toStdString()});
        return out;
    }

private slots:
    void initTestCase() {
        if (!SceneTestSupport::can_render_3d()) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        // Made once for the whole run, on an empty temporary directory, so the player's own
        // settings are neither read nor changed.
        _cfg = std::make_unique<AppConfig>(_dir.path(), std::make_unique<CeremonyTestSupport::EmptyCredentialStore>());
    }
    void init() {
        // The settings object outlives each row, so the switches a test may have changed are put
        // back here.
        _cfg->reduce_motion = false;
        _cfg->camera_shake_enabled = true;
        _cfg->particle_density = 1.0;
        _clock = std::make_unique<GameClock>();
        _frames = std::make_unique<GameClock>();
        _w = std::make_unique<SceneWindow>(_frames.get());
        _w->resize(1280, 720);
        _overlay = Scene::item(_w->ui_root()).item();
        // The overlay gets its size here because the layout checks reckon with 1280 px, as in the
        // cut-in's left edge at 0.01 x 1280.
        _overlay->setSize(QSizeF(1280, 720));
        // The stage is a node in the window's scene, apart from the overlay, so 3D props and 2D
        // pieces can be counted separately.
        _stage = Scene::node(_w->scene_root());
        _calls.clear();
        _cues.clear();
        _table = std::make_unique<StageTable>(&_calls, _stage.object());
    }
    void cleanup() {
        // The tweens go first, since a running one could still write to an item deleted further
        // down. Entries may already be null, hence the check.
        for (auto& t : _result.tweens)
            if (t) t->kill();
        _result = {};
        // The hit-stop belongs to JuiceManager and not to this fixture. Left active, it would slow
        // the next row's clock.
        JuiceManager::reset_hitstop();
        _table.reset();
        delete _overlay;
        delete _stage.object();
        _w.reset();
        // Sent while both clocks still exist, so an object whose deletion was waiting can still
        // reach them as it goes. The clocks are released last for the same reason.
        flush_deletes();
        _clock.reset();
        _frames.reset();
    }

    // ------------------------------------------------------ light, camera

    void light_and_camera_by_theme_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("m");
        QTest::addColumn<QStringList>("expected");
        // The strings read as position, point looked at, field of view and then times: "enter"
        // ends with the blend, "move" with its duration and its delay.
        QTest::newRow("sanjindao") << "sanjindao" << 1.0
                                   << QStringList{"light gold_bloom 0.35", "enter (0,7.8,7.2) (0,0.8,0) 33 0.35",
                                                  "move (0,6.2,6) (0,1.1,0) 29 2.2 0.5"};
        QTest::newRow("jinlong") << "jinlong" << 1.0
                                 << QStringList{"light gold_bloom 0.3", "enter (-3.8,7.2,8) (0,1,0) 32 0.35",
                                                "move (3.8,6,7.2) (0,1.1,0) 30 2.8 0.35"};
        QTest::newRow("jinque") << "jinque" << 1.0
                                << QStringList{"light crimson_win 0.35", "enter (0,6.8,8) (0,1.4,0) 32 0.35",
                                               "move (0,4.6,7.6) (0,2.1,-0.5) 34 2.4 0.35"};
        QTest::newRow("qingyise") << "qingyise" << 1.0
                                  << QStringList{"light ink_night 0.3", "enter (-3,8.2,7.6) (0,0.8,0) 32 0.35",
                                                 "move (2.4,7.4,7.2) (0,0.8,0) 30 2.5 0.35"};
        // At 0.65 the blend of 0.35 s becomes 0.2275 s and a move of 2.7 s becomes 1.755 s, while
        // the light keeps its 0.3 s.
        QTest::newRow("baxian, fast: times scale, the light's blend does not")
            << "baxian" << 0.65
            << QStringList{"light ink_night 0.3", "enter (0,6.6,8.8) (0,1.1,0) 34 0.2275",
                           "move (2.8,5.2,7.6) (0,1.2,0) 31 1.755 0.2275"};
    }
    void light_and_camera_by_theme() {
        QFETCH(QString, key);
        QFETCH(double, m);
        QFETCH(QStringList, expected);
        stage(key, {}, m);
        // The clean-up has to come before the rest, or it would free props the cinematic has just
        // put in. value(0) gives an empty string for an empty list, so a missing call fails here
        // without a crash.
        QCOMPARE(_calls.value(0), QStringLiteral("clear_stage"));
        // Grouped by kind of call, so each call's arguments are checked but not the order between
        // light and camera.
        QStringList got = calls_starting("light") + calls_starting("enter") + calls_starting("move");
        QCOMPARE(got, expected);
        // Full length 5.05 s times m, held between 2.2 and 5.75 s. The rows give 5.05 and 3.2825
        // s, both inside the limits.
        QVERIFY(qAbs(*_result.total_sec - std::clamp(5.05 * m, 2.2, 5.75)) < 1e-9);
    }

    void the_reduced_form_shows_the_hand_on_the_stage_data() {
        QTest::addColumn<QString>("key");
        for (const char* k : {"jinlong", "qingyise", "baxian"}) QTest::newRow(k) << k;
    }
    // No camera, no props, no fan: light "gold_bloom" and the stage
    // showcase after 0.2 s, whatever the theme.
    void the_reduced_form_shows_the_hand_on_the_stage() {
        QFETCH(QString, key);
        stage(key, {}, 0.65, true);
        // The whole list is compared, so a camera or shake call at this point would fail the test
        // as well.
        QCOMPARE(_calls, (QStringList{"clear_stage", "light gold_bloom 0.25"}));
        // The row runs at 0.65 and still expects 2.2 s: the reduced form's length does not scale.
        QCOMPARE(*_result.total_sec, 2.2);
        QVERIFY(!fan_view());
        QObject* showcase = _stage.object()->findChild<QObject*>(QStringLiteral("HandShowcase"));
        QVERIFY(showcase);
        QCOMPARE(children3d(_stage.object()).size(), 1);  // the showcase alone
        const QList<QQuick3DObject*> tiles = children3d(showcase);
        QVERIFY(!tiles.isEmpty());
        // On the scaled clock (the title's hit-stop at 0.19 s slows it): the
        // first tile shows at 0.2 s, the last 0.022 (n - 1) s later.
        const auto shows_at = [&](QQuick3DObject* tile) {
            while (!tile->property("visible").toBool() && _clock->real_time() < 3.0) _clock->tick(STEP);
            // The loop above also ends at 3 s of real time, so a tile that never shows gives a
            // wrong time and a failed check, not an endless test.
            return _clock->scaled_time();
        };
        const double first = shows_at(tiles.front());
        // A delay is noticed only at a step, so the tile may show up to one step late but never
        // early.
        QVERIFY2(first >= 0.2 - 1e-9 && first <= 0.2 + STEP + 1e-6, qPrintable(QString::number(first)));
        const double last = shows_at(tiles.back());
        // For seventeen tiles that is 0.022 x 16 = 0.352 s between the first and the last.
        const double gap = 0.022 * double(tiles.size() - 1);
        QVERIFY2(qAbs(last - first - gap) <= STEP + 1e-6, qPrintable(QString::number(last - first)));
    }

    // ------------------------------------------------------------ props

    void three_golds_land_into_the_triptych() {
        stage(QStringLiteral("sanjindao"));
        // No hand was given, so the three tiles are the golds of the demo hand, 5m, and not the 3p
        // passed in.
        QCOMPARE(tile_names(_stage.object()), (QStringList{"Tile 5m gold", "Tile 5m gold", "Tile 5m gold"}));
        QCOMPARE(_overlay->findChildren<QQuickItem*>(QStringLiteral("TriptychPanel")).size(), 3);
        run_for(0.2);
        // At 0.2 s no tile has landed yet; by 1.4 s all three have, each with one cue, one shake
        // and one burst of gold leaf.
        QVERIFY(_cues.isEmpty());
        run_for(1.2);
        QCOMPARE(_cues, (QStringList{"kong", "kong", "kong"}));
        QCOMPARE(calls_starting("shake"), (QStringList{"shake 0.45", "shake 0.45", "shake 0.45"}));
        int bursts = 0;
        for (QQuick3DObject* c : children3d(_stage.object())) bursts += c->objectName() == QLatin1String("GoldLeafBurst");
        QCOMPARE(bursts, 3);
        // The showcase comes at 1.65 s.
        QVERIFY(_stage.object()->findChild<QObject*>(QStringLiteral("HandShowcase")));
    }

    void one_suit_scrolls_sixteen_and_fans_seventeen() {
        // Seventeen tiles with a single 3p, the gold that stage() passes. It is the fourth, so it
        // is among the sixteen on the scroll and gives the one gold tile expected there.
        const TileList hand = hand_of("2p 2p 2p 3p 4p 5p 6p 6p 6p 7p 8p 9p 1p 1p 4p 4p 4p");
        stage(QStringLiteral("qingyise"), hand);
        QCOMPARE(tile_names(_stage.object()).size(), 16);
        QCOMPARE(tile_names(_stage.object()).count(QStringLiteral("Tile 3p gold")), 1);
        QCOMPARE(fan_tiles(), 17);
        // Looked for at the start and again after 3 s, so a showcase that came late would be found
        // too.
        QVERIFY(!_stage.object()->findChild<QObject*>(QStringLiteral("HandShowcase")));
        run_for(3.0);
        QVERIFY(!_stage.object()->findChild<QObject*>(QStringLiteral("HandShowcase")));
    }

    void eight_flowers_ring_whatever_the_hand() {
        // The three tiles given must not reach the ring, which is made of the eight flowers alone,
        // each shown as gold.
        stage(QStringLiteral("baxian"), hand_of("1m 2m 3m"), 0.65);
        QObject* ring = _stage.object()->findChild<QObject*>(QStringLiteral("FlowerRing"));
        QVERIFY(ring);
        QCOMPARE(tile_names(ring), (QStringList{"Tile 1f gold", "Tile 2f gold", "Tile 3f gold", "Tile 4f gold",
                                                "Tile 5f gold", "Tile 6f gold", "Tile 7f gold", "Tile 8f gold"}));
        // At this speed the turn lasts 3.2 x 0.65 = 2.08 s; the 0.2 s on top let it finish.
        run_for(3.2 * 0.65 + 0.2);  // the title's hit-stop slows the turn for a moment
        const QQuaternion want = QQuaternion::fromEulerAngles(0, 306, 0);
        const QQuaternion got = SceneNode(ring).node()->property("rotation").value<QQuaternion>();
        // Quaternions are compared because 306 degrees may read back as -54 in Euler angles. The
        // absolute value is taken since q and -q are the same rotation, and 0.99999 leaves room
        // for about half a degree.
        QVERIFY2(qAbs(QQuaternion::dotProduct(want, got)) > 0.99999, qPrintable(vec(SceneNode(ring).euler())));
        QVERIFY(_stage.object()->findChild<QObject*>(QStringLiteral("CinematicInkSea")));
    }

    // ------------------------------------------------------------ title

    void the_titles_motion_follows_reduce_motion_data() {
        QTest::addColumn<bool>("reduce_motion");
        QTest::newRow("motion on") << false;
        QTest::newRow("reduce_motion on") << true;
    }
    // A reduced cinematic (the theme was seen) still shakes and stops for
    // its title at 0.19 s unless the player turned motion down.
    void the_titles_motion_follows_reduce_motion() {
        QFETCH(bool, reduce_motion);
        _cfg->reduce_motion = reduce_motion;
        stage(QStringLiteral("jinque"), {}, 1.0, true);
        // Stops just short of the title's stroke at 0.19 s; the next 0.02 s carry the clock past
        // it, so both sides of the moment are checked.
        run_for(0.18);
        QVERIFY(!JuiceManager::is_hitstop_active());
        run_for(0.02);
        QCOMPARE(JuiceManager::is_hitstop_active(), !reduce_motion);
        QObject* shake = JuiceManager::shake_transform(_overlay);
        QCOMPARE(shake != nullptr, !reduce_motion);
        QQuickItem* glyph = overlay_child(CinematicYakuman::TITLE_GLYPH_NAME);
        QVERIFY(glyph);
        // The zoom acts on the glyph's parent, so the glyph's own scale would not show it.
        QQuickItem* zoom = glyph->parentItem();
        QCOMPARE(zoom->scale() > 1.0, !reduce_motion);
        run_for(0.5);
        // Both rows end alike: whatever the motion, the title stands at full size with its strokes
        // complete.
        QCOMPARE(zoom->scale(), 1.0);
        QCOMPARE(glyph->property("progress").toDouble(), 1.0);
    }

    // With the cut-in art: motion on, it slides from 136 px left at 116 %
    // and drifts on; with reduce_motion it only fades in from 76 px left
    // to 6 px left, at full size.
    void the_cut_in_slides_by_the_motion_switch_data() {
        // The three positions are offsets from the cut-in's left edge: at the start, after the
        // slide, and near the end.
        QTest::addColumn<bool>("reduce_motion");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("settled");
        QTest::addColumn<double>("late");
        QTest::newRow("motion on") << false << -136.0 << -6.0 << 10.0;
        QTest::newRow("reduce_motion on") << true << -76.0 << -6.0 << -6.0;
    }
    void the_cut_in_slides_by_the_motion_switch() {
        QFETCH(bool, reduce_motion);
        QFETCH(double, from);
        QFETCH(double, settled);
        QFETCH(double, late);
        _cfg->reduce_motion = reduce_motion;
        stage(QStringLiteral("jinque"), {}, 1.0, true);
        QQuickItem* cut = overlay_child(QStringLiteral("CinematicCutin"));
        QVERIFY(cut);  // the build draws every character's cut-in
        const double left = 0.01 * 1280;
        // Read before the clock has moved, so the starting place, opacity and scale must be set by
        // the staging itself and not by the first step of a tween.
        QCOMPARE(cut->x() - left, from);
        QCOMPARE(cut->opacity(), 0.0);
        QCOMPARE(cut->scale(), reduce_motion ? 1.0 : 1.16);
        run_for(0.15 + 0.3 + 0.1);  // past the slide, with the hit-stop's slowing
        // With motion on, the drift from -6 towards 10 has begun by now, so only a lower bound can
        // be given. With reduce_motion the figure rests at -6 and can be checked from both sides.
        if (reduce_motion) QVERIFY(qAbs(cut->x() - left - settled) < 0.5);
        else QVERIFY(cut->x() - left > settled - 0.5);  // drifting on from there
        QCOMPARE(cut->opacity(), 1.0);
        QCOMPARE(cut->scale(), 1.0);
        run_for(2.4);
        // The drift is over by now: 16 px further right with motion on, unmoved with
        // reduce_motion.
        QVERIFY2(qAbs(cut->x() - left - late) < 0.5, qPrintable(QString::number(cut->x() - left)));
    }

    // ----------------------------------------------------- without table

    void without_a_table_only_the_2d_pieces_play() {
        stage(QStringLiteral("sanjindao"), {}, 1.0, false, false);
        // No table was handed over, so the recorder must stay empty, the stage clean-up included.
        QVERIFY(_calls.isEmpty());
        QCOMPARE(_overlay->findChildren<QQuickItem*>(QStringLiteral("TriptychPanel")).size(), 3);
        QVERIFY(overlay_child(CinematicYakuman::TITLE_GLYPH_NAME));
        QCOMPARE(fan_tiles(), 17);
        run_for(2.0);
        // The landings belong to props on the table. Two seconds is past the time the three are
        // down in the test with a table, and still no cue may sound.
        QVERIFY(_cues.isEmpty());
        QVERIFY(children3d(_stage.object()).isEmpty());
    }

    // On the real table: the clean-up at the job's start (and the
    // cinematic's own emptying of the stage) frees only what was there, so
    // the props put in just after are alive a frame later.
    void props_outlive_the_start_clean_up_on_the_table() {
        TableStage ts;
        QVERIFY(ts.show());
        auto* d = new CeremonyDirector({&ts.clock, ts.config.get(), nullptr}, ts.window->ui_root());
        d->bind_table(ts.table.get());
        QObject* root = ts.table->cinematic_stage_root().object();
        const auto job = CeremonyJob::big_hand(QStringLiteral("sanjindao"), QStringLiteral("林清"), {},
                                               QStringLiteral("5m"));
        d->enqueue(job);
        // Lets the first job put its props on the stage; their addresses are kept to tell them
        // from the second job's.
        ts.advance(1.0);
        const QList<QQuick3DObject*> first = children3d(root);
        QVERIFY(!first.isEmpty());
        QVERIFY(d->request_skip());
        // Enqueued straight after the skip, while objects of the first job may still be waiting
        // for deletion. This is where a clean-up that reached too far would take the new props
        // along.
        d->enqueue(job);
        ts.advance(1.0 / 60.0);
        // Delivers the waiting deletions, after which whatever is still on the stage has outlived
        // the clean-up.
        flush_deletes();
        ts.advance(1.0 / 60.0);
        const QList<QQuick3DObject*> now = children3d(root);
        // The new job's three golds and its (still hidden) hand showcase.
        QCOMPARE(now.size(), 4);
        QCOMPARE(now.back()->objectName(), QStringLiteral("HandShowcase"));
        QCOMPARE(children3d(now.back()).size(), 17);
        // Compares addresses only and reads nothing through the old pointers, whose objects may be
        // gone.
        for (QQuick3DObject* c : now) QVERIFY(!first.contains(c));
        // The director was built on the stage's clock, settings and window, so it is deleted
        // before they go out of scope.
        delete d;
    }

    // Through the director: a skip after 0.8 s leaves nothing behind.
    void a_skip_leaves_no_overlay_or_stage_child() {
        auto* d = new CeremonyDirector({_clock.get(), _cfg.get(), nullptr}, _w->ui_root());
        // The director takes this table over. It writes into the same list and stands on the same
        // stage node as the fixture's own, so the usual helpers see what it does.
        d->bind_table(std::make_unique<StageTable>(&_calls, _stage.object()));
        d->enqueue(CeremonyJob::big_hand(QStringLiteral("baxian"), QStringLiteral("林清"), {}, QStringLiteral("5m")));
        run_for(0.5);
        // At 0.5 s a skip is still refused, and the refusal must leave the overlay and the props
        // where they are. At 0.85 s the same call is granted.
        QVERIFY(!d->request_skip());
        QVERIFY(!d->stage_overlay()->childItems().isEmpty());
        QVERIFY(!children3d(_stage.object()).isEmpty());
        run_for(0.35);
        QVERIFY(d->request_skip());
        // Items given to deleteLater() by the skip are gone after this, so the counts below show
        // what really stays.
        flush_deletes();
        QVERIFY(d->stage_overlay()->childItems().isEmpty());
        QVERIFY(children3d(_stage.object()).isEmpty());
        // Nothing of it moves on afterwards.
        run_for(3.0);
        QVERIFY(children3d(_stage.object()).isEmpty());
        // Deleted here because cleanup() goes on to destroy the window, the stage and the clock it
        // works on.
        delete d;
    }
};

QTEST_MAIN(TestCinematicYakuman)
#include "test_cinematic_yakuman.moc"
