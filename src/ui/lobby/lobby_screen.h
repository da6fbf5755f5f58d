#pragma once
// LobbyScreen: the client's home screen, the scene of the route "lobby".
//
// The host character stands before a painted backdrop that follows the
// pointer, with a speech panel at the lower left; the account row sits at
// the top left, the coins and the gallery and settings buttons at the top
// right; on the right the hall switch over the body of the chosen hall (the
// mahjong hall starts solo matches, opens friend rooms, the gallery and the
// rules sheet; the card hall lists the card games for friend rooms); along
// the bottom the dock of meta screens and the motto. One modal layer on top
// shows one panel at a time over a dimmed lobby.
//
// Layers, back to front: backdrop, light shafts, fireflies, host cut-out,
// right and bottom veils, petals, the controls (inside the safe-area
// margin), the modal layer. Every picture and shader is looked up first and
// falls back to a plain look. The backdrop picture and the shafts are drawn
// in one opaque pass when the shafts' shader is there; while the picture
// covers the window, a SceneWindow's own 3D view under the lobby is left
// out of the frame.
//
// The parallax sees the pointer before the controls do: the root filters
// its children's mouse and touch moves (and lets them through) and takes
// hover moves itself. Qt Quick hands a bare hover only to the topmost item
// that takes hover, so the root also watches its window's mouse moves
// (letting every event through). Presses never move it. Every per-frame step runs on
// the game clock's real channel.
//
// Everything chosen here (hall, format, tier) lasts for this visit only; a
// new visit starts from the mahjong hall, "EAST_WIND" and "bronze". The
// host character is a setting: switching it saves it, and the lobby follows
// the setting whoever changes it.
//
// The friend-room, account and friends panels are this lobby's own
// (OnlineRoomModal, AuthModal, FriendsModal, given the lobby's services);
// the dormitory, cosmetics and settings panels are built by MetaModals'
// builders, given the lobby's services; a builder handed in
// through set_panel_builders replaces the lobby's own panel.
//
// Named children (objectName) for tests and tools: Backdrop, LightShafts,
// Fireflies, HostCutout, HostImage, Petals, Controls, HostTapArea, Portrait,
// NameLabel, RankPill, ShortIdLabel, ConnLabel, AccountBtn, CoinLabel,
// GalleryBtn, SettingsBtn, SpeechPanel, SpeechTitle, SpeechLine,
// SwitchHostBtn, HallBtn_mahjong, HallBtn_poker, Logo, PokerTitleBlock,
// HallBody, StartCard, FriendRoomCard, ModeCard, GalleryLink, RulesLink,
// PokerCard_<id>, Dock, DockBtn_<icon>, Motto, ModalLayer, ModeOverlay.
#include <QJsonObject>
#include <QList>
#include <QMetaProperty>
#include <QRectF>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantMap>
#include <QVector4D>

#include <functional>
#include <optional>

#include "lobby_card_button.h"
#include "lobby_modal_layer.h"
#include "lobby_panel_parts.h"
#include "lobby_motion.h"
#include "meta_modals.h"
#include "particle_emitter_2d.h"

class AppConfig;
class AudioManager;
class GameClock;
class GameState;
class NetworkManager;
class OutlinedTextItem;
class SceneRouter;
class SceneWindow;
class StyleBoxItem;
class StyledButton;
class Tween;
class QQuickWindow;
struct PortraitBadge;

class LobbyScreen : public QQuickItem {
    Q_OBJECT
public:
    static constexpr double RIGHT_COLUMN_W = 540;
    // Where the right and bottom veils begin to tint (fractions of the screen).
    static constexpr double RIGHT_VEIL_FROM = 0.36;
    static constexpr double BOTTOM_VEIL_FROM = 0.78;

    // Null services: the run's instances at the time of use.
    struct Services {
        SceneRouter* router = nullptr;
        GameState* state = nullptr;
        NetworkManager* network = nullptr;
        AppConfig* config = nullptr;
        AudioManager* audio = nullptr;
        GameClock* clock = nullptr;
    };

    // The panels other screens build for the lobby's openers. Panels of the
    // first kind announce their end with a `closed()` signal; the friend-room
    // panel may also emit `open_mahjong_table_requested()`. The others take
    // the layer's close action.
    struct PanelBuilders {
        std::function<QQuickItem*()> auth;
        std::function<QQuickItem*()> friends;
        std::function<QQuickItem*(const QString& game_type)> online_room;
        std::function<QQuickItem*(std::function<void()> on_close)> dormitory;
        std::function<QQuickItem*(std::function<void()> on_close)> cosmetics;
        std::function<QQuickItem*(std::function<void()> on_close)> settings;
    };
    static void set_panel_builders(PanelBuilders builders);
    static const PanelBuilders& panel_builders();

    explicit LobbyScreen(QQuickItem* parent = nullptr);
    LobbyScreen(QQuickItem* parent, Services services);
    ~LobbyScreen() override;

    // Registers this scene with the scene router under its resource path.
    static void register_route_scene();

    // With "initial_hall": that hall becomes the shown one ("mahjong", any
    // other value the card hall) and the hall body is rebuilt.
    Q_INVOKABLE void configure_route(const QVariantMap& params);

    // ---- per-visit state
    const QString& hall_tab() const { return _hall_tab; }
    const QString& sel_format() const { return _sel_format; }
    const QString& sel_tier() const { return _sel_tier; }
    int voice_line_idx() const { return _voice_line_idx; }
    double speech_hide_timer() const { return _speech_hide_timer; }
    const LobbyMotion& motion() const { return _motion; }
    QQuickItem* hero_artifact_tex() const { return _hero_artifact_tex; }
    int hall_builds() const { return _hall_builds; }

    // ---- refreshes
    void refresh_top_bar();
    void refresh_hero_visual();
    void rebuild_hall_body();
    void sync_motion_pref();
    void apply_safe_area();

    // ---- host and speech
    void show_speech_line(const QString& text, bool typewriter);
    void on_hero_tapped();
    void cycle_lobby_character();

    // ---- halls
    void select_hall(const QString& hall);
    void set_sel_format(const QString& key);
    void set_sel_tier(const QString& tier_id);
    void start_solo(bool open_gallery);

    // ---- modal layer and openers
    void show_modal(QQuickItem* panel);
    void close_modal();
    void close_modal_immediate();
    void resize_active_modal();
    LobbyModalLayer* modal_layer() const { return _modal_layer; }
    void open_auth_modal();
    void open_friends_modal();
    void open_online_room_modal(const QString& game_type);
    void open_dormitory_modal();
    void open_cosmetics_modal();
    void open_settings_modal();
    void open_rules_modal();
    void open_mode_select_overlay();
    // Rebuilds the body of the format and tier overlay (after a choice).
    void rebuild_overlay_body();

    // The buttons the client's autoplay presses: the solo start, the
    // friend-room card (which opens the friend-room panel), and in the open
    // panel its create and start buttons (null while not shown).
    StyledButton* start_button() const;
    StyledButton* room_card_button() const;
    StyledButton* create_room_button() const;
    StyledButton* start_match_button() const;
    LobbyPanelServices panel_services() const;
    // The lobby's services as the meta panels take them.
    MetaModals::Services meta_services() const;

    // Items the refreshes rewrite.
    QQuickItem* item(const QString& object_name) const;
    // Its layers and the controls' parts that draw on their own: what a
    // pipeline warm-up spreads over its windows. Each group goes to one
    // window: a shader and the picture it reads (the light shafts over the
    // backdrop, the cut-out's material over its picture) stay together.
    QList<QList<QQuickItem*>> drawing_parts() const;
    LobbyCardButton* start_card() const { return _start_card; }
    QQuickItem* speech_panel() const { return _speech_panel; }
    QQuickItem* hero_cutout() const { return _cutout; }
    QQuickItem* cutout_material() const { return _cutout_mat; }
    QQuickItem* shafts_material() const { return _shafts_mat; }
    QQuickItem* backdrop() const { return _backdrop; }
    ParticleEmitter2D* fireflies() const { return _fireflies; }
    ParticleEmitter2D* petals() const { return _petals; }
    // The sheen and seal-cloud materials this lobby made, with the strength
    // each was made with.
    struct MadeMaterial {
        QPointer<QQuickItem> item;
        double strength = 0;
        bool seal_cloud = false;
    };
    QList<MadeMaterial> made_materials() const;

protected:
    bool childMouseEventFilter(QQuickItem* item, QEvent* event) override;
    void hoverMoveEvent(QHoverEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& now, const QRectF& old) override;

private:
    void build_scene();
    void place_veils();
    void sync_backdrop_pass();
    void update_backdrop_map();
    void update_view_cover();
    void build_controls(QQuickItem* root);
    void build_account_row(QQuickItem* root);
    void build_top_bar(QQuickItem* root);
    void build_speech_panel(QQuickItem* root);
    void build_right_column(QQuickItem* root);
    void build_bottom_row(QQuickItem* root);
    void subscribe();
    void layout();
    void layout_right_column();
    void layout_speech_panel();
    void on_frame(double real_dt);
    void place_cutout();
    // Where the host's cut-out of natural size `nat` stands, and the pixel
    // size it is loaded at.
    QRectF cutout_rect(const QSize& nat) const;
    QSize cutout_load_size(const QSize& nat) const;
    void pointer_at(const QPointF& scene_pos);
    void refresh_hall_toggle_styles();
    void build_mahjong_hall();
    void build_poker_hall();
    LobbyCardButton* build_sculptural_hero_monolith(const QString& artifact, double min_h, const QString& kicker,
                                                    const QString& title, const QString& meta, const QString& caption,
                                                    const QColor& accent, std::function<void()> action);
    LobbyCardButton* build_architectural_blade(const QString& kicker, const QString& title, const QString& subtitle,
                                               const QColor& stem, std::function<void()> action, double min_h = 108);
    StyledButton* build_hairline_link_btn(const QString& caption, const QString& icon, std::function<void()> action);
    void layout_hall_body(double spacing);
    void show_meta_panel(const std::function<QQuickItem*(std::function<void()>)>& builder);
    void show_signal_panel(QQuickItem* panel);
    StyledButton* modal_button(const QString& name) const;
    QQuickItem* track_material(QQuickItem* mat, double strength, bool seal_cloud);
    void play(const QString& cue);

    SceneRouter* router() const;
    GameState* state() const;
    AppConfig* config() const;
    QString player_character() const;  // the player's character, from the settings
    AudioManager* audio() const;
    GameClock* clock() const;
    bool reduce_motion() const;

    Services _svc;
    bool _built = false;
    QPointer<QQuickWindow> _window;  // whose pointer motion the parallax watches

    // per-visit state
    QString _hall_tab = QStringLiteral("mahjong");
    QString _sel_format = QStringLiteral("EAST_WIND");
    QString _sel_tier = QStringLiteral("bronze");
    int _voice_line_idx = 0;
    double _speech_hide_timer = 0;
    LobbyMotion _motion;
    QPointer<QQuickItem> _hero_artifact_tex;
    double _artifact_base_y = 0;
    int _hall_builds = 0;

    // layers
    QPointer<QQuickItem> _backdrop;
    QPointer<QQuickItem> _shafts;
    QPointer<QQuickItem> _shafts_mat;
    QPointer<ParticleEmitter2D> _fireflies;
    QPointer<ParticleEmitter2D> _petals;
    QPointer<QQuickItem> _cutout;      // what is placed: the material, or the plain image
    QPointer<QQuickItem> _cutout_img;  // the picture
    QPointer<QQuickItem> _cutout_mat;
    QPointer<QObject> _cutout_scale;
    QRectF _cutout_base;
    // looked up once, so the per-frame writes allocate nothing
    QMetaProperty _scale_x, _scale_y, _cutout_time, _shafts_time, _shafts_map, _shafts_beams;
    QVector4D _backdrop_map, _beams;  // last written, so an unchanged frame writes nothing
    // The window whose 3D view the backdrop covers; a plain window pointer,
    // since the lobby may outlive the SceneWindow part of a window that is
    // being destroyed (a cast then finds none).
    QPointer<QQuickWindow> _covered_window;
    QPointer<QQuickItem> _right_veil, _bottom_veil;
    bool _veils_cropped = false;
    QPointer<QQuickItem> _controls;
    QPointer<LobbyModalLayer> _modal_layer;

    // controls
    std::unique_ptr<PortraitBadge> _portrait;
    QPointer<QQuickItem> _account_row, _name_label, _rank_pill, _rank_text, _short_id_label, _conn_label;
    QPointer<StyledButton> _account_btn;
    QPointer<QQuickItem> _top_bar, _coin_label;
    QPointer<QQuickItem> _speech_panel, _speech_title, _speech_line, _speech_column;
    QPointer<StyledButton> _switch_host_btn;
    QPointer<QQuickItem> _right_column, _crown_row, _logo, _poker_title, _hall_body;
    QPointer<StyledButton> _hall_btn_mahjong, _hall_btn_poker;
    QPointer<QQuickItem> _hall_line_mahjong, _hall_line_poker;
    QPointer<LobbyCardButton> _start_card;
    QPointer<QQuickItem> _bottom_row, _dock, _motto;
    QPointer<StyledButton> _friends_btn;

    // speech motion
    QString _speech_full;
    QPointer<Tween> _typewriter;
    QPointer<Tween> _speech_fade;
    QPointer<Tween> _bounce;

    // overlay
    QPointer<QQuickItem> _overlay_body;

    QList<MadeMaterial> _materials;
};
