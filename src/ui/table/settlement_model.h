#pragma once
// SettlementModel: everything the settlement shows, derived once from the
// finished round's view, the seat names and the seat characters. Pure: no
// item is made here, so each text and rule is checked without a window.
//
// A drawn round (isDrawRound) and a view without a result both read as the
// drawn page (its sub line and title); only a view with a result that is
// not drawn counts as won and shows the hand, the flowers, the ledger, the
// total, the stamp and the arcs.
#include <QColor>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "game_types.h"

struct SettlementModel {
    struct LedgerRow {
        QString label;
        QString value;  // "×%d" for a multiplier, "+%d" otherwise
        QColor label_color;
        QColor value_color;
    };
    struct SeatCard {
        int seat = 0;
        QString char_id;
        QString name;
        int delta = 0;
        int score = 0;
        bool winner = false;
    };

    bool drawn = false;
    bool won = false;
    int winner_seat = -1;
    QString winner_char;  // character id of the winner's column
    std::array<int, 4> deltas{};
    int winner_gain = 0;
    std::string pattern = "PING_HU";
    std::string win_type;
    std::string gold;  // empty: no gold
    std::optional<int> winning_tile_id;

    // winner's column (won)
    QString badge;
    QString plate_line;  // "%s · %s": name and title
    QString quote;       // "「%s」"
    // header
    QString sub_line;
    QString title;
    bool title_gold = false;
    QString pill;
    // body (won)
    TileList sorted_tiles;            // gold first, then hand order
    std::optional<Tile> winning_tile;  // set apart after the gap
    int flower_count = 0;
    TileList shown_flowers;  // at most the first 12
    std::vector<LedgerRow> ledger;
    bool stamped = false;  // by the rule; the picture must exist too
    // seat row
    std::vector<SeatCard> cards;
    // seats whose card sends an arc to the winner's card
    std::vector<int> payers;
    QString fairness_code;

    static constexpr int MAX_FLOWERS = 12;
    static constexpr int STAMP_MIN_PLAIN_GAIN = 18;

    static SettlementModel derive(const PlayerView& view, const QStringList& seat_names,
                                  const QStringList& seat_char_ids, const QString& player_character_id);

    // "本局总计  %s%d 分": "+" before a positive value, nothing before zero.
    static QString total_text(int value);
    // "%+d", "0" for zero.
    static QString delta_text(int delta);
    static QColor delta_color(int delta);
    // The round's fairness code: fairnessHash without any "sha256:", cut to
    // 12 characters; "verified-round" (so "verified-rou") without a hash.
    static QString fairness_code_of(const PlayerView& view);
    static QString fairness_toast(const QString& code);
};
