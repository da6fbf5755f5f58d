#include <QtTest>

#include <QQuickItem>
#include <QTemporaryDir>

#include <memory>

#include "app_config.h"
#include "ceremony_director.h"
#include "ceremony_showcase_page.h"
#include "credential_store.h"
#include "game_clock.h"
#include "scene_diagnostics.h"
#include "scene_factory.h"
#include "scene_test_support.h"
#include "scene_window.h"
#include "vfx_ceremony_layer.h"

namespace {
class NoSecrets : public CredentialStore {
public:
    ReadResult read(const QString&) override { return {Status::NotFound, {}}; }
    void write(const QString&, const QString&, Done done) override {
        if (done) done(Status::Ok);
    }
    void remove(const QString&, Done done) override {
        if (done) done(Status::Ok);
    }
};
constexpr double STEP = 1.0 / 60.0;
}  // namespace

// The showcase's ceremony page: every job kind at every speed plays one
// after another for its length; a tap ends a win after 0.5 s and never a
// call card. The window renders on its own clock; the page's ceremonies run
// on the test's manual clock.
class TestCeremonyShowcase : public QObject {
    Q_OBJECT
public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private:
    QTemporaryDir _data;
    std::unique_ptr<AppConfig> _cfg;
    std::unique_ptr<GameClock> _frames, _clock;
    std::unique_ptr<SceneWindow> _w;
    std::unique_ptr<CeremonyShowcasePage> _page;

    void tap() {
        QMouseEvent ev(QEvent::MouseButtonPress, QPointF(640, 360), QPointF(640, 360), QPointF(640, 360),
                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(_w.get(), &ev);
    }
    // Steps until the page starts the entry with that index.
    void run_to_entry(int index) {
        for (int i = 0; i < 100000 && _page->current() != index; ++i) _clock->tick(STEP);
        while (!_page->layer()->director()->is_playing()) _clock->tick(STEP);
    }

private slots:
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        _cfg = std::make_unique<AppConfig>(_data.path(), std::make_unique<NoSecrets>());
    }
    void init() {
        _frames = std::make_unique<GameClock>();
        _clock = std::make_unique<GameClock>();
        _w = std::make_unique<SceneWindow>(_frames.get());
        _w->resize(1280, 720);
        _page = std::make_unique<CeremonyShowcasePage>(_w.get(),
                                                       CeremonyShowcasePage::Options{_clock.get(), _cfg.get()});
        _w->show();
    }
    void cleanup() {
        _page.reset();
        _w.reset();
        _clock.reset();
        _frames.reset();
    }

    void every_job_plays_at_its_length_one_after_another() {
        const auto program = CeremonyShowcasePage::program();
        QCOMPARE(program.size(), 46);
        // Lengths at standard speed, then each speed's factor; a call card
        // under "key_only" only reports its end.
        const QMap<QString, double> standard{{"call_peng", 0.64},     {"kai_jin", 1.45},      {"flower", 1.05},
                                             {"tenpai_aura", 1.15},   {"dealer_streak", 1.35}, {"dealer_swap", 1.35},
                                             {"round_draw", 1.5},     {"zimo", 2.45},         {"ronghe", 2.45},
                                             {"qiangjin", 2.45},      {"tianhu", 2.45},       {"big_jinlong", 5.05},
                                             {"big_sanjindao", 5.05}, {"big_jinque", 5.05},   {"big_qingyise", 5.05},
                                             {"big_baxian", 5.05}};
        const QMap<QString, double> factor{{"standard", 1.0}, {"fast", 0.65}, {"key_only", 0.55}};
        CeremonyDirector* d = _page->layer()->director();
        double started_at = 0;
        int started = 0, finished = 0;
        QList<double> lengths;
        connect(_page.get(), &CeremonyShowcasePage::entry_started, this, [&](int) {
            QCOMPARE(finished, started);  // the previous job is over
            ++started;
            started_at = _clock->real_time();
        });
        connect(_page->layer(), &VfxCeremonyLayer::ceremony_finished, this, [&](const QString&) {
            ++finished;
            lengths << _clock->real_time() - started_at;
        });
        started = 1;  // the first entry started with the page
        while (finished < program.size()) _clock->tick(STEP);
        QCOMPARE(lengths.size(), program.size());
        for (int i = 0; i < program.size(); ++i) {
            const auto& e = program[i];
            const double want = e.job.tier == 1 && e.speed == QLatin1String("key_only")
                                    ? 0.05
                                    : e.reduced ? 2.2 : standard.value(e.job.key) * factor.value(e.speed);
            QVERIFY2(lengths[i] >= want - 1e-9 && lengths[i] <= want + STEP + 1e-9,
                     qPrintable(QStringLiteral("%1 %2: %3 s").arg(e.job.key, e.speed).arg(lengths[i])));
        }
        // The loop goes round again.
        while (!d->is_playing()) _clock->tick(STEP);
        QCOMPARE(_page->current(), 0);
        QVERIFY(SceneFactory::get(_page->status_label(), "text").toString().contains(QStringLiteral("碰")));
    }

    void a_tap_ends_a_win_after_half_a_second_never_a_call_card() {
        CeremonyDirector* d = _page->layer()->director();
        // The call card (entry 0) plays first.
        _clock->advance(0.3);
        tap();
        QVERIFY(d->is_playing());
        QCOMPARE(d->active_job()->tier, 1);
        run_to_entry(7);  // the first win
        QCOMPARE(d->active_job()->key, QStringLiteral("zimo"));
        _clock->advance(0.3);
        tap();
        QVERIFY(d->is_playing());
        _clock->advance(0.25);
        tap();
        QVERIFY(!d->is_playing());
        // The next job follows after the page's pause.
        _clock->advance(CeremonyShowcasePage::GAP_SEC + 2 * STEP);
        QCOMPARE(d->active_job()->key, QStringLiteral("ronghe"));
    }
};

QTEST_MAIN(TestCeremonyShowcase)
#include "test_ceremony_showcase.moc"
