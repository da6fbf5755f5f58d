#pragma once
// FriendsModal: the lobby's friend list. The player's own short id (written
// once, with a copy button), adding a friend by short id or user name, and
// one card per friend with its presence line and the actions the presence
// and the player's room allow. It keeps no friend state: every render reads
// GameState, and renders follow friends_changed and room_changed.
//
// Named children (objectName): FriendsOwnId, FriendsCopyBtn, FriendsRefreshBtn,
// FriendsAddField, FriendsAddBtn, FriendsStatus, FriendsList, FriendsEmpty,
// FriendCard_<userId> (with FriendName, FriendPresence, FriendInvite,
// FriendJoin, FriendRemove).
#include <QColor>
#include <QJsonObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>

#include "lobby_panel_parts.h"

class StyledButton;
class UiLineField;

class FriendsModal : public QQuickItem {
    Q_OBJECT
public:
    struct Presence {
        QString line;
        QColor color;
        QStringList actions;  // "invite", "join", "remove"
    };
    // What a friend's card shows, given whether the player is in a room.
    static Presence presence(const QJsonObject& friend_record, bool in_room);

    explicit FriendsModal(LobbyPanelServices services = {}, QQuickItem* parent = nullptr);

    QString status_text() const;
    void refresh();
    void render_list();
    QQuickItem* list() const { return _list; }

signals:
    void closed();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void build();
    void set_status(const QString& text);
    void add_friend();

    LobbyPanelServices _svc;
    bool _built = false;
    QPointer<QQuickItem> _status, _scroll_col, _list;
    QPointer<UiLineField> _field;
};
