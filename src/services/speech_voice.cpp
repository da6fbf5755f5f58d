/*
 * Puts text-to-speech behind an object whose callers never touch the engine. Each public command
 * is posted as a queued lambda to the engine object on its own thread, so commands run there one
 * at a time in the order they were posted, the start first. Results come back through the owner:
 * two atomic flags, plus the voice name and levels under a mutex. The signals are emitted from the
 * speech thread, so a slot in another thread runs through its own event loop under an automatic
 * connection.
 */
#include "speech_voice.h"

#include <QLocale>
#include <QMutexLocker>
#include <QTextToSpeech>
#include <QThread>
#include <QVoice>

#include <optional>

// Lives on the speech thread: every call into the engine is made there.
class SpeechVoice::Engine : public QObject {
public:
    // Takes no QObject parent, because an object with a parent cannot be moved to another thread.
    explicit Engine(SpeechVoice* owner) : _owner(owner) {}

    void start() {
        // Created here rather than in the constructor, so the engine belongs to the speech thread.
        _tts = new QTextToSpeech(this);
        QString name;
        if (_tts->state() != QTextToSpeech::Error) {
            name = find_voice();
            connect(_tts, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State s) {
                const bool on = s == QTextToSpeech::Speaking;
                // Several states count as not speaking; exchange() hands back the old flag, so a
                // move from Ready to Paused emits nothing.
                if (_owner->_speaking.exchange(on) != on) emit _owner->speaking_changed(on);
            });
        }
        _has_voice = !name.isEmpty();
        {
            QMutexLocker lock(&_owner->_mutex);
            _owner->_voice = name;
        }
        // Set after the name is stored, so whoever sees ready() return true also reads the final
        // voice_name().
        _owner->_ready = true;
        emit _owner->voice_ready(name);
    }

    void say(const QString& text, double pitch, double rate, double volume) {
        if (!_has_voice) return;
        _tts->stop();
        _tts->setPitch(pitch);
        _tts->setRate(rate);
        _tts->setVolume(volume);
        {
            QMutexLocker lock(&_owner->_mutex);
            _owner->_levels = {_tts->pitch(), _tts->rate(), _tts->volume()};
        }
        _tts->say(text);
    }

    void stop() {
        if (_tts) _tts->stop();
    }

private:
    // The first voice of the Chinese language. Some engines list Mandarin
    // under a neutral locale; their voice names say what they speak.
    QString find_voice() {
        // availableVoices() lists the voices of the current locale, so the search has to switch
        // locales as it goes and puts this one back when nothing matches.
        const QLocale current = _tts->locale();
        std::optional<QVoice> by_name;
        for (const QLocale& loc : _tts->availableLocales()) {
            _tts->setLocale(loc);
            for (const QVoice& v : _tts->availableVoices()) {
                if (v.locale().language() == QLocale::Chinese || loc.language() == QLocale::Chinese) {
                    _tts->setVoice(v);
                    return v.name();
                }
                // Only a fallback: the loop goes on, and a real Chinese match in a later locale
                // still wins.
                if (!by_name && v.name().contains(QLatin1String("Mandarin"), Qt::CaseInsensitive)) by_name = v;
            }
        }
        if (by_name) {
            // The locale goes first, since changing it can change the selected voice.
            _tts->setLocale(by_name->locale());
            _tts->setVoice(*by_name);
            return by_name->name();
        }
        _tts->setLocale(current);
        return {};
    }

    SpeechVoice* _owner;
    QTextToSpeech* _tts = nullptr;
    bool _has_voice = false;
};

SpeechVoice::SpeechVoice(QObject* parent) : QObject(parent) {
    _thread = new QThread(this);
    _thread->setObjectName(QStringLiteral("SpeechVoice"));
    _engine = new Engine(this);
    _engine->moveToThread(_thread);
    connect(_thread, &QThread::finished, _engine, &QObject::deleteLater);
    _thread->start(QThread::LowPriority);
    QMetaObject::invokeMethod(_engine, [e = _engine] { e->start(); }, Qt::QueuedConnection);
}

SpeechVoice::~SpeechVoice() {
    // The engine goes with its thread (deferred deletes run as it ends).
    _thread->quit();
    // The engine holds a bare pointer to this object, so its thread must have ended before the
    // members go.
    _thread->wait();
}

QString SpeechVoice::voice_name() const {
    QMutexLocker lock(&_mutex);
    return _voice;
}

SpeechVoice::Levels SpeechVoice::last_levels() const {
    QMutexLocker lock(&_mutex);
    return _levels;
}

void SpeechVoice::say(const QString& text, double pitch, double rate, double volume) {
    QMetaObject::invokeMethod(_engine, [e = _engine, text, pitch, rate, volume] { e->say(text, pitch, rate, volume); },
                              Qt::QueuedConnection);
}

void SpeechVoice::stop() {
    QMetaObject::invokeMethod(_engine, [e = _engine] { e->stop(); }, Qt::QueuedConnection);
}
