/*
 * Keeps a hash from normalised path to builder function and holds the built-in miniature, a pool
 * scene put together from simple shapes. table() creates the hash on first use with the pool
 * already in it, and the registry methods all read or change that one hash. A caller gets a
 * builder from find() and runs it on a node; the pool it makes is a child of that node and moves
 * its lanterns on the clock's ticks.
 */
#include "shelf_preview_registry.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVector3D>

#include <cmath>
#include <vector>

#include "game_clock.h"
#include "resource_locator.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "scene_shapes.h"

namespace {

// The moonlit pool: a dark mirror of water filling the felt, a pale moon
// disc reflected in it and five lanterns bobbing on their own phases.
class MoonlitPool : public QObject {
public:
    // The pool is parented to the node, so it is destroyed with it. The shapes are made once here;
    // only the lanterns are remembered, for step().
    MoonlitPool(QObject* node, GameClock* clock) : QObject(node) {
        setObjectName(QStringLiteral("MoonlitPool"));
        SceneModel water = Scene::model(node);
        water.object()->setObjectName(QStringLiteral("PoolWater"));
        water.set_geometry(SceneShapes::make(SceneShapes::plane(3.6f, 3.6f), water.node()));
        water.add_material(Scene::principled_material(water.object(), {{"baseColor", QColor("#0b1f33")},
                                                                       {"roughness", 0.08},
                                                                       {"metalness", 0.3},
                                                                       {"clearcoatAmount", 1.0}}));
        water.set_shadows(false, true);
        SceneModel moon = Scene::model(node);
        moon.object()->setObjectName(QStringLiteral("PoolMoon"));
        moon.set_geometry(SceneShapes::make(SceneShapes::cylinder(0.34f, 0.34f, 0.01f, 40), moon.node()));
        moon.set_position({1.05f, 0.004f, -1.05f});
        moon.add_material(Scene::principled_material(moon.object(), {{"baseColor", QColor("#d9d2b4")},
                                                                    {"lighting", 0 /* NoLighting */},
                                                                    {"opacity", 0.7}}));
        // the moon's ripples on the still water
        for (int i = 0; i < 3; ++i) {
            // Radii of 0.5, 0.72 and 0.94 with opacities of 0.35, 0.25 and 0.15 make the ripples
            // fade outward. They share the moon's centre and lie 0.002 higher than the disc.
            SceneModel ring = Scene::model(node);
            ring.object()->setObjectName(QStringLiteral("PoolRipple"));
            const float r = 0.5f + 0.22f * float(i);
            ring.set_geometry(SceneShapes::make(SceneShapes::torus(r - 0.008f, r + 0.008f, 48, 4), ring.node()));
            ring.set_position({1.05f, 0.006f, -1.05f});
            ring.add_material(Scene::principled_material(ring.object(), {{"baseColor", QColor("#9fb4c8")},
                                                                        {"lighting", 0},
                                                                        {"opacity", 0.35 - 0.1 * i}}));
        }
        const QColor lantern("#ffb45a");
        for (int i = 0; i < 5; ++i) {
            SceneModel l = Scene::model(node);
            l.object()->setObjectName(QStringLiteral("PoolLantern"));
            l.set_geometry(SceneShapes::make(SceneShapes::cylinder(0.045f, 0.06f, 0.08f, 16), l.node()));
            // along the front and the sides, clear of the tiles
            const double a = 0.35 + i * 0.6;
            // The angle runs from 0.35 to 2.75, an arc from left to right: i = 0 gives x of about
            // -1.36 and z 0.21, i = 2 about -0.03 and 1.0, i = 4 about 1.34 and 0.26.
            const QVector3D base(float(-1.45 * std::cos(a)), 0.04f, float(1.2 * std::sin(a) - 0.2));
            l.set_position(base);
            l.add_material(Scene::principled_material(l.object(), {{"baseColor", lantern},
                                                                  {"emissiveFactor", QVector3D(0.55f, 0.26f, 0.08f)},
                                                                  {"roughness", 0.5}}));
            _lanterns.push_back({l, base, i * 0.9});
        }
        // Takes the tick's second argument, real time, and ignores the first. With a null clock
        // the lanterns stay at their base positions.
        if (clock) connect(clock, &GameClock::ticked, this, [this](double, double real_dt) { step(real_dt); });
    }

private:
    struct Lantern {
        SceneModel model;
        QVector3D base;
        double phase;
    };
    void step(double dt) {
        _t += dt;
        for (Lantern& l : _lanterns) {
            if (!l.model) continue;
            const double s = _t * 0.7 + l.phase;
            // The offset is added to the fixed base, not to the last position, so no error builds
            // up and a lantern stays within 0.04 of its base in x and z and 0.018 in y.
            l.model.set_position(l.base + QVector3D(float(0.04 * std::sin(s * 0.6)), float(0.018 * std::sin(s * 1.7)),
                                                    float(0.04 * std::cos(s * 0.5))));
        }
    }
    std::vector<Lantern> _lanterns;
    double _t = 0;
};

QHash<QString, ShelfPreviewRegistry::Builder>& table() {
    static QHash<QString, ShelfPreviewRegistry::Builder> t = {
        {ShelfPreviewRegistry::MOONLIT_POOL,
         [](QObject* node, GameClock* clock) -> QObject* { return new MoonlitPool(node, clock); }},
    };
    return t;
}

}  // namespace

void ShelfPreviewRegistry::register_preview(const QString& path, Builder builder) {
    const QString key = ResourceLocator::normalize(path);
    if (key.isEmpty()) return;
    // Inserting under a known key replaces its builder, the built-in pool's included.
    if (builder) table().insert(key, std::move(builder));
    else table().remove(key);
}

bool ShelfPreviewRegistry::has_preview(const QString& path) {
    const QString key = ResourceLocator::normalize(path);
    return !key.isEmpty() && table().contains(key);
}

ShelfPreviewRegistry::Builder ShelfPreviewRegistry::find(const QString& path) {
    // An unknown path gives an empty std::function, so the result must be tested before it is
    // called.
    return table().value(ResourceLocator::normalize(path));
}

// QHash keeps no order, so callers can't rely on the order of this list.
QStringList ShelfPreviewRegistry::registered() { return table().keys(); }
