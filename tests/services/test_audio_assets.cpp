// The generated sounds: gen_sounds writes every file the audio director
// names, in forms it can play (mono effects for stereo placement, stereo
// stems), the looping stems loop without a seam, and the client finds the
// copy the build generated beside its bin/ folder.
#include <QtTest>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "audio_manager.h"
#include "game_clock.h"

namespace {

// Decoded sound with interleaved samples. Zero channels and no data mean that the file could not
// be opened.
struct Pcm {
    int channels = 0;
    int rate = 0;
    std::vector<float> data;
    // Counts frames, not samples: 88200 values in stereo are 44100 frames. The test for zero
    // channels keeps an unread file from dividing by zero.
    sf_count_t frames() const { return channels ? sf_count_t(data.size()) / channels : 0; }
};

// Does not report a failed open itself: the caller gets an empty Pcm and sees the failure in its
// channel and frame counts.
Pcm read_pcm(const QString& path) {
    Pcm p;
    SF_INFO info{};
    SNDFILE* sf = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!sf) return p;
    p.channels = info.channels;
    p.rate = info.samplerate;
    // sf_readf_float counts in frames, so the buffer must hold frames times channels values.
    p.data.resize(size_t(info.frames) * info.channels);
    sf_readf_float(sf, p.data.data(), info.frames);
    sf_close(sf);
    return p;
}

// Measures the first channel alone. The range from..from + n must lie inside the data, and n must
// be above zero.
double rms(const Pcm& p, sf_count_t from, sf_count_t n) {
    double e = 0;
    for (sf_count_t i = from; i < from + n; ++i) e += double(p.data[size_t(i * p.channels)]) * p.data[size_t(i * p.channels)];
    return std::sqrt(e / double(n));
}

// The environment variable wins; otherwise it is the parent of the folder that holds the test
// program. The fallback is computed in both cases, so a QCoreApplication must exist before the
// call.
QString build_dir() { return qEnvironmentVariable("VELMORA_BUILD_DIR", QCoreApplication::applicationDirPath() + "/.."); }

}  // namespace

// The generator runs once, in initTestCase, and fills a temporary folder. The next three slots
// read that folder, first as raw samples and then through an AudioManager that renders into
// memory. The last slot leaves the folder aside and checks the copy in the build tree, so it
// depends on the build having made the sounds.
class TestAudioAssets : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _audio;  // <tmp>/assets/audio

private slots:
    void initTestCase() {
        QVERIFY(_dir.isValid());
        const QString tool = build_dir() + "/bin/gen_sounds";
        QVERIFY2(QFileInfo::exists(tool), "build the gen_sounds tool first");
        _audio = _dir.filePath("assets/audio");
        QProcess gen;
        gen.start(tool, {_audio});
        // False on a timeout of one minute and also when the tool could not be started.
        QVERIFY(gen.waitForFinished(60000));
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        QCOMPARE(gen.exitStatus(), QProcess::NormalExit);
        QCOMPARE(gen.exitCode(), 0);
    }

    void every_named_file_exists_in_a_playable_form() {
        // Takes are numbered from 1: a cue with 6 takes needs files ending in _1 to _6.
        for (const auto& [cue, n] : AudioManager::SFX_VARIANTS)
            for (int t = 1; t <= n; ++t) {
                const Pcm p = read_pcm(_audio + QString("/sfx/%1_%2.wav").arg(cue).arg(t));
                QVERIFY2(p.channels == 1 && p.frames() > 0, qPrintable(cue));
            }
        for (auto it = AudioManager::SFX_PATHS.begin(); it != AudioManager::SFX_PATHS.end(); ++it) {
            // Ties the path to the key, so renaming a cue in the table also means renaming its
            // file.
            QVERIFY2(it.value() == "assets/audio/sfx/" + it.key() + ".wav", qPrintable(it.value()));
            const Pcm p = read_pcm(_dir.filePath(it.value()));
            QVERIFY2(p.channels == 1 && p.frames() > 0, qPrintable(it.key()));
            // One-shots start and end at rest: no click.
            QVERIFY2(std::fabs(p.data.front()) < 0.01 && std::fabs(p.data.back()) < 0.01, qPrintable(it.key()));
            // Looks at the highest positive sample, so a file that is present but nearly silent
            // fails.
            QVERIFY2(*std::max_element(p.data.begin(), p.data.end()) > 0.3, qPrintable(it.key()));
        }
        for (const QString& path : AudioManager::BGM_PATHS) {
            const Pcm p = read_pcm(_dir.filePath(path));
            // More than 44100 frames at this rate means longer than one second.
            QVERIFY2(p.channels == 2 && p.rate == 44100 && p.frames() > 44100, qPrintable(path));
        }
    }

    void looping_stems_have_no_seam() {
        const Pcm table = read_pcm(_dir.filePath(AudioManager::BGM_PATHS["table"]));
        const Pcm tension = read_pcm(_dir.filePath(AudioManager::BGM_PATHS["tension"]));
        // The tension layer runs in step with the table stem.
        QCOMPARE(table.frames(), tension.frames());
        for (const QString key : {"lobby", "table", "tension"}) {
            const Pcm p = read_pcm(_dir.filePath(AudioManager::BGM_PATHS[key]));
            const sf_count_t n = p.frames();
            for (int c = 0; c < p.channels; ++c) {
                // Size of the jump between neighbouring samples of one channel: the yardstick for
                // what counts as an ordinary step in this stem.
                std::vector<float> steps;
                for (sf_count_t i = 1; i < n; ++i)
                    steps.push_back(std::fabs(p.data[size_t(i * p.channels + c)] - p.data[size_t((i - 1) * p.channels + c)]));
                // Puts the 99th percentile in its place without a full sort: of 100000 steps, the
                // one at index 99000. The element is valid to read only after this call.
                std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
                const float p99 = steps[steps.size() * 99 / 100];
                // The jump a loop makes from the last frame back to the first. It must not exceed
                // the 99th percentile step.
                const float seam = std::fabs(p.data[size_t(c)] - p.data[size_t((n - 1) * p.channels + c)]);
                QVERIFY2(seam <= p99, qPrintable(QString("%1: seam %2 vs %3").arg(key).arg(seam).arg(p99)));
            }
            // Sound right up to the end and from the start (no fades).
            const sf_count_t half = p.rate / 2;
            // Half a second at each end against one second around the middle. At 44100 Hz half is
            // 22050 frames, and the body covers 44100.
            const double head = rms(p, 0, half), tail = rms(p, n - half, half), body = rms(p, n / 2 - half, 2 * half);
            QVERIFY2(head > body * 0.3 && tail > body * 0.3, qPrintable(QString("%1: %2 %3 %4").arg(key).arg(head).arg(tail).arg(body)));
        }
    }

    void every_cue_is_heard() {
        GameClock clock;
        AudioManager::Options o;
        o.output = AudioMixer::Output::Capture;
        o.resource_roots = {_dir.path()};
        o.headless = false;
        o.speech = false;
        o.clock = &clock;
        o.settings = [] { return AudioSettings{}; };
        AudioManager audio(o);
        QStringList cues = AudioManager::SFX_PATHS.keys();
        for (const auto& v : AudioManager::SFX_VARIANTS) {
            // Compares loaded takes with the table, so a take that is present but cannot be loaded
            // is noticed.
            QCOMPARE(audio.take_count(v.first), v.second);
            cues << v.first;
        }
        for (const QString& cue : cues) {
            QVERIFY2(audio.has_cue(cue), qPrintable(cue));
            audio.play_sfx(cue);
            const QVector<float> pcm = audio.mixer().render(4410);
            double peak = 0;
            for (float v : pcm) peak = std::max(peak, double(std::fabs(v)));
            QVERIFY2(peak > 0.01, qPrintable(cue));
            // Silences the cue before the next one, whose peak could otherwise come from this
            // tail.
            for (int p : audio.sfx_players() + audio.ceremony_players()) audio.mixer().stop(p);
        }
        for (const QString& key : AudioManager::BGM_PATHS.keys()) QVERIFY2(audio.has_stem(key), qPrintable(key));
    }

    void client_finds_the_build_tree_sounds() {
        // The default lookup: the resource namespace, then <bin>/.. where the
        // build generates its sounds.
        QVERIFY2(QFileInfo::exists(build_dir() + "/assets/audio/sfx/ui_click.wav"), "build velmora_sounds first");
        GameClock clock;
        AudioManager::Options o;
        // No resource root is set, which leaves the default lookup in force. Nothing is rendered
        // here; the checks cover what was found and loaded.
        o.output = AudioMixer::Output::None;
        o.headless = false;
        o.speech = false;
        o.clock = &clock;
        AudioManager audio(o);
        QCOMPARE(audio.take_count("tile_clack"), 6);
        QVERIFY(audio.has_cue("win_yakuman"));
        QVERIFY(audio.has_stem("tension"));
    }
};

QTEST_GUILESS_MAIN(TestAudioAssets)
#include "test_audio_assets.moc"
