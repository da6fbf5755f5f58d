#pragma once
// What the table screen tests share: the seeded wall most of them deal, the
// screen's services over the test's own, the client's 3D window, a manual
// clock run until something happens, and pixel probes.
#include <QImage>
#include <QQuickItem>
#include <QtTest>

#include <functional>
#include <memory>

#include "../shell/shell_test_support.h"
#include "fuzhou_local_engine.h"
#include "mahjong_table.h"
#include "scene_window.h"
#include "scripted_wall.h"
#include "tile_mesh_factory.h"

namespace TableScreenRig {

// The dealer (seat 2) gives up its isolated 5p first; the player holds a
// pair of 5p and is offered the pung. The gold is 9m, which nobody holds.
inline ScriptedWall pung_wall() {
    ScriptedWall w;
    w.dealer = 2;
    w.hands[0] = "5p 5p 1s 2s 4m 5m 8m 9s 2p 3p 7s 8s 4s 6p 9p 1p";
    w.hands[2] = "1m 1m 1m 2s 2s 2s 3s 3s 3s 7p 7p 7p 6m 7m 5s 6s";
    w.dealer_extra = "5p";
    w.tail = "9m";
    return w;
}

// Engines over the scripted wall, each round dealt by the wall's dealer.
inline MatchController::EngineFactory engine_on(const ScriptedWall& wall) {
    return [wall] {
        auto e = std::make_unique<FuzhouLocalEngine>(wall.source(), 7);
        e->start_round(wall.dealer);
        return e;
    };
}

// The screen over the test's state, settings and manual clock.
inline MahjongTable::Services table_services(const ShellServices& svc, MatchController::EngineFactory engine = {},
                                             NetworkManager* net = nullptr) {
    MahjongTable::Services s;
    s.state = svc.state.get();
    s.config = svc.config.get();
    s.clock = svc.clock.get();
    s.network = net;
    s.engine_factory = std::move(engine);
    return s;
}

// A solo table on the scripted wall, 1280 x 720 under `parent`, its route
// entered.
inline MahjongTable* solo_table(QQuickItem* parent, const ShellServices& svc, const ScriptedWall& wall) {
    auto* table = new MahjongTable(parent, table_services(svc, engine_on(wall)));
    table->setSize(QSizeF(1280, 720));
    table->configure_route({{"mode", "solo"}});
    return table;
}

// Frames of 1/60 s until done() holds; false after `seconds` of game time.
inline bool advance_until(ShellServices& svc, const std::function<bool()>& done, double seconds) {
    for (double t = 0; t < seconds; t += 1.0 / 60) {
        if (done()) return true;
        svc.advance(1.0 / 60);
    }
    return done();
}

// The client's window over the 3D table. Its frames tick a clock of their
// own, so the table runs on the test's manual clock alone.
struct Window3D {
    std::unique_ptr<GameClock> frame_clock;
    std::unique_ptr<SceneWindow> win;

    // A shown 1280 x 720 window, active when the display lets it (keys go
    // through press_key, which copes with a window still without the focus);
    // false when it never showed.
    bool open() {
        TileMeshFactory::clear_caches();
        frame_clock = std::make_unique<GameClock>();
        win = std::make_unique<SceneWindow>(frame_clock.get());
        win->resize(1280, 720);
        win->show();
        win->requestActivate();
        if (!QTest::qWaitForWindowExposed(win.get())) return false;
        (void)QTest::qWaitForWindowActive(win.get(), 2000);
        return true;
    }
    QQuickItem* main_layer() const { return win->layer(QStringLiteral("main")); }
    void close() {
        win.reset();
        frame_clock.reset();
    }
};

// The centre of an item in window coordinates.
inline QPoint centre_of(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Pixels in the rectangle within `tolerance` of `colour` in every channel.
inline int count_near(const QImage& img, const QRect& r, const QColor& colour, int tolerance = 30) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            if (!img.rect().contains(x, y)) continue;
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    return n;
}

}  // namespace TableScreenRig
