/*
 * Adds synthesized sounds into a shared float buffer, sample by sample. The add_* voices turn a
 * start time in seconds into a frame number and sum through Buffer::add_panned into Buffer::add,
 * which alone decides whether a frame outside the buffer wraps or is dropped; add_drone instead
 * fills the buffer from frame 0. Because voices sum without limiting, level control (normalize,
 * soft_clip), fade_edges and echo work on what is already in the buffer and miss anything added
 * later. Voices that take an Rng advance it, so the order of calls affects the noise that later
 * ones get.
 */
#include "synth.h"

#include <algorithm>

namespace synth {

// Rounds to the nearest frame: 0.5 s gives 22050 frames.
Buffer::Buffer(double seconds, int channels_, bool circular_)
    : Buffer(std::int64_t(std::llround(seconds * SAMPLE_RATE)), channels_, circular_) {}

Buffer::Buffer(std::int64_t frames, int channels_, bool circular_)
    : channels(channels_), circular(circular_), data(std::size_t(frames * channels_), 0.f) {}

void Buffer::add(std::int64_t i, int ch, float v) {
    const std::int64_t n = frames();
    // An empty buffer must leave here, since the modulo below would divide by zero.
    if (n == 0) return;
    if (circular) {
        i %= n;
        // The remainder keeps the sign of i in C++: with n = 100, frame -30 stays -30 and becomes
        // 70 here, while 250 is already 50.
        if (i < 0) i += n;
    } else if (i < 0 || i >= n) {
        return;
    }
    // A channel above the last one folds onto it, so a stereo source mixed into a mono buffer sums
    // both sides.
    data[std::size_t(i * channels + std::min(ch, channels - 1))] += v;
}

void Buffer::add_panned(std::int64_t i, float v, double pan) {
    if (channels == 1) {
        add(i, 0, v);
        return;
    }
    // Maps pan -1..1 to an angle of 0..PI/2. Hard left gives cos 0 * sqrt(2) = 1.41 on the left
    // and 0 on the right; the centre gives 1 on both.
    const double a = (std::clamp(pan, -1.0, 1.0) + 1.0) * PI / 4.0;
    // Constant power, scaled so the centre keeps unit gain per channel.
    add(i, 0, float(v * std::cos(a) * std::sqrt(2.0)));
    add(i, 1, float(v * std::sin(a) * std::sqrt(2.0)));
}

float Buffer::peak() const {
    float p = 0.f;
    for (float v : data) p = std::max(p, std::fabs(v));
    return p;
}

void Buffer::normalize(double peak_db) {
    const float p = peak();
    // Silence has no peak to scale from and stays as it is.
    if (p <= 0.f) return;
    const float g = float(std::pow(10.0, peak_db / 20.0) / p);
    for (float& v : data) v *= g;
}

void Buffer::soft_clip(double drive) {
    normalize(0.0);
    // Makes full scale map back to full scale, so the peak stays at 1 while quieter samples rise:
    // with drive 2, 0.5 becomes 0.762 / 0.964 = 0.79. The drive must not be zero.
    const double k = 1.0 / std::tanh(drive);
    for (float& v : data) v = float(std::tanh(drive * v) * k);
}

void Buffer::fade_edges(double in_sec, double out_sec) {
    const std::int64_t n = frames();
    const std::int64_t fi = std::min<std::int64_t>(n, std::llround(in_sec * SAMPLE_RATE));
    const std::int64_t fo = std::min<std::int64_t>(n, std::llround(out_sec * SAMPLE_RATE));
    for (std::int64_t i = 0; i < fi; ++i)
        for (int c = 0; c < channels; ++c) data[std::size_t(i * channels + c)] *= float(i) / fi;
    // Counts back from the end, so the very last frame is multiplied by 0. A zero fade length
    // skips the loop and its division.
    for (std::int64_t i = 0; i < fo; ++i)
        for (int c = 0; c < channels; ++c)
            data[std::size_t((n - 1 - i) * channels + c)] *= float(i) / fo;
}

void Buffer::mix(const Buffer& other, double at_sec, double gain, double pan) {
    const std::int64_t at = std::llround(at_sec * SAMPLE_RATE);
    for (std::int64_t i = 0; i < other.frames(); ++i) {
        if (other.channels == 1) {
            // Pan applies to mono sources; one with more channels keeps its own placement.
            add_panned(at + i, float(other.data[std::size_t(i)] * gain), pan);
        } else {
            for (int c = 0; c < other.channels; ++c)
                add(at + i, c, float(other.data[std::size_t(i * other.channels + c)] * gain));
        }
    }
}

Biquad Biquad::cookbook(double freq, double q, std::array<double, 3> (*numerator)(double al, double c)) {
    const double w = 2 * PI * freq / SAMPLE_RATE, al = std::sin(w) / (2 * q), c = std::cos(w);
    const double a0 = 1 + al;
    // Numerators are plain function pointers, so the lambdas passed in cannot capture and get al
    // and c as arguments.
    const std::array<double, 3> b = numerator(al, c);
    Biquad f;
    f.b0 = b[0] / a0;
    f.b1 = b[1] / a0;
    f.b2 = b[2] / a0;
    f.a1 = -2 * c / a0;
    f.a2 = (1 - al) / a0;
    return f;
}

Biquad Biquad::lowpass(double freq, double q) {
    return cookbook(freq, q, [](double, double c) { return std::array{(1 - c) / 2, 1 - c, (1 - c) / 2}; });
}

Biquad Biquad::highpass(double freq, double q) {
    return cookbook(freq, q, [](double, double c) { return std::array{(1 + c) / 2, -(1 + c), (1 + c) / 2}; });
}

Biquad Biquad::bandpass(double freq, double q) {
    return cookbook(freq, q, [](double al, double) { return std::array{al, 0.0, -al}; });
}

float Biquad::process(float x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // The older values must move first, or x2 and y2 would receive the new sample. This history
    // means a filter serves one continuous signal.
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return float(y);
}

double perc_env(double t, double attack, double tau) {
    if (t < 0) return 0;
    // A zero attack skips the ramp and starts at 1. With attack 0.01 and tau 0.2, t = 0.005 gives
    // 0.5 and t = 0.21 gives 0.37.
    if (attack > 0 && t < attack) return t / attack;
    return std::exp(-(t - attack) / tau);
}

void add_partial(Buffer& buf, double at, double freq, double amp, double attack, double tau,
                 double length, double pan, double phase) {
    const std::int64_t start = std::llround(at * SAMPLE_RATE);
    // The envelope never reaches zero, so length cuts it off: at five tau past the attack under 1%
    // is left, while a much shorter length ends in an audible step.
    const std::int64_t n = std::llround(length * SAMPLE_RATE);
    for (std::int64_t i = 0; i < n; ++i) {
        const double t = double(i) / SAMPLE_RATE;
        const double v = amp * perc_env(t, attack, tau) * std::sin(2 * PI * freq * t + phase);
        buf.add_panned(start + i, float(v), pan);
    }
}

void add_sweep(Buffer& buf, double at, double f0, double f1, double sweep_tau, double amp,
               double tau, double length, double pan) {
    const std::int64_t start = std::llround(at * SAMPLE_RATE);
    const std::int64_t n = std::llround(length * SAMPLE_RATE);
    double phase = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const double t = double(i) / SAMPLE_RATE;
        const double f = f1 + (f0 - f1) * std::exp(-t / sweep_tau);
        // Phase is accumulated because the frequency changes; sin(2 * PI * f * t) would bend the
        // pitch wrongly.
        phase += 2 * PI * f / SAMPLE_RATE;
        buf.add_panned(start + i, float(amp * perc_env(t, 0.002, tau) * std::sin(phase)), pan);
    }
}

void add_noise_burst(Buffer& buf, Rng& rng, double at, double centre, double q, double amp,
                     double attack, double tau, double length, double pan) {
    Biquad f = q > 0 ? Biquad::bandpass(centre, q) : Biquad::lowpass(centre);
    const std::int64_t start = std::llround(at * SAMPLE_RATE);
    const std::int64_t n = std::llround(length * SAMPLE_RATE);
    // A band-pass loses level with a narrow band; make up roughly for it.
    const double gain = q > 0 ? std::sqrt(q) * 1.5 : 1.0;
    for (std::int64_t i = 0; i < n; ++i) {
        const double t = double(i) / SAMPLE_RATE;
        // Filtering comes before the envelope, so the filter sees steady noise and its ringing is
        // shaped too.
        const float v = f.process(rng.noise());
        buf.add_panned(start + i, float(v * gain * amp * perc_env(t, attack, tau)), pan);
    }
}

void add_fm_bell(Buffer& buf, double at, double f, double ratio, double index, double index_tau,
                 double amp, double attack, double tau, double length, double pan) {
    const std::int64_t start = std::llround(at * SAMPLE_RATE);
    const std::int64_t n = std::llround(length * SAMPLE_RATE);
    for (std::int64_t i = 0; i < n; ++i) {
        const double t = double(i) / SAMPLE_RATE;
        const double idx = index * std::exp(-t / index_tau);
        const double m = std::sin(2 * PI * f * ratio * t);
        // The modulator shifts the carrier's phase; as idx decays, the sidebands fade and the tone
        // ends near a pure sine.
        const double v = amp * perc_env(t, attack, tau) * std::sin(2 * PI * f * t + idx * m);
        buf.add_panned(start + i, float(v), pan);
    }
}

void add_pluck(Buffer& buf, Rng& rng, double at, double f, double amp, double brightness,
               double t60, double pan) {
    // One period of the string in samples: 441 Hz gives 100. Rounding shifts high notes slightly,
    // as 1000 Hz becomes 44 samples, or about 1002 Hz.
    const int period = std::max(2, int(std::lround(SAMPLE_RATE / f)));
    std::vector<float> line(static_cast<std::size_t>(period));
    // The excitation: noise, softened for a darker string.
    float prev = 0;
    for (float& v : line) {
        const float x = rng.noise();
        prev = float(brightness * x + (1 - brightness) * prev);
        v = prev;
    }
    // Loss per period so the string falls by 60 dB over t60 seconds.
    const double loss = std::pow(10.0, -3.0 / (t60 * f));
    const std::int64_t start = std::llround(at * SAMPLE_RATE);
    const std::int64_t n = std::llround(t60 * SAMPLE_RATE);
    std::size_t pos = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::size_t next = (pos + 1) % line.size();
        const float out = line[pos];
        // Averaging neighbours is a gentle low-pass, so high harmonics die faster than the loss
        // alone implies.
        line[pos] = float(loss * 0.5 * (line[pos] + line[next]));
        pos = next;
        // A short fade-in removes the excitation click.
        const double fade = std::min(1.0, double(i) / 40.0);
        buf.add_panned(start + i, float(out * amp * fade), pan);
    }
}

void add_drone(Buffer& buf, double f, double amp, double pan, int harmonics, double rolloff,
               double amp_lfo, int lfo_cycles, double phase) {
    const std::int64_t n = buf.frames();
    const double len = double(n) / SAMPLE_RATE;
    for (int h = 1; h <= harmonics; ++h) {
        // Whole cycles over the loop: seamless when played end to start.
        const double cycles = std::max(1.0, std::round(f * h * len));
        // At 110.3 Hz over 2 s, 220.6 cycles round to 221, giving 110.5 Hz. The minimum of one
        // cycle keeps a very low tone from becoming 0 Hz.
        const double fh = cycles / len;
        const double ah = amp * std::pow(rolloff, h - 1);
        for (std::int64_t i = 0; i < n; ++i) {
            const double t = double(i) / SAMPLE_RATE;
            // The tremolo starts at full level and dips to 1 - amp_lfo halfway through its cycle.
            double a = ah;
            if (amp_lfo > 0 && lfo_cycles > 0)
                a *= 1.0 - amp_lfo * 0.5 * (1 - std::cos(2 * PI * lfo_cycles * t / len));
            buf.add_panned(i, float(a * std::sin(2 * PI * fh * t + phase * h)), pan);
        }
    }
}

void echo(Buffer& buf, double delay_sec, double feedback, double wet, double damp_hz) {
    const std::int64_t n = buf.frames();
    const std::int64_t d = std::max<std::int64_t>(1, std::llround(delay_sec * SAMPLE_RATE));
    const int ch = buf.channels;
    const std::vector<float> dry = buf.data;
    std::vector<float> line(std::size_t(d * ch), 0.f);
    std::vector<Biquad> damp(std::size_t(ch), Biquad::lowpass(damp_hz));
    // A loop runs through the delay until the tail has died to well under
    // the noise floor, so its last pass holds the wrapped echoes.
    int passes = 1;
    if (buf.circular) {
        // What is left of an echo after one trip through the loop: feedback 0.5 with n = 2d gives
        // 0.25. Falling by 100 dB then takes 9 passes, plus one, so 10; the clamp bounds the work
        // at 12.
        const double per_pass = std::pow(feedback, double(n) / d);
        passes = per_pass <= 0 ? 2 : std::clamp(int(std::ceil(-5.0 / std::log10(std::max(per_pass, 1e-12)))) + 1, 2, 12);
    }
    std::size_t pos = 0;
    std::vector<float> delayed(static_cast<std::size_t>(ch));
    // The line, the filters and pos carry over between passes; resetting them would lose the
    // wrapped tail.
    for (int p = 0; p < passes; ++p) {
        for (std::int64_t i = 0; i < n; ++i) {
            // Both channels are read before either is written, since the write below replaces the
            // slot the other channel still needs.
            for (int c = 0; c < ch; ++c) delayed[std::size_t(c)] = line[pos * ch + std::size_t(c)];
            for (int c = 0; c < ch; ++c) {
                // Ping-pong for stereo: each channel feeds the other.
                const float back = delayed[std::size_t((c + 1) % ch)];
                const float x = dry[std::size_t(i * ch + c)];
                line[pos * ch + std::size_t(c)] =
                    damp[std::size_t(c)].process(float(x + back * feedback));
                if (p == passes - 1) buf.data[std::size_t(i * ch + c)] = float(x + back * wet);
            }
            pos = (pos + 1) % std::size_t(d);
        }
    }
}

}  // namespace synth
