/*
 * Builds hand motions as Plan values without running them. A motion function picks a rest point,
 * works out a few wrist placements with aim_hand_at and lists steps made by the small part
 * builders in the unnamed namespace, closing with a withdrawal and a Done mark. Timing follows
 * from the parts: a step lasts until its latest part ends, and a plan lasts as long as its steps
 * added up. Nothing is kept between calls, so equal arguments give equal plans.
 */
#include "hand_motion_plan.h"

#include <QRegularExpression>
#include <QStringList>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace HandMotionPlan {

// Only x and z change; y passes through. At 90 degrees the cosine is 0 and the sine 1, so (0, 0,
// 1) becomes (1, 0, 0).
QVector3D seat_rotate(double degrees, const QVector3D& v) {
    const double a = qDegreesToRadians(degrees);
    const double c = std::cos(a), s = std::sin(a);
    return QVector3D(float(v.x() * c + v.z() * s), v.y(), float(-v.x() * s + v.z() * c));
}

// For rel 1 and lateral 0.95, the point (0.95, 0.9, 6.25) lands at about (6.25, 0.9, -0.95) with
// yaw 90. A positive lateral is thus to the right as that seat faces the table.
Placement seat_rest_transform(int rel, double lateral) {
    return {seat_rotate(rel * 90.0, QVector3D(float(lateral), 0.9f, 6.25f)), rel * 90.0};
}

QVector3D fingertip_offset(double yaw) { return seat_rotate(yaw, QVector3D(-0.14f, -0.22f, -1.5f)); }

// Works backwards from the fingertip: the offset, turned by the same yaw that is returned, is
// subtracted from the wanted tip. With the target at the origin, rel 0, height 0.44 and bias 0,
// the tip is (0, 0.44, 0) and the wrist (0.14, 0.66, 1.5).
Placement aim_hand_at(const QVector3D& target, int rel, double height, double yaw_bias) {
    const double yaw = rel * 90.0 + yaw_bias;
    // The floor applies to the fingertip, not the wrist: a target at y -0.1 with height 0.34 gives
    // 0.24, which is raised to 0.28.
    const QVector3D tip(target.x(), float(std::max(0.28, double(target.y()) + height)), target.z());
    return {tip - fingertip_offset(yaw), yaw};
}

QEasingCurve::Type easing_from_name(const QString& name) {
    const QString n = name.trimmed().toLower();
    if (n.isEmpty()) return QEasingCurve::Linear;
    // "Quad in-out" splits into quad, in and out. The first word is the family and the rest join
    // to "inout", so spaces, hyphens and underscores are interchangeable, but the family must come
    // first.
    QStringList words = n.split(QRegularExpression(QStringLiteral("[-\\s_]+")), Qt::SkipEmptyParts);
    const QString family = words.takeFirst();
    const QString dir = words.join(QString());
    enum { In, Out, InOut } d = InOut;
    // An unknown direction makes the result linear even when the family is known.
    if (dir == QLatin1String("in")) d = In;
    else if (dir == QLatin1String("out")) d = Out;
    else if (dir.isEmpty() || dir == QLatin1String("inout")) d = InOut;
    else return QEasingCurve::Linear;
    using E = QEasingCurve;
    struct Row {
        const char* family;
        E::Type in, out, in_out;
    };
    static const Row rows[] = {
        {"expo", E::InExpo, E::OutExpo, E::InOutExpo},     {"quint", E::InQuint, E::OutQuint, E::InOutQuint},
        {"cubic", E::InCubic, E::OutCubic, E::InOutCubic}, {"quad", E::InQuad, E::OutQuad, E::InOutQuad},
        {"back", E::InBack, E::OutBack, E::InOutBack},
    };
    for (const Row& r : rows)
        if (family == QLatin1String(r.family)) return d == In ? r.in : d == Out ? r.out : r.in_out;
    return E::Linear;
}

// The floor holds up to 10 tiles (0.21 becomes 0.22); 11 tiles give 0.225 and 14 give 0.27.
double reveal_sweep_duration(int tiles) { return std::max(0.22, 0.015 * tiles + 0.06); }

// The comparison is strict: an opacity of exactly 0.15 counts as not shown.
bool continues_from_current(bool visible, double opacity) { return visible && opacity > 0.15; }

// Parts overlap, so the latest end counts and not the sum: a 0.22 travel beside a 0.2 fade delayed
// by 0.05 lasts 0.25. A step that is empty or holds only marks has length 0.
double Step::length() const {
    double l = 0;
    for (const Part& p : parts) l = std::max(l, p.end());
    return l;
}

// For draw this adds 0.16, 0, 0.09, 0.11, 0.25 and 0, giving 0.61 seconds.
double Plan::duration() const {
    double t = 0;
    for (const Step& s : steps) t += s.length();
    return t;
}

// Within a step the first listed part of the channel decides, even if a later one has a shorter
// delay. In discard, Impact follows steps of 0.13, 0.035 and 0.065, so its time is 0.23.
double Plan::time_of(Channel channel) const {
    double t = 0;
    for (const Step& s : steps) {
        for (const Part& p : s.parts)
            if (p.channel == channel) return t + p.delay;
        t += s.length();
    }
    // Zero cannot mean "none", because it is a valid time for a part of the first step.
    return -1;
}

namespace {

Part move(Channel c, const QVector3D& to, double dur, const char* ease = "") {
    Part p;
    p.channel = c;
    p.point = to;
    p.duration = dur;
    p.easing = easing_from_name(QLatin1String(ease));
    return p;
}
Part number(Channel c, double to, double dur, const char* ease = "") {
    Part p;
    p.channel = c;
    p.value = to;
    p.duration = dur;
    p.easing = easing_from_name(QLatin1String(ease));
    return p;
}
Part position(const QVector3D& to, double dur, const char* ease = "") { return move(Channel::Position, to, dur, ease); }
Part position(const Placement& to, double dur, const char* ease = "") { return position(to.position, dur, ease); }
Part yaw(const Placement& to, double dur, const char* ease = "") { return number(Channel::Yaw, to.yaw, dur, ease); }
Part wrist(const QVector3D& degrees, double dur, const char* ease = "") { return move(Channel::Wrist, degrees, dur, ease); }
// Without from_zero the part names no starting opacity, which suits motions that may carry on from
// a shown hand. The motions that start at rest pass true.
Part fade_in(double dur, bool from_zero = false) {
    Part p = number(Channel::Opacity, 1, dur);
    p.has_from = from_zero;
    p.from = 0;
    return p;
}
Part fade_out(double dur, double delay) {
    Part p = number(Channel::Opacity, 0, dur);
    p.has_from = true;
    p.from = 1;
    p.delay = delay;
    return p;
}
// The time goes into value and duration stays 0, so a pose does not lengthen its step. In draw,
// the 0.09 of pinch_draw therefore overlaps the descent in the next step.
Part pose(const QString& name, double dur) {
    Part p;
    p.channel = Channel::Pose;
    p.pose = name;
    p.value = dur;
    return p;
}
Part pause(double dur) { return number(Channel::Pause, 0, dur); }
// With no delay or duration, a mark falls at the very start of its step.
Part mark(Channel c) {
    Part p;
    p.channel = c;
    return p;
}
Step step(std::vector<Part> parts) { return Step{std::move(parts)}; }

// The withdrawal every motion ends with: back to a rest point while fading.
Step withdraw(const Placement& rest, double travel, double fade, double fade_delay) {
    // Only position and opacity have parts here; the yaw of rest is not used. The step ends with
    // the later of the two, which is often the delayed fade.
    return step({position(rest, travel, "quint-in"), fade_out(fade, fade_delay)});
}

}  // namespace

Plan draw(const QVector3D& wall, int rel) {
    Plan p;
    p.name = QStringLiteral("draw");
    p.start = Start::ContinueIfShown;
    p.rest = seat_rest_transform(rel, 0.95);
    p.sets_start_wrist = true;
    p.start_wrist = {12, 0, 0};
    p.pose = QStringLiteral("relaxed");
    p.pose_duration = 0.08;
    const Placement hover = aim_hand_at(wall, rel, 0.78, -14);
    const Placement pinch = aim_hand_at(wall, rel, 0.4, -12);
    const Placement lift = aim_hand_at(wall, rel, 0.92, -10);
    // Done needs a step of its own: a mark placed beside the withdrawal would fire as the hand
    // begins to leave. Alone at the end, its time equals the plan's duration.
    p.steps = {
        step({fade_in(0.1), position(hover, 0.16, "expo-out"), yaw(hover, 0.16, "expo-out"),
              wrist({8, 0, -5}, 0.16, "cubic")}),
        step({pose(QStringLiteral("pinch_draw"), 0.09)}),
        step({position(pinch, 0.09, "quad in-out"), wrist({-6, 0, -3}, 0.09)}),
        step({position(lift, 0.11, "back-out"), wrist({16, 0, 4}, 0.11)}),
        withdraw(p.rest, 0.22, 0.2, 0.05),
        step({mark(Channel::Done)}),
    };
    return p;
}

Plan discard(const QVector3D& target, int rel) {
    Plan p;
    p.name = QStringLiteral("discard");
    p.start = Start::ContinueIfShown;
    p.rest = seat_rest_transform(rel, 0.85);
    p.sets_start_wrist = true;
    p.start_wrist = {10, 0, 0};
    p.pose = QStringLiteral("clamp_discard");
    p.pose_duration = 0.06;
    p.holds_tile = true;
    const Placement windup = aim_hand_at(target, rel, 0.68, -20);
    const Placement slam = aim_hand_at(target, rel, 0.34, -22);
    const Placement recoil = aim_hand_at(target, rel, 0.78, -16);
    // The release pose and Impact share a step of length 0 right after the slam, so both fall when
    // the hand is lowest. The 0.055 pause then holds it there before the recoil.
    p.steps = {
        step({fade_in(0.07), position(windup, 0.13, "expo-out"), yaw(windup, 0.13, "expo-out"),
              wrist({21, 0, -6}, 0.13, "cubic-out")}),
        step({pause(0.035)}),
        step({position(slam, 0.065, "expo-in"), wrist({-16, 0, 4}, 0.065, "expo-in")}),
        step({pose(QStringLiteral("slam_release"), 0.09), mark(Channel::Impact)}),
        step({pause(0.055)}),
        step({position(recoil, 0.11, "cubic-out"), wrist({14, 0, 0}, 0.11)}),
        withdraw(p.rest, 0.22, 0.2, 0.04),
        step({mark(Channel::Done)}),
    };
    return p;
}

Plan kai_jin(const QVector3D& tile, int rel) {
    Plan p;
    p.name = QStringLiteral("kai_jin");
    p.rest = seat_rest_transform(rel, 0.45);
    p.sets_start_wrist = true;
    p.start_wrist = {6, 0, 0};
    p.pose = QStringLiteral("sword_finger");
    p.pose_duration = 0.05;
    p.effect = Effect::Aura;
    const Placement approach = aim_hand_at(tile, rel, 0.72, -10);
    const Placement tap = aim_hand_at(tile, rel, 0.4, -8);
    const Placement flick = aim_hand_at(tile, rel, 1.12, -14);
    // Impact comes after the tap, at 0.24 + 0.1 = 0.34. The effect's 0.18 fade outlasts the 0.16
    // flick and so sets that step's length; FreeEffect follows only after the withdrawal, when the
    // alpha is already 0.
    p.steps = {
        step({fade_in(0.12, true), position(approach, 0.24, "expo-out"), yaw(approach, 0.24, "expo-out"),
              move(Channel::EffectScale, QVector3D(1.2f, 1.2f, 1.2f), 0.24, "back-out")}),
        step({position(tap, 0.1, "quad-in"), wrist({-12, 0, 0}, 0.1)}),
        step({mark(Channel::Impact)}),
        step({position(flick, 0.16, "expo-out"), wrist({26, 0, -8}, 0.16, "back"),
              move(Channel::EffectScale, QVector3D(2.4f, 2.4f, 2.4f), 0.18), number(Channel::EffectAlpha, 0, 0.18)}),
        withdraw(p.rest, 0.28, 0.24, 0.05),
        step({mark(Channel::FreeEffect), mark(Channel::Done)}),
    };
    return p;
}

Plan meld(const QVector3D& target, int rel) {
    Plan p;
    p.name = QStringLiteral("meld");
    p.start = Start::ContinueIfShown;
    p.rest = seat_rest_transform(rel, 1.45);
    p.sets_start_wrist = true;
    p.start_wrist = {6, 0, 0};
    p.pose = QStringLiteral("meld_push");
    p.pose_duration = 0.07;
    const double seat = rel * 90.0;
    // The offsets are given as the viewer would see them and then turned, so the push runs from
    // left to right for each seat. For rel 1, (-1.15, 0, 0.35) becomes about (0.35, 0, 1.15).
    const QVector3D push_start = target + seat_rotate(seat, QVector3D(-1.15f, 0, 0.35f));
    const QVector3D push_end = target + seat_rotate(seat, QVector3D(0.05f, 0, 0.05f));
    const Placement start = aim_hand_at(push_start, rel, 0.48, -20);
    const Placement end = aim_hand_at(push_end, rel, 0.44, -10);
    const Placement lift = aim_hand_at(push_end, rel, 0.88, -12);
    p.steps = {
        step({fade_in(0.08), position(start, 0.12, "expo-out"), yaw(start, 0.12)}),
        step({position(end, 0.22, "quint-out"), yaw(end, 0.22, "quint-out"), wrist({-10, -4, -6}, 0.22)}),
        step({pause(0.08)}),
        step({position(lift, 0.1, "cubic-out")}),
        withdraw(p.rest, 0.22, 0.2, 0.04),
        step({mark(Channel::Done)}),
    };
    return p;
}

Plan zimo_slam(const QVector3D& target, int rel) {
    Plan p;
    p.name = QStringLiteral("zimo_slam");
    p.rest = seat_rest_transform(rel, 0.65);
    p.pose = QStringLiteral("clamp_discard");
    p.pose_duration = 0.06;
    p.holds_tile = true;
    p.effect = Effect::Torus;
    const Placement apex = aim_hand_at(target, rel, 1.68, -14);
    const Placement slam = aim_hand_at(target, rel, 0.34, -18);
    // The effect's 0.24 turn outlasts the 0.2 rise, so Impact comes at 0.24 + 0.06 + 0.085 =
    // 0.385. Its step lasts 0.25 for the effect to spread and fade while the hand stays down.
    p.steps = {
        step({fade_in(0.1, true), position(apex, 0.2, "expo-out"), yaw(apex, 0.2), wrist({32, 0, -8}, 0.2, "back"),
              number(Channel::EffectYaw, 270, 0.24)}),
        step({pause(0.06)}),
        step({position(slam, 0.085, "expo-in"), wrist({-18, 0, 6}, 0.085, "expo-in")}),
        step({pose(QStringLiteral("open_reveal"), 0.08), mark(Channel::Impact),
              move(Channel::EffectScale, QVector3D(2.8f, 0.2f, 2.8f), 0.25, "expo-out"),
              number(Channel::EffectAlpha, 0, 0.25)}),
        step({pause(0.12)}),
        withdraw(p.rest, 0.28, 0.24, 0.04),
        step({mark(Channel::FreeEffect), mark(Channel::Done)}),
    };
    return p;
}

Plan reveal_sweep(const QVector3D& row_start, const QVector3D& row_end, int rel, double d) {
    Plan p;
    p.name = QStringLiteral("reveal_sweep");
    p.rest = seat_rest_transform(rel, -1.6);
    p.pose = QStringLiteral("open_reveal");
    p.pose_duration = 0.05;
    const Placement p0 = aim_hand_at(row_start, rel, 0.46, -12);
    const Placement p1 = aim_hand_at(row_end, rel, 0.44, 10);
    // A negative sweep time becomes 0, so no part gets a negative duration.
    d = std::max(0.0, d);
    // The hand starts at lateral -1.6 but leaves towards 1.8, so p.rest is not where this motion
    // ends. The whole plan takes 0.11 + d + 0.23, or 0.62 with d at 0.28.
    p.steps = {
        step({fade_in(0.08, true), position(p0, 0.11, "expo-out"), yaw(p0, 0.11), wrist({-6, 8, 10}, 0.11)}),
        step({position(p1, d, "cubic in-out"), yaw(p1, d, "cubic in-out"), wrist({-12, -8, -10}, d)}),
        withdraw(seat_rest_transform(rel, 1.8), 0.22, 0.2, 0.03),
        step({mark(Channel::Done)}),
    };
    return p;
}

}  // namespace HandMotionPlan
