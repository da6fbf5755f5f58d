#include "wire_codec.h"

#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "fuzhou_evaluator.h"

namespace {

using FE = FuzhouEvaluator;

// ------------------------------------------------------------ encoding helpers

QString qs(const std::string& s) { return QString::fromStdString(s); }

QJsonValue opt_int(const std::optional<int>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

QJsonArray int_array(const std::vector<int>& v) {
    QJsonArray a;
    for (int x : v) a.append(x);
    return a;
}

QJsonArray string_array(const std::vector<std::string>& v) {
    QJsonArray a;
    for (const auto& s : v) a.append(qs(s));
    return a;
}

// ------------------------------------------------------------ decoding helpers

QJsonObject obj_of(const QJsonValue& v) { return v.isObject() ? v.toObject() : QJsonObject(); }

// A JSON number that is a whole number within int range.
std::optional<int> int_of(const QJsonValue& v) {
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0) return std::nullopt;
    return static_cast<int>(d);
}

int read_int(const QJsonObject& o, const char* key, int def) { return int_of(o.value(key)).value_or(def); }

int read_clamped(const QJsonObject& o, const char* key, int def, int lo, int hi) {
    return std::clamp(read_int(o, key, def), lo, hi);
}

bool read_bool(const QJsonObject& o, const char* key, bool def) {
    const QJsonValue v = o.value(key);
    return v.isBool() ? v.toBool() : def;
}

std::optional<bool> read_opt_bool(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(key);
    return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
}

std::string read_string(const QJsonObject& o, const char* key, const std::string& def = {}) {
    const QJsonValue v = o.value(key);
    return v.isString() ? v.toString().toStdString() : def;
}

bool valid_seat(int s) { return s >= 0 && s <= 3; }

std::optional<int> read_seat(const QJsonObject& o, const char* key) {
    const auto s = int_of(o.value(key));
    return s && valid_seat(*s) ? s : std::nullopt;
}

std::optional<int> tile_id_of(const QJsonValue& v) {
    const auto id = int_of(v);
    return id && *id >= 0 && *id <= 143 ? id : std::nullopt;
}

std::optional<int> read_tile_id(const QJsonObject& o, const char* key) { return tile_id_of(o.value(key)); }

bool is_known_kind(std::string_view k) {
    return std::find(FE::ALL_KINDS_ATLAS.begin(), FE::ALL_KINDS_ATLAS.end(), k) != FE::ALL_KINDS_ATLAS.end();
}

bool is_suited_kind(std::string_view k) { return FE::suited_index_of(k) >= 0; }

TileKind read_kind(const QJsonObject& o, const char* key) {
    std::string k = read_string(o, key);
    return is_known_kind(k) ? k : TileKind();
}

std::optional<TileKind> read_gold_kind(const QJsonObject& o, const char* key) {
    std::string k = read_string(o, key);
    return is_suited_kind(k) ? std::optional<TileKind>(k) : std::nullopt;
}

// The entries of a JSON list that `convert` accepts (it answers an empty
// optional for the others), at most `limit` of them. Anything that is not a
// list reads as an empty one.
template <typename T, typename Convert>
std::vector<T> read_list(const QJsonValue& v, Convert&& convert, std::size_t limit = WireCodec::MAX_LIST) {
    std::vector<T> out;
    for (const QJsonValue& e : v.toArray()) {
        if (out.size() >= limit) break;
        if (std::optional<T> x = convert(e)) out.push_back(std::move(*x));
    }
    return out;
}

// The object entries of a JSON list, each decoded; other entries are skipped.
template <typename T, typename Decode>
std::vector<T> read_objects(const QJsonValue& v, Decode&& decode, std::size_t limit = WireCodec::MAX_LIST) {
    return read_list<T>(
        v, [&](const QJsonValue& e) { return e.isObject() ? std::optional<T>(decode(e)) : std::nullopt; }, limit);
}

std::vector<TileKind> read_kinds(const QJsonValue& v) {
    return read_list<TileKind>(v, [](const QJsonValue& e) -> std::optional<TileKind> {
        std::string k = e.isString() ? e.toString().toStdString() : std::string();
        return is_known_kind(k) ? std::optional<TileKind>(std::move(k)) : std::nullopt;
    });
}

std::vector<std::string> read_strings(const QJsonValue& v) {
    return read_list<std::string>(v, [](const QJsonValue& e) {
        return e.isString() ? std::optional<std::string>(e.toString().toStdString()) : std::nullopt;
    });
}

// Tile ids of a list; entries that are not ids are dropped.
std::vector<int> read_ids(const QJsonValue& v) { return read_list<int>(v, tile_id_of); }

// Ids whose positions matter (a chow's pair): an entry that is not an id
// stays as -1, which matches no tile, so a damaged pair never turns into a
// different valid one.
std::vector<int> read_ids_in_place(const QJsonValue& v) {
    return read_list<int>(v, [](const QJsonValue& e) { return std::optional<int>(tile_id_of(e).value_or(-1)); });
}

std::optional<Tile> read_opt_tile(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(key);
    if (!v.isObject()) return std::nullopt;
    return WireCodec::decode_tile(v);
}

bool is_known_phase(std::string_view p) {
    for (std::string_view k : {Phase::IDLE, Phase::COMMITTED, Phase::OPENING_TIANHU, Phase::QIANGJIN_WINDOW,
                               Phase::PLAYER_TURN, Phase::REACTION_WINDOW, Phase::ROUND_END})
        if (p == k) return true;
    return false;
}

bool is_meld_type(std::string_view t) {
    for (std::string_view k : {MeldType::CHI, MeldType::PENG, MeldType::EXPOSED_KONG, MeldType::CONCEALED_KONG,
                               MeldType::ADDED_KONG})
        if (t == k) return true;
    return false;
}

}  // namespace

// ================================================================ encoding

QJsonObject WireCodec::to_json(const Tile& tile) {
    return QJsonObject{{"id", tile.id}, {"kind", qs(tile.kind)}};
}

QJsonArray WireCodec::tiles_to_json(const TileList& tiles) {
    QJsonArray a;
    for (const Tile& t : tiles) a.append(to_json(t));
    return a;
}

QJsonObject WireCodec::to_json(const Meld& meld) {
    QJsonObject o{{"type", qs(meld.type)}, {"tiles", tiles_to_json(meld.tiles)}};
    if (meld.from_seat) o.insert("fromSeat", *meld.from_seat);
    if (meld.called_tile_id) o.insert("calledTileId", *meld.called_tile_id);
    return o;
}

QJsonArray WireCodec::melds_to_json(const std::vector<Meld>& melds) {
    QJsonArray a;
    for (const Meld& m : melds) a.append(to_json(m));
    return a;
}

QJsonObject WireCodec::to_json(const GameAction& action) {
    QJsonObject o{{"type", qs(action.type)}, {"seat", action.seat}};
    if (action.tile_id >= 0) o.insert("tileId", action.tile_id);
    if (!action.kind.empty()) o.insert("kind", qs(action.kind));
    if (action.discard_tile_id) o.insert("discardTileId", *action.discard_tile_id);
    if (!action.pair_tile_ids.empty()) o.insert("pairTileIds", int_array(action.pair_tile_ids));
    return o;
}

QJsonObject WireCodec::to_json(const GameEvent& e) {
    QJsonObject o{{"type", qs(e.type)}};
    if (e.seat) o.insert("seat", *e.seat);
    if (e.from_seat) o.insert("fromSeat", *e.from_seat);
    if (e.tile) o.insert("tile", to_json(*e.tile));
    if (e.flower) o.insert("flower", to_json(*e.flower));
    if (e.replacement) o.insert("replacement", to_json(*e.replacement));
    if (e.meld) o.insert("meld", to_json(*e.meld));
    if (e.meld_type) o.insert("meldType", qs(*e.meld_type));
    if (e.is_gold) o.insert("isGold", *e.is_gold);
    if (e.from_tail) o.insert("fromTail", *e.from_tail);
    if (e.dealer_seat) o.insert("dealerSeat", *e.dealer_seat);
    if (e.dealer_streak) o.insert("dealerStreak", *e.dealer_streak);
    if (e.gold_tile) o.insert("goldTile", to_json(*e.gold_tile));
    if (e.gold_kind) o.insert("goldKind", qs(*e.gold_kind));
    if (e.eligible_seats) o.insert("eligibleSeats", int_array(*e.eligible_seats));
    if (e.result) o.insert("result", to_json(*e.result));
    if (e.reason) o.insert("reason", qs(*e.reason));
    return o;
}

QJsonArray WireCodec::events_to_json(const EventList& events) {
    QJsonArray a;
    for (const GameEvent& e : events) a.append(to_json(e));
    return a;
}

QJsonObject WireCodec::to_json(const ChiOption& c) {
    QJsonArray pk, sk;
    for (const auto& k : c.pair_kinds) pk.append(qs(k));
    for (const auto& k : c.sequence_kinds) sk.append(qs(k));
    return QJsonObject{{"pairTileIds", int_array(c.pair_tile_ids)}, {"pairKinds", pk}, {"sequenceKinds", sk}};
}

QJsonObject WireCodec::to_json(const AvailableActions& a) {
    QJsonArray chi;
    for (const auto& c : a.chi_options) chi.append(to_json(c));
    return QJsonObject{
        {"canDiscard", a.can_discard},
        {"discardableTileIds", int_array(a.discardable_tile_ids)},
        {"canZimo", a.can_zimo},
        {"zimoPattern", qs(a.zimo_pattern)},
        {"canSanJinDao", a.can_san_jin_dao},
        {"canTianhu", a.can_tianhu},
        {"tianhuPattern", qs(a.tianhu_pattern)},
        {"canQiangjin", a.can_qiangjin},
        {"qiangjinDiscardTileIds", int_array(a.qiangjin_discard_tile_ids)},
        {"qiangjinPattern", qs(a.qiangjin_pattern)},
        {"canRon", a.can_ron},
        {"ronPattern", qs(a.ron_pattern)},
        {"canPeng", a.can_peng},
        {"canExposedKong", a.can_exposed_kong},
        {"chiOptions", chi},
        {"concealedKongKinds", string_array(a.concealed_kong_kinds)},
        {"addedKongTileIds", int_array(a.added_kong_tile_ids)},
        {"canPass", a.can_pass},
    };
}

QJsonObject WireCodec::to_json(const SeatView& s) {
    QJsonObject o{
        {"seat", s.seat},
        {"isDealer", s.is_dealer},
        {"handCount", s.hand_count},
        {"flowers", tiles_to_json(s.flowers)},
        {"melds", melds_to_json(s.melds)},
        {"discards", tiles_to_json(s.discards)},
        {"score", s.score},
        {"goldDiscardLocked", s.gold_discard_locked},
    };
    if (s.connected) o.insert("connected", *s.connected);
    if (s.is_tenpai) o.insert("isTenpai", *s.is_tenpai);
    return o;
}

QJsonObject WireCodec::to_json(const FinalHand& h) {
    return QJsonObject{
        {"seat", h.seat},
        {"hand", tiles_to_json(h.hand)},
        {"goldCount", h.gold_count},
        {"isTenpai", h.is_tenpai},
        {"isWinner", h.is_winner},
        {"winningTileId", opt_int(h.winning_tile_id)},
    };
}

QJsonArray WireCodec::final_hands_to_json(const std::vector<FinalHand>& hands) {
    QJsonArray a;
    for (const auto& h : hands) a.append(to_json(h));
    return a;
}

QJsonObject WireCodec::to_json(const PlayerView& v) {
    QJsonArray seats;
    for (const auto& s : v.seats) seats.append(to_json(s));
    QJsonObject o{
        {"roundId", qs(v.round_id)},
        {"roundNumber", v.round_number},
        {"phase", qs(v.phase)},
        {"viewerSeat", v.viewer_seat},
        {"dealerSeat", v.dealer_seat},
        {"dealerStreak", v.dealer_streak},
        {"currentTurnSeat", v.current_turn_seat},
        {"goldTile", v.gold_tile ? QJsonValue(to_json(*v.gold_tile)) : QJsonValue(QJsonValue::Null)},
        {"goldKind", v.gold_kind && !v.gold_kind->empty() ? QJsonValue(qs(*v.gold_kind)) : QJsonValue(QJsonValue::Null)},
        {"remainingLiveTiles", v.remaining_live_tiles},
        {"remainingWallTiles", v.remaining_wall_tiles},
        {"lastDiscard", v.last_discard ? QJsonValue(QJsonObject{{"seat", v.last_discard->seat},
                                                                 {"tile", to_json(v.last_discard->tile)}})
                                       : QJsonValue(QJsonValue::Null)},
        {"justDrawnTileId", opt_int(v.just_drawn_tile_id)},
        {"hand", tiles_to_json(v.hand)},
        {"seats", seats},
        {"availableActions", to_json(v.available_actions)},
        {"rules", to_json(v.rules)},
        {"lastWinResult", v.last_win_result ? QJsonValue(to_json(*v.last_win_result)) : QJsonValue(QJsonValue::Null)},
        {"isDrawRound", v.is_draw_round},
    };
    if (v.all_final_hands) o.insert("allFinalHands", final_hands_to_json(*v.all_final_hands));
    if (v.view_seq) o.insert("viewSeq", static_cast<double>(*v.view_seq));
    if (v.fairness_hash) o.insert("fairnessHash", qs(*v.fairness_hash));
    return o;
}

QJsonObject WireCodec::to_json(const ScoringTable& s) {
    return QJsonObject{
        {"base", s.base},
        {"flower", s.flower},
        {"goldInHand", s.gold_in_hand},
        {"exposedKong", s.exposed_kong},
        {"concealedKong", s.concealed_kong},
        {"zimoMultiplier", s.zimo_multiplier},
        {"qiangjinBonus", s.qiangjin_bonus},
        {"sanJinDaoBonus", s.san_jin_dao_bonus},
        {"qingYiSeBonus", s.qing_yi_se_bonus},
        {"jinQueBonus", s.jin_que_bonus},
        {"tianhuBonus", s.tianhu_bonus},
        {"jinLongBonus", s.jin_long_bonus},
    };
}

QJsonObject WireCodec::to_json(const RulesConfig& r) {
    return QJsonObject{
        {"discardPayerMode", qs(r.discard_payer_mode)},
        {"allowRonWithGoldInHand", r.allow_ron_with_gold_in_hand},
        {"goldDiscardLocksRonForCycle", r.gold_discard_locks_ron_for_cycle},
        {"deadWallSize", r.dead_wall_size},
        {"scoring", to_json(r.scoring)},
    };
}

QJsonObject WireCodec::to_json(const TenpaiWait& w) {
    return QJsonObject{
        {"tileKind", qs(w.tile_kind)},
        {"bestPattern", qs(w.best_pattern)},
        {"patterns", string_array(w.patterns)},
        {"remainingCount", w.remaining_count},
        {"ronAllowed", w.ron_allowed},
    };
}

QJsonArray WireCodec::waits_to_json(const std::vector<TenpaiWait>& waits) {
    QJsonArray a;
    for (const auto& w : waits) a.append(to_json(w));
    return a;
}

QJsonObject WireCodec::to_json(const ScoreLineItem& i) {
    return QJsonObject{{"label", qs(i.label)}, {"value", i.value}, {"kind", qs(i.kind)}};
}

QJsonObject WireCodec::to_json(const WinResult& r) {
    QJsonArray items, deltas;
    for (const auto& i : r.line_items) items.append(to_json(i));
    for (int d : r.deltas) deltas.append(d);
    QJsonObject o{
        {"winnerSeat", r.winner_seat},
        {"pattern", qs(r.pattern)},
        {"winType", qs(r.win_type)},
        {"loserSeat", opt_int(r.loser_seat)},
        {"winningTile", to_json(r.winning_tile)},
        {"winningHand", tiles_to_json(r.winning_hand)},
        {"winningMelds", melds_to_json(r.winning_melds)},
        {"winningFlowers", tiles_to_json(r.winning_flowers)},
        {"goldKind", qs(r.gold_kind)},
        {"goldCountInHand", r.gold_count_in_hand},
        {"additiveTotal", r.additive_total},
        {"patternBonus", r.pattern_bonus},
        {"unitPerOpponent", r.unit_per_opponent},
        {"lineItems", items},
        {"deltas", deltas},
    };
    if (r.winning_tile_id) o.insert("winningTileId", *r.winning_tile_id);
    return o;
}

// ================================================================ decoding

Tile WireCodec::decode_tile(const QJsonValue& value) {
    const QJsonObject o = obj_of(value);
    return Tile{read_tile_id(o, "id").value_or(-1), read_kind(o, "kind")};
}

TileList WireCodec::decode_tiles(const QJsonValue& value) {
    return read_objects<Tile>(value, decode_tile);
}

Meld WireCodec::decode_meld(const QJsonValue& value) {
    const QJsonObject o = obj_of(value);
    Meld m;
    m.type = read_string(o, "type");
    m.tiles = decode_tiles(o.value("tiles"));
    m.from_seat = read_seat(o, "fromSeat");
    m.called_tile_id = read_tile_id(o, "calledTileId");
    return m;
}

std::vector<Meld> WireCodec::decode_melds(const QJsonValue& value) {
    return read_list<Meld>(value, [](const QJsonValue& e) -> std::optional<Meld> {
        if (!e.isObject()) return std::nullopt;
        Meld m = decode_meld(e);
        // A set of an unknown type has no place on the table.
        return is_meld_type(m.type) ? std::optional<Meld>(std::move(m)) : std::nullopt;
    });
}

GameAction WireCodec::decode_action(const QJsonValue& value) {
    const QJsonObject o = obj_of(value);
    GameAction a;
    a.type = read_string(o, "type");
    // A seat outside 0-3 becomes -1, which no engine lets act.
    const auto seat = int_of(o.value("seat"));
    a.seat = !seat ? 0 : valid_seat(*seat) ? *seat : -1;
    a.tile_id = read_tile_id(o, "tileId").value_or(-1);
    a.kind = read_string(o, "kind");
    if (o.contains("discardTileId")) a.discard_tile_id = read_tile_id(o, "discardTileId").value_or(-1);
    a.pair_tile_ids = read_ids_in_place(o.value("pairTileIds"));
    return a;
}

std::optional<GameEvent> WireCodec::decode_event(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    GameEvent e;
    e.type = read_string(o, "type");
    const std::string_view t = e.type;

    auto need_seat = [&](std::optional<int>& dst, const char* key) {
        dst = read_seat(o, key);
        return dst.has_value();
    };
    auto need_tile = [&](std::optional<Tile>& dst, const char* key) {
        dst = read_opt_tile(o, key);
        return dst.has_value();
    };
    auto need_meld = [&]() {
        const QJsonValue m = o.value("meld");
        if (!m.isObject()) return false;
        e.meld = decode_meld(m);
        return is_meld_type(e.meld->type);
    };

    if (t == EventType::DEAL) {
        e.dealer_seat = read_seat(o, "dealerSeat");
        const auto streak = int_of(o.value("dealerStreak"));
        if (!e.dealer_seat || !streak) return std::nullopt;
        e.dealer_streak = std::max(0, *streak);
    } else if (t == EventType::FLOWER_REPLACED) {
        if (!need_seat(e.seat, "seat") || !need_tile(e.flower, "flower")) return std::nullopt;
        e.replacement = read_opt_tile(o, "replacement");
    } else if (t == EventType::KAI_JIN_FLOWER_REFLIP) {
        if (!need_tile(e.tile, "tile")) return std::nullopt;
    } else if (t == EventType::KAI_JIN_FLIPPED) {
        if (!need_tile(e.gold_tile, "goldTile")) return std::nullopt;
        e.gold_kind = read_gold_kind(o, "goldKind");
        if (!e.gold_kind) return std::nullopt;
    } else if (t == EventType::QIANGJIN_WINDOW) {
        const QJsonValue v = o.value("eligibleSeats");
        if (!v.isArray()) return std::nullopt;
        e.eligible_seats = read_list<int>(
            v,
            [](const QJsonValue& s) {
                const auto seat = int_of(s);
                return seat && valid_seat(*seat) ? seat : std::nullopt;
            },
            4);
    } else if (t == EventType::DISCARD) {
        if (!need_seat(e.seat, "seat") || !need_tile(e.tile, "tile")) return std::nullopt;
        e.is_gold = read_bool(o, "isGold", false);
    } else if (t == EventType::DRAW) {
        if (!need_seat(e.seat, "seat") || !need_tile(e.tile, "tile")) return std::nullopt;
        e.from_tail = read_bool(o, "fromTail", false);
    } else if (t == EventType::CHI || t == EventType::PENG) {
        if (!need_seat(e.seat, "seat") || !need_seat(e.from_seat, "fromSeat") || !need_meld()) return std::nullopt;
    } else if (t == EventType::KONG) {
        if (!need_seat(e.seat, "seat") || !need_meld()) return std::nullopt;
        std::string mt = read_string(o, "meldType", e.meld->type);
        e.meld_type = is_meld_type(mt) ? mt : e.meld->type;
        e.from_seat = read_seat(o, "fromSeat");
    } else if (t == EventType::WIN) {
        const QJsonValue r = o.value("result");
        if (!r.isObject()) return std::nullopt;
        e.result = decode_win_result(r);
    } else if (t == EventType::ROUND_DRAW) {
        e.reason = read_string(o, "reason", "WALL_EXHAUSTED");
    } else {
        return std::nullopt;
    }
    return e;
}

EventList WireCodec::decode_events(const QJsonValue& value) {
    return read_list<GameEvent>(value, decode_event);
}

ChiOption WireCodec::decode_chi_option(const QJsonValue& value) {
    const QJsonObject o = obj_of(value);
    ChiOption c;
    c.pair_tile_ids = read_ids_in_place(o.value("pairTileIds"));
    c.pair_kinds = read_kinds(o.value("pairKinds"));
    c.sequence_kinds = read_kinds(o.value("sequenceKinds"));
    return c;
}

AvailableActions WireCodec::decode_available_actions(const QJsonValue& value) {
    const QJsonObject o = obj_of(value);
    AvailableActions a;
    a.can_discard = read_bool(o, "canDiscard", false);
    a.discardable_tile_ids = read_ids(o.value("discardableTileIds"));
    a.can_zimo = read_bool(o, "canZimo", false);
    a.zimo_pattern = read_string(o, "zimoPattern");
    a.can_san_jin_dao = read_bool(o, "canSanJinDao", false);
    a.can_tianhu = read_bool(o, "canTianhu", false);
    a.tianhu_pattern = read_string(o, "tianhuPattern");
    a.can_qiangjin = read_bool(o, "canQiangjin", false);
    a.qiangjin_discard_tile_ids = read_ids(o.value("qiangjinDiscardTileIds"));
    a.qiangjin_pattern = read_string(o, "qiangjinPattern");
    a.can_ron = read_bool(o, "canRon", false);
    a.ron_pattern = read_string(o, "ronPattern");
    a.can_peng = read_bool(o, "canPeng", false);
    a.can_exposed_kong = read_bool(o, "canExposedKong", false);
    a.chi_options = read_list<ChiOption>(
        o.value("chiOptions"),
        [](const QJsonValue& c) -> std::optional<ChiOption> {
            if (!c.isObject()) return std::nullopt;
            ChiOption opt = decode_chi_option(c);
            // An option the player could not send back intact is not offered.
            const bool intact =
                opt.pair_tile_ids.size() == 2 && opt.pair_tile_ids[0] >= 0 && opt.pair_tile_ids[1] >= 0;
            return intact ? std::optional<ChiOption>(std::move(opt)) : std::nullopt;
        },
        3);  // at most three runs contain one tile
    a.concealed_kong_kinds = read_kinds(o.value("concealedKongKinds"));
    a.added_kong_tile_ids = read_ids(o.value("addedKongTileIds"));
    a.can_pass = read_bool(o, "canPass", false);
    return a;
}

SeatView WireCodec::decode_seat_view(const QJsonValue& value, int seat) {
    const QJsonObject o = obj_of(value);
    SeatView s;
    s.seat = seat;
    s.is_dealer = read_bool(o, "isDealer", false);
    s.hand_count = read_clamped(o, "handCount", 0, 0, MAX_LIST);
    s.flowers = decode_tiles(o.value("flowers"));
    s.melds = decode_melds(o.value("melds"));
    s.discards = decode_tiles(o.value("discards"));
    s.score = read_int(o, "score", 0);
    s.gold_discard_locked = read_bool(o, "goldDiscardLocked", false);
    s.connected = read_opt_bool(o, "connected");
    s.is_tenpai = read_opt_bool(o, "isTenpai");
    return s;
}

FinalHand WireCodec::decode_final_hand(const QJsonValue& value, int index) {
    const QJsonObject o = obj_of(value);
    FinalHand h;
    // A hand without a seat belongs to the seat of its place in the list;
    // reading it as 0 would stack every such hand on one seat.
    h.seat = read_seat(o, "seat").value_or(std::clamp(index, 0, 3));
    h.hand = decode_tiles(o.value("hand"));
    h.gold_count = read_clamped(o, "goldCount", 0, 0, MAX_LIST);
    h.is_tenpai = read_bool(o, "isTenpai", false);
    h.is_winner = read_bool(o, "isWinner", false);
    h.winning_tile_id = read_tile_id(o, "winningTileId");
    return h;
}

std::vector<FinalHand> WireCodec::decode_final_hands(const QJsonValue& value) {
    std::vector<FinalHand> out;
    int index = 0;
    for (const QJsonValue& e : value.toArray()) {
        if (out.size() >= 4) break;
        if (e.isObject()) out.push_back(decode_final_hand(e, index));
        ++index;
    }
    return out;
}

PlayerView WireCodec::decode_player_view(const QJsonValue& value) {
    const QJsonObject o = obj_of(value);
    PlayerView v;
    v.round_id = read_string(o, "roundId");
    v.round_number = std::max(0, read_int(o, "roundNumber", 0));
    v.phase = read_string(o, "phase", std::string(Phase::IDLE));
    if (!is_known_phase(v.phase)) v.phase = std::string(Phase::IDLE);
    v.viewer_seat = read_seat(o, "viewerSeat").value_or(0);
    v.dealer_seat = read_seat(o, "dealerSeat").value_or(0);
    v.dealer_streak = std::max(0, read_int(o, "dealerStreak", 0));
    v.current_turn_seat = read_seat(o, "currentTurnSeat").value_or(0);
    v.gold_tile = read_opt_tile(o, "goldTile");
    v.gold_kind = read_gold_kind(o, "goldKind");
    v.remaining_live_tiles = read_clamped(o, "remainingLiveTiles", 0, 0, MAX_LIST);
    v.remaining_wall_tiles = read_clamped(o, "remainingWallTiles", 0, 0, MAX_LIST);
    if (const QJsonValue ld = o.value("lastDiscard"); ld.isObject()) {
        const QJsonObject ldo = ld.toObject();
        const auto seat = read_seat(ldo, "seat");
        auto tile = read_opt_tile(ldo, "tile");
        if (seat && tile) v.last_discard = LastDiscard{*seat, *tile};
    }
    v.just_drawn_tile_id = read_tile_id(o, "justDrawnTileId");
    v.hand = decode_tiles(o.value("hand"));
    const QJsonArray seats = o.value("seats").toArray();
    for (int i = 0; i < 4; ++i) v.seats.push_back(decode_seat_view(i < seats.size() ? seats.at(i) : QJsonValue(), i));
    v.available_actions = decode_available_actions(o.value("availableActions"));
    v.rules = decode_rules(o.value("rules"));
    if (const QJsonValue r = o.value("lastWinResult"); r.isObject()) v.last_win_result = decode_win_result(r);
    v.is_draw_round = read_bool(o, "isDrawRound", false);
    if (const QJsonValue f = o.value("allFinalHands"); f.isArray()) v.all_final_hands = decode_final_hands(f);
    if (const QJsonValue s = o.value("viewSeq"); s.isDouble()) {
        const double d = s.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) <= 9007199254740992.0)
            v.view_seq = static_cast<long long>(d);
    }
    if (const QJsonValue h = o.value("fairnessHash"); h.isString()) v.fairness_hash = h.toString().toStdString();
    return v;
}

ScoringTable WireCodec::decode_scoring(const QJsonValue& value) {
    const QJsonObject o = obj_of(value);
    const ScoringTable d;
    ScoringTable s;
    s.base = read_int(o, "base", d.base);
    s.flower = read_int(o, "flower", d.flower);
    s.gold_in_hand = read_int(o, "goldInHand", d.gold_in_hand);
    s.exposed_kong = read_int(o, "exposedKong", d.exposed_kong);
    s.concealed_kong = read_int(o, "concealedKong", d.concealed_kong);
    s.zimo_multiplier = read_int(o, "zimoMultiplier", d.zimo_multiplier);
    s.qiangjin_bonus = read_int(o, "qiangjinBonus", d.qiangjin_bonus);
    s.san_jin_dao_bonus = read_int(o, "sanJinDaoBonus", d.san_jin_dao_bonus);
    s.qing_yi_se_bonus = read_int(o, "qingYiSeBonus", d.qing_yi_se_bonus);
    s.jin_que_bonus = read_int(o, "jinQueBonus", d.jin_que_bonus);
    s.tianhu_bonus = read_int(o, "tianhuBonus", d.tianhu_bonus);
    s.jin_long_bonus = read_int(o, "jinLongBonus", d.jin_long_bonus);
    return s;
}

RulesConfig WireCodec::decode_rules(const QJsonValue& value) {
    const QJsonObject o = obj_of(value);
    const RulesConfig d;
    RulesConfig r;
    r.discard_payer_mode = read_string(o, "discardPayerMode", d.discard_payer_mode);
    r.allow_ron_with_gold_in_hand = read_bool(o, "allowRonWithGoldInHand", d.allow_ron_with_gold_in_hand);
    r.gold_discard_locks_ron_for_cycle =
        read_bool(o, "goldDiscardLocksRonForCycle", d.gold_discard_locks_ron_for_cycle);
    r.dead_wall_size = read_clamped(o, "deadWallSize", d.dead_wall_size, 0, MAX_LIST);
    r.scoring = decode_scoring(o.value("scoring"));
    return r;
}

TenpaiWait WireCodec::decode_tenpai_wait(const QJsonValue& value) {
    const QJsonObject o = obj_of(value);
    TenpaiWait w;
    w.tile_kind = read_kind(o, "tileKind");
    w.best_pattern = read_string(o, "bestPattern");
    w.patterns = read_strings(o.value("patterns"));
    w.remaining_count = read_clamped(o, "remainingCount", 0, 0, 4);
    w.ron_allowed = read_bool(o, "ronAllowed", false);
    return w;
}

std::vector<TenpaiWait> WireCodec::decode_waits(const QJsonValue& value) {
    return read_objects<TenpaiWait>(value, decode_tenpai_wait, FE::ALL_SUITED_KINDS.size());
}

ScoreLineItem WireCodec::decode_score_line_item(const QJsonValue& value) {
    const QJsonObject o = obj_of(value);
    return ScoreLineItem{read_string(o, "label"), read_int(o, "value", 0), read_string(o, "kind")};
}

WinResult WireCodec::decode_win_result(const QJsonValue& value) {
    const QJsonObject o = obj_of(value);
    WinResult r;
    r.winner_seat = read_seat(o, "winnerSeat").value_or(0);
    r.pattern = read_string(o, "pattern");
    r.win_type = read_string(o, "winType");
    r.loser_seat = read_seat(o, "loserSeat");
    if (const QJsonValue t = o.value("winningTile"); t.isObject()) r.winning_tile = decode_tile(t);
    r.winning_tile_id = read_tile_id(o, "winningTileId");
    r.winning_hand = decode_tiles(o.value("winningHand"));
    r.winning_melds = decode_melds(o.value("winningMelds"));
    r.winning_flowers = decode_tiles(o.value("winningFlowers"));
    r.gold_kind = read_gold_kind(o, "goldKind").value_or(TileKind());
    r.gold_count_in_hand = read_clamped(o, "goldCountInHand", 0, 0, MAX_LIST);
    r.additive_total = read_int(o, "additiveTotal", 0);
    r.pattern_bonus = read_int(o, "patternBonus", 0);
    r.unit_per_opponent = read_int(o, "unitPerOpponent", 0);
    r.line_items = read_objects<ScoreLineItem>(o.value("lineItems"), decode_score_line_item);
    const QJsonArray d = o.value("deltas").toArray();
    for (int i = 0; i < 4 && i < d.size(); ++i) r.deltas[i] = int_of(d.at(i)).value_or(0);
    return r;
}

// ================================================================ messages

QJsonObject WireCodec::game_action_payload(const GameAction& action) {
    return QJsonObject{{"action", to_json(action)}};
}

GameStateMessage WireCodec::decode_game_state_payload(const QJsonObject& payload) {
    GameStateMessage m;
    if (const QJsonValue v = payload.value("view"); v.isObject()) m.view = decode_player_view(v);
    m.events = decode_events(payload.value("events"));
    m.turn_timer = obj_of(payload.value("turnTimer"));
    return m;
}

QByteArray WireCodec::to_compact_text(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
