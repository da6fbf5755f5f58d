#pragma once
// Where the scene layer reports what went wrong: a type that does not load, a
// misspelled property, a write the property refuses, a list that does not
// take an item. Every report is logged with qCritical and kept; in Fatal mode
// (what tests switch on) it also aborts, so no such fault passes a test.
#include <QString>
#include <QStringList>

class SceneDiagnostics {
public:
    enum class Mode { Log, Fatal };

    static void report(const QString& message);
    static void set_mode(Mode mode);
    static Mode mode();
    // Reports since the last take_errors(), oldest first (at most 256 kept).
    static QStringList take_errors();
    static int error_count();
    // Routes the tween engine's property errors and the QML engine's warnings
    // here. Called by the scene factory when it creates its engine.
    static void install();

    // Switches the mode for one scope (tests of the error paths use Log).
    class ScopedMode {
    public:
        explicit ScopedMode(Mode m) : _old(mode()) { set_mode(m); }
        ~ScopedMode() { set_mode(_old); }
        ScopedMode(const ScopedMode&) = delete;
        ScopedMode& operator=(const ScopedMode&) = delete;

    private:
        Mode _old;
    };
};
