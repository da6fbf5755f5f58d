#pragma once
// Feeds the game clock from a window's frames: one tick per frame on the GUI
// thread (afterAnimating), with the real time passed since the previous
// tick. When no frame comes for a while (window hidden or minimised) a
// fallback timer keeps ticking, so timers on the clock (heartbeats,
// reconnects) never stop.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "game_clock.h"

class QQuickWindow;

class FrameClockDriver : public QObject {
    Q_OBJECT
public:
    FrameClockDriver(QQuickWindow* window, GameClock* clock, QObject* parent = nullptr);
    GameClock* clock() const { return _clock; }
    // Milliseconds without a frame after which the fallback ticks.
    static constexpr int FALLBACK_MS = 100;

private:
    void tick_now();
    QPointer<GameClock> _clock;
    QElapsedTimer _since_last;
    QTimer _fallback;
};
