// Hostile "game_state" payloads: real views and events of a played round,
// mutated at random (wrong types, huge and negative numbers, oversized lists,
// deep nesting, missing keys, damaged text), go through GameState. Whatever
// arrives, the records handed on stay within the ranges the screens and the
// evaluator rely on, the evaluator runs on them without fault, decoding is
// stable, and the countdown figures stay sane.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <random>

#include "app_config.h"
#include "fuzhou_evaluator.h"
#include "fuzhou_local_engine.h"
#include "game_state.h"
#include "test_credential_fake_store.h"
#include "wire_codec.h"

namespace {

using FE = FuzhouEvaluator;

// Makes a repeatable byte stream from the seed. The state sits behind a shared pointer, so copies
// of the returned function continue one stream instead of each starting over.
FuzhouLocalEngine::ByteSource seeded_bytes(std::uint64_t seed) {
    auto state = std::make_shared<std::uint64_t>(seed);
    return [state](std::uint8_t* out, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            *state = *state * 6364136223846793005ULL + 1442695040888963407ULL;
            // The top byte is used because the low bits of such a generator, which works modulo
            // 2^64, repeat after very short periods.
            out[i] = std::uint8_t(*state >> 56);
        }
    };
}

// Payloads of one played round: every view of seat 0 with the events that led to it.
QList<QJsonObject> corpus() {
    QList<QJsonObject> out;
    FuzhouLocalEngine engine(seeded_bytes(11), 11);
    // The events are produced by the call in the argument, before the body runs, so the view taken
    // here already shows the table after them.
    auto add = [&](const EventList& events) {
        QJsonObject timer{{"enabled", true}, {"baseMaxSec", 10}, {"reserveMaxSec", 20},
                          {"serverNowMs", 1700000000000.0},
                          {"seats", QJsonArray{QJsonObject{{"seat", 0}, {"active", true}, {"baseSec", 10},
                                                           {"reserveSec", 20}, {"deadlineMs", 1700000020000.0}},
                                               QJsonObject{{"seat", 1}, {"active", false}, {"baseSec", 10},
                                                           {"reserveSec", 20}, {"deadlineMs", QJsonValue()}}}}};
        out << QJsonObject{{"view", WireCodec::to_json(engine.get_player_view(0))},
                           {"events", WireCodec::events_to_json(events)},
                           {"turnTimer", timer}};
    };
    add(engine.start_round());
    // The step limit ends the loop even if the round does not reach its end.
    for (int step = 0; step < 400 && engine.phase() != Phase::ROUND_END; ++step) {
        // Seats that still owe a reaction act first; only when there are none does the seat whose
        // turn it is move.
        std::vector<int> actors = engine.reaction_pending_seats();
        if (actors.empty()) actors = {engine.current_turn_seat()};
        for (int seat : actors) {
            const GameAction a = engine.choose_ai_action(seat);
            if (!a.empty()) add(engine.apply_action(a));
        }
    }
    return out;
}

// Draws every choice from one generator. mt19937 gives the same numbers on every platform, and the
// plain remainder in below() avoids the library's distributions, which do not, so a seed repeats
// the same mutations.
class Mutator {
public:
    explicit Mutator(std::uint32_t seed) : _rng(seed) {}

    // Gives 0 for an empty range instead of dividing by zero. An index taken from it is valid only
    // if the container is not empty, which callers check first.
    int below(int n) { return n <= 0 ? 0 : int(_rng() % std::uint32_t(n)); }

    QJsonValue nasty() {
        switch (below(16)) {
        case 0: return QJsonValue();
        // Not the same as null: inserting an undefined value into a QJsonObject removes the key.
        case 1: return QJsonValue(QJsonValue::Undefined);
        case 2: return below(2) == 0;
        case 3: return QStringLiteral("5s");
        case 4: return QString();
        case 5: return 1e308;
        case 6: return -1e308;
        case 7: return 9007199254740993.0;
        // 2^53 + 1, which a double cannot hold and rounds to 2^53. The next two lie one step
        // outside the 32-bit int range on either side.
        case 8: return -2147483649.0;
        case 9: return 2147483648.0;
        case 10: return 0.5;
        case 11: return -1;
        case 12: return below(200) - 20;
        // Yields -20 to 179, so it falls on both sides of the tile ids from -1 to 143 and of the
        // seats from 0 to 3.
        case 13: {  // a list far longer than a round can hold
            QJsonArray a;
            // Each element is valid by itself, a tile or a bare id, so only the length of the list
            // is wrong.
            const QJsonValue e = below(2) ? QJsonValue(QJsonObject{{"id", below(144)}, {"kind", "1m"}})
                                          : QJsonValue(below(144));
            for (int i = 0; i < 3000; ++i) a.append(e);
            return a;
        }
        case 14: {  // deep nesting
            QJsonValue v = QJsonObject{{"id", 1}};
            for (int i = 0; i < 200; ++i) v = below(2) ? QJsonValue(QJsonArray{v}) : QJsonValue(QJsonObject{{"tiles", v}});
            return v;
        }
        default: return QJsonObject();
        }
    }

    // One change somewhere in the tree below `v`.
    QJsonValue mutate(const QJsonValue& v, int depth = 0) {
        // At each level one time in six the whole subtree is replaced, and below twelve levels
        // always, which bounds the recursion.
        if (depth > 12 || below(6) == 0) return nasty();
        if (v.isObject()) {
            QJsonObject o = v.toObject();
            if (o.isEmpty()) return nasty();
            const QStringList keys = o.keys();
            const QString k = keys.at(below(int(keys.size())));
            // One time in five the key is removed, one time in five its value is replaced, and
            // otherwise the change goes deeper.
            switch (below(5)) {
            case 0: o.remove(k); break;
            case 1: o.insert(k, nasty()); break;
            default: o.insert(k, mutate(o.value(k), depth + 1)); break;
            }
            return o;
        }
        if (v.isArray()) {
            QJsonArray a = v.toArray();
            if (a.isEmpty()) return below(2) ? nasty() : QJsonValue(QJsonArray{nasty()});
            const int i = below(int(a.size()));
            switch (below(5)) {
            case 0: a.removeAt(i); break;
            // Repeats one element 200 times, so a list of valid entries grows too long and is full
            // of duplicates.
            case 1: for (int n = 0; n < 200; ++n) a.append(a.at(i)); break;
            default: a.replace(i, mutate(a.at(i), depth + 1)); break;
            }
            return a;
        }
        // Numbers, strings, booleans and null have nothing below them, so they are replaced
        // outright.
        return nasty();
    }

    // Damaged text: a few bytes flipped, or the text cut short.
    QByteArray damage(QByteArray text) {
        // The steps below index into the text and need at least one byte.
        if (text.isEmpty()) return text;
        // The length kept is at most one byte short of the whole, so the cut always removes
        // something.
        if (below(3) == 0) return text.left(below(int(text.size())));
        for (int n = below(4) + 1; n > 0; --n)
            text[below(int(text.size()))] = char(below(256));
        return text;
    }

private:
    std::mt19937 _rng;
};

bool known_kind(const std::string& k) {
    return std::find(FE::ALL_KINDS_ATLAS.begin(), FE::ALL_KINDS_ATLAS.end(), k) != FE::ALL_KINDS_ATLAS.end();
}

// Returns the first problem found as text, or an empty string if there is none. An id of -1 and an
// empty kind are both accepted; any other kind must be one the evaluator lists.
QString check_tiles(const TileList& tiles, const char* what) {
    if (tiles.size() > size_t(WireCodec::MAX_LIST)) return QStringLiteral("%1: %2 tiles").arg(what).arg(tiles.size());
    for (const Tile& t : tiles) {
        if (t.id < -1 || t.id > 143) return QStringLiteral("%1: tile id %2").arg(what).arg(t.id);
        if (!t.kind.empty() && !known_kind(t.kind))
            return QStringLiteral("%1: kind %2").arg(what, QString::fromStdString(t.kind));
    }
    return {};
}

bool seat_ok(int s) { return s >= 0 && s <= 3; }
// A seat that is absent is fine; one that is present must be 0 to 3.
bool seat_ok(const std::optional<int>& s) { return !s || seat_ok(*s); }

// What the screens rely on; empty when all holds.
QString check_view(const PlayerView& v) {
    // Checked first because the loop below, and later the evaluator call, index the four seats
    // directly.
    if (v.seats.size() != 4) return QStringLiteral("seats: %1").arg(v.seats.size());
    for (int i = 0; i < 4; ++i) {
        const SeatView& s = v.seats[size_t(i)];
        // Screens may use a seat number as an index into this list, so entry and number must
        // agree.
        if (s.seat != i) return QStringLiteral("seat entry %1 is seat %2").arg(i).arg(s.seat);
        if (s.hand_count < 0 || s.hand_count > WireCodec::MAX_LIST) return QStringLiteral("handCount %1").arg(s.hand_count);
        for (const QString& e : {check_tiles(s.flowers, "flowers"), check_tiles(s.discards, "discards")})
            if (!e.isEmpty()) return e;
        if (s.melds.size() > size_t(WireCodec::MAX_LIST)) return QStringLiteral("melds");
        for (const Meld& m : s.melds)
            if (const QString e = check_tiles(m.tiles, "meld"); !e.isEmpty() || !seat_ok(m.from_seat))
                return e.isEmpty() ? QStringLiteral("meld fromSeat") : e;
    }
    if (!seat_ok(v.viewer_seat) || !seat_ok(v.dealer_seat) || !seat_ok(v.current_turn_seat))
        return QStringLiteral("seat out of range");
    // A gold kind must be one of the suited tiles; being a known kind is not enough.
    if (v.gold_kind && FE::suited_index_of(*v.gold_kind) < 0) return QStringLiteral("gold kind");
    if (v.last_discard && !seat_ok(v.last_discard->seat)) return QStringLiteral("last discard seat");
    if (const QString e = check_tiles(v.hand, "hand"); !e.isEmpty()) return e;
    if (v.remaining_live_tiles < 0 || v.remaining_wall_tiles < 0) return QStringLiteral("wall counts");
    // A tile can complete at most three runs: a 5 fits 3-4, 4-6 and 6-7.
    if (v.available_actions.chi_options.size() > 3) return QStringLiteral("chi options");
    const std::vector<FinalHand> finals = v.all_final_hands.value_or(std::vector<FinalHand>{});
    if (finals.size() > 4) return QStringLiteral("final hands");
    for (const FinalHand& h : finals)
        if (const QString e = check_tiles(h.hand, "final hand"); !e.isEmpty() || !seat_ok(h.seat))
            return e.isEmpty() ? QStringLiteral("final hand seat") : e;
    if (v.last_win_result) {
        const WinResult& r = *v.last_win_result;
        if (!seat_ok(r.winner_seat) || !seat_ok(r.loser_seat)) return QStringLiteral("win seats");
        if (const QString e = check_tiles(r.winning_hand, "winning hand"); !e.isEmpty()) return e;
    }
    return {};
}

// Every seat and tile in an event is optional or has a range to keep; the first one out of range
// is reported.
QString check_event(const GameEvent& e) {
    if (!seat_ok(e.seat) || !seat_ok(e.from_seat) || !seat_ok(e.dealer_seat)) return QStringLiteral("event seat");
    if (e.eligible_seats)
        for (int s : *e.eligible_seats)
            if (!seat_ok(s)) return QStringLiteral("eligible seat");
    for (const auto& t : {e.tile, e.flower, e.replacement, e.gold_tile})
        if (t)
            if (const QString err = check_tiles({*t}, "event tile"); !err.isEmpty()) return err;
    return {};
}

}  // namespace

class TestGameStateFuzz : public QObject {
    Q_OBJECT

private slots:
    void hostile_game_state_payloads() {
        QTemporaryDir dir;
        FakeCredentialStore::Shared creds;
        AppConfig config(dir.path(), std::make_unique<FakeCredentialStore>(&creds));
        GameState gs(&config);
        // The same moment as serverNowMs in the corpus, so an untouched payload gives an offset of
        // 0 and 20 s left for seat 0.
        gs.set_wall_clock([] { return qint64(1700000000000); });

        const QList<QJsonObject> seeds = corpus();
        // Makes sure that the played round really gave a varied set of payloads to mutate.
        QVERIFY(seeds.size() > 20);

        std::optional<PlayerView> got_view;
        EventList got_events;
        int signals_seen = 0;
        connect(&gs, &GameState::game_state_updated, this,
                [&](const std::optional<PlayerView>& v, const EventList& e, const QJsonObject&) {
                    got_view = v;
                    got_events = e;
                    ++signals_seen;
                });

        // A ready hand's waits, before and after all the hostile input: what
        // the evaluator keeps between calls is not spoilt by it.
        const std::vector<TileKind> ready{"1m", "2m", "3m", "4p", "5p", "6p", "7s", "8s", "9s", "2m", "3m",
                                          "4m", "5s", "5s", "6s", "7s"};
        // The 16 tiles hold the runs 123m, 456p, 789s and 234m and leave 5s 5s 6s 7s, which a 5s
        // or an 8s turns into a pair and a run. The second argument is the gold kind, which the
        // hand does not contain.
        const auto waits_before = FE::compute_tenpai_waits(ready, "9p");
        QVERIFY(!waits_before.empty());

        Mutator mut(20261231);
        QElapsedTimer clock;
        clock.start();
        int sent = 0;
        // The time limit keeps a slow machine from running on; the minimum checked at the end
        // makes sure that enough was still tested.
        for (int i = 0; i < 4000 && clock.elapsed() < 15000; ++i) {
            QJsonObject payload = seeds.at(mut.below(int(seeds.size())));
            // One to three changes are stacked. If the root itself is replaced by something that
            // is not an object, toObject() makes it an empty payload, which is sent as well.
            for (int n = mut.below(3) + 1; n > 0; --n) payload = mut.mutate(payload).toObject();
            if (mut.below(4) == 0) {
                // Through damaged text, as a frame would arrive; what no
                // longer parses as an object never reaches the hub.
                const QJsonDocument doc = QJsonDocument::fromJson(
                    mut.damage(QJsonDocument(payload).toJson(QJsonDocument::Compact)));
                if (!doc.isObject()) continue;
                payload = doc.object();
            }
            const int before = signals_seen;
            gs.on_game_state(payload);
            ++sent;
            // Each message must be announced exactly once, however damaged it is. The signal is
            // delivered before on_game_state() returns, so the records captured above belong to
            // this payload.
            QCOMPARE(signals_seen, before + 1);
            // Kept for the failure messages and cut to 600 bytes, since a payload may carry lists
            // of thousands of entries.
            const QByteArray what = QJsonDocument(payload).toJson(QJsonDocument::Compact).left(600);

            for (const GameEvent& e : got_events) {
                const QString err = check_event(e);
                QVERIFY2(err.isEmpty(), qPrintable(err + QStringLiteral(" in ") + QString::fromUtf8(what)));
            }
            if (got_view) {
                const PlayerView& v = *got_view;
                const QString err = check_view(v);
                QVERIFY2(err.isEmpty(), qPrintable(err + QStringLiteral(" in ") + QString::fromUtf8(what)));
                // Decoding what was decoded changes nothing.
                QVERIFY2(WireCodec::decode_player_view(WireCodec::to_json(v)) == v, what.constData());
                // The evaluator takes the records as they are.
                const std::vector<TileKind> kinds = FE::kinds_of(v.hand);
                const std::string gold = v.gold_kind.value_or(TileKind());
                (void)FE::compute_tenpai_waits(kinds, gold, v.seats[size_t(v.viewer_seat)].melds);
                (void)FE::evaluate_concealed_kinds(kinds, gold);
                (void)FE::estimate_wildcard_deficit(kinds, gold);
                // sort_hand() reorders the list it is given, so it gets a copy.
                TileList sorted = v.hand;
                FE::sort_hand(sorted, gold);
            }
            // The mutated timer is now the hub's current one. A seat without a countdown is
            // acceptable, but any figures that are given must be consistent.
            for (int seat = 0; seat < 4; ++seat) {
                if (const auto c = gs.compute_seat_countdown(seat)) {
                    QVERIFY2(c->base_sec >= 0 && c->reserve_sec >= 0 && c->total_sec >= c->base_sec &&
                                 c->total_sec >= c->reserve_sec && c->progress >= 0.0 && c->progress <= 1.0,
                             what.constData());
                }
            }
        }
        // The same question as before the loop must get the same answer.
        QVERIFY(FE::compute_tenpai_waits(ready, "9p") == waits_before);
        qInfo("%d hostile payloads handled", sent);
        // Damaged texts that no longer parse are skipped and not counted, and the time limit may
        // end the loop early, so a run that tested too little fails here.
        QVERIFY(sent > 1000);
    }
};

QTEST_GUILESS_MAIN(TestGameStateFuzz)
#include "test_game_state_fuzz.moc"
