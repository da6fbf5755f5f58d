// The meta screens as a player sees them, opened from the lobby in the
// client's kind of window and grabbed on the manual clock: the settings'
// display and content pages, the dormitory, and the shelf with its live 3D
// stage in table mode, ring mode and on the sample pack's theme. Pixels are
// checked where the picture must show something.
#include <QtTest>

#include <QImageReader>
#include <QTemporaryDir>

#include "app_config.h"
#include "resource_locator.h"
#include "bogu_3d_preview_stage.h"
#include "hand_avatar_3d.h"
#include "meta_test_support.h"
#include "pack_mounter.h"
#include "sample_pack_builder.h"
#include "scene_diagnostics.h"
#include "scene_test_support.h"
#include "table_theme_config.h"
#include "ui_tab_bar.h"
#include "ui_toggle.h"

namespace {

double luma(const QColor& c) { return 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue(); }

// The pixel of a world point as the stage's camera sees it, in the window.
QPoint stage_pixel(Bogu3DPreviewStage* stage, const QVector3D& world) {
    const QVariant v = SceneFactory::invoke(stage->view3d(), "mapFrom3DScene", {QVariant::fromValue(world)});
    const QVector3D p = v.value<QVector3D>();
    return stage->view3d()->mapToScene(QPointF(p.x(), p.y())).toPoint();
}

// Mean colour of a small square around a point.
QColor mean_at(const QImage& img, const QPoint& c, int r = 3) {
    double rs = 0, gs = 0, bs = 0;
    int n = 0;
    for (int y = c.y() - r; y <= c.y() + r; ++y)
        for (int x = c.x() - r; x <= c.x() + r; ++x) {
            const QColor k = img.pixelColor(x, y);
            rs += k.red(), gs += k.green(), bs += k.blue(), ++n;
        }
    return QColor(int(rs / n), int(gs / n), int(bs / n));
}

// Share of pixels in a rectangle that differ from the colour by more than d.
double share_unlike(const QImage& img, const QRect& r, const QColor& c, int d) {
    int n = 0, hit = 0;
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2) {
            const QColor k = img.pixelColor(x, y);
            ++n;
            if (std::abs(k.red() - c.red()) + std::abs(k.green() - c.green()) + std::abs(k.blue() - c.blue()) > d) ++hit;
        }
    return n ? double(hit) / n : 0;
}

}  // namespace

class TestMetaRender : public QObject, private MetaRig {
    Q_OBJECT
public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private slots:
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        if (!SceneTestSupport::can_render_3d() && SceneTestSupport::in_ci()) QFAIL("no display to render on");
        if (!SceneTestSupport::can_render_3d()) QSKIP("no display (run through tools/with_test_env.sh)");
        register_table_stub();
    }
    void cleanup() { close(); }

    void settings_pages() {
        QVERIFY(open());
        svc->config->hotupdate_last_status = QStringLiteral("当前已是最新版本");
        make_lobby()->open_settings_modal();
        QQuickItem* panel = modal();
        QVERIFY(panel && panel->objectName() == QLatin1String("SettingsModal"));
        QImage shot = settle_and_grab();
        SceneTestSupport::save_screenshot(shot, QStringLiteral("settings_display"));
        // every row of the display page lies inside the panel's body, none over another
        const QRect pr = rect_of(panel);
        QList<QRect> rows;
        for (const char* n : {"SettingsFpsChipsRow", "SettingsQualityChipsRow", "SettingsParticleSlider",
                              "SettingsShakeToggle", "SettingsReduceMotionToggle"}) {
            QQuickItem* it = find(QString::fromLatin1(n));
            QVERIFY2(it && it->isVisible(), n);
            const QRect r = rect_of(it);
            QVERIFY2(pr.contains(r), n);
            rows << r;
        }
        for (int i = 0; i + 1 < 3; ++i) QVERIFY(rows[i].bottom() < rows[i + 1].top());
        QVERIFY(!rows[3].intersects(rows[4]));
        // the lit toggle (camera shake on) is drawn brighter than the dark one
        QVERIFY(luma(mean_at(shot, rows[3].center(), 10)) > luma(mean_at(shot, rows[4].center(), 10)));

        auto* tabs = find<UiTabBar>(QStringLiteral("SettingsTabs"));
        tabs->select_tab(5);
        shot = settle_and_grab();
        SceneTestSupport::save_screenshot(shot, QStringLiteral("settings_hotupdate"));
        QQuickItem* status = find(QStringLiteral("SettingsHotupdateStatus"));
        QVERIFY(status->isVisible());
        QVERIFY(status->property("text").toString().contains(QStringLiteral("当前已是最新版本")));
        // the status block's text is light on the dark card
        const QRect sr = rect_of(status);
        QVERIFY(share_unlike(shot, sr, mean_at(shot, sr.bottomRight() + QPoint(6, 8)), 90) > 0.02);
        for (const char* n : {"SettingsServerField", "SettingsServerResetBtn", "SettingsRecheckBtn"})
            QVERIFY2(pr.contains(rect_of(find(QString::fromLatin1(n)))), n);
    }

    void dormitory() {
        QVERIFY(open());
        make_lobby()->open_dormitory_modal();
        QVERIFY(modal() && modal()->objectName() == QLatin1String("DormitoryModal"));
        const QImage shot = settle_and_grab(0.8);
        SceneTestSupport::save_screenshot(shot, QStringLiteral("dormitory"));
        // the raised card is linqing's, all four cards sit inside the row
        QQuickItem* row = find(QStringLiteral("DormCards"));
        QQuickItem* lin = find(QStringLiteral("DormCard_linqing"));
        QQuickItem* shen = find(QStringLiteral("DormCard_shenwan"));
        QVERIFY(lin && shen);
        QVERIFY(rect_of(lin).top() < rect_of(shen).top());
        for (const QString& id : AppConfig::CHARACTER_ORDER)
            QVERIFY(rect_of(row).adjusted(-1, -1, 1, 1).contains(rect_of(find(QStringLiteral("DormCard_") + id))));
        // the figure is drawn on the stage (not the stage's dark ground alone)
        const QRect stage = rect_of(find(QStringLiteral("DormStage")));
        QVERIFY(share_unlike(shot, stage.adjusted(20, 40, -stage.width() / 2, -120), QColor(10, 12, 20), 120) > 0.1);
        // each card's picture came in (decoded ahead) at half the cut-out's
        // size, drawn without mipmaps
        for (const QString& id : AppConfig::CHARACTER_ORDER) {
            QQuickItem* art = find(QStringLiteral("DormCard_") + id)->findChild<QQuickItem*>(QStringLiteral("DormCardArt"));
            QVERIFY(art && !art->childItems().isEmpty());
            QQuickItem* pic = art->childItems().first();
            QCOMPARE(pic->property("status").toInt(), 1 /* Ready */);
            QVERIFY(!pic->property("mipmap").toBool());
            const QSize natural =
                QImageReader(ResourceLocator::resolve(QStringLiteral("assets/art/lobby_cutout/%1.png").arg(id))).size();
            QVERIFY(natural.isValid());
            QCOMPARE(pic->property("sourceSize").toSize(), natural / 2);
            // the picture itself, not a blank: the card's art region is not the card's ground
            QVERIFY(share_unlike(shot, rect_of(art).adjusted(8, 8, -8, -8), QColor(16, 24, 44), 80) > 0.2);
        }
    }

    void shelf_table_and_ring() {
        QVERIFY(open());
        svc->config->tablecloth_id = QStringLiteral("lacquer_vermilion");
        svc->config->tile_back_id = QStringLiteral("jade_emerald");
        make_lobby()->open_cosmetics_modal();
        auto* stage = modal()->findChild<Bogu3DPreviewStage*>();
        QVERIFY(stage);
        QImage shot = settle_and_grab(0.8);
        SceneTestSupport::save_screenshot(shot, QStringLiteral("shelf_table"));
        // the felt in the cloth's colours: a spot of bare felt right of the tiles
        const TableThemeRecord cloth = TableThemeConfig::get_theme(QStringLiteral("lacquer_vermilion"));
        QQuickItem* view = stage->view3d();
        const QColor felt = mean_at(shot, view->mapToScene(QPointF(view->width() * 0.05, view->height() * 0.93)).toPoint());
        QVERIFY2(felt.red() > felt.blue() + 12, qPrintable(felt.name() + " for " + cloth.felt_center.name()));
        // the standing 5z shows its back to the camera: jade green lacquer
        SceneModel t = stage->standing_tiles()[0];
        const QVector3D back_world = t.scene_position() + QVector3D(0, 0.3f, 0);
        const QColor back = mean_at(shot, stage_pixel(stage, back_world), 2);
        QVERIFY2(back.green() > back.red() + 10 && back.green() > back.blue(), qPrintable(back.name()));

        // the ring tab: the hand shows over the plinth
        auto* ring_tab = find<UiToggle>(QStringLiteral("BoguTab_ring"));
        click(ring_tab);
        shot = settle_and_grab(0.8);
        SceneTestSupport::save_screenshot(shot, QStringLiteral("shelf_ring"));
        QCOMPARE(stage->mode(), QStringLiteral("ring"));
        QVERIFY(stage->hand() && stage->hand()->has_skeleton());
        const QPoint wrist = stage_pixel(stage, stage->hand()->node().scene_position());
        const QRect around(wrist - QPoint(40, 40), QSize(80, 80));
        // skin or sleeve: warm, light pixels that the dark screen and plinth lack
        int warm = 0;
        for (int y = around.top(); y < around.bottom(); y += 2)
            for (int x = around.left(); x < around.right(); x += 2) {
                const QColor c = shot.pixelColor(x, y);
                if (luma(c) > 90) ++warm;
            }
        QVERIFY2(warm > 40, qPrintable(QString::number(warm)));
    }

    // Opened again while the last shelf still fades out: the new stage's view
    // draws its own tiles (Qt refuses a mesh another view's scene holds).
    void shelf_reopened_while_fading() {
        QTest::failOnWarning(QRegularExpression("Cannot use same item"));
        QVERIFY(open());
        make_lobby()->open_cosmetics_modal();
        settle_and_grab(0.3);
        lobby->close_modal();
        advance(0.05);
        lobby->open_cosmetics_modal();
        auto* stage = modal()->findChild<Bogu3DPreviewStage*>();
        const QImage shot = settle_and_grab(0.5);
        // the gold 5m stands in the middle of the view: ivory, not the dark ground
        const QColor face = mean_at(shot, stage_pixel(stage, stage->standing_tiles()[1].scene_position() + QVector3D(0, 0.2f, 0.2f)), 2);
        QVERIFY2(luma(face) > 120, qPrintable(face.name()));
        // closed and freed: its view and environment (which the renderer may
        // still read) wait for the window's next synchronisation
        const int pending = win->retired_pending();
        lobby->close_modal_immediate();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(win->retired_pending(), pending + 2);  // the view and its environment
        win->wait_frames(2);
        QCOMPARE(win->retired_pending(), 0);
    }

    void shelf_mythic() {
        QVERIFY(open());
        QTemporaryDir dir;
        const QString pack = dir.filePath("themes.rcc");
        QVERIFY(SamplePackBuilder::build(SamplePackBuilder::theme_files("jade_dragon", "翠玉盘龙"), pack));
        QVERIFY(PackMounter::mount("themes.rcc", pack));
        svc->config->reload_dlc_catalogs();
        svc->config->tablecloth_id = QStringLiteral("jade_dragon");
        make_lobby()->open_cosmetics_modal();
        click(find(QStringLiteral("BoguTab_tablecloth")));
        auto* stage = modal()->findChild<Bogu3DPreviewStage*>();
        const QImage shot = settle_and_grab(0.8);
        SceneTestSupport::save_screenshot(shot, QStringLiteral("shelf_mythic"));
        QVERIFY(stage->preview_node());
        QVERIFY(!stage->felt().get("visible").toBool());
        QCOMPARE(find(QStringLiteral("BoguPreviewHeading"))->property("text").toString(),
                 QStringLiteral("✦ 无界神话牌桌 · 实时微缩景"));
        // the pack's own icon stands on its card
        bool pictured = false;
        for (auto* icon : modal()->findChildren<BoguArtifactIcon*>()) pictured |= icon->has_picture();
        QVERIFY(pictured);
        PackMounter::reset_for_tests();
        TableThemeConfig::clear_caches();
    }
};

QTEST_MAIN(TestMetaRender)
#include "test_meta_render.moc"
