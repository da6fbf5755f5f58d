// Table3DScene: the short effects played on the table when something
// happens in the round. Each effect makes its own root (named "Fx..."),
// hangs its nodes under it, drives them with one tween bound to that root
// and frees the root at its end; none touches the view state.
#include "table_3d_scene.h"

#include <QEasingCurve>
#include <QFile>
#include <QMetaProperty>
#include <QQuaternion>
#include <QtMath>

#include <algorithm>
#include <cmath>

#include "app_config.h"
#include "clocked_particles.h"
#include "game_clock.h"
#include "hand_avatar_3d.h"
#include "resource_locator.h"
#include "scene_factory.h"
#include "scene_geometry.h"
#include "scene_shapes.h"
#include "table_diorama.h"
#include "tween.h"

namespace {

constexpr int LIGHTING_NONE = 0;  // PrincipledMaterial.NoLighting
constexpr int ALPHA_BLEND = 2;    // PrincipledMaterial.Blend
constexpr int CULL_NONE = 3;      // Material.NoCulling
constexpr int FADE_NONE = 2;      // SpriteParticle3D.FadeNone
constexpr int BLEND_SCREEN = 1;   // SpriteParticle3D.Screen: 6.4's nearest to additive
constexpr int SHAPE_SPHERE = 1;   // ParticleShape3D.Sphere
// Halves the 0.18 sprite size used for the flower trail: a particle starts at 0.09 and ends at
// 0.18 * 0.5 * 0.4 = 0.036.
constexpr double SPRITE_HALF = 0.5;
const QUrl GLOW_SHADER(QStringLiteral("qrc:/shaders/table_glow.qml"));
const QString EMBER_PATH = QStringLiteral("assets/vfx/ember_glow_soft.png");

// Quadratic curve: t = 0 gives a and t = 1 gives b exactly. The control point m pulls the path
// without being reached, since at t = 0.5 the result is a/4 + m/2 + b/4. A control point lifted
// 0.78 above the midpoint therefore raises the middle of the path by only 0.39.
QVector3D bezier(const QVector3D& a, const QVector3D& m, const QVector3D& b, float t) {
    const float u = 1.0f - t;
    return a * (u * u) + m * (2 * u * t) + b * (t * t);
}

// Drops the alpha, so a caller that needs it must pass it separately, as _fx_ring does for the
// glow colour.
QVector3D rgb(const QColor& c) { return QVector3D(float(c.redF()), float(c.greenF()), float(c.blueF())); }

QVector3D scale3(float s) { return QVector3D(s, s, s); }

// A node's place, turn and size, written through properties looked up once:
// a step that writes them allocates nothing.
struct NodeWriter {
    // A guarded pointer, because the tween steps hold copies of this struct. Once the node is
    // deleted it reads as null and the setters do nothing.
    QPointer<QObject> obj;
    QMetaProperty position, rotation, scale;
    // For a null object the property handles stay invalid, which is harmless because each setter
    // tests obj before it writes.
    explicit NodeWriter(QObject* o) : obj(o) {
        if (!o) return;
        const QMetaObject* mo = o->metaObject();
        position = mo->property(mo->indexOfProperty("position"));
        rotation = mo->property(mo->indexOfProperty("rotation"));
        scale = mo->property(mo->indexOfProperty("scale"));
    }
    void set_position(const QVector3D& p) const {
        if (obj) position.write(obj.data(), QVariant::fromValue(p));
    }
    void set_rotation(const QQuaternion& q) const {
        if (obj) rotation.write(obj.data(), QVariant::fromValue(q));
    }
    void set_scale(const QVector3D& s) const {
        if (obj) scale.write(obj.data(), QVariant::fromValue(s));
    }
};

}  // namespace

// ---- shared pieces

SceneNode Table3DScene::_fx_root(const QString& name) {
    // Hangs the new root under the scene's own root. If that fails the null handle is returned
    // untracked; _fx_tween then gives null for it, and that is where the effects notice and give
    // up.
    SceneNode fx = Scene::node(_root.object());
    if (!fx) return fx;
    fx.object()->setObjectName(name);
    // Drops entries whose object is already deleted before adding the new one, so the list doesn't
    // grow with each effect played.
    _fx_nodes.erase(std::remove_if(_fx_nodes.begin(), _fx_nodes.end(), [](const QPointer<QObject>& p) { return p.isNull(); }),
                    _fx_nodes.end());
    _fx_nodes.emplace_back(fx.object());
    return fx;
}

// Returns null when there is no clock or no root. An effect must check this before adding steps
// and free its root itself, since the callback that would have freed it will not exist.
Tween* Table3DScene::_fx_tween(const SceneNode& fx) {
    if (!_clock || !fx) return nullptr;
    Tween* tw = _clock->create_tween();
    tw->bind_to(fx.object());
    return tw;
}

// A root counts only while it exists and still has a parent item, so one that has been taken out
// of the scene but not yet deleted is already counted as gone.
int Table3DScene::live_effect_count() const {
    return int(std::count_if(_fx_nodes.begin(), _fx_nodes.end(), [](const QPointer<QObject>& p) {
        return !p.isNull() && qobject_cast<QQuick3DObject*>(p.data()) && qobject_cast<QQuick3DObject*>(p.data())->parentItem();
    }));
}

// Builds a torus without shadows in one of two materials, and the choice decides which property a
// fade must drive: "glow_color", a four-part vector, when additive, or "baseColor", a colour,
// otherwise. The optional material argument receives the handle so that the caller can animate it.
SceneModel Table3DScene::_fx_ring(const SceneNode& fx, float inner, float outer, const QColor& color,
                                  const QColor& emission, double energy, bool additive, SceneObject* material) {
    SceneModel ring = Scene::model(fx.object());
    ring.set_geometry(SceneShapes::make(SceneShapes::torus(inner, outer, 28, 10), ring.node()));
    ring.set_shadows(false, false);
    SceneObject mat;
    if (additive) {
        mat = Scene::material_from_file(GLOW_SHADER, ring.object(),
                                        {{"glow_color", QVariant::fromValue(QVector4D(float(color.redF()), float(color.greenF()),
                                                                                      float(color.blueF()), float(color.alphaF())))},
                                         {"emission", QVariant::fromValue(rgb(emission))},
                                         {"emission_energy", energy}});
    } else {
        // This material gets no separate energy value, so the strength is multiplied into the
        // emissive colour here; the glow shader takes the two apart.
        mat = Scene::principled_material(ring.object(), {{"lighting", LIGHTING_NONE},
                                                         {"alphaMode", ALPHA_BLEND},
                                                         {"baseColor", color},
                                                         {"emissiveFactor", QVariant::fromValue(rgb(emission) * float(energy))}});
    }
    if (mat) ring.add_material(mat);
    // The handle is passed on even if the material could not be made, so callers test it before
    // use. The ring itself is still returned.
    if (material) *material = mat;
    return ring;
}

// ---- discard flight and ripple

void Table3DScene::animate_discard_flight(int rel, const QString& kind, bool is_gold, const QVector3D& custom_start) {
    // The tile lands at the last discard's arrow, so the arrow must be placed and visible before
    // this call; otherwise nothing plays.
    if (!_last_discard_arrow || !_arrow_visible) return;
    const QVector3D T(_arrow_base.x(), 0.012f, _arrow_base.z());
    // The seat's hand carries the tile and slams it (its impact sends the
    // air wave, and for the viewer's own or a gold tile a shake); otherwise
    // the tile flies by itself.
    if (play_hand_discard(rel, kind, is_gold)) return;
    // An all-zero custom_start means "none given", so the exact table origin can't be asked for as
    // a start. The default lies in front of the seat, nearer the centre for seat 0 (4.15) than for
    // the others (4.76).
    const QVector3D S = custom_start.isNull()
                            ? seat_frame(QVector3D(0, 0.82f, rel == 0 ? 4.15f : 4.76f), rel)
                            : custom_start;
    // The arc ends 0.035 short of the resting place, on the thrower's side; the last step slides
    // the tile over that gap.
    const QVector3D L = T + seat_frame(QVector3D(0, 0, 0.035f), rel);
    const QVector3D M = (S + L) / 2.0f + QVector3D(0, 0.78f, 0);
    SceneNode fx = _fx_root(QStringLiteral("FxDiscardFlight"));
    SceneModel tile = create_animated_flat_tile(kind, is_gold, false, fx.object());
    Tween* tw = _fx_tween(fx);
    // The tile is made under the root, so destroying the root is enough to clean up whichever of
    // the two failed.
    if (!tile || !tw) {
        fx.destroy();
        return;
    }
    const QQuaternion R = seat_rotation(rel);
    const QVector3D base = scale3(TABLE_TILE_SCALE);
    // The pitch is on the right of the product, so it tips the tile about its own x axis first and
    // the seat's turn is applied after. The other order would tip every seat's tile about the same
    // table axis.
    auto pitched = [R](double rad) { return R * QQuaternion::fromAxisAndAngle(1, 0, 0, float(qRadiansToDegrees(rad))); };
    tile.set_position(S).set_rotation(pitched(0.85)).set_scale(base);
    // A slight flattening for the moment of contact: 4% lower and 2.5% wider.
    const QVector3D squash(base.x() * 1.025f, base.y() * 0.96f, base.z() * 1.025f);
    // Each frame writes the node itself: a discard flies every turn, and its
    // frames allocate nothing.
    const NodeWriter n(tile.object());
    // The factor 1.15 levels the tile early: the pitch falls from 0.85 rad to zero at t = 1/1.15,
    // about 0.87, so the tile is flat before it touches down. The min keeps it from tipping the
    // other way after that.
    tw->tween_method(
          [n, S, M, L, pitched](double t) {
              n.set_position(bezier(S, M, L, float(t)));
              n.set_rotation(pitched(0.85 * (1.0 - std::min(1.0, 1.15 * t))));
          },
          0, 1, 0.22)
        .set_easing(QEasingCurve::OutCubic);
    // The squash is set in one step at contact, then eased back to the normal size during the
    // 0.045 s slide.
    tw->tween_callback([n, squash] { n.set_scale(squash); });
    tw->tween_method(
          [n, L, T, squash, base](double t) {
              n.set_position(L + (T - L) * float(t));
              n.set_scale(squash + (base - squash) * float(t));
          },
          0, 1, 0.045)
        .set_easing(QEasingCurve::OutQuad);
    tw->tween_callback([fx]() mutable { fx.destroy(); });
}

// With a centre given, only its x and z are used and no arrow is needed, which is how the
// self-drawn win calls it. Without one, the ripple sits at the discard arrow and is skipped if
// that is hidden.
void Table3DScene::spawn_discard_ripple(bool is_gold, std::optional<QVector3D> centre) {
    QVector3D at;
    if (centre) {
        at = QVector3D(centre->x(), 0.035f, centre->z());
    } else {
        if (!_last_discard_arrow || !_arrow_visible) return;
        at = QVector3D(_arrow_base.x(), 0.035f, _arrow_base.z());
    }
    SceneNode fx = _fx_root(QStringLiteral("FxDiscardRipple"));
    const QColor color = is_gold ? QColor("#fde047") : QColor::fromRgbF(0.55f, 0.85f, 1.0f, 0.85f);
    SceneObject mat;
    SceneModel ring =
        _fx_ring(fx, 0.22f, 0.28f, color, QColor(is_gold ? "#fbbf24" : "#38bdf8"), is_gold ? 2.4 : 1.4, false, &mat);
    Tween* tw = _fx_tween(fx);
    if (!tw) {
        fx.destroy();
        return;
    }
    // The height scale stays at 0.3 throughout, so the ring spreads without getting thicker. Its
    // outer size of 0.28 grows to about 0.50, or about 0.67 for gold.
    ring.set_position(at).set_scale(QVector3D(0.6f, 0.3f, 0.6f));
    const float end = is_gold ? 2.4f : 1.8f;
    // Keeps the ring's own hue and changes only the alpha, so it fades out without shifting
    // colour.
    QColor faded = color;
    faded.setAlphaF(0);
    tw->tween_property(ring.object(), "scale", QVector3D(end, 0.3f, end), 0.38).set_easing(QEasingCurve::OutCubic);
    // Runs beside the growth with the same 0.38 s, so the ring is fully clear just as its root is
    // freed.
    if (mat) tw->parallel().tween_property(mat.object(), "baseColor", faded, 0.38);
    tw->tween_callback([fx]() mutable { fx.destroy(); });
}

// ---- the gold flip

void Table3DScene::play_kaijin_3d_flight(const QString& gold_kind, std::function<void()> on_landed, int dealer_rel) {
    set_ceremony_light(QStringLiteral("gold_bloom"), 0.28);
    const QVector3D S = gold_flick_point();
    // that seat's hand (no caller names one: the viewer's) flicks the gold
    // off the wall as it takes off
    if (HandAvatar3D* a = get_hand_avatar(dealer_rel)) a->play_kai_jin_motion(S, dealer_rel);
    // Aims at the compass's gold tile where it is now; the fixed point stands in when there is no
    // such tile.
    const QVector3D E = _compass_gold_tile ? _compass_gold_tile.scene_position() : QVector3D(-0.25f, 0.25f, 0.12f);

    SceneNode fx = _fx_root(QStringLiteral("FxGoldFlight"));
    SceneModel tile = create_animated_flat_tile(gold_kind, true, false, fx.object());
    Tween* tw = _fx_tween(fx);
    // The landing callback is still called when the flight can't run, because the caller's next
    // step hangs on it. In this case it runs before the function returns.
    if (!tw) {
        fx.destroy();
        if (on_landed) on_landed();
        return;
    }
    const QVector3D up = S + QVector3D(0, 1.25f, 0);
    const QVector3D M(0, 2.35f, -1.2f);
    if (tile) tile.set_position(S).set_scale(scale3(TABLE_TILE_SCALE));
    // Three motions start together: the rise (0.24 s), a full flip (0.38 s) and the growth to 1.15
    // (0.3 s). The flight to the compass is added without parallel(), so it follows them.
    tw->tween_method([tile, S, up](double t) mutable { tile.set_position(S + (up - S) * float(t)); }, 0, 1, 0.24)
        .set_easing(QEasingCurve::OutCubic);
    tw->parallel()
        .tween_method([tile](double deg) mutable { tile.set_euler(QVector3D(float(deg), 0, 0)); }, 0, 360, 0.38)
        .set_easing(QEasingCurve::OutCubic);
    tw->parallel().tween_method([tile](double s) mutable { tile.set_scale(float(s)); }, TABLE_TILE_SCALE, 1.15, 0.3);
    // The second leg starts exactly where the rise ended, at up and at size 1.15, so there is no
    // jump between them. The size falls evenly with t to 0.64, passing 0.895 halfway.
    tw->tween_method(
          [tile, up, M, E](double t) mutable {
              tile.set_position(bezier(up, M, E, float(t)));
              tile.set_scale(float(1.15 + (0.64 - 1.15) * t));
          },
          0, 1, 0.42)
        .set_easing(QEasingCurve::InOutCubic);
    // Read at take-off, so changing the setting during the flight doesn't alter this landing.
    const bool ring_on = !reduce_motion();
    tw->tween_callback([this, fx, tile, E, ring_on, on_landed]() mutable {
        // Only the tile goes here. The root must stay, because the landing ring is about to be
        // hung under it.
        tile.destroy();
        if (_active_diorama && _active_diorama->offers(TableDiorama::ArrayPulse))
            _active_diorama->trigger_kaijin_array_pulse();
        if (ring_on) {
            SceneObject mat;
            SceneModel ring = _fx_ring(fx, 0.24f, 0.3f, QColor::fromRgbF(1, 0.88f, 0.42f, 0.9f), QColor("#fbbf24"), 2.6,
                                       true, &mat);
            ring.object()->setObjectName(QStringLiteral("GoldLandingRing"));
            ring.set_position(QVector3D(E.x(), 0.14f, E.z())).set_scale(QVector3D(0.45f, 0.25f, 0.45f));
            // A second tween on the same root. It takes over freeing the root, since the flight's
            // tween ends with this callback.
            Tween* grow = _fx_tween(fx);
            if (grow) {
                // Spreads the ring from 0.45 to 4.2 while it flattens from 0.25 to 0.15 and its
                // alpha falls from 0.9 to 0. At t = 0.5 the width is 2.325 and the alpha 0.45. The
                // colour is rewritten whole because the shader holds it as one vector.
                grow->tween_method(
                        [ring, mat](double t) mutable {
                            ring.set_scale(QVector3D(0.45f, 0.25f, 0.45f) + (QVector3D(4.2f, 0.15f, 4.2f) - QVector3D(0.45f, 0.25f, 0.45f)) * float(t));
                            mat.set("glow_color", QVariant::fromValue(QVector4D(1, 0.88f, 0.42f, float(0.9 * (1 - t)))));
                        },
                        0, 1, 0.48)
                    .set_easing(QEasingCurve::OutExpo);
                grow->tween_callback([fx]() mutable { fx.destroy(); });
            }
            trigger_camera_shake(0.32);
        } else {
            // With reduced motion there is no ring and no shake, so nothing else needs the root
            // and it is freed at once.
            fx.destroy();
        }
        set_ceremony_light(QStringLiteral("normal"), 0.35);
        // Called at touchdown, not when the ring has finished, so the caller's next step may
        // overlap the ring.
        if (on_landed) on_landed();
    });
}

// ---- a flower arcs away to its owner's left

void Table3DScene::play_flower_3d_arc(int rel, const QString& flower_kind) {
    // Both ends are given as seen from seat 0 and turned to the seat by seat_frame. The control
    // point's lift of 1.75 raises the middle of the arc by 0.875.
    const QVector3D S = seat_frame(QVector3D(0, 0.45f, 3.6f), rel);
    const QVector3D E = seat_frame(QVector3D(-3.4f, 0.25f, 3.2f), rel);
    const QVector3D M = (S + E) / 2.0f + QVector3D(0, 1.75f, 0);
    SceneNode fx = _fx_root(QStringLiteral("FxFlowerArc"));
    SceneModel tile = _create_single_flat_tile(flower_kind, false, true, false, fx.object());
    Tween* tw = _fx_tween(fx);
    if (!tile || !tw) {
        fx.destroy();
        return;
    }
    tile.set_position(S).set_scale(TABLE_TILE_SCALE * 1.18f);
    // Only the trail depends on this setting; the tile flies its arc either way.
    if (!reduce_motion()) {
        // The system stays in table space; its emitter rides on the tile, so
        // the trail is left behind along the arc. (Qt emits at each frame's
        // emitter place: a clock that jumps between frames lays the whole
        // trail at the tile.)
        // The sprite's picture is made before the particles, so it is freed
        // after them.
        const QUrl ember = ResourceLocator::url(EMBER_PATH);
        const SceneObject ember_tex = ember.isEmpty() ? SceneObject() : Scene::texture(fx.object(), ember);
        SceneNode sys(SceneFactory::create(QStringLiteral("ParticleSystem3D"), fx.object()));
        if (sys) {
            sys.object()->setObjectName(QStringLiteral("FlowerTrail"));
            new ClockedParticles(sys.object(), _clock);
            // The limit of 16 matches the emitter: 16 / 0.45 per second with a life of 450 ms
            // keeps about 16 particles alive. Change the rate or the life and this limit should
            // follow.
            SceneObject sprite(SceneFactory::create(
                QStringLiteral("SpriteParticle3D"), sys.object(),
                {{"maxAmount", 16},
                 {"billboard", true},
                 {"blendMode", BLEND_SCREEN},
                 {"fadeInEffect", FADE_NONE},
                 {"color", QColor::fromRgbF(0.98f, 0.78f, 0.88f, 0.88f)}}));
            if (ember_tex) sprite.set_object("sprite", ember_tex);
            SceneObject shape(SceneFactory::create(QStringLiteral("ParticleShape3D"), sys.object(),
                                                   {{"type", SHAPE_SPHERE}, {"extents", QVector3D(0.14f, 0.14f, 0.14f)}}));
            const double speed = 0.6;
            // Sideways spread for a 45 degree angle from the upward speed: tan(45) * 0.6 = 0.6, as
            // much to the side as up.
            const float side = float(std::tan(qDegreesToRadians(45.0)) * speed);
            SceneObject velocity(SceneFactory::create(QStringLiteral("VectorDirection3D"), sys.object(),
                                                      {{"direction", QVector3D(0, float(speed), 0)},
                                                       {"directionVariation", QVector3D(side, 0.3f, side)}}));
            SceneObject emitter(SceneFactory::create(QStringLiteral("ParticleEmitter3D"), tile.object(),
                                                     {{"system", QVariant::fromValue(sys.object())},
                                                      {"particle", QVariant::fromValue(sprite.object())},
                                                      {"shape", QVariant::fromValue(shape.object())},
                                                      {"velocity", QVariant::fromValue(velocity.object())},
                                                      {"emitRate", 16 / 0.45},
                                                      {"lifeSpan", 450},
                                                      {"particleScale", 0.18 * SPRITE_HALF},
                                                      {"particleEndScale", 0.18 * SPRITE_HALF * 0.4}}));
            // Weak enough that the trail only slows: over 0.45 s it takes 0.225 off the upward
            // speed, and the slowest particles start at 0.6 - 0.3 = 0.3, so they are still rising
            // when they end.
            SceneFactory::create(QStringLiteral("Gravity3D"), sys.object(),
                                 {{"direction", QVector3D(0, -1, 0)}, {"magnitude", 0.5}});
        }
    }
    const float base = TABLE_TILE_SCALE * 1.18f;
    // The tile makes half a turn about the vertical along the way, starting from the table's own
    // direction rather than the seat's.
    tw->tween_method(
          [tile, S, M, E](double t) mutable {
              tile.set_position(bezier(S, M, E, float(t)));
              tile.set_euler(QVector3D(0, float(180.0 * t), 0));
          },
          0, 1, 0.48)
        .set_easing(QEasingCurve::OutExpo);
    // After the arc the tile swells from 1.18 to 1.32 times the table size, then shrinks to a
    // twentieth of it before it is removed. Each step begins at the size the one before left.
    tw->tween_method([tile](double s) mutable { tile.set_scale(float(s)); }, base, TABLE_TILE_SCALE * 1.32, 0.08)
        .set_easing(QEasingCurve::OutBack);
    tw->tween_method([tile](double s) mutable { tile.set_scale(float(s)); }, TABLE_TILE_SCALE * 1.32, TABLE_TILE_SCALE * 0.05,
                     0.1);
    tw->tween_callback([fx]() mutable { fx.destroy(); });
}

// ---- the ron arrow

SceneGeometry::Subset Table3DScene::ribbon_mesh(const std::vector<QVector3D>& pts, float half_width) {
    // Makes one flat quad per pair of neighbouring points, as two triangles with their own six
    // vertices: 18 points give 17 quads and 102 vertices. Fewer than two points give an empty
    // mesh.
    SceneGeometry::Subset mesh;
    mesh.name = QStringLiteral("ribbon");
    const int n = int(pts.size());
    const float span = float(std::max(1, n - 1));
    for (int i = 0; i + 1 < n; ++i) {
        // The cross product with up gives a level direction across the path. It vanishes when a
        // segment is vertical or its points coincide, so the x axis is used then; normalizing a
        // near-zero vector would give the quad no proper width.
        QVector3D side = QVector3D::crossProduct((pts[size_t(i + 1)] - pts[size_t(i)]).normalized(), QVector3D(0, 1, 0));
        if (side.lengthSquared() < 0.001f) side = QVector3D(1, 0, 0);
        side = side.normalized() * half_width;
        // The first texture coordinate runs from 0 to 1 along the ribbon by point index, not by
        // distance, so unevenly spaced points stretch it. The second is 0 on one edge and 1 on the
        // other.
        const float u0 = float(i) / span, u1 = float(i + 1) / span;
        const QVector3D a = pts[size_t(i)] - side, b = pts[size_t(i)] + side;
        const QVector3D c = pts[size_t(i + 1)] + side, d = pts[size_t(i + 1)] - side;
        auto v = [](const QVector3D& p, float u, float w) {
            SceneGeometry::Vertex x;
            x.position = p;
            x.normal = QVector3D(0, 1, 0);
            x.uv0 = QVector2D(u, w);
            return x;
        };
        for (const SceneGeometry::Vertex& x : {v(a, u0, 0), v(b, u0, 1), v(c, u1, 1), v(a, u0, 0), v(c, u1, 1), v(d, u1, 0)})
            mesh.vertices.push_back(x);
    }
    return mesh;
}

std::vector<QVector3D> Table3DScene::ron_arrow_points(const QVector3D& from_hand, const QVector3D& to_hand) {
    QVector3D p0 = from_hand + QVector3D(0, 0.75f, 0);
    const QVector3D p1 = to_hand + QVector3D(0, 0.75f, 0);
    // Hands closer than 0.5, such as when both seats are the same, would leave almost no path, so
    // the arrow starts above the table's centre instead.
    if ((p1 - p0).length() < 0.5f) p0 = QVector3D(0, 0.75f, 0);
    std::vector<QVector3D> pts;
    // Dividing by 17 makes the 18 points include both ends. The sine is zero there and 1 in the
    // middle, so the arch adds up to 1.15 in height without moving the ends.
    for (int i = 0; i < 18; ++i) {
        const float t = float(i) / 17.0f;
        pts.push_back(p0 + (p1 - p0) * t + QVector3D(0, std::sin(t * float(M_PI)) * 1.15f, 0));
    }
    return pts;
}

SceneModel Table3DScene::build_3d_spline_ribbon(const std::vector<QVector3D>& pts, float half_width, const QColor& core_col,
                                                const QColor& ink_col) {
    // Made without a parent, so the caller owns it and must either hang it in the scene or destroy
    // it.
    SceneModel ribbon = Scene::model(nullptr);
    if (!ribbon) return ribbon;
    ribbon.object()->setObjectName(QStringLiteral("InkRibbon"));
    SceneGeometry::Subset mesh = ribbon_mesh(pts, half_width);
    ribbon.set_geometry(SceneShapes::make(std::move(mesh), ribbon.node()));
    ribbon.set_shadows(false, false);
    SceneObject mat;
    // QFile needs the ":/" form of the resource path and the loader the "qrc:/" form; both name
    // the same file and must be changed together. ink_col is used only by this shader, not by the
    // plain ribbon.
    if (QFile::exists(QStringLiteral(":/shaders/vfx/ink_ribbon.qml")))
        mat = Scene::material_from_file(QUrl(QStringLiteral("qrc:/shaders/vfx/ink_ribbon.qml")), ribbon.object(),
                                        {{"core_color", core_col}, {"ink_edge", ink_col}});
    if (!mat)  // the plain ribbon: its core colour, both faces
        mat = Scene::principled_material(ribbon.object(),
                                         {{"lighting", LIGHTING_NONE}, {"baseColor", core_col}, {"cullMode", CULL_NONE}});
    if (mat) ribbon.add_material(mat);
    return ribbon;
}

void Table3DScene::play_ron_arrow_3d(int from_rel, int to_rel) {
    const std::vector<QVector3D> pts = ron_arrow_points(get_seat_hand_world_pos(from_rel), get_seat_hand_world_pos(to_rel));
    SceneNode fx = _fx_root(QStringLiteral("FxRonArrow"));
    SceneModel ribbon = build_3d_spline_ribbon(pts, 0.28f, QColor("#f5d061"), QColor("#b8392c"));
    Tween* tw = _fx_tween(fx);
    if (!ribbon || !tw) {
        // The ribbon isn't under the root yet, so destroying the root alone would leave it behind.
        ribbon.destroy();
        fx.destroy();
        return;
    }
    ribbon.set_parent(fx.object());
    QObject* mat = nullptr;
    if (QQuick3DObject* r = ribbon.node()) {
        // The shader material is recognised by having a "head_pos" property. The plain ribbon's
        // material is expected to lack it, which leaves mat null and selects the simple wait
        // below.
        for (QObject* c : r->children())
            if (SceneFactory::has(c, QStringLiteral("head_pos"))) mat = c;
    }
    if (mat) {
        SceneFactory::set(mat, QStringLiteral("head_pos"), 0.0);
        SceneFactory::set(mat, QStringLiteral("tail_len"), 0.45);
        tw->tween_property(mat, "head_pos", 1.38, 0.42).set_easing(QEasingCurve::OutExpo);
    } else {
        // The same 0.42 s as the animated head, so the shake comes at the same moment with either
        // material.
        tw->tween_interval(0.42);
    }
    tw->tween_callback([this, fx]() mutable {
        trigger_camera_shake(0.55);
        fx.destroy();
    });
}

// ---- the self-drawn win

void Table3DScene::play_zimo_slam_3d(int rel, const QString& tile_kind, bool is_gold) {
    const QVector3D T = seat_frame(QVector3D(0, 0.04f, 2.8f), rel);
    // The seat's hand slams the tile (its impact shakes the table and sends
    // the air wave and ripple); without a hand the tile drops by itself.
    if (play_hand_zimo_slam(rel, tile_kind, is_gold)) return;
    SceneNode fx = _fx_root(QStringLiteral("FxZimoDrop"));
    SceneModel tile = _create_single_flat_tile(tile_kind, is_gold, true, false, fx.object());
    Tween* tw = _fx_tween(fx);
    if (!tile || !tw) {
        fx.destroy();
        return;
    }
    const QVector3D top = T + QVector3D(0, 2.2f, 0);
    tile.set_position(top).set_rotation(seat_rotation(rel)).set_scale(TABLE_TILE_SCALE * 1.25f);
    // The fall speeds up towards the table, so the tile is fastest at the moment the shake starts.
    tw->tween_method([tile, top, T](double t) mutable { tile.set_position(top + (T - top) * float(t)); }, 0, 1, 0.22)
        .set_easing(QEasingCurve::InExpo);
    // The landing point is passed to the ripple, so it doesn't depend on a discard arrow. The gold
    // ripple is used whether or not the tile is gold, and it has its own root, so it is freed
    // apart from the tile.
    tw->tween_callback([this, T] {
        trigger_camera_shake(0.5);
        spawn_discard_ripple(true, T);
    });
    // Leaves the tile lying in view for 0.95 s after the impact before it is removed.
    tw->tween_interval(0.95);
    tw->tween_callback([fx]() mutable { fx.destroy(); });
}

// ---- the dealer stamp

void Table3DScene::play_dealer_compass_stamp(bool is_streak) {
    // Unlike the other effects this one moves the compass itself rather than a temporary node, so
    // there is no root to free and both branches must end at the rest pose.
    if (!_compass_root || !_clock) return;
    // A new stamp replaces a running one, from the rest pose.
    if (_stamp_tween) _stamp_tween->kill();
    SceneNode root = _compass_root;
    // Both turn and scale are reset, because the stamp just stopped may have been of the other
    // kind and left either one part way.
    root.set_euler(QVector3D(0, 0, 0)).set_scale(COMPASS_SCALE);
    Tween* tw = _clock->create_tween();
    tw->bind_to(root.object());
    _stamp_tween = tw;
    // A streak makes the compass swell and settle back to COMPASS_SCALE. OutBack carries t a
    // little past 1, so the swell briefly exceeds the target size.
    if (is_streak) {
        const QVector3D big(0.92f, 1, 0.92f);
        tw->tween_method([root, big](double t) mutable { root.set_scale(COMPASS_SCALE + (big - COMPASS_SCALE) * float(t)); },
                         0, 1, 0.14)
            .set_easing(QEasingCurve::OutBack);
        tw->tween_method([root, big](double t) mutable { root.set_scale(big + (COMPASS_SCALE - big) * float(t)); }, 0, 1,
                         0.22);
    } else {
        tw->tween_method([root](double deg) mutable { root.set_euler(QVector3D(0, float(deg), 0)); }, 0, 90, 0.45)
            .set_easing(QEasingCurve::InOutCubic);
        // Returns the quarter turn to zero in 0.01 s, in effect a snap, so the compass ends facing
        // as it began.
        tw->tween_method([root](double deg) mutable { root.set_euler(QVector3D(0, float(deg), 0)); }, 90, 0, 0.01);
    }
}
