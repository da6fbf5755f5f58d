// gen_sounds: writes every sound effect and music stem the client plays, all
// synthesised (modal partials for tiles, FM bells, plucked strings, filtered
// noise), so the client ships without recorded audio.
//
//   gen_sounds <output folder>
//
// writes <output>/sfx/<cue>.wav, <output>/sfx/<cue>_<take>.wav and
// <output>/bgm/bgm_<stem>.wav (16-bit WAV, 44.1 kHz). Effects are mono so the
// mixer can place them by seat; the stems are stereo. The looping stems are
// mixed circularly and every steady tone has a whole number of cycles per
// loop, so they play end to start without a seam; "table" and "tension" have
// the same length and tempo and run in step.
//
// The output is the same on every run (fixed seeds); files are rewritten only
// when their content changes, so the build does not redo work downstream.
#include <sndfile.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "synth.h"

using namespace synth;

namespace {

// Pentatonic (gong mode on D): D E F# A B, as semitones above A4.
const double D4 = -7, E4 = -5, FS4 = -3, A4 = 0, B4 = 2;
const std::vector<double> PENTA = {D4, E4, FS4, A4, B4};
// Scale degree d (0 = D4, 5 = D5, negative below) as semitones above A4.
double degree(int d) {
    const int n = int(PENTA.size());
    const int oct = d >= 0 ? d / n : -((-d + n - 1) / n);
    const int idx = d - oct * n;
    return PENTA[std::size_t(idx)] + 12.0 * oct;
}

// ---------------------------------------------------------------- effects

// The last step of every effect: normalised to its peak level, then faded at
// its edges so it starts and stops without a click.
Buffer mastered(Buffer b, double peak_db, double fade_out, double fade_in = 0.0) {
    b.normalize(peak_db);
    b.fade_edges(fade_in, fade_out);
    return b;
}

// A ceramic tile striking another: a bright noise crack and a few stiff,
// inharmonic modes that die within a few tens of milliseconds.
Buffer tile_clack(Rng& rng, int take) {
    Buffer b(0.16, 1);
    const double base = 2300 + 260 * take + rng.uniform(-80, 80);
    add_noise_burst(b, rng, 0.0, base * 1.6, 2.0, 0.7, 0.0005, 0.006, 0.05);
    const double modes[] = {1.0, 1.53, 2.31, 3.07};
    for (int m = 0; m < 4; ++m)
        add_partial(b, 0.0, base * modes[m] * rng.uniform(0.98, 1.02), 0.5 / (m + 1), 0.0004,
                    0.018 / (1 + 0.4 * m), 0.15, 0.0, rng.uniform(0, 2 * PI));
    // A lower body knock from the table.
    add_partial(b, 0.0, 420 + 30 * take, 0.25, 0.001, 0.02, 0.12);
    return mastered(std::move(b), -1.0, 0.01);
}

// The gold tile: a clack with a bright bell that rings on.
Buffer tile_gold(Rng& rng, int take) {
    Buffer b(0.9, 1);
    b.mix(tile_clack(rng, take), 0.0, 0.7);
    const double f = note(degree(10 + take % 3));  // D6 and up
    add_fm_bell(b, 0.004, f, 3.5, 2.0, 0.08, 0.35, 0.002, 0.22, 0.85);
    add_partial(b, 0.004, f * 2.76, 0.12, 0.002, 0.12, 0.6);
    return mastered(std::move(b), -1.0, 0.05);
}

// Taking a tile from the wall: a short brush of cloth and a light tick.
Buffer draw_cue(Rng& rng, int take) {
    Buffer b(0.24, 1);
    add_noise_burst(b, rng, 0.0, 2200 + 300 * take, 0.9, 0.5, 0.05, 0.04, 0.2);
    add_partial(b, 0.09 + 0.01 * take, 3100 + 200 * take, 0.35, 0.0005, 0.008, 0.05);
    return mastered(std::move(b), -3.0, 0.02, 0.002);
}

// A tile pushed across the felt.
Buffer tile_slide(Rng& rng, int take) {
    Buffer b(0.34, 1);
    add_noise_burst(b, rng, 0.0, 1200 + 150 * take, 0.0, 0.6, 0.08, 0.09, 0.3);
    add_noise_burst(b, rng, 0.0, 3400, 1.5, 0.15, 0.1, 0.06, 0.3);
    b.mix(tile_clack(rng, take % 6 + 1), 0.24, 0.3);
    return mastered(std::move(b), -3.0, 0.02, 0.005);
}

// Tiles of a meld settling: two or three quick clacks, softer each time.
Buffer meld_settle(Rng& rng, int take) {
    Buffer b(0.4, 1);
    const int hits = 2 + take % 2;
    double t = 0.0;
    for (int i = 0; i < hits; ++i) {
        b.mix(tile_clack(rng, (take + i) % 6 + 1), t, 0.8 / (1 + 0.6 * i));
        t += 0.045 + 0.015 * i + rng.uniform(0, 0.01);
    }
    return mastered(std::move(b), -1.5, 0.02);
}

// A kong slammed down: a deep thud, a body crack and four tiles rattling.
Buffer kong_slam(Rng& rng, int take) {
    Buffer b(0.6, 1);
    add_sweep(b, 0.0, 170 + 10 * take, 48, 0.03, 0.9, 0.12, 0.55);
    add_noise_burst(b, rng, 0.0, 900, 0.0, 0.6, 0.0005, 0.02, 0.1);
    for (int i = 0; i < 4; ++i)
        b.mix(tile_clack(rng, (take + i) % 6 + 1), 0.004 + 0.018 * i + rng.uniform(0, 0.006),
              0.45 - 0.08 * i);
    return mastered(std::move(b), -0.5, 0.03);
}

Buffer tile_slam(Rng& rng) {
    Buffer b(0.4, 1);
    add_sweep(b, 0.0, 150, 60, 0.025, 0.7, 0.08, 0.35);
    b.mix(tile_clack(rng, 3), 0.0, 0.8);
    return mastered(std::move(b), -0.5, 0.02);
}

Buffer select_tick(Rng& rng) {
    Buffer b(0.06, 1);
    add_partial(b, 0.0, 4200, 0.6, 0.0003, 0.006, 0.05);
    add_noise_burst(b, rng, 0.0, 6000, 2.0, 0.3, 0.0002, 0.002, 0.01);
    return mastered(std::move(b), -4.0, 0.005);
}

Buffer ui_click(Rng& rng) {
    Buffer b(0.08, 1);
    add_partial(b, 0.0, 1250, 0.6, 0.0005, 0.012, 0.07);
    add_partial(b, 0.0, 2600, 0.2, 0.0005, 0.006, 0.04);
    add_noise_burst(b, rng, 0.0, 3500, 1.2, 0.25, 0.0002, 0.003, 0.015);
    return mastered(std::move(b), -4.0, 0.008);
}

// A tap on jade: glassy, two inharmonic modes.
Buffer ui_jade_tap(Rng& rng) {
    Buffer b(0.4, 1);
    add_partial(b, 0.0, 2350, 0.5, 0.0005, 0.07, 0.38);
    add_partial(b, 0.0, 2350 * 2.41, 0.25, 0.0005, 0.04, 0.3);
    add_partial(b, 0.0, 2350 * 3.9, 0.1, 0.0005, 0.02, 0.2);
    add_noise_burst(b, rng, 0.0, 5000, 2.0, 0.2, 0.0002, 0.002, 0.01);
    return mastered(std::move(b), -3.0, 0.03);
}

// The call-to-action bell: a small temple bell, FM.
Buffer ui_cta_bell(Rng&) {
    Buffer b(1.3, 1);
    add_fm_bell(b, 0.0, note(degree(8)), 1.4, 3.0, 0.25, 0.6, 0.002, 0.45, 1.25);
    add_fm_bell(b, 0.0, note(degree(8)) * 2.0, 3.5, 1.0, 0.1, 0.15, 0.002, 0.2, 0.8);
    return mastered(std::move(b), -2.0, 0.08);
}

// Call stings: a struck wood block and a short pentatonic motif.
Buffer call_sting(Rng& rng, std::vector<int> degrees, double step, double low_gong) {
    Buffer b(1.1, 1);
    add_sweep(b, 0.0, 900, 520, 0.01, 0.5, 0.05, 0.2);  // wood block
    add_noise_burst(b, rng, 0.0, 2400, 1.5, 0.3, 0.0003, 0.01, 0.05);
    if (low_gong > 0) add_fm_bell(b, 0.0, low_gong, 1.41, 2.5, 0.3, 0.6, 0.004, 0.35, 1.0);
    double t = 0.03;
    for (int d : degrees) {
        add_fm_bell(b, t, note(degree(d)), 2.0, 1.2, 0.05, 0.45, 0.002, 0.18, 0.6);
        t += step;
    }
    return mastered(std::move(b), -1.0, 0.06);
}

Buffer flower(Rng& rng) {
    Buffer b(1.0, 1);
    const int seq[] = {5, 7, 8, 9, 10};
    for (int i = 0; i < 5; ++i) add_pluck(b, rng, 0.07 * i, note(degree(seq[i])), 0.5, 0.6, 0.6);
    return mastered(std::move(b), -2.0, 0.08);
}

// One tile from a win: a held shimmer of bells.
Buffer tenpai(Rng&) {
    Buffer b(1.5, 1);
    const int seq[] = {8, 10, 12};
    for (int i = 0; i < 3; ++i)
        add_fm_bell(b, 0.12 * i, note(degree(seq[i])), 3.0, 1.0, 0.2, 0.35, 0.05, 0.5, 1.3);
    return mastered(std::move(b), -2.0, 0.1);
}

Buffer coin(Rng& rng) {
    Buffer b(0.6, 1);
    for (int hit = 0; hit < 2; ++hit) {
        const double t = 0.09 * hit;
        const double f = 4100 + 500 * hit;
        add_partial(b, t, f, 0.4, 0.0003, 0.09, 0.45);
        add_partial(b, t, f * 1.34, 0.3, 0.0003, 0.07, 0.4);
        add_partial(b, t, f * 1.77, 0.2, 0.0003, 0.05, 0.3);
        add_noise_burst(b, rng, t, 7000, 2.0, 0.2, 0.0002, 0.002, 0.01);
    }
    return mastered(std::move(b), -2.0, 0.05);
}

// The gold turned up: a gong swell and a rising glitter.
Buffer kai_jin(Rng& rng) {
    Buffer b(2.2, 1);
    add_fm_bell(b, 0.0, note(degree(-10)), 1.41, 3.5, 0.6, 0.7, 0.01, 0.8, 2.1);
    for (int i = 0; i < 8; ++i)
        add_fm_bell(b, 0.15 + 0.08 * i, note(degree(7 + i)), 3.5, 1.5, 0.05, 0.2, 0.002, 0.35,
                    1.0);
    add_noise_burst(b, rng, 0.1, 8000, 1.0, 0.08, 0.4, 0.3, 1.2);
    return mastered(std::move(b), -1.0, 0.15);
}

// A drawn round: a falling, fading motif.
Buffer draw_round(Rng& rng, int variant) {
    Buffer b(1.8, 1);
    const int seq[] = {7, 5, 4, 2, 0};
    for (int i = 0; i < 5; ++i)
        add_pluck(b, rng, 0.22 * i, note(degree(seq[i] - 5 * variant)), 0.5 - 0.05 * i, 0.4,
                  0.9);
    add_fm_bell(b, 0.0, note(degree(-5)), 1.41, 1.5, 0.5, 0.3, 0.05, 0.7, 1.7);
    return mastered(std::move(b), -1.5, 0.2);
}

// A win on a discard: a hard strike and a big gong.
Buffer ron_strike(Rng& rng) {
    Buffer b(2.0, 1);
    add_sweep(b, 0.0, 220, 55, 0.04, 0.9, 0.2, 0.8);
    add_noise_burst(b, rng, 0.0, 1800, 0.0, 0.7, 0.0005, 0.03, 0.15);
    add_fm_bell(b, 0.01, note(degree(-10)), 1.41, 4.0, 0.4, 0.8, 0.005, 0.7, 1.9);
    return mastered(std::move(b), -0.5, 0.15);
}

// Robbing the gold: a golden sweep up and a strike.
Buffer qiangjin(Rng& rng) {
    Buffer b(1.9, 1);
    for (int i = 0; i < 10; ++i)
        add_fm_bell(b, 0.04 * i, note(degree(3 + i)), 3.5, 1.2, 0.04, 0.25, 0.002, 0.3, 0.9);
    b.mix(ron_strike(rng), 0.42, 0.8);
    return mastered(std::move(b), -0.5, 0.15);
}

Buffer timer_tick(Rng&) {
    Buffer b(0.09, 1);
    add_sweep(b, 0.0, 1500, 1100, 0.004, 0.7, 0.012, 0.08);
    return mastered(std::move(b), -3.0, 0.01);
}

// The final hand turned over tile by tile: a run of accelerating clacks.
Buffer reveal_cascade(Rng& rng) {
    Buffer b(1.2, 1);
    double t = 0, gap = 0.075;
    for (int i = 0; i < 16; ++i) {
        b.mix(tile_clack(rng, i % 6 + 1), t, 0.5, 0.0);
        t += gap;
        gap *= 0.96;
    }
    return mastered(std::move(b), -1.5, 0.05);
}

// Win fanfares: brass-like FM chords in the pentatonic, with a gong.
Buffer fanfare(Rng& rng, double length, const std::vector<std::pair<double, int>>& notes,
               double gong, double sparkle) {
    Buffer b(length, 1);
    for (auto [t, d] : notes) {
        const double f = note(degree(d));
        add_fm_bell(b, t, f, 1.0, 2.2, 0.3, 0.4, 0.02, 0.6, std::min(1.6, length - t));
        add_fm_bell(b, t, f * 0.5, 1.0, 1.0, 0.3, 0.2, 0.03, 0.7, std::min(1.6, length - t));
    }
    if (gong > 0) add_fm_bell(b, 0.0, gong, 1.41, 4.0, 0.6, 0.7, 0.005, 1.0, length);
    if (sparkle > 0)
        for (int i = 0; i < 12; ++i)
            add_fm_bell(b, 0.3 + 0.11 * i, note(degree(10 + (i * 3) % 7)), 3.5, 1.0, 0.04,
                        0.12 * sparkle, 0.002, 0.3, 0.8);
    add_noise_burst(b, rng, 0.0, 1500, 0.0, 0.4, 0.0005, 0.02, 0.1);
    return mastered(std::move(b), -0.5, 0.25);
}

// The dealer's seal: a stamp on paper and a small chime.
Buffer stamp(Rng& rng, bool chime) {
    Buffer b(chime ? 1.0 : 0.5, 1);
    add_sweep(b, 0.0, 260, 80, 0.015, 0.8, 0.06, 0.3);
    add_noise_burst(b, rng, 0.0, 700, 0.0, 0.5, 0.0005, 0.015, 0.08);
    if (chime) add_fm_bell(b, 0.12, note(degree(9)), 3.5, 1.5, 0.08, 0.35, 0.002, 0.3, 0.85);
    return mastered(std::move(b), -1.0, 0.04);
}

Buffer sticker(Rng&) {
    Buffer b(0.2, 1);
    add_sweep(b, 0.0, 380, 980, 0.03, 0.6, 0.05, 0.18);
    return mastered(std::move(b), -3.0, 0.02);
}

// ---------------------------------------------------------------- music

// Lobby: calm guzheng over a drone, 75 beats a minute, 16 beats (12.8 s).
Buffer bgm_lobby() {
    Rng rng(101);
    const double beat = 0.8;
    Buffer b(std::int64_t(16 * beat * SAMPLE_RATE), 2, true);
    add_drone(b, note(D4 - 24), 0.05, -0.2, 4, 0.5, 0.4, 2);
    add_drone(b, note(A4 - 24), 0.035, 0.2, 4, 0.5, 0.5, 4, 1.0);
    add_drone(b, note(D4 - 12), 0.02, 0.0, 3, 0.4, 0.6, 1, 2.0);
    const int melody[] = {5, 7, 8, 7, 5, 4, 3, 4, 5, 8, 9, 8, 7, 5, 4, 5};
    for (int i = 0; i < 16; ++i) {
        add_pluck(b, rng, i * beat, note(degree(melody[i])), 0.35, 0.55, 2.4, (i % 2) ? 0.3 : -0.3);
        if (i % 4 == 2)
            add_pluck(b, rng, i * beat + beat / 2, note(degree(melody[i] + 2)), 0.18, 0.45, 1.8, 0.5);
    }
    for (int bar = 0; bar < 4; ++bar)
        add_pluck(b, rng, bar * 4 * beat, note(degree(bar % 2 ? -3 : -5)), 0.4, 0.3, 3.0, 0.0);
    echo(b, beat * 0.75, 0.35, 0.3, 3000);
    b.soft_clip(2.0);
    b.normalize(-3.0);
    return b;
}

constexpr double TABLE_BEAT = 60.0 / 90.0;  // 90 beats a minute
constexpr int TABLE_BEATS = 16;             // 10.667 s, both table stems
std::int64_t table_frames() { return std::llround(TABLE_BEATS * TABLE_BEAT * SAMPLE_RATE); }

// Table: a brisker pulse of plucked eighths, a bass and a soft drum.
Buffer bgm_table() {
    Rng rng(202);
    const double beat = TABLE_BEAT;
    Buffer b(table_frames(), 2, true);
    add_drone(b, note(D4 - 24), 0.04, 0.0, 4, 0.5, 0.3, 4);
    const int melody[] = {5, 7, 8, 10, 8, 7, 5, 4, 3, 4, 5, 7, 5, 4, 3, 2,
                          5, 7, 8, 10, 12, 10, 8, 7, 8, 7, 5, 4, 5, 4, 3, 5};
    for (int i = 0; i < 2 * TABLE_BEATS; ++i)
        add_pluck(b, rng, i * beat / 2, note(degree(melody[i])), i % 2 ? 0.2 : 0.3, 0.6, 1.2,
                  (i % 4 < 2) ? -0.35 : 0.35);
    const int bass[] = {-5, -5, -3, -2};
    for (int bar = 0; bar < 4; ++bar)
        for (int k = 0; k < 2; ++k)
            add_pluck(b, rng, (bar * 4 + 2 * k) * beat, note(degree(bass[bar])), 0.45, 0.25, 1.5);
    for (int i = 0; i < TABLE_BEATS; ++i) {
        add_sweep(b, i * beat, 120, 60, 0.02, i % 4 == 0 ? 0.35 : 0.18, 0.08, 0.3);
        add_noise_burst(b, rng, i * beat + beat / 2, 3000, 1.0, 0.05, 0.001, 0.02, 0.06, 0.4);
    }
    echo(b, beat * 0.75, 0.25, 0.2, 3500);
    b.soft_clip(2.0);
    b.normalize(-3.0);
    return b;
}

// Tension: in step with the table stem; a heartbeat drum, a tremolo drone
// and high tremolo notes.
Buffer bgm_tension() {
    Rng rng(303);
    const double beat = TABLE_BEAT;
    Buffer b(table_frames(), 2, true);
    add_drone(b, note(A4 - 36), 0.06, 0.0, 6, 0.7, 0.9, 32);
    add_drone(b, note(E4 - 12), 0.025, -0.4, 5, 0.6, 0.8, 64, 0.5);
    add_drone(b, note(B4 - 12), 0.02, 0.4, 5, 0.6, 0.8, 64, 1.5);
    for (int i = 0; i < TABLE_BEATS; ++i) {
        add_sweep(b, i * beat, 90, 45, 0.03, 0.45, 0.1, 0.35);
        add_sweep(b, i * beat + 0.22, 90, 45, 0.03, 0.3, 0.1, 0.35);
    }
    const int high[] = {12, 13, 12, 10};
    for (int bar = 0; bar < 4; ++bar)
        for (int r = 0; r < 8; ++r)
            add_pluck(b, rng, bar * 4 * beat + r * beat / 4 + 2 * beat, note(degree(high[bar])),
                      0.08, 0.7, 0.5, 0.3);
    echo(b, beat / 2, 0.3, 0.2, 2500);
    b.normalize(-3.0);
    return b;
}

// The win stinger: a short fanfare, not looped.
Buffer bgm_win_stinger() {
    Rng rng(404);
    Buffer m = fanfare(rng, 3.2, {{0.0, 5}, {0.18, 7}, {0.36, 8}, {0.54, 10}, {0.9, 12}, {0.9, 8}},
                       note(degree(-10)), 1.0);
    Buffer b(m.frames(), 2, false);
    b.mix(m, 0.0, 1.0, 0.0);
    echo(b, 0.3, 0.3, 0.25, 4000);
    return mastered(std::move(b), -2.0, 0.3);
}

// ---------------------------------------------------------------- writing

QByteArray encode_wav(const Buffer& b) {
    // Render to a temporary file through libsndfile, then compare contents.
    SF_INFO info{};
    info.samplerate = SAMPLE_RATE;
    info.channels = b.channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const QString tmp = QDir::temp().filePath(
        QStringLiteral("gen_sounds_%1.wav").arg(QCoreApplication::applicationPid()));
    SNDFILE* sf = sf_open(QFile::encodeName(tmp).constData(), SFM_WRITE, &info);
    if (!sf) return {};
    // Clip guard: libsndfile scales floats to the 16-bit range.
    std::vector<float> data = b.data;
    for (float& v : data) v = std::clamp(v, -1.0f, 1.0f);
    sf_command(sf, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_writef_float(sf, data.data(), b.frames());
    sf_close(sf);
    QFile f(tmp);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    f.close();
    QFile::remove(tmp);
    return bytes;
}

bool write_if_changed(const QString& path, const QByteArray& bytes) {
    if (bytes.isEmpty()) return false;
    QFile old(path);
    if (old.open(QIODevice::ReadOnly) && old.readAll() == bytes) return true;
    old.close();
    QFile out(path + QStringLiteral(".part"));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return false;
    out.close();
    QFile::remove(path);
    return QFile::rename(path + QStringLiteral(".part"), path);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: gen_sounds <output folder>\n");
        return 2;
    }
    const QDir out(args[1]);
    if (!out.mkpath(QStringLiteral("sfx")) || !out.mkpath(QStringLiteral("bgm"))) {
        std::fprintf(stderr, "gen_sounds: cannot create folders under %s\n", qPrintable(args[1]));
        return 1;
    }

    struct Job {
        QString path;
        std::function<Buffer()> make;
    };
    std::vector<Job> jobs;
    std::uint32_t seed = 1;
    auto one = [&](const QString& cue, std::function<Buffer(Rng&)> f) {
        const std::uint32_t s = seed++;
        jobs.push_back({QStringLiteral("sfx/%1.wav").arg(cue), [f, s] {
                            Rng rng(s);
                            return f(rng);
                        }});
    };
    auto takes = [&](const QString& cue, int n, std::function<Buffer(Rng&, int)> f) {
        for (int t = 1; t <= n; ++t) {
            const std::uint32_t s = seed++;
            jobs.push_back({QStringLiteral("sfx/%1_%2.wav").arg(cue).arg(t), [f, s, t] {
                                Rng rng(s);
                                return f(rng, t);
                            }});
        }
    };

    takes("tile_clack", 6, tile_clack);
    takes("tile_gold", 4, tile_gold);
    takes("draw", 4, draw_cue);
    takes("tile_slide", 4, tile_slide);
    takes("meld_settle", 4, meld_settle);
    takes("kong_slam", 4, kong_slam);

    one("tile_slam", tile_slam);
    one("select_tick", select_tick);
    one("ui_click", ui_click);
    one("ui_jade_tap", ui_jade_tap);
    one("ui_cta_bell", ui_cta_bell);
    one("chi", [](Rng& r) { return call_sting(r, {5, 7}, 0.09, 0); });
    one("peng", [](Rng& r) { return call_sting(r, {5, 8, 10}, 0.0, 0); });
    one("kong", [](Rng& r) { return call_sting(r, {3, 5, 8}, 0.05, note(degree(-5))); });
    one("call", [](Rng& r) { return call_sting(r, {7}, 0.0, 0); });
    one("flower", flower);
    one("tenpai", tenpai);
    one("coin", coin);
    one("kai_jin", kai_jin);
    one("draw_round", [](Rng& r) { return draw_round(r, 0); });
    one("round_draw", [](Rng& r) { return draw_round(r, 1); });
    one("ron_strike", ron_strike);
    one("qiangjin", qiangjin);
    one("timer_tick", timer_tick);
    one("reveal_cascade", reveal_cascade);
    one("win_fanfare", [](Rng& r) {
        return fanfare(r, 2.6, {{0.0, 5}, {0.2, 7}, {0.4, 8}, {0.7, 10}, {0.7, 7}}, 0, 0.6);
    });
    one("win_standard", [](Rng& r) {
        return fanfare(r, 2.0, {{0.0, 5}, {0.25, 8}, {0.5, 10}, {0.5, 7}}, 0, 0.0);
    });
    one("win_yakuman", [](Rng& r) {
        return fanfare(r, 3.8,
                       {{0.0, 0}, {0.0, 5}, {0.3, 7}, {0.6, 8}, {0.9, 10}, {1.3, 12}, {1.3, 10},
                        {1.3, 8}},
                       note(degree(-10)), 1.0);
    });
    one("dealer_seal", [](Rng& r) { return stamp(r, true); });
    one("dealer_stamp", [](Rng& r) { return stamp(r, false); });
    one("sticker", sticker);

    jobs.push_back({QStringLiteral("bgm/bgm_lobby.wav"), bgm_lobby});
    jobs.push_back({QStringLiteral("bgm/bgm_table.wav"), bgm_table});
    jobs.push_back({QStringLiteral("bgm/bgm_tension.wav"), bgm_tension});
    jobs.push_back({QStringLiteral("bgm/bgm_win_stinger.wav"), bgm_win_stinger});

    int failed = 0;
    for (const Job& job : jobs) {
        if (!write_if_changed(out.filePath(job.path), encode_wav(job.make()))) {
            std::fprintf(stderr, "gen_sounds: cannot write %s\n", qPrintable(job.path));
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
