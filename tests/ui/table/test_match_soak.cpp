// Whole solo matches through the match controller, headless: seat 0 is
// played by the computer player through the submit path (solo auto-play),
// meld assemblies end after their length on the clock and each round-end
// ceremony after its own, and every settlement is answered with the next
// round.
#include <QtTest>

#include <memory>

#include "fuzhou_local_engine.h"
#include "match_controller.h"
#include "match_fakes.h"
#include "match_runner.h"

namespace {

using MC = MatchController;

// Ceremony lengths at "fast" (0.65): a win cut-in and the drawn round.
constexpr double WIN_CEREMONY_SEC = 3.0 * 0.65;
constexpr double DRAW_CEREMONY_SEC = 1.6 * 0.65;
constexpr double FRAME = 1.0 / 30.0;

struct Step {
    GameAction action;
    EventList events;
    PlayerView view;
    bool by_player = false;
};

}  // namespace

class TestMatchSoak : public QObject {
    Q_OBJECT

private slots:
    void seeded_matches_data() {
        QTest::addColumn<quint64>("seed");
        for (quint64 seed : {3ull, 17ull, 2024ull, 90001ull, 5150ull, 777ull, 31337ull, 8ull}) QTest::addRow("seed %llu", seed) << seed;
    }
    void seeded_matches() {
        QFETCH(quint64, seed);
        constexpr int ROUNDS = 5;
        GameClock clock;
        FakeTable table;
        table.clock = &clock;
        table.ends = FakeTable::Ends::AfterLength;
        FakePresentation pres;
        FakeRoom room;
        room.preset = QStringLiteral("blitz");
        std::vector<Step> steps;
        std::unique_ptr<MC> ctl;

        MC::Services s;
        s.clock = &clock;
        s.table = &table;
        s.presentation = &pres;
        s.room = &room;
        s.engine_factory = [seed] { return std::make_unique<FuzhouLocalEngine>(seeded_byte_source(seed), seed); };
        s.solo_trace = [&](const GameAction& a, const EventList& e, const PlayerView& v, bool by_player) {
            steps.push_back({a, e, v, by_player});
        };
        ctl = std::make_unique<MC>(s);

        int settlements = 0;
        QStringList faults;
        pres.on_present = [&](const PlayerView&, const EventList& events) {
            bool win = false, draw = false;
            for (const GameEvent& e : events) {
                win |= e.type == EventType::WIN;
                draw |= e.type == EventType::ROUND_DRAW;
            }
            if (win)
                clock.schedule(WIN_CEREMONY_SEC, [&] { ctl->show_settlement_after_delay(0.18); });
            else if (draw)
                clock.schedule(DRAW_CEREMONY_SEC, [&] { ctl->show_settlement_after_delay(0.25); });
        };
        pres.on_settlement = [&](const PlayerView& v) {
            ++settlements;
            if (v.phase != Phase::ROUND_END) faults << QStringLiteral("settlement before the round's end");
            if (ctl->meld_locked() || ctl->queued_views() != 0)
                faults << QStringLiteral("round %1 ended with the lock held or views queued").arg(v.round_number);
            if (settlements < ROUNDS) clock.schedule(0.5, [&] { ctl->on_settlement_next(); });
        };

        ctl->set_solo_auto_play(true);
        ctl->set_keep_solo_auto_play(true);
        ctl->screen_built();
        ctl->configure_route({{"mode", "solo"}});

        // Frames until the last settlement; a stretch of 60 s of game time
        // without a step is a stall.
        double since_step = 0;
        std::size_t seen = steps.size();
        while (settlements < ROUNDS) {
            clock.tick(FRAME);
            since_step = steps.size() != seen ? 0 : since_step + FRAME;
            seen = steps.size();
            if (since_step > 60.0) {
                const PlayerView& v = *ctl->view();
                QFAIL(qPrintable(QStringLiteral("stalled in round %1 at %2, seat %3 to act")
                                     .arg(v.round_number)
                                     .arg(QString::fromStdString(v.phase))
                                     .arg(v.current_turn_seat)));
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));

        // Every round ended and the next began, on one engine.
        QList<int> starts;
        int player_moves = 0;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Step& st = steps[i];
            if (st.action.empty()) {
                starts << st.view.round_number;
                QVERIFY(i == 0 || steps[i - 1].view.phase == Phase::ROUND_END);
                continue;
            }
            if (!st.by_player) {
                QVERIFY(st.action.seat != 0);
                continue;
            }
            // The player's moves: always for seat 0, never refused.
            ++player_moves;
            QCOMPARE(st.action.seat, 0);
            QVERIFY2(!st.events.empty() || st.view != steps[i - 1].view,
                     qPrintable(QStringLiteral("refused %1 in round %2")
                                    .arg(QString::fromStdString(st.action.type))
                                    .arg(st.view.round_number)));
        }
        QList<int> want;
        for (int n = 1; n <= ROUNDS; ++n) want << n;
        QCOMPARE(starts, want);
        QVERIFY(player_moves >= ROUNDS);

        // The table was shown exactly the engine's views, in order.
        QCOMPARE(table.synced.size(), steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i)
            QVERIFY2(table.synced[i] == steps[i].view, qPrintable(QStringLiteral("view %1 differs").arg(i)));
        QCOMPARE(pres.deepest, 1);
    }
};

QTEST_GUILESS_MAIN(TestMatchSoak)
#include "test_match_soak.moc"
