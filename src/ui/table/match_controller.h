#pragma once
// MatchController: every decision of the table screen about the match it
// runs, without any Qt Quick code, so it is driven and checked without a
// window.
//
// One match per route entry. Solo: a local rules engine (from the engine
// factory) plays the round; the player sits at seat 0 and the computer seats
// take one step per 0.42 s of due time, counted on the clock's scaled frame
// delta. Online: the server plays the round; views come in through the room
// handlers and the player's actions leave as "game_action" messages.
//
// Both modes feed apply_view_and_events. A view with a chow, pung or kong
// locks presentation while the meld assembly plays; views arriving meanwhile
// wait in the queue as value copies, oldest first, and are committed in order
// when the assembly ends (a queued call locks again). A commit stores the
// view, renders it on the table, redraws the display and presents its events.
// No commit ever runs inside another: whatever asks for a commit or an
// action while one runs (a quick-rail reply, an assembly that ends at once)
// is moved to the end of the frame (a clock timer of delay 0).
//
// The controller keeps its own mode and seat: seat 0 in solo, online the
// committed view's viewerSeat (the room's seat before any view). The room
// handlers return unless this controller is online, so views of a room the
// player left by the home button never reach a solo table.
//
// Every delay is a clock timer with the context object as its context, so
// nothing fires once the screen is gone. Main thread only.
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game_clock.h"
#include "game_state.h"
#include "game_types.h"

class FuzhouLocalEngine;
struct TurnTimerPreset;

class MatchController {
public:
    static constexpr double AI_STEP_SEC = 0.42;
    static constexpr double AUTO_PLAY_STEP_SEC = 0.45;

    // A world point of the 3D table (y up).
    struct WorldPoint {
        double x = 0, y = 0, z = 0;
        bool operator==(const WorldPoint&) const = default;
    };

    // What the meld animator is asked to fly.
    struct MeldAssembly {
        int rel_seat = 0;
        std::string meld_type;
        std::vector<std::string> kinds;
        std::string gold_kind;  // empty before the gold is turned
        WorldPoint river_start;
        int claimed_index = 0;  // the called tile's place among kinds
        bool operator==(const MeldAssembly&) const = default;
    };

    // The 3D table with its rack and meld animator.
    class Table {
    public:
        virtual ~Table() = default;
        // The table and its meld animator exist and the screen is in the
        // tree; otherwise calls are presented inside the commit.
        virtual bool can_animate_melds() const = 0;
        virtual void sync_view(const PlayerView& view) = 0;
        virtual WorldPoint last_discard_world_pos() const = 0;
        // on_done is called once, possibly before this returns.
        virtual void play_meld_assembly(const MeldAssembly& assembly, std::function<void()> on_done) = 0;
        virtual bool in_tree() const = 0;
        virtual void play_table_entry_flyin() = 0;
        virtual void play_opening_deal_wave() = 0;
    };

    // The heads-up display, call prompt, ceremonies and modals.
    class Presentation {
    public:
        virtual ~Presentation() = default;
        // Session start: modal closed, peek bar hidden, coach set up.
        virtual void reset_for_session(bool coach_allowed) = 0;
        // Solo round start: modal closed, peek bar hidden, quick-rail
        // switches off.
        virtual void reset_for_round() = 0;
        virtual void clear_prompt() = 0;
        virtual void hide_chow_tray_and_strip() = 0;
        // The caller's call card and voice line (rel: the caller's relative seat).
        virtual void play_seat_call(const std::string& call_type, int rel_seat) = 0;
        // Round label, portraits, call prompt, coach and aura for the view.
        virtual void refresh(const PlayerView& view, const QString& round_label) = 0;
        // The events' effects and ceremonies, the quick-rail replies and the
        // round-end presentation; calls_here: the calls were not animated
        // through the lock, so their card and line start here. The round-end
        // ceremony ends in show_settlement_after_delay.
        virtual void present_events(const PlayerView& view, const EventList& events, bool calls_here) = 0;
        virtual void open_settlement(const PlayerView& view) = 0;
        virtual void close_settlement() = 0;
        virtual bool settlement_open() const = 0;
        virtual void set_peek_bar_visible(bool visible) = 0;
        virtual void redraw_timer() = 0;
        virtual void show_gallery() = 0;
    };

    // The services around the match: settings, the room hub and the server.
    class Room {
    public:
        virtual ~Room() = default;
        virtual QString play_mode() const = 0;
        virtual QString solo_format() const = 0;
        virtual QString solo_room_tier() const = 0;
        virtual QString solo_timer_preset() const = 0;
        virtual QString active_room_code() const = 0;
        // The last view the server sent (it outlives the room).
        virtual std::optional<PlayerView> stored_view() const = 0;
        virtual int my_seat() const = 0;
        virtual bool send_game_action(const GameAction& action) = 0;
        virtual bool request_sync_state() = 0;
        virtual bool next_round() = 0;
        // The solo snapshot becomes the turn timer in force, offset 0.
        virtual void set_solo_turn_timer(const QJsonObject& timer) = 0;
        virtual void go_to_lobby() = 0;
        virtual qint64 local_now_ms() const = 0;
    };

    using EngineFactory = std::function<std::unique_ptr<FuzhouLocalEngine>()>;
    // A solo action the engine was given, with what it returned.
    // A solo step the engine took (the round start has an empty action), with
    // the events it returned, the player's view after it and whether the
    // player's side sent it (submit_action) rather than a computer step.
    using SoloTrace = std::function<void(const GameAction& action, const EventList& events, const PlayerView& view,
                                         bool by_player)>;

    // The controller's timers and its frame hook live on a context object of
    // its own, which goes with it (the screen owns the controller).
    struct Services {
        GameClock* clock = nullptr;   // null: GameClock::instance()
        Table* table = nullptr;
        Presentation* presentation = nullptr;
        Room* room = nullptr;
        EngineFactory engine_factory;  // empty: a fresh engine of the system's randomness
        SoloTrace solo_trace;          // optional
    };

    explicit MatchController(Services services);
    ~MatchController();
    MatchController(const MatchController&) = delete;
    MatchController& operator=(const MatchController&) = delete;

    // ---- route entry: the match starts once both have happened, in either order
    void screen_built();
    void configure_route(const QVariantMap& params);

    // ---- the one way in and the one way out
    void apply_view_and_events(const PlayerView& view, const EventList& events);
    // type and its keys; the seat is set here.
    void submit_action(const GameAction& action);

    // ---- per frame (connected to the clock's ticks)
    void on_frame(double scaled_dt);

    // ---- online intake
    void on_game_state_updated(const std::optional<PlayerView>& view, const EventList& events);
    void on_timer_synced();
    void on_round_settled(const QJsonObject& payload);
    // A server error frame: the action latch opens.
    void on_server_error();

    // ---- round end and settlement
    // Opens the settlement after the delay, if the view still shows
    // "ROUND_END" and the player is not peeking.
    void show_settlement_after_delay(double seconds);
    void on_settlement_peek();
    void on_settlement_next();
    void on_settlement_home();
    void on_peek_back();
    void on_peek_next();

    // ---- solo auto-play: seat 0 is played by the computer player through
    // submit_action. Cleared at each solo round start unless kept.
    void set_solo_auto_play(bool on);
    void set_keep_solo_auto_play(bool keep) { _keep_auto_play = keep; }
    void set_solo_trace(SoloTrace trace) { _svc.solo_trace = std::move(trace); }
    bool solo_auto_play() const { return _solo_auto_play; }

    // ---- read-only state
    const QString& mode() const { return _mode; }
    bool session_started() const { return _session_started; }
    int session_starts() const { return _session_starts; }
    bool open_gallery_requested() const { return _open_gallery; }
    const std::optional<PlayerView>& view() const { return _view; }
    FuzhouLocalEngine* engine() const { return _engine.get(); }
    bool meld_locked() const { return _meld_locked; }
    std::size_t queued_views() const { return _queue.size(); }
    bool action_latched() const { return _latched; }
    bool peeking() const { return _peeking; }
    bool round_end_pending() const { return _round_end_pending; }
    bool coach_allowed() const { return _coach_allowed; }
    double ai_timer() const { return _ai_timer; }
    const QString& round_label_prefix() const { return _prefix; }
    QString round_label() const;
    // The player's seat: 0 in solo; online the committed view's viewerSeat,
    // the room's seat before any view.
    int my_seat() const;
    // The turn timer this table counts: its own snapshot in solo (offset 0).
    const QJsonObject& solo_turn_timer() const { return _solo_timer; }
    std::optional<SeatCountdown> solo_countdown(int seat) const;
    bool needs_ai_step() const;
    bool player_can_act() const;

    // The solo turn-timer snapshot of a view: a pure function.
    static QJsonObject build_solo_turn_timer(const PlayerView& view, const TurnTimerPreset& preset,
                                             const std::array<int, 4>& reserves, qint64 now_ms,
                                             bool seat0_auto_play);
    // What the meld animator flies for a call event in a view (the event's
    // own meld first; else the seat's last meld; else copies of its kind).
    static MeldAssembly meld_assembly_for(const PlayerView& view, const GameEvent& call);
    static bool is_call_event(const GameEvent& event);
    // Whether two views show the player the same hand and offer in the same
    // turn (a view that does not answer an action sent on the first).
    static bool same_offer(const PlayerView& a, const PlayerView& b);

private:
    struct Held {
        PlayerView view;
        EventList events;
    };

    void start_session();
    void start_solo_round();
    void reset_solo_turn_timer(const PlayerView& view);
    void step_solo_ai();
    void apply_solo(const GameAction& action, bool by_player);
    void commit(const PlayerView& view, const EventList& events, bool calls_here);
    void flush_queue();
    void finish_assembly(const std::shared_ptr<Held>& kept);
    void later(std::function<void()> fn, double delay = 0.0);
    void request_next_round();
    const TurnTimerPreset& timer_preset() const;
    GameClock* clock() const;

    Services _svc;
    std::unique_ptr<QObject> _hook;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

    QString _mode = QStringLiteral("solo");
    bool _built = false;
    bool _configured = false;
    bool _session_started = false;
    int _session_starts = 0;
    bool _open_gallery = false;

    std::unique_ptr<FuzhouLocalEngine> _engine;
    double _ai_timer = 0.0;
    std::array<int, 4> _solo_reserve_sec{20, 20, 20, 20};
    QJsonObject _solo_timer;
    QString _prefix = QStringLiteral("东风战");
    bool _coach_allowed = false;
    bool _solo_auto_play = false;
    bool _keep_auto_play = false;

    std::optional<PlayerView> _view;
    bool _meld_locked = false;
    std::deque<Held> _queue;
    bool _committing = false;
    bool _latched = false;
    std::optional<PlayerView> _latched_on;  // the view the latched action was sent on
    bool _peeking = false;
    bool _round_end_pending = false;
};
