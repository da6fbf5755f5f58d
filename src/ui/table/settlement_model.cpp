/*
 * Turns a finished round's view into plain values that the settlement page can show without
 * working anything out itself. derive() fills one struct in a fixed order: the outcome and the
 * winner come first, because the texts, the hand, the ledger and the seat cards read them. Where
 * the view has no result, the parts that depend on it keep their defaults. The small static
 * functions format totals, deltas and the fairness code, and hold no state.
 */
#include "settlement_model.h"

#include <algorithm>

#include "app_config.h"
#include "dozidez_avezo.h"
#include "fuzhou_evaluator.h"
#include "win_pattern_names.h"

using DA = DozidezAvezo;

namespace {

const QColor TEAL(0x5e, 0xea, 0xd4);
const QColor LOSS_RED(0xf8, 0x71, 0x71);

}  // namespace

QString SettlementModel::total_text(int value) {
    // A negative number brings its own minus sign, so just the plus has to be added: 24 gives
    // "+24", -8 gives "-8".
    return QStringLiteral("本局总计  %1%2 分").arg(value > 0 ? QStringLiteral("+") : QString()).arg(value);
}

QString SettlementModel::delta_text(int delta) {
    if (delta == 0) return QStringLiteral("0");
    return (delta > 0 ? QStringLiteral("+") : QString()) + QString::number(delta);
}

QColor SettlementModel::delta_color(int delta) {
    return delta > 0 ? DA::GOLD_300 : delta < 0 ? LOSS_RED : DA::IVORY_400;
}

QString SettlementModel::fairness_code_of(const PlayerView& view) {
    QString hash = view.fairness_hash ? QString::fromStdString(*view.fairness_hash) : QStringLiteral("verified-round");
    // The prefix goes before the cut; otherwise its 7 characters would use up more than half of
    // the 12.
    hash.remove(QStringLiteral("sha256:"));
    return hash.left(12);
}

QString SettlementModel::fairness_toast(const QString& code) {
    return QStringLiteral("✓ 本局牌序公平校验通过（存证号：%1）").arg(code);
}

SettlementModel SettlementModel::derive(const PlayerView& view, const QStringList& names, const QStringList& chars,
                                        const QString& player_character_id) {
    SettlementModel m;
    const std::optional<WinResult>& r = view.last_win_result;
    m.drawn = view.is_draw_round;
    m.won = !m.drawn && r.has_value();
    // The seat is taken from the result even in a drawn round, so it can be set while won is
    // false. Code that needs a win must test won, not the seat.
    m.winner_seat = r ? r->winner_seat : -1;
    const int w = m.winner_seat;
    m.winner_char = w >= 0 && w < chars.size() ? chars.at(w) : player_character_id;
    if (r) m.deltas = r->deltas;
    m.winner_gain = w >= 0 && w < 4 ? m.deltas[std::size_t(w)] : 0;
    if (m.won && !r->pattern.empty()) m.pattern = r->pattern;
    if (r) m.win_type = r->win_type;
    m.gold = view.gold_kind.value_or(std::string());
    if (r) {
        // The explicit id wins; the tile itself serves only when it has a non-negative id and a
        // kind.
        if (r->winning_tile_id) m.winning_tile_id = r->winning_tile_id;
        else if (r->winning_tile.id >= 0 && !r->winning_tile.kind.empty()) m.winning_tile_id = r->winning_tile.id;
    }
    const int round = view.round_number > 0 ? view.round_number : 1;

    // the winner's column
    const CharacterRecord& ch = AppConfig::get_character(m.winner_char);
    const bool named = w >= 0 && w < names.size();
    if (m.won) {
        m.badge = m.win_type == WinType::ZIMO      ? QStringLiteral("自摸胜出")
                  : m.win_type == WinType::OPENING ? QStringLiteral("开局天和")
                                                   : QStringLiteral("荣和胜出");
        // The two-argument arg() fills both places in one pass, so a name that holds "%2" is not
        // expanded again.
        m.plate_line = QStringLiteral("%1 · %2").arg(named ? names.at(w) : ch.name, ch.title);
        m.quote = QStringLiteral("「%1」").arg(ch.quote);
    }

    // the header
    if (!m.won) {
        m.sub_line = QStringLiteral("第 %1 局 · 牌墙摸尽").arg(round);
        m.title = QStringLiteral("荒牌流局");
    } else {
        const QString winner = named ? names.at(w) : QStringLiteral("胜者");
        if (m.win_type == WinType::ZIMO) m.sub_line = QStringLiteral("%1 · 自摸胜出").arg(winner);
        else if (m.win_type == WinType::OPENING) m.sub_line = QStringLiteral("%1 · 开局成和").arg(winner);
        else if (r->loser_seat && *r->loser_seat >= 0 && *r->loser_seat < names.size())
            m.sub_line = QStringLiteral("%1 · 接炮（%2 点炮）").arg(winner, names.at(*r->loser_seat));
        else m.sub_line = QStringLiteral("%1 · 荣和胜出").arg(winner);
        m.title = QString::fromStdString(win_pattern_zh(m.pattern));
        m.title_gold = true;
    }
    m.pill = m.drawn ? QStringLiteral("流局") : QStringLiteral("和了");

    // the body
    if (m.won) {
        // A copy, since the winning tile is taken out of it below. If the result carries no hand,
        // the winner's entry among the final hands stands in.
        TileList hand = r->winning_hand;
        if (hand.empty() && view.all_final_hands)
            for (const FinalHand& f : *view.all_final_hands)
                if (f.seat == w) {
                    hand = f.hand;
                    break;
                }
        if (m.winning_tile_id) {
            const auto it = std::find_if(hand.begin(), hand.end(), [&](const Tile& t) { return t.id == *m.winning_tile_id; });
            if (it != hand.end()) {
                // Copied before erase(), which invalidates the iterator. If the id is not in the
                // hand, winning_tile stays empty and the hand keeps all its tiles.
                m.winning_tile = *it;
                hand.erase(it);
            }
        }
        FuzhouEvaluator::sort_hand(hand, m.gold);
        m.sorted_tiles = std::move(hand);
        for (const SeatView& sv : view.seats)
            if (sv.seat == w) {
                m.flower_count = int(sv.flowers.size());
                m.shown_flowers.assign(sv.flowers.begin(),
                                       sv.flowers.begin() + std::min<std::size_t>(sv.flowers.size(), MAX_FLOWERS));
            }
        for (const ScoreLineItem& li : r->line_items) {
            LedgerRow row;
            row.label = QString::fromStdString(li.label);
            const std::string kind = li.kind.empty() ? "additive" : li.kind;
            row.label_color = kind == "bonus" ? DA::GOLD_300 : DA::IVORY_100;
            const bool mult = kind == "multiplier";
            row.value = (mult ? QStringLiteral("×") : QStringLiteral("+")) + QString::number(li.value);
            row.value_color = mult ? TEAL : DA::GOLD_300;
            m.ledger.push_back(row);
        }
        // Any pattern but PING_HU earns the stamp; a PING_HU needs a gain of at least 18, so 17
        // gets none.
        m.stamped = m.pattern != "PING_HU" || m.winner_gain >= STAMP_MIN_PLAIN_GAIN;
    }

    // the seat row
    const int n = std::min<int>(4, int(view.seats.size()));
    for (int s = 0; s < n; ++s) {
        SeatCard c;
        c.seat = s;
        c.char_id = s < chars.size() && !chars.at(s).isEmpty() ? chars.at(s) : AppConfig::DEFAULT_SEAT_CHARACTERS[std::size_t(s % 4)];
        c.name = s < names.size() ? names.at(s) : QStringLiteral("座位%1").arg(s + 1);
        c.delta = m.deltas[std::size_t(s)];
        for (const SeatView& sv : view.seats)
            if (sv.seat == s) c.score = sv.score;
        c.winner = m.won && s == w;
        m.cards.push_back(c);
    }
    // With winner 1 and deltas -10, 30, -10, -10 the payers are seats 0, 2 and 3. A winner without
    // a card yields no payers, as an arc needs a card at both ends.
    if (!m.drawn && w >= 0 && w < n)
        for (const SeatCard& c : m.cards)
            if (c.seat != w && c.delta < 0) m.payers.push_back(c.seat);
    m.fairness_code = fairness_code_of(view);
    return m;
}
