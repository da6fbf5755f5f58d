#pragma once
// SpeechVoice: the system's speech engine on a thread of its own. Starting
// the engine connects to the speech service, and the first time that starts
// the service itself, which takes a second or more; on its own thread that
// wait (and every later call into the engine) stays off the interface's
// thread, so the client starts without it. The search for a Chinese voice
// runs there too. Lines handed over before the search has ended wait for it
// and are spoken in order; once it has found no voice they are dropped.
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>

class QThread;

class SpeechVoice : public QObject {
    Q_OBJECT
public:
    explicit SpeechVoice(QObject* parent = nullptr);
    // Waits for the engine's thread (a search still connecting is waited for).
    ~SpeechVoice() override;

    // The search for a voice has ended, found or not.
    bool ready() const { return _ready.load(); }
    // The voice found; empty while searching and when there is none.
    QString voice_name() const;
    // Stops the line in progress and speaks text: pitch and rate around the
    // engine's normal (0) in -1..1, volume in 0..1.
    void say(const QString& text, double pitch, double rate, double volume);
    void stop();

    // The engine's pitch, rate and volume after the last line handed to it,
    // as it keeps them (it rounds to its own steps); zeros before any.
    struct Levels {
        double pitch = 0, rate = 0, volume = 0;
    };
    Levels last_levels() const;
    // A line is being spoken (the engine's own state, relayed).
    bool speaking() const { return _speaking.load(); }

signals:
    // The search has ended; name is empty when no voice was found.
    void voice_ready(const QString& name);
    void speaking_changed(bool speaking);

private:
    class Engine;
    friend class Engine;

    QThread* _thread = nullptr;
    Engine* _engine = nullptr;
    std::atomic<bool> _ready{false};
    std::atomic<bool> _speaking{false};
    mutable QMutex _mutex;
    QString _voice;
    Levels _levels;
};
