#pragma once
// LobbyScreen (stand-in): the lobby scene at its least. It knows which hall
// is open ("mahjong", the mahjong hall "麻将馆"; any other value the card
// hall "扑克馆"), switches halls with its two tabs and starts a solo match
// from the mahjong hall. Until the friend-room modal exists, the mahjong
// hall also creates a Fuzhou friend room ("创建友人房") and starts its match
// ("开始对局"; the server fills the empty seats with computer players), and
// shows the room it sits in. The full lobby replaces it.
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantMap>

#include "styled_button.h"

class LobbyScreen : public QQuickItem {
    Q_OBJECT
public:
    static constexpr const char* MAHJONG_HALL_TITLE = "麻将馆";
    static constexpr const char* POKER_HALL_TITLE = "扑克馆";

    explicit LobbyScreen(QQuickItem* parent = nullptr);

    // Registers this scene with the scene router under its resource path.
    static void register_route_scene();

    // With `initial_hall`: that hall becomes the open one and the hall body
    // is rebuilt at once; without it nothing changes.
    Q_INVOKABLE void configure_route(const QVariantMap& params);

    // "mahjong" or "poker".
    QString current_hall() const { return _hall; }
    void select_hall(const QString& hall);
    int hall_builds() const { return _builds; }
    StyledButton* start_button() const { return _start; }
    StyledButton* create_room_button() const { return _create_room; }
    StyledButton* start_match_button() const { return _start_match; }

private:
    void rebuild_hall();
    void layout();
    void show_room();

    QString _hall = QStringLiteral("mahjong");
    int _builds = 0;
    QPointer<QQuickItem> _body;
    QPointer<QQuickItem> _title;
    QPointer<StyledButton> _tab_mahjong;
    QPointer<StyledButton> _tab_poker;
    QPointer<StyledButton> _start;
    QPointer<StyledButton> _create_room;
    QPointer<StyledButton> _start_match;
    QPointer<QQuickItem> _room_line;
};
