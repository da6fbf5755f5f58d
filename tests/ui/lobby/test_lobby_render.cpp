// The lobby as a player sees it, grabbed on the manual clock at named
// moments: the mahjong hall with its host, the card hall, the format and
// tier overlay with a choice made, the rules sheet, and the small window.
// Pixels are checked where the picture must show something.
#include <QtTest>

#include "app_config.h"
#include "lobby_modal_layer.h"
#include "lobby_test_support.h"
#include "scene_diagnostics.h"
#include "scene_test_support.h"
#include "scene_window.h"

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
        // the host's face is drawn where the cut-out stands (skin, not night sky)
        QQuickItem* cut = find("HostCutout");
        const QPointF face = cut->mapToScene(QPointF(cut->width() * 0.5, cut->height() * 0.25));
        const QColor skin = img.pixelColor(face.toPoint());
        QVERIFY2(skin.red() > 190 && skin.green() > 150 && skin.red() > skin.blue() + 20, qPrintable(skin.name()));
        // the right veil darkens the hall side against the host's side
        QVERIFY(luma(img, QRect(1180, 420, 60, 60)) < luma(img, rect_of(cut).intersected(QRect(0, 0, 1280, 720))));
        // the start card's title is drawn in light ink on the dark card
        const QRect title = rect_of(find("CardTitle"));
        QVERIFY(luma(img, title) > luma(img, title.translated(0, title.height() + 60)) - 5);
    }

    void poker_hall() {
        QVERIFY(open());
        svc->config->lobby_character_id = QStringLiteral("chenbo");
        make_lobby()->configure_route({{"initial_hall", "poker"}});
        const QImage img = grab_at(1.2);
        SceneTestSupport::save_screenshot(img, QStringLiteral("lobby_poker"));
        // four game cards, all inside the window and clear of each other
        QList<QRect> cards;
        for (const HallGameRecord& g : AppConfig::POKER_HALL_GAMES) cards << rect_of(find("PokerCard_" + g.id));
        for (int i = 0; i < cards.size(); ++i) {
            QVERIFY(QRect(0, 0, 1280, 720).contains(cards[i]));
            for (int j = i + 1; j < cards.size(); ++j) QVERIFY(!cards[i].intersects(cards[j]));
        }
        QVERIFY(find("PokerTitleBlock")->isVisible() && !find("Logo")->isVisible());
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
        // the chosen cards are lit warmer than their neighbours
        auto warmth = [&](const QString& name) {
            const QRect r = rect_of(find(name)).adjusted(6, 6, -6, -6);
            double w = 0;
            int n = 0;
            for (int y = r.top(); y < r.bottom(); y += 3)
                for (int x = r.left(); x < r.right(); x += 3) {
                    const QColor c = img.pixelColor(x, y);
                    w += c.red() - c.blue();
                    ++n;
                }
            return w / std::max(1, n);
        };
        QVERIFY(warmth("FormatCard_SOUTH_WIND") > warmth("FormatCard_EAST_WIND") + 8);
        QVERIFY(warmth("TierCard_gold") > warmth("TierCard_silver") + 8);
        // the lobby behind is dimmed
        QVERIFY(luma(img, QRect(0, 300, 80, 200)) < 40);
        QCOMPARE(lobby->item("CardMeta")->property("text").toString(), QStringLiteral("半庄战  ·  金之间  ·  竞技公平场"));
    }

    void rules_sheet() {
        QVERIFY(open());
        svc->config->lobby_character_id = QStringLiteral("luming");
        make_lobby()->open_rules_modal();
        const QImage img = grab_at(0.6);
        SceneTestSupport::save_screenshot(img, QStringLiteral("lobby_rules"));
        // the sheet's first heading is in gold over its card, its body wraps inside the panel
        QQuickItem* heading = find("RulesHeading");
        const QRect hr = rect_of(heading);
        int gold = 0;
        for (int y = hr.top(); y < hr.bottom(); ++y)
            for (int x = hr.left(); x < hr.right(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.red() > 150 && c.green() > 110 && c.blue() < 130) ++gold;
            }
        QVERIFY(gold > 80);
        const QRect panel = rect_of(find("RulesModal"));
        QVERIFY(panel.contains(rect_of(find("RulesBody"))));
    }

    void small_window() {
        QVERIFY(open(960, 600));
        svc->config->lobby_character_id = QStringLiteral("linqing");
        make_lobby();
        const QImage img = grab_at(1.0);
        SceneTestSupport::save_screenshot(img, QStringLiteral("lobby_small"));
        // nothing runs into anything: the hall column, the speech panel, the
        // dock and the motto, the top bar
        const QRect column = rect_of(find("RightColumn"));
        QVERIFY(QRect(0, 0, 960, 600).contains(column));
        for (const char* other : {"SpeechPanel", "Dock", "Motto", "TopBar", "AccountRow"})
            QVERIFY2(!column.intersects(rect_of(find(QString::fromLatin1(other)))), other);
        QVERIFY(!rect_of(find("SpeechPanel")).intersects(rect_of(find("Dock"))));
        QVERIFY(find("HostCutout")->isVisible());
    }

    // The one pass that draws the backdrop under the beams shows the picture
    // where the plain image would draw it: cropped, scaled and shifted by the
    // parallax alike. With the beams moved out of the picture, the frame is
    // the plain image's frame; both in a window of another aspect.
    void backdrop_pass_matches_the_plain_picture() {
        QVERIFY(open(960, 600));
        make_lobby();
        advance(1.2);  // the parallax drifts off centre
        QVERIFY(lobby->motion().current().manhattanLength() > 0.01);
        QQuickItem* pass = lobby->shafts_material();
        QVERIFY(pass && !lobby->backdrop()->isVisible());
        pass->setProperty("beam_x", QVariant::fromValue(QVector4D(9, 9, 9, 9)));
        const QImage merged = win->grabWindow();
        pass->setVisible(false);
        lobby->backdrop()->setVisible(true);
        const QImage plain = win->grabWindow();
        QCOMPARE(merged.size(), plain.size());
        int off = 0, n = 0;
        double sum = 0;
        for (int y = 0; y < plain.height(); y += 3)
            for (int x = 0; x < plain.width(); x += 3) {
                const QColor a = merged.pixelColor(x, y), b = plain.pixelColor(x, y);
                const int d = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                        std::abs(a.blue() - b.blue())});
                sum += d;
                off += d > 12;
                ++n;
            }
        QVERIFY2(sum / n < 1.5, qPrintable(QString::number(sum / n)));
        QVERIFY2(off < n / 200, qPrintable(QString::number(off)));
        // the beams themselves still light the upper left when in place
        pass->setVisible(true);
        lobby->backdrop()->setVisible(false);
        pass->setProperty("beam_x", QVariant::fromValue(QVector4D(0.06f, 0.19f, 0.33f, 0.47f)));
        const QImage lit = win->grabWindow();
        QVERIFY(luma(lit, QRect(60, 40, 120, 80)) > luma(plain, QRect(60, 40, 120, 80)) + 2);
    }

    // In a SceneWindow the window's own 3D view is left out of the frame
    // while the lobby's picture covers it, and is back once the lobby is
    // hidden or gone (the table's view must never stay hidden).
    void window_view_left_out_under_the_lobby() {
        QVERIFY(open());
        SceneWindow sw(svc->clock.get());
        sw.resize(1280, 720);
        sw.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sw));
        QQuickItem* view = sw.view3d().item();
        QVERIFY(view->isVisible());
        auto* l = new LobbyScreen(sw.layer(QStringLiteral("screens")), services());
        QVERIFY(sw.view_covered() && !view->isVisible());
        l->setVisible(false);
        QVERIFY(!sw.view_covered() && view->isVisible());
        l->setVisible(true);
        QVERIFY(!view->isVisible());
        // the scene router's way out: hidden, taken out of the window, freed later
        l->setVisible(false);
        l->setParentItem(nullptr);
        QVERIFY(view->isVisible());
        l->setParentItem(sw.layer(QStringLiteral("screens")));
        l->setVisible(true);
        QVERIFY(!view->isVisible());
        delete l;
        QVERIFY(view->isVisible());
        // a window smaller than the lobby's picture is covered; a lobby that
        // does not fill its window leaves the view drawn
        auto* small = new LobbyScreen(nullptr, services());
        small->setSize(QSizeF(400, 300));
        small->setParentItem(sw.contentItem());
        QVERIFY(view->isVisible());
        delete small;
    }
};

QTEST_MAIN(TestLobbyRender)
#include "test_lobby_render.moc"
