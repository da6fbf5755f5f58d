/*
 * Builds one ink-brush banner on a stage item and sets its animation going. The geometry helpers
 * are pure functions of the screen size, and the builder turns their rectangles into items. The
 * middle of the banner has three forms, tried in order: a glyph through the brush shader, the same
 * glyph as a plain image, then large text. Nothing is kept between calls: the items hang on the
 * stage and the tweens come from the caller's callback, so the owner of those two decides when a
 * banner goes away.
 */
#include "ceremony_brush_banner.h"

#include <QQuickItem>

#include <algorithm>
#include <cmath>

#include "dozidez_avezo.h"
#include "image_tint.h"
#include "outlined_text_item.h"
#include "scene_handles.h"
#include "tween.h"

using DA = DozidezAvezo;

// The same key is joined with .png to find the art, so an entry must equal the file's base name
// exactly, case included.
const QStringList CeremonyBrushBanner::FULL_ART_GLYPHS = {
    QStringLiteral("zimo"),     QStringLiteral("ronghe"),    QStringLiteral("qiangjin"), QStringLiteral("tianhu"),
    QStringLiteral("jinlong"),  QStringLiteral("jinque"),    QStringLiteral("sanjindao"), QStringLiteral("qingyise"),
    QStringLiteral("baxian"),   QStringLiteral("chi"),       QStringLiteral("peng"),     QStringLiteral("kong"),
    QStringLiteral("hu")};

namespace {

const QColor BACK_TINT = QColor::fromRgbF(0.2f, 0.14f, 0.24f, 0.82f);
const QColor RULE_COLOR = QColor::fromRgbF(0.98f, 0.85f, 0.5f, 0.82f);
constexpr double RULE_W = 40;
constexpr double RULE_H = 2;
constexpr double ROW_GAP = 12;
// The large text never shrinks below this when it must fit a narrow box.
constexpr int MIN_TEXT_PX = 18;

// Sized in pixels rather than points, so the text keeps its proportion to boxes measured in item
// units whatever the screen's DPI.
QFont heading_px(int px) {
    QFont f = DA::get_font();
    f.setPixelSize(px);
    return f;
}

// Leaves size and position to the caller, who reads the implicit size first. That size depends on
// font, text and outline, so all three are set before the item is returned.
OutlinedTextItem* outlined(QQuickItem* parent, const QString& text, int px, const QColor& color,
                           const QColor& outline, double outline_px) {
    auto* t = new OutlinedTextItem(parent);
    t->set_font(heading_px(px));
    t->set_text(text);
    t->set_color(color);
    t->set_outline(outline, outline_px);
    return t;
}

}  // namespace

bool CeremonyBrushBanner::is_full_art(const QString& glyph_key) { return FULL_ART_GLYPHS.contains(glyph_key); }

// On a 1280x720 screen the unshifted box runs from x 307.2 to 998.4 and from y 172.8 to 446.4,
// which makes it 691.2 x 273.6.
QRectF CeremonyBrushBanner::box_rect(const QSizeF& screen, bool shift_right) {
    const double x0 = shift_right ? 0.36 : 0.24;
    const double x1 = shift_right ? 0.85 : 0.78;
    return QRectF(QPointF(screen.width() * x0, screen.height() * 0.24),
                  QPointF(screen.width() * x1, screen.height() * 0.62));
}

// The row starts above the box's bottom edge: at 720 high it spans 428.4 to 471.6 while the box
// ends at 446.4, so the two overlap by 18.
QRectF CeremonyBrushBanner::sub_line_rect(const QSizeF& screen, bool shift_right) {
    const QRectF box = box_rect(screen, shift_right);
    return QRectF(QPointF(box.left(), screen.height() * 0.595), QPointF(box.right(), screen.height() * 0.655));
}

// The smaller of the two ratios wins, and it may enlarge the art as well as shrink it. Art of
// 400x200 in a 691.2x273.6 box gets min(1.728, 1.368), so it becomes 547.2x273.6 with 72 free on
// either side. Art without an area returns the box itself, which also keeps the division away from
// zero.
QRectF CeremonyBrushBanner::fit_rect(const QSizeF& art, const QRectF& box) {
    if (art.width() <= 0 || art.height() <= 0) return box;
    const double k = std::min(box.width() / art.width(), box.height() / art.height());
    const QSizeF s(art.width() * k, art.height() * k);
    return QRectF(QPointF(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2), s);
}

QQuickItem* CeremonyBrushBanner::spawn_rule_row(QQuickItem* parent, const QRectF& row_rect, const QString& text,
                                                const RowStyle& style) {
    SceneItem row = Scene::item(parent);
    row.set_rect(row_rect);
    OutlinedTextItem* label = outlined(row.item(), text, style.text_px, style.text_color, style.outline,
                                       style.outline_px);
    // The label item pads its glyphs by the outline; the gap is measured
    // from the glyphs' ink.
    const double pad = std::ceil(style.outline_px) + 1;
    // With an outline of 6 the pad is 7, so an implicit width of 114 means 100 of glyphs and a
    // total of 40+12+100+12+40 = 204. In a row 691.2 wide x0 is 243.6, the label lands at 289 and
    // the rules at 244 and 408. Text too long for the row makes x0 negative and overhangs equally
    // on both sides.
    const double glyphs_w = label->implicitWidth() - 2 * pad;
    const double total = style.rule_w + style.gap + glyphs_w + style.gap + style.rule_w;
    const double x0 = (row_rect.width() - total) / 2;
    const double cy = row_rect.height() / 2;
    label->setSize(QSizeF(label->implicitWidth(), label->implicitHeight()));
    label->setPosition(
        QPointF(std::round(x0 + style.rule_w + style.gap - pad), std::round(cy - label->height() / 2)));
    for (double x : {x0, x0 + total - style.rule_w}) {
        SceneItem rule = Scene::rectangle(row.item(), style.rule_color);
        rule.set_rect(QRectF(std::round(x), std::round(cy - style.rule_h / 2), style.rule_w, style.rule_h));
    }
    return row.item();
}

// The 0.3 is the fade-in plus the fade-out, so hold_sec covers the banner's whole life: 1.0 gives
// 0.14 + 0.7 + 0.16. Below 0.5 the floor takes over and the banner lasts 0.5 in total.
double CeremonyBrushBanner::hold_of(double hold_sec) { return std::max(0.2, hold_sec - 0.3); }

CeremonyBrushBanner::Pieces CeremonyBrushBanner::spawn(QQuickItem* stage, const QSizeF& screen, const Args& args,
                                                       const std::function<Tween*()>& make_tween) {
    Pieces p;
    if (!stage) return p;
    const QRectF box_r = box_rect(screen, args.shift_right);
    // Opacity is inherited by child items, so fading this one item fades back, glyph and text
    // together. The sub-line is parented to the stage instead, to stay out of that fade.
    SceneItem box = Scene::item(stage, {{"opacity", 0.0}});
    box.set_rect(box_r);
    box.object()->setObjectName(QStringLiteral("BrushBanner"));
    p.box = box.item();
    const QRectF local(QPointF(0, 0), box_r.size());

    if (QQuickItem* back = ImageTint::make(BANNER_ART, BACK_TINT, p.box)) {
        back->setPosition(QPointF(0, 0));
        back->setSize(box_r.size());
        p.back = back;
    }

    const QString glyph_path = GLYPH_DIR + args.glyph_key + QStringLiteral(".png");
    // An empty size stands for every reason not to draw a glyph: not asked for, no key, or no
    // usable image. All of them lead to the large text below.
    const QSizeF art = args.use_glyph && !args.glyph_key.isEmpty() ? ImageTint::image_size(glyph_path) : QSizeF();
    if (!art.isEmpty()) {
        const bool full = is_full_art(args.glyph_key);
        const QRectF fit = fit_rect(art, local);
        const QUrl brush = DA::get_shader(BRUSH_SHADER);
        QQuickItem* glyph = nullptr;
        if (!brush.isEmpty()) {
            SceneItem fx = Scene::item_from_file(brush, p.box,
                                                 {{"progress", 0.0},
                                                  {"preserve_art_color", full},
                                                  {"ink_tint", full ? QColor(Qt::white) : args.tint},
                                                  {"edge_glow", DA::GOLD_300}});
            if (fx && ImageTint::make_source(glyph_path, fx.item())) {
                glyph = fx.item();
                if (Tween* t = make_tween()) {
                    t->tween_property(glyph, "progress", 1.0, REVEAL_SEC).set_easing(QEasingCurve::OutCubic);
                }
            } else if (fx) {
                // The effect has no art to sample, so it is removed at once. The glyph pointer
                // stays null, and the plain image gets its turn.
                delete fx.object();
            }
        }
        // Without the brush shader the art shows at once.
        if (!glyph) glyph = ImageTint::make(glyph_path, full ? QColor(Qt::white) : args.tint, p.box);
        if (glyph) {
            glyph->setPosition(fit.topLeft());
            glyph->setSize(fit.size());
            glyph->setObjectName(QStringLiteral("BannerGlyph"));
            p.glyph = glyph;
        }
    }
    if (!p.glyph) {
        // The large text, shrunk only when the box is too narrow for it.
        int px = TEXT_PX;
        OutlinedTextItem* text = outlined(p.box, args.text, px, args.tint, DA::INK_900, TEXT_OUTLINE_PX);
        // Measures again after each 2 px step. From 46 the loop reaches 18 after at most 14 steps
        // and stops there, even if the text is still wider than the box.
        while (px > MIN_TEXT_PX && text->implicitWidth() > box_r.width()) {
            px -= 2;
            text->set_font(heading_px(px));
        }
        text->setPosition(QPointF(0, 0));
        text->setSize(box_r.size());
        text->setObjectName(QStringLiteral("BannerText"));
        p.text = text;
    }
    if (args.use_glyph && !args.text.isEmpty()) {
        RowStyle style;
        style.text_px = SUBLINE_PX;
        style.outline_px = SUBLINE_OUTLINE_PX;
        style.rule_w = RULE_W;
        style.rule_h = RULE_H;
        style.gap = ROW_GAP;
        style.rule_color = RULE_COLOR;
        p.sub_line = spawn_rule_row(stage, sub_line_rect(screen, args.shift_right), args.text, style);
        p.sub_line->setObjectName(QStringLiteral("BannerSubLine"));
    }

    // A second tween, separate from the glyph's reveal, so both run side by side: the box is
    // opaque after 0.14 s while the brush draws on until 0.24 s. Within this tween the three steps
    // follow one another. A callback that returns null, as the director's does without a clock,
    // leaves the box simply visible.
    if (Tween* t = make_tween()) {
        t->tween_property(p.box, "opacity", 1.0, FADE_IN_SEC)
            .tween_interval(hold_of(args.hold_sec))
            .tween_property(p.box, "opacity", 0.0, FADE_OUT_SEC);
    } else {
        p.box->setOpacity(1.0);
    }
    return p;
}
