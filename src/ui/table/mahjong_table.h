#pragma once
// MahjongTable: the scene of the route "mahjong_table". It owns the match
// controller (which makes every decision of the match) and is the
// controller's table and presentation. In the client window the 3D table
// lies beneath (its body, lights and camera glide) and the player's hand
// stands in its 3D tile rack (coach bars on the advised discards, the deal
// wave at a round's start, input blocked while a modal is open); elsewhere
// a flat felt and a flat rack of tile cards stand in. Over either the
// screen draws the rest of each committed view flat (the seats' rivers and
// melds, the gold and the wall count in the middle, the round label and the
// turn timer), hosts the call prompt and the settlement in its modal layer,
// and turns the player's taps, drags and hotkeys into actions. The
// ceremonies (call cards, the gold's turn, flowers, wins, drawn rounds) play
// on the ceremony layer, bound to the 3D table; a meld lock lasts while the
// call's card plays.
//
// Rack: a tap selects a tile, a second tap on it discards it; a drag upward
// past the release line discards at once. Hotkeys H, P, K, C and Space go
// to the call prompt.
//
// Every delay runs on the game clock with the screen as context, so nothing
// fires after the route has switched away. Services as a record, null = the
// run's instance.
//
// Named children (objectName): TableTitle, TableRoundLabel, TableInfo,
// TimerLabel, SeatPlate0..3, River0..3 (by relative seat), HandRow,
// MeldRow (the flat rack and the player's melds, hidden over the 3D rack),
// CallPrompt, VfxCeremonyLayer, ModalLayer, PeekBar, BackToLobbyBtn.
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "event_presenter.h"
#include "game_types.h"
#include "match_controller.h"
#include "styled_button.h"
#include "table_3d_scene.h"
#include "table_aid_items.h"
#include "table_aids.h"
#include "table_hud.h"
#include "turn_timer_display.h"

class AppConfig;
class AudioManager;
#include "call_prompt.h"
class FuzhouLocalEngine;
class GalleryPreviews;
class GameClock;
class Hand3DRack;
class VfxCeremonyLayer;
class GameState;
class LiveRoom;
class NetworkManager;
class SceneRouter;

class MahjongTable : public QQuickItem,
                     private MatchController::Table,
                     private MatchController::Presentation,
                     private EventPresenter::Stage {
    Q_OBJECT
    // What this table plays ("solo" or "online"); the shell asks it.
    Q_PROPERTY(QString mode READ mode)
public:
    static constexpr double RELEASE_DRAG_PX = 70;  // a drag this far up discards
    static constexpr double SELECT_LIFT_PX = 16;
    static constexpr double ASSEMBLY_SEC = 0.38;
    // A meld lock never waits longer for its call card than this.
    static constexpr double ASSEMBLY_MAX_SEC = 2.5;

    struct Services {
        GameState* state = nullptr;
        NetworkManager* network = nullptr;
        AppConfig* config = nullptr;
        GameClock* clock = nullptr;
        SceneRouter* router = nullptr;
        MatchController::EngineFactory engine_factory;  // empty: a fresh engine
    };

    explicit MahjongTable(QQuickItem* parent = nullptr);
    MahjongTable(QQuickItem* parent, Services services);
    ~MahjongTable() override;

    // Registers this scene with the scene router under its resource path.
    static void register_route_scene();

    Q_INVOKABLE void configure_route(const QVariantMap& params);

    QString mode() const;
    QVariantMap opts() const { return _opts; }
    // Whether the route asked for the ceremony gallery.
    bool open_gallery() const { return _gallery_asked; }
    int configure_count() const { return _configured; }
    FuzhouLocalEngine* engine() const;
    const std::optional<PlayerView>& view() const;
    // Whether the table asked the server for the state (online, no view of this room yet).
    bool sync_requested() const;
    StyledButton* back_button() const { return _back; }
    MatchController* controller() const { return _controller.get(); }
    CallPrompt* call_prompt() const { return _prompt.data(); }
    // The settlement panel shown; null when none.
    QQuickItem* settlement() const { return settlement_open() ? _settlement.data() : nullptr; }
    QQuickItem* peek_bar() const;
    // The rack's tile items, left to right (each has the property "tile_id").
    QList<QQuickItem*> rack_tiles() const;
    int selected_tile() const { return _selected; }
    // A tap on the rack tile of that id, as the pointer would make it.
    void tap_tile(int tile_id);
    // The seat names by absolute seat.
    QStringList seat_names() const;
    // The 3D table under the board, made once the screen is shown in the
    // client window (null elsewhere).
    Table3DScene* table_3d() const { return _table_3d; }
    // The heads-up display with its modal layer.
    TableHud* hud() const { return _hud; }
    // The player's 3D tile rack (null without the 3D table).
    Hand3DRack* hand_rack() const;
    VfxCeremonyLayer* ceremony_layer() const;
    // The ceremony gallery and its previews on this table.
    GalleryPreviews* gallery_previews() const { return _previews.get(); }

    // ---- the aids to play: timer, coach, ready-hand strip, aura
    TableAidItems* aid_items() const { return _aids.data(); }
    // What the timer display showed last frame.
    const TurnTimerDisplay::Frame& timer_frame() const { return _timer_frame; }
    // Coach analyses run so far, and the view the last one read.
    int coach_analyses() const { return _coach_analyses; }
    const std::optional<PlayerView>& last_coach_view() const { return _last_coach_view; }
    bool coach_expanded() const { return _coach_expanded; }
    const TableAids::Aura& aura() const { return _aura; }
    // The ready-hand preview forces the aura on.
    void set_forced_tenpai_preview(bool on);
    // Selects the rack's tile as a tap would (or clears with -1).
    void select_tile(int tile_id);
    // The turn timer display, as each frame runs it.
    void update_timer_hud();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    friend class RackTileItem;

    // ---- MatchController::Table
    bool can_animate_melds() const override;
    void sync_view(const PlayerView& view) override;
    MatchController::WorldPoint last_discard_world_pos() const override { return {}; }
    void play_meld_assembly(const MatchController::MeldAssembly& assembly, std::function<void()> on_done) override;
    bool in_tree() const override { return window() != nullptr; }
    void play_table_entry_flyin() override {
        if (_table_3d) _table_3d->play_table_entry_flyin();
    }
    void play_opening_deal_wave() override;

    // ---- MatchController::Presentation
    void reset_for_session(bool coach_allowed) override;
    void reset_for_round() override;
    void clear_prompt() override;
    void hide_chow_tray_and_strip() override;
    void play_seat_call(const std::string& call_type, int rel_seat) override;
    void refresh(const PlayerView& view, const QString& round_label) override;
    void present_events(const PlayerView& view, const EventList& events, bool calls_here) override;
    void open_settlement(const PlayerView& view) override;
    void close_settlement() override;
    bool settlement_open() const override;
    void set_peek_bar_visible(bool visible) override;
    void redraw_timer() override;
    void show_gallery() override;

    // ---- EventPresenter::Stage
    void kai_jin(const std::string& gold_kind) override;
    void flower_arc(const std::string& flower_kind, int rel) override;
    void discard(int rel, const std::string& kind, int tile_id, bool is_gold) override;
    void draw(int rel, bool motion, bool sound) override;
    void seat_call(const std::string& call_type, int rel) override;
    void voice(int rel, const std::string& cue) override;
    void submit(const GameAction& action) override;
    void win(const EventPresenter::Win& win) override;
    void round_draw() override;

    // ---- coach, strip and aura
    void update_wwyd_coach(const PlayerView& view);
    void on_coach_result(const CoachAnalysis& result);
    void hide_coach_and_strip();
    void on_hand_tile_selected(const Tile& tile);
    void update_tenpai_aura(const PlayerView& view);
    bool coach_on() const;
    QString seat_char(int rel) const;
    AudioManager* audio() const;

    // Tile cards of one container by tile (id, kind, gold).
    using TilePool = std::unordered_map<std::string, QPointer<QQuickItem>>;
    struct SeatDecor {
        QPointer<QQuickItem> plate;
        QPointer<QQuickItem> river;
        QPointer<QQuickItem> melds;
        TilePool river_pool;
        TilePool meld_pool;
    };

    void build();
    void build_board();
    void build_table_3d();
    void build_hud();
    void layout();
    void place_prompt();
    void draw_board(const PlayerView& view);
    void draw_flat_rack(const PlayerView& view, const std::string& gold);
    void lay_pooled(QQuickItem* parent, TilePool& pool, const TileList& tiles, const std::string& gold, QSizeF size,
                    int per_row, double gap = 2);
    void wire_rack();
    void sync_rack(const PlayerView& view);
    void set_hud_suppressed(bool suppressed);
    QPointF seat_anchor(int rel) const;
    void on_rack_release(int tile_id, double drag_dy);
    void discard_tile(int tile_id);
    QString seat_name(int seat) const;

    GameState* state() const;
    AppConfig* config() const;
    GameClock* clock() const;
    SceneRouter* router() const;

    Services _svc;
    std::unique_ptr<LiveRoom> _room;
    std::unique_ptr<MatchController> _controller;
    QVariantMap _opts;
    int _configured = 0;
    bool _gallery_asked = false;
    bool _coach_allowed = false;
    int _selected = -1;
    std::optional<PlayerView> _shown;
    QString _timer_text;

    QPointer<QQuickItem> _felt;
    QPointer<QQuickItem> _flat_bg;
    QPointer<Table3DScene> _table_3d;
    QPointer<VfxCeremonyLayer> _ceremony;
    // The meld lock's wait for its call card: done once the card has ended
    // and the assembly's own time has passed.
    struct AssemblyWait {
        std::function<void()> on_done;
        bool card_done = false;
        bool time_done = false;
    };
    std::shared_ptr<AssemblyWait> _assembly_wait;
    QPointer<QQuickItem> _board;
    QPointer<QQuickItem> _compass;
    QPointer<QQuickItem> _wall_label;
    QPointer<QQuickItem> _compass_round;
    QPointer<QQuickItem> _gold_card;
    std::string _compass_gold;
    std::array<SeatDecor, 4> _seat_decor;
    TilePool _meld_pool;
    TilePool _rack_pool;
    QPointer<QQuickItem> _hud_backing;
    QPointer<QQuickItem> _title;
    QPointer<QQuickItem> _round_label;
    QPointer<QQuickItem> _info;
    QPointer<QQuickItem> _timer;
    QPointer<QQuickItem> _hand_row;
    QPointer<QQuickItem> _meld_row;
    QPointer<CallPrompt> _prompt;
    QPointer<QQuickItem> _modal_layer;
    QPointer<QQuickItem> _settlement;
    QPointer<QQuickItem> _peek_bar;
    QPointer<StyledButton> _back;
    QPointer<TableHud> _hud;
    bool _rack_blocked = false;
    QStringList _seat_chars;  // last given to the 3D table
    std::unique_ptr<GalleryPreviews> _previews;

    QPointer<TableAidItems> _aids;
    TurnTimerDisplay _timer_display;
    TurnTimerDisplay::Frame _timer_frame;
    bool _timer_drawn = false;  // a frame has been written
    TableAids::CoachQueue _coach_queue;
    bool _coach_expanded = false;
    int _coach_analyses = 0;
    std::optional<PlayerView> _last_coach_view;
    std::optional<CoachAnalysis> _coach_result;
    bool _forced_tenpai = false;
    TableAids::Aura _aura;
};
