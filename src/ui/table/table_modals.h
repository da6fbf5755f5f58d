#pragma once
// TableModals: builders of the table's modal panels. The settlement: the
// round's result (the pattern's name, or "荒牌流局" for a drawn round), who
// won and how, each seat's score change, and the buttons "返回主页",
// "查看牌桌" and "再来一局", each wired to the caller's callback. The panel
// carries its own size; the table's modal layer places it.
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
};
