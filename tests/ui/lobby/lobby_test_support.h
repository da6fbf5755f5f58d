#pragma once
// A lobby in a window over the shell's test services (temporary data
// folder, manual clock, silent audio), with a router bound to a stage of its
// own (a test registers the table scene it wants).
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "../shell/shell_test_support.h"
#include "lobby_screen.h"
#include "scene_factory.h"
#include "scene_handles.h"

struct LobbyRig {
    std::unique_ptr<ShellServices> svc;
    std::unique_ptr<SceneRouter> router;
    std::unique_ptr<QQuickWindow> win;
    QPointer<QQuickItem> stage;
    QPointer<LobbyScreen> lobby;

    // Fresh services and a window of w x h; false when it never showed.
    bool open(int w = 1280, int h = 720) {
        svc = std::make_unique<ShellServices>();
        svc->clock->set_time_scale(1.0);
        router = std::make_unique<SceneRouter>(svc->router_services());
        win = std::make_unique<QQuickWindow>();
        win->resize(w, h);
        win->setColor(Qt::black);
        SceneItem st = Scene::item(win->contentItem());
        st.fill_parent();
        stage = st.item();
        SceneItem overlay = Scene::rectangle(win->contentItem(), Qt::transparent, {{"z", 200}});
        overlay.fill_parent();
        router->bind_host(stage, overlay.item());
        win->show();
        return QTest::qWaitForWindowExposed(win.get());
    }
    LobbyScreen::Services services() const {
        return {router.get(), svc->state.get(), nullptr, svc->config.get(), svc->audio.get(), svc->clock.get()};
    }
    LobbyScreen* make_lobby() {
        lobby = new LobbyScreen(win->contentItem(), services());
        lobby->setZ(10);
        return lobby;
    }
    void advance(double s) { svc->advance(s); }
    // Lets the router finish its switch (its frame pause needs the event loop).
    bool finish_switch() {
        for (int i = 0; i < 400 && router->is_switching(); ++i) {
            advance(1.0 / 30);
            QTest::qWait(1);
        }
        return !router->is_switching();
    }
    void close() {
        delete lobby.data();
        win.reset();
        router.reset();
        svc.reset();
    }
    QPoint centre_of(QQuickItem* item) const {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // Grids and positioners place their children when the window polishes,
    // which happens with its next frame: a player only ever presses what a
    // frame has shown, so the click waits for one.
    void settle() {
        QSignalSpy frame(win.get(), &QQuickWindow::frameSwapped);
        win->update();
        frame.wait(5000);
    }
    void click(QQuickItem* item) {
        settle();
        QTest::mouseClick(win.get(), Qt::LeftButton, {}, centre_of(item));
    }
    QQuickItem* find(const QString& name) const { return lobby ? lobby->item(name) : nullptr; }
    QString text_of(const QString& name) const {
        QQuickItem* i = find(name);
        return i ? i->property("text").toString() : QString();
    }
};
