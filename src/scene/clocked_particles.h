#pragma once
// Runs a Qt Quick 3D particle system (ParticleSystem3D) on a channel of the
// game clock instead of Qt's own animation timer, so a hit-stop slows the
// particles with everything else and a test's manual clock steps them. The
// system is stopped (running false) and its `time` is advanced by the
// channel's delta, times the speed factor, on every tick. Lives as a child
// of the system.
//
// A start time pre-simulates: the system begins that many seconds in, so an
// ambient layer is already in full flow on its first frame.
#include <QMetaProperty>
#include <QObject>
#include <QPointer>

#include "game_clock.h"

class ClockedParticles : public QObject {
    Q_OBJECT
public:
    ClockedParticles(QObject* particle_system, GameClock* clock,
                     GameClock::Channel channel = GameClock::Channel::Scaled, double start_seconds = 0.0);
    // Restarts the system's time at the start time.
    void restart();
    double seconds() const { return _seconds; }
    double start_seconds() const { return _start; }
    // Seconds of system time per second of the channel (not below 0).
    void set_speed(double factor);
    double speed() const { return _speed; }

private:
    void on_tick(double scaled_dt, double real_dt);
    QPointer<QObject> _system;
    QMetaProperty _time;
    GameClock::Channel _channel;
    double _start = 0;
    double _seconds = 0;
    double _speed = 1.0;
};
