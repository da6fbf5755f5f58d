/*
 * Falls through to the shared clock for a null item, no window, another window type or a null
 * window clock.
 */
#include "kit_clock.h"

#include <QQuickItem>

#include "game_clock.h"
#include "scene_window.h"

GameClock* KitClock::of(const QQuickItem* item) {
    if (item) {
        if (auto* w = qobject_cast<SceneWindow*>(item->window())) {
            if (GameClock* c = w->clock()) return c;
        }
    }
    return GameClock::instance();
}
