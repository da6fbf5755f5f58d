// The pipeline warm-up in real windows on the X server: its windows off the
// screen, the stages filled once every window has drawn, the warm-up ended
// once each has drawn its content, content and windows freed and the marker
// written; a timeout ends it without a marker.
#include <QtTest>

#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "game_clock.h"
#include "pipeline_warmup.h"
#include "scene_handles.h"
#include "scene_test_support.h"

// Both window tests hand the warm-up a clock of their own and a temporary marker directory, so
// neither an earlier run nor the user's cache can decide the outcome.
class TestPipelineWarmup : public QObject {
    Q_OBJECT
public:
    // QTEST_MAIN calls initMain() before it constructs the application object, so the graphics
    // choice is in place before any window exists.
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private slots:
    // A QSKIP or QFAIL raised here keeps every test function of the class from running. In CI a
    // missing display is a failure, so a broken setup can't pass as a skip.
    void initTestCase() {
        if (!SceneTestSupport::can_render_3d()) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
        if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("windows go off the screen on X11 only");
    }

    // Each row runs software_renderers() once. The Radeon row is the one that rules out a plain
    // search for "LLVM", which would also match the llvmpipe row.
    void software_renderers_data() {
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("llvmpipe") << "llvmpipe (LLVM 15.0.6, 256 bits)" << true;
        QTest::newRow("softpipe") << "softpipe" << true;
        QTest::newRow("swiftshader") << "Google SwiftShader" << true;
        QTest::newRow("intel") << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << false;
        // a card's driver may name the compiler it is built with
        QTest::newRow("radeon") << "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)" << false;
        QTest::newRow("none") << "" << false;
    }
    void software_renderers() {
        QFETCH(QString, renderer);
        QFETCH(bool, software);
        QCOMPARE(PipelineWarmup::is_software_renderer(renderer), software);
    }

    void draws_its_content_off_the_screen_then_frees_it() {
        QTemporaryDir markers;
        QVERIFY(PipelineWarmup::wanted(markers.path()));
        GameClock clock;  // never ticked: no timeout
        PipelineWarmup::Options o;
        o.windows = 3;
        o.stage_size = QSize(400, 300);
        o.clock = &clock;
        o.marker_dir = markers.path();
        PipelineWarmup warmup(o);
        QSignalSpy finished(&warmup, &PipelineWarmup::finished);

        int fills = 0;
        // QVERIFY expands to a bare return on failure, which a lambda that returns a vector can't
        // contain, so the fill callback only gathers flags and they are checked after the wait.
        bool all_drawn_before = true, sizes_right = true;
        // A QPointer turns null when its object is destroyed, which is how the end of the test
        // sees that the content was freed.
        QList<QPointer<QQuickItem>> content;
        warmup.start([&](const QList<QQuickItem*>& stages) {
            ++fills;
            std::vector<QObject*> made;
            for (QQuickItem* stage : stages) {
                // every window has drawn its empty first frame
                all_drawn_before = all_drawn_before && stage->window() && stage->window()->isExposed();
                sizes_right = sizes_right && stage->size() == QSizeF(400, 300);
                SceneItem box = Scene::rectangle(stage, QColor(200, 40, 40), {{"width", 120}, {"height", 80}});
                content.append(box.item());
                made.push_back(box.item());
            }
            return made;
        });
        QVERIFY(warmup.is_running());
        const QList<QQuickWindow*> windows = warmup.windows();
        QCOMPARE(windows.size(), 3);
        // windows() is empty once the warm-up has finished, so guarded copies are taken now to
        // follow the windows to their destruction.
        QList<QPointer<QQuickWindow>> kept;
        for (QQuickWindow* w : windows) {
            kept.append(w);
            QVERIFY(w->flags().testFlag(Qt::ToolTip));
            // Right and bottom are the largest coordinates of the rectangle, so when both are
            // below -10000 no part of the window reaches the screen.
            QVERIFY2(w->geometry().right() < -10000 && w->geometry().bottom() < -10000, "placed off the screen");
        }

        // This runs the event loop, where the windows draw. The 30 seconds are the test's own
        // limit; the warm-up's timeout can't pass on a clock that stands still.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(fills, 1);
        QVERIFY(all_drawn_before);
        QVERIFY(sizes_right);
        QVERIFY(warmup.filled());
        // The test expects to run on a software renderer, and the message prints the renderer
        // string found if it doesn't.
        QVERIFY2(PipelineWarmup::is_software_renderer(warmup.renderer()), qPrintable(warmup.renderer()));
        QVERIFY(warmup.is_finished());
        QVERIFY(warmup.windows().isEmpty());
        for (const QPointer<QQuickItem>& c : content) QVERIFY2(!c, "the content goes with the warm-up");
        // The content has to be gone already, but the windows may still be waiting for a deferred
        // delete, so this check keeps the event loop turning.
        QTRY_VERIFY(std::none_of(kept.begin(), kept.end(), [](const QPointer<QQuickWindow>& w) { return bool(w); }));

        // the marker keeps the next start from warming up again, for this build only
        QFile marker(PipelineWarmup::marker_path(markers.path()));
        QVERIFY(marker.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(marker.readAll()), PipelineWarmup::marker_key());
        marker.close();
        QVERIFY(!PipelineWarmup::wanted(markers.path()));
        // WriteOnly truncates, so the file now holds only another build's key. It still exists,
        // which shows that wanted() goes by the content and not by the file's presence.
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.write("qt 6.0.0; another build\n");
        marker.close();
        QVERIFY(PipelineWarmup::wanted(markers.path()));
    }

    void a_timeout_ends_it_without_a_marker() {
        QTemporaryDir markers;
        GameClock clock;
        PipelineWarmup::Options o;
        o.windows = 2;
        o.timeout_sec = 1.0;
        o.clock = &clock;
        o.marker_dir = markers.path();
        PipelineWarmup warmup(o);
        QSignalSpy finished(&warmup, &PipelineWarmup::finished);
        int fills = 0;
        warmup.start([&](const QList<QQuickItem*>&) {
            ++fills;
            return std::vector<QObject*>{};
        });
        // Ticks add up against the 1.0 second limit: 0.5 stays below it, and 0.5 + 0.6 = 1.1
        // passes it. The signal is expected straight from the tick, with no event loop in between.
        clock.tick(0.5);
        QCOMPARE(finished.count(), 0);
        // before the windows have drawn (no event has run yet)
        clock.tick(0.6);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY(warmup.windows().isEmpty());
        QTest::qWait(200);  // their first frames, had they still been there
        // The callback must not run after a timeout, even though the wait gave pending window
        // events their chance.
        QCOMPARE(fills, 0);
        QVERIFY(!QFile::exists(PipelineWarmup::marker_path(markers.path())));
        QVERIFY(PipelineWarmup::wanted(markers.path()));
    }
};

QTEST_MAIN(TestPipelineWarmup)
#include "test_pipeline_warmup.moc"
