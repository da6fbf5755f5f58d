#pragma once
// The mixer under AudioManager: named buses that all feed "Master", decoded
// sounds, and players (one OpenAL source each) with their own level in dB,
// pitch, looping and, for positional players, a stereo pan. OpenAL Soft does
// the resampling for pitch and the panning; levels are combined here and
// written to each source's gain, so a bus change reaches every player at once.
//
// Output::Device plays on the system's default audio device; Output::Capture
// opens a loopback device that renders only when render() is called (tests
// read exactly what was mixed); Output::None opens nothing and every call is a
// harmless no-op (a run without a display).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

class AudioMixer {
public:
    enum class Output { Device, Capture, None };

    static inline const QStringList BUS_NAMES = {"Master", "BGM", "SFX", "Voice", "Ceremony"};

    explicit AudioMixer(Output output = Output::Device, int sample_rate = 44100);
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // True when a device (or the loopback renderer) is open.
    bool is_open() const;
    Output output() const;
    int sample_rate() const;

    // Buses: index by name, -1 when the mixer has no bus of that name.
    int bus_index(const QString& name) const;
    void set_bus_volume_db(int bus, double db);
    double bus_volume_db(int bus) const;
    void set_bus_mute(int bus, bool mute);
    bool is_bus_mute(int bus) const;

    // A sound decoded to 16-bit samples, not yet given to the mixer.
    struct Decoded {
        std::vector<short> pcm;  // interleaved
        int channels = 0;
        int sample_rate = 0;
        long long frames() const { return channels > 0 ? (long long)(pcm.size()) / channels : 0; }
    };
    // Decodes a WAV or Ogg file held in memory (any thread); empty (no
    // frames) when it can't be decoded.
    static Decoded decode(const QByteArray& data);
    // Adds a decoded sound; -1 when it holds nothing or the device refuses it.
    int add_sound(const Decoded& sound);
    // Both at once; -1 when the data can't be decoded.
    int load_sound(const QByteArray& data);
    double sound_length(int sound) const;
    int sound_count() const;
    // Stops every player and frees every decoded sound.
    void clear_sounds();

    // Players. A positional player is panned by set_pan; the others play
    // centred. Every setter ignores unknown ids.
    int create_player(int bus, bool positional);
    int player_count() const;
    void set_player_sound(int player, int sound);  // stops the player first
    int player_sound(int player) const;
    int player_bus(int player) const;
    void set_volume_db(int player, double db);
    double volume_db(int player) const;
    void set_pitch(int player, double pitch);
    double pitch(int player) const;
    void set_looping(int player, bool looping);
    // pan in [-1, 1] (left to right), distance_gain a linear factor in [0, 1].
    void set_pan(int player, double pan, double distance_gain = 1.0);
    double pan(int player) const;
    // Starts the player's sound at from_sec (cutting off what it played).
    void play(int player, double from_sec = 0.0);
    // Starts several players in the same mixing step, all at from_sec.
    void play_together(const QVector<int>& players, double from_sec = 0.0);
    void stop(int player);
    bool is_playing(int player) const;
    double playback_position(int player) const;

    // The linear gain a player's sound is mixed at: its own level, its bus and
    // the master, zero when either bus is muted.
    double effective_gain(int player) const;

    // Capture only: mixes the next frames and returns them interleaved
    // (left, right) as floats. Empty for the other outputs.
    QVector<float> render(int frames);

private:
    struct State;
    std::unique_ptr<State> _s;
    void _refresh_gain(int player);
    void _refresh_all_gains();
    bool _current() const;
};
