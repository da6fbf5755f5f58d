#pragma once
// LiveRoom: the match controller's room over the run's services. It reads
// the settings (AppConfig) and the room hub (GameState), sends through the
// server client (NetworkManager), leaves through the scene router, and feeds
// the hub's room signals and the server's error frames to the controller,
// whose handlers decide whether they concern its match.
#include <QObject>
#include <QPointer>

#include <functional>

#include "match_controller.h"

class AppConfig;
class GameState;
class NetworkManager;

class LiveRoom : public QObject, public MatchController::Room {
    Q_OBJECT
public:
    // Null services: the run's instances at the time of use.
    struct Services {
        GameState* state = nullptr;
        NetworkManager* network = nullptr;
        AppConfig* config = nullptr;
        std::function<void()> go_home;  // the scene router's way to the lobby
    };

    explicit LiveRoom(Services services, QObject* parent = nullptr);

    // Subscribes the controller to the hub's signals (once).
    void attach(MatchController* controller);

    QString play_mode() const override;
    QString solo_format() const override;
    QString solo_room_tier() const override;
    QString solo_timer_preset() const override;
    QString active_room_code() const override;
    std::optional<PlayerView> stored_view() const override;
    int my_seat() const override;
    bool send_game_action(const GameAction& action) override;
    bool request_sync_state() override;
    bool next_round() override;
    void set_solo_turn_timer(const QJsonObject& timer) override;
    void go_to_lobby() override;
    qint64 local_now_ms() const override;

    // How often the state was asked of the server.
    int sync_requests() const { return _sync_requests; }

private:
    GameState* state() const;
    NetworkManager* network() const;
    AppConfig* config() const;

    Services _svc;
    MatchController* _controller = nullptr;
    int _sync_requests = 0;
};
