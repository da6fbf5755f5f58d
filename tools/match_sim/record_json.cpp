/*
 * Turns the engine's records into single-line JSON text by string building alone, without a
 * document tree. Each record's to_json starts an Object, appends its keys in a fixed order, and
 * returns the text that done() closes; nested records and lists recurse through add, which picks
 * the to_json overload by type. Everything funnels into Object::raw, which quotes the key but
 * takes the value as finished JSON. An absent optional either loses its key or becomes an explicit
 * null, depending on the record, so the two styles are part of the wire format.
 */
#include "record_json.h"

#include <cmath>
#include <cstdio>

namespace record_json {

// Produces a complete JSON string literal, including the surrounding quotes, so callers must not
// add their own. Empty text gives just the two quotes.
std::string quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char ch : text) {
        // Where plain char is signed, a UTF-8 byte such as 0xE4 would be negative and pass the c <
        // 0x20 test below. As unsigned it is 228 and is copied through unchanged, so multi-byte
        // text survives.
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return out;
}

// The value goes in verbatim, so it must already be valid JSON; plain text has to come through
// str. Keys are not checked for duplicates.
Object& Object::raw(std::string_view key, std::string_view json) {
    // The text starts as a lone brace, so a size above 1 means a key is already there. After
    // num("seat", 2) the text is {"seat":2 with size 9, and the next key gets a comma first.
    if (_text.size() > 1) _text += ',';
    _text += quote(key);
    _text += ':';
    _text += json;
    return *this;
}

// For fractional values: num takes a long long and would drop the fraction. Ten significant digits
// are kept, so one third is written as 0.3333333333.
Object& Object::real(std::string_view key, double value) {
    // JSON has no spelling for NaN or infinity, so the key stays and its value becomes null.
    if (!std::isfinite(value)) return null(key);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", value);
    return raw(key, buf);
}

namespace {
// For keys that must always be present: the result is finished JSON and belongs in raw, since str
// would turn null into the string "null". The overloads it calls, to_json(int) above all, must be
// declared before this template, because an int brings no namespace for a later lookup; the header
// sees to that.
template <class T>
std::string opt(const std::optional<T>& v) {
    return v ? to_json(*v) : std::string("null");
}
}  // namespace

std::string to_json(const Tile& t) { return Object().num("id", t.id).str("kind", t.kind).done(); }

std::string to_json(const Meld& m) {
    Object o;
    o.str("type", m.type).add("tiles", m.tiles);
    // This tests presence, not value, so seat 0 is still written. An absent seat or tile id leaves
    // its key out.
    if (m.from_seat) o.num("fromSeat", *m.from_seat);
    if (m.called_tile_id) o.num("calledTileId", *m.called_tile_id);
    return o.done();
}

std::string to_json(const ScoreLineItem& li) {
    return Object().str("label", li.label).num("value", li.value).str("kind", li.kind).done();
}

std::string to_json(const WinResult& r) {
    Object o;
    o.num("winnerSeat", r.winner_seat).str("pattern", r.pattern).str("winType", r.win_type);
    // Unlike winningTileId below, which vanishes when absent, loserSeat is always written, as null
    // when there is no loser.
    if (r.loser_seat) o.num("loserSeat", *r.loser_seat);
    else o.null("loserSeat");
    o.add("winningTile", r.winning_tile);
    if (r.winning_tile_id) o.num("winningTileId", *r.winning_tile_id);
    o.add("winningHand", r.winning_hand)
        .add("winningMelds", r.winning_melds)
        .add("winningFlowers", r.winning_flowers)
        .str("goldKind", r.gold_kind)
        .num("goldCountInHand", r.gold_count_in_hand)
        .num("additiveTotal", r.additive_total)
        .num("patternBonus", r.pattern_bonus)
        .num("unitPerOpponent", r.unit_per_opponent)
        .add("lineItems", r.line_items)
        .add("deltas", std::vector<int>(r.deltas.begin(), r.deltas.end()));
    // The deltas above are copied into a vector because the list overload of to_json accepts only
    // vectors.
    return o.done();
}

std::string to_json(const TenpaiWait& w) {
    return Object()
        .str("tileKind", w.tile_kind)
        .str("bestPattern", w.best_pattern)
        .add("patterns", w.patterns)
        .num("remainingCount", w.remaining_count)
        .boolean("ronAllowed", w.ron_allowed)
        .done();
}

std::string to_json(const HandEvaluation& ev) {
    Object o;
    o.boolean("is_win", ev.is_win)
        .str("best_pattern", ev.best_pattern)
        .add("patterns", ev.patterns)
        .boolean("is_standard", ev.is_standard)
        .num("gold_count", ev.gold_count);
    // A hand that does not win has no keys for these four flags at all, so a reader must not
    // expect them to be false there.
    if (ev.is_win) {
        o.boolean("is_jin_long", ev.is_jin_long)
            .boolean("is_jin_que", ev.is_jin_que)
            .boolean("is_qing_yi_se", ev.is_qing_yi_se)
            .boolean("is_san_jin_dao", ev.is_san_jin_dao);
    }
    return o.done();
}

// Only type is sure to appear; every other key depends on its field being set. An event with just
// a seat of 0 gives {"type":"...","seat":0}.
std::string to_json(const GameEvent& e) {
    Object o;
    o.str("type", e.type);
    if (e.seat) o.num("seat", *e.seat);
    if (e.from_seat) o.num("fromSeat", *e.from_seat);
    if (e.tile) o.add("tile", *e.tile);
    if (e.flower) o.add("flower", *e.flower);
    if (e.replacement) o.add("replacement", *e.replacement);
    if (e.meld) o.add("meld", *e.meld);
    if (e.meld_type) o.str("meldType", *e.meld_type);
    // A flag that is set to false is still written as false. It goes through boolean because add
    // would pick the int overload for a bool and write 0 or 1.
    if (e.is_gold) o.boolean("isGold", *e.is_gold);
    if (e.from_tail) o.boolean("fromTail", *e.from_tail);
    if (e.dealer_seat) o.num("dealerSeat", *e.dealer_seat);
    if (e.dealer_streak) o.num("dealerStreak", *e.dealer_streak);
    if (e.gold_tile) o.add("goldTile", *e.gold_tile);
    if (e.gold_kind) o.str("goldKind", *e.gold_kind);
    if (e.eligible_seats) o.add("eligibleSeats", *e.eligible_seats);
    if (e.result) o.add("result", *e.result);
    if (e.reason) o.str("reason", *e.reason);
    return o.done();
}

std::string to_json(const ChiOption& c) {
    return Object()
        .add("pairTileIds", c.pair_tile_ids)
        .add("pairKinds", c.pair_kinds)
        .add("sequenceKinds", c.sequence_kinds)
        .done();
}

// Every key is written whatever the state: lists without entries come out as [] and empty patterns
// as "", so a reader need not test for missing keys.
std::string to_json(const AvailableActions& a) {
    return Object()
        .boolean("canDiscard", a.can_discard)
        .add("discardableTileIds", a.discardable_tile_ids)
        .boolean("canZimo", a.can_zimo)
        .str("zimoPattern", a.zimo_pattern)
        .boolean("canSanJinDao", a.can_san_jin_dao)
        .boolean("canTianhu", a.can_tianhu)
        .str("tianhuPattern", a.tianhu_pattern)
        .boolean("canQiangjin", a.can_qiangjin)
        .add("qiangjinDiscardTileIds", a.qiangjin_discard_tile_ids)
        .str("qiangjinPattern", a.qiangjin_pattern)
        .boolean("canRon", a.can_ron)
        .str("ronPattern", a.ron_pattern)
        .boolean("canPeng", a.can_peng)
        .boolean("canExposedKong", a.can_exposed_kong)
        .add("chiOptions", a.chi_options)
        .add("concealedKongKinds", a.concealed_kong_kinds)
        .add("addedKongTileIds", a.added_kong_tile_ids)
        .boolean("canPass", a.can_pass)
        .done();
}

// Describes the hand by its count alone; the tiles themselves are not in this record.
std::string to_json(const SeatView& s) {
    Object o;
    o.num("seat", s.seat)
        .boolean("isDealer", s.is_dealer)
        .num("handCount", s.hand_count)
        .add("flowers", s.flowers)
        .add("melds", s.melds)
        .add("discards", s.discards)
        .num("score", s.score)
        .boolean("goldDiscardLocked", s.gold_discard_locked);
    // Left out when unknown, which keeps "not known" distinct from false.
    if (s.connected) o.boolean("connected", *s.connected);
    if (s.is_tenpai) o.boolean("isTenpai", *s.is_tenpai);
    return o.done();
}

std::string to_json(const FinalHand& f) {
    return Object()
        .num("seat", f.seat)
        .add("hand", f.hand)
        .num("goldCount", f.gold_count)
        .boolean("isTenpai", f.is_tenpai)
        .boolean("isWinner", f.is_winner)
        .raw("winningTileId", opt(f.winning_tile_id))
        .done();
}

// The scoring table is rendered first and then nested with raw; str would escape its quotes and
// deliver a string instead of an object.
std::string to_json(const RulesConfig& r) {
    const ScoringTable& t = r.scoring;
    const std::string scoring = Object()
                                    .num("base", t.base)
                                    .num("flower", t.flower)
                                    .num("goldInHand", t.gold_in_hand)
                                    .num("exposedKong", t.exposed_kong)
                                    .num("concealedKong", t.concealed_kong)
                                    .num("zimoMultiplier", t.zimo_multiplier)
                                    .num("qiangjinBonus", t.qiangjin_bonus)
                                    .num("sanJinDaoBonus", t.san_jin_dao_bonus)
                                    .num("qingYiSeBonus", t.qing_yi_se_bonus)
                                    .num("jinQueBonus", t.jin_que_bonus)
                                    .num("tianhuBonus", t.tianhu_bonus)
                                    .num("jinLongBonus", t.jin_long_bonus)
                                    .done();
    return Object()
        .str("discardPayerMode", r.discard_payer_mode)
        .boolean("allowRonWithGoldInHand", r.allow_ron_with_gold_in_hand)
        .boolean("goldDiscardLocksRonForCycle", r.gold_discard_locks_ron_for_cycle)
        .num("deadWallSize", r.dead_wall_size)
        .raw("scoring", scoring)
        .done();
}

std::string to_json(const LastDiscard& d) { return Object().num("seat", d.seat).add("tile", d.tile).done(); }

// Mixes both styles for absent values: goldTile, goldKind, lastDiscard, justDrawnTileId and
// lastWinResult are always present and may be null, while the three keys added at the end appear
// only when set. Moving a field from one group to the other changes what readers receive.
std::string to_json(const PlayerView& v) {
    Object o;
    o.str("roundId", v.round_id)
        .num("roundNumber", v.round_number)
        .str("phase", v.phase)
        .num("viewerSeat", v.viewer_seat)
        .num("dealerSeat", v.dealer_seat)
        .num("dealerStreak", v.dealer_streak)
        .num("currentTurnSeat", v.current_turn_seat)
        .raw("goldTile", opt(v.gold_tile))
        .raw("goldKind", v.gold_kind ? quote(*v.gold_kind) : std::string("null"))
        .num("remainingLiveTiles", v.remaining_live_tiles)
        .num("remainingWallTiles", v.remaining_wall_tiles)
        .raw("lastDiscard", opt(v.last_discard))
        .raw("justDrawnTileId", opt(v.just_drawn_tile_id))
        .add("hand", v.hand)
        .add("seats", v.seats)
        .add("availableActions", v.available_actions)
        .add("rules", v.rules)
        .raw("lastWinResult", opt(v.last_win_result))
        .boolean("isDrawRound", v.is_draw_round);
    if (v.all_final_hands) o.add("allFinalHands", *v.all_final_hands);
    if (v.view_seq) o.num("viewSeq", *v.view_seq);
    if (v.fairness_hash) o.str("fairnessHash", *v.fairness_hash);
    return o.done();
}

}  // namespace record_json
