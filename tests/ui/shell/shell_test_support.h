#pragma once
// The services the router and the shell stand on, as the run makes them but
// over a temporary data folder and a manual game clock; the main shell in a
// window over them; and the small probes the shell tests share.
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHostAddress>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

#include <memory>

#include "../ui_test_support.h"
#include "app_config.h"
#include "audio_manager.h"
#include "game_clock.h"
#include "game_state.h"
#include "main_shell.h"
#include "network_manager.h"
#include "scene_router.h"

using UiTestSupport::EmptyCredentialStore;

// A key press as a player makes it, into the window that has the focus. The
// tests run side by side on one X server, where every window that opens
// takes the input focus from the others, and a key sent to a window that
// lost it reaches no item: take the focus back first.
// Tests run side by side on one display, so another test's window may hold
// the X focus: this window's items get their focus back, as activation
// would, for keys and for checks of the active focus.
inline void ensure_key_focus(QWindow* window) {
    if (!window->isActive()) {
        window->requestActivate();
        (void)QTest::qWaitForWindowActive(window, 2000);
    }
    if (!window->isActive()) {
        QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(window, &in);
    }
}

inline void press_key(QWindow* window, Qt::Key key) {
    ensure_key_focus(window);
    QTest::keyClick(window, key);
}

struct ShellServices {
    QTemporaryDir dir;
    std::unique_ptr<AppConfig> config;
    std::unique_ptr<GameState> state;
    std::unique_ptr<GameClock> clock;
    std::unique_ptr<AudioManager> audio;

    ShellServices() {
        config = std::make_unique<AppConfig>(dir.path(), std::make_unique<EmptyCredentialStore>());
        state = std::make_unique<GameState>(config.get());
        clock = std::make_unique<GameClock>();
        AudioManager::Options o;
        o.output = AudioMixer::Output::None;
        o.headless = false;
        o.speech = false;
        o.clock = clock.get();
        audio = std::make_unique<AudioManager>(o);
    }
    ~ShellServices() {
        audio.reset();
        state.reset();
        config.reset();
        clock.reset();
    }
    SceneRouter::Services router_services() const {
        return {clock.get(), state.get(), config.get(), audio.get()};
    }
    // Manual time in frames of 1/60 s; deferred deletes are carried out in
    // between, as the event loop would.
    void advance(double seconds) {
        const double step = 1.0 / 60.0;
        double left = seconds;
        while (left > 1e-9) {
            const double dt = std::min(step, left);
            clock->tick(dt);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            left -= dt;
        }
    }
};

// The main shell in a 1280 x 720 window over ShellServices, with its own
// server client and router. A test class derives from it for its fixture.
struct ShellRig {
    std::unique_ptr<ShellServices> _svc;
    std::unique_ptr<NetworkManager> _net;
    std::unique_ptr<SceneRouter> _router;
    std::unique_ptr<QQuickWindow> _win;
    QPointer<MainShell> _shell;

    GameState* gs() const { return _svc->state.get(); }

    // Fresh services and a shown window; false when it never showed.
    bool open_window() {
        _svc = std::make_unique<ShellServices>();
        _win = std::make_unique<QQuickWindow>();
        _win->resize(1280, 720);
        _win->setColor(Qt::black);
        _win->show();
        return QTest::qWaitForWindowExposed(_win.get());
    }
    // The server client (on base_url when one is given), the router and the
    // started shell in the window.
    void start_shell(bool headless, const QString& base_url = {}) {
        if (!base_url.isEmpty()) _svc->config->server_base_url = base_url;
        _net = std::make_unique<NetworkManager>(gs(), _svc->config.get(), _svc->clock.get());
        _router = std::make_unique<SceneRouter>(_svc->router_services());
        _shell = new MainShell(_win->contentItem(),
                               MainShell::Services{_router.get(), gs(), _net.get(), _svc->config.get(),
                                                   _svc->audio.get(), _svc->clock.get(), headless});
        _shell->start();
    }
    // The shell first, then what it stands on.
    void close() {
        delete _shell.data();
        _win.reset();
        _router.reset();
        _net.reset();
        _svc.reset();
    }
};

// The texts of the toast cards in the stack, oldest first.
inline QStringList toast_texts(QQuickItem* stack) {
    QStringList out;
    for (QQuickItem* card : stack->childItems())
        if (auto* label = card->findChild<QQuickItem*>(QStringLiteral("ToastLabel")))
            out << label->property("text").toString();
    return out;
}

// A loopback port nobody listens on.
inline quint16 closed_port() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 p = s.serverPort();
    s.close();
    return p;
}

#ifdef VELMORA_HAVE_SERVER
#include "game_server.h"

// The local game server on a free loopback port over a temporary data
// folder, with cheap password hashing.
struct LocalServer {
    QTemporaryDir data;
    GameServer server;

    // ai_delay_ms: how long computer seats wait before they act (negative:
    // the server's own default).
    bool start(QString* error, int ai_delay_ms = -1) {
        GameServerOptions opt;
        opt.port = 0;
        opt.data_folder = data.path();
        opt.pbkdf2_iterations = 1000;
        if (ai_delay_ms >= 0) opt.match.ai_delay_ms = ai_delay_ms;
        return server.start(opt, error);
    }
    QString base_url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.port()); }
};
#endif
