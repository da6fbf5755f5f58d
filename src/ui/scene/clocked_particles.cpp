/*
 * Steps a particle system through its time property on the game clock's ticks, from a running
 * total kept in seconds.
 */
#include "clocked_particles.h"

#include <cmath>

#include "scene_factory.h"

ClockedParticles::ClockedParticles(QObject* particle_system, GameClock* clock, GameClock::Channel channel)
    : QObject(particle_system), _system(particle_system), _channel(channel) {
    SceneFactory::set(_system, QStringLiteral("running"), false);
    SceneFactory::set(_system, QStringLiteral("time"), 0);
    if (clock) connect(clock, &GameClock::ticked, this, &ClockedParticles::on_tick);
}

void ClockedParticles::restart() {
    _seconds = 0;
    if (_system) SceneFactory::set(_system, QStringLiteral("time"), 0);
}

void ClockedParticles::on_tick(double scaled_dt, double real_dt) {
    if (!_system) return;
    _seconds += _channel == GameClock::Channel::Real ? real_dt : scaled_dt;
    // Rounding the total, not each step, stops errors from piling up: three ticks of 0.0166 s give
    // 50 ms, not 51.
    SceneFactory::set(_system, QStringLiteral("time"), int(std::lround(_seconds * 1000.0)));
}
