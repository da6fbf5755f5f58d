/*
 * Advances a pulse clock and works out camera positions for a shake, an easing return to the rest
 * pose and a fly-in.
 */
#include "table_camera_motion.h"

#include <algorithm>
#include <cmath>

void TableCameraMotion::add_trauma(double intensity) { _trauma = std::clamp(_trauma + intensity, 0.0, 1.0); }

// Writes *out only when it returns true. The clock runs on even during the fly-in.
bool TableCameraMotion::step(double delta, const QVector3D& camera, QVector3D* out) {
    delta = std::max(0.0, delta);
    _t += delta;
    // While the fly-in runs, trauma is neither applied nor decayed.
    if (_flyin) return false;
    if (_trauma > 0.001) {
        _trauma = std::max(0.0, _trauma - TRAUMA_DECAY_PER_SEC * delta);
        *out = BASE_POS + shake_offset(_t, _trauma);
        return true;
    }
    // Closer than 0.01 counts as home. A 1/60 s frame covers 0.2 of the way left, and the cap at 1
    // stops a long frame from overshooting.
    if ((camera - BASE_POS).lengthSquared() > 0.0001f) {
        *out = camera + (BASE_POS - camera) * float(std::min(1.0, HOME_RATE * delta));
        return true;
    }
    return false;
}

QVector3D TableCameraMotion::shake_offset(double t, double trauma) {
    const double a = trauma * trauma * SHAKE_AMPLITUDE;
    return QVector3D(float(std::sin(58.0 * t) * a), float(std::cos(67.0 * t) * a * 0.6), 0.0f);
}

QVector3D TableCameraMotion::flyin_position(double p) {
    const QVector3D start = BASE_POS + FLYIN_POS_OFFSET;
    return start + (BASE_POS - start) * float(p);
}

QVector3D TableCameraMotion::flyin_target(double p) {
    const QVector3D start = BASE_TARGET + FLYIN_TARGET_OFFSET;
    return start + (BASE_TARGET - start) * float(p);
}
