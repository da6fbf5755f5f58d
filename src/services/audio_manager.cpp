/*
 * Plays the game's effects, ceremony sounds, voice lines and music through one AudioMixer, and
 * turns to a speech engine when a voice line has no clip. The constructor creates a fixed set of
 * players and starts decoding the sound files on a pool thread; the first call to sounds() waits
 * for that work and registers the results with the mixer. The play methods check the headless and
 * mute states, look the cue up in that table, then prepare a player and start it. Voice lines, the
 * win stinger and some ceremony cues lower the music through duck_bgm, which shifts the BGM bus,
 * while mood and tension fades move the music players' own volumes, so the two add up without
 * overwriting each other.
 */
#include "audio_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QEasingCurve>
#include <QFile>
#include <QGuiApplication>
#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>
#include <QRandomGenerator>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "app_config.h"
#include "game_clock.h"
#include "resource_locator.h"
#include "speech_voice.h"
#include "tween.h"

namespace {

// A QPointer goes null when the manager is destroyed, so instance() then returns null instead of a
// dangling pointer. It owns nothing, and the manager constructed last is the one it names.
QPointer<AudioManager> g_instance;

// The three folders are relative and end in a slash: file names are appended directly, and
// resolve() puts a root in front.
const QString SFX_DIR = QStringLiteral("assets/audio/sfx/");
const QString BGM_DIR = QStringLiteral("assets/audio/bgm/");
const QString VOICE_DIR = QStringLiteral("assets/audio/voice/");
// This must stay a key of VOICE_LINES, because unknown characters take both their text and their
// clips from it.
const QString FALLBACK_CHARACTER = QStringLiteral("linqing");

// Turns a linear volume into decibels: 1.0 gives 0 dB, 0.5 about -6 dB. The floor of 0.0001 keeps
// log10 away from zero, so a volume of 0 gives -80 dB rather than minus infinity.
double db_of(double v) { return 20.0 * std::log10(std::max(0.0001, v)); }

// Each key serves as both cue name and file name, so "chi" maps to assets/audio/sfx/chi.wav.
// Renaming a key therefore means renaming its file too.
QMap<QString, QString> single_paths() {
    const char* keys[] = {"tile_slam",   "select_tick",    "ui_click",    "ui_jade_tap",
                          "ui_cta_bell", "chi",            "peng",        "kong",
                          "call",        "flower",         "tenpai",      "coin",
                          "kai_jin",     "draw_round",     "round_draw",  "ron_strike",
                          "qiangjin",    "timer_tick",     "reveal_cascade", "win_fanfare",
                          "win_standard", "win_yakuman",   "dealer_seal", "dealer_stamp",
                          "sticker"};
    QMap<QString, QString> m;
    for (const char* k : keys) m.insert(QString::fromLatin1(k), SFX_DIR + QString::fromLatin1(k) + ".wav");
    return m;
}

}  // namespace

// ------------------------------------------------------------------ tables

const QList<QPair<QString, int>> AudioManager::SFX_VARIANTS = {
    {QStringLiteral("tile_clack"), 6}, {QStringLiteral("tile_gold"), 4},
    {QStringLiteral("draw"), 4},       {QStringLiteral("tile_slide"), 4},
    {QStringLiteral("meld_settle"), 4}, {QStringLiteral("kong_slam"), 4},
};

// This runs during static initialisation, which goes from top to bottom within a source file, so
// SFX_DIR has to stay defined above it.
const QMap<QString, QString> AudioManager::SFX_PATHS = single_paths();

// Cues listed here play from the ceremony pool on the Ceremony bus and are not panned by seat.
// Being listed does not by itself lower the music: tenpai, dealer_seal and dealer_stamp have no
// entry in CEREMONY_DUCKS.
const QStringList AudioManager::CEREMONY_KEYS = {
    QStringLiteral("tenpai"),      QStringLiteral("kai_jin"),      QStringLiteral("draw_round"),
    QStringLiteral("round_draw"),  QStringLiteral("ron_strike"),   QStringLiteral("qiangjin"),
    QStringLiteral("win_fanfare"), QStringLiteral("win_standard"), QStringLiteral("win_yakuman"),
    QStringLiteral("dealer_seal"), QStringLiteral("dealer_stamp"),
};

// Each value is the duration and the depth in dB handed to duck_bgm. play_sfx reads this table
// inside its ceremony branch, so an entry has an effect only if the cue is in CEREMONY_KEYS as
// well.
const QMap<QString, AudioManager::Duck> AudioManager::CEREMONY_DUCKS = {
    {QStringLiteral("kai_jin"), {1.2, -5.5}},     {QStringLiteral("draw_round"), {1.2, -5.5}},
    {QStringLiteral("round_draw"), {1.2, -5.5}},  {QStringLiteral("ron_strike"), {1.8, -8.0}},
    {QStringLiteral("qiangjin"), {1.8, -8.0}},    {QStringLiteral("win_fanfare"), {1.8, -8.0}},
    {QStringLiteral("win_standard"), {1.8, -8.0}}, {QStringLiteral("win_yakuman"), {2.8, -10.5}},
};

// The keys are the mood names set_bgm_mood accepts. The code also looks up "tension" and
// "win_stinger" literally, and "table" is the mood that brings in the tension stem.
const QMap<QString, QString> AudioManager::BGM_PATHS = {
    {QStringLiteral("lobby"), BGM_DIR + QStringLiteral("bgm_lobby.wav")},
    {QStringLiteral("table"), BGM_DIR + QStringLiteral("bgm_table.wav")},
    {QStringLiteral("tension"), BGM_DIR + QStringLiteral("bgm_tension.wav")},
    {QStringLiteral("win_stinger"), BGM_DIR + QStringLiteral("bgm_win_stinger.wav")},
};

// These are the cues for which clips are searched, with the lower-cased cue as file name, such as
// concealed_kong.ogg. LOBBY_GREET is left out because the clip lookups turn it into LOBBY_1. A new
// cue also needs a text in VOICE_LINES if it is to be spoken without a clip.
const QStringList AudioManager::VOICE_CUES = {
    QStringLiteral("CHI"),         QStringLiteral("PENG"),     QStringLiteral("KONG"),
    QStringLiteral("CONCEALED_KONG"), QStringLiteral("KAI_JIN"), QStringLiteral("QIANGJIN"),
    QStringLiteral("TIANHU"),      QStringLiteral("SAN_JIN_DAO"), QStringLiteral("JIN_QUE"),
    QStringLiteral("JIN_LONG"),    QStringLiteral("QING_YI_SE"), QStringLiteral("BA_XIAN"),
    QStringLiteral("ZIMO"),        QStringLiteral("RON"),      QStringLiteral("TENPAI"),
    QStringLiteral("LOBBY_1"),     QStringLiteral("LOBBY_2"),  QStringLiteral("LOBBY_3"),
};

namespace {

// Builds one character's cue-to-text map and adds LOBBY_GREET as a second name for the LOBBY_1
// text. The texts are read as UTF-8, so the source must be stored in that encoding.
QMap<QString, QString> lines(std::initializer_list<std::pair<const char*, const char*>> items) {
    QMap<QString, QString> m;
    for (const auto& [cue, text] : items) m.insert(QString::fromLatin1(cue), QString::fromUtf8(text));
    m.insert(QStringLiteral("LOBBY_GREET"), m.value(QStringLiteral("LOBBY_1")));
    return m;
}

}  // namespace

// The outer keys define which characters are known and also name their clip folders. Adding one
// makes the loader search that folder and ends the fallback to linqing for that id, so give it a
// full set of lines.
const QMap<QString, QMap<QString, QString>> AudioManager::VOICE_LINES = {
    {QStringLiteral("linqing"),
     lines({{"CHI", "吃！"},
            {"PENG", "碰！"},
            {"KONG", "开杠！"},
            {"CONCEALED_KONG", "暗杠补花！"},
            {"KAI_JIN", "开金定财神！"},
            {"QIANGJIN", "抢金成和！"},
            {"TIANHU", "天胡落定！"},
            {"SAN_JIN_DAO", "三金齐聚，三金倒！"},
            {"JIN_QUE", "双金成将，金雀胡！"},
            {"JIN_LONG", "三金成龙，金龙大胜！"},
            {"QING_YI_SE", "一色澄明，清一色！"},
            {"BA_XIAN", "八花齐聚，八仙过海！"},
            {"ZIMO", "自摸！"},
            {"RON", "荣和！"},
            {"TENPAI", "听牌了。"},
            {"LOBBY_1", "十六张落定，开金即破局，请入座吧。"},
            {"LOBBY_2", "三坊七巷夜色正好，且来切磋一局。"},
            {"LOBBY_3", "金张在手，万事皆可谋划。"}})},
    // A lively young woman: particles, blossoms and lanterns, good wishes.
    {QStringLiteral("shenwan"),
     lines({{"CHI", "吃啦！"},
            {"PENG", "碰呀！"},
            {"KONG", "开杠啦，好运来！"},
            {"CONCEALED_KONG", "暗杠藏花哦！"},
            {"KAI_JIN", "金灯亮啦，开金！"},
            {"QIANGJIN", "抢金啦，花开富贵！"},
            {"TIANHU", "天胡呀，福星高照！"},
            {"SAN_JIN_DAO", "三金倒，灯花齐放！"},
            {"JIN_QUE", "金雀报喜，金雀胡！"},
            {"JIN_LONG", "金龙闹灯，金龙胜！"},
            {"QING_YI_SE", "一色如花，清一色！"},
            {"BA_XIAN", "八仙来贺，八仙过海！"},
            {"ZIMO", "自摸啦！"},
            {"RON", "和啦，多谢呀！"},
            {"TENPAI", "听牌了哦。"},
            {"LOBBY_1", "灯笼都挂好啦，快来坐下打一局吧！"},
            {"LOBBY_2", "梅花开得正好，陪我摸两圈好不好？"},
            {"LOBBY_3", "祝你今天手气旺旺，快入座吧！"}})},
    // An old tea-house regular: calls himself 老夫, laughs, offers tea.
    {QStringLiteral("chenbo"),
     lines({{"CHI", "老夫吃了！"},
            {"PENG", "碰，哈哈！"},
            {"KONG", "老夫开杠！"},
            {"CONCEALED_KONG", "暗杠，莫急。"},
            {"KAI_JIN", "开金了，先喝口茶。"},
            {"QIANGJIN", "哈哈，老夫抢金！"},
            {"TIANHU", "天胡！老夫运道好。"},
            {"SAN_JIN_DAO", "哈哈，三金倒！"},
            {"JIN_QUE", "金雀胡，痛快！"},
            {"JIN_LONG", "金龙现身，哈哈哈！"},
            {"QING_YI_SE", "清一色，老夫笑纳！"},
            {"BA_XIAN", "八仙过海，敬一杯！"},
            {"ZIMO", "自摸，哈哈！"},
            {"RON", "和了，承让承让。"},
            {"TENPAI", "老夫听牌了。"},
            {"LOBBY_1", "老夫泡好了茉莉花茶，来陪我打几圈？"},
            {"LOBBY_2", "哈哈，年轻人，坐下喝杯茶再开局。"},
            {"LOBBY_3", "老夫打了几十年牌，今日陪你过过招！"}})},
    // A cool reckoner: calculation and odds.
    {QStringLiteral("luming"),
     lines({{"CHI", "吃，算好了。"},
            {"PENG", "碰，不出所料。"},
            {"KONG", "杠，概率在我。"},
            {"CONCEALED_KONG", "暗杠，尽在计算。"},
            {"KAI_JIN", "开金，重新算牌。"},
            {"QIANGJIN", "抢金，早有算计。"},
            {"TIANHU", "天胡，万中无一。"},
            {"SAN_JIN_DAO", "三金倒，胜率满分。"},
            {"JIN_QUE", "金雀胡，算无遗策。"},
            {"JIN_LONG", "金龙成形，如我所料。"},
            {"QING_YI_SE", "清一色，一路算准。"},
            {"BA_XIAN", "八仙过海，概率奇迹。"},
            {"ZIMO", "自摸，意料之中。"},
            {"RON", "和了，你算漏了。"},
            {"TENPAI", "听牌，胜算七成。"},
            {"LOBBY_1", "牌局如算式，来入座和我算一局吧。"},
            {"LOBBY_2", "我已算好胜率，你敢不敢坐下来试试？"},
            {"LOBBY_3", "每一张牌都是概率，入座一起推演吧。"}})},
};

// Pitch and rate factors, in that order, with 1.0 as normal. play_voice subtracts 1 for the speech
// engine, so chenbo's 0.78 and 0.96 become about -0.22 and -0.04.
const QMap<QString, QPair<double, double>> AudioManager::SPEECH_SETTINGS = {
    {QStringLiteral("linqing"), {1.0, 1.05}},
    {QStringLiteral("shenwan"), {1.22, 1.08}},
    {QStringLiteral("chenbo"), {0.78, 0.96}},
    {QStringLiteral("luming"), {0.94, 1.12}},
};

// Ranks a cue from 1 to 3 for play_voice, which drops a lower-ranked line while a higher one holds
// the voice. Rank 3 also gets a longer hold and a deeper duck. Cues in neither list, lobby lines
// included, rank 1.
int AudioManager::cue_priority(const QString& cue) {
    static const QStringList top = {
        QStringLiteral("JIN_LONG"), QStringLiteral("SAN_JIN_DAO"), QStringLiteral("TIANHU"),
        QStringLiteral("JIN_QUE"),  QStringLiteral("QING_YI_SE"),  QStringLiteral("BA_XIAN"),
        QStringLiteral("QIANGJIN"), QStringLiteral("ZIMO"),        QStringLiteral("RON")};
    static const QStringList mid = {QStringLiteral("KAI_JIN"), QStringLiteral("KONG"),
                                    QStringLiteral("CONCEALED_KONG")};
    if (top.contains(cue)) return 3;
    if (mid.contains(cue)) return 2;
    return 1;
}

// An unknown character gets the fallback character's lines; an unknown cue gives an empty string,
// which play_voice takes as nothing to say.
QString AudioManager::voice_line(const QString& char_id, const QString& cue) {
    const auto it = VOICE_LINES.constFind(char_id);
    // The const QMap operator[] returns by value, so the conditional produces a temporary; binding
    // it to a const reference keeps it alive until the function returns.
    const auto& set = it != VOICE_LINES.constEnd() ? *it : VOICE_LINES[FALLBACK_CHARACTER];
    return set.value(cue);
}

// ------------------------------------------------------------- life cycle

AudioManager::AudioManager(QObject* parent) : AudioManager(Options{}, parent) {}

// The order matters here: _headless selects the mixer output, the mixer must exist before players
// are created, and the roots must be set before start_loading() resolves paths.
AudioManager::AudioManager(Options options, QObject* parent)
    : QObject(parent), _opt(std::move(options)) {
    // An explicit option wins. Otherwise a run counts as headless when there is no QGuiApplication
    // or when the platform plugin draws to no screen.
    if (_opt.headless.has_value()) {
        _headless = *_opt.headless;
    } else {
        const QString platform = QGuiApplication::platformName();
        _headless = !qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ||
                    platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
    }
    if (_opt.resource_roots.isEmpty()) {
        // Beside the resource namespace: the sounds the build generates into
        // <build>/assets/audio, next to <build>/bin.
        const QString bin = QCoreApplication::applicationDirPath();
        // For a program in <build>/bin, cleanPath reduces <build>/bin/.. to <build>. That root is
        // tried before the bin folder itself.
        _fallback_roots = {QDir::cleanPath(bin + QStringLiteral("/..")), bin};
        _use_locator = true;
    } else {
        _fallback_roots = _opt.resource_roots;
    }
    // The clock may be null, so its users test it: without one, now() returns 0 and no fade is
    // created.
    _clock = _opt.clock ? _opt.clock : GameClock::instance();
    // Headless runs open no device: nothing would be heard and nothing plays.
    _mixer = std::make_unique<AudioMixer>(_headless ? AudioMixer::Output::None : _opt.output);

    const int sfx_bus = _mixer->bus_index(QStringLiteral("SFX"));
    const int ceremony_bus = _mixer->bus_index(QStringLiteral("Ceremony"));
    const int voice_bus = _mixer->bus_index(QStringLiteral("Voice"));
    const int bgm_bus = _mixer->bus_index(QStringLiteral("BGM"));
    // play_sfx goes round this pool with a cursor, so a new effect takes the player that was
    // handed out longest ago. Once more than SFX_POOL_SIZE effects overlap, the oldest gives way.
    for (int i = 0; i < SFX_POOL_SIZE; ++i) {
        const int p = _mixer->create_player(sfx_bus, true);
        _mixer->set_pan(p, 0.0, 1.0);  // the stage centre until used
        _sfx_pool.append(p);
    }
    for (int i = 0; i < CEREMONY_POOL_SIZE; ++i) _ceremony_pool.append(_mixer->create_player(ceremony_bus, false));
    _voice_player = _mixer->create_player(voice_bus, false);
    _music_player = _mixer->create_player(bgm_bus, false);
    // The tension stem has its own player on the same bus, so it can run in step with the music
    // and be faded separately.
    _tension_player = _mixer->create_player(bgm_bus, false);
    // The stinger sits on the Ceremony bus, so the duck it triggers on the BGM bus does not lower
    // the stinger itself.
    _stinger_player = _mixer->create_player(ceremony_bus, false);
    _mixer->set_looping(_music_player, true);
    _mixer->set_looping(_tension_player, true);
    _mixer->set_volume_db(_tension_player, TENSION_SILENT_DB);

    start_loading();
    if (!_headless && _opt.speech) setup_speech();
    apply_volumes();
    g_instance = this;
}

AudioManager::~AudioManager() {
    // The tweens call back into this object and its mixer, so they are stopped before either goes
    // away.
    kill(_duck_tween);
    kill(_mood_tween);
    kill(_tension_tween);
    if (_speech) _speech->stop();
    _mixer->clear_sounds();
    // The worker's lambda holds its own shared_ptr, so the Loading object stays alive until
    // decoding ends, whatever happens to the manager.
    _loading.reset();  // a decoding still running finishes into nothing
    _sounds = {};
}

AudioManager* AudioManager::instance() { return g_instance; }

// Asks the locator first, when it is in use, then tries the roots in order. The empty string means
// not found, and start_loading() leaves such files out.
QString AudioManager::resolve(const QString& resource_path) const {
    if (_use_locator) {
        const QString found = ResourceLocator::resolve(resource_path);
        if (!found.isEmpty()) return found;
    }
    for (const QString& root : _fallback_roots) {
        const QString path = root.endsWith(QLatin1Char('/')) ? root + resource_path
                                                             : root + QLatin1Char('/') + resource_path;
        if (QFile::exists(path)) return path;
    }
    return {};
}

// Shared by the manager and the worker. The entry list is complete before the worker starts, and
// the worker then fills in the sounds. The mutex guards just the done flag: sounds() touches the
// entries after seeing done under the lock, which also makes the worker's writes visible to it.
struct AudioManager::Loading {
    enum Kind { Variant, Single, Stem, Voice };
    struct Entry {
        Kind kind;
        QString key;
        QStringList files;  // resolved; the first that decodes is taken
        AudioMixer::Decoded sound;
    };
    std::vector<Entry> entries;
    QMutex mutex;
    QWaitCondition finished;
    bool done = false;
};

// Resolves paths on the calling thread and leaves reading and decoding to the pool, so it returns
// before the sounds are ready.
void AudioManager::start_loading() {
    auto loading = std::make_shared<Loading>();
    const auto add = [&](Loading::Kind kind, const QString& key, const QStringList& paths) {
        QStringList files;
        for (const QString& p : paths)
            if (const QString f = resolve(p); !f.isEmpty()) files.append(f);
        // A cue with no file gets no entry at all, and later lookups simply miss it.
        if (!files.isEmpty()) loading->entries.push_back({kind, key, files, {}});
    };
    // Takes are numbered from 1 in the file names: draw gives draw_1.wav to draw_4.wav. If
    // draw_2.wav is absent the later ones move up, so a take number counts loaded takes, not file
    // numbers.
    for (const auto& [cue, n] : SFX_VARIANTS)
        for (int t = 1; t <= n; ++t) add(Loading::Variant, cue, {SFX_DIR + cue + QStringLiteral("_%1.wav").arg(t)});
    for (auto it = SFX_PATHS.constBegin(); it != SFX_PATHS.constEnd(); ++it) add(Loading::Single, it.key(), {it.value()});
    for (auto it = BGM_PATHS.constBegin(); it != BGM_PATHS.constEnd(); ++it) add(Loading::Stem, it.key(), {it.value()});
    for (auto ch = VOICE_LINES.constBegin(); ch != VOICE_LINES.constEnd(); ++ch) {
        for (const QString& cue : VOICE_CUES) {
            const QString base = VOICE_DIR + ch.key() + QLatin1Char('/') + cue.toLower();
            // The table key keeps the cue's case, as in "linqing/CHI", while the file is
            // linqing/chi.ogg. Where both formats exist both are listed, so the .wav serves if the
            // .ogg yields no frames.
            add(Loading::Voice, ch.key() + QLatin1Char('/') + cue, {base + QStringLiteral(".ogg"), base + QStringLiteral(".wav")});
        }
    }
    _loading = loading;
    // The lambda captures the shared_ptr and not this, which lets the manager be destroyed while
    // decoding is still running.
    QThreadPool::globalInstance()->start([loading] {
        for (Loading::Entry& e : loading->entries) {
            for (const QString& file : e.files) {
                QFile f(file);
                if (!f.open(QIODevice::ReadOnly)) continue;
                e.sound = AudioMixer::decode(f.readAll());
                if (e.sound.frames() > 0) break;
            }
        }
        // Setting done under the lock keeps the wake-up from falling between the waiter's test of
        // the flag and its wait.
        QMutexLocker lock(&loading->mutex);
        loading->done = true;
        loading->finished.wakeAll();
    });
}

// The first call blocks until decoding has finished and then fills the table; later calls return
// it at once. The queries come through here too, so even has_cue() can wait. _loading and _sounds
// have no lock, so all calls belong on one thread.
const AudioManager::SoundTable& AudioManager::sounds() const {
    if (!_loading) return _sounds;
    // Moving the pointer out leaves _loading null, which marks the table as built and frees the
    // loading data when this function returns.
    const std::shared_ptr<Loading> loading = std::move(_loading);
    {
        QMutexLocker lock(&loading->mutex);
        while (!loading->done) loading->finished.wait(&loading->mutex);
    }
    // in the order the files are listed, as the sounds were always numbered
    for (Loading::Entry& e : loading->entries) {
        const int id = _mixer->add_sound(e.sound);
        // Drops each entry's decoded data at once instead of holding all of it until the loop
        // ends.
        e.sound = {};
        // A sound the mixer refuses stays out of the table, so callers treat it like a missing
        // file.
        if (id < 0) continue;
        switch (e.kind) {
        case Loading::Variant: _sounds.variants[e.key].append(id); break;
        case Loading::Single: _sounds.singles.insert(e.key, id); break;
        case Loading::Stem: _sounds.stems.insert(e.key, id); break;
        case Loading::Voice: _sounds.voice_clips.insert(e.key, id); break;
        }
    }
    return _sounds;
}

void AudioManager::setup_speech() {
    // The engine starts and looks for its voice on a thread of its own.
    _speech = new SpeechVoice(this);
}

// True also when there is no speech engine, so it means that nothing is left to wait for. Whether
// a line can be spoken is answered by has_speech_voice().
bool AudioManager::speech_ready() const { return !_speech || _speech->ready(); }
bool AudioManager::has_speech_voice() const { return _speech && !_speech->voice_name().isEmpty(); }
QString AudioManager::speech_voice_name() const { return _speech ? _speech->voice_name() : QString(); }

// Takes the caller's function first, then AppConfig, then the defaults. Nothing is cached, so a
// changed mute flag counts from the next play call.
AudioSettings AudioManager::settings() const {
    if (_opt.settings) return _opt.settings();
    const AppConfig* c = AppConfig::instance();
    if (!c) return AudioSettings{};
    return {c->bgm_volume, c->sfx_volume, c->voice_volume, c->audio_muted, c->voice_tts_enabled};
}

double AudioManager::now() const { return _clock ? _clock->real_time() : 0.0; }

// play_sfx divides by this result, so widths of zero or less are passed over in favour of the
// default.
double AudioManager::viewport_width() const {
    if (_opt.viewport_width) {
        const double w = _opt.viewport_width();
        return w > 0 ? w : DEFAULT_VIEWPORT_WIDTH;
    }
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (w->isVisible() && w->width() > 0) return w->width();
    }
    return DEFAULT_VIEWPORT_WIDTH;
}

void AudioManager::kill(QPointer<Tween>& tween) {
    if (tween) tween->kill();
    tween.clear();
}

// ---------------------------------------------------------------- volumes

void AudioManager::apply_volumes() {
    // The play methods leave the SFX, Voice and Ceremony bus levels alone, so a changed volume
    // setting for them is heard once this has run.
    const AudioSettings s = settings();
    _mixer->set_bus_mute(_mixer->bus_index(QStringLiteral("Master")), s.audio_muted);
    // Speech does not run through the mixer: muting cuts a line in progress.
    if (s.audio_muted && _speech) _speech->stop();
    write_bgm_bus();
    _mixer->set_bus_volume_db(_mixer->bus_index(QStringLiteral("SFX")), db_of(s.sfx_volume));
    _mixer->set_bus_volume_db(_mixer->bus_index(QStringLiteral("Voice")), db_of(s.voice_volume));
    // Ceremony sounds have no setting of their own and follow the effects volume.
    _mixer->set_bus_volume_db(_mixer->bus_index(QStringLiteral("Ceremony")), db_of(s.sfx_volume));
}

// Adding decibels multiplies gains, so a duck lowers the music by the same ratio at any user
// volume: at 0.5 with a duck of -8, the sum is about -14 dB plus the fixed offset. The setting is
// read again on each step, so a volume change during a duck is kept.
void AudioManager::write_bgm_bus() {
    _mixer->set_bus_volume_db(_mixer->bus_index(QStringLiteral("BGM")),
                              db_of(settings().bgm_volume) + BGM_BUS_OFFSET_DB + _duck_db);
}

void AudioManager::set_duck_offset(double db) {
    _duck_db = db;
    write_bgm_bus();
}

// Lowers the music over 0.12, holds it, and raises it again over 0.35. A duration of 1.8 gives a
// hold of 1.38 and 1.85 in total; below 0.60 the hold stays at 0.18. A new duck replaces the
// running one, so the latest request decides the depth.
void AudioManager::duck_bgm(double duration, double depth_db) {
    kill(_duck_tween);
    if (!_clock) return;
    const double hold = std::max(0.18, duration - 0.42);
    Tween* t = _clock->create_tween(GameClock::Channel::Real);
    t->bind_to(this);
    auto write = [this](double v) { set_duck_offset(v); };
    // Starting from the current offset rather than 0 avoids a jump when one duck interrupts
    // another.
    t->tween_method(write, _duck_db, depth_db, 0.12)
        .tween_interval(hold)
        .tween_method(write, depth_db, 0.0, 0.35);
    _duck_tween = t;
}

// ---------------------------------------------------------------- effects

void AudioManager::play_sfx(const QString& cue, double pitch, double volume_db, int seat_rel) {
    // Tested before sounds() is called, so a headless or muted run does not wait here for
    // decoding.
    if (_headless || settings().audio_muted) return;
    int sound = -1;
    int take = 0;
    const SoundTable& table = sounds();
    const auto variants = table.variants.constFind(cue);
    if (variants != table.variants.constEnd()) {
        // A variants entry is created by appending a take, so n is at least 1 and bounded(n) has a
        // valid range.
        const int n = int(variants->size());
        int pick = int(QRandomGenerator::global()->bounded(n));
        const auto last = _last_take.constFind(cue);
        // Avoids playing the same take twice running: with four takes, drawing index 3 right after
        // index 3 gives (3 + 1) % 4 = 0. A cue with a single take has to repeat.
        if (n > 1 && last != _last_take.constEnd() && *last == pick) pick = (pick + 1) % n;
        _last_take.insert(cue, pick);
        sound = variants->at(pick);
        // The signal reports takes from 1, and 0 for a cue that has no variants.
        take = pick + 1;
        // A pitch of about 1.0 counts as not chosen and is varied between 0.96 and 1.04, so
        // repeated tile sounds differ slightly. Any other pitch is kept, and single-file cues are
        // not varied.
        if (std::fabs(pitch - 1.0) <= 0.001) pitch = 0.96 + 0.08 * QRandomGenerator::global()->generateDouble();
    } else {
        sound = table.singles.value(cue, -1);
        if (sound < 0) return;
    }

    if (CEREMONY_KEYS.contains(cue)) {
        const int p = _ceremony_pool[_ceremony_cursor];
        _ceremony_cursor = (_ceremony_cursor + 1) % int(_ceremony_pool.size());
        _mixer->set_player_sound(p, sound);
        _mixer->set_pitch(p, pitch);
        _mixer->set_volume_db(p, volume_db);
        _mixer->play(p);
        emit sfx_started(cue, p, take, pitch);
        const auto duck = CEREMONY_DUCKS.constFind(cue);
        if (duck != CEREMONY_DUCKS.constEnd()) duck_bgm(duck->duration, duck->depth_db);
        return;
    }

    const int p = _sfx_pool[_sfx_cursor];
    _sfx_cursor = (_sfx_cursor + 1) % int(_sfx_pool.size());
    _mixer->set_player_sound(p, sound);
    _mixer->set_pitch(p, pitch);
    _mixer->set_volume_db(p, volume_db);
    const double w = viewport_width();
    double x = w / 2.0;
    // Seat 3 is placed left of centre and seat 1 right of it; other values stay in the middle.
    if (seat_rel == 3) x = w / 2.0 - SEAT_PAN_OFFSET * w;
    if (seat_rel == 1) x = w / 2.0 + SEAT_PAN_OFFSET * w;
    // Listener at the stage centre (w / 2, 360): a player at height 360 is
    // only offset sideways.
    const double dx = x - w / 2.0;
    const double dist = std::fabs(dx);
    const double gain = std::pow(std::max(0.0, 1.0 - dist / SFX_MAX_DISTANCE), SFX_ATTENUATION);
    // dx is a fixed share of w, so w cancels out and the pan is the same at any window width. The
    // gain above uses the distance itself, which grows with the width.
    const double pan = std::clamp(dx / (w / 2.0) * SFX_PANNING_STRENGTH, -1.0, 1.0);
    // Written on every play, centred ones included, because a reused player would otherwise keep
    // the pan of its previous effect.
    _mixer->set_pan(p, pan, gain);
    _mixer->play(p);
    emit sfx_started(cue, p, take, pitch);
}

void AudioManager::play_win_stinger() {
    if (_headless || settings().audio_muted) return;
    const int s = sounds().stems.value(QStringLiteral("win_stinger"), -1);
    if (s >= 0) {
        _mixer->set_player_sound(_stinger_player, s);
        _mixer->play(_stinger_player);
    }
    // The duck does not depend on the stem: the music dips even if no stinger was loaded.
    duck_bgm(2.2, -10.0);
}

// ---------------------------------------------------------------- voice

void AudioManager::play_voice(const QString& char_id, const QString& cue, const QString& custom_text) {
    const AudioSettings s = settings();
    if (s.audio_muted || !s.voice_tts_enabled || _headless) return;

    const int p = cue_priority(cue);
    const double t = now();
    // The hold is a set time, not the clip's length. A RON at 10.0 holds until 11.8: a PENG at
    // 11.0 is dropped, while a ZIMO at 11.0 has equal rank and replaces it.
    if (t < _voice_hold_until && p < _voice_priority) return;

    const QString who = VOICE_LINES.contains(char_id) ? char_id : FALLBACK_CHARACTER;
    const QString clip_cue = cue == QLatin1String("LOBBY_GREET") ? QStringLiteral("LOBBY_1") : cue;

    _voice_priority = p;
    _voice_hold_until = t + (p == 3 ? 1.8 : 1.0);
    if (p == 3)
        duck_bgm(1.5, -7.5);
    else
        duck_bgm(0.9, -5.0);

    // A recorded clip comes before speech, and custom_text is not used when there is one.
    const int clip = sounds().voice_clips.value(who + QLatin1Char('/') + clip_cue, -1);
    if (clip >= 0) {
        _mixer->stop(_voice_player);
        _mixer->set_player_sound(_voice_player, clip);
        _mixer->set_pitch(_voice_player, 1.0);
        _mixer->play(_voice_player);
        return;
    }

    // The lookup uses the original cue, so LOBBY_GREET finds its text through the extra key that
    // lines() adds.
    const QString text = custom_text.isEmpty() ? voice_line(who, cue) : custom_text;
    // (a line handed over while the voice is still looked for waits for it)
    if (!_speech || (_speech->ready() && _speech->voice_name().isEmpty()) || text.isEmpty()) return;
    // Volume is passed along as a whole percentage between 0.10 and 1.00: a setting of 0.456
    // becomes 45.6, then 45, then 0.45.
    const auto speech = SPEECH_SETTINGS.value(who, {1.0, 1.0});
    // The speech engine takes -1..1 around its normal pitch and rate (0).
    _speech->say(text, std::clamp(speech.first - 1.0, -1.0, 1.0), std::clamp(speech.second - 1.0, -1.0, 1.0),
                 std::floor(std::clamp(s.voice_volume * 100.0, 10.0, 100.0)) / 100.0);
    _last_spoken = text;
}

QString AudioManager::play_lobby_voice(const QString& char_id, int line_index) {
    // Wraps any index onto 1 to 3. The added 3 is needed because % keeps the sign in C++: -1 gives
    // 2 and so LOBBY_3, while 4 gives LOBBY_2.
    const int k = ((line_index % 3) + 3) % 3 + 1;
    const QString cue = QStringLiteral("LOBBY_%1").arg(k);
    play_voice(char_id, cue);
    // The text comes back whether or not anything was played, so a caller can show it while the
    // sound is muted.
    return voice_line(char_id, cue);
}

// ---------------------------------------------------------------- music

void AudioManager::set_bgm_mood(const QString& mood) {
    if (_headless) return;
    // Asking again for the mood that is playing must not restart the music; if the player has
    // stopped, the same mood starts anew.
    if (mood == _mood && _mixer->is_playing(_music_player)) return;
    _mood = mood;
    _tension = false;
    const int stem = sounds().stems.value(mood, -1);
    if (stem < 0) return;

    // Both fades write the volumes set below, and one left running would overwrite them on its
    // next step.
    kill(_mood_tween);
    kill(_tension_tween);
    _mixer->set_player_sound(_music_player, stem);
    _mixer->set_volume_db(_music_player, -18.0);
    const int tension = sounds().stems.value(QStringLiteral("tension"), -1);
    _mixer->set_volume_db(_tension_player, TENSION_SILENT_DB);
    // Starting both stems together from 0.0 keeps them aligned, with tension at its silent level,
    // so set_table_tension() normally has just volumes to change.
    if (mood == QLatin1String("table") && tension >= 0) {
        _mixer->set_player_sound(_tension_player, tension);
        _mixer->play_together({_music_player, _tension_player}, 0.0);
    } else {
        _mixer->stop(_tension_player);
        _mixer->play(_music_player);
    }
    if (_clock) {
        Tween* t = _clock->create_tween(GameClock::Channel::Real);
        t->bind_to(this);
        t->tween_method([this](double v) { _mixer->set_volume_db(_music_player, v); }, -18.0, 0.0, 0.9)
            .set_easing(QEasingCurve::OutCubic);
        _mood_tween = t;
    }
}

void AudioManager::set_table_tension(bool high) {
    // Tension applies to the table mood alone, and repeating the current state does not restart
    // the fade.
    if (_mood != QLatin1String("table") || _tension == high) return;
    _tension = high;
    if (_headless) return;

    const int tension = sounds().stems.value(QStringLiteral("tension"), -1);
    // If the tension stem is not running yet, it joins at the music's current position so that the
    // two line up.
    if (!_mixer->is_playing(_tension_player) && tension >= 0) {
        const double at = _mixer->is_playing(_music_player) ? _mixer->playback_position(_music_player) : 0.0;
        _mixer->set_player_sound(_tension_player, tension);
        _mixer->play(_tension_player, at);
    }
    kill(_tension_tween);
    // The tension fade takes the music level over from a mood fade-in.
    kill(_mood_tween);
    if (!_clock) return;
    // Fading from the present levels lets a change of mind halfway turn round without a jump. High
    // tension brings the stem to -2.5 dB and the music down to -3.5; low tension silences the stem
    // and returns the music to 0.
    const double tension_from = _mixer->volume_db(_tension_player);
    const double music_from = _mixer->volume_db(_music_player);
    const double tension_to = high ? -2.5 : TENSION_SILENT_DB;
    const double music_to = high ? -3.5 : 0.0;
    Tween* t = _clock->create_tween(GameClock::Channel::Real);
    t->bind_to(this);
    t->tween_method([this](double v) { _mixer->set_volume_db(_tension_player, v); }, tension_from, tension_to, 1.5)
        .set_easing(QEasingCurve::InOutSine)
        .parallel()
        .tween_method([this](double v) { _mixer->set_volume_db(_music_player, v); }, music_from, music_to, 1.5)
        .set_easing(QEasingCurve::InOutSine);
    _tension_tween = t;
}

// ---------------------------------------------------------------- queries

int AudioManager::take_count(const QString& cue) const { return int(sounds().variants.value(cue).size()); }

// Covers effects that actually loaded; music stems and voice clips have their own queries.
bool AudioManager::has_cue(const QString& cue) const {
    const SoundTable& table = sounds();
    return table.variants.contains(cue) || table.singles.contains(cue);
}

bool AudioManager::has_stem(const QString& key) const { return sounds().stems.contains(key); }

// Uses the same character fallback and LOBBY_GREET mapping as play_voice and must change along
// with it, or the answer would no longer match what is played.
bool AudioManager::has_voice_clip(const QString& char_id, const QString& cue) const {
    const QString who = VOICE_LINES.contains(char_id) ? char_id : FALLBACK_CHARACTER;
    const QString clip_cue = cue == QLatin1String("LOBBY_GREET") ? QStringLiteral("LOBBY_1") : cue;
    return sounds().voice_clips.contains(who + QLatin1Char('/') + clip_cue);
}

// Returns 0 for a cue with no take played yet, otherwise the stored index plus one, the same
// number sfx_started reported.
int AudioManager::last_take(const QString& cue) const {
    const auto it = _last_take.constFind(cue);
    return it == _last_take.constEnd() ? 0 : *it + 1;
}
