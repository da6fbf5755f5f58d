#pragma once
// MahjongTable (stand-in): the table scene at its least. configure_route
// starts a session in the mode asked for: "solo" makes a new local rules
// engine and deals its first round (format and tier from GameState, where
// the router put them); "online" shows the room of GameState and applies
// the stored view at once, else asks the server for the state. The view is
// drawn flat: the player's hand as tile cards, the gold, the round line.
// In a solo round inside the client window the hand stands in the 3D tile
// rack instead, under a table camera of its own: the player discards from
// the rack, and the computer plays every other choice, one action per
// 0.42 s of the game clock. The full table screen replaces it.
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

#include "game_clock.h"
#include "game_types.h"
#include "scene_handles.h"

class FuzhouLocalEngine;
class Hand3DRack;
#include "styled_button.h"

class MahjongTable : public QQuickItem {
    Q_OBJECT
public:
    explicit MahjongTable(QQuickItem* parent = nullptr);
    ~MahjongTable() override;

    // Registers this scene with the scene router under its resource path.
    static void register_route_scene();

    Q_INVOKABLE void configure_route(const QVariantMap& params);

    QString mode() const { return _mode; }
    QVariantMap opts() const { return _opts; }
    bool open_gallery() const { return _open_gallery; }
    int configure_count() const { return _configured; }
    FuzhouLocalEngine* engine() const { return _engine.get(); }
    const std::optional<PlayerView>& view() const { return _view; }
    // Whether the scene asked the server for the state (online, no view yet).
    bool sync_requested() const { return _sync_requested; }
    StyledButton* back_button() const { return _back; }
    // The 3D rack of a solo round shown in a SceneWindow, else null.
    Hand3DRack* rack() const { return _rack.get(); }

private:
    void apply_view(const PlayerView& view);
    void layout();
    void build_rack_stage();
    void computer_step();

    QString _mode;
    QVariantMap _opts;
    bool _open_gallery = false;
    int _configured = 0;
    bool _sync_requested = false;
    std::unique_ptr<FuzhouLocalEngine> _engine;
    std::optional<PlayerView> _view;
    QPointer<QQuickItem> _title;
    QPointer<QQuickItem> _info;
    QPointer<QQuickItem> _hand_row;
    QPointer<StyledButton> _back;
    QPointer<QQuickItem> _felt;
    // the solo rack's stage: its camera (the window's own is given back
    // at the end), lights and felt
    std::unique_ptr<Hand3DRack> _rack;
    SceneNode _window_camera;
    std::vector<SceneObject> _stage;
    QPointer<GameClock> _clock;
    GameClock::TimerId _computer_timer = 0;
    bool _dealt_wave = false;
};
