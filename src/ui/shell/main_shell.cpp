/*
 * Builds the application's outer item tree and turns game state signals into toasts, an invitation
 * banner and scene changes. The constructor only creates and lays out items; start() then hands
 * the stage and the transition rectangle to the router, connects the signals, goes to the lobby
 * and asks for an online session. Room changes and kicks are acted on at once when the router is
 * idle. During a switch they only set a flag, which recheck_after_switch() reads when the switch
 * ends. Geometry for the banner and the toasts is worked out in one place, layout_overlays().
 */
#include "main_shell.h"

#include <QDebug>
#include <QFontMetricsF>

#include <algorithm>
#include <utility>

#include "app_config.h"
#include "audio_manager.h"
#include "dozidez_avezo.h"
#include "dozidez_avezo_stylers.h"
#include "game_clock.h"
#include "game_state.h"
#include "network_manager.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "scene_router.h"
#include "style_box_item.h"
#include "styled_button.h"
#include "tween.h"
#include "ui_theme.h"

using DA = DozidezAvezo;

namespace {

// Serves both as the game type assumed when an invitation names none and as the only type for
// which a playing room opens the table.
const QString FUZHOU = QStringLiteral("fuzhou_mahjong");
const QString TABLE_ROUTE = QStringLiteral("mahjong_table");

// Works on a copy, so the theme's own font keeps its size.
QFont font_px(const QFont& base, int px) {
    QFont f = base;
    f.setPixelSize(px);
    return f;
}

}  // namespace

MainShell::MainShell(QQuickItem* parent) : MainShell(parent, Services{}) {}

MainShell::MainShell(QQuickItem* parent, Services services) : QQuickItem(parent), _svc(services) {
    setObjectName(QStringLiteral("MainShell"));
    // The size is tied to the parent before build() connects the resize signals, so build() has to
    // end with a layout call of its own.
    if (parent) SceneItem(this).fill_parent();
    build();
}

MainShell::~MainShell() = default;

MainShell* MainShell::install(QQuickItem* parent) { return install(parent, Services{}); }

MainShell* MainShell::install(QQuickItem* parent, Services services) {
    // The shell is already started when the caller gets it: signals are connected and the lobby
    // has been requested. The parent item, if there is one, owns it.
    auto* shell = new MainShell(parent, services);
    shell->start();
    return shell;
}

// An injected service wins over the global instance. The choice is made on each call, not stored.
SceneRouter* MainShell::router() const { return _svc.router ? _svc.router : SceneRouter::instance(); }
GameState* MainShell::state() const { return _svc.state ? _svc.state : GameState::instance(); }
NetworkManager* MainShell::network() const { return _svc.network ? _svc.network : NetworkManager::instance(); }
AudioManager* MainShell::audio() const { return _svc.audio ? _svc.audio : AudioManager::instance(); }
GameClock* MainShell::clock() const { return _svc.clock ? _svc.clock : GameClock::instance(); }
// An injected false counts as an answer; AppConfig decides only when the value is unset.
bool MainShell::headless() const { return _svc.headless.value_or(AppConfig::is_headless()); }

// ------------------------------------------------------------------ items

void MainShell::build() {
    // The root and the stage let all input through to the routed scene.
    setAcceptedMouseButtons(Qt::NoButton);
    SceneItem stage = Scene::item(this);
    stage.fill_parent();
    stage.object()->setObjectName(QStringLiteral("StageContainer"));
    _stage = stage.item();

    // The z of 100 keeps this layer above the stage, whatever z values the items inside the stage
    // use among themselves. Within the layer the transition rectangle has no z set, toasts have 2
    // and the banner 3, so a fade covers the scene but leaves messages readable.
    SceneItem layer = Scene::item(this, {{"z", 100}});
    layer.fill_parent();
    layer.object()->setObjectName(QStringLiteral("OverlayLayer"));
    _overlay_layer = layer.item();

    // Starts fully transparent, so the stage shows through until something changes the rectangle.
    QColor clear = DA::INK_900;
    clear.setAlphaF(0);
    SceneItem rect = Scene::rectangle(layer.item(), clear);
    rect.fill_parent();
    rect.object()->setObjectName(QStringLiteral("TransitionRect"));
    _transition = rect.item();

    SceneItem toasts = Scene::item(layer.item(), {{"z", 2}});
    toasts.object()->setObjectName(QStringLiteral("ToastStack"));
    _toast_stack = toasts.item();

    // The invitation banner: a panel box in deep blue with a gold border.
    SceneItem panel = Scene::item(layer.item(), {{"z", 3}, {"visible", false}});
    panel.object()->setObjectName(QStringLiteral("InvitePanel"));
    _invite_panel = panel.item();
    // Made before the texts and buttons, because siblings with equal z are painted in the order
    // they were added and the box belongs behind them.
    new StyleBoxItem(DA::make_panel_box(QColor::fromRgbF(0.06f, 0.11f, 0.21f, 0.96f), DA::COLOR_GOLD, 12, 2, 16, 12),
                     panel.item());
    SceneItem heading = Scene::text(panel.item(), QStringLiteral("好友邀请"),
                                    {{"font", font_px(DA::get_font(), DA::FONT_BUTTON)},
                                     {"color", DA::GOLD_300},
                                     {"renderType", 1}});
    heading.object()->setObjectName(QStringLiteral("InviteHeading"));
    SceneItem detail = Scene::text(panel.item(), QString(),
                                   {{"font", font_px(DA::get_sans_font(), DA::FONT_BODY)},
                                    {"color", DA::COLOR_TEXT},
                                    {"wrapMode", 4},
                                    {"renderType", 1}});
    detail.object()->setObjectName(QStringLiteral("DetailLabel"));
    _detail_label = detail.item();
    _accept = new StyledButton(QStringLiteral("加入房间"), panel.item());
    _accept->setObjectName(QStringLiteral("AcceptBtn"));
    DozidezAvezoStylers::style_primary_gold_button(_accept);
    _dismiss = new StyledButton(QStringLiteral("稍后再说"), panel.item());
    _dismiss->setObjectName(QStringLiteral("DismissBtn"));
    DozidezAvezoStylers::style_dark_gold_secondary_button(_dismiss);
    connect(_accept, &StyledButton::clicked, this, &MainShell::accept_invite);
    connect(_dismiss, &StyledButton::clicked, this, &MainShell::dismiss_invite);

    connect(this, &QQuickItem::widthChanged, this, &MainShell::layout_overlays);
    connect(this, &QQuickItem::heightChanged, this, &MainShell::layout_overlays);
    // layout_overlays() can raise this signal itself, since a new label width may wrap the text
    // differently. The nested pass sets the same width again, which changes nothing, so it ends
    // there.
    connect(_detail_label, &QQuickItem::implicitHeightChanged, this, &MainShell::layout_overlays);
    // Showing or hiding the banner moves the toasts, so accept_invite() and dismiss_invite() need
    // no layout call.
    connect(_invite_panel, &QQuickItem::visibleChanged, this, &MainShell::layout_overlays);
    layout_overlays();
}

void MainShell::layout_overlays() {
    if (!_toast_stack || !_invite_panel) return;
    const double w = width();
    const QMarginsF safe = DA::safe_area_margins(size(), {0, 0, 0, 0});
    // Banner across the top centre, toasts below it.
    const double bw = std::max(0.0, std::min(560.0, w - 32));
    const double pad_h = 16, pad_v = 12;
    auto* heading = _invite_panel->findChild<QQuickItem*>(QStringLiteral("InviteHeading"));
    const double heading_h = heading ? heading->implicitHeight() : 24;
    if (heading) heading->setPosition(QPointF(pad_h, pad_v));
    // The width must be set before implicitHeight is read below, because the height of wrapped
    // text depends on it.
    _detail_label->setWidth(bw - 2 * pad_h);
    _detail_label->setPosition(QPointF(pad_h, pad_v + heading_h + 6));
    const double detail_h = _detail_label->implicitHeight();
    // With a heading 24 high and a detail text 20 high the buttons start at 12 + 24 + 6 + 20 + 10
    // = 72; buttons 40 high then make the banner 72 + 40 + 12 = 124 high.
    const double buttons_y = pad_v + heading_h + 6 + detail_h + 10;
    // The buttons are placed from the right edge inward, so the dismiss button has to be
    // positioned first: the accept button takes its x from it.
    _dismiss->setPosition(QPointF(bw - pad_h - _dismiss->width(), buttons_y));
    _accept->setPosition(QPointF(_dismiss->x() - 12 - _accept->width(), buttons_y));
    const double bh = buttons_y + std::max(_accept->height(), _dismiss->height()) + pad_v;
    _invite_panel->setSize(QSizeF(bw, bh));
    _invite_panel->setPosition(QPointF((w - bw) / 2, safe.top() + 16));

    // Toast cards, oldest first, each centred on its own width: under the
    // screens' top bars (the lobby's account row, the table's far seat) and
    // above the lobby's hall tabs; below the banner while it shows.
    const double toast_top = _invite_panel->isVisible() ? _invite_panel->y() + bh + 12 : safe.top() + TOAST_TOP;
    _toast_stack->setPosition(QPointF(0, toast_top));
    _toast_stack->setWidth(w);
    double y = 0;
    for (QQuickItem* card : _toast_stack->childItems()) {
        // Rounding keeps the card on a whole x coordinate: a card 200 wide in a shell 1001 wide
        // goes to 401, not 400.5.
        card->setPosition(QPointF(std::round((w - card->width()) / 2), y));
        y += card->height() + TOAST_SPACING;
    }
    // The loop adds a gap after the last card too, which is taken off here. With no cards the
    // result would be negative, hence the lower bound of 0.
    _toast_stack->setHeight(std::max(0.0, y - TOAST_SPACING));
}

// ---------------------------------------------------------------- start-up

void MainShell::start() {
    // A second call must do nothing, or each signal would be connected twice and every toast shown
    // twice.
    if (_started) return;
    _started = true;
    _theme = DA::build_theme();
    SceneRouter* r = router();
    if (r) {
        // The router gets its host items, and the shell its switch_finished connection, before the
        // first route is requested below.
        r->bind_host(_stage, _transition);
        connect(r, &SceneRouter::switch_finished, this, &MainShell::recheck_after_switch);
    }
    _invite_panel->setVisible(false);
    if (GameState* gs = state()) {
        connect(gs, &GameState::toast_requested, this, &MainShell::show_toast);
        connect(gs, &GameState::friend_invite_received, this, &MainShell::on_invite);
        connect(gs, &GameState::room_changed, this, &MainShell::on_room_changed);
        connect(gs, &GameState::kicked_from_room, this, &MainShell::on_kicked);
    }
    if (r) r->go_to_lobby(QStringLiteral("mahjong"));
    // The online session opens in the background; nothing waits for it.
    if (!headless()) {
        if (NetworkManager* net = network()) {
            // The answer may arrive after the shell is gone, so the callback holds a guarded
            // pointer and returns when it has become null.
            QPointer<MainShell> self = this;
            net->ensure_session([self](const ApiResult& result) {
                if (!self) return;
                // Kept apart from _session_ok so that "no answer yet" can be told from "answered
                // with a failure".
                self->_session_answered = true;
                self->_session_ok = result.ok;
                if (result.ok) {
                    qInfo().noquote() << "[MainShell] Online session ready";
                } else {
                    qWarning().noquote() << "[MainShell] Online session unavailable:" << result.error;
                    if (GameState* gs = self->state()) {
                        gs->push_toast(OFFLINE_TOAST, QStringLiteral("warn"));
                    } else {
                        self->show_toast(OFFLINE_TOAST, QStringLiteral("warn"));
                    }
                }
            });
        }
    }
}

// ------------------------------------------------------------------- toasts

QColor MainShell::toast_border(const QString& level) {
    if (level == QLatin1String("error")) return DA::COLOR_CRIMSON_BRIGHT;
    if (level == QLatin1String("warn")) return QColor(0xf5, 0x9e, 0x0b);
    if (level == QLatin1String("success")) return DA::COLOR_JADE_BRIGHT;
    // Any other level, "info" included, gets the gold border.
    return DA::COLOR_GOLD;
}

// Builds one card, measures its text, sizes the card around it and gives it a tween that later
// removes it. Several cards can be up at once, each with its own tween.
void MainShell::show_toast(const QString& message, const QString& level) {
    if (!_toast_stack) return;
    SceneItem card = Scene::item(_toast_stack, {{"opacity", 0.0}});
    card.object()->setObjectName(QStringLiteral("ToastCard"));
    card.object()->setProperty("toast_level", level);
    new StyleBoxItem(DA::make_panel_box(QColor::fromRgbF(0.04f, 0.07f, 0.14f, 0.94f), toast_border(level), 10, 1, 16, 8),
                     card.item());
    SceneItem label = Scene::text(card.item(), message,
                                  {{"font", font_px(DA::get_sans_font(), 15)},
                                   {"color", DA::COLOR_TEXT},
                                   {"horizontalAlignment", 4 /* AlignHCenter */},
                                   {"verticalAlignment", 128},
                                   // Server messages: shown as sent, never as markup.
                                   {"textFormat", 0 /* PlainText */},
                                   {"renderType", 1}});
    label.object()->setObjectName(QStringLiteral("ToastLabel"));
    // The text may be 640 wide at most, or the shell's width less 64, but never less than 120: a
    // shell 1280 wide allows 640, one 400 wide 336, one 100 wide 120.
    const double max_text_w = std::max(120.0, std::min(640.0, width() - 64));
    const double text_w = std::min(label.item()->implicitWidth(), max_text_w);
    // Wrapping is turned on only for text that is too long, after its natural width has been read.
    // A text 900 wide in a 1280 shell is wrapped to 640 and gets a card 672 wide; a short one
    // keeps a card that fits it.
    if (label.item()->implicitWidth() > max_text_w) {
        SceneFactory::set(label.object(), QStringLiteral("wrapMode"), 4);
    }
    label.item()->setWidth(text_w);
    // Read only after the width is set, so that it covers all the wrapped lines.
    const double text_h = label.item()->implicitHeight();
    label.item()->setHeight(text_h);
    label.set_pos(16, 8);
    card.set_size(text_w + 32, text_h + 16);

    // Each toast on its own clock: in, hold, out, gone.
    QPointer<QQuickItem> c = card.item();
    QPointer<MainShell> self = this;
    // The real-time channel keeps the toast's timing independent of the scaled game time.
    Tween* t = clock()->create_tween(GameClock::Channel::Real);
    t->bind_to(card.object());
    t->tween_property(card.object(), "opacity", 1.0, TOAST_FADE_IN_SEC)
        .tween_interval(TOAST_HOLD_SEC)
        .tween_property(card.object(), "opacity", 0.0, TOAST_FADE_OUT_SEC)
        .tween_callback([c, self] {
            if (!c) return;
            c->setVisible(false);
            // deleteLater() leaves the card alive until the event loop runs. Taking it out of the
            // stack first means the layout below no longer counts it, and the remaining cards
            // close the gap at once.
            c->setParentItem(nullptr);
            c->deleteLater();
            if (self) self->layout_overlays();
        });
    layout_overlays();
}

// -------------------------------------------------------------- invitation

void MainShell::on_invite(const QJsonObject& invite) {
    // There is one banner and one stored code, so a newer invitation replaces an older one and
    // accepting joins the latest room.
    _invite_code = GameState::json_text(invite.value(QStringLiteral("roomCode")));
    const QJsonObject settings = invite.value(QStringLiteral("settings")).toObject();
    QString game_type = GameState::json_text(settings.value(QStringLiteral("gameType")));
    if (game_type.isEmpty()) game_type = FUZHOU;
    QString title = AppConfig::get_game_meta(game_type).short_name;
    if (title.isEmpty()) title = QStringLiteral("福州麻将");
    QString from = GameState::json_text(invite.value(QStringLiteral("fromDisplayName")));
    if (from.isEmpty()) from = QStringLiteral("好友");
    const QString short_id = GameState::json_text(invite.value(QStringLiteral("fromShortId")));
    // The multi-argument arg() fills all places in one pass, so a display name that itself
    // contains "%3" is shown as it is and not replaced by the title.
    SceneFactory::set(_detail_label, QStringLiteral("text"),
                      QStringLiteral("%1 #%2 邀请你加入【%3】房间 #%4").arg(from, short_id, title, _invite_code));
    // Needed for the case where the banner is already showing an older invitation:
    // setVisible(true) then changes nothing and triggers no layout.
    layout_overlays();
    _invite_panel->setVisible(true);
    if (AudioManager* a = audio()) a->play_sfx(QStringLiteral("coin"));
}

void MainShell::accept_invite() {
    _invite_panel->setVisible(false);
    const QString code = _invite_code;
    // The banner closes even when the invitation carried no code; then nothing is joined. No route
    // is changed here either: that is left to the room_changed signal.
    if (code.isEmpty()) return;
    if (NetworkManager* net = network()) net->join_room(code);
    if (GameState* gs = state()) gs->push_toast(QStringLiteral("正在加入好友房间 #%1 ...").arg(code), QStringLiteral("info"));
}

void MainShell::dismiss_invite() { _invite_panel->setVisible(false); }

// ------------------------------------------------------------------ routing

bool MainShell::table_shown_online() const {
    SceneRouter* r = router();
    GameState* gs = state();
    // Being on the table route is not enough, since a solo match uses a table as well; the hub's
    // play mode must be online too.
    if (!r || !gs || r->current_route != TABLE_ROUTE || gs->play_mode != QLatin1String("online")) return false;
    // Any room view turns the hub to "online", also one of a room the player
    // left for a solo match: the table itself knows what it plays.
    const QQuickItem* scene = r->current_scene();
    const QVariant mode = scene ? scene->property("mode") : QVariant();
    // A missing scene, or one without a "mode" property, counts as online, so the route and the
    // play mode decide alone. Any other mode text gives false.
    return !mode.isValid() || mode.toString() == QLatin1String("online");
}

void MainShell::route_on_room(const QJsonObject& room) {
    if (room.isEmpty()) return;
    SceneRouter* r = router();
    GameState* gs = state();
    if (!r || !gs) return;
    QString status = GameState::json_text(room.value(QStringLiteral("status")));
    // A room without a status counts as waiting, so it can send an online table back to the lobby
    // but never opens one.
    if (status.isEmpty()) status = QStringLiteral("waiting");
    // The game type comes from the game state, not from the room passed in, so the state must
    // already describe the same room.
    const QString game_type = gs->get_room_game_type();
    // The route test makes repeated updates harmless: the first "playing" update in the lobby
    // opens the table, and later ones find it open and do nothing.
    if (status == QLatin1String("playing") && game_type == FUZHOU && r->current_route != TABLE_ROUTE) {
        r->go_to_mahjong_table(QStringLiteral("online"),
                               {{QStringLiteral("room_code"), GameState::json_text(room.value(QStringLiteral("code")))}});
    } else if (status == QLatin1String("waiting") && table_shown_online()) {
        r->go_to_lobby(QStringLiteral("mahjong"));
    }
    // otherwise nothing: a card-game room opens no table, and a room that
    // starts playing while a table is shown leaves it in place
}

void MainShell::on_room_changed(const QJsonObject& room) {
    // A switch under way would drop the request: decide on the room as it
    // stands once the switch has ended.
    if (SceneRouter* r = router(); r && r->is_switching()) {
        // Only the fact is noted, not the room. Several changes during one switch therefore lead
        // to a single decision on the latest state.
        _room_recheck_pending = true;
        return;
    }
    route_on_room(room);
}

void MainShell::on_kicked(const QJsonObject& info) {
    QString reason = GameState::json_text(info.value(QStringLiteral("reason")));
    if (reason.isEmpty()) reason = QStringLiteral("您已被请出房间");
    // The reason is shown right away, even when the way back to the lobby has to wait for a switch
    // to end.
    if (GameState* gs = state()) {
        gs->push_toast(reason, QStringLiteral("warn"));
    } else {
        show_toast(reason, QStringLiteral("warn"));
    }
    SceneRouter* r = router();
    if (!r) return;
    // A switch under way would drop the request (and may be bringing the
    // online table in): decide once it has ended.
    if (r->is_switching()) {
        _kick_return_pending = true;
        return;
    }
    // A solo match goes on after a kick; only a table that plays online is left.
    if (table_shown_online()) r->go_to_lobby(QStringLiteral("mahjong"));
}

void MainShell::recheck_after_switch() {
    SceneRouter* r = router();
    GameState* gs = state();
    if (!r || !gs) return;
    // Only what came during the switch is decided again: a switch the player
    // asked for (the table's way home while the match runs) stands.
    const bool kicked = std::exchange(_kick_return_pending, false);
    const bool room_came = std::exchange(_room_recheck_pending, false);
    // The room must still be empty: if the player got into another room during the switch, the old
    // kick no longer sends them away, and the room check below decides instead.
    if (kicked && table_shown_online() && gs->current_room.isEmpty()) {
        r->go_to_lobby(QStringLiteral("mahjong"));
        return;
    }
    // Uses the room as it is now, not the one that came with the signal. An empty room changes
    // nothing, as route_on_room() returns at once.
    if (room_came) route_on_room(gs->current_room);
}
