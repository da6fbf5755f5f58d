#pragma once
// AppConfig: the settings store and the content catalogs.
//
// The first of the app-wide singletons: it exists before any scene, lives for
// the whole run and is reached through AppConfig::instance(). It owns
//   - the settings fields and the settings file velmora_config.cfg in the
//     per-user data folder (read at start, clamped, rewritten whole after
//     every change, always atomically: write a new file, then replace);
//   - the session token, kept in the platform's protected credential storage
//     and never in the settings file or a log line;
//   - the server addresses built from the settings, the local profile sent to
//     the server and the content-pack status filled in by the boot stage;
//   - the constant catalogs (characters, tablecloths, tile backs, stickers,
//     timer presets, room tiers, hall games, big-hand themes) and their
//     lookups, each of which answers its default entry for an unknown id.
//
// Fields are public: a screen may assign one directly and then call
// save_config() itself; no signal fires then. The setters save first and then
// emit config_changed / cosmetics_changed.
//
// Main thread only.
#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMarginsF>
#include <QRectF>
#include <QObject>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

#include "win_pattern_names.h"

class CredentialStore;

// ------------------------------------------------------------ catalog records

struct TurnTimerPreset {
    QString id;
    QString label;  // friend-room create form, waiting-room summary
    QString short_label;  // "short": settings screen and waiting room chips
    QString desc;
    int base_sec = 0;  // 0: no timer
    int reserve_sec = 0;
};

struct RoomTier {
    QString id;
    QString name;
    QString subtitle;
    int min_dan = 0;
    bool coach = false;
    QColor accent;
};

struct CharacterRecord {
    QString id;
    QString name;
    QString title;
    QString lobby_title;
    QString origin;
    QString personality;
    QString favorite;  // a win-pattern key
    QColor accent;
    QString avatar;  // portrait, resource path
    QString hero;    // full-height art, resource path
    QString quote;
};

// A tablecloth as the shelf and the settings show it. Records answered for a
// theme pack also carry `tier` and `is_dlc` true.
struct TableclothRecord {
    QString id;
    QString name;
    QString subtitle;
    QColor center;
    QColor edge;
    QColor accent;
    QString tier;
    bool is_dlc = false;
};

struct TileBackRecord {
    QString id;
    QString name;
    QColor color;
    QColor rim;
};

struct StickerRecord {
    QString id;
    QString label;
    QString text;
    QString icon;
    QString mood;
    QString path;  // resource path of the sticker image
};

struct HallGameRecord {
    QString id;
    QString hall;  // "mahjong" or "poker"
    QString status;
    QString title;
    QString short_name;  // "short"
    QString subtitle;
    QString players;
    int min_seats = 0;
    int max_seats = 0;
    int default_seats = 0;
    QList<int> seat_choices;
    QStringList tags;
    QColor accent;
    QString emblem;                    // card games only
    QJsonObject default_poker_config;  // card games only; sent as pokerConfig
};

struct BigHandTheme {
    QString id;
    QString title;
    QString subtitle;
    QString art;  // resource path of the full-screen image
    QColor color;
    QColor accent;
};

// What build_local_profile_payload returns; to_json() gives the wire form.
struct LocalProfile {
    qint64 copper_coins = 0;
    QString dan_label;
    qint64 dan_pt = 0;
    qint64 rounds_played = 0;
    qint64 wins = 0;
    QString player_character_id;
    QString lobby_character_id;
    QString tablecloth_id;
    QString tile_back_id;
    QString avatar_frame_id;
    QString title_id;

    QJsonObject to_json() const;
};

// ------------------------------------------------------------------ AppConfig

class AppConfig : public QObject {
    Q_OBJECT

public:
    // ---- constants
    static inline const QString CONFIG_FILE_NAME = QStringLiteral("velmora_config.cfg");
    // The local game server.
    static inline const QString DEFAULT_SERVER_BASE = QStringLiteral("http://127.0.0.1:8787");
    // The address older versions shipped as their default; loading rewrites it.
    static inline const QString LEGACY_SERVER_BASE =
        QStringLiteral("https://mahjong.velmora.example/legacy");
    // Where the session token lives in the credential store.
    static inline const QString TOKEN_CREDENTIAL_KEY = QStringLiteral("session_token");
    // Beside it, the server address the token was issued for: a token is
    // only taken up again for that address.
    static inline const QString TOKEN_SERVER_CREDENTIAL_KEY = QStringLiteral("session_token_server");
    // The keys set_cosmetic accepts.
    static const QStringList COSMETIC_KEYS;

    // ---- catalogs (constant for the run; lookups hand out these records)
    static const QMap<QString, TurnTimerPreset> TURN_TIMER_PRESETS;
    static const QStringList TURN_TIMER_ORDER;
    // The Chinese names of the win patterns: the rules engine's own table.
    static constexpr const auto& WIN_PATTERN_ZH = ::WIN_PATTERN_ZH;
    static const QMap<QString, QString> MATCH_FORMAT_ZH;
    static const QList<RoomTier> ROOM_TIERS;
    static const QMap<QString, CharacterRecord> CHARACTERS;
    static const QStringList CHARACTER_ORDER;
    static const std::array<QString, 4> DEFAULT_SEAT_CHARACTERS;
    static const QMap<QString, TableclothRecord> TABLECLOTHS;
    static const QList<TileBackRecord> TILE_BACKS;
    static const QList<StickerRecord> STICKERS;
    static const QList<HallGameRecord> MAHJONG_HALL_GAMES;
    static const QList<HallGameRecord> POKER_HALL_GAMES;
    static const QMap<QString, BigHandTheme> BIG_HAND_THEMES;

    // ---- persisted settings (section/key in the file; defaults as initialised)
    // network
    QString server_base_url = DEFAULT_SERVER_BASE;
    // graphics
    int target_fps = 120;  // 60 or 120
    QString quality_preset = QStringLiteral("high");
    double particle_density = 1.0;  // 0.25..1.0
    bool camera_shake_enabled = true;
    bool reduce_motion = false;
    // audio
    double bgm_volume = 0.45;    // 0..1
    double sfx_volume = 0.85;    // 0..1
    double voice_volume = 0.9;   // 0..1
    bool audio_muted = false;    // file key audio/muted
    bool voice_tts_enabled = true;
    // input
    bool haptics_enabled = true;
    QString tap_discard_mode = QStringLiteral("double_tap");
    // gameplay
    bool hand_animation_enabled = true;
    QString solo_timer_preset = QStringLiteral("unlimited");
    bool coach_default_enabled = true;
    // ceremony
    QString ceremony_speed = QStringLiteral("standard");
    bool auto_skip_seen_yakuman = false;
    // cosmetics
    QString player_character_id = QStringLiteral("linqing");
    QString lobby_character_id = QStringLiteral("shenwan");
    QString tablecloth_id = QStringLiteral("classic_indigo");
    QString tile_back_id = QStringLiteral("classic_indigo");
    QString hand_ring_id = QStringLiteral("character_default");
    QString avatar_frame_id = QStringLiteral("bronze_classic");
    QString title_id = QStringLiteral("velmora_guest");
    // profile (file keys without the "local_" prefix)
    qint64 local_copper_coins = 1000;
    QString local_dan_label = QStringLiteral("初心一星");
    qint64 local_dan_pt = 240;
    qint64 local_rounds_played = 0;
    qint64 local_wins = 0;

    // ---- session token: memory copy of what the credential store holds.
    // Change it only through set_jwt_token.
    QString jwt_token;

    // ---- memory only, never written
    QSet<QString> seen_yakuman;  // big-hand theme keys played in this run
    QString hotupdate_last_url = DEFAULT_SERVER_BASE;
    QString hotupdate_last_status = QStringLiteral("未检测");
    QString hotupdate_last_error;
    QStringList hotupdate_mounted_packs;
    QStringList hotupdate_dlc_themes;
    bool hotupdate_offline_fallback = false;

    // ---- life cycle
    // The run's instance: settings in the standard per-user data folder, the
    // token in the platform keystore. Loads the file and applies graphics.
    explicit AppConfig(QObject* parent = nullptr);
    // An instance over an explicit data folder and credential store (tests,
    // tools). A null store means the platform keystore.
    AppConfig(const QString& data_dir, std::unique_ptr<CredentialStore> store,
              QObject* parent = nullptr);
    // Clears the static builders' caches (see register_cache_clearer).
    ~AppConfig() override;

    // The live instance (the most recently constructed one), or null.
    static AppConfig* instance();

    // Static builders outside this library (style library, tile meshes, hand
    // meshes) register how to empty their caches; the run's AppConfig calls
    // each when it leaves at the end of the run, after TableThemeConfig's.
    static void register_cache_clearer(const QString& name, std::function<void()> clear);

    // What apply_graphics_settings decided, for the window and the frame
    // clock: the frame-rate cap and the vertical-sync mode. Qt offers no
    // adaptive swap interval, so the window treats Adaptive as plain vsync
    // with the higher cap.
    enum class VsyncMode { Disabled, Enabled, Adaptive };
    int frame_rate_cap() const { return _frame_rate_cap; }
    VsyncMode vsync_mode() const { return _vsync_mode; }
    // No display to sync to: no GUI application, or the offscreen/minimal
    // platform.
    static bool is_headless();

    const QString& data_dir() const { return _data_dir; }
    QString config_path() const;  // data_dir + "/velmora_config.cfg"

    // ---- operations
    void load_config();
    void save_config();
    void apply_graphics_settings();

    void set_target_fps(int fps);
    // Screens that keep moving (the lobby's shafts and host) follow this
    // setting live, so unlike a direct write it is announced.
    void set_reduce_motion(bool on);
    void set_server_base_url(const QString& url);
    void set_jwt_token(const QString& token);
    void set_cosmetic(const QString& key, const QString& value);

    QString get_api_url(const QString& path) const;
    QString get_ws_url(const QString& token) const;

    QStringList reload_dlc_catalogs();
    void record_hotupdate_result(const QString& server_url, const QStringList& mounted,
                                 const QStringList& dlc_ids, bool offline_fallback,
                                 const QString& err_msg);

    static QString normalize_short_id(const QString& raw);
    // One value of a settings file, read exactly as load_config reads it
    // (text unquoted, escapes resolved); empty when the file has no such key.
    // *loaded tells whether the file could be read at all. For readers that
    // run before the settings store exists (the boot stage).
    static QString read_saved_value(const QString& config_path, const QString& section,
                                    const QString& key, bool* loaded = nullptr);
    QMarginsF get_safe_margins(const QSizeF& canvas_size) const;
    // The arithmetic of get_safe_margins: the screen's unsafe edges scaled to
    // the canvas, only on handhelds; zeros for any degenerate size.
    static QMarginsF compute_safe_margins(const QSizeF& canvas_size, const QSizeF& screen_size,
                                          const QRectF& safe_area, bool handheld);
    // Asks the handheld's vibration motor for a short buzz when
    // haptics_enabled is on (desktops have none), announcing each request.
    void vibrate(int duration_ms = 14);
    LocalProfile build_local_profile_payload() const;

    // ---- catalog lookups (an unknown id gives the catalog's default entry)
    static const CharacterRecord& get_character(const QString& char_id);
    static TableclothRecord get_tablecloth(const QString& tc_id);
    static const TileBackRecord& get_tile_back(const QString& tb_id);
    static const HallGameRecord& get_game_meta(const QString& game_type);
    static const TurnTimerPreset& get_timer_preset(const QString& preset_id);

    // Chinese name of a win pattern, the key itself when it has none.
    static QString win_pattern_name(const QString& key);

signals:
    // "target_fps", "reduce_motion", "server_base_url" or "jwt_token";
    // nothing else emits it.
    void config_changed(const QString& key);
    // After set_cosmetic (any key) and after a theme-pack rescan.
    void cosmetics_changed();
    // Each vibration vibrate() asked for (only while haptics are on).
    void vibration_requested(int duration_ms);

private:
    void init();
    // Hands the token to the credential store; once the store accepted a
    // token an older file still holds, the file is rewritten without it.
    void store_token(const QString& token);
    // Drops a stored token whose recorded server is not the configured one.
    void drop_token_of_other_server(const QString& stored_server);
    void on_store_answer(int status, const QString& token, quint64 generation);
    void notice_store_unavailable();
    bool write_file() const;

    QString _data_dir;
    std::unique_ptr<CredentialStore> _store;
    // A token found in an older file's [auth] section that the credential
    // store has not yet accepted: kept in the file until it has.
    QString _pending_legacy_token;
    // While loading: the server recorded for the token read from the store.
    QString _stored_token_server;
    bool _warned_store_unavailable = false;
    // Bumped by every token change so a late answer of an older write is ignored.
    quint64 _token_generation = 0;
    int _frame_rate_cap = 120;
    VsyncMode _vsync_mode = VsyncMode::Disabled;
};
