#pragma once
// Bogu3DPreviewStage: the collector's shelf's live 3D preview. A control
// with a View3D of its own (scene, environment, camera) in the window it is
// shown in, so it shares the tile factory's cached meshes, rendered with 4x
// multisampling and redrawn every frame while shown (its sway changes the
// scene every frame).
//
// What it shows it builds for itself: the tile and hand caches are told to
// forget their shared meshes when a stage is made and when it goes, since
// Qt 6.4 lets one mesh belong to one View3D's scene only while another
// view is not yet in the window (a new shelf is built while the last one
// still fades out).
//
// Two set pieces under one swaying pivot: a miniature corner of the table
// (felt, a lacquer-and-brass frame, three standing and two lying tiles) in
// the stored tablecloth and tile back, and a showcase of the player's hand
// wearing the stored ring on a plinth before a screen. The stage follows the
// cosmetics only when told (sync_live_cosmetics); a redress is property
// writes on the shared lacquer, brass and back materials. A pick plays a
// burst of sparks (also under reduced motion) and, unless motion is
// reduced, a hop and spin of the tiles or a swing of the hand.
//
// Qt 6.4's environment has no exposure, glow, fog or ambient colour. The
// stage draws without a post pass (each costs the software rasteriser a
// whole extra target): the environment's ACES tone mapping runs in every
// material, the exposure (1.02) is folded into the lights' brightness and
// the screen's emission, and the sparks, whose shader skips the tone curve,
// get their colour already toned. The glow is left out: at its threshold
// it lifted a highlight's rim by a few levels at most. The room's ambient
// light rides on the rim light's ambientColor; the fog is left out (the dark
// background and the vignette overlay stand for it).
//
// A theme pack's miniature runs only when its preview_script names a
// behaviour compiled into the client (ShelfPreviewRegistry); anything else
// is the plain felt in the theme's colours with the frame.
//
// Named parts (objectName): BoguView3D, BoguPivot, BoguTableGroup, BoguFelt,
// MiniTableFrameRoot, BoguHandGroup, BoguShowcaseHand, BoguSparks,
// BoguPreviewNode, BoguOverlay.
#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVector3D>

#include <array>
#include <memory>

#include "scene_handles.h"

class AppConfig;
class ClockedParticles;
class GameClock;
class HandAvatar3D;
class SceneWindow;
class Tween;

struct BoguStageServices {
    AppConfig* config = nullptr;  // null: the run's settings
    GameClock* clock = nullptr;   // null: the run's clock
};

class Bogu3DPreviewStage : public QQuickItem {
    Q_OBJECT
public:
    using Services = BoguStageServices;

    static constexpr double MIN_W = 280, MIN_H = 290;
    static inline const QVector3D TABLE_CAM_POS{0.0f, 2.35f, 3.15f};
    static inline const QVector3D TABLE_CAM_LOOK{0.0f, 0.16f, 0.0f};
    static inline const QVector3D RING_CAM_POS{-1.12f, 1.82f, 2.38f};
    static inline const QVector3D RING_CAM_LOOK{-0.04f, 0.36f, 0.18f};
    // Where an aim sweep starts, by the mode it goes to.
    static inline const QVector3D RING_SWEEP_FROM{0.0f, 0.16f, 0.0f};
    static inline const QVector3D TABLE_SWEEP_FROM{-0.08f, 0.42f, 0.05f};
    static constexpr double CAMERA_SEC = 0.34;
    static inline const QColor DEFAULT_TINT = QColor::fromRgbF(1.0f, 0.86f, 0.44f, 1.0f);
    static inline const QColor BACKGROUND = QColor("#0c0e14");
    static constexpr double EXPOSURE = 1.02;

    explicit Bogu3DPreviewStage(Services services = {}, QQuickItem* parent = nullptr);
    ~Bogu3DPreviewStage() override;

    // "ring" shows the hand; any other name the table.
    void set_preview_mode(const QString& mode_name, bool instant = false);
    void sync_live_cosmetics(bool trigger_demo = true, const QColor& tint_accent = DEFAULT_TINT);

    // ---- state, for the shelf and tests
    QString mode() const { return _mode; }
    double sway_time() const { return _t; }
    QVector3D camera_position() const;
    QVector3D camera_look() const { return _look; }
    bool camera_tween_running() const;
    bool burst_tween_running() const;
    int bursts() const { return _bursts; }
    // the sparks' colour as tinted (before the tone curve)
    QColor spark_color() const;
    QString preview_theme_id() const { return _preview_theme_id; }
    QObject* preview_node() const { return _preview_node; }
    QQuickItem* view3d() const { return _view.item(); }
    SceneNode pivot() const { return _pivot; }
    SceneNode camera() const { return _camera; }
    SceneNode table_group() const { return _table_group; }
    SceneNode hand_group() const { return _hand_group; }
    SceneModel felt() const { return _felt; }
    SceneNode frame_root() const { return _frame_root; }
    SceneObject felt_material() const { return _felt_mat; }
    SceneObject lacquer() const { return _lacquer; }
    SceneObject brass() const { return _brass; }
    SceneObject back_material() const { return _back; }
    SceneObject environment() const { return _env; }
    const std::array<SceneModel, 3>& standing_tiles() const { return _standing; }
    HandAvatar3D* hand() const { return _hand.get(); }
    // The number of models the stage draws in each mode (its draw calls,
    // less the hand's own pieces).
    int model_count() const;

protected:
    void geometryChange(const QRectF& now, const QRectF& old) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    static void forget_shared_scene_caches();
    void build_world();
    void build_table_group();
    void build_hand_group();
    void build_sparks();
    void build_overlay();
    void restyle_hand();
    void demo_burst(const QColor& tint);
    void fire_sparks();
    void aim(const QVector3D& pos, const QVector3D& look);
    void on_tick(double real_dt);
    bool in_tree() const;
    bool reduce_motion() const;
    AppConfig* config() const;
    GameClock* clock() const;

    Services _svc;
    QString _mode = QStringLiteral("table");
    double _t = 0;
    QVector3D _look = TABLE_CAM_LOOK;
    int _bursts = 0;
    QColor _spark_tint = QColor::fromRgbF(1.0f, 0.86f, 0.42f, 0.92f);  // until a burst tints them
    bool _sparks_pending = false;
    bool _frame_seen = false;
    int _frames_shown = 0;
    QMetaObject::Connection _frame_link;
    QPointer<SceneWindow> _last_window;

    SceneItem _view;
    SceneObject _env;
    SceneNode _root, _camera, _pivot, _table_group, _hand_group, _frame_root;
    SceneModel _felt;
    SceneObject _felt_mat, _lacquer, _brass, _back;
    std::array<SceneModel, 3> _standing;
    SceneNode _sparks_system;
    SceneObject _spark_sprite, _spark_emitter;
    QPointer<ClockedParticles> _sparks_clock;
    std::unique_ptr<HandAvatar3D> _hand;
    QPointer<QObject> _preview_node;
    QString _preview_theme_id;
    QPointer<Tween> _burst_tween, _camera_tween;
    QPointer<QQuickItem> _overlay;
};
