// The lobby in a window on the manual clock: every road to the table with
// the options it hands over, the account row following the session, the
// host's speech timeline and the host switch, the modal layer as a state
// table, the pointer parallax, and reduced motion switched while the lobby
// is up.
#include <QtTest>

#include "app_config.h"
#include "audio_manager.h"
#include "dozidez_avezo_stylers.h"
#include "game_state.h"
#include "lobby_modal_layer.h"
#include "lobby_test_support.h"
#include "meta_modals.h"
#include "scene_diagnostics.h"
#include "scene_test_support.h"
#include "style_box_item.h"
#include "styled_button.h"

// The table scene as the lobby's starts reach it: the route's parameters.
class RecordingTable : public QQuickItem {
    Q_OBJECT
public:
    static inline QVariantMap last_params;
    static inline int configured = 0;
    explicit RecordingTable(QQuickItem* stage) : QQuickItem(stage) {}
    Q_INVOKABLE void configure_route(const QVariantMap& p) {
        last_params = p;
        ++configured;
    }
};

// A panel that asks not to be closed from the backdrop.
static QQuickItem* sticky_panel() {
    auto* p = new QQuickItem();
    p->setObjectName(QStringLiteral("StickyPanel"));
    ModalHints h;
    h.dismiss_on_backdrop = false;
    h.attach_to(p);
    return p;
}

class TestLobbyScreen : public QObject, private LobbyRig {
    Q_OBJECT
public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private:
    void start() {
        QVERIFY(open());
        SceneRouter::register_scene(SceneRouter::MAHJONG_SCENE, [](QQuickItem* s) { return new RecordingTable(s); });
        RecordingTable::last_params = {};
        RecordingTable::configured = 0;
        make_lobby();
        advance(0.05);
    }
    LobbyModalLayer* layer() const { return lobby->modal_layer(); }
    void press_at(const QPoint& p) { QTest::mouseClick(win.get(), Qt::LeftButton, {}, p); }
    double panel_opacity() const { return lobby->speech_panel()->isVisible() ? lobby->speech_panel()->opacity() : 0.0; }
    QString line_text() const { return text_of("SpeechLine"); }

private slots:
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        if (!SceneTestSupport::can_render_3d() && SceneTestSupport::in_ci()) QFAIL("no display to render on");
    }
    void cleanup() { close(); }

    // ---------------------------------------------------------------- starts

    void starts_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("choose_first");
        QTest::addColumn<QVariantMap>("params");
        const QVariantMap defaults{{"format", "EAST_WIND"}, {"room_tier", "bronze"}};
        const QVariantMap chosen{{"format", "SOUTH_WIND"}, {"room_tier", "gold"}};
        QVariantMap gallery = chosen;
        gallery.insert("open_gallery", true);
        QTest::newRow("start card") << "StartCard" << false << QVariantMap{{"mode", "solo"}, {"opts", defaults}};
        QTest::newRow("start card after choice") << "StartCard" << true << QVariantMap{{"mode", "solo"}, {"opts", chosen}};
        QTest::newRow("overlay start") << "OverlayStart" << true << QVariantMap{{"mode", "solo"}, {"opts", chosen}};
        QTest::newRow("gallery link") << "GalleryLink" << true << QVariantMap{{"mode", "solo"}, {"opts", gallery}};
        QTest::newRow("gallery button") << "GalleryBtn" << true << QVariantMap{{"mode", "solo"}, {"opts", gallery}};
    }
    void starts() {
        QFETCH(QString, control);
        QFETCH(bool, choose_first);
        QFETCH(QVariantMap, params);
        start();
        if (choose_first) {
            lobby->open_mode_select_overlay();
            advance(0.4);
            click(find("FormatCard_SOUTH_WIND"));
            advance(0.05);
            click(find("TierCard_gold"));
            advance(0.05);
            // the choice shows at once, in the overlay and behind it
            QVERIFY(find("FormatCard_SOUTH_WIND")->property("lit").toBool());
            QVERIFY(!find("FormatCard_EAST_WIND")->property("lit").toBool());
            QCOMPARE(find("TierCard_gold")->findChild<QQuickItem*>("TierName")->property("text").toString(),
                     QStringLiteral("金之间 · 已选"));
            QCOMPARE(find("TierCard_bronze")->findChild<QQuickItem*>("TierName")->property("text").toString(),
                     QStringLiteral("铜之间"));
            QCOMPARE(text_of("CardMeta"), QStringLiteral("半庄战  ·  金之间  ·  竞技公平场"));
            QCOMPARE(find("ModeCard")->findChild<QQuickItem*>("BladeKicker")->property("text").toString(),
                     QStringLiteral("半庄战 · 金之间"));
            if (control != QLatin1String("OverlayStart")) {
                click(find("OverlaySave"));  // keeps the choice
                advance(0.3);
                QVERIFY(!layer()->backdrop_visible());
            }
        } else {
            QCOMPARE(text_of("CardMeta"), QStringLiteral("东风战  ·  铜之间  ·  何切军师"));
        }
        QSignalSpy buzz(svc->config.get(), &AppConfig::vibration_requested);
        click(find(control));
        if (control == QLatin1String("OverlayStart")) QVERIFY(!layer()->active_modal());  // the close has begun
        // the start card buzzes on press down and again when the press completes
        if (control == QLatin1String("StartCard")) {
            QCOMPARE(buzz.count(), 2);
            QCOMPARE(buzz.at(0).at(0).toInt(), 14);
            QCOMPARE(buzz.at(1).at(0).toInt(), 18);
        }
        QVERIFY(finish_switch());
        QCOMPARE(RecordingTable::configured, 1);
        QCOMPARE(RecordingTable::last_params, params);
        QCOMPARE(svc->state->play_mode, QStringLiteral("solo"));
    }

    // Hovering the start card grows its art and brightens it above 1 (a
    // plain picture cannot), leaving undoes both.
    void start_card_art_answers_the_pointer() {
        start();
        QQuickItem* art = find("ArtifactArt");
        auto* pic = art->findChild<StyleBoxItem*>();
        QVERIFY(pic);
        // hover events straight to the card: the shared test display's own
        // pointer must not decide what the card sees
        QQuickItem* card = find("StartCard");
        const QPointF in(card->width() / 2, card->height() / 2);
        QHoverEvent enter(QEvent::HoverEnter, in, in, QPointF(-1, -1));
        QCoreApplication::sendEvent(card, &enter);
        advance(0.3);
        QVERIFY(qAbs(art->scale() - 1.06) < 1e-6);
        QCOMPARE(pic->box().modulate, QVector4D(1.12f, 1.08f, 1.02f, 1));
        QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), in);
        QCoreApplication::sendEvent(card, &leave);
        advance(0.3);
        QVERIFY(qAbs(art->scale() - 1.0) < 1e-6);
        QCOMPARE(pic->box().modulate, QVector4D(1, 1, 1, 1));
        // the art is the lobby's swaying artefact, and a hall rebuild lets it go
        QCOMPARE(lobby->hero_artifact_tex(), find("ArtifactHolder"));
        lobby->select_hall("poker");
        QVERIFY(lobby->hero_artifact_tex() != nullptr);
        QVERIFY(lobby->hero_artifact_tex()->parentItem());
    }

    void next_visit_starts_afresh() {
        start();
        lobby->set_sel_format("QUICK_4");
        lobby->set_sel_tier("jade");
        lobby->select_hall("poker");
        delete lobby.data();
        make_lobby();
        QCOMPARE(lobby->sel_format(), QStringLiteral("EAST_WIND"));
        QCOMPARE(lobby->sel_tier(), QStringLiteral("bronze"));
        QCOMPARE(lobby->hall_tab(), QStringLiteral("mahjong"));
        QCOMPARE(text_of("CardMeta"), QStringLiteral("东风战  ·  铜之间  ·  何切军师"));
    }

    void friend_room_card_follows_the_room() {
        start();
        QCOMPARE(find("FriendRoomCard")->findChild<QQuickItem*>("BladeTitle")->property("text").toString(),
                 QStringLiteral("友人场"));
        svc->state->set_room(QJsonObject{{"code", "482913"}, {"status", "waiting"}});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(find("FriendRoomCard")->findChild<QQuickItem*>("BladeTitle")->property("text").toString(),
                 QStringLiteral("房间 #482913"));
    }

    // ---------------------------------------------------------------- account row

    void account_row_follows_the_session_data() {
        QTest::addColumn<QJsonObject>("user");
        QTest::addColumn<QString>("ws");
        QTest::addColumn<QJsonArray>("friends");
        QTest::addColumn<QStringList>("texts");  // name, short id, button, connection, friends
        QTest::addColumn<QColor>("conn_color");
        QTest::newRow("signed out, offline") << QJsonObject() << "disconnected" << QJsonArray()
                                             << QStringList{"林清", "单机模式", "登录账号", "○ 单机", "好友"}
                                             << QColor(0x94, 0x9D, 0xAA);
        QTest::newRow("guest, reconnecting")
            << QJsonObject{{"id", "g"}, {"displayName", "青岚客"}, {"shortId", "4821"}, {"isGuest", true}} << "reconnecting"
            << QJsonArray{QJsonObject{{"status", "online"}}, QJsonObject{{"userId", "x"}}}
            << QStringList{"青岚客", "游客 #4821", "绑定账号", "◌ 连接中", "好友(1)"} << QColor(0xE8, 0xD4, 0xA2);
        QTest::newRow("registered, online")
            << QJsonObject{{"id", "r"}, {"displayName", "墨"}, {"shortId", "77"}, {"isGuest", false}} << "connected"
            << QJsonArray{QJsonObject{{"status", "in_room"}}, QJsonObject{{"status", "in_game"}}}
            << QStringList{"墨", "雅士 #77", "账号中心", "● 在线", "好友(2)"} << QColor(0x5e, 0xea, 0xd4);
    }
    void account_row_follows_the_session() {
        QFETCH(QJsonObject, user);
        QFETCH(QString, ws);
        QFETCH(QJsonArray, friends);
        QFETCH(QStringList, texts);
        QFETCH(QColor, conn_color);
        start();
        // the lobby hears the changes: nothing is read again by hand
        if (user.isEmpty()) svc->state->clear_auth();
        else svc->state->set_auth(user);
        svc->state->set_ws_state(ws);
        svc->state->set_friends(friends);
        QCOMPARE(text_of("NameLabel"), texts[0]);
        QCOMPARE(text_of("ShortIdLabel"), texts[1]);
        QCOMPARE(static_cast<StyledButton*>(find("AccountBtn"))->text(), texts[2]);
        QCOMPARE(text_of("ConnLabel"), texts[3]);
        QCOMPARE(find("ConnLabel")->property("color").value<QColor>(), conn_color);
        QCOMPARE(static_cast<StyledButton*>(find("DockBtn_friends"))->text(), texts[4]);
        QCOMPARE(find("NameLabel")->property("textFormat").toInt(), 0);  // plain text
        QCOMPARE(text_of("CoinLabel"), QString::number(svc->config->local_copper_coins));
    }

    // ---------------------------------------------------------------- speech

    void speech_timeline() {
        start();
        AudioManager* audio = svc->audio.get();
        const QString host = svc->config->lobby_character_id;
        // the first line: the host's quote at once, without voice
        QCOMPARE(line_text(), QStringLiteral("「%1」").arg(AppConfig::get_character(host).quote));
        const double no_voice = audio->voice_hold_until();
        QVERIFY(no_voice <= 0);
        advance(5.3);
        QCOMPARE(panel_opacity(), 1.0);
        advance(0.4);  // past 5.5 s the fade runs
        QVERIFY(panel_opacity() < 1.0 && panel_opacity() > 0.0);
        advance(0.3);
        QVERIFY(!lobby->speech_panel()->isVisible());
        // taps give lines 2, 3, 1 with the typewriter
        for (const char* cue : {"LOBBY_2", "LOBBY_3", "LOBBY_1"}) {
            lobby->on_hero_tapped();
            QVERIFY(audio->voice_hold_until() > no_voice);  // the tap speaks
            QVERIFY(lobby->speech_panel()->isVisible());
            QVERIFY(line_text().size() < 3);  // revealed from none
            advance(1.2);
            QCOMPARE(line_text(), QStringLiteral("「%1」").arg(AudioManager::voice_line(host, QString::fromLatin1(cue))));
        }
        // a line shown mid-fade stays fully visible for its own 5.5 s
        advance(4.5);
        QVERIFY(panel_opacity() < 1.0);
        lobby->show_speech_line(QStringLiteral("再来一局"), false);
        QCOMPARE(panel_opacity(), 1.0);
        advance(5.4);
        QCOMPARE(panel_opacity(), 1.0);
        QCOMPARE(line_text(), QStringLiteral("「再来一局」"));
        advance(0.5);
        QVERIFY(panel_opacity() < 1.0);
    }

    void host_cycle_and_outside_changes() {
        start();
        svc->config->lobby_character_id = QStringLiteral("stranger");
        lobby->refresh_hero_visual();
        // an id outside the order: linqing's backdrop and title, no cut-out
        QCOMPARE(text_of("SpeechTitle"), QStringLiteral("林清 · 三坊墨客 · 看板角色"));
        QVERIFY(!lobby->hero_cutout()->isVisible());
        lobby->on_hero_tapped();
        QCOMPARE(lobby->voice_line_idx(), 1);
        QSignalSpy cosmetics(svc->config.get(), &AppConfig::cosmetics_changed);
        click(find("SwitchHostBtn"));
        QCOMPARE(cosmetics.count(), 1);
        QCOMPARE(svc->config->lobby_character_id, QStringLiteral("linqing"));
        QCOMPARE(lobby->voice_line_idx(), 0);
        QVERIFY(lobby->hero_cutout()->isVisible());
        advance(1.2);
        QCOMPARE(line_text(), QStringLiteral("「%1」").arg(AudioManager::voice_line("linqing", "LOBBY_1")));
        // saved: a new settings store reads it back
        AppConfig reread(svc->dir.path(), std::make_unique<EmptyCredentialStore>());
        QCOMPARE(reread.lobby_character_id, QStringLiteral("linqing"));
        // a host set elsewhere (the dormitory) refreshes backdrop, cut-out and title
        svc->config->set_cosmetic("lobby_character_id", "chenbo");
        QCOMPARE(text_of("SpeechTitle"), QStringLiteral("陈伯 · 上下杭茗翁 · 看板角色"));
        QVERIFY(find("Backdrop")->property("source").toUrl().toString().endsWith("lobby_bg/chenbo.png"));
        QVERIFY(find("HostImage")->property("source").toUrl().toString().endsWith("lobby_cutout/chenbo.png"));
    }

    // The host's cut-out is loaded at the pixels it covers, not at its file's
    // size, and again at the new size when the window grows or the host
    // changes (a picture loaded small and stretched would blur).
    void host_cutout_loads_at_its_shown_size() {
        start();
        auto* img = find("HostImage");
        const auto loaded_matches_shown = [&] {
            return img->width() > 0 && qAbs(img->implicitWidth() - std::ceil(img->width())) <= 1 &&
                   qAbs(img->implicitHeight() - std::ceil(img->height())) <= 1;
        };
        QVERIFY2(loaded_matches_shown(), qPrintable(QStringLiteral("loaded %1 x %2 for %3 x %4")
                                                       .arg(img->implicitWidth()).arg(img->implicitHeight())
                                                       .arg(img->width()).arg(img->height())));
        const QSize natural = img->property("lobby_natural").toSize();
        QVERIFY(img->implicitWidth() < natural.width());
        const double small = img->width();
        win->resize(1920, 1080);
        QTRY_VERIFY(img->width() > small * 1.3);
        QVERIFY(loaded_matches_shown());
        svc->config->set_cosmetic("lobby_character_id", "chenbo");
        QVERIFY(img->property("source").toUrl().toString().endsWith("lobby_cutout/chenbo.png"));
        QVERIFY(loaded_matches_shown());
    }

    // ---------------------------------------------------------------- modal layer

    // One row per sequence of steps; at the end the layer's state.
    void modal_layer_states_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("active");   // objectName or ""
        QTest::addColumn<QString>("closing");  // objectName or ""
        QTest::addColumn<double>("opacity");
        QTest::newRow("shown") << QStringList{"rules", "wait"} << true << "RulesModal" << "" << 0.74;
        QTest::newRow("show over shown") << QStringList{"rules", "wait", "overlay"} << true << "ModeOverlay" << "" << 0.0;
        QTest::newRow("show while opening") << QStringList{"rules", "overlay", "wait"} << true << "ModeOverlay" << ""
                                            << 0.74;
        QTest::newRow("closing") << QStringList{"rules", "wait", "close"} << true << "" << "RulesModal" << 0.74;
        QTest::newRow("closed") << QStringList{"rules", "wait", "close", "wait"} << false << "" << "" << 0.0;
        QTest::newRow("show during close") << QStringList{"rules", "wait", "close", "overlay"} << true << "ModeOverlay"
                                           << "" << 0.0;
        QTest::newRow("close at once") << QStringList{"rules", "wait", "now"} << false << "" << "" << 0.0;
        QTest::newRow("close again during close") << QStringList{"rules", "wait", "close", "close"} << false << "" << ""
                                                  << 0.0;
        QTest::newRow("press inside") << QStringList{"rules", "wait", "inside"} << true << "RulesModal" << "" << 0.74;
        QTest::newRow("press outside") << QStringList{"rules", "wait", "outside"} << true << "" << "RulesModal" << 0.74;
        QTest::newRow("press outside, closed") << QStringList{"rules", "wait", "outside", "wait"} << false << "" << ""
                                               << 0.0;
        QTest::newRow("press during a close") << QStringList{"rules", "wait", "close", "outside"} << true << ""
                                              << "RulesModal" << 0.74;
        QTest::newRow("sticky panel") << QStringList{"sticky", "wait", "outside"} << true << "StickyPanel" << "" << 0.74;
        QTest::newRow("reduced show") << QStringList{"reduce", "rules"} << true << "RulesModal" << "" << 0.72;
        QTest::newRow("reduced close") << QStringList{"reduce", "rules", "close"} << false << "" << "" << 0.0;
    }
    void modal_layer_states() {
        QFETCH(QStringList, steps);
        QFETCH(bool, visible);
        QFETCH(QString, active);
        QFETCH(QString, closing);
        QFETCH(double, opacity);
        start();
        QSignalSpy clicks(svc->audio.get(), &AudioManager::sfx_started);
        QList<QPointer<QQuickItem>> made;
        for (const QString& s : steps) {
            if (s == "rules") lobby->open_rules_modal();
            else if (s == "overlay") lobby->open_mode_select_overlay();
            else if (s == "sticky") lobby->show_modal(sticky_panel());
            else if (s == "wait") advance(0.4);
            else if (s == "close") lobby->close_modal();
            else if (s == "now") lobby->close_modal_immediate();
            else if (s == "reduce") svc->config->reduce_motion = true;
            else if (s == "inside") press_at(centre_of(layer()->active_modal()) + QPoint(0, 60));
            else if (s == "outside") press_at(QPoint(20, 360));
            if (layer()->active_modal()) made << layer()->active_modal();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QCOMPARE(layer()->backdrop_visible(), visible);
        QCOMPARE(layer()->active_modal() ? layer()->active_modal()->objectName() : QString(), active);
        QCOMPARE(layer()->closing_modal() ? layer()->closing_modal()->objectName() : QString(), closing);
        QVERIFY2(qAbs(layer()->backdrop_opacity() - opacity) < 0.02, qPrintable(QString::number(layer()->backdrop_opacity())));
        // every panel that is neither shown nor fading has gone
        for (const QPointer<QQuickItem>& p : made)
            if (p && p != layer()->active_modal() && p != layer()->closing_modal()) QFAIL("a replaced panel lives on");
        // a press outside that closes plays the click; presses that close nothing play none
        int ui_clicks = 0;
        for (const QList<QVariant>& c : clicks)
            if (c.value(0).toString() == "ui_click") ++ui_clicks;
        const bool closes_by_press = steps.contains("outside") && !steps.contains("sticky") &&
                                     steps.indexOf("close") < 0;
        QCOMPARE(ui_clicks, closes_by_press ? 1 : 0);
    }

    void modal_sizes_from_hints_and_follows_resizes() {
        start();
        lobby->open_rules_modal();
        advance(0.4);
        QQuickItem* p = layer()->active_modal();
        QCOMPARE(p->size(), QSizeF(1024, 605));  // 0.8 x 1280, 0.84 x 720
        QCOMPARE(p->position(), QPointF(128, 58));
        QObject* scale = layer()->panel_scale(p);
        QCOMPARE(scale->property("xScale").toDouble(), 1.0);
        QCOMPARE(scale->property("origin").value<QVector3D>().toPointF(), QPointF(512, 302.5));
        win->resize(960, 600);
        QTRY_COMPARE(lobby->width(), 960.0);
        QCOMPARE(p->size(), QSizeF(768, 504));
    }

    void dock_under_the_backdrop_opens_nothing() {
        start();
        QSignalSpy routed(router.get(), &SceneRouter::route_changed);
        lobby->open_rules_modal();
        advance(0.4);
        // the dock's rules button and the start card lie under the backdrop
        press_at(centre_of(find("DockBtn_rules")));  // outside the panel: closes it, opens nothing
        advance(0.05);
        QVERIFY(!layer()->active_modal());
        press_at(centre_of(find("StartCard")));  // during the close: taken and dropped
        advance(0.4);
        QVERIFY(!layer()->backdrop_visible());
        QCOMPARE(routed.count(), 0);
        // with the layer gone the dock opens the sheet again
        click(find("DockBtn_rules"));
        QCOMPARE(layer()->active_modal()->objectName(), QStringLiteral("RulesModal"));
    }

    void rules_link_closes_before_it_routes() {
        start();
        lobby->open_rules_modal();
        advance(0.4);
        QQuickItem* sheet = layer()->active_modal();
        bool closed_first = false;
        connect(router.get(), &SceneRouter::route_changed, this, [&] { closed_first = !layer()->active_modal(); });
        QPointer<QQuickItem> keep = sheet;
        emit static_cast<StyledButton*>(find("RulesGalleryLink"))->clicked();
        QVERIFY(!layer()->active_modal());
        QCOMPARE(layer()->closing_modal(), keep.data());
        QVERIFY(finish_switch());
        QVERIFY(closed_first);
        QCOMPARE(RecordingTable::last_params,
                 (QVariantMap{{"mode", "solo"}, {"opts", QVariantMap{{"open_gallery", true}}}}));
    }

    // ---------------------------------------------------------------- motion

    void pointer_moves_the_parallax_presses_do_not() {
        start();
        // events go straight to the window (synchronous); the shared test
        // display's own pointer may add motion of its own later
        auto move_to = [&](const QPointF& at) {
            QMouseEvent move(QEvent::MouseMove, at, at, win->mapToGlobal(at), Qt::NoButton, {}, {});
            QCoreApplication::sendEvent(win.get(), &move);
        };
        move_to(QPointF(1279, 0));
        QVERIFY(lobby->motion().target().x() > 0.99 && lobby->motion().target().y() == -1);
        // over a control the root still sees the motion first
        move_to(centre_of(find("StartCard")));
        QVERIFY(lobby->motion().target().x() > 0.3 && lobby->motion().target().x() < 0.8);
        const QPointF before = lobby->motion().target();
        // a press and release elsewhere, with no motion before them
        const QPointF at(100, 650);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, win->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, win->mapToGlobal(at), Qt::LeftButton, {}, {});
        QCoreApplication::sendEvent(win.get(), &press);
        QCoreApplication::sendEvent(win.get(), &release);
        QCOMPARE(lobby->motion().target(), before);
        // the backdrop follows the smoothed offset: 5 px per unit, the other way
        advance(2.0);
        const QPointF cur = lobby->motion().current();
        QVERIFY(cur.manhattanLength() > 0.01);
        QVERIFY(qAbs(lobby->backdrop()->x() + 5 * cur.x()) < 1e-6 && qAbs(lobby->backdrop()->y() + 3 * cur.y()) < 1e-6);
    }

    void reduced_motion_with_the_lobby_up() {
        start();
        advance(1.5);
        QVERIFY(lobby->motion().current().manhattanLength() > 0.05);  // drifting
        QList<LobbyScreen::MadeMaterial> mats = lobby->made_materials();
        QVERIFY(mats.size() >= 3);  // seal cloud, logo sheen, card sheen, pill cloud
        QVERIFY(lobby->cutout_material() && lobby->shafts_material());
        svc->config->set_reduce_motion(true);
        for (QQuickItem* m : {lobby->cutout_material(), lobby->shafts_material()})
            QCOMPARE(m->property("motion_strength").toDouble(), 0.0);
        for (const LobbyScreen::MadeMaterial& m : mats) {
            QCOMPARE(m.item->property("sheen_strength").toDouble(), 0.0);
            if (m.seal_cloud) QCOMPARE(m.item->property("motion_strength").toDouble(), 0.0);
        }
        // the layers glide home and rest; the host does not breathe
        advance(3.0);
        QVERIFY(lobby->motion().current().manhattanLength() < 1e-3);
        QCOMPARE(lobby->motion().target(), QPointF(0, 0));
        const QPointF rest = lobby->backdrop()->position();
        advance(1.0);
        QVERIFY((lobby->backdrop()->position() - rest).manhattanLength() < 1e-3);
        QVERIFY(rest.manhattanLength() < 1e-3);
        // lines appear whole; taps give no bounce
        lobby->on_hero_tapped();
        QVERIFY(line_text().size() > 4);
        advance(0.1);
        QCOMPARE(lobby->cutout_material()->property("tap_bounce").toDouble(), 0.0);
        // and back: each material gets the strength it was made with
        svc->config->set_reduce_motion(false);
        for (const LobbyScreen::MadeMaterial& m : lobby->made_materials())
            QCOMPARE(m.item->property("sheen_strength").toDouble(), m.strength);
        QCOMPARE(lobby->shafts_material()->property("motion_strength").toDouble(), 1.0);
    }
};

QTEST_MAIN(TestLobbyScreen)
#include "test_lobby_screen.moc"
