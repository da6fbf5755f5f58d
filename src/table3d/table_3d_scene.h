#pragma once
// Table3DScene: the 3D stage of the table screen. It builds, once, under a
// root node "Table3DScene" in its window's 3D scene: the environment, the
// four lights and the reflection probe; the main and cinematic cameras; the
// table body (felt, lacquered frame with brass, apron); then the compass,
// the tile containers, the ambient layers, the win pillar, the hand avatars,
// the meld animator and the discard ghost; last it applies the player's
// cosmetics and follows their changes.
//
// While it lives the window renders with its environment and main camera;
// when it goes it removes every node it made and hands the window back its
// own camera and environment.
//
// Table frame: world units, y up, the felt's top at y = 0, the origin at
// its centre, the viewer (relative seat 0) at +z looking toward -z. Every
// seat's placement is defined for seat 0 and turned by rel quarter turns
// counter-clockwise seen from above (seat_frame).
//
// One frame loop on the game clock's scaled channel (a hit-stop slows the
// pulses and the shake): the pulses of the compass and the last-discard
// arrow on one pulse clock, the camera shake and its easing home. It writes
// through properties looked up once and allocates nothing; members whose
// build step has not made them are skipped.
//
// Main thread only.
#include <QColor>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QQuaternion>
#include <QString>
#include <QVector3D>
#include <QVector4D>

#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "game_types.h"

#include "lighting_mood.h"
#include "scene_geometry.h"
#include "scene_handles.h"
#include "table_camera_motion.h"

class AppConfig;
class AudioManager;
class ClockedParticles;
class GameClock;
class Hand3DRack;
class HandAvatar3D;
class Label3D;
class MeldAnimator;
class SceneInstancing;
class SceneWindow;
class TableDiorama;
class Tween;
class QMatrix4x4;

// What the scene stands on; null members: the run's instances.
struct Table3DSceneServices {
    GameClock* clock = nullptr;
    AppConfig* config = nullptr;
    AudioManager* audio = nullptr;
};

class Table3DScene : public QObject {
    Q_OBJECT
public:
    using Services = Table3DSceneServices;

    // ---- constants of the table frame
    static constexpr float FELT_W = 15.6f;
    static constexpr float FELT_D = 10.4f;
    static constexpr float RAIL_THICK = 0.6f;
    static constexpr float TABLE_TILE_SCALE = 0.7f;  // on every axis
    static constexpr float WALL_SCALE = TABLE_TILE_SCALE;
    static constexpr float WALL_DIST = 3.96f;
    static constexpr float WALL_PINWHEEL_SHIFT = 0.31f;
    static constexpr float RIVER_Z_START = 1.325f;
    static constexpr float RIVER_PINWHEEL_SHIFT = 0.34f;
    static constexpr float MELD_DIST = 4.68f;
    static constexpr float STAND_DIST = 4.76f;

    // A seat-0 point in relative seat rel's frame: turned rel quarter turns
    // counter-clockwise seen from above (rel taken mod 4).
    static QVector3D seat_frame(const QVector3D& seat0_point, int rel);
    // The same turn as a rotation, to compose with a seat-local orientation.
    static QQuaternion seat_rotation(int rel);

    // Environment, lights and probe as built.
    static inline const QColor BACKGROUND{0x05, 0x07, 0x0c};
    static constexpr double GLOW_THRESHOLD = 1.18;
    static constexpr double GLOW_INTENSITY = 0.3;
    static constexpr double GLOW_BLOOM = 0.14;
    // ambient occlusion: reach in scene units, strength and softness 0..1
    static constexpr double AO_DISTANCE = 0.82;
    static constexpr double AO_STRENGTH = 0.62;
    static constexpr double AO_SOFTNESS = 0.3;
    static inline const QVector3D KEY_SPOT_EULER{-82, -14, 0};
    static inline const QVector3D KEY_DIR_EULER{-48, -30, 0};
    static inline const QVector3D FILL_DIR_EULER{-34, -148, 0};
    static inline const QVector3D RIM_DIR_EULER{-24, 162, 0};
    static inline const QVector3D PROBE_POS{0, 2.4f, 0};
    static inline const QVector3D PROBE_BOX{24, 9, 24};

    explicit Table3DScene(SceneWindow* window, Services services = {}, QObject* parent = nullptr);
    ~Table3DScene() override;

    SceneWindow* window() const;
    SceneNode root() const { return _root; }

    // ---- camera rig
    // The main table camera; the player's tile rack is parented to it so it
    // keeps its place on screen whatever the camera does.
    SceneNode camera() const { return _camera; }
    // The player's tile rack ("Hand3DRack"), a child of camera().
    Hand3DRack* hand_rack() const;
    SceneNode cinematic_cam() const { return _cinematic_cam; }
    SceneNode cinematic_stage_root() const { return _cinematic_stage_root; }
    bool cinematic_active() const { return _cinematic_active; }

    // ---- cinematic camera and layout bounds (table_3d_scene_cinematic.cpp)
    // Nothing under reduced motion. The first entry hides the rack and the
    // hand avatars and turns the key spot's shadows off; every entry blends
    // from the present pose, its aim from the rest target.
    void enter_cinematic_camera(const QVector3D& target_pos, const QVector3D& look_target, double target_fov = 31.0,
                                double blend_sec = 0.25);
    void move_cinematic_camera(const QVector3D& target_pos, const QVector3D& look_target, double target_fov,
                               double dur_sec, double delay_sec = 0.0);
    // Blends back to the main camera (at once for 0.01 s or less) and puts
    // the main camera at rest, also when no cinematic is active; moves still
    // waiting are dropped.
    void exit_cinematic_camera(double blend_sec = 0.22);
    void clear_cinematic_stage();
    QPointF get_seat_ceremony_anchor(int rel) const;
    QVariantMap get_layout_bounds_screen() const;

    void trigger_camera_shake(double intensity = 0.65);
    void play_table_entry_flyin();
    double shake_trauma() const { return _motion.trauma(); }
    bool entry_flyin_active() const { return _motion.flyin_active(); }
    // The pulse clock (seconds of scaled time the scene has run).
    double pulse_time() const { return _motion.pulse_time(); }

    // ---- ready-hand tension and ambient layers
    void set_youjin_tension_aura(bool active, bool is_youjin = false);
    bool youjin_tension_active() const { return _youjin_tension_active; }
    bool youjin_is_gold_swim() const { return _youjin_is_gold_swim; }
    void set_slow_petals(bool slow);
    void set_petals_ceremony_paused(bool paused);
    // The live diorama of the theme shown (null: the felt shows) and its theme id.
    TableDiorama* get_active_diorama() const;
    QString active_diorama_id() const { return _active_diorama_id; }

    // ---- lighting moods
    // Moves the nine mood values to the preset's (see LightingMood), at
    // once when duration <= 0.01 s, else blended over max(0.02, duration)
    // seconds with a cubic ease-out from wherever they stand now.
    void set_ceremony_light(const QString& preset, double duration = 0.35, int focus_rel = -1);
    const LightingMood& current_mood() const { return _mood; }

    // ---- themes and cosmetics (table_3d_scene_theme.cpp)
    // Marks one kind (empty: none) in the rivers and the other seats' melds;
    // a changed kind redraws them from the last view, the same kind nothing.
    void set_highlight_kind(const QString& kind);
    QString highlight_kind() const { return _highlight_kind; }
    // Dresses felt, frame, brass, compass and ambient layers in a theme; a
    // theme whose diorama path names a behaviour compiled into the program
    // shows that diorama in place of the felt (the same theme keeps its
    // live one). Any other path, a pack's own script file included, counts
    // as missing: the felt shows.
    void apply_table_theme(const QString& theme_id);
    void apply_cosmetics();

    // ---- members other parts and tests read
    SceneObject environment() const { return _env; }
    SceneObject post_effect() const { return _post_effect; }
    SceneNode key_spot() const { return _key_spot; }
    SceneNode key_dir() const { return _key_dir; }
    SceneNode fill_dir() const { return _fill_dir; }
    SceneNode rim_dir() const { return _rim_dir; }
    SceneNode reflection_probe() const { return _probe; }
    SceneModel felt_mesh() const { return _felt_mesh; }
    SceneObject felt_mat() const { return _felt_mat; }
    SceneNode table_frame_root() const { return _table_frame_root; }
    SceneObject frame_wood_mat() const { return _frame_wood_mat; }
    SceneObject frame_lip_mat() const { return _frame_lip_mat; }
    SceneObject corner_brass_mat() const { return _corner_brass_mat; }
    SceneObject apron_mat() const { return _apron_mat; }
    bool has_wood_albedo() const { return bool(_wood_albedo_tex); }
    SceneModel discard_ghost() const { return _discard_ghost; }
    // The meld assembly ("MeldAnimator"), bound to this table.
    MeldAnimator* meld_animator() const;

    // The clear colour, in linear light, that the post effect turns into
    // BACKGROUND at the rest exposure.
    static QColor linear_clear_color();
    // The post effect's tone curve (exposure applied, ACES, sRGB), for one
    // channel of linear light; the same formula as the shader.
    static double post_tone(double linear, double exposure);
    // Ambient occlusion in a post effect of table_post.qml: its pass (with
    // the depth pre-pass it needs) goes first in the effect's passes when
    // on, and out of them when off. The table's own runs where the full
    // renderer does; a view with none takes it off to save both passes.
    static void set_post_occlusion(const SceneObject& effect, bool on);

    // ---- compass console and turn timer (table_3d_scene_compass.cpp)
    static inline const QVector3D COMPASS_POS{0, 0.015f, 0};
    static inline const QVector3D COMPASS_SCALE{0.86f, 1, 0.86f};
    // Feeds the ring's four parameters, its turn and the timer label; a
    // frame that repeats the last call writes nothing.
    void update_compass_timer(int active_rel, double base_frac, double reserve_frac, int display_sec,
                              int reserve_sec, bool in_reserve, bool urgent);
    QPointF get_compass_gold_screen_pos() const;
    QRectF get_compass_screen_rect() const;
    void play_hu_implosion_vortex(const QVector3D& world_pos, std::function<void()> on_burst = {});

    struct WindBadge {
        SceneObject mat;
        Label3D* lbl = nullptr;
    };
    SceneNode compass_root() const { return _compass_root; }
    SceneModel compass_turn_wedge() const { return _compass_turn_wedge; }
    SceneObject compass_wedge_mat() const { return _compass_wedge_mat; }
    SceneObject compass_astrolabe_mat() const { return _compass_astrolabe_mat; }
    SceneModel compass_timer_ring() const { return _compass_timer_ring; }
    SceneObject compass_timer_mat() const { return _compass_timer_mat; }
    const std::array<WindBadge, 4>& compass_wind_badges() const { return _compass_wind_badges; }
    const std::array<Label3D*, 4>& compass_score_labels() const { return _compass_score_labels; }
    Label3D* compass_round_label() const { return _compass_round_label; }
    Label3D* compass_rem_label() const { return _compass_rem_label; }
    Label3D* compass_timer_label() const { return _compass_timer_label; }
    SceneModel compass_gold_tile() const { return _compass_gold_tile; }
    SceneObject compass_gold_mat() const { return _compass_gold_mat; }
    SceneNode compass_gold_mist() const { return _compass_gold_mist; }
    // Vortex roots alive now (each win owns one until its sequence ends).
    int live_vortex_count() const;

    // ---- tile containers, petals, win pillar, hand avatars
    // (table_3d_scene_containers.cpp)
    static constexpr int RIVER_CAPACITY = 120;
    static constexpr int WALL_CAPACITY = 144;
    void trigger_win_pillar(const QVector3D& world_pos, bool grand = false);
    void set_seat_characters(const QStringList& char_ids);
    HandAvatar3D* get_hand_avatar(int rel_seat) const;
    void hide_all_hand_avatars();
    const std::array<QString, 4>& seat_char_ids() const { return _seat_char_ids; }

    SceneObject porcelain_multi_mat() const { return _porcelain_multi_mat; }
    SceneObject back_mat() const { return _back_mat; }
    SceneObject tile_shadow_mat() const { return _tile_shadow_mat; }
    SceneModel river_mm() const { return _river_mm; }
    SceneModel river_shadow_mm() const { return _river_shadow_mm; }
    SceneModel wall_mm() const { return _wall_mm; }
    SceneInstancing* river_instancing() const;
    SceneInstancing* river_shadow_instancing() const;
    SceneInstancing* wall_instancing() const;
    const std::vector<SceneModel>& wall_shadows() const { return _wall_shadows; }
    SceneModel wall_gold_tile() const { return _wall_gold_tile; }
    SceneNode melds_root() const { return _melds_root; }
    SceneNode opponents_root() const { return _opponents_root; }
    SceneNode reveal_root() const { return _reveal_root; }
    SceneNode last_discard_arrow() const { return _last_discard_arrow; }
    SceneModel win_pillar() const { return _win_pillar; }
    SceneObject win_pillar_mat() const { return _win_pillar_mat; }
    int petal_layer_count() const { return int(_petal_layers.size()); }
    SceneNode petal_system(int i) const;
    ClockedParticles* petal_driver(int i) const;

    // ---- view rendering (table_3d_scene_view.cpp)
    // Redraws the table from one view: compass texts, badges, scores and
    // wedge, rivers, the other seats' melds, walls, standing hands or the
    // final-hand reveal, and the rack. An empty view only replaces the
    // remembered one.
    void sync_view(const std::optional<PlayerView>& view);
    void _update_rivers_and_melds(const PlayerView& view);
    void _update_tile_walls(const PlayerView& view);
    void _update_opponent_standing_hands(const PlayerView& view);
    const std::optional<PlayerView>& last_view() const { return _last_view; }
    // Relative seats (1..3) to their meld tiles, in drawing order, and to
    // the seat-frame x of the leftmost meld tile's left edge.
    const std::map<int, std::vector<SceneModel>>& opp_meld_nodes_by_rel() const { return _opp_meld_nodes_by_rel; }
    const std::map<int, float>& opp_meld_min_x() const { return _opp_meld_min_x; }
    const std::map<int, std::vector<SceneModel>>& opp_stand_nodes_by_rel() const { return _opp_stand_nodes_by_rel; }
    int compass_active_rel() const { return _compass_active_rel; }
    bool last_discard_arrow_visible() const { return _arrow_visible; }

    // ---- flat tiles and queries (table_3d_scene_queries.cpp)
    // A lying tile (face material of its own, the shared back), unscaled,
    // under parent; a gold face-up tile carries the seal. Face-down tiles
    // are turned over by their callers.
    SceneModel _create_single_flat_tile(const QString& kind, bool is_gold, bool highlighted, bool face_down,
                                        QObject* parent);
    SceneModel create_animated_flat_tile(const QString& kind, bool is_gold, bool face_down, QObject* parent);
    static void _clear_node_children(const SceneNode& node);
    QVector3D get_last_discard_world_pos() const { return _last_discard_world; }
    QVector3D get_seat_hand_world_pos(int rel) const;
    QVector3D get_meld_target_world_pos(int rel) const;
    void set_discard_ghost(bool vis, const QString& kind = {});
    // Each seat's hand: the draw from its wall, the push of a meld being
    // assembled. Under reduced motion or with hand animation off nothing plays.
    void play_hand_draw(int rel);
    void play_hand_meld_push(int rel);
    // Whether a discard or self-drawn slam of that seat goes by its hand
    // (hand animation on, reduced motion off, the avatar there); otherwise
    // the tile flies by itself.
    bool hand_path_available(int rel) const;
    // The hand path of a discard: a flat tile of the kind carried to the
    // last-discard spot; at the slam the airwave and, for the viewer's own
    // or a gold tile, a camera shake. False (nothing played) without a hand path.
    bool play_hand_discard(int rel, const QString& kind, bool is_gold);
    // The viewer's hand flicks the gold at the wall's gold indicator.
    void play_hand_gold_flick();
    QVector3D gold_flick_point() const;
    // The hand path of a self-drawn win: the highlighted tile slammed on the
    // seat's side; at the impact a shake and the gold airwave. False (nothing
    // played) without a hand path.
    bool play_hand_zimo_slam(int rel, const QString& kind, bool is_gold);
    void spawn_hand_slam_airwave(const QVector3D& world_pos, bool is_gold = false);
    // Screen rectangles of a flat or standing tile's box under a world
    // transform, through the main camera.
    QRectF _project_flat_tile_rect(const QMatrix4x4& world) const;
    QRectF _project_standing_tile_rect(const QMatrix4x4& world) const;

    // ---- final-hand reveal (table_3d_scene_reveal.cpp)
    void play_final_hand_reveal(const std::vector<FinalHand>& all_final_hands, int viewer_seat,
                                const QString& gold_kind, bool is_draw_round);
    bool is_showing_reveal() const { return _showing_reveal; }
    void _set_walls_visible(bool v);
    // Relative seat to its row: hand tiles (each under its own fall pivot),
    // then the viewer's meld tiles.
    const std::map<int, std::vector<SceneModel>>& reveal_nodes_by_rel() const { return _reveal_nodes_by_rel; }

    // ---- table effects (table_3d_scene_effects.cpp)
    // Each effect owns its nodes under a root of its own and one tween bound
    // to that root; all are gone at the effect's end.
    void animate_discard_flight(int rel_seat, const QString& tile_kind, bool is_gold = false,
                                const QVector3D& custom_start_world = {});
    // At the last-discard arrow (nothing while it is hidden), or at centre.
    void spawn_discard_ripple(bool is_gold = false, std::optional<QVector3D> centre = std::nullopt);
    void play_kaijin_3d_flight(const QString& gold_kind, std::function<void()> on_landed = {}, int dealer_rel = 0);
    void play_flower_3d_arc(int rel_seat, const QString& flower_kind);
    void play_ron_arrow_3d(int from_rel, int to_rel);
    // A flat ribbon along the points, outside the scene tree until parented.
    SceneModel build_3d_spline_ribbon(const std::vector<QVector3D>& points, float half_width, const QColor& core_col,
                                      const QColor& ink_col);
    void play_zimo_slam_3d(int rel_seat, const QString& tile_kind, bool is_gold);
    void play_dealer_compass_stamp(bool is_streak);
    // The ron arrow's 18 points between two hand points (raised 0.75 each;
    // from the table's centre when they lie within 0.5).
    static std::vector<QVector3D> ron_arrow_points(const QVector3D& from_hand, const QVector3D& to_hand);
    // The ribbon's triangles: each segment a quad lying flat across its path.
    static SceneGeometry::Subset ribbon_mesh(const std::vector<QVector3D>& points, float half_width);
    // Effect roots still in the scene.
    int live_effect_count() const;

signals:
    void reveal_state_changed(bool active);

private:
    // A property looked up once and written every frame without lookups.
    struct LiveProperty {
        QPointer<QObject> object;
        QMetaProperty property;
        bool bind(QObject* obj, const char* name);
        bool ok() const { return !object.isNull() && property.isValid(); }
        void write(const QVariant& v) const;
    };

    // Build steps, in order. The empty ones are filled by the parts of the
    // table that come later; the frame loop skips what they have not made.
    void build_environment_and_lights();
    void build_camera_rig();
    void build_hand_rack();  // part of the camera rig
    void build_table_body();
    void build_compass_console();
    void build_tile_containers();
    void build_ambient_petals();
    void build_win_pillar();
    void build_hand_avatars();
    void build_meld_animator();
    void build_discard_ghost();
    void subscribe_cosmetics();

    void _attach_standing_gold_seal(const SceneNode& standing_tile);
    AudioManager* audio() const;

    void on_tick(double scaled_dt, double real_dt);
    void write_mood(const LightingMood& m);
    void aim_camera(const QVector3D& position, const QVector3D& target);
    void stop_entry_flyin();
    void apply_petal_visibility();
    AppConfig* config() const;
    bool reduce_motion() const;

    Services _svc;
    QPointer<SceneWindow> _window;
    QPointer<GameClock> _clock;
    SceneNode _root;

    // environment and lights
    SceneObject _env;
    SceneObject _post_effect;
    SceneNode _key_spot, _key_dir, _fill_dir, _rim_dir, _probe;
    LightingMood _mood;
    QPointer<Tween> _light_tween;
    LiveProperty _spot_brightness, _spot_color, _spot_position, _spot_cone, _spot_inner_cone;
    LiveProperty _key_brightness, _fill_brightness, _rim_ambient, _exposure;
    bool _ssao = false;

    // camera rig
    SceneNode _camera, _cinematic_cam, _cinematic_stage_root;
    QPointer<QObject> _hand_rack;  // a Hand3DRack
    SceneObject _window_camera_before;
    LiveProperty _camera_position;
    QMetaMethod _camera_look_at;
    TableCameraMotion _motion;
    QPointer<Tween> _entry_flyin_tw;
    bool _cinematic_active = false;
    QPointer<Tween> _cinematic_cam_tw;
    std::vector<QPointer<Tween>> _cinematic_moves;  // waiting or run moves
    void _kill_cinematic_tweens(bool drop_waiting_moves);
    void _reset_main_camera();
    void _finish_cinematic_exit();

    // table body
    SceneModel _felt_mesh;
    SceneObject _felt_mat;
    SceneNode _table_frame_root;
    SceneObject _frame_wood_mat, _frame_lip_mat, _corner_brass_mat, _apron_mat;
    SceneObject _wood_albedo_tex;
    SceneObject _wood_roughness_tex;
    SceneObject _wood_normal_tex;
    LiveProperty _felt_tint;

    // Pulsed members the compass and containers bind when they are built:
    // the turn wedge's emission energy, the wind badges' (by relative seat),
    // the astrolabe ring's emission energy and colour, the last-discard arrow.
    LiveProperty _compass_wedge_energy;
    std::array<LiveProperty, 4> _wind_badge_energy;
    int _compass_active_rel = -1;
    LiveProperty _astrolabe_energy, _astrolabe_color;
    LiveProperty _arrow_position, _arrow_euler;
    QVector3D _arrow_base;
    double _arrow_yaw_deg = 0;
    bool _arrow_visible = false;

    // ambient layers: each a particle system (shown, emitting) and its speed
    struct PetalLayer {
        mutable SceneNode system;
        mutable SceneObject emitter;
        QPointer<ClockedParticles> driver;
        SceneObject sprite;
        SceneObject gravity;
    };
    std::vector<PetalLayer> _petal_layers;
    SceneObject _petal_tex, _ember_tex;  // the ambient modes' pictures (none when missing)
    bool _petals_paused = false;
    bool _petals_theme_hidden = false;

    bool _youjin_tension_active = false;
    bool _youjin_is_gold_swim = false;
    QPointer<TableDiorama> _active_diorama;
    QString _active_diorama_id;

    SceneModel _discard_ghost;

    // table effects
    SceneNode _fx_root(const QString& name);
    Tween* _fx_tween(const SceneNode& fx);
    SceneModel _fx_ring(const SceneNode& fx, float inner, float outer, const QColor& color, const QColor& emission,
                        double energy, bool additive, SceneObject* material = nullptr);
    std::vector<QPointer<QObject>> _fx_nodes;
    QPointer<Tween> _stamp_tween;
    QPointer<QObject> _meld_animator;  // a MeldAnimator

    // compass console
    SceneNode _compass_root;
    SceneModel _compass_turn_wedge;
    SceneObject _compass_wedge_mat, _compass_astrolabe_mat;
    SceneModel _compass_timer_ring;
    SceneObject _compass_timer_mat;
    std::array<WindBadge, 4> _compass_wind_badges{};
    std::array<Label3D*, 4> _compass_score_labels{};
    Label3D* _compass_round_label = nullptr;
    Label3D* _compass_rem_label = nullptr;
    Label3D* _compass_timer_label = nullptr;
    SceneModel _compass_gold_tile;
    SceneObject _compass_gold_mat;
    SceneNode _compass_gold_mist;
    SceneObject _compass_gold_mist_sprite;
    LiveProperty _timer_base, _timer_reserve, _timer_mask, _timer_urgent, _timer_ring_euler;
    struct TimerInputs {
        int active_rel = -2;  // never a real input: the first call writes everything
        double base = -1, reserve = -1;
        int display = 0, reserve_sec = 0;
        bool in_reserve = false, urgent = false;
        bool operator==(const TimerInputs&) const = default;
    };
    TimerInputs _timer_last;
    std::vector<QPointer<QObject>> _vortex_roots;

    // tile containers
    SceneObject _porcelain_multi_mat, _back_mat, _tile_shadow_mat, _wall_shadow_mat;
    SceneModel _river_mm, _river_shadow_mm, _wall_mm;
    std::vector<SceneModel> _wall_shadows;
    SceneModel _wall_gold_tile;
    SceneNode _melds_root, _opponents_root, _reveal_root;
    SceneNode _last_discard_arrow;
    // win pillar
    SceneModel _win_pillar;
    SceneObject _win_pillar_mat;
    QPointer<Tween> _pillar_tween;
    // hand avatars by relative seat
    std::array<QPointer<HandAvatar3D>, 4> _hand_avatars{};
    // view rendering
    std::optional<PlayerView> _last_view;
    QVector3D _last_discard_world{0, 0.02f, 1.8f};
    QString _highlight_kind;
    std::map<int, float> _opp_meld_min_x;
    std::map<int, std::vector<SceneModel>> _opp_meld_nodes_by_rel;
    std::map<int, std::vector<SceneModel>> _opp_stand_nodes_by_rel;
    QPointer<Tween> _compass_wedge_tw;
    bool _showing_reveal = false;
    std::map<int, std::vector<SceneModel>> _reveal_nodes_by_rel;
    void leave_reveal(const PlayerView& view);
    void place_wedge(int turn_rel);

    std::array<QString, 4> _seat_char_ids{QStringLiteral("linqing"), QStringLiteral("shenwan"),
                                          QStringLiteral("chenbo"), QStringLiteral("luming")};
};
