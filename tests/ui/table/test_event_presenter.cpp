// What a committed batch starts, without a window: a table of batches and
// the requests a recording stage receives, in order; the quick rail's
// replies; the win presentation by pattern and win type.
#include <QtTest>

#include "event_presenter.h"

namespace {

using EP = EventPresenter;

// Turns each request into one line of text, so a whole batch can be compared as a list, order
// included. Flags appear as extra words only when set: "draw 1 motion" also proves that no sound
// was asked for.
struct Recorder : EP::Stage {
    QStringList log;
    void kai_jin(const std::string& gold) override { log << QStringLiteral("kai_jin %1").arg(q(gold)); }
    void flower_arc(const std::string& kind, int rel) override {
        log << QStringLiteral("flower %1 %2").arg(q(kind)).arg(rel);
    }
    // The id follows the kind, and -1 stands for a discard that came without a tile.
    void discard(int rel, const std::string& kind, int id, bool gold) override {
        log << QStringLiteral("discard %1 %2 %3%4").arg(rel).arg(q(kind)).arg(id).arg(gold ? " gold" : "");
    }
    void draw(int rel, bool motion, bool sound) override {
        log << QStringLiteral("draw %1%2%3").arg(rel).arg(motion ? " motion" : "").arg(sound ? " sound" : "");
    }
    void seat_call(const std::string& type, int rel) override { log << QStringLiteral("call %1 %2").arg(q(type)).arg(rel); }
    void voice(int rel, const std::string& cue) override { log << QStringLiteral("voice %1 %2").arg(rel).arg(q(cue)); }
    void submit(const GameAction& a) override { log << QStringLiteral("submit %1").arg(q(a.type)); }
    void win(const EP::Win& w) override {
        // Indexed with the enum value, so the order must match that of EP::WinCeremony; a new
        // value there needs a name here.
        static const char* names[] = {"qiangjin", "big_hand", "cutin"};
        // Reads as ceremony, title, winner, loser, gain, delay, gold: "win cutin 荣 和 w2 l1 8 0.18
        // 9m". A big hand logs its theme key in place of the title. Each further arg() fills the
        // lowest marker left, so the order of the calls is the order of the numbers.
        log << QStringLiteral("win %1 %2 w%3 l%4 %5 %6 %7")
                   .arg(QLatin1String(names[int(w.ceremony)]),
                        q(w.ceremony == EP::WinCeremony::BigHand ? w.theme_key : w.title))
                   .arg(w.winner_rel)
                   .arg(w.loser_rel)
                   .arg(w.gain)
                   .arg(w.settle_delay)
                   .arg(q(w.gold_kind) + (w.grand ? " grand" : ""));
    }
    void round_draw() override { log << QStringLiteral("round_draw"); }
    static QString q(const std::string& s) { return QString::fromStdString(s); }
};

// The bare event the other builders start from. Without a seat it stands for something that
// concerns the whole table, such as the gold flip.
GameEvent ev(std::string_view type, std::optional<int> seat = std::nullopt) {
    GameEvent e;
    e.type = std::string(type);
    e.seat = seat;
    return e;
}

// The tile id is arbitrary, as the recorder logs just the kind of a flower.
GameEvent flower(int seat, const std::string& kind) {
    GameEvent e = ev(EventType::FLOWER_REPLACED, seat);
    e.flower = Tile{130, kind};
    return e;
}

// is_gold keeps its default unless the discard is a gold one, so ordinary discards also check how
// an unset flag is read.
GameEvent discard(int seat, int id, const std::string& kind, bool gold = false) {
    GameEvent e = ev(EventType::DISCARD, seat);
    e.tile = Tile{id, kind};
    if (gold) e.is_gold = true;
    return e;
}

GameEvent gold_flip(const std::string& kind) {
    GameEvent e = ev(EventType::KAI_JIN_FLIPPED);
    e.gold_kind = kind;
    return e;
}

// The seat goes into both the event and the result. deltas is indexed by absolute seat, and the
// winner's entry becomes the gain; left out, it is four zeros. No loser means a win without a
// discarder.
GameEvent win(int winner, const std::string& pattern, const std::string& win_type, std::optional<int> loser,
              std::array<int, 4> deltas = {}) {
    GameEvent e = ev(EventType::WIN, winner);
    WinResult r;
    r.winner_seat = winner;
    r.pattern = pattern;
    r.win_type = win_type;
    r.loser_seat = loser;
    r.deltas = deltas;
    e.result = r;
    return e;
}

// The gold 9m differs from the built-in default 5m, so a 9m in an expected line shows that it came
// from the view.
PlayerView view_of(int viewer = 0) {
    PlayerView v;
    v.viewer_seat = viewer;
    v.gold_kind = "9m";
    return v;
}

}  // namespace

// QtTest keeps the cells of a data table in QVariants, which need these types declared before
// addColumn() and QFETCH use them.
Q_DECLARE_METATYPE(GameEvent)
Q_DECLARE_METATYPE(EventList)
Q_DECLARE_METATYPE(AvailableActions)

class TestEventPresenter : public QObject {
    Q_OBJECT

private slots:
    void batches_data() {
        QTest::addColumn<int>("viewer");
        QTest::addColumn<EventList>("events");
        QTest::addColumn<AvailableActions>("actions");
        QTest::addColumn<bool>("auto_win");
        QTest::addColumn<bool>("no_calls");
        // False means that the calls of the batch were already presented through the meld lock.
        QTest::addColumn<bool>("calls_here");
        QTest::addColumn<QStringList>("expected");

        // Sets of offered actions shared by the rows. ron_or_pung is a copy of pung with the win
        // added, so these two differ in can_ron alone.
        const AvailableActions none;
        AvailableActions zimo;
        zimo.can_discard = zimo.can_zimo = true;
        AvailableActions pung;
        pung.can_peng = pung.can_pass = true;
        AvailableActions ron_or_pung = pung;
        ron_or_pung.can_ron = true;
        AvailableActions opening_win;
        opening_win.can_tianhu = opening_win.can_pass = true;

        // The flip in the batch marks it as the opening. Both flowers stay without an arc, the
        // draw of seat 0 keeps its sound but loses its motion, and the draw of seat 3 leaves no
        // line at all.
        QTest::newRow("the solo opening batch: the gold flip and its line, no flower arcs, draws only sound")
            << 0
            << EventList{ev(EventType::DEAL), flower(0, "2f"), ev(EventType::DRAW, 0), flower(3, "5f"),
                         ev(EventType::DRAW, 3), gold_flip("9m"), ev(EventType::QIANGJIN_WINDOW)}
            << none << false << false << true
            << QStringList{"draw 0 sound", "kai_jin 9m", "voice 0 KAI_JIN"};
        QTest::newRow("a flip without a kind starts nothing")
            << 0 << EventList{ev(EventType::KAI_JIN_FLIPPED)} << none << false << false << true << QStringList{};
        // Without a flip in the batch the flower does arc. The draw by seat 1 moves but is silent,
        // as the sound belongs to the viewer's own draws.
        QTest::newRow("a later flower arcs to the drawer, who draws again with motion")
            << 0 << EventList{flower(1, "3f"), ev(EventType::DRAW, 1)} << none << false << false << true
            << QStringList{"flower 3f 1", "draw 1 motion"};
        QTest::newRow("flower without a kind arcs a 1f")
            << 0 << EventList{ev(EventType::FLOWER_REPLACED, 2)} << none << false << false << true
            << QStringList{"flower 1f 2"};
        // Seats are turned to the viewer's side: (seat - viewer + 4) % 4 makes seat 1 into 0 and
        // seat 3 into 2 for viewer 1.
        QTest::newRow("the viewer's discard flies from its rack tile, another's from its seat (viewer 1)")
            << 1 << EventList{discard(1, 17, "3p"), discard(3, 40, "9m", true)} << none << false << false << true
            << QStringList{"discard 0 3p 17", "discard 2 9m 40 gold"};
        QTest::newRow("a discard without a tile flies a 1m")
            << 0 << EventList{ev(EventType::DISCARD, 2)} << none << false << false << true
            << QStringList{"discard 2 1m -1"};
        QTest::newRow("the player's own draw sounds")
            << 0 << EventList{ev(EventType::DRAW, 0)} << none << false << false << true
            << QStringList{"draw 0 motion sound"};
        QTest::newRow("a call outside the meld lock: card and caller's line")
            << 0 << EventList{ev(EventType::PENG, 2)} << none << false << false << true
            << QStringList{"call PENG 2", "voice 2 PENG"};
        // Neither the card nor the voice may come a second time, so the log stays empty.
        QTest::newRow("a call through the lock was already presented")
            << 0 << EventList{ev(EventType::KONG, 2)} << none << false << false << false << QStringList{};
        // The drawn round stands first in the batch and still gives way, so the win is not picked
        // by position. The gain of 8 is deltas[2], and the voice comes before the ceremony.
        QTest::newRow("win and drawn round in one batch: the win only")
            << 0 << EventList{ev(EventType::ROUND_DRAW), win(2, "PING_HU", "RON", 1, {0, -8, 8, 0})} << none
            << false << false << true << QStringList{"voice 2 RON", "win cutin 荣 和 w2 l1 8 0.18 9m"};
        QTest::newRow("drawn round") << 0 << EventList{ev(EventType::ROUND_DRAW)} << none << false << false << true
                                     << QStringList{"round_draw"};
        QTest::newRow("automatic win on the draw's frame: the draw still plays, no round end")
            << 0 << EventList{ev(EventType::DRAW, 0)} << zimo << true << false << true
            << QStringList{"draw 0 motion sound", "submit ZIMO"};
        QTest::newRow("automatic win off leaves the self-draw to the player")
            << 0 << EventList{ev(EventType::DRAW, 0)} << zimo << false << true << true
            << QStringList{"draw 0 motion sound"};
        // The discard is still shown before the pass is sent, so the player sees what was passed
        // on.
        QTest::newRow("no calls passes a pung")
            << 0 << EventList{discard(2, 8, "5p")} << pung << false << true << true
            << QStringList{"discard 2 5p 8", "submit PASS"};
        // A pass would give up the win as well, so with can_ron set the automatic pass holds back.
        QTest::newRow("no calls leaves a win on the discard to the player")
            << 0 << EventList{discard(2, 8, "5p")} << ron_or_pung << false << true << true
            << QStringList{"discard 2 5p 8"};
        // With both switches on the win takes precedence over passing.
        QTest::newRow("automatic win takes the discard win")
            << 0 << EventList{discard(2, 8, "5p")} << ron_or_pung << true << true << true
            << QStringList{"discard 2 5p 8", "submit RON"};
        // Both switches are on and a pass is offered too, yet nothing is sent: neither the win nor
        // the pass.
        QTest::newRow("opening wins are never taken by the rail")
            << 0 << EventList{} << opening_win << true << true << true << QStringList{};
    }
    void batches() {
        QFETCH(int, viewer);
        QFETCH(EventList, events);
        QFETCH(AvailableActions, actions);
        QFETCH(bool, auto_win);
        QFETCH(bool, no_calls);
        QFETCH(bool, calls_here);
        QFETCH(QStringList, expected);
        PlayerView v = view_of(viewer);
        v.available_actions = actions;
        Recorder rec;
        // The two switches are passed by position and both are bool, so swapping them would
        // compile; automatic win comes first.
        const auto reply = EP::present(v, events, calls_here, {auto_win, no_calls}, rec);
        QCOMPARE(rec.log, expected);
        // The returned reply must agree with the log: it holds a value exactly when the row
        // expects a submit line.
        QCOMPARE(reply.has_value(), expected.join(' ').contains("submit"));
    }

    // Title, ceremony, voice, loser and settlement delay of each kind of win.
    void win_presentation_data() {
        QTest::addColumn<GameEvent>("event");
        QTest::addColumn<int>("viewer");
        QTest::addColumn<QStringList>("expected");
        // A self-draw names no loser, so the seat after the winner is used: winner 0 gives l1.
        QTest::newRow("plain self-draw: the self-draw cut-in, loser the next seat")
            << win(0, "PING_HU", "ZIMO", std::nullopt, {24, -8, -8, -8}) << 0
            << QStringList{"voice 0 ZIMO", "win cutin 自 摸 w0 l1 24 0.18 9m"};
        // Here the next seat wraps round: (3 + 1) % 4 gives l0.
        QTest::newRow("pattern ZIMO also self-drawn")
            << win(3, "ZIMO", "ZIMO", std::nullopt, {-8, -8, -8, 24}) << 0
            << QStringList{"voice 3 ZIMO", "win cutin 自 摸 w3 l0 24 0.18 9m"};
        QTest::newRow("heavenly win") << win(1, "TIANHU", "OPENING", std::nullopt, {-20, 60, -20, -20}) << 0
                                      << QStringList{"voice 1 TIANHU", "win cutin 天 胡 w1 l2 60 0.18 9m grand"};
        // This ceremony has no title, which leaves two spaces in the expected line. Seat 2 is the
        // viewer and so appears as w0.
        QTest::newRow("robbing the gold: its own ceremony, 0.3 s")
            << win(2, "QIANGJIN", "OPENING", std::nullopt, {0, 0, 30, -30}) << 2
            << QStringList{"voice 0 QIANGJIN", "win qiangjin  w0 l1 30 0.3 9m"};
        QTest::newRow("three golds: the big-hand cinematic, 0.22 s")
            << win(1, "SAN_JIN_DAO", "ZIMO", std::nullopt, {-9, 27, -9, -9}) << 0
            << QStringList{"voice 1 SAN_JIN_DAO", "win big_hand sanjindao w1 l2 27 0.22 9m grand"};
        // No deltas are given, hence a gain of 0, and the ceremony still runs as a grand one.
        QTest::newRow("a server's eight immortals") << win(0, "BA_XIAN", "ZIMO", std::nullopt) << 0
                                                    << QStringList{"voice 0 BA_XIAN", "win big_hand baxian w0 l1 0 0.22 9m grand"};
        // The event names seat 2, but without a result the defaults of WinResult count: the winner
        // is seat 0 and the type RON.
        GameEvent bare = ev(EventType::WIN, 2);
        QTest::newRow("a win without its result: seat 0's discard win") << bare << 0
                                                                    << QStringList{"voice 0 RON", "win cutin 荣 和 w0 l1 0 0.18 9m"};
        // For viewer 1 the winner at seat 2 becomes 1 and the loser at seat 0 becomes (0 - 1 + 4)
        // % 4 = 3.
        GameEvent far = win(2, "PING_HU", "RON", 0, {-5, 0, 5, 0});
        far.result->gold_kind = "3s";
        QTest::newRow("the result's gold wins over the view's") << far << 1
                                                            << QStringList{"voice 1 RON", "win cutin 荣 和 w1 l3 5 0.18 3s"};
        // Seat 7 still lands on a side of the table, 7 % 4 = 3, but must not index the four
        // deltas. These are all nonzero so that a wrapped index would show: it would give a gain
        // of 4.
        GameEvent out_of_range = win(7, "PING_HU", "RON", 1, {1, 2, 3, 4});
        QTest::newRow("a winner outside the seats gains 0") << out_of_range << 0
                                                            << QStringList{"voice 3 RON", "win cutin 荣 和 w3 l1 0 0.18 9m"};
    }
    void win_presentation() {
        QFETCH(GameEvent, event);
        QFETCH(int, viewer);
        QFETCH(QStringList, expected);
        Recorder rec;
        // The default switches and no offered actions: no reply can arise here, so the return
        // value is ignored.
        EP::present(view_of(viewer), {event}, true, {}, rec);
        QCOMPARE(rec.log, expected);
    }

    void a_view_without_gold_presents_the_default_gold() {
        PlayerView v;
        v.gold_kind.reset();
        // The last step of the fallback: the result's gold first, then the view's, then 5m. Both
        // are absent here.
        QCOMPARE(EP::win_of(WinResult{}, v).gold_kind, std::string("5m"));
    }
};

// Runs with a plain QCoreApplication, so this test needs no display.
QTEST_GUILESS_MAIN(TestEventPresenter)
#include "test_event_presenter.moc"
