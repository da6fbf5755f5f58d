#pragma once
// KitClock: the game clock a kit widget's motion runs on: the clock of the
// SceneWindow showing the widget, else the run's clock (GameClock::instance())
// for widgets outside such a window.
class GameClock;
class QQuickItem;

class KitClock {
public:
    KitClock() = delete;
    static GameClock* of(const QQuickItem* item);
};
