/*
 * Plays sequences of timed changes, waits and calls. The tween_* methods append parts to a list of
 * steps: the parts of one step run together, and the steps run one after another. set_easing(),
 * set_delay() and from() change the part added last, so they must follow it. advance() drives
 * everything: run_step() starts and finishes parts, apply_part() writes their values, and time
 * left over from one step goes on to the next. After a kill, or once the bound object is gone,
 * nothing more plays.
 */
#include "tween.h"

#include <QColor>
#include <QMetaProperty>
#include <QPointF>
#include <QQuaternion>
#include <QRectF>
#include <QSizeF>
#include <QVector2D>
#include <QVector3D>
#include <QVector4D>

#include <algorithm>
#include <cmath>

namespace {
// One handler shared by all tweens. While it is empty, errors go to the log.
Tween::ErrorHandler& error_handler() {
    static Tween::ErrorHandler handler;
    return handler;
}

// Bool is not listed, so a bool does not blend: interpolate() keeps the start value until the end.
bool is_number(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool is_integer(const QVariant& v) {
    return is_number(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

// Does not clamp: easings such as OutBack pass values beyond 1, and the result then overshoots the
// end on purpose.
double lerp(double a, double b, double t) { return a + (b - a) * t; }

// Steps shorter than this count as done, so floating-point leftovers never
// hold a sequence for an extra frame.
constexpr double kEpsilon = 1e-9;
}  // namespace

void Tween::set_error_handler(ErrorHandler handler) { error_handler() = std::move(handler); }

void Tween::report_error(const QString& message) {
    if (error_handler()) {
        error_handler()(message);
    } else {
        qCritical().noquote() << "[Tween]" << message;
    }
}

Tween::Tween(GameClock::Channel ch, QObject* parent) : QObject(parent), _channel(ch) {}

// The part that ends last decides. A delay of 0.1 with duration 0.3 beside a plain 0.5 gives 0.5.
double Tween::Step::length() const {
    double len = 0;
    for (const auto& p : parts) len = std::max(len, p.delay + p.duration);
    return len;
}

Tween::Part& Tween::add_part(Part part) {
    // The first part has nothing to join and opens a step even after parallel(). The one-time
    // request is used up either way.
    const bool join = !_steps.empty() && (_join_next || _parallel_all);
    _join_next = false;
    if (!join) _steps.emplace_back();
    _steps.back().parts.push_back(std::move(part));
    return _steps.back().parts.back();
}

Tween::Part* Tween::last_part() {
    // Null before the first part, which makes set_easing(), set_delay() and from() do nothing
    // there.
    if (_steps.empty() || _steps.back().parts.empty()) return nullptr;
    return &_steps.back().parts.back();
}

Tween& Tween::tween_value(Setter setter, const QVariant& from, const QVariant& to, double duration) {
    Part p;
    p.kind = Kind::Value;
    p.setter = std::move(setter);
    p.from = from;
    p.has_from = true;
    p.to = to;
    p.duration = std::max(0.0, duration);
    add_part(std::move(p));
    return *this;
}

Tween& Tween::tween_value(Getter getter, Setter setter, const QVariant& to, double duration) {
    Part p;
    p.kind = Kind::Value;
    // Not called yet: start_part() calls it when the part's turn comes, so the start value
    // includes what earlier steps have done.
    p.getter = std::move(getter);
    p.setter = std::move(setter);
    p.to = to;
    p.duration = std::max(0.0, duration);
    add_part(std::move(p));
    return *this;
}

// The property is checked while the tween is being built, so a wrong name, a read-only property or
// an unfit value is reported here and not in the middle of playback. A broken part is still added:
// it writes nothing but takes its full time, and the steps after it keep their timing.
Tween& Tween::tween_property(QObject* target, const char* property, const QVariant& to,
                             double duration) {
    Part p;
    p.kind = Kind::Value;
    p.has_target = true;
    p.target = target;
    p.property = property;
    p.to = to;
    p.duration = std::max(0.0, duration);
    if (!target) {
        report_error(QStringLiteral("tween_property on a null object (property \"%1\")")
                         .arg(QString::fromLatin1(property)));
        p.broken = true;
    } else if (target->metaObject()->indexOfProperty(property) < 0) {
        report_error(QStringLiteral("%1 has no property \"%2\"")
                         .arg(QString::fromLatin1(target->metaObject()->className()),
                              QString::fromLatin1(property)));
        p.broken = true;
    } else if (!target->metaObject()->property(target->metaObject()->indexOfProperty(property))
                    .isWritable()) {
        report_error(QStringLiteral("%1: property \"%2\" is read-only")
                         .arg(QString::fromLatin1(target->metaObject()->className()),
                              QString::fromLatin1(property)));
        p.broken = true;
    } else {
        p.property_index = target->metaObject()->indexOfProperty(property);
        const QMetaProperty mp = target->metaObject()->property(p.property_index);
        // The conversion is tried on a copy, because convert() changes the variant it is called on
        // and `to` must keep its own type for interpolate(). A property of type QVariant takes
        // anything and needs no trial.
        QVariant probe = to;
        if (mp.metaType() != QMetaType::fromType<QVariant>() && !probe.convert(mp.metaType())) {
            report_error(QStringLiteral("%1: property \"%2\" (%3) cannot take a %4")
                             .arg(QString::fromLatin1(target->metaObject()->className()),
                                  QString::fromLatin1(property),
                                  QString::fromLatin1(mp.typeName()),
                                  QString::fromLatin1(to.typeName() ? to.typeName() : "null")));
            p.broken = true;
        }
    }
    add_part(std::move(p));
    return *this;
}

Tween& Tween::tween_method(std::function<void(double)> fn, double from, double to,
                           double duration) {
    Part p;
    p.kind = Kind::Method;
    p.method = std::move(fn);
    p.num_from = from;
    p.num_to = to;
    p.duration = std::max(0.0, duration);
    add_part(std::move(p));
    return *this;
}

Tween& Tween::tween_interval(double duration) {
    Part p;
    p.kind = Kind::Interval;
    p.duration = std::max(0.0, duration);
    add_part(std::move(p));
    return *this;
}

Tween& Tween::tween_callback(std::function<void()> fn) {
    Part p;
    p.kind = Kind::Callback;
    p.callback = std::move(fn);
    add_part(std::move(p));
    return *this;
}

Tween& Tween::set_easing(const QEasingCurve& easing) {
    if (Part* p = last_part()) p->easing = easing;
    return *this;
}

Tween& Tween::set_delay(double seconds) {
    if (Part* p = last_part()) p->delay = std::max(0.0, seconds);
    return *this;
}

Tween& Tween::from(const QVariant& value) {
    if (Part* p = last_part()) {
        // Method parts keep their ends as plain doubles, so a value that does not convert becomes
        // 0. For value parts a fixed start takes precedence over the getter or the property.
        if (p->kind == Kind::Method) {
            p->num_from = value.toDouble();
        } else {
            p->from = value;
            p->has_from = true;
        }
    }
    return *this;
}

Tween& Tween::parallel() {
    // Holds for the next part only; add_part() clears it.
    _join_next = true;
    return *this;
}

Tween& Tween::set_parallel(bool on) {
    // While on, new parts join the last step, including one that was there before the call.
    _parallel_all = on;
    return *this;
}

Tween& Tween::chain() {
    // Both requests are dropped, so the next part opens a new step. With set_parallel(true), A, B,
    // chain(), C, the parts A and B run together and C follows.
    _parallel_all = false;
    _join_next = false;
    return *this;
}

Tween& Tween::set_loops(int loops) {
    // 0 means endless, and a negative count becomes 0 as well.
    _loops = std::max(0, loops);
    return *this;
}

Tween& Tween::set_speed_scale(double scale) {
    // 0 stops the tween's time without ending it; NaN or an infinite scale falls back to normal
    // speed.
    _speed = std::isfinite(scale) ? std::max(0.0, scale) : 1.0;
    return *this;
}

Tween& Tween::bind_to(QObject* obj) {
    // Remembered apart from the pointer, so "never bound" differs from "bound object gone".
    // Binding null counts as gone, and the next advance() kills the tween.
    _has_bound = true;
    _bound = obj;
    return *this;
}

Tween& Tween::on_finished(std::function<void()> fn) {
    _on_finished = std::move(fn);
    return *this;
}

void Tween::kill() {
    _dead = true;
    // on_finished belongs to a natural end only; a killed tween does not call it.
    _on_finished = nullptr;
    // A killed tween never calls anything, and what its callables captured
    // is released early: now, or, when the kill comes from inside one of
    // them, once the tween's step has returned, so the running function
    // never loses its own state.
    if (!_advancing) release_callables();
}

bool Tween::lost_bound() {
    // The bound object may go at any time, also inside one of this tween's
    // own functions; from then on the tween is dead.
    if (!_has_bound || _bound) return false;
    kill();
    return true;
}

void Tween::release_callables() {
    // Only the functions are dropped. The steps stay, so advance() can return through them and
    // total_duration() still adds up.
    for (auto& s : _steps) {
        for (auto& p : s.parts) {
            p.callback = nullptr;
            p.method = nullptr;
            p.setter = nullptr;
            p.getter = nullptr;
        }
    }
}

// One pass at normal speed; loops and the speed scale are not counted.
double Tween::total_duration() const {
    double sum = 0;
    for (const auto& s : _steps) sum += s.length();
    return sum;
}

void Tween::reset_pass() {
    for (auto& s : _steps) {
        for (auto& p : s.parts) {
            p.started = false;
            p.finished = false;
            // Dropping the start value makes the next pass read it again. A part without a fixed
            // start that ran from 0 to 10 then finds 10 and stays there, unless something else has
            // moved the value; from() makes each pass repeat the movement.
            p.run_from = QVariant();
        }
    }
    _step_index = 0;
    _step_time = 0;
}

void Tween::start_part(Part& part) {
    part.started = true;
    if (part.kind != Kind::Value) return;
    // The start comes from the fixed value, then the property, then the getter.
    if (part.has_from) {
        part.run_from = part.from;
    } else if (part.has_target) {
        if (!part.broken && part.target) part.run_from = part.target->property(part.property.constData());
    } else if (part.getter) {
        part.run_from = part.getter();
    }
    // With no usable start, such as a missing getter or a target that has gone, the part holds the
    // end value for its whole duration.
    if (!part.run_from.isValid()) part.run_from = part.to;
}

void Tween::apply_part(Part& part, double t) {
    const bool end = t >= 1.0 - kEpsilon;
    const double e = end ? 1.0 : part.easing.valueForProgress(std::clamp(t, 0.0, 1.0));
    if (part.kind == Kind::Method) {
        if (part.method) part.method(lerp(part.num_from, part.num_to, e));
        return;
    }
    if (part.kind != Kind::Value) return;
    // The last write lands exactly on the end value, whatever the easing.
    const QVariant v = end ? part.to : interpolate(part.run_from, part.to, e);
    if (part.has_target) {
        // The target may disappear while the tween runs; the part then writes nothing and still
        // uses up its time.
        if (part.broken || !part.target) return;
        QObject* obj = part.target;
        const int idx = part.property_index;
        if (idx < 0 || !obj->metaObject()->property(idx).write(obj, v)) {
            report_error(QStringLiteral("%1: writing %2 to property \"%3\" failed")
                             .arg(QString::fromLatin1(obj->metaObject()->className()),
                                  QString::fromLatin1(v.typeName() ? v.typeName() : "?"),
                                  QString::fromLatin1(part.property)));
            // Marked after the first failed write, so the error is reported once and not on each
            // frame.
            part.broken = true;
        }
    } else if (part.setter) {
        part.setter(v);
    }
}

// Moves one step on by dt. Returns the time left over once all its parts have finished, or -1 when
// the step needs more time or the tween was killed; advance() looks at _dead to tell these apart.
double Tween::run_step(Step& step, double dt) {
    _step_time += dt;
    for (auto& part : step.parts) {
        // A finished part is not applied again while longer parts of the same step go on.
        if (part.finished) continue;
        const double local = _step_time - part.delay;
        // Still inside the delay, so the start value is not read yet.
        if (local < -kEpsilon) continue;
        if (!part.started) start_part(part);
        if (_dead) return -1;  // killed by the getter that read the start value
        if (part.kind == Kind::Callback) {
            part.finished = true;
            if (part.callback) part.callback();
            if (_dead || lost_bound()) return -1;
            continue;
        }
        // A part without duration goes straight to its end, which also avoids dividing by zero.
        const double t = part.duration > kEpsilon ? local / part.duration : 1.0;
        if (part.kind != Kind::Interval) apply_part(part, t);
        // The function just called may have killed the tween or deleted the bound object, so both
        // are checked before the next part runs.
        if (_dead || lost_bound()) return -1;
        if (t >= 1.0 - kEpsilon) part.finished = true;
    }
    const double len = step.length();
    for (const auto& part : step.parts) {
        if (!part.finished) return -1;
    }
    // With a length of 0.2, a step time of 0.18 and dt 0.05, the time reaches 0.23 and 0.03 is
    // left. A part may finish a hair early within the epsilon, hence the floor at 0.
    return std::max(0.0, _step_time - len);
}

// Returns true while the tween still has something to play, also when paused, and false once it is
// finished or dead.
bool Tween::advance(double dt) {
    if (_dead || _done) return false;
    // Callables stay alive while one of them runs; a kill() from inside
    // releases them when this step is over.
    struct Running {
        Tween* t;
        explicit Running(Tween* tw) : t(tw) { t->_advancing = true; }
        // Before the finished handlers, which may delete the tween.
        void end() {
            if (!t) return;
            t->_advancing = false;
            if (t->_dead) t->release_callables();
            t = nullptr;
        }
        ~Running() { end(); }
    } running(this);
    // Checked before the pause, so a paused tween also dies with its bound object.
    if (lost_bound()) return false;
    if (_paused) return true;
    dt *= _speed;
    // A sequence with nothing to wait for plays once per tick at most, so an
    // endless loop of zero-length steps cannot hang the frame.
    bool passed_once = false;
    while (true) {
        if (_step_index >= _steps.size()) {
            ++_loops_done;
            // With _loops at 0 this never holds, and only a kill ends the tween.
            if (_loops != 0 && _loops_done >= _loops) {
                _done = true;
                running.end();
                // Moved to a local first, so a kill() from inside the handler, which clears
                // _on_finished, does not destroy the function that is running.
                auto fn = std::move(_on_finished);
                _on_finished = nullptr;
                if (fn) fn();
                emit finished();
                return false;
            }
            if (passed_once && total_duration() <= kEpsilon) return true;
            reset_pass();
            // Without steps there is nothing to index below, so the pass ends here.
            if (_steps.empty()) return true;
        }
        passed_once = true;
        const double left = run_step(_steps[_step_index], dt);
        if (_dead) return false;
        if (left < 0) return true;
        // The rest goes into the next step, or the next pass, within the same call. For an endless
        // sequence of 0.5 a dt of 1.2 plays two whole passes and 0.2 of a third, so a long frame
        // does not make it fall behind.
        dt = left;
        ++_step_index;
        _step_time = 0;
    }
}

QVariant Tween::interpolate(const QVariant& from, const QVariant& to, double t) {
    if (is_number(from) && is_number(to)) {
        const double v = lerp(from.toDouble(), to.toDouble(), t);
        // Whole-number properties get rounded steps, not truncated ones.
        if (is_integer(to)) return QVariant::fromValue(static_cast<qlonglong>(std::llround(v)));
        return v;
    }
    QVariant a = from;
    if (a.metaType() != to.metaType()) {
        // Types that do not convert cannot blend, so the start value holds until t reaches 1.
        if (!a.convert(to.metaType())) return t >= 1.0 ? to : from;
    }
    switch (to.typeId()) {
    case QMetaType::QPointF: {
        const QPointF p = a.toPointF(), q = to.toPointF();
        return QPointF(lerp(p.x(), q.x(), t), lerp(p.y(), q.y(), t));
    }
    case QMetaType::QSizeF: {
        const QSizeF p = a.toSizeF(), q = to.toSizeF();
        return QSizeF(lerp(p.width(), q.width(), t), lerp(p.height(), q.height(), t));
    }
    case QMetaType::QRectF: {
        const QRectF p = a.toRectF(), q = to.toRectF();
        return QRectF(lerp(p.x(), q.x(), t), lerp(p.y(), q.y(), t),
                      lerp(p.width(), q.width(), t), lerp(p.height(), q.height(), t));
    }
    case QMetaType::QColor: {
        const QColor p = a.value<QColor>(), q = to.value<QColor>();
        // An overshooting easing can push alpha out of range, and fromRgbF would then return an
        // invalid colour.
        return QColor::fromRgbF(lerp(p.redF(), q.redF(), t), lerp(p.greenF(), q.greenF(), t),
                                lerp(p.blueF(), q.blueF(), t), std::clamp(lerp(p.alphaF(), q.alphaF(), t), 0.0, 1.0));
    }
    case QMetaType::QVector2D: {
        const auto p = a.value<QVector2D>(), q = to.value<QVector2D>();
        return QVariant::fromValue(p + (q - p) * float(t));
    }
    case QMetaType::QVector3D: {
        const auto p = a.value<QVector3D>(), q = to.value<QVector3D>();
        return QVariant::fromValue(p + (q - p) * float(t));
    }
    case QMetaType::QVector4D: {
        const auto p = a.value<QVector4D>(), q = to.value<QVector4D>();
        return QVariant::fromValue(p + (q - p) * float(t));
    }
    case QMetaType::QQuaternion: {
        const auto p = a.value<QQuaternion>(), q = to.value<QQuaternion>();
        // slerp follows the arc between the rotations, so the result stays a rotation and turns at
        // an even pace.
        return QVariant::fromValue(QQuaternion::slerp(p, q, float(t)));
    }
    default:
        // Strings, bools and other types without a blend switch from start to end at t 1.
        return t >= 1.0 ? to : from;
    }
}
