#pragma once
// MahjongTable (stand-in): the table scene at its least. configure_route
// starts a session in the mode asked for: "solo" makes a new local rules
// engine and deals its first round (format and tier from GameState, where
// the router put them); "online" shows the room of GameState and applies
// the stored view at once, else asks the server for the state. The view is
// drawn flat over the 3D table (when the client window shows it): the
// player's hand as tile cards, the gold, the round line. A solo round
// starts with the camera's glide onto the table; there the hand stands in
// the table's 3D tile rack instead, the player discards from it, and the
// computer plays every other choice, one action per 0.42 s of the game
// clock.
// The full table screen replaces it.
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "game_clock.h"
#include "game_types.h"
#include "table_3d_scene.h"

class FuzhouLocalEngine;

#include "styled_button.h"

class MahjongTable : public QQuickItem {
    Q_OBJECT
    // What this table plays ("solo" or "online"); the shell asks it.
    Q_PROPERTY(QString mode READ mode)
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
    // The 3D table, made in configure_route when the scene is shown in the
    // client window (null elsewhere).
    Table3DScene* table_3d() const { return _table_3d; }

private:
    void apply_view(const PlayerView& view);
    void layout();
    void build_table_3d();
    void wire_rack();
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
    QPointer<QQuickItem> _flat_felt;
    QPointer<Table3DScene> _table_3d;
    QPointer<GameClock> _clock;
    GameClock::TimerId _computer_timer = 0;
};
