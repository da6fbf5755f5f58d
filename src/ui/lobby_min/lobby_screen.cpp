/*
 * Builds a two-hall lobby whose title, tabs and body container live as long as the screen, while
 * the body's contents are thrown away and made again for each hall choice. Tab clicks and route
 * parameters both go through select_hall, which fixes the hall name and calls rebuild_hall. The
 * buttons look up the router, network manager and game state at click time and act through them.
 * Room changes come back by signal to show_room, which writes into the line that the mahjong body
 * owns.
 */
#include "lobby_screen.h"

#include "app_config.h"
#include "dozidez_avezo.h"
#include "dozidez_avezo_stylers.h"
#include "game_state.h"
#include "network_manager.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "scene_router.h"
#include "styled_button.h"
#include "ui_button.h"

using DA = DozidezAvezo;
using DAS = DozidezAvezoStylers;

namespace {
// Works on a copy, so the shared base font keeps its own size.
QFont font_px(const QFont& base, int px) {
    QFont f = base;
    f.setPixelSize(px);
    return f;
}
}  // namespace

LobbyScreen::LobbyScreen(QQuickItem* parent) : QQuickItem(parent) {
    setObjectName(QStringLiteral("LobbyScreen"));
    SceneItem bg = Scene::rectangle(this, DA::LACQUER_800);
    bg.fill_parent();
    SceneItem title = Scene::text(this, QString(), {{"font", font_px(DA::get_calligraphy_font(), 44)},
                                                    {"color", DA::GOLD_300},
                                                    {"renderType", 1}});
    title.object()->setObjectName(QStringLiteral("HallTitle"));
    _title = title.item();
    // kit buttons dressed as pills (the pill look replaces the plaque)
    _tab_mahjong = new UiButton(QString::fromUtf8(MAHJONG_HALL_TITLE));
    _tab_poker = new UiButton(QString::fromUtf8(POKER_HALL_TITLE));
    _tab_mahjong->setParentItem(this);
    _tab_poker->setParentItem(this);
    _tab_mahjong->setObjectName(QStringLiteral("HallTabMahjong"));
    _tab_poker->setObjectName(QStringLiteral("HallTabPoker"));
    connect(_tab_mahjong, &StyledButton::clicked, this, [this] { select_hall(QStringLiteral("mahjong")); });
    connect(_tab_poker, &StyledButton::clicked, this, [this] { select_hall(QStringLiteral("poker")); });
    SceneItem body = Scene::item(this);
    body.object()->setObjectName(QStringLiteral("HallBody"));
    _body = body.item();
    // Position depends on the item's size, so either dimension changing runs layout again;
    // rebuild_hall also calls it.
    connect(this, &QQuickItem::widthChanged, this, &LobbyScreen::layout);
    connect(this, &QQuickItem::heightChanged, this, &LobbyScreen::layout);
    // With no GameState at this moment no signal is connected, and the room line is then refreshed
    // just when the mahjong body is rebuilt.
    if (GameState* gs = GameState::instance()) connect(gs, &GameState::room_changed, this, &LobbyScreen::show_room);
    rebuild_hall();
}

void LobbyScreen::show_room() {
    // The line exists only in the mahjong body, so a room change while the poker hall is open ends
    // here; the next mahjong rebuild reads the code afresh.
    if (!_room_line) return;
    GameState* gs = GameState::instance();
    const QString code = gs ? gs->active_room_code : QString();
    // An empty code blanks the line instead of showing a bare "#". A code of 1234 reads "友人房 #1234
    // · 等待开始".
    SceneFactory::set(_room_line, QStringLiteral("text"),
                      code.isEmpty() ? QString() : QStringLiteral("友人房 #%1 · 等待开始").arg(code));
}

void LobbyScreen::register_route_scene() {
    SceneRouter::register_scene(SceneRouter::LOBBY_SCENE, [](QQuickItem* stage) { return new LobbyScreen(stage); });
}

void LobbyScreen::configure_route(const QVariantMap& params) {
    if (!params.contains(QStringLiteral("initial_hall"))) return;
    select_hall(params.value(QStringLiteral("initial_hall")).toString());
}

void LobbyScreen::select_hall(const QString& hall) {
    // The stored name is one of two values whatever comes in: "poker", an empty string and an
    // unknown name all open the poker hall.
    _hall = hall == QLatin1String("mahjong") ? QStringLiteral("mahjong") : QStringLiteral("poker");
    rebuild_hall();
}

void LobbyScreen::rebuild_hall() {
    ++_builds;
    const bool mahjong = _hall == QLatin1String("mahjong");
    SceneFactory::set(_title, QStringLiteral("text"),
                      QString::fromUtf8(mahjong ? MAHJONG_HALL_TITLE : POKER_HALL_TITLE));
    DAS::style_pill_button(_tab_mahjong, mahjong);
    DAS::style_pill_button(_tab_poker, !mahjong);
    // deleteLater frees a child only once control is back in the event loop, so each one is
    // detached first; otherwise the old rows would be drawn under the new ones until then.
    // childItems() returns its list by value, so detaching does not disturb the loop.
    for (QQuickItem* child : _body->childItems()) {
        child->setParentItem(nullptr);
        child->deleteLater();
    }
    // The QPointers would stay set until the deferred deletion happens. Clearing them now keeps
    // the accessors and show_room off the old body, and leaves them null in the poker hall.
    _start = nullptr;
    _create_room = nullptr;
    _start_match = nullptr;
    _room_line = nullptr;
    const QList<HallGameRecord>& games = mahjong ? AppConfig::MAHJONG_HALL_GAMES : AppConfig::POKER_HALL_GAMES;
    double y = 0;
    for (const HallGameRecord& g : games) {
        SceneItem line = Scene::text(_body, QStringLiteral("%1 · %2 · %3").arg(g.title, g.subtitle, g.players),
                                     {{"font", font_px(DA::get_sans_font(), DA::FONT_BODY)},
                                      {"color", DA::COLOR_TEXT},
                                      {"renderType", 1}});
        line.set_pos(0, y);
        // y ends just below the last row and places what follows: three games give 90, so the
        // buttons stand at 106 and the room line at 178.
        y += 30;
    }
    if (mahjong) {
        _start = new UiButton(QStringLiteral("单人练牌"), QStringLiteral("danger"), QSizeF(200, 56), _body);
        _start->setObjectName(QStringLiteral("SoloStartBtn"));
        _start->setPosition(QPointF(0, y + 16));
        connect(_start, &StyledButton::clicked, this, [] {
            if (SceneRouter* r = SceneRouter::instance()) r->go_to_mahjong_table(QStringLiteral("solo"));
        });
        _create_room = new StyledButton(QStringLiteral("创建友人房"), _body);
        _create_room->setObjectName(QStringLiteral("CreateRoomBtn"));
        DAS::style_jade_button(_create_room);
        _create_room->set_minimum_size(QSizeF(200, 56));
        // Each button is placed for a width of 200 with a gap of 16, hence x at 0, 216 and 432. A
        // new width means moving the later ones too.
        _create_room->setPosition(QPointF(216, y + 16));
        connect(_create_room, &StyledButton::clicked, this, [] {
            NetworkManager* net = NetworkManager::instance();
            if (!net) return;
            // The callback captures nothing of the screen, so a late reply does not depend on it
            // still existing. Success needs no work here: the room line follows room_changed.
            net->create_room(QJsonObject{{"gameType", "fuzhou_mahjong"}}, [](const ApiResult& r) {
                if (r.ok) return;
                if (GameState* gs = GameState::instance()) gs->push_toast(r.error, QStringLiteral("error"));
            });
        });
        _start_match = new StyledButton(QStringLiteral("开始对局"), _body);
        _start_match->setObjectName(QStringLiteral("StartMatchBtn"));
        DAS::style_dark_gold_secondary_button(_start_match);
        _start_match->set_minimum_size(QSizeF(200, 56));
        _start_match->setPosition(QPointF(432, y + 16));
        connect(_start_match, &StyledButton::clicked, this, [] {
            NetworkManager* net = NetworkManager::instance();
            GameState* gs = GameState::instance();
            // A match is started only from a room that already has a code; otherwise the player
            // gets a hint and no request goes out.
            if (!net || !gs || gs->active_room_code.isEmpty()) {
                if (gs) gs->push_toast(QStringLiteral("请先创建友人房"), QStringLiteral("warn"));
                return;
            }
            net->start_match();
        });
        SceneItem room = Scene::text(_body, QString(), {{"font", font_px(DA::get_sans_font(), DA::FONT_BODY)},
                                                        {"color", DA::GOLD_300},
                                                        {"textFormat", 0},
                                                        {"renderType", 1}});
        room.object()->setObjectName(QStringLiteral("RoomLine"));
        room.set_pos(0, y + 88);
        _room_line = room.item();
        // The new line starts empty, and a room that was joined earlier sends no fresh signal, so
        // the text is filled in by hand.
        show_room();
    }
    layout();
}

void LobbyScreen::layout() {
    const double w = width();
    if (_title) _title->setPosition(QPointF(48, 40));
    if (_tab_mahjong && _tab_poker) {
        _tab_mahjong->setPosition(QPointF(48, 120));
        // The poker tab follows the mahjong tab's actual width: at 120 wide it lands at 48 + 120 +
        // 12 = 180.
        _tab_poker->setPosition(QPointF(48 + _tab_mahjong->width() + 12, 120));
    }
    if (_body) {
        _body->setPosition(QPointF(48, 196));
        // Leaves 48 on both sides, so a width of 1000 gives 904; below 96 the result is held at 0
        // instead of going negative.
        _body->setWidth(std::max(0.0, w - 96));
    }
}
