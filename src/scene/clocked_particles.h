#pragma once
// Runs a Qt Quick 3D particle system (ParticleSystem3D) on a channel of the
// game clock instead of Qt's own animation timer, so a hit-stop slows the
// particles with everything else and a test's manual clock steps them. The
// system is stopped (running false) and its `time` is advanced by the
// channel's delta on every tick. Lives as a child of the system.
#include <QMetaProperty>
#include <QObject>
#include <QPointer>

#include "game_clock.h"

class ClockedParticles : public QObject {
    Q_OBJECT
public:
    ClockedParticles(QObject* particle_system, GameClock* clock,
                     GameClock::Channel channel = GameClock::Channel::Scaled);
    // Restarts the system's time at zero.
    void restart();
    double seconds() const { return _seconds; }

private:
    void on_tick(double scaled_dt, double real_dt);
    QPointer<QObject> _system;
    QMetaProperty _time;
    GameClock::Channel _channel;
    double _seconds = 0;
};
