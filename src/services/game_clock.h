#pragma once
// The game clock: one per-frame tick fed from outside (the window's frame
// driver in the client, a test's manual steps in tests), a scaled channel
// that follows the global time scale (hit-stop lowers it) and a real-time
// channel that ignores it. Timers and tweens run on either channel, so every
// timed behaviour of the client is deterministic under a manual clock: a
// clock that nobody drives is a manual clock.
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Tween;

class GameClock : public QObject {
    Q_OBJECT
public:
    enum class Channel { Scaled, Real };
    using TimerId = std::uint64_t;

    explicit GameClock(QObject* parent = nullptr);
    ~GameClock() override;

    // The client's clock, reachable by name from everywhere. Created on first
    // use (owned by the application object when one exists); tests that need
    // isolation construct their own instances instead.
    static GameClock* instance();

    // Advances both channels by real_dt seconds (negative counts as zero):
    // the real channel by real_dt, the scaled one by real_dt * time_scale.
    // Fires due timers, steps the tweens, then emits ticked. A tick called
    // from inside a callback of the same clock is ignored.
    void tick(double real_dt);
    // Manual stepping for tests: ticks in steps of at most `step` seconds
    // until `seconds` have passed.
    void advance(double seconds, double step = 1.0 / 60.0);

    double time_scale() const { return _time_scale; }
    // Clamped to [0, 100]; 1.0 is normal speed.
    void set_time_scale(double scale);

    double scaled_time() const { return _scaled_time; }
    double real_time() const { return _real_time; }
    double time(Channel ch) const { return ch == Channel::Real ? _real_time : _scaled_time; }
    std::uint64_t frame_count() const { return _frames; }

    // Calls callback once, `delay` seconds of channel time from now (a delay
    // of 0 or less fires on the next tick). When context is given and is
    // destroyed first, the timer is dropped without firing. Returns an id
    // for cancel(); ids are never reused.
    TimerId schedule(double delay, std::function<void()> callback,
                     Channel ch = Channel::Scaled, QObject* context = nullptr);
    // Calls callback every `interval` seconds until cancelled. It fires at
    // most once per tick: after a long stall it fires once and re-arms one
    // interval ahead, so a heartbeat never bursts.
    TimerId schedule_repeating(double interval, std::function<void()> callback,
                               Channel ch = Channel::Scaled, QObject* context = nullptr);
    // After this the callback is never called again (also when cancelled
    // from inside another callback of the same tick). Unknown ids are ignored.
    void cancel(TimerId id);
    bool is_scheduled(TimerId id) const;
    // Seconds of channel time until the timer fires next; -1 when inactive.
    double remaining(TimerId id) const;

    // A new tween owned by the clock; it runs from the next tick on and frees
    // itself (deleteLater) once finished or killed. Hold it in a QPointer to
    // keep a handle beyond that.
    Tween* create_tween(Channel ch = Channel::Scaled);
    // Kills every tween (no callbacks) and cancels every timer.
    void clear();
    int active_tween_count() const;
    int active_timer_count() const;

signals:
    // After timers and tweens of this frame: deltas of both channels.
    void ticked(double scaled_dt, double real_dt);
    void time_scale_changed(double scale);

private:
    struct Timer {
        TimerId id = 0;
        double due = 0;
        double interval = 0;
        Channel channel = Channel::Scaled;
        bool repeating = false;
        bool has_context = false;
        QPointer<QObject> context;
        std::function<void()> callback;
        bool cancelled = false;
    };
    TimerId add_timer(double delay, std::function<void()> callback, Channel ch,
                      bool repeating, QObject* context);
    const Timer* find_timer(TimerId id) const;
    void fire_timers();
    void step_tweens(double scaled_dt, double real_dt);

    double _time_scale = 1.0;
    double _scaled_time = 0.0;
    double _real_time = 0.0;
    std::uint64_t _frames = 0;
    bool _ticking = false;
    TimerId _next_id = 1;
    std::vector<std::shared_ptr<Timer>> _timers;
    std::vector<Timer*> _due;  // fire_timers' buffer, kept between frames
    std::vector<QPointer<Tween>> _tweens;
};
