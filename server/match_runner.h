#pragma once
#include "fuzhou_local_engine.h"
#include "game_state_frames.h"
#include "room_registry.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>

struct MatchOptions {
    int ai_delay_ms = 700;        // pause before a computer (or trustee) seat acts
    int timer_second_ms = 1000;   // length of one turn-timer second (tests shorten it)
    int dissolve_vote_ms = 60000; // how long a dissolve vote stays open
    // Random bytes of the wall shuffle; empty = the system's cryptographic
    // generator (tests lay out a known wall).
    FuzhouLocalEngine::ByteSource shuffle;
};

// One entry of a match's journal: a round dealt, or an action applied.
struct MatchStep {
    enum class Kind { Round, Action };
    Kind kind = Kind::Action;
    int seat = -1;
    QJsonObject action; // the action as applied (Action only)
};

// One match of a friend room on the server: the round engine, computer and
// trustee seats, turn timers, the round-end handshake and the dissolve vote.
// It knows seats only; the server maps seats to connections and back, so an
// action always comes from the seat of the connection that sent it.
class MatchRunner : public QObject {
    Q_OBJECT
public:
    struct SeatInfo {
        bool human = false;
        QString user_id;
        QString display_name;
        bool connected = true;
    };
    // How a match ended, for the room.
    enum class EndReason { Completed, Dissolved, Abandoned };

    // seed: the match's secret randomness (the wall shuffles follow from it,
    // so a journal replays to the same table); empty = none kept.
    MatchRunner(const QString &room_code, const QJsonObject &settings, const std::array<SeatInfo, 4> &seats,
                const MatchOptions &options, const QByteArray &seed = {}, QObject *parent = nullptr);

    // Called with each step before it takes effect; the server writes it
    // down so the match can resume after a restart. Answers false when the
    // step could not be kept.
    std::function<bool(const MatchStep &)> journal;
    // Replays a journal (no messages are sent) and goes on from there: the
    // seats' timers start afresh. False, with a reason, when the journal
    // does not replay.
    bool resume(const QList<MatchStep> &steps, QString *why);
    // 32 fresh random bytes for a new match.
    static QByteArray new_seed();

    // Deals the first round and sends each human seat its first game_state.
    void start();

    // Requests of a seat; each answers an error code (empty when done) and a
    // Chinese message through *message.
    QString apply_action(int seat, const QJsonObject &action, QString *message);
    QString next_round(int seat, QString *message);
    QString set_trustee(int seat, bool enabled, QString *message);
    QString request_dissolve(int seat, QString *message);
    QString vote_dissolve(int seat, bool agree, QString *message);

    // The seat's current game_state payload (no events), for a seat that
    // asks again or comes back.
    QJsonObject game_state_payload(int seat) const;
    // The running dissolve vote, empty when none.
    QJsonObject dissolve_vote_payload() const;

    void set_seat_connected(int seat, bool connected);
    // A person left the match: a computer player takes the seat.
    void hand_seat_to_computer(int seat);
    bool has_humans() const;

    const FuzhouLocalEngine &engine() const { return _engine; }
    int rounds_played() const { return _rounds_played; }
    int total_rounds() const { return _total_rounds; }

    // Events a viewer may see: another seat's drawn tile and flower
    // replacement are turned into blank tiles.
    static EventList events_for_viewer(const EventList &events, int viewer);

signals:
    void send_to_seat(int seat, const QString &type, const QJsonObject &payload);
    // A whole frame, already serialised (the views of an update).
    void send_frame_to_seat(int seat, const QByteArray &frame);
    // The round just ended: deltas by seat and the winner (-1 for a draw),
    // so the server can update profiles before it sends round_settled.
    void round_finished(const QJsonObject &settled, const std::array<int, 4> &deltas, int winner);
    void match_ended(EndReason reason);

private:
    bool seat_must_act(int seat) const;
    bool is_offered(const GameAction &action) const;
    void step(const EventList &events, int actor);
    // Journals and applies one action.
    EventList play(const GameAction &action);
    // Deals the next round's tiles (journalled); answers its events.
    EventList deal_round();
    // After a round ends: counts it and tells the server.
    void finish_round();
    void broadcast(const EventList &events);
    QJsonObject view_json(int seat) const;
    // The seat's view with what the server adds (round id, sequence,
    // connection and readiness flags).
    PlayerView seat_view(int seat) const;
    QJsonObject timer_json() const;
    // The turnTimer object as JSON text (what timer_json holds).
    QByteArray timer_text() const;
    void update_timers(int actor);
    void schedule();
    // What a computer (or trustee, or timed-out) seat plays now.
    GameAction computer_action(int seat);
    void on_ai_tick();
    void on_deadline();
    void begin_round();
    void end_match(EndReason reason);
    void resolve_dissolve(bool passed, const QString &reason);
    qint64 now_ms() const;

    QString _room_code;
    QJsonObject _settings;
    std::array<SeatInfo, 4> _seats;
    MatchOptions _options;
    FuzhouLocalEngine _engine;
    int _total_rounds = 4;
    int _rounds_played = 0;
    long long _view_seq = 0;
    QString _fairness_hash;
    bool _replaying = false;
    GameStateFrames _frames;
    bool _ended = false;

    // Turn timers.
    int _base_sec = 10;
    int _reserve_sec = 20;
    std::array<qint64, 4> _reserve_ms{};
    std::array<qint64, 4> _active_since{};  // 0 = not running
    std::array<bool, 4> _auto_play{};
    QTimer _deadline_timer;
    QTimer _ai_timer;

    // Round end.
    std::array<bool, 4> _next_round_agreed{};

    // Dissolve vote.
    bool _vote_active = false;
    int _vote_requester = -1;
    qint64 _vote_expires_ms = 0;
    std::array<std::optional<bool>, 4> _votes;
    QTimer _vote_timer;
};
