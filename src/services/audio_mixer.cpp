/*
 * Turns files held in memory into 16-bit samples, hands them to OpenAL buffers and plays them
 * through sources whose loudness is worked out here. State keeps buses, sounds and players in
 * vectors, and the ids handed out are positions in them. Setters record the new value first and
 * then pass it to OpenAL if a context is open, so levels and ids can still be read back without
 * one. A change of level, whether of a player or a bus, ends in _refresh_gain, which writes the
 * product from effective_gain to the source. To be heard, a player needs a sound added and
 * assigned before it is played.
 */
#include "audio_mixer.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Amplitude scale: 0 dB gives 1, -20 dB gives 0.1, and +20 dB gives 10. Adding decibels is the
// same as multiplying these factors, which effective_gain relies on.
double db_to_linear(double db) { return std::pow(10.0, db / 20.0); }

// libsndfile reads from memory through these callbacks, so Qt resources and
// plain files decode the same way.
struct MemoryFile {
    // Borrowed, not copied: the bytes must outlive the libsndfile handle. decode closes the handle
    // before it returns.
    const QByteArray* data = nullptr;
    // Stays between 0 and the data size; both mem_seek and mem_read keep it there.
    sf_count_t pos = 0;
};

sf_count_t mem_length(void* user) { return static_cast<MemoryFile*>(user)->data->size(); }

// An offset outside the data is clamped instead of refused. In a 100-byte file, SEEK_END with +10
// lands on 100, where the next read returns 0.
sf_count_t mem_seek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    sf_count_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->data->size() : 0;
    f->pos = std::clamp<sf_count_t>(base + offset, 0, f->data->size());
    return f->pos;
}

// May return less than asked: with 100 bytes, pos 90 and count 20, it copies 10. At the end it
// returns 0, which libsndfile takes as end of file.
sf_count_t mem_read(void* ptr, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    sf_count_t n = std::min<sf_count_t>(count, f->data->size() - f->pos);
    if (n <= 0) return 0;
    std::memcpy(ptr, f->data->constData() + f->pos, static_cast<size_t>(n));
    f->pos += n;
    return n;
}

// Fills the write slot of SF_VIRTUAL_IO; decode opens for reading only.
sf_count_t mem_write(const void*, sf_count_t, void*) { return 0; }
sf_count_t mem_tell(void* user) { return static_cast<MemoryFile*>(user)->pos; }

}  // namespace

struct AudioMixer::State {
    struct Bus {
        QString name;
        double volume_db = 0.0;
        bool mute = false;
    };
    struct Sound {
        // Remains 0 for a sound added while no context is open; its length is known all the same.
        ALuint buffer = 0;
        double length = 0.0;
    };
    struct Player {
        ALuint source = 0;
        int bus = -1;
        bool positional = false;
        // Index into sounds, or -1 for none; play_together skips a player at -1.
        int sound = -1;
        double volume_db = 0.0;
        double pitch = 1.0;
        double pan = 0.0;
        double distance_gain = 1.0;
        bool looping = false;
    };

    Output output = Output::None;
    int sample_rate = 44100;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    // Set only for Capture, and null if the loopback entry point was not found; render checks it.
    LPALCRENDERSAMPLESSOFT render_samples = nullptr;
    std::vector<Bus> buses;
    std::vector<Sound> sounds;  // a freed sound keeps its slot with buffer 0
    std::vector<Player> players;
};

AudioMixer::AudioMixer(Output output, int sample_rate) : _s(std::make_unique<State>()) {
    _s->output = output;
    _s->sample_rate = sample_rate;
    // The order of BUS_NAMES fixes the bus indices, from 0 for "Master" to 4 for "Ceremony".
    for (const QString& name : BUS_NAMES) _s->buses.push_back({name, 0.0, false});

    // HRTF off: plain stereo panning, the same on every machine.
    const ALCint no_hrtf[] = {ALC_HRTF_SOFT, ALC_FALSE, 0};
    if (output == Output::Device) {
        _s->device = alcOpenDevice(nullptr);
        if (_s->device) _s->context = alcCreateContext(_s->device, no_hrtf);
    } else if (output == Output::Capture && alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        // Extension functions are looked up at run time. This one is asked for with a null device
        // because it is what creates the device.
        auto open_loopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        if (open_loopback) _s->device = open_loopback(nullptr);
        if (_s->device) {
            _s->render_samples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
                alcGetProcAddress(_s->device, "alcRenderSamplesSOFT"));
            // A loopback context needs its sample format at creation. Stereo floats match the two
            // values per frame that render allocates; another format here would need another
            // buffer size there.
            const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                    ALC_FORMAT_TYPE_SOFT,     ALC_FLOAT_SOFT,
                                    ALC_FREQUENCY,            sample_rate,
                                    ALC_HRTF_SOFT,            ALC_FALSE,
                                    0};
            _s->context = alcCreateContext(_s->device, attrs);
        }
    }
    // Keeps device and context either both set or both null. The destructor returns early without
    // a context, so a device left alone here would never be closed.
    if (_s->device && !_s->context) {
        alcCloseDevice(_s->device);
        _s->device = nullptr;
    }
    if (_s->context) {
        alcMakeContextCurrent(_s->context);
        // No distance model: placement is a pan, levels are ours.
        alDistanceModel(AL_NONE);
        alListener3f(AL_POSITION, 0.f, 0.f, 0.f);
    }
}

// The order matters: OpenAL refuses to delete a buffer still attached to a source, so sources go
// first. The context is then released and destroyed before the device, which can't be closed while
// it has a context.
AudioMixer::~AudioMixer() {
    if (!_s->context) return;
    alcMakeContextCurrent(_s->context);
    for (auto& p : _s->players) {
        alSourceStop(p.source);
        alDeleteSources(1, &p.source);
    }
    for (auto& s : _s->sounds)
        if (s.buffer) alDeleteBuffers(1, &s.buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(_s->context);
    alcCloseDevice(_s->device);
}

// OpenAL calls act on whichever context is current in the process, so code here calls this before
// touching a source or buffer. False means there is nothing to call, and only the stored state
// changes.
bool AudioMixer::_current() const {
    if (!_s->context) return false;
    if (alcGetCurrentContext() != _s->context) alcMakeContextCurrent(_s->context);
    return true;
}

bool AudioMixer::is_open() const { return _s->context != nullptr; }
AudioMixer::Output AudioMixer::output() const { return _s->output; }
int AudioMixer::sample_rate() const { return _s->sample_rate; }

int AudioMixer::bus_index(const QString& name) const {
    for (size_t i = 0; i < _s->buses.size(); ++i)
        if (_s->buses[i].name == name) return int(i);
    return -1;
}

void AudioMixer::set_bus_volume_db(int bus, double db) {
    if (bus < 0 || bus >= int(_s->buses.size())) return;
    _s->buses[bus].volume_db = db;
    _refresh_all_gains();
}

double AudioMixer::bus_volume_db(int bus) const {
    if (bus < 0 || bus >= int(_s->buses.size())) return 0.0;
    return _s->buses[bus].volume_db;
}

// Mute is kept apart from the volume, so unmuting brings back the level set before or during the
// mute.
void AudioMixer::set_bus_mute(int bus, bool mute) {
    if (bus < 0 || bus >= int(_s->buses.size())) return;
    _s->buses[bus].mute = mute;
    _refresh_all_gains();
}

bool AudioMixer::is_bus_mute(int bus) const {
    if (bus < 0 || bus >= int(_s->buses.size())) return false;
    return _s->buses[bus].mute;
}

AudioMixer::Decoded AudioMixer::decode(const QByteArray& data) {
    Decoded d;
    if (data.isEmpty()) return d;
    MemoryFile file{&data, 0};
    SF_VIRTUAL_IO io{mem_length, mem_seek, mem_read, mem_write, mem_tell};
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sf) return d;
    // Only mono and stereo pass, the two layouts add_sound has an OpenAL format for.
    if (info.frames <= 0 || info.channels < 1 || info.channels > 2 || info.samplerate <= 0) {
        sf_close(sf);
        return d;
    }
    d.pcm.resize(size_t(info.frames) * size_t(info.channels));
    // Counts frames, not single samples, and can deliver fewer than the header promised. If 1000
    // stereo frames are announced and 900 arrive, the 2000 values are cut to 1800, so no silent
    // tail remains.
    const sf_count_t got = sf_readf_short(sf, d.pcm.data(), info.frames);
    sf_close(sf);
    if (got <= 0) return {};
    d.pcm.resize(size_t(got) * size_t(info.channels));
    d.channels = info.channels;
    d.sample_rate = info.samplerate;
    return d;
}

int AudioMixer::add_sound(const Decoded& d) {
    const long long frames = d.frames();
    // frames() is 0 when channels is 0, so an empty Decoded is turned away before the division
    // below.
    if (frames <= 0 || d.channels > 2 || d.sample_rate <= 0) return -1;
    State::Sound sound;
    // In seconds at normal pitch: 22050 frames at 44100 Hz give 0.5.
    sound.length = double(frames) / d.sample_rate;
    if (_current()) {
        alGenBuffers(1, &sound.buffer);
        alBufferData(sound.buffer, d.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, d.pcm.data(),
                     ALsizei(d.pcm.size() * sizeof(short)), d.sample_rate);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &sound.buffer);
            return -1;
        }
    }
    _s->sounds.push_back(sound);
    return int(_s->sounds.size()) - 1;
}

int AudioMixer::load_sound(const QByteArray& data) { return add_sound(decode(data)); }

double AudioMixer::sound_length(int sound) const {
    if (sound < 0 || sound >= int(_s->sounds.size())) return 0.0;
    return _s->sounds[sound].length;
}

int AudioMixer::sound_count() const { return int(_s->sounds.size()); }

// Buffers are detached from the players before being deleted, for the same reason as in the
// destructor. Players survive with their levels and buses, but sound ids from before become
// invalid, since numbering starts again at 0.
void AudioMixer::clear_sounds() {
    if (_current()) {
        for (auto& p : _s->players) {
            alSourceStop(p.source);
            alSourcei(p.source, AL_BUFFER, 0);
        }
        for (auto& s : _s->sounds)
            if (s.buffer) alDeleteBuffers(1, &s.buffer);
    }
    // Without this reset, play_together would index the emptied sounds vector.
    for (auto& p : _s->players) p.sound = -1;
    _s->sounds.clear();
}

int AudioMixer::create_player(int bus, bool positional) {
    State::Player p;
    p.bus = bus;
    p.positional = positional;
    if (_current()) {
        alGenSources(1, &p.source);
        alSourcef(p.source, AL_ROLLOFF_FACTOR, 0.f);
        // OpenAL's default ceiling of 1 would cut off any boost above 0 dB; 16 leaves room up to
        // about +24 dB.
        alSourcef(p.source, AL_MAX_GAIN, 16.f);
        // Positions are taken relative to the listener, so the coordinates from set_pan are
        // directly a direction.
        alSourcei(p.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(p.source, AL_POSITION, 0.f, 0.f, 0.f);
    }
    _s->players.push_back(p);
    int id = int(_s->players.size()) - 1;
    // Applies the bus levels already in force, so a player created after a volume change starts at
    // the right gain.
    _refresh_gain(id);
    return id;
}

int AudioMixer::player_count() const { return int(_s->players.size()); }

void AudioMixer::set_player_sound(int player, int sound) {
    if (player < 0 || player >= int(_s->players.size())) return;
    auto& p = _s->players[player];
    // An unknown sound id empties the player instead of leaving the old sound in place.
    if (sound < 0 || sound >= int(_s->sounds.size())) sound = -1;
    p.sound = sound;
    if (_current()) {
        // OpenAL rejects a new buffer on a source that is playing, so the stop must come first.
        alSourceStop(p.source);
        alSourcei(p.source, AL_BUFFER, sound >= 0 ? ALint(_s->sounds[sound].buffer) : 0);
    }
}

int AudioMixer::player_sound(int player) const {
    if (player < 0 || player >= int(_s->players.size())) return -1;
    return _s->players[player].sound;
}

int AudioMixer::player_bus(int player) const {
    if (player < 0 || player >= int(_s->players.size())) return -1;
    return _s->players[player].bus;
}

void AudioMixer::set_volume_db(int player, double db) {
    if (player < 0 || player >= int(_s->players.size())) return;
    _s->players[player].volume_db = db;
    _refresh_gain(player);
}

double AudioMixer::volume_db(int player) const {
    if (player < 0 || player >= int(_s->players.size())) return 0.0;
    return _s->players[player].volume_db;
}

void AudioMixer::set_pitch(int player, double pitch) {
    if (player < 0 || player >= int(_s->players.size())) return;
    auto& p = _s->players[player];
    // Keeps the pitch above zero: 0 or a negative value becomes 0.01, and pitch() reports that
    // clamped value.
    p.pitch = std::max(0.01, pitch);
    if (_current()) alSourcef(p.source, AL_PITCH, float(p.pitch));
}

double AudioMixer::pitch(int player) const {
    if (player < 0 || player >= int(_s->players.size())) return 1.0;
    return _s->players[player].pitch;
}

void AudioMixer::set_looping(int player, bool looping) {
    if (player < 0 || player >= int(_s->players.size())) return;
    auto& p = _s->players[player];
    p.looping = looping;
    if (_current()) alSourcei(p.source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
}

// Has no effect on a player created as non-positional. OpenAL places mono sounds only; a stereo
// sound keeps its own left and right.
void AudioMixer::set_pan(int player, double pan, double distance_gain) {
    if (player < 0 || player >= int(_s->players.size())) return;
    auto& p = _s->players[player];
    if (!p.positional) return;
    p.pan = std::clamp(pan, -1.0, 1.0);
    p.distance_gain = std::clamp(distance_gain, 0.0, 1.0);
    if (_current()) {
        // On a unit circle in front of the listener: full left at -1, centre
        // at 0, full right at +1.
        float x = float(p.pan);
        // Keeps the distance at 1: pan 0.6 gives x 0.6 and z -0.8. The max stops rounding from
        // putting a negative number under the root.
        float z = -float(std::sqrt(std::max(0.0, 1.0 - p.pan * p.pan)));
        alSource3f(p.source, AL_POSITION, x, 0.f, z);
    }
    _refresh_gain(player);
}

double AudioMixer::pan(int player) const {
    if (player < 0 || player >= int(_s->players.size())) return 0.0;
    return _s->players[player].pan;
}

void AudioMixer::play(int player, double from_sec) { play_together({player}, from_sec); }

void AudioMixer::play_together(const QVector<int>& players, double from_sec) {
    if (!_current()) return;
    std::vector<ALuint> sources;
    for (int id : players) {
        if (id < 0 || id >= int(_s->players.size())) continue;
        auto& p = _s->players[id];
        if (p.sound < 0) continue;
        alSourceStop(p.source);
        alSourceRewind(p.source);
        double len = _s->sounds[p.sound].length;
        double at = from_sec;
        // A looping sound wraps the start time into its length, so 23 s into a 10 s loop starts at
        // 3 s. For a sound that does not loop, a time at or past the end fails the next test and
        // it starts from 0.
        if (p.looping && len > 0) at = std::fmod(std::max(0.0, at), len);
        if (at > 0 && at < len) alSourcef(p.source, AL_SEC_OFFSET, float(at));
        sources.push_back(p.source);
    }
    // One call for the whole list keeps the sources in step; separate calls could fall into
    // different mixing steps.
    if (!sources.empty()) alSourcePlayv(ALsizei(sources.size()), sources.data());
}

// The sound stays assigned, so play can start it again.
void AudioMixer::stop(int player) {
    if (player < 0 || player >= int(_s->players.size())) return;
    if (_current()) alSourceStop(_s->players[player].source);
}

bool AudioMixer::is_playing(int player) const {
    if (player < 0 || player >= int(_s->players.size()) || !_current()) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(_s->players[player].source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

double AudioMixer::playback_position(int player) const {
    if (player < 0 || player >= int(_s->players.size()) || !_current()) return 0.0;
    ALfloat sec = 0.f;
    alGetSourcef(_s->players[player].source, AL_SEC_OFFSET, &sec);
    return sec;
}

// Needs no open device. A player at -6 dB on a bus at -4 dB with the master at 0 dB comes to -10
// dB, a factor of about 0.316.
double AudioMixer::effective_gain(int player) const {
    if (player < 0 || player >= int(_s->players.size())) return 0.0;
    const auto& p = _s->players[player];
    double gain = db_to_linear(p.volume_db) * (p.positional ? p.distance_gain : 1.0);
    const int master = bus_index("Master");
    for (int bus : {p.bus, master}) {
        // A player with an invalid bus index is still scaled by the master.
        if (bus < 0 || bus >= int(_s->buses.size())) continue;
        if (_s->buses[bus].mute) return 0.0;
        gain *= db_to_linear(_s->buses[bus].volume_db);
        if (bus == master) break;  // a player on the master bus counts it once
    }
    return gain;
}

// Does not check the id; callers pass one they have already validated.
void AudioMixer::_refresh_gain(int player) {
    if (!_current()) return;
    alSourcef(_s->players[player].source, AL_GAIN, float(effective_gain(player)));
}

void AudioMixer::_refresh_all_gains() {
    for (int i = 0; i < int(_s->players.size()); ++i) _refresh_gain(i);
}

QVector<float> AudioMixer::render(int frames) {
    if (_s->output != Output::Capture || !_s->render_samples || frames <= 0 || !_current())
        return {};
    // Two floats per frame: 441 frames fill 882 values, which is 10 ms of sound at 44100 Hz.
    QVector<float> out(frames * 2);
    _s->render_samples(_s->device, out.data(), frames);
    return out;
}
