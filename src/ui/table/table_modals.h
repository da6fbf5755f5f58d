#pragma once
// TableModals: builders of the table's modal panels. The settlement: the
// round's result (the pattern's name, or "荒牌流局" for a drawn round), who
// won and how, each seat's score change, and the buttons "返回主页",
// "查看牌桌" and "再来一局", each wired to the caller's callback. The panel
// carries its own size; the table's modal layer places it.
//
// The dissolve vote: who asked, the seconds left (worked out once from the
// two server times of the vote state, so the device's clock plays no part),
// each asked seat's vote, and the two votes, both disabled once the vote
// state holds one from the player's seat. It has no close and ignores the
// backdrop; it goes when the vote ends or another modal takes its place.
//
// The table settings: the settings modal of the meta screens, given the
// table's callbacks.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "game_types.h"

class QQuickItem;

class TableModals {
public:
    static QQuickItem* build_settlement_modal(const PlayerView& view, const QStringList& seat_names,
                                              std::function<void()> on_peek, std::function<void()> on_next,
                                              std::function<void()> on_home, const QStringList& seat_char_ids,
                                              QQuickItem* parent);

    // The settlement's title and sub line for a view.
    static QString settlement_title(const PlayerView& view);
    static QString settlement_sub_line(const PlayerView& view, const QStringList& seat_names);

    // ---- the dissolve vote (vote: the server's "dissolve_vote" payload)
    static QQuickItem* build_dissolve_modal(const QJsonObject& vote, int my_seat, std::function<void(bool)> on_vote);
    // max(0, ceil((expiresAtMs - serverNowMs) / 1000)), in whole numbers.
    static int dissolve_seconds_left(const QJsonObject& vote);
    static QString dissolve_message(const QJsonObject& vote);
    // "座位%d: <state>" for each entry of requiredSeats, in its order.
    static QStringList dissolve_seat_labels(const QJsonObject& vote);
    // False once votes holds an entry for my seat, whatever its value.
    static bool dissolve_can_vote(const QJsonObject& vote, int my_seat);

    // ---- the table settings
    static QQuickItem* build_table_settings_modal(std::function<void()> on_close, std::function<void()> on_open_gallery,
                                                  std::function<void()> on_dissolve, bool is_online);
};
