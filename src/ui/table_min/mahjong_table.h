#pragma once
// MahjongTable (stand-in): the table scene at its least. configure_route
// starts a session in the mode asked for: "solo" makes a new local rules
// engine and deals its first round (format and tier from GameState, where
// the router put them); "online" shows the room of GameState and applies
// the stored view at once, else asks the server for the state. The view is
// drawn flat: the player's hand as tile cards, the gold, the round line.
// The full table screen replaces it.
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "game_types.h"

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

private:
    void apply_view(const PlayerView& view);
    void layout();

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
};
