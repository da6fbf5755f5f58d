// Table3DScene: the compass console in the middle of the felt (lacquered
// deck, brass flange, wind badges, scores, counters, the turn wedge, the
// two-stage timer ring, the astrolabe ring, the jade cradle with the round's
// gold tile in its mist), the console's screen queries and the win vortex.
#include <QEasingCurve>
#include <QQuick3DObject>
#include <QtMath>

#include <algorithm>
#include <cmath>

#include "app_config.h"
#include "audio_manager.h"
#include "clocked_particles.h"
#include "dozidez_avezo.h"
#include "game_clock.h"
#include "label_3d.h"
#include "resource_locator.h"
#include "scene_factory.h"
#include "scene_geometry.h"
#include "scene_shapes.h"
#include "scene_window.h"
#include "table_3d_scene.h"
#include "table_layout.h"
#include "tile_mesh_factory.h"
#include "tween.h"

namespace {

// Builds the console in the middle of the table as models, labels and particles under one scaled
// root, then serves it at run time. The build keeps handles and bound properties in members;
// update_compass_timer writes the timer ring through those bindings, so the build must come first.
// A picture or shader that can't be loaded leaves an empty handle, which the build tests before
// binding or attaching it. The screen queries project scene points to window pixels. The win
// vortex stands apart from the console: a temporary tree that a tween on the game clock plays and
// then deletes.
const QUrl TIMER_RING_SHADER(QStringLiteral("qrc:/shaders/compass_timer_ring.qml"));
const QUrl LACQUER_SHADER(QStringLiteral("qrc:/shaders/compass_lacquer.qml"));
const QUrl GLOW_SHADER(QStringLiteral("qrc:/shaders/table_glow.qml"));
const QString DECK_PATH = QStringLiteral("assets/textures/compass_deck.png");
const QString DECK_NORMAL_PATH = QStringLiteral("assets/textures/compass_deck_normal.png");
const QString DECK_ROUGHNESS_PATH = QStringLiteral("assets/textures/compass_deck_roughness.png");
const QString CONTACT_SHADOW_PATH = QStringLiteral("assets/textures/tile_contact_shadow.png");
const QString COMPASS_AO_PATH = QStringLiteral("assets/textures/compass_ao.png");
const QString BOKEH_PATH = QStringLiteral("assets/textures/gold_bokeh.png");

constexpr int BLEND_SCREEN = 1;  // SpriteParticle3D.Screen: 6.4's nearest to additive
constexpr int FADE_NONE = 2;     // SpriteParticle3D.FadeNone
// A sprite particle spans particleScale to each side of its centre.
constexpr double SPRITE_HALF = 0.5;
constexpr int SHAPE_CUBE = 0;    // ParticleShape3D.Cube
constexpr int SHAPE_CYLINDER = 2;
constexpr int CHANNEL_G = 1;     // Material.G

// Resolves the path first and gives back an empty handle when nothing is found, so callers can
// test the result and choose a fallback look. The owner becomes the texture's place in the object
// tree, which matters for the order in which things are freed.
SceneObject image_texture(QObject* owner, const QString& path) {
    const QUrl url = ResourceLocator::url(path);
    if (url.isEmpty()) return {};
    return Scene::texture(owner, url, {{"generateMipmaps", true}, {"mipFilter", 2}});
}

// A box of the given size on the built-in cube (100 units a side).
SceneModel box(QObject* parent, const QVector3D& size, const QVector3D& pos, const SceneObject& mat,
               bool casts = true) {
    SceneModel m = Scene::model(parent, QStringLiteral("#Cube"));
    // The cube is 100 units wide, so a size in scene units is divided by 100 to get the scale: a
    // die 0.1 wide gets 0.001, and 100 * 0.001 is 0.1 again.
    m.set_scale(size * 0.01f).set_position(pos);
    m.add_material(mat).set_shadows(casts, true);
    return m;
}

// The model has to exist before its mesh, because the geometry is made on the model's own node. An
// empty material is allowed: the model then has none and isn't drawn until the caller adds one, as
// the timer ring and the vortex ring do.
SceneModel shape(QObject* parent, SceneGeometry::Subset subset, const QVector3D& pos, const SceneObject& mat,
                 bool casts = true) {
    SceneModel m = Scene::model(parent);
    m.set_geometry(SceneShapes::make(std::move(subset), m.node())).set_position(pos);
    if (mat) m.add_material(mat);
    m.set_shadows(casts, true);
    return m;
}

// Hands the colour's components over as they are, in 0 to 1, with no conversion to linear light
// and without the alpha.
QVector3D rgb(const QColor& c) { return QVector3D(float(c.redF()), float(c.greenF()), float(c.blueF())); }

}  // namespace

// The audio service handed to the scene wins over the global instance. Callers still test the
// result for null before they play anything.
AudioManager* Table3DScene::audio() const { return _svc.audio ? _svc.audio : AudioManager::instance(); }

// ---- step 4: the compass console

void Table3DScene::build_compass_console() {
    // Everything on the console hangs under this node, so the positions and sizes below are in its
    // local units, before COMPASS_SCALE. Moving or resizing the console means changing the root,
    // not the parts.
    _compass_root = Scene::node(_root.object());
    _compass_root.object()->setObjectName(QStringLiteral("CompassConsole"));
    _compass_root.set_position(COMPASS_POS).set_scale(COMPASS_SCALE);
    QObject* root = _compass_root.object();

    // materials
    const auto principled = [root](const QVariantMap& props) { return Scene::principled_material(root, props); };
    const SceneObject brass = principled({{"baseColor", QColor("#cfa24a")}, {"metalness", 0.86}, {"roughness", 0.24}});
    const SceneObject skirt = principled({{"baseColor", QColor("#16111c")}, {"metalness", 0.45}, {"roughness", 0.36}});
    const SceneObject deck_tex = image_texture(root, DECK_PATH);
    // The base colour multiplies the picture, so it is nearly white when there is one and lets the
    // picture through. Without a picture the same property has to carry the deck's dark colour by
    // itself.
    SceneObject deck = principled({{"baseColor", deck_tex ? QColor::fromRgbF(1.0f, 1.0f, 0.98f) : QColor("#141020")},
                                   {"roughness", 0.34},
                                   {"metalness", 0.48},
                                   {"clearcoatAmount", 0.42},
                                   {"clearcoatRoughnessAmount", 0.24}});
    if (deck_tex) deck.set_object("baseColorMap", deck_tex);
    // Normal and roughness maps are optional one by one: a missing picture leaves the plain values
    // set above in force.
    if (const SceneObject n = image_texture(root, DECK_NORMAL_PATH)) deck.set_object("normalMap", n).set("normalStrength", 0.72);
    if (const SceneObject r = image_texture(root, DECK_ROUGHNESS_PATH))
        deck.set_object("roughnessMap", r).set("roughnessChannel", CHANNEL_G);
    const SceneObject die = principled({{"baseColor", QColor("#fbf5e6")}, {"roughness", 0.18}, {"clearcoatAmount", 1.0}});
    const SceneObject pip = principled({{"baseColor", QColor("#b82420")}, {"roughness", 0.28}});
    // Kept in a member because the wedge's glow changes after the build. The handle is empty if
    // the shader file can't be loaded, hence the test before the energy is bound.
    _compass_wedge_mat = Scene::material_from_file(LACQUER_SHADER, root,
                                                   {{"base_color", QColor("#e8b948")},
                                                    {"metalness", 0.3},
                                                    {"roughness", 0.3},
                                                    {"emission_color", QColor("#d99824")},
                                                    {"emission_energy", 1.12}});
    // Starts with no emission energy, so the ring looks like plain brass. The teal emission colour
    // shows once the bound energy is raised above zero.
    _compass_astrolabe_mat = Scene::material_from_file(LACQUER_SHADER, root,
                                                       {{"base_color", QColor("#cfa24a")},
                                                        {"metalness", 0.86},
                                                        {"roughness", 0.24},
                                                        {"emission_color", QColor("#5eead4")},
                                                        {"emission_energy", 0.0}});
    const SceneObject jade_well = principled({{"baseColor", QColor("#0c1418")},
                                              {"roughness", 0.22},
                                              {"metalness", 0.12},
                                              {"clearcoatAmount", 0.72},
                                              {"clearcoatRoughnessAmount", 0.14}});
    const SceneObject jade_pedestal =
        principled({{"baseColor", QColor("#245247")}, {"roughness", 0.2}, {"clearcoatAmount", 0.8}});

    // shadow pad, only with its picture
    SceneObject pad_tex = image_texture(root, CONTACT_SHADOW_PATH);
    // The second picture is tried only if the first is missing; with neither, no pad is made,
    // since a plane without a picture would show as a dark square.
    if (!pad_tex) pad_tex = image_texture(root, COMPASS_AO_PATH);
    if (pad_tex) {
        // The pad is unlit so that lamps don't brighten a shadow, and it writes no depth so that
        // it can't hide transparent things drawn after it.
        SceneObject pad_mat = principled({{"lighting", 0 /* NoLighting */},
                                          {"alphaMode", 2 /* Blend */},
                                          {"baseColor", QColor::fromRgbF(0.006f, 0.008f, 0.016f, 0.92f)},
                                          {"depthDrawMode", 2 /* NeverDepthDraw */}});
        pad_mat.set_object("baseColorMap", pad_tex);
        // The pad is wider than the console (2.86 against 2.44) and pushed towards +x and +z, so
        // the shadow leans to one side: it shows 1.515 - 1.22 = 0.295 beyond the +x edge but only
        // 0.125 beyond the -x edge. It lies just under the console's base at y 0.
        shape(root, SceneShapes::plane(2.86f, 2.86f), {0.085f, -0.01f, 0.095f}, pad_mat, false)
            .object()->setObjectName(QStringLiteral("CompassShadowPad"));
    }
    // Only the console's outline and the gold tile throw a shadow that shows
    // (on the felt); the pieces flush on the deck would cost their shadow
    // passes (six for the spot) for nothing.
    box(root, {2.44f, 0.046f, 2.44f}, {0, 0.023f, 0}, skirt);
    // The three boxes all stand on y 0, because each is centred at half its height (0.056 / 2 =
    // 0.028 here). Each is 0.06 narrower and a little taller than the one before, so a step 0.03
    // wide shows on every side, with this brass one between the two dark ones. Change a height and
    // its centre together.
    box(root, {2.38f, 0.056f, 2.38f}, {0, 0.028f, 0}, brass, false);
    box(root, {2.32f, 0.068f, 2.32f}, {0, 0.034f, 0}, skirt);
    // The deck lies at 0.0695, a hair over the top box, which ends at 0.034 + 0.034 = 0.068. At
    // the same height the two surfaces would flicker through each other.
    shape(root, SceneShapes::plane(2.32f, 2.32f), {0, 0.0695f, 0}, deck, false);
    box(root, {0.36f, 0.016f, 0.17f}, {0.5f, 0.074f, 0.9f}, skirt, false);
    // Two dice on the tray, at x 0.43 and 0.57, turned 18 and 52 degrees so that they don't look
    // lined up. A die reaches from 0.078 to 0.178 and the tray's top is at 0.082, so it sinks in
    // slightly and no gap shows.
    for (int i = 0; i < 2; ++i) {
        SceneNode pivot = Scene::node(root);
        pivot.set_position({0.43f + 0.14f * float(i), 0.128f, 0.9f}).set_euler({0, 18.0f + 34.0f * float(i), 0});
        box(pivot.object(), {0.1f, 0.1f, 0.1f}, {}, die, false);
        // The pip is a child of the same pivot, so it turns with its die. Its centre is 0.052 up
        // and it is 0.01 thick, so it stands 0.007 proud of the die's top face at 0.05.
        box(pivot.object(), {0.032f, 0.01f, 0.032f}, {0, 0.052f, 0}, pip, false);
    }
    // Left at the console's centre by the build; its handle and its emission energy are kept in
    // members, since both place and glow belong to the running game.
    _compass_turn_wedge = box(root, {0.76f, 0.018f, 0.065f}, {}, _compass_wedge_mat, false);
    _compass_turn_wedge.object()->setObjectName(QStringLiteral("CompassTurnWedge"));
    if (_compass_wedge_mat) _compass_wedge_energy.bind(_compass_wedge_mat.object(), "emission_energy");

    // wind badges at the corners
    static const QVector3D corners[4] = {{-0.88f, 0.074f, 0.88f}, {0.88f, 0.074f, 0.88f}, {0.88f, 0.074f, -0.88f},
                                         {-0.88f, 0.074f, -0.88f}};
    // Paired by index with the corners above. Each step is a quarter turn about y, from (-0.88,
    // 0.88) in x and z to (0.88, 0.88) and on, the same way round as the score positions and the
    // timer ring's rotation. Reordering one list alone would break that match.
    static const char16_t* winds[4] = {u"东", u"南", u"西", u"北"};
    const QFont main_font = DozidezAvezo::get_font();
    for (int i = 0; i < 4; ++i) {
        // The brass rim spans y 0.063 to 0.085. The disc inside it is narrower and ends at 0.089,
        // so it rises 0.004 out of the rim, and the label at 0.092 floats just clear of the disc.
        shape(root, SceneShapes::cylinder(0.195f, 0.205f, 0.022f, 24), corners[i], brass, false);
        // One material per badge, not a shared one, so that a single badge can glow while the
        // other three stay dark. The glow starts at zero.
        SceneObject disc_mat = Scene::material_from_file(LACQUER_SHADER, root,
                                                         {{"base_color", QColor(i == 0 ? "#a81c1c" : "#1c1728")},
                                                          {"metalness", 0.1},
                                                          {"roughness", 0.26},
                                                          {"emission_color", QColor("#f0b74a")},
                                                          {"emission_energy", 0.0}});
        shape(root, SceneShapes::cylinder(0.165f, 0.165f, 0.026f, 24), corners[i] + QVector3D(0, 0.002f, 0), disc_mat,
              false);
        Label3D::Style st;
        st.font = main_font;
        st.font_size = 42;
        st.pixel_size = 0.0046;
        st.color = QColor(i == 0 ? "#fef3c7" : "#d6c7a8");
        st.outline_color = QColor("#180604");
        st.outline_size = 5;
        auto* lbl = new Label3D(root, st, QString::fromUtf16(winds[i]));
        lbl->set_position(corners[i] + QVector3D(0, 0.018f, 0));
        // The pair is stored even when the disc's material failed to load, so the label can still
        // be reached; the energy is bound only to a material that exists.
        _compass_wind_badges[size_t(i)] = {disc_mat, lbl};
        if (disc_mat) _wind_badge_energy[size_t(i)].bind(disc_mat.object(), "emission_energy");
    }
    // scores on the seats' sides
    static const QVector3D score_pos[4] = {{0, 0.106f, 0.815f}, {0.815f, 0.106f, 0}, {0, 0.106f, -0.815f},
                                           {-0.815f, 0.106f, 0}};
    for (int i = 0; i < 4; ++i) {
        Label3D::Style st;
        st.font = main_font;
        st.font_size = 36;
        st.pixel_size = 0.0033;
        st.color = DozidezAvezo::GOLD_300;
        st.outline_color = QColor("#06080e");
        st.outline_size = 7;
        // Indexed by seat relative to the viewer: 0 sits on the +z side, 1 on +x, 2 on -z and 3 on
        // -x, as in the position table above.
        _compass_score_labels[size_t(i)] = new Label3D(root, st, QStringLiteral("0"));
        _compass_score_labels[size_t(i)]->set_position(score_pos[i]);
    }

    // timer ring: undrawn without its shader
    _compass_timer_ring = shape(root, SceneShapes::plane(2.4f, 2.4f), {0, 0.086f, 0}, {}, false);
    _compass_timer_ring.object()->setObjectName(QStringLiteral("CompassTimerRing"));
    // The material is made under the ring's own object, so the two are freed together. It starts
    // with both stages full and the mask at zero, which is the state with nobody's turn running.
    _compass_timer_mat = Scene::material_from_file(
        TIMER_RING_SHADER, _compass_timer_ring.object(),
        {{"base_frac", 1.0}, {"reserve_frac", 1.0}, {"active_mask", 0.0}, {"urgent_flag", 0.0}});
    if (_compass_timer_mat) {
        _compass_timer_ring.add_material(_compass_timer_mat);
        // Bound once here so that the timer update, which may be called on each frame, can write
        // the four shader inputs without finding the material again.
        _timer_base.bind(_compass_timer_mat.object(), "base_frac");
        _timer_reserve.bind(_compass_timer_mat.object(), "reserve_frac");
        _timer_mask.bind(_compass_timer_mat.object(), "active_mask");
        _timer_urgent.bind(_compass_timer_mat.object(), "urgent_flag");
    } else {
        _compass_timer_ring.set_visible(false);
    }
    // Outside the branch because the rotation belongs to the model, which exists whether or not
    // the shader loaded.
    _timer_ring_euler.bind(_compass_timer_ring.object(), "eulerRotation");

    SceneModel astrolabe =
        shape(root, SceneShapes::torus(0.62f, 0.675f, 32, 14), {0, 0.072f, 0}, _compass_astrolabe_mat, false);
    // Squashes the torus to 42 percent of its height and leaves its width alone, so it reads as a
    // flat band on the deck instead of a round tube.
    astrolabe.set_scale(QVector3D(1, 0.42f, 1));
    astrolabe.object()->setObjectName(QStringLiteral("CompassAstrolabe"));
    if (_compass_astrolabe_mat) {
        _astrolabe_energy.bind(_compass_astrolabe_mat.object(), "emission_energy");
        _astrolabe_color.bind(_compass_astrolabe_mat.object(), "emission_color");
    }
    // The well's radius of 0.615 stays just under the ring's smaller one of 0.62, so the disc
    // fills the ring without cutting through it.
    shape(root, SceneShapes::cylinder(0.615f, 0.615f, 0.014f, 32), {0, 0.068f, 0}, jade_well, false);
    box(root, {0.44f, 0.026f, 0.36f}, {-0.27f, 0.082f, 0.05f}, jade_pedestal, false);
    // The plate is 0.03 longer and wider than the pedestal but lower, ending at 0.083 against
    // 0.095. What is left of it in view is a brass edge 0.015 wide round the pedestal's foot.
    box(root, {0.47f, 0.012f, 0.39f}, {-0.27f, 0.077f, 0.05f}, brass, false);

    // gold mist: motes rising from the cradle. Its picture is made before
    // the particles, so it goes first when the table is freed (a texture
    // outliving what draws with it crashes Qt).
    const SceneObject mist_bokeh = image_texture(root, BOKEH_PATH);
    // Placed over the cradle, so the emitter, its shape and the upward pull below are all in
    // coordinates local to it. The whole block is skipped if the particle type can't be created.
    _compass_gold_mist = SceneNode(SceneFactory::create(QStringLiteral("ParticleSystem3D"), root,
                                                        {{"position", QVector3D(-0.27f, 0.12f, 0.05f)}}));
    if (_compass_gold_mist) {
        _compass_gold_mist.object()->setObjectName(QStringLiteral("CompassGoldMist"));
        new ClockedParticles(_compass_gold_mist.object(), _clock);
        QObject* sys = _compass_gold_mist.object();
        _compass_gold_mist_sprite = SceneObject(SceneFactory::create(
            QStringLiteral("SpriteParticle3D"), sys,
            {{"maxAmount", 16},
             {"billboard", true},
             {"blendMode", BLEND_SCREEN},
             {"fadeInEffect", FADE_NONE},
             {"fadeOutEffect", FADE_NONE},
             {"color", QColor::fromRgbF(0.98f * 1.0f, 0.84f * 0.86f, 0.42f * 0.46f, 0.45f * 0.48f)}}));
        if (mist_bokeh) _compass_gold_mist_sprite.set_object("sprite", mist_bokeh);
        SceneObject box_shape(SceneFactory::create(QStringLiteral("ParticleShape3D"), sys,
                                                   {{"type", SHAPE_CUBE}, {"extents", QVector3D(0.18f, 0.04f, 0.14f)}}));
        // Upward speed is 0.15 give or take 0.07, so between 0.08 and 0.22: no mote starts
        // downwards. Sideways it varies by 0.06 either way about zero.
        SceneObject dir(SceneFactory::create(QStringLiteral("VectorDirection3D"), sys,
                                             {{"direction", QVector3D(0, 0.15f, 0)},
                                              {"directionVariation", QVector3D(0.06f, 0.07f, 0.06f)}}));
        // The rate is the sprite's limit of 16 divided by the life of 2.6 seconds, about 6.2 motes
        // a second, so the flow settles at the limit without running past it. Change the limit,
        // the rate and the life together.
        SceneFactory::create(QStringLiteral("ParticleEmitter3D"), sys,
                             {{"particle", QVariant::fromValue(_compass_gold_mist_sprite.object())},
                              {"shape", QVariant::fromValue(box_shape.object())},
                              {"velocity", QVariant::fromValue(dir.object())},
                              {"emitRate", 16.0 / 2.6},
                              {"lifeSpan", 2600},
                              {"particleScale", SPRITE_HALF * 0.18 * 0.0525},
                              {"particleScaleVariation", SPRITE_HALF * 0.18 * 0.0225}});
        // The pull points up, not down. At 0.04 it adds about 0.1 to a mote's speed over its 2.6
        // seconds, so the mist gathers pace as it rises.
        SceneFactory::create(QStringLiteral("Gravity3D"), sys,
                             {{"direction", QVector3D(0, 1, 0)}, {"magnitude", 0.04}});
    }

    // the round's gold tile, leaning back in the cradle; hidden until a view
    // with a gold kind shows it
    _compass_gold_tile = Scene::model(root);
    _compass_gold_tile.object()->setObjectName(QStringLiteral("CompassGoldTile"));
    _compass_gold_tile.set_geometry(TileMeshFactory::get_standing_tile_mesh());
    // The new material is given the tile as its parent, so it is freed with the tile. It is a
    // material of this tile's own, so setting its gold flag and tile index changes no other tile.
    if (QObject* face = TileMeshFactory::create_porcelain_material(false)) {
        face->setParent(_compass_gold_tile.object());
        _compass_gold_mat = SceneObject(face);
        _compass_gold_mat.set("is_gold", 1.0).set("tile_index", 0.0);
        _compass_gold_tile.add_material(face);
    }
    // Added after the face on purpose: Qt Quick 3D gives materials to a mesh's surfaces in list
    // order, so swapping the two would put the back on the front.
    if (QObject* back = TileMeshFactory::create_back_material()) {
        back->setParent(_compass_gold_tile.object());
        _compass_gold_tile.add_material(back);
    }
    // A turn of -36 degrees about x carries the top towards -z and tips the +z face upwards,
    // towards a camera looking down from the +z side.
    _compass_gold_tile.set_scale(0.64f).set_euler({-36, 0, 0}).set_position({-0.27f, 0.094f, 0.08f});
    _compass_gold_tile.set_shadows(true, true);
    // The seal becomes a child of the tile and so takes on its scale, its lean and its hidden
    // state without further code.
    _attach_standing_gold_seal(_compass_gold_tile);
    _compass_gold_tile.set_visible(false);

    // texts
    Label3D::Style round_st;
    round_st.font = main_font;
    round_st.font_size = 30;
    round_st.pixel_size = 0.0036;
    round_st.color = DozidezAvezo::IVORY_400;
    round_st.outline_color = QColor("#080a10");
    round_st.outline_size = 5;
    _compass_round_label = new Label3D(root, round_st, QStringLiteral("第1局"));
    _compass_round_label->set_position({0.19f, 0.086f, -0.25f});
    // A copy of the round label's style, so the font, the outline colour and whatever isn't set
    // again below stay the same for the texts in this group.
    Label3D::Style rem_st = round_st;
    rem_st.font_size = 48;
    rem_st.pixel_size = 0.004;
    rem_st.color = DozidezAvezo::GOLD_300;
    rem_st.outline_size = 6;
    _compass_rem_label = new Label3D(root, rem_st, QStringLiteral("余35"));
    _compass_rem_label->set_position({0.19f, 0.087f, 0.02f});
    Label3D::Style timer_st = round_st;
    timer_st.font = DozidezAvezo::get_tnum_font();
    timer_st.font_size = 40;
    timer_st.pixel_size = 0.0038;
    timer_st.color = DozidezAvezo::IVORY_100;
    timer_st.outline_size = 5;
    // Made without a text: nothing is shown until the first timer update gives it one.
    _compass_timer_label = new Label3D(root, timer_st);
    _compass_timer_label->set_position({0.19f, 0.087f, 0.27f});
}

// Hangs a small square on a standing tile, in the tile's own coordinates, so it suits any node
// that uses the same standing mesh. An empty tile is ignored, and without the seal material the
// square has nothing to be drawn with.
void Table3DScene::_attach_standing_gold_seal(const SceneNode& tile) {
    if (!tile) return;
    SceneModel seal = Scene::model(tile.object(), QStringLiteral("#Rectangle"));
    seal.object()->setObjectName(QStringLiteral("GoldSeal"));
    // the built-in rectangle is 100 units square, facing +z like the face
    seal.set_scale(0.185f * 0.01f).set_position({-0.2f, 0.728f, 0.202f});
    seal.set_shadows(false, false);
    if (QObject* mat = TileMeshFactory::create_gold_seal_material()) seal.add_material(mat);
}

// ---- the timer

void Table3DScene::update_compass_timer(int active_rel, double base_frac, double reserve_frac, int display_sec,
                                        int reserve_sec, bool in_reserve, bool urgent) {
    // All seven arguments go into the comparison, as they came in and before clamping. A new
    // argument has to be added to this struct as well, or a change in it alone would be dropped by
    // the early return.
    const TimerInputs in{active_rel, base_frac, reserve_frac, display_sec, reserve_sec, in_reserve, urgent};
    if (in == _timer_last) return;  // a steady frame writes nothing
    _timer_last = in;
    // Callers may overshoot at either end of a stage: 1.03 is drawn as a full ring and -0.02 as an
    // empty one.
    _timer_base.write(std::clamp(base_frac, 0.0, 1.0));
    _timer_reserve.write(std::clamp(reserve_frac, 0.0, 1.0));
    // A negative seat means that nobody is on the clock, and the mask switches the ring off.
    _timer_mask.write(active_rel >= 0 ? 1.0 : 0.0);
    _timer_urgent.write(urgent ? 1.0 : 0.0);
    // A quarter turn for each seat, so seat 2 gives 180 degrees. With no seat active the last
    // angle is left alone, since turning a ring that has just been masked off would gain nothing.
    if (active_rel >= 0) _timer_ring_euler.write(QVariant::fromValue(QVector3D(0, 90.0f * float(active_rel), 0)));
    if (_compass_timer_label) {
        const TableLayout::TimerLabel l =
            TableLayout::compass_timer_label(active_rel, display_sec, reserve_sec, in_reserve, urgent);
        // the colour first, so a changed text is painted once
        if (l.sets_color) _compass_timer_label->set_color(l.color);
        _compass_timer_label->set_text(l.text);
    }
}

// ---- screen queries

QPointF Table3DScene::get_compass_gold_screen_pos() const {
    // Before there is a camera or a window nothing can be projected, so the answer is a fixed
    // point, the middle of a 1280 by 720 picture, which callers can still aim at.
    if (!_camera || !_window) return QPointF(640, 360);
    QVector3D p(-0.25f, 0.3f, 0.12f);
    // The tile's scene position already includes the console's place and scale. The 0.25 added to
    // it is in scene units and aims above the tile's origin; the fixed point above serves only
    // until the tile is built.
    if (_compass_gold_tile) p = _compass_gold_tile.scene_position() + QVector3D(0, 0.25f, 0);
    const QVector3D s = _window->project(p);
    return QPointF(s.x(), s.y());
}

// Projects four corners of a flat square and takes the smallest upright rectangle round them. All
// four are needed: in perspective the nearer edge comes out wider than the far one. With no camera
// or window the rectangle is empty.
QRectF Table3DScene::get_compass_screen_rect() const {
    if (!_camera || !_window) return QRectF(0, 0, 0, 0);
    static const QVector3D corners[4] = {{-1.24f, 0.1f, -1.24f}, {1.24f, 0.1f, -1.24f}, {1.24f, 0.1f, 1.24f},
                                         {-1.24f, 0.1f, 1.24f}};
    // Start values far outside any screen, with the minimum high and the maximum low, so the first
    // corner replaces all four.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const QVector3D& c : corners) {
        const QVector3D s = _window->project(c);
        x0 = std::min(x0, s.x()), x1 = std::max(x1, s.x());
        y0 = std::min(y0, s.y()), y1 = std::max(y1, s.y());
    }
    const QRectF r(QPointF(x0, y0), QPointF(x1, y1));
    // Ten pixels of margin on each side: corners spanning 400 to 880 across give 390 to 890.
    return r.adjusted(-10, -10, 10, 10);
}

// ---- the win vortex

int Table3DScene::live_vortex_count() const {
    // Counts the roots still alive. A freed root turns its guarded pointer null but stays in the
    // list until the next vortex starts, so the size of the list would be too high.
    int n = 0;
    for (const QPointer<QObject>& r : _vortex_roots) n += r ? 1 : 0;
    return n;
}

// Plays in 0.78 seconds of tween time: the ring closes for 0.44, the burst callback fires, then
// the ring flies open and fades for 0.34 before the tree is deleted. With reduced motion or no
// clock nothing is built and on_burst runs at once, before this returns, so callers must be ready
// for it either way.
void Table3DScene::play_hu_implosion_vortex(const QVector3D& world_pos, std::function<void()> on_burst) {
    if (reduce_motion() || !_clock) {
        if (on_burst) on_burst();
        return;
    }
    SceneNode fx = Scene::node(_root.object());
    fx.object()->setObjectName(QStringLiteral("HuImplosionVortex"));
    // Takes only x and z from the caller; the height is fixed at 0.18, so the effect stays near
    // the felt whatever the height of the point given.
    fx.set_position({world_pos.x(), 0.18f, world_pos.z()});
    // Drops the entries of finished vortices before adding the new one, so the list doesn't grow
    // with every win.
    _vortex_roots.erase(std::remove_if(_vortex_roots.begin(), _vortex_roots.end(),
                                       [](const QPointer<QObject>& p) { return p.isNull(); }),
                        _vortex_roots.end());
    _vortex_roots.push_back(fx.object());

    // 64 motes drawn in from a ring round the point, orbiting as they fall in
    const SceneObject bokeh = image_texture(fx.object(), BOKEH_PATH);
    SceneNode sys(SceneFactory::create(QStringLiteral("ParticleSystem3D"), fx.object()));
    if (sys) {
        new ClockedParticles(sys.object(), _clock);
        QObject* s = sys.object();
        // Room for exactly the 64 motes of the burst. Only the fade in is switched off here, so
        // the motes appear at full strength and still fade out by Qt's default.
        SceneObject sprite(SceneFactory::create(QStringLiteral("SpriteParticle3D"), s,
                                                {{"maxAmount", 64},
                                                 {"billboard", true},
                                                 {"blendMode", BLEND_SCREEN},
                                                 {"fadeInEffect", FADE_NONE},
                                                 {"color", QColor::fromRgbF(0.98f, 0.8f * 0.84f, 0.32f * 0.36f, 0.92f * 0.95f)}}));
        if (bokeh) sprite.set_object("sprite", bokeh);
        SceneObject ring_shape(SceneFactory::create(QStringLiteral("ParticleShape3D"), s,
                                                    {{"type", SHAPE_CYLINDER},
                                                     {"fill", false},
                                                     {"extents", QVector3D(1.6f, 0.125f, 1.6f)}}));
        // Normalized, so the magnitude is a speed and not a share of the distance. At 2.8 to 4.2
        // units a second a mote covers about 1.3 to 2.0 units in its 0.48 seconds, which brackets
        // the ring's radius of 1.6: motes die round about the centre.
        SceneObject inward(SceneFactory::create(QStringLiteral("TargetDirection3D"), s,
                                                {{"position", QVector3D(0, 0, 0)},
                                                 {"normalized", true},
                                                 {"magnitude", 3.5},
                                                 {"magnitudeVariation", 0.7}}));
        // The steady rate is zero, so all motes come from the burst below, spread over int(0.65 *
        // 480) = 312 milliseconds instead of appearing in one frame.
        QObject* emitter = SceneFactory::create(QStringLiteral("ParticleEmitter3D"), s,
                                                {{"particle", QVariant::fromValue(sprite.object())},
                                                 {"shape", QVariant::fromValue(ring_shape.object())},
                                                 {"velocity", QVariant::fromValue(inward.object())},
                                                 {"emitRate", 0},
                                                 {"lifeSpan", 480},
                                                 {"particleScale", SPRITE_HALF * 0.28 * 0.14},
                                                 {"particleScaleVariation", SPRITE_HALF * 0.28 * 0.06}});
        // A burst made under its emitter joins the emitter's bursts by
        // itself, and the emitter frees it (listed twice it would be freed
        // twice).
        if (emitter && SceneFactory::create(QStringLiteral("EmitBurst3D"), emitter,
                                            {{"time", 0}, {"amount", 64}, {"duration", int(0.65 * 480)}}))
            Q_ASSERT(SceneFactory::list_count(emitter, QStringLiteral("emitBursts")) == 1);
        // Turns the motes about the vertical axis at 400 degrees a second, a little over half a
        // turn (192 degrees) in one life, which bends their straight fall into a spiral.
        SceneFactory::create(QStringLiteral("PointRotator3D"), s,
                             {{"direction", QVector3D(0, 1, 0)}, {"magnitude", 400.0}});
    }

    // the ring that closes on the point
    SceneModel ring = shape(fx.object(), SceneShapes::torus(0.35f, 0.55f, 28, 10), {}, {}, false);
    ring.set_scale(QVector3D(3.2f, 0.2f, 3.2f));
    const QColor gold_emit("#f59e0b");
    SceneObject ring_mat = Scene::material_from_file(GLOW_SHADER, ring.object(),
                                                     {{"glow_color", QVariant::fromValue(QVector4D(1.0f, 0.72f, 0.28f, 0.92f))},
                                                      {"emission", QVariant::fromValue(rgb(gold_emit))},
                                                      {"emission_energy", 3.2},
                                                      {"destinationBlend", 4 /* OneMinusSrcAlpha */}});
    // Without the shader the ring stays undrawn, but the tween below still runs on it, so the
    // shake, the sound and on_burst come at the same moments.
    if (ring_mat) ring.add_material(ring_mat);

    set_ceremony_light(QStringLiteral("dim_focus"), 0.22, -1);

    QPointer<QObject> root_obj = fx.object();
    Tween* tw = _clock->create_tween();
    tw->bind_to(fx.object());
    // The expo curve creeps at first and rushes at the end, so the ring snaps shut right as the
    // burst callback fires.
    tw->tween_property(ring.object(), "scale", QVariant::fromValue(QVector3D(0.22f, 0.22f, 0.22f)), 0.44)
        .set_easing(QEasingCurve::InExpo);
    tw->tween_callback([this, ring_mat, on_burst] {
        trigger_camera_shake(0.55);
        if (AudioManager* a = audio()) a->play_sfx(QStringLiteral("kong"), 0.92, -2.0);
        if (ring_mat) {
            // Captured values are const inside the lambda, so the handle is copied to be written
            // through. The colour turns red here with an alpha of 0.95, the value from which the
            // fade below starts, so there is no jump.
            SceneObject m = ring_mat;
            m.set("glow_color", QVariant::fromValue(QVector4D(0.95f, 0.28f, 0.2f, 0.95f)))
                .set("emission", QVariant::fromValue(rgb(QColor("#ef4444"))));
        }
        if (on_burst) on_burst();
    });
    tw->tween_property(ring.object(), "scale", QVariant::fromValue(QVector3D(6.8f, 0.15f, 6.8f)), 0.34)
        .set_easing(QEasingCurve::OutExpo);
    // Runs beside the opening of the ring, and for the same 0.34 seconds, so the ring is clear
    // just as it reaches full width. The guarded pointer covers a material freed meanwhile. The
    // colour must match the red set at the burst, because each step writes all four components.
    if (ring_mat) {
        QPointer<QObject> mat = ring_mat.object();
        tw->parallel()
            .tween_method(
                [mat](double a) {
                    if (mat) SceneFactory::set(mat, QStringLiteral("glow_color"),
                                               QVariant::fromValue(QVector4D(0.95f, 0.28f, 0.2f, float(a))));
                },
                0.95, 0.0, 0.34)
            .set_easing(QEasingCurve::InQuad);
    }
    // Deleting the root takes the motes, the ring and their materials with it. It is deferred
    // because this callback runs inside a tween that is bound to that same object.
    tw->tween_callback([root_obj] {
        if (root_obj) root_obj->deleteLater();
    });
}
