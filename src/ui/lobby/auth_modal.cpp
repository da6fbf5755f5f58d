/*
 * Drives the account panel from one piece of state, the current tab: set_tab picks the visible
 * fields and the submit caption from it, and submit later branches on it. The controls are built
 * once, from itemChange, on the first change it sees to a non-null parent. Each server flow writes
 * a status, sets busy, calls NetworkManager and clears busy in whichever reply ends the chain.
 * Replies check QPointers first, because the panel may be gone by then. Identity and server
 * address are read from GameState and AppConfig at each use.
 */
#include "auth_modal.h"

#include "app_config.h"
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

namespace {
// Mode id, then caption. The ids also end the tab buttons' objectNames, and an id with no branch
// of its own in submit_text and submit_account ends up as login.
const QList<std::pair<QString, QString>> kTabs = {{QStringLiteral("bind"), QStringLiteral("游客转正")},
                                                  {QStringLiteral("login"), QStringLiteral("账号登录")},
                                                  {QStringLiteral("register"), QStringLiteral("注册账号")},
                                                  {QStringLiteral("server"), QStringLiteral("服务器设置")}};

// A record with no boolean isGuest counts as a guest. An empty record would too, so both callers
// test isEmpty first.
bool is_guest(const QJsonObject& user) { return user.value(QStringLiteral("isGuest")).toBool(true); }

QString submit_text(const QString& tab) {
    if (tab == QLatin1String("bind")) return QStringLiteral("绑定正式账号（保留游客进度）");
    if (tab == QLatin1String("register")) return QStringLiteral("注册新账号并登录");
    if (tab == QLatin1String("server")) return QStringLiteral("保存服务器地址并重新连接");
    return QStringLiteral("登录并同步云端档案");
}
}  // namespace

// An empty record gives "login", {"isGuest": false} gives "login", and a record with only a
// username gives "bind", since the missing flag reads as guest.
QString AuthModal::opening_tab(const QJsonObject& user) {
    return !user.isEmpty() && is_guest(user) ? QStringLiteral("bind") : QStringLiteral("login");
}

QString AuthModal::identity_text(const QJsonObject& user, const QString& server) {
    if (user.isEmpty()) return QStringLiteral("当前未连接账号（服务器：%1）").arg(server);
    const QString kind = is_guest(user) ? QStringLiteral("游客账号（建议绑定以保留资产与好友）")
                                        : QStringLiteral("正式账号 @") + P::text_of(user, QStringLiteral("username"));
    return QStringLiteral("当前身份：%1  #%2  ·  %3")
        .arg(P::text_of(user, QStringLiteral("displayName"), QStringLiteral("雀友")),
             P::text_of(user, QStringLiteral("shortId"), QStringLiteral("----")), kind);
}

// build passes the same ratio and maximum width to modal_panel, so a change of size belongs in
// both places.
AuthModal::AuthModal(LobbyPanelServices services, QQuickItem* parent) : QQuickItem(parent), _svc(services) {
    setObjectName(QStringLiteral("AuthModal"));
    ModalHints hints;
    hints.ratio = QSizeF(0.74, 0.8);
    hints.max_w = 960;
    hints.attach_to(this);
}

// The parent change is also reported with a null item when the panel is taken out of the scene,
// hence the data.item test. _built keeps a later reparenting from adding a second set of controls.
void AuthModal::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemParentHasChanged && data.item && !_built) build();
}

QString AuthModal::status_text() const {
    return _status ? SceneFactory::get(_status, QStringLiteral("text")).toString() : QString();
}

void AuthModal::set_status(const QString& text) {
    if (_status) SceneFactory::set(_status, QStringLiteral("text"), text);
}

// The tabs stay usable while busy, so a reply may write its status under another tab than the one
// that sent the request.
void AuthModal::set_busy(bool on) {
    _busy = on;
    if (_submit_btn) _submit_btn->set_disabled(on);
    if (_guest_btn) _guest_btn->set_disabled(on);
}

void AuthModal::build() {
    _built = true;
    QQuickItem* content = nullptr;
    UiPanel* panel = P::modal_panel(QStringLiteral("AuthPanel"), 0.74, 0.8, 960, &content);
    // The QObject parent decides who deletes the panel, the parent item where it is drawn; setting
    // one does not set the other.
    panel->setParent(this);
    panel->setParentItem(this);
    SceneItem(panel).fill_parent();
    QPointer<AuthModal> self = this;
    QQuickItem* header = DAS::make_modal_header(QStringLiteral("账号与云端联机"), [self] {
        if (self) emit self->closed();
    }, nullptr, content);

    QQuickItem* id_card = nullptr;
    QQuickItem* id_col = P::card(content, DA::COLOR_GOLD_DIM, 1, 16, &id_card);
    _identity = P::wrapped(id_col, QString(), DA::FONT_BODY + 1, DA::IVORY_100);
    _identity->setObjectName(QStringLiteral("AuthIdentity"));

    _tabs = P::row(content, 10);
    for (const auto& [id, text] : kTabs) {
        // The id is copied by an init capture because a structured binding cannot be captured by
        // name before C++20.
        StyledButton* b = P::button(_tabs, text, QStringLiteral("pill"), [this, id = id] { set_tab(id); });
        b->setObjectName(QStringLiteral("AuthTab_") + id);
    }

    QQuickItem* fields = P::column(content, 12);
    auto make_field = [fields](const QString& name, const QString& hint) {
        auto* f = new UiLineField(hint, fields);
        f->setObjectName(name);
        P::follow_width(f);
        return f;
    };
    _user = make_field(QStringLiteral("AuthUser"), QStringLiteral("用户名（3-24位字母 / 数字 / 下划线）"));
    _pass = make_field(QStringLiteral("AuthPass"), QStringLiteral("密码（至少 6 位）"));
    _pass->set_password(true);
    _nick = make_field(QStringLiteral("AuthNick"), QStringLiteral("游戏昵称（选填）"));
    _server = make_field(QStringLiteral("AuthServer"), AppConfig::DEFAULT_SERVER_BASE);
    if (AppConfig* cfg = _svc.cfg()) _server->set_text(cfg->server_base_url);

    _status = P::wrapped(content, QString(), DA::FONT_META + 1, DA::COLOR_TEXT_MUTED);
    _status->setObjectName(QStringLiteral("AuthStatus"));

    SceneItem spacer = Scene::item(content);
    QQuickItem* foot = P::row(content, 14);
    _guest_btn = P::button(foot, QStringLiteral("重连 / 新游客"), QStringLiteral("secondary"), [this] { fresh_guest(); });
    _guest_btn->setObjectName(QStringLiteral("AuthGuestBtn"));
    _submit_btn = P::button(foot, submit_text(_tab), QStringLiteral("gold"), [this] { submit(); });
    _submit_btn->setObjectName(QStringLiteral("AuthSubmitBtn"));
    foot->setHeight(56);
    P::stack_in(content, {header, id_card, _tabs, fields, _status}, spacer.item(), foot);

    // Only the card follows the signal; the open tab stays where the user left it. With this as
    // context the connection ends with the panel.
    if (GameState* gs = _svc.gs()) connect(gs, &GameState::auth_changed, this, [this](const QJsonObject&) { refresh_identity(); });
    refresh_identity();
    GameState* gs = _svc.gs();
    // Comes last because set_tab skips controls that are still null. It replaces a tab chosen
    // before the build.
    set_tab(opening_tab(gs ? gs->current_user : QJsonObject()));
}

void AuthModal::refresh_identity() {
    GameState* gs = _svc.gs();
    AppConfig* cfg = _svc.cfg();
    if (_identity)
        SceneFactory::set(_identity, QStringLiteral("text"),
                          identity_text(gs ? gs->current_user : QJsonObject(), cfg ? cfg->server_base_url : QString()));
}

// Buttons are found by the "AuthTab_" names given in build. Fields are only hidden, never cleared,
// so a user name typed under login is still there under register.
void AuthModal::set_tab(const QString& tab) {
    _tab = tab;
    if (_tabs)
        for (QQuickItem* k : _tabs->childItems())
            if (auto* b = qobject_cast<StyledButton*>(k))
                P::restyle(b, b->objectName() == QStringLiteral("AuthTab_") + tab ? QStringLiteral("pill_on") : QStringLiteral("pill"));
    const bool server = tab == QLatin1String("server");
    if (_user) _user->setVisible(!server);
    if (_pass) _pass->setVisible(!server);
    if (_nick) _nick->setVisible(tab == QLatin1String("bind") || tab == QLatin1String("register"));
    if (_server) _server->setVisible(server);
    if (_submit_btn) _submit_btn->set_text(submit_text(tab));
    set_status(QString());
}

void AuthModal::submit() {
    if (_busy) return;
    if (_tab == QLatin1String("server")) submit_server();
    else submit_account();
}

void AuthModal::submit_account() {
    _svc.play(QStringLiteral("ui_click"));
    const QString user = _user ? _user->text().trimmed() : QString();
    const QString nick = _nick ? _nick->text().trimmed() : QString();
    const QString pass = _pass ? _pass->text() : QString();
    // The name is trimmed and the password is not: " ab " counts as 2 and is refused, while a
    // password of "ab" plus four spaces counts as 6 and passes.
    if (user.size() < 3 || pass.size() < 6) {
        set_status(QStringLiteral("请输入至少 3 位用户名和 6 位密码。"));
        return;
    }
    NetworkManager* net = _svc.net();
    // Leaves before set_busy, as no reply would come to enable the buttons again.
    if (!net) return;
    set_busy(true);
    set_status(QStringLiteral("正在验证账号信息..."));
    QPointer<AuthModal> self = this;
    QPointer<NetworkManager> n = net;
    auto done = [self, n](const ApiResult& r) {
        if (!self) return;
        if (!r.ok) {
            self->set_busy(false);
            self->set_status(QStringLiteral("失败：") + (r.error.isEmpty() ? QStringLiteral("未知错误") : r.error));
            return;
        }
        // The account step has already succeeded here, so the friend refresh only delays the
        // finish and its result is ignored. closed is emitted last, because a listener may delete
        // the panel.
        auto finish = [self](const ApiResult&) {
            if (!self) return;
            self->set_busy(false);
            self->set_status(QStringLiteral("操作成功！"));
            if (GameState* gs = self->_svc.gs()) gs->push_toast(QStringLiteral("账号认证已同步"), QStringLiteral("success"));
            emit self->closed();
        };
        if (n) n->refresh_friends(finish);
        else finish({});
    };
    // The tab is read at the press, so switching tabs afterwards does not change which request was
    // sent.
    if (_tab == QLatin1String("bind")) net->auth_bind(user, pass, nick, done);
    else if (_tab == QLatin1String("register")) net->auth_register(user, pass, nick, done);
    else net->auth_login(user, pass, done);
}

void AuthModal::submit_server() {
    _svc.play(QStringLiteral("ui_click"));
    AppConfig* cfg = _svc.cfg();
    NetworkManager* net = _svc.net();
    if (!cfg || !net) return;
    // The address is read back from the config below instead of from the field, so the messages
    // show what the config really holds.
    cfg->set_server_base_url(_server ? _server->text().trimmed() : QString());
    net->disconnect_ws();
    const QString base = cfg->server_base_url;
    // The signed-out text contains the server address, so the card is redrawn after the change.
    refresh_identity();
    set_status(QStringLiteral("正在检测服务器 %1 ...").arg(base));
    set_busy(true);
    QPointer<AuthModal> self = this;
    QPointer<NetworkManager> n = net;
    // Two steps in a row, the health check and then the session. Busy stays on across both, and
    // each ending that still finds the panel clears it.
    net->check_health([self, n, base](const ApiResult& h) {
        if (!self) return;
        if (!h.ok || !n) {
            self->set_busy(false);
            self->set_status(QStringLiteral("无法连接服务器：") + h.error);
            return;
        }
        n->ensure_session([self, base](const ApiResult& s) {
            if (!self) return;
            self->set_busy(false);
            if (s.ok) {
                self->set_status(QStringLiteral("连接成功！"));
                if (GameState* gs = self->_svc.gs())
                    gs->push_toast(QStringLiteral("已连接联机服：") + base, QStringLiteral("success"));
            } else {
                self->set_status(QStringLiteral("连接失败：") + s.error);
            }
        });
    });
}

// Both services are checked before anything is torn down, so a missing one leaves the present
// session as it was. Then the socket, the token and the account record go, in that order, before
// the guest request starts.
void AuthModal::fresh_guest() {
    if (_busy) return;
    NetworkManager* net = _svc.net();
    AppConfig* cfg = _svc.cfg();
    if (!net || !cfg) return;
    set_status(QStringLiteral("正在创建/恢复游客会话..."));
    net->disconnect_ws();
    cfg->set_jwt_token(QString());
    // The account the token belonged to is no longer ours.
    if (GameState* gs = _svc.gs()) gs->clear_auth();
    set_busy(true);
    QPointer<AuthModal> self = this;
    QPointer<NetworkManager> n = net;
    // The nickname is taken even when its field is hidden, so one typed under register is also
    // used from the login tab.
    net->auth_guest(_nick ? _nick->text().trimmed() : QString(), [self, n](const ApiResult& r) {
        if (!self) return;
        if (!r.ok) {
            self->set_busy(false);
            self->set_status(QStringLiteral("连接失败：") + r.error);
            return;
        }
        // Unlike submit_account, this leaves the panel open, with the result on the status line.
        auto finish = [self](const ApiResult&) {
            if (!self) return;
            self->set_busy(false);
            self->set_status(QStringLiteral("已连接游客会话！"));
            if (GameState* gs = self->_svc.gs()) gs->push_toast(QStringLiteral("游客会话已就绪"), QStringLiteral("success"));
        };
        if (n) n->refresh_friends(finish);
        else finish({});
    });
}
