// Views and events of real rounds survive the trip through JSON text intact,
// for every seat's view at every step.
#include <QtTest>

#include <QJsonDocument>

#include <set>

#include "fuzhou_local_engine.h"
#include "wire_codec.h"

using WC = WireCodec;

namespace {

// Goes through real text, so only what the JSON text can carry reaches the decoder. A parse
// failure gives an empty object, which then shows up as a difference in the comparison.
QJsonValue through_text(const QJsonObject& o)
{
    return QJsonDocument::fromJson(QJsonDocument(o).toJson(QJsonDocument::Compact)).object();
}

// Deterministic shuffle bytes, so every run plays the same rounds.
FuzhouLocalEngine::ByteSource seeded_bytes(std::uint64_t seed)
{
    // Copies of the lambda share one state through the shared_ptr, so the sequence carries on
    // instead of restarting when the source is copied.
    auto state = std::make_shared<std::uint64_t>(seed);
    return [state](std::uint8_t* out, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            *state = *state * 6364136223846793005ULL + 1442695040888963407ULL;
            // The low bits of a power-of-two congruential generator repeat quickly, so the top
            // byte is used. The multiplication wraps modulo 2^64 by design.
            out[i] = std::uint8_t(*state >> 56);
        }
    };
}

}  // namespace

class TestWireRealRounds : public QObject {
    Q_OBJECT
private slots:
    void views_and_events_round_trip()
    {
        std::set<std::string> event_types, phases;
        int views_checked = 0;
        auto check_events = [&](const EventList& events) {
            const QJsonArray a = WC::events_to_json(events);
            const EventList back = WC::decode_events(QJsonDocument::fromJson(QJsonDocument(a).toJson()).array());
            QVERIFY(back == events);
            for (const auto& e : events) event_types.insert(e.type);
        };
        auto check_views = [&](const FuzhouLocalEngine& engine) {
            for (int seat = 0; seat < 4; ++seat) {
                const PlayerView v = engine.get_player_view(seat);
                const PlayerView back = WC::decode_player_view(through_text(WC::to_json(v)));
                // A plain comparison with QFAIL prints both JSON texts, so the differing field can
                // be read from the log.
                if (!(back == v))
                    QFAIL(qPrintable(QString("view of seat %1 in %2 differs:\n%3\n%4")
                                         .arg(seat)
                                         .arg(QString::fromStdString(v.phase),
                                              QString::fromUtf8(WC::to_compact_text(WC::to_json(v))),
                                              QString::fromUtf8(WC::to_compact_text(WC::to_json(back))))));
                phases.insert(v.phase);
                ++views_checked;
            }
        };

        for (std::uint64_t seed : {1u, 7u, 42u}) {
            FuzhouLocalEngine engine(seeded_bytes(seed), seed);
            // The same engine plays four rounds in a row, so later rounds start from the state the
            // earlier ones left.
            for (int round = 0; round < 4; ++round) {
                check_events(engine.start_round());
                check_views(engine);
                // The cap ends a round that makes no progress; the ROUND_END check after the loop
                // then fails instead of the test hanging.
                for (int step = 0; step < 600 && engine.phase() != Phase::ROUND_END; ++step) {
                    // Seats that owe a reaction go first; the seat on turn acts only when nobody
                    // is pending.
                    std::vector<int> actors = engine.reaction_pending_seats();
                    if (actors.empty()) actors = {engine.current_turn_seat()};
                    for (int seat : actors) {
                        const GameAction a = engine.choose_ai_action(seat);
                        if (a.empty()) continue;
                        // The action itself travels too, as a client sends it.
                        const GameAction sent = WC::decode_action(through_text(WC::to_json(a)));
                        QVERIFY(sent == a);
                        // The decoded copy is what gets played, so the round itself depends on the
                        // decoder.
                        check_events(engine.apply_action(sent));
                    }
                    check_views(engine);
                }
                QCOMPARE(QString::fromStdString(engine.phase()), QString("ROUND_END"));
            }
        }
        qInfo("checked %d views; event types seen: %d", views_checked, int(event_types.size()));
        for (const char* t : {"DEAL", "KAI_JIN_FLIPPED", "DISCARD", "DRAW", "FLOWER_REPLACED"})
            QVERIFY2(event_types.count(t), t);
        // Which ending comes up depends on the shuffles, so either one will do.
        QVERIFY(event_types.count("WIN") || event_types.count("ROUND_DRAW"));
        QVERIFY(phases.count("ROUND_END") && phases.count("PLAYER_TURN"));
    }
};

QTEST_APPLESS_MAIN(TestWireRealRounds)
#include "test_wire_real_rounds.moc"
