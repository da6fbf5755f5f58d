/*
 * Two sources, the window's frames and a fallback timer, tick the clock through one shared elapsed
 * timer, so no stretch of time is counted twice.
 */
#include "frame_clock_driver.h"

#include <QQuickWindow>

#include "game_clock.h"

FrameClockDriver::FrameClockDriver(QQuickWindow* window, GameClock* clock, QObject* parent)
    : QObject(parent), _clock(clock) {
    _since_last.start();
    connect(window, &QQuickWindow::afterAnimating, this, &FrameClockDriver::tick_now);
    _fallback.setInterval(FALLBACK_MS);
    connect(&_fallback, &QTimer::timeout, this, [this] {
        // A frame tick restarts the elapsed timer, so the fallback stays quiet while frames keep
        // coming.
        if (_since_last.elapsed() >= FALLBACK_MS) tick_now();
    });
    _fallback.start();
}

void FrameClockDriver::tick_now() {
    const double dt = double(_since_last.nsecsElapsed()) * 1e-9;
    _since_last.restart();
    if (_clock) _clock->tick(dt);
}
