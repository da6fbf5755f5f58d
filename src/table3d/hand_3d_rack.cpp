/*
 * Shows the viewer's own tiles and melds as 3D models and turns pointer events into selection,
 * hover and drag motion. sync_view rebuilds the tile entries, relayout turns the tile count and
 * viewport into slots, and on_tick moves each tile from its current pose toward its slot plus
 * whatever the gesture adds. The w_ fields remember what was last written to the scene, so
 * unchanged values cost no property write. Hit tests and bounds are computed from the stored
 * projection and poses, so a change of camera, viewport, hand or melds has to be followed by
 * relayout.
 */
#include "hand_3d_rack.h"

#include <QEventPoint>
#include <QHoverEvent>
#include <QInputDevice>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQuick3DObject>
#include <QQuickItem>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app_config.h"
#include "audio_manager.h"
#include "fuzhou_evaluator.h"
#include "game_clock.h"
#include "game_state.h"
#include "resource_locator.h"
#include "scene_factory.h"
#include "scene_window.h"
#include "tile_mesh_factory.h"
#include "tween.h"

namespace G = HandRackGeom;
using Kind = PointerRecord::Kind;

namespace {

constexpr float RAD_TO_DEG = float(180.0 / std::numbers::pi);
// #Rectangle and #Cube are 100 units across.
constexpr float BUILTIN_MESH_UNIT = 0.01f;
// In the tile mesh's own units. attach_badge places the badge here, and get_hand_bounds_screen
// projects the same position and size, so the measured seal matches the drawn one.
const QVector3D SEAL_POS{-0.2f, 0.728f, 0.202f};
constexpr float SEAL_SIZE = 0.196f;
constexpr float SHADOW_SX = 0.255f, SHADOW_SY = 0.1f;
const QColor SHADOW_RGB = QColor::fromRgbF(0.006f, 0.008f, 0.016f);
// Start offsets from the slot for new tiles. They apply when relayout runs without snap; a drawn
// tile comes in from farther to the right than the others.
const QVector3D SPAWN_OFFSET{0.08f, 0.055f, 0.02f};
const QVector3D SPAWN_OFFSET_DRAWN{0.18f, 0.055f, 0.02f};
const QVector3D DISCARD_NUDGE{0, 0.08f, -0.05f};
// Multiplied by the tile's index: at index 10 a reused tile waits 0.12 s before it glides to its
// new slot.
constexpr double SORT_STAGGER_SEC = 0.012;
constexpr double SELECT_RAISE = 0.036;
// Tile i starts after i * 0.014 s and takes 0.22 s to stand up. With 13 tiles the last one starts
// at 0.168 s and is upright at 0.388 s.
constexpr double WAVE_TIP_DEG = -24, WAVE_SEC = 0.22, WAVE_STAGGER_SEC = 0.014;
constexpr int WAVE_MIN_TILES = 10;

// Sizes are in rack units. build multiplies them by BUILTIN_MESH_UNIT, so a width of 0.19 becomes
// a scale of 0.0019 on the 100-unit cube.
struct BarStyle {
    QVector3D size;
    QColor color;
};
// best, second, third; the unshaded bars show their colour as is, which is
// already the colour of their glow
const BarStyle BARS[3] = {
    {{0.19f, 0.012f, 0.014f}, QColor::fromRgbF(0.369f, 0.918f, 0.831f, 0.96f)},
    {{0.145f, 0.008f, 0.014f}, QColor::fromRgbF(0.247f, 0.561f, 0.486f, 0.58f)},
    {{0.145f, 0.008f, 0.014f}, QColor::fromRgbF(0.247f, 0.561f, 0.486f, 0.58f)},
};

// Gives an invalid property for a null object or an unknown name. Writing through such a handle
// does nothing and returns false, so a material lacking the property needs no special case.
QMetaProperty find_property(QObject* obj, const char* name) {
    if (!obj) return {};
    const QMetaObject* mo = obj->metaObject();
    const int idx = mo->indexOfProperty(name);
    return idx >= 0 ? mo->property(idx) : QMetaProperty();
}

// The units are mixed: pitch comes in degrees, while yaw and roll are radians and are converted
// here. A yaw of 0.1 becomes about 5.73 degrees.
QQuaternion tile_rotation(float pitch_deg, float yaw, float roll) {
    return QQuaternion::fromEulerAngles(pitch_deg, yaw * RAD_TO_DEG, roll * RAD_TO_DEG);
}

bool is_touchscreen(const QPointingDevice* d) {
    return d && d->type() == QInputDevice::DeviceType::TouchScreen;
}

// Covers the fraction k of the remaining distance: from 0 toward 1 with k = 0.3 it gives 0.3, then
// 0.51. The snap within 1e-6 makes the value land exactly on the target, which lets the equality
// checks in write_node stop the writes.
float approach(float cur, float target, float k) {
    const float next = cur + (target - cur) * k;
    return std::abs(target - next) < 1e-6f ? target : next;
}

// Needs at least one point, since an empty list would leave the inverted start values in the
// result.
QRectF bounds_of(std::initializer_list<QPointF> pts) {
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    for (const QPointF& p : pts) {
        x0 = std::min(x0, p.x()), x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y()), y1 = std::max(y1, p.y());
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

}  // namespace

// The rack's share of unhandled input: a transparent item in the lowest 2D
// layer, so Qt Quick hands it only what no control above took. It turns
// events into pointer records and nothing else.
class RackInputItem : public QQuickItem {
public:
    RackInputItem(Hand3DRack* rack, QQuickItem* parent) : QQuickItem(parent), _rack(rack) {
        setObjectName(QStringLiteral("Hand3DRackInput"));
        // With all buttons accepted, presses of the other buttons arrive here too and are recorded
        // with left_button false.
        setAcceptedMouseButtons(Qt::AllButtons);
        setAcceptHoverEvents(true);
        setAcceptTouchEvents(true);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override { mouse(Kind::MousePress, e); }
    void mouseReleaseEvent(QMouseEvent* e) override { mouse(Kind::MouseRelease, e); }
    void mouseMoveEvent(QMouseEvent* e) override { mouse(Kind::MouseMove, e); }
    void hoverEnterEvent(QHoverEvent* e) override { mouse(Kind::MouseMove, e); }
    void hoverMoveEvent(QHoverEvent* e) override { mouse(Kind::MouseMove, e); }
    // Leaving the item (the pointer went onto a control, or out of the
    // window) is moving off every tile.
    void hoverLeaveEvent(QHoverEvent* e) override {
        PointerRecord r;
        r.kind = Kind::MouseMove;
        // A point far outside the view lies on no tile, so an ordinary move record is enough to
        // end a hover.
        r.point = QPointF(-1e6, -1e6);
        r.from_touch = is_touchscreen(e->pointingDevice());
        r.time_ms = std::int64_t(e->timestamp());
        _rack->handle_pointer(r);
    }
    // Once the grab is lost the release goes elsewhere, so the gesture is ended with a Cancel
    // record instead of waiting for it.
    void mouseUngrabEvent() override { cancel(); }
    void touchUngrabEvent() override { cancel(); }
    void touchEvent(QTouchEvent* e) override {
        if (e->type() == QEvent::TouchCancel) {
            cancel();
            return;
        }
        // One touch event can carry several fingers. Each changed point becomes its own record
        // with its own finger id.
        for (const QEventPoint& p : e->points()) {
            PointerRecord r;
            switch (p.state()) {
            case QEventPoint::State::Pressed: r.kind = Kind::TouchPress; break;
            case QEventPoint::State::Released: r.kind = Kind::TouchRelease; break;
            case QEventPoint::State::Updated: r.kind = Kind::TouchMove; break;
            // Continues the loop, not the switch: a finger that did not move produces no record.
            default: continue;
            }
            r.point = p.position();
            r.finger = p.id();
            r.from_touch = true;
            r.time_ms = std::int64_t(e->timestamp());
            _rack->handle_pointer(r);
        }
        // Accepting the press is what keeps the later updates and the release of these points
        // coming to this item.
        e->accept();
    }

private:
    void mouse(Kind kind, QSinglePointEvent* e) {
        PointerRecord r;
        r.kind = kind;
        r.point = e->position();
        // button() names the button that caused the event, which is none for a move. Moves are
        // therefore marked as left explicitly, while a right press keeps false.
        r.left_button = e->button() == Qt::LeftButton || kind == Kind::MouseMove;
        r.from_touch = is_touchscreen(e->pointingDevice());
        r.time_ms = std::int64_t(e->timestamp());
        _rack->handle_pointer(r);
        e->accept();
    }
    void cancel() {
        PointerRecord r;
        r.kind = Kind::Cancel;
        _rack->handle_pointer(r);
    }
    Hand3DRack* _rack;
};

// ------------------------------------------------------------------ setup

Hand3DRack::Hand3DRack(SceneWindow* window, QObject* parent_node, Services services, QObject* parent)
    : QObject(parent), _window(window), _svc(std::move(services)) {
    _root = Scene::node(parent_node);
    _root.object()->setObjectName(QStringLiteral("Hand3DRack"));
    build();
}

Hand3DRack::~Hand3DRack() {
    // Goes first because it still writes to the tile nodes, which are destroyed together with the
    // root below.
    stop_deal_wave();
    // The input item is a child of the window's UI root, not of the rack, and holds a plain
    // pointer back to the rack. It must not outlive it.
    delete _input.data();
    _root.destroy();
}

AppConfig* Hand3DRack::config() const { return _svc.config ? _svc.config : AppConfig::instance(); }

GameClock* Hand3DRack::clock() const {
    // A clock passed in with the services wins over the window's, and the global one comes last.
    // The tick connection, the deal wave and the flash all ask here, so they run on the same time.
    if (_svc.clock) return _svc.clock;
    if (_window) return _window->clock();
    return GameClock::instance();
}

void Hand3DRack::build() {
    // The shared back material and the shadow texture have to exist before the first tile is made,
    // because make_tile_node and make_shadow read them. The final relayout needs the holders and
    // the projection inputs in place.
    _root.set_position({0, float(G::BASE_RACK_Y), float(G::BASE_RACK_Z)})
        .set_euler({float(G::BASE_RACK_PITCH_DEG), 0, 0});

    AppConfig* cfg = config();
    _back_mat = TileMeshFactory::create_back_material(cfg ? cfg->tile_back_id : QString(), true);
    // One back material serves all the tiles. It hangs under the root, since under a tile it would
    // go away when that tile is destroyed.
    if (_back_mat) SceneFactory::reparent(_back_mat, _root.object());
    _seal_mat = TileMeshFactory::create_gold_seal_material();
    QUrl shadow_url = ResourceLocator::url(SHADOW_TEXTURE);
    if (shadow_url.isEmpty()) shadow_url = ResourceLocator::url(SHADOW_TEXTURE_FALLBACK);
    if (!shadow_url.isEmpty()) _shadow_texture = Scene::texture(_root.object(), shadow_url).object();

    // Behind the tiles, facing the camera squarely: a soft dark ground that
    // lifts the rack off whatever the table shows there.
    const QUrl vignette = ResourceLocator::url(VIGNETTE_SHADER);
    if (!vignette.isEmpty()) {
        _vignette = Scene::model(_root.object(), QStringLiteral("#Rectangle"));
        _vignette.object()->setObjectName(QStringLiteral("HandGroundingVignette"));
        // The root is pitched by BASE_RACK_PITCH_DEG, and the opposite pitch here cancels it.
        _vignette.set_position({0, -0.04f, -0.34f})
            .set_euler({float(-G::BASE_RACK_PITCH_DEG), 0, 0})
            .set_scale(QVector3D(9.2f, 1.38f, 1) * BUILTIN_MESH_UNIT);
        _vignette.set_shadows(false, false);
        _vignette.add_material(Scene::material_from_file(vignette, _vignette.object(), {{"max_opacity", 0.64}}));
    }

    _hand_shadow_holder = Scene::node(_root.object());
    _meld_shadow_holder = Scene::node(_root.object());
    _hand_holder = Scene::node(_root.object());
    _meld_holder = Scene::node(_root.object());
    static const QByteArray bar_decl = "import QtQuick3D\n"
                                       "PrincipledMaterial { lighting: PrincipledMaterial.NoLighting;"
                                       " alphaMode: PrincipledMaterial.Blend }\n";
    // The three bars are made once and stay for the life of the rack. on_tick shows, hides and
    // moves them; index 0 is the best recommendation.
    for (int r = 0; r < 3; ++r) {
        SceneModel bar = Scene::model(_root.object(), QStringLiteral("#Cube"));
        bar.object()->setObjectName(QStringLiteral("CoachBar%1").arg(r));
        bar.set_shadows(false, false);
        bar.set_scale(BARS[r].size * BUILTIN_MESH_UNIT).set_visible(false);
        bar.add_material(SceneFactory::create_from_qml(bar_decl, bar.object(), {{"baseColor", BARS[r].color}}));
        _bars[size_t(r)] = bar;
    }

    if (_window) {
        if (QQuickItem* view = _window->view3d().item()) {
            // Snapping keeps the tiles on their slots while the window is being resized, instead
            // of having them glide after each new size.
            const auto on_resize = [this] { relayout(true); };
            connect(view, &QQuickItem::widthChanged, this, on_resize);
            connect(view, &QQuickItem::heightChanged, this, on_resize);
        }
        auto* input = new RackInputItem(this, _window->ui_root());
        input->setZ(-1);  // below every layer of the window
        SceneItem(input).fill_parent();
        _input = input;
    }
    // Uses the scaled time, so the rack's motion slows or stops with the game clock. With `this`
    // as context the connection ends when the rack is destroyed.
    if (GameClock* c = clock())
        connect(c, &GameClock::ticked, this, [this](double scaled_dt, double) { on_tick(scaled_dt); });
    relayout(true);
}

QQuickItem* Hand3DRack::input_item() const { return _input; }

void Hand3DRack::bind_camera(const SceneNode& camera) {
    _camera = camera;
    relayout(true);
}

double Hand3DRack::camera_fov() const {
    return _camera ? _camera.get(QStringLiteral("fieldOfView")).toDouble() : G::FALLBACK_FOV_DEG;
}

QSizeF Hand3DRack::viewport_size() const {
    if (_window)
        if (QQuickItem* view = _window->view3d().item()) return view->size();
    return {};
}

// ------------------------------------------------------------------ nodes

const Hand3DRack::NodeProps& Hand3DRack::props_of(QObject* model) const {
    // Every node of the rack is a Model of one component: one lookup serves all.
    if (model && model->metaObject() != _node_props.mo) {
        // Looks the four names up again only when the component's meta-object differs from the
        // cached one. A null model gets the cached set back, so callers check the object before
        // writing.
        _node_props.mo = model->metaObject();
        _node_props.position = find_property(model, "position");
        _node_props.rotation = find_property(model, "rotation");
        _node_props.scale = find_property(model, "scale");
        _node_props.visible = find_property(model, "visible");
    }
    return _node_props;
}

void Hand3DRack::write_vec(QObject* obj, const QMetaProperty& p, const QVector3D& v) {
    if (obj) p.write(obj, QVariant::fromValue(v));
}

void Hand3DRack::write_node(TileEntry& e, const QVector3D& pos, const QQuaternion& rot) {
    QObject* o = e.node.object();
    if (!o) return;
    const NodeProps& p = props_of(o);
    // Position and rotation are compared separately, so a tile that only turns does not rewrite
    // its position. node_pos is what tile_pose and hit_test read; moving a tile's node by another
    // route would leave its hit box behind.
    if (pos != e.w_pos) {
        p.position.write(o, QVariant::fromValue(pos));
        e.w_pos = pos;
    }
    if (rot != e.w_rot) {
        p.rotation.write(o, QVariant::fromValue(rot));
        e.w_rot = rot;
    }
    e.node_pos = pos;
}

void Hand3DRack::write_highlight(TileEntry& e, const QColor* color, double amount) {
    if (!e.mat) return;
    // A null colour keeps the last one and changes the amount alone, which is how on_tick switches
    // a highlight off.
    if (color && *color != e.w_color) {
        e.p_color.write(e.mat, QVariant::fromValue(*color));
        e.w_color = *color;
    }
    if (amount != e.w_amount) {
        e.p_amount.write(e.mat, QVariant::fromValue(amount));
        e.w_amount = amount;
    }
}

SceneModel Hand3DRack::make_tile_node(QObject* holder, const QString& kind, bool gold, QObject** mat_out,
                                      const QVector3D& scale) {
    SceneModel m = Scene::model(holder);
    m.set_geometry(TileMeshFactory::get_hand_tile_mesh());
    QObject* face = TileMeshFactory::create_porcelain_material();
    if (face) {
        // The face material belongs to the tile's model because it carries this tile's own atlas
        // index, gold flag and highlight. The caller gets it through mat_out to change these
        // later.
        SceneFactory::reparent(face, m.object());
        SceneFactory::set_all(face, {{"hand_rack_mode", 1.0},
                                     {"tile_index", double(FuzhouEvaluator::kind_to_atlas_index(kind.toStdString()))},
                                     {"is_gold", gold ? 1.0 : 0.0}});
        m.add_material(face);
    } else {
        // Materials match the mesh's subsets by their position in the list. This plain one keeps
        // the first place filled so the back material still lands second. mat_out is then null,
        // and write_highlight skips the tile.
        m.add_material(Scene::principled_material(m.object(), {{"baseColor", QColor(0xF6, 0xF1, 0xE6)}}));
    }
    if (_back_mat) m.add_material(_back_mat);
    m.set_shadows(false, false);
    m.set_scale(scale);
    if (gold) attach_badge(m);
    *mat_out = face;
    return m;
}

SceneModel Hand3DRack::make_shadow(QObject* holder, double alpha, float sx, float sy, QObject** mat_out) {
    *mat_out = nullptr;
    // Without a texture the result is an empty model and a null material, so code that uses a
    // shadow tests the node first.
    if (!_shadow_texture) return {};
    static const QByteArray decl = "import QtQuick3D\n"
                                   "PrincipledMaterial { lighting: PrincipledMaterial.NoLighting;"
                                   " alphaMode: PrincipledMaterial.Blend }\n";
    SceneModel s = Scene::model(holder, QStringLiteral("#Rectangle"));
    s.set_shadows(false, false);
    // Rotated by -90 degrees about X, the upright rectangle lies flat, so sy becomes its depth
    // along the rack.
    s.set_euler({-90, 0, 0}).set_scale(QVector3D(sx, sy, 1) * BUILTIN_MESH_UNIT);
    QColor c = SHADOW_RGB;
    c.setAlphaF(float(alpha));
    QObject* mat = SceneFactory::create_from_qml(
        decl, s.object(), {{"baseColor", c}, {"baseColorMap", QVariant::fromValue<QObject*>(_shadow_texture)}});
    s.add_material(mat);
    *mat_out = mat;
    return s;
}

void Hand3DRack::attach_badge(const SceneModel& tile) {
    // The lookup by object name makes a second call harmless: sync_view may ask again for a tile
    // that already carries the badge.
    if (!tile || tile.object()->findChild<QObject*>(QStringLiteral("GoldSealBadge"), Qt::FindDirectChildrenOnly))
        return;
    SceneModel badge = Scene::model(tile.object(), QStringLiteral("#Rectangle"));
    badge.object()->setObjectName(QStringLiteral("GoldSealBadge"));
    badge.set_position(SEAL_POS).set_scale(QVector3D(SEAL_SIZE, SEAL_SIZE, 1) * BUILTIN_MESH_UNIT);
    badge.set_shadows(false, false);
    if (_seal_mat) badge.add_material(_seal_mat);
}

void Hand3DRack::remove_badge(const SceneModel& tile) {
    if (!tile) return;
    if (QObject* b = tile.object()->findChild<QObject*>(QStringLiteral("GoldSealBadge"), Qt::FindDirectChildrenOnly))
        SceneObject(b).destroy();
}

Hand3DRack::TileEntry Hand3DRack::make_tile_entry(const Tile& t, bool gold, bool drawn) {
    TileEntry e;
    e.tile = t;
    e.kind = QString::fromStdString(t.kind);
    e.is_gold = gold;
    e.is_drawn = drawn;
    e.node = make_tile_node(_hand_holder.object(), e.kind, gold, &e.mat, G::tile_scale());
    // The property handles are looked up once per material here, because on_tick may write through
    // them each frame.
    e.p_amount = find_property(e.mat, "highlight_amount");
    e.p_color = find_property(e.mat, "highlight_color");
    // A provisional place only. The relayout that follows sees spawn_new and puts the tile on its
    // slot or at its spawn offset.
    const QVector3D start = drawn ? G::DRAWN_LIFT : QVector3D();
    e.base_pos = e.cur_pos = start;
    write_node(e, start, QQuaternion());
    e.shadow_node = make_shadow(_hand_shadow_holder.object(), drawn ? 0.68 : 0.86, SHADOW_SX, SHADOW_SY, &e.shadow_mat);
    e.p_shadow_color = find_property(e.shadow_mat, "baseColor");
    e.spawn_new = true;
    return e;
}

Hand3DRack::TileEntry* Hand3DRack::entry_by_id(int tile_id) {
    // The pointer is good only until _tiles changes. The flash callbacks therefore keep the tile's
    // id and ask again each time.
    for (TileEntry& e : _tiles)
        if (e.tile.id == tile_id) return &e;
    return nullptr;
}

// ------------------------------------------------------------------ views

void Hand3DRack::sync_view(const PlayerView& view) {
    // The wave's tweens address tiles by index. They have to stop before the list is reordered, or
    // they would tip whichever tile moved into that index.
    stop_deal_wave();
    const QString gold = view.gold_kind ? QString::fromStdString(*view.gold_kind) : QString();
    const bool gold_changed = gold != _gold_kind;
    _gold_kind = gold;
    _meld_gold_kind = gold;
    _can_discard = view.available_actions.can_discard;
    const bool round_end = view.phase == Phase::ROUND_END;
    set_visible(!round_end);
    // The gesture also works with tile indices, so it is reset before the entries behind them
    // change.
    _gesture.reset_for_view();

    // A seat outside the list, such as -1, leaves the melds from the previous view in place.
    if (view.viewer_seat >= 0 && view.viewer_seat < int(view.seats.size()))
        _own_melds = view.seats[size_t(view.viewer_seat)].melds;
    rebuild_melds_row();

    // An empty hand still needs a relayout, because the melds were rebuilt just above and have no
    // position yet.
    if (view.hand.empty() || round_end) {
        clear_hand();
        _has_drawn = false;
        relayout(true);
        return;
    }

    // hand order: sorted by kind (gold first) and id, the drawn tile last
    TileList order;
    order.reserve(view.hand.size());
    std::optional<Tile> drawn;
    for (const Tile& t : view.hand) {
        if (!drawn && view.just_drawn_tile_id && t.id == *view.just_drawn_tile_id) drawn = t;
        else order.push_back(t);
    }
    const std::string gold_std = gold.toStdString();
    // Breaking ties by id gives equal tiles the same order in each view, whatever order the hand
    // arrives in. Ids 7 and 3 of one kind end up as 3, 7, so twins do not swap places between two
    // views.
    std::stable_sort(order.begin(), order.end(), [&](const Tile& a, const Tile& b) {
        const int ka = FuzhouEvaluator::sort_key(a.kind, gold_std), kb = FuzhouEvaluator::sort_key(b.kind, gold_std);
        return ka != kb ? ka < kb : a.id < b.id;
    });
    // Appended after the sort to stay at the end, where relayout looks for it through back(). When
    // a later view no longer names it as just drawn, it is sorted in and glides to its place.
    if (drawn) order.push_back(*drawn);
    _has_drawn = drawn.has_value();

    // old entries by id, for reuse
    std::vector<TileEntry> old = std::move(_tiles);
    // A moved-from vector is valid but has no guaranteed content, so it is emptied explicitly
    // before refilling.
    _tiles.clear();
    std::vector<bool> taken(old.size(), false);
    // Stays false when no old tile survives, as with a first deal. relayout then snaps the whole
    // hand into place instead of gliding it.
    bool reused = false;
    for (const Tile& t : order)
        for (size_t j = 0; j < old.size(); ++j)
            if (!taken[j] && old[j].tile.id == t.id && t.id >= 0 && old[j].node) reused = true;

    for (size_t i = 0; i < order.size(); ++i) {
        const Tile& t = order[i];
        const bool is_gold = !gold.isEmpty() && gold_std == t.kind;
        const bool is_drawn = drawn && i + 1 == order.size();
        // Finds an old entry that is still free. `taken` keeps two tiles with the same id from
        // claiming one node, and a negative id matches nothing, so such a tile gets a new node
        // each time.
        size_t j = 0;
        while (j < old.size() && (taken[j] || old[j].tile.id != t.id || t.id < 0 || !old[j].node)) ++j;
        if (j < old.size()) {
            taken[j] = true;
            // Moving the whole entry keeps its current pose and its w_ values. The tile glides on
            // from where it stands, and the write cache still agrees with the node.
            TileEntry e = std::move(old[j]);
            e.tile = t;
            e.kind = QString::fromStdString(t.kind);
            e.is_drawn = is_drawn;
            if (gold_changed || e.is_gold != is_gold) {
                e.is_gold = is_gold;
                if (e.mat) SceneFactory::set(e.mat, QStringLiteral("is_gold"), is_gold ? 1.0 : 0.0);
                if (is_gold) attach_badge(e.node);
                else remove_badge(e.node);
            }
            e.spawn_new = false;
            // Takes effect only if the relayout below does not snap, since snapping sets the delay
            // back to 0.
            e.sort_delay = double(i) * SORT_STAGGER_SEC;
            _tiles.push_back(std::move(e));
        } else {
            _tiles.push_back(make_tile_entry(t, is_gold, is_drawn));
        }
    }
    for (size_t j = 0; j < old.size(); ++j) {
        // The nodes of taken entries now belong to _tiles and must survive. The rest have left the
        // hand and go together with their shadows.
        if (taken[j]) continue;
        old[j].node.destroy();
        old[j].shadow_node.destroy();
    }
    relayout(!reused);
}

void Hand3DRack::clear_hand() {
    for (TileEntry& e : _tiles) {
        e.node.destroy();
        e.shadow_node.destroy();
    }
    _tiles.clear();
    for (size_t r = 0; r < _bars.size(); ++r) {
        _bars[r].set_visible(false);
        // Reset together with the node's own flag: on_tick writes visibility only when it differs
        // from this value, so the two have to agree.
        _bar_shown[r] = false;
    }
}

void Hand3DRack::set_melds(const std::vector<Meld>& melds, const QString& gold_kind, bool relayout_now) {
    // With relayout_now false the melds are merely stored, and the nodes on screen stay as they
    // were until the next rebuild. An empty gold_kind keeps the gold kind known so far.
    _own_melds = melds;
    if (!gold_kind.isEmpty()) _meld_gold_kind = gold_kind;
    if (!relayout_now) return;
    rebuild_melds_row();
    relayout(true);
}

void Hand3DRack::rebuild_melds_row() {
    // Builds the row anew each time. New nodes have no place until relayout runs, and
    // _layout.melds is read by the same index as _melds, so both callers follow up with relayout.
    for (MeldEntry& m : _melds) {
        m.node.destroy();
        m.shadow_node.destroy();
    }
    _melds.clear();
    for (size_t g = 0; g < _own_melds.size(); ++g) {
        const Meld& meld = _own_melds[g];
        const bool concealed = meld.type == MeldType::CONCEALED_KONG;
        for (size_t t = 0; t < meld.tiles.size(); ++t) {
            const QString kind = meld.tiles[t].kind.empty() ? QStringLiteral("1m") : QString::fromStdString(meld.tiles[t].kind);
            MeldEntry m;
            m.group_idx = int(g);
            m.tile_idx = int(t);
            // Of a concealed kong's four tiles the outer two lie face down: indices 0 and 3 are
            // down, 1 and 2 are up. A face-down tile is not marked gold either, so it gets no
            // badge.
            m.face_down = concealed && (t == 0 || t == 3);
            m.is_gold = !m.face_down && !_meld_gold_kind.isEmpty() && kind == _meld_gold_kind;
            // Meld tiles take no highlight and their shadows do not fade, so neither material is
            // kept.
            QObject* mat = nullptr;
            m.node = make_tile_node(_meld_holder.object(), kind, m.is_gold, &mat, G::meld_tile_scale());
            QObject* shadow_mat = nullptr;
            m.shadow_node = make_shadow(_meld_shadow_holder.object(), 0.84, SHADOW_SX * G::MELD_SCALE_RATIO,
                                        SHADOW_SY * G::MELD_SCALE_RATIO, &shadow_mat);
            _melds.push_back(m);
        }
    }
}

void Hand3DRack::relayout(bool snap) {
    // Computes the slots and rebuilds the projection in both modes. With snap the tiles are put on
    // their slots at once; without it only their goals change and on_tick does the gliding.
    HandRackLayoutInput in;
    in.viewport = viewport_size();
    if (_camera) in.fov_deg = camera_fov();
    if (AppConfig* cfg = config()) in.safe_margins = cfg->get_safe_margins(in.viewport);
    in.hand_count = int(_tiles.size());
    in.has_drawn = !_tiles.empty() && _tiles.back().is_drawn;
    in.meld_tiles.reserve(_melds.size());
    for (const MeldEntry& m : _melds) in.meld_tiles.push_back({m.group_idx, m.face_down});
    _layout = fit_hand_rack(in);
    _root.set_position(_layout.rack_pos);
    // Built from the same layout that has just moved the root. If one changed without the other,
    // hit boxes and screen bounds would drift away from the drawn tiles.
    _proj = HandRackProjection(_layout.viewport, _layout.fov_deg, _layout.rack_pos, G::BASE_RACK_PITCH_DEG);

    for (size_t i = 0; i < _tiles.size(); ++i) {
        TileEntry& e = _tiles[i];
        const HandRackSlot& s = _layout.hand[i];
        e.base_pos = s.base_pos;
        e.base_rot_y = s.base_rot_y;
        if (snap) {
            e.cur_pos = e.base_pos;
            e.cur_yaw = e.base_rot_y;
            e.sort_delay = 0;
            // Tilt and roll are kept, so a resize in the middle of a drag or the deal wave does
            // not straighten the tile.
            write_node(e, e.cur_pos, tile_rotation(e.wave_pitch_deg, e.cur_yaw, e.cur_rot_z));
            if (e.shadow_node) {
                write_vec(e.shadow_node.object(), props_of(e.shadow_node.object()).position, s.shadow_pos);
                e.w_shadow_pos = s.shadow_pos;
            }
        } else if (e.spawn_new) {
            // Only new tiles are written in this branch. A reused tile keeps its pose and lets
            // on_tick carry it to the new slot.
            e.cur_pos = e.base_pos + (e.is_drawn ? SPAWN_OFFSET_DRAWN : SPAWN_OFFSET);
            e.cur_yaw = e.base_rot_y;
            write_node(e, e.cur_pos, tile_rotation(e.wave_pitch_deg, e.cur_yaw, e.cur_rot_z));
        }
        // Cleared in both modes so that a later relayout does not send the tile back to its spawn
        // offset.
        e.spawn_new = false;
    }
    for (size_t k = 0; k < _melds.size(); ++k) {
        // Melds have no current pose of their own and are not moved by on_tick, so they are placed
        // directly whatever snap says.
        const HandRackSlot& s = _layout.melds[k];
        _melds[k].node.set_position(s.base_pos).set_rotation(tile_rotation(0, s.base_rot_y, 0));
        if (_melds[k].shadow_node) _melds[k].shadow_node.set_position(s.shadow_pos);
    }
}

void Hand3DRack::apply_tile_back_cosmetic() {
    if (!_back_mat) return;
    AppConfig* cfg = config();
    const QColor base = AppConfig::get_tile_back(cfg ? cfg->tile_back_id : QString()).color;
    // Darkens each channel to 94 percent, so 0.5 becomes 0.47, and keeps the alpha. As the
    // material is shared, hand and melds change together.
    SceneFactory::set(_back_mat, QStringLiteral("baseColor"),
                      QColor::fromRgbF(base.redF() * 0.94f, base.greenF() * 0.94f, base.blueF() * 0.94f, base.alphaF()));
    SceneFactory::set(_back_mat, QStringLiteral("emissiveFactor"), QVector3D(0, 0, 0));
}

void Hand3DRack::set_recommended_tiles(const std::vector<int>& tile_ids) {
    // Keeps the first three distinct ids in order of rank. Negative and repeated ids use up no
    // place: 5, -1, 5, 9, 2, 7 gives 5, 9, 2.
    _recommended = {-1, -1, -1};
    size_t n = 0;
    for (int id : tile_ids) {
        if (n == _recommended.size()) break;
        if (id < 0 || std::find(_recommended.begin(), _recommended.begin() + long(n), id) != _recommended.begin() + long(n))
            continue;
        _recommended[n++] = id;
    }
}

void Hand3DRack::set_recommended_tile_id(int tile_id) {
    _recommended = {-1, -1, -1};
    if (tile_id >= 0) _recommended[0] = tile_id;
}

void Hand3DRack::set_call_preview(const std::vector<int>& tile_ids, const QColor& accent) {
    // Only stored here. on_tick looks the ids up each frame, where a preview yields to a drag but
    // outranks selection and hover.
    _preview_ids = tile_ids;
    _preview_accent = accent;
}

void Hand3DRack::set_visible(bool on) {
    if (!on) _gesture.cancel();  // a hidden rack takes no input, and holds none
    // while hidden nothing may have shown the hand mesh, and Qt drops a mesh
    // no model shows
    if (on && !_visible)
        if (SceneGeometry* mesh = TileMeshFactory::get_hand_tile_mesh()) mesh->resend();
    _visible = on;
    _root.set_visible(on);
}

// ------------------------------------------------------------------ motion

void Hand3DRack::stop_deal_wave() {
    // The tweens are killed before the pitch is reset below, since a live one would tip its tile
    // again on its next step. A pointer is null once the clock has freed the tween.
    for (const QPointer<Tween>& t : _wave)
        if (t) t->kill();
    _wave.clear();
    for (TileEntry& e : _tiles) {
        if (e.wave_pitch_deg == 0) continue;
        e.wave_pitch_deg = 0;
        // Reuses the last written position, so stopping the wave straightens the tile without
        // moving it.
        write_node(e, e.node_pos, tile_rotation(0, e.cur_yaw, e.cur_rot_z));
    }
}

void Hand3DRack::play_opening_deal_wave() {
    AppConfig* cfg = config();
    if (_tiles.size() < size_t(WAVE_MIN_TILES) || (cfg && cfg->reduce_motion)) return;
    if (!_root.node() || !_root.node()->parentItem() || !clock()) return;
    stop_deal_wave();
    for (size_t i = 0; i < _tiles.size(); ++i) {
        // Tipped straight away, so a tile does not stand upright while its tween is still waiting
        // out the delay.
        _tiles[i].wave_pitch_deg = float(WAVE_TIP_DEG);
        Tween* tw = clock()->create_tween();
        tw->bind_to(this);
        tw->tween_method([this, i](double v) {
              // The check covers a hand that became shorter. It cannot notice a reordered one,
              // which is why sync_view stops the wave first.
              if (i < _tiles.size()) _tiles[i].wave_pitch_deg = float(v);
          }, WAVE_TIP_DEG, 0.0, WAVE_SEC)
            .set_delay(double(i) * WAVE_STAGGER_SEC)
            .set_easing(QEasingCurve::OutExpo);
        _wave.emplace_back(tw);
    }
}

void Hand3DRack::play_kai_jin_hand_flash() {
    GameClock* c = clock();
    if (!c) return;
    for (TileEntry& e : _tiles) {
        if (!e.is_gold) continue;
        // Captures the id rather than the index, so a flash goes on with the right tile when the
        // hand is sorted again. If the tile is gone, the callbacks do nothing.
        const int id = e.tile.id;
        e.flashing = true;
        e.flash_offset = 0;
        const auto set_offset = [this, id](double v) {
            if (TileEntry* t = entry_by_id(id)) t->flash_offset = float(v);
        };
        Tween* tw = c->create_tween();
        tw->bind_to(this);
        tw->tween_method(set_offset, 0.0, FLASH_RISE, 0.18).set_easing(QEasingCurve::InOutBack);
        // A second step, not a parallel part: 0.18 s up, then 0.24 s down, 0.42 s in all.
        // on_finished then hands the height back to on_tick's normal motion.
        tw->tween_method(set_offset, FLASH_RISE, 0.0, 0.24);
        tw->on_finished([this, id] {
            if (TileEntry* t = entry_by_id(id)) t->flashing = false, t->flash_offset = 0;
        });
    }
}

void Hand3DRack::on_tick(double dt) {
    _pulse += dt;
    // Share of the remaining way covered in this frame: 0.3 at 60 frames per second, and never
    // above 1, so a long frame cannot overshoot. A paused clock gives 0 and the tiles stand still.
    const float k = float(std::min(1.0, 18.0 * dt));
    // Longest step of a tile in one frame, between 0.05 and 0.16. At 60 frames per second it is
    // 0.08, so a tile with 1.0 to go moves 0.08 instead of 0.3.
    const float cap = float(std::max(0.05, std::min(0.16, 4.8 * dt)));
    const int dragged = _gesture.dragged_index(), sel = _gesture.selected_index(), hov = _gesture.hovered_index();
    const QPointF travel = _gesture.travel();
    std::array<bool, 3> bar_show{};
    std::array<QVector3D, 3> bar_pos = _bar_pos;

    for (size_t idx = 0; idx < _tiles.size(); ++idx) {
        TileEntry& e = _tiles[idx];
        const int i = int(idx);
        const bool is_dragged = i == dragged;
        // The first matching state decides both offset and highlight: dragged, then previewed,
        // selected, hovered, and last at rest. The offsets do not add up.
        QVector3D target = e.base_pos;
        float roll_target = 0;
        if (is_dragged) {
            // Turns pointer travel in pixels into rack units: 100 px to the right gives 0.44. The
            // side limit of 2.1 is reached after about 477 px. Screen y grows downward, hence the
            // negative factor for the height, which allows far more room upward than downward.
            const float dx = float(std::clamp(0.0044 * travel.x(), -2.1, 2.1));
            const float dy = float(std::clamp(-0.0048 * travel.y(), -0.05, 1.55));
            target += QVector3D(dx, dy, 0.22f);
            roll_target = float(std::clamp(-0.0014 * travel.x(), -0.14, 0.14));
            write_highlight(e, &ACCENT_TEAL, _gesture.detent_crossed() ? 0.95 : 0.35);
        } else if (std::find(_preview_ids.begin(), _preview_ids.end(), e.tile.id) != _preview_ids.end()) {
            target += QVector3D(0, 0.11f, 0.05f);
            write_highlight(e, &_preview_accent, 0.78);
        } else if (i == sel) {
            target += QVector3D(0, 0.155f, 0.06f);
            write_highlight(e, &ACCENT_TEAL, 0.55);
        } else if (i == hov) {
            target += QVector3D(0, 0.052f, 0.02f);
            write_highlight(e, &ACCENT_TEAL, 0.22);
        } else {
            write_highlight(e, nullptr, 0.0);
        }

        // re-sort stagger: a tile waits its turn before gliding to a new slot
        if (e.sort_delay > 0 && !is_dragged && i != sel) {
            // Only the position waits; roll and yaw below keep turning. A dragged or selected tile
            // takes the other branch at once, so it answers the player without delay.
            e.sort_delay = std::max(0.0, e.sort_delay - dt);
        } else {
            QVector3D step = (target - e.cur_pos) * k;
            // The dragged tile is exempt from the cap so that it can keep up with the pointer.
            if (!is_dragged && step.length() > cap) step = step.normalized() * cap;
            e.cur_pos += step;
            // Landing exactly on the target makes later frames produce equal values, and
            // write_node then has nothing to write.
            if ((target - e.cur_pos).lengthSquared() < 1e-12f) e.cur_pos = target;
        }
        e.cur_rot_z = approach(e.cur_rot_z, roll_target, k);
        e.cur_yaw = approach(e.cur_yaw, e.base_rot_y, k);
        QVector3D pos = e.cur_pos;
        // The flash replaces the height instead of adding to it. cur_pos stays untouched, so the
        // glide goes on underneath and takes over when the flash ends.
        if (e.flashing) pos.setY(e.base_pos.y() + e.flash_offset);
        write_node(e, pos, tile_rotation(e.wave_pitch_deg, e.cur_yaw, e.cur_rot_z));

        if (QObject* sh = e.shadow_node.object()) {
            // a lifted tile's shadow grows, drifts and fades
            const float lift = std::max(0.0f, pos.y() - e.base_pos.y()) + (e.is_drawn ? 0.016f : 0.0f);
            const float shift = pos.x() - e.base_pos.x();
            // For a selected tile lifted by 0.155 the shadow grows to about 1.22 times its size
            // and its alpha falls to about 0.39. Growth stops at 1.4 and fading at 0.24. A drawn
            // tile counts as slightly lifted even at rest.
            const float s = 1.0f + std::clamp(1.45f * lift, 0.0f, 0.4f);
            const QVector3D spos(e.base_pos.x() + 0.88f * shift + 0.008f + 0.18f * lift, -0.004f - 0.18f * lift,
                                 0.018f - 0.12f * lift);
            const NodeProps& p = props_of(sh);
            if (spos != e.w_shadow_pos) {
                write_vec(sh, p.position, spos);
                e.w_shadow_pos = spos;
            }
            if (s != e.w_shadow_scale) {
                write_vec(sh, p.scale, QVector3D(SHADOW_SX * s, SHADOW_SY * s, 1) * BUILTIN_MESH_UNIT);
                e.w_shadow_scale = s;
            }
            const float alpha = std::clamp(0.76f - 2.4f * lift - (e.is_drawn ? 0.14f : 0.0f), 0.24f, 0.76f);
            if (alpha != e.w_shadow_alpha && e.shadow_mat) {
                QColor c = SHADOW_RGB;
                c.setAlphaF(alpha);
                e.p_shadow_color.write(e.shadow_mat, QVariant::fromValue(c));
                e.w_shadow_alpha = alpha;
            }
        }

        if (_visible && _can_discard)
            for (size_t r = 0; r < _recommended.size(); ++r)
                if (_recommended[r] >= 0 && _recommended[r] == e.tile.id) {
                    bar_show[r] = true;
                    // Taken from the final pose of this frame, flash included, so the bar stays
                    // just under and in front of its tile. Matching by id lets it follow the tile
                    // through a new sort.
                    bar_pos[r] = QVector3D(pos.x(), pos.y() - 0.016f, pos.z() + 0.088f);
                }
    }

    for (size_t r = 0; r < _bars.size(); ++r) {
        QObject* bar = _bars[r].object();
        if (!bar) continue;
        const NodeProps& p = props_of(bar);
        if (bar_show[r] != _bar_shown[r]) {
            p.visible.write(bar, QVariant(bar_show[r]));
            _bar_shown[r] = bar_show[r];
        }
        // A hidden bar keeps its old position. It is moved in the same frame in which it is shown
        // again.
        if (!bar_show[r]) continue;
        if (bar_pos[r] != _bar_pos[r]) {
            write_vec(bar, p.position, bar_pos[r]);
            _bar_pos[r] = bar_pos[r];
        }
        if (r == 0) {
            // Only the best tile's bar breathes: its width swings between 0.88 and 1.0 of full
            // size, about once every 1.65 s of scaled time.
            const float sx = float(0.94 + 0.06 * std::sin(3.8 * _pulse));
            if (sx != _bar0_scale_x) {
                write_vec(bar, p.scale, QVector3D(BARS[0].size.x() * sx, BARS[0].size.y(), BARS[0].size.z()) * BUILTIN_MESH_UNIT);
                _bar0_scale_x = sx;
            }
        }
    }
}

// ------------------------------------------------------------------ input

bool Hand3DRack::accepts_input() const { return !_blocked && _visible && _camera && !_tiles.empty(); }

HandRackGesture::TileInfo Hand3DRack::tile(int index) const {
    if (index < 0 || index >= int(_tiles.size())) return {};
    const TileEntry& e = _tiles[size_t(index)];
    return {e.tile.id, e.kind, e.is_gold};
}

RackTilePose Hand3DRack::tile_pose(int index) const {
    if (index < 0 || index >= int(_tiles.size())) return {};
    const TileEntry& e = _tiles[size_t(index)];
    RackTilePose p;
    // Uses the position last written to the node, so hops, flashes and lifts are part of the hit
    // box. The wave's pitch is kept in degrees and goes back to radians here.
    p.pos = e.node_pos;
    p.pitch = e.wave_pitch_deg / RAD_TO_DEG;
    p.yaw = e.cur_yaw;
    p.roll = e.cur_rot_z;
    p.scale = G::tile_scale();
    return p;
}

int Hand3DRack::hit_test(const QPointF& point) const {
    // The boxes live in a member so that testing on each pointer move does not allocate again. The
    // lift above the slot is passed along and floored at 0 for a tile that dips below it.
    _hit_boxes.resize(_tiles.size());
    for (size_t i = 0; i < _tiles.size(); ++i)
        _hit_boxes[i] = HandRackHitTest::tile_box(_proj, tile_pose(int(i)),
                                             std::max(0.0f, _tiles[i].node_pos.y() - _tiles[i].base_pos.y()));
    return HandRackHitTest::pick(_hit_boxes, point);
}

void Hand3DRack::raise_selected(int index) {
    TileEntry& e = _tiles[size_t(index)];
    // Gives at least 0.036 of lift at once, before the next tick, which then carries the tile on
    // to the full selected height. A tile that is already higher is not pulled down. The index
    // must be valid, as it is not checked.
    e.cur_pos.setY(std::max(e.cur_pos.y(), float(e.base_pos.y() + SELECT_RAISE)));
    QVector3D pos = e.cur_pos;
    if (e.flashing) pos.setY(e.base_pos.y() + e.flash_offset);
    write_node(e, pos, e.w_rot);
    write_highlight(e, &ACCENT_TEAL, 0.55);
}

void Hand3DRack::prepare_discard(int index) {
    TileEntry& e = _tiles[size_t(index)];
    // Id and scene position are saved before the hop, so get_tile_world_pos_by_id can still answer
    // for this tile after its node is gone. The index must be valid.
    _last_discard_id = e.tile.id;
    _last_discard_pos = e.node.scene_position();
    // a small hop away; the next frame puts the tile back unless the next
    // view has taken it
    write_node(e, e.node_pos + DISCARD_NUDGE, e.w_rot);
}

void Hand3DRack::selected(int index) {
    // An index outside the hand emits a default Tile, so listeners also hear when nothing is
    // selected.
    emit tile_selected(index >= 0 && index < int(_tiles.size()) ? _tiles[size_t(index)].tile : Tile{});
}

void Hand3DRack::play_sfx(const QString& cue, double pitch) {
    // A handler from the services replaces the built-in route entirely. Otherwise the services'
    // audio manager is used, then the global one, and with neither the cue is dropped.
    if (_svc.effects.play_sfx) return _svc.effects.play_sfx(cue, pitch);
    if (AudioManager* a = _svc.audio ? _svc.audio : AudioManager::instance()) a->play_sfx(cue, pitch);
}

void Hand3DRack::vibrate(int ms) {
    if (_svc.effects.vibrate) return _svc.effects.vibrate(ms);
    if (AppConfig* cfg = config()) cfg->vibrate(ms);
}

void Hand3DRack::toast(const QString& message, const QString& level) {
    if (_svc.effects.push_toast) return _svc.effects.push_toast(message, level);
    if (GameState* gs = _svc.state ? _svc.state : GameState::instance()) gs->push_toast(message, level);
}

void Hand3DRack::select_tile_by_id(int tile_id) {
    // An id that is not in the hand changes nothing and leaves the current selection as it is.
    for (size_t i = 0; i < _tiles.size(); ++i)
        if (_tiles[i].tile.id == tile_id) return _gesture.select(int(i));
}

void Hand3DRack::set_input_blocked(bool blocked) {
    _blocked = blocked;
    // on_tick follows the gesture without looking at _blocked, so a drag left open here would keep
    // its tile in the air.
    if (blocked) _gesture.cancel();
}

QString Hand3DRack::get_dragging_tile_kind() const {
    const int d = _gesture.dragged_index();
    return d >= 0 && d < int(_tiles.size()) ? _tiles[size_t(d)].kind : QString();
}

// ------------------------------------------------------------------ queries

Tile Hand3DRack::tile_at(int index) const {
    return index >= 0 && index < int(_tiles.size()) ? _tiles[size_t(index)].tile : Tile{};
}
SceneModel Hand3DRack::tile_node(int index) const {
    return index >= 0 && index < int(_tiles.size()) ? _tiles[size_t(index)].node : SceneModel();
}
SceneModel Hand3DRack::tile_shadow(int index) const {
    return index >= 0 && index < int(_tiles.size()) ? _tiles[size_t(index)].shadow_node : SceneModel();
}
QObject* Hand3DRack::tile_material(int index) const {
    return index >= 0 && index < int(_tiles.size()) ? _tiles[size_t(index)].mat : nullptr;
}
SceneModel Hand3DRack::meld_node(int index) const {
    return index >= 0 && index < int(_melds.size()) ? _melds[size_t(index)].node : SceneModel();
}

QPointF Hand3DRack::get_tile_screen_center(int index) const {
    // A default point stands both for a missing camera and for an index outside the hand, so
    // callers cannot tell these two apart.
    if (!_camera || index < 0 || index >= int(_tiles.size())) return {};
    return _proj.project_mesh(HandRackProjection::node_matrix(tile_pose(index)),
                              {0, 0.42f, float(G::MESH_FACE_Z)});
}

QPointF Hand3DRack::get_rightmost_screen_pos() const {
    if (!_camera) return {900, 740};
    if (_tiles.empty()) return _proj.project_rack({1.6f, 0.2f, 0});
    // raised along the world's up, which the camera sees tilted
    const QQuaternion cam_rot = _camera.get(QStringLiteral("sceneRotation")).value<QQuaternion>();
    // The conjugate of a unit rotation is its inverse, so this expresses the world's up in camera
    // space, where the sum below is made before projecting.
    const QVector3D up = cam_rot.conjugated().rotatedVector({0, 1, 0});
    return _proj.project_camera(_proj.rack_matrix().map(_tiles.back().node_pos) + up * 0.15f);
}

QVector3D Hand3DRack::get_tile_world_pos_by_id(int tile_id) const {
    // Looks first for a tile still in the hand, then at the last discard, and falls back to the
    // rack itself. A saved position of exactly zero counts as none.
    for (const TileEntry& e : _tiles)
        if (e.tile.id == tile_id && e.node) return e.node.scene_position();
    if (tile_id == _last_discard_id && !_last_discard_pos.isNull()) return _last_discard_pos;
    return _root.scene_position();
}

std::optional<HandBoundsScreen> Hand3DRack::get_hand_bounds_screen() const {
    // Everything below is projected from stored poses and layout, so the result describes the last
    // written state and needs no rendered frame. Without a camera there is no meaningful
    // projection.
    if (!_camera) return std::nullopt;
    HandBoundsScreen b;
    b.tile_count = int(_tiles.size());
    b.meld_tile_count = int(_melds.size());
    const float hw = float(G::MESH_W / 2), top = float(G::MESH_H), fz = float(G::MESH_FACE_Z),
                bz = float(G::MESH_BACK_Z), seam_z = float(G::MESH_FACE_Z - TileMeshFactory::TILE_H_IVORY_HAND);
    double sum_tile_h = 0, sum_face_h = 0, sum_w = 0, sum_seal = 0;
    int seals = 0;
    b.min_tile_h = b.min_face_h = b.min_gold_seal_px = 0;
    bool first = true;
    for (int i = 0; i < int(_tiles.size()); ++i) {
        const QMatrix4x4 m = HandRackProjection::node_matrix(tile_pose(i));
        const auto pr = [&](float x, float y, float z) { return _proj.project_mesh(m, {x, y, z}); };
        const QPointF fl0 = pr(-hw, 0, fz), fl1 = pr(hw, 0, fz), fu0 = pr(-hw, top, fz), fu1 = pr(hw, top, fz);
        const QPointF bu0 = pr(-hw, top, bz), bu1 = pr(hw, top, bz), su0 = pr(-hw, top, seam_z), su1 = pr(hw, top, seam_z);
        const QRectF face = bounds_of({fl0, fl1, fu0, fu1});
        const double tile_top = std::min({fu0.y(), fu1.y(), bu0.y(), bu1.y()});
        const double tile_h = std::max(fl0.y(), fl1.y()) - tile_top;
        const QRectF box = bounds_of({fl0, fl1, fu0, fu1, bu0, bu1});
        b.hand_rect = b.hand_rect.isNull() ? box : b.hand_rect.united(box);
        sum_tile_h += tile_h, sum_face_h += face.height(), sum_w += face.width();
        // The first tile sets the minimum outright. Compared with the initial 0, no real height
        // could ever become the smallest.
        b.min_tile_h = first ? tile_h : std::min(b.min_tile_h, tile_h);
        b.min_face_h = first ? face.height() : std::min(b.min_face_h, face.height());
        first = false;
        const TileEntry& e = _tiles[size_t(i)];
        b.tile_face_rects.push_back({face, e.is_gold, e.kind});
        QRectF band = bounds_of({bu0, bu1, su0, su1});
        // Seen almost edge on, the strip between seam and back can shrink to nothing. It is kept
        // at least one pixel high so the rectangle is not empty.
        if (band.height() < 1) band.setHeight(1);
        b.tile_back_rects.push_back({band, e.is_gold, e.kind});
        if (e.is_gold) {
            const float h = SEAL_SIZE / 2;
            const QRectF seal = bounds_of({pr(SEAL_POS.x() - h, SEAL_POS.y() - h, SEAL_POS.z()),
                                           pr(SEAL_POS.x() + h, SEAL_POS.y() - h, SEAL_POS.z()),
                                           pr(SEAL_POS.x() - h, SEAL_POS.y() + h, SEAL_POS.z()),
                                           pr(SEAL_POS.x() + h, SEAL_POS.y() + h, SEAL_POS.z())});
            // The smaller side counts, since perspective and yaw shorten the square unevenly. The
            // minimum starts with the first seal rather than the first tile, because not every
            // tile is gold.
            const double px = std::min(seal.width(), seal.height());
            b.min_gold_seal_px = seals == 0 ? px : std::min(b.min_gold_seal_px, px);
            sum_seal += px;
            ++seals;
        }
        if (e.shadow_node) {
            // on_tick writes scales of 1 and above, so the floor matters only for an entry it has
            // not reached yet. Screen y grows downward, so the largest value is the lowest shadow
            // edge.
            const float half_depth = 0.5f * float(SHADOW_SY) * std::max(1.0f, e.w_shadow_scale);
            b.shadow_bottom_y = std::max(b.shadow_bottom_y, _proj.project_rack(e.w_shadow_pos + QVector3D(0, 0, half_depth)).y());
        }
    }
    // At least 1, so an empty hand yields averages of 0 instead of a division by zero.
    const double n = std::max(1, b.tile_count);
    b.avg_tile_h = sum_tile_h / n, b.avg_face_h = sum_face_h / n, b.avg_tile_w = sum_w / n;
    b.avg_gold_seal_px = seals ? sum_seal / seals : 0;
    for (size_t k = 0; k < _melds.size(); ++k) {
        RackTilePose p;
        // Melds are not animated, so their layout slots are their poses. This relies on
        // _layout.melds having been computed for the current _melds.
        p.pos = _layout.melds[k].base_pos;
        p.yaw = _layout.melds[k].base_rot_y;
        p.scale = G::meld_tile_scale();
        const QMatrix4x4 m = HandRackProjection::node_matrix(p);
        double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
        for (int c = 0; c < 8; ++c) {
            // The three bits of c choose a corner: 5 is binary 101, so right side, bottom edge,
            // front face. Counting from 0 to 7 visits all eight.
            const QPointF s = _proj.project_mesh(m, {c & 1 ? hw : -hw, c & 2 ? top : 0.0f, c & 4 ? fz : bz});
            x0 = std::min(x0, s.x()), x1 = std::max(x1, s.x()), y0 = std::min(y0, s.y()), y1 = std::max(y1, s.y());
        }
        const QRectF box(QPointF(x0, y0), QPointF(x1, y1));
        b.melds_rect = b.melds_rect.isNull() ? box : b.melds_rect.united(box);
        if (_melds[k].shadow_node) {
            const QVector3D sp = _layout.melds[k].shadow_pos + QVector3D(0, 0, 0.5f * SHADOW_SY * G::MELD_SCALE_RATIO);
            b.shadow_bottom_y = std::max(b.shadow_bottom_y, _proj.project_rack(sp).y());
        }
    }
    // With only a hand or only melds the other rectangle is taken alone, so the result stays null
    // only when both are missing.
    b.combined_rect = b.hand_rect.isNull() ? b.melds_rect
                      : b.melds_rect.isNull() ? b.hand_rect
                                              : b.hand_rect.united(b.melds_rect);
    return b;
}
