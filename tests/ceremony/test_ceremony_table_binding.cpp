/*
 * Runs directors against a real table in a window, to check what holds between the two at the end
 * of a job and when the table is destroyed. The first test changes the light from the staging hook
 * and expects the resting mood once the job ends; the second deletes the table in the middle of a
 * ceremony and expects both queued jobs to finish.
 */
#include <QtTest>

#include "../table3d/table_scene_fixture.h"
#include "ceremony_test_support.h"
#include "lighting_mood.h"
#include "scene_diagnostics.h"
#include "scene_test_support.h"
#include "vfx_ceremony_layer.h"

using namespace CeremonyTestSupport;

// The director bound to the real 3D table: what a stager sets on the table
// is put back to rest by the job's end, skipped or played out, and a table
// that goes away leaves the director working.
class TestCeremonyTableBinding : public QObject {
    Q_OBJECT
public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private:
    // The energies and the exposure are blended numbers and get a small tolerance; the felt tint
    // must be restored exactly.
    static bool at_rest(const LightingMood& m) {
        const LightingMood r = LightingMood::rest();
        return qAbs(m.spot_energy - r.spot_energy) < 1e-6 && qAbs(m.exposure - r.exposure) < 1e-6 &&
               qAbs(m.key_energy - r.key_energy) < 1e-6 && m.felt_tint == r.felt_tint;
    }

private slots:
    void initTestCase() { SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal); }

    void a_stagers_light_returns_to_rest_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<bool>("skip");
        QTest::newRow("drawn round, skipped") << "round_draw" << "ink_night" << true;
        QTest::newRow("drawn round, played out") << "round_draw" << "ink_night" << false;
        QTest::newRow("win, skipped") << "zimo" << "crimson_win" << true;
        QTest::newRow("win, played out") << "zimo" << "crimson_win" << false;
    }
    void a_stagers_light_returns_to_rest() {
        QFETCH(QString, key);
        QFETCH(QString, preset);
        QFETCH(bool, skip);
        TableStage stage;
        ProbeDirector d({&stage.clock, stage.config.get(), nullptr}, stage.window->ui_root());
        d.bind_table(stage.table.get());
        // The hook changes the light on every staged job. The 0.01 s blend keeps the change short
        // compared with the job.
        d.on_stage = [&](ProbeDirector* dir, const CeremonyJob&) { dir->table()->set_ceremony_light(preset, 0.01); };
        CeremonyJob job = key == QLatin1String("zimo") ? CeremonyJob::win_cutin(QStringLiteral("自摸"), "林清")
                                                       : CeremonyJob::round_draw();
        d.enqueue(job);
        // Makes sure the light did change; otherwise the final check would pass with nothing to
        // restore.
        QVERIFY(!at_rest(stage.table->current_mood()));
        if (skip) {
            stage.advance(0.6);
            QVERIFY(d.request_skip());
        } else {
            while (d.is_playing()) stage.advance(1.0 / 60.0);
        }
        // Checked without any further time passing, so the restore must be complete when the job
        // ends.
        QVERIFY(at_rest(stage.table->current_mood()));
    }

    void a_table_that_goes_leaves_the_director_working() {
        TableStage stage;
        auto* layer = new VfxCeremonyLayer({&stage.clock, stage.config.get(), nullptr}, stage.window->ui_root());
        layer->bind_table(stage.table.get());
        QSignalSpy finished(layer, &VfxCeremonyLayer::ceremony_finished);
        layer->play_win_cutin(QStringLiteral("荣和"), QStringLiteral("沈婉"));
        layer->play_round_draw();
        // The first ceremony is still playing and the second is waiting, so both a running job and
        // a later start meet the missing table.
        stage.table.reset();
        stage.advance(5.0);
        QCOMPARE(finished.count(), 2);
        delete layer;
    }
};

QTEST_MAIN(TestCeremonyTableBinding)
#include "test_ceremony_table_binding.moc"
