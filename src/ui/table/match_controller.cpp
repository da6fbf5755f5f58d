/*
 * Runs the one match of a route entry, with a local engine in solo play or with views handed in
 * from a room online, and puts both through the same path. A session starts once the screen is
 * built and the route is configured, in whichever order the two arrive. Views and their events go
 * through apply_view_and_events, which commits them, opens a meld lock or queues them; commit then
 * stores the view, draws it, presents its events and may lead to the settlement. The clock's
 * frames drive the computer seats and auto-play, whose actions come back as new views on that
 * path. The flags _meld_locked and _committing keep two views from being worked on at once.
 */
#include "match_controller.h"

#include <QJsonArray>

#include <algorithm>
#include <utility>

#include "app_config.h"
#include "fuzhou_local_engine.h"
#include "wire_codec.h"

namespace {

const QString kOnline = QStringLiteral("online");
const QString kSolo = QStringLiteral("solo");

bool is_phase(const PlayerView& v, std::string_view phase) { return v.phase == phase; }

bool is_round_end_event(const GameEvent& e) { return e.type == EventType::WIN || e.type == EventType::ROUND_DRAW; }

// Seat as the viewer sees it, 0 being the viewer. The extra + 4 is needed because % keeps the sign
// in C++: seat 0 seen from seat 3 gives -3, then 1.
int rel_of(int seat, int viewer) { return ((seat - viewer) % 4 + 4) % 4; }

// Index of the called tile among a meld's tiles; 0 when it has none.
int claimed_index_of(const Meld& meld) {
    if (!meld.called_tile_id) return 0;
    for (std::size_t i = 0; i < meld.tiles.size(); ++i)
        if (meld.tiles[i].id == *meld.called_tile_id) return int(i);
    // A called id that matches none of the tiles also falls back to the first one.
    return 0;
}

// A tile without a kind is shown as "1m" rather than skipped, so the list keeps one entry per tile
// and the index from claimed_index_of still fits it.
std::vector<std::string> kinds_of(const Meld& meld) {
    std::vector<std::string> out;
    out.reserve(meld.tiles.size());
    for (const Tile& t : meld.tiles) out.push_back(t.kind.empty() ? std::string("1m") : t.kind);
    return out;
}

}  // namespace

MatchController::MatchController(Services services) : _svc(std::move(services)), _hook(std::make_unique<QObject>()) {
    QObject::connect(clock(), &GameClock::ticked, _hook.get(), [this](double scaled_dt, double) { on_frame(scaled_dt); });
}

// The flag falls first because the callback given to play_meld_assembly is held by the table and
// not bound to the hook; the flag is what stops it from touching a destroyed controller.
MatchController::~MatchController() {
    *_alive = false;
    // The hook goes first: no frame or timer reaches a half-destroyed controller.
    _hook.reset();
}

GameClock* MatchController::clock() const { return _svc.clock ? _svc.clock : GameClock::instance(); }

// Runs fn on the scaled game clock unless the controller has gone by then. The closure holds only
// a weak reference to the alive flag, so a waiting call does not prolong anything, and the hook as
// context ties the call to the controller's life as well.
void MatchController::later(std::function<void()> fn, double delay) {
    std::weak_ptr<bool> alive = _alive;
    clock()->schedule(
        delay,
        [alive, fn = std::move(fn)] {
            if (auto a = alive.lock(); a && *a) fn();
        },
        GameClock::Channel::Scaled, _hook.get());
}

// ------------------------------------------------------------- route entry

void MatchController::screen_built() {
    if (_built) return;
    _built = true;
    // Built but not configured yet: configure_route sees _built and starts the session itself.
    if (!_configured) return;
    start_session();
}

void MatchController::configure_route(const QVariantMap& params) {
    if (_configured) return;  // one match per route entry
    _configured = true;
    const QString fallback = _svc.room ? _svc.room->play_mode() : kSolo;
    // The route's mode wins over the room's, and whatever is not exactly "online" is played solo.
    _mode = params.value(QStringLiteral("mode"), fallback).toString() == kOnline ? kOnline : kSolo;
    const QVariantMap opts = params.value(QStringLiteral("opts")).toMap();
    // A top-level "open_gallery" decides even when it is false; the entry in opts counts only when
    // the top-level key is absent.
    _open_gallery = params.contains(QStringLiteral("open_gallery"))
                        ? params.value(QStringLiteral("open_gallery")).toBool()
                        : opts.value(QStringLiteral("open_gallery"), false).toBool();
    if (_built) start_session();
}

void MatchController::start_session() {
    if (_session_started) return;
    _session_started = true;
    ++_session_starts;
    _peeking = false;
    _round_end_pending = false;
    Room* room = _svc.room;
    _coach_allowed = GameState::live_coach_allowed(_mode, room ? room->solo_format() : QStringLiteral("FREE_STREAK"),
                                                   room ? room->solo_room_tier() : QStringLiteral("bronze"));
    if (Presentation* p = _svc.presentation) {
        p->close_settlement();
        p->set_peek_bar_visible(false);
        p->reset_for_session(_coach_allowed);
    }
    if (_mode == kOnline) {
        _engine.reset();
        const QString code = room ? room->active_room_code() : QString();
        _prefix = QStringLiteral("友人房 #%1").arg(code);
        // The stored view outlives the room it came from: take it only when
        // its round belongs to this room ("<code>-<round>"), else ask.
        const std::optional<PlayerView> stored = room ? room->stored_view() : std::nullopt;
        const std::string prefix = code.toStdString() + "-";
        // rfind with position 0 is a starts-with test. The dash belongs to the prefix so that one
        // code cannot match a longer one: code "12" takes round "12-3" but not "123-1".
        if (stored && !code.isEmpty() && stored->round_id.rfind(prefix, 0) == 0) {
            // Applied without events, so nothing is replayed; a stored view that is already at the
            // round's end still gets its settlement from the check at the end of commit.
            apply_view_and_events(*stored, {});
        } else if (room) {
            room->request_sync_state();
        }
    } else {
        const QString format = room ? room->solo_format() : QStringLiteral("FREE_STREAK");
        _prefix = AppConfig::MATCH_FORMAT_ZH.value(format, QStringLiteral("东风战"));
        _engine = _svc.engine_factory ? _svc.engine_factory() : std::make_unique<FuzhouLocalEngine>();
        start_solo_round();
    }
    if (_open_gallery) {
        // The request is used up here, and the gallery opens through the clock rather than inside
        // the session's start.
        _open_gallery = false;
        later([this] {
            if (_svc.presentation) _svc.presentation->show_gallery();
        });
    }
}

// --------------------------------------------------------------- solo play

const TurnTimerPreset& MatchController::timer_preset() const {
    return AppConfig::get_timer_preset(_svc.room ? _svc.room->solo_timer_preset() : QStringLiteral("standard"));
}

// Deals a new solo round, for the first one as well as after a settlement or from the peek bar.
// Leftovers of the old round are cleared before the engine deals, so the new view is not held back
// by an old peek or a pending round end.
void MatchController::start_solo_round() {
    if (!_engine) return;
    if (Presentation* p = _svc.presentation) {
        p->close_settlement();
        p->set_peek_bar_visible(false);
        p->reset_for_round();
    }
    _peeking = false;
    _round_end_pending = false;
    if (!_keep_auto_play) _solo_auto_play = false;
    _solo_reserve_sec.fill(timer_preset().reserve_sec);
    const EventList events = _engine->start_round();
    const PlayerView view = _engine->get_player_view(0);
    // The deal is traced as an empty action that is not the player's.
    if (_svc.solo_trace) _svc.solo_trace(GameAction{}, events, view, false);
    // The timer comes before the view, so whatever is drawn while the view is applied finds the
    // deadlines that belong to it.
    reset_solo_turn_timer(view);
    apply_view_and_events(view, events);
    if (_svc.table && _svc.table->in_tree()) {
        _svc.table->play_table_entry_flyin();
        _svc.table->play_opening_deal_wave();
    }
}

// Builds the solo timer in the form compute_seat_countdown reads, from its arguments alone. At
// most one seat is active, and in a reaction window none is, since no single seat holds the turn
// there. A preset without base time gives a disabled timer with no seats. With 15 s base, 30 s
// reserve and now at 1000 ms, the deadline is 1000 + 45 * 1000 = 46000 ms.
QJsonObject MatchController::build_solo_turn_timer(const PlayerView& view, const TurnTimerPreset& preset,
                                                   const std::array<int, 4>& reserves, qint64 now_ms,
                                                   bool seat0_auto_play) {
    if (preset.base_sec <= 0)
        return QJsonObject{{"preset", preset.id}, {"enabled", false}, {"seats", QJsonArray()}};
    const bool running = is_phase(view, Phase::PLAYER_TURN) || is_phase(view, Phase::QIANGJIN_WINDOW) ||
                         is_phase(view, Phase::OPENING_TIANHU);
    QJsonArray seats;
    for (int s = 0; s < 4; ++s) {
        const bool active = running && view.current_turn_seat == s;
        const int reserve = reserves[std::size_t(s)];
        seats.append(QJsonObject{
            {"seat", s},
            {"active", active},
            {"baseSec", preset.base_sec},
            {"reserveSec", reserve},
            {"deadlineMs", active ? QJsonValue(double(now_ms + qint64(preset.base_sec + reserve) * 1000))
                                  : QJsonValue(QJsonValue::Null)},
            {"autoPlay", s == 0 && seat0_auto_play},
        });
    }
    return QJsonObject{{"preset", preset.id},          {"enabled", true},
                       {"baseMaxSec", preset.base_sec}, {"reserveMaxSec", preset.reserve_sec},
                       {"serverNowMs", double(now_ms)}, {"seats", seats}};
}

void MatchController::reset_solo_turn_timer(const PlayerView& view) {
    // Without a room the time is 0 here and in solo_countdown alike, so deadline and reading share
    // one time base.
    const qint64 now = _svc.room ? _svc.room->local_now_ms() : 0;
    _solo_timer = build_solo_turn_timer(view, timer_preset(), _solo_reserve_sec, now, _solo_auto_play);
    if (_svc.room) _svc.room->set_solo_turn_timer(_solo_timer);
}

std::optional<SeatCountdown> MatchController::solo_countdown(int seat) const {
    return GameState::compute_seat_countdown(_solo_timer, seat, _svc.room ? _svc.room->local_now_ms() : 0, 0);
}

// Whether a computer seat has to move; seat 0 is the player. In a reaction window one other
// pending seat is enough, so the computer's replies do not wait for the player's.
bool MatchController::needs_ai_step() const {
    if (!_engine || !_view) return false;
    const PlayerView& v = *_view;
    if (is_phase(v, Phase::OPENING_TIANHU) || is_phase(v, Phase::QIANGJIN_WINDOW) || is_phase(v, Phase::PLAYER_TURN))
        return v.current_turn_seat != 0;
    if (is_phase(v, Phase::REACTION_WINDOW)) {
        const auto& pending = _engine->reaction_pending_seats();
        return std::any_of(pending.begin(), pending.end(), [](int s) { return s != 0; });
    }
    return false;
}

bool MatchController::player_can_act() const {
    if (!_view) return false;
    const AvailableActions& a = _view->available_actions;
    return a.can_discard || a.can_zimo || a.can_ron || a.can_peng || a.can_qiangjin || a.can_tianhu ||
           !a.chi_options.empty();
}

// Redraws the timer in both modes, then lets at most one solo move happen per frame. Computer
// seats go before auto-play. The delay is set anew after each move instead of being added to, so a
// long frame does not bring a burst of moves.
void MatchController::on_frame(double scaled_dt) {
    if (_svc.presentation) _svc.presentation->redraw_timer();
    if (_mode != kSolo || !_engine || !_view || is_phase(*_view, Phase::ROUND_END)) return;
    const bool due = needs_ai_step();
    const bool auto_move = !due && _solo_auto_play && player_can_act();
    if (!due && !auto_move) return;  // the countdown stands still
    _ai_timer -= scaled_dt;
    if (_ai_timer > 0) return;
    if (due) {
        _ai_timer = AI_STEP_SEC;
        step_solo_ai();
    } else {
        _ai_timer = AUTO_PLAY_STEP_SEC;
        const GameAction act = _engine->choose_ai_action(0);
        // Goes through submit_action like a press of the player's, so the seat is filled in, the
        // chow tray is hidden and the trace counts it as the player's move.
        if (!act.empty()) submit_action(act);
    }
}

void MatchController::step_solo_ai() {
    if (!_engine || !_view) return;
    if (is_phase(*_view, Phase::REACTION_WINDOW)) {
        const std::vector<int> pending = _engine->reaction_pending_seats();  // a copy: replies empty it
        for (int seat : pending) {
            if (seat == 0) continue;
            apply_solo(_engine->choose_ai_action(seat), false);
            // One reply per step: applying it can change or close the window, so the next step
            // reads the pending seats again.
            return;
        }
        return;
    }
    const int seat = _view->current_turn_seat;
    if (seat == 0) return;
    const GameAction act = _engine->choose_ai_action(seat);
    if (!act.empty()) apply_solo(act, false);
}

// The shared way for player and computer moves into the engine. Whoever moved, the view taken
// afterwards is that of seat 0.
void MatchController::apply_solo(const GameAction& action, bool by_player) {
    const EventList events = _engine->apply_action(action);
    const PlayerView view = _engine->get_player_view(0);
    if (_svc.solo_trace) _svc.solo_trace(action, events, view, by_player);
    reset_solo_turn_timer(view);
    apply_view_and_events(view, events);
}

void MatchController::set_solo_auto_play(bool on) {
    if (_solo_auto_play == on) return;
    _solo_auto_play = on;
    // The rebuilt timer carries the new autoPlay flag; it also counts the active seat's deadline
    // from now again.
    if (_mode == kSolo && _engine && _view) reset_solo_turn_timer(*_view);
}

// --------------------------------------------------------- action submission

int MatchController::my_seat() const {
    // Solo play puts the player at seat 0. Online the latest view knows the seat, and the room
    // answers until the first view has come.
    if (_mode != kOnline) return 0;
    if (_view) return _view->viewer_seat;
    return _svc.room ? _svc.room->my_seat() : 0;
}

void MatchController::submit_action(const GameAction& action) {
    if (_committing) {
        // A reply decided inside a commit waits for the end of the frame.
        later([this, action] { submit_action(action); });
        return;
    }
    if (!_session_started || action.empty()) return;
    // Online, one action per view: a second press before the server answers
    // would come back as an error.
    if (_mode == kOnline && _latched) return;
    GameAction copy = action;
    // The seat is set here whatever the caller put in, so an action from the screen cannot go out
    // for another seat.
    copy.seat = my_seat();
    if (_svc.presentation) _svc.presentation->hide_chow_tray_and_strip();
    if (_mode == kOnline) {
        // The latch closes only if the message left; after a failed send the player can press
        // again. The view answered is kept so that commit can tell a late copy of it from a real
        // answer.
        _latched = _svc.room && _svc.room->send_game_action(copy);
        _latched_on = _latched ? _view : std::nullopt;
        return;
    }
    if (_engine) apply_solo(copy, true);
}

// -------------------------------------------------------------- online intake

void MatchController::on_game_state_updated(const std::optional<PlayerView>& view, const EventList& events) {
    if (_mode != kOnline || !_session_started || !view) return;
    apply_view_and_events(*view, events);
}

void MatchController::on_timer_synced() {
    if (_mode != kOnline) return;
    if (_svc.presentation) _svc.presentation->redraw_timer();
}

// Adds the revealed hands to the view already held and redraws the table only. It is no commit:
// the latch, the events and the settlement stay as they are. A payload without a list of hands is
// ignored.
void MatchController::on_round_settled(const QJsonObject& payload) {
    if (_mode != kOnline || !_view) return;
    const QJsonValue hands = payload.value(QStringLiteral("allFinalHands"));
    if (!hands.isArray()) return;
    _view->all_final_hands = WireCodec::decode_final_hands(hands);
    if (_svc.table) _svc.table->sync_view(*_view);
}

// An error may be the only answer to the action sent, so the latch opens here without waiting for
// a view.
void MatchController::on_server_error() {
    _latched = false;
    _latched_on.reset();
}

// Whether both views put the same decision to the player. Other differences do not count: a view
// in which only the wall count differs is still the same offer, and the latch stays closed.
bool MatchController::same_offer(const PlayerView& a, const PlayerView& b) {
    return a.round_id == b.round_id && a.phase == b.phase && a.current_turn_seat == b.current_turn_seat &&
           a.hand == b.hand && a.available_actions == b.available_actions;
}

// ------------------------------------------------------ views, lock and commit

bool MatchController::is_call_event(const GameEvent& e) {
    return e.type == EventType::CHI || e.type == EventType::PENG || e.type == EventType::KONG;
}

// Describes a call for the table's animation. The tiles come from the event's meld, else from the
// caller's last meld in the view, else they are made up from the called tile.
MatchController::MeldAssembly MatchController::meld_assembly_for(const PlayerView& view, const GameEvent& call) {
    MeldAssembly a;
    const int seat = call.seat.value_or(0);
    a.rel_seat = rel_of(seat, view.viewer_seat);
    a.meld_type = call.meld_type.value_or(call.type);
    a.gold_kind = view.gold_kind.value_or(std::string());
    // An added kong upgrades its pung in place, so the seat's last meld may
    // be another one: the event's own meld comes first.
    const Meld* meld = nullptr;
    if (call.meld && !call.meld->tiles.empty()) {
        meld = &*call.meld;
    } else {
        for (const SeatView& s : view.seats)
            if (s.seat == seat && !s.melds.empty()) meld = &s.melds.back();
    }
    if (meld) {
        if (!meld->type.empty()) a.meld_type = meld->type;
        a.kinds = kinds_of(*meld);
        a.claimed_index = claimed_index_of(*meld);
    } else {
        const std::string kind = call.tile && !call.tile->kind.empty() ? call.tile->kind : std::string("1m");
        // With no meld to read, the called kind is repeated: four tiles for a kong, three for the
        // other calls, even for a chow.
        a.kinds.assign(call.type == EventType::KONG ? 4 : 3, kind);
    }
    return a;
}

// Entry for every new view. One with a call that the table can animate is held back until the
// animation ends; others are committed at once. While a lock or a commit is running, new views
// wait in the queue in the order they came.
void MatchController::apply_view_and_events(const PlayerView& view, const EventList& events) {
    if (_meld_locked || _committing) {
        _queue.push_back(Held{view, events});
        // Under a meld lock finish_assembly empties the queue. During a plain commit nobody else
        // would, so a flush is scheduled.
        if (!_meld_locked) later([this] { flush_queue(); });
        return;
    }
    const auto call = std::find_if(events.begin(), events.end(), &MatchController::is_call_event);
    Table* table = _svc.table;
    if (call == events.end() || !table || !table->can_animate_melds()) {
        commit(view, events, true);
        return;
    }
    MeldAssembly assembly = meld_assembly_for(view, *call);
    assembly.river_start = table->last_discard_world_pos();  // before the new view is drawn
    // Locked before the presentation and the table are called, since the table may report the end
    // from within play_meld_assembly; locking afterwards would then leave the lock closed for
    // good.
    _meld_locked = true;
    if (Presentation* p = _svc.presentation) {
        p->clear_prompt();
        p->play_seat_call(call->type, assembly.rel_seat);
    }
    // The callback outlives this call and its references, so it keeps its own copy. The call
    // events are left out because play_seat_call has just shown them.
    auto kept = std::make_shared<Held>();
    kept->view = view;
    for (const GameEvent& e : events)
        if (!is_call_event(e)) kept->events.push_back(e);
    auto called = std::make_shared<bool>(false);
    std::weak_ptr<bool> alive = _alive;
    table->play_meld_assembly(assembly, [this, alive, kept, called] {
        const auto a = alive.lock();
        // Only the first report counts; a second one would commit the same view again and could
        // end a later lock too early.
        if (!a || !*a || std::exchange(*called, true)) return;
        // Finishing inside a running commit would nest a second one, whose guard would clear
        // _committing while the outer commit is still at work.
        if (_committing) {
            later([this, kept] { finish_assembly(kept); });
        } else {
            finish_assembly(kept);
        }
    });
}

// The held view is committed before the queue is flushed, because the queued views arrived after
// it.
void MatchController::finish_assembly(const std::shared_ptr<Held>& kept) {
    _meld_locked = false;
    commit(kept->view, kept->events, false);
    flush_queue();
}

void MatchController::flush_queue() {
    // The conditions are tested again for each entry: a queued view can start a lock of its own,
    // and the rest then waits for that one to end.
    while (!_queue.empty() && !_meld_locked && !_committing) {
        Held next = std::move(_queue.front());
        _queue.pop_front();
        apply_view_and_events(next.view, next.events);
    }
}

// With prefix 东风战, round 2 and a streak of 1 this reads "东风战 · 第2局 · 连庄1". Before the first view
// it shows round 1 and streak 0.
QString MatchController::round_label() const {
    const int round = _view ? _view->round_number : 1;
    const int streak = _view ? _view->dealer_streak : 0;
    return QStringLiteral("%1 · 第%2局 · 连庄%3").arg(_prefix).arg(round).arg(streak);
}

// Makes a view the current one. It is stored first, so that the table and the presentation find it
// when they ask the controller. calls_here is false after a meld lock, where the call has already
// been played. Until the guard clears the flag on return, submitted actions and incoming views are
// put off.
void MatchController::commit(const PlayerView& view, const EventList& events, bool calls_here) {
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(_committing);
    // The latch opens with the first view that answers the action: one that
    // still shows the player the same hand and offer in the same turn was
    // already on its way before the server took the action.
    if (_latched && (!_latched_on || !same_offer(*_latched_on, view))) {
        _latched = false;
        _latched_on.reset();
    }
    _view = view;
    if (_svc.table) _svc.table->sync_view(view);
    if (_svc.presentation) _svc.presentation->refresh(view, round_label());
    const bool at_end = is_phase(view, Phase::ROUND_END);
    const bool ends_here = at_end && std::any_of(events.begin(), events.end(), is_round_end_event);
    // Set before the events are presented, so the check below does not put the settlement over a
    // win or drawn round that is just being shown.
    if (ends_here) _round_end_pending = true;
    if (_svc.presentation) _svc.presentation->present_events(view, events, calls_here);
    // Entering or resyncing at the round's end brings no win event: open the
    // settlement through the same gate, unless one is on its way or shown.
    if (at_end && !_round_end_pending && !_peeking &&
        !(_svc.presentation && _svc.presentation->settlement_open()))
        show_settlement_after_delay(0.0);
}

// ---------------------------------------------------------------- settlement

void MatchController::show_settlement_after_delay(double seconds) {
    _round_end_pending = true;
    later(
        [this] {
            _round_end_pending = false;
            if (!_view || !is_phase(*_view, Phase::ROUND_END) || _peeking) return;
            if (_svc.presentation && !_svc.presentation->settlement_open()) _svc.presentation->open_settlement(*_view);
        },
        seconds);
}

void MatchController::on_settlement_peek() {
    // While this is set, further views at the round's end do not bring the settlement back over
    // the table.
    _peeking = true;
    if (Presentation* p = _svc.presentation) {
        p->close_settlement();
        p->set_peek_bar_visible(true);
    }
}

void MatchController::on_settlement_next() {
    if (_svc.presentation) _svc.presentation->close_settlement();
    if (_mode == kOnline) {
        request_next_round();
    } else {
        start_solo_round();
    }
}

void MatchController::on_settlement_home() {
    if (_svc.presentation) _svc.presentation->close_settlement();
    if (_svc.room) _svc.room->go_to_lobby();
}

void MatchController::on_peek_back() {
    // Cleared before the gate is asked, which refuses to open the settlement during a peek.
    _peeking = false;
    if (_svc.presentation) _svc.presentation->set_peek_bar_visible(false);
    show_settlement_after_delay(0.01);
}

void MatchController::on_peek_next() {
    _peeking = false;
    if (_svc.presentation) _svc.presentation->set_peek_bar_visible(false);
    if (_mode == kOnline) {
        request_next_round();
    } else {
        start_solo_round();
    }
}

void MatchController::request_next_round() {
    // A seat on trustee agrees to the next round by itself, so the server
    // may already have dealt it while the settlement stood open: once that
    // round's view is here there is nothing left to ask for, and asking
    // would only be refused ("本局尚未结束").
    if (_view && !is_phase(*_view, Phase::ROUND_END)) return;
    // A message that could not leave would strand the player at the round's
    // end with neither settlement nor peek bar: the settlement comes back
    // (same gate), so the press can be repeated.
    if (!_svc.room || !_svc.room->next_round()) show_settlement_after_delay(0.0);
}
