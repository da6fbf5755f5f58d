/*
 * Turns the friend records in GameState into cards and passes the user's actions to
 * NetworkManager. build runs once, from itemChange; it lays out the fixed parts, draws the friends
 * already known and then asks for fresh ones. From then on render_list replaces the whole list
 * whenever friends or the room change or a refresh is answered. presence alone decides a card's
 * text, colour and actions, and render_list turns the action names into buttons.
 */
#include "friends_modal.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>

#include "dozidez_avezo_stylers.h"
#include "game_state.h"
#include "network_manager.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "styled_button.h"
#include "ui_line_field.h"
#include "ui_panel.h"

using DA = DozidezAvezo;
using DAS = DozidezAvezoStylers;
namespace P = LobbyPanelParts;

// An unknown or missing status reads as offline. For a player in a room, an online friend gives
// invite and remove. A friend in_room with code "1234" gives join and remove, but with an empty
// code only remove, as does in_game.
FriendsModal::Presence FriendsModal::presence(const QJsonObject& f, bool in_room) {
    Presence p;
    const QString status = P::text_of(f, QStringLiteral("status"));
    const QString code = P::text_of(f, QStringLiteral("roomCode"));
    if (status == QLatin1String("online")) {
        p.line = QStringLiteral("● 在线大厅");
        p.color = DA::COLOR_JADE_BRIGHT;
    } else if (status == QLatin1String("in_room")) {
        p.line = QStringLiteral("● 房间等待中 #%1").arg(code);
        p.color = DA::GOLD_300;
    } else if (status == QLatin1String("in_game")) {
        p.line = QStringLiteral("● 对局进行中 #%1").arg(code);
        p.color = QColor(QStringLiteral("#fb923c"));
    } else {
        p.line = QStringLiteral("○ 离线");
        p.color = QColor(QStringLiteral("#8a8f98"));
    }
    // Inviting needs a room of the player's own; joining does not look at in_room. The order of
    // the list is the order of the buttons on the card.
    if (in_room && status == QLatin1String("online")) p.actions << QStringLiteral("invite");
    else if (status == QLatin1String("in_room") && !code.isEmpty()) p.actions << QStringLiteral("join");
    p.actions << QStringLiteral("remove");
    return p;
}

// The ratio and maximum width are repeated in build for modal_panel and have to stay equal to
// these.
FriendsModal::FriendsModal(LobbyPanelServices services, QQuickItem* parent) : QQuickItem(parent), _svc(services) {
    setObjectName(QStringLiteral("FriendsModal"));
    ModalHints hints;
    hints.ratio = QSizeF(0.78, 0.84);
    hints.max_w = 1040;
    hints.attach_to(this);
}

// A null item means the panel was taken out of its parent, which must not start a build; _built
// limits the build to one.
void FriendsModal::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemParentHasChanged && data.item && !_built) build();
}

QString FriendsModal::status_text() const {
    return _status ? SceneFactory::get(_status, QStringLiteral("text")).toString() : QString();
}

void FriendsModal::set_status(const QString& text) {
    if (_status) SceneFactory::set(_status, QStringLiteral("text"), text);
}

void FriendsModal::build() {
    _built = true;
    QQuickItem* content = nullptr;
    UiPanel* panel = P::modal_panel(QStringLiteral("FriendsPanel"), 0.78, 0.84, 1040, &content);
    panel->setParent(this);
    panel->setParentItem(this);
    SceneItem(panel).fill_parent();
    QPointer<FriendsModal> self = this;
    // Made without a parent item because it is handed to make_modal_header below. The setParent
    // call ties its lifetime to the panel.
    StyledButton* refresh_btn = P::button(nullptr, QStringLiteral("刷新状态"), QStringLiteral("secondary"), [self] {
        if (self) self->refresh();
    });
    refresh_btn->setObjectName(QStringLiteral("FriendsRefreshBtn"));
    refresh_btn->setParent(this);
    QQuickItem* header = DAS::make_modal_header(QStringLiteral("汀岚好友录"), [self] {
        if (self) emit self->closed();
    }, refresh_btn, content);

    GameState* gs = _svc.gs();
    const QString own = gs ? P::text_of(gs->current_user, QStringLiteral("shortId"), QStringLiteral("----")) : QStringLiteral("----");
    QQuickItem* own_card = nullptr;
    QQuickItem* own_col = P::card(content, DA::COLOR_GOLD_DIM, 1, 16, &own_card);
    QQuickItem* own_row = P::row(own_col, 16);
    QQuickItem* own_label = P::label(own_row, QStringLiteral("我的短号：#%1").arg(own), DA::FONT_SECTION, DA::GOLD_300, true);
    own_label->setObjectName(QStringLiteral("FriendsOwnId"));
    own_label->setHeight(48);
    SceneFactory::set(own_label, QStringLiteral("verticalAlignment"), 0x80);
    // The record is read again at the press, so the copied id is the one GameState holds then,
    // even if the label was written earlier.
    P::button(own_row, QStringLiteral("复制短号"), QStringLiteral("secondary"), [this] {
        GameState* g = _svc.gs();
        const QString sid = g ? P::text_of(g->current_user, QStringLiteral("shortId")) : QString();
        if (QClipboard* cb = QGuiApplication::clipboard()) cb->setText(QStringLiteral("#") + sid);
        if (g) g->push_toast(QStringLiteral("已复制我的短号"), QStringLiteral("success"));
    })->setObjectName(QStringLiteral("FriendsCopyBtn"));

    SceneItem add_row = Scene::item(content);
    add_row.set_size(10, UiLineField::HEIGHT + 4);
    _field = new UiLineField(QStringLiteral("输入好友短号（如 #1234）或用户名添加"), add_row.item());
    _field->setObjectName(QStringLiteral("FriendsAddField"));
    StyledButton* add_btn = P::button(add_row.item(), QStringLiteral("添加好友"), QStringLiteral("gold"), [this] { add_friend(); });
    add_btn->setObjectName(QStringLiteral("FriendsAddBtn"));
    connect(_field, &UiLineField::accepted, this, [this] { add_friend(); });
    {
        QPointer<QQuickItem> r = add_row.item();
        QPointer<UiLineField> f = _field;
        QPointer<StyledButton> b = add_btn;
        // Puts the button at the right edge and gives the field the rest less a gap of 14. In a
        // row 600 wide with a button of 120, the button sits at 480 and the field is 466 wide. The
        // clamps keep a row narrower than the button from giving a negative width.
        auto fit = [r, f, b] {
            if (!r || !f || !b) return;
            b->setPosition(QPointF(r->width() - b->width(), 0));
            f->setPosition(QPointF(0, std::max(0.0, (b->height() - f->height()) / 2)));
            f->setWidth(std::max(0.0, r->width() - b->width() - 14));
        };
        connect(add_row.item(), &QQuickItem::widthChanged, add_row.item(), fit);
        // The button's own width matters as much as the row's, so both signals refit. The direct
        // call below covers the widths already set, which send no signal.
        connect(add_btn, &QQuickItem::widthChanged, add_row.item(), fit);
        fit();
    }

    _status = P::wrapped(content, QString(), DA::FONT_META + 1, DA::COLOR_TEXT_MUTED);
    _status->setObjectName(QStringLiteral("FriendsStatus"));
    SceneItem area = Scene::item(content);
    const ModalScroll scroll = DAS::make_modal_scroll(12, area.item());
    // Each list is created inside this column, and render_list does nothing while it is null, so
    // it has to be set before the first render below.
    _scroll_col = scroll.content;
    P::stack_in(content, {header, own_card, add_row.item(), _status}, area.item());

    // The room matters as well as the friends: entering or leaving one adds or removes the invite
    // buttons without any friend record changing.
    if (gs) {
        connect(gs, &GameState::friends_changed, this, [this](const QJsonArray&) { render_list(); });
        connect(gs, &GameState::room_changed, this, [this](const QJsonObject&) { render_list(); });
    }
    // Shows the known friends while the refresh is still waiting. Without a NetworkManager,
    // refresh returns at once and this drawing stands.
    render_list();
    refresh();
}

void FriendsModal::refresh() {
    NetworkManager* net = _svc.net();
    if (!net) return;
    set_status(QStringLiteral("正在同步在线好友状态..."));
    QPointer<FriendsModal> self = this;
    net->refresh_friends([self](const ApiResult& r) {
        if (!self) return;
        GameState* gs = self->_svc.gs();
        // The count comes from GameState, the same source the cards are drawn from, and not from
        // the reply.
        if (r.ok) self->set_status(QStringLiteral("共 %1 位好友").arg(gs ? gs->friends.size() : 0));
        else self->set_status(QStringLiteral("获取失败：") + r.error);
        // Runs after a failure too. Rendering only reads GameState, so repeating a render that
        // friends_changed has already caused gives the same cards.
        self->render_list();
    });
}

// Both the button and the field's accepted signal end here, so the empty check covers both. The
// list is not touched: a new friend's card appears with the next render.
void FriendsModal::add_friend() {
    const QString query = _field ? _field->text().trimmed() : QString();
    if (query.isEmpty()) return;
    NetworkManager* net = _svc.net();
    if (!net) return;
    set_status(QStringLiteral("正在搜索添加..."));
    QPointer<FriendsModal> self = this;
    net->add_friend(query, [self](const ApiResult& r) {
        if (!self) return;
        if (r.ok) {
            // The field is cleared only on success; after a failure the text stays so that it can
            // be corrected.
            if (self->_field) self->_field->set_text(QString());
            self->set_status(QStringLiteral("添加好友成功！"));
            if (GameState* gs = self->_svc.gs()) gs->push_toast(QStringLiteral("已添加好友"), QStringLiteral("success"));
        } else {
            self->set_status(r.error.isEmpty() ? QStringLiteral("添加失败") : r.error);
        }
    });
}

void FriendsModal::render_list() {
    if (!_scroll_col) return;
    // A render may start from a button inside this very list, so the old list is deleted later,
    // once the running handlers have returned. Hiding and detaching it now keeps it from showing
    // or taking up space beside the new one until then.
    if (_list) {
        _list->setVisible(false);
        _list->setParentItem(nullptr);
        _list->deleteLater();
    }
    QQuickItem* col = P::column(_scroll_col, 10);
    col->setObjectName(QStringLiteral("FriendsList"));
    _list = col;
    GameState* gs = _svc.gs();
    const QJsonArray friends = gs ? gs->friends : QJsonArray();
    const bool in_room = gs && !gs->active_room_code.isEmpty();
    // A missing GameState gives an empty array as well and so shows the same hint card.
    if (friends.isEmpty()) {
        QQuickItem* card_box = nullptr;
        QQuickItem* c = P::card(col, DA::HAIRLINE, 1, 28, &card_box);
        card_box->setObjectName(QStringLiteral("FriendsEmpty"));
        QQuickItem* l = P::wrapped(c, QStringLiteral("暂无好友，输入对方 #短号 即可互加并一键邀约开黑。"), DA::FONT_BODY + 1, DA::COLOR_TEXT_MUTED);
        SceneFactory::set(l, QStringLiteral("horizontalAlignment"), 0x4);
        return;
    }
    for (const QJsonValue& v : friends) {
        const QJsonObject f = v.toObject();
        const QString uid = P::text_of(f, QStringLiteral("userId"));
        const Presence p = presence(f, in_room);
        QQuickItem* card_box = nullptr;
        QQuickItem* c = P::card(col, DA::HAIRLINE, 1, 10, &card_box);
        card_box->setObjectName(QStringLiteral("FriendCard_") + uid);
        SceneItem line = Scene::item(c);
        P::follow_width(line.item());
        line.set_size(line.item()->width(), 48);
        QQuickItem* name = P::label(line.item(), QStringLiteral("%1  #%2").arg(P::text_of(f, QStringLiteral("displayName"), QStringLiteral("雀友")),
                                                                        P::text_of(f, QStringLiteral("shortId"))),
                                    DA::FONT_BODY + 1, DA::IVORY_100, true);
        name->setObjectName(QStringLiteral("FriendName"));
        QQuickItem* pres = P::label(line.item(), p.line, DA::FONT_META + 1, p.color);
        pres->setObjectName(QStringLiteral("FriendPresence"));
        pres->setY(26);
        QQuickItem* acts = qobject_cast<QQuickItem*>(SceneFactory::create(QStringLiteral("Row"), line.item(), {{"spacing", 10}}));
        {
            QPointer<QQuickItem> l = line.item(), a = acts, n = name, pr = pres;
            auto fit = [l, a, n, pr] {
                if (!l || !a) return;
                a->setPosition(QPointF(l->width() - a->width(), 0));
                const double tw = std::max(0.0, l->width() - a->width() - 16);
                if (n) n->setWidth(tw);
                if (pr) pr->setWidth(tw);
            };
            connect(line.item(), &QQuickItem::widthChanged, acts, fit);
            // The row is still empty at the first fit and grows as the loop below adds buttons, so
            // this signal is what makes room for them. With acts as context, both connections end
            // with the card.
            connect(acts, &QQuickItem::widthChanged, acts, fit);
            fit();
            // Text is elided only against a width set on it, which fit provides, so a long name is
            // cut short instead of running under the buttons.
            SceneFactory::set(name, QStringLiteral("elide"), 1);
        }
        const QString code = P::text_of(f, QStringLiteral("roomCode"));
        for (const QString& a : p.actions) {
            if (a == QLatin1String("invite")) {
                // The id is captured by value, since the loop's record is long gone when the
                // button is pressed.
                P::button(acts, QStringLiteral("邀请入房"), QStringLiteral("jade"), [this, uid] {
                    NetworkManager* n = _svc.net();
                    if (!n) return;
                    // The reply needs only GameState, so the toast still appears if the panel was
                    // closed in the meantime.
                    QPointer<GameState> g = _svc.gs();
                    n->invite_friend(uid, QString(), [g](const ApiResult& r) {
                        if (r.ok && g) g->push_toast(QStringLiteral("已发送房间邀请！"), QStringLiteral("success"));
                    });
                })->setObjectName(QStringLiteral("FriendInvite"));
            } else if (a == QLatin1String("join")) {
                // Closes at once without waiting for the join to be answered. The signal comes
                // last because its listener may delete the panel.
                P::button(acts, QStringLiteral("加入 #") + code, QStringLiteral("gold"), [this, code] {
                    if (NetworkManager* n = _svc.net()) n->join_room(code);
                    emit closed();
                })->setObjectName(QStringLiteral("FriendJoin"));
            } else {
                P::button(acts, QStringLiteral("移除"), QStringLiteral("secondary"), [this, uid] {
                    // The card stays until the next render, since nothing is taken out of the list
                    // here.
                    if (NetworkManager* n = _svc.net()) n->remove_friend(uid);
                })->setObjectName(QStringLiteral("FriendRemove"));
            }
        }
    }
}
