// The modal sizing rule: a table of viewports (desktop, large, small, tiny,
// a phone with side insets, a degenerate viewport) through the arithmetic
// and through a real panel and viewport item.
#include <QtTest>

#include <QQuickItem>
#include <QTemporaryDir>

#include "app_config.h"
#include "dozidez_avezo_stylers.h"
#include "ui_test_support.h"

// Checks the sizing arithmetic first as a pure function, one row per viewport, then through items
// whose size the same rule sets. sizes_data feeds sizes(), while applies_to_panel and
// hints_default_and_attach build their own objects and share no state. The last of these covers
// the settings a panel carries as properties, with fallbacks for those not set.
class TestModalSize : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;
    // Declared after _dir, so it is destroyed before the temporary folder it was given is removed.
    std::unique_ptr<AppConfig> _cfg;

private slots:
    void initTestCase() {
        _cfg = std::make_unique<AppConfig>(_dir.path(), std::make_unique<UiTestSupport::EmptyCredentialStore>());
    }

    void sizes_data() {
        QTest::addColumn<QSizeF>("viewport");
        QTest::addColumn<QMarginsF>("safe");
        QTest::addColumn<double>("wr");
        QTest::addColumn<double>("hr");
        QTest::addColumn<double>("max_w");
        QTest::addColumn<QSizeF>("want");
        const QMarginsF none;
        // 0.78 x 1280 = 998.4 and 0.82 x 720 = 590.4, both rounded to the nearest whole pixel.
        QTest::newRow("desktop 1280x720") << QSizeF(1280, 720) << none << 0.78 << 0.82 << 1080.0 << QSizeF(998, 590);
        QTest::newRow("1920x1080 capped") << QSizeF(1920, 1080) << none << 0.78 << 0.82 << 1080.0 << QSizeF(1080, 886);
        // The ratios give 499 x 295, which the floor would raise; the result stops at 640 - 36 by
        // 360 - 28, so the viewport's margin wins over the floor.
        QTest::newRow("640x360 floor yields") << QSizeF(640, 360) << none << 0.78 << 0.82 << 1080.0 << QSizeF(604, 332);
        QTest::newRow("300x200 beyond viewport") << QSizeF(300, 200) << none << 0.78 << 0.82 << 1080.0
                                                 << QSizeF(320, 300);
        QTest::newRow("phone 2400x1080 insets") << QSizeF(2400, 1080) << QMarginsF(80, 0, 80, 0) << 0.78 << 0.82
                                                << 1080.0 << QSizeF(1080, 886);
        // The insets leave 760 x 650, and the margins of 36 and 28 then give 724 x 622, just under
        // what the 0.96 ratios would allow.
        QTest::newRow("phone insets bound width") << QSizeF(1000, 700) << QMarginsF(120, 30, 120, 20) << 0.96
                                                  << 0.96 << 1080.0 << QSizeF(724, 622);
        // A width of 8 makes the whole viewport count as 1280 x 720, height included: 0.82 x 600
        // would have given 492.
        QTest::newRow("degenerate viewport") << QSizeF(8, 600) << none << 0.78 << 0.82 << 1080.0 << QSizeF(998, 590);
        // Half the width is 800, cut to 760 by the row's own limit; half the height is 450, raised
        // to the floor of 480.
        QTest::newRow("own ratio and width") << QSizeF(1600, 900) << none << 0.5 << 0.5 << 760.0 << QSizeF(760, 480);
        QTest::newRow("halves round away") << QSizeF(1601, 1001) << none << 0.5 << 0.5 << 1080.0
                                           << QSizeF(801, 501);
    }
    void sizes() {
        QFETCH(QSizeF, viewport);
        QFETCH(QMarginsF, safe);
        QFETCH(double, wr);
        QFETCH(double, hr);
        QFETCH(double, max_w);
        QFETCH(QSizeF, want);
        QCOMPARE(DozidezAvezoStylers::responsive_modal_size(viewport, safe, wr, hr, max_w), want);
    }

    // Through items: the panel's minimum (implicit) size and size are set;
    // no viewport counts as 1280 x 720; a missing panel is ignored.
    void applies_to_panel() {
        QQuickItem viewport;
        viewport.setSize(QSizeF(1920, 1080));
        QQuickItem panel;
        DozidezAvezoStylers::apply_responsive_modal_size(&panel, &viewport);
        QCOMPARE(panel.size(), QSizeF(1080, 886));
        QCOMPARE(QSizeF(panel.implicitWidth(), panel.implicitHeight()), QSizeF(1080, 886));
        // The same panel shrinks here from 1080 x 886, so a minimum left by an earlier call must
        // not hold it open.
        DozidezAvezoStylers::apply_responsive_modal_size(&panel, nullptr);
        QCOMPARE(panel.size(), QSizeF(998, 590));
        DozidezAvezoStylers::apply_responsive_modal_size(nullptr, &viewport);
    }

    void hints_default_and_attach() {
        QObject panel;
        ModalHints h = ModalHints::of(&panel);
        QCOMPARE(h.ratio, QSizeF(0.78, 0.82));
        QCOMPARE(h.max_w, 1080.0);
        QVERIFY(h.dismiss_on_backdrop);
        QVERIFY(!h.fullscreen_stage);
        // Sets one property alone: the hints are read key by key, and max_w must still fall back
        // to its default.
        panel.setProperty("dismiss_on_backdrop", false);
        QVERIFY(!ModalHints::of(&panel).dismiss_on_backdrop);
        QCOMPARE(ModalHints::of(&panel).max_w, 1080.0);
        ModalHints custom;
        custom.ratio = QSizeF(0.5, 0.6);
        custom.fullscreen_stage = true;
        custom.attach_to(&panel);
        QCOMPARE(ModalHints::of(&panel).ratio, QSizeF(0.5, 0.6));
        QVERIFY(ModalHints::of(&panel).fullscreen_stage);
    }
};

QTEST_MAIN(TestModalSize)
#include "test_modal_size.moc"
