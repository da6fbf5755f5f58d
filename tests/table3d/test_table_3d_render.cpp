#include <QtTest>

#include "scene_diagnostics.h"
#include "scene_test_support.h"
#include "table_scene_fixture.h"

class TestTable3DRender : public QObject {
    Q_OBJECT
public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private slots:
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        if (!SceneTestSupport::can_render_3d()) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
    }

    void moods() {
        TableStage s;
        QVERIFY(s.show());
        const QImage rest = s.picture();
        SceneTestSupport::save_screenshot(rest, "table_mood_rest");
        struct Case { const char* preset; int rel; const char* shot; };
        const Case cases[] = {{"dim_focus", 0, "table_mood_dim_focus_rel0"},
                              {"dim_focus", 1, "table_mood_dim_focus_rel1"},
                              {"gold_bloom", -1, "table_mood_gold_bloom"},
                              {"ink_night", -1, "table_mood_ink_night"},
                              {"crimson_win", 2, "table_mood_crimson_win"}};
        for (const Case& c : cases) {
            s.table->set_ceremony_light(QString::fromLatin1(c.preset), 0.0, c.rel);
            SceneTestSupport::save_screenshot(s.picture(), QString::fromLatin1(c.shot));
        }
    }
};

QTEST_MAIN(TestTable3DRender)
#include "test_table_3d_render.moc"
