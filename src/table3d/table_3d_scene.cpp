/*
 * Builds the table's 3D scene under one root node and then keeps it moving. The constructor
 * creates lights, cameras, table and effects in a fixed order and only then connects the clock,
 * whose ticks reach on_tick. Values that change often go through LiveProperty handles bound once
 * at build time, so on_tick and write_mood need no lookup by name. Longer changes, the entry
 * fly-in and the light moods, run as tweens on the same clock, each held in a member so that a new
 * call or the destructor can kill it. Light leaves the scene linear, and the post effect turns it
 * into screen colour.
 */
#include "table_3d_scene.h"

#include "hand_3d_rack.h"

#include <QEasingCurve>
#include <QQmlListReference>
#include <QQuick3DObject>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtMath>

#include <algorithm>
#include <cmath>

#include "app_config.h"
#include "clocked_particles.h"
#include "hand_avatar_3d.h"
#include "meld_animator.h"
#include "table_diorama.h"
#include "dozidez_avezo.h"
#include "game_clock.h"
#include "resource_locator.h"
#include "scene_factory.h"
#include "scene_geometry.h"
#include "scene_window.h"
#include "table_body_layout.h"
#include "tile_mesh_factory.h"
#include "tween.h"

namespace {

const QString WOOD_ALBEDO_PATH = QStringLiteral("assets/textures/wood_mahogany_albedo.png");
const QString WOOD_ROUGHNESS_PATH = QStringLiteral("assets/textures/wood_mahogany_roughness.png");
const QString WOOD_NORMAL_PATH = QStringLiteral("assets/textures/wood_mahogany_normal.png");
const QString ORNAMENT_PATH = QStringLiteral("assets/textures/cloth_ornament.png");
const QString WEAVE_PATH = QStringLiteral("assets/textures/felt_weave_normal.png");
// Our own shaders are embedded and loaded from there, never from a pack.
const QUrl FELT_SHADER(QStringLiteral("qrc:/shaders/felt_baize.qml"));
const QUrl POST_EFFECT(QStringLiteral("qrc:/shaders/table_post.qml"));
const QUrl GHOST_SHADER(QStringLiteral("qrc:/shaders/discard_ghost.qml"));

// Qt Quick 3D enum values used below.
constexpr int BACKGROUND_COLOR = 2;       // SceneEnvironment.Color
constexpr int TONEMAP_NONE = 0;           // SceneEnvironment.TonemapModeNone
constexpr int SHADOW_QUALITY_LOW = 0;     // Light.ShadowMapQualityLow: 256 texels a side
constexpr int SHADOW_QUALITY_MEDIUM = 1;  // Light.ShadowMapQualityMedium: 512
constexpr int PROBE_FIRST_FRAME = 0;      // ReflectionProbe.FirstFrame
constexpr int PROBE_QUALITY_LOW = 1;      // ReflectionProbe.Low
constexpr int CHANNEL_R = 0;              // Material.R

// Returns an empty object when the path resolves to no url; callers test for that and fall back to
// plain colours or leave the map out. Mipmaps with linear filtering between them keep the fine
// weave and grain from shimmering at a distance.
SceneObject repeat_texture(QObject* owner, const QString& path) {
    const QUrl url = ResourceLocator::url(path);
    if (url.isEmpty()) return {};
    return Scene::texture(owner, url, {{"generateMipmaps", true},
                                       {"mipFilter", 2 /* Texture.Linear */},
                                       {"minFilter", 2},
                                       {"magFilter", 2}});
}

// Copies the mesh into a single subset and hands it to a new geometry owned by parent. The one uv
// set fills both uv slots. Tangents are copied either way; the flag decides whether the subset
// declares them, which a normal map needs.
SceneGeometry* geometry_of(const TableBodyLayout::Mesh& mesh, QQuick3DObject* parent, bool tangents) {
    SceneGeometry::Subset s;
    s.name = QStringLiteral("body");
    s.has_tangents = tangents;
    s.vertices.reserve(mesh.vertices.size());
    for (const auto& v : mesh.vertices) s.vertices.push_back({v.position, v.normal, v.uv, v.uv, v.tangent});
    s.indices = mesh.indices;
    auto* g = new SceneGeometry(parent);
    std::vector<SceneGeometry::Subset> subsets;
    subsets.push_back(std::move(s));
    g->set_subsets(std::move(subsets));
    return g;
}

// Narkowicz's fit of the ACES filmic curve, on linear light.
double aces(double x) {
    // Negative light is cut to 0 before the fit. An input of 1.0 gives 2.54 / 3.16, about 0.80, so
    // plain white stays below full output and brighter light still has room before the clamp at 1.
    x = std::max(0.0, x);
    return std::clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}

}  // namespace

// ---- seat frame

QVector3D Table3DScene::seat_frame(const QVector3D& p, int rel) {
    // The double remainder folds negative seats into 0..3, since C++ keeps the sign of the left
    // operand: -1 gives -1, then 3, then 3. Each case is a quarter turn about Y done by swapping
    // and negating, so no rounding creeps in: (0, 0, 1) for seat 1 becomes (1, 0, 0).
    switch (((rel % 4) + 4) % 4) {
    case 1: return QVector3D(p.z(), p.y(), -p.x());
    case 2: return QVector3D(-p.x(), p.y(), -p.z());
    case 3: return QVector3D(-p.z(), p.y(), p.x());
    default: return p;
    }
}

// The same turn as seat_frame, as a rotation. The two must agree in direction, or a thing placed
// with one and turned with the other would face the wrong side. Seat 1 is 90 degrees, seat -1 is
// 270.
QQuaternion Table3DScene::seat_rotation(int rel) {
    return QQuaternion::fromAxisAndAngle(0, 1, 0, 90.0f * float(((rel % 4) + 4) % 4));
}

// ---- post effect's tone curve and the clear colour it needs

double Table3DScene::post_tone(double linear, double exposure) {
    // Exposure first, then the curve, then the sRGB encoding. linear_clear_color inverts exactly
    // this chain, so a change to the post effect's tone mapping has to be made here too, or the
    // background shifts in colour.
    return LightingMood::linear_to_srgb(aces(linear * exposure));
}

// The clear colour passes through the post effect like the rest of the picture, so BACKGROUND
// cannot be used directly: it would be exposed and encoded a second time.
QColor Table3DScene::linear_clear_color() {
    // Per channel, the linear value the tone curve maps onto the middle of
    // the background's 8-bit step (found by bisection: the curve rises).
    const double exposure = LightingMood::rest().exposure;
    // The bracket 0..1 is halved 60 times, which is beyond what the final float can resolve. A
    // target of 0 pulls hi down to practically 0, and a target the curve does not reach by 1.0
    // pushes lo up to 1, so the result stays within what fromRgbF accepts.
    const auto invert = [exposure](int target) {
        double lo = 0.0, hi = 1.0;
        for (int i = 0; i < 60; ++i) {
            const double mid = 0.5 * (lo + hi);
            (post_tone(mid, exposure) * 255.0 < target ? lo : hi) = mid;
        }
        return float(0.5 * (lo + hi));
    };
    // The search runs once per channel, because the curve acts on each channel separately. It uses
    // the resting exposure, so the match with BACKGROUND holds for the resting mood; a mood with
    // another exposure moves the background along with the scene.
    return QColor::fromRgbF(invert(BACKGROUND.red()), invert(BACKGROUND.green()), invert(BACKGROUND.blue()));
}

// Puts the occlusion pass at the head of the effect's pass list or takes it out. The list
// reference can append but not insert, so the list is emptied and rebuilt. Repeating a call is
// harmless: the pass is filtered out before it is added, so it never appears twice.
void Table3DScene::set_post_occlusion(const SceneObject& effect, bool on) {
    QObject* fx = effect.object();
    if (!fx) return;
    auto* pass = SceneFactory::get(fx, QStringLiteral("occlusionPass")).value<QObject*>();
    QQmlListReference passes(fx, "passes");
    // Everything needed is checked before anything changes. On failure the pass list, ndc_near and
    // the occlusion flag all keep their former values, so the flag cannot claim a pass that was
    // not added.
    if (!pass || !passes.isValid() || !passes.canAppend() || !passes.canClear()) return;
    std::vector<QObject*> rest;
    for (qsizetype i = 0; i < passes.count(); ++i)
        if (QObject* p = passes.at(i); p != pass) rest.push_back(p);
    // The other passes were collected above in their old order, because clearing loses it. Passes
    // run in list order, so the occlusion is drawn before the ones that follow.
    passes.clear();
    if (on) passes.append(pass);
    for (QObject* p : rest) passes.append(p);
    // NDC depth starts at -1 on OpenGL's near plane, at 0 elsewhere.
    const bool gl = QQuickWindow::graphicsApi() == QSGRendererInterface::OpenGL;
    // The effect is told where depth begins, since the same stored depth means a different
    // distance under each convention.
    SceneFactory::set(fx, QStringLiteral("ndc_near"), gl ? -1.0 : 0.0);
    SceneFactory::set(fx, QStringLiteral("occlusion"), on);
}

// ---- live properties

bool Table3DScene::LiveProperty::bind(QObject* obj, const char* name) {
    // Looks the property up once and keeps the handle. The old property is dropped first, so a
    // failed or null bind leaves nothing of an earlier one behind and later writes do nothing.
    object = obj;
    property = QMetaProperty();
    if (!obj) return false;
    const int idx = obj->metaObject()->indexOfProperty(name);
    if (idx >= 0) property = obj->metaObject()->property(idx);
    // The property is known to be missing here, so this set changes nothing; it is made for its
    // error message.
    if (!property.isValid()) SceneFactory::set(obj, QString::fromLatin1(name), {});  // reports the name
    return property.isValid();
}

// Skipped when unbound, so callers can write to parts that were not built, such as a felt or post
// effect whose file did not load.
void Table3DScene::LiveProperty::write(const QVariant& v) const {
    if (ok()) property.write(object.data(), v);
}

// ---- life cycle

Table3DScene::Table3DScene(SceneWindow* window, Services services, QObject* parent)
    : QObject(parent), _svc(services), _window(window) {
    // An injected clock wins, then the window's, then the shared one. The scene, rack, meld
    // animator and tweens all take this same clock, so they speed up, slow down or stop together.
    _clock = _svc.clock ? _svc.clock : (window ? window->clock() : GameClock::instance());
    _root = Scene::node(window->scene_root());
    _root.object()->setObjectName(QStringLiteral("Table3DScene"));

    // The order matters: the rack hangs from the camera, and the meld animator receives this
    // scene, so both come after what they use. subscribe_cosmetics is last because it applies the
    // current cosmetics at once to the parts built before it.
    build_environment_and_lights();
    build_camera_rig();
    build_table_body();
    build_compass_console();
    build_tile_containers();
    build_ambient_petals();
    build_win_pillar();
    build_hand_avatars();
    build_meld_animator();
    build_discard_ghost();
    subscribe_cosmetics();

    // Connected after the building is done, so a tick finds the handles that on_tick writes to
    // already bound.
    if (_clock) connect(_clock, &GameClock::ticked, this, &Table3DScene::on_tick);
}

// Takes things down from the outside in: helpers that use the scene's nodes, then tweens, then the
// window's borrowed camera and environment, and the root last.
Table3DScene::~Table3DScene() {
    delete _hand_rack.data();  // its input item and nodes go before the camera
    delete _meld_animator.data();  // calls nothing on its way out
    // The tweens' callbacks hold a bare this and write to the camera and lights, so they are
    // stopped while those still exist.
    if (_light_tween) _light_tween->kill();
    if (_entry_flyin_tw) _entry_flyin_tw->kill();
    if (_window) {
        // The window draws with its own camera and environment again before
        // ours go.
        _window->restore_own_camera_and_environment();
    }
    // The avatars own their nodes, which stand under the root: they go first.
    for (auto& a : _hand_avatars) delete a.data();
    // The renderer may still be drawing the last frame with the post
    // effect, whose commands it reads from the effect itself.
    if (_window) _window->retire(_env.object());
    else delete _env.object();
    // The lights, both cameras, the probe, the table and the ghost were created under the root and
    // go with it. The environment was created under the window's view, which is why it is dealt
    // with separately above.
    delete _root.object();
}

SceneWindow* Table3DScene::window() const { return _window; }

// An injected config wins over the shared one. The result can still be null, and callers check it.
AppConfig* Table3DScene::config() const { return _svc.config ? _svc.config : AppConfig::instance(); }

// Without a config the answer is no, so motion stays on by default.
bool Table3DScene::reduce_motion() const {
    const AppConfig* c = config();
    return c && c->reduce_motion;
}

// ---- step 1: environment, lights, probe

void Table3DScene::build_environment_and_lights() {
    // Qt 6.4's environment has neither exposure nor glow: tone mapping is
    // off, so the scene reaches our post effect in linear light, and the
    // effect exposes, blooms, tone-maps and encodes it.
    _env = SceneObject(SceneFactory::create(QStringLiteral("SceneEnvironment"), _window->view3d().object(),
                                            {{"backgroundMode", BACKGROUND_COLOR},
                                             {"clearColor", linear_clear_color()},
                                             {"tonemapMode", TONEMAP_NONE}}));
    // Occlusion on the full renderer; Qt Quick 3D has no mobile renderer of
    // its own, so the handheld builds stand for it.
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
    _ssao = false;
#else
    _ssao = true;
#endif
    // The occlusion is the post effect's, at half the size: the
    // environment's own runs at full size on 18 depth taps a pixel and,
    // with its reach in pixels, barely shows on the table.
    using M = TableCameraMotion;
    // The clip planes and field of view come from the same constants as the table camera's, so the
    // effect reads depth with the projection the picture was drawn with. The tangent is of half
    // the vertical angle, which fits the camera's vertical fieldOfViewOrientation.
    _post_effect = Scene::material_from_file(POST_EFFECT, _env.object(),
                                             {{"exposure", LightingMood::rest().exposure},
                                              {"glow_threshold", GLOW_THRESHOLD},
                                              {"glow_intensity", GLOW_INTENSITY},
                                              {"glow_bloom", GLOW_BLOOM},
                                              {"ao_distance", AO_DISTANCE},
                                              {"ao_strength", AO_STRENGTH},
                                              {"ao_softness", AO_SOFTNESS},
                                              {"clip_near", M::CLIP_NEAR},
                                              {"clip_far", M::CLIP_FAR},
                                              {"tan_half_fov", std::tan(qDegreesToRadians(M::FOV_DEG) * 0.5)}});
    if (_post_effect) {
        set_post_occlusion(_post_effect, _ssao);
        SceneFactory::append(_env.object(), QStringLiteral("effects"), _post_effect.object());
    }
    _window->set_environment(_env);

    // The lights start from the resting mood, the same values kept in _mood below, so the first
    // blend to another mood begins without a jump.
    const LightingMood rest = LightingMood::rest();
    // Shadow maps are drawn, then blurred twice, every frame: the spot's is
    // a cube of six faces. Under the soft blur both show the same at a
    // quarter of the texels of the next size up.
    _key_spot = Scene::spot_light(_root.object(), {{"position", rest.spot_position},
                                                   {"eulerRotation", KEY_SPOT_EULER},
                                                   {"color", rest.qt_spot_color()},
                                                   {"brightness", rest.spot_energy},
                                                   {"coneAngle", rest.qt_cone_angle()},
                                                   {"innerConeAngle", rest.qt_inner_cone_angle()},
                                                   {"constantFade", SpotFades::CONSTANT},
                                                   {"linearFade", SpotFades::LINEAR},
                                                   {"quadraticFade", SpotFades::QUADRATIC},
                                                   {"castsShadow", true},
                                                   {"shadowMapQuality", SHADOW_QUALITY_LOW},
                                                   {"shadowMapFar", 24.0},
                                                   {"shadowBias", 0.02},
                                                   {"shadowFactor", 70.0},
                                                   {"shadowFilter", 6.0}});
    _key_spot.object()->setObjectName(QStringLiteral("KeySpot"));
    _key_dir = Scene::directional_light(_root.object(), {{"eulerRotation", KEY_DIR_EULER},
                                                         {"color", QColor::fromRgbF(1.0f, 0.95f, 0.89f)},
                                                         {"brightness", rest.key_energy},
                                                         {"castsShadow", true},
                                                         {"shadowMapQuality", SHADOW_QUALITY_MEDIUM},
                                                         {"shadowMapFar", 28.0},
                                                         {"shadowBias", 0.01},
                                                         {"shadowFactor", 72.0},
                                                         {"shadowFilter", 5.0}});
    _key_dir.object()->setObjectName(QStringLiteral("KeyLight"));
    _fill_dir = Scene::directional_light(_root.object(), {{"eulerRotation", FILL_DIR_EULER},
                                                          {"color", QColor::fromRgbF(0.66f, 0.78f, 0.98f)},
                                                          {"brightness", rest.fill_energy}});
    _fill_dir.object()->setObjectName(QStringLiteral("FillLight"));
    // The rim light carries the room's ambient light (see LightingMood).
    _rim_dir = Scene::directional_light(_root.object(), {{"eulerRotation", RIM_DIR_EULER},
                                                         {"color", QColor::fromRgbF(0.58f, 0.76f, 1.0f)},
                                                         {"brightness", 0.18},
                                                         {"ambientColor", rest.qt_ambient_color()}});
    _rim_dir.object()->setObjectName(QStringLiteral("RimLight"));

    // The probe captures its surroundings on the first frame and keeps that image, which spares
    // the cost of redrawing them. Later light moods therefore do not show in what the wood rails
    // and brass reflect.
    _probe = SceneNode(SceneFactory::create(QStringLiteral("ReflectionProbe"), _root.object(),
                                            {{"position", PROBE_POS},
                                             {"boxSize", PROBE_BOX},
                                             {"refreshMode", PROBE_FIRST_FRAME},
                                             {"quality", PROBE_QUALITY_LOW}}));
    // _mood records what the lights show now. set_ceremony_light starts its blend from it, so it
    // has to change whenever the lights do.
    _mood = rest;
    // These are the handles write_mood uses on each step of a blend. The felt's tint belongs with
    // them but is bound in build_table_body, as the felt does not exist yet.
    _spot_brightness.bind(_key_spot.object(), "brightness");
    _spot_color.bind(_key_spot.object(), "color");
    _spot_position.bind(_key_spot.object(), "position");
    _spot_cone.bind(_key_spot.object(), "coneAngle");
    _spot_inner_cone.bind(_key_spot.object(), "innerConeAngle");
    _key_brightness.bind(_key_dir.object(), "brightness");
    _fill_brightness.bind(_fill_dir.object(), "brightness");
    _rim_ambient.bind(_rim_dir.object(), "ambientColor");
    if (_post_effect) _exposure.bind(_post_effect.object(), "exposure");
}

// ---- step 2: camera rig

void Table3DScene::build_camera_rig() {
    using M = TableCameraMotion;
    _camera = Scene::perspective_camera(_root.object(), {{"fieldOfView", M::FOV_DEG},
                                                         {"fieldOfViewOrientation", 0 /* Vertical */},
                                                         {"clipNear", M::CLIP_NEAR},
                                                         {"clipFar", M::CLIP_FAR}});
    _camera.object()->setObjectName(QStringLiteral("TableCamera"));
    _camera_position.bind(_camera.object(), "position");
    const QMetaObject* mo = _camera.object()->metaObject();
    // lookAt has overloads, for a point and for a node; the full signature picks the one for a
    // point. If it is not found the handle stays invalid, and aim_camera then moves the camera
    // without turning it.
    const int look = mo->indexOfMethod("lookAt(QVector3D)");
    if (look >= 0) _camera_look_at = mo->method(look);
    aim_camera(M::BASE_POS, M::BASE_TARGET);
    _window->set_camera(_camera);

    // Has to follow the creation of _camera, whose object becomes the rack's parent.
    build_hand_rack();

    // A second camera with the resting pose and the same lens, so a cut to it starts from a
    // matching picture. Its far plane is its own, and it is not given to the window here.
    _cinematic_cam = Scene::perspective_camera(_root.object(), {{"fieldOfView", M::FOV_DEG},
                                                                {"fieldOfViewOrientation", 0},
                                                                {"clipNear", M::CLIP_NEAR},
                                                                {"clipFar", M::CINEMATIC_CLIP_FAR},
                                                                {"position", M::BASE_POS}});
    _cinematic_cam.object()->setObjectName(QStringLiteral("CinematicCameraRig"));
    SceneFactory::invoke(_cinematic_cam.object(), "lookAt", {QVariant::fromValue(M::BASE_TARGET)});
    _cinematic_stage_root = Scene::node(_root.object());
    _cinematic_stage_root.object()->setObjectName(QStringLiteral("CinematicStageRoot"));
}

void Table3DScene::build_hand_rack() {
    // The player's tile rack lives in camera space, so it keeps its place on
    // screen whatever the camera does.
    Hand3DRack::Services rack_svc;
    rack_svc.config = _svc.config;
    rack_svc.clock = _clock;
    auto* rack = new Hand3DRack(_window, _camera.object(), rack_svc, this);
    rack->bind_camera(_camera);
    _hand_rack = rack;
}

// The plain cast holds because build_hand_rack stores a Hand3DRack there; anything else put in
// this member would break it. A null pointer stays null.
Hand3DRack* Table3DScene::hand_rack() const { return static_cast<Hand3DRack*>(_hand_rack.data()); }

// The position is written before the turn because lookAt works out the direction from where the
// camera stands at that moment. In the other order the camera would aim from its old place.
void Table3DScene::aim_camera(const QVector3D& position, const QVector3D& target) {
    if (!_camera) return;
    _camera_position.write(QVariant::fromValue(position));
    if (_camera_look_at.isValid()) _camera_look_at.invoke(_camera.object(), Q_ARG(QVector3D, target));
}

// ---- step 3: table body

void Table3DScene::build_table_body() {
    using L = TableBodyLayout;
    // The felt's textures live under a node made before the felt: they go
    // first when the table is freed, while the material that samples them
    // still stands (the other way round Qt's texture inputs crash).
    SceneNode felt_textures = Scene::node(_root.object());
    felt_textures.object()->setObjectName(QStringLiteral("FeltTextures"));
    const SceneObject ornament = repeat_texture(felt_textures.object(), ORNAMENT_PATH);
    const SceneObject weave = repeat_texture(felt_textures.object(), WEAVE_PATH);
    // Felt: one plane facing up, its tangent frame the world axes.
    _felt_mesh = Scene::model(_root.object());
    _felt_mesh.object()->setObjectName(QStringLiteral("Felt"));
    {
        const float hw = FELT_W * 0.5f, hd = FELT_D * 0.5f;
        SceneGeometry::Subset s;
        s.name = QStringLiteral("felt");
        s.has_tangents = true;
        const QVector3D up(0, 1, 0);
        const QVector4D tangent(1, 0, 0, 1);
        // The corners run counter-clockwise seen from above, which makes the upper side the front.
        // U grows along +X and v toward -Z. Normal cross tangent, (0, 1, 0) x (1, 0, 0), is (0, 0,
        // -1), the way v grows, so the tangent's w is +1; with -1 the weave's bumps would be lit
        // from the wrong side.
        s.vertices = {{{-hw, 0, hd}, up, {0, 0}, {0, 0}, tangent},
                      {{hw, 0, hd}, up, {1, 0}, {1, 0}, tangent},
                      {{hw, 0, -hd}, up, {1, 1}, {1, 1}, tangent},
                      {{-hw, 0, -hd}, up, {0, 1}, {0, 1}, tangent}};
        s.indices = {0, 1, 2, 0, 2, 3};
        auto* g = new SceneGeometry(_felt_mesh.node());
        std::vector<SceneGeometry::Subset> subsets;
        subsets.push_back(std::move(s));
        g->set_subsets(std::move(subsets));
        // The felt receives shadows but casts none: nothing that shows lies beneath it, and a
        // caster costs extra drawing in each shadow pass.
        _felt_mesh.set_geometry(g).set_shadows(false, true);
    }
    _felt_mat = Scene::material_from_file(FELT_SHADER, _felt_mesh.object(),
                                          {{"felt_aspect", double(FELT_W / FELT_D)},
                                           {"ceremony_tint", QVariant::fromValue(QVector4D(1, 1, 1, 1))}});
    if (_felt_mat) {
        // The texture and its flag are set together, so the shader is told to sample only a map
        // that was really loaded.
        if (ornament) _felt_mat.set_object("cloth_ornament.texture", ornament).set("has_ornament", true);
        if (weave) _felt_mat.set_object("weave_normal.texture", weave).set("has_weave_normal", true);
        _felt_mesh.add_material(_felt_mat);
        _felt_tint.bind(_felt_mat.object(), "ceremony_tint");
    }

    _table_frame_root = Scene::node(_root.object());
    _table_frame_root.object()->setObjectName(QStringLiteral("PermanentTableFrameRoot"));
    QObject* frame = _table_frame_root.object();

    _wood_albedo_tex = repeat_texture(frame, WOOD_ALBEDO_PATH);
    _wood_roughness_tex = repeat_texture(frame, WOOD_ROUGHNESS_PATH);
    _wood_normal_tex = repeat_texture(frame, WOOD_NORMAL_PATH);
    // The base colour is multiplied with the colour map. With the map it is a light tint that lets
    // the grain through; without it a much darker colour has to stand for the wood by itself.
    const bool albedo = bool(_wood_albedo_tex);

    _frame_wood_mat = Scene::principled_material(frame, {{"baseColor", QColor(albedo ? "#b88878" : "#3c2019")},
                                                         {"roughness", 0.42},
                                                         {"metalness", 0.04},
                                                         {"specularAmount", 0.12},
                                                         {"clearcoatAmount", 0.42},
                                                         {"clearcoatRoughnessAmount", 0.28}});
    if (albedo) _frame_wood_mat.set_object("baseColorMap", _wood_albedo_tex);
    if (_wood_roughness_tex)
        _frame_wood_mat.set_object("roughnessMap", _wood_roughness_tex).set("roughnessChannel", CHANNEL_R);
    if (_wood_normal_tex) _frame_wood_mat.set_object("normalMap", _wood_normal_tex).set("normalStrength", 0.28);
    _frame_lip_mat = Scene::principled_material(frame, {{"baseColor", QColor("#0c090d")},
                                                        {"roughness", 0.42},
                                                        {"metalness", 0.14}});
    _corner_brass_mat = Scene::principled_material(frame, {{"baseColor", QColor("#d4ad58")},
                                                           {"metalness", 0.88},
                                                           {"roughness", 0.26}});
    if (_wood_roughness_tex)
        _corner_brass_mat.set_object("roughnessMap", _wood_roughness_tex).set("roughnessChannel", CHANNEL_R);
    _apron_mat = Scene::principled_material(frame, {{"baseColor", QColor(albedo ? "#241918" : "#120d0e")},
                                                   {"roughness", 0.78},
                                                   {"metalness", 0.02},
                                                   {"specularAmount", 0.12}});
    if (albedo) _apron_mat.set_object("baseColorMap", _wood_albedo_tex);
    if (_wood_roughness_tex)
        _apron_mat.set_object("roughnessMap", _wood_roughness_tex).set("roughnessChannel", CHANNEL_R);

    // One model per material: rails, aprons, lips and bands, then every
    // brass piece (trims, inlays, corner fittings and studs).
    const auto add = [&](L::Material m, const SceneObject& mat, const char* name, bool casts, bool reflects) {
        SceneModel model = Scene::model(frame);
        model.object()->setObjectName(QString::fromLatin1(name));
        // Only the rails' wood carries a normal map, so only that geometry declares tangents. A
        // normal map added to another of these materials needs its tangents switched on here as
        // well.
        model.set_geometry(geometry_of(L::mesh(m), model.node(), m == L::Material::Wood));
        model.add_material(mat).set_shadows(casts, true);
        if (reflects) model.set("receivesReflections", true);
    };
    // Only the rails throw a shadow that shows: the lips' falls inside the
    // rails' and the brass lies flush on the wood, and each caster is drawn
    // again in every shadow pass (seven a frame).
    add(L::Material::Wood, _frame_wood_mat, "FrameRails", true, true);
    add(L::Material::Apron, _apron_mat, "FrameApron", false, false);
    add(L::Material::Lip, _frame_lip_mat, "FrameLips", false, false);
    add(L::Material::Brass, _corner_brass_mat, "FrameBrass", false, true);
}

// ---- steps 4-8: table_3d_scene_compass.cpp, table_3d_scene_containers.cpp

// ---- step 9

void Table3DScene::build_meld_animator() {
    // The animator gets the scene's root to build under and the scene itself to work with. It is a
    // child of the scene, but the destructor deletes it earlier, while the nodes still stand.
    auto* animator = new MeldAnimator(_root.object(), {_clock, _svc.audio}, this);
    animator->bind_table(this);
    _meld_animator = animator;
}

// Null once the animator is gone, so callers need to check.
MeldAnimator* Table3DScene::meld_animator() const { return qobject_cast<MeldAnimator*>(_meld_animator.data()); }

// ---- step 10: the discard ghost

void Table3DScene::build_discard_ghost() {
    using T = TileMeshFactory;
    TableBodyLayout::Mesh mesh;
    // The outer size of a tile lying flat: the ivory and back layers stacked in Y, then scaled
    // like the tiles on the table. The ghost thus covers the spot a real tile would take.
    const QVector3D size = QVector3D(float(T::TILE_W), float(T::TILE_H_IVORY + T::TILE_H_BACK), float(T::TILE_D)) *
                           TABLE_TILE_SCALE;
    // The material named here has no effect on the look: geometry_of copies only vertices and
    // indices, and the ghost's own material is added below.
    TableBodyLayout::append_box(mesh, {QStringLiteral("ghost"), TableBodyLayout::Material::Lip, size, {}});
    _discard_ghost = Scene::model(_root.object());
    _discard_ghost.object()->setObjectName(QStringLiteral("DiscardGhost"));
    _discard_ghost.set_geometry(geometry_of(mesh, _discard_ghost.node(), false)).set_shadows(false, false);
    // Qt 6.4 drops the emission of an unlit PrincipledMaterial: a small
    // unshaded material of ours adds it.
    const QColor glow = DozidezAvezo::GOLD_300;
    SceneObject mat = Scene::material_from_file(
        GHOST_SHADER, _discard_ghost.object(),
        {{"ghost_color", QVariant::fromValue(QVector4D(0.95f, 0.91f, 0.78f, 0.34f))},
         {"emission", QVariant::fromValue(QVector3D(float(glow.redF()), float(glow.greenF()), float(glow.blueF())) *
                                          0.45f)}});
    if (mat) _discard_ghost.add_material(mat);
    // Built once and kept hidden, so showing it later needs no new nodes or material.
    _discard_ghost.set_visible(false);
}

// ---- step 11: cosmetics

void Table3DScene::subscribe_cosmetics() {
    // Listens for later changes, then applies the present settings once, since no signal arrives
    // for those. Without a config the apply still runs.
    if (AppConfig* c = config()) connect(c, &AppConfig::cosmetics_changed, this, &Table3DScene::apply_cosmetics);
    apply_cosmetics();
}

// ---- frame loop

void Table3DScene::on_tick(double scaled_dt, double) {
    // Reads the camera's real position instead of a remembered one, because aim_camera also moves
    // it, during the fly-in for instance. _motion.step then decides whether this tick moves the
    // camera and where to.
    QVector3D cam_to;
    QVector3D cam_now;
    if (_camera_position.ok()) cam_now = _camera_position.property.read(_camera_position.object).value<QVector3D>();
    const bool move = _motion.step(scaled_dt, cam_now, &cam_to);
    const double t = _motion.pulse_time();

    // Swings between 0.70 and 1.40, so the wedge dims but never goes dark.
    if (_compass_wedge_energy.ok()) _compass_wedge_energy.write(1.05 + 0.35 * std::sin(3.8 * t));
    // The check also guards the array index: a value outside 0..3 makes no badge pulse. The
    // badge's energy runs from 0.92 to 1.28.
    if (_compass_active_rel >= 0 && _compass_active_rel <= 3) {
        const LiveProperty& badge = _wind_badge_energy[size_t(_compass_active_rel)];
        if (badge.ok()) badge.write(0.92 + 0.36 * (0.5 + 0.5 * std::sin(4.8 * t)));
    }
    if (_astrolabe_energy.ok()) {
        if (_youjin_tension_active && !reduce_motion()) {
            const bool gold = _youjin_is_gold_swim;
            // The sine is first brought into 0..1, as a fractional power of a negative number is
            // not a number. The power 2.2 then makes the peaks short and the lows long: the
            // midpoint 0.5 becomes about 0.22. Energy peaks at 1.20 for gold and 0.80 otherwise,
            // and rests at 0.25.
            const double h = std::pow(0.5 + 0.5 * std::sin((gold ? 5.2 : 3.4) * t), 2.2);
            _astrolabe_energy.write(gold ? 0.25 + h * 0.95 : 0.25 + h * 0.55);
            static const QColor gold_swim(0xf5, 0xb8, 0x32), ready(0x5e, 0xea, 0xd4);
            _astrolabe_color.write(gold ? gold_swim : ready);
        } else {
            // Written on every idle tick, so the glow goes out on the next tick after the tension
            // ends or reduced motion is switched on, with no separate reset.
            _astrolabe_energy.write(0.0);
        }
    }
    if (_arrow_visible && _arrow_position.ok()) {
        // The angle is summed from scaled time, so a change of clock speed alters the spin without
        // a jump. A scaled_dt of 0.1 adds about 8.3 degrees. The wrap at 360 keeps the number
        // small enough for the float it is written as.
        _arrow_yaw_deg = std::fmod(_arrow_yaw_deg + qRadiansToDegrees(1.45 * scaled_dt), 360.0);
        // X and z come from the base point; the height does not, and bobs between 0.515 and 0.605
        // whatever the base's y.
        _arrow_position.write(
            QVariant::fromValue(QVector3D(_arrow_base.x(), float(0.56 + 0.045 * std::sin(4.4 * t)), _arrow_base.z())));
        _arrow_euler.write(QVariant::fromValue(QVector3D(0, float(_arrow_yaw_deg), 0)));
    }
    // Written only when step asks for it, so an idle tick leaves the camera to whoever placed it
    // last.
    if (move && _camera) _camera_position.write(QVariant::fromValue(cam_to));
}

// ---- camera operations

void Table3DScene::trigger_camera_shake(double intensity) {
    const AppConfig* c = config();
    // Either setting is enough to stop the shake: the shake's own switch or reduced motion.
    // Without a config it is allowed.
    if (c && (!c->camera_shake_enabled || c->reduce_motion)) return;
    _motion.add_trauma(intensity);
}

// Clears the fly-in flag itself and does not count on the tween's finish callback to do it. The
// camera stays wherever the flight had brought it, so the caller has to place it.
void Table3DScene::stop_entry_flyin() {
    if (_entry_flyin_tw) _entry_flyin_tw->kill();
    _entry_flyin_tw.clear();
    _motion.set_flyin_active(false);
}

void Table3DScene::play_table_entry_flyin() {
    using M = TableCameraMotion;
    if (!_camera || reduce_motion() || _cinematic_active || !_clock) return;
    // Ends a flight still under way, so two tweens never steer the camera at once. It also clears
    // the flag, which is why the flag is set after it.
    stop_entry_flyin();
    _motion.set_flyin_active(true);
    _camera.set("fieldOfView", M::FOV_DEG);
    // The camera jumps to the start of the path now, so no frame shows the resting view before the
    // tween's first step.
    aim_camera(M::flyin_position(0), M::flyin_target(0));
    Tween* tw = _clock->create_tween();
    tw->bind_to(this);
    tw->tween_method(
          [this](double p) {
              // A cinematic may begin in mid-flight. The tween then runs on to its end but leaves
              // the camera alone.
              if (!_camera || _cinematic_active) return;
              aim_camera(M::flyin_position(p), M::flyin_target(p));
          },
          0.0, 1.0, M::FLYIN_SEC)
        .set_easing(QEasingCurve::OutExpo);
    tw->on_finished([this] {
        // The flag and the handle are cleared before the early return, so a flight overtaken by a
        // cinematic still counts as over. Otherwise the camera is set to the exact resting pose,
        // free of any remainder from the easing.
        _motion.set_flyin_active(false);
        _entry_flyin_tw.clear();
        if (_cinematic_active || !_camera) return;
        _camera.set("fieldOfView", M::FOV_DEG);
        aim_camera(M::BASE_POS, M::BASE_TARGET);
    });
    _entry_flyin_tw = tw;
}

// ---- tension aura and ambient layers

void Table3DScene::set_youjin_tension_aura(bool active, bool is_youjin) {
    // The two flags drive the astrolabe's glow from on_tick. The diorama is told only if it offers
    // this state; StillWaterDiorama, whose hooks name just the ripple and the pulse, does not.
    _youjin_tension_active = active;
    _youjin_is_gold_swim = is_youjin;
    if (_active_diorama && _active_diorama->offers(TableDiorama::YoujinState))
        _active_diorama->set_youjin_state(active, is_youjin);
}

void Table3DScene::set_slow_petals(bool slow) {
    // The speeds are absolute, not factors on the current one, so repeated calls do not slow the
    // petals further. Layers without a driver are left as they are.
    for (const PetalLayer& l : _petal_layers)
        if (l.driver) l.driver->set_speed(slow ? 0.28 : 1.0);
}

// Keeps the ceremony's wish apart from the theme's, so ending a ceremony cannot undo what the
// theme hides.
void Table3DScene::set_petals_ceremony_paused(bool paused) {
    _petals_paused = paused;
    apply_petal_visibility();
}

void Table3DScene::apply_petal_visibility() {
    // Un-pausing shows only what the theme shows: a borderless theme keeps
    // its layers hidden.
    const bool on = !_petals_paused && !_petals_theme_hidden;
    // Hides the system and stops the emitter together. Example: not paused but hidden by the theme
    // gives false, so both stay off after a ceremony ends.
    for (PetalLayer& l : _petal_layers) {
        if (l.system) l.system.set_visible(on);
        if (l.emitter) l.emitter.set("enabled", on);
    }
}

// ---- lighting moods

void Table3DScene::write_mood(const LightingMood& m) {
    // Writes the whole mood every time, so no value of an earlier mood lingers. Handles that were
    // never bound are skipped, and the rest of the mood still applies.
    _spot_brightness.write(m.spot_energy);
    _spot_color.write(m.qt_spot_color());
    _spot_position.write(QVariant::fromValue(m.spot_position));
    _spot_cone.write(m.qt_cone_angle());
    _spot_inner_cone.write(m.qt_inner_cone_angle());
    _key_brightness.write(m.key_energy);
    _fill_brightness.write(m.fill_energy);
    _rim_ambient.write(m.qt_ambient_color());
    _exposure.write(m.exposure);
    _felt_tint.write(QVariant::fromValue(m.felt_tint));
}

void Table3DScene::set_ceremony_light(const QString& preset, double duration, int focus_rel) {
    if (!_env || !_key_spot) return;
    // The old blend has to stop first, or two tweens would write the same lights in turn and make
    // them flicker.
    if (_light_tween) _light_tween->kill();
    _light_tween.clear();
    const LightingMood target = LightingMood::preset(preset, focus_rel);
    // A very short duration, or having no clock to run a tween, sets the target at once; zero and
    // negative durations end up here too.
    if (duration <= 0.01 || !_clock) {
        _mood = target;
        write_mood(_mood);
        return;
    }
    // Starts from the mood as it stands, even halfway through an interrupted blend, so the lights
    // carry on without a jump.
    LightingMood start = _mood;
    // The tint is read back from the felt itself, so a value written there by other means than
    // _mood becomes the starting point instead of snapping back.
    if (_felt_tint.ok()) start.felt_tint = _felt_tint.property.read(_felt_tint.object).value<QVector4D>();
    Tween* tw = _clock->create_tween();
    tw->bind_to(this);
    // Start and target are captured by value because they are locals, gone when the tween runs.
    // _mood is updated at each step so that the next call can take over from there. A duration of
    // 0.015 gets past the check above and is raised to 0.02.
    tw->tween_method(
          [this, start, target](double t) {
              _mood = LightingMood::blend(start, target, t);
              write_mood(_mood);
          },
          0.0, 1.0, std::max(0.02, duration))
        .set_easing(QEasingCurve::OutCubic);
    // Kept so that the next call and the destructor can stop it.
    _light_tween = tw;
}
