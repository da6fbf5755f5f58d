#include "game_clock.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

#include "tween.h"

GameClock::GameClock(QObject* parent) : QObject(parent) {}

GameClock::~GameClock() {
    // Tweens are children of the clock and go with it; make sure none of
    // their callbacks can run while the clock is being torn down.
    for (auto& t : _tweens) {
        if (t) t->kill();
    }
}

GameClock* GameClock::instance() {
    static QPointer<GameClock> clock;
    if (!clock) clock = new GameClock(QCoreApplication::instance());
    return clock;
}

void GameClock::set_time_scale(double scale) {
    if (!std::isfinite(scale)) scale = 1.0;
    scale = std::clamp(scale, 0.0, 100.0);
    if (scale == _time_scale) return;
    _time_scale = scale;
    emit time_scale_changed(_time_scale);
}

void GameClock::tick(double real_dt) {
    if (_ticking) {
        qWarning("[GameClock] tick() called from inside a tick callback; ignored");
        return;
    }
    if (!std::isfinite(real_dt) || real_dt < 0) real_dt = 0;
    const double scaled_dt = real_dt * _time_scale;
    _ticking = true;
    _real_time += real_dt;
    _scaled_time += scaled_dt;
    ++_frames;
    fire_timers();
    step_tweens(scaled_dt, real_dt);
    _ticking = false;
    emit ticked(scaled_dt, real_dt);
}

void GameClock::advance(double seconds, double step) {
    if (step <= 0) step = 1.0 / 60.0;
    // A small tolerance keeps 1.0 / (1/60) from leaving a sliver tick.
    while (seconds > 1e-9) {
        const double dt = std::min(step, seconds);
        tick(dt);
        seconds -= dt;
    }
}

GameClock::TimerId GameClock::add_timer(double delay, std::function<void()> callback, Channel ch,
                                        bool repeating, QObject* context) {
    auto t = std::make_shared<Timer>();
    t->id = _next_id++;
    if (!std::isfinite(delay) || delay < 0) delay = 0;
    t->interval = delay;
    t->due = time(ch) + delay;
    t->channel = ch;
    t->repeating = repeating;
    t->has_context = context != nullptr;
    t->context = context;
    t->callback = std::move(callback);
    _timers.push_back(std::move(t));
    return _timers.back()->id;
}

GameClock::TimerId GameClock::schedule(double delay, std::function<void()> callback, Channel ch,
                                       QObject* context) {
    return add_timer(delay, std::move(callback), ch, false, context);
}

GameClock::TimerId GameClock::schedule_repeating(double interval, std::function<void()> callback,
                                                 Channel ch, QObject* context) {
    return add_timer(interval, std::move(callback), ch, true, context);
}

void GameClock::cancel(TimerId id) {
    for (auto& t : _timers) {
        if (t->id == id) t->cancelled = true;
    }
    // During a tick the stored function may be the one running (a timer
    // cancelling itself): it is dropped when the tick has fired its timers.
    if (!_ticking) {
        std::erase_if(_timers, [](const auto& t) { return t->cancelled; });
    }
}

const GameClock::Timer* GameClock::find_timer(TimerId id) const {
    for (const auto& t : _timers) {
        if (t->id == id && !t->cancelled && !(t->has_context && !t->context)) return t.get();
    }
    return nullptr;
}

bool GameClock::is_scheduled(TimerId id) const { return find_timer(id) != nullptr; }

double GameClock::remaining(TimerId id) const {
    const Timer* t = find_timer(id);
    if (!t) return -1;
    return std::max(0.0, t->due - time(t->channel));
}

void GameClock::fire_timers() {
    // Only timers that exist at the start of the tick may fire in it; a timer
    // scheduled by a callback waits for the next tick even with delay 0.
    // Nothing leaves _timers before the erase at the end, so the raw pointers
    // stay valid; the buffer is kept from frame to frame.
    std::vector<Timer*>& due = _due;
    due.clear();
    for (const auto& t : _timers) {
        if (!t->cancelled && t->due <= time(t->channel) + 1e-12) due.push_back(t.get());
    }
    // Earliest first, ties in the order they were scheduled (ids grow);
    // std::sort, unlike stable_sort, needs no scratch memory.
    std::sort(due.begin(), due.end(), [](const Timer* a, const Timer* b) {
        return a->due != b->due ? a->due < b->due : a->id < b->id;
    });
    for (Timer* t : due) {
        if (t->cancelled) continue;  // cancelled by an earlier callback
        if (t->has_context && !t->context) {
            t->cancelled = true;
            continue;
        }
        if (t->repeating) {
            const double now = time(t->channel);
            t->due += t->interval;
            if (t->due <= now) t->due = now + t->interval;
        } else {
            t->cancelled = true;
        }
        // Called in place: a cancel() from inside leaves the function alone
        // until the erase below.
        if (t->callback) t->callback();
    }
    due.clear();
    std::erase_if(_timers, [](const auto& t) {
        return t->cancelled || (t->has_context && !t->context);
    });
}

Tween* GameClock::create_tween(Channel ch) {
    auto* t = new Tween(ch, this);
    _tweens.emplace_back(t);
    return t;
}

void GameClock::step_tweens(double scaled_dt, double real_dt) {
    // Tweens created by a callback of this frame are appended behind `n` and
    // start on the next tick. Indexing (not iterators or references) because
    // such an append may move the vector.
    const std::size_t n = _tweens.size();
    for (std::size_t i = 0; i < n; ++i) {
        Tween* t = _tweens[i].data();
        if (t) t->advance(t->channel() == Channel::Real ? real_dt : scaled_dt);
    }
    // Finished and killed tweens leave in place, without a new buffer.
    std::erase_if(_tweens, [](const QPointer<Tween>& t) {
        if (!t) return true;
        if (t->is_running()) return false;
        t->deleteLater();
        return true;
    });
}

void GameClock::clear() {
    for (auto& t : _tweens) {
        if (t) {
            t->kill();
            if (!_ticking) t->deleteLater();
        }
    }
    if (!_ticking) _tweens.clear();
    for (auto& t : _timers) t->cancelled = true;
    if (!_ticking) _timers.clear();
}

int GameClock::active_tween_count() const {
    int n = 0;
    for (const auto& t : _tweens) {
        if (t && t->is_running()) ++n;
    }
    return n;
}

int GameClock::active_timer_count() const {
    int n = 0;
    for (const auto& t : _timers) {
        if (!t->cancelled && !(t->has_context && !t->context)) ++n;
    }
    return n;
}
