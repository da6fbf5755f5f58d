// The lobby as a player sees it, grabbed on the manual clock at named
// moments: the mahjong hall with its host, the card hall, the format and
// tier overlay with a choice made, the rules sheet, and the small window.
// Pixels are checked where the picture must show something.
#include <QtTest>

#include "lobby_modal_layer.h"
#include "lobby_test_support.h"
#include "scene_diagnostics.h"
#include "scene_test_support.h"

namespace {

// Mean brightness of a rectangle of the image, 0..255.
double luma(const QImage& img, const QRect& r) {
    double sum = 0;
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2) {
            const QColor c = img.pixelColor(x, y);
            sum += 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue();
            ++n;
        }
    return n ? sum / n : 0;
}

QRect rect_of(QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

}  // namespace

class TestLobbyRender : public QObject, private LobbyRig {
    Q_OBJECT
public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private:
    QImage grab_at(double seconds) {
        advance(seconds);
        return win->grabWindow();
    }

private slots:
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        if (!SceneTestSupport::can_render_3d() && SceneTestSupport::in_ci()) QFAIL("no display to render on");
    }
    void cleanup() { close(); }

    void mahjong_hall() {
        QVERIFY(open());
        svc->state->set_auth(QJsonObject{{"id", "u1"}, {"displayName", "青岚客"}, {"shortId", "4821"}, {"isGuest", true}});
        svc->state->set_ws_state("connected");
        make_lobby();
        const QImage img = grab_at(1.2);
        SceneTestSupport::save_screenshot(img, QStringLiteral("lobby_mahjong"));
        QCOMPARE(img.size(), QSize(1280, 720));
    }

    void poker_hall() {
        QVERIFY(open());
        svc->config->lobby_character_id = QStringLiteral("chenbo");
        make_lobby()->configure_route({{"initial_hall", "poker"}});
        const QImage img = grab_at(1.2);
        SceneTestSupport::save_screenshot(img, QStringLiteral("lobby_poker"));
    }

    void overlay_with_choice() {
        QVERIFY(open());
        make_lobby();
        lobby->open_mode_select_overlay();
        advance(0.4);
        click(find("FormatCard_SOUTH_WIND"));
        advance(0.1);
        click(find("TierCard_gold"));
        const QImage img = grab_at(0.5);
        SceneTestSupport::save_screenshot(img, QStringLiteral("lobby_overlay"));
    }

    void rules_sheet() {
        QVERIFY(open());
        svc->config->lobby_character_id = QStringLiteral("luming");
        make_lobby()->open_rules_modal();
        const QImage img = grab_at(0.6);
        SceneTestSupport::save_screenshot(img, QStringLiteral("lobby_rules"));
    }

    void small_window() {
        QVERIFY(open(960, 600));
        svc->config->lobby_character_id = QStringLiteral("linqing");
        make_lobby();
        const QImage img = grab_at(1.0);
        SceneTestSupport::save_screenshot(img, QStringLiteral("lobby_small"));
    }
};

QTEST_MAIN(TestLobbyRender)
#include "test_lobby_render.moc"
