#pragma once
// TableDiorama: a live scene a theme shows on the table in place of the
// felt. A theme names its diorama by a resource path; only behaviours that
// this program compiles in and registers under a packaged path can stand
// there. A theme pack's own script file is data like any other file of the
// pack and never runs: a path that names no registered behaviour counts as
// missing, and the table shows its felt.
//
// A behaviour builds its content under its own node, which the table hangs
// at its origin, and may offer any of three hooks; the table calls a hook
// only when the behaviour offers it (hooks()).
//
// Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector3D>

#include <functional>

#include "game_clock.h"
#include "scene_handles.h"

class TableDiorama : public QObject {
    Q_OBJECT
public:
    enum Hook {
        YoujinState = 1,  // set_youjin_state
        WaterRipple = 2,  // trigger_water_ripple
        ArrayPulse = 4,   // trigger_kaijin_array_pulse
    };
    // Makes a behaviour whose node hangs under parent_node; its motions run
    // on clock.
    using Factory = std::function<TableDiorama*(QObject* parent_node, GameClock* clock)>;

    // The still-water behaviour that ships with the program.
    static const QString STILL_WATER_PATH;

    // Whether a behaviour is registered under this resource path (after the
    // same normalising every resource path gets).
    static bool is_packaged(const QString& path);
    // A new behaviour of that path, or null when none is registered.
    static TableDiorama* create(const QString& path, QObject* parent_node, GameClock* clock);
    // Adds (or, with an empty factory, removes) a behaviour; the built-in
    // ones are always there.
    static void register_behaviour(const QString& path, Factory factory);

    ~TableDiorama() override;

    SceneNode node() const { return _node; }
    // The hooks this behaviour offers, an or of Hook values.
    virtual int hooks() const = 0;
    bool offers(Hook h) const { return (hooks() & h) != 0; }

    // The near player's hand is ready (is_gold_swim: while holding a gold).
    virtual void set_youjin_state(bool active, bool is_gold_swim);
    // A tile struck the table at world (is_gold: a gold tile).
    virtual void trigger_water_ripple(const QVector3D& world, bool is_gold);
    // The flying gold tile landed in the compass cradle.
    virtual void trigger_kaijin_array_pulse();

protected:
    TableDiorama(QObject* parent_node, GameClock* clock);
    GameClock* clock() const { return _clock; }

private:
    SceneNode _node;
    QPointer<GameClock> _clock;
};
