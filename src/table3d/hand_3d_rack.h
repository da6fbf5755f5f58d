#pragma once
// Hand3DRack: the viewing player's own hand as a row of standing 3D tiles
// in front of the table camera, with the player's exposed melds as a
// smaller row to its right. The rack is a node in camera space (its caller
// makes it a child of the camera it binds), so it keeps its place on screen
// whatever the camera does.
//
// It rebuilds from each PlayerView, reusing a tile's node, material, badge
// and shadow by tile id; fits both rows into the safe width of the View3D
// (gaps shrink toward pixel floors on narrow screens); glides its tiles
// every frame of the game clock's scaled channel; and takes the pointer
// input no control of the screen took: hover, tap to select, tap again or
// drag upward to discard, with a warning before a gold tile goes.
//
// The layout, the projection with the hit test, and the gesture machine are
// pure code in hand_rack_layout, hand_rack_projection and hand_rack_gesture.
//
// Named nodes: "Hand3DRack" (the root), "HandGroundingVignette", and a
// "GoldSealBadge" under every gold tile.
#include <QColor>
#include <QMetaProperty>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVector3D>

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "game_types.h"
#include "hand_rack_gesture.h"
#include "hand_rack_layout.h"
#include "hand_rack_projection.h"
#include "scene_handles.h"

class AppConfig;
class AudioManager;
class GameClock;
class GameState;
class SceneWindow;
class Tween;
class QQuickItem;

// Screen metrics of the rack (get_hand_bounds_screen), logical pixels.
struct HandBoundsScreen {
    struct TileRect {
        QRectF rect;
        bool is_gold = false;
        QString kind;
    };
    int tile_count = 0, meld_tile_count = 0;
    double min_tile_h = 0, avg_tile_h = 0, min_face_h = 0, avg_face_h = 0, avg_tile_w = 0;
    double min_gold_seal_px = 0, avg_gold_seal_px = 0;
    QRectF hand_rect, melds_rect, combined_rect;
    double shadow_bottom_y = -1e9;
    std::vector<TileRect> tile_face_rects;
    std::vector<TileRect> tile_back_rects;
};

class Hand3DRack : public QObject, private HandRackGesture::Host {
    Q_OBJECT
public:
    // Sound, vibration and the toast, in one seam; an empty function uses
    // the service (AudioManager::play_sfx, AppConfig::vibrate,
    // GameState::push_toast).
    struct Effects {
        std::function<void(const QString& cue, double pitch)> play_sfx;
        std::function<void(int ms)> vibrate;
        std::function<void(const QString& message, const QString& level)> push_toast;
    };
    // Null services: the run's instances at the time of use.
    struct Services {
        AppConfig* config = nullptr;
        AudioManager* audio = nullptr;
        GameState* state = nullptr;
        GameClock* clock = nullptr;  // null: the window's clock
        Effects effects;
    };

    static inline const QColor ACCENT_TEAL = QColor::fromRgbF(0.25f, 0.72f, 0.62f, 1.0f);
    static inline const QString SHADOW_TEXTURE = QStringLiteral("assets/textures/tile_contact_shadow.png");
    static inline const QString SHADOW_TEXTURE_FALLBACK = QStringLiteral("assets/textures/tile_shadow.png");
    static inline const QString VIGNETTE_SHADER = QStringLiteral("shaders/hand_grounding_vignette.qml");

    // Builds the rack's fixed content under parent_node (the camera it will
    // bind, or any 3D node) and its input item in the window's lowest 2D
    // layer. Sizes come from the window's View3D.
    Hand3DRack(SceneWindow* window, QObject* parent_node, Services services, QObject* parent = nullptr);
    Hand3DRack(SceneWindow* window, QObject* parent_node) : Hand3DRack(window, parent_node, Services()) {}
    ~Hand3DRack() override;

    SceneNode node() const { return _root; }
    // The camera for projections and the field of view; relays out.
    void bind_camera(const SceneNode& camera);

    // ---- content
    void sync_view(const PlayerView& view);
    // Copies the melds and takes a non-empty gold kind. With relayout (a
    // lone call) the melds row is rebuilt and the rack lays out, snapping.
    // The per-view step passes false and lets the sync_view that follows
    // rebuild and lay out once, so a glide still running is not cut.
    void set_melds(const std::vector<Meld>& melds, const QString& gold_kind, bool relayout = true);
    void apply_tile_back_cosmetic();
    // The back material the rack's tiles share.
    QObject* back_material() const { return _back_mat.data(); }
    void set_recommended_tiles(const std::vector<int>& tile_ids);
    void set_recommended_tile_id(int tile_id);
    void set_call_preview(const std::vector<int>& tile_ids, const QColor& accent);
    void play_opening_deal_wave();
    void play_kai_jin_hand_flash();
    // The table hides the rack for the final reveal and the cinematic camera.
    void set_visible(bool on);
    bool is_visible() const { return _visible; }

    // ---- queries (logical window pixels)
    QPointF get_rightmost_screen_pos() const;
    QVector3D get_tile_world_pos_by_id(int tile_id) const;
    QPointF get_tile_screen_center(int index) const;
    int get_selected_index() const { return _gesture.selected_index(); }
    int get_tile_count() const { return int(_tiles.size()); }
    std::optional<HandBoundsScreen> get_hand_bounds_screen() const;

    // ---- input
    void select_tile_by_id(int tile_id);
    void set_input_blocked(bool blocked);
    bool input_blocked() const { return _blocked; }
    QString get_dragging_tile_kind() const;
    // Feeds one pointer record as the input item does (for callers that
    // route input themselves, and for tests).
    void handle_pointer(const PointerRecord& record) { _gesture.handle(record); }
    QQuickItem* input_item() const;

    // ---- state, for the table and for tests
    int hovered_index() const { return _gesture.hovered_index(); }
    const HandRackLayout& layout() const { return _layout; }
    const HandRackProjection& projection() const { return _proj; }
    bool can_discard() const override { return _can_discard; }
    const QString& gold_kind() const { return _gold_kind; }
    // The tile at a display index (Tile{} out of range), its node and shadow.
    Tile tile_at(int index) const;
    SceneModel tile_node(int index) const;
    SceneModel tile_shadow(int index) const;
    QObject* tile_material(int index) const;
    int meld_tile_count() const { return int(_melds.size()); }
    SceneModel meld_node(int index) const;
    SceneModel coach_bar(int rank) const { return _bars[size_t(rank)]; }
    RackTilePose tile_pose(int index) const;

    static constexpr double FLASH_RISE = 0.16;

signals:
    void tile_hovered(const QString& kind);
    // Tile{} (id -1): the selection was cleared.
    void tile_selected(const Tile& tile);
    void tile_discard_requested(int tile_id, const QString& tile_kind);
    void drag_status_changed(bool active, bool ready_to_release, bool is_gold);

private:
    struct TileEntry {
        SceneModel node;
        QObject* mat = nullptr;
        Tile tile;
        QString kind;
        QVector3D base_pos;
        float base_rot_y = 0;
        QVector3D cur_pos;
        float cur_rot_z = 0;
        float cur_yaw = 0;
        bool is_gold = false;
        bool is_drawn = false;
        SceneModel shadow_node;
        QObject* shadow_mat = nullptr;
        bool spawn_new = false;
        double sort_delay = 0;
        // composed by the frame loop
        float wave_pitch_deg = 0;
        bool flashing = false;
        float flash_offset = 0;
        QVector3D node_pos;  // what the node shows now
        // written values, so unchanged ones are not written again
        QVector3D w_pos{1e9f, 0, 0};
        QQuaternion w_rot{0, 0, 0, 0};
        double w_amount = -1;
        QColor w_color;
        float w_shadow_alpha = -1;
        QVector3D w_shadow_pos{1e9f, 0, 0};
        float w_shadow_scale = -1;
        QMetaProperty p_amount, p_color, p_shadow_color;
    };
    struct MeldEntry {
        SceneModel node;
        SceneModel shadow_node;
        int group_idx = 0;
        int tile_idx = 0;
        bool is_gold = false;
        bool face_down = false;
    };
    struct NodeProps {
        const QMetaObject* mo = nullptr;
        QMetaProperty position, rotation, scale, visible;
    };

    // Host of the gesture machine
    bool accepts_input() const override;
    int tile_count() const override { return int(_tiles.size()); }
    HandRackGesture::TileInfo tile(int index) const override;
    int hit_test(const QPointF& point) const override;
    void raise_selected(int index) override;
    void prepare_discard(int index) override;
    void hovered(const QString& kind) override { emit tile_hovered(kind); }
    void selected(int index) override;
    void discard_requested(int tile_id, const QString& kind) override { emit tile_discard_requested(tile_id, kind); }
    void drag_status(bool active, bool ready, bool is_gold) override { emit drag_status_changed(active, ready, is_gold); }
    void play_sfx(const QString& cue, double pitch) override;
    void vibrate(int ms) override;
    void toast(const QString& message, const QString& level) override;

    void build();
    void on_tick(double scaled_dt);
    void relayout(bool snap);
    void rebuild_melds_row();
    void clear_hand();
    TileEntry make_tile_entry(const Tile& t, bool gold, bool drawn);
    SceneModel make_tile_node(QObject* holder, const QString& kind, bool gold, QObject** mat_out,
                              const QVector3D& scale);
    SceneModel make_shadow(QObject* holder, double alpha, float sx, float sy, QObject** mat_out);
    void attach_badge(const SceneModel& tile);
    void remove_badge(const SceneModel& tile);
    void stop_deal_wave();
    TileEntry* entry_by_id(int tile_id);
    double camera_fov() const;
    QSizeF viewport_size() const;
    AppConfig* config() const;
    GameClock* clock() const;

    void write_node(TileEntry& e, const QVector3D& pos, const QQuaternion& rot);
    void write_highlight(TileEntry& e, const QColor* color, double amount);
    void write_vec(QObject* obj, const QMetaProperty& p, const QVector3D& v);
    const NodeProps& props_of(QObject* model) const;

    QPointer<SceneWindow> _window;
    Services _svc;
    SceneNode _camera;
    SceneNode _root;
    SceneModel _vignette;
    SceneNode _hand_shadow_holder, _meld_shadow_holder, _hand_holder, _meld_holder;
    std::array<SceneModel, 3> _bars;
    std::array<bool, 3> _bar_shown{};
    std::array<QVector3D, 3> _bar_pos;
    float _bar0_scale_x = 1;
    QPointer<QObject> _back_mat;
    QPointer<QObject> _seal_mat;
    QPointer<QObject> _shadow_texture;
    QPointer<QQuickItem> _input;

    std::vector<TileEntry> _tiles;
    std::vector<MeldEntry> _melds;
    mutable std::vector<QRectF> _hit_boxes;  // the hit test's buffer, kept between events
    HandRackLayout _layout;
    HandRackProjection _proj;
    HandRackGesture _gesture{this};

    QString _gold_kind;
    QString _meld_gold_kind;
    bool _can_discard = false;
    bool _has_drawn = false;
    std::vector<Meld> _own_melds;
    std::array<int, 3> _recommended{-1, -1, -1};
    std::vector<int> _preview_ids;
    QColor _preview_accent = ACCENT_TEAL;
    bool _visible = true;
    bool _blocked = false;
    int _last_discard_id = -1;
    QVector3D _last_discard_pos;
    std::vector<QPointer<Tween>> _wave;
    double _pulse = 0;
    mutable NodeProps _node_props;
};
