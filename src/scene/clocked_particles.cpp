/*
 * Stops a particle system's own running and drives its time property by hand: the constructor
 * looks the property up, and each clock tick adds to a running total in seconds and writes it out
 * in whole milliseconds.
 */
#include "clocked_particles.h"

#include <algorithm>
#include <cmath>

#include "scene_factory.h"

ClockedParticles::ClockedParticles(QObject* particle_system, GameClock* clock, GameClock::Channel channel,
                                   double start_seconds)
    : QObject(particle_system),
      _system(particle_system),
      _channel(channel),
      _start(std::max(0.0, start_seconds)),
      _seconds(_start) {
    SceneFactory::set(_system, QStringLiteral("running"), false);
    // Checked (and reported when missing) once; the ticks then write through
    // the property itself, which costs no allocation per frame.
    if (SceneFactory::set(_system, QStringLiteral("time"), int(std::lround(_start * 1000.0))))
        _time = _system->metaObject()->property(_system->metaObject()->indexOfProperty("time"));
    if (clock) connect(clock, &GameClock::ticked, this, &ClockedParticles::on_tick);
}

void ClockedParticles::restart() {
    _seconds = _start;
    if (_system) SceneFactory::set(_system, QStringLiteral("time"), int(std::lround(_seconds * 1000.0)));
}

void ClockedParticles::set_speed(double factor) { _speed = std::max(0.0, factor); }

void ClockedParticles::on_tick(double scaled_dt, double real_dt) {
    if (!_system) return;
    // The total stays unrounded, so fractions of a millisecond are not lost: ticks of 16.6 ms
    // write 17, 33 and 50, where adding up rounded steps would give 17, 34 and 51.
    _seconds += (_channel == GameClock::Channel::Real ? real_dt : scaled_dt) * _speed;
    if (_time.isValid()) _time.write(_system, int(std::lround(_seconds * 1000.0)));
}
