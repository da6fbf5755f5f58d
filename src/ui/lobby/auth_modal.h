#pragma once
// AuthModal: the lobby's panel for the online identity: who is signed in
// (following auth_changed), binding a guest to a registered account,
// signing in, registering, a fresh guest session and the server address.
// It only collects input, checks the two minimum lengths and calls
// NetworkManager; the outcome shows on its status line.
//
// One account request runs at a time: while any flow waits for the server
// the submit button and "重连 / 新游客" are disabled, so two flows can never
// each create an account and race for the token.
//
// Named children (objectName): AuthIdentity, AuthTab_<mode>, AuthUser,
// AuthPass, AuthNick, AuthServer (UiLineField), AuthStatus, AuthGuestBtn,
// AuthSubmitBtn.
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include "lobby_panel_parts.h"

class StyledButton;
class UiLineField;

class AuthModal : public QQuickItem {
    Q_OBJECT
public:
    // The tab the panel opens on for a user record: "bind" for a guest,
    // "login" for a registered account and for nobody (binding needs a
    // signed-in guest).
    static QString opening_tab(const QJsonObject& user);
    // The identity card's text.
    static QString identity_text(const QJsonObject& user, const QString& server);

    explicit AuthModal(LobbyPanelServices services = {}, QQuickItem* parent = nullptr);

    const QString& tab() const { return _tab; }
    void set_tab(const QString& tab);
    QString status_text() const;
    bool busy() const { return _busy; }

signals:
    void closed();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void build();
    void refresh_identity();
    void set_status(const QString& text);
    void set_busy(bool on);
    void submit();
    void submit_account();
    void submit_server();
    void fresh_guest();

    LobbyPanelServices _svc;
    QString _tab = QStringLiteral("login");
    bool _built = false;
    bool _busy = false;
    QPointer<QQuickItem> _identity, _status, _tabs;
    QPointer<UiLineField> _user, _pass, _nick, _server;
    QPointer<StyledButton> _guest_btn, _submit_btn;
};
