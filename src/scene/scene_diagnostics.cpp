/*
 * Keeps one process-wide record of scene errors: report() counts, stores and logs each message and
 * aborts in Fatal mode, while install() sends the tween engine's errors down the same path.
 */
#include "scene_diagnostics.h"

#include <QtGlobal>

#include "tween.h"

namespace {
struct State {
    SceneDiagnostics::Mode mode = SceneDiagnostics::Mode::Log;
    QStringList errors;
    int count = 0;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

void SceneDiagnostics::report(const QString& message) {
    State& s = state();
    ++s.count;
    // The list keeps the first 256 messages until take_errors() empties it; the count goes on
    // rising.
    if (s.errors.size() < 256) s.errors << message;
    qCritical().noquote() << "[Scene]" << message;
    if (s.mode == Mode::Fatal) qFatal("[Scene] fatal scene error (strict mode): %s", qPrintable(message));
}

void SceneDiagnostics::set_mode(Mode mode) { state().mode = mode; }
SceneDiagnostics::Mode SceneDiagnostics::mode() { return state().mode; }

QStringList SceneDiagnostics::take_errors() {
    QStringList out;
    out.swap(state().errors);
    return out;
}

int SceneDiagnostics::error_count() { return state().count; }

void SceneDiagnostics::install() {
    Tween::set_error_handler([](const QString& m) { report(QStringLiteral("tween: ") + m); });
}
