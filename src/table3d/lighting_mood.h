#pragma once
// The nine values a lighting mood of the table sets, the named presets, the
// blend between two moods and how each value is written in Qt Quick 3D's
// terms. Pure: no scene objects, so tests run it without a window.
//
// Energies are the room's light energies; Qt takes them as brightness as
// they are. Qt's spot cone is measured edge to edge, ours from the axis to
// the edge. Qt has no ambient light in the environment: the rim light
// carries it as its ambientColor, which Qt adds unscaled by the light's
// brightness after reading it as sRGB, so the ambient colour is scaled by
// its energy in linear light and converted back.
#include <QColor>
#include <QString>
#include <QVector3D>
#include <QVector4D>

struct LightingMood {
    double spot_energy = 2.65;
    QVector3D spot_color{1.0f, 0.91f, 0.78f};
    QVector3D spot_position{-1.35f, 9.6f, 1.55f};
    double spot_cone_deg = 48.0;  // from the axis to the edge
    double key_energy = 1.72;
    double fill_energy = 0.16;
    double ambient_energy = 0.32;
    double exposure = 1.11;
    QVector4D felt_tint{1, 1, 1, 1};

    // The values the scene is built with.
    static LightingMood rest() { return {}; }
    // The mood a preset names; any name outside the table ("normal", empty)
    // is the rest mood. "dim_focus" with focus_rel 0-3 moves the spot over
    // that seat; every other preset and focus value keeps the rest position.
    static LightingMood preset(const QString& name, int focus_rel = -1);
    // Every value from a toward b by t (0..1), colours component-wise.
    static LightingMood blend(const LightingMood& a, const LightingMood& b, double t);

    // ---- Qt units
    static inline const QVector3D AMBIENT_COLOR{0.8f, 0.85f, 0.94f};
    // Share of the cone at full brightness (Qt's innerConeAngle); the
    // smooth fall-off between it and the edge stands in for the cone
    // attenuation of 1.65.
    static constexpr double INNER_CONE_SHARE = 0.5;
    double qt_cone_angle() const { return spot_cone_deg * 2.0; }
    double qt_inner_cone_angle() const { return qt_cone_angle() * INNER_CONE_SHARE; }
    QColor qt_spot_color() const { return to_qcolor(spot_color); }
    // The rim light's ambientColor for this mood's ambient energy.
    QColor qt_ambient_color() const;

    static QColor to_qcolor(const QVector3D& rgb);
    static double srgb_to_linear(double c);
    static double linear_to_srgb(double c);
};

// Distance fades of the key spot: Qt divides a point or spot light by
// constantFade + linearFade * 0.01 * d + quadraticFade * 0.0001 * d^2, which
// these values fit to d^-1.15 (faded out toward the range of 24) over the
// distances from the spot to the felt under its cone (9.6 to 14).
struct SpotFades {
    static constexpr double CONSTANT = 0.0;
    static constexpr double LINEAR = 68.2;
    static constexpr double QUADRATIC = 830.0;
    static constexpr double RANGE = 24.0;
    static constexpr double DECAY = 1.15;
    // What Qt's fades make of a distance.
    static double qt_attenuation(double d);
    // The fall-off they stand in for.
    static double wanted(double d);
};
