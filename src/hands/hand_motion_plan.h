#pragma once
// The motions of a hand avatar as plain data: where a seat's hand rests,
// where it must stand to put its fingertip over a point, and each motion as
// a list of steps that run one after another, every step a set of parts that
// run side by side (each with its delay, duration, easing and target). The
// avatar turns a plan into one tween; nothing here touches a scene.
//
// Seats are relative (0 the viewer, 1 right, 2 far, 3 left). Y(a) turns
// about the vertical axis, +z toward +x for a positive a, so Y(r * 90)
// carries the viewer's side of the table to seat r's side.
#include <QEasingCurve>
#include <QString>
#include <QVector3D>

#include <vector>

namespace HandMotionPlan {

// Y(degrees) applied to v.
QVector3D seat_rotate(double degrees, const QVector3D& v);

struct Placement {
    QVector3D position;  // the wrist (the avatar's node), world frame
    double yaw = 0;      // degrees about the vertical axis
};

// The rest point of seat r's hand: Y(r * 90) (lateral, 0.9, 6.25), yaw r * 90.
Placement seat_rest_transform(int rel, double lateral = 0.75);
// Where the wrist stands so that the fingertip is `height` above target
// (never lower than 0.28 above the felt), turned `yaw_bias` degrees from the
// seat's own direction.
Placement aim_hand_at(const QVector3D& target, int rel, double height = 0.44, double yaw_bias = -16);
// Where the fingertip sits relative to the wrist at that yaw.
QVector3D fingertip_offset(double yaw);

// "expo-out" is OutExpo, "quad in-out" InOutQuad; a curve named without a
// direction ("cubic", "back") is in-out; an empty or unknown name linear.
QEasingCurve::Type easing_from_name(const QString& name);

// The table's sweep length for a revealed row of that many tiles.
double reveal_sweep_duration(int tiles);

enum class Channel {
    Position,     // the avatar's position, to `point`
    Yaw,          // the avatar's yaw, to `value` (a plain number)
    Wrist,        // the wrist joint's Euler angles, to `point` (degrees)
    Opacity,      // the hand's overall opacity, to `value` (from `from` when has_from)
    EffectScale,  // the effect node's scale, to `point`
    EffectAlpha,  // the effect material's alpha, to `value`
    EffectYaw,    // the effect node's yaw, to `value`
    Pose,         // the finger pose `pose` over `value` seconds (instant)
    Impact,       // free the held tile and call the motion's callback
    FreeEffect,   // free the effect node
    Pause,        // only time passes
    Done,         // busy mark off, avatar hidden
};

struct Part {
    Channel channel = Channel::Pause;
    double delay = 0;
    double duration = 0;
    QEasingCurve::Type easing = QEasingCurve::Linear;
    QVector3D point;
    double value = 0;
    bool has_from = false;
    double from = 0;
    QString pose;
    double end() const { return delay + duration; }
};

struct Step {
    std::vector<Part> parts;
    double length() const;
};

enum class Start {
    ContinueIfShown,  // from where the hand is when it shows (opacity > 0.15)
    AtRest,           // always from the rest point, opacity 0
};
enum class Effect { None, Aura, Torus };

struct Plan {
    QString name;
    Start start = Start::AtRest;
    Placement rest;            // the start's rest point
    bool sets_start_wrist = false;
    QVector3D start_wrist;     // degrees
    QString pose;              // the finger pose set as the motion starts
    double pose_duration = 0;
    bool holds_tile = false;
    Effect effect = Effect::None;
    std::vector<Step> steps;

    double duration() const;
    // Seconds from the start to the first step holding a part of that
    // channel; -1 without one.
    double time_of(Channel channel) const;
};

// Whether a hand that is visible with that opacity carries on from where it is.
bool continues_from_current(bool visible, double opacity);

Plan draw(const QVector3D& wall_world, int rel);
Plan discard(const QVector3D& target_world, int rel);
Plan kai_jin(const QVector3D& tile_world, int rel);
Plan meld(const QVector3D& meld_target_world, int rel);
Plan zimo_slam(const QVector3D& target_world, int rel);
Plan reveal_sweep(const QVector3D& row_start_world, const QVector3D& row_end_world, int rel, double sweep_dur = 0.28);

}  // namespace HandMotionPlan
