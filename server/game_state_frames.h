#pragma once
#include "game_types.h"

#include <QByteArray>

#include <array>
#include <utility>
#include <string_view>

// The game_state frames of one update, written straight as JSON text with no
// JSON objects in between: the parts every seat shares once, then for each
// watching seat its own hand, offers, seat number, drawn tile and events.
// Keys and values are those the wire codec gives the same records, so a
// client reads the frames with the codec as before. Records that appear only
// at a round's end (a win, the final hands) and the rules, which stay put for
// a whole match, are written by the codec; the texts of the rules, the win
// and each seat's public part are kept while they stay the same.
class GameStateFrames {
public:
    // views[s]: what seat s is shown (null: nobody watches the seat, no
    // frame); all views are of one table at one moment. events[s]: the
    // events as seat s may see them. timer_text: the turnTimer object as
    // JSON text.
    std::array<QByteArray, 4> build(const std::array<const PlayerView *, 4> &views,
                                    const std::array<const EventList *, 4> &events, const QByteArray &timer_text);

    // JSON text of single values, appended to out.
    static void write_string(QByteArray &out, std::string_view text);
    static void write_int(QByteArray &out, long long value);
    static void write_bool(QByteArray &out, bool value);
    static void write_tile(QByteArray &out, const Tile &tile);
    static void write_tiles(QByteArray &out, const TileList &tiles);
    static void write_meld(QByteArray &out, const Meld &meld);
    static void write_seat(QByteArray &out, const SeatView &seat);
    static void write_actions(QByteArray &out, const AvailableActions &actions);
    // Events; a win's result comes from `win_text` (the codec's text of it).
    void write_events(QByteArray &out, const EventList &events);

private:
    const QByteArray &win_text(const WinResult &result);
    const QByteArray &rules_text(const RulesConfig &rules);
    const QByteArray &seat_text(size_t index, const SeatView &seat);

    std::array<std::pair<SeatView, QByteArray>, 4> _seats;
    RulesConfig _rules_seen;
    QByteArray _rules;
    WinResult _win_seen;
    QByteArray _win;
};
