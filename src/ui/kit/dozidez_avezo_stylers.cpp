/*
 * Dresses buttons and builds the shared pieces of a screen: portrait badges, modal headers, scroll
 * areas and wrapped labels, plus the arithmetic that sizes and centres modals. The button stylers
 * take style boxes and colours from DozidezAvezo and push them into a StyledButton state by state;
 * a state they don't set keeps what it had, so the result can depend on earlier styling. The
 * builders create Qt Quick items under the given parent and hand back plain pointers. Where QML
 * would use bindings, they connect a layout function to size signals and run it once by hand.
 * Those functions hold QPointers and stop quietly when an item has gone.
 */
#include "dozidez_avezo_stylers.h"

#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QRadialGradient>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "app_config.h"
#include "prefetched_pictures.h"
#include "resource_locator.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "styled_button.h"

using DA = DozidezAvezo;
using S = StyledButton::State;

namespace {

// Components are not limited to 0..1: the hover tints pass values such as 1.14 to brighten a
// texture, the pressed ones about 0.84 to darken it.
QVector4D rgba(double r, double g, double b, double a = 1.0) {
    return QVector4D(float(r), float(g), float(b), float(a));
}

const QVector4D WHITE{1, 1, 1, 1};

// Textured button boxes of one variant for the states given, modulated per
// state; a state without a modulate is left as it was.
void set_plaques(StyledButton* b, const QString& variant, double pad_h, double pad_v, const QVector4D& normal,
                 const QVector4D& hover, const QVector4D& pressed, const std::optional<QVector4D>& disabled = {}) {
    b->set_box(S::Normal, DA::make_imperial_button_box(variant, pad_h, pad_v, normal));
    b->set_box(S::Hover, DA::make_imperial_button_box(variant, pad_h, pad_v, hover));
    b->set_box(S::Pressed, DA::make_imperial_button_box(variant, pad_h, pad_v, pressed));
    if (disabled) b->set_box(S::Disabled, DA::make_imperial_button_box(variant, pad_h, pad_v, *disabled));
}

// A picture stretched over the whole button (no fixed borders).
StyleBox stretched(const QImage& img, const QString& key, double inner, const QVector4D& modulate) {
    StyleBox box;
    box.kind = StyleBox::Kind::Textured;
    box.texture_key = key;
    box.texture = img;
    box.texture_margins = QMargins(0, 0, 0, 0);
    box.modulate = modulate;
    // With no fixed borders, this padding alone holds the content off the picture's rim; callers
    // pass 11 around an icon, 4 for a medallion and 0 for the close mark.
    box.content_margins = QMarginsF(inner, inner, inner, inner);
    return box;
}

// Without a pressed colour the button keeps the one it already had, which matters when a button is
// styled a second time.
void set_text_colors(StyledButton* b, const QColor& normal, const QColor& hover,
                     const std::optional<QColor>& pressed = {}) {
    b->set_text_color(S::Normal, normal);
    b->set_text_color(S::Hover, hover);
    if (pressed) b->set_text_color(S::Pressed, *pressed);
}

// Only ever grows the height and keeps the width: with h = 48, a minimum of 40 becomes 48 and one
// of 60 stays. It reads the minimum at the moment of the call, so a minimum set afterwards
// replaces the result.
void raise_min_height(StyledButton* b, double h) {
    const QSizeF m = b->minimum_size();
    b->set_minimum_size(QSizeF(m.width(), std::max(m.height(), h)));
}

// Moves each colour channel toward 1 by the fraction k.
QColor lightened(const QColor& c, double k) {
    // A channel of 0.2 with k = 0.12 gives 0.2 + 0.8 * 0.12 = 0.296. k = 0 changes nothing, k = 1
    // gives white, and alpha is kept.
    return QColor::fromRgbF(float(c.redF() + (1 - c.redF()) * k), float(c.greenF() + (1 - c.greenF()) * k),
                            float(c.blueF() + (1 - c.blueF()) * k), c.alphaF());
}

// The badge's well: a radial gradient from a warm centre to a dark rim.
class PortraitWellItem : public QQuickPaintedItem {
public:
    explicit PortraitWellItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
        // Takes no mouse buttons, so a press on the badge goes on to whatever lies under it.
        setAcceptedMouseButtons(Qt::NoButton);
        setAntialiasing(true);
    }
    void paint(QPainter* p) override {
        // The centre sits above the middle, so the bottom corners are the farthest points and the
        // radius is measured to one of them. For 100 by 100 that is hypot(50, 62), about 79.6, and
        // the darkest stop falls exactly on those corners.
        const QPointF c(width() * 0.5, height() * 0.38);
        const double radius = std::hypot(width() - c.x(), height() - c.y());
        // The floor of 1 keeps the gradient's radius above zero for an item that has no size yet.
        QRadialGradient g(c, std::max(1.0, radius));
        g.setColorAt(0.0, QColor::fromRgbF(0.24f, 0.19f, 0.13f, 0.96f));
        g.setColorAt(0.52, QColor::fromRgbF(0.11f, 0.12f, 0.17f, 0.97f));
        g.setColorAt(1.0, QColor::fromRgbF(0.05f, 0.06f, 0.1f, 0.98f));
        p->fillRect(QRectF(0, 0, width(), height()), g);
    }
};

// Children are placed in the clip's own coordinates: y = 0 is the clip's top edge, which for the
// badge lies above the badge itself.
SceneItem clip_area(QQuickItem* parent, const QRectF& r) {
    SceneItem clip = Scene::item(parent, {{"clip", true}});
    clip.set_rect(r);
    clip.item()->setAcceptedMouseButtons(Qt::NoButton);
    return clip;
}

SceneItem picture(QQuickItem* parent) {
    // fillMode Stretch; the badge places and sizes the picture itself, and
    // loads it at that size (the full-size cut-out is shown a fraction of it)
    return SceneItem(SceneFactory::create(QStringLiteral("Image"), parent,
                                          {{"fillMode", 0}, {"smooth", true}, {"asynchronous", false}}));
}

// Shows `url` (of size `natural`) in `pic` over `r`, loaded at twice the
// pixels it covers, so that a badge scaled up by its screen (a settlement on
// a big window, a ceremony's entrance) stays sharp, and never above its own
// size. The size goes first: setting the source loads the picture at once.
void show_picture(SceneItem& pic, const QUrl& url, const QRectF& r, const QSize& natural) {
    pic.set("sourceSize", Scene::load_size(pic.item(), r.size() * 2, natural));
    pic.set("source", url);
    pic.set_rect(r);
}

}  // namespace

// --------------------------------------------------------------- hints

ModalHints ModalHints::of(const QObject* panel) {
    // Starts from the struct's defaults and replaces only what the panel carries. An invalid
    // QVariant means the property doesn't exist, so a panel may set just one hint; a null panel
    // gives the plain defaults.
    ModalHints h;
    if (!panel) return h;
    const QVariant r = panel->property("modal_ratio");
    if (r.isValid()) h.ratio = r.toSizeF();
    const QVariant w = panel->property("modal_max_w");
    if (w.isValid()) h.max_w = w.toDouble();
    const QVariant d = panel->property("dismiss_on_backdrop");
    if (d.isValid()) h.dismiss_on_backdrop = d.toBool();
    const QVariant f = panel->property("fullscreen_stage");
    if (f.isValid()) h.fullscreen_stage = f.toBool();
    return h;
}

// Writes all four values under the names that of() reads, so the two must be changed together. A
// property the panel's class doesn't declare becomes a dynamic one on that object.
void ModalHints::attach_to(QObject* panel) const {
    if (!panel) return;
    panel->setProperty("modal_ratio", ratio);
    panel->setProperty("modal_max_w", max_w);
    panel->setProperty("dismiss_on_backdrop", dismiss_on_backdrop);
    panel->setProperty("fullscreen_stage", fullscreen_stage);
}

// ------------------------------------------------------------- stylers

void DozidezAvezoStylers::style_primary_gold_button(StyledButton* b) {
    if (!b) return;
    // The last tint is for the disabled state, about half as bright and at 58% alpha. The other
    // stylers that use set_plaques pass none and leave that state's box alone.
    set_plaques(b, QStringLiteral("primary"), 22, 10, WHITE, rgba(1.14, 1.09, 1.03), rgba(0.84, 0.8, 0.76),
                rgba(0.55, 0.52, 0.48, 0.58));
    set_text_colors(b, DA::GOLD_300, Qt::white, DA::GOLD_500);
    b->set_outline(QColor(0x2a, 0x06, 0x05), 3);
    raise_min_height(b, 48);
}

void DozidezAvezoStylers::style_crimson_button(StyledButton* b) {
    if (!b) return;
    set_plaques(b, QStringLiteral("crimson"), 18, 10, WHITE, rgba(1.14, 1.09, 1.04), rgba(0.84, 0.8, 0.78));
    set_text_colors(b, DA::GOLD_300, Qt::white);
    b->set_outline(QColor(0x28, 0x04, 0x04), 3);
    raise_min_height(b, 48);
}

void DozidezAvezoStylers::style_jade_button(StyledButton* b) {
    if (!b) return;
    set_plaques(b, QStringLiteral("jade"), 18, 10, WHITE, rgba(1.12, 1.09, 1.04), rgba(0.84, 0.8, 0.78));
    set_text_colors(b, QColor(0xf2, 0xff, 0xf8), Qt::white);
    b->set_outline(QColor(0x05, 0x1f, 0x18), 3);
    raise_min_height(b, 48);
}

void DozidezAvezoStylers::style_royal_blue_hero_button(StyledButton* b) {
    if (!b) return;
    set_plaques(b, QStringLiteral("sapphire"), 20, 12, WHITE, rgba(1.12, 1.09, 1.04), rgba(0.84, 0.82, 0.78));
    // Sets no outline and no minimum height, unlike the crimson and jade stylers; the button keeps
    // its own.
    set_text_colors(b, DA::IVORY_100, DA::GOLD_300);
}

void DozidezAvezoStylers::style_dark_gold_secondary_button(StyledButton* b) {
    if (!b) return;
    set_plaques(b, QStringLiteral("secondary"), 16, 8, WHITE, rgba(1.14, 1.1, 1.04), rgba(0.86, 0.82, 0.78));
    set_text_colors(b, DA::IVORY_100, DA::GOLD_300, DA::GOLD_500);
    b->set_outline(QColor(0x0a, 0x06, 0x10), 3);
    b->set_font_size(16);
    const QSizeF m = b->minimum_size();
    // The width is raised to at least 108, but the height is set to exactly 48, so a minimum of 90
    // by 60 becomes 108 by 48.
    b->set_minimum_size(QSizeF(std::max(m.width(), 108.0), 48));
}

void DozidezAvezoStylers::style_pill_button(StyledButton* b, bool active, const QColor& accent) {
    Q_UNUSED(accent);  // every pill shows the same gold-on-brown selection
    if (!b) return;
    // Both branches set the same two boxes and the same two colours, so calling this again with
    // the other value switches a pill fully over. Pressed and disabled boxes are not touched by
    // either branch.
    if (active) {
        StyleBox sel = DA::make_button_box(QColor::fromRgbF(0.22f, 0.17f, 0.11f, 0.96f), DA::GOLD_300, 4, 1, 16, 8);
        b->set_box(S::Normal, sel);
        // Hover shares the normal box, so on a selected pill only the text colour reacts to the
        // pointer.
        b->set_box(S::Hover, sel);
        set_text_colors(b, DA::GOLD_300, DA::IVORY_100);
    } else {
        b->set_box(S::Normal, DA::make_imperial_button_box(QStringLiteral("secondary"), 16, 8, rgba(1, 1, 1, 0.92)));
        b->set_box(S::Hover, DA::make_imperial_button_box(QStringLiteral("secondary"), 16, 8, rgba(1.18, 1.15, 1.12)));
        set_text_colors(b, DA::COLOR_TEXT_MUTED, DA::IVORY_100);
    }
    raise_min_height(b, 48);
}

void DozidezAvezoStylers::style_close_button(StyledButton* b) {
    if (!b) return;
    b->set_text(QStringLiteral("✕"));
    b->set_minimum_size(QSizeF(48, 48));
    b->set_takes_focus(false);
    b->set_font(DA::get_font());
    b->set_font_size(18);
    const QString key = QStringLiteral("ui_bronze_seal_icon_bg");
    const QImage seal = DA::get_ui_tex(key);
    // With the seal picture, the hover tint lifts red (1.38) and lowers green and blue, so the
    // button turns reddish. Without it only the normal box is set, and hover and pressed keep what
    // they had.
    if (!seal.isNull()) {
        b->set_box(S::Normal, stretched(seal, key, 0, WHITE));
        b->set_box(S::Hover, stretched(seal, key, 0, rgba(1.38, 0.78, 0.72)));
        b->set_box(S::Pressed, stretched(seal, key, 0, rgba(0.84, 0.76, 0.74)));
    } else {
        b->set_box(S::Normal, DA::make_imperial_button_box(QStringLiteral("secondary"), 0, 0));
    }
    set_text_colors(b, DA::GOLD_500, DA::IVORY_100);
    b->set_outline(DA::INK_900, 2);
}

void DozidezAvezoStylers::style_call_medallion_button(StyledButton* b, const QString& variant, double sz) {
    if (!b) return;
    QString key = QStringLiteral("ui_call_seal_%1").arg(variant);
    QImage img = DA::get_ui_tex(key);
    // The key is replaced together with the image, so the boxes below always carry the key of the
    // texture they show.
    if (img.isNull()) {
        key = QStringLiteral("ui_call_medallion_%1").arg(variant);
        img = DA::get_ui_tex(key);
    }
    if (!img.isNull()) {
        b->set_box(S::Normal, stretched(img, key, 4, WHITE));
        b->set_box(S::Hover, stretched(img, key, 4, rgba(1.14, 1.11, 1.04)));
        b->set_box(S::Pressed, stretched(img, key, 4, rgba(0.84, 0.82, 0.78)));
    } else if (variant == QLatin1String("crimson")) {
        style_crimson_button(b);
    } else if (variant == QLatin1String("gold")) {
        style_primary_gold_button(b);
    } else if (variant == QLatin1String("jade")) {
        style_jade_button(b);
    }
    // Must come after the fallback stylers, because they set a minimum height, text colours and an
    // outline of 3 themselves. Here the size becomes exactly sz by sz and the outline 4, whichever
    // way the boxes were made.
    b->set_minimum_size(QSizeF(sz, sz));
    const bool ink = variant == QLatin1String("ink");
    set_text_colors(b, ink ? QColor(0xd8, 0xd5, 0xcc) : QColor(0xf9, 0xf1, 0xdf), Qt::white, DA::COLOR_GOLD);
    b->set_outline(QColor(0x16, 0x08, 0x0a), 4);
}

void DozidezAvezoStylers::style_circle_icon_button(StyledButton* b, const QString& icon_name, double sz,
                                                   const QString& tooltip) {
    if (!b) return;
    b->set_text(QString());
    b->set_tooltip(tooltip);
    b->set_minimum_size(QSizeF(sz, sz));
    const QString key = QStringLiteral("ui_bronze_seal_icon_bg");
    const QImage seal = DA::get_ui_tex(key);
    if (!seal.isNull()) {
        b->set_box(S::Normal, stretched(seal, key, 11, WHITE));
        b->set_box(S::Hover, stretched(seal, key, 11, rgba(1.18, 1.12, 1.02)));
        b->set_box(S::Pressed, stretched(seal, key, 11, rgba(0.84, 0.8, 0.76)));
    } else {
        b->set_box(S::Normal, DA::make_imperial_button_box(QStringLiteral("secondary"), 10, 10));
    }
    const QImage icon = DA::get_icon(icon_name);
    // An unknown icon name leaves the button's present icon in place; the text has already been
    // cleared by then.
    if (!icon.isNull()) {
        b->set_icon(icon);
        b->set_expand_icon(true);
    }
}

void DozidezAvezoStylers::attach_icon_to_button(StyledButton* b, const QString& icon_name, int icon_px) {
    if (!b) return;
    const QImage icon = DA::get_icon(icon_name);
    // Returns before any change, so without the icon the button's width limit and spacing stay as
    // they were too.
    if (icon.isNull()) return;
    b->set_icon(icon);
    b->set_expand_icon(false);
    b->set_icon_max_width(icon_px);
    b->set_icon_separation(6);
}

// ------------------------------------------------------- portrait badge

PortraitCrop DozidezAvezoStylers::portrait_crop(const QString& char_id) {
    if (char_id == QLatin1String("linqing")) return {2.08, 0.513, 0.01};
    if (char_id == QLatin1String("shenwan")) return {2.34, 0.514, 0.0};
    if (char_id == QLatin1String("chenbo")) return {2.12, 0.49, 0.02};
    if (char_id == QLatin1String("luming")) return {1.98, 0.54, 0.01};
    // An id without an entry gets the default crop, so a new cut-out shows even before it has been
    // tuned here.
    return {};
}

QString DozidezAvezoStylers::portrait_picture_file(const QString& char_id) {
    // set_char takes an empty path to mean that there is no cut-out and turns to the avatar
    // instead.
    return ResourceLocator::resolve(QStringLiteral("assets/art/lobby_cutout/%1.png").arg(char_id));
}

PortraitBadge DozidezAvezoStylers::make_haitang_breakout_portrait(double s, const QString& char_id,
                                                                  QQuickItem* parent) {
    PortraitBadge badge;
    // The stacking comes from the order of creation: well, bust, frame, crown. The same picture is
    // shown twice, once behind the frame and once in front of it but clipped to the top strip, so
    // the head seems to break out over the frame's upper edge. Creating these in another order
    // would lose that effect.
    SceneItem root = Scene::item(parent);
    root.set_size(s, s);
    root.item()->setImplicitWidth(s);
    root.item()->setImplicitHeight(s);
    root.item()->setAcceptedMouseButtons(Qt::NoButton);
    // The floor takes over below s of about 51: s = 40 gives 4.5 instead of 3.52, while s = 100
    // gives 8.8.
    const double inset = std::max(4.5, 0.088 * s);
    // How far the picture may rise above the badge's own rectangle: 15 pixels for s = 100. The
    // root's size does not include it, so the surroundings need that room.
    const double t = 0.15 * s;

    auto* well = new PortraitWellItem(root.item());
    well->setPosition(QPointF(inset, inset));
    // Below s = 9 the two insets are wider than the badge, and the size stops at zero instead of
    // going negative.
    well->setSize(QSizeF(std::max(0.0, s - 2 * inset), std::max(0.0, s - 2 * inset)));

    const double left = 0.65 * inset;
    const double clip_w = s - 1.3 * inset;
    SceneItem bust = clip_area(root.item(), QRectF(left, -t, clip_w, s - 0.8 * inset + t));
    SceneItem portrait = picture(bust.item());

    SceneItem frame(SceneFactory::create(QStringLiteral("Image"), root.item(),
                                         {{"fillMode", 1 /* PreserveAspectFit */}, {"smooth", true}}));
    frame.set_rect(QRectF(0, 0, s, s));
    const QUrl frame_url = ResourceLocator::url(QStringLiteral("assets/ui/ui_portrait_haitang_oct.png"));
    if (!frame_url.isEmpty()) frame.set("source", frame_url);

    // Same left edge, top and width as the bust's clip, so one rectangle puts both pictures on the
    // same spot. If only one clip were moved, the head would split at the strip's lower edge.
    SceneItem crown_clip = clip_area(root.item(), QRectF(left, -t, clip_w, 0.22 * s + t));
    SceneItem crown = picture(crown_clip.item());

    badge.root = root.item();
    badge.portrait = portrait.item();
    badge.crown = crown.item();
    badge.frame = frame.item();

    // The caller keeps set_char in the returned badge and may call it after the items are
    // destroyed, so the pointers are guarded. The measures are copied in at their build-time
    // values: resizing the root later does not move the picture.
    QPointer<QQuickItem> p_ptr = portrait.item(), c_ptr = crown.item();
    badge.set_char = [p_ptr, c_ptr, s, inset, t, clip_w](const QString& c) {
        if (!p_ptr || !c_ptr) return;
        SceneItem por(p_ptr), cro(c_ptr);
        const QString cut_real = portrait_picture_file(c);
        if (!cut_real.isEmpty()) {
            // Asks for the size alone, without decoding the picture here. A size that can't be
            // read comes back as -1 by -1, and the clamp to 1 below keeps the division by w valid.
            const QSize sz = QImageReader(cut_real).size();
            const double w = std::max(1, sz.width()), h = std::max(1, sz.height());
            const PortraitCrop crop = portrait_crop(c);
            const double dw = s * crop.zoom;
            // Puts the point at fraction cx of the picture's width on the clip's middle and keeps
            // the proportions. With s = 100, zoom 2.08, cx 0.513, y_shift 0.01 and a picture of
            // 1000 by 1500: clip_w is 88.56, dw is 208, x is 44.28 - 106.7 = -62.4, y is 1 and the
            // height is 312.
            const QRectF r(clip_w / 2 - dw * crop.cx, s * crop.y_shift, dw, dw * h / w);
            // through the prefetch: a screen that shows several badges can
            // have their pictures decoded side by side first
            PrefetchedPictures::install(SceneFactory::engine());
            const QUrl url = PrefetchedPictures::url(cut_real);
            show_picture(por, url, r, sz);
            show_picture(cro, url, r, sz);
            return;
        }
        const QString avatar = AppConfig::get_character(c).avatar;
        const QUrl avatar_url = avatar.isEmpty() ? QUrl() : ResourceLocator::url(avatar);
        if (!avatar_url.isEmpty()) {
            // Starting at t in the clip means the badge's top edge, so an avatar stays inside the
            // frame and is stretched to this rectangle.
            show_picture(por, avatar_url, QRectF(0, t, clip_w, s - 1.45 * inset), Scene::picture_size(avatar_url));
            // Empties the strip in front of the frame; otherwise the head of the character shown
            // before would remain there.
            cro.set("source", QUrl());
        }
        // neither picture: the badge keeps what it showed
    };
    badge.set_char(char_id);
    return badge;
}

// -------------------------------------------------------------- modals

QSizeF DozidezAvezoStylers::responsive_modal_size(const QSizeF& viewport, const QMarginsF& m, double width_ratio,
                                                  double height_ratio, double max_width, const QSizeF& min_size) {
    QSizeF v = viewport;
    // A viewport that has not been laid out yet reports next to no size; a 1280 by 720 screen is
    // assumed for it.
    if (v.width() <= 10 || v.height() <= 10) v = QSizeF(1280, 720);
    // The room left after the safe margins and a small gap. The floors of 320 and 300 hold even on
    // a smaller viewport, so there the result can be larger than the screen.
    const double aw = std::max(320.0, v.width() - m.left() - m.right() - 36);
    const double ah = std::max(300.0, v.height() - m.top() - m.bottom() - 28);
    double w = v.width() * width_ratio;
    // First raised to the minimum, as far as there is room, then capped; the cap comes last, so
    // max_width wins over min_size. At 800 wide without margins aw is 764: a ratio of 0.4 gives
    // 320, a minimum of 900 raises it to 764, and a max_width of 600 brings it to 600.
    w = std::max(w, std::min(min_size.width(), aw));
    w = std::min(w, std::min(max_width, aw));
    double h = v.height() * height_ratio;
    h = std::max(h, std::min(min_size.height(), ah));
    h = std::min(h, ah);
    return QSizeF(std::round(w), std::round(h));
}

QObject* DozidezAvezoStylers::modal_panel_scale(QQuickItem* panel, bool create) {
    if (!panel) return nullptr;
    // The object name is how a later call finds the same Scale again. Without this lookup each
    // creating call would append one more transform to the panel, and their effects would
    // multiply.
    if (auto* s = panel->findChild<QObject*>(QStringLiteral("ModalPanelScale"), Qt::FindDirectChildrenOnly)) return s;
    if (!create) return nullptr;
    QObject* s = SceneFactory::create(QStringLiteral("Scale"), panel);
    if (!s) return nullptr;
    s->setObjectName(QStringLiteral("ModalPanelScale"));
    SceneFactory::append(panel, QStringLiteral("transform"), s);
    return s;
}

void DozidezAvezoStylers::centre_modal(QQuickItem* panel, const QSizeF& area) {
    if (!panel) return;
    const QSizeF sz = panel->size();
    // Whole pixels keep edges and text sharp: a 601 wide panel in 1280 lands at 340, not 339.5. A
    // panel larger than the area gets a negative position and overhangs evenly on both sides.
    panel->setPosition(QPointF(std::round((area.width() - sz.width()) / 2), std::round((area.height() - sz.height()) / 2)));
    if (QObject* s = modal_panel_scale(panel)) {
        // The scale works about the panel's middle. The origin is a copy of the present size, so
        // centre again whenever the panel has been resized.
        SceneFactory::set(s, QStringLiteral("origin.x"), sz.width() / 2);
        SceneFactory::set(s, QStringLiteral("origin.y"), sz.height() / 2);
    }
}

void DozidezAvezoStylers::apply_responsive_modal_size(QQuickItem* panel, QQuickItem* viewport, double width_ratio,
                                                      double height_ratio, double max_width, const QSizeF& min_size) {
    if (!panel) return;
    QSizeF v = viewport ? viewport->size() : QSizeF();
    // Repeats the check of responsive_modal_size because the safe margins must be worked out for
    // the same assumed screen. Without an AppConfig the margins stay zero.
    if (v.width() <= 10 || v.height() <= 10) v = QSizeF(1280, 720);
    QMarginsF m;
    if (AppConfig* cfg = AppConfig::instance()) m = cfg->get_safe_margins(v);
    const QSizeF sz = responsive_modal_size(v, m, width_ratio, height_ratio, max_width, min_size);
    panel->setImplicitWidth(sz.width());
    panel->setImplicitHeight(sz.height());
    panel->setSize(sz);
}

QQuickItem* DozidezAvezoStylers::make_modal_header(const QString& title_text, std::function<void()> on_close,
                                                   QQuickItem* extra_ctrl, QQuickItem* parent) {
    SceneItem col(SceneFactory::create(QStringLiteral("Column"), parent, {{"spacing", 10}}));
    SceneItem row = Scene::item(col.item());
    SceneItem stem = Scene::rectangle(row.item(), lightened(DA::CINNABAR_500, 0.12));
    stem.set_size(3, 24);
    stem.object()->setObjectName(QStringLiteral("HeaderStem"));
    QFont title_font = DA::get_font();
    title_font.setPixelSize(DA::FONT_MODAL_TITLE);
    SceneItem title = Scene::text(row.item(), title_text,
                                  {{"font", title_font}, {"color", DA::IVORY_100}, {"wrapMode", 1 /* WordWrap */},
                                   {"verticalAlignment", 128 /* AlignVCenter */}, {"renderType", 1}});
    title.object()->setObjectName(QStringLiteral("HeaderTitle"));
    // Changes only the visual parent; the control's QObject owner stays as the caller set it.
    if (extra_ctrl) extra_ctrl->setParentItem(row.item());
    auto* close = new StyledButton(QString(), row.item());
    close->setObjectName(QStringLiteral("HeaderClose"));
    style_close_button(close);
    QObject::connect(close, &StyledButton::clicked, close, [on_close] {
        // The callback may be empty, and calling an empty std::function throws.
        if (on_close) on_close();
    });
    SceneItem rule = Scene::rectangle(col.item(), QColor::fromRgbF(0.79f, 0.66f, 0.42f, 0.24f));
    rule.object()->setObjectName(QStringLiteral("HeaderRule"));

    QPointer<QQuickItem> c = col.item(), r = row.item(), st = stem.item(), ti = title.item(), ru = rule.item();
    QPointer<QQuickItem> ex = extra_ctrl;
    QPointer<StyledButton> cl = close;
    auto layout = [c, r, st, ti, ru, ex, cl]() {
        // The extra control is left out of this check since it is optional: if it is destroyed
        // later, the title takes over its room at the next layout.
        if (!c || !r || !st || !ti || !ru || !cl) return;
        const double w = c->width();
        const double spacing = 12;
        const double close_x = w - cl->width();
        // Worked from the right edge inward. At width 600 with a 48 wide close button, close_x is
        // 552; a 100 wide extra control goes to 440, and the title, starting at 15, gets 440 - 12
        // - 15 = 413. Without the control it gets 525.
        const double extra_x = ex ? close_x - spacing - ex->width() : close_x;
        const double title_x = st->width() + spacing;
        // The width must be set before the height is read, because the title wraps and its
        // implicit height follows from its width.
        ti->setWidth(std::max(0.0, extra_x - spacing - title_x));
        double h = std::max({st->height(), ti->implicitHeight(), cl->height()});
        if (ex) h = std::max(h, ex->height());
        r->setSize(QSizeF(w, h));
        ti->setHeight(h);
        st->setPosition(QPointF(0, (h - st->height()) / 2));
        ti->setPosition(QPointF(title_x, 0));
        if (ex) ex->setPosition(QPointF(extra_x, (h - ex->height()) / 2));
        cl->setPosition(QPointF(close_x, (h - cl->height()) / 2));
        ru->setSize(QSizeF(w, 1));
    };
    // The column is the context of the layout connections, so they end with it even when the
    // title, button or extra control outlives it.
    QObject::connect(col.item(), &QQuickItem::widthChanged, col.item(), layout);
    QObject::connect(title.item(), &QQuickItem::implicitHeightChanged, col.item(), layout);
    QObject::connect(close, &QQuickItem::widthChanged, col.item(), layout);
    if (extra_ctrl) QObject::connect(extra_ctrl, &QQuickItem::widthChanged, col.item(), layout);
    // Without a parent nothing sets the width, and the caller has to; widthChanged then runs the
    // layout.
    if (parent) {
        col.set_size(parent->width(), 0);
        QPointer<QQuickItem> par = parent;
        QObject::connect(parent, &QQuickItem::widthChanged, col.item(), [c, par] {
            if (c && par) c->setWidth(par->width());
        });
    }
    // The signals report later changes only, so the first placement is done by hand.
    layout();
    return col.item();
}

ModalScroll DozidezAvezoStylers::make_modal_scroll(double separation, QQuickItem* parent) {
    SceneItem flick(SceneFactory::create(QStringLiteral("Flickable"), parent,
                                         {{"clip", true},
                                          {"flickableDirection", 2 /* VerticalFlick */},
                                          {"boundsBehavior", 0 /* StopAtBounds */}}));
    if (parent) flick.fill_parent();
    // What is to scroll must sit in the Flickable's contentItem; the thumb further down is
    // parented to the Flickable itself and so stays in place.
    QQuickItem* content_item = qvariant_cast<QQuickItem*>(flick.get(QStringLiteral("contentItem")));
    SceneItem margin = Scene::item(content_item);
    margin.set_pos(4, 4);
    SceneItem column(SceneFactory::create(QStringLiteral("Column"), margin.item(), {{"spacing", separation}}));
    column.object()->setObjectName(QStringLiteral("ModalScrollContent"));
    // The bar: a thumb in the right margin, shown only when the content is
    // taller than the area.
    const auto theme = DA::build_theme();
    SceneItem thumb = Scene::rectangle(flick.item(), theme->vscroll_grabber.bg, {{"radius", 4}, {"z", 10}});
    thumb.object()->setObjectName(QStringLiteral("ModalScrollBar"));

    QPointer<QQuickItem> f = flick.item(), mg = margin.item(), co = column.item(), th = thumb.item();
    auto layout = [f, mg, co, th]() {
        if (!f || !mg || !co || !th) return;
        // Leaves 4 on the left and 20 on the right for the bar. In a 400 wide area the content
        // runs from 4 to 380 and the thumb from 390 to 396.
        const double w = std::max(0.0, f->width() - 4 - 20);
        mg->setWidth(w);
        co->setWidth(w);
        mg->setHeight(co->height());
        const double content_h = co->height() + 4 + 8;
        SceneFactory::set(f, QStringLiteral("contentWidth"), f->width());
        SceneFactory::set(f, QStringLiteral("contentHeight"), content_h);
        // Half a pixel of slack keeps rounding from showing a bar for content that just fits, and
        // an area without height shows none.
        const bool needed = content_h > f->height() + 0.5 && f->height() > 0;
        th->setVisible(needed);
        if (needed) {
            const double cy = SceneFactory::get(f, QStringLiteral("contentY")).toDouble();
            // The thumb is to the area as the area is to the content, but at least 24 high. For
            // 300 of 1200 it is 75 high with 225 to travel; contentY 450 of a range of 900 puts it
            // at 112.5.
            const double h = std::max(24.0, f->height() * f->height() / content_h);
            const double travel = std::max(0.0, f->height() - h);
            const double range = std::max(1.0, content_h - f->height());
            th->setSize(QSizeF(6, h));
            // The clamp keeps the thumb inside the area when contentY lies outside its range for a
            // moment, for instance after the content has shrunk.
            th->setPosition(QPointF(f->width() - 10, travel * std::clamp(cy / range, 0.0, 1.0)));
        }
    };
    QObject::connect(flick.item(), &QQuickItem::widthChanged, flick.item(), layout);
    QObject::connect(flick.item(), &QQuickItem::heightChanged, flick.item(), layout);
    // Entries added to or removed from the column change its height, which is what updates the
    // scroll range and the bar.
    QObject::connect(column.item(), &QQuickItem::heightChanged, flick.item(), layout);
    // Connected by name because Qt has no public C++ class for Flickable whose signal could be
    // named directly.
    SceneFactory::connect(flick.object(), "contentYChanged", flick.object(), [layout](const QVariantList&) { layout(); });
    layout();
    return {flick.item(), column.item()};
}

QQuickItem* DozidezAvezoStylers::make_wrapped_label(const QString& text_str, int font_size, const QColor& color,
                                                    double line_spacing, QQuickItem* parent) {
    QFont f = DA::get_sans_font();
    // QFont accepts only pixel sizes above zero, so smaller values become 1.
    f.setPixelSize(std::max(1, font_size));
    // line_spacing is added to the font's own height, because the fixed line height below is the
    // whole distance from line to line; 0 gives the font's plain height.
    const double line_h = QFontMetricsF(f).height() + line_spacing;
    SceneItem label = Scene::text(parent, text_str,
                                  {{"font", f},
                                   {"color", color},
                                   {"wrapMode", 4 /* WrapAtWordBoundaryOrAnywhere */},
                                   {"lineHeightMode", 1 /* FixedHeight */},
                                   {"lineHeight", line_h},
                                   {"renderType", 1 /* NativeRendering */}});
    // Wrapping needs a width, so the label follows its parent's. Without a parent the caller must
    // set one, or the text stays on a single line unless it has line breaks of its own.
    if (parent) {
        label.item()->setWidth(parent->width());
        QPointer<QQuickItem> l = label.item(), par = parent;
        QObject::connect(parent, &QQuickItem::widthChanged, label.item(), [l, par] {
            if (l && par) l->setWidth(par->width());
        });
    }
    return label.item();
}
