/*
 * Lays a still pond with lotus pads over the table and plays two short glow effects on it. The
 * constructor builds the lasting scenery once. Each trigger makes its own glow pieces, records
 * them through track and hands them to a tween on the game clock, which grows and fades them and
 * then destroys them. The effects share no moving state, so several can overlap.
 */
#include "still_water_diorama.h"

#include <QEasingCurve>
#include <QImage>
#include <QQuick3DObject>
#include <QtMath>

#include <algorithm>
#include <cmath>

#include "game_clock.h"
#include "scene_image_texture.h"
#include "scene_shapes.h"
#include "table_3d_scene.h"
#include "tween.h"

namespace {

const QUrl GLOW_SHADER(QStringLiteral("qrc:/shaders/table_glow.qml"));

// The pond's colour: lighter over the middle where the lamp falls, deeper
// toward the rim, with faint rings of still swell.
QImage water_gradient() {
    // The same shape as the felt plane keeps the pattern from being stretched when the image is
    // laid over it.
    constexpr int W = 256, H = 171;  // the felt's aspect
    QImage img(W, H, QImage::Format_RGBA8888);
    const QColor mid(0x1b, 0x5c, 0x68), rim(0x04, 0x17, 0x20);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Samples pixel centres and maps both axes to -1..1, so the pattern is symmetric and
            // the rings follow the felt's oblong shape.
            const double dx = (x + 0.5) / W * 2 - 1, dy = (y + 0.5) / H * 2 - 1;
            // Corners lie at about 1.41 and would pass 1 after the division, so they are cut to
            // the full rim colour. The middle of a side reaches about 0.77.
            const double r = std::min(1.0, std::sqrt(dx * dx + dy * dy) / 1.3);
            // 38 radians from centre to rim make about six rings, each shifting the mix by at most
            // 0.035.
            const double swell = 0.035 * std::sin(r * 38.0);
            // At r 0.77 the power gives about 0.69 and the swell takes off 0.03, so t is about
            // 0.66. At the rim the swell would push t to 1.01, which the clamp stops.
            const double t = std::clamp(std::pow(r, 1.4) + swell, 0.0, 1.0);
            img.setPixelColor(x, y, QColor::fromRgbF(float(mid.redF() + (rim.redF() - mid.redF()) * t),
                                                     float(mid.greenF() + (rim.greenF() - mid.greenF()) * t),
                                                     float(mid.blueF() + (rim.blueF() - mid.blueF()) * t)));
        }
    return img;
}

QVector4D with_alpha(const QVector4D& c, float a) { return QVector4D(c.x(), c.y(), c.z(), a); }

}  // namespace

StillWaterDiorama::StillWaterDiorama(QObject* parent_node, GameClock* clock) : TableDiorama(parent_node, clock) {
    setObjectName(QStringLiteral("StillWaterDiorama"));
    QObject* root = node().object();
    // Without a scene node there is nothing to hang models on; the water handle stays empty and no
    // pads are made.
    if (!root) return;

    _water = Scene::model(root);
    _water.object()->setObjectName(QStringLiteral("StillWater"));
    _water.set_geometry(SceneShapes::make(SceneShapes::plane(Table3DScene::FELT_W, Table3DScene::FELT_D), _water.node()));
    _water.set_shadows(false, true).set("receivesReflections", true);
    auto* data = new SceneImageTexture(_water.node());
    data->set_image(water_gradient());
    const SceneObject tex = Scene::texture(_water.object(), data);
    SceneObject mat = Scene::principled_material(_water.object(), {{"baseColor", QColor(Qt::white)},
                                                                   {"metalness", 0.0},
                                                                   {"roughness", 0.07},
                                                                   {"specularAmount", 0.9},
                                                                   {"clearcoatAmount", 0.6},
                                                                   {"clearcoatRoughnessAmount", 0.05}});
    mat.set_object("baseColorMap", tex);
    _water.add_material(mat);

    // lotus pads in the corners, beyond the walls and the melds
    const SceneObject pad_mat = Scene::principled_material(root, {{"baseColor", QColor("#1d4a2a")},
                                                                  {"roughness", 0.46},
                                                                  {"metalness", 0.0}});
    const struct {
        float x, z, r;
    } pads[] = {{-6.75f, -4.25f, 0.48f}, {-6.1f, -4.6f, 0.3f}, {6.7f, -4.3f, 0.42f}, {-6.9f, 4.1f, 0.4f}, {6.85f, 3.9f, 0.5f}};
    for (const auto& p : pads) {
        SceneModel pad = Scene::model(root);
        pad.set_geometry(SceneShapes::make(SceneShapes::cylinder(p.r, p.r, 0.014f, 24), pad.node()));
        pad.add_material(pad_mat).set_shadows(true, true);
        pad.set_position(QVector3D(p.x, 0.008f, p.z));
    }
}

// Both tests are needed: the guarded pointer turns null only once the object is freed, while the
// missing parent shows that a piece has already left the scene.
int StillWaterDiorama::live_effect_count() const {
    // a finished piece leaves the scene at once and is freed a little later
    return int(std::count_if(_effects.begin(), _effects.end(), [](const QPointer<QObject>& p) {
        const auto* n = qobject_cast<QQuick3DObject*>(p.data());
        return n && n->parentItem();
    }));
}

void StillWaterDiorama::track(const SceneNode& n) {
    // Removes only freed entries. A finished piece that still awaits deletion stays listed, and
    // live_effect_count passes over it.
    _effects.erase(std::remove_if(_effects.begin(), _effects.end(), [](const QPointer<QObject>& p) { return p.isNull(); }),
                   _effects.end());
    _effects.emplace_back(n.object());
}

// Makes one shadowless glowing model and hands its material back through mat, which must not be
// null, so that the caller's tween can fade it. If the material can't be loaded, *mat is empty and
// the model gets none.
SceneModel StillWaterDiorama::glow_piece(QObject* parent, SceneGeometry::Subset shape, const QVector4D& color,
                                         SceneObject* mat) {
    SceneModel m = Scene::model(parent);
    m.set_geometry(SceneShapes::make(std::move(shape), m.node()));
    m.set_shadows(false, false);
    *mat = Scene::material_from_file(GLOW_SHADER, m.object(),
                                     {{"glow_color", QVariant::fromValue(color)},
                                      {"emission", QVariant::fromValue(color.toVector3D())},
                                      {"emission_energy", 1.6}});
    if (*mat) m.add_material(*mat);
    return m;
}

void StillWaterDiorama::trigger_water_ripple(const QVector3D& world, bool is_gold) {
    GameClock* clk = clock();
    // The tween is what removes the rings, so without a clock none are made; they would otherwise
    // stay on the water.
    if (!clk || !node()) return;
    const QVector4D color = is_gold ? QVector4D(1.0f, 0.82f, 0.38f, 0.85f) : QVector4D(0.7f, 0.93f, 1.0f, 0.7f);
    // The height of the given point is ignored; the rings lie just above the water wherever the
    // tile was.
    const QVector3D at(world.x(), 0.02f, world.z());
    for (int i = 0; i < RIPPLE_RINGS; ++i) {
        SceneObject mat;
        SceneModel ring = glow_piece(node().object(), SceneShapes::torus(0.26f, 0.3f, 40, 6), color, &mat);
        ring.object()->setObjectName(QStringLiteral("StillWaterRipple"));
        ring.set_position(at).set_scale(QVector3D(0.3f, 0.2f, 0.3f));
        // Each ring is tracked by itself, so one ripple adds RIPPLE_RINGS to the live count.
        track(ring);
        Tween* tw = clk->create_tween();
        tw->bind_to(ring.object());
        if (i > 0) tw->tween_interval(i * RIPPLE_STAGGER);
        // Later rings start later and reach less far, 3.4 for the first and 2.9 for the second, so
        // they stay inside the one before.
        const float reach = 3.4f - 0.5f * float(i);
        tw->tween_method(
              [ring, mat, color, reach](double t) mutable {
                  // The first ring at t 0.5 is eased to 0.875 and has scale 0.3 + 3.1 * 0.875,
                  // about 3.01, while its alpha has only halved. The height scale stays at 0.2, so
                  // the ring widens without getting thicker.
                  const float s = 0.3f + (reach - 0.3f) * float(QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t));
                  ring.set_scale(QVector3D(s, 0.2f, s));
                  mat.set("glow_color", QVariant::fromValue(with_alpha(color, color.w() * float(1.0 - t))));
              },
              0, 1, RIPPLE_SEC);
        tw->tween_callback([ring]() mutable { ring.destroy(); });
    }
}

void StillWaterDiorama::trigger_kaijin_array_pulse() {
    GameClock* clk = clock();
    if (!clk || !node()) return;
    const QVector4D gold(1.0f, 0.8f, 0.32f, 0.9f);
    // Ring and marks hang under this one node, so the pulse counts as one live effect and a single
    // destroy at the end takes them all.
    SceneNode pulse = Scene::node(node().object());
    pulse.object()->setObjectName(QStringLiteral("StillWaterPulse"));
    track(pulse);
    SceneObject ring_mat;
    SceneModel ring = glow_piece(pulse.object(), SceneShapes::torus(0.92f, 1.0f, 64, 6), gold, &ring_mat);
    ring.set_position(QVector3D(0, 0.025f, 0));
    // Holds the marks' materials and not their models, since only their colour changes.
    std::vector<SceneObject> marks;
    for (int i = 0; i < PULSE_MARKS; ++i) {
        // Spaces the marks evenly round a circle of PULSE_RADIUS, the first on the positive x
        // axis.
        const double a = 2 * M_PI * i / PULSE_MARKS;
        SceneObject mat;
        SceneModel mark = glow_piece(pulse.object(), SceneShapes::cylinder(0.13f, 0.13f, 0.01f, 20), gold, &mat);
        mark.set_position(QVector3D(float(std::cos(a)) * PULSE_RADIUS, 0.02f, float(std::sin(a)) * PULSE_RADIUS));
        marks.push_back(mat);
    }
    Tween* tw = clk->create_tween();
    tw->bind_to(pulse.object());
    tw->tween_method(
          [ring, ring_mat, marks, gold](double t) mutable {
              // Grows the ring from 1 to 5.2 times its size, with most of the growth at the start.
              const float s = 1.0f + 4.2f * float(QEasingCurve(QEasingCurve::OutExpo).valueForProgress(t));
              ring.set_scale(QVector3D(s, 1, s));
              ring_mat.set("glow_color", QVariant::fromValue(with_alpha(gold, gold.w() * float(1.0 - t))));
              // the marks flare at once and fade over the pulse
              const float glow = float(std::sin(std::min(1.0, t * 4.0) * M_PI_2) * (1.0 - t));
              // glow rises from 0 over the first quarter while the fade already runs: about 0.62
              // at t 0.125, 0.75 at 0.25, 0.5 at 0.5 and 0 at the end. It is used as the alpha
              // itself, not multiplied by gold's 0.9.
              for (SceneObject& m : marks) m.set("glow_color", QVariant::fromValue(with_alpha(gold, glow)));
          },
          0, 1, PULSE_SEC);
    tw->tween_callback([pulse]() mutable { pulse.destroy(); });
}
