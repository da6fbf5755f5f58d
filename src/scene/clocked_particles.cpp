#include "clocked_particles.h"

#include <cmath>

#include "scene_factory.h"

ClockedParticles::ClockedParticles(QObject* particle_system, GameClock* clock, GameClock::Channel channel)
    : QObject(particle_system), _system(particle_system), _channel(channel) {
    SceneFactory::set(_system, QStringLiteral("running"), false);
    // Checked (and reported when missing) once; the ticks then write through
    // the property itself, which costs no allocation per frame.
    if (SceneFactory::set(_system, QStringLiteral("time"), 0))
        _time = _system->metaObject()->property(_system->metaObject()->indexOfProperty("time"));
    if (clock) connect(clock, &GameClock::ticked, this, &ClockedParticles::on_tick);
}

void ClockedParticles::restart() {
    _seconds = 0;
    if (_system) SceneFactory::set(_system, QStringLiteral("time"), 0);
}

void ClockedParticles::on_tick(double scaled_dt, double real_dt) {
    if (!_system) return;
    _seconds += _channel == GameClock::Channel::Real ? real_dt : scaled_dt;
    if (_time.isValid()) _time.write(_system, int(std::lround(_seconds * 1000.0)));
}
