/*
 * Draws a white 64 × 64 picture through ImageTint over black and compares pixels of the grabbed
 * window with the expected blend. packaged() builds a small asset tree in _root and points
 * ResourceLocator at it, with or without the shader files, so it has to run before a picture is
 * looked up. The locator's root outlives a single test, which is why cleanupTestCase() puts it
 * back to the built-in resources.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>

#include "game_clock.h"
#include "image_tint.h"
#include "resource_locator.h"
#include "scene_diagnostics.h"
#include "scene_handles.h"
#include "scene_test_support.h"
#include "scene_window.h"

// A picture times a colour, on screen: the multiply shader keeps the tint's
// colour and alpha; without the shader the plain picture shows at the
// tint's alpha; without the picture there is nothing.
class TestImageTint : public QObject {
    Q_OBJECT
public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private:
    QTemporaryDir _root;

    void packaged(bool with_shader) {
        // Both tests and each data row reuse the same directory. Clearing it drops the shader
        // files of an earlier row, which would otherwise turn the row without a shader into one
        // with it, and QFile::copy does not overwrite an existing file.
        QDir(_root.path()).removeRecursively();
        QDir().mkpath(_root.filePath(QStringLiteral("assets/vfx")));
        QImage white(64, 64, QImage::Format_ARGB32);
        white.fill(Qt::white);
        QVERIFY(white.save(_root.filePath(QStringLiteral("assets/vfx/white.png"))));
        if (with_shader) {
            QDir().mkpath(_root.filePath(QStringLiteral("shaders")));
            for (const QString& f : {QStringLiteral("shaders/ui_image_tint.qml"),
                                     QStringLiteral("shaders/ui_image_tint.frag.qsb")}) {
                QVERIFY(QFile::copy(QStringLiteral(":/") + f, _root.filePath(f)));
            }
        }
        ResourceLocator::set_packaged_root(_root.path());
    }

private slots:
    void initTestCase() {
        if (!SceneTestSupport::can_render_3d()) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
    }
    void cleanupTestCase() { ResourceLocator::set_packaged_root(QStringLiteral(":/")); }

    void tints_data() {
        QTest::addColumn<bool>("shader");
        QTest::addColumn<QColor>("tint");
        QTest::addColumn<QColor>("want");
        // The wanted colour is tint × alpha × 255 over black: 1 × 0.5 gives 128, and for the
        // banner 0.2 × 0.82 gives 42. Without the shader the white stays white, so 0.5 gives an
        // even grey of 128.
        QTest::newRow("half-clear red") << true << QColor::fromRgbF(1, 0, 0, 0.5f) << QColor(128, 0, 0);
        QTest::newRow("opaque azure") << true << QColor::fromRgbF(0.2f, 0.6f, 1.0f, 1.0f) << QColor(51, 153, 255);
        QTest::newRow("banner back") << true << QColor::fromRgbF(0.2f, 0.14f, 0.24f, 0.82f) << QColor(42, 29, 50);
        QTest::newRow("no shader: alpha only") << false << QColor::fromRgbF(1, 0, 0, 0.5f) << QColor(128, 128, 128);
    }
    void tints() {
        QFETCH(bool, shader);
        QFETCH(QColor, tint);
        QFETCH(QColor, want);
        packaged(shader);
        GameClock clock;
        SceneWindow w(&clock);
        w.resize(320, 200);
        // Made before the picture, so as the earlier sibling it lies underneath and the alpha
        // blends against black.
        SceneItem bg = Scene::rectangle(w.ui_root(), QColor(Qt::black));
        bg.fill_parent();
        QQuickItem* tinted = ImageTint::make(QStringLiteral("assets/vfx/white.png"), tint, w.ui_root());
        QVERIFY(tinted);
        tinted->setPosition(QPointF(20, 20));
        tinted->setSize(QSizeF(200, 120));  // stretched over its size
        QCOMPARE(ImageTint::image_size(QStringLiteral("assets/vfx/white.png")), QSizeF(64, 64));
        w.show();
        QVERIFY(w.wait_frames(3) >= 3);
        const QImage img = w.grab();
        // The picture covers x 20 to 220 and y 20 to 140: two points near opposite corners and one
        // in the middle show it is stretched, and (250, 170) below lies outside it.
        for (const QPoint& p : {QPoint(30, 30), QPoint(120, 80), QPoint(210, 130)}) {
            const QColor got = img.pixelColor(p);
            QVERIFY2(qAbs(got.red() - want.red()) <= 4 && qAbs(got.green() - want.green()) <= 4 &&
                         qAbs(got.blue() - want.blue()) <= 4,
                     qPrintable(QStringLiteral("%1 at %2,%3").arg(got.name()).arg(p.x()).arg(p.y())));
        }
        QCOMPARE(img.pixelColor(250, 170), QColor(Qt::black));
    }

    void a_missing_picture_gives_nothing() {
        packaged(true);
        QQuickItem parent;
        QVERIFY(!ImageTint::make(QStringLiteral("assets/vfx/none.png"), Qt::white, &parent));
        QVERIFY(ImageTint::image_size(QStringLiteral("assets/vfx/none.png")).isEmpty());
        QVERIFY(parent.childItems().isEmpty());
    }
};

QTEST_MAIN(TestImageTint)
#include "test_image_tint.moc"
