/*
 * Supplies the interface's look: colours, fonts, pictures, shader items, style boxes and the theme
 * built from them. A lookup resolves its path through ResourceLocator and keeps what it finds in
 * file-level caches; clear_caches, announced to AppConfig by the getters that fill them, empties
 * these except for the registered font families. Style boxes ask for a picture first and turn into
 * flat boxes when it does not load, so build_theme gives a usable theme without the art. Fonts,
 * images and boxes are returned by value, so a caller may change its copy, while the theme is
 * shared and const. The caches have no lock: call from the GUI thread.
 */
#include "dozidez_avezo.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QMetaProperty>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <optional>

#include "app_config.h"
#include "game_clock.h"
#include "resource_locator.h"
#include "scene_factory.h"
#include "scene_handles.h"

// ------------------------------------------------------------------ palette

const QColor DozidezAvezo::INK_900(0x0A, 0x0D, 0x13);
const QColor DozidezAvezo::LACQUER_800(0x11, 0x16, 0x20);
const QColor DozidezAvezo::LACQUER_600(0x1B, 0x22, 0x30);
const QColor DozidezAvezo::IVORY_100(0xF4, 0xEF, 0xE6);
const QColor DozidezAvezo::IVORY_400(0x94, 0x9D, 0xAA);
// GOLD_500 at 28 % opacity, written as fractions: 0xC9 / 255 = 0.788, 0xA8 / 255 = 0.659, 0x6A /
// 255 = 0.416. A change to GOLD_500 does not reach it, nor COLOR_GOLD_DIM below, which repeats the
// same numbers at 44 %.
const QColor DozidezAvezo::HAIRLINE = QColor::fromRgbF(0.788f, 0.659f, 0.416f, 0.28f);
// GOLD_300 at 64 %, again as separate numbers that have to be changed together with it.
const QColor DozidezAvezo::HAIRLINE_STRONG = QColor::fromRgbF(0.91f, 0.831f, 0.635f, 0.64f);
const QColor DozidezAvezo::GOLD_500(0xC9, 0xA8, 0x6A);
const QColor DozidezAvezo::GOLD_300(0xE8, 0xD4, 0xA2);
const QColor DozidezAvezo::CINNABAR_500(0xA8, 0x28, 0x24);
const QColor DozidezAvezo::JADE_500(0x2A, 0x7D, 0x68);
const QColor DozidezAvezo::AZURE_500(0x2F, 0x5E, 0x94);
const QColor DozidezAvezo::VIOLET_500(0x6C, 0x4A, 0x94);
// LACQUER_800 at 90 % opacity (0x11 / 255 = 0.067).
const QColor DozidezAvezo::COLOR_PANEL = QColor::fromRgbF(0.067f, 0.086f, 0.125f, 0.9f);
const QColor DozidezAvezo::COLOR_PANEL_SOLID = QColor::fromRgbF(0.055f, 0.071f, 0.106f, 0.96f);
const QColor DozidezAvezo::COLOR_CARD = QColor::fromRgbF(0.098f, 0.125f, 0.176f, 0.88f);
// Copies a constant defined above. Statics of one source file are initialised from top to bottom,
// so keep such aliases below the colours they copy.
const QColor DozidezAvezo::COLOR_GOLD = DozidezAvezo::GOLD_500;
const QColor DozidezAvezo::COLOR_GOLD_DIM = QColor::fromRgbF(0.788f, 0.659f, 0.416f, 0.44f);
const QColor DozidezAvezo::COLOR_GOLD_SOFT = DozidezAvezo::GOLD_300;
const QColor DozidezAvezo::COLOR_TEXT = DozidezAvezo::IVORY_100;
const QColor DozidezAvezo::COLOR_TEXT_MUTED = DozidezAvezo::IVORY_400;
const QColor DozidezAvezo::COLOR_CRIMSON_BRIGHT(0xC2, 0x36, 0x30);
const QColor DozidezAvezo::COLOR_JADE_BRIGHT(0x3B, 0xA0, 0x86);

const QString DozidezAvezo::FONT_PATH = QStringLiteral("assets/fonts/NotoSerifSC-Bold.ttf");
const QString DozidezAvezo::CALLIGRAPHY_FONT_PATH = QStringLiteral("assets/fonts/MaShanZheng-Regular.ttf");
const QString DozidezAvezo::TNUM_FONT_PATH = QStringLiteral("assets/fonts/VelmoraFigures-Bold.otf");
// Installed family with two roles: for headings it is tried only after the packaged file at
// FONT_PATH, for body text it comes first.
const QString DozidezAvezo::SERIF_FAMILY = QStringLiteral("Noto Serif CJK SC");
const QString DozidezAvezo::CALLIGRAPHY_FAMILY = QStringLiteral("LXGW WenKai");
const QString DozidezAvezo::TNUM_FAMILY = QStringLiteral("Velmora Figures");

namespace {

// An empty optional means not built yet; the getters fill it on first use and clear_caches empties
// it again.
std::optional<QFont> g_font, g_sans, g_tnum, g_calligraphy;
std::shared_ptr<const UiTheme> g_theme;

// Families of font files already registered with Qt, by resolved path, so a
// file is added to the font database once per run.
QHash<QString, QString>& loaded_families() {
    // An empty family stands for a file that Qt could not load. clear_caches leaves this table
    // alone, because the fonts stay registered with Qt and their family names stay valid.
    static QHash<QString, QString> h;
    return h;
}

void apply_render_hints(QFont& f) {
    // Greyscale smoothing without hinting: no colour fringes on the glyph edges, and outlines are
    // not bent to the pixel grid, so text keeps its shape when it is scaled. The outer cast is
    // needed because OR-ing two enum values gives an int.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    f.setHintingPreference(QFont::PreferNoHinting);
}

// The settings service empties the static builders' caches when the run
// ends; announce ours the first time one is filled.
void register_clearer() {
    static bool done = false;
    if (done) return;
    done = true;
    AppConfig::register_cache_clearer(QStringLiteral("DozidezAvezo"), [] { DozidezAvezo::clear_caches(); });
}

bool installed(const QString& family) { return QFontDatabase::families().contains(family); }

// Counts as off while no AppConfig exists.
bool reduce_motion() { return AppConfig::instance() && AppConfig::instance()->reduce_motion; }

// Decoded pictures by the file they came from: a panel rebuild styles dozens
// of boxes with the same few plaques, and decoding a PNG per box made a
// room's rebuild take a tenth of a second. Cleared with the other caches
// (a pack mounted or unmounted resolves paths anew).
QHash<QString, QImage>& image_cache() {
    static QHash<QString, QImage> cache;
    return cache;
}

QImage image_at(const QString& path) {
    // The resolved path is the key, so one asset path that resolves to another file after a change
    // of packs cannot return the earlier picture.
    const QString real = ResourceLocator::resolve(path);
    if (real.isEmpty()) return {};
    register_clearer();
    QHash<QString, QImage>& cache = image_cache();
    if (auto it = cache.constFind(real); it != cache.constEnd()) return it.value();
    QImage img(real);
    // Only decoded pictures are kept; a missing or broken file is tried again at the next call.
    // Returning the cached image by value is cheap, as QImage shares its pixels until someone
    // writes to them.
    if (!img.isNull()) cache.insert(real, img);
    return img;
}

}  // namespace

// ------------------------------------------------------------------ lookups

QImage DozidezAvezo::get_ui_tex(const QString& ui_name) {
    return image_at(QStringLiteral("assets/ui/%1.png").arg(ui_name));
}

QImage DozidezAvezo::get_icon(const QString& name) {
    return image_at(QStringLiteral("assets/icons/icon_%1.png").arg(name));
}

// Takes the path without its extension: "shaders/ui_imperial_sheen" becomes
// "shaders/ui_imperial_sheen.qml".
QUrl DozidezAvezo::get_shader(const QString& shader_path) { return ResourceLocator::url(shader_path + QStringLiteral(".qml")); }

// -------------------------------------------------------------------- fonts

QString DozidezAvezo::load_font_family(const QString& path) {
    const QString real = ResourceLocator::resolve(path);
    if (real.isEmpty()) return {};
    auto& cache = loaded_families();
    if (auto it = cache.constFind(real); it != cache.constEnd()) return it.value();
    const int id = QFontDatabase::addApplicationFont(real);
    const QStringList fams = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    // Only the first family of the file is used; value(0) gives an empty string when the list is
    // empty, which callers read as "not available".
    const QString family = fams.value(0);
    cache.insert(real, family);  // also remembers a file that did not load
    return family;
}

// Tries the packaged file, then the installed family, then the application's font, so there is a
// usable font in any case. The weight and hints are set after the choice and so apply to whichever
// font was found.
QFont DozidezAvezo::serif_font(int weight) {
    QFont f;
    const QString packaged = load_font_family(FONT_PATH);
    if (!packaged.isEmpty()) {
        f = QFont(packaged);
    } else if (installed(SERIF_FAMILY)) {
        f = QFont(SERIF_FAMILY);
    } else {
        f = QGuiApplication::font();
    }
    f.setWeight(QFont::Weight(weight));
    apply_render_hints(f);
    return f;
}

QFont DozidezAvezo::get_font() {
    register_clearer();
    if (!g_font) g_font = serif_font(QFont::Bold);
    return *g_font;
}

QFont DozidezAvezo::get_sans_font() {
    register_clearer();
    if (!g_sans) {
        // 550 has no static face: Medium where installed (noto-cjk-extra),
        // else Regular; a Bold-only packaged file is not used for body text.
        if (installed(SERIF_FAMILY)) {
            QFont f(SERIF_FAMILY);
            // Asks for the style by name, since requesting a weight the family lacks would let Qt
            // pick a neighbouring one.
            const bool medium = QFontDatabase::styles(SERIF_FAMILY).contains(QStringLiteral("Medium"));
            f.setWeight(medium ? QFont::Medium : QFont::Normal);
            apply_render_hints(f);
            g_sans = f;
        } else {
            g_sans = serif_font(QFont::Medium);
        }
    }
    return *g_sans;
}

QFont DozidezAvezo::get_tnum_font() {
    register_clearer();
    if (!g_tnum) {
        // Starts from a copy of the heading font, so weight and hints carry over; without the
        // figures file the result is simply the heading font.
        QFont f = get_font();
        const QString figures = load_font_family(TNUM_FONT_PATH);
        if (!figures.isEmpty()) {
            // digits from the derived font, everything else from the heading font
            f.setFamilies({figures, get_font().family()});
        }
        g_tnum = f;
    }
    return *g_tnum;
}

QFont DozidezAvezo::get_calligraphy_font() {
    register_clearer();
    if (g_calligraphy) return *g_calligraphy;
    QString family = load_font_family(CALLIGRAPHY_FONT_PATH);
    // The installed family is looked up only when the packaged file gave none.
    if (family.isEmpty() && installed(CALLIGRAPHY_FAMILY)) family = CALLIGRAPHY_FAMILY;
    if (family.isEmpty()) return get_font();  // not cached: looked for again next time
    QFont f(family);
    const QFont serif = get_font();
    // Characters the calligraphy font lacks are drawn from the heading font instead of one of Qt's
    // choosing.
    if (serif.family() != family) f.setFamilies({family, serif.family()});
    f.setWeight(QFont::Normal);
    apply_render_hints(f);
    g_calligraphy = f;
    return f;
}

// ---------------------------------------------------------------- materials

QQuickItem* DozidezAvezo::make_shader_item(const QString& shader, const QVariantMap& props, QQuickItem* parent,
                                           bool follows_clock) {
    // Null is a normal result here, for a shader that is not found or a file whose root is no
    // QQuickItem, so callers have to test for it.
    const QUrl url = get_shader(shader);
    if (url.isEmpty()) return nullptr;
    QObject* obj = SceneFactory::create_from_file(url, parent, props);
    auto* item = qobject_cast<QQuickItem*>(obj);
    if (!item) {
        // The file may have produced an object that is not an item; nobody else gets the pointer,
        // so it is deleted here.
        delete obj;
        return nullptr;
    }
    if (follows_clock) {
        // Looked up once: the per-frame write then allocates nothing.
        const QMetaProperty time = item->metaObject()->property(item->metaObject()->indexOfProperty("time"));
        if (!time.isValid()) {
            SceneFactory::set(item, QStringLiteral("time"), 0.0);  // reports the missing uniform
        } else {
            GameClock* clock = GameClock::instance();
            // With the item as context object, Qt drops the connection when the item is destroyed,
            // so the raw pointer in the lambda is not used after that. The value written is the
            // clock's real_time(), not the arguments of the tick.
            QObject::connect(clock, &GameClock::ticked, item, [item, clock, time](double, double) {
                time.write(item, clock->real_time());
            });
        }
    }
    return item;
}

// Reduced motion is read once, at creation: the sheen is built with strength 0, and an existing
// item does not follow a later change of the setting.
QQuickItem* DozidezAvezo::make_sheen_material(double strength, double interval, double speed, QQuickItem* parent) {
    return make_shader_item(QStringLiteral("shaders/ui_imperial_sheen"),
                            {{QStringLiteral("sheen_strength"), reduce_motion() ? 0.0 : strength},
                             {QStringLiteral("sheen_interval"), interval},
                             {QStringLiteral("sheen_speed"), speed}},
                            parent, true);
}

QQuickItem* DozidezAvezo::make_seal_cloud_material(double strength, double interval, QQuickItem* parent) {
    QQuickItem* item = make_shader_item(QStringLiteral("shaders/ui_seal_cloud"),
                                        {{QStringLiteral("sheen_strength"), reduce_motion() ? 0.0 : strength},
                                         {QStringLiteral("sheen_interval"), interval},
                                         {QStringLiteral("motion_strength"), reduce_motion() ? 0.0 : 1.0}},
                                        parent, true);
    // The fallback gets the unreduced strength because make_sheen_material applies reduced motion
    // itself; 0.44 is the sheen speed, which the cloud shader has no parameter for.
    if (!item) return make_sheen_material(strength, interval, 0.44, parent);
    return item;
}

// A still picture, so it is not tied to the clock and costs no write per frame.
QQuickItem* DozidezAvezo::make_gradient_fade_material(int direction, const QColor& tint, double fade_start,
                                                      double fade_end, QQuickItem* parent) {
    return make_shader_item(QStringLiteral("shaders/ui_gradient_fade"),
                            {{QStringLiteral("direction"), direction},
                             {QStringLiteral("tint_color"), tint},
                             {QStringLiteral("fade_start"), fade_start},
                             {QStringLiteral("fade_end"), fade_end}},
                            parent, false);
}

// Lays a solid sheet under the item's own painting and keeps it fitted to the item's size. The
// alpha of ink is ignored. The sheet takes no mouse buttons, so clicks reach what they would reach
// without it.
QQuickItem* DozidezAvezo::add_opaque_backing(QQuickItem* item, const QColor& ink, double inset) {
    if (!item) return nullptr;
    QColor solid = ink;
    solid.setAlphaF(1.0f);
    // A child with negative z is drawn beneath its parent's own content; at 0 or above the sheet
    // would cover what the item paints.
    SceneItem sheet = Scene::rectangle(item, solid, {{"z", -2}});
    sheet.object()->setObjectName(QStringLiteral("OpaqueBacking"));
    QQuickItem* s = sheet.item();
    s->setAcceptedMouseButtons(Qt::NoButton);
    // Guarded pointers, because the connections end with the sheet while the item could be
    // destroyed first.
    QPointer<QQuickItem> it = item, sp = s;
    const auto place = [it, sp, inset] {
        if (!it || !sp) return;
        sp->setPosition(QPointF(inset, inset));
        // An inset of 3 in a 200 x 100 item gives a 194 x 94 sheet at (3, 3). The clamp keeps the
        // size from going negative: an inset of 60 at height 100 would give -20 and becomes 0.
        sp->setSize(QSizeF(std::max(0.0, it->width() - 2 * inset), std::max(0.0, it->height() - 2 * inset)));
    };
    const auto show = [it, sp] {
        // Opacity multiplies into children one by one, so during a fade the sheet would show
        // through the item's half-transparent paint; it is hidden until the item is fully opaque.
        // Only the item's own opacity is looked at, not that of its ancestors.
        if (it && sp) sp->setVisible(it->opacity() >= 1.0);
    };
    QObject::connect(item, &QQuickItem::widthChanged, s, place);
    QObject::connect(item, &QQuickItem::heightChanged, s, place);
    // The sheet is the context object, so the three connections go with it.
    QObject::connect(item, &QQuickItem::opacityChanged, s, show);
    place();
    show();
    return s;
}

bool DozidezAvezo::is_all_but_opaque(const StyleBox& box) {
    // A textured box is refused whatever its bg says, since its picture may have transparent
    // parts. Of the flat panel colours, COLOR_PANEL_SOLID (0.96) passes while COLOR_PANEL (0.9)
    // and COLOR_CARD (0.88) do not.
    return !box.is_textured() && box.bg.alphaF() >= 0.95f;
}

// --------------------------------------------------------------- style boxes

StyleBox DozidezAvezo::make_panel_box(const QColor& bg, const QColor& border, double radius, int border_w,
                                      double pad_h, double pad_v) {
    // A panel is the flat button box plus a soft shadow falling 4 downwards, so changes to
    // make_button_box show in panels too.
    StyleBox b = make_button_box(bg, border, radius, border_w, pad_h, pad_v);
    b.shadow_color = QColor::fromRgbF(0, 0, 0, 0.52f);
    b.shadow_size = 14;
    b.shadow_offset = QPointF(0, 4);
    return b;
}

StyleBox DozidezAvezo::make_button_box(const QColor& bg, const QColor& border, double radius, int border_w,
                                       double pad_h, double pad_v) {
    StyleBox b;
    b.kind = StyleBox::Kind::Flat;
    b.bg = bg;
    b.border = border;
    b.radius = radius;
    b.border_w = border_w;
    b.content_margins = QMarginsF(pad_h, pad_v, pad_h, pad_v);
    return b;
}

StyleBox DozidezAvezo::make_imperial_panel_box(bool large, double pad_h, double pad_v, const QVector4D& modulate) {
    const QString key = large ? QStringLiteral("ui_haitang_panel_lg") : QStringLiteral("ui_haitang_panel_sm");
    const QImage img = get_ui_tex(key);
    if (img.isNull()) return make_panel_box(COLOR_PANEL_SOLID, GOLD_500, 6, 1, pad_h, pad_v);
    StyleBox b;
    b.kind = StyleBox::Kind::Textured;
    b.texture_key = key;
    b.texture = img;
    // Border of the picture kept apart from its stretched middle. The numbers belong to the two
    // pictures, so new art with other corners needs new margins.
    const int m = large ? 44 : 32;
    b.texture_margins = QMargins(m, m, m, m);
    b.content_margins = QMarginsF(pad_h, pad_v, pad_h, pad_v);
    b.modulate = modulate;
    b.draw_center = true;
    return b;
}

StyleBox DozidezAvezo::make_imperial_button_box(const QString& variant, double pad_h, double pad_v,
                                                const QVector4D& modulate) {
    // The ebony plaque is the default, also for names not listed below, such as the theme's
    // "secondary".
    QString key = QStringLiteral("ui_plaque_btn_ebony");
    QVector4D mod = modulate;
    static const QStringList cinnabar = {QStringLiteral("primary"), QStringLiteral("danger"),
                                         QStringLiteral("crimson"), QStringLiteral("cinnabar")};
    if (cinnabar.contains(variant)) {
        key = QStringLiteral("ui_seal_btn_cinnabar");
    } else if (variant == QLatin1String("gold")) {
        key = QStringLiteral("ui_seal_btn_cinnabar");
        // Gold has no picture of its own: it is the cinnabar seal with its tint multiplied into
        // the caller's. A hover red of 1.12 becomes 1.12 * 1.12 = 1.2544. The fourth component
        // passes through, so a disabled button's fading is kept.
        mod = QVector4D(modulate.x() * 1.12f, modulate.y() * 1.04f, modulate.z() * 0.88f, modulate.w());
    } else if (variant == QLatin1String("jade")) {
        key = QStringLiteral("ui_plaque_btn_jade");
    } else if (variant == QLatin1String("sapphire")) {
        // Keeps the ebony plaque and only shifts it towards blue.
        mod = QVector4D(modulate.x() * 0.92f, modulate.y() * 1.04f, modulate.z() * 1.24f, modulate.w());
    }
    const QImage img = get_ui_tex(key);
    if (img.isNull()) return make_button_box(LACQUER_600, GOLD_500, 4, 1, pad_h, pad_v);
    StyleBox b;
    b.kind = StyleBox::Kind::Textured;
    b.texture_key = key;
    b.texture = img;
    b.texture_margins = QMargins(26, 14, 26, 14);
    b.content_margins = QMarginsF(pad_h, pad_v, pad_h, pad_v);
    b.modulate = mod;
    return b;
}

// ------------------------------------------------------------ theme, margins

std::shared_ptr<const UiTheme> DozidezAvezo::build_theme() {
    register_clearer();
    // Built once and then shared. Pictures or fonts that were missing at that time stay replaced
    // by their fallbacks until clear_caches.
    if (g_theme) return g_theme;
    auto t = std::make_shared<UiTheme>();
    t->default_font = get_sans_font();
    t->default_font_size = FONT_BODY;
    // Works on the theme's own copy; the cached body font keeps its size.
    t->default_font.setPixelSize(FONT_BODY);

    t->label_color = COLOR_TEXT;
    t->button_color = COLOR_TEXT;
    t->button_hover_color = COLOR_GOLD_SOFT;
    t->button_pressed_color = COLOR_GOLD;
    t->button_disabled_color = QColor::fromRgbF(0.55f, 0.52f, 0.6f, 0.65f);

    t->panel = make_imperial_panel_box(false, 16, 12);

    // The four states share one plaque and padding and differ only in tint, so a button does not
    // change its layout when hovered or pressed. Factors above 1 brighten, and the disabled state
    // also lowers the alpha to 0.55.
    t->button_normal = make_imperial_button_box(QStringLiteral("secondary"), 16, 10, {1, 1, 1, 1});
    t->button_hover = make_imperial_button_box(QStringLiteral("secondary"), 16, 10, {1.12f, 1.08f, 1.04f, 1});
    t->button_pressed = make_imperial_button_box(QStringLiteral("secondary"), 16, 10, {0.86f, 0.82f, 0.78f, 1});
    t->button_disabled = make_imperial_button_box(QStringLiteral("secondary"), 16, 10, {0.55f, 0.52f, 0.56f, 0.55f});

    t->line_edit_normal = make_button_box(QColor::fromRgbF(0.055f, 0.038f, 0.085f, 0.94f),
                                          QColor::fromRgbF(0.88f, 0.7f, 0.32f, 0.56f), 10, 1, 14, 10);
    // The focused field has a border of 2 instead of 1 but the same padding as the normal one.
    t->line_edit_focus = make_button_box(QColor::fromRgbF(0.085f, 0.055f, 0.125f, 0.98f), GOLD_300, 10, 2, 14, 10);
    t->line_edit_text = COLOR_TEXT;
    t->line_edit_placeholder = QColor::fromRgbF(0.72f, 0.66f, 0.58f, 0.68f);

    t->vscroll_track = make_button_box(QColor::fromRgbF(0.06f, 0.04f, 0.09f, 0.55f), Qt::transparent, 4, 0, 4, 0);
    t->vscroll_grabber = make_button_box(QColor::fromRgbF(0.88f, 0.69f, 0.3f, 0.65f), Qt::transparent, 4, 0, 0, 0);
    t->vscroll_grabber_active =
        make_button_box(QColor::fromRgbF(0.99f, 0.87f, 0.52f, 0.92f), Qt::transparent, 4, 0, 0, 0);

    g_theme = t;
    return g_theme;
}

// Components of extra are left, top, right, bottom. The sums are cut to whole pixels towards zero:
// 20.6 + 4 gives 24. Without an AppConfig the margins are extra alone.
QMarginsF DozidezAvezo::safe_area_margins(const QSizeF& viewport_size, const QVector4D& extra) {
    QMarginsF m;
    if (AppConfig* cfg = AppConfig::instance()) m = cfg->get_safe_margins(viewport_size);
    return QMarginsF(std::trunc(m.left() + extra.x()), std::trunc(m.top() + extra.y()),
                     std::trunc(m.right() + extra.z()), std::trunc(m.bottom() + extra.w()));
}

void DozidezAvezo::apply_safe_area_to_margin(QQuickItem* container, QQuickItem* viewport, const QVector4D& extra) {
    if (!container || !viewport) return;
    // The viewport's size is read once, so call this again after a resize.
    const QMarginsF m = safe_area_margins(viewport->size(), extra);
    // Qt applies these margins only along edges that are anchored, so the container must be
    // anchored to something.
    SceneFactory::set(container, QStringLiteral("anchors.leftMargin"), m.left());
    SceneFactory::set(container, QStringLiteral("anchors.topMargin"), m.top());
    SceneFactory::set(container, QStringLiteral("anchors.rightMargin"), m.right());
    SceneFactory::set(container, QStringLiteral("anchors.bottomMargin"), m.bottom());
}

void DozidezAvezo::clear_caches() {
    image_cache().clear();
    // Drops only this reference: whoever still holds the theme keeps the old one alive, and has to
    // call build_theme again to get a new one.
    g_theme.reset();
    g_font.reset();
    g_sans.reset();
    g_tnum.reset();
    g_calligraphy.reset();
}
