// The compass console, the containers, the win vortex and pillar and the
// hand-avatar pool of a built table on a manual clock: the timer's ring
// parameters, turn and label; a steady timer frame that allocates and
// uploads nothing; the vortex's and the pillar's moments; restyles of the
// seats; the screen queries with and without a camera.
#include <QtTest>

#include <cstdlib>
#include <new>

#include "audio_manager.h"
#include "dozidez_avezo.h"
#include "hand_avatar_3d.h"
#include "label_3d.h"
#include "scene_diagnostics.h"
#include "scene_image_texture.h"
#include "scene_instancing.h"
#include "scene_test_support.h"
#include "table_layout.h"
#include "table_scene_fixture.h"

#include "alloc_counter.h"

namespace {
// Reads a property as double, so shader parameters can be compared with plain literals whatever
// number type they are stored in.
double num(const SceneObject& o, const char* p) { return o.get(QString::fromLatin1(p)).toDouble(); }
// A turn by an angle about y takes +z to (sin, 0, cos), so atan2 of x and z gives the angle back.
// It returns -90 for a turn of 270, hence the added 360. The limit is -0.5 and not 0, so that
// rounding noise just below zero stays near 0 and does not become almost 360.
float yaw_of(const SceneNode& n) {
    // the ring turns about y only; read it from where its local +z points
    const QVector3D f = n.get(QStringLiteral("rotation")).value<QQuaternion>().rotatedVector({0, 0, 1});
    float deg = float(qRadiansToDegrees(std::atan2(f.x(), f.z())));
    if (deg < -0.5f) deg += 360.0f;
    return deg;
}
}  // namespace

// Apart from the label rule, which is a plain function, the tests build a fresh stage on a clock
// that moves only when told to. Effects can thus be checked just before and just after their
// moments, and the times in the comments are sums of the steps so far.
class TestTableCompass : public QObject {
    Q_OBJECT
public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private slots:
    // Fatal diagnostics are switched on before a stage is built, so they cover the tests below as
    // well. The display check decides between failing and skipping once for the whole program.
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        if (!SceneTestSupport::can_render_3d()) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
    }

    // The rows cover the choices in turn: a reserve not yet in use is appended after a plus sign,
    // otherwise the seconds get an "s", and urgency changes the colour but not the text. A seat or
    // a countdown of -1 gives an empty text, even with urgent set.
    void timer_label_rule_data() {
        QTest::addColumn<int>("rel");
        QTest::addColumn<int>("display");
        QTest::addColumn<int>("reserve");
        QTest::addColumn<bool>("in_reserve");
        QTest::addColumn<bool>("urgent");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");  // invalid: the colour is kept
        QTest::newRow("base and reserve") << 2 << 5 << 15 << false << false << "5+15" << DozidezAvezo::IVORY_100;
        QTest::newRow("in reserve") << 0 << 8 << 8 << true << false << "8s" << DozidezAvezo::GOLD_300;
        QTest::newRow("urgent") << 0 << 8 << 8 << true << true << "8s" << QColor("#bb5754");
        QTest::newRow("no reserve left") << 1 << 12 << 0 << false << false << "12s" << DozidezAvezo::IVORY_100;
        QTest::newRow("no seat") << -1 << 5 << 3 << false << false << "" << QColor();
        QTest::newRow("no countdown") << 3 << -1 << 3 << false << true << "" << QColor();
    }
    void timer_label_rule() {
        QFETCH(int, rel);
        QFETCH(int, display);
        QFETCH(int, reserve);
        QFETCH(bool, in_reserve);
        QFETCH(bool, urgent);
        QFETCH(QString, text);
        QFETCH(QColor, color);
        const TableLayout::TimerLabel l = TableLayout::compass_timer_label(rel, display, reserve, in_reserve, urgent);
        QCOMPARE(l.text, text);
        // An invalid colour in the row stands for "leave the label's colour alone", which the rule
        // reports through sets_color.
        QCOMPARE(l.sets_color, color.isValid());
        if (color.isValid()) QCOMPARE(l.color, color);
    }

    void update_compass_timer_feeds_ring_and_label() {
        TableStage s;
        Table3DScene* t = s.table.get();
        const SceneObject mat = t->compass_timer_mat();
        QVERIFY(mat);
        QCOMPARE(num(mat, "active_mask"), 0.0);  // nothing drawn before the first call
        struct Case {
            int rel; double base, reserve; int display, reserve_sec; bool in_reserve, urgent;
            float yaw; double base_u, reserve_u, mask, urgent_u; const char* text; QColor color;
        };
        // The cases run in order on one stage, and each starts from what the one before left. The
        // row without a seat depends on this: its turn of 90 and its ivory colour are those of the
        // row above it. The yaw is the seat times 90 degrees, and fractions outside the range are
        // clamped, 1.4 to 1 and -0.2 to 0. Take care when reordering.
        const Case cases[] = {
            {2, 0.5, 0.75, 5, 15, false, false, 180, 0.5, 0.75, 1, 0, "5+15", DozidezAvezo::IVORY_100},
            {0, 0, 0.4, 8, 8, true, false, 0, 0, 0.4, 1, 0, "8s", DozidezAvezo::GOLD_300},
            {0, 0, 0.4, 8, 8, true, true, 0, 0, 0.4, 1, 1, "8s", QColor("#bb5754")},
            {1, 1.4, -0.2, 12, 0, false, false, 90, 1, 0, 1, 0, "12s", DozidezAvezo::IVORY_100},
            // no clock runs: label empty, colour and turn kept
            {-1, 0, 0, -1, 0, false, false, 90, 0, 0, 0, 0, "", DozidezAvezo::IVORY_100},
            {3, 0.2, 1, 2, 20, false, true, 270, 0.2, 1, 1, 1, "2+20", QColor("#bb5754")},
        };
        for (const Case& c : cases) {
            const QString what = QString::fromLatin1(c.text) + QStringLiteral(" rel %1").arg(c.rel);
            t->update_compass_timer(c.rel, c.base, c.reserve, c.display, c.reserve_sec, c.in_reserve, c.urgent);
            QVERIFY2(std::abs(yaw_of(t->compass_timer_ring()) - c.yaw) < 0.01f, qPrintable(what));
            QCOMPARE(num(mat, "base_frac"), c.base_u);
            QCOMPARE(num(mat, "reserve_frac"), c.reserve_u);
            QCOMPARE(num(mat, "active_mask"), c.mask);
            QCOMPARE(num(mat, "urgent_flag"), c.urgent_u);
            QCOMPARE(t->compass_timer_label()->text(), QString::fromLatin1(c.text));
            QVERIFY2(t->compass_timer_label()->color() == c.color, qPrintable(what));
            // The first character is zero only for an empty text, so the label is expected to be
            // visible exactly when it has something to show.
            QCOMPARE(t->compass_timer_label()->node().get("visible").toBool(), *c.text != 0);
        }
    }

    void steady_timer_frame_allocates_and_uploads_nothing() {
        TableStage s;
        QVERIFY(s.show());
        Table3DScene* t = s.table.get();
        t->update_compass_timer(2, 0.5, 0.75, 5, 15, false, false);
        // Lets the first update settle, so that its picture and its first writes are not charged
        // to the steady frames measured below.
        s.advance(0.05);
        const int repaints = t->compass_timer_label()->repaint_count();
        const long uploads = SceneImageTexture::upload_count();
        t_allocations = 0;
        t_counting = true;
        for (int i = 0; i < 30; ++i) {
            // Passes the same values on each of the 30 frames, as a game loop does between two
            // seconds. The call has to notice that nothing changed before it builds a string or
            // repaints.
            t->update_compass_timer(2, 0.5, 0.75, 5, 15, false, false);
            s.clock.tick(1.0 / 120.0);
        }
        // Counting is switched off before the checks, since building their messages may allocate.
        t_counting = false;
        const long made = t_allocations;
        QVERIFY2(made == 0, qPrintable(QStringLiteral("%1 allocations").arg(made)));
        QCOMPARE(SceneImageTexture::upload_count(), uploads);
        QCOMPARE(t->compass_timer_label()->repaint_count(), repaints);
        // a new second repaints once
        t->update_compass_timer(2, 0.45, 0.75, 4, 15, false, false);
        QCOMPARE(t->compass_timer_label()->repaint_count(), repaints + 1);
        QCOMPARE(SceneImageTexture::upload_count(), uploads + 1);
    }

    // Checks what the player would see before a view has arrived: a first round, 35 tiles left,
    // scores of 0 and an empty timer.
    void console_before_the_first_view() {
        TableStage s;
        Table3DScene* t = s.table.get();
        QCOMPARE(t->compass_round_label()->text(), QStringLiteral("第1局"));
        QCOMPARE(t->compass_rem_label()->text(), QStringLiteral("余35"));
        QCOMPARE(t->compass_timer_label()->text(), QString());
        const QString winds[4] = {QStringLiteral("东"), QStringLiteral("南"), QStringLiteral("西"), QStringLiteral("北")};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(t->compass_wind_badges()[size_t(i)].lbl->text(), winds[i]);
            QCOMPARE(t->compass_score_labels()[size_t(i)]->text(), QStringLiteral("0"));
        }
        // a label is its picture's size in pixels times the units per pixel
        const Label3D* rem = t->compass_rem_label();
        // Dividing by 0.004 units per pixel gives the picture's height back. It must lie between
        // 48 and 90 pixels, that is between 0.192 and 0.36 units.
        const double h = rem->world_size().height();
        QVERIFY2(h > 48 * 0.004 && h < 90 * 0.004, qPrintable(QString::number(h / 0.004)));
        QVERIFY(!t->compass_gold_tile().get("visible").toBool());
        // the gold tile stands where the console's frame puts it
        QVERIFY((t->compass_gold_tile().scene_position() - QVector3D(-0.2322f, 0.109f, 0.0688f)).length() < 1e-4f);
        // containers empty and not drawn, the arrow and the shadows hidden
        for (const SceneModel& m : {t->river_mm(), t->wall_mm(), t->river_shadow_mm()}) {
            QVERIFY(m);
            QVERIFY(!m.get("visible").toBool());
        }
        QCOMPARE(t->river_instancing()->count(), 0);
        QCOMPARE(t->wall_instancing()->count(), 0);
        QCOMPARE(int(t->wall_shadows().size()), 4);
        for (const SceneModel& w : t->wall_shadows()) QVERIFY(!w.get("visible").toBool());
        QVERIFY(!t->last_discard_arrow().get("visible").toBool());
        QVERIFY((t->wall_shadows()[1].position() - QVector3D(3.96f, 0.0045f, -0.31f)).length() < 1e-4f);
    }

    void vortex_moments() {
        TableStage s;
        Table3DScene* t = s.table.get();
        AudioManager::Options ao;
        // The audio is captured and not played, and it runs on the stage's clock, so a cue falls
        // at the same simulated moment as the burst that causes it.
        ao.output = AudioMixer::Output::Capture;
        ao.headless = false;
        ao.speech = false;
        ao.clock = &s.clock;
        ao.settings = [] { return AudioSettings{}; };
        AudioManager audio(ao);
        // The old scene is destroyed before the new one is built into the same window, so the two
        // never share it. This leaves the earlier pointer dangling, which is why t is fetched
        // again.
        s.table.reset();
        s.table = std::make_unique<Table3DScene>(s.window.get(), Table3DScene::Services{&s.clock, s.config.get(), &audio});
        t = s.table.get();
        // Records the cues from here on. In the checks below, argument 0 is the cue's name and
        // argument 3 is compared with 0.92.
        QSignalSpy cues(&audio, &AudioManager::sfx_started);
        int bursts = 0;
        t->play_hu_implosion_vortex({1.2f, 0.02f, 1.8f}, [&] { ++bursts; });
        QCOMPARE(t->live_vortex_count(), 1);
        // Stops at 0.42 s, short of the burst at 0.44 s: neither the callback nor the shake may
        // come early. The next step reaches 0.46 s.
        s.advance(0.42);
        QCOMPARE(bursts, 0);
        QCOMPARE(t->shake_trauma(), 0.0);
        s.advance(0.04);  // past 0.44 s
        QCOMPARE(bursts, 1);
        QVERIFY(t->shake_trauma() > 0.4);
        QVERIFY(!cues.isEmpty());
        QCOMPARE(cues.last().at(0).toString(), QStringLiteral("kong"));
        QVERIFY(std::abs(cues.last().at(3).toDouble() - 0.92) < 1e-6);
        s.advance(0.3);  // 0.76 s: the ring still grows
        QCOMPARE(t->live_vortex_count(), 1);
        s.advance(0.04);  // 0.80 s: gone
        // Delivers pending deletions by hand, as no event loop runs here. After that the vortex
        // must be gone, and the callback must have run just once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(t->live_vortex_count(), 0);
        QCOMPARE(bursts, 1);

        // reduced motion: the burst at once, no node, no shake
        s.config->reduce_motion = true;
        // The callback still has to run, inside the call and without a clock step, because whoever
        // waits for the burst would otherwise never go on.
        t->play_hu_implosion_vortex({0, 0, 0}, [&] { ++bursts; });
        QCOMPARE(bursts, 2);
        QCOMPARE(t->live_vortex_count(), 0);
    }

    // The emission colours are written as hex bytes and divided by 255, giving the 0 to 1 range
    // the material uses; 0xfb, for example, becomes about 0.984.
    void win_pillar_data() {
        QTest::addColumn<bool>("grand");
        QTest::addColumn<float>("width");
        QTest::addColumn<QVector3D>("emission");
        QTest::addColumn<float>("alpha");
        QTest::newRow("ordinary") << false << 0.9f << QVector3D(0xfb, 0xbf, 0x24) / 255.0f << 0.38f;
        QTest::newRow("grand") << true << 1.35f << QVector3D(0xef, 0x44, 0x44) / 255.0f << 0.55f;
    }
    void win_pillar() {
        QFETCH(bool, grand);
        QFETCH(float, width);
        QFETCH(QVector3D, emission);
        QFETCH(float, alpha);
        TableStage s;
        Table3DScene* t = s.table.get();
        const SceneModel p = t->win_pillar();
        QVERIFY(!p.get("visible").toBool());
        t->trigger_win_pillar({0, 0, 0}, grand);
        QVERIFY(p.get("visible").toBool());
        // stands from the felt (y 0) to 8.5
        QCOMPARE(p.position(), QVector3D(0, 4.25f, 0));
        QCOMPARE(p.get("scale").value<QVector3D>(), QVector3D(width, 1, width));
        QVERIFY((t->win_pillar_mat().get("emission").value<QVector3D>() - emission).length() < 1e-5f);
        // Reads the alpha afresh on each call, so the same helper can follow the fade.
        const auto a = [&] { return t->win_pillar_mat().get("glow_color").value<QVector4D>().w(); };
        QCOMPARE(a(), alpha);
        QVERIFY(std::abs(t->shake_trauma() - (grand ? 0.85 : 0.45)) < 1e-9);
        // The pillar holds for 1.25 s, and 0.225 s later half of its alpha is left, which puts the
        // end of the fade near 1.70 s. The next step reaches 1.725 s, when it must be hidden.
        s.advance(1.25 + 0.225);
        QVERIFY(std::abs(a() - alpha * 0.5f) < 0.02f);
        s.advance(0.25);  // 1.725 s
        QVERIFY(!p.get("visible").toBool());

        // a second win 1.5 s after the first is not hidden by the first fade
        t->trigger_win_pillar({0, 0, 0}, grand);
        // At 1.5 s the first pillar is in the middle of its fade. The second trigger must restore
        // the full alpha at once and cancel that fade; otherwise the old one would hide the new
        // pillar about 0.2 s later.
        s.advance(1.5);
        t->trigger_win_pillar({0, 0, 0}, grand);
        QCOMPARE(a(), alpha);
        // Only 1.0 s of the second pillar has passed, still inside its hold of 1.25 s, so the
        // alpha must be untouched. The last step brings it to 1.75 s, past the end of its own
        // fade.
        s.advance(1.0);  // 2.5 s after the first
        QVERIFY(p.get("visible").toBool());
        QCOMPARE(a(), alpha);
        s.advance(0.75);
        QVERIFY(!p.get("visible").toBool());
    }

    void seat_characters() {
        TableStage s;
        Table3DScene* t = s.table.get();
        // Returns the sleeve materials as addresses. A restyled avatar gets a new material, so
        // comparing the addresses before and after a call shows which seats were remade.
        const auto sleeves = [t] {
            std::array<QObject*, 4> v{};
            for (int i = 0; i < 4; ++i) v[size_t(i)] = t->get_hand_avatar(i)->sleeve_material();
            return v;
        };
        for (int i = 0; i < 4; ++i) {
            HandAvatar3D* a = t->get_hand_avatar(i);
            QVERIFY(a);
            QCOMPARE(a->name(), QStringLiteral("HandAvatar_Seat%1").arg(i));
            QCOMPARE(a->seat_rel, i);
            QVERIFY(!a->is_visible());
        }
        // A seat outside 0 to 3 yields null and does not wrap round, so callers can test the
        // pointer.
        QVERIFY(!t->get_hand_avatar(-1));
        QVERIFY(!t->get_hand_avatar(4));

        // Each case changes the near seat's ring setting first: seat 0 is
        // restyled on every call, so it always wears the new ring; another
        // seat is restyled (its sleeve remade) only when its id changes.
        struct Case { QStringList ids; const char* ring; std::array<bool, 4> restyled; std::array<const char*, 4> after; };
        const QStringList same{"linqing", "shenwan", "chenbo", "luming"};
        // The cases run in order on one stage. The first expects no change in seats 1 to 3, so its
        // list equals the characters the table starts with. A list of two leaves seats 2 and 3 as
        // they are, and of a list of six only the first four count. In the last case seat 1
        // already wears its id and is not remade.
        const Case cases[] = {
            {same, "dragon_gold_ring", {true, false, false, false}, {"linqing", "shenwan", "chenbo", "luming"}},
            {same, "lacquer_ring", {true, false, false, false}, {"linqing", "shenwan", "chenbo", "luming"}},
            {{"shenwan", "linqing"}, "mother_of_pearl_ring", {true, true, false, false},
             {"shenwan", "linqing", "chenbo", "luming"}},
            {{"luming", "linqing", "luming", "chenbo", "shenwan", "shenwan"}, "qingtian_jade_ring",
             {true, false, true, true},
             {"luming", "linqing", "luming", "chenbo"}},
        };
        for (const Case& c : cases) {
            s.config->hand_ring_id = QString::fromLatin1(c.ring);
            const auto before = sleeves();
            t->set_seat_characters(c.ids);
            const auto now = sleeves();
            // Shows that the ring setting is read again on each call, also when the near seat's
            // character stays the same.
            QCOMPARE(t->get_hand_avatar(0)->style().resolved_ring_id, QString::fromLatin1(c.ring));
            for (int i = 0; i < 4; ++i) {
                const QString what = c.ids.join(',') + QStringLiteral(" seat %1").arg(i);
                QVERIFY2((now[size_t(i)] != before[size_t(i)]) == c.restyled[size_t(i)], qPrintable(what));
                QCOMPARE(t->seat_char_ids()[size_t(i)], QString::fromLatin1(c.after[size_t(i)]));
                QCOMPARE(t->get_hand_avatar(i)->char_id, QString::fromLatin1(c.after[size_t(i)]));
            }
        }
        t->hide_all_hand_avatars();
        for (int i = 0; i < 4; ++i) QVERIFY(!t->get_hand_avatar(i)->is_visible());
    }

    void screen_queries_and_their_fallbacks() {
        TableStage s;
        QVERIFY(s.show());
        Table3DScene* t = s.table.get();
        const QRectF r = t->get_compass_screen_rect();
        // the console's corners, padded by 10 px
        const QVector3D near_left = s.window->project({-1.24f, 0.1f, 1.24f});
        const QVector3D far_right = s.window->project({1.24f, 0.1f, -1.24f});
        QVERIFY(std::abs(r.left() - (near_left.x() - 10)) < 0.01);
        QVERIFY(std::abs(r.bottom() - (near_left.y() + 10)) < 0.01);
        QVERIFY(std::abs(r.top() - (far_right.y() - 10)) < 0.01);
        QVERIFY(r.width() > 20 && r.height() > 20);
        const QPointF g = t->get_compass_gold_screen_pos();
        // The point asked for floats 0.25 units above the tile, so the offset is added in world
        // space before projecting.
        const QVector3D want = s.window->project(t->compass_gold_tile().scene_position() + QVector3D(0, 0.25f, 0));
        QVERIFY(std::abs(g.x() - want.x()) < 0.01 && std::abs(g.y() - want.y()) < 0.01);
        QVERIFY(r.contains(g));
        // without the camera
        delete t->camera().object();
        QCOMPARE(t->get_compass_screen_rect(), QRectF(0, 0, 0, 0));
        QCOMPARE(t->get_compass_gold_screen_pos(), QPointF(640, 360));
    }

    void slow_petals_run_at_a_fraction() {
        TableStage s;
        Table3DScene* t = s.table.get();
        QCOMPARE(t->petal_layer_count(), 3);
        s.advance(0.5);
        // The particle time is in milliseconds. Slow petals run at 0.28 of normal speed, so one
        // second adds 280; a further second at full speed brings the total to 1280. The time must
        // carry on from where it stood, since a restart would make the petals jump.
        const int start = t->petal_system(0).get("time").toInt();
        t->set_slow_petals(true);
        s.advance(1.0);
        QVERIFY(std::abs(t->petal_system(0).get("time").toInt() - (start + 280)) <= 2);
        t->set_slow_petals(false);
        s.advance(1.0);
        // Reads layer 1 against the start value of layer 0, so the layers have to share the same
        // time. Two milliseconds are allowed for rounding to whole numbers.
        QVERIFY(std::abs(t->petal_system(1).get("time").toInt() - (start + 1280)) <= 2);
    }
};

QTEST_MAIN(TestTableCompass)
#include "test_table_compass.moc"
