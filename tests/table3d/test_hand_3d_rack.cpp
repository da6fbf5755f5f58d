/*
 * Drives a Hand3DRack through player views and pointer records and checks the signals, effects and
 * scene nodes that come out. The gesture rows are lists of steps that one loop turns into pointer
 * records; the rack's callbacks and signals all write into a single string log, so the order of
 * sounds, vibrations, toasts and signals is checked as well as their content. The other tests read
 * node positions, materials and screen queries directly. Animation time moves only when a test
 * ticks the manual clock, so a check made straight after a call sees the state before any glide
 * has run.
 */
#include <QtTest>

#include <QQuick3DObject>

#include <memory>

#include "game_clock.h"
#include "hand_3d_rack.h"
#include "scene_diagnostics.h"
#include "scene_test_support.h"
#include "scene_window.h"
#include "tile_mesh_factory.h"

// The tile rack on the manual clock in a window that is never shown: its
// gestures end to end (pointer records at the tiles' screen centres, the
// signals and the effects in one ordered log), how views rebuild it, and
// what its frame loop shows.
namespace {

// Sixteen tiles; with gold "5m" the two 5m sort first. Ids are 100 + the
// position here.
const char* const KINDS[16] = {"1m", "5m", "2m", "3m", "4p", "5p", "6p", "7s",
                               "8s", "9s", "1p", "2p", "3p", "9m", "5m", "9m"};

// The id of a tile is 100 plus its place in the hand vector, not its place on the rack, which
// sorts. An empty gold string leaves gold_kind unset, which is how a round before the gold is
// announced is built.
PlayerView view_of(bool can_discard, const QString& gold = QStringLiteral("5m"), int n = 16,
                   std::optional<int> drawn = std::nullopt) {
    PlayerView v;
    v.phase = std::string(Phase::PLAYER_TURN);
    if (!gold.isEmpty()) v.gold_kind = gold.toStdString();
    // Above sixteen tiles the kinds repeat while the ids go on counting: i = 16 would give id 116
    // and kind 1m again.
    for (int i = 0; i < n; ++i) v.hand.push_back({100 + i, KINDS[i % 16]});
    v.just_drawn_tile_id = drawn;
    v.available_actions.can_discard = can_discard;
    // Four seats with their own numbers are always present, so a test can put melds into seats[0]
    // without resizing first.
    v.seats.resize(4);
    for (int s = 0; s < 4; ++s) v.seats[size_t(s)].seat = s;
    return v;
}

// Declaration order matters: members die in reverse, so the rack goes before the camera, window
// and clock it was built on. The lambdas hold this, so a Fixture must stay where it was
// constructed.
struct Fixture {
    GameClock clock;
    std::unique_ptr<SceneWindow> window;
    SceneNode camera;
    std::unique_ptr<Hand3DRack> rack;
    QStringList log;

    Fixture() {
        window = std::make_unique<SceneWindow>(&clock);
        window->resize(1280, 720);
        window->set_continuous(false);
        camera = window->camera();
        // Differs from the 31.0 that queries_and_motions expects once the camera is unbound, so
        // that check can tell the fallback from the bound value.
        camera.set("fieldOfView", 34.0);
        Hand3DRack::Services svc;
        svc.clock = &clock;
        svc.effects.play_sfx = [this](const QString& cue, double pitch) {
            // The pitch prints in its shortest form, so 1.0 becomes "1" and 1.18 stays "1.18"; the
            // expected strings rely on this.
            log << QStringLiteral("sfx %1 %2").arg(cue).arg(pitch);
        };
        svc.effects.vibrate = [this](int ms) { log << QStringLiteral("vibrate %1").arg(ms); };
        svc.effects.push_toast = [this](const QString& m, const QString& level) {
            log << QStringLiteral("toast %1 %2").arg(m, level);
        };
        rack = std::make_unique<Hand3DRack>(window.get(), camera.object(), svc);
        rack->bind_camera(camera);
        QObject::connect(rack.get(), &Hand3DRack::tile_hovered, [this](const QString& k) { log << "hovered " + k; });
        QObject::connect(rack.get(), &Hand3DRack::tile_selected, [this](const Tile& t) {
            // A tile with a negative id stands for a cleared selection and is logged as "selected
            // {}".
            log << (t.id < 0 ? QStringLiteral("selected {}") : QStringLiteral("selected %1").arg(t.id));
        });
        QObject::connect(rack.get(), &Hand3DRack::tile_discard_requested, [this](int id, const QString& k) {
            log << QStringLiteral("discard %1 %2").arg(id).arg(k);
        });
        QObject::connect(rack.get(), &Hand3DRack::drag_status_changed, [this](bool a, bool r, bool g) {
            // The three flags become three digits. In the rows below "drag 100" is a drag short of
            // the detent, "drag 110" one past it, "drag 111" the same with a gold tile, and "drag
            // 000" the end of the drag.
            log << QStringLiteral("drag %1%2%3").arg(int(a)).arg(int(r)).arg(int(g));
        });
    }
    void tick(double seconds) { clock.advance(seconds, 1.0 / 60.0); }
};

// One step of a scenario.
enum class Op { MousePress, MouseRelease, MouseMove, RightPress, RightRelease, TouchPress, TouchRelease, TouchMove,
                Cancel, View, Block, Hide };
// The rows fill this by position in braces, so the field order is part of their meaning. The tile
// is a place on the rack from the left, not an id: with gold 5m, place 2 is id 100. View, Block
// and Hide read only the op, yet still move the step time on.
struct Step {
    Op op;
    int tile = -1;      // the point is this tile's screen centre (taken before the first step) ...
    QPointF off;        // ... plus this offset; tile -1: a point above the rack
    qint64 t = -1;      // time in ms; -1: 100 ms after the previous step
    int finger = 1;
    bool from_touch = false;
};

// These three leave the time at -1, so a row built from them runs at 100 ms a step.
Step press(int tile, QPointF off = {}) { return {Op::MousePress, tile, off}; }
Step release(int tile, QPointF off = {}) { return {Op::MouseRelease, tile, off}; }
Step move(int tile, QPointF off = {}) { return {Op::MouseMove, tile, off}; }

}  // namespace

// QTest's data columns need the type known to the meta-type system. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace, and before the
// first addColumn or QFETCH that uses it.
Q_DECLARE_METATYPE(std::vector<Step>)

class TestHand3DRack : public QObject {
    Q_OBJECT
public:
    // QTest calls initMain before it creates the application object, early enough for a choice of
    // graphics backend.
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private slots:
    void initTestCase() { SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal); }
    // QTest runs init before each test function and before each data row, so no row starts with
    // tile meshes cached by the one before.
    void init() { TileMeshFactory::clear_caches(); }

    // Each row gives whether a discard is allowed, the steps, and the whole log they must produce.
    // Nothing may be missing or extra, so an empty list means the gesture has to be ignored
    // completely.
    void gestures_data() {
        QTest::addColumn<bool>("can_discard");
        QTest::addColumn<std::vector<Step>>("steps");
        QTest::addColumn<QStringList>("expect");
        // display order with gold 5m: 101 5m, 114 5m, 100 1m, 102 2m, 103 3m, ...
        const QStringList select_1m = {"sfx select_tick 1", "vibrate 8", "selected 100", "hovered 1m"};
        // The selection and the hover are cleared before the discard is requested, so a listener
        // to the discard already sees an empty selection.
        const QStringList discard_1m = {"selected {}", "hovered ", "discard 100 1m"};
        const QStringList detent = {"vibrate 14", "sfx select_tick 1.18"};
        const QString warn = "toast 「五万」为本局金牌！再次点击或上滑确认打金（将锁平胡一圈） warn";
        // Screen y grows downwards, so up is negative. The detent lies above 30 px and at 40 px or
        // less: up40 crosses it, up20 and up30 do not.
        const QPointF up30(0, -30), up40(0, -40), up20(0, -20);

        QTest::newRow("tap, tap again: discard") << true
            << std::vector<Step>{press(2), release(2), press(2), release(2)} << select_1m + discard_1m;
        // Without a discard the second tap on the selected tile is not a confirmation; it repeats
        // the whole selection, sound and vibration included.
        QTest::newRow("tap again, no discard: selects again") << false
            << std::vector<Step>{press(2), release(2), press(2), release(2)} << select_1m + select_1m;
        // 30 px is too far for a tap and too short for the detent, so the release neither selects
        // nor discards.
        QTest::newRow("drag up 30 px: nothing") << true
            << std::vector<Step>{press(2), move(2, up30), release(2, up30)} << QStringList{"drag 100", "drag 000"};
        // The detent sounds on each upward crossing and stays quiet on the way back: 40 px gives
        // 110, 20 px gives 100, 40 px gives 110 again with its sound. The release discards because
        // the tile is past the detent at that moment.
        QTest::newRow("drag past the detent, back, past again, release") << true
            << std::vector<Step>{press(2), move(2, up40), move(2, up20), move(2, up40), release(2, up40)}
            << QStringList{detent + QStringList{"drag 110", "drag 100"} + detent +
                           QStringList{"drag 110", "drag 000"} + discard_1m};
        // Place 0 is the gold tile 101. The first release past the detent only warns, and the rack
        // remembers this: the following plain tap discards at once, without selecting the tile
        // first.
        QTest::newRow("gold: warning first, then the second attempt") << true
            << std::vector<Step>{press(0), move(0, up40), release(0, up40), press(0), release(0)}
            << QStringList{detent + QStringList{"drag 111", "drag 000", warn, "vibrate 24", "selected {}",
                                                "hovered ", "discard 101 5m"}};
        // The second tap on 101 warns. Selecting 100 in between drops that warning, so the last
        // tap on 101, which would otherwise confirm, warns once more and no discard appears in the
        // log.
        QTest::newRow("gold: another selection between warns again") << true
            << std::vector<Step>{press(0), release(0), press(0), release(0), press(2), release(2), press(0),
                                 release(0), press(0), release(0)}
            << QStringList{QStringList{"sfx select_tick 1", "vibrate 8", "selected 101", "hovered 5m", warn,
                                       "vibrate 24"} +
                           select_1m +
                           QStringList{"sfx select_tick 1", "vibrate 8", "selected 101", "hovered 5m", warn,
                                       "vibrate 24"}};
        // The offset (6, -7) is about 9.2 px long, just inside the limit.
        QTest::newRow("jitter under 10 px is a tap") << true
            << std::vector<Step>{press(2), move(2, {6, -7}), release(2, {6, -7})} << select_1m;
        // Each tile is selected as the pointer enters it. The pressed tile 100 never appears in
        // the log, and the release on place 4 adds nothing because 103 was selected on the way.
        QTest::newRow("slide-select without a discard") << false
            << std::vector<Step>{press(2), move(3), move(4), release(4)}
            << QStringList{"sfx select_tick 1", "vibrate 8", "selected 102", "hovered 2m", "sfx select_tick 1",
                           "vibrate 8", "selected 103", "hovered 3m"};
        // With a discard allowed the sideways travel carries the tile instead of moving the
        // selection. With no upward travel the detent is not reached, so the release puts the tile
        // back.
        QTest::newRow("the same slide with a discard is a drag") << true
            << std::vector<Step>{press(2), move(4), release(4)} << QStringList{"drag 100", "drag 000"};
        QTest::newRow("a press on nothing clears the selection once") << true
            << std::vector<Step>{press(2), release(2), press(-1), release(-1), press(-1), release(-1)}
            << select_1m + QStringList{"selected {}", "hovered "};
        // Moving 3 px within the same tile is not reported again. With nothing selected, leaving
        // the tiles reports an empty kind; once 100 is selected, leaving them reports 1m, the kind
        // of the selected tile.
        QTest::newRow("hover") << false
            << std::vector<Step>{move(2), move(2, {3, 0}), move(3), move(-1), press(2), release(2), move(3), move(-1)}
            << QStringList{"hovered 1m", "hovered 2m", "hovered "} + select_1m +
                   QStringList{"hovered 2m", "hovered 1m"};
        // Finger 2 presses and releases on another tile while finger 1 is down. Neither record may
        // select that tile or end the first finger's tap.
        QTest::newRow("a second finger is ignored") << true
            << std::vector<Step>{{Op::TouchPress, 2, {}, -1, 1}, {Op::TouchPress, 3, {}, -1, 2},
                                 {Op::TouchRelease, 3, {}, -1, 2}, {Op::TouchRelease, 2, {}, -1, 1}}
            << select_1m;
        QTest::newRow("touch drag past the detent") << true
            << std::vector<Step>{{Op::TouchPress, 2}, {Op::TouchMove, 2, up40}, {Op::TouchRelease, 2, up40}}
            << QStringList{detent + QStringList{"drag 110", "drag 000"} + discard_1m};
        // The flag alone is enough to drop these records; no touch comes before them.
        QTest::newRow("mouse made from a touch") << true
            << std::vector<Step>{{Op::MousePress, 2, {}, -1, 0, true}, {Op::MouseRelease, 2, {}, -1, 0, true}}
            << QStringList{};
        // The touch lands on nothing, so it logs nothing itself but starts the quiet period for
        // the mouse: 1599 - 1000 = 599 ms is still inside it.
        QTest::newRow("mouse 599 ms after a touch") << true
            << std::vector<Step>{{Op::TouchPress, -1, {}, 1000}, {Op::TouchRelease, -1, {}, 1000},
                                 {Op::MousePress, 2, {}, 1599}, {Op::MouseRelease, 2, {}, 1599}}
            << QStringList{};
        // 1600 - 1000 = 600 ms is the first accepted value, so the period excludes its upper end.
        QTest::newRow("mouse 600 ms after a touch") << true
            << std::vector<Step>{{Op::TouchPress, -1, {}, 1000}, {Op::TouchRelease, -1, {}, 1000},
                                 {Op::MousePress, 2, {}, 1600}, {Op::MouseRelease, 2, {}, 1600}}
            << select_1m;
        QTest::newRow("other buttons") << true
            << std::vector<Step>{{Op::RightPress, 2}, {Op::RightRelease, 2}} << QStringList{};
        // The tile was past the detent when the view arrived, yet the later release must not
        // discard it. The drag is closed with one "drag 000", and the selection of 100 is not
        // reported as cleared.
        QTest::newRow("a view mid-drag ends it silently") << true
            << std::vector<Step>{press(2), release(2), press(3), move(3, up40), {Op::View}, release(3, up40)}
            << select_1m + detent + QStringList{"drag 110", "drag 000"};
        // Blocking closes the drag at once; the release that follows and a full tap afterwards
        // leave no trace.
        QTest::newRow("blocking mid-drag, then nothing") << true
            << std::vector<Step>{press(2), move(2, up20), {Op::Block}, release(2, up20), press(2), release(2)}
            << QStringList{"drag 100", "drag 000"};
        // The cancel ends the drag without a discard even though it was past the detent. The next
        // tap uses finger 5, which would be ignored if the rack still waited for finger 1.
        QTest::newRow("a cancelled touch frees the finger") << true
            << std::vector<Step>{{Op::TouchPress, 2}, {Op::TouchMove, 2, up40}, {Op::Cancel},
                                 {Op::TouchPress, 2, {}, -1, 5}, {Op::TouchRelease, 2, {}, -1, 5}}
            << detent + QStringList{"drag 110", "drag 000"} + select_1m;
        QTest::newRow("a hidden rack") << true
            << std::vector<Step>{{Op::Hide}, press(2), release(2), move(3)} << QStringList{};
    }

    void gestures() {
        QFETCH(bool, can_discard);
        QFETCH(std::vector<Step>, steps);
        QFETCH(QStringList, expect);
        Fixture f;
        f.rack->sync_view(view_of(can_discard));
        f.tick(0.1);
        std::vector<QPointF> centre;
        // Taken once, while the tiles are at rest. Selected and dragged tiles move, so asking
        // again during the steps would shift the points and change what the pixel offsets mean.
        for (int i = 0; i < f.rack->get_tile_count(); ++i) centre.push_back(f.rack->get_tile_screen_center(i));
        // The first step without a time of its own is at 10100 ms. Rows with explicit times simply
        // replace the running value.
        qint64 t = 10000;
        for (const Step& s : steps) {
            t = s.t >= 0 ? s.t : t + 100;
            // Place -1 becomes a point half way across the window and well above the tiles.
            const QPointF p = (s.tile >= 0 ? centre[size_t(s.tile)] : QPointF(640, 200)) + s.off;
            PointerRecord r;
            r.point = p;
            r.time_ms = t;
            r.finger = s.finger;
            r.from_touch = s.from_touch;
            switch (s.op) {
            // These three act on the rack itself and skip the tick below, so the next pointer
            // record arrives in the same frame as the change.
            case Op::View: f.rack->sync_view(view_of(can_discard)); continue;
            case Op::Block: f.rack->set_input_blocked(true); continue;
            case Op::Hide: f.rack->set_visible(false); continue;
            case Op::MousePress: r.kind = PointerRecord::Kind::MousePress; break;
            case Op::MouseRelease: r.kind = PointerRecord::Kind::MouseRelease; break;
            case Op::MouseMove: r.kind = PointerRecord::Kind::MouseMove; break;
            case Op::RightPress: r.kind = PointerRecord::Kind::MousePress, r.left_button = false; break;
            case Op::RightRelease: r.kind = PointerRecord::Kind::MouseRelease, r.left_button = false; break;
            case Op::TouchPress: r.kind = PointerRecord::Kind::TouchPress, r.from_touch = true; break;
            case Op::TouchRelease: r.kind = PointerRecord::Kind::TouchRelease, r.from_touch = true; break;
            case Op::TouchMove: r.kind = PointerRecord::Kind::TouchMove, r.from_touch = true; break;
            case Op::Cancel: r.kind = PointerRecord::Kind::Cancel; break;
            }
            f.rack->handle_pointer(r);
            // One frame after each record lets the rack react as it would in play before the next
            // record comes.
            f.tick(1.0 / 60.0);
        }
        QCOMPARE(f.log, expect);
        // Whatever the row did, no drag may be left open at its end.
        QVERIFY(f.rack->get_dragging_tile_kind().isEmpty());
    }

    // What the frame loop shows for each state, and where the coach bars go.
    void the_frame_loop_lifts_and_lights_by_state() {
        Fixture f;
        f.rack->sync_view(view_of(true));
        f.tick(0.2);
        const auto amount = [&](int i) { return SceneFactory::get(f.rack->tile_material(i), "highlight_amount").toDouble(); };
        // The offset from the resting place in the layout, so the expected numbers below do not
        // depend on where a tile stands.
        const auto lift = [&](int i) { return f.rack->tile_node(i).position() - f.rack->layout().hand[size_t(i)].base_pos; };

        // a selection shows in the same frame, then glides to 0.155 up, 0.06 forward
        f.rack->select_tile_by_id(100);
        // Tile 100 is at place 2. No tick has run since the selection, so this is the jump made
        // inside the call itself.
        QVERIFY(lift(2).y() >= 0.036f - 1e-6f);
        QCOMPARE(amount(2), 0.55);
        f.tick(0.6);
        QVERIFY((lift(2) - QVector3D(0, 0.155f, 0.06f)).length() < 1e-4f);

        // the call preview outranks the selection, in its accent
        f.rack->set_call_preview({100, 102}, QColor("#e0a030"));
        f.tick(0.6);
        // Tile 100 is still selected, but the preview's lower lift and its own highlight replace
        // those of the selection instead of adding to them.
        QVERIFY((lift(2) - QVector3D(0, 0.11f, 0.05f)).length() < 1e-4f);
        QCOMPARE(amount(2), 0.78);
        QCOMPARE(SceneFactory::get(f.rack->tile_material(2), "highlight_color").value<QColor>(), QColor("#e0a030"));
        f.rack->set_call_preview({}, QColor());
        f.tick(0.6);

        // the coach bars: under their tiles' feet, only while a discard is allowed
        f.rack->set_recommended_tiles({103, -4, 103, 104, 105, 106});
        // The negative id and the repeated 103 must not use up a bar: 103, 104 and 105 take bars
        // 0, 1 and 2, which the loop below checks one by one.
        f.tick(0.1);
        const auto index_of = [&](int id) {
            for (int i = 0; i < f.rack->get_tile_count(); ++i)
                if (f.rack->tile_at(i).id == id) return i;
            return -1;
        };
        for (int r = 0; r < 3; ++r) {
            SceneModel bar = f.rack->coach_bar(r);
            const int idx = index_of(103 + r);
            QVERIFY2(bar.get("visible").toBool(), qPrintable(QString::number(r)));
            const QVector3D want = f.rack->tile_node(idx).position() + QVector3D(0, -0.016f, 0.088f);
            QVERIFY((bar.position() - want).length() < 1e-5f);
        }
        // the selected tile's bar follows it up
        f.rack->select_tile_by_id(103);
        f.tick(0.6);
        QVERIFY((f.rack->coach_bar(0).position() - (f.rack->tile_node(4).position() + QVector3D(0, -0.016f, 0.088f)))
                    .length() < 1e-5f);
        const double w0 = f.rack->coach_bar(0).get("scale").value<QVector3D>().x();
        f.tick(0.2);
        QVERIFY(std::abs(f.rack->coach_bar(0).get("scale").value<QVector3D>().x() - w0) > 1e-5);  // it pulses
        // The recommendation itself is not withdrawn; losing the right to discard is enough to
        // hide the bars.
        f.rack->sync_view(view_of(false));
        f.tick(0.05);
        for (int r = 0; r < 3; ++r) QVERIFY(!f.rack->coach_bar(r).get("visible").toBool());

        // a drag follows the pointer sideways and up, tilts, and comes forward
        f.rack->sync_view(view_of(true));
        // Lets the tiles settle before the screen centre is taken, so that the drag offset is
        // measured from a tile at rest.
        f.tick(0.6);
        const QPointF c = f.rack->get_tile_screen_center(2);
        f.rack->handle_pointer({PointerRecord::Kind::MousePress, c, -1, true, false, 10000});
        f.rack->handle_pointer({PointerRecord::Kind::MouseMove, c + QPointF(50, -100), -1, true, false, 10100});
        f.tick(0.6);
        // 50 px right and 100 px up end as 0.22 sideways and 0.48 up, with 0.22 forward. The
        // looser tolerance leaves room for the end of the glide.
        QVERIFY((lift(2) - QVector3D(0.22f, 0.48f, 0.22f)).length() < 1e-3f);
        // The tilt is given in radians and the node holds degrees: -0.07 rad is about -4.0
        // degrees, against the direction of the sideways pull.
        QVERIFY(std::abs(f.rack->tile_node(2).get("eulerRotation").value<QVector3D>().z() -
                         float(qRadiansToDegrees(-0.07))) < 0.05f);
        QCOMPARE(amount(2), 0.95);
        QCOMPARE(f.rack->get_dragging_tile_kind(), QStringLiteral("1m"));
        // its shadow grew to its cap (lift 0.48: 1.4 times)
        QVERIFY(std::abs(f.rack->tile_shadow(2).get("scale").value<QVector3D>().x() - 0.255f * 1.4f * 0.01f) < 1e-5f);
    }

    void views_rebuild_by_tile_id() {
        Fixture f;
        // a fresh hand stands sorted, the gold kind first, at once
        f.rack->sync_view(view_of(true, QString()));
        QCOMPARE(f.rack->tile_at(0).kind, std::string("1m"));
        // Exact equality with no tick before it: the first hand is placed directly and does not
        // glide in.
        QCOMPARE(f.rack->tile_node(0).position(), f.rack->layout().hand[0].base_pos);
        QVERIFY(!f.rack->tile_node(0).object()->findChild<QObject*>("GoldSealBadge"));
        // Remembers which scene object shows which tile id, so the checks below can tell a reused
        // node from a new one that merely looks the same.
        std::map<int, QObject*> nodes;
        for (int i = 0; i < 16; ++i) nodes[f.rack->tile_at(i).id] = f.rack->tile_node(i).object();

        // announcing the gold: 5m to the front with their seals, same nodes
        f.rack->sync_view(view_of(true));
        QCOMPARE(f.rack->tile_at(0).id, 101);
        QCOMPARE(f.rack->tile_at(1).id, 114);
        for (int i = 0; i < 16; ++i) {
            QCOMPARE(f.rack->tile_node(i).object(), nodes[f.rack->tile_at(i).id]);
            const bool gold = f.rack->tile_at(i).kind == "5m";
            QCOMPARE(bool(f.rack->tile_node(i).object()->findChild<QObject*>("GoldSealBadge")), gold);
            QCOMPARE(SceneFactory::get(f.rack->tile_material(i), "is_gold").toDouble(), gold ? 1.0 : 0.0);
        }
        // reused tiles glide: each waits i x 0.012 s before it moves (2m
        // went from 1 to 3)
        QVERIFY(f.rack->tile_node(3).position() != f.rack->layout().hand[3].base_pos);
        const QVector3D before = f.rack->tile_node(3).position();
        // Place 3 waits 3 x 0.012 = 0.036 s. This stops at 0.035 s, when the tile must not have
        // moved at all; the next 1/30 s takes it well past the wait.
        f.tick(3 * 0.012 - 0.001);
        QCOMPARE(f.rack->tile_node(3).position(), before);
        f.tick(1.0 / 30.0);
        QVERIFY(f.rack->tile_node(3).position() != before);
        f.tick(1.5);
        QVERIFY((f.rack->tile_node(3).position() - f.rack->layout().hand[3].base_pos).length() < 1e-5f);

        // a discard, then a draw: survivors keep their nodes; the drawn tile
        // is new, stands last and enters from the right
        PlayerView after = view_of(true);
        after.hand.erase(after.hand.begin() + 3);  // 103 (3m) leaves
        after.hand.push_back({140, "7p"});
        // Marking 140 as just drawn keeps it at the right end; by its kind, 7p, it would be sorted
        // in among the others.
        after.just_drawn_tile_id = 140;
        f.rack->sync_view(after);
        QCOMPARE(f.rack->get_tile_count(), 16);
        QCOMPARE(f.rack->tile_at(15).id, 140);
        for (int i = 0; i < 15; ++i) QCOMPARE(f.rack->tile_node(i).object(), nodes[f.rack->tile_at(i).id]);
        // Read before any tick, so this is the starting point of the entry: right of its slot, a
        // little above it and forward.
        QVERIFY((f.rack->tile_node(15).position() - f.rack->layout().hand[15].base_pos -
                 QVector3D(0.18f, 0.055f, 0.02f)).length() < 1e-5f);

        // round end: hidden and empty; the next round's hand stands at once
        PlayerView end = view_of(false);
        // The view still carries sixteen tiles; the phase alone empties and hides the rack.
        end.phase = std::string(Phase::ROUND_END);
        f.rack->sync_view(end);
        QCOMPARE(f.rack->get_tile_count(), 0);
        QVERIFY(!f.rack->is_visible());
        f.rack->sync_view(view_of(true));
        QVERIFY(f.rack->is_visible());
        // With no tiles left to reuse, the new hand is placed directly, as the first one was.
        QCOMPARE(f.rack->tile_node(7).position(), f.rack->layout().hand[7].base_pos);
    }

    // The per-view step hands the melds over without a layout: the glide
    // of the last view runs on; a lone set_melds still snaps.
    void melds_and_the_per_view_step() {
        Fixture f;
        PlayerView v = view_of(true, QStringLiteral("5m"), 14);
        Meld peng{std::string(MeldType::PENG), {{120, "7z"}, {121, "7z"}, {122, "7z"}}, 1, 122};
        Meld kong{std::string(MeldType::CONCEALED_KONG), {{130, "5m"}, {131, "5m"}, {132, "5m"}, {133, "5m"}}, {}, {}};
        v.seats[0].melds = {peng, kong};
        f.rack->sync_view(v);
        // Meld tiles are numbered straight through: the peng takes 0 to 2 and the kong 3 to 6, so
        // 3 and 6 are the kong's outer tiles and 4 and 5 its middle ones.
        QCOMPARE(f.rack->meld_tile_count(), 7);
        // the kong's outer tiles face away, with no seal; the middle ones are gold
        QVERIFY(!f.rack->meld_node(3).object()->findChild<QObject*>("GoldSealBadge"));
        QVERIFY(f.rack->meld_node(4).object()->findChild<QObject*>("GoldSealBadge"));

        PlayerView next = v;
        next.hand.erase(next.hand.begin());  // 100 leaves: the rest glide
        // The false asks for no layout. With the default, this call would put the hand in place at
        // once, as the lone call at the end of the test shows.
        f.rack->set_melds(next.seats[0].melds, QStringLiteral("5m"), false);
        f.rack->sync_view(next);
        f.tick(0.1);
        // Place 6 waits 6 x 0.012 = 0.072 s, so 0.1 s after the view it has only just set off and
        // is clearly away from its slot.
        const int moving = 6;
        QVERIFY((f.rack->tile_node(moving).position() - f.rack->layout().hand[size_t(moving)].base_pos).length() > 1e-3f);
        // a lone set_melds snaps everything in place
        f.rack->set_melds({peng}, QStringLiteral("5m"));
        QCOMPARE(f.rack->meld_tile_count(), 3);
        QCOMPARE(f.rack->tile_node(moving).position(), f.rack->layout().hand[size_t(moving)].base_pos);
    }

    void queries_and_motions() {
        Fixture f;
        f.rack->sync_view(view_of(true));
        f.tick(0.1);
        // the discarded tile's old place outlives its node
        const QPointF c = f.rack->get_tile_screen_center(2);
        const QVector3D where = f.rack->tile_node(2).scene_position();
        f.rack->handle_pointer({PointerRecord::Kind::MousePress, c, -1, true, false, 10000});
        f.rack->handle_pointer({PointerRecord::Kind::MouseRelease, c, -1, true, false, 10050});
        f.rack->handle_pointer({PointerRecord::Kind::MousePress, c, -1, true, false, 10100});
        // Taken after the second press and before the release, because the release is what
        // requests the discard. This is the place the rack must still report once the tile has
        // left the hand.
        const QVector3D asked = f.rack->tile_node(2).scene_position();
        f.rack->handle_pointer({PointerRecord::Kind::MouseRelease, c, -1, true, false, 10150});
        QVERIFY(f.log.contains("discard 100 1m"));
        PlayerView after = view_of(false);
        after.hand.erase(after.hand.begin());
        f.rack->sync_view(after);
        QVERIFY((f.rack->get_tile_world_pos_by_id(100) - asked).length() < 1e-5f);
        QVERIFY((asked - where).length() < 0.2f);
        // An id the rack has never held gives the position of the rack's own node.
        QVERIFY((f.rack->get_tile_world_pos_by_id(999) - f.rack->node().scene_position()).length() < 1e-5f);
        QVERIFY((f.rack->get_tile_world_pos_by_id(101) - f.rack->tile_node(0).scene_position()).length() < 1e-5f);

        // the deal wave: tipped back 24°, upright again in order; not for 9 tiles
        f.rack->sync_view(view_of(true));
        f.rack->play_opening_deal_wave();
        f.tick(1.0 / 60.0);
        const auto pitch = [&](int i) { return f.rack->tile_node(i).get("eulerRotation").value<QVector3D>().x(); };
        // After one frame the last tile has hardly begun to rise, so nearly the full tilt is still
        // there.
        QVERIFY(pitch(15) < -23.9f);
        f.tick(0.22);
        // The wave runs from left to right: place 0 is almost upright while place 15 is still more
        // than a degree behind.
        QVERIFY(pitch(0) > -0.5f && pitch(15) < pitch(0) - 1);
        f.tick(0.4);
        QVERIFY(std::abs(pitch(15)) < 0.01f);
        f.rack->sync_view(view_of(true, QStringLiteral("5m"), 9));
        f.rack->play_opening_deal_wave();
        f.tick(1.0 / 60.0);
        QVERIFY(std::abs(pitch(8)) < 1e-4f);

        // the gold flash lifts the gold tiles 0.16 over their glide and back
        f.rack->sync_view(view_of(true));
        // Lets the change from nine tiles to sixteen finish gliding, so the heights below contain
        // the flash alone.
        f.tick(0.6);
        f.rack->play_kai_jin_hand_flash();
        f.tick(0.18);
        const float base0 = f.rack->layout().hand[0].base_pos.y();
        QVERIFY(std::abs(f.rack->tile_node(0).position().y() - base0 - 0.16f) < 0.01f);
        // Place 2 holds 1m, not a gold tile, so it must not move by even a rounding error.
        QCOMPARE(f.rack->tile_node(2).position().y(), f.rack->layout().hand[2].base_pos.y());
        f.tick(0.3);
        QVERIFY(std::abs(f.rack->tile_node(0).position().y() - base0) < 1e-4f);

        // no camera: the fallbacks
        f.rack->bind_camera(SceneNode());
        QCOMPARE(f.rack->get_rightmost_screen_pos(), QPointF(900, 740));
        QCOMPARE(f.rack->get_tile_screen_center(0), QPointF(0, 0));
        QVERIFY(!f.rack->get_hand_bounds_screen());
        // The layout falls back to its own field of view and does not keep the 34 of the camera
        // that was bound before.
        QCOMPARE(f.rack->layout().fov_deg, 31.0);
    }
};

// Q_OBJECT is used in a .cpp here, so the generated moc code has to be included below the class,
// where its definition is visible.
QTEST_MAIN(TestHand3DRack)
#include "test_hand_3d_rack.moc"
