/*
 * Builds the lobby as a stack of sibling layers, from the backdrop up to the modal layer, and
 * keeps it current. The constructor makes the items, mostly without their changing texts, and
 * subscribes to the game state, the configuration and the clock; the refresh functions then fill
 * texts and pictures, and layout() measures and places the controls. Each clock tick reaches
 * on_frame, which takes a frame from LobbyMotion and moves the layers by it, while pointer events
 * only set the motion's target. Hall cards are torn down and rebuilt when the hall or room
 * changes, and panels are handed to the modal layer to show, close and free.
 */
#include "lobby_screen.h"

#include "auth_modal.h"
#include "friends_modal.h"
#include "online_room_modal.h"

#include <QFontMetricsF>
#include <QHoverEvent>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app_config.h"
#include "audio_manager.h"
#include "dozidez_avezo.h"
#include "dozidez_avezo_stylers.h"
#include "game_clock.h"
#include "game_state.h"
#include "juice_manager.h"
#include "lobby_card_button.h"
#include "lobby_modal_layer.h"
#include "lobby_texts.h"
#include "meta_modals.h"
#include "network_manager.h"
#include "outlined_text_item.h"
#include "particle_emitter_2d.h"
#include "prefetched_pictures.h"
#include "resource_locator.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "scene_router.h"
#include "scene_window.h"
#include "style_box_item.h"
#include "styled_button.h"
#include "tween.h"
#include "ui_button.h"
#include "ui_icon_button.h"
#include "ui_panel.h"

using DA = DozidezAvezo;
using DAS = DozidezAvezoStylers;
using S = StyledButton::State;

namespace {

// One set of builders shared by all lobby screens, made on first use. The open functions read it
// at the moment of opening, so a replacement takes effect on the next panel, not on one already
// shown.
LobbyScreen::PanelBuilders& builders() {
    static LobbyScreen::PanelBuilders b;
    return b;
}

QFont font_px(QFont f, int px) {
    f.setPixelSize(px);
    return f;
}

// Moves each channel the fraction k of its way to white and keeps alpha: with k = 0.08 a channel
// of 0.5 becomes 0.54, and one at 1 stays there.
QColor lightened(const QColor& c, double k) {
    return QColor::fromRgbF(float(c.redF() + (1 - c.redF()) * k), float(c.greenF() + (1 - c.greenF()) * k),
                            float(c.blueF() + (1 - c.blueF()) * k), c.alphaF());
}

// The host's backdrop and cut-out files for character `c` (resolved; empty
// where the lookup finds nothing).
QString host_backdrop_file(const QString& c) {
    QString real = ResourceLocator::resolve(QStringLiteral("assets/art/lobby_bg/%1.png").arg(c));
    if (real.isEmpty()) {
        // A host without a lobby backdrop borrows the hero picture from the character record. The
        // result can still be empty, which refresh_hero_visual takes as a reason to leave the
        // present picture alone.
        const QString hero = AppConfig::get_character(c).hero;
        if (!hero.isEmpty()) real = ResourceLocator::resolve(hero);
    }
    return real;
}
QString host_cutout_file(const QString& c) {
    return ResourceLocator::resolve(QStringLiteral("assets/art/lobby_cutout/%1.png").arg(c));
}

// A text label; Text from the server or other players must stay plain.
SceneItem label(QQuickItem* parent, const QString& text, const QFont& font, const QColor& color,
                const QString& name = {}) {
    SceneItem t = Scene::text(parent, text,
                              {{"font", font}, {"color", color}, {"textFormat", 0 /* PlainText */}, {"renderType", 1}});
    if (!name.isEmpty()) t.object()->setObjectName(name);
    return t;
}

// A picture stretched over a button, looks per state.
StyleBox stretched_box(const QImage& img, const QString& key, const QVector4D& modulate) {
    StyleBox box;
    box.kind = StyleBox::Kind::Textured;
    box.texture_key = key;
    box.texture = img;
    box.modulate = modulate;
    return box;
}

// The box under a tint: a textured box is modulated; a flat one (the
// fallback without the art) has its fill and border scaled the same way.
StyleBox tinted_box(StyleBox b, const QVector4D& m) {
    // The tint multiplies the modulate already in the box, so tints build up: a chosen card at
    // 1.32 red under a hover tint of 1.14 ends at about 1.50.
    if (b.is_textured()) {
        b.modulate = QVector4D(b.modulate.x() * m.x(), b.modulate.y() * m.y(), b.modulate.z() * m.z(), b.modulate.w() * m.w());
        return b;
    }
    auto scale = [&](const QColor& c) {
        return QColor::fromRgbF(std::min(1.0f, float(c.redF() * m.x())), std::min(1.0f, float(c.greenF() * m.y())),
                                std::min(1.0f, float(c.blueF() * m.z())), c.alphaF());
    };
    // a dark fill barely moves when multiplied: brighten it toward the tint as well
    QColor bg = scale(b.bg);
    // The red factor alone decides whether this is a brightening tint. For a red of 0.2 under 1.12
    // the product is 0.224, and the lift adds 0.16 * 0.12, giving about 0.243. A darkening tint
    // such as the pressed look skips this step.
    if (m.x() > 1.0f)
        bg = QColor::fromRgbF(std::min(1.0f, float(bg.redF() + 0.16 * (m.x() - 1))), std::min(1.0f, float(bg.greenF() + 0.16 * (m.y() - 1))),
                              std::min(1.0f, float(bg.blueF() + 0.16 * (m.z() - 1))), bg.alphaF());
    b.bg = bg;
    b.border = scale(b.border);
    return b;
}

// A flat button look without a box.
void style_flat(StyledButton* b, const QColor& normal, const QColor& hover, int px, const QFont& font) {
    // All four states get an explicit transparent box, so none falls back to a visible default.
    // The 8 and 4 px paddings still count towards the button's size. Pressed text uses the hover
    // colour.
    StyleBox none = DA::make_button_box(Qt::transparent, Qt::transparent, 0, 0, 8, 4);
    for (S s : {S::Normal, S::Hover, S::Pressed, S::Disabled}) b->set_box(s, none);
    b->set_text_color(S::Normal, normal);
    b->set_text_color(S::Hover, hover);
    b->set_text_color(S::Pressed, hover);
    b->set_font(font);
    b->set_font_size(px);
    b->set_takes_focus(false);
}

// The icon's shape in one colour.
QImage tinted(const QImage& src, const QColor& c) {
    // A missing icon stays a null image, which callers test before setting it. SourceIn keeps the
    // picture's alpha and replaces its colour, so soft edges survive; that needs a format with an
    // alpha channel, hence the conversion.
    if (src.isNull()) return {};
    QImage img = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(img.rect(), c);
    p.end();
    return img;
}

void clear_children(QQuickItem* parent) {
    if (!parent) return;
    // childItems() returns a list of its own, so detaching children does not disturb the loop.
    // Detaching at once keeps the old items out of the next layout pass, and deferred deletion
    // lets a child's own click handler finish when it was the one that asked for the rebuild.
    for (QQuickItem* child : parent->childItems()) {
        child->setVisible(false);
        child->setParentItem(nullptr);
        child->deleteLater();
    }
}

// Places the children of `row` side by side in equal shares of its width.
void share_row(QQuickItem* row, double spacing) {
    const QList<QQuickItem*> kids = row->childItems();
    if (kids.isEmpty()) return;
    // Two children in 412 px with 12 px spacing get 200 px each, at x = 0 and x = 212.
    const double w = (row->width() - spacing * (kids.size() - 1)) / kids.size();
    double x = 0, h = 0;
    for (QQuickItem* k : kids) {
        k->setPosition(QPointF(x, 0));
        k->setWidth(w);
        x += w + spacing;
        // Widths are set before the heights are read, because wrapped text can grow taller when it
        // is narrowed. Every child then takes the tallest implicit height, which lines up the
        // bottom edges.
        h = std::max(h, k->implicitHeight());
    }
    for (QQuickItem* k : kids) k->setHeight(h);
    row->setHeight(h);
}

// Lays children out in `cols` columns of equal width, rows as tall as their
// tallest cell.
void grid(QQuickItem* box, int cols, double spacing) {
    const QList<QQuickItem*> kids = box->childItems();
    // With two columns, 412 px and a spacing of 12, each cell is 200 px wide. Five children make
    // three rows, the last one half empty. The column count must be at least 1.
    const double w = (box->width() - spacing * (cols - 1)) / cols;
    double y = 0;
    for (int r = 0; r * cols < kids.size(); ++r) {
        double row_h = 0;
        for (int c = 0; c < cols && r * cols + c < kids.size(); ++c) {
            QQuickItem* k = kids[r * cols + c];
            k->setWidth(w);
            row_h = std::max(row_h, k->implicitHeight());
        }
        for (int c = 0; c < cols && r * cols + c < kids.size(); ++c) {
            QQuickItem* k = kids[r * cols + c];
            k->setPosition(QPointF(c * (w + spacing), y));
            k->setHeight(row_h);
        }
        y += row_h + spacing;
    }
    // The spacing added after the last row is taken off again: three rows of 96 px leave y at 324
    // and a height of 312. An empty box would go negative and is held at 0.
    box->setHeight(std::max(0.0, y - spacing));
}

}  // namespace

// ------------------------------------------------------------------ life

void LobbyScreen::set_panel_builders(PanelBuilders b) { builders() = std::move(b); }
const LobbyScreen::PanelBuilders& LobbyScreen::panel_builders() { return builders(); }

LobbyScreen::LobbyScreen(QQuickItem* parent) : LobbyScreen(parent, Services{}) {}

// The order matters here. Size and window come first, pictures start decoding next, and the layers
// are then built. The refresh calls need every control in place, since they write to labels
// without testing them.
LobbyScreen::LobbyScreen(QQuickItem* parent, Services services) : QQuickItem(parent), _svc(services) {
    setObjectName(QStringLiteral("LobbyScreen"));
    // Without this flag childMouseEventFilter would not be called, and the parallax would stop
    // following the pointer over buttons.
    setFiltersChildMouseEvents(true);
    setAcceptHoverEvents(true);
    if (parent) {
        // The size is copied and then followed by signal, so the lobby tracks its stage without
        // anchors. The guarded pointer covers a stage that is being destroyed while it still
        // reports changes.
        setSize(parent->size());
        QPointer<QQuickItem> par = parent;
        connect(parent, &QQuickItem::widthChanged, this, [this, par] { if (par) setWidth(par->width()); });
        connect(parent, &QQuickItem::heightChanged, this, [this, par] { if (par) setHeight(par->height()); });
    }
    // made inside a window: the scene change came before this class existed
    if ((_window = window())) _window->installEventFilter(this);
    {
        // the host's pictures decode while the layers and controls are made
        const QString c = config() ? config()->lobby_character_id : QStringLiteral("shenwan");
        PrefetchedPictures::install(SceneFactory::engine());
        PrefetchedPictures::prefetch(host_backdrop_file(c));
        // decoded at the pixels the picture will be asked for (its load size
        // times the window's pixel ratio), else at its own size
        const QString cut = host_cutout_file(c);
        const QSize load = cutout_load_size(QImageReader(cut).size());
        PrefetchedPictures::prefetch(cut, load.isValid() ? load * Scene::pixel_ratio(this) : QSize());
        // and the player's bust in the account row's badge
        PrefetchedPictures::prefetch(DAS::portrait_picture_file(player_character()));
    }
    build_scene();
    apply_safe_area();
    subscribe();
    // From here on geometryChange and configure_route may touch the controls. Earlier size changes
    // update only parts that test for null.
    _built = true;
    refresh_hero_visual();
    refresh_top_bar();
    rebuild_hall_body();
    sync_motion_pref();
    // The greeting appears whole, without the typewriter. The layout() that follows places the
    // controls once all texts have their real widths.
    show_speech_line(AppConfig::get_character(config() ? config()->lobby_character_id : QString()).quote, false);
    layout();
}

LobbyScreen::~LobbyScreen() {
    // The window is told that this view no longer covers it, because it outlives the screen and
    // may otherwise go on leaving out what lay behind.
    if (auto* sw = qobject_cast<SceneWindow*>(_covered_window.data())) sw->set_view_covered(this, false);
    if (_window) _window->removeEventFilter(this);
    for (QPointer<Tween>* t : {&_typewriter, &_speech_fade, &_bounce})
        if (*t) (*t)->kill();
}

void LobbyScreen::register_route_scene() {
    SceneRouter::register_scene(SceneRouter::LOBBY_SCENE, [](QQuickItem* stage) { return new LobbyScreen(stage); });
}

void LobbyScreen::configure_route(const QVariantMap& params) {
    // A route without this parameter keeps the current hall. The value is not checked:
    // rebuild_hall_body compares it with "mahjong", so any other text opens the poker hall. Before
    // construction has finished the value is only stored, and the constructor's own rebuild uses
    // it.
    if (!params.contains(QStringLiteral("initial_hall"))) return;
    _hall_tab = params.value(QStringLiteral("initial_hall")).toString();
    if (_built) rebuild_hall_body();
}

// Each accessor prefers the service passed in and otherwise asks for the run's instance on every
// call, so nothing is cached. The instance may be null, which is why callers test most of these
// results.
SceneRouter* LobbyScreen::router() const { return _svc.router ? _svc.router : SceneRouter::instance(); }
GameState* LobbyScreen::state() const { return _svc.state ? _svc.state : GameState::instance(); }
AppConfig* LobbyScreen::config() const { return _svc.config ? _svc.config : AppConfig::instance(); }
QString LobbyScreen::player_character() const {
    return config() ? config()->player_character_id : QStringLiteral("linqing");
}
AudioManager* LobbyScreen::audio() const { return _svc.audio ? _svc.audio : AudioManager::instance(); }
GameClock* LobbyScreen::clock() const { return _svc.clock ? _svc.clock : GameClock::instance(); }
bool LobbyScreen::reduce_motion() const { return config() && config()->reduce_motion; }

void LobbyScreen::play(const QString& cue) {
    if (AudioManager* a = audio()) a->play_sfx(cue);
}

namespace {
// Depth-first through visual children, starting with the root itself; the first match in child
// order wins. The root must not be null. Names that are looked up this way have to be unique
// within the lobby.
QQuickItem* find_in_tree(QQuickItem* root, const QString& name) {
    if (root->objectName() == name) return root;
    for (QQuickItem* c : root->childItems())
        if (QQuickItem* hit = find_in_tree(c, name)) return hit;
    return nullptr;
}
}  // namespace

QQuickItem* LobbyScreen::item(const QString& name) const {
    // panels shown in the modal layer are in the item tree, not among our QObject children
    return find_in_tree(const_cast<LobbyScreen*>(this), name);
}

QList<QList<QQuickItem*>> LobbyScreen::drawing_parts() const {
    // Each inner list pairs a drawn item with the picture that feeds it, where there is one. The
    // order follows the layers from back to front, and named items that are absent or hidden are
    // left out.
    QList<QList<QQuickItem*>> parts;
    // the shader first: it then never reads a picture of another window
    if (_shafts) parts.append(_shafts_mat ? QList<QQuickItem*>{_shafts, _backdrop} : QList<QQuickItem*>{_backdrop});
    if (_cutout_mat) parts.append({_cutout_mat, _cutout_img});
    else if (_cutout) parts.append({_cutout});
    for (const char* name : {"Fireflies", "RightVeil", "BottomVeil", "Petals", "AccountRow", "TopBar", "SpeechPanel",
                             "RightColumn", "Logo", "HallBody", "BottomRow"})
        if (QQuickItem* it = item(QString::fromLatin1(name)); it && it->isVisible()) parts.append({it});
    return parts;
}

// Records the intended strength next to the item, so sync_motion_pref can set it to 0 and later
// restore it. A null material passes straight through, which lets callers wrap a factory call and
// test the result in one expression.
QQuickItem* LobbyScreen::track_material(QQuickItem* mat, double strength, bool seal_cloud) {
    if (mat) _materials.append({mat, strength, seal_cloud});
    return mat;
}

QList<LobbyScreen::MadeMaterial> LobbyScreen::made_materials() const {
    // Hall rebuilds delete materials while their records stay in the list, so entries whose
    // guarded pointer has gone empty are filtered out.
    QList<MadeMaterial> out;
    for (const MadeMaterial& m : _materials)
        if (m.item) out.append(m);
    return out;
}

void LobbyScreen::subscribe() {
    if (GameState* gs = state()) {
        connect(gs, &GameState::auth_changed, this, [this] { refresh_top_bar(); });
        connect(gs, &GameState::connection_state_changed, this, [this] { refresh_top_bar(); });
        connect(gs, &GameState::friends_changed, this, [this] { refresh_top_bar(); });
        // The room signal also rebuilds the hall, because the friend room card's title is made
        // from the active room code.
        connect(gs, &GameState::room_changed, this, [this] {
            refresh_top_bar();
            rebuild_hall_body();
        });
    }
    if (AppConfig* cfg = config()) {
        // A change of cosmetics can swap the host or the player's portrait, so pictures are
        // refreshed as well as the bar. A general configuration change touches only texts, coins
        // and the motion preference.
        connect(cfg, &AppConfig::cosmetics_changed, this, [this] {
            refresh_hero_visual();
            refresh_top_bar();
        });
        connect(cfg, &AppConfig::config_changed, this, [this] {
            refresh_top_bar();
            sync_motion_pref();
        });
    }
    // The second argument is taken, the real time step, so the idle motion and the speech
    // countdown do not follow the clock's other time. The signal belongs to the clock, and using
    // this screen as context ends the link with it.
    connect(clock(), &GameClock::ticked, this, [this](double, double real_dt) { on_frame(real_dt); });
}

void LobbyScreen::place_veils() {
    const double W = width(), H = height();
    // Each veil starts at its own fraction of the screen and runs to the far edge. The flat
    // fallbacks fill the parent by themselves and must not be moved, hence the flag.
    if (_right_veil && _veils_cropped) {
        _right_veil->setPosition(QPointF(RIGHT_VEIL_FROM * W, 0));
        _right_veil->setSize(QSizeF((1 - RIGHT_VEIL_FROM) * W, H));
    }
    if (_bottom_veil && _veils_cropped) {
        _bottom_veil->setPosition(QPointF(0, BOTTOM_VEIL_FROM * H));
        _bottom_veil->setSize(QSizeF(W, (1 - BOTTOM_VEIL_FROM) * H));
    }
}

void LobbyScreen::geometryChange(const QRectF& now, const QRectF& old) {
    QQuickItem::geometryChange(now, old);
    // These three updates also run while the screen is still being built, and each tests its items
    // for null. A move without a change of size needs none of them.
    if (now.size() != old.size()) {
        place_veils();
        update_backdrop_map();
        update_view_cover();
    }
    // The controls come second: the safe area sets their margin, the open panel is fitted again,
    // and the layout measures the result.
    if (!_built || now.size() == old.size()) return;
    apply_safe_area();
    resize_active_modal();
    layout();
    place_cutout();  // the host keeps its share of the new size
}

void LobbyScreen::apply_safe_area() {
    if (_controls) DA::apply_safe_area_to_margin(_controls, this, QVector4D(20, 14, 20, 14));
}

// ------------------------------------------------------------------ layers

void LobbyScreen::build_scene() {
    // 1 backdrop (set by refresh_hero_visual)
    SceneItem bg(SceneFactory::create(QStringLiteral("Image"), this,
                                      {{"fillMode", 2 /* PreserveAspectCrop */}, {"smooth", true}, {"asynchronous", false}}));
    // The image loads synchronously. sync_backdrop_pass relies on that, as it reads the implicit
    // size right after the source is set to learn whether there is a picture.
    bg.object()->setObjectName(QStringLiteral("Backdrop"));
    bg.item()->setAcceptedMouseButtons(Qt::NoButton);
    bg.item()->setTransformOrigin(QQuickItem::Center);
    _backdrop = bg.item();

    // 2 light shafts. With their shader the beams and the backdrop picture
    // are drawn in one opaque pass: the picture stays the shader's texture
    // (moved and scaled as before; its crop, scale and shift reach the shader
    // as a mapping), which spares the software renderer a full-screen
    // blended layer.
    const QUrl shafts = DA::get_shader(QStringLiteral("shaders/lobby_light_shafts"));
    QQuickItem* shafts_item = nullptr;
    // _shafts_mat stays null when there is no shader file or it fails to load. The rest of the
    // screen reads that as a sign that the backdrop Image is drawn directly.
    if (!shafts.isEmpty()) {
        shafts_item = qobject_cast<QQuickItem*>(
            SceneFactory::create_from_file(shafts, this, {{"source", QVariant::fromValue<QObject*>(bg.item())}}));
        _shafts_mat = shafts_item;
    }
    if (!shafts_item) shafts_item = Scene::rectangle(this, Qt::transparent).item();
    shafts_item->setObjectName(QStringLiteral("LightShafts"));
    shafts_item->setAcceptedMouseButtons(Qt::NoButton);
    SceneItem(shafts_item).fill_parent();
    _shafts = shafts_item;

    // Tries the paths in order and passes over files that do not resolve or do not decode. A null
    // image means none worked, and the emitter is then left without a texture of its own.
    auto sprite = [](const QStringList& paths) {
        for (const QString& p : paths) {
            const QString real = ResourceLocator::resolve(p);
            if (!real.isEmpty()) {
                QImage img(real);
                if (!img.isNull()) return img;
            }
        }
        return QImage();
    };

    // 3 fireflies
    auto* ff = new ParticleEmitter2D(this, clock(), GameClock::Channel::Real);
    // Sibling order puts the fireflies between the light shafts and the host cut-out made next.
    // Their position is not set here; on_frame places the emitter on the first tick.
    ff->setObjectName(QStringLiteral("Fireflies"));
    ff->set_material(JuiceManager::make_additive_material());
    ff->set_amount(22);
    ff->set_lifetime(6.8);
    ff->set_emission_box(QSizeF(540, 260));
    ff->set_direction(QPointF(0.08, -1));
    ff->set_spread(32);
    ff->set_initial_speed(10, 26);
    ff->set_gravity(QPointF(0, -3));
    ff->set_scale_range(0.1, 0.34);
    ff->set_color(QColor::fromRgbF(0.98f, 0.84f, 0.52f, 0.55f));
    const QImage ember = sprite({QStringLiteral("assets/vfx/ember_glow_soft.png"), QStringLiteral("assets/textures/gold_bokeh.png")});
    if (!ember.isNull()) ff->set_texture(ember);
    ff->set_emitting(true);
    _fireflies = ff;

    // 4 host cut-out: the picture, drawn through the live shader when it exists
    SceneItem img(SceneFactory::create(QStringLiteral("Image"), this,
                                       {{"fillMode", 0}, {"smooth", true}, {"asynchronous", false}}));
    img.object()->setObjectName(QStringLiteral("HostImage"));
    img.item()->setAcceptedMouseButtons(Qt::NoButton);
    _cutout_img = img.item();
    // Two pointers to the same item until the shader is made. After that _cutout is what is shown
    // and moved, while _cutout_img only supplies the texture. Later code compares _cutout with
    // _cutout_mat to tell the cases apart.
    _cutout = img.item();
    const QUrl live = DA::get_shader(QStringLiteral("shaders/lobby_character_live"));
    if (!live.isEmpty()) {
        if (auto* mat = qobject_cast<QQuickItem*>(SceneFactory::create_from_file(
                live, this,
                {{"source", QVariant::fromValue<QObject*>(img.item())}, {"is_cutout", true}, {"rim_strength", 0.34}}))) {
            img.item()->setVisible(false);  // still the shader's texture
            _cutout_mat = mat;
            _cutout = mat;
        }
    }
    // The visible item gets the HostCutout name in both cases. Without the shader this replaces
    // the name HostImage on the picture itself.
    _cutout->setObjectName(QStringLiteral("HostCutout"));
    if (_cutout == _cutout_mat) _cutout_img->setObjectName(QStringLiteral("HostImage"));
    _cutout->setAcceptedMouseButtons(Qt::NoButton);
    // The breathing uses a separate Scale transform because its origin can be set freely;
    // place_cutout puts it low in the picture.
    if (QObject* s = SceneFactory::create(QStringLiteral("Scale"), _cutout)) {
        SceneFactory::append(_cutout, QStringLiteral("transform"), s);
        _cutout_scale = s;
        // The property handles are looked up once and kept, so on_frame can write them on each
        // tick without a search by name.
        _scale_x = s->metaObject()->property(s->metaObject()->indexOfProperty("xScale"));
        _scale_y = s->metaObject()->property(s->metaObject()->indexOfProperty("yScale"));
    }
    if (_cutout_mat) _cutout_time = _cutout_mat->metaObject()->property(_cutout_mat->metaObject()->indexOfProperty("time"));
    if (_shafts_mat) {
        const QMetaObject* mo = _shafts_mat->metaObject();
        // source_map and beam_x are tested with isValid() before they are written, so a shader
        // file without them still runs; time is written without a test.
        _shafts_time = mo->property(mo->indexOfProperty("time"));
        _shafts_map = mo->property(mo->indexOfProperty("source_map"));
        _shafts_beams = mo->property(mo->indexOfProperty("beam_x"));
    }

    // 5, 6 veils
    // Each shader veil covers only the part of the screen it tints (the fade
    // rescaled to match), so the software renderer fills fewer pixels for
    // the same picture; the flat fallback covers the screen.
    QQuickItem* right = DA::make_gradient_fade_material(1, QColor::fromRgbF(0.032f, 0.044f, 0.072f, 0.78f), 0.0,
                                                        (0.94 - RIGHT_VEIL_FROM) / (1 - RIGHT_VEIL_FROM), this);
    // The fade's end is given as a share of the veil, not of the screen. If the veil began at 0.4,
    // an end at 0.94 of the screen would be (0.94 - 0.4) / 0.6 = 0.9 of the veil.
    _veils_cropped = right != nullptr;
    if (!right) {
        right = Scene::rectangle(this, QColor::fromRgbF(0.03f, 0.04f, 0.07f, 0.25f)).item();
        SceneItem(right).fill_parent();
    }
    right->setObjectName(QStringLiteral("RightVeil"));
    _right_veil = right;
    QQuickItem* bottom = DA::make_gradient_fade_material(0, QColor::fromRgbF(0.032f, 0.042f, 0.068f, 0.86f), 0.0, 1.0, this);
    if (!bottom) {
        bottom = Scene::rectangle(this, Qt::transparent).item();
        SceneItem(bottom).fill_parent();
    }
    bottom->setObjectName(QStringLiteral("BottomVeil"));
    _bottom_veil = bottom;
    // Size changes during construction came before the veils existed, so they are placed once by
    // hand.
    place_veils();

    // 7 petals
    auto* pe = new ParticleEmitter2D(this, clock(), GameClock::Channel::Real);
    pe->setObjectName(QStringLiteral("Petals"));
    pe->set_amount(16);
    pe->set_lifetime(9.0);
    // A wide, shallow strip: LobbyMotion keeps the emitter at y = -20, so petals start above the
    // top edge and drift down and to the left.
    pe->set_emission_box(QSizeF(680, 20));
    pe->set_direction(QPointF(-0.36, 1));
    pe->set_spread(20);
    pe->set_initial_speed(20, 46);
    pe->set_gravity(QPointF(-5, 8));
    pe->set_scale_range(0.14, 0.26);
    pe->set_color(QColor::fromRgbF(0.98f, 0.92f, 0.94f, 0.78f));
    const QImage petal = sprite({QStringLiteral("assets/textures/sakura_petal.png")});
    if (!petal.isNull()) pe->set_texture(petal);
    pe->set_emitting(true);
    _petals = pe;

    // 8 controls in the safe-area margin
    SceneItem controls = Scene::item(this);
    controls.fill_parent();
    controls.object()->setObjectName(QStringLiteral("Controls"));
    _controls = controls.item();
    // layout() measures _controls rather than the screen, so a new safe-area margin has to trigger
    // it even when the screen keeps its size.
    connect(_controls, &QQuickItem::widthChanged, this, [this] { layout(); });
    connect(_controls, &QQuickItem::heightChanged, this, [this] { layout(); });
    build_controls(_controls);

    // 9 modal layer, above everything
    _modal_layer = new LobbyModalLayer(this, {clock(), config(), audio()});
    // The layer fills the whole screen, not the safe-area margin, so the dimming reaches the edges
    // and presses in the margins are caught as well.
    SceneItem(_modal_layer).fill_parent();
    _modal_layer->setZ(100);
}

void LobbyScreen::build_controls(QQuickItem* root) {
    // the host tap area first, so everything else lies above it
    SceneItem tap = Scene::mouse_area(root, {{"hoverEnabled", false}});
    tap.object()->setObjectName(QStringLiteral("HostTapArea"));
    tap.connect("clicked", [this](const QVariantList&) { on_hero_tapped(); }, this);
    build_account_row(root);
    build_top_bar(root);
    build_speech_panel(root);
    build_right_column(root);
    build_bottom_row(root);
}

// The labels are made empty. refresh_top_bar supplies their texts and layout() chains their
// positions from the measured widths, so neither is settled here.
void LobbyScreen::build_account_row(QQuickItem* root) {
    SceneItem row = Scene::item(root);
    row.object()->setObjectName(QStringLiteral("AccountRow"));
    _account_row = row.item();
    const QString pc = player_character();
    _portrait = std::make_unique<PortraitBadge>(DAS::make_haitang_breakout_portrait(58, pc, row.item()));
    _portrait->root->setObjectName(QStringLiteral("Portrait"));

    _name_label = label(row.item(), {}, font_px(DA::get_font(), 17), DA::IVORY_100, QStringLiteral("NameLabel")).item();
    SceneItem pill = Scene::rectangle(row.item(), QColor::fromRgbF(0.2f, 0.14f, 0.08f, 0.9f),
                                      {{"radius", 9}, {"border.color", DA::GOLD_500}, {"border.width", 1}});
    pill.object()->setObjectName(QStringLiteral("RankPill"));
    _rank_pill = pill.item();
    _rank_text = label(pill.item(), {}, font_px(DA::get_sans_font(), 12), DA::GOLD_300).item();
    _short_id_label =
        label(row.item(), {}, font_px(DA::get_sans_font(), 13), DA::COLOR_TEXT_MUTED, QStringLiteral("ShortIdLabel")).item();
    _conn_label = label(row.item(), {}, font_px(DA::get_sans_font(), 13), DA::IVORY_400, QStringLiteral("ConnLabel")).item();
    // The dot is kept in no member; layout() finds it by the name ConnDot and uses it untested, so
    // that name has to stay in step.
    label(row.item(), QStringLiteral("·"), font_px(DA::get_sans_font(), 13), DA::COLOR_TEXT_MUTED, QStringLiteral("ConnDot"));
    _account_btn = new StyledButton(QString(), row.item());
    _account_btn->setObjectName(QStringLiteral("AccountBtn"));
    style_flat(_account_btn, DA::GOLD_300, DA::IVORY_100, 13, DA::get_sans_font());
    _account_btn->set_minimum_size(QSizeF(0, 30));
    connect(_account_btn, &StyledButton::clicked, this, [this] { open_auth_modal(); });
}

// layout() finds CoinRibbon, GalleryBtn and SettingsBtn by object name and uses the results
// without a null test. Renaming one here means renaming it there.
void LobbyScreen::build_top_bar(QQuickItem* root) {
    SceneItem bar = Scene::item(root);
    bar.object()->setObjectName(QStringLiteral("TopBar"));
    _top_bar = bar.item();
    // coin ribbon
    SceneItem ribbon = Scene::rectangle(bar.item(), QColor::fromRgbF(0.06f, 0.07f, 0.1f, 0.82f),
                                        {{"radius", 18}, {"border.color", DA::COLOR_GOLD_DIM}, {"border.width", 1}});
    ribbon.object()->setObjectName(QStringLiteral("CoinRibbon"));
    ribbon.set_size(132, 36);
    SceneItem coin = Scene::rectangle(ribbon.item(), DA::GOLD_500,
                                      {{"radius", 12}, {"border.color", DA::GOLD_300}, {"border.width", 2}});
    // A 24 px coin at y = 6 is centred in the 36 px ribbon, and the 7 px hole at 8.5 is centred in
    // the coin, since (24 - 7) / 2 = 8.5.
    coin.set_rect(QRectF(7, 6, 24, 24));
    SceneItem hole = Scene::rectangle(coin.item(), QColor(0x5a, 0x3e, 0x18));
    hole.set_rect(QRectF(8.5, 8.5, 7, 7));
    _coin_label = label(ribbon.item(), {}, font_px(DA::get_tnum_font(), 17), DA::GOLD_300, QStringLiteral("CoinLabel")).item();
    // The text starts 9 px after the coin, which ends at x = 31. layout() later widens the ribbon
    // to the text plus 48 px: these 40 and 8 on the right.
    _coin_label->setPosition(QPointF(40, 7));

    auto icon_button = [&](const QString& icon, const QString& tip, const QString& name) {
        auto* b = new UiIconButton(icon, tip, 48, bar.item());
        b->setObjectName(name);
        return b;
    };
    StyledButton* gallery = icon_button(QStringLiteral("sparkle"), QStringLiteral("演出鉴赏"), QStringLiteral("GalleryBtn"));
    connect(gallery, &StyledButton::clicked, this, [this] { start_solo(true); });
    StyledButton* settings = icon_button(QStringLiteral("settings"), QStringLiteral("系统设置"), QStringLiteral("SettingsBtn"));
    connect(settings, &StyledButton::clicked, this, [this] { open_settings_modal(); });
}

// Stacks a fading ink ground, two rules, the seal button and a text column. Positions come from
// layout_speech_panel, since the height depends on how the current line wraps.
void LobbyScreen::build_speech_panel(QQuickItem* root) {
    SceneItem panel = Scene::item(root);
    panel.object()->setObjectName(QStringLiteral("SpeechPanel"));
    _speech_panel = panel.item();
    // dark ink fading to clear, two gold rules across the left three quarters
    static const QByteArray fade_qml = R"(import QtQuick
Rectangle {
    property color ink: "#000000"
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0.0; color: Qt.rgba(ink.r, ink.g, ink.b, ink.a) }
        GradientStop { position: 0.55; color: Qt.rgba(ink.r, ink.g, ink.b, ink.a * 0.7) }
        GradientStop { position: 1.0; color: Qt.rgba(ink.r, ink.g, ink.b, 0) }
    }
})";
    // The ink's alpha of 0.86 falls to about 0.6 at 55 % of the width and to 0 at the right edge.
    // The rules reuse the same gradient in gold.
    SceneItem fade(SceneFactory::create_from_qml(fade_qml, panel.item(), {{"ink", QColor::fromRgbF(0.03f, 0.035f, 0.06f, 0.86f)}}));
    fade.object()->setObjectName(QStringLiteral("SpeechFade"));
    fade.fill_parent();
    for (const char* n : {"SpeechRuleTop", "SpeechRuleBottom"}) {
        SceneItem rule(SceneFactory::create_from_qml(fade_qml, panel.item(), {{"ink", QColor::fromRgbF(0.79f, 0.66f, 0.42f, 0.7f)}}));
        rule.object()->setObjectName(QString::fromLatin1(n));
    }
    // the switch-host seal
    auto* seal = new StyledButton(QString(), panel.item());
    seal->setObjectName(QStringLiteral("SwitchHostBtn"));
    seal->set_takes_focus(false);
    seal->set_tooltip(QStringLiteral("切换大厅看板角色"));
    const QString key = QStringLiteral("ui_seal_yijiao");
    const QImage art = DA::get_ui_tex(key);
    // With the picture the seal is a 62 px square whose states differ in tint alone. Without it
    // the button falls back to a text caption at 72 by 48. layout_speech_panel reads the real
    // width, so either size fits.
    if (!art.isNull()) {
        seal->set_box(S::Normal, stretched_box(art, key, {1, 1, 1, 1}));
        seal->set_box(S::Hover, stretched_box(art, key, {1.16f, 1.1f, 1.04f, 1}));
        seal->set_box(S::Pressed, stretched_box(art, key, {0.8f, 0.76f, 0.74f, 1}));
        seal->set_minimum_size(QSizeF(62, 62));
        if (QQuickItem* cloud = track_material(DA::make_seal_cloud_material(0.3, 4.0, seal), 0.3, true)) {
            SceneItem(cloud).fill_parent();
            // The cloud lies over the whole seal, so it must not take the buttons itself or the
            // seal would no longer be pressed.
            cloud->setAcceptedMouseButtons(Qt::NoButton);
        }
    } else {
        seal->set_text(QStringLiteral("易角"));
        DAS::style_crimson_button(seal);
        seal->set_minimum_size(QSizeF(72, 48));
    }
    // The sound answers the press going down, while the host changes only on a completed click.
    // Sliding off the seal therefore clicks without switching.
    connect(seal, &StyledButton::pressed_down, this, [this] { play(QStringLiteral("ui_click")); });
    connect(seal, &StyledButton::clicked, this, [this] { cycle_lobby_character(); });
    _switch_host_btn = seal;

    SceneItem col = Scene::item(panel.item());
    _speech_column = col.item();
    SceneItem title = label(col.item(), {}, font_px(DA::get_font(), 19), DA::GOLD_300, QStringLiteral("SpeechTitle"));
    title.set("style", 1 /* Outline */).set("styleColor", QColor(0x0a, 0x06, 0x08));
    _speech_title = title.item();
    SceneItem line = label(col.item(), {}, font_px(DA::get_sans_font(), 17), DA::IVORY_100, QStringLiteral("SpeechLine"));
    line.set("style", 1).set("styleColor", QColor(0x0a, 0x06, 0x08)).set("wrapMode", 4 /* WrapAtWordBoundaryOrAnywhere */);
    line.set("lineHeight", 1.18);
    _speech_line = line.item();
}

void LobbyScreen::build_right_column(QQuickItem* root) {
    SceneItem col = Scene::item(root);
    col.object()->setObjectName(QStringLiteral("RightColumn"));
    _right_column = col.item();
    SceneItem crown = Scene::item(col.item());
    crown.object()->setObjectName(QStringLiteral("CrownRow"));
    _crown_row = crown.item();
    // Returns the button with its underline. Neither has its final look yet:
    // refresh_hall_toggle_styles sets fonts, colours and the line's size according to the chosen
    // hall. The id is captured by value because the handler outlives this call.
    auto hall_btn = [&](const QString& id, const QString& text) {
        auto* b = new StyledButton(text, crown.item());
        b->setObjectName(QStringLiteral("HallBtn_") + id);
        b->set_takes_focus(false);
        SceneItem line = Scene::rectangle(b, DA::GOLD_500);
        line.object()->setObjectName(QStringLiteral("HallUnderline"));
        connect(b, &StyledButton::clicked, this, [this, id] { select_hall(id); });
        return std::make_pair(b, line.item());
    };
    std::tie(_hall_btn_mahjong, _hall_line_mahjong) = [&] {
        auto [b, l] = hall_btn(QStringLiteral("mahjong"), QStringLiteral("麻将馆"));
        return std::make_pair(QPointer<StyledButton>(b), QPointer<QQuickItem>(l));
    }();
    std::tie(_hall_btn_poker, _hall_line_poker) = [&] {
        auto [b, l] = hall_btn(QStringLiteral("poker"), QStringLiteral("扑克馆"));
        return std::make_pair(QPointer<StyledButton>(b), QPointer<QQuickItem>(l));
    }();

    // the logo (mahjong hall) and the card hall's title block
    SceneItem logo = Scene::item(crown.item());
    logo.object()->setObjectName(QStringLiteral("Logo"));
    _logo = logo.item();
    const QUrl logo_url = ResourceLocator::url(QStringLiteral("assets/ui/logo_velmora.png"));
    // When the logo file is missing the logo item keeps zero size, and layout_right_column then
    // takes the crown row's height from the hall buttons.
    if (!logo_url.isEmpty()) {
        logo.set_size(304, 98);
        SceneItem pic(SceneFactory::create(QStringLiteral("Image"), logo.item(),
                                           {{"source", logo_url}, {"fillMode", 1}, {"smooth", true},
                                            {"sourceSize", Scene::load_size(logo.item(), QSizeF(304, 98), Scene::picture_size(logo_url))}}));
        pic.fill_parent();
        if (QQuickItem* sheen = track_material(DA::make_sheen_material(0.46, 4.6, 0.42, pic.item()), 0.46, false)) {
            SceneItem(sheen).fill_parent();
            sheen->setOpacity(0.55);  // the band is a glint over the letters, not a bar across the column
        }
    }
    SceneItem block = Scene::item(crown.item());
    block.object()->setObjectName(QStringLiteral("PokerTitleBlock"));
    // Logo and title block both exist all the time; refresh_hall_toggle_styles shows one and hides
    // the other, so changing halls builds nothing in the crown row.
    _poker_title = block.item();
    SceneItem small = label(block.item(), QStringLiteral("国风多人牌馆"), font_px(DA::get_sans_font(), 14), DA::GOLD_500);
    small.object()->setObjectName(QStringLiteral("PokerKicker"));
    auto* big = new OutlinedTextItem(block.item());
    big->setObjectName(QStringLiteral("PokerTitle"));
    big->set_font(font_px(DA::get_font(), 38));
    big->set_color(DA::IVORY_100);
    big->set_outline(QColor(0x0a, 0x06, 0x08), 3);
    big->set_text(QStringLiteral("汀岚牌馆"));

    SceneItem body = Scene::item(col.item());
    body.object()->setObjectName(QStringLiteral("HallBody"));
    _hall_body = body.item();
}

void LobbyScreen::build_bottom_row(QQuickItem* root) {
    SceneItem row = Scene::item(root);
    row.object()->setObjectName(QStringLiteral("BottomRow"));
    _bottom_row = row.item();
    SceneItem dock = Scene::item(row.item());
    dock.object()->setObjectName(QStringLiteral("Dock"));
    _dock = dock.item();
    // One row of the dock. The icon key serves three purposes: it picks the picture, ends the
    // button's object name and marks the friends entry, so changing a key affects all three.
    struct Entry {
        const char* caption;
        const char* icon;
        void (LobbyScreen::*open)();
    };
    const Entry entries[] = {{"寮舍", "dorm", &LobbyScreen::open_dormitory_modal},
                             {"装扮", "cosmetic", &LobbyScreen::open_cosmetics_modal},
                             {"好友", "friends", &LobbyScreen::open_friends_modal},
                             {"账号", "account", &LobbyScreen::open_auth_modal},
                             {"规则", "rules", &LobbyScreen::open_rules_modal}};
    bool first = true;
    for (const Entry& e : entries) {
        // A separator goes before each entry except the first, so five entries get four. They are
        // ordinary children of the dock, and layout() places them in the order they were made.
        if (!first) label(dock.item(), QStringLiteral("◆"), font_px(DA::get_sans_font(), 9), DA::COLOR_GOLD_DIM,
                          QStringLiteral("DockSep"));
        first = false;
        auto* b = new StyledButton(QString::fromUtf8(e.caption), dock.item());
        b->setObjectName(QStringLiteral("DockBtn_") + QString::fromLatin1(e.icon));
        style_flat(b, DA::IVORY_100, DA::GOLD_300, 16, DA::get_font());
        b->set_minimum_size(QSizeF(82, 48));
        const QImage icon = tinted(DA::get_icon(QString::fromLatin1(e.icon)), DA::GOLD_500);
        if (!icon.isNull()) {
            b->set_icon(icon);
            b->set_icon_max_width(18);
            b->set_icon_separation(6);
        }
        connect(b, &StyledButton::pressed_down, this, [this] { play(QStringLiteral("ui_click")); });
        // The member pointer is copied, because the handler runs long after the local entry table
        // has gone.
        auto open = e.open;
        connect(b, &StyledButton::clicked, this, [this, open] { (this->*open)(); });
        // This button is kept aside because refresh_top_bar rewrites its caption from the friends
        // list.
        if (QByteArrayView(e.icon) == "friends") _friends_btn = b;
    }
    _motto = label(row.item(), QStringLiteral("福州十六张开金 · 澄怀雅集"), font_px(DA::get_font(), 14),
                   QColor(0xE8, 0xD4, 0xA2, 200), QStringLiteral("Motto"))
                 .item();
}

// ------------------------------------------------------------------ layout

void LobbyScreen::layout() {
    // Can be called at any time and as often as needed: it computes every position anew from
    // current sizes. Parts that have not been built are passed over by the null tests.
    if (!_controls) return;
    const double W = _controls->width(), H = _controls->height();
    if (QQuickItem* tap = item(QStringLiteral("HostTapArea"))) {
        // For controls of 1000 by 600 this covers x from 60 to 460 and y from 84 to 516, roughly
        // the host's body.
        tap->setPosition(QPointF(0.06 * W, 0.14 * H));
        tap->setSize(QSizeF(0.4 * W, 0.72 * H));
    }
    // account row
    if (_account_row && _portrait) {
        // The 58 px portrait plus a 12 px gap, so texts start at x = 70. Each item after that is
        // placed from the measured width of the one before, and a changed text needs another
        // layout().
        const double px = 58 + 12;
        _name_label->setPosition(QPointF(px, 4));
        const double name_w = _name_label->implicitWidth();
        _rank_text->setPosition(QPointF(9, (20 - _rank_text->implicitHeight()) / 2));
        // The pill is the text plus 9 px on both sides, the offset at which the text was placed.
        _rank_pill->setSize(QSizeF(_rank_text->implicitWidth() + 18, 20));
        _rank_pill->setPosition(QPointF(px + name_w + 10, 6));
        _short_id_label->setPosition(QPointF(_rank_pill->x() + _rank_pill->width() + 10, 7));
        _conn_label->setPosition(QPointF(px, 34));
        QQuickItem* dot = _account_row->findChild<QQuickItem*>(QStringLiteral("ConnDot"));
        dot->setPosition(QPointF(px + _conn_label->implicitWidth() + 6, 34));
        _account_btn->setPosition(QPointF(dot->x() + dot->implicitWidth() + 2, 27));
        _account_row->setSize(QSizeF(_short_id_label->x() + _short_id_label->implicitWidth(), 60));
        _account_row->setPosition(QPointF(0, 0));
    }
    // top bar: coins, gallery, settings, right-aligned
    if (_top_bar) {
        QQuickItem* ribbon = _top_bar->findChild<QQuickItem*>(QStringLiteral("CoinRibbon"));
        // An amount 60 px wide gives a ribbon of 108 px. Below 48 px of text the minimum of 96
        // holds, so small amounts do not shrink the bar.
        ribbon->setWidth(std::max(96.0, 48 + _coin_label->implicitWidth()));
        QQuickItem* gal = _top_bar->findChild<QQuickItem*>(QStringLiteral("GalleryBtn"));
        QQuickItem* set = _top_bar->findChild<QQuickItem*>(QStringLiteral("SettingsBtn"));
        double x = 0;
        ribbon->setPosition(QPointF(x, 6));
        x += ribbon->width() + 12;
        gal->setPosition(QPointF(x, 0));
        x += gal->width() + 8;
        set->setPosition(QPointF(x, 0));
        x += set->width();
        // The bar is as wide as the sum of its parts and is set against the right edge, so a
        // growing coin ribbon pushes its left side outwards and leaves the buttons in place.
        _top_bar->setSize(QSizeF(x, 48));
        _top_bar->setPosition(QPointF(W - x, 0));
    }
    // bottom row
    if (_bottom_row) {
        double x = 0;
        for (QQuickItem* k : _dock->childItems()) {
            // Text separators may have no explicit size, hence the fall back to implicit sizes. A
            // 48 px button in the 56 px row lands at y = 4.
            const double h = k->height() > 0 ? k->height() : k->implicitHeight();
            k->setPosition(QPointF(x, (56 - h) / 2));
            x += (k->width() > 0 ? k->width() : k->implicitWidth()) + (qobject_cast<StyledButton*>(k) ? 2 : 4);
        }
        _dock->setSize(QSizeF(x, 56));
        _motto->setPosition(QPointF(W - _motto->implicitWidth(), (56 - _motto->implicitHeight()) / 2));
        _bottom_row->setSize(QSizeF(W, 56));
        _bottom_row->setPosition(QPointF(0, H - 56));
    }
    // The right column has to come first, because the speech panel reads its x to avoid running
    // under it.
    layout_right_column();
    layout_speech_panel();
}

void LobbyScreen::layout_speech_panel() {
    if (!_speech_panel || !_controls) return;
    const double W = _controls->width(), H = _controls->height();
    // 44 % of the width within limits: 1200 px gives 528, and 800 px gives 360 instead of 352. The
    // column limit applied next may push the panel below 360.
    double panel_w = std::clamp(0.44 * W, 360.0, 600.0);
    // never under the hall column
    if (_right_column && _right_column->width() > 0) panel_w = std::min(panel_w, _right_column->x() - 12);
    const double seal_w = _switch_host_btn->width();
    const double pad = 14;
    const double text_x = pad + seal_w + 16;
    // A fifth of the panel on the right stays free, where the ink fades out. With a 528 px panel
    // and the 62 px seal, text starts at 92 and gets 330.4 px; in narrow panels 120 px is the
    // floor.
    const double text_w = std::max(120.0, panel_w - text_x - 0.2 * panel_w);
    _speech_title->setPosition(QPointF(0, 0));
    _speech_line->setWidth(text_w);
    // keep room for the whole line while the typewriter reveals it
    QFont f = qvariant_cast<QFont>(SceneFactory::get(_speech_line, QStringLiteral("font")));
    // Measures the complete line held in _speech_full, not the part shown so far, so the panel
    // keeps its height while text is being typed. The 10000 px height simply stands for no limit.
    const QRectF full = QFontMetricsF(f).boundingRect(QRectF(0, 0, text_w, 10000), Qt::TextWrapAnywhere | Qt::TextWordWrap,
                                                      _speech_full);
    // The factor 1.18 repeats the lineHeight set in build_speech_panel; the two must change
    // together or long lines will not fit their box.
    const double line_h = std::max(full.height() * 1.18, _speech_line->implicitHeight());
    _speech_line->setHeight(line_h);
    _speech_line->setPosition(QPointF(0, _speech_title->implicitHeight() + 6));
    const double col_h = _speech_line->y() + line_h;
    _speech_column->setSize(QSizeF(text_w, col_h));
    // The taller of seal and text sets the height. With the 62 px seal and short text that is 62 +
    // 28 + 6 = 96 px, and both are centred in it.
    const double h = std::max(seal_w, col_h) + 2 * pad + 6;
    _speech_panel->setSize(QSizeF(panel_w, h));
    _speech_column->setPosition(QPointF(text_x, (h - col_h) / 2));
    _switch_host_btn->setPosition(QPointF(pad, (h - _switch_host_btn->height()) / 2));
    for (const char* n : {"SpeechRuleTop", "SpeechRuleBottom"}) {
        QQuickItem* r = _speech_panel->findChild<QQuickItem*>(QString::fromLatin1(n));
        r->setSize(QSizeF(panel_w * 0.75, 1));
        r->setPosition(QPointF(0, QByteArrayView(n) == "SpeechRuleTop" ? 0 : h - 1));
    }
    // The bottom edge stays 10 px above the 56 px bottom row, so a longer line grows the panel
    // upwards.
    _speech_panel->setPosition(QPointF(0, H - 56 - 10 - h));
}

void LobbyScreen::layout_right_column() {
    if (!_right_column || !_controls) return;
    const double W = _controls->width(), H = _controls->height();
    const double cw = RIGHT_COLUMN_W;
    // crown row: the hall switch on the left, logo or title block on the right
    double x = 0, crown_h = 0;
    for (StyledButton* b : {_hall_btn_mahjong.data(), _hall_btn_poker.data()}) {
        b->setPosition(QPointF(x, 0));
        x += b->width() + 6;
    }
    const bool mahjong = _hall_tab == QLatin1String("mahjong");
    QQuickItem* crest = mahjong ? _logo.data() : _poker_title.data();
    if (!mahjong) {
        QQuickItem* kicker = _poker_title->findChild<QQuickItem*>(QStringLiteral("PokerKicker"));
        QQuickItem* title = _poker_title->findChild<QQuickItem*>(QStringLiteral("PokerTitle"));
        // The block is as wide as its wider line, and both lines are set against its right edge.
        // Only the poker hall needs this, as the logo has a fixed size.
        const double bw = std::max(kicker->implicitWidth(), title->implicitWidth());
        kicker->setPosition(QPointF(bw - kicker->implicitWidth(), 0));
        title->setPosition(QPointF(bw - title->implicitWidth(), kicker->implicitHeight() + 2));
        _poker_title->setSize(QSizeF(bw, title->y() + title->implicitHeight()));
    }
    crown_h = std::max(crest->height(), _hall_btn_mahjong->height());
    crest->setPosition(QPointF(cw - crest->width(), 0));
    // The buttons stand on the row's lower edge: beside a 98 px logo, a 48 px button goes to y =
    // 50.
    for (StyledButton* b : {_hall_btn_mahjong.data(), _hall_btn_poker.data()}) b->setY(crown_h - b->height());
    _crown_row->setSize(QSizeF(cw, crown_h));
    _crown_row->setPosition(QPointF(0, 0));

    _hall_body->setWidth(cw);
    // centred between 9 % and 90 % of the height; in a short window it keeps
    // clear of the top bar and the bottom row, closing up its gaps if need be
    const double band_top = 0.09 * H, band_bottom = 0.9 * H;
    const double top_limit = _top_bar ? _top_bar->y() + _top_bar->height() + 4 : band_top;
    // the bottom row's buttons sit 4 px inside it, so 2 px above it still leaves a gap
    const double bottom_limit = _bottom_row ? _bottom_row->y() - 2 : band_bottom;
    double gap = 14, spacing = 12;
    layout_hall_body(spacing);
    double total = crown_h + gap + _hall_body->height();
    // The body is laid out with roomy gaps first and a second time with tight ones if it does not
    // fit. At H = 600 with the top bar ending at 48, the limits are 542 and 54, so a column taller
    // than 488 px is tightened.
    if (total > bottom_limit - std::max(band_top, top_limit)) {
        gap = 4;
        spacing = 6;
        layout_hall_body(spacing);
        total = crown_h + gap + _hall_body->height();
    }
    _hall_body->setPosition(QPointF(0, crown_h + gap));
    _right_column->setSize(QSizeF(cw, total));
    // At H = 600 the band runs from 54 to 540, so a 400 px column starts at 97.
    double y = band_top + (band_bottom - band_top - total) / 2;
    y = std::min(y, bottom_limit - total);
    // The upper limit is applied last and so wins: a column too tall for the space starts below
    // the top bar and runs over at the bottom.
    y = std::max(y, top_limit);
    _right_column->setPosition(QPointF(W - 8 - cw, y));
}

void LobbyScreen::layout_hall_body(double spacing) {
    if (!_hall_body) return;
    double y = 0;
    for (QQuickItem* k : _hall_body->childItems()) {
        k->setWidth(_hall_body->width());
        // Rows and grids are marked by dynamic properties; a child without them reads as false and
        // 0. They must be arranged before the height is read below, because share_row and grid are
        // what set it.
        if (k->property("lobby_row").toBool()) share_row(k, 12);
        if (k->property("lobby_grid").toInt() > 0) grid(k, k->property("lobby_grid").toInt(), spacing);
        // Applies to a card lying directly in the body, the start card. Cards inside rows and
        // grids get their heights from share_row or grid.
        if (qobject_cast<LobbyCardButton*>(k)) k->setHeight(k->implicitHeight());
        k->setPosition(QPointF(0, y));
        y += k->height() + spacing;
    }
    // Removes the spacing after the last child; an empty body gets a height of 0.
    _hall_body->setHeight(std::max(0.0, y - spacing));
}

// ------------------------------------------------------------------ refreshes

void LobbyScreen::refresh_top_bar() {
    AppConfig* cfg = config();
    GameState* gs = state();
    const QString pc = player_character();
    const LobbyTexts::AccountRow row =
        LobbyTexts::account_row(gs ? gs->current_user : QJsonObject(), AppConfig::get_character(pc).name);
    SceneFactory::set(_name_label, QStringLiteral("text"), row.name);
    SceneFactory::set(_short_id_label, QStringLiteral("text"), row.short_id_label);
    _account_btn->set_text(row.account_button);
    const LobbyTexts::Connection conn = LobbyTexts::connection(gs ? gs->ws_state : QString());
    SceneFactory::set(_conn_label, QStringLiteral("text"), conn.text);
    SceneFactory::set(_conn_label, QStringLiteral("color"), conn.color);
    SceneFactory::set(_rank_text, QStringLiteral("text"), cfg ? cfg->local_dan_label : QString());
    SceneFactory::set(_coin_label, QStringLiteral("text"), QString::number(cfg ? cfg->local_copper_coins : 0));
    if (_friends_btn) _friends_btn->set_text(LobbyTexts::friends_caption(gs ? gs->friends : QJsonArray()));
    // New texts have new widths, and every item to the right of one depends on them.
    layout();
}

void LobbyScreen::refresh_hero_visual() {
    AppConfig* cfg = config();
    const QString c = cfg ? cfg->lobby_character_id : QStringLiteral("shenwan");
    const CharacterRecord& rec = AppConfig::get_character(c);
    const QString bg_file = host_backdrop_file(c), cut_file = host_cutout_file(c);
    // Pictures are requested through prefetch URLs, so the engine that owns the images needs the
    // provider first. An item without an engine of its own uses the factory's.
    PrefetchedPictures::install(qmlEngine(_backdrop) ? qmlEngine(_backdrop) : SceneFactory::engine());
    if (!bg_file.isEmpty()) SceneFactory::set(_backdrop, QStringLiteral("source"), PrefetchedPictures::url(bg_file));
    // The image has loaded by now, since setting the source is synchronous, so the prefetched copy
    // can be let go. Dropping it earlier would waste the decoding done in advance.
    PrefetchedPictures::drop(bg_file);
    sync_backdrop_pass();
    if (!cut_file.isEmpty()) {
        const QSize nat = QImageReader(cut_file).size();
        // The file's full size is stored on the item, because place_cutout needs it on every later
        // resize and the loaded picture may be smaller.
        _cutout_img->setProperty("lobby_natural", nat);
        // the size first (its own, while the lobby has none): setting the
        // source loads the picture at once
        SceneFactory::set(_cutout_img, QStringLiteral("sourceSize"), cutout_load_size(nat));
        SceneFactory::set(_cutout_img, QStringLiteral("source"), PrefetchedPictures::url(cut_file));
        PrefetchedPictures::drop(cut_file);
        // Undoes the hiding in the other branch after a host without a cut-out. With the shader it
        // is the shader item that is shown, so the source picture is hidden again.
        _cutout->setVisible(true);
        if (_cutout == _cutout_mat) _cutout_img->setVisible(false);
    } else {
        _cutout->setVisible(false);
    }
    // The title is set here and the line elsewhere; a change of host updates the two through
    // separate calls.
    SceneFactory::set(_speech_title, QStringLiteral("text"), QStringLiteral("%1 · %2").arg(rec.name, rec.lobby_title));
    if (_portrait && _portrait->set_char) {
        const QString player = player_character();
        _portrait->set_char(player);
        PrefetchedPictures::drop(DAS::portrait_picture_file(player));
    }
    place_cutout();
}

void LobbyScreen::sync_backdrop_pass() {
    if (!_backdrop) return;
    // a picture is there once the image has a size (it loads synchronously)
    const bool picture = _backdrop->implicitWidth() > 0 && _backdrop->implicitHeight() > 0;
    if (_shafts_mat) {
        SceneFactory::set(_shafts_mat, QStringLiteral("has_source"), picture ? 1 : 0);
        // opaque over the picture, as the picture alone was (the lobby is
        // never faded as a whole); blended when the beams stand alone
        SceneFactory::set(_shafts_mat, QStringLiteral("blending"), !picture);
        _backdrop->setVisible(false);  // still the pass's texture
        update_backdrop_map();
    }
    // Runs with or without the shader, because the arrival of a picture decides whether the window
    // is fully painted.
    update_view_cover();
}

void LobbyScreen::update_backdrop_map() {
    if (!_shafts_mat || !_backdrop || !_shafts_map.isValid()) return;
    const double W = width(), H = height();
    const double iw = _backdrop->implicitWidth(), ih = _backdrop->implicitHeight();
    // Before the first size or without a picture there is nothing to map, and the divisions below
    // would have a zero under them.
    if (W <= 0 || H <= 0 || iw <= 0 || ih <= 0) return;
    // The picture fills the backdrop's rect cropped to its aspect; the rect
    // is scaled about its centre and shifted by the parallax. A screen point
    // (u, v in 0..1 of the lobby) maps to the picture at (u, v) * scale + offset.
    const double bw = _backdrop->width() > 0 ? _backdrop->width() : W;
    const double bh = _backdrop->height() > 0 ? _backdrop->height() : H;
    const double k = _backdrop->scale() > 0 ? _backdrop->scale() : 1.0;
    // The larger ratio makes the picture cover the rectangle. A 1000 by 1000 picture in 1000 by
    // 500 is painted at full size, with 250 px cut off above and below.
    const double fit = std::max(bw / iw, bh / ih);
    const double pw = iw * fit, ph = ih * fit;
    const QPointF p = _backdrop->position();
    // For that picture, unscaled and unshifted, the vertical axis gives scale 0.5 and offset 0.25,
    // so the screen shows the span from 0.25 to 0.75. With a scale of 1.035 the horizontal axis
    // gives about 0.966 and 0.017, a slightly smaller part of the picture spread over the same
    // width.
    const auto axis = [k](double screen, double item, double pos, double painted) {
        const double scale = screen / (k * painted);
        const double offset = (item / 2 - (pos + item / 2) / k - (item - painted) / 2) / painted;
        return std::make_pair(scale, offset);
    };
    const auto [sx, ox] = axis(W, bw, p.x(), pw);
    const auto [sy, oy] = axis(H, bh, p.y(), ph);
    const QVector4D map{float(sx), float(sy), float(ox), float(oy)};
    // on_frame calls this on each tick, so the shader property is written only when the mapping
    // has moved.
    if (map != _backdrop_map) {
        _backdrop_map = map;
        _shafts_map.write(_shafts_mat, QVariant::fromValue(map));
    }
}

void LobbyScreen::update_view_cover() {
    // Yields null when there is no window or it is of another kind. Coverage requires a visible
    // lobby, a loaded picture and a size at least that of the window; losing one of these must be
    // reported as well, so the call below sends false too.
    auto* sw = qobject_cast<SceneWindow*>(window());
    // the backdrop picture paints every pixel of the window, opaque
    const bool covers = sw && isVisible() && _backdrop && _backdrop->implicitWidth() > 0 &&
                        (!_shafts_mat || _shafts_mat->isVisible()) && width() >= sw->width() && height() >= sw->height();
    auto* before = qobject_cast<SceneWindow*>(_covered_window.data());
    // The window being left is released first, so it does not go on counting on a view that has
    // moved elsewhere.
    if (before && before != sw) before->set_view_covered(this, false);
    _covered_window = sw;
    if (sw) sw->set_view_covered(this, covers);
}

void LobbyScreen::sync_motion_pref() {
    const bool r = reduce_motion();
    // Both shaders receive 0 or 1 as a plain on and off factor, while the decorative materials
    // below get back the individual strength recorded when they were made.
    for (QQuickItem* mat : {_cutout_mat.data(), _shafts_mat.data()})
        if (mat) SceneFactory::set(mat, QStringLiteral("motion_strength"), r ? 0.0 : 1.0);
    for (const MadeMaterial& m : _materials) {
        if (!m.item) continue;
        SceneFactory::set(m.item, QStringLiteral("sheen_strength"), r ? 0.0 : m.strength);
        if (m.seal_cloud && SceneFactory::has(m.item, QStringLiteral("motion_strength")))
            SceneFactory::set(m.item, QStringLiteral("motion_strength"), r ? 0.0 : 1.0);
    }
}

// ------------------------------------------------------------------ motion

QRectF LobbyScreen::cutout_rect(const QSize& nat) const {
    const double W = width(), H = height();
    if (nat.isEmpty() || W <= 0 || H <= 0) return {};
    // The region runs from 4 % to 50 % of the width and ends 3 % below the screen, so the figure's
    // foot is cut by the edge. In 1000 by 500, a 400 by 800 picture becomes 245 by 490 at (147.5,
    // 25).
    const QRectF region(0.04 * W, 0.05 * H, 0.46 * W, 0.98 * H);
    const QSizeF fit = QSizeF(nat).scaled(region.size(), Qt::KeepAspectRatio);
    return QRectF(region.center().x() - fit.width() / 2, region.center().y() - fit.height() / 2, fit.width(), fit.height());
}

QSize LobbyScreen::cutout_load_size(const QSize& nat) const {
    // loaded at the size it is shown (never above its own): drawn without
    // mipmaps, its picture is as sharp and its first frame far cheaper
    const QRectF r = cutout_rect(nat);
    // An empty size is the answer while the lobby has no size or the picture is unknown; the
    // caller then loads the picture at its own size.
    return r.isEmpty() ? QSize() : Scene::load_size(this, r.size(), nat);
}

void LobbyScreen::place_cutout() {
    if (!_cutout || !_cutout_img) return;
    const QSize nat = _cutout_img->property("lobby_natural").toSize();
    const QRectF r = cutout_rect(nat);
    // Also the way out when no cut-out was ever loaded, as the stored natural size is then empty.
    if (r.isEmpty()) return;
    SceneFactory::set(_cutout_img, QStringLiteral("sourceSize"), cutout_load_size(nat));  // unchanged: no reload
    _cutout_base = r;
    _cutout->setSize(r.size());
    if (_cutout == _cutout_mat) _cutout_img->setSize(r.size());
    if (_cutout_scale) {
        // The origin sits at 88 % of the height, so the host grows from near the feet. On a 500 px
        // figure a scale of 1.004 lifts the top by 1.76 px and lowers the bottom by 0.24 px.
        SceneFactory::set(_cutout_scale, QStringLiteral("origin.x"), r.width() / 2);
        SceneFactory::set(_cutout_scale, QStringLiteral("origin.y"), r.height() * 0.88);
    }
    if (_cutout_mat)
        SceneFactory::set(_cutout_mat, QStringLiteral("texel"), QSizeF(1.0 / std::max(1, nat.width()), 1.0 / std::max(1, nat.height())));
    // A step of zero seconds advances neither the clock nor the smoothed offset. It returns the
    // frame in force, so the host does not jump when the window is resized.
    const LobbyMotion::Frame f = _motion.step(0, reduce_motion());
    _cutout->setPosition(r.topLeft() + f.hero_shift);
}

// The per-frame path. It sets absolute positions from the motion frame rather than adding to old
// ones, so a skipped or long frame leaves no error behind.
void LobbyScreen::on_frame(double dt) {
    const bool r = reduce_motion();
    const LobbyMotion::Frame f = _motion.step(dt, r);
    const double W = width(), H = height();
    if (_backdrop && W > 0) {
        _backdrop->setSize(QSizeF(W, H));
        // The enlargement hides the parallax at the edges. At a width of 1000 it overhangs 17.5 px
        // on each side, while the offset of at most 0.93 moves the picture by less than 5 px.
        _backdrop->setScale(1.035);
        _backdrop->setPosition(f.backdrop_pos);
    }
    if (_cutout && _cutout->width() > 0) {
        // _cutout_base is the resting place found by place_cutout, and the shift is added to it
        // afresh on every frame.
        _cutout->setPosition(_cutout_base.topLeft() + f.hero_shift);
        if (_cutout_scale) {
            _scale_x.write(_cutout_scale, f.hero_scale);
            _scale_y.write(_cutout_scale, f.hero_scale);
        }
        if (_cutout_mat) _cutout_time.write(_cutout_mat, f.t);
    }
    if (_shafts_mat) {
        _shafts_time.write(_shafts_mat, f.t);
        // the beams' slow sway, the same for every pixel
        const double t = r ? 0.0 : f.t;
        const QVector4D beams(float(0.06 + 0.015 * std::sin(t * 0.21)), float(0.19 + 0.02 * std::sin(t * 0.17 + 1.3)),
                              float(0.33 + 0.018 * std::sin(t * 0.13 + 2.1)), float(0.47 + 0.02 * std::sin(t * 0.19 + 0.6)));
        // Under reduced motion the time used here is 0, so the four beam positions stop changing
        // and are sent just once.
        if (_shafts_beams.isValid() && beams != _beams) {
            _beams = beams;
            _shafts_beams.write(_shafts_mat, QVariant::fromValue(beams));
        }
        update_backdrop_map();
    }
    if (_fireflies) _fireflies->setPosition(f.fireflies_pos);
    if (_petals) _petals->setPosition(f.petals_pos);
    // The zero-width test skips an artefact that has not been laid out yet. The sway is added to
    // _artifact_base_y, which the start card's own layout records.
    if (_hero_artifact_tex && _hero_artifact_tex->width() > 0) {
        _hero_artifact_tex->setRotation(f.artifact_rotation);
        _hero_artifact_tex->setY(_artifact_base_y + f.artifact_y);
    }
    // speech panel: count down, then fade once
    if (_speech_hide_timer > 0) {
        // The countdown crosses zero once and the outer test then fails, so one line starts no
        // more than one fade. show_speech_line sets it going again.
        _speech_hide_timer -= dt;
        if (_speech_hide_timer <= 0 && _speech_panel && _speech_panel->isVisible() && !_speech_fade) {
            Tween* t = clock()->create_tween(GameClock::Channel::Real);
            t->bind_to(_speech_panel);
            t->tween_property(_speech_panel, "opacity", 0.0, LobbyMotion::SPEECH_FADE_SEC)
                .set_easing(QEasingCurve(QEasingCurve::InCubic));
            // The callback holds the panel through a guarded pointer, because the tween may
            // outlast it. Hiding after the fade keeps an invisible seal button from taking
            // presses.
            QPointer<QQuickItem> panel = _speech_panel;
            t->tween_callback([panel] {
                if (panel) panel->setVisible(false);
            });
            _speech_fade = t;
        }
    }
}

void LobbyScreen::pointer_at(const QPointF& scene_pos) {
    // All pointer routes arrive in scene coordinates and are converted here, so the motion sees
    // positions relative to the lobby even when its stage is offset.
    const QPointF p = mapFromScene(scene_pos);
    _motion.pointer_moved(p.x(), p.y(), width(), height(), reduce_motion());
}

// Watches movement on its way to the children. It returns false in every case, so buttons still
// get their events.
bool LobbyScreen::childMouseEventFilter(QQuickItem*, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove:
        pointer_at(static_cast<QMouseEvent*>(event)->scenePosition());
        break;
    case QEvent::HoverMove:
        pointer_at(mapToScene(static_cast<QHoverEvent*>(event)->position()));
        break;
    case QEvent::TouchUpdate: {
        auto* te = static_cast<QTouchEvent*>(event);
        if (!te->points().isEmpty()) pointer_at(te->points().first().scenePosition());
        break;
    }
    default:
        break;
    }
    return false;
}

void LobbyScreen::hoverMoveEvent(QHoverEvent* e) {
    pointer_at(mapToScene(e->position()));
    // Ignoring the event leaves it available to items further down; the lobby only reads the
    // position.
    e->ignore();
}

bool LobbyScreen::eventFilter(QObject* watched, QEvent* event) {
    // Moves are also read from the window itself, which covers those that no item of the lobby is
    // given. Returning false lets the window go on handling them.
    if (watched == _window && event->type() == QEvent::MouseMove)
        pointer_at(static_cast<QMouseEvent*>(event)->scenePosition());
    return false;
}

// Keeps the event filter and the cover report tied to the current window. When the lobby is taken
// out of a scene the new window is null: the old filter is removed and none is installed.
void LobbyScreen::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    // A hidden lobby paints nothing, so the window must not go on treating itself as covered.
    if (change == ItemVisibleHasChanged) update_view_cover();
    if (change != ItemSceneChange) return;
    if (_window) _window->removeEventFilter(this);
    _window = data.window;
    if (_window) _window->installEventFilter(this);
    update_view_cover();
}

// ------------------------------------------------------------------ host

void LobbyScreen::show_speech_line(const QString& text, bool typewriter) {
    // Both tweens are stopped before anything is written. A fade left over from the previous line
    // would hide the new one, and an old typewriter would overwrite its text.
    if (_typewriter) _typewriter->kill();
    if (_speech_fade) _speech_fade->kill();
    _typewriter = nullptr;
    _speech_fade = nullptr;
    _speech_panel->setVisible(true);
    _speech_panel->setOpacity(1.0);
    // The hold starts together with the typing, so the 5.5 s include the time the text takes to
    // appear.
    _speech_hide_timer = LobbyMotion::SPEECH_HOLD_SEC;
    _speech_full = QStringLiteral("「") + text + QStringLiteral("」");
    // Needs _speech_full to be set already, since the panel is sized for the whole line before the
    // first character shows.
    layout_speech_panel();
    if (typewriter && !reduce_motion()) {
        // The text is split into code points rather than UTF-16 units, so a character made of a
        // surrogate pair is not cut in half during typing.
        const QList<uint> chars = _speech_full.toUcs4();
        const int n = chars.size();
        SceneFactory::set(_speech_line, QStringLiteral("text"), QString());
        Tween* t = clock()->create_tween(GameClock::Channel::Real);
        t->bind_to(_speech_line);
        QPointer<QQuickItem> line = _speech_line;
        t->tween_method(
            [line, chars, n](double f) {
                if (!line) return;
                // At half time a line of 9 characters shows floor(4.5) = 4. The tiny addition
                // keeps a product that should be whole from rounding down to one less, and the
                // clamp guards against progress outside 0 to 1.
                const int shown = std::clamp(int(std::floor(f * n + 1e-9)), 0, n);
                line->setProperty("text", QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), shown));
            },
            0.0, 1.0, LobbyMotion::typewriter_seconds(n));
        _typewriter = t;
    } else {
        SceneFactory::set(_speech_line, QStringLiteral("text"), _speech_full);
    }
}

void LobbyScreen::on_hero_tapped() {
    _voice_line_idx = (_voice_line_idx + 1) % 3;
    const QString c = config() ? config()->lobby_character_id : QString();
    QString text = audio() ? audio()->play_lobby_voice(c, _voice_line_idx) : QString();
    // Without audio, or when it returns no text, the character's quote is shown, so a tap always
    // brings up a line.
    if (text.isEmpty()) text = AppConfig::get_character(c).quote;
    show_speech_line(text, true);
    if (_cutout_mat && !reduce_motion()) {
        if (_bounce) _bounce->kill();
        Tween* t = clock()->create_tween(GameClock::Channel::Real);
        t->bind_to(_cutout_mat);
        // Two steps in sequence: up in 0.14 s, back to rest in 0.24 s. The explicit start at 0
        // makes a tap during an earlier bounce begin anew.
        t->tween_property(_cutout_mat, "tap_bounce", 1.0, 0.14).from(0.0).set_easing(QEasingCurve(QEasingCurve::OutBack));
        t->tween_property(_cutout_mat, "tap_bounce", 0.0, 0.24).set_easing(QEasingCurve(QEasingCurve::OutCubic));
        _bounce = t;
    }
}

void LobbyScreen::cycle_lobby_character() {
    AppConfig* cfg = config();
    if (!cfg) return;
    const QString next = LobbyMotion::next_host(cfg->lobby_character_id);
    _voice_line_idx = 0;
    // The picture is not changed here: refresh_hero_visual is tied to the configuration's
    // cosmetics_changed signal. What follows is limited to the sound and the new host's first
    // line.
    cfg->set_cosmetic(QStringLiteral("lobby_character_id"), next);
    play(QStringLiteral("ui_jade_tap"));
    QString text = audio() ? audio()->play_lobby_voice(next, 0) : QString();
    if (text.isEmpty()) text = AppConfig::get_character(next).quote;
    show_speech_line(text, true);
}

// ------------------------------------------------------------------ halls

void LobbyScreen::select_hall(const QString& hall) {
    // Pressing the hall already shown makes no sound and rebuilds nothing.
    if (hall == _hall_tab) return;
    play(QStringLiteral("ui_jade_tap"));
    _hall_tab = hall;
    rebuild_hall_body();
}

void LobbyScreen::refresh_hall_toggle_styles() {
    // One test drives both buttons, so exactly one is lit. For the chosen hall the caption is 22
    // px in gold over a 2 px line, for the other 19 px over a 1 px line.
    const bool mahjong = _hall_tab == QLatin1String("mahjong");
    for (const auto& [b, line, on] : {std::tuple{_hall_btn_mahjong.data(), _hall_line_mahjong.data(), mahjong},
                                      std::tuple{_hall_btn_poker.data(), _hall_line_poker.data(), !mahjong}}) {
        style_flat(b, on ? DA::GOLD_300 : DA::COLOR_TEXT_MUTED, on ? DA::GOLD_300 : DA::IVORY_100, on ? 22 : 19,
                   on ? DA::get_font() : DA::get_sans_font());
        b->set_outline(QColor(0x0a, 0x06, 0x08), on ? 3 : 2);
        b->set_minimum_size(QSizeF(92, 48));
        SceneFactory::set(line, QStringLiteral("color"), on ? DA::GOLD_500 : DA::HAIRLINE);
        // The underline is set after font and minimum size, because it takes its length from the
        // button's width. It leaves 8 px free at each end.
        line->setSize(QSizeF(b->width() - 16, on ? 2 : 1));
        line->setPosition(QPointF(8, b->height() - 6));
    }
    _logo->setVisible(mahjong);
    _poker_title->setVisible(!mahjong);
}

void LobbyScreen::rebuild_hall_body() {
    if (!_hall_body) return;
    ++_hall_builds;
    refresh_hall_toggle_styles();
    clear_children(_hall_body);
    // The old cards are deleted later, so the guarded pointers would still be set. Clearing them
    // keeps on_frame from swaying an artefact that is on its way out, and the poker or mahjong
    // builder sets them again.
    _start_card = nullptr;
    _hero_artifact_tex = nullptr;
    if (_hall_tab == QLatin1String("mahjong")) build_mahjong_hall();
    else build_poker_hall();
    layout_right_column();
}

StyledButton* LobbyScreen::start_button() const { return _start_card; }

StyledButton* LobbyScreen::room_card_button() const {
    // Null in the poker hall, which has no card of that name.
    return qobject_cast<StyledButton*>(item(QStringLiteral("FriendRoomCard")));
}

StyledButton* LobbyScreen::modal_button(const QString& name) const {
    // Searches the active panel alone, so the answer is null when no panel is up and from the
    // moment a panel begins to close.
    QQuickItem* panel = _modal_layer ? _modal_layer->active_modal() : nullptr;
    return panel ? panel->findChild<StyledButton*>(name) : nullptr;
}

StyledButton* LobbyScreen::create_room_button() const { return modal_button(QStringLiteral("RoomCreateBtn")); }
StyledButton* LobbyScreen::start_match_button() const { return modal_button(QStringLiteral("RoomStartBtn")); }

LobbyPanelServices LobbyScreen::panel_services() const {
    // Hands on the services exactly as they were given, nulls included, so that the panels look up
    // the run's instances for themselves when they need them.
    return LobbyPanelServices{_svc.state, _svc.network, _svc.config, _svc.audio, _svc.clock};
}

// Both setters just store the choice. Whoever calls them has to rebuild the cards that show it, as
// the overlay's click handler does.
void LobbyScreen::set_sel_format(const QString& key) { _sel_format = key; }
void LobbyScreen::set_sel_tier(const QString& tier_id) { _sel_tier = tier_id; }

void LobbyScreen::start_solo(bool open_gallery) {
    QVariantMap opts{{QStringLiteral("format"), _sel_format}, {QStringLiteral("room_tier"), _sel_tier}};
    // The key is added only for the gallery, so a normal start carries the format and tier alone.
    // Without a router the press has no effect.
    if (open_gallery) opts.insert(QStringLiteral("open_gallery"), true);
    if (SceneRouter* r = router()) r->go_to_mahjong_table(QStringLiteral("solo"), opts);
}

void LobbyScreen::build_mahjong_hall() {
    const RoomTier& tier = LobbyTexts::tier_record(_sel_tier);
    _start_card = build_sculptural_hero_monolith(
        QStringLiteral("artifact_mahjong"), 178, QStringLiteral("福州十六张开金 · 实景对局"), QStringLiteral("开始对局"),
        LobbyTexts::start_meta(_sel_format, tier.id), QStringLiteral("立即入座  →"), lightened(DA::CINNABAR_500, 0.08),
        [this] {
            // This vibration belongs to the completed click and comes on top of the shorter one
            // the card gives on press-down.
            if (AppConfig* c = config()) c->vibrate(18);
            start_solo(false);
        });
    _start_card->setObjectName(QStringLiteral("StartCard"));

    SceneItem row = Scene::item(_hall_body);
    // The mark tells layout_hall_body to spread the row's children in equal shares through
    // share_row.
    row.object()->setProperty("lobby_row", true);
    row.object()->setObjectName(QStringLiteral("BladeRow"));
    GameState* gs = state();
    LobbyCardButton* room = build_architectural_blade(
        QStringLiteral("联机开黑"), LobbyTexts::friend_room_title(gs ? gs->active_room_code : QString()),
        QStringLiteral("四人实时联机 · 自由房规"), DA::JADE_500, [this] {
            open_online_room_modal(QStringLiteral("fuzhou_mahjong"));
        });
    room->setObjectName(QStringLiteral("FriendRoomCard"));
    // The builder makes the card in the hall body. It has to be moved into the row, or
    // layout_hall_body would stack it as a full-width card.
    room->setParentItem(row.item());
    LobbyCardButton* mode = build_architectural_blade(LobbyTexts::mode_kicker(_sel_format, tier.id), QStringLiteral("段位场次"),
                                                      QStringLiteral("铜至王座 · 制式切换"), DA::GOLD_500,
                                                      [this] { open_mode_select_overlay(); });
    mode->setObjectName(QStringLiteral("ModeCard"));
    mode->setParentItem(row.item());

    SceneItem links = Scene::item(_hall_body);
    links.object()->setProperty("lobby_row", true);
    links.object()->setObjectName(QStringLiteral("LinkRow"));
    StyledButton* gallery =
        build_hairline_link_btn(QStringLiteral("役满演出鉴赏"), QStringLiteral("sparkle"), [this] { start_solo(true); });
    gallery->setObjectName(QStringLiteral("GalleryLink"));
    gallery->setParentItem(links.item());
    StyledButton* rules =
        build_hairline_link_btn(QStringLiteral("福州规则速查"), QStringLiteral("rules"), [this] { open_rules_modal(); });
    rules->setObjectName(QStringLiteral("RulesLink"));
    rules->setParentItem(links.item());
}

void LobbyScreen::build_poker_hall() {
    _start_card = build_sculptural_hero_monolith(
        QStringLiteral("artifact_poker"), 154, QStringLiteral("好友联机开房 · 人机补位"), QStringLiteral("汀岚扑克馆"),
        QStringLiteral("十三水 · 欢乐斗牛 · 跑得快 · 斗地主"), QStringLiteral("创建房间  →"), DA::GOLD_500,
        [this] { open_online_room_modal(QStringLiteral("shisanshui")); });
    _start_card->setObjectName(QStringLiteral("StartCard"));
    SceneItem box = Scene::item(_hall_body);
    // Two columns: layout_hall_body reads this number and passes it to grid().
    box.object()->setProperty("lobby_grid", 2);
    box.object()->setObjectName(QStringLiteral("PokerGrid"));
    for (const HallGameRecord& g : AppConfig::POKER_HALL_GAMES) {
        // The id is copied for the handler, which opens the room panel with this game chosen.
        const QString id = g.id;
        LobbyCardButton* card = build_architectural_blade(g.players, g.title, g.subtitle, g.accent,
                                                          [this, id] { open_online_room_modal(id); }, 96);
        card->setObjectName(QStringLiteral("PokerCard_") + id);
        card->setParentItem(box.item());
    }
}

// Builds the large start card from the back forward: accent wash, artefact picture, then the text
// column with its pill. The card computes its own implicit height from the text, and its closures
// hold guarded pointers because a hall rebuild can delete the parts at different moments.
LobbyCardButton* LobbyScreen::build_sculptural_hero_monolith(const QString& artifact, double min_h, const QString& kicker,
                                                             const QString& title, const QString& meta,
                                                             const QString& caption, const QColor& accent,
                                                             std::function<void()> action) {
    auto* card = new LobbyCardButton(_hall_body, 14, 0.985);
    const StyleBox big = DA::make_imperial_panel_box(true, 24, 18);
    card->set_box(S::Normal, big);
    // Hover and pressed looks are derived from the same box, so its paddings and border stay equal
    // and the card does not shift between states.
    card->set_box(S::Hover, tinted_box(big, {1.12f, 1.09f, 1.04f, 1}));
    card->set_box(S::Pressed, tinted_box(big, {0.86f, 0.82f, 0.78f, 1}));
    // the backdrop, veil and fireflies behind the card cost nothing under it
    if (DA::is_all_but_opaque(big)) DA::add_opaque_backing(card, DA::INK_900, big.radius + big.border_w);
    card->set_minimum_size(QSizeF(0, min_h));
    connect(card, &StyledButton::clicked, this, [action] { action(); });

    // 1 accent wash
    SceneItem wash_box = Scene::item(card);
    // Decoration must not take presses, or parts of the card would stop reacting. The same holds
    // for the artefact holder.
    wash_box.item()->setAcceptedMouseButtons(Qt::NoButton);
    if (QQuickItem* wash = DA::make_gradient_fade_material(
            1, QColor::fromRgbF(float(0.42 * accent.redF()), float(0.28 * accent.greenF()), float(0.24 * accent.blueF()), 0.38f),
            0.3, 0.98, wash_box.item()))
        SceneItem(wash).fill_parent();

    // 2 artefact art over the right part, swaying; hover grows and brightens it
    SceneItem holder = Scene::item(card);
    holder.object()->setObjectName(QStringLiteral("ArtifactHolder"));
    holder.item()->setAcceptedMouseButtons(Qt::NoButton);
    const QImage art = DA::get_ui_tex(artifact);
    QPointer<StyleBoxItem> art_item;
    if (!art.isNull()) {
        // Two nested items keep two motions apart: on_frame sets the holder's rotation and y,
        // while the hover tween scales this inner one. On a single item the sway and the hover
        // growth would share one transform.
        SceneItem inner = Scene::item(holder.item());
        inner.object()->setObjectName(QStringLiteral("ArtifactArt"));
        inner.fill_parent();
        inner.item()->setTransformOrigin(QQuickItem::Center);
        art_item = new StyleBoxItem(stretched_box(art, artifact, {1, 1, 1, 1}), inner.item());
        if (QQuickItem* sheen = track_material(DA::make_sheen_material(0.4, 4.0, 0.45, inner.item()), 0.4, false)) {
            SceneItem(sheen).fill_parent();
            sheen->setOpacity(0.5);
        }
        _hero_artifact_tex = holder.item();
        QPointer<QQuickItem> in = inner.item();
        QPointer<LobbyCardButton> cptr = card;
        connect(card, &LobbyCardButton::hover_changed, card, [this, in, art_item, cptr](bool on) {
            if (!in || !art_item || !cptr) return;
            Tween* t = clock()->create_tween(GameClock::Channel::Real);
            t->bind_to(in);
            const QEasingCurve e(QEasingCurve::OutCubic);
            t->tween_property(in, "scale", on ? 1.06 : 1.0, 0.22).set_easing(e);
            // The brightness starts from what is on screen now, so leaving the card halfway
            // through the hover tween does not make the art jump.
            const QVector4D from = art_item->box().modulate;
            const QVector4D to = on ? QVector4D(1.12f, 1.08f, 1.02f, 1) : QVector4D(1, 1, 1, 1);
            t->parallel().tween_method(
                 [art_item, from, to](double k) {
                     if (!art_item) return;
                     StyleBox b = art_item->box();
                     // Entering from the plain look, half way through gives a red factor of 1 +
                     // 0.12 * 0.5 = 1.06.
                     b.modulate = from + (to - from) * float(k);
                     art_item->set_box(b);
                 },
                 0.0, 1.0, 0.22)
                .set_easing(e);
        });
    }

    // 3 the text column and the pill
    SceneItem col = Scene::item(card);
    col.object()->setObjectName(QStringLiteral("CardColumn"));
    SceneItem k = label(col.item(), kicker, font_px(DA::get_sans_font(), DA::FONT_META), DA::GOLD_500, QStringLiteral("CardKicker"));
    auto* t = new OutlinedTextItem(col.item());
    t->setObjectName(QStringLiteral("CardTitle"));
    t->set_font(font_px(DA::get_calligraphy_font(), 42));
    t->set_color(DA::IVORY_100);
    t->set_outline(QColor(0x0a, 0x06, 0x08), 3);
    t->set_text(title);
    SceneItem m = label(col.item(), meta, font_px(DA::get_sans_font(), DA::FONT_META), DA::IVORY_400, QStringLiteral("CardMeta"));
    SceneItem pill = Scene::item(col.item());
    pill.object()->setObjectName(QStringLiteral("CardPill"));
    pill.set_size(180, 44);
    new StyleBoxItem(DA::make_imperial_button_box(QStringLiteral("crimson"), 18, 8), pill.item());
    if (QQuickItem* cloud = track_material(DA::make_seal_cloud_material(0.44, 3.0, pill.item()), 0.44, true))
        SceneItem(cloud).fill_parent();
    SceneItem cap = label(pill.item(), caption, font_px(DA::get_font(), 16), DA::GOLD_300, QStringLiteral("CardCaption"));

    QPointer<LobbyCardButton> c = card;
    QPointer<QQuickItem> wb = wash_box.item(), hd = holder.item(), co = col.item(), ki = k.item(), me = m.item(),
                         pi = pill.item(), ca = cap.item();
    QPointer<OutlinedTextItem> ti = t;
    QPointer<LobbyScreen> self = this;
    // Measures the texts, sets the card's implicit height and places everything from it. It
    // captures the parts one by one and gives up if one has gone, since late signals can arrive
    // during a teardown.
    auto lay = [self, c, wb, hd, co, ki, ti, me, pi, ca, art, min_h] {
        if (!c || !wb || !hd || !co || !ki || !ti || !me || !pi || !ca) return;
        const double w = c->width();
        const double gap = 3;
        double y = 0;
        ki->setPosition(QPointF(0, y));
        y += ki->implicitHeight() + gap;
        ti->setPosition(QPointF(0, y));
        y += ti->implicitHeight() + gap;
        me->setPosition(QPointF(0, y));
        y += me->implicitHeight() + gap + 2;
        // The pill grows with its caption, 24 px on each side, but is at least 180 px wide.
        pi->setWidth(std::max(180.0, ca->implicitWidth() + 48));
        pi->setPosition(QPointF(0, y));
        ca->setPosition(QPointF((pi->width() - ca->implicitWidth()) / 2, (pi->height() - ca->implicitHeight()) / 2));
        y += pi->height();
        // A column 150 px high needs 182 px with its margins, which beats the 178 px minimum; a
        // 130 px column leaves the minimum in force.
        c->setImplicitHeight(std::max(min_h, y + 32));
        // The real height is set later by layout_hall_body and may still be 0 here, so the larger
        // of the two is used for centring.
        const double h = std::max(c->height(), c->implicitHeight());
        co->setSize(QSizeF(w - 28 - 24, y));
        co->setPosition(QPointF(28, (h - y) / 2));
        wb->setPosition(QPointF(10, 10));
        wb->setSize(QSizeF(std::max(0.0, w - 20), std::max(0.0, h - 20)));
        // the art: 45 % to 102 % of the width, -6 % to 106 % of the height, kept in aspect
        if (!art.isNull()) {
            const QRectF region(0.45 * w, -0.06 * h, 0.57 * w, 1.12 * h);
            const QSizeF fit = QSizeF(art.size()).scaled(region.size(), Qt::KeepAspectRatio);
            const QRectF r(region.center().x() - fit.width() / 2, region.center().y() - fit.height() / 2, fit.width(),
                           fit.height());
            hd->setSize(r.size());
            hd->setX(r.x());
            // Records the resting height for the sway in on_frame, but only while this holder is
            // the current artefact. A card being replaced must not overwrite the value of its
            // successor.
            if (self && self->_hero_artifact_tex == hd) self->_artifact_base_y = r.y();
            hd->setY(r.y());
        }
    };
    connect(card, &QQuickItem::widthChanged, card, lay);
    // The title can change height without a change of width, for instance when its font settles,
    // so it is watched separately.
    connect(t, &QQuickItem::implicitHeightChanged, card, lay);
    lay();
    return card;
}

// Builds a smaller card with a coloured stem on the left, three lines of text and an arrow. It is
// made in the hall body, and callers move it into a row or a grid that then sets its width and
// height.
LobbyCardButton* LobbyScreen::build_architectural_blade(const QString& kicker, const QString& title,
                                                        const QString& subtitle, const QColor& stem,
                                                        std::function<void()> action, double min_h) {
    auto* card = new LobbyCardButton(_hall_body, 10, 1.0);
    const StyleBox small = DA::make_imperial_panel_box(false, 20, 12);
    card->set_box(S::Normal, small);
    card->set_box(S::Hover, tinted_box(small, {1.14f, 1.1f, 1.04f, 1}));
    card->set_box(S::Pressed, tinted_box(small, {0.84f, 0.8f, 0.76f, 1}));
    if (DA::is_all_but_opaque(small)) DA::add_opaque_backing(card, DA::INK_900, small.radius + small.border_w);
    card->set_minimum_size(QSizeF(0, min_h));
    connect(card, &StyledButton::clicked, this, [action] { action(); });
    SceneItem st = Scene::rectangle(card, stem);
    st.object()->setObjectName(QStringLiteral("BladeStem"));
    SceneItem k = label(card, kicker, font_px(DA::get_sans_font(), DA::FONT_META), lightened(stem, 0.24), QStringLiteral("BladeKicker"));
    SceneItem t = label(card, title, font_px(DA::get_font(), 24), DA::IVORY_100, QStringLiteral("BladeTitle"));
    SceneItem s = label(card, subtitle, font_px(DA::get_sans_font(), DA::FONT_META), DA::IVORY_400, QStringLiteral("BladeSubtitle"));
    s.set("wrapMode", 4);
    SceneItem chev = label(card, QStringLiteral("›"), font_px(DA::get_font(), 30), DA::GOLD_500, QStringLiteral("BladeChevron"));
    QPointer<LobbyCardButton> c = card;
    QPointer<QQuickItem> sp = st.item(), kp = k.item(), tp = t.item(), spp = s.item(), cp = chev.item();
    auto lay = [c, sp, kp, tp, spp, cp, min_h] {
        if (!c || !sp || !kp || !tp || !spp || !cp) return;
        const double w = c->width();
        // The text gives up 20 px on the left for the stem, 16 on the right and 22 for the arrow:
        // a 200 px card has 142 px for the subtitle.
        const double text_w = std::max(40.0, w - 20 - 16 - 22);
        spp->setWidth(text_w);
        const double content = kp->implicitHeight() + 2 + tp->implicitHeight() + 2 + spp->implicitHeight();
        // The implicit height depends on the contents alone, not on the height given to the card,
        // so running this again on a height change does not feed back into itself.
        c->setImplicitHeight(std::max(min_h, content + 24));
        const double h = c->height();
        // Uses the height actually assigned, which share_row or grid may have raised to match a
        // taller neighbour, so the text stays centred.
        const double top = (h - content) / 2;
        kp->setPosition(QPointF(20, top));
        tp->setPosition(QPointF(20, top + kp->implicitHeight() + 2));
        spp->setPosition(QPointF(20, tp->y() + tp->implicitHeight() + 2));
        sp->setPosition(QPointF(1, 12));
        sp->setSize(QSizeF(2, std::max(0.0, h - 24)));
        cp->setPosition(QPointF(w - 16 - cp->implicitWidth(), (h - cp->implicitHeight()) / 2));
    };
    connect(card, &QQuickItem::widthChanged, card, lay);
    connect(card, &QQuickItem::heightChanged, card, [c, lay] {
        if (c) lay();
    });
    // The subtitle wraps, and its height can settle after its width was set.
    connect(s.item(), &QQuickItem::implicitHeightChanged, card, lay);
    // a card that settles taller moves what lies under it
    connect(card, &QQuickItem::implicitHeightChanged, this, [this] { layout_right_column(); });
    lay();
    return card;
}

// Builds a slim link button for the row under the cards. The sound comes on press-down and the
// action on a completed click.
StyledButton* LobbyScreen::build_hairline_link_btn(const QString& caption, const QString& icon,
                                                   std::function<void()> action) {
    auto* b = new StyledButton(caption, _hall_body);
    b->set_takes_focus(false);
    b->set_box(S::Normal, DA::make_imperial_button_box(QStringLiteral("secondary"), 16, 8));
    b->set_box(S::Hover, DA::make_imperial_button_box(QStringLiteral("secondary"), 16, 8, {1.14f, 1.1f, 1.04f, 1}));
    b->set_box(S::Pressed, DA::make_imperial_button_box(QStringLiteral("secondary"), 16, 8, {0.86f, 0.82f, 0.78f, 1}));
    b->set_font(DA::get_sans_font());
    b->set_font_size(15);
    b->set_text_color(S::Normal, DA::GOLD_300);
    b->set_text_color(S::Hover, DA::IVORY_100);
    b->set_text_color(S::Pressed, DA::IVORY_100);
    b->set_minimum_size(QSizeF(0, 48));
    DAS::attach_icon_to_button(b, icon, 16);
    // The icon may not have been found, in which case the button stays with its caption alone.
    if (!b->icon().isNull()) b->set_icon(tinted(b->icon(), DA::GOLD_300));
    connect(b, &StyledButton::pressed_down, this, [this] { play(QStringLiteral("ui_click")); });
    connect(b, &StyledButton::clicked, this, [action] { action(); });
    return b;
}

// ------------------------------------------------------------------ modal layer

void LobbyScreen::show_modal(QQuickItem* panel) { _modal_layer->show_modal(panel); }
void LobbyScreen::close_modal() { _modal_layer->close_modal(); }
void LobbyScreen::close_modal_immediate() { _modal_layer->close_modal_immediate(); }
void LobbyScreen::resize_active_modal() {
    // Can be reached from geometryChange, so the layer is tested first.
    if (_modal_layer) _modal_layer->resize_active_modal();
}

void LobbyScreen::show_signal_panel(QQuickItem* panel) {
    // Without a panel the one already open stays. The closed signal is connected before showing,
    // so a panel that closes at once is still heard.
    if (!panel) return;
    QPointer<LobbyScreen> self = this;
    SceneFactory::connect(panel, "closed", this, [self](const QVariantList&) {
        if (self) self->close_modal();
    });
    show_modal(panel);
}

void LobbyScreen::show_meta_panel(const std::function<QQuickItem*(std::function<void()>)>& builder) {
    if (!builder) return;
    QPointer<LobbyScreen> self = this;
    // The builder gets the closing function as its argument and wires it to the panel's own
    // controls. The guarded pointer makes a late call harmless to a lobby that has gone.
    show_modal(builder([self] {
        if (self) self->close_modal();
    }));
}

void LobbyScreen::open_auth_modal() {
    // A registered builder replaces the built-in panel. Either way the modal layer takes the panel
    // over and frees it after closing.
    show_signal_panel(builders().auth ? builders().auth() : new AuthModal(panel_services()));
}

void LobbyScreen::open_friends_modal() {
    show_signal_panel(builders().friends ? builders().friends() : new FriendsModal(panel_services()));
}

void LobbyScreen::open_online_room_modal(const QString& game_type) {
    QQuickItem* panel = nullptr;
    if (builders().online_room) {
        panel = builders().online_room(game_type);
    } else {
        auto* room = new OnlineRoomModal(panel_services());
        // The game is chosen before the panel is shown. A registered builder gets the same id as
        // its argument.
        room->initial_game_type = game_type;
        panel = room;
    }
    if (!panel) return;
    QPointer<LobbyScreen> self = this;
    // A registered builder may return a panel without this signal, so its presence is checked
    // before connecting.
    if (panel->metaObject()->indexOfSignal("open_mahjong_table_requested()") >= 0) {
        SceneFactory::connect(panel, "open_mahjong_table_requested", this, [self](const QVariantList&) {
            if (!self) return;
            GameState* gs = self->state();
            // the code at the moment of the request, not when the panel opened
            const QString code = gs ? gs->active_room_code : QString();
            if (SceneRouter* r = self->router())
                r->go_to_mahjong_table(QStringLiteral("online"), {{QStringLiteral("room_code"), code}});
        });
    }
    show_signal_panel(panel);
}

MetaModals::Services LobbyScreen::meta_services() const {
    // The same services as given to the screen, nulls included, copied field by field into the
    // record the meta panels take.
    MetaModals::Services m;
    m.config = _svc.config;
    m.audio = _svc.audio;
    m.router = _svc.router;
    m.clock = _svc.clock;
    return m;
}

// A registered builder wins; otherwise the meta screens' own panels.
void LobbyScreen::open_dormitory_modal() {
    if (builders().dormitory) return show_meta_panel(builders().dormitory);
    // The services are copied into the closure by value, as a reference to this local would not
    // outlive the function if the builder were kept. The other meta panels follow the same
    // pattern.
    const MetaModals::Services m = meta_services();
    show_meta_panel([m](std::function<void()> close) { return MetaModals::build_dormitory_modal(close, m); });
}
void LobbyScreen::open_cosmetics_modal() {
    if (builders().cosmetics) return show_meta_panel(builders().cosmetics);
    const MetaModals::Services m = meta_services();
    show_meta_panel([m](std::function<void()> close) { return MetaModals::build_cosmetics_modal(close, m); });
}
void LobbyScreen::open_settings_modal() {
    if (builders().settings) return show_meta_panel(builders().settings);
    const MetaModals::Services m = meta_services();
    show_meta_panel([m](std::function<void()> close) {
        return MetaModals::build_settings_modal(close, {}, {}, false, m);
    });
}

void LobbyScreen::open_rules_modal() {
    // This panel has no registered replacement and is built directly; the router is passed on as
    // it was given.
    QPointer<LobbyScreen> self = this;
    show_modal(MetaModals::build_rules_modal(
        [self] {
            if (self) self->close_modal();
        },
        _svc.router));
}

// ------------------------------------------------------------------ overlay

void LobbyScreen::open_mode_select_overlay() {
    auto* panel = new UiPanel(18, 26, 20, true, DA::GOLD_500);
    panel->setObjectName(QStringLiteral("ModeOverlay"));
    ModalHints hints;
    // The shares of the width and height the panel asks for, with the width capped at 1080 px; the
    // modal layer reads them when it sizes the panel.
    hints.ratio = QSizeF(0.84, 0.88);
    hints.max_w = 1080;
    hints.attach_to(panel);
    panel->setProperty("dismiss_on_backdrop", QVariant());  // left at its default
    QQuickItem* content = Scene::item(panel).item();  // laid over the panel's inner area
    QPointer<LobbyScreen> self = this;
    QQuickItem* header = DAS::make_modal_header(QStringLiteral("选择对局场次与段位"), [self] {
        if (self) self->close_modal();
    }, nullptr, content);
    SceneItem scroll_area = Scene::item(content);
    const ModalScroll scroll = DAS::make_modal_scroll(12, scroll_area.item());
    scroll.content->setObjectName(QStringLiteral("OverlayBody"));
    // Kept so that a choice can rebuild the cards in place while header, scroll area and footer
    // stay as they are.
    _overlay_body = scroll.content;

    SceneItem footer = Scene::item(content);
    footer.object()->setObjectName(QStringLiteral("OverlayFooter"));
    auto* save = new UiButton(QStringLiteral("保存选择"), QStringLiteral("secondary"), QSizeF(140, 50), footer.item());
    save->setObjectName(QStringLiteral("OverlaySave"));
    auto* go = new UiButton(QStringLiteral("立即开始对局"), QStringLiteral("danger"), QSizeF(204, 50), footer.item());
    go->setObjectName(QStringLiteral("OverlayStart"));
    // Saving just closes the panel, because each press on a card has already stored its choice.
    connect(save, &StyledButton::clicked, this, [self] {
        if (self) self->close_modal();
    });
    connect(go, &StyledButton::clicked, this, [self] {
        if (!self) return;
        // The panel is closed before the table is opened, with the format and tier stored by then.
        self->close_modal();
        self->start_solo(false);
    });

    QPointer<QQuickItem> c = content, hd = header, sa = scroll_area.item(), ft = footer.item();
    QPointer<StyledButton> sv = save, gp = go;
    auto lay = [c, hd, sa, ft, sv, gp] {
        if (!c || !hd || !sa || !ft || !sv || !gp) return;
        const double w = c->width(), h = c->height();
        hd->setWidth(w);
        const double fh = 50;
        ft->setSize(QSizeF(w, fh));
        ft->setPosition(QPointF(0, h - fh));
        gp->setPosition(QPointF(w - gp->width(), 0));
        sv->setPosition(QPointF(gp->x() - 14 - sv->width(), 0));
        // In a content item 600 px high with a 48 px header, the scroll area starts at 60 and is
        // 600 - 60 - 50 - 14 = 476 px high.
        const double top = MetaModals::header_height(hd) + 12;
        sa->setPosition(QPointF(0, top));
        sa->setSize(QSizeF(w, std::max(0.0, h - top - fh - 14)));
    };
    connect(content, &QQuickItem::widthChanged, panel, lay);
    connect(content, &QQuickItem::heightChanged, panel, lay);
    connect(header, &QQuickItem::heightChanged, panel, lay);
    // The header's first child is watched too, since its height can change before the header's own
    // follows. The header is expected to have at least one child.
    connect(header->childItems().first(), &QQuickItem::heightChanged, panel, lay);
    rebuild_overlay_body();
    show_modal(panel);
    // The panel gets its size inside show_modal. This last call places the parts even if none of
    // the watched signals fired on the way.
    lay();
}

void LobbyScreen::rebuild_overlay_body() {
    QQuickItem* body = _overlay_body;
    // Once the overlay has been freed the guarded pointer is empty, and a late rebuild stops here.
    if (!body) return;
    // the presses that rebuild come from inside cards of this body
    clear_children(body);
    QPointer<LobbyScreen> self = this;
    auto section = [&](const QString& text) {
        SceneItem t = label(body, text, font_px(DA::get_font(), DA::FONT_SECTION), DA::GOLD_500, QStringLiteral("OverlaySection"));
        return t.item();
    };
    // Makes a choice card without vibration or shrinking and leaves its contents to the caller.
    // The grid box becomes its parent, so child order decides the cell.
    auto choice_card = [&](QQuickItem* grid_box, bool lit, double min_h, std::function<void()> choose) {
        auto* card = new LobbyCardButton(grid_box, 0, 1.0);
        const StyleBox plain = DA::make_imperial_panel_box(false, 16, 12);
        // a warm tint of the panel for the chosen card (flat fallbacks need a stronger push)
        const QVector4D warm = !lit ? QVector4D(1, 1, 1, 1)
                                    : plain.is_textured() ? QVector4D(1.32f, 1.08f, 0.78f, 1) : QVector4D(1.9f, 1.5f, 1.0f, 1);
        // Hover and pressed tints are applied on top of the chosen card's warm base, so a lit card
        // stays recognisable under the pointer.
        const StyleBox base = tinted_box(plain, warm);
        card->set_box(S::Normal, base);
        card->set_box(S::Hover, tinted_box(base, {1.14f, 1.1f, 1.04f, 1}));
        card->set_box(S::Pressed, tinted_box(base, {0.86f, 0.82f, 0.78f, 1}));
        card->set_minimum_size(QSizeF(0, min_h));
        card->setProperty("lit", lit);
        connect(card, &StyledButton::clicked, this, [self, choose] {
            if (!self) return;
            self->play(QStringLiteral("ui_jade_tap"));
            // The choice is stored before either rebuild, because both read it: the hall shows
            // format and tier on its cards, and the overlay lights the new card. The overlay comes
            // last, as it takes this very card out of the panel.
            choose();
            self->rebuild_hall_body();
            self->rebuild_overlay_body();
        });
        return card;
    };

    section(QStringLiteral("对局制式"));
    SceneItem formats = Scene::item(body);
    formats.object()->setObjectName(QStringLiteral("FormatGrid"));
    for (const LobbyTexts::FormatCard& f : LobbyTexts::format_cards()) {
        const bool lit = f.key == _sel_format;
        // Copied for the handler, which runs after the loop variable has gone.
        const QString key = f.key;
        LobbyCardButton* card = choice_card(formats.item(), lit, 74, [self, key] {
            if (self) self->set_sel_format(key);
        });
        card->setObjectName(QStringLiteral("FormatCard_") + f.key);
        SceneItem t = label(card, f.title, font_px(DA::get_font(), 18), lit ? DA::GOLD_300 : DA::IVORY_100, QStringLiteral("FormatTitle"));
        SceneItem l = label(card, f.line, font_px(DA::get_sans_font(), 13), DA::IVORY_400, QStringLiteral("FormatLine"));
        l.set("wrapMode", 4);
        QPointer<QQuickItem> cp = card, tp = t.item(), lp = l.item();
        auto lay = [cp, tp, lp] {
            if (!cp || !tp || !lp) return;
            // The width must be set before the line's implicit height is read, since it decides
            // how the text wraps.
            lp->setWidth(std::max(20.0, cp->width() - 32));
            tp->setPosition(QPointF(16, 12));
            lp->setPosition(QPointF(16, 12 + tp->implicitHeight() + 4));
            // 12 px above and below with 4 px between the texts. A 24 px title and two lines of 36
            // px need 88 px, more than the minimum of 74.
            cp->setImplicitHeight(std::max(74.0, lp->y() + lp->implicitHeight() + 12));
        };
        connect(card, &QQuickItem::widthChanged, card, lay);
        lay();
    }

    section(QStringLiteral("段位场次"));
    SceneItem tiers = Scene::item(body);
    tiers.object()->setObjectName(QStringLiteral("TierGrid"));
    for (const RoomTier& tier : AppConfig::ROOM_TIERS) {
        const bool lit = tier.id == _sel_tier;
        const QString id = tier.id;
        LobbyCardButton* card = choice_card(tiers.item(), lit, 96, [self, id] {
            if (self) self->set_sel_tier(id);
        });
        card->setObjectName(QStringLiteral("TierCard_") + tier.id);
        const LobbyTexts::TierEmblem em = LobbyTexts::tier_emblem(tier.id);
        SceneItem emblem = Scene::item(card);
        emblem.set_size(56, 56);
        const QUrl seal = ResourceLocator::url(QStringLiteral("assets/ui/ui_call_seal_%1.png").arg(em.medal));
        // Without the seal picture a disc in the tier's accent stands in; its radius of 28 is half
        // of 56, which makes it a circle.
        if (!seal.isEmpty()) {
            SceneItem pic(SceneFactory::create(QStringLiteral("Image"), emblem.item(),
                                               {{"source", seal}, {"fillMode", 1}, {"smooth", true},
                                                {"sourceSize", Scene::load_size(emblem.item(), QSizeF(56, 56), Scene::picture_size(seal))}}));
            pic.fill_parent();
        } else {
            Scene::rectangle(emblem.item(), tier.accent, {{"radius", 28}}).fill_parent();
        }
        SceneItem glyph = label(emblem.item(), em.glyph, font_px(DA::get_font(), 20), DA::GOLD_300, QStringLiteral("TierGlyph"));
        glyph.set("style", 1).set("styleColor", QColor(0x1a, 0x0c, 0x06));
        // Centred once and not followed later, which is enough because neither the glyph nor the
        // 56 px emblem changes while the card exists.
        glyph.set_pos((56 - glyph.item()->implicitWidth()) / 2, (56 - glyph.item()->implicitHeight()) / 2);
        const QString name = lit ? tier.name + QStringLiteral(" · 已选") : tier.name;
        SceneItem n = label(card, name, font_px(DA::get_font(), 18), lit ? DA::GOLD_300 : DA::IVORY_100, QStringLiteral("TierName"));
        SceneItem sub = label(card, tier.subtitle, font_px(DA::get_sans_font(), 13), DA::IVORY_400, QStringLiteral("TierSubtitle"));
        SceneItem coach = label(card, tier.coach ? QStringLiteral("开放何切军师提示") : QStringLiteral("竞技公平场 · 禁用军师"),
                                font_px(DA::get_sans_font(), 13), tier.coach ? QColor(0x5e, 0xea, 0xd4) : tier.accent,
                                QStringLiteral("TierCoach"));
        for (SceneItem* i : {&sub, &coach}) i->set("wrapMode", 4);
        QPointer<QQuickItem> cp = card, ep = emblem.item(), np = n.item(), sp = sub.item(), chp = coach.item();
        auto lay = [cp, ep, np, sp, chp] {
            if (!cp || !ep || !np || !sp || !chp) return;
            // Text starts after a 16 px margin, the 56 px emblem and a 12 px gap, at x = 84.
            const double x = 16 + 56 + 12;
            const double tw = std::max(20.0, cp->width() - x - 12);
            sp->setWidth(tw);
            chp->setWidth(tw);
            np->setPosition(QPointF(x, 0));
            sp->setPosition(QPointF(x, np->implicitHeight() + 3));
            chp->setPosition(QPointF(x, sp->y() + sp->implicitHeight() + 3));
            const double content = chp->y() + chp->implicitHeight();
            cp->setImplicitHeight(std::max(96.0, content + 24));
            const double top = (cp->height() - content) / 2;
            // The three texts were first stacked from 0 to learn their total height and are now
            // moved down together. In a 120 px card with 72 px of text, each moves by 24.
            for (QQuickItem* i : {np.data(), sp.data(), chp.data()}) i->setY(i->y() + top);
            ep->setPosition(QPointF(16, (cp->height() - 56) / 2));
        };
        connect(card, &QQuickItem::widthChanged, card, lay);
        connect(card, &QQuickItem::heightChanged, card, lay);
        // wrapped text settles its height after its width: lay out again then
        for (QQuickItem* t : {sub.item(), coach.item()}) connect(t, &QQuickItem::implicitHeightChanged, card, lay);
        lay();
    }

    // grids follow the column's width and their cards' settled heights
    QPointer<QQuickItem> b = body, fg = formats.item(), tg = tiers.item();
    // Widths come first and the grids after, because the cards' heights depend on how their texts
    // wrap. Formats go in four columns, tiers in three.
    auto lay_grids = [b, fg, tg] {
        if (!b || !fg || !tg) return;
        fg->setWidth(b->width());
        tg->setWidth(b->width());
        grid(fg, 4, 12);
        grid(tg, 3, 12);
    };
    // The body outlives every rebuild, so the connection is bound to the format grid, which is
    // replaced each time. Old layout functions thus go away with their grid instead of piling up
    // on the body.
    connect(body, &QQuickItem::widthChanged, formats.item(), lay_grids);
    for (QQuickItem* g : {formats.item(), tiers.item()})
        for (QQuickItem* card : g->childItems()) connect(card, &QQuickItem::implicitHeightChanged, formats.item(), lay_grids);
    lay_grids();
}
