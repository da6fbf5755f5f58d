/*
 * Turns pointer positions and frame times into layer offsets: pointer_moved stores a target, and
 * step advances the clock and the smoothed offset that the whole frame derives from.
 */
#include "lobby_motion.h"

#include <algorithm>
#include <cmath>

#include "app_config.h"

bool LobbyMotion::pointer_moved(double p, double q, double w, double h, bool reduce_motion) {
    const QPointF before = _target;
    if (reduce_motion) {
        _target = QPointF(0, 0);
    } else {
        if (w <= 10 || h <= 10) return false;
        // Across a width of 1000, p = 750 gives 0.5 and p = 0 gives -1; positions outside are
        // clamped.
        _target = QPointF(std::clamp(2 * p / w - 1, -1.0, 1.0), std::clamp(2 * q / h - 1, -1.0, 1.0));
    }
    return _target != before;
}

LobbyMotion::Frame LobbyMotion::step(double dt, bool r) {
    _t += dt;
    const double t = _t;
    const QPointF drift = r ? QPointF(0, 0) : QPointF(0.28 * std::sin(0.52 * t), 0.18 * std::cos(0.38 * t));
    const QPointF goal = r ? QPointF(0, 0) : 0.65 * _target + drift;
    // A frame of 1/60 s closes 7.5 % of the gap. From about 0.22 s the factor is held at 1, so a
    // long stall lands on the goal without overshooting.
    const double k = std::clamp(4.5 * dt, 0.0, 1.0);
    _cur += (goal - _cur) * k;
    const double x = _cur.x(), y = _cur.y();

    Frame f;
    f.t = t;
    f.offset = _cur;
    f.backdrop_pos = QPointF(-5 * x, -3 * y);
    f.hero_scale = r ? 1.0 : 1.0 + 0.004 * std::sin(1.48 * t);
    f.hero_shift = QPointF(-13 * x, -5 * y);
    f.fireflies_pos = QPointF(440 + 8 * x, 560 + 5 * y);
    f.petals_pos = QPointF(560 + 16 * x, -20);
    // the artefact's sway keeps its sine terms under reduced motion too
    f.artifact_rotation = -2.6 * x + 0.8 * std::sin(1.1 * t);
    f.artifact_y = 3.5 * std::sin(1.4 * t) + 4.5 * y;
    return f;
}

double LobbyMotion::typewriter_seconds(int n) { return std::clamp(0.032 * n, 0.32, 1.05); }

QString LobbyMotion::next_host(const QString& current) {
    const QStringList& order = AppConfig::CHARACTER_ORDER;
    const int i = order.indexOf(current);
    if (i < 0) return order.first();
    return order.at((i + 1) % order.size());
}
