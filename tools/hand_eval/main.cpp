// hand_eval: one JSON request per input line, one JSON answer per line.
//   {"op":"evaluate","kinds":[...],"gold":"5m","opts":{...}}
//   {"op":"score","winnerSeat":0,"winType":"ZIMO",...}
// A line that is not valid JSON, or lacks what it needs, gets {"error":...}.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "fuzhou_evaluator.h"
#include "record_json.h"

namespace {

// Carries the reason a request was refused. The conversion helpers and checks throw it through
// fail, and main catches this type for each line, so one refused request costs one error answer
// and the loop goes on.
struct BadInput : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Marked noreturn so a function with a result, such as answer, can end on a call to it without a
// return statement.
[[noreturn]] void fail(const std::string& why) { throw BadInput(why); }

std::string key_name(const QString& k) { return k.toStdString(); }

int as_int(const QJsonValue& v, const QString& what) {
    if (!v.isDouble()) fail(key_name(what) + " must be an integer");
    const double d = v.toDouble();
    // Going through qint64 and back exposes a fraction: 2.5 becomes 2 and differs, while 3.0 is
    // accepted as 3. The bound of 1e9 either way keeps the later cast to int within its range.
    if (d != double(qint64(d)) || d < -1e9 || d > 1e9) fail(key_name(what) + " must be an integer");
    return int(d);
}

std::string as_string(const QJsonValue& v, const QString& what) {
    if (!v.isString()) fail(key_name(what) + " must be a string");
    return v.toString().toStdString();
}

bool as_bool(const QJsonValue& v, const QString& what) {
    if (!v.isBool()) fail(key_name(what) + " must be true or false");
    return v.toBool();
}

QJsonArray as_array(const QJsonValue& v, const QString& what) {
    if (!v.isArray()) fail(key_name(what) + " must be a list");
    return v.toArray();
}

QJsonObject as_object(const QJsonValue& v, const QString& what) {
    if (!v.isObject()) fail(key_name(what) + " must be an object");
    return v.toObject();
}

// Optional keys: absent (or null) keeps the default.
template <class T, class F>
void read_opt(const QJsonObject& o, const QString& key, T& out, F conv) {
    // Only an absent or null key keeps the default. A value of the wrong type still fails in conv,
    // which gets the key as the name to report.
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) return;
    out = conv(v, key);
}

// The path in `what` grows on the way down, so a fraction as an id inside "hand" is reported as
// "hand[].id must be an integer".
Tile as_tile(const QJsonValue& v, const QString& what) {
    const QJsonObject o = as_object(v, what);
    if (!o.contains("id") || !o.contains("kind")) fail(key_name(what) + " needs id and kind");
    return Tile{as_int(o.value("id"), what + ".id"), as_string(o.value("kind"), what + ".kind")};
}

TileList as_tiles(const QJsonValue& v, const QString& what) {
    TileList out;
    for (const QJsonValue& t : as_array(v, what)) out.push_back(as_tile(t, what + "[]"));
    return out;
}

// Type and tiles are required: an absent key reads as undefined, which as_string and as_array
// refuse. The seat and the called tile may be absent or null and then keep what Meld starts with.
Meld as_meld(const QJsonValue& v, const QString& what) {
    const QJsonObject o = as_object(v, what);
    Meld m;
    m.type = as_string(o.value("type"), what + ".type");
    m.tiles = as_tiles(o.value("tiles"), what + ".tiles");
    if (o.contains("fromSeat") && !o.value("fromSeat").isNull()) m.from_seat = as_int(o.value("fromSeat"), "fromSeat");
    if (o.contains("calledTileId") && !o.value("calledTileId").isNull())
        m.called_tile_id = as_int(o.value("calledTileId"), "calledTileId");
    return m;
}

std::vector<Meld> as_melds(const QJsonValue& v, const QString& what) {
    std::vector<Meld> out;
    for (const QJsonValue& m : as_array(v, what)) out.push_back(as_meld(m, what + "[]"));
    return out;
}

// Evaluation options; the melds are kept in `melds` for the span in opts.
EvalOptions as_eval_opts(const QJsonValue& v, const QString& what, std::vector<Meld>& melds) {
    EvalOptions opts;
    // Without options the caller's vector stays as it was passed in.
    if (v.isUndefined() || v.isNull()) return opts;
    const QJsonObject o = as_object(v, what);
    read_opt(o, "is_zimo", opts.is_zimo, as_bool);
    read_opt(o, "is_tianhu", opts.is_tianhu, as_bool);
    read_opt(o, "is_qiangjin", opts.is_qiangjin, as_bool);
    read_opt(o, "exposed_melds", melds, as_melds);
    // Taken only after the melds have been read, because reading replaces the vector's contents
    // and an earlier span could point at the old storage. The caller must keep the vector alive
    // and unchanged for as long as it uses the returned options.
    opts.exposed_melds = melds;
    return opts;
}

// Starts from the RulesConfig defaults and overrides key by key, so a request can change a single
// value and leave the rest alone.
RulesConfig as_rules(const QJsonValue& v) {
    RulesConfig r;
    if (v.isUndefined() || v.isNull()) return r;
    const QJsonObject o = as_object(v, "rules");
    read_opt(o, "discardPayerMode", r.discard_payer_mode, as_string);
    read_opt(o, "allowRonWithGoldInHand", r.allow_ron_with_gold_in_hand, as_bool);
    read_opt(o, "goldDiscardLocksRonForCycle", r.gold_discard_locks_ron_for_cycle, as_bool);
    read_opt(o, "deadWallSize", r.dead_wall_size, as_int);
    const QJsonValue sv = o.value("scoring");
    if (!sv.isUndefined() && !sv.isNull()) {
        const QJsonObject s = as_object(sv, "scoring");
        // A reference, so the reads below write into the rules that are returned; a copy would
        // lose them.
        ScoringTable& t = r.scoring;
        read_opt(s, "base", t.base, as_int);
        read_opt(s, "flower", t.flower, as_int);
        read_opt(s, "goldInHand", t.gold_in_hand, as_int);
        read_opt(s, "exposedKong", t.exposed_kong, as_int);
        read_opt(s, "concealedKong", t.concealed_kong, as_int);
        read_opt(s, "zimoMultiplier", t.zimo_multiplier, as_int);
        read_opt(s, "qiangjinBonus", t.qiangjin_bonus, as_int);
        read_opt(s, "sanJinDaoBonus", t.san_jin_dao_bonus, as_int);
        read_opt(s, "qingYiSeBonus", t.qing_yi_se_bonus, as_int);
        read_opt(s, "jinQueBonus", t.jin_que_bonus, as_int);
        read_opt(s, "tianhuBonus", t.tianhu_bonus, as_int);
        read_opt(s, "jinLongBonus", t.jin_long_bonus, as_int);
    }
    return r;
}

std::string evaluate(const QJsonObject& req) {
    if (!req.contains("kinds")) fail("kinds missing");
    std::vector<TileKind> kinds;
    for (const QJsonValue& k : as_array(req.value("kinds"), "kinds")) kinds.push_back(as_string(k, "kinds[]"));
    std::string gold;
    read_opt(req, "gold", gold, as_string);
    // Declared before opts because opts keeps a view of it; compute_tenpai_waits below takes the
    // same melds directly.
    std::vector<Meld> melds;
    const EvalOptions opts = as_eval_opts(req.value("opts"), "opts", melds);
    const HandEvaluation ev = FuzhouEvaluator::evaluate_concealed_kinds(kinds, gold, opts);
    // The deficit is worked out from kinds and gold alone; the options and melds play no part in
    // it.
    const int deficit = FuzhouEvaluator::estimate_wildcard_deficit(kinds, gold);
    const auto waits = FuzhouEvaluator::compute_tenpai_waits(kinds, gold, melds);
    return record_json::Object().add("evaluation", ev).num("deficit", deficit).add("waits", waits).done();
}

// Scoring works in int. Refuses points whose worst case (every value at its
// magnitude, the winner collecting three units) would not fit, so a request
// never wraps into deltas that no longer sum to 0.
void check_points_fit(const ScoringTable& t, std::size_t flowers, int golds, std::size_t melds, int streak) {
    // Doubles keep this check itself from overflowing. Each meld is charged the dearer kong value
    // whatever its type, which can only raise the estimate.
    const double kong = std::max(std::abs(double(t.exposed_kong)), std::abs(double(t.concealed_kong)));
    const double additive = std::abs(double(t.base)) + double(flowers) * std::abs(double(t.flower)) +
                            double(golds) * std::abs(double(t.gold_in_hand)) + double(melds) * kong +
                            std::max(0.0, double(streak));
    // Only the largest bonus is added, not the sum of them, and it is added after the multiplier.
    double bonus = 0;
    for (int b : {t.qiangjin_bonus, t.san_jin_dao_bonus, t.qing_yi_se_bonus, t.jin_que_bonus, t.tianhu_bonus,
                  t.jin_long_bonus})
        bonus = std::max(bonus, std::abs(double(b)));
    // A multiplier of 0 must not shrink the estimate, hence the floor of 1. With base 5, two
    // flowers at 1, one gold at 1, one meld with kong value 3 and no streak, additive is 11; a
    // multiplier of 2 and a largest bonus of 30 make the unit 52.
    const double unit = additive * std::max(1.0, std::abs(double(t.zimo_multiplier))) + bonus;
    // With a 32-bit int the largest unit that passes is 715827882, as three times that is
    // 2147483646.
    if (3 * unit > double(std::numeric_limits<int>::max())) fail("scoring values too large: the points would overflow");
}

std::string score(const QJsonObject& req) {
    // The first key missing in this order is the one reported. A key set to null counts as present
    // here and is refused later by its conversion.
    for (const char* k : {"winnerSeat", "winType", "winningTile", "hand", "goldKind"})
        if (!req.contains(k)) fail(std::string(k) + " missing");
    const int winner = as_int(req.value("winnerSeat"), "winnerSeat");
    if (winner < 0 || winner > 3) fail("winnerSeat must be 0-3");
    const std::string win_type = as_string(req.value("winType"), "winType");
    if (win_type != WinType::ZIMO && win_type != WinType::RON && win_type != WinType::OPENING)
        fail("winType must be ZIMO, RON or OPENING");
    std::optional<int> loser;
    if (req.contains("loserSeat") && !req.value("loserSeat").isNull()) {
        loser = as_int(req.value("loserSeat"), "loserSeat");
        // The range is checked together with the winner's seat, so a loser that gets past here is
        // one of the three other seats. It is checked for every win type when given, though only
        // RON demands it.
        if (*loser < 0 || *loser > 3 || *loser == winner) fail("loserSeat must be another seat 0-3");
    }
    if (win_type == WinType::RON && !loser) fail("a RON win needs loserSeat");
    const Tile winning = as_tile(req.value("winningTile"), "winningTile");
    const TileList hand = as_tiles(req.value("hand"), "hand");
    std::vector<Meld> melds;
    read_opt(req, "melds", melds, as_melds);
    TileList flowers;
    read_opt(req, "flowers", flowers, as_tiles);
    const std::string gold = as_string(req.value("goldKind"), "goldKind");
    int streak = 0;
    read_opt(req, "dealerStreak", streak, as_int);
    // Kept apart from `melds`: these come from evalOpts and feed the evaluation, while the
    // request's own "melds" go to the scoring. Neither fills in for the other, so a request that
    // wants both must give both.
    std::vector<Meld> eval_melds;
    const EvalOptions opts = as_eval_opts(req.value("evalOpts"), "evalOpts", eval_melds);
    const RulesConfig rules = as_rules(req.value("rules"));
    const HandEvaluation ev = FuzhouEvaluator::evaluate_concealed_kinds(FuzhouEvaluator::kinds_of(hand), gold, opts);
    // Has to stand between the two evaluator calls: it needs the gold count from the evaluation
    // and must refuse before any points are computed.
    check_points_fit(rules.scoring, flowers.size(), ev.gold_count, melds.size(), streak);
    const WinResult r = FuzhouEvaluator::calculate_win_result(winner, win_type, loser, winning, hand, melds, flowers,
                                                              gold, ev, streak, rules);
    return record_json::to_json(r);
}

std::string answer(const std::string& line) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &err);
    // An empty line ends here too, so it gets an error answer and the answers stay in step with
    // the input lines.
    if (err.error != QJsonParseError::NoError) fail("invalid JSON: " + err.errorString().toStdString());
    if (!doc.isObject()) fail("a request must be a JSON object");
    const QJsonObject req = doc.object();
    // An op that is present but not a string is also reported as missing.
    if (!req.value("op").isString()) fail("op missing");
    const QString op = req.value("op").toString();
    if (op == "evaluate") return evaluate(req);
    if (op == "score") return score(req);
    fail("unknown op " + op.toStdString());
}

}  // namespace

int main() {
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::string out;
        try {
            out = answer(line);
        } catch (const BadInput& e) {
            out = record_json::Object().str("error", e.what()).done();
        }
        // endl flushes after every answer, so a caller on a pipe can read the reply before it
        // sends its next request.
        std::cout << out << std::endl;
    }
    // Refused requests do not change the exit code; they show only in the answers.
    return 0;
}
