#pragma once
// OnlineRoomModal: the friend-room panel of the lobby. Without a current
// room it offers the create form (game, seats, rounds, computer strength,
// turn timer, the Fuzhou house rules) and the join form; with one it is
// the waiting room: code and settings, a card per seat with the actions
// the player may take on it, invitations to online friends and the footer
// by role, status and game. The server decides everything; the body is
// rebuilt from GameState whenever the room (or, in a room, the friend
// list) changes. Form choices last for the life of the panel, and so does
// the status line's text.
//
// The create button is disabled from its press until the reply, so one
// press makes one room.
//
// Named children (objectName): RoomStatus, RoomBody, RoomTab_create,
// RoomTab_join, RoomGame_<id>, RoomSeats_<n>, RoomRounds_<n>, RoomAi_<id>,
// RoomTimer_<id>, RoomPayer_<id>, RoomGoldRon, RoomCreateBtn, RoomJoinField,
// RoomJoinBtn, RoomBanner, RoomCopyBtn, RoomSetTimer_<id>, SeatCard_<n>
// (with SeatName, SeatStatus, SeatAct_<action>), RoomInvite_<userId>,
// RoomLeaveBtn, RoomBackBtn, RoomFillAiBtn, RoomStartBtn, RoomReadyBtn.
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>

#include "lobby_panel_parts.h"

class StyledButton;
class UiLineField;

class OnlineRoomModal : public QQuickItem {
    Q_OBJECT
public:
    // The create form's choices.
    struct Form {
        QString tab = QStringLiteral("create");
        QString game = QStringLiteral("fuzhou_mahjong");
        int seats = 4;
        int rounds = 4;
        int base_score = 1;
        QString ai = QStringLiteral("standard");
        QString timer = QStringLiteral("standard");
        QString payer = QStringLiteral("shooter_pays_all");
        bool gold_ron = true;
    };
    // What a seat card offers the viewer (request names of NetworkManager).
    struct SeatView {
        bool own = false;
        bool holds_host = false;
        QStringList actions;  // "swap_seat", "add_ai", "remove_ai", "transfer_host", "kick_player"
    };

    // ---- pure rules (no window)
    static QJsonObject build_params(const Form& form);
    static QList<int> seat_choices(const QString& game);
    // The join code to send, or empty when it is refused (length only).
    static QString join_code(const QString& typed);
    // Footer buttons left to right: "leave", "back", "fill_ai", "start", "ready".
    static QStringList footer(const QJsonObject& room, bool host);
    static SeatView seat_view(const QJsonObject& seat, const QJsonObject& room, bool viewer_is_host);
    static int seat_columns(int seat_count) { return seat_count <= 4 ? 2 : 3; }
    // The online friends and the first four of them that get a button.
    static QJsonArray online_friends(const QJsonArray& friends);

    explicit OnlineRoomModal(LobbyPanelServices services = {}, QQuickItem* parent = nullptr);
    ~OnlineRoomModal() override;

    QString initial_game_type = QStringLiteral("fuzhou_mahjong");

    const Form& form() const { return _form; }
    QString status_text() const;
    void set_status(const QString& text);
    void rebuild_body();
    int body_item_count() const;
    QQuickItem* body() const { return _body; }

signals:
    void closed();
    void open_mahjong_table_requested();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void build();
    void build_forms(QQuickItem* col);
    void build_create(QQuickItem* col);
    void build_join(QQuickItem* col);
    void build_waiting(QQuickItem* col, const QJsonObject& room);
    void build_seat_card(QQuickItem* grid, const QJsonObject& seat, const QJsonObject& room, bool host, double w);
    void choose_game(const QString& id);
    void submit_create();
    void submit_join();
    QQuickItem* heading(QQuickItem* col, const QString& text);

    LobbyPanelServices _svc;
    Form _form;
    bool _built = false;
    bool _creating = false;
    QString _join_text;
    QPointer<QQuickItem> _content, _status, _scroll_area, _scroll_col, _body, _footer_area, _footer;
    QPointer<StyledButton> _create_btn;
};
