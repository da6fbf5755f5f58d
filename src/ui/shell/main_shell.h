#pragma once
// MainShell: the root of the main scene, which stays for the rest of the
// run. It holds the stage in which the scene router shows the lobby or the
// table, and an overlay layer above it with the router's transition
// rectangle, a stack of toasts and the banner for friend-room invitations.
//
// At start it installs the global theme, binds the router, routes to the
// lobby and opens the online session in the background (unless the display
// is headless); when the session cannot be opened it shows the offline
// toast and everything but online play stays usable. While it runs it turns
// GameState's signals into toasts, the banner and route switches: to the
// online table when the player's Fuzhou room starts playing, back to the
// lobby when the room returns to waiting or the player is kicked.
//
// The router drops a request made while a switch runs, so a room change or
// a kick that arrives mid-switch would be lost; the shell therefore checks
// the room state again when a switch ends during which one arrived, and
// routes then. A switch with no such arrival is left as it ended.
//
// Named children (objectName): StageContainer, OverlayLayer, TransitionRect,
// ToastStack, InvitePanel (with DetailLabel, AcceptBtn, DismissBtn).
#include <QJsonObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <memory>
#include <optional>

#include "styled_button.h"

struct UiTheme;
class AppConfig;
class AudioManager;
class GameClock;
class GameState;
class NetworkManager;
class SceneRouter;

class MainShell : public QQuickItem {
    Q_OBJECT
public:
    static inline const QString OFFLINE_TOAST = QStringLiteral("离线模式（未连接联机服，单人练牌仍可畅玩）");
    static constexpr double TOAST_FADE_IN_SEC = 0.16;
    static constexpr double TOAST_HOLD_SEC = 2.6;
    static constexpr double TOAST_FADE_OUT_SEC = 0.35;
    static constexpr double TOAST_TOP = 92;  // below the safe area's top edge
    static constexpr double TOAST_SPACING = 8;

    // Null services: the run's instances at the time of use. headless unset:
    // AppConfig::is_headless().
    struct Services {
        SceneRouter* router = nullptr;
        GameState* state = nullptr;
        NetworkManager* network = nullptr;
        AppConfig* config = nullptr;
        AudioManager* audio = nullptr;
        GameClock* clock = nullptr;
        std::optional<bool> headless;
    };

    // Builds the shell's items inside parent (filling it); start() runs the
    // start-up.
    explicit MainShell(QQuickItem* parent);
    MainShell(QQuickItem* parent, Services services);
    ~MainShell() override;

    // Makes the shell in parent and starts it.
    static MainShell* install(QQuickItem* parent);
    static MainShell* install(QQuickItem* parent, Services services);

    void start();

    QQuickItem* stage() const { return _stage; }
    QQuickItem* overlay_layer() const { return _overlay_layer; }
    QQuickItem* transition_rect() const { return _transition; }
    QQuickItem* toast_stack() const { return _toast_stack; }
    QQuickItem* invite_panel() const { return _invite_panel; }
    QQuickItem* detail_label() const { return _detail_label; }
    StyledButton* accept_button() const { return _accept; }
    StyledButton* dismiss_button() const { return _dismiss; }
    const std::shared_ptr<const UiTheme>& theme() const { return _theme; }
    // The room code of the invitation shown; empty when none.
    const QString& invite_code() const { return _invite_code; }
    // Whether the start-up session attempt has answered, and how.
    bool session_answered() const { return _session_answered; }
    bool session_ok() const { return _session_ok; }

    void show_toast(const QString& message, const QString& level = QStringLiteral("info"));
    void on_invite(const QJsonObject& invite);
    void accept_invite();
    void dismiss_invite();
    void on_room_changed(const QJsonObject& room);
    void on_kicked(const QJsonObject& info);

    // The border colour of a toast of that level.
    static QColor toast_border(const QString& level);

private:
    void build();
    // Routes on the current room and a kick that came during the switch.
    void recheck_after_switch();
    void route_on_room(const QJsonObject& room);
    bool table_shown_online() const;
    void layout_overlays();

    SceneRouter* router() const;
    GameState* state() const;
    NetworkManager* network() const;
    AudioManager* audio() const;
    GameClock* clock() const;
    bool headless() const;

    Services _svc;
    std::shared_ptr<const UiTheme> _theme;
    QPointer<QQuickItem> _stage;
    QPointer<QQuickItem> _overlay_layer;
    QPointer<QQuickItem> _transition;
    QPointer<QQuickItem> _toast_stack;
    QPointer<QQuickItem> _invite_panel;
    QPointer<QQuickItem> _detail_label;
    QPointer<StyledButton> _accept;
    QPointer<StyledButton> _dismiss;
    QString _invite_code;
    bool _kick_return_pending = false;
    bool _room_recheck_pending = false;
    bool _started = false;
    bool _session_answered = false;
    bool _session_ok = false;
};
