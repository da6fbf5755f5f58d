#pragma once
// Small synthesis kit for the generated sound files: buffers, envelopes,
// oscillators (sine, FM bell, plucked string), filtered noise bursts and a
// feedback echo. Everything is deterministic for a given seed.
//
// A Loop buffer mixes circularly: whatever rings past its end continues at
// its start, so a rendered loop plays back end-to-start without a seam.
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace synth {

constexpr int SAMPLE_RATE = 44100;
constexpr double PI = 3.14159265358979323846;

// Stereo or mono sample buffer with optional circular (looping) mixing.
struct Buffer {
    int channels = 1;
    bool circular = false;
    std::vector<float> data;  // interleaved

    Buffer(double seconds, int channels_, bool circular_ = false);
    Buffer(std::int64_t frames, int channels_, bool circular_);

    std::int64_t frames() const { return std::int64_t(data.size()) / channels; }
    double seconds() const { return double(frames()) / SAMPLE_RATE; }
    // Adds v to frame i of channel ch; outside the buffer it wraps (circular)
    // or is dropped.
    void add(std::int64_t i, int ch, float v);
    // Adds a mono value at frame i with a constant-power pan in [-1, 1].
    void add_panned(std::int64_t i, float v, double pan);
    float peak() const;
    // Scales so the peak sits at the given level in dBFS.
    void normalize(double peak_db);
    // Soft saturation (tanh) after scaling the peak to 1: raises the
    // average level of a mix whose peaks are short plucks.
    void soft_clip(double drive);
    // Short linear fades at both ends (one-shots only: a click-free start
    // and end).
    void fade_edges(double in_sec, double out_sec);
    void mix(const Buffer& other, double at_sec, double gain = 1.0, double pan = 0.0);
};

// Deterministic random numbers.
class Rng {
public:
    explicit Rng(std::uint32_t seed) : _gen(seed) {}
    double uniform(double lo = 0.0, double hi = 1.0) {
        return std::uniform_real_distribution<double>(lo, hi)(_gen);
    }
    float noise() { return float(uniform(-1.0, 1.0)); }

private:
    std::mt19937 _gen;
};

// Biquad filter (RBJ cookbook forms).
class Biquad {
public:
    static Biquad lowpass(double freq, double q = 0.707);
    static Biquad highpass(double freq, double q = 0.707);
    static Biquad bandpass(double freq, double q);
    float process(float x);

private:
    // The forms share their denominator; numerator gives b0, b1 and b2
    // (before the division by a0) from alpha and cos(w).
    static Biquad cookbook(double freq, double q, std::array<double, 3> (*numerator)(double al, double c));
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// Envelope value at time t (seconds): linear attack, then exponential decay
// with time constant tau; zero before 0.
double perc_env(double t, double attack, double tau);

// A decaying sine partial at `at` seconds.
void add_partial(Buffer& buf, double at, double freq, double amp, double attack, double tau,
                 double length, double pan = 0.0, double phase = 0.0);

// A pitch sweep (from f0 to f1, exponential) with a percussive envelope:
// thuds, stamps, pops.
void add_sweep(Buffer& buf, double at, double f0, double f1, double sweep_tau, double amp,
               double tau, double length, double pan = 0.0);

// Noise burst through a band-pass (or low-pass when q <= 0) filter.
void add_noise_burst(Buffer& buf, Rng& rng, double at, double centre, double q, double amp,
                     double attack, double tau, double length, double pan = 0.0);

// Two-operator FM bell: carrier f, modulator f * ratio, index decaying from
// index to zero with time constant index_tau.
void add_fm_bell(Buffer& buf, double at, double f, double ratio, double index, double index_tau,
                 double amp, double attack, double tau, double length, double pan = 0.0);

// Plucked string (Karplus-Strong) with a given brightness (0..1) and decay
// time to -60 dB.
void add_pluck(Buffer& buf, Rng& rng, double at, double f, double amp, double brightness,
               double t60, double pan = 0.0);

// A steady tone whose frequency is rounded to a whole number of periods over
// the buffer, so it stays seamless in a loop; amp_lfo (0..1) adds a tremolo of
// lfo_cycles whole cycles per loop.
void add_drone(Buffer& buf, double f, double amp, double pan, int harmonics, double rolloff,
               double amp_lfo = 0.0, int lfo_cycles = 0, double phase = 0.0);

// Feedback echo, applied in place. For a circular buffer the loop is run
// through the delay line until it has settled, so the echo tails wrap too.
void echo(Buffer& buf, double delay_sec, double feedback, double wet, double damp_hz);

// Frequency of a note: semitones above A4 (440 Hz).
inline double note(double semis_from_a4) { return 440.0 * std::pow(2.0, semis_from_a4 / 12.0); }

}  // namespace synth
