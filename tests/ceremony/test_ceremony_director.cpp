#include <QtTest>

#include <QPointingDevice>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <new>

#include "app_config.h"
#include "audio_manager.h"
#include "ceremony_test_support.h"
#include "ceremony_timing.h"
#include "cinematic_yakuman.h"
#include "game_clock.h"
#include "juice_manager.h"
#include "scene_diagnostics.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "scene_test_support.h"
#include "tween.h"
#include "vfx_ceremony_layer.h"

#include "alloc_counter.h"

using namespace CeremonyTestSupport;

namespace {

constexpr double STEP = 1.0 / 60.0;

CeremonyJob job_named(const QString& name) {
    if (name == QLatin1String("call_peng")) return CeremonyJob::seat_call(QStringLiteral("PENG"), {640, 420});
    if (name == QLatin1String("kai_jin")) return CeremonyJob::kai_jin(QStringLiteral("5m"));
    if (name == QLatin1String("flower")) return CeremonyJob::flower_arc(QStringLiteral("2f"), {640, 300}, 1);
    if (name == QLatin1String("tenpai_aura")) return CeremonyJob::tenpai_pulse();
    if (name == QLatin1String("dealer_streak")) return CeremonyJob::dealer_seal(true, 2);
    if (name == QLatin1String("dealer_swap")) return CeremonyJob::dealer_seal(false, 0);
    if (name == QLatin1String("round_draw")) return CeremonyJob::round_draw();
    if (name == QLatin1String("zimo")) return CeremonyJob::win_cutin(QStringLiteral("自摸"), QStringLiteral("林清"));
    if (name == QLatin1String("ronghe")) return CeremonyJob::win_cutin(QStringLiteral("荣和"), QStringLiteral("沈婉"));
    if (name == QLatin1String("tianhu")) return CeremonyJob::win_cutin(QStringLiteral("天胡"), QStringLiteral("陈伯"));
    if (name == QLatin1String("qiangjin")) return CeremonyJob::qiangjin(QStringLiteral("3p"), QStringLiteral("林清"));
    if (name == QLatin1String("ron_lightning")) return CeremonyJob::ron_lightning(2, 0);
    if (name == QLatin1String("big_jinlong"))
        return CeremonyJob::big_hand(QStringLiteral("jinlong"), QStringLiteral("林清"), {}, QStringLiteral("5m"));
    if (name == QLatin1String("key_unknown")) {
        CeremonyJob j;
        j.tier = 2;
        j.key = QStringLiteral("mystery");
        return j;
    }
    qFatal("unknown job %s", qPrintable(name));
    return {};
}

// Records every signal of a director (and callbacks the test adds) with
// the clock frame it came in.
struct SignalLog {
    QStringList entries;
    QList<std::uint64_t> frames;
    GameClock* clock = nullptr;
    void add(const QString& e) {
        entries << e;
        frames << clock->frame_count();
    }
    void watch(CeremonyDirector* d) {
        QObject::connect(d, &CeremonyDirector::hud_suppression_requested, d,
                         [this](bool on) { add(QStringLiteral("hud %1").arg(int(on))); });
        QObject::connect(d, &CeremonyDirector::full_cinematic_suppression_requested, d,
                         [this](bool on) { add(QStringLiteral("full %1").arg(int(on))); });
        QObject::connect(d, &CeremonyDirector::ceremony_finished, d,
                         [this](const QString& k) { add(QStringLiteral("finished ") + k); });
    }
    std::uint64_t frame_of(const QString& e) const { return frames.value(entries.indexOf(e)); }
};

// Sees what passes the director's filter on the window.
class PassProbe : public QObject {
public:
    QList<QEvent::Type> seen;
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::TouchBegin:
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
            seen << e->type();
            break;
        default:
            break;
        }
        return false;
    }
};

}  // namespace

// The queue, the job clock, the skip filter, the clean-up and the big-hand
// hand-off, on a manual clock with a recording table.
class TestCeremonyDirector : public QObject {
    Q_OBJECT
public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private:
    QTemporaryDir _data;
    std::unique_ptr<AppConfig> _cfg;
    std::unique_ptr<GameClock> _clock;
    std::unique_ptr<QQuickWindow> _window;
    std::unique_ptr<PassProbe> _probe;
    ProbeDirector* _d = nullptr;
    TableRecord _table;
    SignalLog _log;
    QPointingDevice* _touch = nullptr;

    CeremonyDirector::Options options() { return {_clock.get(), _cfg.get(), nullptr}; }

    // A fresh director in the window, optionally with the recording table.
    void make_director(bool with_table) {
        delete _d;
        _d = new ProbeDirector(options(), _window->contentItem());
        _d->setSize(QSizeF(1280, 720));
        if (with_table) _d->bind_table(std::make_unique<RecordingTable>(&_table));
        _log = {};
        _log.clock = _clock.get();
        _log.watch(_d);
    }

    // Steps until `more` further jobs have finished; the real seconds taken.
    double run_to_finish(int more = 1, double limit = 12.0) {
        const int target = _d->finished + more;
        const double t0 = _clock->real_time();
        while (_d->finished < target && _clock->real_time() - t0 < limit) _clock->tick(STEP);
        return _clock->real_time() - t0;
    }
    void run_for(double seconds) { _clock->advance(seconds, STEP); }

    void send_tap(const QString& input) {
        if (input == QLatin1String("touch")) {
            QTest::touchEvent(_window.get(), _touch).press(0, QPoint(300, 300));
        } else if (input == QLatin1String("left") || input == QLatin1String("right") ||
                   input == QLatin1String("touch_mouse")) {
            const Qt::MouseButton b = input == QLatin1String("right") ? Qt::RightButton : Qt::LeftButton;
            const QPointingDevice* dev =
                input == QLatin1String("touch_mouse") ? _touch : QPointingDevice::primaryPointingDevice();
            QMouseEvent ev(QEvent::MouseButtonPress, QPointF(300, 300), QPointF(300, 300), QPointF(300, 300), b, b,
                           Qt::NoModifier, dev);
            QCoreApplication::sendEvent(_window.get(), &ev);
        } else {
            const bool repeat = input == QLatin1String("space_repeat");
            const int key = input == QLatin1String("escape") ? Qt::Key_Escape : Qt::Key_Space;
            QKeyEvent ev(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
            QCoreApplication::sendEvent(_window.get(), &ev);
        }
    }

private slots:
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        _cfg = std::make_unique<AppConfig>(_data.path(), std::make_unique<EmptyCredentialStore>());
        _touch = QTest::createTouchDevice();
    }
    void init() {
        _clock = std::make_unique<GameClock>();
        _window = std::make_unique<QQuickWindow>();
        _window->resize(1280, 720);
        // Installed before the director's filter, so it runs after it.
        _probe = std::make_unique<PassProbe>();
        _window->installEventFilter(_probe.get());
        _cfg->ceremony_speed = QStringLiteral("standard");
        _cfg->reduce_motion = false;
        _cfg->auto_skip_seen_yakuman = false;
        _cfg->seen_yakuman.clear();
        _table = {};
        make_director(false);
    }
    void cleanup() {
        delete _d;
        _d = nullptr;
        _window.reset();
        _clock.reset();
    }

    // ---------------------------------------------------------- lengths

    void durations_data() {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("unlock");
        const struct {
            const char* job;
            double standard, fast, key_only, unlock;
        } rows[] = {
            {"kai_jin", 1.45, 0.9425, 0.7975, 0.05},      {"flower", 1.05, 0.6825, 0.5775, 0.05},
            {"tenpai_aura", 1.15, 0.7475, 0.6325, 0.05},  {"dealer_streak", 1.35, 0.8775, 0.7425, 0.05},
            {"dealer_swap", 1.35, 0.8775, 0.7425, 0.05},  {"round_draw", 1.5, 0.975, 0.825, 0.05},
            {"key_unknown", 0.8, 0.8, 0.8, 0.05},         {"zimo", 2.45, 1.5925, 1.3475, 0.5},
            {"ronghe", 2.45, 1.5925, 1.3475, 0.5},        {"tianhu", 2.45, 1.5925, 1.3475, 0.5},
            {"qiangjin", 2.45, 1.5925, 1.3475, 0.5},      {"ron_lightning", 2.45, 1.5925, 1.3475, 0.5},
            {"big_jinlong", 5.05, 3.2825, 2.7775, 0.8},
        };
        for (const auto& r : rows) {
            QTest::addRow("%s standard", r.job) << r.job << "standard" << r.standard << r.unlock;
            QTest::addRow("%s fast", r.job) << r.job << "fast" << r.fast << r.unlock;
            QTest::addRow("%s key_only", r.job) << r.job << "key_only" << r.key_only << r.unlock;
        }
        QTest::addRow("call standard") << "call_peng" << "standard" << 0.64 << 999.0;
        QTest::addRow("call fast") << "call_peng" << "fast" << 0.416 << 999.0;
        QTest::addRow("call key_only") << "call_peng" << "key_only" << 0.05 << 0.0;
        QTest::addRow("call unknown speed") << "call_peng" << "turbo" << 0.64 << 999.0;
    }
    void durations() {
        QFETCH(QString, job);
        QFETCH(QString, speed);
        QFETCH(double, duration);
        QFETCH(double, unlock);
        _cfg->ceremony_speed = speed;
        _d->enqueue(job_named(job));
        QVERIFY(_d->is_playing());
        QVERIFY(qAbs(_d->duration() - duration) < 1e-9);
        QCOMPARE(_d->skip_unlock(), unlock);
        const double took = run_to_finish();
        QVERIFY2(took >= duration - 1e-9 && took <= duration + STEP + 1e-9,
                 qPrintable(QStringLiteral("ended after %1 s").arg(took)));
        QVERIFY(!_d->is_playing());
        // Under "key_only" a call card stages nothing but still reports.
        QCOMPARE(_d->staged.size(), job == QLatin1String("call_peng") && speed == QLatin1String("key_only") ? 0 : 1);
        QCOMPARE(_log.entries.filter(QStringLiteral("finished")),
                 QStringList{QStringLiteral("finished ") + job_named(job).key});
    }

    // A stager's length beyond the tier's bound is cut to it.
    void caps_data() {
        QTest::addColumn<QString>("job");
        QTest::addColumn<double>("cap");
        QTest::newRow("key moment") << "flower" << 1.6;
        QTest::newRow("win") << "zimo" << 3.0;
        QTest::newRow("big hand") << "big_jinlong" << 6.0;
    }
    void caps() {
        QFETCH(QString, job);
        QFETCH(double, cap);
        _d->forced_length = 99.0;
        _d->enqueue(job_named(job));
        QCOMPARE(_d->duration(), cap);
        QVERIFY(run_to_finish() <= cap + STEP + 1e-9);
    }

    void speed_change_applies_from_the_next_job() {
        _d->enqueue(job_named("flower"));
        _d->enqueue(job_named("flower"));
        run_for(0.2);
        _cfg->ceremony_speed = QStringLiteral("fast");
        QCOMPARE(_d->duration(), 1.05);
        run_to_finish();
        _clock->tick(STEP);  // the deferred start
        QVERIFY(_d->is_playing());
        QVERIFY(qAbs(_d->duration() - 0.6825) < 1e-9);
    }

    // ------------------------------------------------------------ queue

    void requests_of_one_frame_play_in_order_one_at_a_time() {
        _d->enqueue(job_named("flower"));
        _d->enqueue(job_named("zimo"));
        _d->enqueue(job_named("call_peng"));
        QCOMPARE(_d->staged, QStringList{"flower"});
        QCOMPARE(_d->queued_count(), 2);
        std::vector<std::uint64_t> stage_frames{_clock->frame_count()};
        _d->on_stage = [&](ProbeDirector*, const CeremonyJob&) { stage_frames.push_back(_clock->frame_count()); };
        run_to_finish(3);
        QCOMPARE(_d->staged, (QStringList{"flower", "zimo", "call_peng"}));
        QVERIFY(!_d->overlapped);
        // Each next job starts at the end of the frame its predecessor ended in.
        QCOMPARE(stage_frames[1], _log.frame_of(QStringLiteral("finished flower")) + 1);
        QCOMPARE(stage_frames[2], _log.frame_of(QStringLiteral("finished zimo")) + 1);
    }

    void a_job_enqueued_from_on_done_goes_behind_the_waiting_ones() {
        CeremonyJob first = job_named("flower");
        first.on_done = CeremonyCallback([this] { _d->enqueue(job_named("tenpai_aura")); }, _d);
        std::uint64_t second_frame = 0;
        _d->on_stage = [&](ProbeDirector*, const CeremonyJob& j) {
            if (j.key == QLatin1String("round_draw")) second_frame = _clock->frame_count();
        };
        _d->enqueue(first);
        _d->enqueue(job_named("round_draw"));
        run_to_finish(3);
        QCOMPARE(_d->staged, (QStringList{"flower", "round_draw", "tenpai_aura"}));
        QVERIFY(!_d->overlapped);
        // Nothing played between the finish and the deferred start, so the
        // enqueue started the waiting head at once; the deferred start then
        // left it alone instead of overwriting it.
        QCOMPARE(second_frame, _log.frame_of(QStringLiteral("finished flower")));
        QCOMPARE(_log.entries.filter(QStringLiteral("finished")).size(), 3);
    }

    // Between a skip and the deferred start of the waiting job, another
    // request starts that job itself; the deferred start must not then
    // overwrite it with the newcomer.
    void an_enqueue_before_the_deferred_start_keeps_the_order() {
        _d->enqueue(job_named("flower"));
        _d->enqueue(job_named("tenpai_aura"));
        run_for(0.2);
        QVERIFY(_d->request_skip());
        QVERIFY(!_d->is_playing());
        _d->enqueue(job_named("round_draw"));
        QCOMPARE(_d->active_job()->key, QStringLiteral("tenpai_aura"));
        _clock->tick(STEP);
        QCOMPARE(_d->active_job()->key, QStringLiteral("tenpai_aura"));
        QCOMPARE(_d->queued_count(), 1);
        run_to_finish(2);
        QCOMPARE(_d->staged, (QStringList{"flower", "tenpai_aura", "round_draw"}));
        QCOMPARE(_log.entries.filter(QStringLiteral("finished")).size(), 3);
    }

    // ------------------------------------------------------------- skip

    void skip_input_data() {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<double>("at");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<bool>("passed_on");
        QTest::newRow("call, left") << "call_peng" << "standard" << 0.3 << "left" << false << true;
        QTest::newRow("call under key_only at 0 s") << "call_peng" << "key_only" << 0.0 << "left" << true << true;
        QTest::newRow("flower before unlock") << "flower" << "standard" << 0.0 << "left" << false << true;
        QTest::newRow("flower at 0.1 s, left") << "flower" << "standard" << 0.1 << "left" << true << true;
        QTest::newRow("flower at 0.1 s, Space") << "flower" << "standard" << 0.1 << "space" << true << true;
        QTest::newRow("win at 0.3 s, left") << "zimo" << "standard" << 0.3 << "left" << false << true;
        QTest::newRow("win at 0.3 s, touch") << "zimo" << "standard" << 0.3 << "touch" << false << true;
        QTest::newRow("win at 0.6 s, left") << "zimo" << "standard" << 0.6 << "left" << true << false;
        QTest::newRow("win at 0.6 s, touch") << "zimo" << "standard" << 0.6 << "touch" << true << false;
        QTest::newRow("win at 0.6 s, Space") << "zimo" << "standard" << 0.6 << "space" << true << false;
        QTest::newRow("win at 0.6 s, Escape") << "zimo" << "standard" << 0.6 << "escape" << true << false;
        QTest::newRow("win at 0.6 s, right") << "zimo" << "standard" << 0.6 << "right" << false << true;
        QTest::newRow("win at 0.6 s, auto-repeat") << "zimo" << "standard" << 0.6 << "space_repeat" << false << true;
        QTest::newRow("win at 0.6 s, touch's mouse") << "zimo" << "standard" << 0.6 << "touch_mouse" << false << true;
        QTest::newRow("big hand at 0.7 s") << "big_jinlong" << "standard" << 0.7 << "left" << false << true;
        QTest::newRow("big hand at 0.9 s") << "big_jinlong" << "standard" << 0.9 << "escape" << true << false;
    }
    void skip_input() {
        QFETCH(QString, job);
        QFETCH(QString, speed);
        QFETCH(double, at);
        QFETCH(QString, input);
        QFETCH(bool, ended);
        QFETCH(bool, passed_on);
        _cfg->ceremony_speed = speed;
        _d->enqueue(job_named(job));
        run_for(at);
        QVERIFY(_d->is_playing());
        _probe->seen.clear();
        send_tap(input);
        QCOMPARE(!_d->is_playing(), ended);
        const QEvent::Type sent = input == QLatin1String("touch")                            ? QEvent::TouchBegin
                                  : input.startsWith(QLatin1String("space")) || input == "escape" ? QEvent::KeyPress
                                                                                               : QEvent::MouseButtonPress;
        // A swallowed touch leaves no mouse press behind for the table either.
        QCOMPARE(passed_on ? _probe->seen.contains(sent) : _probe->seen.isEmpty(), true);
    }

    void request_skip_follows_the_unlock() {
        QVERIFY(!_d->request_skip());  // nothing plays
        _d->enqueue(job_named("zimo"));
        run_for(0.45);
        QVERIFY(!_d->request_skip());
        QVERIFY(_d->is_playing());
        run_for(0.06);
        QVERIFY(_d->request_skip());
        QCOMPARE(_log.entries.last(), QStringLiteral("finished zimo"));
    }

    void skip_hint_shows_from_the_unlock_of_wins_and_big_hands() {
        _d->enqueue(job_named("flower"));
        run_for(0.5);
        QVERIFY(!_d->skip_hint()->isVisible());
        run_to_finish();
        _d->enqueue(job_named("zimo"));
        run_for(0.45);
        QVERIFY(!_d->skip_hint()->isVisible());
        run_for(0.1);
        QVERIFY(_d->skip_hint()->isVisible());
        QCOMPARE(SceneFactory::get(_d->skip_hint(), "text").toString(), CeremonyDirector::SKIP_HINT_TEXT);
        QVERIFY(_d->request_skip());
        QVERIFY(!_d->skip_hint()->isVisible());
    }

    // ------------------------------------------------- signals and order

    void a_big_hand_reports_in_order() {
        bool done = false;
        CeremonyJob j = job_named("big_jinlong");
        j.on_done = CeremonyCallback([&] { _log.add(QStringLiteral("on_done")); done = true; });
        _d->enqueue(j);
        QCOMPARE(_log.entries, (QStringList{"hud 1", "full 1"}));
        run_to_finish();
        QCOMPARE(_log.entries,
                 (QStringList{"hud 1", "full 1", "hud 0", "full 0", "finished big_jinlong", "on_done"}));
        QVERIFY(done);
    }

    void two_wins_in_a_row_hide_the_display_twice() {
        _d->enqueue(job_named("zimo"));
        _d->enqueue(job_named("ronghe"));
        run_to_finish(2);
        QCOMPARE(_log.entries,
                 (QStringList{"hud 1", "hud 0", "finished zimo", "hud 1", "hud 0", "finished ronghe"}));
        QCOMPARE(_log.frames[3], _log.frames[2] + 1);
        QVERIFY(!_d->hud_suppressed());
    }

    void a_hitstop_does_not_lengthen_a_win() {
        _d->enqueue(job_named("zimo"));
        run_for(0.5);
        // Hit-stops one after another for the rest of the win: the motion
        // crawls, the job keeps its real-time length.
        int stops = 0;
        const double t0 = 0.5;
        double took = t0;
        while (_d->is_playing() && took < 5) {
            if (!JuiceManager::is_hitstop_active()) {
                JuiceManager::trigger_hitstop(_clock.get(), 0.09);
                ++stops;
            }
            _clock->tick(STEP);
            took += STEP;
        }
        QVERIFY(stops > 10);
        QVERIFY2(took >= 2.45 - 1e-9 && took <= 2.45 + STEP + 1e-9, qPrintable(QString::number(took)));
        QVERIFY(_clock->scaled_time() < _clock->real_time() - 1.0);
        // The clean-up ended the running hit-stop.
        QVERIFY(!JuiceManager::is_hitstop_active());
        QCOMPARE(_clock->time_scale(), 1.0);
    }

    void a_slowed_clock_is_back_at_full_speed_after_a_job() {
        _d->enqueue(job_named("flower"));
        _clock->set_time_scale(0.08);  // slowed by something else, left so
        QVERIFY(run_to_finish() <= 1.05 + STEP + 1e-9);
        QCOMPARE(_clock->time_scale(), 1.0);
    }

    // --------------------------------------------------------- the table

    void the_table_is_put_to_rest_at_start_blend_and_finish_data() {
        QTest::addColumn<QString>("job");
        QTest::addColumn<double>("blend_at");  // -1: no blend
        QTest::newRow("call") << "call_peng" << -1.0;
        QTest::newRow("flower") << "flower" << 1.05 - 0.22;
        QTest::newRow("win") << "zimo" << 2.45 - 0.22;
        QTest::newRow("big hand") << "big_jinlong" << 5.05 - 0.22;
    }
    void the_table_is_put_to_rest_at_start_blend_and_finish() {
        QFETCH(QString, job);
        QFETCH(double, blend_at);
        make_director(true);
        const QStringList rest{"exit_camera 0", "light normal 0", "petals_paused 0", "slow_petals 0"};
        const bool win = job_named(job).tier >= 3;
        _d->enqueue(job_named(job));
        // Rest first; the stager's own calls follow.
        const QStringList start = win ? rest + QStringList{"petals_paused 1"} : rest;
        QCOMPARE(_table.calls.mid(0, start.size()), start);
        _table.clear_calls();
        double blend_time = -1;
        const double t0 = _clock->real_time();
        while (_d->is_playing()) {
            _clock->tick(STEP);
            if (blend_time < 0 && _table.calls.contains(QStringLiteral("exit_camera 0.2"))) {
                blend_time = _clock->real_time() - t0;
                QCOMPARE(_table.calls.mid(0, 2), (QStringList{"exit_camera 0.2", "light normal 0.2"}));
            }
        }
        QCOMPARE(_table.calls.count(QStringLiteral("exit_camera 0.2")), blend_at < 0 ? 0 : 1);
        if (blend_at >= 0) QVERIFY(blend_time >= blend_at - 1e-9 && blend_time <= blend_at + STEP + 1e-9);
        const QStringList tail = _table.calls.mid(_table.calls.indexOf(QStringLiteral("exit_camera 0")));
        QCOMPARE(tail, win ? rest + QStringList{"petals_paused 0"} : rest);
        QCOMPARE(_table.light, QStringLiteral("normal"));
        QVERIFY(!_table.petals_paused && !_table.slow_petals && !_table.cinematic);
    }

    void a_skipped_drawn_round_restores_light_and_petals_at_once() {
        make_director(true);
        _d->on_stage = [](ProbeDirector* d, const CeremonyJob&) {
            d->table()->set_ceremony_light(QStringLiteral("ink_night"), 0.35);
            d->table()->set_slow_petals(true);
        };
        _d->enqueue(job_named("round_draw"));
        QCOMPARE(_table.light, QStringLiteral("ink_night"));
        QVERIFY(_table.slow_petals);
        run_for(0.1);
        QVERIFY(_d->request_skip());
        QCOMPARE(_table.light, QStringLiteral("normal"));
        QVERIFY(!_table.slow_petals);
        QVERIFY(_table.calls.contains(QStringLiteral("light normal 0")));
    }

    // ---------------------------------------------------------- clean-up

    void the_stage_is_empty_and_home_after_a_shaken_job() {
        QPointer<QQuickItem> piece;
        QPointer<Tween> shake;
        _d->on_stage = [&](ProbeDirector* d, const CeremonyJob&) {
            piece = Scene::rectangle(d->stage_overlay(), QColor(Qt::red)).item();
            // As the win's cut-in shakes the stage, but long, so it is cut
            // mid-way; started after the cut-in's own shake, which it
            // replaces.
            _clock->schedule(
                0.1,
                [&, d] {
                    shake = JuiceManager::trigger_canvas_shake(d->stage_overlay(), 11, 2.0, _clock.get());
                    d->track_tween(shake);
                },
                GameClock::Channel::Real, d);
        };
        _d->enqueue(job_named("zimo"));
        run_for(0.6);
        QObject* translate = JuiceManager::shake_transform(_d->stage_overlay());
        QVERIFY(translate && shake && shake->is_running());
        QVERIFY(qAbs(translate->property("x").toDouble()) + qAbs(translate->property("y").toDouble()) > 0.5);
        QVERIFY(_d->request_skip());
        QVERIFY(_d->stage_overlay()->childItems().isEmpty());
        QVERIFY(piece && !piece->isVisible());  // freed at the end of the frame
        QVERIFY(!shake || !shake->is_running());
        QCOMPARE(translate->property("x").toDouble(), 0.0);
        QCOMPARE(translate->property("y").toDouble(), 0.0);
        QCOMPARE(_d->stage_overlay()->position(), QPointF(0, 0));
        QCOMPARE(_d->tracked_tween_count(), 0);
        run_for(0.3);
        QCOMPARE(translate->property("x").toDouble(), 0.0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!piece);
    }

    // What the next job adds stays: the clean-up at its start only takes
    // what was there before.
    void the_next_jobs_pieces_survive_the_previous_clean_up() {
        QPointer<QQuickItem> second_piece;
        _d->on_stage = [&](ProbeDirector* d, const CeremonyJob& j) {
            QQuickItem* p = Scene::item(d->stage_overlay()).item();
            if (j.key == QLatin1String("tenpai_aura")) second_piece = p;
        };
        _d->enqueue(job_named("flower"));
        _d->enqueue(job_named("tenpai_aura"));
        run_to_finish();
        _clock->tick(STEP);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(second_piece);
        const QList<QQuickItem*> left = _d->stage_overlay()->childItems();
        QVERIFY(left.contains(second_piece.data()));
        // Only the ready-hand pulse's own pieces: its glow and banner.
        QVERIFY(_d->stage_overlay()->findChild<QQuickItem*>(QStringLiteral("TenpaiGlow")));
        QVERIFY(!_d->stage_overlay()->findChild<QQuickItem*>(QStringLiteral("FlowerCard")));
        for (QQuickItem* i : left) QVERIFY(i->isVisible());
    }

    void a_dead_on_done_context_is_skipped() {
        auto* ctx = new QObject;
        int calls = 0;
        CeremonyJob j = job_named("round_draw");
        j.on_done = CeremonyCallback([&] { ++calls; }, ctx);
        _d->enqueue(j);
        delete ctx;
        run_to_finish();
        QCOMPARE(calls, 0);
        QCOMPARE(_log.entries.last(), QStringLiteral("finished round_draw"));
    }

    void freeing_the_layer_in_ceremony_finished_is_safe_data() {
        QTest::addColumn<bool>("by_tap");
        QTest::newRow("played out") << false;
        QTest::newRow("tapped away") << true;
    }
    void freeing_the_layer_in_ceremony_finished_is_safe() {
        QFETCH(bool, by_tap);
        QPointer<VfxCeremonyLayer> layer = new VfxCeremonyLayer(options(), _window->contentItem());
        int done_calls = 0;
        QObject::connect(layer, &VfxCeremonyLayer::ceremony_finished, _window.get(), [&] { delete layer.data(); });
        layer->play_win_cutin(QStringLiteral("自摸"), QStringLiteral("林清"), QStringLiteral("linqing"),
                              CeremonyCallback([&] { ++done_calls; }));
        layer->play_round_draw();
        if (by_tap) {
            run_for(0.6);
            _probe->seen.clear();
            send_tap(QStringLiteral("left"));
            QVERIFY(_probe->seen.isEmpty());  // a win swallows its tap
        } else {
            run_for(2.5);
        }
        QVERIFY(!layer);
        run_for(0.5);  // no deferred start of the waiting job
        QCOMPARE(done_calls, 0);
    }

    // ------------------------------------------------------ the hand-off

    void the_big_hand_form_data() {
        QTest::addColumn<bool>("reduce_motion");
        QTest::addColumn<bool>("auto_skip");
        QTest::addColumn<bool>("seen");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<double>("length");
        QTest::newRow("first, plain") << false << false << false << "standard" << 5.05;
        QTest::newRow("seen, auto-skip off") << false << false << true << "standard" << 5.05;
        QTest::newRow("first, auto-skip on") << false << true << false << "standard" << 5.05;
        QTest::newRow("seen, auto-skip on") << false << true << true << "standard" << 2.2;
        QTest::newRow("reduced motion") << true << false << false << "standard" << 2.2;
        QTest::newRow("fast, full") << false << false << false << "fast" << 3.2825;
        QTest::newRow("key_only, full") << false << true << false << "key_only" << 2.7775;
        QTest::newRow("fast, reduced") << false << true << true << "fast" << 2.2;
    }
    void the_big_hand_form() {
        QFETCH(bool, reduce_motion);
        QFETCH(bool, auto_skip);
        QFETCH(bool, seen);
        QFETCH(QString, speed);
        QFETCH(double, length);
        _cfg->reduce_motion = reduce_motion;
        _cfg->auto_skip_seen_yakuman = auto_skip;
        _cfg->ceremony_speed = speed;
        if (seen) _cfg->seen_yakuman.insert(QStringLiteral("jinlong"));
        _d->enqueue(job_named("big_jinlong"));
        QVERIFY(qAbs(_d->duration() - length) < 1e-9);
        QVERIFY(_cfg->seen_yakuman.contains(QStringLiteral("jinlong")));
    }

    void a_big_hand_plays_its_sting() {
        QTemporaryDir sounds;
        const QString wav = sounds.filePath(QStringLiteral("assets/audio/sfx/win_yakuman.wav"));
        QDir().mkpath(QFileInfo(wav).absolutePath());
        {
            // 0.2 s of a 16-bit mono tone, as a plain RIFF file.
            const int rate = 44100, frames = rate / 5;
            QByteArray pcm;
            for (int i = 0; i < frames; ++i) {
                const qint16 v = qint16(8000 * std::sin(i * 0.06));
                pcm.append(reinterpret_cast<const char*>(&v), 2);
            }
            QFile f(wav);
            QVERIFY(f.open(QIODevice::WriteOnly));
            auto u32 = [&](quint32 v) { f.write(reinterpret_cast<const char*>(&v), 4); };
            auto u16 = [&](quint16 v) { f.write(reinterpret_cast<const char*>(&v), 2); };
            f.write("RIFF");
            u32(36 + pcm.size());
            f.write("WAVEfmt ");
            u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
            f.write("data");
            u32(quint32(pcm.size()));
            f.write(pcm);
        }
        AudioManager::Options ao;
        ao.output = AudioMixer::Output::Capture;
        ao.resource_roots = {sounds.path()};
        ao.headless = false;
        ao.speech = false;
        ao.clock = _clock.get();
        ao.settings = [] { return AudioSettings{}; };
        AudioManager audio(ao);
        QSignalSpy cues(&audio, &AudioManager::sfx_started);
        CeremonyDirector d({_clock.get(), _cfg.get(), &audio}, nullptr);
        d.enqueue(job_named("big_jinlong"));
        QCOMPARE(cues.count(), 1);
        QCOMPARE(cues.first().first().toString(), QStringLiteral("win_yakuman"));
    }

    void the_second_showing_of_a_theme_is_reduced_under_auto_skip() {
        _cfg->auto_skip_seen_yakuman = true;
        auto* layer = new VfxCeremonyLayer(options(), _window->contentItem());
        layer->play_big_hand_cutscene(QStringLiteral("jinlong"), QStringLiteral("林清"), {}, QStringLiteral("5m"));
        QCOMPARE(layer->director()->duration(), 5.05);
        layer->play_big_hand_cutscene(QStringLiteral("jinlong"), QStringLiteral("林清"), {}, QStringLiteral("5m"));
        layer->play_big_hand_cutscene(QStringLiteral("baxian"), QStringLiteral("林清"), {}, QStringLiteral("5m"));
        QVERIFY(layer->director()->request_skip() == false);
        run_for(5.1);
        QCOMPARE(layer->director()->duration(), 2.2);
        run_for(2.3);
        QCOMPARE(layer->director()->active_job()->theme_key, QStringLiteral("baxian"));
        QCOMPARE(layer->director()->duration(), 5.05);
        delete layer;
    }

    // A director without settings keeps its own seen set.
    void without_settings_the_director_remembers_seen_themes_itself() {
        _cfg.reset();
        {
            CeremonyDirector d(CeremonyDirector::Options{_clock.get(), nullptr, nullptr}, nullptr);
            d.enqueue(job_named("big_jinlong"));
            QCOMPARE(d.duration(), 5.05);
            QCOMPARE(d.speed_multiplier(), 1.0);
        }
        _cfg = std::make_unique<AppConfig>(_data.path(), std::make_unique<EmptyCredentialStore>());
    }

    // The table screen may make the layer first and place it later.
    void the_layer_fills_the_screen_it_is_placed_in() {
        auto* layer = new VfxCeremonyLayer(options(), nullptr);
        QCOMPARE(layer->director()->screen_size(), QSizeF(1280, 720));  // nowhere yet
        QQuickItem screen(_window->contentItem());
        screen.setSize(QSizeF(1280, 720));
        layer->setParentItem(&screen);
        screen.setSize(QSizeF(1000, 600));
        QCOMPARE(layer->size(), QSizeF(1000, 600));
        QCOMPARE(layer->director()->screen_size(), QSizeF(1000, 600));
        QCOMPARE(layer->z(), 39.0);
        QCOMPARE(layer->director()->z(), 40.0);
        QCOMPARE(layer->director()->objectName(), QStringLiteral("CeremonyDirector"));
        // The hint keeps to the bottom-right corner of the new size.
        QQuickItem* hint = layer->director()->skip_hint();
        QVERIFY(hint->x() + hint->width() <= 1000 - 20 && hint->x() + hint->width() >= 1000 - 40);
        QVERIFY(hint->y() + hint->height() <= 600 - 14 && hint->y() + hint->height() >= 600 - 40);
        delete layer;
    }

    // ------------------------------------------------------------ costs

    void a_steady_mid_job_frame_allocates_nothing() {
        make_director(true);
        _d->enqueue(job_named("zimo"));
        run_for(0.7);  // past the unlock: the hint is already shown
        // A banner fading in: its tween writes the box's opacity every frame.
        _d->_spawn_center_brush_banner(QString(), QStringLiteral("听 牌"), QColor("#5eead4"), 1.05, false);
        _clock->tick(STEP);
        _clock->tick(STEP);
        QQuickItem* box = _d->stage_overlay()->findChildren<QQuickItem*>(QStringLiteral("BrushBanner")).value(1);  // the win's own comes first
        QVERIFY(box);
        const double opacity_before = box->opacity();
        t_allocations = 0;
        t_counting = true;
        for (int i = 0; i < 5; ++i) _clock->tick(STEP);
        t_counting = false;
        QVERIFY(_d->is_playing());
        QVERIFY(box->opacity() > opacity_before);
        QCOMPARE(t_allocations, 0L);
        // The director's own tick during a big hand, once the cinematic's
        // pieces are all up (its title lands at 1.29 s) and only move.
        _cfg->ceremony_speed = QStringLiteral("standard");
        QVERIFY(_d->request_skip());
        _d->enqueue(job_named("big_jinlong"));
        run_for(2.0);
        t_allocations = 0;
        t_counting = true;
        for (int i = 0; i < 30; ++i) _clock->tick(STEP);
        t_counting = false;
        QCOMPARE(t_allocations, 0L);
    }

    // Each big hand's fan has a 3D view of its own, which goes with its
    // clean-up while the window stays: the next fan must not show tile
    // objects the first one did (Qt 6.4 ties them to the scene that first
    // showed them; its going left them pointing at freed memory and the
    // next fan crashed). Skipped at varied moments, drawn every frame.
    void big_hands_one_after_another_in_one_window() {
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        make_director(false);
        connect(_window.get(), &QQuickWindow::frameSwapped, _window.get(), [w = _window.get()] { w->update(); },
                Qt::QueuedConnection);
        _window->update();
        const auto demo = CinematicYakuman::get_demo_hand_for_pattern(QStringLiteral("sanjindao"));
        for (int k = 0; k < 6; ++k) {
            _d->enqueue(CeremonyJob::big_hand(QStringLiteral("sanjindao"), QStringLiteral("林清"), demo.hand,
                                              demo.goldKind));
            for (int f = 0; f < 100 + 4 * k; ++f) {
                _clock->tick(STEP);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QTest::qWait(2);  // the render thread draws along
            }
            QVERIFY(_d->stage_overlay()->findChild<QQuickItem*>(CinematicYakuman::FAN_VIEW_NAME));
            QVERIFY(_d->request_skip());
            for (int f = 0; f < 120 && _d->is_playing(); ++f) {
                _clock->tick(STEP);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QTest::qWait(2);
            }
        }
        QVERIFY(!_d->is_playing());
        QVERIFY(!_window->grabWindow().isNull());
    }
};

QTEST_MAIN(TestCeremonyDirector)
#include "test_ceremony_director.moc"
