/*
 * Builds queue-ready jobs from plain arguments: each builder starts from a default-constructed
 * record, sets its tier and key, and fills in what its request carries. Fields a builder leaves
 * alone keep the header's defaults, so a qiangjin job still reads loser_rel 1 and score_delta 0.
 * Callbacks are moved into the job and none is called here; arguments are stored without being
 * checked.
 */
#include "ceremony_job.h"

CeremonyJob CeremonyJob::seat_call(const QString& call_type, const QPointF& anchor, const QString& char_id,
                                   const QList<QRectF>& avoid_rects, bool is_self) {
    CeremonyJob j;
    j.tier = 1;
    // Lower-casing affects the key alone: PENG gives call_peng, while call_type keeps the caller's
    // spelling.
    j.key = QStringLiteral("call_") + call_type.toLower();
    j.call_type = call_type;
    j.anchor = anchor;
    j.char_id = char_id;
    j.avoid_rects = avoid_rects;
    j.is_self = is_self;
    return j;
}

CeremonyJob CeremonyJob::kai_jin(const QString& gold_kind, CeremonyCallback on_landed) {
    CeremonyJob j;
    j.tier = 2;
    j.key = QStringLiteral("kai_jin");
    j.gold_kind = gold_kind;
    // The callback goes into on_land, so on_done stays empty and its is_valid() is false for this
    // job.
    j.on_land = std::move(on_landed);
    return j;
}

CeremonyJob CeremonyJob::flower_arc(const QString& flower_kind, const QPointF& target_pos, int rel_seat,
                                    const QList<QRectF>& avoid_rects) {
    CeremonyJob j;
    j.tier = 2;
    j.key = QStringLiteral("flower");
    j.flower_kind = flower_kind;
    // Once set, even to (0, 0), the target wins over the fallback in target_or_default().
    j.target_pos = target_pos;
    j.rel_seat = rel_seat;
    j.avoid_rects = avoid_rects;
    return j;
}

CeremonyJob CeremonyJob::tenpai_pulse() {
    CeremonyJob j;
    j.tier = 2;
    j.key = QStringLiteral("tenpai_aura");
    return j;
}

CeremonyJob CeremonyJob::dealer_seal(bool is_streak, int streak_count) {
    CeremonyJob j;
    j.tier = 2;
    // The count is stored in both cases: false with 3 gives dealer_swap with streak 3.
    j.key = is_streak ? QStringLiteral("dealer_streak") : QStringLiteral("dealer_swap");
    j.streak = streak_count;
    return j;
}

CeremonyJob CeremonyJob::round_draw(CeremonyCallback on_done) {
    CeremonyJob j;
    j.tier = 2;
    j.key = QStringLiteral("round_draw");
    j.on_done = std::move(on_done);
    return j;
}

CeremonyJob CeremonyJob::win_cutin(const QString& win_title, const QString& winner_name, const QString& char_id,
                                   CeremonyCallback on_done, int winner_rel, int loser_rel, int score_delta,
                                   const QString& gold_kind) {
    CeremonyJob j;
    j.tier = 3;
    // The tests match anywhere in the title and their order matters: a title holding both
    // characters becomes zimo, and an empty one falls through to ronghe.
    if (win_title.contains(QChar(u'自'))) {
        j.key = QStringLiteral("zimo");
    } else if (win_title.contains(QChar(u'天'))) {
        j.key = QStringLiteral("tianhu");
    } else {
        j.key = QStringLiteral("ronghe");
    }
    j.winner_name = winner_name;
    j.char_id = char_id;
    j.winner_rel = winner_rel;
    j.loser_rel = loser_rel;
    j.score_delta = score_delta;
    j.gold_kind = gold_kind;
    j.on_done = std::move(on_done);
    return j;
}

CeremonyJob CeremonyJob::qiangjin(const QString& gold_kind, const QString& winner_name, CeremonyCallback on_done,
                                  const QString& char_id, int winner_rel) {
    CeremonyJob j;
    j.tier = 3;
    j.key = QStringLiteral("qiangjin");
    j.gold_kind = gold_kind;
    j.winner_name = winner_name;
    j.char_id = char_id;
    j.winner_rel = winner_rel;
    j.on_done = std::move(on_done);
    return j;
}

CeremonyJob CeremonyJob::ron_lightning(int from_rel, int to_rel, const QString& winner_name, const QString& char_id,
                                       CeremonyCallback on_done) {
    CeremonyJob j;
    j.tier = 3;
    j.key = QStringLiteral("ron_lightning");
    // The direction runs from loser to winner, so from_rel 1 and to_rel 0 give loser_rel 1 and
    // winner_rel 0.
    j.loser_rel = from_rel;
    j.winner_rel = to_rel;
    j.winner_name = winner_name;
    j.char_id = char_id;
    j.on_done = std::move(on_done);
    return j;
}

CeremonyJob CeremonyJob::big_hand(const QString& theme_key, const QString& winner_name,
                                  const TileList& winning_hand, const QString& gold_kind, CeremonyCallback on_done,
                                  const QString& char_id) {
    CeremonyJob j;
    j.tier = 4;
    // Only the key gets the prefix: sanjindao gives big_sanjindao, while theme_key stays bare.
    j.key = QStringLiteral("big_") + theme_key;
    j.theme_key = theme_key;
    j.winner_name = winner_name;
    j.winning_hand = winning_hand;
    j.gold_kind = gold_kind;
    j.on_done = std::move(on_done);
    j.char_id = char_id;
    return j;
}
