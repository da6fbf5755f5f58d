#pragma once
// The services the router and the shell stand on, as the run makes them but
// over a temporary data folder and a manual game clock, and a probe scene
// that records its start-up and its configure_route calls.
#include <QCoreApplication>
#include <QEvent>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

#include "app_config.h"
#include "audio_manager.h"
#include "credential_store.h"
#include "game_clock.h"
#include "game_state.h"
#include "scene_router.h"

class EmptyCredentialStore : public CredentialStore {
public:
    ReadResult read(const QString&) override { return {Status::NotFound, {}}; }
    void write(const QString&, const QString&, Done done) override {
        if (done) done(Status::Ok);
    }
    void remove(const QString&, Done done) override {
        if (done) done(Status::Ok);
    }
};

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

