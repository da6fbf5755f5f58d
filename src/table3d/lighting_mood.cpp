/*
 * Builds the named moods, mixes two of them and converts their values for Qt Quick 3D. Moods are
 * plain values: preset overwrites a rest mood, blend returns a new one, and no state is shared.
 * The ambient colour goes through both transfer functions before to_qcolor clamps it.
 */
#include "lighting_mood.h"

#include <algorithm>
#include <cmath>

namespace {
QVector3D lerp3(const QVector3D& a, const QVector3D& b, double t) { return a + (b - a) * float(t); }
double lerp(double a, double b, double t) { return a + (b - a) * t; }
}  // namespace

LightingMood LightingMood::preset(const QString& name, int focus_rel) {
    LightingMood m;
    // Sets eight of the nine values; spot_position stays at rest unless the dim_focus branch moves
    // it.
    const auto set = [&m](double spot, QVector3D colour, double cone, double key, double fill, double amb,
                          double exp, QVector4D tint) {
        m.spot_energy = spot;
        m.spot_color = colour;
        m.spot_cone_deg = cone;
        m.key_energy = key;
        m.fill_energy = fill;
        m.ambient_energy = amb;
        m.exposure = exp;
        m.felt_tint = tint;
    };
    if (name == QLatin1String("dim_focus")) {
        set(7.4, {1.0f, 0.91f, 0.78f}, 26, 0.46, 0.16, 0.26, 0.98, {0.68f, 0.72f, 0.8f, 1});
        if (focus_rel >= 0 && focus_rel <= 3) {
            // (0, 8.8, 2.2) turned by rel quarter turns counter-clockwise seen from above
            static const QVector3D over_seat[4] = {{0, 8.8f, 2.2f}, {2.2f, 8.8f, 0}, {0, 8.8f, -2.2f}, {-2.2f, 8.8f, 0}};
            m.spot_position = over_seat[focus_rel];
        }
    } else if (name == QLatin1String("gold_bloom")) {
        set(8.4, {1.0f, 0.88f, 0.56f}, 44, 0.82, 0.22, 0.42, 1.12, {1.08f, 0.96f, 0.74f, 1});
    } else if (name == QLatin1String("ink_night")) {
        set(3.2, {0.72f, 0.84f, 1.0f}, 28, 0.34, 0.36, 0.22, 0.92, {0.45f, 0.52f, 0.68f, 1});
    } else if (name == QLatin1String("crimson_win")) {
        set(7.8, {1.0f, 0.72f, 0.54f}, 40, 0.7, 0.2, 0.32, 1.04, {0.95f, 0.62f, 0.56f, 1});
    }
    return m;
}

LightingMood LightingMood::blend(const LightingMood& a, const LightingMood& b, double t) {
    // Returning b itself avoids the rounding of a + (b - a) and stops a t past 1 from
    // overshooting.
    if (t >= 1.0) return b;
    LightingMood m;
    m.spot_energy = lerp(a.spot_energy, b.spot_energy, t);
    m.spot_color = lerp3(a.spot_color, b.spot_color, t);
    m.spot_position = lerp3(a.spot_position, b.spot_position, t);
    m.spot_cone_deg = lerp(a.spot_cone_deg, b.spot_cone_deg, t);
    m.key_energy = lerp(a.key_energy, b.key_energy, t);
    m.fill_energy = lerp(a.fill_energy, b.fill_energy, t);
    m.ambient_energy = lerp(a.ambient_energy, b.ambient_energy, t);
    m.exposure = lerp(a.exposure, b.exposure, t);
    m.felt_tint = a.felt_tint + (b.felt_tint - a.felt_tint) * float(t);
    return m;
}

// The two branches meet where linear_to_srgb switches too: 0.04045 / 12.92 is about 0.0031308.
// Change both functions together.
double LightingMood::srgb_to_linear(double c) {
    c = std::max(0.0, c);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double LightingMood::linear_to_srgb(double c) {
    c = std::max(0.0, c);
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

QColor LightingMood::to_qcolor(const QVector3D& rgb) {
    const auto c = [](float v) { return float(std::clamp(double(v), 0.0, 1.0)); };
    return QColor::fromRgbF(c(rgb.x()), c(rgb.y()), c(rgb.z()));
}

// At rest, red 0.8 is about 0.604 in linear light, times 0.32 is 0.193, which converts back to
// about 0.477.
QColor LightingMood::qt_ambient_color() const {
    const auto conv = [this](float c) { return float(linear_to_srgb(srgb_to_linear(c) * ambient_energy)); };
    return to_qcolor({conv(AMBIENT_COLOR.x()), conv(AMBIENT_COLOR.y()), conv(AMBIENT_COLOR.z())});
}

// d must be above 0, because CONSTANT is 0. At 10 the divisor is 6.82 + 8.3 = 15.12, so the result
// is about 0.066; wanted gives about 0.067.
double SpotFades::qt_attenuation(double d) {
    return 1.0 / (CONSTANT + LINEAR * 0.01 * d + QUADRATIC * 0.0001 * d * d);
}

double SpotFades::wanted(double d) {
    // Past RANGE 1 - n is negative, and squaring it without the max would make the light grow
    // again.
    const double n = std::pow(d / RANGE, 4.0);
    const double window = std::pow(std::max(0.0, 1.0 - n), 2.0);
    return window * std::pow(d, -DECAY);
}
