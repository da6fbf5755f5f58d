#pragma once
// The services the kit's widgets reach by name (settings, sound, the game
// clock), made over a temporary folder, with a window to press and hover
// widgets in on the manual clock, and a few pixel helpers.
#include <QCoreApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app_config.h"
#include "audio_manager.h"
#include "game_clock.h"
#include "ui_test_support.h"

struct KitRig {
    QTemporaryDir dir;
    std::unique_ptr<AppConfig> config;
    std::unique_ptr<AudioManager> audio;
    std::unique_ptr<QQuickWindow> win;

    KitRig() {
        config = std::make_unique<AppConfig>(dir.path(), std::make_unique<UiTestSupport::EmptyCredentialStore>());
        AudioManager::Options o;
        o.output = AudioMixer::Output::None;
        o.headless = false;
        o.speech = false;
        o.clock = GameClock::instance();
        audio = std::make_unique<AudioManager>(o);
    }
    ~KitRig() {
        win.reset();
        audio.reset();
        config.reset();
    }

    // The run's clock; nothing drives it but the tests.
    static GameClock* clock() { return GameClock::instance(); }

    QQuickWindow* window(int w = 800, int h = 480, const QColor& bg = QColor(0x0A, 0x0D, 0x13)) {
        win = std::make_unique<QQuickWindow>();
        win->resize(w, h);
        win->setColor(bg);
        win->show();
        if (!QTest::qWaitForWindowExposed(win.get())) return nullptr;
        return win.get();
    }

    // Manual time in frames of 1/60 s, with deferred deletes and events
    // carried out in between, as the event loop would.
    static void advance(double seconds) {
        const double step = 1.0 / 60.0;
        double left = seconds;
        while (left > 1e-9) {
            const double dt = std::min(step, left);
            clock()->tick(dt);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            left -= dt;
        }
    }

    // The centre of an item in window coordinates.
    static QPoint centre_of(QQuickItem* item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
};
