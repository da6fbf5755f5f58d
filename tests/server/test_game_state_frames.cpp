// The server writes game_state frames as text of its own; a client reads them
// with the wire codec. Every frame of several whole rounds, played with
// the computer player's and random offered moves (calls, kongs, wins), must
// parse to exactly what the codec makes of the same view and events.
#include "game_state_frames.h"
#include "match_runner.h"
#include "wire_codec.h"

#include <QJsonDocument>
#include <QSet>
#include <QTest>

#include <random>

namespace {
QJsonObject parsed(const QByteArray &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        qWarning().noquote() << "not JSON:" << error.errorString() << text.left(300);
    return doc.object();
}

// The same value after a trip through JSON text, as a client reads it.
QJsonObject reread(const QJsonObject &o) { return parsed(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// Every move the seat is offered now.
std::vector<GameAction> offered(const AvailableActions &a, int seat)
{
    std::vector<GameAction> out;
    const auto add = [&](std::string_view type) -> GameAction & {
        GameAction g;
        g.type = std::string(type);
        g.seat = seat;
        out.push_back(g);
        return out.back();
    };
    for (int id : a.discardable_tile_ids)
        add(ActionType::DISCARD).tile_id = id;
    if (a.can_zimo)
        add(ActionType::ZIMO);
    if (a.can_san_jin_dao)
        add(ActionType::SAN_JIN_DAO);
    if (a.can_tianhu)
        add(ActionType::TIANHU);
    if (a.can_qiangjin) {
        GameAction &g = add(ActionType::QIANGJIN);
        if (!a.qiangjin_discard_tile_ids.empty())
            g.discard_tile_id = a.qiangjin_discard_tile_ids.front();
    }
    for (const TileKind &k : a.concealed_kong_kinds)
        add(ActionType::CONCEALED_KONG).kind = k;
    for (int id : a.added_kong_tile_ids)
        add(ActionType::ADDED_KONG).tile_id = id;
    if (a.can_ron)
        add(ActionType::RON);
    if (a.can_peng)
        add(ActionType::PENG);
    if (a.can_exposed_kong)
        add(ActionType::EXPOSED_KONG);
    for (const ChiOption &c : a.chi_options)
        add(ActionType::CHI).pair_tile_ids = c.pair_tile_ids;
    if (a.can_pass)
        add(ActionType::PASS);
    return out;
}
} // namespace

class TestGameStateFrames : public QObject {
    Q_OBJECT
private slots:
    void frames_read_as_the_codec_writes_them();
};

void TestGameStateFrames::frames_read_as_the_codec_writes_them()
{
    std::mt19937 rng(20261231);
    FuzhouLocalEngine engine([&rng](std::uint8_t *out, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = std::uint8_t(rng());
    }, 7);
    GameStateFrames frames;
    const QByteArray timer = R"({"enabled":true,"seats":[{"seat":0,"deadlineMs":null}]})";
    QSet<QString> seen_types;
    long long seq = 0;
    int frames_checked = 0;

    const auto check_update = [&](const EventList &events) {
        ++seq;
        std::array<PlayerView, 4> views;
        std::array<EventList, 4> seen;
        std::array<const PlayerView *, 4> view_of{};
        std::array<const EventList *, 4> events_of{};
        for (int s = 0; s < 4; ++s) {
            PlayerView &v = views[s];
            v = engine.get_player_view(s);
            // What the server adds; a text that needs escaping on the way.
            v.round_id = "房间\"\\/\n\t\x01-" + std::to_string(engine.round_number());
            v.view_seq = seq;
            v.fairness_hash = "sha256:ab";
            for (SeatView &sv : v.seats) {
                sv.connected = sv.seat != 2;
                if (sv.seat == 1)
                    sv.is_tenpai = seq % 2 == 0;
            }
            seen[s] = MatchRunner::events_for_viewer(events, s);
            events_of[s] = &seen[s];
            // Seat 3 is a computer player in every other update: no frame.
            view_of[s] = s == 3 && seq % 2 ? nullptr : &v;
        }
        const std::array<QByteArray, 4> out = frames.build(view_of, events_of, timer);
        for (int s = 0; s < 4; ++s) {
            if (!view_of[s]) {
                QVERIFY(out[s].isEmpty());
                continue;
            }
            const QJsonObject frame = parsed(out[s]);
            QCOMPARE(frame.value("type").toString(), QStringLiteral("game_state"));
            const QJsonObject payload = frame.value("payload").toObject();
            const QJsonObject want_view = reread(WireCodec::to_json(views[s]));
            if (payload.value("view").toObject() != want_view) {
                qWarning().noquote() << "frame:" << out[s];
                qWarning().noquote() << "codec:" << QJsonDocument(want_view).toJson(QJsonDocument::Compact);
            }
            QCOMPARE(payload.value("view").toObject(), want_view);
            const QJsonObject want_events = reread(QJsonObject{{"e", WireCodec::events_to_json(seen[s])}});
            QCOMPARE(payload.value("events").toArray(), want_events.value("e").toArray());
            QCOMPARE(payload.value("turnTimer").toObject(), parsed(timer));
            QCOMPARE(payload.size(), 3);
            ++frames_checked;
        }
        for (const GameEvent &e : events)
            seen_types.insert(QString::fromStdString(e.type));
    };

    for (int round = 0; round < 8; ++round) {
        check_update(engine.start_round());
        if (QTest::currentTestFailed())
            return;
        for (int guard = 0; guard < 400 && engine.phase() != Phase::ROUND_END; ++guard) {
            std::vector<GameAction> moves;
            for (int s = 0; s < 4; ++s) {
                const auto mine = offered(engine.get_available_actions(s), s);
                moves.insert(moves.end(), mine.begin(), mine.end());
            }
            QVERIFY(!moves.empty());
            // Mostly the computer player's choice, so that rounds also end
            // in wins; now and then any offered move, for calls and kongs.
            GameAction move = moves[rng() % moves.size()];
            if (rng() % 4 != 0) {
                const GameAction ai = engine.choose_ai_action(move.seat);
                if (!ai.empty())
                    move = ai;
            }
            check_update(engine.apply_action(move));
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(engine.phase(), std::string(Phase::ROUND_END));
    }
    // The rounds went through what a table shows.
    for (const char *type : {"DEAL", "DISCARD", "DRAW", "PENG", "CHI", "KONG", "WIN"})
        QVERIFY2(seen_types.contains(QLatin1String(type)), type);
    QVERIFY(frames_checked > 500);
}

QTEST_GUILESS_MAIN(TestGameStateFrames)
#include "test_game_state_frames.moc"
