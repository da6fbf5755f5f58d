/*
 * Builds the big-hand cinematic on a 2D overlay and a 3D table stage and returns its length with
 * the tweens that drive it. The staging call resolves services, theme record and hand, then layers
 * the backdrop, the theme's light, camera and props, the title with the cut-in and lastly the fan;
 * the reduced form branches off early with fewer pieces. Items are created up front and timed by
 * tweens on the game clock, so delayed callbacks must expect them to be gone. Missing shaders give
 * a simpler picture or drop their layer, and several pieces that stop changing are swapped for a
 * picture drawn once.
 */
#include "cinematic_yakuman.h"

#include <QFile>
#include <QMetaProperty>
#include <QQmlProperty>
#include <QQuick3DObject>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

#include "app_config.h"
#include "audio_manager.h"
#include "ceremony_brush_banner.h"
#include "ceremony_table.h"
#include "clocked_particles.h"
#include "dozidez_avezo.h"
#include "fan_floor_shadow.h"
#include "fuzhou_evaluator.h"
#include "image_tint.h"
#include "juice_manager.h"
#include "resource_locator.h"
#include "scene_geometry.h"
#include "scene_handles.h"
#include "tile_mesh_factory.h"
#include "tween.h"

using DA = DozidezAvezo;
namespace CP = CinematicPlan;

namespace {

constexpr double PI = 3.14159265358979;

QColor rgba(double r, double g, double b, double a = 1.0) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

QRectF frac_rect(const QSizeF& s, double x0, double x1, double y0, double y1) {
    return QRectF(QPointF(s.width() * x0, s.height() * y0), QPointF(s.width() * x1, s.height() * y1));
}

// Writes the game clock's real time into the item's `time` every frame,
// through a property looked up once.
void follow_real_time(QObject* obj, GameClock* clock) {
    if (!obj || !clock) return;
    const int idx = obj->metaObject()->indexOfProperty("time");
    if (idx < 0) return;
    const QMetaProperty time = obj->metaObject()->property(idx);
    time.write(obj, clock->real_time());
    // The item is the connection's context, so Qt drops the connection when the item is destroyed
    // and the captured raw pointer is not used after that. The write above gives the item a right
    // time before the first tick.
    QObject::connect(clock, &GameClock::ticked, obj,
                     [obj, clock, time](double, double) { time.write(obj, clock->real_time()); });
}

// A file next to `url` (a shader's declaration), when it exists.
QUrl sibling_file(const QUrl& url, const QString& name) {
    if (url.isEmpty()) return {};
    const QUrl sibling = url.resolved(QUrl(name));
    // QFile knows resources by a path starting with a colon, not by a qrc URL: "qrc:/a/b.qsb" is
    // looked up as ":/a/b.qsb". Other URLs are taken as local files, and a name that does not
    // exist comes back as an empty URL.
    const QString path = sibling.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + sibling.path()
                                                                   : sibling.toLocalFile();
    return QFile::exists(path) ? sibling : QUrl();
}

SceneItem shader_item(const QString& shader, QQuickItem* parent, const QVariantMap& props) {
    const QUrl url = DA::get_shader(shader);
    if (url.isEmpty()) return {};
    return Scene::item_from_file(url, parent, props);
}

double pixel_ratio(const QQuickItem* item) {
    return item && item->window() ? item->window()->effectiveDevicePixelRatio() : 1.0;
}

// `item` drawn into a texture of its own size (half floats: no rounding to
// 8 bits, no clamping of lit colours above 1), redrawn only when it
// changes; the item then shows only through that texture, which the
// returned (hidden) provider hands to a shader's sampler. `area` (in the
// item's coordinates) when given, else the item's own rectangle; a texel a
// device pixel.
QQuickItem* drawn_once(QQuickItem* item, const QRectF& area = {}) {
    static const QByteArray QML =
        "import QtQuick\nShaderEffectSource { hideSource: true; visible: false; smooth: true; "
        "format: ShaderEffectSource.RGBA16F }\n";
    if (!item || !item->parentItem()) return nullptr;
    QVariantMap props{{"sourceItem", QVariant::fromValue(item)}};
    const double dpr = pixel_ratio(item);
    if (!area.isEmpty()) props.insert(QStringLiteral("sourceRect"), area);
    // With a pixel ratio of 1 and no given area the source's default size already fits, so the
    // texture size is set only otherwise. The 1e-6 taken off before rounding up absorbs
    // floating-point noise: a product of 375.0000001 gives 375 texels, not 376, which would put
    // the texels out of step with the pixels.
    if (!area.isEmpty() || dpr != 1.0) {
        const QSizeF s = area.isEmpty() ? item->size() : area.size();
        props.insert(QStringLiteral("textureSize"), QSize(int(std::ceil(s.width() * dpr - 1e-6)),
                                                          int(std::ceil(s.height() * dpr - 1e-6))));
    }
    return qobject_cast<QQuickItem*>(SceneFactory::create_from_qml(QML, item->parentItem(), props));
}

// The rectangle, in an item's coordinates, of whole device pixels covering
// it at its place on `overlay` at rest: its left and top at the item's
// offset from the pixel grid.
QRectF pixel_grid_area(QQuickItem* item, QQuickItem* overlay) {
    // For an item 200 wide placed at x 100.5 with a pixel ratio of 1.5, the device position is
    // 150.75, so the item starts 0.75 of a pixel, or 0.5 units, past the grid line. The area then
    // begins at -0.5 and is 301 pixels, or about 200.67 units, wide, enough for the 300.75 pixels
    // from that line to the item's right edge.
    const double dpr = pixel_ratio(item);
    const QPointF at = item->mapToItem(overlay, QPointF(0, 0)) * dpr;
    const QPointF frac = QPointF(at.x() - std::floor(at.x()), at.y() - std::floor(at.y())) / dpr;
    return QRectF(-frac, QSizeF(std::ceil((item->width() + frac.x()) * dpr - 1e-6) / dpr,
                                std::ceil((item->height() + frac.y()) * dpr - 1e-6) / dpr));
}

// A still item replaced by its picture drawn once, on the screen's pixel
// grid (its place on `overlay` at rest, whole pixels), shown texel for
// pixel at the item's opacity.
void show_drawn_once(QQuickItem* item, QQuickItem* overlay) {
    if (!item || !overlay || !item->parentItem() || item->size().isEmpty()) return;
    const QRectF area = pixel_grid_area(item, overlay);
    QQuickItem* drawn = drawn_once(item, area);
    if (!drawn) return;
    drawn->setObjectName(item->objectName() + QStringLiteral("Drawn"));
    drawn->setSmooth(false);
    drawn->setPosition(item->mapToItem(item->parentItem(), area.topLeft()));
    drawn->setSize(area.size());
    drawn->setOpacity(item->opacity());
    // The opacity moves from the item to its picture. Left on both it would count twice: a banner
    // at 0.8 would be drawn into the texture at 0.8 and shown at 0.64.
    item->setOpacity(1.0);
    drawn->stackBefore(item);  // in the item's place among its siblings
    drawn->setVisible(true);
}

// The burned-in calligraphy's art and its ember light drawn once, on the
// screen's pixel grid (the glyph's place on `overlay` at rest, whole
// pixels), so the glyph's pass reads each picture at a texel's centre: the
// same values as working them out, without the four rim taps and the
// mipmapped reads. False when a stage or Qt's texture source is missing.
bool burn_in_once(QQuickItem* glyph, QQuickItem* overlay, const QUrl& rim_shader, const QUrl& baked_shader) {
    const QUrl decl = DA::get_shader(CinematicYakuman::FLAME_SHADER);
    if (!glyph || !overlay || rim_shader.isEmpty() || baked_shader.isEmpty() || decl.isEmpty()) return false;
    const QSizeF size = glyph->size();
    if (size.isEmpty()) return false;
    const QRectF area = pixel_grid_area(glyph, overlay);
    const QPointF frac = -area.topLeft();
    const QSizeF tex = area.size();
    const QVariant source = glyph->property("source");
    // The art: the burned stage without its ember light; the light: the
    // rim stage. Both still (no `time`), at the glyph's size.
    QVariantMap still{{"source", source},
                      {"progress", 1.0},
                      {"flame_core_color", glyph->property("flame_core_color")},
                      {"flame_intensity", glyph->property("flame_intensity")}};
    QQuickItem* drawn[2] = {};
    for (int k = 0; k < 2; ++k) {
        QVariantMap props = still;
        if (k == 0) props.insert(QStringLiteral("flame_intensity"), 0.0);
        SceneItem part(SceneFactory::create_from_file(decl, glyph, props));
        if (!part) return false;
        part.set(QStringLiteral("fragmentShader"),
                 k == 0 ? sibling_file(decl, QStringLiteral("black_gold_flame_burned.frag.qsb")) : rim_shader);
        part.set_rect(QRectF(QPointF(0, 0), size));
        drawn[k] = drawn_once(part.item(), area);
        if (!drawn[k]) {
            delete part.object();
            return false;
        }
    }
    // The glyph is switched only after both pictures exist. Every return of false comes before
    // this point and leaves its source and shader as they were, which lets the caller fall back to
    // the burned stage.
    glyph->setProperty("source", QVariant::fromValue(drawn[0]));
    glyph->setProperty("rim_source", QVariant::fromValue(drawn[1]));
    // The first two values are the share of the texture the glyph covers, the last two where the
    // glyph starts in it. A glyph 200 wide that begins 0.5 units inside a texture 200.67 wide gets
    // about 0.9967 and 0.0025 for x.
    glyph->setProperty("baked_map", QVector4D(float(size.width() / tex.width()), float(size.height() / tex.height()),
                                              float(frac.x() / tex.width()), float(frac.y() / tex.height())));
    glyph->setProperty("fragmentShader", baked_shader);
    return true;
}

SceneItem full_rect(QQuickItem* parent, const QColor& c, const QSizeF& s) {
    SceneItem r = Scene::rectangle(parent, c);
    r.set_rect(QRectF(QPointF(0, 0), s));
    return r;
}

// The largest rectangle of the art's aspect that covers `area`, centred.
QRectF cover_rect(const QSizeF& art, const QRectF& area) {
    // Without a size the ratios below would divide by zero, so the area itself is returned.
    // Otherwise the larger ratio is taken so that neither side falls short: square art of 1000 on
    // a 1280 x 720 area gets k 1.28 and becomes 1280 x 1280, with 280 cut off above and below.
    if (art.isEmpty()) return area;
    const double k = std::max(area.width() / art.width(), area.height() / art.height());
    const QSizeF sz(art.width() * k, art.height() * k);
    return QRectF(QPointF(area.center().x() - sz.width() / 2, area.center().y() - sz.height() / 2), sz);
}

// Moves a tile made by the table under the given parent. The result is empty when the table makes
// none, and the callers skip such a tile. The shadow switch is set only on objects that have that
// property.
SceneNode flat_tile(CeremonyTable* table, QObject* parent, const QString& kind, bool gold) {
    QObject* obj = table->create_animated_flat_tile(kind, gold, false);
    if (!obj) return {};
    SceneFactory::reparent(obj, parent);
    SceneNode n(obj);
    if (SceneFactory::has(obj, QStringLiteral("castsShadows"))) n.set(QStringLiteral("castsShadows"), false);
    return n;
}

// A vector property of a node looked up once: the tweens' per-frame writes
// then go through it without a name lookup or an allocation.
struct Vec3Prop {
    // Held weakly because tween setters outlive the call that made them: once the node is gone,
    // reads give a zero vector and writes do nothing. An unknown name yields an invalid property
    // with the same effect.
    QPointer<QObject> obj;
    QMetaProperty prop;
    Vec3Prop(const SceneNode& n, const char* name) : obj(n.object()) {
        if (obj) prop = obj->metaObject()->property(obj->metaObject()->indexOfProperty(name));
    }
    QVector3D get() const { return obj && prop.isValid() ? prop.read(obj).value<QVector3D>() : QVector3D(); }
    void set(const QVector3D& v) const {
        if (obj && prop.isValid()) prop.write(obj, QVariant::fromValue(v));
    }
};

std::function<void(double)> set_y(const SceneNode& n) {
    // The other two coordinates are read back at each step, so x and z keep whatever value the
    // node has at that moment; only the lookup of the property is done once, when the setter is
    // made.
    return [p = Vec3Prop(n, "position")](double y) {
        QVector3D v = p.get();
        v.setY(float(y));
        p.set(v);
    };
}
// The yaw turns; pitch and roll stay as they are now (a node's Euler
// angles read back from its rotation may come out as another triple).
std::function<void(double)> set_yaw(const SceneNode& n) {
    // Pitch and roll are taken when the setter is made, so it must be created after the node's
    // pose is set, as the callers do. Made earlier, it would put a tile tilted by 60 degrees back
    // flat at its first step.
    return [p = Vec3Prop(n, "eulerRotation"), base = n.euler()](double yaw) {
        p.set(QVector3D(base.x(), float(yaw), base.z()));
    };
}
std::function<void(double)> set_uniform_scale(const SceneNode& n) {
    return [p = Vec3Prop(n, "scale")](double s) { p.set(QVector3D(float(s), float(s), float(s))); };
}
// From one position to another as k runs 0..1.
std::function<void(double)> set_between(const SceneNode& n, QVector3D from, QVector3D to) {
    // Writes all three coordinates from its own end points, ignoring the node's present position;
    // the start must equal the pose already set or the tile jumps at the first step.
    return [p = Vec3Prop(n, "position"), from, to](double k) { p.set(from + (to - from) * float(k)); };
}

// The table's own view under the opening's floor and art. Once both are
// fully up (floor at 97 %, art at 96 %, the art covering the screen) the
// table adds about a thousandth of its colour to the picture, less than a
// level of 255: its view stops drawing then (a 3D render per moving frame).
// The floor itself then shows through the art at 4 % of its dark colour
// (under half a level): it is not drawn either. Both draw again while the
// title's shake moves the overlay off the screen's edges, as soon as the
// floor is hidden or taken off the overlay (the director's clean-up), and
// when this guard, a child of the floor, goes.
class TableCover : public QObject {
public:
    TableCover(QQuickItem* floor, QQuickItem* table_view) : QObject(floor), _floor(floor), _view(table_view) {
        auto check = [this] { apply(); };
        connect(floor, &QQuickItem::visibleChanged, this, check);
        connect(floor, &QQuickItem::parentChanged, this, check);
    }
    // Clearing the flag makes the last check uncover, so the table view does not stay hidden after
    // the guard is gone.
    ~TableCover() override {
        _up = false;
        apply();
    }
    void set_up(bool up) {
        _up = up;
        apply();
    }
    void set_shaking(bool shaking) {
        _shaking = shaking;
        apply();
    }

private:
    void apply() {
        if (!_view) return;
        const bool floor_shown = _floor && _floor->isVisible() && _floor->parentItem();
        const bool covered = _up && !_shaking && floor_shown;
        // Acts on a change only. A second pass while covered would store the floor's opacity of 0
        // as the one to restore, and the floor would stay invisible afterwards.
        if (covered == _hidden) return;
        _hidden = covered;
        _view->setVisible(!covered);
        // When the floor itself is being destroyed, its weak pointer is already null by the time
        // its children are deleted, so the table view is shown again above and the floor is not
        // touched.
        if (!_floor) return;
        if (covered) {
            // The floor is hidden through its opacity, not its visible flag, because visibility is
            // one of the conditions tested above: switching it off would uncover at once.
            _floor_opacity = _floor->opacity();
            _floor->setOpacity(0);
        } else {
            _floor->setOpacity(_floor_opacity);
        }
    }
    QPointer<QQuickItem> _floor, _view;
    bool _up = false, _shaking = false, _hidden = false;
    double _floor_opacity = 0.97;
};

}  // namespace

// ------------------------------------------------------------------ context

bool CinematicYakuman::Context::motion() const { return !(settings && settings->reduce_motion); }

double CinematicYakuman::Context::particle_density() const { return settings ? settings->particle_density : 1.0; }

// Makes a tween on the clock's scaled channel and, while a list is set, records it there so that
// the caller of the staging can reach it. Returns null without a clock, which is why the uses test
// the result. The list keeps weak pointers and owns nothing.
Tween* CinematicYakuman::Context::tween() const {
    if (!clock) return nullptr;
    Tween* t = clock->create_tween(GameClock::Channel::Scaled);
    if (tweens) tweens->append(QPointer<Tween>(t));
    return t;
}

// ------------------------------------------------------------------- data

CinematicPlan::DemoHand CinematicYakuman::get_demo_hand_for_pattern(const QString& theme_key, const QString& gold_kind) {
    return CP::demo_hand(theme_key, gold_kind);
}

QColor CinematicYakuman::_suit_pigment_from_hand(const TileList& hand) { return CP::suit_pigment(hand); }

// ------------------------------------------------------------------ staging

CinematicResult CinematicYakuman::stage_3d_cinematic(const QString& theme_key, CeremonyTable* table,
                                                     QQuickItem* overlay, const QString& winner_name,
                                                     const QString& char_id, const TileList& winning_hand,
                                                     const QString& gold_kind_in, double m, bool reduced,
                                                     const CinematicServices& services) {
    CinematicResult result;
    Context ctx;
    ctx.clock = services.clock ? services.clock : GameClock::instance();
    ctx.settings = services.settings ? services.settings : AppConfig::instance();
    AudioManager* audio = services.audio ? services.audio : AudioManager::instance();
    // The default cue player holds the audio manager weakly, since a cue may be due in a tween
    // callback after the manager has gone; it is then silent.
    ctx.play_sfx = services.sfx ? services.sfx : [audio = QPointer<AudioManager>(audio)](const QString& cue) {
        if (audio) audio->play_sfx(cue);
    };
    // The context points into the local result, so tweens made through it during this call end up
    // in the returned list. The pointer must not be kept past the return; see the copy made for
    // the tile landings.
    ctx.tweens = &result.tweens;
    const CP::Timeline tl = CP::timeline(m, reduced);
    result.total_sec = tl.total_sec;

    // 1-2: screen, theme record, hand and gold.
    QSizeF screen(1280, 720);
    // An overlay narrower than 10, such as one not laid out yet, is treated as 1280 x 720, so that
    // sizes and positions do not collapse to nothing.
    if (overlay && overlay->width() >= 10) screen = overlay->size();
    const double W = screen.width(), H = screen.height();
    const auto theme_it = AppConfig::BIG_HAND_THEMES.constFind(theme_key);
    // An unknown key borrows the "sanjindao" record for art, colours and subtitle, but its staging
    // stays null and no props branch matches it, so it runs without theme light, camera path,
    // stage props or, in the full form, a table showcase.
    const BigHandTheme theme = theme_it != AppConfig::BIG_HAND_THEMES.constEnd()
                                   ? theme_it.value()
                                   : AppConfig::BIG_HAND_THEMES.value(QStringLiteral("sanjindao"));
    const QColor ink_tint = theme.color.isValid() ? theme.color : DA::GOLD_300;
    const QColor accent = theme.accent.isValid() ? theme.accent : DA::CINNABAR_500;
    TileList hand = winning_hand;
    QString gold_kind = gold_kind_in;
    if (hand.empty()) {
        // An empty hand takes the demo's gold kind along with its tiles, as three of the themes
        // fix both together and so do their neighbours in that list; with "baxian" and unknown
        // keys a given kind comes back. An unknown key also gets no tiles, and both showcases then
        // return at once.
        CP::DemoHand demo = CP::demo_hand(theme_key, gold_kind);
        hand = std::move(demo.hand);
        gold_kind = demo.goldKind;
    }
    const CP::ThemeStaging* staging = CP::staging_of(theme_key);
    const bool is_jinlong = theme_key == QLatin1String("jinlong");

    // 3: the stage is emptied of what an earlier cinematic left.
    if (table) table->clear_cinematic_stage();

    if (overlay) {
        // 4: ink floor.
        SceneItem floor = full_rect(overlay, rgba(0.018, 0.02, 0.036), screen);
        floor.object()->setObjectName(QStringLiteral("CinematicInkFloor"));
        floor.set_opacity(0);
        if (Tween* t = ctx.tween()) {
            t->tween_property(floor.item(), "opacity", 0.97, 0.18 * m).set_easing(QEasingCurve::OutExpo);
        }

        // 5: background art and vignette.
        const QSizeF art_size = theme.art.isEmpty() ? QSizeF() : ImageTint::image_size(theme.art);
        if (!art_size.isEmpty()) {
            const QRectF span = is_jinlong ? QRectF(QPointF(-0.07 * W, 0), QPointF(1.01 * W, H))
                                           : QRectF(QPointF(0, 0), screen);
            const QRectF r = cover_rect(art_size, span);
            // The art and its vignette in one pass when the backdrop shader
            // is there; else the tinted art and the gradient fade apart.
            const QColor art_tint = rgba(0.96, 0.93, 0.96);
            const QColor vignette_tint = rgba(0.03, 0.02, 0.05, 0.78);
            // For art of 1280 x 1280 on a 1280 x 720 screen the art's top is at -280, so the
            // origin is (640, 640) in the art's coordinates, which is the middle of the screen.
            // Scaling about that point keeps the zoom centred although the art overhangs.
            const QPointF origin(W / 2 - (r.left() - span.left()), H / 2 - (r.top() - span.top()));
            QQuickItem* art = nullptr;
            const char* fade = "opacity";
            SceneItem backdrop = shader_item(BACKDROP_SHADER, overlay,
                                             {{"tint", art_tint},
                                              {"art_opacity", 0.0},
                                              {"vignette_color", vignette_tint},
                                              {"fade_start", 0.32},
                                              {"fade_end", 1.26},
                                              {"origin", origin},
                                              {"screen", screen}});
            if (backdrop && ImageTint::make_source(theme.art, backdrop.item())) {
                art = backdrop.item();
                // The backdrop item also draws the vignette, so only its art fades, through its
                // own property; fading the item's opacity would take the vignette with it.
                fade = "art_opacity";
            } else {
                if (backdrop) delete backdrop.object();
                art = ImageTint::make(theme.art, art_tint, overlay);
                if (art) art->setOpacity(0);
            }
            if (art) {
                art->setObjectName(QStringLiteral("CinematicBackground"));
                art->setPosition(r.topLeft());
                art->setSize(r.size());
                // About the point half a screen from the art's top-left.
                art->setTransformOriginPoint(origin);
                if (Tween* t = ctx.tween()) {
                    t->tween_property(art, fade, 0.96, 0.22 * m).set_easing(QEasingCurve::OutExpo);
                    // The fade and the first zoom from 1.26 to 1.03 start together; the last step,
                    // added without parallel(), follows them as a slow settle to 1.0. At m 1 that
                    // ends at about 4.02 s, inside the 5.05 s total.
                    if (tl.full) {
                        art->setScale(1.26);
                        t->parallel().tween_property(art, "scale", 1.03, 0.42 * m).set_easing(QEasingCurve::OutExpo);
                        t->tween_property(art, "scale", 1.0, 3.6 * m).set_easing(QEasingCurve::OutSine);
                    }
                }
            }
            if (!backdrop) {
                QQuickItem* vignette = DA::make_gradient_fade_material(2, vignette_tint, 0.32, 1.26, overlay);
                if (vignette) {
                    vignette->setSize(screen);
                } else {
                    vignette = full_rect(overlay, rgba(0.03, 0.02, 0.05, 0.42), screen).item();
                }
                vignette->setObjectName(QStringLiteral("CinematicVignette"));
            }
            QQuickItem* table_view = table && art ? table->focus_source() : nullptr;
            if (table_view && table_view->isVisible()) {
                auto* cover = new TableCover(floor.item(), table_view);
                // The floor owns the guard, so the callbacks below hold it weakly: the overlay may
                // be cleaned up before they run.
                QPointer<TableCover> c = cover;
                if (Tween* t = ctx.tween()) {
                    // The art's fade (0.22 x m s) ends after the floor's.
                    t->tween_interval(0.22 * m).tween_callback([c] {
                        if (c) c->set_up(true);
                    });
                }
                // The title's shake (motion on) moves the overlay by up to
                // 12 px for 0.31 s from d + 0.04 s: the table shows at the edges.
                if (ctx.motion()) {
                    if (Tween* t = ctx.tween()) {
                        // The shaking flag is on from d to d + 0.45 s, a window that holds the
                        // whole shake from d + 0.04 s to d + 0.35 s. Turning it on early and off
                        // late means the table is already drawn when the overlay first moves and
                        // still drawn when it comes to rest.
                        t->tween_interval(tl.title_delay)
                            .tween_callback([c] {
                                if (c) c->set_shaking(true);
                            })
                            .tween_interval(0.45)
                            .tween_callback([c] {
                                if (c) c->set_shaking(false);
                            });
                    }
                }
            }
        }

        // 6: sun wheel.
        const QColor wheel_gold = staging ? staging->wheel_gold : DA::GOLD_300;
        const QColor wheel_accent = staging && staging->wheel_accent.isValid() ? staging->wheel_accent : accent;
        SceneItem wheel = shader_item(SUN_WHEEL_SHADER, overlay,
                                      {{"gold_color", wheel_gold},
                                       {"accent_color", wheel_accent},
                                       {"intensity", 0.92},
                                       {"speed", tl.full ? 0.72 : 0.0},
                                       {"opacity", 0.0}});
        if (wheel) {
            wheel.object()->setObjectName(QStringLiteral("CinematicSunWheel"));
            wheel.set_rect(QRectF(QPointF(0, 0), screen));
            follow_real_time(wheel.object(), ctx.clock);
            QQuickItem* w = wheel.item();
            w->setTransformOriginPoint(QPointF(W / 2, H / 2));
            if (Tween* t = ctx.tween()) {
                t->tween_property(w, "opacity", 0.86, 0.34 * m).set_easing(QEasingCurve::OutExpo);
                if (tl.full) {
                    w->setScale(1.22);
                    t->parallel().tween_property(w, "scale", 1.0, 0.55 * m).set_easing(QEasingCurve::OutExpo);
                }
            }
        }

        if (tl.full) {
            // 7: gold foil, streaming.
            const QColor foil = theme_key == QLatin1String("baxian") ? rgba(0.84, 0.96, 0.86, 0.76)
                                                                      : rgba(1.0, 0.86, 0.44, 0.88);
            JuiceManager::spawn_gold_foil_particles(overlay, QPointF(0.55 * W, 0.78 * H), QSizeF(0.46 * W, 0.16 * H),
                                                    28, foil, false, 2.1, ctx.clock);
            // 8: flash.
            SceneItem flash = full_rect(overlay, rgba(1.0, 0.9, 0.58, 0.76), screen);
            flash.object()->setObjectName(QStringLiteral("CinematicFlash"));
            if (Tween* t = ctx.tween()) {
                QPointer<QQuickItem> f = flash.item();
                t->tween_property(flash.item(), "opacity", 0.0, 0.22 * m).set_easing(QEasingCurve::OutExpo);
                t->tween_callback([f] {
                    if (f) f->deleteLater();
                });
            }
        }

        // 9: letterbox bars.
        const double bar = CP::letterbox_px(H);
        for (int side = 0; side < 2; ++side) {
            SceneItem b = Scene::rectangle(overlay, DA::INK_900);
            b.object()->setObjectName(side == 0 ? QStringLiteral("LetterboxTop") : QStringLiteral("LetterboxBottom"));
            // Both bars start just outside the screen and slide in. At a height of 720 the bar is
            // 57.6 high, the top one going from -57.6 to 0 and the bottom one from 720 to 662.4;
            // without a tween they are put at those end places directly.
            b.set_rect(QRectF(0, side == 0 ? -bar : H, W, bar));
            if (Tween* t = ctx.tween()) {
                t->tween_property(b.item(), "y", side == 0 ? 0.0 : H - bar, 0.28 * m)
                    .set_easing(QEasingCurve::OutCubic);
            } else {
                b.set_pos(0, side == 0 ? 0 : H - bar);
            }
        }
    }

    QObject* stage = table ? table->cinematic_stage_root() : nullptr;
    // The reduced form ends here: no camera path, theme props or fan, one light whatever the
    // theme, and the hand shown on the table instead. It uses the same title builder with its own
    // fixed delays.
    if (!tl.full) {
        if (table) {
            table->set_ceremony_light(QStringLiteral("gold_bloom"), 0.25);
            _spawn_3d_hand_showcase(stage, table, hand, gold_kind, tl.showcase_delay, ctx);
        }
        _build_title_and_cutin(overlay, theme_key, winner_name, theme.subtitle, char_id, ink_tint, accent,
                               tl.title_delay, tl.title_reveal, ctx);
        return result;
    }

    // The theme's light, camera path and props.
    if (table && staging) {
        table->set_ceremony_light(staging->light, staging->light_blend);
        // The entry blend takes 0.35 m, and every glide delay in the staging table is at least
        // that, so the two moves follow each other without overlapping. For "sanjindao" the glide
        // runs from 0.5 m to 2.7 m.
        table->enter_cinematic_camera(staging->entry.position, staging->entry.look, staging->entry.fov,
                                      CP::CAMERA_ENTRY_BLEND_M * m);
        table->move_cinematic_camera(staging->glide.position, staging->glide.look, staging->glide.fov,
                                     staging->glide_len_m * m, staging->glide_delay_m * m);
    }
    const QSizeF bars_screen = screen;
    if (theme_key == QLatin1String("sanjindao")) {
        // Triptych on the overlay, golds dropping into its panels.
        if (overlay) {
            const double bar = CP::letterbox_px(H);
            for (int i = 0; i < 3; ++i) {
                SceneItem panel = Scene::rectangle(overlay, rgba(0.04, 0.05, 0.09, 0.72));
                panel.object()->setObjectName(QStringLiteral("TriptychPanel"));
                panel.set_rect(QRectF(i * W / 3 + 2, bar, W / 3 - 4, bars_screen.height() - 2 * bar));
                panel.set_opacity(0);
                if (Tween* t = ctx.tween()) {
                    // The hold shrinks by 0.22 m for each panel while the start moves back by 0.26
                    // m, so the panels open one after another but close almost together: at m 1
                    // they are gone at 1.30, 1.34 and 1.38 s.
                    t->tween_interval(i * 0.26 * m)
                        .tween_property(panel.item(), "opacity", 1.0, 0.1)
                        .tween_interval((0.95 - 0.22 * i) * m)
                        .tween_property(panel.item(), "opacity", 0.0, 0.25 * m);
                }
            }
        }
        if (table && stage) {
            // What the landings use after the call has returned.
            Context later = ctx;
            // The list belongs to the staging call's local result. The landings run after it has
            // returned, so the copy they capture must not point there any more.
            later.tweens = nullptr;
            for (int i = 0; i < 3; ++i) {
                SceneNode tile = flat_tile(table, stage, gold_kind, true);
                if (!tile) continue;
                const float x = 1.95f * float(i - 1);
                tile.set_position({x, 5.8f, 0.6f}).set_euler({58, -12.0f * float(i - 1), 0}).set_scale(1.55f);
                if (Tween* t = ctx.tween()) {
                    const QVector3D land(x, 1.55f, 0.6f);
                    t->bind_to(tile.object());
                    // At m 1 the tiles land at 0.22, 0.48 and 0.74 s, each drop starting with its
                    // panel. The landing callback comes after the drop in the chain, so sound,
                    // shake and leaves fall on the moment of contact; the tile then waits 0.95 m
                    // and rises while shrinking.
                    t->tween_interval(i * 0.26 * m)
                        .tween_method(set_y(tile), 5.8, 1.55, 0.22 * m)
                        .set_easing(QEasingCurve::InExpo)
                        .tween_callback([later, table_ptr = table, stage, land] {
                            later.play_sfx(QStringLiteral("kong"));
                            table_ptr->trigger_camera_shake(0.45);
                            _spawn_gold_leaf_burst_3d(stage, land, later);
                        })
                        .tween_interval(0.95 * m)
                        .tween_method(set_y(tile), 1.55, 1.95, 0.35 * m)
                        .parallel()
                        .tween_method(set_uniform_scale(tile), 1.55, 1.55 * 0.01, 0.28 * m);
                }
            }
        }
    } else if (is_jinlong) {
        if (table && stage) {
            for (int i = 0; i < 3; ++i) {
                SceneNode tile = flat_tile(table, stage, gold_kind, true);
                if (!tile) continue;
                tile.set_position({1.45f * float(i - 1), 0.4f, 0.8f})
                    .set_euler({60, -14.0f * float(i - 1), 0})
                    .set_scale(1.32f);
                if (Tween* t = ctx.tween()) {
                    t->bind_to(tile.object());
                    // The middle tile rises to 2.3 and its neighbours to 1.95. The yaw goes from
                    // -14 to 10 degrees times i - 1, so the outer two swing in opposite directions
                    // and the middle one does not turn. The turn lasts 1.1 m against 0.72 m for
                    // the rise, so the outer tiles still turn once they are up.
                    t->tween_interval(i * 0.14 * m)
                        .tween_method(set_y(tile), 0.4, i == 1 ? 2.3 : 1.95, 0.72 * m)
                        .set_easing(QEasingCurve::OutBack)
                        .parallel()
                        .tween_method(set_yaw(tile), -14.0 * (i - 1), 10.0 * (i - 1), 1.1 * m)
                        .tween_interval(0.85 * m)
                        .tween_method(set_uniform_scale(tile), 1.32, 1.32 * 0.01, 0.24 * m);
                }
            }
            for (const QVector3D& p : {QVector3D(0, 1.5f, 0.2f), QVector3D(-1.8f, 1.2f, 0), QVector3D(1.8f, 1.2f, 0)}) {
                _spawn_gold_leaf_burst_3d(stage, p, ctx);
            }
        }
    } else if (theme_key == QLatin1String("jinque")) {
        if (table && stage) {
            // The step of 2 visits only -1 and 1, giving a mirrored pair: side flips x, the
            // starting yaw of 14 degrees and the final yaw of -10.
            for (int side = -1; side <= 1; side += 2) {
                SceneNode tile = flat_tile(table, stage, gold_kind, true);
                if (!tile) continue;
                const float x = 0.78f * float(side);
                tile.set_position({x, 0.25f, 0.4f}).set_euler({62, 14.0f * float(side), 0}).set_scale(1.45f);
                if (Tween* t = ctx.tween()) {
                    t->bind_to(tile.object());
                    t->tween_method(set_between(tile, {x, 0.25f, 0.4f}, {x, 2.25f, 0.2f}), 0.0, 1.0, 1.05 * m)
                        .set_easing(QEasingCurve::OutCubic)
                        .parallel()
                        .tween_method(set_yaw(tile), 14.0 * side, -10.0 * side, 1.4 * m)
                        .tween_interval(0.75 * m)
                        .tween_method(set_uniform_scale(tile), 1.45, 1.45 * 0.01, 0.25 * m);
                }
            }
            _spawn_phoenix_feathers_3d(stage, {0, 1.8f, 0.2f}, ctx);
        }
    } else if (theme_key == QLatin1String("qingyise")) {
        const QColor pigment = CP::suit_pigment(hand);
        if (overlay) {
            // A missing wash shader draws nothing.
            SceneItem wash = shader_item(INK_WASH_SHADER, overlay,
                                         {{"opacity", 0.62}, {"ink_color", rgba(0.03, 0.06, 0.11)}, {"spread", 0.0}});
            if (wash) {
                wash.object()->setObjectName(QStringLiteral("CinematicInkWash"));
                wash.set_rect(QRectF(QPointF(0, 0), screen));
                if (SceneFactory::has(wash.object(), QStringLiteral("edge_tint")))
                    wash.set(QStringLiteral("edge_tint"), pigment);
                if (Tween* t = ctx.tween()) {
                    t->tween_property(wash.item(), "spread", 1.25, 0.9 * m).set_easing(QEasingCurve::OutCubic);
                    // Spread out, the wash no longer changes: drawn once into
                    // a texture, its noise is not worked out again each frame.
                    QPointer<QQuickItem> w = wash.item();
                    t->tween_callback([w] {
                        if (!w) return;
                        // `layer.enabled` is a grouped property, which QQmlProperty can resolve;
                        // QObject::setProperty with the dotted name would only add an unrelated
                        // dynamic property.
                        QQmlProperty layer(w, QStringLiteral("layer.enabled"));
                        if (layer.isValid()) layer.write(true);
                    });
                }
            }
        }
        if (table && stage) {
            // Only kind and gold are used from this row; the places are worked out below, so the
            // step of 1.0 has no effect. The cap of 16 shows the first 16 of a 17-tile hand.
            const std::vector<CP::RowTile> row = CP::row_layout(hand, gold_kind, CP::SCROLL_MAX, 1.0);
            const int n = int(row.size());
            for (int t_i = 0; t_i < n; ++t_i) {
                SceneNode tile = flat_tile(table, stage, row[size_t(t_i)].kind, row[size_t(t_i)].gold);
                if (!tile) continue;
                const double f = double(t_i) / std::max(1, n - 1);
                // z follows one full sine wave along the scroll and is flattened to 35 % at the
                // end places. A tile at f 0.25 starts at z 1.15 and comes to rest at x -2.1 and z
                // 0.40; one at f 0.5 rests at x 0, z 0 and height 1.5.
                const double z = 1.15 * std::sin(2 * PI * f);
                const QVector3D from(-5.8f, float(1.2 + 0.6 * std::sin(PI * f)), float(z));
                const QVector3D to(float(-4.2 + 8.4 * f), float(1.25 + 0.25 * std::sin(PI * f)), float(0.35 * z));
                tile.set_position(from).set_euler({54, 0, 0}).set_scale(0.86f);
                if (Tween* t = ctx.tween()) {
                    t->bind_to(tile.object());
                    t->tween_interval(t_i * 0.045 * m)
                        .tween_method(set_between(tile, from, to), 0.0, 1.0, 0.55 * m)
                        .set_easing(QEasingCurve::OutCubic);
                }
            }
        }
    } else if (theme_key == QLatin1String("baxian")) {
        if (table && stage) {
            // Ink sea: 14 x 14 in 24 x 24 cells; without its shader, no sea.
            const QUrl wave = DA::get_shader(INK_WAVE_SHADER);
            if (!wave.isEmpty()) {
                SceneModel sea = Scene::model(stage);
                sea.object()->setObjectName(QStringLiteral("CinematicInkSea"));
                auto* geo = new SceneGeometry(sea.node());
                SceneGeometry::Subset s;
                s.name = QStringLiteral("sea");
                constexpr int CELLS = 24;
                constexpr float SIZE = 14.0f;
                // 24 cells need 25 vertices along each side, hence the inclusive bounds: 625
                // vertices for 576 cells. Positions run from -7 to 7 around the model's origin and
                // the texture coordinates from 0 to 1.
                for (int j = 0; j <= CELLS; ++j)
                    for (int i = 0; i <= CELLS; ++i) {
                        SceneGeometry::Vertex v;
                        const float u = float(i) / CELLS, w = float(j) / CELLS;
                        v.position = QVector3D((u - 0.5f) * SIZE, 0, (w - 0.5f) * SIZE);
                        v.normal = QVector3D(0, 1, 0);
                        v.uv0 = QVector2D(u, w);
                        v.uv1 = v.uv0;
                        s.vertices.push_back(v);
                    }
                for (int j = 0; j < CELLS; ++j)
                    for (int i = 0; i < CELLS; ++i) {
                        // Rows are 25 vertices apart, so the first cell has corners 0, 1, 25 and
                        // 26 and gives the triangles 0, 25, 1 and 1, 25, 26. This order is
                        // counter-clockwise seen from above, which makes the upper side the front;
                        // swapping two indices would turn a triangle's front downward.
                        const quint32 a = quint32(j * (CELLS + 1) + i), b = a + 1, c = a + CELLS + 1, d = c + 1;
                        s.indices.insert(s.indices.end(), {a, c, b, b, c, d});
                    }
                std::vector<SceneGeometry::Subset> subsets;
                subsets.push_back(std::move(s));
                geo->set_subsets(std::move(subsets));
                sea.set_geometry(geo).set_shadows(false, false);
                sea.set_position({0, 0.42f, 0});
                SceneObject mat = Scene::material_from_file(wave, sea.object(), {{"opacity", 0.0}});
                if (mat) {
                    sea.add_material(mat);
                    follow_real_time(mat.object(), ctx.clock);
                    if (Tween* t = ctx.tween()) {
                        t->tween_property(mat.object(), "opacity", 0.88, 0.5 * m);
                    }
                }
            }
            // The ring of the eight flowers, whatever the hand holds.
            SceneNode pivot = Scene::node(stage);
            pivot.object()->setObjectName(QStringLiteral("FlowerRing"));
            pivot.set_position({0, 1.55f, 0});
            for (int i = 0; i < 8; ++i) {
                SceneNode tile = flat_tile(table, pivot.object(), QStringLiteral("%1f").arg(i + 1), true);
                if (!tile) continue;
                // The tiles sit every 45 degrees on a circle of radius 2.7, and the height wave
                // goes round twice. For i 1 the place is (1.91, 0.25, 1.91) with yaw 45, for i 2
                // it is (0, 0, 2.7) with yaw 0: the yaw of 90 - 45 i keeps each tile turned
                // outward.
                const double a = i * 45.0 * PI / 180.0;
                tile.set_position({float(2.7 * std::cos(a)), float(0.25 * std::sin(2 * a)), float(2.7 * std::sin(a))})
                    .set_euler({68, float(90.0 - i * 45.0), 0})
                    .set_scale(1.15f);
            }
            if (Tween* t = ctx.tween()) {
                t->bind_to(pivot.object());
                // Turning the pivot carries the whole ring, so the tiles need no tweens of their
                // own and keep their pitch. At 306 degrees the ring stops 54 degrees short of a
                // full turn.
                t->tween_method(set_yaw(pivot), 0.0, 306.0, 3.2 * m).set_easing(QEasingCurve::InOutSine);
            }
        }
    }
    // A negative showcase time means none. That holds for "qingyise" and "baxian", whose branches
    // above already fill the stage with a scroll of tiles and a ring.
    if (table && staging && staging->showcase_m >= 0) {
        _spawn_3d_hand_showcase(stage, table, hand, gold_kind, staging->showcase_m * m, ctx);
    }

    _build_title_and_cutin(overlay, theme_key, winner_name, theme.subtitle, char_id, ink_tint, accent, tl.title_delay,
                           tl.title_reveal, ctx);
    // Built last, so the fan's items are stacked over the title and the cut-in: later siblings of
    // equal z are drawn on top.
    _spawn_overlay_3d_fan_showcase(overlay, hand, gold_kind, tl.fan_delay, ctx);
    return result;
}

// ------------------------------------------------------------ title, cut-in

void CinematicYakuman::_build_title_and_cutin(QQuickItem* overlay, const QString& theme_key,
                                              const QString& winner_name, const QString& subtitle,
                                              const QString& char_id, const QColor& ink_tint, const QColor& accent,
                                              double d, double r, const Context& ctx) {
    if (!overlay) return;
    QSizeF screen(1280, 720);
    if (overlay->width() >= 10) screen = overlay->size();
    const double W = screen.width(), H = screen.height();
    // The motion setting is separate from the reduced form and leaves d and r alone. Without
    // motion the shockwave, the shake, the hitstop and the zooms are left out, the cut-in does not
    // sway, and its slide starts 76 instead of 136 to the left.
    const bool motion = ctx.motion();
    const bool jinlong = theme_key == QLatin1String("jinlong");
    const CP::ThemeStaging& colours = CP::title_colours_of(theme_key);
    auto mouse_off = [](QQuickItem* it) {
        if (it) it->setAcceptedMouseButtons(Qt::NoButton);
    };

    // 1: shockwave.
    if (motion) {
        SceneItem wave = shader_item(SHOCKWAVE_SHADER, overlay,
                                     {{"center", QPointF(0.58, 0.42)}, {"strength", 0.05}, {"ring_tint", ink_tint},
                                      {"radius", 0.0}});
        if (wave) {
            wave.object()->setObjectName(QStringLiteral("CinematicShockwave"));
            wave.set_rect(QRectF(QPointF(0, 0), screen));
            if (Tween* t = ctx.tween()) {
                t->tween_interval(d + 0.04).tween_property(wave.item(), "radius", 1.35, 0.56).set_easing(
                    QEasingCurve::OutCubic);
            }
            // The ring has faded out completely once its radius passes 1.25
            // (the shader's own fade), before it reaches 1.35: stop drawing
            // it then, when the out-cubic rise has covered 1.25 / 1.35.
            if (Tween* t = ctx.tween()) {
                QPointer<QQuickItem> w = wave.item();
                // This solves the out-cubic curve 1 - (1 - t)^3 for t at 1.25 / 1.35. The cube
                // root of 0.0741 is 0.42, so t is 0.58 and the ring has faded after about 0.325 of
                // the 0.56 s. Changing the end radius, the length or the easing above means
                // changing this line too.
                const double faded = 0.56 * (1.0 - std::cbrt(1.0 - 1.25 / 1.35));
                t->tween_interval(d + 0.04 + faded).tween_callback([w] {
                    if (w) w->setVisible(false);
                });
            }
        }
    }

    // 2: slash band.
    const QRectF band_r = frac_rect(screen, 0, 0.98, 0.24, 0.57);
    SceneItem band = shader_item(SLASH_SHADER, overlay,
                                 {{"primary_color", rgba(0.32 * accent.redF(), 0.18 * accent.greenF(),
                                                         0.18 * accent.blueF(), 0.68)},
                                  {"secondary_color", rgba(0.025, 0.03, 0.048, 0.74)},
                                  {"gold_rim", DA::GOLD_300},
                                  {"slant", 0.055},
                                  {"rim_line_strength", 0.0},
                                  {"center_window", jinlong ? 0.46 : 0.28},
                                  {"reveal", 0.0}});
    if (band) {
        if (Tween* t = ctx.tween()) {
            // The band leads the title by 0.08 s; the floor of 0 keeps the wait from going
            // negative for a title delay below that. In the reduced form, with d 0.15, it starts
            // at 0.07 s.
            t->tween_interval(std::max(0.0, d - 0.08))
                .tween_property(band.item(), "reveal", 1.0, 0.26)
                .set_easing(QEasingCurve::OutExpo);
            // Swept in, the band (its fibres fixed) no longer changes.
            QPointer<QQuickItem> b = band.item(), o = overlay;
            t->tween_callback([b, o] { show_drawn_once(b, o); });
        }
    } else {
        // The plain rectangle has no reveal and shows from the start. It takes the same variable,
        // so the name, the rectangle and the mouse setting below apply to either kind.
        band = Scene::rectangle(overlay, rgba(0.06, 0.04, 0.07, 0.62));
    }
    band.object()->setObjectName(QStringLiteral("CinematicSlashBand"));
    band.set_rect(band_r);

    // 3: character cut-in.
    const QString cutin_path = CUTIN_DIR + char_id + QStringLiteral(".png");
    const QSizeF cutin_size = ImageTint::image_size(cutin_path);
    if (!cutin_size.isEmpty()) {
        const QRectF box = frac_rect(screen, 0.01, 0.40, 0.06, 0.96);
        SceneItem holder = Scene::item(overlay, {{"opacity", 0.0}});
        holder.object()->setObjectName(QStringLiteral("CinematicCutin"));
        const double pull = motion ? 136 : 76;
        // The holder starts left of its place by the pull. At a width of 1280 the box begins at
        // 12.8, so with motion the cut-in slides from -123.2 to 6.8 in 0.28 s and then drifts on
        // to 22.8 over 2.2 s; without motion it starts at -63.2 and stops at 6.8.
        holder.set_rect(QRectF(box.left() - pull, box.top(), box.width(), box.height()));
        holder.item()->setTransformOriginPoint(QPointF(220, 320));
        const QRectF fit = CeremonyBrushBanner::fit_rect(cutin_size, QRectF(QPointF(0, 0), box.size()));
        QQuickItem* art = nullptr;
        const QVariantMap lit_props{
            {"rim_color", colours.rim},
            {"grade_tint", QVector4D(float(colours.grade.redF()), float(colours.grade.greenF()),
                                     float(colours.grade.blueF()), 1.0f)},
            {"rim_strength", 0.92}};
        QVariantMap live_props = lit_props;
        live_props.insert(QStringLiteral("wind_strength"), motion ? 1.0 : 0.0);
        SceneItem live = shader_item(CUTIN_SHADER, holder.item(), live_props);
        if (live && ImageTint::make_source(cutin_path, live.item())) {
            art = live.item();
            follow_real_time(art, ctx.clock);
            // The figure with its rim light and grade never changes: drawn
            // once at its size (the same shader, still), the live pass only
            // sways that picture.
            const QUrl sway = sibling_file(DA::get_shader(CUTIN_SHADER), QStringLiteral("cutin_character_sway.frag.qsb"));
            QVariantMap still = lit_props;
            still.insert(QStringLiteral("wind_strength"), 0.0);
            // The still pass must get the original picture. It is read here, before the live
            // item's source is replaced by the drawn result; afterwards the pass would be reading
            // its own output.
            still.insert(QStringLiteral("source"), live.get(QStringLiteral("source")));
            // The still pass exists only if the sway stage can take over. Without it the live
            // shader goes on doing light, grade and sway in one pass.
            SceneItem lit = sway.isEmpty() ? SceneItem() : shader_item(CUTIN_SHADER, art, still);
            if (lit) {
                lit.fill_parent();
                if (QQuickItem* drawn = drawn_once(lit.item())) {
                    // Source and shader are exchanged together: the picture is already lit, and
                    // the full shader run over it would apply the rim light and the grade twice.
                    live.set(QStringLiteral("source"), QVariant::fromValue(drawn));
                    live.set(QStringLiteral("fragmentShader"), sway);
                } else {
                    delete lit.object();
                }
            }
        } else {
            if (live) delete live.object();
            art = ImageTint::make(cutin_path, QColor(Qt::white), holder.item());
        }
        if (art) {
            art->setPosition(fit.topLeft());
            art->setSize(fit.size());
        }
        if (motion) holder.item()->setScale(1.16);
        if (Tween* t = ctx.tween()) {
            t->tween_interval(d)
                .tween_property(holder.item(), "opacity", 1.0, 0.18)
                .set_easing(QEasingCurve::OutExpo)
                .parallel()
                .tween_property(holder.item(), "x", box.left() - 6, 0.28)
                .set_easing(QEasingCurve::OutExpo);
            // The scale joins the slide, while the drift is a step of its own that follows. None
            // of these lengths is scaled by the speed factor; in the full form only the delay d
            // carries it.
            if (motion) {
                t->parallel().tween_property(holder.item(), "scale", 1.0, 0.3).set_easing(QEasingCurve::OutExpo);
                t->tween_property(holder.item(), "x", box.left() + 10, 2.2).set_easing(QEasingCurve::OutSine);
            }
        }
    }

    // 4: title box: banner and calligraphy.
    const QRectF title_r = jinlong ? frac_rect(screen, 0.46, 0.97, 0.14, 0.55) : frac_rect(screen, 0.33, 0.94, 0.11, 0.56);
    SceneItem title = Scene::item(overlay);
    title.object()->setObjectName(QStringLiteral("CinematicTitleBox"));
    title.set_rect(title_r);
    const QRectF local(QPointF(0, 0), title_r.size());
    if (QQuickItem* banner = ImageTint::make(BANNER_ART, rgba(0.1, 0.06, 0.14), title.item())) {
        banner->setObjectName(QStringLiteral("CinematicTitleBanner"));
        banner->setSize(title_r.size());
        banner->setOpacity(0);
        if (Tween* t = ctx.tween()) {
            t->tween_interval(d)
                .tween_property(banner, "opacity", jinlong ? 0.48 : 0.8, 0.18)
                .set_easing(QEasingCurve::OutExpo);
            // Faded in, the banner no longer changes: drawn once on the
            // screen's pixel grid, then shown from that picture texel for
            // pixel (no mipmapped read of the large art each frame).
            QPointer<QQuickItem> b = banner, o = overlay;
            // The callback is chained after the fade, because the picture takes over the opacity
            // the banner has at that moment; run earlier, it would freeze the banner part way in.
            t->tween_callback([b, o] { show_drawn_once(b, o); });
        }
    }
    const QString glyph_path = GLYPH_DIR + theme_key + QStringLiteral(".png");
    const QSizeF glyph_size = ImageTint::image_size(glyph_path);
    // Without a picture for this key the whole block is skipped: no calligraphy, and also no shake
    // or hitstop, as these hang on the glyph's tween.
    if (!glyph_size.isEmpty()) {
        SceneItem zoom = Scene::item(title.item());
        zoom.set_rect(local);
        zoom.item()->setTransformOriginPoint(QPointF(360, 150));
        const QRectF fit = CeremonyBrushBanner::fit_rect(glyph_size, local);
        QQuickItem* glyph = nullptr;
        SceneItem flame = shader_item(FLAME_SHADER, zoom.item(),
                                      {{"progress", 0.0},
                                       {"flame_intensity", 1.15},
                                       {"flame_core_color", colours.flame_core},
                                       {"flame_edge_color", colours.flame_edge},
                                       {"dark_ink_color", rgba(0.03, 0.02, 0.05)}});
        QUrl burned_shader, rim_shader, baked_shader;
        // Three ways to show the glyph are tried in turn: the burning shader, the brush reveal,
        // the plain picture. A shader item that cannot get its picture is deleted first, so it
        // leaves no empty layer behind.
        if (flame && ImageTint::make_source(glyph_path, flame.item())) {
            glyph = flame.item();
            follow_real_time(glyph, ctx.clock);
            const QUrl decl = DA::get_shader(FLAME_SHADER);
            // These stay empty unless the flame itself is in use, and each is also empty when its
            // file is missing. That is what later decides between the baked glyph, the burned
            // stage and the unchanged flame.
            burned_shader = sibling_file(decl, QStringLiteral("black_gold_flame_burned.frag.qsb"));
            rim_shader = sibling_file(decl, QStringLiteral("black_gold_flame_rim.frag.qsb"));
            baked_shader = sibling_file(decl, QStringLiteral("black_gold_flame_baked.frag.qsb"));
        } else if (flame) {
            delete flame.object();
        }
        if (!glyph) {
            SceneItem brush = shader_item(BRUSH_SHADER, zoom.item(),
                                          {{"progress", 0.0},
                                           {"preserve_art_color", true},
                                           {"ink_tint", QColor(Qt::white)},
                                           {"edge_glow", DA::GOLD_300}});
            if (brush && ImageTint::make_source(glyph_path, brush.item())) {
                glyph = brush.item();
            } else if (brush) {
                delete brush.object();
            }
        }
        // Read before the plain picture can fill in the pointer, since a plain picture is not
        // revealed through `progress`.
        const bool revealed_by_shader = glyph != nullptr;
        if (!glyph) glyph = ImageTint::make(glyph_path, QColor(Qt::white), zoom.item());
        if (glyph) {
            glyph->setObjectName(TITLE_GLYPH_NAME);
            glyph->setPosition(fit.topLeft());
            glyph->setSize(fit.size());
        }
        if (motion) zoom.item()->setScale(1.36);
        if (Tween* t = ctx.tween()) {
            QPointer<QQuickItem> shaken = overlay;
            GameClock* clock = ctx.clock;
            const bool shake = motion;
            // The shake ends by itself within 0.31 s; the director's clean-up
            // puts the overlay back at its origin.
            t->tween_interval(d + 0.04).tween_callback([shaken, clock, shake] {
                // The callback runs even without motion and just returns, so the step after it
                // starts at d + 0.04 s in both cases.
                if (!shake) return;
                JuiceManager::trigger_canvas_shake(shaken, 12, 0.26, clock);
                JuiceManager::trigger_hitstop(clock, 0.065);
            });
            if (revealed_by_shader) {
                t->tween_property(glyph, "progress", 1.0, r).set_easing(QEasingCurve::OutExpo);
                // The callback below waits for both the reveal and the zoom. With m 0.55 the
                // reveal takes 0.187 s and the zoom 0.3 s, and the pixel-grid picture is right
                // only once the wrapper is back at scale 1.
                if (motion) t->parallel().tween_property(zoom.item(), "scale", 1.0, 0.3).set_easing(QEasingCurve::OutExpo);
                // Burned in: the flame's second stage draws the same picture
                // without the front's work (a fragment shader runs both sides
                // of a branch on a CPU rasterizer), from the art and its rim
                // light drawn once when it can.
                if (!burned_shader.isEmpty()) {
                    QPointer<QQuickItem> g = glyph, o = overlay;
                    t->tween_callback([g, o, burned_shader, rim_shader, baked_shader] {
                        // A glyph that is gone or not fully revealed is left alone; the later
                        // stages draw the finished state and would make it jump.
                        if (!g || g->property("progress").toDouble() < 1.0) return;
                        // The baked form is tried first; when it cannot be built the glyph still
                        // has its source and switches to the burned stage, which reads the art
                        // live.
                        if (!burn_in_once(g, o, rim_shader, baked_shader)) g->setProperty("fragmentShader", burned_shader);
                    });
                }
            } else if (motion) {
                t->tween_property(zoom.item(), "scale", 1.0, 0.3).set_easing(QEasingCurve::OutExpo);
            }
        }
    }

    // 5: subtitle row.
    CeremonyBrushBanner::RowStyle style;
    style.text_px = 20;
    style.text_color = DA::GOLD_300;
    style.outline = QColor(0x12, 0x05, 0x0a);
    style.outline_px = 6;
    style.rule_w = 56;
    style.rule_h = 2;
    style.gap = 14;
    style.rule_color = rgba(0.98, 0.85, 0.5, 0.85);
    const QRectF row_r = jinlong ? frac_rect(screen, 0.48, 0.96, 0.565, 0.625) : frac_rect(screen, 0.35, 0.92, 0.565, 0.625);
    QQuickItem* row = CeremonyBrushBanner::spawn_rule_row(
        overlay, row_r, QStringLiteral("%1  ·  %2").arg(winner_name, subtitle), style);
    row->setObjectName(QStringLiteral("CinematicSubtitle"));
    row->setOpacity(0);
    // The subtitle follows 0.2 s after the title's start, 0.16 s after the impact: in the full
    // form at m 1 it fades in from 1.448 to 1.688 s.
    if (Tween* t = ctx.tween()) t->tween_interval(d + 0.2).tween_property(row, "opacity", 1.0, 0.24);
    for (QQuickItem* it : {band.item(), title.item(), row}) mouse_off(it);
    Q_UNUSED(W);
    Q_UNUSED(H);
}

// -------------------------------------------------------------- fan in 3D

void CinematicYakuman::_spawn_overlay_3d_fan_showcase(QQuickItem* overlay, const TileList& hand,
                                                      const QString& gold_kind, double delay, const Context& ctx) {
    if (!overlay || hand.empty()) return;
    QSizeF screen(1280, 720);
    if (overlay->width() >= 10) screen = overlay->size();

    // 1: floor shadow.
    auto* shadow = new FanFloorShadow(overlay);
    shadow->setObjectName(QStringLiteral("CinematicFanShadow"));
    const QRectF sr = frac_rect(screen, 0.22, 0.99, 0.68, 0.96);
    shadow->setPosition(sr.topLeft());
    shadow->setSize(sr.size());
    shadow->setOpacity(0);
    if (Tween* t = ctx.tween()) {
        // The shadow starts 0.06 s and the view 0.05 s before the first tile, so both are already
        // fading in when the tiles rise. The floor of 0 covers a delay shorter than that lead.
        t->tween_interval(std::max(0.0, delay - 0.06)).tween_property(shadow, "opacity", 1.0, 0.24).set_easing(
            QEasingCurve::OutExpo);
    }

    // 2: the view and its own world.
    constexpr int TRANSPARENT_BG = 0, MSAA = 2, QUALITY_MEDIUM = 0, TONEMAP_ACES = 2;
    SceneItem view(SceneFactory::create(QStringLiteral("View3D"), overlay, {{"opacity", 0.0}}));
    if (!view) return;
    view.object()->setObjectName(FAN_VIEW_NAME);
    view.set_rect(frac_rect(screen, 0.16, 0.995, 0.44, 0.95));
    view.item()->setAcceptedMouseButtons(Qt::NoButton);
    SceneObject env(SceneFactory::create(QStringLiteral("SceneEnvironment"), view.object(),
                                         {{"backgroundMode", TRANSPARENT_BG},
                                          {"antialiasingMode", MSAA},
                                          {"antialiasingQuality", QUALITY_MEDIUM},
                                          {"tonemapMode", TONEMAP_ACES}}));
    view.set_object(QStringLiteral("environment"), env);
    SceneNode cam = Scene::perspective_camera(view.object(), {{"fieldOfView", 33.5}, {"clipNear", 0.1}, {"clipFar", 100.0}, {"position", QVector3D(0, 2.35f, 7.65f)}});
    // lookAt turns the camera from where it stands, so its position has to be set first, here
    // through the creation properties. From (0, 2.35, 7.65) to (0, 0.85, 0) it looks down by about
    // 11 degrees.
    SceneFactory::invoke(cam.object(), "lookAt", {QVariant::fromValue(QVector3D(0, 0.85f, 0))});
    view.set_object(QStringLiteral("camera"), cam);
    // 6.4's environment has no ambient colour: the key light carries it.
    const float amb = 0.85f;
    Scene::directional_light(view.object(), {{"color", rgba(1.0, 0.95, 0.86)},
                                             {"brightness", 1.38},
                                             {"eulerRotation", QVector3D(-42, 22, 0)},
                                             {"ambientColor", rgba(0.95 * amb, 0.92 * amb, 0.88 * amb)},
                                             {"castsShadow", false}});
    SceneNode pivot = Scene::node(view.object());
    pivot.object()->setObjectName(QStringLiteral("FanPivot"));

    if (Tween* t = ctx.tween()) {
        t->tween_interval(std::max(0.0, delay - 0.05)).tween_property(view.item(), "opacity", 1.0, 0.22).set_easing(
            QEasingCurve::OutExpo);
    }

    // 3: tiles, seals and pillars. The view goes before the window, so it
    // shows none of the window's shared tile objects: its mesh, atlas and
    // seal are its own and go with it.
    auto* pivot_node = qobject_cast<QQuick3DObject*>(pivot.object());
    SceneGeometry* mesh = TileMeshFactory::copy_geometry(TileMeshFactory::get_hand_tile_mesh(), pivot_node);
    const TileAtlasTextures atlas = TileMeshFactory::make_atlas_textures(pivot.object());
    QObject* seal_mat = TileMeshFactory::make_gold_seal_material(pivot.object());
    QObject* back = TileMeshFactory::create_back_material(QString(), true);
    // The back material is created without a parent being given, so the pivot takes it and deletes
    // it with the view. One back, one seal and one mesh serve all tiles of the fan.
    if (back) back->setParent(pivot.object());
    const QUrl pillar_shader = DA::get_shader(PILLAR_SHADER);
    const std::vector<CP::RowTile> row = CP::row_layout(hand, gold_kind, CP::FAN_MAX, CP::FAN_STEP);
    for (size_t i = 0; i < row.size(); ++i) {
        const CP::RowTile& rt = row[i];
        // u squared bends the row into a shallow arc: the middle tile is at z 0 and both ends at
        // 0.52, nearer to the camera at z 7.65. The yaw of -13 u and the roll of -4 u lean the two
        // halves in opposite directions, like tiles held in a fan.
        const float u = float(rt.u), z = float(0.52 * rt.u * rt.u);
        SceneModel tile = Scene::model(pivot.object());
        tile.object()->setObjectName(QStringLiteral("FanTile"));
        tile.set_geometry(mesh).set_shadows(false, false);
        // The face material is made per tile because the tile index and the gold flag are stored
        // in it; a shared one would show the same face on all tiles.
        if (QObject* face = TileMeshFactory::create_porcelain_material(false, &atlas)) {
            face->setParent(tile.object());
            SceneFactory::set_all(face, {{"tile_index", double(FuzhouEvaluator::kind_to_atlas_index(rt.kind.toStdString()))},
                                         {"is_gold", rt.gold ? 1.0 : 0.0},
                                         {"hand_rack_mode", 1.0}});
            // The face is added before the back, since a model's materials go to the subsets of
            // its mesh in order.
            tile.add_material(face);
        }
        if (back) tile.add_material(back);
        tile.set_position({float(rt.x), -1.35f, z}).set_euler({-16, -13.0f * u, -4.0f * u}).set_scale(1.05f);
        if (Tween* t = ctx.tween()) {
            // The stagger of 0.02 s is not scaled by speed: in a fan of 17 the last tile starts
            // 0.32 s and stands 0.6 s after the delay. Gold tiles stop at 0.24, the others at
            // -0.02.
            t->tween_interval(delay + 0.02 * double(i))
                .tween_method(set_y(tile), -1.35, rt.gold ? 0.24 : -0.02, 0.28)
                .set_easing(QEasingCurve::OutExpo);
        }
        if (!rt.gold) continue;
        // The seal is a child of the tile and rises with it, while the pillar further down hangs
        // on the pivot and stays in place.
        SceneModel seal = Scene::model(tile.object(), QStringLiteral("#Rectangle"));
        seal.object()->setObjectName(QStringLiteral("FanSeal"));
        seal.set_shadows(false, false);
        seal.set_position({-0.18f, float(TileMeshFactory::TILE_D - 0.14), 0.205f}).set_scale(0.0016f);
        if (seal_mat) seal.add_material(seal_mat);

        SceneModel pillar = Scene::model(pivot.object(), QStringLiteral("#Rectangle"));
        pillar.object()->setObjectName(QStringLiteral("FanPillar"));
        pillar.set_shadows(false, false);
        pillar.set_position({float(rt.x), 1.68f, z - 0.18f}).set_euler({0, -10.0f * u, 0});
        // The built-in #Rectangle is 100 units wide, hence the division: a pillar 1.05 wide and
        // 3.8 high. It starts at 1 % of its height, the first value of the tween below, and grows
        // both ways from its centre at 1.68 to span -0.22 to 3.58.
        const float sx = 1.05f / 100.0f, sy = 3.8f / 100.0f;
        pillar.set_scale(QVector3D(sx, sy * 0.01f, 1));
        SceneObject pm = pillar_shader.isEmpty()
                             ? SceneObject()
                             : Scene::material_from_file(pillar_shader, pillar.object(),
                                                         {{"beam_color", QVector4D(1.0f, 0.84f, 0.34f, 1.0f)},
                                                          {"intensity", 1.25}});
        if (!pm) {
            constexpr int UNSHADED = 0, SCREEN = 1;
            pm = Scene::principled_material(pillar.object(), {{"baseColor", rgba(1.0, 0.88, 0.42, 0.34)},
                                                              {"lighting", UNSHADED},
                                                              {"blendMode", SCREEN}});
        }
        pillar.add_material(pm);
        if (Tween* t = ctx.tween()) {
            t->tween_interval(delay + 0.022 * double(i) + 0.08)
                .tween_method([p = Vec3Prop(pillar, "scale"), sx, sy](double k) { p.set(QVector3D(sx, sy * float(k), 1)); },
                              0.01, 1.0, 0.34)
                .set_easing(QEasingCurve::OutExpo);
        }
    }
}

// ------------------------------------------------------- stage showcase

void CinematicYakuman::_spawn_3d_hand_showcase(QObject* stage, CeremonyTable* table, const TileList& hand,
                                               const QString& gold_kind, double delay, const Context& ctx) {
    if (!stage || !table || hand.empty()) return;
    SceneNode pivot = Scene::node(stage);
    pivot.object()->setObjectName(QStringLiteral("HandShowcase"));
    pivot.set_position({0, 0.95f, 2.35f});
    const std::vector<CP::RowTile> row = CP::row_layout(hand, gold_kind, CP::SHOWCASE_MAX, CP::SHOWCASE_STEP);
    for (size_t i = 0; i < row.size(); ++i) {
        const CP::RowTile& rt = row[i];
        SceneNode tile = flat_tile(table, pivot.object(), rt.kind, rt.gold);
        if (!tile) continue;
        // The tiles wait hidden below their places and are switched on by the tween; otherwise
        // they would be seen lying at y -0.8 during the delay.
        tile.set_position({float(rt.x), -0.8f, float(0.45 * rt.u * rt.u)})
            .set_euler({58, -12.0f * float(rt.u), 0})
            .set_scale(0.68f)
            .set_visible(false);
        if (!ctx.clock) continue;
        // Made on the clock directly and not through the context, so these tweens are bound to
        // their tiles but do not appear in the returned list.
        Tween* t = ctx.clock->create_tween(GameClock::Channel::Scaled);
        t->bind_to(tile.object());
        // In the reduced form, with a delay of 0.2 s, the last of 17 tiles appears at 0.552 s and
        // is up at 0.792 s, inside the 2.2 s total.
        t->tween_interval(delay + 0.022 * double(i))
            .tween_callback([tile]() mutable { tile.set_visible(true); })
            .tween_method(set_y(tile), -0.8, rt.gold ? 0.24 : 0.0, 0.24)
            .set_easing(QEasingCurve::OutExpo);
    }
}

// ------------------------------------------------------------------ bursts

namespace {

// Filled by position, so a field added or moved here must be matched in both callers. Radius, quad
// and speeds are in scene units, the lifetime is in seconds, the spread is a full cone angle in
// degrees and the spin is in degrees per second.
struct BurstSpec {
    int count;
    double lifetime, explosiveness, radius, spread_deg, speed_min, speed_max, gravity, spin, quad;
    QColor color;
    int blend;  // SpriteParticle3D.SourceOver 0, Screen 1
    QStringList textures;
    QString name;
};

// Returns the particle system, which lives under the stage and holds sprite, shape, direction,
// emitter and gravity as its children. Null comes back without a stage or when the particle system
// cannot be created.
QObject* spawn_burst(QObject* stage, const QVector3D& position, const BurstSpec& b, GameClock* clock) {
    if (!stage) return nullptr;
    SceneNode system(SceneFactory::create(QStringLiteral("ParticleSystem3D"), stage, {{"position", position}}));
    if (!system) return nullptr;
    system.object()->setObjectName(b.name);
    new ClockedParticles(system.object(), clock);
    QVariantMap sprite_props{{"maxAmount", b.count}, {"billboard", true}, {"color", b.color}, {"blendMode", b.blend}};
    SceneObject sprite(SceneFactory::create(QStringLiteral("SpriteParticle3D"), system.object(), sprite_props));
    // The paths are alternatives in order of preference: the first one that resolves is used and
    // the rest are not tried.
    for (const QString& path : b.textures) {
        const QUrl url = ResourceLocator::url(path);
        if (url.isEmpty()) continue;
        SceneObject tex = Scene::texture(sprite.object(), url);
        sprite.set_object(QStringLiteral("sprite"), tex);
        break;
    }
    SceneObject shape(SceneFactory::create(QStringLiteral("ParticleShape3D"), system.object(),
                                           {{"type", 1},  // ParticleShape3D.Sphere
                                            {"extents", QVector3D(float(b.radius), float(b.radius), float(b.radius))}}));
    const double mid = (b.speed_min + b.speed_max) / 2;
    // Half the cone angle in radians is the spread x pi / 360. For the gold leaves the middle
    // speed is 3.15 and half of 110 degrees has a sine of 0.819, so the sideways speed reaches
    // 2.58 on each axis, while the upward speed is 3.15 plus or minus 1.35, the asked 1.8 to 4.5.
    const double side = mid * std::sin(b.spread_deg * 3.14159265 / 360.0);
    SceneObject dir(SceneFactory::create(QStringLiteral("VectorDirection3D"), system.object(),
                                         {{"direction", QVector3D(0, float(mid), 0)},
                                          {"directionVariation",
                                           QVector3D(float(side), float((b.speed_max - b.speed_min) / 2), float(side))}}));
    // The rate of 0 keeps the emitter from streaming; the burst below is its only output. Life
    // spans are whole milliseconds, 1400 for the leaves.
    SceneObject emitter(SceneFactory::create(
        QStringLiteral("ParticleEmitter3D"), system.object(),
        {{"particle", QVariant::fromValue(sprite.object())},
         {"shape", QVariant::fromValue(shape.object())},
         {"velocity", QVariant::fromValue(dir.object())},
         {"emitRate", 0},
         {"lifeSpan", int(b.lifetime * 1000)},
         {"particleScale", b.quad},
         {"particleRotationVariation", QVector3D(0, 0, 180)},
         {"particleRotationVelocityVariation", QVector3D(0, 0, float(b.spin))}}));
    SceneFactory::create(QStringLiteral("Gravity3D"), system.object(),
                         {{"direction", QVector3D(0, -1, 0)}, {"magnitude", b.gravity}});
    // One burst at the system's time 0, every particle leaving within
    // (1 - explosiveness) of its life. Declared as a burst of the emitter:
    // the emitter's burst() would write into particles the system makes only
    // at its first frame.
    if (emitter) {
        // For the gold leaves 0.12 of 1.4 s gives a burst of about 168 ms, for the feathers 0.28
        // of 2.2 s about 616 ms. The amount equals the sprite's maxAmount, so the particle pool is
        // just large enough.
        SceneFactory::create(QStringLiteral("EmitBurst3D"), emitter.object(),
                             {{"time", 0},
                              {"amount", b.count},
                              {"duration", int(CP::burst_window_sec(b.lifetime, b.explosiveness) * 1000)}});
    }
    return system.object();
}

}  // namespace

// At a density of 1 there are 42 leaves; the count stays between 12 and 64, so a density of 0
// still gives 12. The second texture is used only if the first cannot be resolved.
QObject* CinematicYakuman::_spawn_gold_leaf_burst_3d(QObject* stage, const QVector3D& position, const Context& ctx) {
    // 6.4's sprites have no glow energy nor additive blend: Screen, and a
    // colour brightened toward the glow.
    BurstSpec b{CP::gold_leaf_count(ctx.particle_density()),
                1.4, 0.88, 0.45, 110, 1.8, 4.5, 2.6, 180, 0.24,
                QColor::fromRgbF(1.0f, 0.93f, 0.66f, 0.95f), 1,
                {GOLD_LEAF_TEXTURES[0], GOLD_LEAF_TEXTURES[1]}, QStringLiteral("GoldLeafBurst")};
    return spawn_burst(stage, position, b, ctx.clock);
}

// Gravity is 0.75 against 2.6 for the leaves and the life 2.2 s against 1.4 s, so the feathers
// float more than they fall. White with normal blending leaves the colours of the picture
// unchanged. A density of 1 gives 36 feathers.
QObject* CinematicYakuman::_spawn_phoenix_feathers_3d(QObject* stage, const QVector3D& position, const Context& ctx) {
    // The 0.28 x 0.56 feather: a square sprite of 0.56 whose picture is
    // half as wide as tall.
    BurstSpec b{CP::feather_count(ctx.particle_density()),
                2.2, 0.72, 0.35, 85, 1.6, 3.6, 0.75, 95, 0.56,
                QColor::fromRgbF(1.0f, 1.0f, 1.0f, 1.0f), 0,
                {FEATHER_TEXTURE}, QStringLiteral("PhoenixFeathers")};
    return spawn_burst(stage, position, b, ctx.clock);
}
