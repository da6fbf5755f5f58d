#pragma once
// StillWaterDiorama: a calm pond in place of the felt. A dark water surface
// the size of the felt, deeper toward its edges and glossy under the lamp,
// with a few lotus pads in the corners beyond the walls. A tile striking
// the table sends rings across the water (gold ones for a gold tile); the
// gold landing in the compass lights an array of eight marks round the
// compass and a ring that runs out over the pond. It offers no ready-hand
// state.
//
// Each ripple or pulse owns its nodes and one tween bound to them; all are
// gone at its end. Main thread only.
#include <QVector4D>

#include <vector>

#include "scene_geometry.h"
#include "table_diorama.h"

class StillWaterDiorama : public TableDiorama {
    Q_OBJECT
public:
    static constexpr double RIPPLE_SEC = 0.9;      // one ring's run
    static constexpr double RIPPLE_STAGGER = 0.12;  // between the rings
    static constexpr int RIPPLE_RINGS = 3;
    static constexpr double PULSE_SEC = 1.0;
    static constexpr int PULSE_MARKS = 8;
    static constexpr float PULSE_RADIUS = 2.4f;

    StillWaterDiorama(QObject* parent_node, GameClock* clock);

    int hooks() const override { return WaterRipple | ArrayPulse; }
    void trigger_water_ripple(const QVector3D& world, bool is_gold) override;
    void trigger_kaijin_array_pulse() override;

    SceneModel water() const { return _water; }
    // Ripple rings and pulse pieces alive now.
    int live_effect_count() const;

private:
    SceneModel glow_piece(QObject* parent, SceneGeometry::Subset shape, const QVector4D& color, SceneObject* mat);
    void track(const SceneNode& n);

    SceneModel _water;
    std::vector<QPointer<QObject>> _effects;
};
