/*
 * Builds a display of mahjong tiles in the window's 3D scene, with a 2D panel of text and controls
 * at its right. The constructor sets up the root node, lights, felt, tiles and panel once; after
 * that only the camera and the panel react to a resize. The position helpers (column_x, row_of and
 * the row depths) serve both the tile building and the public queries for points on a tile, so a
 * changed layout constant moves both together. Two independent build switches choose between the
 * real tile meshes and plain boxes, and between the kit's controls and simple rectangles. Button
 * presses are counted by the order in which add_button was called.
 */
#include "showcase_scene.h"

#include <QFont>
#include <QFontMetricsF>
#include <QQuaternion>
#include <QQuickItem>
#include <QtMath>

#include <cmath>

#include "fuzhou_evaluator.h"
#include "game_clock.h"
#include "scene_factory.h"
#include "scene_geometry.h"
#include "scene_instancing.h"
#include "scene_window.h"
#include "tween.h"

#ifdef VELMORA_HAS_TILES
#include "tile_mesh_factory.h"
#endif
#ifdef VELMORA_HAS_KIT
#include "dozidez_avezo.h"
#include "juice_manager.h"
#include "outlined_text_item.h"
#include "style_box_item.h"
#include "ui_button.h"
#include "ui_icon_button.h"
#include "ui_panel.h"
#include "ui_segmented.h"
#include "ui_toggle.h"
#endif

namespace {

// Table tiles are drawn at 0.7 of their mesh size, as on the table.
constexpr float S = 0.7f;
// Sizes in mesh units, before the factor S: width, length, thickness lying flat, and thickness of
// a box in the rack. FACE_Z is how far the face stands in front of an upright tile's origin. The
// width drawn is 0.62 * 0.7 = 0.434.
constexpr float TILE_W = 0.62f, TILE_D = 0.84f, TILE_H = 0.29f, RACK_H = 0.35f, FACE_Z = 0.195f;
// Already in scene units, so S is not applied to it: 0.47 less the drawn width of 0.434 leaves a
// gap of 0.036 between neighbours. WALL_PITCH leaves 0.016.
constexpr float PITCH = 0.47f;
// The row depth tables below hold two entries, so two rows of 21 are the limit: an index of 42
// would give row 2 and read past their end.
constexpr int PER_ROW = 21;
constexpr float WALL_PITCH = 0.45f;
// WALL_STACKS has to be even. With 35 stacks, say, a row would hold 17 and stack 34 would land in
// row 2, which WALL_Z does not have.
constexpr int WALL_PER_ROW = ShowcaseScene::WALL_STACKS / 2;
constexpr float WALL_Z[2] = {-4.05f, -3.3f};
constexpr float LYING_Z[2] = {-2.4f, -1.72f};
constexpr float STANDING_Z[2] = {-0.85f, -0.05f};
constexpr float RACK_Z[2] = {1.0f, 1.95f};
constexpr float RACK_TILT = -14.0f;  // degrees about x: the top leans away
// Pixels of the interface, not scene units. frame_camera keeps this strip free of tiles and
// build_panel fills it, so both depend on the same value.
constexpr double PANEL_W = 320;
// Given to the camera in build_lights_and_felt and used again for the distance in frame_camera;
// the fit holds only while both use the same angle.
constexpr double FOV_DEG = 34;
// Half the width to fit, measured at the target depth; the near rows
// stand closer to the camera and look wider, hence the margin.
constexpr double CONTENT_HALF_W = 6.6;

// Palette values the stand-in panel uses until the style library is there.
const QColor FALLBACK_LACQUER_800(0x11, 0x16, 0x20);
const QColor FALLBACK_LACQUER_600(0x1B, 0x22, 0x30);
const QColor FALLBACK_GOLD_500(0xC9, 0xA8, 0x6A);
const QColor FALLBACK_GOLD_300(0xE8, 0xD4, 0xA2);
const QColor FALLBACK_IVORY_100(0xF4, 0xEF, 0xE6);
const QColor FALLBACK_CINNABAR_500(0xA8, 0x28, 0x24);
const QColor FALLBACK_JADE_500(0x2A, 0x7D, 0x68);

// The index is the tile's place in the atlas order and is not range-checked here, so callers keep
// it within 0 to KIND_COUNT - 1.
QString kind_at(int i) { return QString::fromStdString(std::string(FuzhouEvaluator::ALL_KINDS_ATLAS[size_t(i)])); }
bool is_gold(int i) { return kind_at(i) == QLatin1String(ShowcaseScene::GOLD_KIND); }
int gold_index() { return FuzhouEvaluator::kind_to_atlas_index(ShowcaseScene::GOLD_KIND); }

// Centres a full row on x = 0: index 0 gives (0 - 10) * 0.47 = -4.7, index 20 gives 4.7, and index
// 21 starts the second row at -4.7 again.
float column_x(int i) { return (float(i % PER_ROW) - (PER_ROW - 1) / 2.0f) * PITCH; }
int row_of(int i) { return i / PER_ROW; }

QQuaternion rack_rotation() { return QQuaternion::fromEulerAngles(RACK_TILT, 0, 0); }
// A half turn about z swaps top and bottom and keeps the tile's length along z. The tile then
// hangs below its origin, which the wall's heights allow for.
QQuaternion face_down() { return QQuaternion::fromEulerAngles(0, 0, 180); }

}  // namespace

// Settled when the program is built, not at run time. It is independent of uses_kit, so real tiles
// can appear beside the simple panel and the other way round.
bool ShowcaseScene::uses_real_tiles() {
#ifdef VELMORA_HAS_TILES
    return true;
#else
    return false;
#endif
}

bool ShowcaseScene::uses_kit() {
#ifdef VELMORA_HAS_KIT
    return true;
#else
    return false;
#endif
}

// The root node comes first because the lights and tiles are made under it. The size signals are
// connected last, after an explicit first framing, since they report only later changes. The
// window is kept as a plain pointer and must outlive the showcase.
ShowcaseScene::ShowcaseScene(SceneWindow* window, QObject* parent) : QObject(parent), _window(window) {
    _root = Scene::node(window->scene_root());
    build_lights_and_felt();
    build_tiles();
    build_panel();
    frame_camera();
    connect(window, &QWindow::widthChanged, this, &ShowcaseScene::frame_camera);
    connect(window, &QWindow::heightChanged, this, &ShowcaseScene::frame_camera);
}

// The point in the middle of the upward face. The tile's origin is at its base, so the height is
// the whole drawn thickness, 0.29 * 0.7 = 0.203.
QVector3D ShowcaseScene::lying_face(int i) const { return {column_x(i), TILE_H * S, LYING_Z[row_of(i)]}; }
QVector3D ShowcaseScene::standing_face(int i) const {
    return {column_x(i), TILE_D * 0.5f * S, STANDING_Z[row_of(i)] + FACE_Z * S};
}
// The offset from base to face centre is turned with the tile before it is scaled and added. For
// row 0 the tilt makes (0, 0.42, 0.195) about (0, 0.455, 0.088), so the point is near y = 0.318, z
// = 1.061.
QVector3D ShowcaseScene::rack_face(int i) const {
    return QVector3D(column_x(i), 0, RACK_Z[row_of(i)]) + rack_rotation().rotatedVector(QVector3D(0, TILE_D * 0.5f, FACE_Z)) * S;
}
// Near the upper left corner of the gold tile's face. The extra 0.004 lifts the badge just off the
// face; in the same plane the two surfaces would flicker.
QVector3D ShowcaseScene::lying_gold_seal() const {
    const int g = gold_index();
    return QVector3D(column_x(g), 0, LYING_Z[row_of(g)]) + QVector3D(-0.19f, TILE_H + 0.004f, -0.3f) * S;
}
// Top centre of a stack two tiles high, y = 2 * 0.203 = 0.406. Stacks are numbered left to right,
// the first half in the back row. build_tiles takes x and z from here and works out each layer's
// height itself.
QVector3D ShowcaseScene::wall_top(int stack) const {
    return {(float(stack % WALL_PER_ROW) - (WALL_PER_ROW - 1) / 2.0f) * WALL_PITCH, 2 * TILE_H * S,
            WALL_Z[stack / WALL_PER_ROW]};
}

// Buttons are numbered from 0 in the order add_button made them. An index outside that range
// answers 0 instead of reading past the vector.
int ShowcaseScene::presses(int button) const {
    return button >= 0 && button < int(_presses.size()) ? _presses[size_t(button)] : 0;
}

// Moves the camera on a circle of radius 0.004 around its home. Each call starts from _camera_home
// and not from the current position, so the offsets never add up, and a resize simply gives the
// circle a new centre. The viewing direction is left alone.
void ShowcaseScene::sway_camera(double phase) {
    _window->camera().set_position(_camera_home + QVector3D(float(std::cos(phase)), 0, float(std::sin(phase))) * 0.004f);
}

// Sums the lying, standing and wall groups. The rack tiles are single models and are not in the
// figure. The check skips a group whose table is no longer there.
int ShowcaseScene::instanced_tile_count() const {
    int n = 0;
    for (const auto& i : _instancing) {
        if (i) n += i->count();
    }
    return n;
}

void ShowcaseScene::build_lights_and_felt() {
    QObject* root = _root.object();
    // A warm key light with shadows from the upper left, a cool fill.
    Scene::directional_light(root, {{"eulerRotation", QVector3D(-58, -28, 0)},
                                    {"brightness", 1.15},
                                    {"color", QColor(255, 244, 228)},
                                    {"ambientColor", QColor(58, 62, 74)},
                                    {"castsShadow", true},
                                    {"shadowFactor", 45.0},
                                    {"shadowMapQuality", 1 /* Medium */},
                                    // Without a bias the grazing light leaves acne wedges on
                                    // the felt and the wall backs.
                                    {"shadowBias", 0.5},
                                    // The shadow map spans the showcase only, not Qt's default
                                    // 5000 units, so it keeps its resolution.
                                    {"shadowMapFar", 40.0}});
    // Shadows are not switched on for this light, so only the key light pays for a shadow map.
    Scene::directional_light(root, {{"eulerRotation", QVector3D(-25, 150, 0)},
                                    {"brightness", 0.35},
                                    {"color", QColor(196, 210, 255)}});
    // The felt: a flat dark indigo cloth under everything.
    auto felt = Scene::model(root, "#Rectangle", {{"eulerRotation", QVector3D(-90, 0, 0)},
                                                   {"scale", QVector3D(0.6f, 0.4f, 1)},
                                                   {"position", QVector3D(1.5f, -0.002f, -1.0f)}});
    felt.add_material(Scene::principled_material(felt.object(), {{"baseColor", QColor(0x1C, 0x2C, 0x4A)},
                                                                 {"roughness", 0.92},
                                                                 {"metalness", 0.0}}));
    felt.set_shadows(false, true);

    SceneFactory::set(_window->camera().object(), "fieldOfView", double(FOV_DEG));
}

void ShowcaseScene::frame_camera() {
    // Fit the tiles (about CONTENT_HALF_W either side of x = 0) into the part
    // of the window left of the panel, looking down at a fixed angle.
    const double w = std::max(1, _window->width()), h = std::max(1, _window->height());
    // The region starts 20 px from the left edge and ends 20 px short of the panel, which itself
    // keeps 20 px from the right: together the 60. At a width of 1280 it is 900 px, from 20 to
    // 920, and the panel begins at 940. The floor of 200 keeps the division below valid in a
    // narrow window.
    const double region = std::max(200.0, w - PANEL_W - 60);
    // The field of view is vertical, so the aspect ratio turns its half-angle tangent into the
    // horizontal one: for 1280x720, 0.306 * 1.778 = 0.544.
    const double tan_h = std::tan(qDegreesToRadians(FOV_DEG / 2.0)) * w / h;
    // At the target the view is dist * tan_h wide on either side, and the region gets region / w
    // of that, which must equal CONTENT_HALF_W. For 1280x720: 6.6 * 1280 / (900 * 0.544), about
    // 17.3.
    const double dist = CONTENT_HALF_W * w / (region * tan_h);
    const double centre_x = 20 + region / 2;
    // Aims beside the tiles so that x = 0 falls on the region's centre, not the window's. With the
    // centre at 470 of 1280 px, the tiles must appear 170 px left of the middle, so the target
    // moves right by about 2.5 units.
    const double target_x = -(centre_x - w / 2) * dist * tan_h / (w / 2);
    const QVector3D target(float(target_x), 0, -1.5f);
    // From the target towards the camera, about 47 degrees above the felt. Only the distance
    // varies with the window size.
    const QVector3D view_dir = QVector3D(0, 11.6f, 10.85f).normalized();
    _camera_home = target + view_dir * float(dist);
    SceneNode cam = _window->camera();
    cam.set_position(_camera_home);
    // Comes after set_position, because lookAt works out the rotation from where the camera stands
    // at that moment.
    SceneFactory::invoke(cam.object(), "lookAt", {QVariant::fromValue(target)});
}

// The three instance lists are filled once and then drawn by either branch, so both show the same
// layout. Positions in them are those of the tile's base, which the box branch has to convert.
void ShowcaseScene::build_tiles() {
    QObject* root = _root.object();
    using Inst = SceneInstancing::Instance;
    std::vector<Inst> lying, standing, wall;
    for (int i = 0; i < KIND_COUNT; ++i) {
        // Data carried by each instance: x is the atlas index and y the gold flag. w stays 0 here
        // and is above 0 for wall tiles only, which is how the box branch tells that a back is
        // showing.
        const QVector4D custom(float(i), is_gold(i) ? 1.0f : 0.0f, 0, 0);
        lying.push_back({{column_x(i), 0, LYING_Z[row_of(i)]}, {S, S, S}, {}, Qt::white, custom});
        standing.push_back({{column_x(i), 0, STANDING_Z[row_of(i)]}, {S, S, S}, {}, Qt::white, custom});
    }
    for (int s = 0; s < WALL_STACKS; ++s) {
        for (int layer = 0; layer < 2; ++layer) {
            const QVector3D top = wall_top(s);
            // Face down: turned over, so its top (the back) sits at layer height.
            wall.push_back({{top.x(), TILE_H * S * float(layer + 1), top.z()}, {S, S, S}, face_down(), Qt::white,
                            QVector4D(0, 0, 0, layer == 0 ? 0.34f : 0.18f)});
        }
    }
    // Instanced groups cover the showcase, so their bounds must too (the
    // shadow map is fitted to them).
    const QVector3D bmin(-5.5f, 0, -4.6f), bmax(5.5f, 1.0f, 3.0f);

#ifdef VELMORA_HAS_TILES
    struct Group { SceneGeometry* mesh; std::vector<Inst> inst; };
    // One back material serves all three groups, so it is parented to the root and not to any one
    // model; each group gets a face material of its own.
    QObject* back = TileMeshFactory::create_back_material();
    SceneFactory::reparent(back, root);
    for (auto& g : {Group{TileMeshFactory::get_flat_tile_mesh(), lying},
                    Group{TileMeshFactory::get_standing_tile_mesh(), standing},
                    Group{TileMeshFactory::get_flat_tile_mesh(), wall}}) {
        auto model = Scene::model(root);
        // Its own copy of the shared mesh, with bounds over all instances.
        auto* mesh = new SceneGeometry(model.node());
        mesh->override_bounds(bmin, bmax);
        mesh->set_subsets(g.mesh->subsets());
        model.set_geometry(mesh);
        QObject* face = TileMeshFactory::create_porcelain_material(true);
        SceneFactory::reparent(face, model.object());
        // Materials are matched to the mesh's subsets by position, so the face has to be added
        // before the back. The rack tiles below follow the same order.
        model.add_material(face).add_material(back);
        auto* inst = new SceneInstancing(model.node());
        inst->set_instances(g.inst);
        model.set_instancing(inst);
        _instancing.emplace_back(inst);
    }
    // Rack tiles: single models with their own face material each.
    QObject* rack_back = TileMeshFactory::create_back_material(QString(), true);
    SceneFactory::reparent(rack_back, root);
    for (int i = 0; i < KIND_COUNT; ++i) {
        auto tile = Scene::model(root);
        tile.set_geometry(TileMeshFactory::get_hand_tile_mesh());
        tile.set_position({column_x(i), 0, RACK_Z[row_of(i)]}).set_rotation(rack_rotation()).set_scale(S);
        SceneObject face(TileMeshFactory::create_porcelain_material(false));
        SceneFactory::reparent(face.object(), tile.object());
        // These tiles have no instance table, so index and gold flag are set on the material
        // itself. That is why each rack tile needs its own face material while the back can be
        // shared.
        face.set("tile_index", double(i)).set("is_gold", is_gold(i) ? 1.0 : 0.0).set("hand_rack_mode", 1.0);
        tile.add_material(face).add_material(rack_back);
    }
    // The gold seal badges: lying, standing and rack gold tiles.
    QObject* seal = TileMeshFactory::create_gold_seal_material();
    auto add_seal = [&](const QVector3D& pos, const QQuaternion& rot) {
        auto quad = Scene::model(root, "#Rectangle");
        // The built-in rectangle is 100 units wide, hence the division: the badge comes out 0.16 *
        // 0.7 = 0.112 units across.
        quad.set_position(pos).set_rotation(rot).set_scale(0.16f * S / 100.0f);
        quad.add_material(seal).set_shadows(false, false);
    };
    const int g = gold_index();
    add_seal(lying_gold_seal(), QQuaternion::fromEulerAngles(-90, 0, 0));
    // The same corner as on the lying tile: 0.72 above the base is 0.30 above the middle of the
    // 0.84 long face, and the lying badge sits 0.30 towards the back.
    add_seal(QVector3D(column_x(g), 0, STANDING_Z[row_of(g)]) + QVector3D(-0.19f, 0.72f, FACE_Z + 0.004f) * S, {});
    // The offset is turned by the rack's tilt and the badge gets the same rotation, otherwise it
    // would cut through the leaning face.
    add_seal(QVector3D(column_x(g), 0, RACK_Z[row_of(g)]) +
                 rack_rotation().rotatedVector(QVector3D(-0.19f, 0.72f, FACE_Z + 0.004f)) * S,
             rack_rotation());
#else
    // Stand-ins: boxes of the tile's size, ivory over the indigo back.
    auto group = [&](const std::vector<Inst>& src, bool standing_box) {
        auto model = Scene::model(root, "#Cube");
        // Works on a copy, because the positions, scales and colours are rewritten for boxes.
        std::vector<Inst> inst = src;
        for (auto& in : inst) {
            const QVector3D size = standing_box ? QVector3D(TILE_W, TILE_D, TILE_H) : QVector3D(TILE_W, TILE_H, TILE_D);
            // The built-in cube is centred on its origin, so it is moved half its height along the
            // tile's own up direction. For a face-down wall tile that direction points down: the
            // lower layer's 0.203 becomes a centre at 0.1015.
            in.position += in.rotation.rotatedVector(QVector3D(0, size.y() * 0.5f, 0)) * S;
            // The built-in cube is 100 units wide, so a width of 0.62 becomes a scale of 0.62 *
            // 0.7 / 100 = 0.00434.
            in.scale = size * S / 100.0f;
            const bool back_up = in.custom.w() > 0;
            in.color = back_up ? QColor(0x16, 0x37, 0x71) : (in.custom.y() > 0 ? QColor(0xF2, 0xC6, 0x5A)
                                                                                : QColor(0xF4, 0xEF, 0xE6));
        }
        model.add_material(Scene::principled_material(model.object(), {{"roughness", 0.35}}));
        auto* instancing = new SceneInstancing(model.node());
        instancing->set_instances(inst);
        model.set_instancing(instancing);
        _instancing.emplace_back(instancing);
    };
    group(lying, false);
    group(standing, true);
    group(wall, false);
    for (int i = 0; i < KIND_COUNT; ++i) {
        auto tile = Scene::model(root, "#Cube");
        // As in the groups, the box is raised by half its height, here along the leaning axis, so
        // that it tilts about its foot and not about its centre.
        tile.set_position(QVector3D(column_x(i), 0, RACK_Z[row_of(i)]) +
                          rack_rotation().rotatedVector(QVector3D(0, TILE_D * 0.5f, 0)) * S);
        tile.set_rotation(rack_rotation()).set_scale(QVector3D(TILE_W, TILE_D, RACK_H) * S / 100.0f);
        tile.add_material(Scene::principled_material(
            tile.object(), {{"baseColor", is_gold(i) ? QColor(0xF2, 0xC6, 0x5A) : QColor(0xF4, 0xEF, 0xE6)},
                            {"roughness", 0.3}}));
    }
    auto seal = Scene::model(root, "#Rectangle", {{"eulerRotation", QVector3D(-90, 0, 0)}});
    seal.set_position(lying_gold_seal()).set_scale(0.16f * S / 100.0f);
    seal.add_material(Scene::principled_material(seal.object(), {{"baseColor", QColor(0x8C, 0x24, 0x19)},
                                                                 {"lighting", 0}}));
#endif
}

// Makes one button at height y and registers it. Both branches append to _buttons and _presses
// together, so the position in one is the position in the other. The simple branch indents by 24
// itself because its parent is the bare panel; the kit branch starts at 0 in the padded column.
SceneItem ShowcaseScene::add_button(QQuickItem* parent, const QString& label, const QString& variant, double y) {
#ifdef VELMORA_HAS_KIT
    // A kit button: its own press and hover feedback; presses are counted.
    auto* b = new UiButton(label, variant, QSizeF(PANEL_W - 48, 52), parent);
    b->setPosition(QPointF(0, y));
    b->setWidth(PANEL_W - 48);
    // Captured by value in the click handler. A reference to the counter would dangle once a later
    // push_back moved the vector's storage.
    const int index = int(_buttons.size());
    _buttons.push_back(b);
    _presses.push_back(0);
    // Counted by the showcase: the connection ends with it, though the
    // button lives on in the window.
    connect(b, &StyledButton::clicked, this, [this, index] { ++_presses[size_t(index)]; });
    return SceneItem(b);
#else
    auto button = Scene::item(parent);
    button.set_rect({24, y, 272, 52});
    const QColor fill = variant == QLatin1String("primary") ? FALLBACK_CINNABAR_500
                        : variant == QLatin1String("jade")  ? FALLBACK_JADE_500
                                                            : FALLBACK_LACQUER_600;
    auto box = Scene::rectangle(button.object(), fill, {{"radius", 4}, {"border.color", FALLBACK_GOLD_500},
                                                         {"border.width", 1}});
    box.fill_parent();
    QFont f(QStringLiteral("Noto Serif CJK SC"));
    f.setWeight(QFont::Bold);
    f.setPixelSize(18);
    const QColor text_colour = FALLBACK_GOLD_300;
    auto text = Scene::text(button.object(), label, {{"font", f}, {"color", text_colour},
                                                     {"horizontalAlignment", Qt::AlignHCenter},
                                                     {"verticalAlignment", Qt::AlignVCenter},
                                                     {"renderType", 1 /* NativeRendering */}});
    text.fill_parent();
    // Press feedback through the tween engine; presses are counted.
    auto area = Scene::mouse_area(button.object());
    area.fill_parent();
    const int index = int(_buttons.size());
    _buttons.push_back(button.item());
    _presses.push_back(0);
    // The handlers hold guarded pointers and not the showcase, since these two connections have no
    // context object to end them; each checks that button and clock still exist.
    QPointer<QQuickItem> target = button.item();
    QPointer<GameClock> clock = _window->clock();
    area.connect("pressed", [target, clock](const QVariantList&) {
        if (!target || !clock) return;
        clock->create_tween(GameClock::Channel::Real)
            ->bind_to(target)
            .tween_property(target, "scale", 0.95, 0.06).set_easing(QEasingCurve::OutCubic);
    });
    area.connect("released", [target, clock](const QVariantList&) {
        if (!target || !clock) return;
        clock->create_tween(GameClock::Channel::Real)
            ->bind_to(target)
            .tween_property(target, "scale", 1.0, 0.12).set_easing(QEasingCurve::OutBack);
    });
    // This handler touches _presses, so the showcase is passed as its context. A click is reported
    // only when the release falls inside the area; dragging off the button springs it back without
    // counting.
    area.connect("clicked", [this, index](const QVariantList&) { ++_presses[size_t(index)]; }, this);
    return button;
#endif
}

#ifdef VELMORA_HAS_KIT
// Lays out the controls from y downwards by advancing y after each row. It relies on _buttons
// being empty beforehand: the first add_button call must be the leading action, because the
// effects are attached to _buttons.front().
void ShowcaseScene::build_kit_sheet(QQuickItem* column, double y) {
    // The leading action fires a gold-foil burst from itself, shakes the
    // panel and stops time for a beat.
    add_button(column, QStringLiteral("开始对局"), QStringLiteral("danger"), y);
    add_button(column, QStringLiteral("好友房间"), QStringLiteral("jade"), y + 58);
    add_button(column, QStringLiteral("设置"), QStringLiteral("secondary"), y + 116);
    QPointer<QQuickItem> panel = _panel, lead = _buttons.front();
    QPointer<SceneWindow> window = _window;
    // The cast is valid because the kit branch of add_button stores only UiButton objects. This is
    // a second handler on the same signal; it runs after the counting one, as slots run in the
    // order they were connected.
    connect(static_cast<StyledButton*>(_buttons.front()), &StyledButton::clicked, this, [panel, lead, window] {
        if (!panel || !lead) return;
        // The particles are placed in the panel's coordinates, so the button's centre, (136, 26)
        // for a 272x52 button, is mapped there from its own.
        const QPointF at = lead->mapToItem(panel, QPointF(lead->width() / 2, lead->height() / 2));
        JuiceManager::spawn_gold_foil_particles(panel, at, QSizeF(110, 18), 32, DozidezAvezo::GOLD_300, true, 1.1);
        JuiceManager::trigger_canvas_shake(panel, 9, 0.22);
        if (window) JuiceManager::trigger_hitstop(window->clock(), 0.06);
    });
    // Three buttons at a step of 58, each 52 high with a gap of 6.
    y += 174;

    // round seal buttons; the sound one swaps its icon
    const QStringList icons = {"home", "rules", "audio_on", "settings", "sparkle"};
    const QStringList tips = {"返回主页", "规则", "声音", "设置", "演出鉴赏"};
    for (int i = 0; i < icons.size(); ++i) {
        auto* ib = new UiIconButton(icons[i], tips[i], 48, column);
        // A step of 56 is 48 plus a gap of 8. The fifth button ends at 4 * 56 + 48 = 272, exactly
        // the column's width, so a sixth would not fit.
        ib->setPosition(QPointF(i * 56, y));
        _kit.push_back(ib);
        if (icons[i] == QLatin1String("audio_on")) {
            QPointer<UiIconButton> self = ib;
            connect(ib, &StyledButton::clicked, this, [self] {
                if (!self) return;
                // The icon shown is itself the state: the next one is chosen from the current
                // name, with no separate flag to keep in step.
                self->set_icon_name(self->icon_name() == QLatin1String("audio_on") ? QStringLiteral("audio_off")
                                                                                    : QStringLiteral("audio_on"));
            });
        }
    }
    y += 56;

    auto* seg = new UiSegmented({QVariantMap{{"id", "balanced"}, {"label", "均衡"}},
                                 QVariantMap{{"id", "high"}, {"label", "高画质"}},
                                 QVariantMap{{"id", "ultra"}, {"label", "极致"}}},
                                QStringLiteral("high"), column);
    seg->setPosition(QPointF(0, y));
    seg->setWidth(PANEL_W - 48);
    _kit.push_back(seg);
    y += 56;

    // the owner flips a toggle and shows it
    auto* pill = new UiToggle(QStringLiteral("镜头震动"), QString(), DozidezAvezo::JADE_500, QSizeF(128, 48), false, column);
    pill->setPosition(QPointF(0, y));
    pill->set_active(true);
    _kit.push_back(pill);
    int i = 0;
    for (const char* mark : {"和", "谋"}) {
        auto* t = new UiToggle(QString::fromUtf8(mark), QString(), DozidezAvezo::JADE_500, QSizeF(48, 48), true, column);
        // The pill is 128 wide and followed by a gap of 16, hence 144. The two round toggles then
        // cover 144 to 192 and 204 to 252.
        t->setPosition(QPointF(144 + 60 * i++, y));
        _kit.push_back(t);
    }
    // Runs after every control has been added to _kit, so one loop wires all the toggles. The cast
    // gives null for the icon buttons and the segmented control, which are passed over.
    for (QQuickItem* k : _kit) {
        if (auto* t = qobject_cast<UiToggle*>(k)) {
            QPointer<UiToggle> self = t;
            connect(t, &StyledButton::clicked, this, [self] {
                if (self) self->set_active(!self->active());
            });
        }
    }
}
#endif

void ShowcaseScene::build_panel() {
    QQuickItem* layer = _window->layer(QStringLiteral("hud"));
    const double w = PANEL_W;
    auto panel = Scene::item(layer);
    _panel = panel.item();
    // Keeps the panel 20 px from the top, right and bottom. A layer of 1280x720 gives a 320x680
    // panel at (940, 20); below a height of 240 the panel stays 200 high and runs past the margin.
    auto place = [this, layer, w] {
        _panel->setPosition({layer->width() - w - 20, 20});
        _panel->setSize({w, std::max(200.0, layer->height() - 40)});
    };
    connect(layer, &QQuickItem::widthChanged, _panel, place);
    connect(layer, &QQuickItem::heightChanged, _panel, place);
    // The signals fire only on a change, so the first placement has to be made by hand.
    place();

    struct Line { QString text; QFont font; QColor colour; };
    std::vector<Line> lines;
#ifdef VELMORA_HAS_KIT
    // the kit's solid modal panel; the sheet is one column inside it
    auto* kit_panel = new UiPanel(18, 24, 18, true, DozidezAvezo::GOLD_500, _panel);
    SceneItem(kit_panel).fill_parent();
    QQuickItem* column = Scene::item(kit_panel).item();
    QFont title = DozidezAvezo::get_font();
    title.setPixelSize(DozidezAvezo::FONT_MODAL_TITLE);
    QFont section = DozidezAvezo::get_font();
    section.setPixelSize(DozidezAvezo::FONT_SECTION);
    QFont body = DozidezAvezo::get_sans_font();
    body.setPixelSize(DozidezAvezo::FONT_BODY);
    QFont meta = DozidezAvezo::get_sans_font();
    meta.setPixelSize(DozidezAvezo::FONT_META);
    QFont tnum = DozidezAvezo::get_tnum_font();
    tnum.setPixelSize(DozidezAvezo::FONT_SECTION);
    QFont callig = DozidezAvezo::get_calligraphy_font();
    callig.setPixelSize(34);
    const QColor gold = DozidezAvezo::GOLD_300, text = DozidezAvezo::COLOR_TEXT,
                 muted = DozidezAvezo::COLOR_TEXT_MUTED, jade = DozidezAvezo::COLOR_JADE_BRIGHT;
#else
    auto bg = Scene::rectangle(_panel, FALLBACK_LACQUER_800, {{"radius", 6}, {"border.color", FALLBACK_GOLD_500},
                                                              {"border.width", 1}});
    bg.fill_parent();
    QFont title(QStringLiteral("Noto Serif CJK SC"));
    title.setWeight(QFont::Bold);
    title.setPixelSize(26);
    QFont section = title;
    section.setPixelSize(20);
    QFont body(QStringLiteral("Noto Serif CJK SC"));
    body.setWeight(QFont::Medium);
    body.setPixelSize(16);
    QFont meta = body;
    meta.setPixelSize(14);
    QFont tnum = section;
    QFont callig(QStringLiteral("LXGW WenKai"));
    callig.setPixelSize(34);
    const QColor gold = FALLBACK_GOLD_300, text = FALLBACK_IVORY_100, muted(0x94, 0x9D, 0xAA), jade(0x3B, 0xA0, 0x86);
#endif
    lines = {
        {QStringLiteral("福州开金 · 牌谱"), title, gold},
        {QStringLiteral("金玉满堂"), callig, gold},
        {QStringLiteral("四十二种牌：万、筒、条、风、箭、花"), body, text},
        {QStringLiteral("本局金牌：五筒"), section, jade},
        {QStringLiteral("+1280   -360   08:15"), tnum, text},
        {QStringLiteral("平放 · 立牌 · 手牌 · 牌背"), meta, muted},
    };
#ifdef VELMORA_HAS_KIT
    QQuickItem* host = column;
    const double x0 = 0, gap = 6;
    double y = 0;
#else
    QQuickItem* host = _panel;
    const double x0 = 24, gap = 12;
    double y = 22;
#endif
    for (const auto& l : lines) {
        auto t = Scene::text(host, l.text, {{"font", l.font}, {"color", l.colour},
                                            {"textFormat", Qt::PlainText},
                                            {"renderType", 1 /* NativeRendering */}});
        t.set_pos(x0, y);
        // The step follows the line's own font height, so a changed font or size pushes down
        // everything below, the buttons included.
        y += QFontMetricsF(l.font).height() + gap;
    }
#ifdef VELMORA_HAS_TILES
    // 2D tile cards as the interface rows show them, gold one included.
    double x = x0;
    for (const char* k : {"1m", "9p", GOLD_KIND, "7s", "4z", "2f"}) {
        QQuickItem* card = TileMeshFactory::make_2d_tile_widget(QString::fromLatin1(k), QString::fromLatin1(k) == GOLD_KIND,
                                                                QSizeF(36, 50), host);
        card->setPosition({x, y});
        // Cards 36 wide with a gap of 8: the six end at 5 * 44 + 36 = 256, inside the 272
        // available.
        x += 44;
    }
    y += 64;
#endif
#ifdef VELMORA_HAS_KIT
    // A calligraphic title over the 3D view, with the kit's wide outline.
    auto* banner = new OutlinedTextItem(layer);
    QFont banner_font = DozidezAvezo::get_calligraphy_font();
    banner_font.setPixelSize(44);
    banner->set_font(banner_font);
    banner->set_text(QStringLiteral("福州十六张 · 开金"));
    banner->set_color(DozidezAvezo::GOLD_300);
    banner->set_outline(DozidezAvezo::INK_900, 5);
    // Has to follow the font, text and outline, since the implicit size is read here once and a
    // later change would not resize the item.
    banner->setSize({banner->implicitWidth(), banner->implicitHeight()});
    banner->setPosition({36, 28});
#endif
#ifdef VELMORA_HAS_KIT
    build_kit_sheet(column, y);
#else
    add_button(_panel, QStringLiteral("开始对局"), QStringLiteral("primary"), y);
    add_button(_panel, QStringLiteral("好友房间"), QStringLiteral("jade"), y + 64);
    add_button(_panel, QStringLiteral("设置"), QStringLiteral("secondary"), y + 128);
#endif
}
