/*
 * Shows the player's chosen cosmetics in a small 3D view with two displays, a table corner with
 * tiles and a hand on a plinth, of which one is visible at a time. The constructor builds the
 * world, both groups, the sparks and a shading overlay in that order, because later parts hang
 * from the pivot and share the materials made first. sync_live_cosmetics then recolours those
 * shared materials, and set_preview_mode picks the group and moves the camera. Clock ticks drive
 * the idle sway and release sparks that had to wait for the window to draw.
 */
#include "bogu_3d_preview_stage.h"

#include <QQuickWindow>
#include <QtQuick3D/QQuick3DObject>

#include <algorithm>
#include <cmath>

#include "app_config.h"
#include "clocked_particles.h"
#include "fuzhou_evaluator.h"
#include "game_clock.h"
#include "hand_avatar_3d.h"
#include "hand_mesh_builder.h"
#include "hand_rig_cache.h"
#include "lighting_mood.h"
#include "resource_locator.h"
#include "scene_factory.h"
#include "scene_image_texture.h"
#include "scene_shapes.h"
#include "scene_window.h"
#include "shelf_preview_registry.h"
#include "table_3d_scene.h"
#include "table_theme_config.h"
#include "tile_mesh_factory.h"
#include "tween.h"

namespace {

const QUrl FELT_SHADER(QStringLiteral("qrc:/shaders/felt_baize.qml"));
const QString ORNAMENT_PATH = QStringLiteral("assets/textures/cloth_ornament.png");
const QString WEAVE_PATH = QStringLiteral("assets/textures/felt_weave_normal.png");
const QStringList SPARK_TEXTURES = {QStringLiteral("assets/vfx/ember_glow_soft.png"),
                                    QStringLiteral("assets/textures/gold_bokeh.png")};

// These stand in as plain integers for Qt enum values, since the scene objects are created by type
// name and their properties are set from variant maps.
constexpr int BACKGROUND_COLOR = 2;  // SceneEnvironment.Color
constexpr int TONEMAP_ACES = 2;      // SceneEnvironment.TonemapModeAces
constexpr int AA_MSAA = 2;           // SceneEnvironment.MSAA
constexpr int AA_HIGH = 1;           // 4 samples
constexpr int BLEND_SCREEN = 1;      // SpriteParticle3D.Screen: 6.4's nearest to additive
constexpr int FADE_NONE = 2;
constexpr int SHAPE_SPHERE = 1;      // ParticleShape3D.Sphere

// The standing tiles: kind, place, rest yaw, hop height.
struct StandingTile {
    const char* kind;
    QVector3D pos;
    float yaw;
    // Gives the face its gold look and adds the seal to the tile.
    bool gold;
    // The y value at the top of the jump in demo_burst; the tile rests at y 0.
    double hop;
};
// The index is shared: _standing keeps the models in this order, and demo_burst uses it for the
// yaw, the hop and the delay. The middle, gold tile jumps highest.
const StandingTile STANDING[3] = {{"5z", {-0.68f, 0, -0.18f}, 158, false, 0.16},
                                  {"5m", {0, 0, -0.1f}, 0, true, 0.28},
                                  {"6z", {0.68f, 0, -0.18f}, -18, false, 0.16}};

// The sparks' shader reads their colour as sRGB and writes it to the target
// as it is, past the scene's tone curve: it gets the colour that the curve
// (with the stage's exposure) makes of the spark's own.
QColor spark_display_color(const QColor& c) {
    // The curve works on linear light, so each channel is decoded, toned and encoded again, in
    // that order. Alpha is coverage, not light, and passes through unchanged.
    const auto tone = [](float v) {
        const double shown = Table3DScene::post_tone(LightingMood::srgb_to_linear(v), Bogu3DPreviewStage::EXPOSURE);
        return float(LightingMood::linear_to_srgb(shown));
    };
    return QColor::fromRgbF(tone(c.redF()), tone(c.greenF()), tone(c.blueF()), c.alphaF());
}

// The sparks blend onto the tone-mapped picture. Blended in linear light
// and encoded afterwards, a spark's faint rim came out about as bright as
// the square root of its coverage: the sprite's alpha gets that root, so
// the glow around each spark keeps its spread.
QImage spark_sprite_image(const QImage& picture) {
    // This format fixes the byte order as R, G, B, A on every platform, so byte 4 * x + 3 is the
    // alpha. It is also not premultiplied, so alpha can change without touching the colours.
    QImage img = picture.convertToFormat(QImage::Format_RGBA8888);
    uchar lut[256];
    // The ends stay put (0 gives 0, 255 gives 255) and faint values rise most: 64 becomes 128, as
    // the root of about 0.25 is about 0.5.
    for (int v = 0; v < 256; ++v) lut[v] = uchar(std::lround(255.0 * std::sqrt(v / 255.0)));
    for (int y = 0; y < img.height(); ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < img.width(); ++x) row[4 * x + 3] = lut[row[4 * x + 3]];
    }
    return img;
}

// k is the share of light taken away, meant to lie from 0 to 1: with 0.06 a channel of 0.5 becomes
// 0.47. Alpha is kept.
QColor darkened(const QColor& c, double k) {
    return QColor::fromRgbF(float(c.redF() * (1 - k)), float(c.greenF() * (1 - k)), float(c.blueF() * (1 - k)), c.alphaF());
}

// A box of w x h x d (Qt's cube is 100 units on a side).
SceneModel box(QObject* parent, const QVector3D& size, const QVector3D& pos, const SceneObject& mat, const char* name) {
    SceneModel m = Scene::model(parent, QStringLiteral("#Cube"));
    m.object()->setObjectName(QString::fromLatin1(name));
    // Turns a size in scene units into a scale: a length of 4.1 gives 0.041, which on the 100-unit
    // cube is 4.1 again.
    m.set_scale(size * 0.01f).set_position(pos);
    if (mat) m.add_material(mat);
    return m;
}

SceneModel shape(QObject* parent, SceneGeometry::Subset s, const QVector3D& pos, const SceneObject& mat, const char* name) {
    SceneModel m = Scene::model(parent);
    m.object()->setObjectName(QString::fromLatin1(name));
    m.set_geometry(SceneShapes::make(std::move(s), m.node()));
    m.set_position(pos);
    // An empty material is allowed: the felt is made bare and gets its shader material afterwards.
    if (mat) m.add_material(mat);
    return m;
}

// Each tile gets a material of its own, since the tile index and gold flag are set on the material
// itself; sharing one would show the same face on every tile. Returns null when no material could
// be made, which the callers test.
QObject* face_material(const QString& kind, bool gold, QObject* owner) {
    QObject* m = TileMeshFactory::create_porcelain_material(false);
    if (!m) return nullptr;
    // The tile owns its face, so both are freed together.
    m->setParent(owner);
    SceneFactory::set(m, QStringLiteral("tile_index"), double(FuzhouEvaluator::kind_to_atlas_index(kind.toStdString())));
    SceneFactory::set(m, QStringLiteral("is_gold"), gold ? 1.0 : 0.0);
    return m;
}

}  // namespace

// ------------------------------------------------------------------ life cycle

Bogu3DPreviewStage::Bogu3DPreviewStage(Services services, QQuickItem* parent) : QQuickItem(parent), _svc(services) {
    // Setting the size runs geometryChange before the view and overlay exist, which is why that
    // method tests both. The caches must be emptied before the first mesh is asked for, and the
    // cosmetics are applied once all the pieces they recolour are there. The last call passes
    // instant, so the stage opens already framed without a camera sweep.
    setObjectName(QStringLiteral("Bogu3DPreviewStage"));
    setImplicitSize(MIN_W, MIN_H);
    setSize(QSizeF(440, 380));
    setClip(true);
    forget_shared_scene_caches();
    build_world();
    build_table_group();
    build_hand_group();
    build_sparks();
    build_overlay();
    // Only the tick's second value, the real time step, is passed on; the idle motion does not use
    // the first.
    if (GameClock* c = clock()) connect(c, &GameClock::ticked, this, [this](double, double real_dt) { on_tick(real_dt); });
    sync_live_cosmetics(false);
    set_preview_mode(_mode, true);
}

// Callbacks that reach this object stop first, then the hand goes while the scene root it stands
// under still exists, and the view and environment leave last.
Bogu3DPreviewStage::~Bogu3DPreviewStage() {
    disconnect(_frame_link);
    if (_burst_tween) _burst_tween->kill();
    if (_camera_tween) _camera_tween->kill();
    // the hand's skinned mesh and shadow stand under the scene's root
    _hand.reset();
    // Done a second time because this stage has filled the caches with meshes tied to its own
    // view, which the next view could not use.
    forget_shared_scene_caches();
    // The renderer may still draw the last frame of this view: the
    // environment and the view itself (with the whole 3D world under it)
    // leave the scene now and are freed only after the window's next
    // synchronisation. The host has usually taken the panel out of the
    // window already: the window it was last shown in frees them.
    SceneWindow* sw = qobject_cast<SceneWindow*>(window());
    if (!sw) sw = _last_window;
    QObject* env = _env.object();
    if (QQuickItem* view = _view.item()) {
        view->setVisible(false);
        view->setParentItem(nullptr);
        if (sw) sw->retire(view);
        else view->deleteLater();
    }
    // The environment was created as a child of the view. Unparenting it keeps the view's deletion
    // from freeing it as well, so each of the two is released once, by its own call.
    if (env) {
        env->setParent(nullptr);
        if (sw) sw->retire(env);
        else env->deleteLater();
    }
}

void Bogu3DPreviewStage::forget_shared_scene_caches() {
    // Qt 6.4 ties a mesh, material or texture to the scene of the View3D
    // that first shows it, and refuses it to another View3D that is not in
    // that window yet. A stage is built before it enters the window, often
    // while the previous shelf's stage still fades out, and the table's
    // view comes after it: the tile and hand caches forget what they hold
    // (whoever shows an object keeps it), so each view builds its own.
    TileMeshFactory::clear_caches();
    HandRigCache::forget_geometry();
    HandMeshBuilder::clear_caches();
}

// A service handed in wins over the global instance. Both lookups can still give null, so callers
// test the result.
AppConfig* Bogu3DPreviewStage::config() const { return _svc.config ? _svc.config : AppConfig::instance(); }
GameClock* Bogu3DPreviewStage::clock() const { return _svc.clock ? _svc.clock : GameClock::instance(); }
// Without a config, motion counts as allowed.
bool Bogu3DPreviewStage::reduce_motion() const {
    const AppConfig* c = config();
    return c && c->reduce_motion;
}
// isVisible() is false as well when a parent item is hidden, so a stage on a hidden panel does not
// animate.
bool Bogu3DPreviewStage::in_tree() const { return window() != nullptr && isVisible(); }

void Bogu3DPreviewStage::geometryChange(const QRectF& now, const QRectF& old) {
    QQuickItem::geometryChange(now, old);
    // The 3D view and overlay are sized by hand here and follow the stage only through this
    // method.
    if (_view) _view.set_size(now.width(), now.height());
    if (_overlay) _overlay->setSize(now.size());
}

void Bogu3DPreviewStage::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change != ItemSceneChange) return;
    disconnect(_frame_link);
    // Moving to another window starts the count again, as that window has not drawn the stage yet.
    // The first swap makes the count 1 and leaves the flag false, the second makes it 2 and sets
    // it, and it stays set until the next change. The connection is queued because frameSwapped
    // can come from the render thread while these fields belong to the GUI thread.
    _frame_seen = false;
    _frames_shown = 0;
    // On leaving a window data.window is null, the cast fails and the old value is kept on
    // purpose: the destructor needs that window to retire the view.
    if (auto* sw = qobject_cast<SceneWindow*>(data.window)) _last_window = sw;
    // Particles are restarted only once the window has drawn the stage.
    if (data.window)
        // the first frame swapped may have been drawn before the stage was
        // synchronised: the second one has shown it
        _frame_link = connect(data.window, &QQuickWindow::frameSwapped, this, [this] { _frame_seen = ++_frames_shown >= 2; },
                              Qt::QueuedConnection);
}

// ------------------------------------------------------------------ building

void Bogu3DPreviewStage::build_world() {
    _view = SceneItem(SceneFactory::create(QStringLiteral("View3D"), this));
    _view.object()->setObjectName(QStringLiteral("BoguView3D"));
    _view.set_size(width(), height());
    // Every material tone-maps its own output (ACES and the sRGB encoding)
    // into the multisampled target: no post pass, which on a software
    // rasteriser costs a whole extra frame's worth of synchronisation.
    _env = SceneObject(SceneFactory::create(QStringLiteral("SceneEnvironment"), _view.object(),
                                            {{"backgroundMode", BACKGROUND_COLOR},
                                             {"clearColor", BACKGROUND},
                                             {"tonemapMode", TONEMAP_ACES},
                                             {"antialiasingMode", AA_MSAA},
                                             {"antialiasingQuality", AA_HIGH}}));
    _view.set_object(QStringLiteral("environment"), _env);

    _root = Scene::node(_view.object());
    _root.object()->setObjectName(QStringLiteral("BoguWorld"));
    QObject* root = _root.object();
    // EXPOSURE is multiplied into the brightness of each light here, into the ambient term and
    // into the glow of the hand's screen. A new light without the factor would not follow when the
    // exposure is changed.
    Scene::spot_light(root, {{"position", QVector3D(0.55f, 4.5f, 2.0f)},
                             {"eulerRotation", QVector3D(-64, 14, 0)},
                             {"color", QColor::fromRgbF(1.0f, 0.92f, 0.8f)},
                             {"brightness", 4.0 * EXPOSURE},
                             {"coneAngle", 104.0},
                             {"innerConeAngle", 52.0},
                             {"constantFade", 0.0},
                             {"linearFade", 100.0},
                             {"quadraticFade", 0.0},
                             // Qt 6.4 draws a spot light's shadow as a cube of six
                             // faces: the key directional light casts the
                             // stage's shadows in one pass instead.
                             {"castsShadow", false}})
        .object()
        ->setObjectName(QStringLiteral("BoguKeySpot"));
    Scene::directional_light(root, {{"eulerRotation", QVector3D(-46, 26, 0)},
                                    {"color", QColor::fromRgbF(1.0f, 0.95f, 0.88f)},
                                    {"brightness", 0.88 * EXPOSURE},
                                    {"castsShadow", true},
                                    {"shadowMapQuality", 1 /* Medium */},
                                    {"shadowMapFar", 12.0},
                                    {"shadowBias", 0.01},
                                    {"shadowFactor", 62.0},
                                    {"shadowFilter", 4.0}})
        .object()
        ->setObjectName(QStringLiteral("BoguKeyLight"));
    // The room's ambient (0.86, 0.87, 0.92) x 0.72 rides on the rim light,
    // which Qt adds unscaled after reading it as sRGB.
    const auto amb = [](double c) {
        // The colour is decoded, scaled as light and encoded again, because Qt decodes it once
        // more. For 0.86 that is about 0.71 in linear light, times 0.72 and 0.5 about 0.256, then
        // times EXPOSURE and back to sRGB.
        return float(LightingMood::linear_to_srgb(LightingMood::srgb_to_linear(c) * 0.72 * 0.5 * EXPOSURE));
    };
    Scene::directional_light(root, {{"eulerRotation", QVector3D(-24, 152, 0)},
                                    {"color", QColor::fromRgbF(0.68f, 0.82f, 1.0f)},
                                    {"brightness", 0.54 * EXPOSURE},
                                    {"ambientColor", QColor::fromRgbF(amb(0.86), amb(0.87), amb(0.92))}});
    _camera = Scene::perspective_camera(root, {{"fieldOfView", 33.0}, {"clipNear", 0.05}, {"clipFar", 60.0}});
    _camera.object()->setObjectName(QStringLiteral("BoguCamera"));
    _view.set_object(QStringLiteral("camera"), _camera);
    // Needs the camera made just above, as aim does nothing without one.
    aim(TABLE_CAM_POS, TABLE_CAM_LOOK);

    // Both groups and the sparks hang from this node, so turning it sways the whole display, while
    // the camera and the main lights under the root stay still.
    _pivot = Scene::node(root);
    _pivot.object()->setObjectName(QStringLiteral("BoguPivot"));

    // One lacquer, one brass and one back material for every piece.
    _lacquer = Scene::principled_material(root, {{"baseColor", QColor("#3c2019")},
                                                 {"roughness", 0.26},
                                                 {"clearcoatAmount", 0.88},
                                                 {"clearcoatRoughnessAmount", 0.18}});
    // The colours given here are starting values that sync_live_cosmetics replaces from the theme.
    // The rails' trim, the plinth rim, the screen trims and the halo share this one object, so one
    // change recolours them all.
    _brass = Scene::principled_material(root, {{"baseColor", QColor("#d4ad58")}, {"metalness", 0.88}, {"roughness", 0.25}});
    // If no back material can be made, _back stays empty; the tiles and the later recolouring both
    // test for that.
    if (QObject* back = TileMeshFactory::create_back_material(
            AppConfig::get_tile_back(config() ? config()->tile_back_id : QString()).id, false)) {
        back->setParent(root);
        _back = SceneObject(back);
    }
}

void Bogu3DPreviewStage::build_table_group() {
    _table_group = Scene::node(_pivot.object());
    _table_group.object()->setObjectName(QStringLiteral("BoguTableGroup"));
    QObject* g = _table_group.object();

    // The felt's textures stand under a node made before the felt, so they
    // go first when the stage is freed.
    SceneNode textures = Scene::node(g);
    // Returns an empty object when the picture cannot be located, and the felt then leaves the
    // matching flag alone. Mipmaps keep the fine pattern from flickering where the cloth is seen
    // small or at a slant.
    const auto repeat = [&](const QString& path) -> SceneObject {
        const QUrl url = ResourceLocator::url(path);
        if (url.isEmpty()) return {};
        return Scene::texture(textures.object(), url,
                              {{"generateMipmaps", true}, {"mipFilter", 2}, {"minFilter", 2}, {"magFilter", 2}});
    };
    const SceneObject ornament = repeat(ORNAMENT_PATH);
    const SceneObject weave = repeat(WEAVE_PATH);
    _felt = shape(g, SceneShapes::plane(3.6f, 3.6f), {}, {}, "BoguFelt");
    // The felt catches shadows but casts none, being the lowest flat surface of the table.
    _felt.set_shadows(false, true);
    _felt_mat = Scene::material_from_file(FELT_SHADER, _felt.object(),
                                          {{"felt_aspect", 1.0}, {"ceremony_tint", QVariant::fromValue(QVector4D(1, 1, 1, 1))}});
    // The shader may fail to load; the felt then keeps no material, and sync_live_cosmetics skips
    // its colours by the same test.
    if (_felt_mat) {
        // Texture and flag are set together, so the flag is raised only when there is a picture to
        // sample.
        if (ornament) _felt_mat.set_object("cloth_ornament.texture", ornament).set("has_ornament", true);
        if (weave) _felt_mat.set_object("weave_normal.texture", weave).set("has_weave_normal", true);
        _felt.add_material(_felt_mat);
    }

    // The rails have a node of their own, apart from the felt, because a theme's preview can hide
    // the felt and still keep the frame.
    _frame_root = Scene::node(g);
    _frame_root.object()->setObjectName(QStringLiteral("MiniTableFrameRoot"));
    QObject* f = _frame_root.object();
    // Only the far and left sides have rails. Centred at -1.92 and 0.34 thick, a rail reaches in
    // to -1.75, just over the edge at -1.8 of a 3.6 felt centred on the origin. The brass trim
    // lies on that inner edge, at the rail's top of 0.22.
    box(f, {4.1f, 0.24f, 0.34f}, {0, 0.1f, -1.92f}, _lacquer, "BoguFarRail");
    box(f, {0.34f, 0.24f, 4.1f}, {-1.92f, 0.1f, 0}, _lacquer, "BoguLeftRail");
    box(f, {3.8f, 0.03f, 0.04f}, {0, 0.23f, -1.75f}, _brass, "BoguFarTrim");
    box(f, {0.04f, 0.03f, 3.8f}, {-1.75f, 0.23f, 0}, _brass, "BoguLeftTrim");

    for (int i = 0; i < 3; ++i) {
        const StandingTile& s = STANDING[i];
        SceneModel t = Scene::model(g);
        t.object()->setObjectName(QStringLiteral("BoguStandingTile_%1").arg(QLatin1String(s.kind)));
        t.set_geometry(TileMeshFactory::get_standing_tile_mesh());
        t.set_scale(0.88f).set_position(s.pos).set_euler({0, s.yaw, 0});
        // Qt Quick 3D hands materials to a mesh's parts in the order they are added, so the face
        // goes in before the back.
        if (QObject* face = face_material(QLatin1String(s.kind), s.gold, t.object())) t.add_material(face);
        if (_back) t.add_material(_back);
        t.set_shadows(true, true);
        // Kept for demo_burst, which finds the rest yaw and hop height under the same index in
        // STANDING.
        _standing[size_t(i)] = t;
        if (s.gold) {
            // As a child of the tile the seal hops and spins with it. Its scale turns the 100-unit
            // rectangle into 0.18 in the tile's space, and the tile's own 0.88 brings that to
            // about 0.16 in the scene.
            SceneModel seal = Scene::model(t.object(), QStringLiteral("#Rectangle"));
            seal.object()->setObjectName(QStringLiteral("BoguGoldSeal"));
            seal.set_scale(0.0018f).set_position({-0.18f, 0.67f, 0.198f});
            if (QObject* m = TileMeshFactory::create_gold_seal_material()) seal.add_material(m);
            seal.set_shadows(false, false);
        }
    }
    // These two are not stored, so a burst leaves them lying; they move only with the pivot.
    const struct {
        const char* kind;
        QVector3D pos;
        float yaw;
    } lying[2] = {{"1f", {-0.34f, 0.01f, 0.72f}, -8}, {"7z", {0.34f, 0.01f, 0.72f}, 10}};
    for (const auto& l : lying) {
        SceneModel t = Scene::model(g);
        t.object()->setObjectName(QStringLiteral("BoguLyingTile_%1").arg(QLatin1String(l.kind)));
        t.set_geometry(TileMeshFactory::get_flat_tile_mesh());
        t.set_scale(0.86f).set_position(l.pos).set_euler({0, l.yaw, 0});
        if (QObject* face = face_material(QLatin1String(l.kind), false, t.object())) t.add_material(face);
        if (_back) t.add_material(_back);
        t.set_shadows(true, true);
    }
}

// Uses the pivot, the brass and the tile back from build_world, so it has to run after it.
void Bogu3DPreviewStage::build_hand_group() {
    _hand_group = Scene::node(_pivot.object());
    _hand_group.object()->setObjectName(QStringLiteral("BoguHandGroup"));
    QObject* g = _hand_group.object();
    const SceneObject plinth_mat = Scene::principled_material(g, {{"baseColor", QColor("#121722")},
                                                                  {"roughness", 0.58},
                                                                  {"clearcoatAmount", 0.35}});
    shape(g, SceneShapes::cylinder(1.65f, 1.78f, 0.22f, 40), {0, -0.14f, 0}, plinth_mat, "BoguPlinth");
    shape(g, SceneShapes::torus(1.62f, 1.68f, 56, 8), {0, -0.03f, 0}, _brass, "BoguPlinthRim");
    {
        SceneModel t = Scene::model(g);
        t.object()->setObjectName(QStringLiteral("BoguPropTile"));
        t.set_geometry(TileMeshFactory::get_flat_tile_mesh());
        t.set_scale(0.76f).set_position({-0.68f, 0.01f, 0.25f}).set_euler({0, 26, 0});
        if (QObject* face = face_material(QStringLiteral("5m"), true, t.object())) t.add_material(face);
        if (_back) t.add_material(_back);
    }
    const SceneObject screen_mat = Scene::principled_material(g, {{"baseColor", QColor("#241c1d")},
                                                                  {"roughness", 0.36},
                                                                  {"clearcoatAmount", 0.65},
                                                                  {"emissiveFactor", QVector3D(0.227f, 0.157f, 0.094f) * float(0.28 * EXPOSURE)}});
    // Screen, trims and halo share the yaw of -24 so that they stay parallel; change it on all
    // four. The trims stand 0.03 nearer and are 0.03 deeper than the screen, which lifts them
    // clear of its surface. The halo's extra 90 degrees of pitch stands its ring upright.
    box(g, {5.6f, 3.6f, 0.12f}, {0.42f, 0.95f, -1.78f}, screen_mat, "BoguScreen").set_euler({0, -24, 0});
    box(g, {5.2f, 0.032f, 0.15f}, {0.42f, 0.48f, -1.75f}, _brass, "BoguScreenTrim").set_euler({0, -24, 0});
    box(g, {5.2f, 0.032f, 0.15f}, {0.42f, 1.38f, -1.75f}, _brass, "BoguScreenTrim").set_euler({0, -24, 0});
    shape(g, SceneShapes::torus(0.68f, 0.72f, 40, 8), {0.45f, 0.82f, -1.66f}, _brass, "BoguHalo").set_euler({90, -24, 0});
    // Belongs to the hand group, so it is switched off with the group and adds nothing to the
    // table display.
    Scene::point_light(g, {{"position", QVector3D(-0.85f, 0.92f, 1.25f)},
                           {"color", QColor::fromRgbF(1.0f, 0.88f, 0.68f)},
                           {"brightness", 0.85 * EXPOSURE},
                           {"constantFade", 1.0},
                           {"linearFade", 0.0},
                           {"quadraticFade", 4.4}});

    _hand = std::make_unique<HandAvatar3D>(HandAvatarServices{clock(), _svc.config});
    _hand->set_name(QStringLiteral("BoguShowcaseHand"));
    restyle_hand();
    _hand->enter_tree(g);
    // Other methods repeat parts of this rest pose: on_tick bobs around the height 0.42 and rolls
    // around 8 degrees, and demo_burst brings the yaw back to 28. Change them together, or the
    // hand jumps when the motion starts or ends.
    _hand->node().set_position({0.46f, 0.42f, 0.78f}).set_euler({-8, 28, 8}).set_scale(0.84f);
    // The showcase's own key light draws the plinth's shadows; the skinned
    // hand casts none.
    for (const SceneModel& m : _hand->skinned_meshes()) SceneModel(m).set_shadows(false, true);
}

void Bogu3DPreviewStage::build_sparks() {
    // Hangs from the pivot and not from either group, so the sparks show in both modes.
    QObject* holder = Scene::node(_pivot.object(), {{"position", QVector3D(0, 0.42f, 0.05f)}}).object();
    // the sprite's picture is made before the particles, so it goes after them
    SceneObject tex;
    // The first picture that can be found and read is used and the rest are not opened. If none
    // can, the particles are made without a sprite.
    for (const QString& p : SPARK_TEXTURES) {
        const QString real = ResourceLocator::resolve(p);
        QImage img = real.isEmpty() ? QImage() : QImage(real);
        if (img.isNull()) continue;
        auto* data = new SceneImageTexture(SceneNode(holder).node());
        data->set_image(spark_sprite_image(img));
        tex = Scene::texture(holder, data);
        break;
    }
    _sparks_system = SceneNode(SceneFactory::create(QStringLiteral("ParticleSystem3D"), holder));
    // Without the particle system the sprite and emitter stay empty, and the methods that use them
    // test for it; the rest of the stage works as usual.
    if (!_sparks_system) return;
    _sparks_system.object()->setObjectName(QStringLiteral("BoguSparks"));
    QObject* s = _sparks_system.object();
    _sparks_clock = new ClockedParticles(s, clock(), GameClock::Channel::Real);
    // The pool holds 28 particles, exactly the number one burst asks for in fire_sparks. A larger
    // burst needs a larger maxAmount.
    QVariantMap sprite{{"maxAmount", 28},
                       {"billboard", true},
                       {"blendMode", BLEND_SCREEN},
                       {"fadeInEffect", FADE_NONE},
                       {"color", spark_display_color(_spark_tint)}};
    if (tex) sprite.insert(QStringLiteral("sprite"), QVariant::fromValue(tex.object()));
    _spark_sprite = SceneObject(SceneFactory::create(QStringLiteral("SpriteParticle3D"), s, sprite));
    SceneObject sphere(SceneFactory::create(QStringLiteral("ParticleShape3D"), s,
                                            {{"type", SHAPE_SPHERE}, {"extents", QVector3D(0.35f, 0.35f, 0.35f)}}));
    // upward, spread 65 degrees: speed 0.8 to 2.0
    SceneObject dir(SceneFactory::create(QStringLiteral("VectorDirection3D"), s,
                                         {{"direction", QVector3D(0, 1.4f, 0)},
                                          {"directionVariation", QVector3D(1.27f, 0.6f, 1.27f)}}));
    // With a rate of 0 sparks come only from bursts. The scale works out at 0.009 with a variation
    // of 0.004, so sizes run from 0.005 to 0.013, and a spark lives 850 milliseconds.
    QObject* emitter = SceneFactory::create(QStringLiteral("ParticleEmitter3D"), s,
                                            {{"particle", QVariant::fromValue(_spark_sprite.object())},
                                             {"shape", QVariant::fromValue(sphere.object())},
                                             {"velocity", QVariant::fromValue(dir.object())},
                                             {"emitRate", 0},
                                             {"lifeSpan", 850},
                                             {"particleScale", 0.5 * 0.2 * 0.09},
                                             {"particleScaleVariation", 0.5 * 0.2 * 0.04}});
    _spark_emitter = SceneObject(emitter);
    // Slows the climb without letting most sparks fall back: one starting upward at 1.4 would peak
    // after 1.4 / 1.6 = 0.875 seconds, just past its life, having risen about 0.6.
    SceneFactory::create(QStringLiteral("Gravity3D"), s, {{"direction", QVector3D(0, -1, 0)}, {"magnitude", 1.6}});
    // Nothing is emitted at build: a pick asks the emitter for one burst,
    // never before the system has had its first frame (a burst or a time
    // jump before it corrupts the particle system's heap).
}

void Bogu3DPreviewStage::build_overlay() {
    // A shade that is darkest at the top and fades out by 48% of the height: on a stage 380 high
    // it is gone from about y 182 downward.
    static const QByteArray decl =
        "import QtQuick\n"
        "Rectangle { gradient: Gradient {\n"
        " GradientStop { position: 0.0; color: Qt.rgba(0.11, 0.09, 0.06, 0.72) }\n"
        " GradientStop { position: 0.22; color: Qt.rgba(0.08, 0.07, 0.06, 0.24) }\n"
        " GradientStop { position: 0.48; color: Qt.rgba(0.08, 0.07, 0.06, 0.0) }\n"
        " GradientStop { position: 1.0; color: Qt.rgba(0.08, 0.07, 0.06, 0.0) } } }\n";
    _overlay = qobject_cast<QQuickItem*>(SceneFactory::create_from_qml(decl, this));
    if (!_overlay) return;
    _overlay->setObjectName(QStringLiteral("BoguOverlay"));
    // The overlay covers the whole stage, so it takes no mouse buttons and presses go on to what
    // lies beneath.
    _overlay->setAcceptedMouseButtons(Qt::NoButton);
    _overlay->setSize(size());
    // Keeps the shade above the 3D view, which has the default z of 0.
    _overlay->setZ(1);
}

// ------------------------------------------------------------------ dressing

void Bogu3DPreviewStage::restyle_hand() {
    // Runs during the build, on each cosmetics change and when the ring display opens, so the hand
    // shows the current choices. The pose is set again after the style, and the shadow flags last,
    // on the meshes the hand has by then.
    if (!_hand) return;
    const AppConfig* c = config();
    _hand->apply_style(c ? c->player_character_id : QStringLiteral("linqing"), c ? c->hand_ring_id : QString(), false);
    _hand->set_pose_preset(QStringLiteral("bogu_showcase"), 0.0);
    for (const SceneModel& m : _hand->skinned_meshes()) SceneModel(m).set_shadows(false, true);
}

// Reads the config afresh and brings the whole stage in line with it, so it can be called after
// any cosmetic change. The optional burst comes last, so it plays on the finished look.
void Bogu3DPreviewStage::sync_live_cosmetics(bool trigger_demo, const QColor& tint_accent) {
    const AppConfig* c = config();
    const TableThemeRecord theme = TableThemeConfig::get_theme(c ? c->tablecloth_id : QString());
    // Gives a theme without an id a fixed name, so that the comparison with the running preview
    // below has something to hold on to.
    const QString theme_id = theme.id.isEmpty() ? QStringLiteral("classic_indigo") : theme.id;
    const TileBackRecord& back = AppConfig::get_tile_back(c ? c->tile_back_id : QString());

    // Only a behaviour packaged with the client runs; the pack's own files
    // under that name are never looked at.
    const bool runnable = theme.is_dynamic_diorama && !theme.preview_script.isEmpty() &&
                          ShelfPreviewRegistry::has_preview(theme.preview_script);
    // An animated preview takes the place of the plain felt, and the theme decides whether the
    // frame stays around it.
    if (runnable) {
        _felt.set_visible(false);
        _frame_root.set_visible(!theme.borderless);
        // A running preview is kept when the theme is the same, so changing just the tile back or
        // the ring does not restart it. A different theme destroys the old node before a new one
        // is built.
        if (!_preview_node || _preview_theme_id != theme_id) {
            if (_preview_node) SceneObject(_preview_node).destroy();
            SceneNode node = Scene::node(_table_group.object());
            node.object()->setObjectName(QStringLiteral("BoguPreviewNode"));
            if (ShelfPreviewRegistry::Builder build = ShelfPreviewRegistry::find(theme.preview_script))
                build(node.object(), clock());
            _preview_node = node.object();
            _preview_theme_id = theme_id;
        }
    } else {
        // Going back to a plain theme clears node and id together; with the id left behind, the
        // stage would claim a preview it no longer has.
        if (_preview_node) SceneObject(_preview_node).destroy();
        _preview_node = nullptr;
        _preview_theme_id.clear();
        _felt.set_visible(true);
        _frame_root.set_visible(true);
    }

    // The felt colours are set even while a preview hides the cloth, so it is already right when
    // it is shown again.
    if (_felt_mat)
        _felt_mat.set("center_color", theme.felt_center).set("edge_color", theme.felt_edge).set("accent_color", theme.felt_accent);
    if (_lacquer)
        _lacquer.set("baseColor", theme.frame_fallback)
            .set("roughness", theme.frame_roughness)
            .set("clearcoatAmount", theme.frame_clearcoat);
    if (_brass)
        _brass.set("baseColor", theme.corner_metal).set("metalness", theme.corner_metallic).set("roughness", theme.corner_roughness);
    // Takes 6% off the catalogue colour: a channel of 200 becomes 188. The material is shared, so
    // all tiles on both displays change at once.
    if (_back) _back.set("baseColor", darkened(back.color, 0.06));
    restyle_hand();
    if (trigger_demo) demo_burst(tint_accent);
}

// ------------------------------------------------------------------ motion

QColor Bogu3DPreviewStage::spark_color() const { return _spark_sprite ? _spark_tint : QColor(); }

// The flag is cleared first, so one request gives one burst; without an emitter the request is
// simply dropped.
void Bogu3DPreviewStage::fire_sparks() {
    _sparks_pending = false;
    if (_spark_emitter) SceneFactory::invoke(_spark_emitter.object(), "burst", {28});
}

// Plays the reaction to a pick: sparks, plus a turn of the hand or a hop of the tiles. The count,
// the tint and the sparks come before the motion check, so they also happen with reduced motion or
// without a clock; only the tween is left out.
void Bogu3DPreviewStage::demo_burst(const QColor& tint) {
    ++_bursts;
    _spark_tint = tint;
    if (_spark_sprite) _spark_sprite.set("color", spark_display_color(tint));
    // restarted on the next tick after the window has drawn the stage
    _sparks_pending = true;
    // Before the window has shown the stage the request stays pending, and on_tick fires it later.
    if (_frame_seen) fire_sparks();
    if (reduce_motion() || !in_tree() || !clock()) return;
    // Two bursts running together would write the same nodes in turn, so the earlier one is
    // stopped wherever it is.
    if (_burst_tween) _burst_tween->kill();
    Tween* tw = clock()->create_tween(GameClock::Channel::Real);
    tw->bind_to(this);
    // All tracks start together and are put in sequence by their delays; without this they would
    // run one after another.
    tw->set_parallel(true);
    if (_mode == QLatin1String("ring")) {
        SceneNode hand = _hand ? _hand->node() : SceneNode();
        QPointer<QObject> h = hand.object();
        // The node is held through a QPointer, as it may be freed while the tween still runs. Only
        // the yaw is replaced, because on_tick changes the roll of the same node in the same
        // frames.
        const auto yaw_to = [h](double y) {
            if (!h) return;
            SceneNode n(h);
            QVector3D e = n.euler();
            e.setY(float(y));
            n.set_euler(e);
        };
        const double from = hand ? hand.euler().y() : 28.0;
        // Turns from the present yaw, which may be halfway through a killed burst, to 52 in 0.24
        // seconds and then back to 28 in 0.36, so the whole move takes 0.6.
        tw->tween_method(yaw_to, from, 52.0, 0.24).set_easing(QEasingCurve(QEasingCurve::OutExpo));
        tw->tween_method(yaw_to, 52.0, 28.0, 0.36).set_delay(0.24).set_easing(QEasingCurve(QEasingCurve::OutBack));
    } else {
        for (int i = 0; i < 3; ++i) {
            SceneModel t = _standing[size_t(i)];
            if (!t) continue;
            // Each tile starts 0.045 seconds after the one before. The last begins at 0.09 and,
            // with the 0.44 spin as its longest track, ends at 0.53.
            const double d = 0.045 * i;
            const float rest = STANDING[i].yaw;
            // A killed burst can leave a tile partly turned, so the yaw goes back to rest before
            // the new spin. The height is not reset: the hop starts from wherever the tile is.
            t.set_euler({0, rest, 0});
            QPointer<QObject> o = t.object();
            const auto y_to = [o](double y) {
                if (!o) return;
                SceneNode n(o);
                QVector3D p = n.position();
                p.setY(float(y));
                n.set_position(p);
            };
            const auto yaw_to = [o](double y) {
                if (o) SceneNode(o).set_euler({0, float(y), 0});
            };
            tw->tween_method(y_to, t.position().y(), STANDING[i].hop, 0.16).set_delay(d).set_easing(QEasingCurve(QEasingCurve::OutExpo));
            // Waits for the 0.16 rise of this same tile and then drops it from the peak back to y
            // 0.
            tw->tween_method(y_to, STANDING[i].hop, 0.0, 0.24).set_delay(d + 0.16).set_easing(QEasingCurve(QEasingCurve::OutBounce));
            // A full turn ends at rest + 360, which looks the same as rest, so nothing has to be
            // corrected afterwards.
            tw->tween_method(yaw_to, rest, rest + 360.0, 0.44).set_delay(d).set_easing(QEasingCurve(QEasingCurve::OutExpo));
        }
    }
    _burst_tween = tw;
}

// The position is set first because lookAt works out the rotation from where the camera stands at
// that moment.
void Bogu3DPreviewStage::aim(const QVector3D& pos, const QVector3D& look) {
    if (!_camera) return;
    _camera.set_position(pos);
    SceneFactory::invoke(_camera.object(), "lookAt", {QVariant::fromValue(look)});
    _look = look;
}

QVector3D Bogu3DPreviewStage::camera_position() const { return _camera ? _camera.position() : QVector3D(); }
bool Bogu3DPreviewStage::camera_tween_running() const { return _camera_tween && _camera_tween->is_running(); }
bool Bogu3DPreviewStage::burst_tween_running() const { return _burst_tween && _burst_tween->is_running(); }

void Bogu3DPreviewStage::set_preview_mode(const QString& mode_name, bool instant) {
    const bool ring = mode_name == QLatin1String("ring");
    // Any name other than "ring" means the table, so _mode holds one of two values and the tests
    // elsewhere can rely on that.
    _mode = ring ? QStringLiteral("ring") : QStringLiteral("table");
    _table_group.set_visible(!ring);
    _hand_group.set_visible(ring);
    if (_hand) _hand->set_visible(ring);
    // Dresses the hand again on opening, in case the config changed while the table was shown.
    if (ring) restyle_hand();
    const QVector3D to_pos = ring ? RING_CAM_POS : TABLE_CAM_POS;
    const QVector3D to_look = ring ? RING_CAM_LOOK : TABLE_CAM_LOOK;
    // Stopped before the instant path as well, since a sweep still running would pull the camera
    // away from the place set below.
    if (_camera_tween) _camera_tween->kill();
    _camera_tween = nullptr;
    // Off screen, with reduced motion or without a clock the camera goes straight to its end
    // point, so it is never left between two views.
    if (instant || !in_tree() || reduce_motion() || !clock()) {
        aim(to_pos, to_look);
        return;
    }
    // The position carries on from where the camera is, even in the middle of an earlier sweep,
    // while the look point starts from a fixed place chosen by the new mode.
    const QVector3D from_pos = camera_position();
    const QVector3D from_look = ring ? RING_SWEEP_FROM : TABLE_SWEEP_FROM;
    Tween* tw = clock()->create_tween(GameClock::Channel::Real);
    tw->bind_to(this);
    tw->tween_method(
          [this, from_pos, to_pos, from_look, to_look](double t) {
              // Position and look point use the same t and stay in step: 0 is the start, 0.5
              // halfway, 1 the exact target. The easing covers most of the way early and then
              // settles.
              aim(from_pos + (to_pos - from_pos) * float(t), from_look + (to_look - from_look) * float(t));
          },
          0.0, 1.0, CAMERA_SEC)
        .set_easing(QEasingCurve(QEasingCurve::OutExpo));
    _camera_tween = tw;
}

void Bogu3DPreviewStage::on_tick(double real_dt) {
    // Comes before the motion check, so waiting sparks are released with reduced motion too.
    if (_sparks_pending && _frame_seen) fire_sparks();
    if (!in_tree() || reduce_motion()) return;
    // Counts only while the stage is shown and may move, so after a pause the sway goes on from
    // the same angle without a jump.
    _t += real_dt;
    const bool ring = _mode == QLatin1String("ring");
    // Computed from the total time and not added up, so it cannot drift. The display swings 18
    // degrees either way for the hand and 14 for the table, one full swing taking about 9.7
    // seconds.
    _pivot.set_euler({0, float(std::sin(0.65 * _t) * (ring ? 18.0 : 14.0)), 0});
    if (ring && _hand) {
        SceneNode n = _hand->node();
        QVector3D p = n.position();
        // Bobs between 0.392 and 0.448. Only y is written, so x and z keep their values from the
        // build.
        p.setY(float(0.42 + 0.028 * std::sin(1.9 * _t)));
        n.set_position(p);
        QVector3D e = n.euler();
        // Rolls between 3.5 and 12.5 degrees, at another rate than the bob so the two do not
        // repeat in step. Pitch and yaw are read back first, as a burst may be turning the yaw.
        e.setZ(float(8.0 + 4.5 * std::sin(1.2 * _t)));
        n.set_euler(e);
    }
}

// Searches the current mode's group at all depths through the QObject tree, so a model counts only
// if it was created under that group.
int Bogu3DPreviewStage::model_count() const {
    QObject* group = _mode == QLatin1String("ring") ? _hand_group.object() : _table_group.object();
    if (!group) return 0;
    int n = 0;
    for (QObject* o : group->findChildren<QObject*>()) {
        auto* node = qobject_cast<QQuick3DObject*>(o);
        // Tests the model's own visible flag: a model with its flag on still counts when a node
        // above it is hidden, such as the frame of a borderless theme.
        if (node && SceneFactory::type_name(o) == QLatin1String("Model") && SceneNode(o).get(QStringLiteral("visible")).toBool())
            ++n;
    }
    return n;
}
