// AudioManager on a real sound server: effects go out through the system's
// audio device (a PulseAudio null sink of this test's own, recorded from its
// monitor), and a voice line without a clip is spoken by the system's
// Mandarin voice. Needs a running PulseAudio server (tools/with_test_env.sh
// starts one); without it the test skips, and fails under CI.
#include <QtTest>

#include <sndfile.h>

#include <cmath>
#include <memory>

#include "audio_manager.h"
#include "speech_voice.h"
#include "game_clock.h"

namespace {

constexpr int RATE = 44100;
constexpr double F_CLICK = 1000, F_LOBBY = 440;

bool write_sine(const QString& path, double freq, double seconds, int channels) {
    QDir().mkpath(QFileInfo(path).path());
    SF_INFO info{};
    info.samplerate = RATE;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* sf = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!sf) return false;
    const sf_count_t frames = sf_count_t(seconds * RATE);
    std::vector<float> data(size_t(frames) * channels);
    for (sf_count_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[size_t(i) * channels + c] = float(0.25 * std::sin(2 * M_PI * freq * double(i) / RATE));
    sf_writef_float(sf, data.data(), frames);
    sf_close(sf);
    return true;
}

QString run(const QString& program, const QStringList& args, int* exit_code = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        if (exit_code) *exit_code = -1;
        return {};
    }
    if (exit_code) *exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Amplitude at freq (Goertzel) of one channel over [from, from + n).
double tone(const std::vector<float>& pcm, int channels, int channel, double freq, size_t from, size_t n) {
    const double w = 2 * M_PI * freq / RATE, coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < from + n; ++i) {
        const double s = pcm[i * channels + channel] + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return 2.0 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coeff * s1 * s2)) / double(n);
}

struct Burst {
    double left = 0, right = 0;  // summed tone amplitude over its windows
};

}  // namespace

class TestAudioDevice : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _sink;
    QString _module;

    bool require_sound_server() {
        int code = 0;
        run("pactl", {"info"}, &code);
        if (code == 0) return true;
        if (qEnvironmentVariable("CI") == "true") {
            QTest::qFail("no sound server (run under tools/with_test_env.sh)", __FILE__, __LINE__);
        } else {
            QTest::qSkip("no sound server", __FILE__, __LINE__);
        }
        return false;
    }

private slots:
    void initTestCase() {
        QVERIFY(_dir.isValid());
        QVERIFY(write_sine(_dir.filePath("assets/audio/sfx/ui_click.wav"), F_CLICK, 0.5, 1));
        QVERIFY(write_sine(_dir.filePath("assets/audio/bgm/bgm_lobby.wav"), F_LOBBY, 1.0, 2));
        if (!require_sound_server()) return;
        // A sink of our own, so sounds of other programs stay out of the
        // recording; new streams of this process go to it.
        _sink = QString("velmora_audio_test_%1").arg(QCoreApplication::applicationPid());
        int code = 0;
        _module = run("pactl", {"load-module", "module-null-sink", "sink_name=" + _sink}, &code);
        QCOMPARE(code, 0);
        qputenv("PULSE_SINK", _sink.toUtf8());
    }

    void cleanupTestCase() {
        if (!_module.isEmpty()) run("pactl", {"unload-module", _module});
    }

    void effects_reach_the_device_panned_and_muted() {
        if (_sink.isEmpty()) QSKIP("no sound server");
        GameClock clock;
        AudioSettings settings;
        AudioManager::Options o;
        o.output = AudioMixer::Output::Device;
        o.resource_roots = {_dir.path()};
        o.headless = false;
        o.speech = false;
        o.clock = &clock;
        o.settings = [&settings] { return settings; };
        o.viewport_width = [] { return 1280.0; };
        AudioManager audio(o);
        QVERIFY(audio.mixer().is_open());
        // The client's frame driver: the clock follows real time.
        QElapsedTimer elapsed;
        elapsed.start();
        QTimer frame_driver;
        QObject::connect(&frame_driver, &QTimer::timeout, &clock,
                         [&] { clock.tick(elapsed.nsecsElapsed() * 1e-9 - clock.real_time()); });
        frame_driver.start(16);

        const QString wav = _dir.filePath("recorded.wav");
        QProcess rec;
        rec.start("parecord", {"-d", _sink + ".monitor", "--file-format=wav", "--rate=44100",
                               "--channels=2", wav});
        QVERIFY(rec.waitForStarted());
        // Streams may take a moment to start moving on a null sink: wait
        // until the recording gets sound data and the music plays on.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(wav).size() > 16384, 8000);
        audio.set_bgm_mood("lobby");
        QTRY_VERIFY_WITH_TIMEOUT(audio.mixer().playback_position(audio.music_player()) > 0.5, 8000);
        audio.mixer().stop(audio.music_player());
        QTest::qWait(400);

        audio.play_sfx("ui_click", 1.0, 0.0, 1);  // right
        QTest::qWait(900);
        audio.play_sfx("ui_click", 1.0, 0.0, 3);  // left
        QTest::qWait(900);
        settings.audio_muted = true;
        audio.apply_volumes();
        audio.play_sfx("ui_click", 1.0, 0.0, 1);  // muted: nothing
        QTest::qWait(900);
        rec.terminate();
        QVERIFY(rec.waitForFinished(5000));

        SF_INFO info{};
        SNDFILE* sf = sf_open(QFile::encodeName(wav).constData(), SFM_READ, &info);
        QVERIFY2(sf, "no recording");
        QCOMPARE(info.channels, 2);
        std::vector<float> pcm(size_t(info.frames) * 2);
        pcm.resize(size_t(sf_readf_float(sf, pcm.data(), info.frames)) * 2);
        sf_close(sf);

        // The music was heard, then the click bursts: group 20 ms windows
        // that carry the click tone.
        const size_t win = RATE / 50, frames = pcm.size() / 2;
        bool music = false;
        QList<Burst> bursts;
        bool in_burst = false;
        for (size_t at = 0; at + win <= frames; at += win) {
            if (tone(pcm, 2, 0, F_LOBBY, at, win) > 0.02) music = true;
            const double l = tone(pcm, 2, 0, F_CLICK, at, win), r = tone(pcm, 2, 1, F_CLICK, at, win);
            if (std::max(l, r) > 0.005) {
                if (!in_burst) bursts.append(Burst{});
                in_burst = true;
                bursts.last().left += l;
                bursts.last().right += r;
            } else {
                in_burst = false;
            }
        }
        QVERIFY(music);
        QCOMPARE(bursts.size(), 2);  // the muted cue is not heard
        QVERIFY2(bursts[0].right > 4 * bursts[0].left, "seat 1 sounds on the right");
        QVERIFY2(bursts[1].left > 4 * bursts[1].right, "seat 3 sounds on the left");
    }

    void a_line_without_a_clip_is_spoken() {
        if (_sink.isEmpty()) QSKIP("no sound server");
        GameClock clock;
        AudioManager::Options o;
        o.output = AudioMixer::Output::None;
        o.resource_roots = {_dir.path()};
        o.headless = false;
        o.speech = true;
        o.clock = &clock;
        AudioSettings settings;
        o.settings = [&settings] { return settings; };
        AudioManager audio(o);
        // the engine starts and looks for its voice on its own thread: the
        // manager's constructor does not wait for it
        QTRY_VERIFY_WITH_TIMEOUT(audio.speech_ready(), 30000);
        if (!audio.has_speech_voice()) {
            if (qEnvironmentVariable("CI") == "true") QFAIL("no Mandarin speech voice (speech-dispatcher, espeak-ng)");
            QSKIP("no Mandarin speech voice");
        }
        QVERIFY2(audio.speech_voice_name().contains("Mandarin") || audio.speech_voice_name().contains("Chinese"),
                 qPrintable(audio.speech_voice_name()));
        SpeechVoice* voice = audio.speech_voice();
        QVERIFY(voice);
        QSignalSpy states(voice, &SpeechVoice::speaking_changed);
        audio.play_voice("chenbo", "ZIMO");
        QCOMPARE(audio.last_spoken_text(), AudioManager::voice_line("chenbo", "ZIMO"));
        // Spoken through the sound server to its end.
        QTRY_VERIFY_WITH_TIMEOUT(states.contains(QVariantList{true}), 10000);
        // The engine keeps whole percent steps.
        const SpeechVoice::Levels levels = voice->last_levels();
        QVERIFY(std::fabs(levels.pitch - (0.78 - 1.0)) < 0.015);
        QVERIFY(std::fabs(levels.rate - (0.96 - 1.0)) < 0.015);
        QVERIFY(std::fabs(levels.volume - 0.9) < 0.015);
        QTRY_VERIFY_WITH_TIMEOUT(!voice->speaking(), 15000);

        // Muting cuts a line in progress: it ends well before its length.
        // The whole line is timed from the request: on a loaded machine the
        // "speaking" notice can come late, and a length timed from it could
        // be short of the line's own.
        QElapsedTimer spoken;
        clock.tick(2.0);  // past the hold
        spoken.start();
        audio.play_lobby_voice("luming", 1);
        QTRY_VERIFY_WITH_TIMEOUT(voice->speaking(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!voice->speaking(), 15000);
        const qint64 full = spoken.elapsed();
        QVERIFY2(full > 400, qPrintable(QString("%1 ms").arg(full)));
        clock.tick(2.0);
        audio.play_lobby_voice("luming", 1);
        QTRY_VERIFY_WITH_TIMEOUT(voice->speaking(), 10000);
        spoken.restart();
        settings.audio_muted = true;
        audio.apply_volumes();
        QTRY_VERIFY_WITH_TIMEOUT(!voice->speaking(), 15000);
        QVERIFY2(spoken.elapsed() < full / 2, qPrintable(QString("%1 of %2 ms").arg(spoken.elapsed()).arg(full)));
    }
};

QTEST_GUILESS_MAIN(TestAudioDevice)
#include "test_audio_device.moc"
