/*
 * Runs one match of four seats on top of the rules engine, with turn clocks, computer moves, a
 * dissolve vote and the passage from round to round. A move from a player, a computer tick or an
 * expired clock goes through play, which journals and applies it, and then through step, which
 * settles the clocks, sends each human seat its view and either closes the round or schedules the
 * next computer move. After a restart, resume replays the journal through the same deal and play
 * methods without sending anything. Once _ended is set, the timers are stopped and later calls
 * change nothing in the game.
 */
#include "match_runner.h"
#include "wire_codec.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <memory>

#include <algorithm>

namespace {
// Time allowed for a turn, and a reserve for the whole round that is used up when turns run over.
// A base of 0 means the seats have no clock.
struct Preset {
    const char *id;
    int base_sec;
    int reserve_sec;
};
constexpr Preset kPresets[] = {
    {"standard", 10, 20}, {"blitz", 3, 5}, {"casual", 10, 30}, {"unlimited", 0, 0}};

// An unknown or missing id gives the first entry of the table, so the order of the table matters.
const Preset &preset_of(const QString &id)
{
    for (const Preset &p : kPresets) {
        if (id == QLatin1String(p.id))
            return p;
    }
    return kPresets[0];
}

// The room's house rules over the engine's defaults. The room has checked
// the values; anything else keeps the default.
RulesConfig house_rules(const QJsonObject &settings)
{
    RulesConfig rules;
    const QString payer = settings.value(QStringLiteral("discardPayerMode")).toString();
    if (payer == QLatin1String(PayerMode::SHOOTER_PAYS_SINGLE.data(), PayerMode::SHOOTER_PAYS_SINGLE.size()))
        rules.discard_payer_mode = std::string(PayerMode::SHOOTER_PAYS_SINGLE);
    const QJsonValue ron = settings.value(QStringLiteral("allowRonWithGoldInHand"));
    // A missing key is not a boolean, so it leaves the default alone instead of counting as false.
    if (ron.isBool())
        rules.allow_ron_with_gold_in_hand = ron.toBool();
    return rules;
}

bool contains(const std::vector<int> &ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
} // namespace

namespace {
// The wall's random bytes from the match seed: SHA-256 of the seed and a
// block counter, block after block. The seed never leaves the server.
FuzhouLocalEngine::ByteSource seeded_bytes(const QByteArray &seed)
{
    // Position in the byte stream: the number of the next block, and the bytes of the last digest
    // not yet handed out.
    struct Stream {
        QByteArray seed;
        quint64 block = 0;
        QByteArray pending;
    };
    // Shared, so that copies of the returned function go on from one position instead of each
    // repeating the same bytes.
    auto stream = std::make_shared<Stream>();
    stream->seed = seed;
    return [stream](std::uint8_t *out, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            if (stream->pending.isEmpty()) {
                QCryptographicHash h(QCryptographicHash::Sha256);
                h.addData(stream->seed);
                // The counter is hashed as decimal text. A block yields 32 bytes, so a first
                // request for 40 bytes uses blocks 0 and 1 and leaves 24 pending. Replay needs the
                // same bytes from the same seed, so this format must stay as it is for journals
                // already written.
                h.addData(QByteArray::number(stream->block++));
                stream->pending = h.result();
            }
            out[i] = std::uint8_t(stream->pending.front());
            stream->pending.remove(0, 1);
        }
    };
}
} // namespace

// Draws 32 bytes from the operating system's random source, not from a generator seeded by the
// program.
QByteArray MatchRunner::new_seed()
{
    QByteArray seed(32, Qt::Uninitialized);
    QRandomGenerator *gen = QRandomGenerator::system();
    for (char &b : seed)
        b = char(gen->bounded(256));
    return seed;
}

// A shuffle given in the options wins over the seed. The seeded stream is used when there is no
// such shuffle and the seed is not empty.
MatchRunner::MatchRunner(const QString &room_code, const QJsonObject &settings,
                         const std::array<SeatInfo, 4> &seats, const MatchOptions &options, const QByteArray &seed,
                         QObject *parent)
    : QObject(parent), _room_code(room_code), _settings(settings), _seats(seats), _options(options),
      _engine(options.shuffle || seed.isEmpty() ? options.shuffle : seeded_bytes(seed))
{
    // A missing or non-numeric count gives 4 rounds, and zero or a negative one gives 1.
    _total_rounds = std::max(1, settings.value(QStringLiteral("totalRounds")).toInt(4));
    const Preset &p = preset_of(settings.value(QStringLiteral("turnTimerPreset")).toString());
    _base_sec = p.base_sec;
    _reserve_sec = p.reserve_sec;
    _deadline_timer.setSingleShot(true);
    _deadline_timer.setTimerType(Qt::PreciseTimer); // a coarse timer may fire a second early on a long turn
    _ai_timer.setSingleShot(true);
    _vote_timer.setSingleShot(true);
    connect(&_deadline_timer, &QTimer::timeout, this, &MatchRunner::on_deadline);
    connect(&_ai_timer, &QTimer::timeout, this, &MatchRunner::on_ai_tick);
    connect(&_vote_timer, &QTimer::timeout, this, [this] {
        // Seats that did not vote in time count as agreeing.
        resolve_dissolve(true, QStringLiteral("投票时间到，未投票视为同意，对局已解散"));
    });
}

qint64 MatchRunner::now_ms() const { return QDateTime::currentMSecsSinceEpoch(); }

void MatchRunner::start() { begin_round(); }

// Starts a live round: agreements and running clocks are cleared and the reserves refilled before
// step looks at the new deal. Unused reserve is therefore not carried into the next round.
void MatchRunner::begin_round()
{
    _next_round_agreed = {};
    _active_since = {};
    for (qint64 &r : _reserve_ms)
        r = qint64(_reserve_sec) * _options.timer_second_ms;
    const EventList events = deal_round();
    step(events, -1);
}

// Deals for both live play and replay, so the two get the same rules, wall and commitment. The
// journal entry is written before the engine changes.
EventList MatchRunner::deal_round()
{
    if (journal && !_replaying) {
        MatchStep s;
        s.kind = MatchStep::Kind::Round;
        journal(s);
    }
    _engine.set_rules(house_rules(_settings));
    const EventList events = _engine.start_round();
    // A commitment to this round's wall, shown with every view of the round.
    QByteArray order = _room_code.toUtf8() + '#' + QByteArray::number(_engine.round_number());
    // The hashed text lists the wall and then each hand after a bar. For room R, round 2, wall 7
    // and 3, and a first hand of 5 and 9, it begins R#2,7,3|,5,9. Anyone recomputing the hash
    // needs exactly this form.
    for (const Tile &t : _engine.wall())
        order += ',' + QByteArray::number(t.id);
    for (const TileList &hand : _engine.hands()) {
        order += '|';
        for (const Tile &t : hand)
            order += ',' + QByteArray::number(t.id);
    }
    _fairness_hash = QStringLiteral("sha256:")
                     + QString::fromLatin1(QCryptographicHash::hash(order, QCryptographicHash::Sha256).toHex());
    return events;
}

// Journals a move, except during replay, and then applies it. It tests nothing itself, so a move
// from outside must have passed is_offered first.
EventList MatchRunner::play(const GameAction &action)
{
    if (journal && !_replaying) {
        MatchStep s;
        s.kind = MatchStep::Kind::Action;
        // The seat is kept beside the action, and resume takes it from here whatever the decoded
        // action says.
        s.seat = action.seat;
        s.action = WireCodec::to_json(action);
        journal(s);
    }
    return _engine.apply_action(action);
}

// Rebuilds the match by replaying every step from the first deal, with the journal muted so that
// steps are not written twice. It needs the seed and settings of the first run. On failure it
// returns false with the reason in why, and the engine stands where the replay stopped.
bool MatchRunner::resume(const QList<MatchStep> &steps, QString *why)
{
    _replaying = true;
    bool ok = !steps.isEmpty() && steps.front().kind == MatchStep::Kind::Round;
    if (!ok)
        *why = QStringLiteral("journal does not begin with a deal");
    for (qsizetype i = 0; ok && i < steps.size(); ++i) {
        const MatchStep &s = steps[i];
        if (s.kind == MatchStep::Kind::Round) {
            // A deal is valid at the very start or after a finished round; elsewhere it would
            // throw away a round in play.
            if (_engine.phase() != Phase::IDLE && _engine.phase() != Phase::ROUND_END) {
                *why = QStringLiteral("deal in the middle of a round at step %1").arg(i);
                ok = false;
                break;
            }
            _next_round_agreed = {};
            (void)deal_round();
        } else {
            GameAction act = WireCodec::decode_action(s.action);
            act.seat = s.seat;
            // A journal that does not fit this wall or these rules stops here instead of driving
            // the engine with a move it did not offer.
            if (!is_offered(act)) {
                *why = QStringLiteral("step %1 is not a move the table offers").arg(i);
                ok = false;
                break;
            }
            (void)play(act);
            // Live play counts finished rounds in step, which replay bypasses.
            if (_engine.phase() == Phase::ROUND_END)
                ++_rounds_played;
        }
        // Live play raises the number once per deal or move, in broadcast. Replay does the same,
        // so a deal and three moves raise it by 4 either way and the views sent next continue the
        // numbering.
        ++_view_seq;
    }
    // Journaling has to be on again before the next round is dealt.
    _replaying = false;
    if (!ok)
        return false;
    // Time used before the restart is not in the journal, so each seat resumes with a full
    // reserve.
    for (qint64 &r : _reserve_ms)
        r = qint64(_reserve_sec) * _options.timer_second_ms;
    if (_engine.phase() == Phase::ROUND_END) {
        // The round had ended before the restart: the next one follows (or
        // the match ends) once the seats are ready, as usual.
        QString ignored;
        next_round(-1, &ignored);
        return true;
    }
    update_timers(-1);
    schedule();
    return true;
}

// Tells whether the table waits for this seat; the clocks and the computer moves both rely on it.
// Ron, pung, chow and kong are not tested by name, so a seat that may claim a discard counts
// through can_pass.
bool MatchRunner::seat_must_act(int seat) const
{
    if (_ended || _engine.phase() == Phase::ROUND_END)
        return false;
    const AvailableActions a = _engine.get_available_actions(seat);
    return a.can_discard || a.can_pass || a.can_tianhu || a.can_qiangjin || a.can_zimo;
}

// Compares a move with what the engine offers the seat right now. An unknown or empty type is
// refused.
bool MatchRunner::is_offered(const GameAction &act) const
{
    if (act.seat < 0 || act.seat > 3)
        return false;
    const AvailableActions a = _engine.get_available_actions(act.seat);
    const std::string_view t = act.type;
    if (t == ActionType::DISCARD)
        return a.can_discard && contains(a.discardable_tile_ids, act.tile_id);
    if (t == ActionType::ZIMO)
        return a.can_zimo;
    if (t == ActionType::SAN_JIN_DAO)
        return a.can_san_jin_dao;
    if (t == ActionType::TIANHU)
        return a.can_tianhu;
    // Naming a discard is optional here. With 12 and 30 listed, a move naming none or 30 passes
    // and one naming 7 is refused; an empty list accepts any.
    if (t == ActionType::QIANGJIN)
        return a.can_qiangjin
            && (!act.discard_tile_id || a.qiangjin_discard_tile_ids.empty()
                || contains(a.qiangjin_discard_tile_ids, *act.discard_tile_id));
    if (t == ActionType::CONCEALED_KONG)
        return std::find(a.concealed_kong_kinds.begin(), a.concealed_kong_kinds.end(), act.kind)
            != a.concealed_kong_kinds.end();
    if (t == ActionType::ADDED_KONG)
        return contains(a.added_kong_tile_ids, act.tile_id);
    if (t == ActionType::RON)
        return a.can_ron;
    if (t == ActionType::PENG)
        return a.can_peng;
    if (t == ActionType::EXPOSED_KONG)
        return a.can_exposed_kong;
    // The two tiles from the hand may come in either order: an offer of 5 and 9 also matches 9 and
    // 5.
    if (t == ActionType::CHI) {
        if (act.pair_tile_ids.size() != 2)
            return false;
        for (const ChiOption &o : a.chi_options) {
            if (o.pair_tile_ids.size() == 2
                && ((o.pair_tile_ids[0] == act.pair_tile_ids[0] && o.pair_tile_ids[1] == act.pair_tile_ids[1])
                    || (o.pair_tile_ids[0] == act.pair_tile_ids[1] && o.pair_tile_ids[1] == act.pair_tile_ids[0])))
                return true;
        }
        return false;
    }
    if (t == ActionType::PASS)
        return a.can_pass;
    return false;
}

// Entry for a player's move. It returns an empty string on success, else an error code with the
// text for the player in message, which is left untouched on success.
QString MatchRunner::apply_action(int seat, const QJsonObject &action, QString *message)
{
    if (_ended) {
        *message = QStringLiteral("当前没有进行中的对局");
        return QStringLiteral("NOT_PLAYING");
    }
    GameAction act = WireCodec::decode_action(action);
    act.seat = seat; // the connection's seat, never the one written in the action
    if (!is_offered(act)) {
        *message = QStringLiteral("当前不能执行该操作");
        return QStringLiteral("ACTION_REFUSED");
    }
    const EventList events = play(act);
    step(events, seat);
    return {};
}

// Hides which tile another seat drew or took for a flower. The event itself stays, with id -1 and
// a blank kind, so the viewer still learns that a draw took place.
EventList MatchRunner::events_for_viewer(const EventList &events, int viewer)
{
    EventList out = events;
    for (GameEvent &e : out) {
        if (!e.seat || *e.seat == viewer)
            continue;
        if (e.type == EventType::DRAW && e.tile)
            e.tile = Tile{-1, TileKind()};
        if (e.type == EventType::FLOWER_REPLACED && e.replacement)
            e.replacement = Tile{-1, TileKind()};
    }
    return out;
}

QJsonObject MatchRunner::view_json(int seat) const { return WireCodec::to_json(seat_view(seat)); }

// Adds to the engine's view what the match keeps itself: the round id, such as R-2 for room R, the
// view number, the commitment and the connections. Computer seats show as connected.
PlayerView MatchRunner::seat_view(int seat) const
{
    PlayerView v = _engine.get_player_view(seat);
    v.round_id = (_room_code + QLatin1Char('-') + QString::number(_engine.round_number())).toStdString();
    v.view_seq = _view_seq;
    v.fairness_hash = _fairness_hash.toStdString();
    for (int i = 0; i < 4 && i < int(v.seats.size()); ++i) {
        v.seats[i].connected = _seats[i].human ? _seats[i].connected : true;
        // Whether a seat is ready tells of its concealed hand, so it shows
        // only once the hands are open at the end of the round.
        bool ready = false;
        if (v.all_final_hands) {
            for (const FinalHand &h : *v.all_final_hands)
                ready = ready || (h.seat == i && h.is_tenpai);
        }
        v.seats[i].is_tenpai = ready;
    }
    return v;
}

// Writes the clocks as JSON text for the frames. timer_json parses this same text, so both forms
// carry the same fields and the text must stay valid JSON.
QByteArray MatchRunner::timer_text() const
{
    using F = GameStateFrames;
    const qint64 now = now_ms();
    const qint64 scale = _options.timer_second_ms;
    QByteArray t;
    t.reserve(512);
    t += "{\"enabled\":";
    F::write_bool(t, _base_sec > 0);
    t += ",\"preset\":";
    F::write_string(t, preset_of(_settings.value(QStringLiteral("turnTimerPreset")).toString()).id);
    t += ",\"baseMaxSec\":";
    F::write_int(t, _base_sec);
    t += ",\"reserveMaxSec\":";
    F::write_int(t, _reserve_sec);
    t += ",\"serverNowMs\":";
    F::write_int(t, now);
    t += ",\"seats\":[";
    for (int s = 0; s < 4; ++s) {
        const bool active = _active_since[s] != 0;
        t += s > 0 ? ",{\"seat\":" : "{\"seat\":";
        F::write_int(t, s);
        t += ",\"active\":";
        F::write_bool(t, active);
        t += ",\"baseSec\":";
        F::write_int(t, _base_sec);
        t += ",\"reserveSec\":";
        // Rounded up, so a seat with any reserve left does not show 0: at 1000 ms a second, 2001
        // ms shows 3 and 1 ms shows 1. A running turn is charged when its clock stops, so overrun
        // is not yet taken off here.
        F::write_int(t, (_reserve_ms[s] + scale - 1) / scale);
        t += ",\"deadlineMs\":";
        if (active)
            F::write_int(t, _active_since[s] + _base_sec * scale + _reserve_ms[s]);
        else
            t += "null";
        t += ",\"autoPlay\":";
        F::write_bool(t, _auto_play[s]);
        t += '}';
    }
    t += "]}";
    return t;
}

QJsonObject MatchRunner::timer_json() const { return QJsonDocument::fromJson(timer_text()).object(); }

// A snapshot for one seat: it has no events and does not raise the view number, so it repeats the
// number of the last broadcast.
QJsonObject MatchRunner::game_state_payload(int seat) const
{
    QJsonObject p;
    p.insert(QStringLiteral("view"), view_json(seat));
    p.insert(QStringLiteral("events"), QJsonArray());
    p.insert(QStringLiteral("turnTimer"), timer_json());
    return p;
}

// Stops and charges the clocks that are done, starts those now needed and sets the one timer to
// the earliest deadline. The actor's clock is closed even if that seat must act again, so its next
// turn gets a fresh base time. Pass -1 when nobody acted.
void MatchRunner::update_timers(int actor)
{
    const qint64 now = now_ms();
    const qint64 base_ms = qint64(_base_sec) * _options.timer_second_ms;
    for (int s = 0; s < 4; ++s) {
        const bool should = _base_sec > 0 && _seats[s].human && !_auto_play[s] && seat_must_act(s);
        // Other seats that still have to act keep their start time, so a move elsewhere gives them
        // no extra time.
        if (_active_since[s] != 0 && (!should || s == actor)) {
            // Only time beyond the base is charged: with a base of 10000 ms and a reserve of
            // 20000, a turn of 13000 leaves 17000.
            const qint64 over = (now - _active_since[s]) - base_ms;
            if (over > 0)
                _reserve_ms[s] = std::max<qint64>(0, _reserve_ms[s] - over);
            _active_since[s] = 0;
        }
        if (should && _active_since[s] == 0)
            _active_since[s] = now;
    }
    qint64 earliest = -1;
    for (int s = 0; s < 4; ++s) {
        if (_active_since[s] == 0)
            continue;
        const qint64 deadline = _active_since[s] + base_ms + _reserve_ms[s];
        if (earliest < 0 || deadline < earliest)
            earliest = deadline;
    }
    // A deadline already past fires at once, and the limit of one day keeps the wait within an
    // int.
    if (earliest < 0)
        _deadline_timer.stop();
    else
        _deadline_timer.start(int(std::clamp<qint64>(earliest - now, 0, 24 * 3600 * 1000)));
}

// Raises the view number once for all seats, then builds a frame for each human seat from its own
// view and filtered events.
void MatchRunner::broadcast(const EventList &events)
{
    ++_view_seq;
    std::array<std::optional<PlayerView>, 4> views;
    std::array<EventList, 4> seen;
    // These pointers refer into the two arrays above, which must outlive the build call. They stay
    // null for computer seats, which get no frame.
    std::array<const PlayerView *, 4> view_of{};
    std::array<const EventList *, 4> events_of{};
    bool anyone = false;
    for (int s = 0; s < 4; ++s) {
        if (!_seats[s].human)
            continue;
        views[s] = seat_view(s);
        seen[s] = events_for_viewer(events, s);
        view_of[s] = &*views[s];
        events_of[s] = &seen[s];
        anyone = true;
    }
    if (!anyone)
        return;
    const std::array<QByteArray, 4> frames = _frames.build(view_of, events_of, timer_text());
    for (int s = 0; s < 4; ++s) {
        if (view_of[s])
            emit send_frame_to_seat(s, frames[s]);
    }
}

// Follows each live deal or move. The clocks are settled first because the frames carry them, and
// the last views go out before the round is reported as finished.
void MatchRunner::step(const EventList &events, int actor)
{
    if (_ended)
        return;
    update_timers(actor);
    broadcast(events);
    if (_engine.phase() == Phase::ROUND_END) {
        // Counted before the settlement is built: in a match of 4 rounds the fourth reports
        // matchOver as true, and next_round later ends the match by the same comparison.
        ++_rounds_played;
        _deadline_timer.stop();
        _ai_timer.stop();
        QJsonObject settled;
        const PlayerView v = _engine.get_player_view(0);
        settled.insert(QStringLiteral("roomCode"), _room_code);
        settled.insert(QStringLiteral("roundNumber"), _engine.round_number());
        settled.insert(QStringLiteral("roundsPlayed"), _rounds_played);
        settled.insert(QStringLiteral("totalRounds"), _total_rounds);
        settled.insert(QStringLiteral("matchOver"), _rounds_played >= _total_rounds);
        settled.insert(QStringLiteral("isDrawRound"), v.is_draw_round);
        settled.insert(QStringLiteral("lastWinResult"),
                       v.last_win_result ? QJsonValue(WireCodec::to_json(*v.last_win_result)) : QJsonValue());
        settled.insert(QStringLiteral("allFinalHands"),
                       v.all_final_hands ? WireCodec::final_hands_to_json(*v.all_final_hands) : QJsonArray());
        QJsonArray scores;
        for (int s : _engine.scores())
            scores.append(s);
        settled.insert(QStringLiteral("scores"), scores);
        settled.insert(QStringLiteral("fairnessHash"), _fairness_hash);
        // Without a win the deltas stay zero and the winner stays -1.
        std::array<int, 4> deltas{};
        int winner = -1;
        if (v.last_win_result) {
            deltas = v.last_win_result->deltas;
            winner = v.last_win_result->winner_seat;
        }
        emit round_finished(settled, deltas, winner);
        // Computer and trustee seats are ready at once; when nobody is left to
        // press, the next round follows after a pause.
        QString ignored;
        next_round(-1, &ignored);
        return;
    }
    schedule();
}

// Arms the computer timer when a computer or trustee seat has to act. One tick plays one move, and
// step comes back here for the next. With an ai_delay_ms of 800, a reply waits 200 ms and a turn
// 800.
void MatchRunner::schedule()
{
    if (_ended || _engine.phase() == Phase::ROUND_END) {
        _ai_timer.stop();
        return;
    }
    bool due = false;
    for (int s = 0; s < 4 && !due; ++s)
        due = (!_seats[s].human || _auto_play[s]) && seat_must_act(s);
    // A reply to a discard shows nothing by itself, so it comes sooner than a
    // turn, which the tables animate.
    const int delay = _engine.phase() == Phase::REACTION_WINDOW ? _options.ai_delay_ms / 4 : _options.ai_delay_ms;
    // A timer already running is left alone, since restarting it at every move would keep pushing
    // the computer's answer back.
    if (!due)
        _ai_timer.stop();
    else if (!_ai_timer.isActive())
        _ai_timer.start(delay);
}

GameAction MatchRunner::computer_action(int seat)
{
    GameAction act = _engine.choose_ai_action(seat);
    act.seat = seat;
    if (!act.empty() && is_offered(act))
        return act;
    // The computer player found nothing the seat is offered: pass, or give
    // up the last tile.
    const AvailableActions a = _engine.get_available_actions(seat);
    // Starts from an empty action so that no field of the refused choice is carried along.
    act = GameAction{};
    act.seat = seat;
    if (a.can_pass) {
        act.type = std::string(ActionType::PASS);
    } else if (a.can_discard && !a.discardable_tile_ids.empty()) {
        act.type = std::string(ActionType::DISCARD);
        act.tile_id = a.discardable_tile_ids.back();
    }
    return act;
}

// Plays one move for the first seat in line. Seats the engine awaits a reaction from go first in
// the engine's order, then the rest by number: pending 2 and 0 gives 2, 0, 1, 3.
void MatchRunner::on_ai_tick()
{
    if (_ended)
        return;
    std::vector<int> order = _engine.reaction_pending_seats();
    for (int s = 0; s < 4; ++s) {
        if (!contains(order, s))
            order.push_back(s);
    }
    for (int s : order) {
        if (!((!_seats[s].human || _auto_play[s]) && seat_must_act(s)))
            continue;
        step(play(computer_action(s)), s);
        // The move has changed the table, so the rest of the order is out of date; step has
        // already scheduled what follows.
        return;
    }
}

void MatchRunner::on_deadline()
{
    if (_ended)
        return;
    const qint64 now = now_ms();
    const qint64 base_ms = qint64(_base_sec) * _options.timer_second_ms;
    int expired = -1;
    for (int s = 0; s < 4; ++s) {
        // The 5 ms of slack accept a timer that wakes slightly early. Several seats may run out
        // together: each is switched to automatic play, the first is played below and the others
        // follow through schedule.
        if (_active_since[s] != 0 && now + 5 >= _active_since[s] + base_ms + _reserve_ms[s]) {
            // Out of time: the server plays for the seat from now on.
            _auto_play[s] = true;
            _reserve_ms[s] = 0;
            _active_since[s] = 0;
            if (expired < 0)
                expired = s;
        }
    }
    // Nobody is out of time yet, so the single-shot timer has to be set again for the earliest
    // deadline.
    if (expired < 0) {
        update_timers(-1);
        return;
    }
    step(play(computer_action(expired)), expired);
}

// Records that a seat is ready and moves on once all are. With -1 it records nothing and just
// checks again, which is how changes to a seat are taken into account. An empty result means
// accepted, whether or not the next round has begun.
QString MatchRunner::next_round(int seat, QString *message)
{
    if (_ended || _engine.phase() != Phase::ROUND_END) {
        *message = QStringLiteral("本局尚未结束");
        return QStringLiteral("NOT_ROUND_END");
    }
    if (seat >= 0 && seat < 4)
        _next_round_agreed[seat] = true;
    bool all = true;
    bool any_human_pressed = false;
    for (int s = 0; s < 4; ++s) {
        // Computer, trustee and disconnected seats need not press. With one human pressing and the
        // other one offline, the table moves on at once.
        const bool counts = !_seats[s].human || _auto_play[s] || !_seats[s].connected;
        all = all && (counts || _next_round_agreed[s]);
        any_human_pressed = any_human_pressed || (_seats[s].human && _next_round_agreed[s]);
    }
    if (!all)
        return {};
    // This may run after a pause, when the match may have ended or the next round begun, so the
    // state is tested again.
    const auto advance = [this] {
        if (_ended || _engine.phase() != Phase::ROUND_END)
            return;
        if (_rounds_played >= _total_rounds)
            end_match(EndReason::Completed);
        else
            begin_round();
    };
    // If no human pressed, the table rests for four computer delays, 3200 ms for a delay of 800,
    // so the result can be seen. The runner is the timer's context, so the call is dropped if the
    // runner is destroyed first.
    if (any_human_pressed)
        advance();
    else
        QTimer::singleShot(std::max(1, _options.ai_delay_ms * 4), this, advance);
    return {};
}

// Hands a human seat to automatic play or gives it back. Switching on stops the seat's clock and
// charges any overrun; switching off starts a new clock if the seat has to act.
QString MatchRunner::set_trustee(int seat, bool enabled, QString *message)
{
    if (_ended || seat < 0 || seat > 3 || !_seats[seat].human) {
        *message = QStringLiteral("当前没有进行中的对局");
        return QStringLiteral("NOT_PLAYING");
    }
    _auto_play[seat] = enabled;
    // Comes before the timer payload is built, so the message shows the clocks after the switch.
    update_timers(-1);
    const QJsonObject timer = timer_json();
    for (int s = 0; s < 4; ++s) {
        if (_seats[s].human)
            emit send_to_seat(s, QStringLiteral("timer_sync"), timer);
    }
    schedule();
    // A trustee seat counts as ready, so this switch may be what the next round was waiting for.
    if (enabled && _engine.phase() == Phase::ROUND_END) {
        QString ignored;
        next_round(-1, &ignored);
    }
    return {};
}

// Gives an empty object when no vote is open. A required seat that is absent from votes has not
// voted yet.
QJsonObject MatchRunner::dissolve_vote_payload() const
{
    if (!_vote_active)
        return {};
    QJsonObject votes;
    QJsonArray required;
    for (int s = 0; s < 4; ++s) {
        if (!_seats[s].human)
            continue;
        required.append(s);
        if (_votes[s])
            votes.insert(QString::number(s), *_votes[s]);
    }
    QJsonObject p;
    p.insert(QStringLiteral("active"), true);
    p.insert(QStringLiteral("requesterSeat"), _vote_requester);
    p.insert(QStringLiteral("requesterName"),
             _vote_requester >= 0 ? _seats[_vote_requester].display_name : QStringLiteral("玩家"));
    p.insert(QStringLiteral("expiresAtMs"), _vote_expires_ms);
    p.insert(QStringLiteral("serverNowMs"), now_ms());
    p.insert(QStringLiteral("votes"), votes);
    p.insert(QStringLiteral("requiredSeats"), required);
    return p;
}

// Opens a vote with the requester already agreeing, and sets the time limit.
QString MatchRunner::request_dissolve(int seat, QString *message)
{
    if (_ended || seat < 0 || seat > 3 || !_seats[seat].human) {
        *message = QStringLiteral("当前没有进行中的对局");
        return QStringLiteral("NOT_PLAYING");
    }
    if (_vote_active) {
        *message = QStringLiteral("已有解散投票正在进行");
        return QStringLiteral("DISSOLVE_ACTIVE");
    }
    _vote_active = true;
    _vote_requester = seat;
    _votes = {};
    _votes[seat] = true;
    _vote_expires_ms = now_ms() + _options.dissolve_vote_ms;
    _vote_timer.start(_options.dissolve_vote_ms);
    QString ignored;
    // Casts no vote: it sends the opening state and tests the outcome, so a sole human dissolves
    // the match at once.
    vote_dissolve(-1, true, &ignored);
    return {};
}

// Records a vote, or none for a seat of -1, then tells the human seats and tests whether the vote
// is decided.
QString MatchRunner::vote_dissolve(int seat, bool agree, QString *message)
{
    if (!_vote_active) {
        *message = QStringLiteral("当前没有解散投票");
        return QStringLiteral("NO_DISSOLVE");
    }
    if (seat >= 0) {
        if (seat > 3 || !_seats[seat].human) {
            *message = QStringLiteral("你不在本次投票中");
            return QStringLiteral("NOT_REQUIRED");
        }
        if (_votes[seat]) {
            *message = QStringLiteral("你已经投过票了");
            return QStringLiteral("ALREADY_VOTED");
        }
        _votes[seat] = agree;
    }
    // Built before the vote is resolved, because the payload is empty once the vote is closed.
    // Players thus see the last vote before the result.
    const QJsonObject state = dissolve_vote_payload();
    for (int s = 0; s < 4; ++s) {
        if (_seats[s].human)
            emit send_to_seat(s, QStringLiteral("dissolve_vote"), state);
    }
    // One refusal ends the vote without waiting for the others.
    if (!agree) {
        resolve_dissolve(false, QStringLiteral("有玩家拒绝解散，对局继续"));
        return {};
    }
    // A missing vote does not count as agreement here: with humans on 0 and 2 and only 0 agreeing,
    // the vote stays open until 2 answers or time runs out.
    bool all = true;
    for (int s = 0; s < 4; ++s)
        all = all && (!_seats[s].human || (_votes[s] && *_votes[s]));
    if (all)
        resolve_dissolve(true, QStringLiteral("全员同意，对局已解散"));
    return {};
}

// A timeout, a refusal and the last agreement all end here. The first one closes the vote, so one
// vote gives one result.
void MatchRunner::resolve_dissolve(bool passed, const QString &reason)
{
    if (!_vote_active)
        return;
    _vote_active = false;
    _vote_timer.stop();
    QJsonObject p;
    p.insert(QStringLiteral("passed"), passed);
    p.insert(QStringLiteral("reason"), reason);
    for (int s = 0; s < 4; ++s) {
        if (_seats[s].human)
            emit send_to_seat(s, QStringLiteral("dissolve_result"), p);
    }
    if (passed)
        end_match(EndReason::Dissolved);
}

void MatchRunner::end_match(EndReason reason)
{
    if (_ended)
        return;
    // Set before the signal goes out, so that a repeated call returns early and match_ended is
    // sent once.
    _ended = true;
    _deadline_timer.stop();
    _ai_timer.stop();
    _vote_timer.stop();
    emit match_ended(reason);
}

// Losing the connection in mid-round leaves the seat's clock running, and the deadline then takes
// the seat over. At the end of a round an offline seat counts as ready, so readiness is checked
// again.
void MatchRunner::set_seat_connected(int seat, bool connected)
{
    if (seat < 0 || seat > 3 || !_seats[seat].human)
        return;
    _seats[seat].connected = connected;
    if (!connected && _engine.phase() == Phase::ROUND_END) {
        QString ignored;
        next_round(-1, &ignored);
    }
}

// Humans who are offline or on automatic play still count.
bool MatchRunner::has_humans() const
{
    return std::any_of(_seats.begin(), _seats.end(), [](const SeatInfo &s) { return s.human; });
}

// Makes the seat a computer seat for the rest of the match. With no human left the match ends as
// abandoned.
void MatchRunner::hand_seat_to_computer(int seat)
{
    if (seat < 0 || seat > 3 || !_seats[seat].human)
        return;
    _seats[seat].human = false;
    _auto_play[seat] = false;
    if (!has_humans()) {
        end_match(EndReason::Abandoned);
        return;
    }
    // The seat's vote is no longer required, so the remaining ones may already decide the vote,
    // and that can end the match.
    if (_vote_active) {
        QString ignored;
        vote_dissolve(-1, true, &ignored);
    }
    if (_ended)
        return;
    if (_engine.phase() == Phase::ROUND_END) {
        QString ignored;
        next_round(-1, &ignored);
        return;
    }
    // Stops the clock the seat may have had running; schedule then lets the computer take over any
    // move it owes.
    update_timers(-1);
    schedule();
}
