#pragma once
// CeremonyDirector: plays the table's ceremonies one at a time, first in,
// first out. Each job gets its length from its tier, its stager and the
// ceremony speed; the job clock runs on the game clock's real time, so a
// hit-stop slows the motion but never lengthens a job. A tap (touch, left
// click, Space, Escape) skips a job once its tier allows it; wins and big
// hands swallow that tap, shorter jobs let it through to the table. Every
// job's start and end returns the stage, the hit-stop and the table's
// camera, light and petals to rest.
//
// Items, back to front: a root control that ignores the mouse, the focus
// overlay, the stage overlay (parent of every stager's 2D pieces) and the
// skip hint. The director sees the table only through CeremonyTable.
//
// Main thread only.
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSet>
#include <QSizeF>

#include <deque>
#include <memory>
#include <optional>

#include "ceremony_job.h"
#include "game_clock.h"

class AppConfig;
class AudioManager;
class CeremonyTable;
class Table3DScene;
class Tween;
struct UiTheme;
namespace CeremonyStyles {
struct WinStyle;
}

class CeremonyDirector : public QQuickItem {
    Q_OBJECT
public:
    // The services the director uses; each null one is the run's instance.
    struct Options {
        GameClock* clock = nullptr;
        // Ceremony speed, reduced motion, auto-skip and the seen big hands.
        // Without any settings store: standard speed, full motion, and the
        // seen set kept by the director itself.
        AppConfig* settings = nullptr;
        // Without any audio service the ceremonies play silently.
        AudioManager* audio = nullptr;
    };

    static inline const QString SKIP_HINT_TEXT = QStringLiteral("点击任意处跳过 ›");
    // Art and shaders of the stagers; each is looked up before use and its
    // piece left out (or drawn flat) when missing.
    static inline const QString SPLASH_ART = QStringLiteral("assets/vfx/ink_splash.png");
    static inline const QString CUTIN_DIR = QStringLiteral("assets/art/cutin/");
    static inline const QString FOCUS_SHADER = QStringLiteral("shaders/vfx/desaturate_focus");
    static inline const QString SLASH_SHADER = QStringLiteral("shaders/vfx/cutin_slash");
    static inline const QString SHOCKWAVE_SHADER = QStringLiteral("shaders/vfx/impact_shockwave");
    static inline const QString CUTIN_SHADER = QStringLiteral("shaders/vfx/cutin_character_live");
    static inline const QString INK_WASH_SHADER = QStringLiteral("shaders/vfx/ink_wash");
    static constexpr double Z = 40;

    explicit CeremonyDirector(QQuickItem* parent = nullptr);
    CeremonyDirector(Options options, QQuickItem* parent);
    ~CeremonyDirector() override;

    // The table every 3D call goes to; null unbinds (3D calls are skipped).
    void bind_table(std::unique_ptr<CeremonyTable> table);
    // The real table, through TableSceneCeremonyTable; null unbinds.
    void bind_table(Table3DScene* t3d);
    CeremonyTable* table() const { return _table.get(); }

    bool is_playing() const { return _playing; }
    // Appends the job; when nothing plays, the queue's first job starts now.
    void enqueue(CeremonyJob job);
    // Ends the active job when it may be skipped now; true when it did.
    bool request_skip();

    // ---- state
    // The job that plays, or null.
    const CeremonyJob* active_job() const { return _active ? &*_active : nullptr; }
    int queued_count() const { return int(_queue.size()); }
    double elapsed() const { return _elapsed; }
    double duration() const { return _duration; }
    double skip_unlock() const { return _skip_unlock; }
    bool hud_suppressed() const { return _hud_suppressed; }
    bool full_hud_hidden() const { return _full_hud_hidden; }
    bool exit_blended() const { return _exit_blended; }
    // The speed factor of the ceremony-speed setting as it reads now.
    double speed_multiplier() const;
    GameClock* clock() const { return _clock; }

    QQuickItem* root_control() const { return _root; }
    QQuickItem* focus_overlay() const { return _focus; }
    QQuickItem* stage_overlay() const { return _stage; }
    QQuickItem* skip_hint() const { return _skip_hint; }
    // The director's size; 1280 x 720 while it is narrower than 10 px.
    QSizeF screen_size() const;

    // ---- for the stagers
    // A tween on the scaled channel, tracked: killed at the job's end.
    Tween* create_tween();
    void track_tween(Tween* tween);
    int tracked_tween_count() const;
    // The centre banner on the stage overlay (see CeremonyBrushBanner).
    void _spawn_center_brush_banner(const QString& glyph_key, const QString& text, const QColor& tint,
                                    double hold_sec, bool use_glyph, bool shift_right = false);
    static QPointF _resolve_non_overlapping_pos(const QPointF& anchor, const QSizeF& card, const QSizeF& screen,
                                                const QList<QRectF>& avoid);

signals:
    // A job ended, played out or skipped; carries its key.
    void ceremony_finished(const QString& event_key);
    // Sent only when the value changes: on while a win or big hand plays...
    void hud_suppression_requested(bool suppressed);
    // ... and while a big hand plays.
    void full_cinematic_suppression_requested(bool suppressed);

protected:
    // The stagers. Each puts its pieces under the stage overlay and tracks
    // its tweens; the three last return their job's natural length.
    virtual void _play_t1_call(const CeremonyJob& job, double seconds);
    virtual double _play_t2_key(const CeremonyJob& job, double m);
    virtual double _play_t3_win(const CeremonyJob& job, double m);
    // Chooses the full or reduced cinematic, marks the theme as seen and
    // hands over to the cinematic.
    virtual double _play_t4_big_hand(const CeremonyJob& job, double m);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    // Pieces of the stagers.
    QQuickItem* make_slash_band(QQuickItem* parent, const QColor& primary, const QColor& secondary, double slant,
                                double reveal_sec);
    void build_flower_card(const CeremonyJob& job, double m, const QSizeF& screen);
    void build_tenpai_glow(const QSizeF& screen);
    void build_ink_wash(double m);
    void build_cutin_figure(const CeremonyJob& job, const CeremonyStyles::WinStyle& style, const QSizeF& screen,
                            bool rm);

    void build();
    void layout();
    AppConfig* settings() const;
    AudioManager* audio() const;
    bool reduce_motion() const;
    bool auto_skip_seen() const;
    QSet<QString>& seen_yakuman();
    void play_sfx(const QString& cue);

    void on_tick(double scaled_dt, double real_dt);
    double wall() const;
    void _start_next();
    void schedule_deferred_start();
    void _finish_current();
    void _cleanup_visuals();
    void _set_hud_suppressed(bool on);
    void _set_full_hud_hidden(bool on);
    void reset_hitstop();
    void watch_window(QQuickWindow* window);

    Options _opt;
    QPointer<GameClock> _clock;
    std::unique_ptr<CeremonyTable> _table;
    std::shared_ptr<const UiTheme> _theme;
    QQuickItem* _root = nullptr;
    QQuickItem* _focus = nullptr;
    QQuickItem* _stage = nullptr;
    QQuickItem* _skip_hint = nullptr;
    QPointer<QQuickWindow> _watched;

    std::deque<CeremonyJob> _queue;
    std::optional<CeremonyJob> _active;
    bool _playing = false;
    double _elapsed = 0;
    double _start_time = 0;  // the clock's real time at the start
    std::uint64_t _start_frame = 0;
    double _skip_unlock = 999;
    double _duration = 1;
    QList<QPointer<Tween>> _tweens;
    bool _hud_suppressed = false;
    bool _full_hud_hidden = false;
    bool _exit_blended = false;
    bool _skip_hint_shown = false;
    GameClock::TimerId _deferred = 0;
    QSet<QString> _own_seen;
};
