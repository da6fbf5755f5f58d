#pragma once
// The lobby in the client's kind of window (a SceneWindow, so a 3D stage
// in a layer renders and retires its environment as in the client) over the
// shell's test services: temporary data folder, a manual game clock (the
// window's frames drive a clock of their own), silent audio. The router is
// bound to a stage of its own; the table route is a stub that records what
// it was asked for.
#include <QQuickItem>
#include <QTest>

#include <memory>

#include "../shell/shell_test_support.h"
#include "lobby_screen.h"
#include "meta_modals.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "scene_window.h"

struct MetaRig {
    std::unique_ptr<GameClock> frame_clock;
    std::unique_ptr<ShellServices> svc;
    std::unique_ptr<SceneRouter> router;
    std::unique_ptr<SceneWindow> win;
    QPointer<QQuickItem> stage;
    QPointer<LobbyScreen> lobby;
    inline static QVariantMap table_params;  // what the stub table was configured with
    inline static int table_visits = 0;

    static void register_table_stub() {
        SceneRouter::register_scene(SceneRouter::MAHJONG_SCENE, [](QQuickItem* st) -> QQuickItem* {
            ++table_visits;
            auto* item = new QQuickItem(st);
            item->setObjectName(QStringLiteral("TableStub"));
            return item;
        });
    }

    bool open(int w = 1280, int h = 720) {
        frame_clock = std::make_unique<GameClock>();
        svc = std::make_unique<ShellServices>();
        svc->clock->set_time_scale(1.0);
        router = std::make_unique<SceneRouter>(svc->router_services());
        win = std::make_unique<SceneWindow>(frame_clock.get());
        win->resize(w, h);
        SceneItem st = Scene::item(win->layer(QStringLiteral("main")));
        st.fill_parent();
        stage = st.item();
        SceneItem overlay = Scene::rectangle(win->layer(QStringLiteral("main")), Qt::transparent, {{"z", 200}});
        overlay.fill_parent();
        router->bind_host(stage, overlay.item());
        win->show();
        return QTest::qWaitForWindowExposed(win.get());
    }
    MetaModals::Services meta() const {
        MetaModals::Services m;
        m.config = svc->config.get();
        m.audio = svc->audio.get();
        m.router = router.get();
        m.clock = svc->clock.get();
        return m;
    }
    LobbyScreen* make_lobby() {
        lobby = new LobbyScreen(win->layer(QStringLiteral("main")),
                                {router.get(), svc->state.get(), nullptr, svc->config.get(), svc->audio.get(),
                                 svc->clock.get()});
        SceneItem(lobby.data()).fill_parent();
        lobby->setZ(10);
        return lobby;
    }
    QQuickItem* modal() const { return lobby && lobby->modal_layer() ? lobby->modal_layer()->active_modal() : nullptr; }
    // Manual time; the window draws meanwhile.
    void advance(double s) {
        svc->advance(s);
        win->wait_frames(1, 3000);
    }
    QImage settle_and_grab(double s = 0.6) {
        for (double t = 0; t < s; t += 0.1) advance(0.1);
        win->wait_frames(3, 5000);
        return win->grab();
    }
    void close() {
        delete lobby.data();
        // retired 3D objects go with the window, after its renderer
        win.reset();
        router.reset();
        svc.reset();
        frame_clock.reset();
    }
    QPoint centre_of(QQuickItem* item) const {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    void click(QQuickItem* item) { QTest::mouseClick(win.get(), Qt::LeftButton, {}, centre_of(item)); }
    template <class T = QQuickItem>
    T* find(const QString& name) const {
        QQuickItem* m = modal();
        return m ? m->findChild<T*>(name) : nullptr;
    }
};

inline QRect rect_of(QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}
