#pragma once
// Tweens on the game clock. A tween is a sequence of steps; each step holds
// one or more parts that run side by side (a property or value animation, a
// method driven by a number, a pause or a callback), each with its own delay,
// duration and easing. The step ends when its longest part ends; then the
// next step starts with whatever time is left of the frame, so a sequence
// lands on the same values whatever the frame rate.
//
//   clock->create_tween()
//       ->tween_property(card, "opacity", 1.0, 0.2)
//       .parallel().tween_property(card, "scale", 1.0, 0.2).set_easing(QEasingCurve::OutBack)
//       .tween_interval(0.5)
//       .tween_callback([] { ... });
//
// kill() stops a tween at once and guarantees that none of its callbacks (nor
// its finished handler) runs afterwards, even when called from inside one of
// its own callbacks or from another tween's callback of the same frame.
#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <vector>

#include "game_clock.h"

class Tween : public QObject {
    Q_OBJECT
public:
    using Setter = std::function<void(const QVariant&)>;
    using Getter = std::function<QVariant()>;

    // Animates a value through setter from `from` to `to`.
    Tween& tween_value(Setter setter, const QVariant& from, const QVariant& to, double duration);
    // Same, with the start value read through getter when the part begins.
    Tween& tween_value(Getter getter, Setter setter, const QVariant& to, double duration);
    // A Qt property of target (Q_PROPERTY or a property declared in QML),
    // read when the part begins. A property the object does not have, or a
    // write the property refuses, is reported through the error handler and
    // the part only waits out its duration. The part stops writing when the
    // target is destroyed.
    Tween& tween_property(QObject* target, const char* property, const QVariant& to, double duration);
    // Calls fn with a number running from `from` to `to`.
    Tween& tween_method(std::function<void(double)> fn, double from, double to, double duration);
    // A pause.
    Tween& tween_interval(double duration);
    // Calls fn once when reached (after the part's delay).
    Tween& tween_callback(std::function<void()> fn);

    // Modifiers of the part added last.
    Tween& set_easing(const QEasingCurve& easing);
    Tween& set_delay(double seconds);
    // Overrides the start value of the last value/property part.
    Tween& from(const QVariant& value);

    // The next part joins the step of the previous part instead of starting
    // a new one.
    Tween& parallel();
    // With true, every following part joins the current step; chain() ends
    // that step so the next part starts a new one.
    Tween& set_parallel(bool on = true);
    Tween& chain();

    // Number of times the whole sequence plays; 0 loops until killed.
    Tween& set_loops(int loops);
    Tween& set_speed_scale(double scale);
    // The tween dies silently (no callbacks) when obj is destroyed.
    Tween& bind_to(QObject* obj);
    // Runs once after the last step of the last loop (not after kill()).
    Tween& on_finished(std::function<void()> fn);

    void set_paused(bool paused) { _paused = paused; }
    bool is_paused() const { return _paused; }
    // Stops for good: no further writes, no callbacks. The object is freed
    // later by its clock.
    void kill();
    bool is_running() const { return !_dead && !_done; }
    // Sum of the steps' lengths of one loop, in seconds on the tween's channel.
    double total_duration() const;
    GameClock::Channel channel() const { return _channel; }
    int loops_done() const { return _loops_done; }

    // Where a missing or unwritable property of tween_property is reported.
    // The default logs it with qCritical (type and property name); the scene
    // layer routes it into its own diagnostics so tests fail on it.
    using ErrorHandler = std::function<void(const QString&)>;
    static void set_error_handler(ErrorHandler handler);
    static void report_error(const QString& message);

    // Interpolates two values of the same type (numbers, QPointF, QSizeF,
    // QRectF, QColor, QVector2D/3D/4D, QQuaternion by slerp). Other types
    // jump to `to` at t >= 1.
    static QVariant interpolate(const QVariant& from, const QVariant& to, double t);

signals:
    void finished();

private:
    friend class GameClock;
    Tween(GameClock::Channel ch, QObject* parent);

    enum class Kind { Value, Method, Interval, Callback };
    struct Part {
        Kind kind = Kind::Interval;
        double delay = 0;
        double duration = 0;
        QEasingCurve easing{QEasingCurve::Linear};
        Setter setter;
        Getter getter;
        std::function<void(double)> method;
        std::function<void()> callback;
        QVariant from, to;
        bool has_from = false;
        double num_from = 0, num_to = 0;
        bool has_target = false;
        QPointer<QObject> target;
        // Run-time state of one pass.
        bool started = false;
        bool finished = false;
        QVariant run_from;
        QByteArray property;
        int property_index = -1;
        bool broken = false;
    };
    struct Step {
        std::vector<Part> parts;
        double length() const;
    };

    Part& add_part(Part part);
    Part* last_part();
    // Advances by dt seconds of the tween's channel; returns false once the
    // tween is finished or dead.
    bool advance(double dt);
    // Runs the current step for dt seconds; returns the time left over when
    // the step completes, or a negative number when it needs more time.
    double run_step(Step& step, double dt);
    void reset_pass();
    void release_callables();
    bool lost_bound();
    void start_part(Part& part);
    void apply_part(Part& part, double t);

    GameClock::Channel _channel;
    std::vector<Step> _steps;
    bool _join_next = false;
    bool _parallel_all = false;
    int _loops = 1;
    int _loops_done = 0;
    double _speed = 1.0;
    bool _paused = false;
    bool _dead = false;
    bool _done = false;
    bool _advancing = false;
    bool _has_bound = false;
    QPointer<QObject> _bound;
    std::function<void()> _on_finished;
    std::size_t _step_index = 0;
    double _step_time = 0;
};
