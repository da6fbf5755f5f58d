/*
 * Runs a real game server and several clients in one process, so a test can act on one client and
 * read the state of another. A test starts the server first and then opens each rig on its base
 * address. Living rigs are kept in one static list: the scene factories search it by window for
 * the right services, and the pump functions step every open rig's clock from it. The clocks are
 * manual, so timed steps need pump_until or pump_for, which also run the event loop for the
 * network.
 */
#pragma once
// The local game server in-process on a free loopback port, and client rigs:
// each a window with the main shell over services of its own (settings on
// its own folder, GameState, server client, manual clock, silent audio,
// router). The lobby and table scenes are made with the services of the
// rig whose window holds the stage.
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

#include "../shell/shell_test_support.h"
#include "game_server.h"
#include "lobby_screen.h"
#include "mahjong_table.h"
#include "scene_router.h"
#include "styled_button.h"
#include "ui_line_field.h"

struct LocalServer {
    QTemporaryDir data;
    std::unique_ptr<GameServer> server;
    quint16 port = 0;
    // Asks for port 0, so the system picks a free one, and reads the real number back only after
    // the server is up. On failure the port stays 0.
    bool start() {
        server = std::make_unique<GameServer>();
        GameServerOptions opt;
        opt.port = 0;
        opt.data_folder = data.path();
        opt.pbkdf2_iterations = 1000;
        opt.match.ai_delay_ms = 2;
        // Every rig calls from the same loopback address, so limits per address count them
        // together; figures this high leave room for many sign-ins in one test.
        opt.auth_per_address = {1000.0, 1000};
        opt.auth_per_name = {1000.0, 1000};
        opt.guests_per_address = {1000.0, 1000};
        QString error;
        if (!server->start(opt, &error)) return false;
        port = server->port();
        return true;
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
};

struct ClientRig {
    std::unique_ptr<ShellServices> svc;
    std::unique_ptr<NetworkManager> net;
    std::unique_ptr<SceneRouter> router;
    std::unique_ptr<QQuickWindow> win;
    QPointer<MainShell> shell;

    static std::vector<ClientRig*>& all() {
        static std::vector<ClientRig*> rigs;
        return rigs;
    }
    // Finds the rig by its window. A rig not yet opened has a null window, and so may a stage; the
    // check on win keeps those two nulls from matching.
    static ClientRig* of(QQuickItem* stage) {
        for (ClientRig* r : all())
            if (r->win && stage && stage->window() == r->win.get()) return r;
        return nullptr;
    }
    static void register_scenes() {
        SceneRouter::register_scene(SceneRouter::LOBBY_SCENE, [](QQuickItem* stage) -> QQuickItem* {
            ClientRig* r = of(stage);
            if (!r) return new LobbyScreen(stage);
            return new LobbyScreen(stage, {r->router.get(), r->gs(), r->net.get(), r->svc->config.get(),
                                           r->svc->audio.get(), r->svc->clock.get()});
        });
        SceneRouter::register_scene(SceneRouter::MAHJONG_SCENE, [](QQuickItem* stage) -> QQuickItem* {
            ClientRig* r = of(stage);
            if (!r) return new MahjongTable(stage);
            MahjongTable::Services s;
            s.state = r->gs();
            s.network = r->net.get();
            s.config = r->svc->config.get();
            s.clock = r->svc->clock.get();
            s.router = r->router.get();
            return new MahjongTable(stage, s);
        });
    }

    ClientRig() { all().push_back(this); }
    ~ClientRig() {
        close();
        std::erase(all(), this);
    }
    GameState* gs() const { return svc->state.get(); }
    AppConfig* cfg() const { return svc->config.get(); }

    bool open(const QString& base) {
        svc = std::make_unique<ShellServices>();
        svc->clock->set_time_scale(1.0);
        svc->config->reduce_motion = true;  // panels appear at once
        svc->config->server_base_url = base;
        win = std::make_unique<QQuickWindow>();
        win->resize(1280, 720);
        win->setColor(Qt::black);
        win->show();
        if (!QTest::qWaitForWindowExposed(win.get())) return false;
        net = std::make_unique<NetworkManager>(gs(), cfg(), svc->clock.get());
        router = std::make_unique<SceneRouter>(svc->router_services());
        shell = new MainShell(win->contentItem(), MainShell::Services{router.get(), gs(), net.get(), cfg(),
                                                                      svc->audio.get(), svc->clock.get(), false});
        shell->start();
        return true;
    }
    // The shell goes first because it holds raw pointers to all the rest, and the services go last
    // because the others point into them. A second call finds only nulls and does nothing.
    void close() {
        delete shell.data();
        win.reset();
        router.reset();
        net.reset();
        svc.reset();
    }
    LobbyScreen* lobby() const { return router ? qobject_cast<LobbyScreen*>(router->current_scene()) : nullptr; }
    QQuickItem* panel() const {
        LobbyScreen* l = lobby();
        return l && l->modal_layer() ? l->modal_layer()->active_modal() : nullptr;
    }
    // An item taken out of the scene can remain a QObject child until it is deleted, so a match
    // must also be visible and have a parent item.
    template <class T = QQuickItem>
    T* in_panel(const QString& name) const {
        QQuickItem* p = panel();
        if (!p) return nullptr;
        for (T* c : p->findChildren<T*>(name))
            if (c->isVisible() && c->parentItem()) return c;
        return nullptr;
    }
    // Emits the signal without a mouse event, hence the check for a disabled button. Inside
    // pump_until it is retried until the button can be pressed, and then clicks once.
    bool press(const QString& name) const {
        StyledButton* b = in_panel<StyledButton>(name);
        if (!b || b->is_disabled()) return false;
        emit b->clicked();
        return true;
    }
    QImage grab() const { return win->grabWindow(); }
};

// Runs every rig's clock and the event loop until the condition holds.
inline bool pump_until(const std::function<bool()>& cond, int timeout_ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (true) {
        for (ClientRig* r : ClientRig::all())
            if (r->svc) r->svc->advance(1.0 / 60.0);
        QTest::qWait(4);
        // Tested after a step and before the time limit, which counts real milliseconds and not
        // the manual clock.
        if (cond()) return true;
        if (t.elapsed() > timeout_ms) return false;
    }
}
// The seconds are manual time: 3.2 gives 192 steps, with about 2 ms of real waiting in each.
inline void pump_for(double seconds) {
    const int frames = int(seconds * 60);
    for (int i = 0; i < frames; ++i) {
        for (ClientRig* r : ClientRig::all())
            if (r->svc) r->svc->advance(1.0 / 60.0);
        QTest::qWait(2);
    }
}
