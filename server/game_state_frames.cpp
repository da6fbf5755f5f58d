/*
 * Builds each watching seat's game_state frame by appending JSON text straight to byte arrays, the
 * static writers handling single records and `build` putting the frame together. `build` first
 * writes a tail common to all seats, then for each seat an opening of its own followed by that
 * tail, so the order of the pieces is fixed: the tail also holds the closing braces. The texts of
 * the rules, the last win and the public seats live in members between calls and are rewritten
 * only when the record compared with them differs. Calls therefore change the object, even though
 * their result depends only on the arguments.
 */
#include "game_state_frames.h"
#include "wire_codec.h"

#include <QJsonDocument>

#include <charconv>

namespace {
using F = GameStateFrames;

// `"name":` for a key given as a literal.
template <size_t N>
void key(QByteArray &out, const char (&name)[N])
{
    out += '"';
    // N counts the literal's closing NUL, so "seat" has N = 5 and four bytes are copied. Names go
    // out unescaped, so a key must not contain a quote, a backslash or a control character.
    out.append(name, qsizetype(N - 1));
    out += "\":";
}

// The comma goes before every element but the first, so {3, 7} gives [3,7] and an empty vector
// gives []. The other list writers here follow the same pattern.
void write_ints(QByteArray &out, const std::vector<int> &values)
{
    out += '[';
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += ',';
        F::write_int(out, values[i]);
    }
    out += ']';
}

void write_strings(QByteArray &out, const std::vector<std::string> &values)
{
    out += '[';
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += ',';
        F::write_string(out, values[i]);
    }
    out += ']';
}

template <typename T>
void write_opt_int(QByteArray &out, const std::optional<T> &value)
{
    // An empty optional still yields a value, because the caller has already written the key. This
    // differs from the optional fields of melds, seats and events, whose key is left out
    // altogether.
    if (value)
        F::write_int(out, *value);
    else
        out += "null";
}

// The result is never empty, since even an object without members becomes {}. The caches below
// rely on this when they take an empty text to mean "not written yet".
QByteArray compact(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
QByteArray compact(const QJsonArray &a) { return QJsonDocument(a).toJson(QJsonDocument::Compact); }
} // namespace

// Copies runs of ordinary bytes in one go and stops only at bytes JSON requires to be escaped. For
// a"b the run a is copied, then \", then the last run b. Bytes from 0x80 up pass unchanged, so the
// output is valid UTF-8 only if the input is.
void GameStateFrames::write_string(QByteArray &out, std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    size_t plain = 0; // start of the run not yet copied
    for (size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, a UTF-8 byte such as 0xE4 would be negative, fail the >= 0x20 test
        // and be escaped as if it were a control character.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        // With two escaped characters side by side the run has length zero and nothing is copied.
        out.append(text.data() + plain, qsizetype(i - plain));
        plain = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    // Copies what follows the last escape; a text that needs no escaping is copied whole here.
    out.append(text.data() + plain, qsizetype(text.size() - plain));
    out += '"';
}

void GameStateFrames::write_int(QByteArray &out, long long value)
{
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room and its error code needs no check. It writes no closing NUL, hence the length taken
    // from r.ptr.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, qsizetype(r.ptr - buf));
}

void GameStateFrames::write_bool(QByteArray &out, bool value) { out += value ? "true" : "false"; }

void GameStateFrames::write_tile(QByteArray &out, const Tile &tile)
{
    out += "{\"id\":";
    write_int(out, tile.id);
    out += ",\"kind\":";
    write_string(out, tile.kind);
    out += '}';
}

void GameStateFrames::write_tiles(QByteArray &out, const TileList &tiles)
{
    out += '[';
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (i > 0)
            out += ',';
        write_tile(out, tiles[i]);
    }
    out += ']';
}

void GameStateFrames::write_meld(QByteArray &out, const Meld &meld)
{
    out += '{';
    key(out, "type");
    write_string(out, meld.type);
    out += ',';
    key(out, "tiles");
    write_tiles(out, meld.tiles);
    // The test is for presence, not for value: a from_seat of 0 is still written, and only a
    // missing one drops the key.
    if (meld.from_seat) {
        out += ',';
        key(out, "fromSeat");
        write_int(out, *meld.from_seat);
    }
    if (meld.called_tile_id) {
        out += ',';
        key(out, "calledTileId");
        write_int(out, *meld.called_tile_id);
    }
    out += '}';
}

// The text must depend on the SeatView alone, because `seat_text` reuses it for as long as the
// view compares equal. Anything read from elsewhere would go stale there.
void GameStateFrames::write_seat(QByteArray &out, const SeatView &s)
{
    out += '{';
    key(out, "seat");
    write_int(out, s.seat);
    out += ',';
    key(out, "isDealer");
    write_bool(out, s.is_dealer);
    out += ',';
    key(out, "handCount");
    write_int(out, s.hand_count);
    out += ',';
    key(out, "flowers");
    write_tiles(out, s.flowers);
    out += ',';
    key(out, "melds");
    out += '[';
    for (size_t i = 0; i < s.melds.size(); ++i) {
        if (i > 0)
            out += ',';
        write_meld(out, s.melds[i]);
    }
    out += "],";
    key(out, "discards");
    write_tiles(out, s.discards);
    out += ',';
    key(out, "score");
    write_int(out, s.score);
    out += ',';
    key(out, "goldDiscardLocked");
    write_bool(out, s.gold_discard_locked);
    // A reader can tell three cases apart here: true, false and no key at all. The same holds for
    // isTenpai.
    if (s.connected) {
        out += ',';
        key(out, "connected");
        write_bool(out, *s.connected);
    }
    if (s.is_tenpai) {
        out += ',';
        key(out, "isTenpai");
        write_bool(out, *s.is_tenpai);
    }
    out += '}';
}

// Unlike events, this object has a fixed shape: a false flag, an empty pattern and an empty list
// are all written, so a reader finds every key in every frame.
void GameStateFrames::write_actions(QByteArray &out, const AvailableActions &a)
{
    out += '{';
    key(out, "canDiscard");
    write_bool(out, a.can_discard);
    out += ',';
    key(out, "discardableTileIds");
    write_ints(out, a.discardable_tile_ids);
    out += ',';
    key(out, "canZimo");
    write_bool(out, a.can_zimo);
    out += ',';
    key(out, "zimoPattern");
    write_string(out, a.zimo_pattern);
    out += ',';
    key(out, "canSanJinDao");
    write_bool(out, a.can_san_jin_dao);
    out += ',';
    key(out, "canTianhu");
    write_bool(out, a.can_tianhu);
    out += ',';
    key(out, "tianhuPattern");
    write_string(out, a.tianhu_pattern);
    out += ',';
    key(out, "canQiangjin");
    write_bool(out, a.can_qiangjin);
    out += ',';
    key(out, "qiangjinDiscardTileIds");
    write_ints(out, a.qiangjin_discard_tile_ids);
    out += ',';
    key(out, "qiangjinPattern");
    write_string(out, a.qiangjin_pattern);
    out += ',';
    key(out, "canRon");
    write_bool(out, a.can_ron);
    out += ',';
    key(out, "ronPattern");
    write_string(out, a.ron_pattern);
    out += ',';
    key(out, "canPeng");
    write_bool(out, a.can_peng);
    out += ',';
    key(out, "canExposedKong");
    write_bool(out, a.can_exposed_kong);
    out += ',';
    key(out, "chiOptions");
    out += '[';
    for (size_t i = 0; i < a.chi_options.size(); ++i) {
        const ChiOption &c = a.chi_options[i];
        if (i > 0)
            out += ',';
        out += '{';
        key(out, "pairTileIds");
        write_ints(out, c.pair_tile_ids);
        out += ',';
        key(out, "pairKinds");
        write_strings(out, c.pair_kinds);
        out += ',';
        key(out, "sequenceKinds");
        write_strings(out, c.sequence_kinds);
        out += '}';
    }
    out += "],";
    key(out, "concealedKongKinds");
    write_strings(out, a.concealed_kong_kinds);
    out += ',';
    key(out, "addedKongTileIds");
    write_ints(out, a.added_kong_tile_ids);
    out += ',';
    key(out, "canPass");
    write_bool(out, a.can_pass);
    out += '}';
}

// Not static like the other writers, because a win's result goes through the cache in `win_text`.
void GameStateFrames::write_events(QByteArray &out, const EventList &events)
{
    out += '[';
    for (size_t i = 0; i < events.size(); ++i) {
        const GameEvent &e = events[i];
        if (i > 0)
            out += ',';
        out += '{';
        key(out, "type");
        // The type is written for every event and comes first, so each later key can put a comma
        // before itself without checking whether something precedes it.
        write_string(out, e.type);
        // Every key below is present only when the event carries it.
        const auto next = [&out]() -> QByteArray & {
            out += ',';
            return out;
        };
        if (e.seat) {
            key(next(), "seat");
            write_int(out, *e.seat);
        }
        if (e.from_seat) {
            key(next(), "fromSeat");
            write_int(out, *e.from_seat);
        }
        if (e.tile) {
            key(next(), "tile");
            write_tile(out, *e.tile);
        }
        if (e.flower) {
            key(next(), "flower");
            write_tile(out, *e.flower);
        }
        if (e.replacement) {
            key(next(), "replacement");
            write_tile(out, *e.replacement);
        }
        if (e.meld) {
            key(next(), "meld");
            write_meld(out, *e.meld);
        }
        if (e.meld_type) {
            key(next(), "meldType");
            write_string(out, *e.meld_type);
        }
        if (e.is_gold) {
            key(next(), "isGold");
            write_bool(out, *e.is_gold);
        }
        if (e.from_tail) {
            key(next(), "fromTail");
            write_bool(out, *e.from_tail);
        }
        if (e.dealer_seat) {
            key(next(), "dealerSeat");
            write_int(out, *e.dealer_seat);
        }
        if (e.dealer_streak) {
            key(next(), "dealerStreak");
            write_int(out, *e.dealer_streak);
        }
        if (e.gold_tile) {
            key(next(), "goldTile");
            write_tile(out, *e.gold_tile);
        }
        if (e.gold_kind) {
            key(next(), "goldKind");
            write_string(out, *e.gold_kind);
        }
        if (e.eligible_seats) {
            key(next(), "eligibleSeats");
            write_ints(out, *e.eligible_seats);
        }
        if (e.result) {
            key(next(), "result");
            // Appending copies the bytes at once, so a later event with a different result may
            // overwrite the cached text without harm.
            out += win_text(*e.result);
        }
        if (e.reason) {
            key(next(), "reason");
            write_string(out, *e.reason);
        }
        out += '}';
    }
    out += ']';
}

// Keeps the text of one result only. When the same win stands in the events and in
// last_win_result, it is converted once and reused, also by later updates. The returned reference
// shows new text after a call with a different result, so it should be copied before the next
// call.
const QByteArray &GameStateFrames::win_text(const WinResult &result)
{
    // The empty test covers the first call: a result equal to the default-constructed _win_seen
    // would otherwise match and return a text that was never written.
    if (_win.isEmpty() || !(_win_seen == result)) {
        _win_seen = result;
        _win = compact(WireCodec::to_json(result));
    }
    return _win;
}

// The index must be below 4, the size of _seats; `build` checks it before calling.
const QByteArray &GameStateFrames::seat_text(size_t index, const SeatView &seat)
{
    // Most moves change one seat: the others keep their text.
    auto &[seen, text] = _seats[index];
    if (text.isEmpty() || !(seen == seat)) {
        seen = seat;
        // `write_seat` appends, so without this the new text would follow the old one.
        text.clear();
        write_seat(text, seat);
    }
    return text;
}

const QByteArray &GameStateFrames::rules_text(const RulesConfig &rules)
{
    // As with the win, the empty test forces a first conversion even when the rules equal the
    // default ones.
    if (_rules.isEmpty() || !(_rules_seen == rules)) {
        _rules_seen = rules;
        _rules = compact(WireCodec::to_json(rules));
    }
    return _rules;
}

// The result has one entry per seat, and a seat without a view gets an empty array. The common
// part is read from a single view, so a field that differs between seats must be written in the
// loop at the end, never in `shared`, or one seat's data would reach the others.
std::array<QByteArray, 4> GameStateFrames::build(const std::array<const PlayerView *, 4> &views,
                                                 const std::array<const EventList *, 4> &events,
                                                 const QByteArray &timer_text)
{
    std::array<QByteArray, 4> frames;
    const PlayerView *first = nullptr;
    for (const PlayerView *v : views)
        first = first ? first : v;
    // Nobody is watching: four empty frames go back and the caches stay as they were.
    if (!first)
        return frames;

    // What every seat is shown alike, from any one seat's view.
    const PlayerView &v = *first;
    // This is a fragment, not an object: it starts with a key in the middle of "view" and has no
    // opening brace of its own.
    QByteArray shared;
    shared.reserve(4096);
    key(shared, "roundId");
    write_string(shared, v.round_id);
    shared += ',';
    key(shared, "roundNumber");
    write_int(shared, v.round_number);
    shared += ',';
    key(shared, "phase");
    write_string(shared, v.phase);
    shared += ',';
    key(shared, "dealerSeat");
    write_int(shared, v.dealer_seat);
    shared += ',';
    key(shared, "dealerStreak");
    write_int(shared, v.dealer_streak);
    shared += ',';
    key(shared, "currentTurnSeat");
    write_int(shared, v.current_turn_seat);
    shared += ',';
    key(shared, "goldTile");
    if (v.gold_tile)
        write_tile(shared, *v.gold_tile);
    else
        shared += "null";
    shared += ',';
    key(shared, "goldKind");
    // An empty kind is sent as null, the same as a missing one.
    if (v.gold_kind && !v.gold_kind->empty())
        write_string(shared, *v.gold_kind);
    else
        shared += "null";
    shared += ',';
    key(shared, "remainingLiveTiles");
    write_int(shared, v.remaining_live_tiles);
    shared += ',';
    key(shared, "remainingWallTiles");
    write_int(shared, v.remaining_wall_tiles);
    shared += ',';
    key(shared, "lastDiscard");
    if (v.last_discard) {
        shared += "{\"seat\":";
        write_int(shared, v.last_discard->seat);
        shared += ",\"tile\":";
        write_tile(shared, v.last_discard->tile);
        shared += '}';
    } else {
        shared += "null";
    }
    shared += ',';
    key(shared, "seats");
    shared += '[';
    for (size_t i = 0; i < v.seats.size(); ++i) {
        if (i > 0)
            shared += ',';
        // _seats has four entries; a seat past them is written directly, without a cache.
        if (i < _seats.size())
            shared += seat_text(i, v.seats[i]);
        else
            write_seat(shared, v.seats[i]);
    }
    shared += "],";
    key(shared, "rules");
    shared += rules_text(v.rules);
    shared += ',';
    key(shared, "lastWinResult");
    if (v.last_win_result)
        shared += win_text(*v.last_win_result);
    else
        shared += "null";
    shared += ',';
    key(shared, "isDrawRound");
    write_bool(shared, v.is_draw_round);
    // From here on a missing value drops its key, while goldTile, lastDiscard and lastWinResult
    // above stay in the frame as null.
    if (v.all_final_hands) {
        shared += ',';
        key(shared, "allFinalHands");
        shared += compact(WireCodec::final_hands_to_json(*v.all_final_hands));
    }
    if (v.view_seq) {
        shared += ',';
        key(shared, "viewSeq");
        write_int(shared, *v.view_seq);
    }
    if (v.fairness_hash) {
        shared += ',';
        key(shared, "fairnessHash");
        write_string(shared, *v.fairness_hash);
    }
    // Closes "view", "payload" and the frame itself, which the loop below opens for each seat.
    // Nothing may be added to a frame after this text.
    shared += "}}}";

    // Seats that see the same events share their text.
    std::array<QByteArray, 4> event_texts;
    for (size_t s = 0; s < 4; ++s) {
        if (!views[s])
            continue;
        // Stands in for a null events pointer, so such a seat gets an empty list, [].
        static const EventList none;
        const EventList &seen = events[s] ? *events[s] : none;
        // Looks for an earlier watched seat whose events are equal in content and stops at the
        // first. If seats 0 and 2 see the same list, seat 2 takes the text of seat 0, and the copy
        // shares its bytes. A written text is at least [], so empty means none has been found.
        for (size_t t = 0; t < s && event_texts[s].isEmpty(); ++t) {
            if (views[t] && (events[t] ? *events[t] : none) == seen)
                event_texts[s] = event_texts[t];
        }
        if (event_texts[s].isEmpty())
            write_events(event_texts[s], seen);

        const PlayerView &own = *views[s];
        QByteArray &f = frames[s];
        // The 1024 bytes allow for the seat's own hand and offers. It is only an estimate: a
        // longer frame still grows as needed.
        f.reserve(shared.size() + event_texts[s].size() + timer_text.size() + 1024);
        f += "{\"type\":\"game_state\",\"payload\":{";
        key(f, "events");
        f += event_texts[s];
        f += ',';
        key(f, "turnTimer");
        // Inserted as it is, so it must be one complete JSON value; an empty text would leave
        // turnTimer without a value and spoil the frame.
        f += timer_text;
        f += ',';
        key(f, "view");
        f += '{';
        key(f, "viewerSeat");
        write_int(f, own.viewer_seat);
        f += ',';
        key(f, "justDrawnTileId");
        write_opt_int(f, own.just_drawn_tile_id);
        f += ',';
        key(f, "hand");
        write_tiles(f, own.hand);
        f += ',';
        key(f, "availableActions");
        write_actions(f, own.available_actions);
        f += ',';
        // Must come last, since its closing braces end the frame.
        f += shared;
    }
    return frames;
}
