#pragma once
// CinematicYakuman: the cinematic of a big-hand win, built in one call on
// the director's stage overlay and the table's cinematic stage. Static, no
// state: every piece starts in the call on its own delay and lives until
// the director's clean-up (which kills the returned tweens, frees the
// overlay's children and empties the cinematic stage).
//
// Back to front on the overlay: ink floor, background art and its
// vignette, sun wheel, foil, flash, letterbox bars, the theme's 2D pieces
// (triptych, ink wash), the title (shockwave, slash band, cut-in, title box,
// subtitle row) and the fan showcase (a floor shadow and a View3D with a
// small world of its own). On the table: light, camera path, the theme's
// props and the stage showcase of the hand. The numbers live in
// CinematicPlan.
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVector3D>

#include <functional>
#include <optional>

#include "cinematic_plan.h"
#include "tile.h"

class AppConfig;
class AudioManager;
class CeremonyTable;
class GameClock;
class QObject;
class QQuickItem;
class Tween;

struct CinematicResult {
    // The cinematic's length in seconds; unset when it could not say.
    std::optional<double> total_sec;
    // The tweens started on the overlay pieces and stage props, for the
    // director to kill at a skip or the job's end (the stage showcase's
    // tweens are bound to its tiles instead).
    QList<QPointer<Tween>> tweens;
};

// What the cinematic runs on; null members: the run's instances.
struct CinematicServices {
    GameClock* clock = nullptr;
    AppConfig* settings = nullptr;
    AudioManager* audio = nullptr;
    // Where the cinematic's own cues go instead of the audio service, when
    // set (a recorder in tests).
    std::function<void(const QString&)> sfx;
};

class CinematicYakuman {
public:
    CinematicYakuman() = delete;

    // The background art with its vignette in one pass.
    static inline const QString BACKDROP_SHADER = QStringLiteral("shaders/vfx/cinematic_backdrop");
    static inline const QString SUN_WHEEL_SHADER = QStringLiteral("shaders/vfx/sun_wheel_flow");
    static inline const QString FLAME_SHADER = QStringLiteral("shaders/vfx/black_gold_flame");
    static inline const QString BRUSH_SHADER = QStringLiteral("shaders/vfx/brush_reveal");
    static inline const QString SHOCKWAVE_SHADER = QStringLiteral("shaders/vfx/impact_shockwave");
    static inline const QString SLASH_SHADER = QStringLiteral("shaders/vfx/cutin_slash");
    static inline const QString CUTIN_SHADER = QStringLiteral("shaders/vfx/cutin_character_live");
    static inline const QString INK_WASH_SHADER = QStringLiteral("shaders/vfx/ink_wash");
    static inline const QString INK_WAVE_SHADER = QStringLiteral("shaders/vfx/ink_wave");
    static inline const QString PILLAR_SHADER = QStringLiteral("shaders/vfx/gold_pillar_beam");
    static inline const QString BANNER_ART = QStringLiteral("assets/vfx/ink_brush_banner.png");
    static inline const QString GLYPH_DIR = QStringLiteral("assets/vfx/calligraphy/");
    static inline const QString CUTIN_DIR = QStringLiteral("assets/art/cutin/");
    static inline const QString GOLD_LEAF_TEXTURES[2] = {QStringLiteral("assets/vfx/ember_glow_soft.png"),
                                                        QStringLiteral("assets/vfx/gold_leaf_flake.png")};
    static inline const QString FEATHER_TEXTURE = QStringLiteral("assets/vfx/phoenix_feather.png");

    // Full form: clamp(5.05 x m, 2.2, 5.75) s; reduced form: 2.2 s at any
    // speed. table may be null (only the 2D pieces then).
    static CinematicResult stage_3d_cinematic(const QString& theme_key, CeremonyTable* table,
                                              QQuickItem* overlay_root, const QString& winner_name,
                                              const QString& char_id, const TileList& winning_hand,
                                              const QString& gold_kind, double speed_multiplier, bool reduced,
                                              const CinematicServices& services = {});

    // A fixed hand and gold kind per theme (CinematicPlan::demo_hand).
    static CinematicPlan::DemoHand get_demo_hand_for_pattern(const QString& theme_key,
                                                             const QString& gold_kind = QStringLiteral("5m"));
    static QColor _suit_pigment_from_hand(const TileList& hand);

    // The pieces, for the cinematic and for tests. Every tween they start
    // goes into `tweens`; ctx carries the services.
    struct Context {
        GameClock* clock = nullptr;
        AppConfig* settings = nullptr;
        std::function<void(const QString&)> play_sfx;
        QList<QPointer<Tween>>* tweens = nullptr;
        bool motion() const;  // reduce_motion off
        double particle_density() const;
        Tween* tween() const;  // a tracked tween on the scaled channel
    };
    static void _build_title_and_cutin(QQuickItem* overlay, const QString& theme_key, const QString& winner_name,
                                       const QString& subtitle, const QString& char_id, const QColor& ink_tint,
                                       const QColor& accent, double appear_delay, double reveal, const Context& ctx);
    static void _spawn_overlay_3d_fan_showcase(QQuickItem* overlay, const TileList& hand, const QString& gold_kind,
                                               double delay, const Context& ctx);
    // The hand in an arc of flat tiles on the cinematic stage; its tweens
    // are bound to the tiles, not tracked.
    static void _spawn_3d_hand_showcase(QObject* stage, CeremonyTable* table, const TileList& hand,
                                        const QString& gold_kind, double delay, const Context& ctx);
    // One-shot bursts on the stage; they leave with the stage.
    static QObject* _spawn_gold_leaf_burst_3d(QObject* stage, const QVector3D& position, const Context& ctx);
    static QObject* _spawn_phoenix_feathers_3d(QObject* stage, const QVector3D& position, const Context& ctx);

    // Names of the pieces, for tests and the scene's readers.
    static inline const QString FAN_VIEW_NAME = QStringLiteral("CinematicFanView");
    static inline const QString TITLE_GLYPH_NAME = QStringLiteral("CinematicTitleGlyph");
};
