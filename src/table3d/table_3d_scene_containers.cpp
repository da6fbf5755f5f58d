// Table3DScene: the shared containers and standing props (the instanced
// river and wall tiles with their shadows, the group nodes, the last-discard
// arrow), the three ambient petal layers, the win pillar and the pool of
// four hand avatars.
#include <QImage>
#include <QQuick3DObject>

#include <algorithm>
#include <cmath>

#include "app_config.h"
#include "clocked_particles.h"
#include "game_clock.h"
#include "hand_avatar_3d.h"
#include "resource_locator.h"
#include "scene_factory.h"
#include "scene_geometry.h"
#include "scene_image_texture.h"
#include "scene_instancing.h"
#include "scene_shapes.h"
#include "table_3d_scene.h"
#include "tile_mesh_factory.h"
#include "tween.h"

namespace {

// Builds the parts of the table that are made once and then filled, shown or restyled as the game
// goes on. River and wall tiles are instanced models sharing one mesh and one pair of materials;
// they start hidden, and the accessors hand out their instance tables. The petals run by
// themselves on the game clock once built. The win pillar and the four avatars are also built
// hidden, and later calls bring the pillar up or restyle the avatars, so the build steps come
// before those calls. Seat characters are the exception: they may be set before the avatars exist.
const QUrl GLOW_SHADER(QStringLiteral("qrc:/shaders/table_glow.qml"));
const QString CONTACT_SHADOW_PATH = QStringLiteral("assets/textures/tile_contact_shadow.png");
const QString TILE_SHADOW_PATH = QStringLiteral("assets/textures/tile_shadow.png");
const QString PETAL_PATH = QStringLiteral("assets/textures/sakura_petal.png");
const QString EMBER_PATH = QStringLiteral("assets/vfx/ember_glow_soft.png");

constexpr int FADE_NONE = 2;   // SpriteParticle3D.FadeNone
// A sprite particle spans particleScale to each side of its centre.
constexpr double SPRITE_HALF = 0.5;
constexpr int SHAPE_CUBE = 0;  // ParticleShape3D.Cube
// Shadows lie this far over the felt: 6.4 has no render priority, so they
// sort with the other transparent things by distance.
constexpr float SHADOW_LIFT = 0.003f;

// Makes an unlit dark blend that writes no depth, so overlapping shadows don't cut each other off.
// The texture is owned by the material and goes with it. The address must not be empty; callers
// test it first.
SceneObject shadow_material(QObject* owner, const QUrl& tex, float alpha) {
    SceneObject mat = Scene::principled_material(owner, {{"lighting", 0 /* NoLighting */},
                                                         {"alphaMode", 2 /* Blend */},
                                                         {"depthDrawMode", 2 /* NeverDepthDraw */},
                                                         {"baseColor", QColor::fromRgbF(0.006f, 0.008f, 0.015f, alpha)}});
    mat.set_object("baseColorMap", Scene::texture(mat.object(), tex, {{"generateMipmaps", true}, {"mipFilter", 2}}));
    return mat;
}

// One layer's recipe. The lifetime is in seconds, quad is the full edge of a petal and the speeds
// are in units a second. The particle count is both the limit on live petals and, divided by the
// lifetime, the rate at which they leave.
struct PetalSpec {
    QVector3D position, extents;
    int particles;
    double lifetime, quad, speed_min, speed_max, alpha;
    QVector3D direction, gravity;
};

// The petals' colour over life as one row of pixels (Qt samples it left to
// right over a particle's life).
QImage petal_ramp() {
    struct Stop { double t; QColor c; };
    const Stop stops[] = {{0.0, QColor::fromRgbF(1, 0.92f, 0.96f, 0)},
                          {0.16, QColor::fromRgbF(1, 0.9f, 0.95f, 0.78f)},
                          {0.72, QColor::fromRgbF(1, 0.88f, 0.94f, 0.62f)},
                          {1.0, QColor::fromRgbF(1, 0.88f, 0.94f, 0)}};
    // One row is enough because the colour depends only on a petal's age. The alpha is zero at
    // both ends, so the ramp does the fading in and out, and the layers switch Qt's own fades off.
    QImage img(64, 1, QImage::Format_RGBA8888);
    for (int x = 0; x < 64; ++x) {
        // Divided by 63 and not 64, so the first pixel lands exactly on 0 and the last on 1, and
        // both ends are fully clear.
        const double t = x / 63.0;
        int k = 0;
        while (k < 2 && t > stops[k + 1].t) ++k;
        // Blends between the two stops round t. Pixel 32 has t 0.508, so k is 1 and f is (0.508 -
        // 0.16) / 0.56 = 0.62, which gives an alpha of 0.78 - 0.16 * 0.62 = 0.68. The stops must
        // keep rising, or this divides by zero; k stops at 2, so k + 1 stays inside the four.
        const double f = (t - stops[k].t) / (stops[k + 1].t - stops[k].t);
        const QColor& a = stops[k].c;
        const QColor& b = stops[k + 1].c;
        img.setPixelColor(x, 0, QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * f),
                                                 float(a.greenF() + (b.greenF() - a.greenF()) * f),
                                                 float(a.blueF() + (b.blueF() - a.blueF()) * f),
                                                 float(a.alphaF() + (b.alphaF() - a.alphaF()) * f)));
    }
    return img;
}

}  // namespace

// ---- step 5: containers, group nodes, the arrow

void Table3DScene::build_tile_containers() {
    QObject* root = _root.object();
    // Both materials are shared by the river and the wall, so they are given the root as parent
    // and not one of the two models. A null result is passed over at each use.
    QObject* face = TileMeshFactory::create_porcelain_material(true);
    if (face) face->setParent(root);
    _porcelain_multi_mat = SceneObject(face);
    QObject* back = TileMeshFactory::create_back_material();
    if (back) back->setParent(root);
    _back_mat = SceneObject(back);

    // A copy of the flat tile's two surfaces for the instanced containers,
    // with bounds over the whole table: 6.4 fits the shadow map to an
    // instanced model's own bounds, not to where its instances are.
    SceneNode holder = Scene::node(root);
    holder.object()->setObjectName(QStringLiteral("InstancedTileMesh"));
    // One geometry serves both the river and the wall. It sits on the holder, so it doesn't depend
    // on either model.
    auto* flat = new SceneGeometry(holder.node());
    flat->set_subsets(TileMeshFactory::get_flat_tile_mesh()->subsets());
    // These bounds are a promise that tiles stay over the felt and below 0.6. Anything placed
    // higher or further out needs them widened, or its shadow may be cut off.
    flat->override_bounds(QVector3D(-FELT_W * 0.5f, -0.05f, -FELT_D * 0.5f), QVector3D(FELT_W * 0.5f, 0.6f, FELT_D * 0.5f));

    // Makes a model with an instance table of its own, so two containers can draw one mesh in
    // different places. Whoever fills the table also has to make the model visible.
    const auto container = [&](const char* name, SceneGeometry* geometry, bool casts) {
        SceneModel m = Scene::model(root);
        m.object()->setObjectName(QString::fromLatin1(name));
        m.set_geometry(geometry).set_shadows(casts, true);
        m.set_instancing(new SceneInstancing(m.node()));
        // empty: drawn by no pass until a view fills it
        m.set_visible(false);
        return m;
    };
    _river_mm = container("RiverTiles", flat, true);
    // Face before back, in the order of the mesh's surfaces; the wall below repeats it.
    if (face) _river_mm.add_material(face);
    if (back) _river_mm.add_material(back);

    QUrl shadow_tex = ResourceLocator::url(CONTACT_SHADOW_PATH);
    // Falls back to a second picture. With neither, no shadow containers are made at all, and
    // river_shadow_instancing then returns null.
    if (shadow_tex.isEmpty()) shadow_tex = ResourceLocator::url(TILE_SHADOW_PATH);
    if (!shadow_tex.isEmpty()) {
        _tile_shadow_mat = shadow_material(root, shadow_tex, 0.9f);
        auto* plane = new SceneGeometry(holder.node());
        std::vector<SceneGeometry::Subset> v;
        // The shadow is 15 percent larger than the tile, so 7.5 percent of it shows past each
        // edge.
        SceneGeometry::Subset p = SceneShapes::plane(float(TileMeshFactory::TILE_W * 1.15),
                                                     float(TileMeshFactory::TILE_D * 1.15));
        // The lift is put into the vertices and not into the model's position, so it is part of
        // the mesh that each instance places.
        for (auto& vx : p.vertices) vx.position.setY(SHADOW_LIFT);
        v.push_back(std::move(p));
        plane->set_subsets(std::move(v));
        plane->override_bounds(QVector3D(-FELT_W * 0.5f, 0, -FELT_D * 0.5f), QVector3D(FELT_W * 0.5f, 0.01f, FELT_D * 0.5f));
        _river_shadow_mm = container("RiverTileShadows", plane, false);
        _river_shadow_mm.add_material(_tile_shadow_mat);
    }
    _wall_mm = container("WallTiles", flat, true);
    if (face) _wall_mm.add_material(face);
    if (back) _wall_mm.add_material(back);

    if (!shadow_tex.isEmpty()) {
        _wall_shadow_mat = shadow_material(root, shadow_tex, 0.92f);
        // One tile's width at wall scale plus a gap of 0.005. Eighteen such steps make a side of
        // the wall, and the extra 0.16 lets the shadow reach 0.08 past each end.
        const float step = float(TileMeshFactory::TILE_W) * WALL_SCALE + 0.005f;
        const float length = 18 * step + 0.16f;
        const float depth = float(TileMeshFactory::TILE_D) * 0.7f + 0.16f;
        // A side of the wall gets one long shadow, not one for each tile, so there are four planes
        // sharing one material.
        for (int rel = 0; rel < 4; ++rel) {
            SceneModel m = Scene::model(root);
            m.object()->setObjectName(QStringLiteral("WallShadow%1").arg(rel));
            m.set_geometry(SceneShapes::make(SceneShapes::plane(length, depth), m.node()));
            m.add_material(_wall_shadow_mat).set_shadows(false, false);
            // The place is written once, as seen from a seat, and turned to each of the four sides
            // with the matching rotation. At 0.0045 the plane lies above the river's shadows at
            // 0.003, so the two are never at one height.
            m.set_position(seat_frame({WALL_PINWHEEL_SHIFT, 0.0045f, WALL_DIST}, rel)).set_rotation(seat_rotation(rel));
            m.set_visible(false);
            _wall_shadows.push_back(m);
        }
    }
    // Made without a mesh or a material, so it stays hidden until it has been given both.
    _wall_gold_tile = Scene::model(root);
    _wall_gold_tile.object()->setObjectName(QStringLiteral("WallGoldTile"));
    _wall_gold_tile.set_visible(false);

    // Three empty parents, so that melds, opponents' tiles and revealed hands can be added and
    // cleared as groups.
    _melds_root = Scene::node(root);
    _melds_root.object()->setObjectName(QStringLiteral("MeldsRoot"));
    _opponents_root = Scene::node(root);
    _opponents_root.object()->setObjectName(QStringLiteral("OpponentsRoot"));
    _reveal_root = Scene::node(root);
    _reveal_root.object()->setObjectName(QStringLiteral("RevealRoot"));

    // the last-discard arrow: a chevron pointing down
    _last_discard_arrow = Scene::node(root);
    _last_discard_arrow.object()->setObjectName(QStringLiteral("LastDiscardArrow"));
    const QColor glow_c("#E8B952");
    // Turns an sRGB component into linear light. The emissive factor is a plain vector that Qt
    // takes as linear, unlike the base colour, which it converts itself. For the red of glow_c,
    // 232 / 255 = 0.910 becomes 0.807, and 0.847 after the factor of 1.05.
    const auto lin = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    SceneObject arrow_mat = Scene::principled_material(
        _last_discard_arrow.object(),
        {{"baseColor", QColor("#F5D37A")},
         {"metalness", 0.25},
         {"roughness", 0.28},
         {"emissiveFactor", QVector3D(float(lin(glow_c.redF())), float(lin(glow_c.greenF())), float(lin(glow_c.blueF()))) * 1.05f}});
    const auto part = [&](const QVector3D& size, const QVector3D& pos, float roll) {
        SceneModel m = Scene::model(_last_discard_arrow.object(), QStringLiteral("#Cube"));
        m.set_scale(size * 0.01f).set_position(pos).set_euler({0, 0, roll});
        m.add_material(arrow_mat).set_shadows(false, false);
    };
    // Rolled by -40 and 40 degrees, the bars run down towards the middle and form a V. Each inner
    // end passes the centre by about 0.011, so they overlap, and the small cube standing on its
    // corner covers the joint as the tip.
    part({0.18f, 0.044f, 0.044f}, {-0.058f, 0, 0}, -40);
    part({0.18f, 0.044f, 0.044f}, {0.058f, 0, 0}, 40);
    part({0.056f, 0.056f, 0.044f}, {0, -0.052f, 0}, 45);
    _last_discard_arrow.set_visible(false);
    // Mirrors the node's visibility, so the flag and set_visible must be changed together.
    _arrow_visible = false;
    _arrow_position.bind(_last_discard_arrow.object(), "position");
    _arrow_euler.bind(_last_discard_arrow.object(), "eulerRotation");
}

// Reads the table back from the model's property instead of keeping a second pointer that could go
// stale. Null before the containers are built.
SceneInstancing* Table3DScene::river_instancing() const {
    return _river_mm ? qobject_cast<SceneInstancing*>(_river_mm.get(QStringLiteral("instancing")).value<QObject*>())
                     : nullptr;
}
// Null also when no shadow picture was found, so test it apart from the tiles' table.
SceneInstancing* Table3DScene::river_shadow_instancing() const {
    return _river_shadow_mm
               ? qobject_cast<SceneInstancing*>(_river_shadow_mm.get(QStringLiteral("instancing")).value<QObject*>())
               : nullptr;
}
SceneInstancing* Table3DScene::wall_instancing() const {
    return _wall_mm ? qobject_cast<SceneInstancing*>(_wall_mm.get(QStringLiteral("instancing")).value<QObject*>())
                    : nullptr;
}

// ---- step 6: ambient petals

void Table3DScene::build_ambient_petals() {
    // Starts from an empty list, so layers are not listed twice if this runs again.
    _petal_layers.clear();
    const QUrl petal = ResourceLocator::url(PETAL_PATH);
    SceneNode holder = Scene::node(_root.object());
    holder.object()->setObjectName(QStringLiteral("PetalLayers"));
    // one ramp for the three layers
    auto* ramp_data = new SceneImageTexture(holder.node());
    ramp_data->set_image(petal_ramp());
    const SceneObject ramp = Scene::texture(holder.object(), ramp_data);
    const SceneObject petal_tex = petal.isEmpty() ? SceneObject() : Scene::texture(holder.object(), petal);
    // Kept, empty or not, beside the glow picture below, so a theme can swap the layers' sprite
    // and later put the petal back.
    _petal_tex = petal_tex;
    // the glow the gold-dust and tea-mist themes give the layers
    const QUrl ember = ResourceLocator::url(EMBER_PATH);
    _ember_tex = ember.isEmpty() ? SceneObject() : Scene::texture(holder.object(), ember);

    static constexpr int PETAL_SEEDS[3] = {7, 20, 33};
    // Two layers fall at the left and right of the table and a thinner one on the left, higher up.
    // The flow is sparse: 4 petals over 8.8 seconds is one every 2.2 seconds, and the third layer
    // lets one go every 3.6.
    static const PetalSpec specs[3] = {
        {{-6.2f, 4.6f, -2.6f}, {1.4f, 0.4f, 2.2f}, 4, 8.8, 0.19, 0.22, 0.44, 0.72, {0.14f, -1, 0.06f}, {0.03f, -0.09f, 0.02f}},
        {{6.2f, 4.6f, -2.4f}, {1.4f, 0.4f, 2.2f}, 4, 8.4, 0.22, 0.25, 0.48, 0.78, {-0.18f, -1, 0.06f}, {-0.04f, -0.09f, 0.02f}},
        {{-5.8f, 5.4f, 0.2f}, {0.9f, 0.3f, 1.0f}, 2, 7.2, 0.26, 0.28, 0.5, 0.65, {0.14f, -1, 0.06f}, {0.03f, -0.09f, 0.02f}}};
    for (int i = 0; i < 3; ++i) {
        const PetalSpec& p = specs[i];
        PetalLayer layer;
        // A seed of its own per layer (Qt draws a new one per system by
        // default): the first frame, three seconds into the flow, always has
        // petals falling in view, as the layers were composed.
        layer.system = SceneNode(SceneFactory::create(
            QStringLiteral("ParticleSystem3D"), holder.object(),
            {{"position", p.position}, {"useRandomSeed", false}, {"seed", PETAL_SEEDS[i]}}));
        // A system that can't be created is left out of the list, so the layers after it move down
        // one index.
        if (!layer.system) continue;
        QObject* sys = layer.system.object();
        sys->setObjectName(QStringLiteral("PetalLayer%1").arg(i));
        // three seconds in already, so petals are falling on the first frame
        layer.driver = new ClockedParticles(sys, _clock, GameClock::Channel::Scaled, 3.0);
        // Qt's fades are off because the colour ramp already takes the alpha to zero at both ends
        // of a petal's life.
        layer.sprite = SceneObject(SceneFactory::create(QStringLiteral("SpriteParticle3D"), sys,
                                                        {{"maxAmount", p.particles},
                                                         {"billboard", true},
                                                         {"fadeInEffect", FADE_NONE},
                                                         {"fadeOutEffect", FADE_NONE},
                                                         {"color", QColor::fromRgbF(1, 0.9f, 0.95f, float(p.alpha))}}));
        layer.sprite.set_object("colorTable", ramp);
        if (petal_tex) layer.sprite.set_object("sprite", petal_tex);
        SceneObject shape(SceneFactory::create(QStringLiteral("ParticleShape3D"), sys,
                                               {{"type", SHAPE_CUBE}, {"extents", p.extents}}));
        // The middle of the range serves as the base speed and half its width as the spread: 0.22
        // to 0.44 gives 0.33 with 0.11 either way.
        const double speed = 0.5 * (p.speed_min + p.speed_max);
        const QVector3D dir = p.direction.normalized();
        // 16 degrees of spread round the direction, the speed range along it
        const float side = float(std::tan(qDegreesToRadians(16.0)) * speed);
        // The spread is applied along the axes, not along the direction. It works because all
        // three directions point almost straight down, so y can stand for the way of the fall: the
        // first layer falls at about 0.22 to 0.44. A sideways direction would need the spread laid
        // out differently.
        const float along = float(0.5 * (p.speed_max - p.speed_min));
        SceneObject velocity(SceneFactory::create(QStringLiteral("VectorDirection3D"), sys,
                                                  {{"direction", dir * float(speed)},
                                                   {"directionVariation", QVector3D(side, along, side)}}));
        layer.emitter = SceneObject(SceneFactory::create(QStringLiteral("ParticleEmitter3D"), sys,
                                                         {{"particle", QVariant::fromValue(layer.sprite.object())},
                                                          {"shape", QVariant::fromValue(shape.object())},
                                                          {"velocity", QVariant::fromValue(velocity.object())},
                                                          {"emitRate", p.particles / p.lifetime},
                                                          {"lifeSpan", int(p.lifetime * 1000)},
                                                          {"particleScale", p.quad * SPRITE_HALF},
                                                          {"particleRotationVariation", QVector3D(0, 0, 180)},
                                                          {"particleRotationVelocityVariation", QVector3D(0, 0, 48)}}));
        // Qt's emitter, jumped three seconds ahead, lets its particles leave
        // at the end of the jump; one leaves at the start (a burst at time 0,
        // which joins its emitter by itself), as a flow that had been running
        // would have one falling already. (The emitter's burst() writes into
        // the system's particles at once: before the first frame it has none.)
        if (layer.emitter)
            SceneFactory::create(QStringLiteral("EmitBurst3D"), layer.emitter.object(),
                                 {{"time", 0}, {"amount", 1}, {"duration", 0}});
        // Qt wants a direction and a strength, so the vector is split: (0.03, -0.09, 0.02) pulls
        // with about 0.097. The handle is kept with the layer.
        layer.gravity = SceneObject(SceneFactory::create(QStringLiteral("Gravity3D"), sys,
                                                         {{"direction", p.gravity.normalized()},
                                                          {"magnitude", double(p.gravity.length())}}));
        // turbulence: a slow wander of strength 0.35 over a 2.4-unit noise
        SceneFactory::create(QStringLiteral("Wander3D"), sys,
                             {{"globalAmount", QVector3D(0.35f, 0.35f, 0.35f) / 2.4f},
                              {"globalPace", QVector3D(0.18f, 0.12f, 0.18f)},
                              {"uniqueAmount", QVector3D(0.12f, 0.08f, 0.12f)},
                              {"uniquePace", QVector3D(0.1f, 0.1f, 0.1f)}});
        _petal_layers.push_back(layer);
    }
    // Called last, when the list is complete, so the current visibility setting reaches the new
    // layers too.
    apply_petal_visibility();
}

// An index outside the list gives an empty node, so callers can ask before the petals are built.
SceneNode Table3DScene::petal_system(int i) const {
    return i >= 0 && i < int(_petal_layers.size()) ? _petal_layers[size_t(i)].system : SceneNode();
}

// Null for an index outside the list, and also once the driver itself has been freed.
ClockedParticles* Table3DScene::petal_driver(int i) const {
    return i >= 0 && i < int(_petal_layers.size()) ? _petal_layers[size_t(i)].driver.data() : nullptr;
}

// ---- step 7: the win pillar

void Table3DScene::build_win_pillar() {
    // Built once and reused for every win; trigger_win_pillar moves, tints and shows it. The
    // material's handle is kept for the fade.
    _win_pillar = Scene::model(_root.object());
    _win_pillar.object()->setObjectName(QStringLiteral("WinPillar"));
    _win_pillar.set_geometry(SceneShapes::make(SceneShapes::cylinder(0.42f, 0.68f, 8.5f, 32, false, false),
                                               _win_pillar.node()));
    _win_pillar.set_shadows(false, false);
    const QColor glow_c("#fbbf24");
    _win_pillar_mat = Scene::material_from_file(
        GLOW_SHADER, _win_pillar.object(),
        {{"glow_color", QVariant::fromValue(QVector4D(1, 0.86f, 0.36f, 0.38f))},
         {"emission", QVariant::fromValue(QVector3D(float(glow_c.redF()), float(glow_c.greenF()), float(glow_c.blueF())))},
         {"emission_energy", 2.6},
         {"v_fade", 1.0},
         {"edge_soft", 1.0}});
    if (_win_pillar_mat) _win_pillar.add_material(_win_pillar_mat);
    _win_pillar.set_visible(false);
}

// Shows the pillar at full strength for 1.25 seconds, fades it for 0.45 and hides it. A grand win
// is wider, redder, less transparent and shakes the camera harder. Does nothing before the pillar
// is built.
void Table3DScene::trigger_win_pillar(const QVector3D& world_pos, bool grand) {
    if (!_win_pillar) return;
    // A new win restarts the pillar: the earlier fade must not hide it.
    if (_pillar_tween) _pillar_tween->kill();
    _pillar_tween.clear();
    // Half of the cylinder's height of 8.5, so the foot stands at y 0. The caller's own height is
    // ignored.
    _win_pillar.set_position({world_pos.x(), 4.25f, world_pos.z()});
    // Scales only the width; a change in y would lift the foot off the felt or sink it.
    _win_pillar.set_scale(grand ? QVector3D(1.35f, 1, 1.35f) : QVector3D(0.9f, 1, 0.9f));
    _win_pillar.set_visible(true);
    const QColor glow_c(grand ? "#ef4444" : "#fbbf24");
    const float alpha = grand ? 0.55f : 0.38f;
    // The alpha has to be set again as well as the colour, because an earlier fade may have left
    // it at or near zero.
    if (_win_pillar_mat) {
        _win_pillar_mat.set("emission", QVariant::fromValue(QVector3D(float(glow_c.redF()), float(glow_c.greenF()), float(glow_c.blueF()))))
            .set("glow_color", QVariant::fromValue(QVector4D(1, 0.86f, 0.36f, alpha)));
    }
    trigger_camera_shake(grand ? 0.85 : 0.45);
    if (!_clock) return;
    Tween* tw = _clock->create_tween();
    tw->bind_to(this);
    tw->tween_interval(1.25);
    QPointer<QObject> mat = _win_pillar_mat.object();
    // Goes from the win's own alpha down to nothing: a grand pillar at 0.55 is at 0.275 halfway.
    // The lambda holds a guarded pointer, so a material freed during the fade is skipped.
    tw->tween_method(
        [mat, alpha](double t) {
            if (mat) SceneFactory::set(mat, QStringLiteral("glow_color"),
                                       QVariant::fromValue(QVector4D(1, 0.86f, 0.36f, float(alpha * (1.0 - t)))));
        },
        0.0, 1.0, 0.45);
    tw->tween_callback([this] {
        if (_win_pillar) _win_pillar.set_visible(false);
    });
    // Remembered so that the next win can stop this fade before its last step hides the pillar
    // again.
    _pillar_tween = tw;
}

// ---- step 8: the hand avatars

void Table3DScene::build_hand_avatars() {
    for (auto& a : _hand_avatars) a.clear();
    const AppConfig* c = config();
    for (int rel = 0; rel < 4; ++rel) {
        // The scene object is the avatar's parent, while enter_tree further down puts its visuals
        // under the scene's root node. The seat number is set before that and before the style.
        auto* avatar = new HandAvatar3D(HandAvatarServices{_clock, _svc.config}, this);
        avatar->set_name(QStringLiteral("HandAvatar_Seat%1").arg(rel));
        avatar->seat_rel = rel;
        avatar->set_visible(false);
        avatar->enter_tree(_root.object());
        // Uses an id stored by an earlier set_seat_characters, or the default character for a seat
        // that has none yet.
        const QString id = _seat_char_ids[size_t(rel)].isEmpty() ? QStringLiteral("linqing") : _seat_char_ids[size_t(rel)];
        // Only the near seat, 0, wears the ring from the configuration; the others, or a scene
        // without a configuration, get an empty id.
        avatar->apply_style(id, rel == 0 && c ? c->hand_ring_id : QString(), true);
        _hand_avatars[size_t(rel)] = avatar;
    }
}

void Table3DScene::set_seat_characters(const QStringList& char_ids) {
    const AppConfig* c = config();
    // Takes at most four ids. A shorter list leaves the remaining seats as they were.
    const int n = std::min<qsizetype>(4, char_ids.size());
    for (int rel = 0; rel < n; ++rel) {
        const QString cid = char_ids[rel];
        const QString ring = rel == 0 && c ? c->hand_ring_id : QString();
        // the near seat is restyled every time (its ring may have changed)
        if (rel != 0 && _seat_char_ids[size_t(rel)] == cid) continue;
        // Stored even when the avatar doesn't exist yet, so build_hand_avatars can pick it up
        // later. Other seats are restyled only when their id changes.
        _seat_char_ids[size_t(rel)] = cid;
        if (HandAvatar3D* a = _hand_avatars[size_t(rel)]) a->apply_style(cid, ring, true);
    }
}

// Null for a seat outside 0 to 3 and before the avatars are built.
HandAvatar3D* Table3DScene::get_hand_avatar(int rel_seat) const {
    if (rel_seat < 0 || rel_seat > 3) return nullptr;
    return _hand_avatars[size_t(rel_seat)];
}

// Skips the seats that have no avatar, so it can be called before the build.
void Table3DScene::hide_all_hand_avatars() {
    for (const auto& a : _hand_avatars)
        if (a) a->hide_immediately();
}
