// AudioManager against a loopback mixer: every test renders exactly what the
// mixer mixed and asserts on the signal. The sounds are test fixtures of
// plain sines (one frequency per file) written to a temporary folder, so a
// Goertzel filter tells which sound is heard and how loud.
#include <QtTest>

#include <sndfile.h>

#include <cmath>
#include <memory>

#include "audio_manager.h"
#include "game_clock.h"

namespace {

// Rate of the fixtures and of the frame arithmetic in the tests: RATE / 5 frames are 0.2 s.
constexpr int RATE = 44100;
constexpr double STEP = 1.0 / 60.0;
// Divides evenly: 735 frames for each clock step, so sound and clock stay together over long runs.
constexpr int STEP_FRAMES = RATE / 60;
// A level change reaches the output through a short ramp.
constexpr int RAMP_FRAMES = 2048;

// Fixture frequencies.
constexpr double F_LOBBY = 440, F_TABLE = 220, F_TENSION = 330, F_STINGER = 660;
// Several other single-file cues are also written at the click frequency. Tests on those cues look
// at players and levels, not at the tone.
constexpr double F_CLICK = 1000, F_SEAL = 1500, F_YAKUMAN = 1800, F_CLIP = 2500;
constexpr double F_OGG = 1200, F_WAV = 1600, F_GREET = 2000;
// Take 1 is 600 Hz and take 6 is 1100 Hz. Take 5 falls on 1000 Hz, the same as F_CLICK, so the
// filter cannot tell those two apart.
double clack_freq(int take) { return 500.0 + 100.0 * take; }

// Creates the folder if needed, and returns false when the file cannot be opened for writing. The
// default amplitude of 0.25 is the level that the thresholds in the tests are measured against.
bool write_sine(const QString& path, double freq, double seconds, int channels, double amp = 0.25) {
    QDir().mkpath(QFileInfo(path).path());
    SF_INFO info{};
    info.samplerate = RATE;
    info.channels = channels;
    // The file name's ending picks the format: Ogg Vorbis for .ogg, 16-bit WAV for the rest.
    info.format = path.endsWith(".ogg") ? SF_FORMAT_OGG | SF_FORMAT_VORBIS : SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* sf = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!sf) return false;
    // Whole cycles, so a looping stem has no seam.
    const sf_count_t frames = sf_count_t(std::llround(seconds * RATE));
    // Rounds to a whole number of cycles and turns that back into a frequency. 440 Hz over 88200
    // frames is 880 cycles and stays 440; 441.3 Hz over 44100 frames would become 441.
    const double f = std::round(freq * frames / RATE) * RATE / frames;
    std::vector<float> data(size_t(frames) * channels);
    for (sf_count_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[size_t(i) * channels + c] = float(amp * std::sin(2 * M_PI * f * double(i) / RATE));
    sf_writef_float(sf, data.data(), frames);
    sf_close(sf);
    return true;
}

// Amplitude of the component at freq (Goertzel), per channel, over frames
// [from, from + n) of an interleaved stereo capture.
double tone(const QVector<float>& pcm, int channel, double freq, int from = 0, int n = -1) {
    // Two floats make one stereo frame; from and n count frames, not floats.
    const int total = int(pcm.size() / 2);
    if (n < 0) n = total - from;
    // A window that runs past the capture is shortened, and one that starts behind its end reads
    // as 0.0. Pick offsets inside the rendered length, or a test for silence has nothing to
    // measure.
    n = std::min(n, total - from);
    if (n <= 0) return 0.0;
    const double w = 2 * M_PI * freq / RATE, coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (int i = 0; i < n; ++i) {
        const double s = pcm[2 * (from + i) + channel] + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // Rounding can push the power slightly below zero, hence the max. The factor 2 / n scales the
    // result so that a sine of amplitude 0.25 over whole cycles reads about 0.25.
    return 2.0 * std::sqrt(std::max(0.0, power)) / n;
}

// Sum of squares over one channel, not divided by the length. It is zero only when the samples are
// zero, so it serves as the strict test for silence, where tone() looks at one frequency.
double energy(const QVector<float>& pcm, int channel) {
    double e = 0;
    for (int i = channel; i < pcm.size(); i += 2) e += double(pcm[i]) * pcm[i];
    return e;
}

// For amplitude ratios: 0.5 gives about -6.02 dB. Energies are already squared and need a factor
// of 10 instead.
double to_db(double ratio) { return 20.0 * std::log10(ratio); }

}  // namespace

// Qt Test calls init() and cleanup() around each test and each data row, so every one starts with
// default settings, a clock at zero and a newly built manager; the sound files are written once. A
// test changes settings or calls the manager, moves time forward with run(), and then checks the
// samples that run() returns or the manager's own state. Nothing waits for real time, which makes
// the fades and holds repeatable.
class TestAudioManager : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // The manager reads this through the callback in options(). Bus levels follow a change after
    // apply_volumes(), while the mute and speech switches already count at the next voice line.
    AudioSettings _settings;
    // The manager keeps a pointer to this clock. Members are destroyed in reverse order, so
    // declaring the clock first lets it outlive the manager.
    std::unique_ptr<GameClock> _clock;
    std::unique_ptr<AudioManager> _audio;

    // Advances the clock in frame steps and renders the same stretch of sound.
    QVector<float> run(double seconds) {
        QVector<float> out;
        // Time is rounded to whole steps: run(0.06) is 3.6 steps and becomes 4, or about 0.067 s.
        // Checks close to a fade's edge have to allow for that.
        for (int i = 0, n = int(std::lround(seconds / STEP)); i < n; ++i) {
            // The tick comes before the render, so that fades driven by the clock have set their
            // levels when this step's sound is mixed.
            _clock->tick(STEP);
            out += _audio->mixer().render(STEP_FRAMES);
        }
        return out;
    }

    AudioManager::Options options() {
        AudioManager::Options o;
        o.output = AudioMixer::Output::Capture;
        o.resource_roots = {_dir.path()};
        // Has to be set: in this program, which has no GUI application, an unset value means
        // headless and nothing would play.
        o.headless = false;
        // Without speech, a line that has no clip makes no sound, so results do not depend on the
        // voices installed on the machine.
        o.speech = false;
        o.clock = _clock.get();
        o.settings = [this] { return _settings; };
        o.viewport_width = [] { return 1280.0; };
        return o;
    }

    void make_audio() {
        // Drops the old manager first; assigning straight away would build the new one while the
        // old one still exists.
        _audio.reset();
        _audio = std::make_unique<AudioManager>(options());
        // A failed QVERIFY leaves just this helper, not the test that called it.
        QVERIFY(_audio->mixer().is_open());
    }

    double bus_db(const char* name) { return _audio->mixer().bus_volume_db(_audio->mixer().bus_index(name)); }

private slots:
    // Runs once, before the first init(), because a manager built without these files would find
    // no sounds. Cues that are left out on purpose, such as coin, stand for missing files in the
    // tests.
    void initTestCase() {
        QVERIFY(_dir.isValid());
        const QString sfx = _dir.filePath("assets/audio/sfx/");
        const QString bgm = _dir.filePath("assets/audio/bgm/");
        for (int t = 1; t <= 6; ++t)
            QVERIFY(write_sine(sfx + QString("tile_clack_%1.wav").arg(t), clack_freq(t), 0.3, 1));
        QVERIFY(write_sine(sfx + "ui_click.wav", F_CLICK, 0.6, 1));
        QVERIFY(write_sine(sfx + "dealer_seal.wav", F_SEAL, 0.5, 1));
        QVERIFY(write_sine(sfx + "win_yakuman.wav", F_YAKUMAN, 0.4, 1));
        // Seven cues for the tests on pools and ducking, which never ask for their tone, so one
        // frequency is enough.
        for (const char* cue : {"tenpai", "kai_jin", "round_draw", "ron_strike", "win_standard", "dealer_stamp",
                                "select_tick"})
            QVERIFY(write_sine(sfx + cue + ".wav", F_CLICK, 0.2, 1));
        QVERIFY(write_sine(bgm + "bgm_lobby.wav", F_LOBBY, 2.0, 2));
        QVERIFY(write_sine(bgm + "bgm_table.wav", F_TABLE, 2.0, 2));
        QVERIFY(write_sine(bgm + "bgm_tension.wav", F_TENSION, 2.0, 2));
        QVERIFY(write_sine(bgm + "bgm_win_stinger.wav", F_STINGER, 0.5, 2));
        // Clip files carry the cue in lower case: CHI is looked for as chi.wav in the character's
        // folder.
        QVERIFY(write_sine(_dir.filePath("assets/audio/voice/linqing/chi.wav"), F_CLIP, 0.4, 1));
        // Serves the LOBBY_GREET cue, which has no file of that name here.
        QVERIFY(write_sine(_dir.filePath("assets/audio/voice/linqing/lobby_1.wav"), F_GREET, 0.4, 1));
        // Both forms of one clip: the Ogg one wins.
        QVERIFY(write_sine(_dir.filePath("assets/audio/voice/shenwan/peng.ogg"), F_OGG, 0.4, 1));
        QVERIFY(write_sine(_dir.filePath("assets/audio/voice/shenwan/peng.wav"), F_WAV, 0.4, 1));
        // A take of a variant cue that is not a sound file: skipped.
        QFile junk(sfx + "kong_slam_1.wav");
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a sound");
    }

    // The clock must exist before make_audio(), since options() hands out its pointer. A new clock
    // starts at 0, which is why tests can compare hold times with plain numbers such as 1.8.
    void init() {
        _settings = AudioSettings{};
        _clock = std::make_unique<GameClock>();
        make_audio();
    }

    // The manager goes first because it still points at the clock.
    void cleanup() {
        _audio.reset();
        _clock.reset();
    }

    void loads_what_exists_and_skips_the_rest() {
        QCOMPARE(_audio->take_count("tile_clack"), 6);
        QCOMPARE(_audio->take_count("kong_slam"), 0);  // only an undecodable take
        QVERIFY(!_audio->has_cue("kong_slam"));
        QVERIFY(_audio->has_cue("ui_click"));
        QVERIFY(!_audio->has_cue("coin"));
        QVERIFY(_audio->has_stem("tension"));
        QVERIFY(_audio->has_voice_clip("linqing", "CHI"));
        QVERIFY(_audio->has_voice_clip("nobody", "CHI"));  // counts as linqing
        // Characters that exist do not borrow from linqing's folder or from each other: shenwan
        // has a PENG clip, linqing has none.
        QVERIFY(!_audio->has_voice_clip("linqing", "PENG"));
        QCOMPARE(_audio->sfx_players().size(), AudioManager::SFX_POOL_SIZE);
        QCOMPARE(_audio->ceremony_players().size(), AudioManager::CEREMONY_POOL_SIZE);

        // A cue without a file, and an unknown one, play nothing.
        QSignalSpy started(_audio.get(), &AudioManager::sfx_started);
        _audio->play_sfx("coin");
        _audio->play_sfx("kong_slam");
        _audio->play_sfx("no_such_cue");
        QCOMPARE(started.count(), 0);
        // Comparing with 0.0 leaves no tolerance: a single sample other than zero fails the test.
        QCOMPARE(energy(run(0.1), 0), 0.0);
    }

    void bus_levels_follow_the_settings_data() {
        QTest::addColumn<double>("bgm");
        QTest::addColumn<double>("sfx");
        QTest::addColumn<double>("voice");
        QTest::addColumn<double>("bgm_db");
        QTest::addColumn<double>("sfx_db");
        QTest::addColumn<double>("voice_db");
        // The music bus lies 4 dB under its slider: 0.45 is -6.94 dB and ends at -10.94 dB.
        // Effects and voice have no such offset.
        QTest::newRow("defaults") << 0.45 << 0.85 << 0.9 << 20 * std::log10(0.45) - 4
                                  << 20 * std::log10(0.85) << 20 * std::log10(0.9);
        QTest::newRow("full") << 1.0 << 1.0 << 1.0 << -4.0 << 0.0 << 0.0;
        // The floor applies to the slider value and the music offset comes on top, so music ends
        // at -84 dB and not at -80.
        QTest::newRow("zero floors at -80 dB") << 0.0 << 0.0 << 0.0 << -84.0 << -80.0 << -80.0;
    }
    void bus_levels_follow_the_settings() {
        QFETCH(double, bgm);
        QFETCH(double, sfx);
        QFETCH(double, voice);
        _settings.bgm_volume = bgm;
        _settings.sfx_volume = sfx;
        _settings.voice_volume = voice;
        QFETCH(double, bgm_db);
        QFETCH(double, sfx_db);
        QFETCH(double, voice_db);
        _audio->apply_volumes();
        QVERIFY(std::fabs(bus_db("BGM") - bgm_db) < 1e-9);
        QVERIFY(std::fabs(bus_db("SFX") - sfx_db) < 1e-9);
        // The ceremony bus has no setting of its own and follows the effects volume.
        QVERIFY(std::fabs(bus_db("Ceremony") - sfx_db) < 1e-9);
        QVERIFY(std::fabs(bus_db("Voice") - voice_db) < 1e-9);
        QVERIFY(!_audio->mixer().is_bus_mute(_audio->mixer().bus_index("Master")));
    }

    void muted_master_silences_everything() {
        _audio->set_bgm_mood("lobby");
        _audio->play_sfx("ui_click");
        QVector<float> before = run(0.3);
        // Measures from 0.1 s on, which leaves out the very start of the sounds.
        QVERIFY(tone(before, 0, F_LOBBY, RATE / 10) > 0.01);
        QVERIFY(tone(before, 0, F_CLICK, RATE / 10) > 0.01);

        _settings.audio_muted = true;
        _audio->apply_volumes();
        // Created after the first cue, so it counts only what is asked for while muted.
        QSignalSpy started(_audio.get(), &AudioManager::sfx_started);
        _audio->play_sfx("ui_click");
        _audio->play_sfx("dealer_seal");
        QCOMPARE(started.count(), 0);
        // What was already playing goes silent too (after the mixer's short
        // gain ramp); the music keeps running.
        const QVector<float> muted = run(0.2).mid(2 * RAMP_FRAMES);
        // Two floats per frame: dropping 2 * 2048 values skips 2048 frames of ramp. After that
        // both channels must be exactly silent.
        QCOMPARE(energy(muted, 0) + energy(muted, 1), 0.0);
        QVERIFY(_audio->mixer().is_playing(_audio->music_player()));

        _settings.audio_muted = false;
        _audio->apply_volumes();
        // The stem is not started again here. It is heard because it kept playing under the mute.
        QVERIFY(tone(run(0.2), 0, F_LOBBY, 2000) > 0.01);
    }

    void a_cue_on_a_silenced_bus_is_silent() {
        // Effects at 0 sit at -80 dB: a cue there is inaudible while the
        // music on its own bus is not.
        _settings.sfx_volume = 0.0;
        _audio->apply_volumes();
        _audio->set_bgm_mood("lobby");
        // Lets the music finish its fade-in of 0.9 s before the levels are compared.
        run(1.0);
        _audio->play_sfx("ui_click");
        _audio->play_sfx("dealer_seal");
        const QVector<float> pcm = run(0.3);
        QVERIFY(tone(pcm, 0, F_LOBBY) > 0.01);
        // A sine of 0.25 lowered by 80 dB is 0.000025, under this limit yet not zero. That is why
        // tone() is used here, and strict silence is asked for only with the bus muted.
        QVERIFY(tone(pcm, 0, F_CLICK) < 1e-4);
        QVERIFY(tone(pcm, 0, F_SEAL) < 1e-4);
        // Muting the effects bus itself leaves nothing of the cue at all.
        _audio->mixer().stop(_audio->music_player());
        run(0.5);  // the cues above end
        _audio->mixer().set_bus_mute(_audio->mixer().bus_index("SFX"), true);
        _audio->play_sfx("ui_click");
        QCOMPARE(energy(run(0.2).mid(2 * RAMP_FRAMES), 0), 0.0);
    }

    void seat_pans_the_cue_data() {
        QTest::addColumn<int>("seat");
        QTest::addColumn<int>("side");  // -1 left, 0 centre, 1 right
        // Seat -1 stands for a cue without a place at the table. It must sound as centred as the
        // viewer's own seat.
        QTest::newRow("no seat") << -1 << 0;
        QTest::newRow("viewer") << 0 << 0;
        QTest::newRow("right") << 1 << 1;
        QTest::newRow("across") << 2 << 0;
        QTest::newRow("left") << 3 << -1;
    }
    void seat_pans_the_cue() {
        QFETCH(int, seat);
        QFETCH(int, side);
        _audio->play_sfx("ui_click", 1.0, 0.0, seat);
        const QVector<float> pcm = run(0.3);
        const double l = energy(pcm, 0), r = energy(pcm, 1);
        // Makes sure there is sound at all, as silence on both sides would make the balance
        // meaningless.
        QVERIFY(l + r > 1.0);
        // Ten times the logarithm, since energies are squares: 12 dB is about 16 times the energy.
        // The lower bound on the left side avoids a division by zero when nothing is heard there.
        const double balance_db = 10 * std::log10(r / std::max(l, 1e-12));
        if (side == 0) QVERIFY2(std::fabs(balance_db) < 0.1, qPrintable(QString::number(balance_db)));
        if (side == 1) QVERIFY2(balance_db > 12, qPrintable(QString::number(balance_db)));
        if (side == -1) QVERIFY2(balance_db < -12, qPrintable(QString::number(balance_db)));
    }

    void variant_takes_never_repeat_and_pitch_jitters() {
        QSignalSpy started(_audio.get(), &AudioManager::sfx_started);
        // Each round plays six takes at the default pitch and then six at 1.18: 20 rounds of 12
        // make 240 calls.
        for (int round = 0; round < 20; ++round) {
            for (int i = 0; i < 6; ++i) _audio->play_sfx("tile_clack");
            for (int i = 0; i < 6; ++i) _audio->play_sfx("tile_clack", 1.18);
        }
        QCOMPARE(started.count(), 240);
        int last = 0;
        QSet<int> seen;
        for (int i = 0; i < started.count(); ++i) {
            // Argument 1 of the signal is the player, 2 the take and 3 the pitch.
            const int take = started[i][2].toInt();
            const double pitch = started[i][3].toDouble();
            QVERIFY(take >= 1 && take <= 6);
            // The last take is carried over the whole sequence, so a repeat is also caught where
            // the default-pitch calls change to the 1.18 ones.
            QVERIFY2(take != last, "the same take twice in succession");
            last = take;
            seen.insert(take);
            // Splits the calls into blocks of six: calls 0 to 5 have the small random pitch
            // change, calls 6 to 11 keep 1.18 exactly.
            if ((i / 6) % 2 == 0)
                QVERIFY(pitch >= 0.96 && pitch <= 1.04);
            else
                QCOMPARE(pitch, 1.18);
        }
        QCOMPARE(seen.size(), 6);
        // The mixer plays the take at that pitch: a resampled sine.
        run(0.5);  // let the takes above die away
        // An explicit pitch has no jitter, so the expected frequency is known: take 3 at 800 Hz
        // must come out at 944 Hz.
        _audio->play_sfx("tile_clack", 1.18);
        const int take = _audio->last_take("tile_clack");
        const QVector<float> pcm = run(0.2);
        QVERIFY(tone(pcm, 0, clack_freq(take) * 1.18) > 0.05);
        QVERIFY(tone(pcm, 0, clack_freq(take)) < 0.02);
    }

    void pools_cycle_and_cut_off_the_oldest() {
        QSignalSpy started(_audio.get(), &AudioManager::sfx_started);
        // One call more than there are players, so the last call has to come round to the first
        // player again.
        for (int i = 0; i < AudioManager::SFX_POOL_SIZE + 1; ++i) _audio->play_sfx("ui_click");
        QCOMPARE(started.first()[1].toInt(), started.last()[1].toInt());
        QVERIFY(_audio->sfx_players().contains(started.first()[1].toInt()));
        started.clear();
        for (int i = 0; i < AudioManager::CEREMONY_POOL_SIZE; ++i) _audio->play_sfx("dealer_seal");
        QSet<int> used;
        for (const auto& call : started) used.insert(call[1].toInt());
        // As many calls as players must use different players: none is reused while another has
        // not had its turn.
        QCOMPARE(used.size(), AudioManager::CEREMONY_POOL_SIZE);
        for (int p : used) QVERIFY(_audio->ceremony_players().contains(p));
    }

    void ceremony_cue_ducks_the_music() {
        // At full volume the music bus sits at exactly -4 dB, which keeps the sums below simple.
        _settings.bgm_volume = 1.0;
        _audio->apply_volumes();
        _audio->set_bgm_mood("table");
        run(1.5);  // past the fade-in
        // The undisturbed level, used as the reference for the measurements that follow.
        const double base = tone(run(0.25), 0, F_TABLE);
        QVERIFY(base > 0.05);

        _audio->play_sfx("win_yakuman");
        QCOMPARE(bus_db("BGM"), -4.0);  // the duck starts on the next tick
        QVector<float> pcm = run(1.0);
        QCOMPARE(_audio->duck_offset_db(), -10.5);
        // The duck is added to the bus level: -4 and -10.5 give -14.5. The setting itself is not
        // touched.
        QCOMPARE(bus_db("BGM"), -14.5);
        // Listens from 0.5 s to 0.75 s after the cue, well past the 0.12 s descent.
        const double ducked = tone(pcm, 0, F_TABLE, RATE / 2, RATE / 4);
        // Checks the sound and not just the reported number: -10.5 dB is about 0.3 of the
        // reference amplitude.
        QVERIFY2(std::fabs(to_db(ducked / base) + 10.5) < 0.3, qPrintable(QString::number(to_db(ducked / base))));
        // 0.12 s down, 2.38 s hold, 0.35 s back up: 2.85 s in all.
        run(1.45);  // 2.45 s in
        QCOMPARE(_audio->duck_offset_db(), -10.5);
        run(0.2);  // 2.65 s: on the way back
        QVERIFY(_audio->duck_offset_db() > -10.5 && _audio->duck_offset_db() < 0.0);
        run(0.25);  // 2.9 s
        QCOMPARE(_audio->duck_offset_db(), 0.0);
        QCOMPARE(bus_db("BGM"), -4.0);
        QVERIFY(std::fabs(to_db(tone(run(0.25), 0, F_TABLE) / base)) < 0.2);

        // A ceremony cue without a duck leaves the music alone.
        _audio->play_sfx("dealer_seal");
        pcm = run(0.5);
        QCOMPARE(_audio->duck_offset_db(), 0.0);
        QVERIFY(tone(pcm, 0, F_SEAL) > 0.01);
    }

    void cue_goes_to_its_pool_and_ducks_data() {
        QTest::addColumn<QString>("cue");
        QTest::addColumn<bool>("ceremony");
        // Length of the whole duck in seconds as given to the manager, from which the hold is
        // worked out.
        QTest::addColumn<double>("duration");  // 0: no duck
        QTest::addColumn<double>("depth");
        QTest::newRow("tenpai") << "tenpai" << true << 0.0 << 0.0;
        QTest::newRow("kai_jin") << "kai_jin" << true << 1.2 << -5.5;
        QTest::newRow("round_draw") << "round_draw" << true << 1.2 << -5.5;
        QTest::newRow("ron_strike") << "ron_strike" << true << 1.8 << -8.0;
        QTest::newRow("win_standard") << "win_standard" << true << 1.8 << -8.0;
        QTest::newRow("dealer_stamp") << "dealer_stamp" << true << 0.0 << 0.0;
        QTest::newRow("select_tick") << "select_tick" << false << 0.0 << 0.0;
        QTest::newRow("ui_click") << "ui_click" << false << 0.0 << 0.0;
    }
    void cue_goes_to_its_pool_and_ducks() {
        QFETCH(QString, cue);
        QFETCH(bool, ceremony);
        QFETCH(double, duration);
        QFETCH(double, depth);
        QSignalSpy started(_audio.get(), &AudioManager::sfx_started);
        _audio->play_sfx(cue);
        QCOMPARE(started.count(), 1);
        const int player = started[0][1].toInt();
        // The flag picks the pool that must own the player, so a cue sent to the other pool fails.
        QCOMPARE((ceremony ? _audio->ceremony_players() : _audio->sfx_players()).contains(player), true);
        // A single-file cue plays at the given pitch: no jitter.
        QCOMPARE(started[0][3].toDouble(), 1.0);
        QCOMPARE(_audio->mixer().pitch(player), 1.0);
        run(0.3);
        // Cues that do not duck have a depth of 0, so this line also checks that they leave the
        // music alone.
        QCOMPARE(_audio->duck_offset_db(), depth);
        if (duration > 0) {
            // 0.12 s down, held to duration - 0.30, 0.35 s back up.
            run(duration - 0.35 - 0.3);
            // For a duration of 1.2 this is 0.85 s after the cue, just before the hold ends at 0.9
            // s.
            QCOMPARE(_audio->duck_offset_db(), depth);
            // Brings the same example to 1.3 s, past the end of the rise at 1.25 s.
            run(0.45);
            QCOMPARE(_audio->duck_offset_db(), 0.0);
        }
    }

    void greeting_plays_the_first_lobby_clip() {
        QVERIFY(_audio->has_voice_clip("linqing", "LOBBY_GREET"));
        // The unknown character falls back to linqing, whose lobby_1 clip is the 2000 Hz fixture.
        _audio->play_voice("nobody", "LOBBY_GREET");
        QCOMPARE(_audio->last_voice_priority(), 1);
        QVERIFY(tone(run(0.3), 0, F_GREET, 0, RATE / 5) > 0.05);
    }

    void duck_shape_data() {
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("depth");
        QTest::addColumn<double>("hold");
        // The hold is the duration less 0.12 s for the descent and 0.30 s for the end: 1.4 gives
        // 0.98.
        QTest::newRow("default") << 1.4 << -8.5 << 0.98;
        // Here the same sum is negative, 0.3 - 0.42, so the minimum hold of 0.18 s takes its
        // place.
        QTest::newRow("short keeps a minimum hold") << 0.3 << -6.0 << 0.18;
    }
    void duck_shape() {
        QFETCH(double, duration);
        QFETCH(double, depth);
        QFETCH(double, hold);
        _audio->duck_bgm(duration, depth);
        // Four steps, about 0.067 s, land inside the 0.12 s descent, so the offset must lie
        // between 0 and the depth.
        run(0.06);
        QVERIFY(_audio->duck_offset_db() < 0 && _audio->duck_offset_db() > depth);
        run(0.1);
        QCOMPARE(_audio->duck_offset_db(), depth);
        // Takes off the 0.16 s already run and stops 0.02 s before the hold ends. With a hold of
        // 0.98 s that is 55 steps, to about 1.08 s of 1.10 s.
        run(0.12 + hold - 0.16 - 0.02);
        QCOMPARE(_audio->duck_offset_db(), depth);
        // Covers the rest of the hold and the 0.35 s rise, after which the offset is back at zero.
        run(0.04 + 0.35);
        QCOMPARE(_audio->duck_offset_db(), 0.0);
    }

    void a_new_duck_starts_from_where_the_last_one_is() {
        _audio->duck_bgm(1.4, -8.5);
        run(0.2);
        QCOMPARE(_audio->duck_offset_db(), -8.5);
        _audio->duck_bgm(0.5, -3.0);  // shallower: rises to -3 from -8.5
        // Half of the 0.12 s move. A duck that began again from 0 dB would lie above -3 here, so
        // the range checked next shows that it began at -8.5.
        _clock->tick(0.06);
        QVERIFY(_audio->duck_offset_db() > -8.5 && _audio->duck_offset_db() < -3.0);
        run(0.1);
        QCOMPARE(_audio->duck_offset_db(), -3.0);
    }

    void voice_priority_gate_data() {
        QTest::addColumn<QString>("second");
        QTest::addColumn<double>("after");
        QTest::addColumn<bool>("plays");
        QTest::newRow("CHI 0.5 s after ZIMO") << "CHI" << 0.5 << false;
        QTest::newRow("RON 0.5 s after ZIMO") << "RON" << 0.5 << true;
        // Still refused at 1.2 s, because ZIMO holds for 1.8 s and not for the 1.0 s of a minor
        // line.
        QTest::newRow("CHI 1.2 s after ZIMO") << "CHI" << 1.2 << false;
        QTest::newRow("CHI 1.9 s after ZIMO") << "CHI" << 1.9 << true;
        // A kong ranks above a chi but below ZIMO, so it has to wait too; RON has the same rank as
        // ZIMO and may cut in.
        QTest::newRow("KONG 0.5 s after ZIMO") << "KONG" << 0.5 << false;
    }
    void voice_priority_gate() {
        QFETCH(QString, second);
        QFETCH(double, after);
        QFETCH(bool, plays);
        // No clip and no speech voice: nothing is heard, but the line still
        // holds the floor and ducks the music.
        _audio->play_voice("linqing", "ZIMO");
        QCOMPARE(_audio->last_voice_priority(), 3);
        // The clock is at 0 when the line is asked for, so the hold ends at 1.8.
        QCOMPARE(_audio->voice_hold_until(), 1.8);
        run(0.3);
        QCOMPARE(_audio->duck_offset_db(), -7.5);
        run(after - 0.3);
        // Read before the second line, as the new hold counts from this moment: CHI at 1.9 s holds
        // until 2.9 s, RON at 0.5 s until 2.3 s.
        const double t = _clock->real_time();
        _audio->play_voice("linqing", second);
        if (plays) {
            QCOMPARE(_audio->last_voice_priority(), AudioManager::cue_priority(second));
            QCOMPARE(_audio->voice_hold_until(), t + (AudioManager::cue_priority(second) == 3 ? 1.8 : 1.0));
        } else {
            // A refused line must leave both priority and hold as they were. If it extended the
            // hold, a run of minor calls could keep the floor closed.
            QCOMPARE(_audio->last_voice_priority(), 3);
            QCOMPARE(_audio->voice_hold_until(), 1.8);
        }
    }

    void a_minor_line_ducks_less() {
        _audio->play_voice("linqing", "PENG");
        QVERIFY(_audio->last_spoken_text().isEmpty());  // no voice: skipped silently
        run(0.3);
        QCOMPARE(_audio->duck_offset_db(), -5.0);
        QCOMPARE(_audio->voice_hold_until(), 1.0);
    }

    void voice_lines_need_sound_speech_and_a_display() {
        _settings.voice_tts_enabled = false;
        _audio->play_voice("linqing", "ZIMO");
        // Priority 0 means that no line has been accepted yet. A refused line takes no floor.
        QCOMPARE(_audio->last_voice_priority(), 0);
        _settings.voice_tts_enabled = true;
        _settings.audio_muted = true;
        _audio->play_voice("linqing", "ZIMO");
        QCOMPARE(_audio->last_voice_priority(), 0);
        // The lobby line text comes back also when nothing was played.
        QCOMPARE(_audio->play_lobby_voice("linqing", 4), AudioManager::voice_line("linqing", "LOBBY_2"));
        QCOMPARE(_audio->play_lobby_voice("no_such_character", 0),
                 QStringLiteral("十六张落定，开金即破局，请入座吧。"));
        // The index wraps around the three lobby lines: 4 gives LOBBY_2, while 2 and -1 both give
        // LOBBY_3. A plain remainder would not do for -1, since in C++ it stays negative.
        QCOMPARE(_audio->play_lobby_voice("chenbo", 2), AudioManager::voice_line("chenbo", "LOBBY_3"));
        QCOMPARE(_audio->play_lobby_voice("luming", -1), AudioManager::voice_line("luming", "LOBBY_3"));
    }

    void recorded_clip_plays_on_the_voice_bus() {
        _settings.voice_volume = 0.5;
        _audio->apply_volumes();
        _audio->play_voice("someone_unknown", "CHI");  // linqing's clip
        QVector<float> pcm = run(0.3);
        // The first 0.2 s of the clip, half of its length, so the end of the clip does not lower
        // the reading.
        const double heard = tone(pcm, 0, F_CLIP, 0, RATE / 5);
        QVERIFY(heard > 0.01);
        QCOMPARE(_audio->mixer().player_bus(_audio->voice_player()), _audio->mixer().bus_index("Voice"));
        // The voice bus follows voice_volume only.
        _settings.voice_volume = 0.25;
        _audio->apply_volumes();
        // The CHI line holds for 1.0 s. Asking sooner would have to get past the priority gate.
        run(1.2);  // past the hold
        _audio->play_voice("linqing", "CHI");
        pcm = run(0.3);
        // Halving the volume from 0.5 to 0.25 must lower the clip by 6.02 dB against the first
        // measurement.
        QVERIFY(std::fabs(to_db(tone(pcm, 0, F_CLIP, 0, RATE / 5) / heard) + 6.02) < 0.2);
    }

    void ogg_clip_is_preferred_over_wav() {
        _audio->play_voice("shenwan", "PENG");
        const QVector<float> pcm = run(0.3);
        QVERIFY(tone(pcm, 0, F_OGG, 0, RATE / 5) > 0.05);
        // Proves that the two clips are not mixed: the WAV tone must be missing, not merely
        // weaker.
        QVERIFY(tone(pcm, 0, F_WAV, 0, RATE / 5) < 0.005);
    }

    void mood_switch_restarts_the_stems_in_step() {
        _audio->set_bgm_mood("lobby");
        QCOMPARE(_audio->current_mood(), QString("lobby"));
        // Read before any tick: the stem starts at -18 dB and rises to 0 from there.
        QCOMPARE(_audio->mixer().volume_db(_audio->music_player()), -18.0);
        QVector<float> pcm = run(1.2);
        QCOMPARE(_audio->mixer().volume_db(_audio->music_player()), 0.0);
        // The fade-in: quiet at first, full after 0.9 s.
        QVERIFY(tone(pcm, 0, F_LOBBY, 0, 2205) < tone(pcm, 0, F_LOBBY, RATE, 2205) * 0.3);
        const double pos = _audio->mixer().playback_position(_audio->music_player());
        QVERIFY(pos > 1.0);

        // The same mood again: nothing restarts.
        _audio->set_bgm_mood("lobby");
        run(0.1);
        // After 1.3 s the 2 s stem has not wrapped yet, so a position below the earlier one could
        // only come from a restart.
        QVERIFY(_audio->mixer().playback_position(_audio->music_player()) > pos);
        QCOMPARE(_audio->mixer().volume_db(_audio->music_player()), 0.0);

        // To the table: both stems from 0, the tension layer silent.
        _audio->set_bgm_mood("table");
        QVERIFY(_audio->mixer().is_playing(_audio->tension_player()));
        // Both positions are read before anything is rendered, so they must be exactly 0 and not
        // just close to it.
        QCOMPARE(_audio->mixer().playback_position(_audio->music_player()), 0.0);
        QCOMPARE(_audio->mixer().playback_position(_audio->tension_player()), 0.0);
        QCOMPARE(_audio->mixer().volume_db(_audio->tension_player()), AudioManager::TENSION_SILENT_DB);
        pcm = run(1.0);
        // Exact equality after a second of playing: the two stems may not drift apart, or the
        // tension layer would fall out of time with the table music.
        QCOMPARE(_audio->mixer().playback_position(_audio->music_player()),
                 _audio->mixer().playback_position(_audio->tension_player()));
        QVERIFY(tone(pcm, 0, F_TABLE, RATE / 2) > 0.02);
        // The first half second is left out, and by then nothing of the lobby stem may remain.
        QVERIFY(tone(pcm, 0, F_LOBBY, RATE / 2) < 1e-4);
        QVERIFY(tone(pcm, 0, F_TENSION, RATE / 2) < 1e-4);

        // Back to the lobby: the tension player stops.
        _audio->set_bgm_mood("lobby");
        QVERIFY(!_audio->mixer().is_playing(_audio->tension_player()));

        // A mood without a stem is recorded, and what plays goes on.
        _audio->set_bgm_mood("nowhere");
        QCOMPARE(_audio->current_mood(), QString("nowhere"));
        // The lobby stem is still heard although the mood now has another name.
        QVERIFY(tone(run(0.3), 0, F_LOBBY) > 0.01);
    }

    void tension_layer_crossfades_in_the_table_mood_only() {
        _audio->set_bgm_mood("lobby");
        _audio->set_table_tension(true);
        // The request made in the lobby is dropped and not kept for later: the flag must still be
        // false.
        QVERIFY(!_audio->table_tension());

        _audio->set_bgm_mood("table");
        run(1.0);
        // Level of the table stem alone, the reference for both layers below.
        const double calm = tone(run(0.25), 0, F_TABLE);
        _audio->set_table_tension(true);
        QVERIFY(_audio->table_tension());
        // The crossfade takes 1.5 s, so both layers have reached their final levels.
        run(1.6);
        QCOMPARE(_audio->mixer().volume_db(_audio->tension_player()), -2.5);
        // The table stem is not silenced: it steps back to -3.5 dB and goes on under the tension
        // layer.
        QCOMPARE(_audio->mixer().volume_db(_audio->music_player()), -3.5);
        QVector<float> pcm = run(0.25);
        QVERIFY(std::fabs(to_db(tone(pcm, 0, F_TABLE) / calm) + 3.5) < 0.2);
        QVERIFY(std::fabs(to_db(tone(pcm, 0, F_TENSION) / calm) + 2.5) < 0.2);  // same fixture level
        QCOMPARE(_audio->mixer().playback_position(_audio->music_player()),
                 _audio->mixer().playback_position(_audio->tension_player()));

        // Asking again changes nothing; lowering fades back over 1.5 s.
        _audio->set_table_tension(true);
        _audio->set_table_tension(false);
        run(0.75);
        const double mid = _audio->mixer().volume_db(_audio->tension_player());
        // Halfway through the fade the level must lie strictly between its two ends, so a jump
        // would fail.
        QVERIFY(mid < -2.5 && mid > AudioManager::TENSION_SILENT_DB);
        // Adds up to 1.55 s since the request, just past the end of the fade.
        run(0.8);
        QCOMPARE(_audio->mixer().volume_db(_audio->tension_player()), AudioManager::TENSION_SILENT_DB);
        QCOMPARE(_audio->mixer().volume_db(_audio->music_player()), 0.0);

        // A mood switch clears the flag.
        _audio->set_table_tension(true);
        _audio->set_bgm_mood("lobby");
        QVERIFY(!_audio->table_tension());
    }

    void tension_starts_at_the_music_position_when_stopped() {
        _audio->set_bgm_mood("table");
        run(0.5);
        // Stops the layer by hand while the music runs on, so the next call has to start it again.
        _audio->mixer().stop(_audio->tension_player());
        run(0.5);
        _audio->set_table_tension(true);
        const double music = _audio->mixer().playback_position(_audio->music_player());
        QVERIFY(music > 0.9);
        // The layer must join at about 1 s into the stem and not at 0. The tolerance of 0.01 s is
        // 441 frames.
        QVERIFY(std::fabs(_audio->mixer().playback_position(_audio->tension_player()) - music) < 0.01);
    }

    void win_stinger_plays_and_ducks() {
        _audio->play_win_stinger();
        QVERIFY(tone(run(0.3), 0, F_STINGER) > 0.01);
        QCOMPARE(_audio->duck_offset_db(), -10.0);
        // 2.5 s after the start, by which time the duck has run its full course.
        run(2.2);
        QCOMPARE(_audio->duck_offset_db(), 0.0);
    }

    void voice_lines_of_every_character() {
        const QStringList characters = {"linqing", "shenwan", "chenbo", "luming"};
        // The big wins name their pattern.
        const QMap<QString, QString> names = {
            {"TIANHU", "天胡"},    {"SAN_JIN_DAO", "三金倒"}, {"JIN_QUE", "金雀"},
            {"JIN_LONG", "金龙"},  {"QING_YI_SE", "清一色"},  {"BA_XIAN", "八仙"},
            {"QIANGJIN", "抢金"},  {"ZIMO", "自摸"}};
        QCOMPARE(AudioManager::VOICE_CUES.size(), 18);
        for (const QString& c : characters) {
            const auto& set = AudioManager::VOICE_LINES[c];
            // One more than the 18 cues in the list. LOBBY_GREET repeats LOBBY_1, as the next line
            // checks.
            QCOMPARE(set.size(), 19);
            QCOMPARE(set.value("LOBBY_GREET"), set.value("LOBBY_1"));
            for (const QString& cue : AudioManager::VOICE_CUES) {
                // A missing cue gives an empty text, which the length checks below reject before
                // back() is called on it.
                const QString text = set.value(cue);
                const QString where = c + "/" + cue + ": " + text;
                if (cue.startsWith("LOBBY_")) {
                    // Lengths include the punctuation mark, and each of these Chinese characters
                    // counts as one.
                    QVERIFY2(text.size() >= 12 && text.size() <= 20, qPrintable(where));
                    QVERIFY2(QString("。！？").contains(text.back()), qPrintable(where));
                } else {
                    QVERIFY2(text.size() >= 2 && text.size() <= 11, qPrintable(where));
                    // Calls made during play may not end in a question mark, which the lobby lines
                    // above may.
                    QVERIFY2(QString("！。").contains(text.back()), qPrintable(where));
                }
                if (names.contains(cue)) QVERIFY2(text.contains(names[cue]), qPrintable(where));
            }
            QVERIFY(AudioManager::SPEECH_SETTINGS.contains(c));
        }
        // An unknown character still has lines: the lookup falls back to a known one instead of
        // returning nothing.
        QCOMPARE(AudioManager::voice_line("stranger", "PENG"), QStringLiteral("碰！"));
        QCOMPARE(AudioManager::cue_priority("LOBBY_GREET"), 1);
        QCOMPARE(AudioManager::cue_priority("CONCEALED_KONG"), 2);
        QCOMPARE(AudioManager::cue_priority("BA_XIAN"), 3);
    }

    void headless_plays_nothing() {
        _audio.reset();
        AudioManager::Options o = options();
        // Everything else stays as in the other tests, with sounds present and a capture output,
        // so headless alone has to account for the silence.
        o.headless = true;
        _audio = std::make_unique<AudioManager>(o);
        QVERIFY(!_audio->mixer().is_open());
        QSignalSpy started(_audio.get(), &AudioManager::sfx_started);
        _audio->play_sfx("ui_click");
        _audio->play_voice("linqing", "ZIMO");
        _audio->set_bgm_mood("lobby");
        _audio->play_win_stinger();
        QCOMPARE(started.count(), 0);
        QCOMPARE(_audio->last_voice_priority(), 0);
        // Headless does not even record the mood, unlike a mood without a stem, whose name is
        // kept.
        QCOMPARE(_audio->current_mood(), QString());
        QCOMPARE(_audio->duck_offset_db(), 0.0);

        // Without a GUI application there is no display: headless by default.
        o.headless.reset();
        _audio = std::make_unique<AudioManager>(o);
        QVERIFY(_audio->is_headless());
    }
};

// Starts a QCoreApplication and no GUI, so the tests need no display; the headless default checked
// above depends on this.
QTEST_GUILESS_MAIN(TestAudioManager)
#include "test_audio_manager.moc"
