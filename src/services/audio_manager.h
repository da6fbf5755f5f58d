#pragma once
// AudioManager: every sound of the client.
//
// Short effects by cue name on a pool of 14 positional players (stereo
// placement by relative seat), ceremony stings on a pool of 4 players that
// duck the music, two music stems per mood with a tension layer that runs in
// step with the table stem, a win stinger, and the characters' call-outs:
// a recorded clip when one is packaged, else the system's Chinese speech
// voice, with a priority gate so a minor call never cuts into a big win.
//
// The mixer has the five buses "Master", "BGM", "SFX", "Voice", "Ceremony".
// Levels and switches come from the settings (bgm/sfx/voice volume, mute,
// spoken lines); apply_volumes() pushes them to the buses. Timed behaviour
// (ducks, fades, the hold of a voice line) runs on the real-time channel of
// the game clock, so a hit-stop never bends the music.
//
// All sounds are decoded once at start; playing never touches a file.
// Main thread only.
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "audio_mixer.h"

class GameClock;
class SpeechVoice;
class Tween;

// The settings the audio reads, as stored by the settings store.
struct AudioSettings {
    double bgm_volume = 0.45;
    double sfx_volume = 0.85;
    double voice_volume = 0.9;
    bool audio_muted = false;
    bool voice_tts_enabled = true;
};

class AudioManager : public QObject {
    Q_OBJECT

public:
    static constexpr int SFX_POOL_SIZE = 14;
    static constexpr int CEREMONY_POOL_SIZE = 4;

    // Positional players: a virtual 2D stage in pixels with the listener at
    // its centre (viewport width / 2, 360).
    static constexpr double SFX_MAX_DISTANCE = 4000.0;
    static constexpr double SFX_ATTENUATION = 0.01;
    static constexpr double SFX_PANNING_STRENGTH = 1.0;
    static constexpr double SEAT_PAN_OFFSET = 0.34;  // of the viewport width
    static constexpr double DEFAULT_VIEWPORT_WIDTH = 1280.0;
    static constexpr double STAGE_HEIGHT = 360.0;

    static constexpr double TENSION_SILENT_DB = -80.0;
    static constexpr double BGM_BUS_OFFSET_DB = -4.0;

    struct Duck {
        double duration = 0.0;
        double depth_db = 0.0;
    };

    // Cues with interchangeable takes, in load order: cue, number of takes.
    static const QList<QPair<QString, int>> SFX_VARIANTS;
    // Single-file cues: cue -> resource path.
    static const QMap<QString, QString> SFX_PATHS;
    static const QStringList CEREMONY_KEYS;
    // The music duck a ceremony cue starts (ceremony cues without an entry
    // do not duck).
    static const QMap<QString, Duck> CEREMONY_DUCKS;
    // Music stems: "lobby", "table", "tension", "win_stinger".
    static const QMap<QString, QString> BGM_PATHS;
    static const QStringList VOICE_CUES;
    // character -> cue -> text; the 18 cues and "LOBBY_GREET".
    static const QMap<QString, QMap<QString, QString>> VOICE_LINES;
    // character -> (pitch, rate) of the synthesised voice.
    static const QMap<QString, QPair<double, double>> SPEECH_SETTINGS;

    struct Options {
        AudioMixer::Output output = AudioMixer::Output::Device;
        // Folders searched in order for each resource path ("assets/audio/…")
        // in place of the resource namespace. Empty: the resource namespace
        // (mounted packs, then the packaged resources), then the folder above
        // the executable's bin/ and the executable's own folder, where the
        // build writes the generated sounds.
        QStringList resource_roots;
        // The display is headless: nothing plays and no speech voice is
        // looked up. Unset: decided from the running platform.
        std::optional<bool> headless;
        // Look up the system speech voice at start (on a thread of its own:
        // it takes a second or more the first time, while the speech
        // service starts).
        bool speech = true;
        // The clock of ducks, fades and voice holds; null: GameClock::instance().
        GameClock* clock = nullptr;
        // Where the settings come from; unset: the run's settings store
        // (AppConfig::instance(); its defaults while there is none).
        std::function<AudioSettings()> settings;
        // The width of the visible viewport for stereo placement; unset:
        // the width of the application's first visible window, else 1280.
        std::function<double()> viewport_width;
    };

    explicit AudioManager(QObject* parent = nullptr);
    explicit AudioManager(Options options, QObject* parent = nullptr);
    // Stops everything and empties the loaded-sound caches.
    ~AudioManager() override;

    // The run's instance (the most recently constructed one), or null.
    static AudioManager* instance();

    // ---- playing
    void play_sfx(const QString& cue, double pitch = 1.0, double volume_db = 0.0, int seat_rel = -1);
    // custom_text, when given, is spoken in place of the character's line
    // when the cue has no recorded clip.
    void play_voice(const QString& char_id, const QString& cue, const QString& custom_text = QString());
    QString play_lobby_voice(const QString& char_id, int line_index = 0);
    void apply_volumes();
    void set_bgm_mood(const QString& mood);
    void set_table_tension(bool high);
    void duck_bgm(double duration = 1.4, double depth_db = -8.5);
    void play_win_stinger();

    // ---- state, for screens and tests
    QString current_mood() const { return _mood; }
    bool table_tension() const { return _tension; }
    double duck_offset_db() const { return _duck_db; }
    bool is_headless() const { return _headless; }
    // The speech voice's search has ended (at once without speech).
    bool speech_ready() const;
    bool has_speech_voice() const;
    QString speech_voice_name() const;
    // The speech engine's thread; null without speech.
    SpeechVoice* speech_voice() const { return _speech; }
    // The text last handed to the speech voice (empty before any).
    QString last_spoken_text() const { return _last_spoken; }
    int last_voice_priority() const { return _voice_priority; }
    double voice_hold_until() const { return _voice_hold_until; }
    static int cue_priority(const QString& cue);
    // The line of a character for a cue ("linqing"'s for an unknown id).
    static QString voice_line(const QString& char_id, const QString& cue);

    // Loaded sounds: number of takes of a variant cue (0 when none).
    int take_count(const QString& cue) const;
    bool has_cue(const QString& cue) const;
    bool has_stem(const QString& key) const;
    bool has_voice_clip(const QString& char_id, const QString& cue) const;
    // The take last played of a variant cue (1-based; 0 before any).
    int last_take(const QString& cue) const;

    // The players: mixer ids, to inspect levels and positions.
    AudioMixer& mixer() { return *_mixer; }
    const QList<int>& sfx_players() const { return _sfx_pool; }
    const QList<int>& ceremony_players() const { return _ceremony_pool; }
    int voice_player() const { return _voice_player; }
    int music_player() const { return _music_player; }
    int tension_player() const { return _tension_player; }
    int stinger_player() const { return _stinger_player; }

signals:
    // A positional or ceremony player took a cue: which player, take (0 for
    // a single-file cue) and the pitch it plays at.
    void sfx_started(const QString& cue, int player, int take, double pitch);

private:
    // The sound files are read and decoded on a worker from construction
    // on; the first use of a sound (any play or query) waits for them and
    // hands them to the mixer, so the client's start does not wait on them.
    struct SoundTable {
        QHash<QString, QList<int>> variants;  // cue -> sound per take
        QHash<QString, int> singles;          // cue -> sound
        QHash<QString, int> stems;            // "lobby", ... -> sound
        QHash<QString, int> voice_clips;      // "char/CUE" -> sound
    };
    struct Loading;
    void start_loading();
    const SoundTable& sounds() const;
    QString resolve(const QString& resource_path) const;
    void setup_speech();
    AudioSettings settings() const;
    double now() const;
    double viewport_width() const;
    void write_bgm_bus();
    void set_duck_offset(double db);
    void kill(QPointer<Tween>& tween);

    Options _opt;
    bool _use_locator = false;
    QStringList _fallback_roots;
    std::unique_ptr<AudioMixer> _mixer;
    QPointer<GameClock> _clock;
    bool _headless = false;

    QList<int> _sfx_pool;
    QList<int> _ceremony_pool;
    int _voice_player = -1;
    int _music_player = -1;
    int _tension_player = -1;
    int _stinger_player = -1;
    int _sfx_cursor = 0;
    int _ceremony_cursor = 0;

    mutable std::shared_ptr<Loading> _loading;
    mutable SoundTable _sounds;
    QHash<QString, int> _last_take;        // cue -> index of the take last played

    QString _mood;
    bool _tension = false;
    double _duck_db = 0.0;
    QPointer<Tween> _duck_tween;
    QPointer<Tween> _mood_tween;
    QPointer<Tween> _tension_tween;

    SpeechVoice* _speech = nullptr;
    QString _last_spoken;
    int _voice_priority = 0;
    double _voice_hold_until = -1.0;
};
