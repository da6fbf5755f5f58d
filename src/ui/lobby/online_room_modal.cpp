/*
 * Draws the friend-room panel from state held elsewhere and turns presses into NetworkManager
 * requests. The static rules at the top work out request parameters, footer buttons and seat
 * actions from plain data without touching any item. build() runs once, when the modal first gets
 * a parent item, and lays out the fixed frame; after that rebuild_body() throws away the body and
 * footer and makes either the forms or the waiting room, depending on whether GameState has a
 * current room. Form buttons write to _form and rebuild, while seat and room-setting buttons only
 * send a request and leave the redraw to room_changed. What has to outlive a rebuild therefore
 * sits in members (_form, _join_text, _creating) or, like the status line, outside the body.
 */
#include "online_room_modal.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QUrl>

#include "app_config.h"
#include "dozidez_avezo_stylers.h"
#include "game_state.h"
#include "network_manager.h"
#include "resource_locator.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "styled_button.h"
#include "ui_line_field.h"
#include "ui_panel.h"

using DA = DozidezAvezo;
using DAS = DozidezAvezoStylers;
namespace P = LobbyPanelParts;

namespace {
const QString kFuzhou = QStringLiteral("fuzhou_mahjong");

// The game type is nested under settings, not at the top of the room. A room without one counts as
// Fuzhou mahjong, which also decides whether footer() offers "back".
QString room_game(const QJsonObject& room) {
    return P::text_of(room.value(QStringLiteral("settings")).toObject(), QStringLiteral("gameType"), kFuzhou);
}
QString room_status(const QJsonObject& room) { return P::text_of(room, QStringLiteral("status"), QStringLiteral("waiting")); }
bool seat_ready(const QJsonObject& s) { return s.value(QStringLiteral("ready")).toBool(false); }
// -1 stands for a missing seat number. my_seat() uses the same value for a viewer without a seat,
// so callers must check for >= 0 before comparing the two, or two missing numbers would match.
int seat_no(const QJsonObject& s) { return int(GameState::json_int(s.value(QStringLiteral("seat")), -1)); }
int my_seat(const QJsonObject& room) {
    return room.contains(QStringLiteral("mySeat")) ? int(GameState::json_int(room.value(QStringLiteral("mySeat")), -1)) : -1;
}

// Frees a body that may hold the button being pressed.
void drop_later(QQuickItem* item) {
    if (!item) return;
    // Hiding and detaching take effect at once, so the old item is out of the layout before its
    // replacement is added; only the deletion waits for the event loop.
    item->setVisible(false);
    item->setParentItem(nullptr);
    item->deleteLater();
}

// The first string of each pair is the value stored in the form, sent in the request and used in
// the object name; the second is only shown. A list keeps the buttons in this order.
const QList<std::pair<QString, QString>> kAiChoices = {
    {QStringLiteral("novice"), QStringLiteral("AI 入门")},
    {QStringLiteral("standard"), QStringLiteral("AI 标准")},
    {QStringLiteral("master"), QStringLiteral("AI 大师")}};
const QList<std::pair<QString, QString>> kPayerChoices = {
    {QStringLiteral("shooter_pays_all"), QStringLiteral("放炮包赔三家")},
    {QStringLiteral("shooter_pays_single"), QStringLiteral("放炮单家赔付")}};
}  // namespace

// ------------------------------------------------------------------ rules

QList<int> OnlineRoomModal::seat_choices(const QString& game) {
    // The result is never empty: a game that lists no choices gets {4}. build_create() shows the
    // seat row only for more than one choice, so such a game has no row at all.
    const HallGameRecord& meta = AppConfig::get_game_meta(game);
    return meta.seat_choices.isEmpty() ? QList<int>{4} : meta.seat_choices;
}

// The payer and gold rules are sent for poker games too, with whatever values the form last held.
QJsonObject OnlineRoomModal::build_params(const Form& f) {
    QJsonObject p{{QStringLiteral("gameType"), f.game},
                  {QStringLiteral("maxSeats"), f.seats},
                  {QStringLiteral("totalRounds"), f.rounds},
                  {QStringLiteral("baseScore"), f.base_score},
                  {QStringLiteral("aiDifficulty"), f.ai},
                  {QStringLiteral("discardPayerMode"), f.payer},
                  {QStringLiteral("allowRonWithGoldInHand"), f.gold_ron},
                  {QStringLiteral("turnTimerPreset"), f.timer}};
    const HallGameRecord& meta = AppConfig::get_game_meta(f.game);
    // The lookup may hand back a record whose id is not the one asked for; comparing ids keeps
    // another game's poker config out of the request.
    if (meta.id == f.game && !meta.default_poker_config.isEmpty())
        p.insert(QStringLiteral("pokerConfig"), meta.default_poker_config);
    return p;
}

// Blanks at the ends are dropped before counting, so " 158241 " gives "158241" while "15824" gives
// an empty string, which submit_join() treats as a refusal.
QString OnlineRoomModal::join_code(const QString& typed) {
    const QString code = typed.trimmed();
    return code.size() == 6 ? code : QString();
}

// The playing test comes before the host test, so in a running Fuzhou game host and guest alike
// get leave, back. In a waiting room the host gets leave, fill_ai, start and a guest gets leave,
// ready.
QStringList OnlineRoomModal::footer(const QJsonObject& room, bool host) {
    QStringList out{QStringLiteral("leave")};
    if (room_status(room) == QLatin1String("playing") && room_game(room) == kFuzhou) out << QStringLiteral("back");
    else if (host) out << QStringLiteral("fill_ai") << QStringLiteral("start");
    else out << QStringLiteral("ready");
    return out;
}

OnlineRoomModal::SeatView OnlineRoomModal::seat_view(const QJsonObject& seat, const QJsonObject& room, bool viewer_is_host) {
    SeatView v;
    const QString kind = P::text_of(seat, QStringLiteral("kind"), QStringLiteral("empty"));
    const int n = seat_no(seat);
    // Without n >= 0, a seat lacking a number and a viewer lacking a seat would both be -1 and the
    // seat would pass as the viewer's own.
    v.own = n >= 0 && n == my_seat(room);
    // The empty check matters because a seat and a room that both lack an id would otherwise
    // compare equal and give the seat the host's crown.
    v.holds_host = kind == QLatin1String("human") &&
                   !P::text_of(seat, QStringLiteral("userId")).isEmpty() &&
                   P::text_of(seat, QStringLiteral("userId")) == P::text_of(room, QStringLiteral("hostUserId"));
    // Leaving here gives the viewer's own seat no actions, so nobody is offered to swap with, kick
    // or hand the host role to themselves. holds_host is already set, so the crown still shows
    // there.
    if (v.own) return v;
    if (kind == QLatin1String("empty")) {
        v.actions << QStringLiteral("swap_seat");
        if (viewer_is_host) v.actions << QStringLiteral("add_ai");
    } else if (kind == QLatin1String("ai")) {
        if (viewer_is_host) v.actions << QStringLiteral("remove_ai");
    } else if (viewer_is_host) {
        v.actions << QStringLiteral("transfer_host") << QStringLiteral("kick_player");
    }
    return v;
}

// Keeps the whole friend objects in their order and sets no upper limit; build_waiting() cuts the
// buttons to four but shows the full count.
QJsonArray OnlineRoomModal::online_friends(const QJsonArray& friends) {
    QJsonArray out;
    for (const QJsonValue& v : friends) {
        const QJsonObject f = v.toObject();
        if (GameState::json_text(f.value(QStringLiteral("status"))) == QLatin1String("online")) out.append(f);
    }
    return out;
}

// ------------------------------------------------------------------ panel

OnlineRoomModal::OnlineRoomModal(LobbyPanelServices services, QQuickItem* parent) : QQuickItem(parent), _svc(services) {
    setObjectName(QStringLiteral("OnlineRoomModal"));
    ModalHints hints;
    // build() passes the same 0.82, 0.86 and 1080 to modal_panel, so the two places have to change
    // together.
    hints.ratio = QSizeF(0.82, 0.86);
    hints.max_w = 1080;
    hints.attach_to(this);
}

OnlineRoomModal::~OnlineRoomModal() = default;

// Building waits for the first parent item so that initial_game_type, a public field, can still be
// set after construction. Later changes of parent find _built set and keep the existing items;
// removal from a parent arrives with a null data.item and is ignored.
void OnlineRoomModal::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemParentHasChanged && data.item && !_built) build();
}

QString OnlineRoomModal::status_text() const {
    return _status ? SceneFactory::get(_status, QStringLiteral("text")).toString() : QString();
}

// Before build() there is no label, so the text is dropped rather than kept for later.
void OnlineRoomModal::set_status(const QString& text) {
    if (_status) SceneFactory::set(_status, QStringLiteral("text"), text);
}

void OnlineRoomModal::build() {
    _built = true;
    _form.game = initial_game_type;
    // The seat count follows the starting game instead of the default in Form, with 4 as the
    // fallback when the game's record has no positive number.
    _form.seats = AppConfig::get_game_meta(initial_game_type).default_seats;
    if (_form.seats <= 0) _form.seats = 4;

    QQuickItem* content = nullptr;
    UiPanel* panel = P::modal_panel(QStringLiteral("RoomPanel"), 0.82, 0.86, 1080, &content);
    // Both parents are needed: setParent makes the modal own and delete the panel, while
    // setParentItem only places it in the scene.
    panel->setParent(this);
    panel->setParentItem(this);
    SceneItem(panel).fill_parent();
    _content = content;
    QPointer<OnlineRoomModal> self = this;
    QQuickItem* header = DAS::make_modal_header(QStringLiteral("友人房联机大厅 · 麻将馆 & 牌馆互通"), [self] {
        if (self) emit self->closed();
    }, nullptr, content);
    // The label belongs to the frame and not to the body, which is why its text is still there
    // after a rebuild.
    _status = P::wrapped(content, QString(), DA::FONT_META + 1, DA::COLOR_TEXT_MUTED);
    _status->setObjectName(QStringLiteral("RoomStatus"));
    SceneItem area = Scene::item(content);
    _scroll_area = area.item();
    const ModalScroll scroll = DAS::make_modal_scroll(14, area.item());
    _scroll_col = scroll.content;
    // the footer stays in view under the scrolling body
    SceneItem foot = Scene::item(content);
    foot.object()->setObjectName(QStringLiteral("RoomFooterArea"));
    // 56 is also the minimum height of the create button, the tallest one given an explicit size
    // in this row.
    foot.set_size(10, 56);
    _footer_area = foot.item();
    P::stack_in(content, {header, _status}, area.item(), foot.item());

    if (GameState* gs = _svc.gs()) {
        connect(gs, &GameState::room_changed, this, [this](const QJsonObject&) { rebuild_body(); });
        // The forms show no friends, so outside a room the signal is ignored. Rebuilding there
        // would only replace the join field while the player may be typing in it.
        connect(gs, &GameState::friends_changed, this, [this](const QJsonArray&) {
            GameState* g = _svc.gs();
            if (g && !g->current_room.isEmpty()) rebuild_body();
        });
    }
    rebuild_body();
}

// findChildren searches the QObject tree recursively, so nested items count too. Bodies waiting
// for deletion are left out because _body and _footer already point to their successors.
int OnlineRoomModal::body_item_count() const {
    int n = 0;
    for (QQuickItem* it : {_body.data(), _footer.data()})
        if (it) n += int(it->findChildren<QQuickItem*>().size());
    return n;
}

void OnlineRoomModal::rebuild_body() {
    // The column exists only after build(), so an earlier call does nothing.
    if (!_scroll_col) return;
    drop_later(_body);
    drop_later(_footer);
    // The old button lives until the event loop deletes it, so the pointer would not clear itself
    // in time and a create reply could enable a button that is on its way out.
    _create_btn = nullptr;
    QQuickItem* col = P::column(_scroll_col, 14);
    col->setObjectName(QStringLiteral("RoomBody"));
    _body = col;
    // The footer row has to exist before the build_ calls below, since they put their buttons into
    // it.
    _footer = P::row(_footer_area, 14);
    _footer->setObjectName(QStringLiteral("RoomFooter"));
    GameState* gs = _svc.gs();
    // An empty current_room object is the sign that the player is in no room.
    if (gs && !gs->current_room.isEmpty()) build_waiting(col, gs->current_room);
    else build_forms(col);
}

QQuickItem* OnlineRoomModal::heading(QQuickItem* col, const QString& text) {
    return P::label(col, text, DA::FONT_SECTION - 2, DA::GOLD_300, true);
}

void OnlineRoomModal::build_forms(QQuickItem* col) {
    QQuickItem* tabs = P::row(col, 12);
    for (const auto& [id, text] : {std::pair{QStringLiteral("create"), QStringLiteral("创建友人房")},
                                   std::pair{QStringLiteral("join"), QStringLiteral("输入房号加入")}}) {
        // Writing id = id copies the string into the handler. C++17 does not allow a structured
        // binding to be captured by its plain name, and the list it refers to is gone after the
        // loop.
        StyledButton* b = P::button(tabs, text, _form.tab == id ? QStringLiteral("pill_on") : QStringLiteral("pill"),
                                    [this, id = id] {
                                        _form.tab = id;
                                        rebuild_body();
                                    });
        b->setObjectName(QStringLiteral("RoomTab_") + id);
    }
    if (_form.tab == QLatin1String("join")) build_join(col);
    else build_create(col);
}

// The seat count is reset because the one chosen before may not exist for the new game. Rounds, AI
// strength, timer and house rules carry over.
void OnlineRoomModal::choose_game(const QString& id) {
    _form.game = id;
    const int seats = AppConfig::get_game_meta(id).default_seats;
    _form.seats = seats > 0 ? seats : 4;
    rebuild_body();
}

void OnlineRoomModal::build_create(QQuickItem* col) {
    auto pill = [](bool on) { return on ? QStringLiteral("pill_on") : QStringLiteral("pill"); };
    heading(col, QStringLiteral("1. 选择玩法（支持麻将馆与扑克馆全部联机房间）"));
    QList<HallGameRecord> games;
    // Only the first mahjong game is offered, followed by the whole poker list. The check is
    // needed because first() must not be called on an empty list.
    if (!AppConfig::MAHJONG_HALL_GAMES.isEmpty()) games << AppConfig::MAHJONG_HALL_GAMES.first();
    games << AppConfig::POKER_HALL_GAMES;
    // five columns: each game button takes a fifth of the row
    QQuickItem* grid = qobject_cast<QQuickItem*>(SceneFactory::create(QStringLiteral("Grid"), col, {{"columns", 5}, {"spacing", 10}}));
    P::follow_width(grid);
    QList<QPointer<StyledButton>> game_btns;
    for (const HallGameRecord& g : games) {
        // the name over the player count
        const bool on = _form.game == g.id;
        // The button's own text stays empty because two labels are laid over it; the caption
        // property keeps both lines together as one string.
        StyledButton* b = P::button(grid, QString(), pill(on), [this, id = g.id] { choose_game(id); });
        b->setObjectName(QStringLiteral("RoomGame_") + g.id);
        b->setProperty("caption", g.short_name + QLatin1Char('\n') + g.players);
        b->set_minimum_size(QSizeF(0, 76));
        QQuickItem* two = P::column(b, 2);
        QQuickItem* top = P::label(two, g.short_name, DA::FONT_BODY + 1, on ? DA::GOLD_300 : DA::IVORY_100, true);
        QQuickItem* low = P::label(two, g.players, DA::FONT_META, on ? DA::GOLD_300 : DA::COLOR_TEXT_MUTED);
        for (QQuickItem* t : {top, low}) {
            P::follow_width(t);
            // 0x4 is Qt::AlignHCenter. It shows only because the label is as wide as the column
            // and not merely as wide as its text.
            SceneFactory::set(t, QStringLiteral("horizontalAlignment"), 0x4);
        }
        QPointer<QQuickItem> tw = two;
        QPointer<StyledButton> bb = b;
        // Runs again when either height changes, as the text may be measured after the button.
        // Rounding keeps the labels on whole pixels: a column of 45 in a button of 76 gives 15.5,
        // so y becomes 16.
        auto centre = [tw, bb] {
            if (tw && bb) tw->setY(std::round((bb->height() - tw->height()) / 2));
        };
        connect(b, &QQuickItem::heightChanged, two, centre);
        connect(two, &QQuickItem::heightChanged, two, centre);
        centre();
        game_btns << b;
    }
    // The 5 and the four gaps of 10 repeat the grid's columns and spacing. A grid 1000 wide gives
    // (1000 - 40) / 5 = 192 per button; one 300 wide gives 52, which is raised to 60. A grid
    // without a width yet also ends at 60 and is corrected by widthChanged.
    auto fit_games = [grid = QPointer<QQuickItem>(grid), game_btns] {
        if (!grid) return;
        const double w = std::floor((grid->width() - 4 * 10) / 5);
        for (const auto& b : game_btns)
            if (b) b->setSize(QSizeF(std::max(60.0, w), 76));
    };
    connect(grid, &QQuickItem::widthChanged, grid, fit_games);
    fit_games();

    const QList<int> choices = seat_choices(_form.game);
    // With a single choice the row is left out and _form.seats keeps the value set by build() or
    // choose_game().
    if (choices.size() > 1) {
        heading(col, QStringLiteral("2. 房间座位数"));
        QQuickItem* r = P::row(col);
        for (int n : choices) {
            P::button(r, QStringLiteral("%1 人桌").arg(n), pill(_form.seats == n), [this, n] {
                _form.seats = n;
                rebuild_body();
            })->setObjectName(QStringLiteral("RoomSeats_%1").arg(n));
        }
    }

    heading(col, QStringLiteral("局数与 AI 补位强度"));
    QQuickItem* r = P::row(col);
    for (int n : {4, 8, 16}) {
        P::button(r, QStringLiteral("%1 局").arg(n), pill(_form.rounds == n), [this, n] {
            _form.rounds = n;
            rebuild_body();
        })->setObjectName(QStringLiteral("RoomRounds_%1").arg(n));
    }
    SceneItem sep = Scene::rectangle(r, DA::HAIRLINE_STRONG);
    sep.set_size(1, 48);
    for (const auto& [id, text] : kAiChoices) {
        P::button(r, text, pill(_form.ai == id), [this, id = id] {
            _form.ai = id;
            rebuild_body();
        })->setObjectName(QStringLiteral("RoomAi_") + id);
    }

    heading(col, QStringLiteral("出牌时长（基础时间 + 储备长考时间）"));
    QQuickItem* tr = P::row(col);
    for (const QString& id : AppConfig::TURN_TIMER_ORDER) {
        P::button(tr, AppConfig::get_timer_preset(id).label, pill(_form.timer == id), [this, id] {
            _form.timer = id;
            rebuild_body();
        })->setObjectName(QStringLiteral("RoomTimer_") + id);
    }

    // Hiding this row does not reset its values: switching to poker and back shows the payer and
    // gold choices as they were.
    if (_form.game == kFuzhou) {
        heading(col, QStringLiteral("福州麻将房规"));
        QQuickItem* hr = P::row(col);
        for (const auto& [id, text] : kPayerChoices) {
            P::button(hr, text, pill(_form.payer == id), [this, id = id] {
                _form.payer = id;
                rebuild_body();
            })->setObjectName(QStringLiteral("RoomPayer_") + id);
        }
        P::button(hr, QStringLiteral("闲金可点炮：") + (_form.gold_ron ? QStringLiteral("开启") : QStringLiteral("关闭")),
                  pill(_form.gold_ron), [this] {
                      _form.gold_ron = !_form.gold_ron;
                      rebuild_body();
                  })->setObjectName(QStringLiteral("RoomGoldRon"));
    } else {
        P::wrapped(col, QStringLiteral("提示：该扑克玩法支持建房、好友邀约与人机补位，扑克实玩牌桌将在后续版本开放。"),
                   DA::FONT_META + 1, DA::COLOR_GOLD_SOFT);
    }

    // This goes into the footer so that it stays in view while the form scrolls. The join tab
    // never gets here, which leaves _create_btn null there.
    _create_btn = P::button(_footer, QStringLiteral("✦ 创建 6 位房号友人房"), QStringLiteral("gold"), [this] { submit_create(); });
    _create_btn->setObjectName(QStringLiteral("RoomCreateBtn"));
    _create_btn->set_minimum_size(QSizeF(320, 56));
    // A rebuild during a pending request makes a new button, and this carries the lock over to it.
    _create_btn->set_disabled(_creating);
}

void OnlineRoomModal::submit_create() {
    // The flag is the real lock; the disabled button only shows it.
    if (_creating) return;
    NetworkManager* net = _svc.net();
    // This check comes before _creating is set, because without a request no reply would ever
    // clear the flag.
    if (!net) return;
    _svc.play(QStringLiteral("ui_cta_bell"));
    set_status(QStringLiteral("正在创建友人房..."));
    _creating = true;
    if (_create_btn) _create_btn->set_disabled(true);
    QPointer<OnlineRoomModal> self = this;
    // The reply may arrive after the modal is gone, hence the weak pointer. The waiting room is
    // not drawn from here; it appears when GameState reports the new room.
    net->create_room(build_params(_form), [self](const ApiResult& r) {
        if (!self) return;
        self->_creating = false;
        // By now this may be a different button from the one pressed, or null if the player
        // changed tabs or the waiting room has replaced the form.
        if (self->_create_btn) self->_create_btn->set_disabled(false);
        if (r.ok) {
            self->set_status(QStringLiteral("房间创建成功！"));
            if (GameState* gs = self->_svc.gs()) gs->push_toast(QStringLiteral("友人房创建成功！"), QStringLiteral("success"));
        } else {
            self->set_status(QStringLiteral("创建失败：") + r.error);
        }
    });
}

void OnlineRoomModal::build_join(QQuickItem* col) {
    QQuickItem* c = P::card(col, DA::COLOR_GOLD_DIM, 1, 20);
    P::wrapped(c, QStringLiteral("输入好友分享的 6 位数字房号，支持与好友跨设备实时同桌联机："), DA::FONT_BODY, DA::COLOR_TEXT);
    auto* field = new UiLineField(QStringLiteral("例如：158241"), c);
    field->setObjectName(QStringLiteral("RoomJoinField"));
    // The limit equals the length join_code() asks for.
    field->set_max_length(6);
    field->set_centered(true);
    field->setWidth(320);
    // Each rebuild makes a new field, so the typed text is put back from _join_text. The edited
    // handler keeps that member current, and both ways of submitting read it instead of the field.
    field->set_text(_join_text);
    connect(field, &UiLineField::edited, this, [this](const QString& t) { _join_text = t; });
    connect(field, &UiLineField::accepted, this, [this] { submit_join(); });
    StyledButton* b = P::button(c, QStringLiteral("立即入座"), QStringLiteral("gold"), [this] { submit_join(); });
    b->setObjectName(QStringLiteral("RoomJoinBtn"));
    b->set_minimum_size(QSizeF(200, 52));
}

// A refused code changes only the status line and sends nothing. No reply is handled here either;
// a successful join shows when room_changed swaps the forms for the waiting room.
void OnlineRoomModal::submit_join() {
    const QString code = join_code(_join_text);
    if (code.isEmpty()) {
        set_status(QStringLiteral("请输入完整的 6 位数字房号。"));
        return;
    }
    set_status(QStringLiteral("正在加入房间 #%1 ...").arg(code));
    if (NetworkManager* net = _svc.net()) net->join_room(code);
}

void OnlineRoomModal::build_waiting(QQuickItem* col, const QJsonObject& room) {
    GameState* gs = _svc.gs();
    NetworkManager* net = _svc.net();
    // Host rights are taken from GameState and passed on to footer() and the seat cards, so they
    // agree within one build.
    const bool host = gs && gs->is_host();
    const QString code = P::text_of(room, QStringLiteral("code"), QStringLiteral("------"));
    const QJsonObject settings = room.value(QStringLiteral("settings")).toObject();
    const QString game = room_game(room);
    const QString status = room_status(room);
    const QJsonArray seats = room.value(QStringLiteral("seats")).toArray();
    const int rounds = int(GameState::json_int(settings.value(QStringLiteral("totalRounds")), 4));
    const QString preset = P::text_of(settings, QStringLiteral("turnTimerPreset"), QStringLiteral("standard"));

    // banner
    QQuickItem* banner_card = nullptr;
    QQuickItem* banner = P::card(col, DA::COLOR_GOLD_DIM, 1, 16, &banner_card);
    banner_card->setObjectName(QStringLiteral("RoomBanner"));
    QQuickItem* first = P::label(banner, QStringLiteral("房间 #%1  ·  %2").arg(code, AppConfig::get_game_meta(game).title),
                                 DA::FONT_SECTION + 2, DA::GOLD_300, true);
    first->setObjectName(QStringLiteral("RoomBannerTitle"));
    // The table size is the length of the seats array, not the maxSeats setting. Each chained
    // arg() fills the lowest marker left, so the values must stay in this order.
    QQuickItem* second = P::wrapped(banner, QStringLiteral("%1 局  ·  时长 %2  ·  %3 人桌  ·  状态：%4")
                                                .arg(rounds)
                                                .arg(AppConfig::get_timer_preset(preset).label)
                                                .arg(seats.size())
                                                .arg(status),
                                    DA::FONT_BODY, DA::COLOR_TEXT);
    second->setObjectName(QStringLiteral("RoomBannerMeta"));
    // The button's parent is the card itself, not its inner column, so it can sit in the corner
    // without pushing the banner text down. The code is copied into the handler because the room
    // object may be replaced before the press.
    StyledButton* copy = P::button(banner_card, QStringLiteral("复制房号"), QStringLiteral("secondary"), [this, code] {
        if (QClipboard* cb = QGuiApplication::clipboard()) cb->setText(code);
        if (GameState* g = _svc.gs()) g->push_toast(QStringLiteral("房号 #%1 已复制到剪贴板").arg(code), QStringLiteral("success"));
    });
    copy->setObjectName(QStringLiteral("RoomCopyBtn"));
    {
        QPointer<QQuickItem> bc = banner_card;
        QPointer<StyledButton> cp = copy;
        // Keeps the button 16 from the right edge: a card 1000 wide and a button 120 wide give x =
        // 864. The connection uses the button as context and ends with it.
        auto place = [bc, cp] {
            if (bc && cp) cp->setPosition(QPointF(bc->width() - cp->width() - 16, 14));
        };
        connect(banner_card, &QQuickItem::widthChanged, copy, place);
        place();
    }

    if (host && status == QLatin1String("waiting")) {
        QQuickItem* r = P::row(col);
        P::label(r, QStringLiteral("出牌时长："), DA::FONT_BODY, DA::COLOR_TEXT)->setHeight(48);
        // The label was the last item added, so it is the row's last child. 0x80 is
        // Qt::AlignVCenter, which needs the height of 48 set above to have any effect.
        SceneFactory::set(r->childItems().last(), QStringLiteral("verticalAlignment"), 0x80);
        for (const QString& id : AppConfig::TURN_TIMER_ORDER) {
            P::button(r, AppConfig::get_timer_preset(id).short_label,
                      preset == id ? QStringLiteral("pill_on") : QStringLiteral("pill"), [this, id] {
                          if (NetworkManager* n = _svc.net()) n->update_room_settings({{QStringLiteral("turnTimerPreset"), id}});
                      })->setObjectName(QStringLiteral("RoomSetTimer_") + id);
        }
    }

    // seat cards
    const int cols = seat_columns(int(seats.size()));
    QQuickItem* grid = qobject_cast<QQuickItem*>(SceneFactory::create(QStringLiteral("Grid"), col, {{"columns", cols}, {"spacing", 12}}));
    grid->setObjectName(QStringLiteral("RoomSeatGrid"));
    P::follow_width(grid);
    // Takes the gaps off before dividing, so 12 has to match the grid's spacing. Six seats make
    // three columns, and a width of 1000 gives (1000 - 24) / 3, rounded down to 325.
    const double card_w = std::floor(((_scroll_col ? _scroll_col->width() : 800) - (cols - 1) * 12) / cols);
    for (const QJsonValue& v : seats) {
        if (!v.isObject()) continue;
        build_seat_card(grid, v.toObject(), room, host, card_w);
    }

    // invitations
    const QJsonArray online = gs ? online_friends(gs->friends) : QJsonArray();
    if (!online.isEmpty()) {
        P::label(col, QStringLiteral("邀请在线好友 (%1)：").arg(online.size()), DA::FONT_BODY, DA::COLOR_TEXT);
        QQuickItem* r = P::row(col);
        // The heading above counts all online friends while at most four get a button: with six
        // online it says 6 and four buttons follow.
        for (int i = 0; i < online.size() && i < 4; ++i) {
            const QJsonObject f = online[i].toObject();
            const QString uid = P::text_of(f, QStringLiteral("userId"));
            StyledButton* b = P::button(
                r, QStringLiteral("邀请 %1 #%2").arg(P::text_of(f, QStringLiteral("displayName")), P::text_of(f, QStringLiteral("shortId"))),
                QStringLiteral("jade"), [this, uid, code] {
                    NetworkManager* n = _svc.net();
                    if (!n) return;
                    // The reply holds a weak pointer to GameState and nothing of the modal, so the
                    // toast still appears if the panel was closed in the meantime.
                    QPointer<GameState> g = _svc.gs();
                    n->invite_friend(uid, code, [g, code](const ApiResult& res) {
                        if (res.ok && g) g->push_toast(QStringLiteral("已向好友发送房间 #%1 邀请").arg(code), QStringLiteral("success"));
                    });
                });
            b->setObjectName(QStringLiteral("RoomInvite_") + uid);
        }
    }

    // footer
    QQuickItem* foot = _footer;
    // footer() decides which buttons appear and in what order; the branches only give each name
    // its label, style and handler.
    for (const QString& what : footer(room, host)) {
        if (what == QLatin1String("leave")) {
            P::button(foot, QStringLiteral("离开房间"), QStringLiteral("secondary"), [this] {
                if (NetworkManager* n = _svc.net()) n->leave_room();
                // Draws whatever current_room holds right after the call: the forms if it is
                // already cleared, otherwise the same room until room_changed arrives.
                rebuild_body();
            })->setObjectName(QStringLiteral("RoomLeaveBtn"));
        } else if (what == QLatin1String("back")) {
            P::button(foot, QStringLiteral("返回 3D 牌桌"), QStringLiteral("gold"), [this] {
                QPointer<OnlineRoomModal> self = this;
                // A receiver of closed() may delete the modal at once, so self is checked before
                // the second signal is sent. Closing comes first so that the table opens with the
                // panel already dismissed.
                emit closed();
                if (self) emit open_mahjong_table_requested();
            })->setObjectName(QStringLiteral("RoomBackBtn"));
        } else if (what == QLatin1String("fill_ai")) {
            P::button(foot, QStringLiteral("一键补齐 AI"), QStringLiteral("jade"), [this] {
                NetworkManager* n = _svc.net();
                GameState* g = _svc.gs();
                if (!n || !g) return;
                // Reads the seats at the moment of the press, not those drawn, and loops over its
                // own copy of the array, so changes to the room during add_ai() do not disturb it.
                // With seats human, empty, AI, empty numbered from 0, it sends add_ai(1) and
                // add_ai(3).
                for (const QJsonValue& v : g->current_room.value(QStringLiteral("seats")).toArray()) {
                    const QJsonObject s = v.toObject();
                    // An entry that is no object reads as kind "empty" by default, so the seat
                    // number test is what keeps it from sending a request for seat -1.
                    if (P::text_of(s, QStringLiteral("kind"), QStringLiteral("empty")) == QLatin1String("empty") && seat_no(s) >= 0)
                        n->add_ai(seat_no(s));
                }
            })->setObjectName(QStringLiteral("RoomFillAiBtn"));
        } else if (what == QLatin1String("start")) {
            const bool fz = game == kFuzhou;
            P::button(foot, fz ? QStringLiteral("开始对局") : QStringLiteral("开启牌馆对局"), QStringLiteral("gold"), [this, fz] {
                _svc.play(QStringLiteral("ui_cta_bell"));
                if (NetworkManager* n = _svc.net()) n->start_match();
                if (!fz)
                    if (GameState* g = _svc.gs())
                        g->push_toast(QStringLiteral("房间已开启，扑克实玩牌桌将在后续版本上线。"), QStringLiteral("info"));
            })->setObjectName(QStringLiteral("RoomStartBtn"));
        } else if (what == QLatin1String("ready")) {
            // The label and the request both follow the flag of the viewer's own seat as drawn,
            // and a press asks for its opposite. A viewer without a seat counts as not ready.
            bool ready = false;
            const int mine = my_seat(room);
            for (const QJsonValue& v : seats)
                if (v.isObject() && mine >= 0 && seat_no(v.toObject()) == mine) ready = seat_ready(v.toObject());
            P::button(foot, ready ? QStringLiteral("取消准备") : QStringLiteral("✓ 准备就绪"),
                      ready ? QStringLiteral("pill_on") : QStringLiteral("gold"), [this, ready] {
                          if (NetworkManager* n = _svc.net()) n->set_ready(!ready);
                      })->setObjectName(QStringLiteral("RoomReadyBtn"));
        }
    }
    Q_UNUSED(net);
}

void OnlineRoomModal::build_seat_card(QQuickItem* grid, const QJsonObject& seat, const QJsonObject& room, bool host, double w) {
    const SeatView v = seat_view(seat, room, host);
    const int n = seat_no(seat);
    const QString kind = P::text_of(seat, QStringLiteral("kind"), QStringLiteral("empty"));
    SceneItem holder = Scene::item(grid);
    holder.object()->setObjectName(QStringLiteral("SeatCard_%1").arg(n));
    // The grid places this holder, not the card. Its height of 10 is only a start; the connection
    // below copies the card's height once the contents make it grow, so it has to be in place
    // before they are added.
    holder.set_size(w, 10);
    QQuickItem* card_box = nullptr;
    QQuickItem* inner = P::card(holder.item(), v.own ? DA::COLOR_GOLD : QColor::fromRgbF(0.96f, 0.78f, 0.35f, 0.32f),
                                v.own ? 2 : 1, 14, &card_box);
    card_box->setObjectName(QStringLiteral("SeatBox"));
    card_box->setProperty("seat_own", v.own);
    QPointer<QQuickItem> hd = holder.item(), cb = card_box;
    connect(card_box, &QQuickItem::heightChanged, holder.item(), [hd, cb] {
        if (hd && cb) hd->setHeight(cb->height());
    });

    // portrait beside the text
    SceneItem line = Scene::item(inner);
    P::follow_width(line.item());
    double text_x = 0;
    if (kind != QLatin1String("empty")) {
        QString cid = P::text_of(seat, QStringLiteral("characterId"));
        // In C++ the remainder keeps the sign, so 4 is added before the second one to keep the
        // index within 0 to 3: seat 5 gives 1 and a missing seat number of -1 gives 3.
        if (cid.isEmpty()) cid = AppConfig::DEFAULT_SEAT_CHARACTERS[std::size_t(((n % 4) + 4) % 4)];
        const QUrl url = ResourceLocator::url(AppConfig::get_character(cid).avatar);
        if (!url.isEmpty()) {
            SceneItem img = Scene::image(line.item(), url, {{"fillMode", 2 /* PreserveAspectCrop */}, {"clip", true}, {"smooth", true}});
            img.set_size(62, 62);
            img.object()->setObjectName(QStringLiteral("SeatPortrait"));
            // 62 for the portrait plus a gap of 12. Without a picture text_x stays 0, and the text
            // starts at the left edge.
            text_x = 74;
        }
    }
    SceneItem texts = Scene::item(line.item());
    texts.set_pos(text_x, 0);
    QString name;
    QString stat;
    QColor stat_color = DA::COLOR_TEXT_MUTED;
    QColor name_color = DA::IVORY_100;
    if (kind == QLatin1String("empty")) {
        // Seats are numbered from 0 in the data and from 1 on screen.
        name = QStringLiteral("座位 %1 · 空位等待").arg(n + 1);
        name_color = DA::COLOR_TEXT_MUTED;
        stat = QStringLiteral("可邀请好友或补位 AI");
    } else {
        name = (v.holds_host ? QStringLiteral("♛ ") : QString()) + P::text_of(seat, QStringLiteral("displayName"), QStringLiteral("玩家")) +
               (kind == QLatin1String("ai") ? QStringLiteral(" [AI]") : QString());
        if (kind == QLatin1String("ai")) {
            stat = QStringLiteral("自动补位 AI · 已就绪");
            stat_color = DA::COLOR_JADE_BRIGHT;
        } else {
            const bool ready = seat_ready(seat);
            // A seat without the flag counts as connected, so a player is shown as offline only
            // when the data says so.
            const bool connected = seat.value(QStringLiteral("connected")).toBool(true);
            // The host is always shown as ready because footer() gives the host no ready button.
            // The colour below still follows the flag itself.
            stat = QStringLiteral("#%1 · %2 · %3")
                       .arg(P::text_of(seat, QStringLiteral("shortId")),
                            ready || v.holds_host ? QStringLiteral("已准备") : QStringLiteral("未准备"),
                            connected ? QStringLiteral("在线") : QStringLiteral("断线"));
            stat_color = ready ? DA::COLOR_GOLD_SOFT : DA::COLOR_TEXT_MUTED;
        }
    }
    QQuickItem* nl = P::label(texts.item(), name, DA::FONT_BODY + 1, name_color, true);
    nl->setObjectName(QStringLiteral("SeatName"));
    // 1 is Qt::ElideRight. Text is cut only when the label has a set width, which fit provides
    // below.
    SceneFactory::set(nl, QStringLiteral("elide"), 1);
    QQuickItem* sl = P::label(texts.item(), stat, DA::FONT_META, stat_color);
    sl->setObjectName(QStringLiteral("SeatStatus"));
    SceneFactory::set(sl, QStringLiteral("elide"), 1);
    sl->setY(30);
    {
        QPointer<QQuickItem> l = line.item(), t = texts.item(), a = nl, b = sl;
        auto fit = [l, t, a, b, text_x] {
            if (!l || !t || !a || !b) return;
            const double tw = std::max(0.0, l->width() - text_x);
            t->setWidth(tw);
            a->setWidth(tw);
            b->setWidth(tw);
        };
        connect(line.item(), &QQuickItem::widthChanged, line.item(), fit);
        fit();
    }
    // The line does not grow with its contents, so its height is set by hand: 62 for the portrait,
    // or 54 for the two labels, the second of which starts at 30.
    line.set_size(line.item()->width(), text_x > 0 ? 62 : 54);

    if (v.actions.isEmpty()) return;
    QQuickItem* acts = P::row(inner, 8);
    // Gives the label and button style for each action and is built once, on the first card with
    // actions. A new action needs an entry here, a branch in the handler below and a place in
    // seat_view(); a name missing here would get a button without text.
    static const QMap<QString, std::pair<QString, QString>> labels = {
        {QStringLiteral("swap_seat"), {QStringLiteral("换到此座"), QStringLiteral("secondary")}},
        {QStringLiteral("add_ai"), {QStringLiteral("+ AI"), QStringLiteral("jade")}},
        {QStringLiteral("remove_ai"), {QStringLiteral("移除 AI"), QStringLiteral("secondary")}},
        {QStringLiteral("transfer_host"), {QStringLiteral("移交房主"), QStringLiteral("secondary")}},
        {QStringLiteral("kick_player"), {QStringLiteral("请出"), QStringLiteral("secondary")}}};
    for (const QString& a : v.actions) {
        const auto lab = labels.value(a);
        P::button(acts, lab.first, lab.second, [this, a, n] {
            NetworkManager* net = _svc.net();
            if (!net) return;
            if (a == QLatin1String("swap_seat")) net->swap_seat(n);
            else if (a == QLatin1String("add_ai")) net->add_ai(n);
            else if (a == QLatin1String("remove_ai")) net->remove_ai(n);
            else if (a == QLatin1String("transfer_host")) net->transfer_host(n);
            else if (a == QLatin1String("kick_player")) net->kick_player(n);
        })->setObjectName(QStringLiteral("SeatAct_") + a);
    }
}
