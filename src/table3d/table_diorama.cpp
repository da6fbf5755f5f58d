/*
 * Keeps one registry from normalised resource paths to factories and creates dioramas from it.
 * Lookup, creation and registration normalise the path in the same way, so they agree on the key.
 */
#include "table_diorama.h"

#include <QMap>

#include "game_clock.h"
#include "resource_locator.h"
#include "still_water_diorama.h"

namespace {

using Registry = QMap<QString, TableDiorama::Factory>;

Registry& registry() {
    // The behaviours compiled in; a static library drops self-registering
    // objects, so they are listed here.
    static Registry r = [] {
        Registry m;
        m.insert(TableDiorama::STILL_WATER_PATH, [](QObject* parent, GameClock* clock) -> TableDiorama* {
            return new StillWaterDiorama(parent, clock);
        });
        return m;
    }();
    return r;
}

}  // namespace

const QString TableDiorama::STILL_WATER_PATH = QStringLiteral("dioramas/still_water");

bool TableDiorama::is_packaged(const QString& path) {
    const QString key = ResourceLocator::normalize(path);
    return !key.isEmpty() && registry().contains(key);
}

TableDiorama* TableDiorama::create(const QString& path, QObject* parent_node, GameClock* clock) {
    const QString key = ResourceLocator::normalize(path);
    // An empty key is sent straight to the end iterator, so it gives null like an unknown path.
    const auto it = key.isEmpty() ? registry().constEnd() : registry().constFind(key);
    return it == registry().constEnd() ? nullptr : (*it)(parent_node, clock);
}

void TableDiorama::register_behaviour(const QString& path, Factory factory) {
    const QString key = ResourceLocator::normalize(path);
    // The built-in key is refused here, so it can be neither replaced nor removed.
    if (key.isEmpty() || key == STILL_WATER_PATH) return;
    if (factory) registry().insert(key, std::move(factory));
    else registry().remove(key);
}

// A null clock falls back to the shared GameClock instance.
TableDiorama::TableDiorama(QObject* parent_node, GameClock* clock) : _clock(clock ? clock : GameClock::instance()) {
    setObjectName(QStringLiteral("TableDiorama"));
    _node = Scene::node(parent_node);
    if (_node) _node.object()->setObjectName(QStringLiteral("TableDiorama"));
}

// The node goes with the behaviour, so handles from node() must not be relied on afterwards.
TableDiorama::~TableDiorama() { _node.destroy(); }

// Empty defaults let a behaviour override just the hooks it reports in hooks().
void TableDiorama::set_youjin_state(bool, bool) {}
void TableDiorama::trigger_water_ripple(const QVector3D&, bool) {}
void TableDiorama::trigger_kaijin_array_pulse() {}
