/*
 * Answers the match controller's questions about the room from GameState and AppConfig, and passes
 * its requests on to NetworkManager. In the other direction, attach connects the hub's updates,
 * timer syncs and settlements, and the client's error signal, to the controller's handlers. Each
 * service is looked up at the moment of use, and a missing one yields a default value or false.
 */
#include "live_room.h"

#include <QDateTime>

#include "app_config.h"
#include "game_state.h"
#include "network_manager.h"
#include "wire_codec.h"

LiveRoom::LiveRoom(Services services, QObject* parent) : QObject(parent), _svc(std::move(services)) {}

GameState* LiveRoom::state() const { return _svc.state ? _svc.state : GameState::instance(); }
NetworkManager* LiveRoom::network() const { return _svc.network ? _svc.network : NetworkManager::instance(); }
AppConfig* LiveRoom::config() const { return _svc.config ? _svc.config : AppConfig::instance(); }

void LiveRoom::attach(MatchController* controller) {
    if (_controller || !controller) return;
    // Kept as a plain pointer and not owned. The handlers below use it without a test, so the
    // controller must live as long as signals can arrive here; the connections themselves end with
    // this room.
    _controller = controller;
    if (GameState* gs = state()) {
        connect(gs, &GameState::game_state_updated, this,
                [this](const std::optional<PlayerView>& view, const EventList& events, const QJsonObject&) {
                    _controller->on_game_state_updated(view, events);
                });
        connect(gs, &GameState::timer_synced, this, [this](const QJsonObject&) { _controller->on_timer_synced(); });
        connect(gs, &GameState::round_settled, this,
                [this](const QJsonObject& payload) { _controller->on_round_settled(payload); });
    }
    if (NetworkManager* net = network())
        connect(net, &NetworkManager::ws_error, this, [this](const QString&, const QString&) {
            _controller->on_server_error();
        });
}

// Without a hub the getters describe a solo game: free streak, bronze tier, no room code, no view
// and seat 0.
QString LiveRoom::play_mode() const { return state() ? state()->play_mode : QStringLiteral("solo"); }
QString LiveRoom::solo_format() const { return state() ? state()->solo_format : QStringLiteral("FREE_STREAK"); }
QString LiveRoom::solo_room_tier() const { return state() ? state()->solo_room_tier : QStringLiteral("bronze"); }
QString LiveRoom::solo_timer_preset() const {
    return config() ? config()->solo_timer_preset : QStringLiteral("unlimited");
}
QString LiveRoom::active_room_code() const { return state() ? state()->active_room_code : QString(); }
std::optional<PlayerView> LiveRoom::stored_view() const {
    return state() ? state()->current_view : std::nullopt;
}
int LiveRoom::my_seat() const { return state() ? state()->get_my_seat() : 0; }

bool LiveRoom::send_game_action(const GameAction& action) {
    NetworkManager* net = network();
    return net && net->send_game_action(WireCodec::to_json(action));
}

bool LiveRoom::request_sync_state() {
    // Counted before the network is looked up, so a request that fails for want of a client still
    // counts as asked.
    ++_sync_requests;
    NetworkManager* net = network();
    return net && net->request_sync_state();
}

bool LiveRoom::next_round() {
    NetworkManager* net = network();
    return net && net->next_round();
}

void LiveRoom::set_solo_turn_timer(const QJsonObject& timer) {
    GameState* gs = state();
    if (!gs) return;
    // The solo snapshot is counted on the local clock.
    gs->current_turn_timer = timer;
    // A leftover server offset would shift times that are meant to be local. A disabled timer
    // leaves the offset as it is.
    if (timer.value(QStringLiteral("enabled")).toBool()) gs->server_clock_offset_ms = 0;
}

void LiveRoom::go_to_lobby() {
    if (_svc.go_home) _svc.go_home();
}

qint64 LiveRoom::local_now_ms() const {
    return state() ? state()->local_now_ms() : QDateTime::currentMSecsSinceEpoch();
}
