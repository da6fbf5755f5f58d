// The director's four stagers: the call card (tier 1), the key moments
// (tier 2), the win cut-in (tier 3) and the hand-off of a big hand to its
// cinematic (tier 4). Each builds its 2D pieces under the stage overlay,
// back to front, with every tween tracked, asks the bound table for its
// effect and mood, and returns its job's natural length.
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <algorithm>
#include <cmath>

#include "app_config.h"
#include "audio_manager.h"
#include "ceremony_brush_banner.h"
#include "ceremony_director.h"
#include "ceremony_styles.h"
#include "ceremony_table.h"
#include "ceremony_timing.h"
#include "cinematic_yakuman.h"
#include "dozidez_avezo.h"
#include "dozidez_avezo_stylers.h"
#include "fuzhou_evaluator.h"
#include "image_tint.h"
#include "juice_manager.h"
#include "outlined_text_item.h"
#include "particle_emitter_2d.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "tile_mesh_factory.h"
#include "tween.h"

namespace CT = CeremonyTiming;
namespace CS = CeremonyStyles;
using DA = DozidezAvezo;

namespace {

// Whether a View3D clears to an opaque background, so every pixel of its
// texture is opaque.
bool draws_opaque(const QQuickItem* view) {
    constexpr int COLOR = 2, SKYBOX = 3, SKYBOX_CUBE = 4;
    // The environment is read through Qt properties, so no Quick 3D type is needed here. A null
    // view and a view without an environment both count as not opaque, which keeps blending on in
    // the win's focus overlay.
    const QObject* env = view ? view->property("environment").value<QObject*>() : nullptr;
    if (!env) return false;
    const int mode = env->property("backgroundMode").toInt();
    if (mode == SKYBOX || mode == SKYBOX_CUBE) return true;
    // A plain clear colour hides what lies below only at full alpha: 255 passes, 254 does not. Any
    // mode other than the three named above is treated as see-through.
    return mode == COLOR && env->property("clearColor").value<QColor>().alpha() == 255;
}

// The flat band under a missing slash shader.
const QColor FLAT_BAND = QColor::fromRgbF(0.08f, 0.05f, 0.11f, 0.88f);
const QColor CARD_SECONDARY = QColor::fromRgbF(0.055f, 0.045f, 0.075f, 0.94f);
const QColor WIN_SECONDARY = QColor::fromRgbF(0.035f, 0.045f, 0.072f, 0.94f);
const QColor NAME_OUTLINE = QColor(0x12, 0x05, 0x0a);
const QColor FLOWER_TEXT = QColor(0x99, 0xf6, 0xe4);
const QColor FLOWER_BACK_TINT = QColor::fromRgbF(0.76f, 0.98f, 0.9f, 0.95f);
const QColor TENPAI_TINT = QColor(0x5e, 0xea, 0xd4);
// The fringe of the drawn round's ink: a cold night blue.
const QColor DRAW_EDGE_TINT = QColor::fromRgbF(0.36f, 0.46f, 0.66f, 0.55f);

// Sized in pixels, not points, so text keeps its proportion to cards laid out in scene units
// whatever the screen's DPI.
QFont heading_px(int px) {
    QFont f = DA::get_font();
    f.setPixelSize(px);
    return f;
}

// Builds a label and fixes its size at once. The size comes last because the implicit size depends
// on font, text and outline; callers read width() and height() straight away to place the label.
OutlinedTextItem* outlined(QQuickItem* parent, const QString& text, int px, const QColor& color,
                           const QColor& outline, double outline_px) {
    auto* t = new OutlinedTextItem(parent);
    t->set_font(heading_px(px));
    t->set_text(text);
    t->set_color(color);
    t->set_outline(outline, outline_px);
    t->setSize(QSizeF(t->implicitWidth(), t->implicitHeight()));
    return t;
}

// Scales the art by the smaller of the two ratios and centres it, so it keeps its shape and never
// leaves the box. Art of 200x100 in a 100x100 box gets k = min(0.5, 1) = 0.5 and lands as 100x50
// at y 25. Art without a size takes the whole box.
QRectF fit_in(const QSizeF& art, const QRectF& box) {
    if (art.width() <= 0 || art.height() <= 0) return box;
    const double k = std::min(box.width() / art.width(), box.height() / art.height());
    const QSizeF s(art.width() * k, art.height() * k);
    return QRectF(QPointF(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2), s);
}

// A picture drawn in by the brush shader when it exists, else shown as is.
// progress_out receives the item to tween "progress" on (null without the
// shader).
QQuickItem* brush_art(const QString& path, QQuickItem* parent, bool preserve, const QColor& tint,
                      QQuickItem** progress_out) {
    *progress_out = nullptr;
    const QUrl brush = DA::get_shader(CeremonyBrushBanner::BRUSH_SHADER);
    if (!brush.isEmpty()) {
        // The shader item starts at progress 0, and nothing here advances it: the caller has to
        // tween the item handed back through progress_out. With preserve set, the given tint is
        // ignored and white is used, here and in the plain picture below.
        SceneItem fx = Scene::item_from_file(brush, parent,
                                             {{"progress", 0.0},
                                              {"preserve_art_color", preserve},
                                              {"ink_tint", preserve ? QColor(Qt::white) : tint},
                                              {"edge_glow", DA::GOLD_300}});
        if (fx && ImageTint::make_source(path, fx.item())) {
            *progress_out = fx.item();
            return fx.item();
        }
        // The shader item was made but its picture could not be attached. It is already a child of
        // parent, so it is deleted before the plain picture takes its place; otherwise both would
        // stay under the card.
        if (fx) delete fx.object();
    }
    return ImageTint::make(path, preserve ? QColor(Qt::white) : tint, parent);
}

}  // namespace

// ================================================================ helpers

QQuickItem* CeremonyDirector::make_slash_band(QQuickItem* parent, const QColor& primary, const QColor& secondary,
                                              double slant, double reveal_sec) {
    // Makes the band without geometry, since both callers position and size it afterwards. The
    // reveal starts at 0 and is run to 1 by a tracked tween over reveal_sec.
    const QUrl url = DA::get_shader(SLASH_SHADER);
    if (!url.isEmpty()) {
        SceneItem fx = Scene::item_from_file(url, parent,
                                             {{"primary_color", primary},
                                              {"secondary_color", secondary},
                                              {"gold_rim", DA::GOLD_300},
                                              {"slant", slant},
                                              {"reveal", 0.0}});
        if (fx) {
            fx.object()->setObjectName(QStringLiteral("SlashBand"));
            if (Tween* t = create_tween()) {
                t->tween_property(fx.item(), "reveal", 1.0, reveal_sec).set_easing(QEasingCurve::OutExpo);
            }
            return fx.item();
        }
    }
    // Reached when there is no shader or its item could not be made. The colours, slant and reveal
    // time are then unused and the band is there at once, under the same object name so a lookup
    // finds either kind.
    SceneItem flat = Scene::rectangle(parent, FLAT_BAND);
    flat.object()->setObjectName(QStringLiteral("SlashBand"));
    return flat.item();
}

// ============================================================ call card

void CeremonyDirector::_play_t1_call(const CeremonyJob& job, double seconds) {
    // A call type that is not recognised still gets a card, because call_style falls back to the
    // chow look.
    const CS::CallStyle style = CS::call_style(job.call_type);
    play_sfx(style.cue);
    const QSizeF screen = screen_size();
    const QSizeF card_sz = job.is_self ? QSizeF(348, 126) : QSizeF(314, 114);
    // The resting place is settled before anything is built. The start of the slide, its end and
    // the later drift are all measured from this point, so the card ends up clear of the avoid
    // rectangles rather than starting there.
    const QPointF pos = _resolve_non_overlapping_pos(job.anchor, card_sz, screen, job.avoid_rects);
    const double w = card_sz.width(), h = card_sz.height();

    // The pieces below are all children of this item, so the single slide and fade at the end of
    // the function carries them together. Siblings stack in the order they are created: splash,
    // band, badge, glyph, name, foil. Moving a block changes what covers what.
    SceneItem card = Scene::item(_stage, {{"opacity", 0.0}});
    // Starts 86 px left of its resting place and fully transparent; the last tween in this
    // function brings it in.
    card.set_rect(QRectF(QPointF(pos.x() - 86, pos.y()), card_sz));
    card.object()->setObjectName(QStringLiteral("CallCard"));
    QQuickItem* c = card.item();

    // The ink splash, a square behind the card in the call's colour.
    if (QQuickItem* splash = ImageTint::make(SPLASH_ART, CS::scaled(style.color, 0.72, 0.88), c)) {
        // Larger than the card's height so the ink shows past it: the 126 px card gives a side of
        // 195.3, about 35 px over at top and bottom.
        const double side = 1.55 * h;
        const QRectF r = fit_in(ImageTint::image_size(SPLASH_ART), QRectF(w / 2 - side / 2, h / 2 - side / 2, side, side));
        splash->setPosition(r.topLeft());
        splash->setSize(r.size());
        // Starts small and springs to 1.06 with an overshoot, while the card itself is still
        // sliding in.
        splash->setScale(0.45);
        splash->setObjectName(QStringLiteral("CallSplash"));
        if (Tween* t = create_tween()) {
            t->tween_property(splash, "scale", 1.06, 0.16).set_easing(QEasingCurve::OutBack);
        }
    }
    QQuickItem* band = make_slash_band(c, CS::scaled(style.color, 0.62, 0.92), CARD_SECONDARY, 0.088, 0.14);
    band->setPosition(QPointF(0, 0));
    band->setSize(card_sz);

    const PortraitBadge badge = DozidezAvezoStylers::make_haitang_breakout_portrait(76, job.char_id, c);
    // The badge is 76 px and centred by height, at y 25 on the 126 px card and y 19 on the 114 px
    // one.
    if (badge.root) badge.root->setPosition(QPointF(6, std::round((h - 76) / 2)));

    const QString glyph_path = CeremonyBrushBanner::GLYPH_DIR + style.glyph + QStringLiteral(".png");
    const QSizeF glyph_art = ImageTint::image_size(glyph_path);
    // A glyph picture without a size is left out, and the rest of the card still plays. The test
    // also guards the divisions by the art's height and width below.
    if (!glyph_art.isEmpty()) {
        QQuickItem* reveal = nullptr;
        if (QQuickItem* g = brush_art(glyph_path, c, true, Qt::white, &reveal)) {
            const double gh = h + 24;
            // The height asked for is 24 px more than the card, but the width may not pass w - 96,
            // and the final height is worked back from the width to keep the shape. On the 348x126
            // card, square art becomes 150x150; art twice as wide as high would want 300, is held
            // to 252 and ends 126 high.
            const double gw = std::min(w - 96, gh * glyph_art.width() / glyph_art.height());
            g->setPosition(QPointF(90, -14));
            g->setSize(QSizeF(gw, gw * glyph_art.height() / glyph_art.width()));
            g->setScale(1.26);
            g->setObjectName(QStringLiteral("CallGlyph"));
            if (Tween* t = create_tween()) {
                t->tween_property(g, "scale", 1.0, 0.18).set_easing(QEasingCurve::OutExpo);
                // Joined to the scale step, so the strokes are drawn in while the glyph shrinks
                // into place. Without the shader there is nothing to reveal and only the scale
                // runs.
                if (reveal) t->parallel().tween_property(reveal, "progress", 1.0, 0.16).set_easing(QEasingCurve::OutExpo);
            }
        }
    }
    OutlinedTextItem* name = outlined(c, AppConfig::get_character(job.char_id).name, 15, DA::GOLD_300, NAME_OUTLINE, 5);
    // The label's box hangs 6 px below the card. With a 5 px outline that is the label's own
    // padding, so the glyphs rest about on the card's lower edge.
    name->setPosition(QPointF(4, std::round(h - name->height() + 6)));
    name->setObjectName(QStringLiteral("CallName"));

    if (!reduce_motion()) {
        if (ParticleEmitter2D* foil = JuiceManager::spawn_gold_foil_particles(
                c, QPointF(0.55 * w, h / 2), QSizeF(0.42 * w, 24), 16, DA::GOLD_300, true, 0.65, _clock)) {
            foil->setObjectName(QStringLiteral("CallFoil"));
        }
    }

    // Time for the drift after the slide in, never under 0.22 s however short the slot. A slot of
    // 1.0 s gives 0.72, so the card is gone at 0.13 + 0.72 = 0.85 s, before the slot ends.
    const double hold = std::max(0.22, seconds - 0.28);
    if (Tween* t = create_tween()) {
        // Two steps, each with a parallel fade: slide in over 0.13 s, then drift 12 px further
        // during the hold. The fade out waits hold - 0.13 so that it ends together with the drift;
        // for a hold of 0.72 it starts 0.59 s into the second step.
        t->tween_property(c, "x", pos.x(), 0.13).set_easing(QEasingCurve::OutExpo)
            .parallel().tween_property(c, "opacity", 1.0, 0.09).set_easing(QEasingCurve::OutExpo)
            .tween_property(c, "x", pos.x() + 12, hold).set_easing(QEasingCurve::OutQuint)
            .parallel().tween_property(c, "opacity", 0.0, 0.13).set_easing(QEasingCurve::InExpo)
            .set_delay(std::max(0.08, hold - 0.13));
    }
}

// ========================================================== key moments

double CeremonyDirector::_play_t2_key(const CeremonyJob& job, double m) {
    // Picks the moment by job.key and starts its sound, table effect and 2D pieces without waiting
    // for them. The factor m stretches the banner times. Without a table the sound and the banner
    // still play, and a key matching no branch shows nothing but still returns a length.
    const QSizeF screen = screen_size();
    const QString& key = job.key;
    if (key == QLatin1String("kai_jin")) {
        play_sfx(QStringLiteral("kai_jin"));
        if (_table) {
            // The landing belongs to the tile, not to the job: it fires even
            // when the job was skipped before the tile came down.
            const CeremonyCallback on_land = job.on_land;
            // The callback is captured by value because the tile lands after this function has
            // returned, when the job passed by reference may no longer exist.
            _table->play_kaijin_3d_flight(job.gold_kind, [on_land] { on_land.call(); });
        }
        const QString zh = QString::fromStdString(FuzhouEvaluator::kind_to_zh(job.gold_kind.toStdString()));
        _spawn_center_brush_banner(QString(), QStringLiteral("开金 · %1").arg(zh), DA::GOLD_300, 1.35 * m, false);
    } else if (key == QLatin1String("flower")) {
        play_sfx(QStringLiteral("flower"));
        if (_table) {
            _table->play_flower_3d_arc(job.rel_seat, job.flower_kind);
            // The light is aimed at the seat that drew the flower, the same relative seat the arc
            // is played for.
            _table->set_ceremony_light(QStringLiteral("dim_focus"), 0.18, job.rel_seat);
        }
        build_flower_card(job, m, screen);
    } else if (key == QLatin1String("tenpai_aura")) {
        if (AudioManager* a = audio()) a->play_sfx(QStringLiteral("select_tick"), 1.25);
        if (_table) _table->set_ceremony_light(QStringLiteral("dim_focus"), 0.22, 0);
        build_tenpai_glow(screen);
        _spawn_center_brush_banner(QString(), QStringLiteral("听 牌"), TENPAI_TINT, 1.05 * m, false);
    } else if (key == QLatin1String("dealer_streak") || key == QLatin1String("dealer_swap")) {
        // Both dealer keys share the sound and the compass stamp. Only the streak shows a count: a
        // job.streak of 3 reads "连庄 ×3".
        const bool streak = key == QLatin1String("dealer_streak");
        play_sfx(QStringLiteral("dealer_seal"));
        if (_table) _table->play_dealer_compass_stamp(streak);
        if (streak) {
            _spawn_center_brush_banner(QStringLiteral("lianzhuang"), QStringLiteral("连庄 ×%1").arg(job.streak),
                                       CS::lightened(DA::CINNABAR_500, 0.22), 1.25 * m, true);
        } else {
            _spawn_center_brush_banner(QStringLiteral("huanzhuang"), QStringLiteral("庄家轮换"), DA::GOLD_300,
                                       1.25 * m, true);
        }
    } else if (key == QLatin1String("round_draw")) {
        play_sfx(QStringLiteral("draw_round"));
        if (_table) {
            _table->set_ceremony_light(QStringLiteral("ink_night"), 0.35);
            // The slow petals and the night light stay on when this function returns; it only
            // enters the mood and does not time its end.
            _table->set_slow_petals(true);
        }
        // Built before the banner so that the banner is stacked above the wash.
        build_ink_wash(m);
        _spawn_center_brush_banner(QStringLiteral("liuju"), QStringLiteral("荒庄流局 · 查叫定庄"), DA::IVORY_100,
                                   1.38 * m, true);
    }
    // The length comes from the key and m alone, not from the tweens started above. Changing a
    // banner time here does not change how long the job lasts, so the two have to be kept in step
    // by hand.
    return CT::key_moment_sec(key, m);
}

void CeremonyDirector::build_flower_card(const CeremonyJob& job, double m, const QSizeF& screen) {
    const QSizeF card_sz(310, 96);
    // The place is chosen for the final position, clear of the avoid rectangles. The card starts
    // 14 px lower and rises into it.
    const QPointF pos =
        _resolve_non_overlapping_pos(job.target_or_default(screen), card_sz, screen, job.avoid_rects);
    SceneItem card = Scene::item(_stage);
    card.set_rect(QRectF(QPointF(pos.x(), pos.y() + 14), card_sz));
    card.object()->setObjectName(QStringLiteral("FlowerCard"));
    QQuickItem* c = card.item();
    if (QQuickItem* back = ImageTint::make(CeremonyBrushBanner::BANNER_ART, FLOWER_BACK_TINT, c)) {
        back->setPosition(QPointF(0, 0));
        back->setSize(card_sz);
        back->setObjectName(QStringLiteral("FlowerBack"));
    }
    // Tile and text centred in one row, 10 px apart.
    const QString zh = QString::fromStdString(FuzhouEvaluator::kind_to_zh(job.flower_kind.toStdString()));
    OutlinedTextItem* text = outlined(c, QStringLiteral("补花 · %1").arg(zh), 24, FLOWER_TEXT, DA::INK_900, 6);
    text->setObjectName(QStringLiteral("FlowerText"));
    const double pad = std::ceil(6.0) + 1;  // the label pads its glyphs by the outline
    // The width of the glyphs alone. Centring by the full label width would count the invisible
    // padding and make the gap to the tile look wider than 10 px.
    const double text_w = text->width() - 2 * pad;
    // A label 154 wide has 140 of glyphs, so the row is 36 + 10 + 140 = 186 and x0 is (310 - 186)
    // / 2 = 62. The tile covers 62 to 98 and the glyphs begin at 108.
    const double row_w = 36 + 10 + text_w;
    const double x0 = std::round((card_sz.width() - row_w) / 2);
    if (QQuickItem* tile = TileMeshFactory::make_2d_tile_widget(job.flower_kind, false, QSizeF(36, 48), c)) {
        tile->setPosition(QPointF(x0, std::round((card_sz.height() - 48) / 2)));
        tile->setObjectName(QStringLiteral("FlowerTile"));
    }
    // 46 is the tile's width plus the gap. Taking off the padding puts the label's box at 101 in
    // the example above, and so its glyphs at 108. If no tile could be made, the text keeps this
    // place.
    text->setPosition(QPointF(x0 + 46 - pad, std::round((card_sz.height() - text->height()) / 2)));
    if (Tween* t = create_tween()) {
        // Only the middle wait is scaled by m. The rise and the fade keep 0.22 s each, so at m = 1
        // the card is gone after 1.02 s.
        t->tween_property(c, "y", pos.y(), 0.22).set_easing(QEasingCurve::OutBack)
            .tween_interval(0.58 * m)
            .tween_property(c, "opacity", 0.0, 0.22);
    }
}

void CeremonyDirector::build_tenpai_glow(const QSizeF& screen) {
    // A jade glow rising from the bottom edge, soft at both ends: strips
    // that fade out toward the sides, fuller the lower they lie.
    SceneItem band = Scene::item(_stage, {{"opacity", 0.0}});
    // On a 1280x720 screen this runs from x 204.8 to 1075.2 and from y 547.2 down to the bottom
    // edge, 172.8 high.
    band.set_rect(QRectF(QPointF(screen.width() * 0.16, screen.height() * 0.76),
                         QPointF(screen.width() * 0.84, screen.height())));
    band.object()->setObjectName(QStringLiteral("TenpaiGlow"));
    // Each strip's gradient runs sideways only, so the upward fade is made in steps by giving
    // every strip its own alpha.
    constexpr int STRIPS = 10;
    const double w = band.item()->width(), h = band.item()->height();
    for (int i = 0; i < STRIPS; ++i) {
        QColor c = DA::JADE_500;
        // The power keeps the upper strips faint: the first has alpha 0.1^1.6, about 0.03, the
        // fifth about 0.33, the last 1. The band's own opacity multiplies this and peaks at 0.38,
        // so the lowest strip never shows stronger than that.
        c.setAlphaF(float(std::pow((i + 1.0) / STRIPS, 1.6)));
        QObject* obj = SceneFactory::create_from_qml(
            "import QtQuick\n"
            "Rectangle { property color glow\n"
            "  gradient: Gradient { orientation: Gradient.Horizontal\n"
            "    GradientStop { position: 0.0; color: \"transparent\" }\n"
            "    GradientStop { position: 0.22; color: glow }\n"
            "    GradientStop { position: 0.78; color: glow }\n"
            "    GradientStop { position: 1.0; color: \"transparent\" } } }\n",
            band.item(), {{"glow", c}});
        auto* strip = qobject_cast<QQuickItem*>(obj);
        // The cast gives null both when creation failed and when the object is not an item;
        // deleting a null pointer does nothing. The replacement has the same colour and alpha but
        // hard side edges.
        if (!strip) {
            delete obj;
            strip = Scene::rectangle(band.item(), c).item();
        }
        // Both edges are rounded by the same formula, so one strip's end is exactly the next one's
        // start. At a height of 172.8 the first covers 0 to 17 and the second 17 to 35. Since the
        // strips are translucent, an overlap or a gap would show as a line.
        const double y0 = std::round(h * i / STRIPS), y1 = std::round(h * (i + 1) / STRIPS);
        strip->setPosition(QPointF(0, y0));
        strip->setSize(QSizeF(w, y1 - y0));
    }
    if (Tween* t = create_tween()) {
        // Two steps, one after the other: up in 0.2 s, then out in 0.65 s. Neither is scaled by m,
        // so the glow lasts 0.85 s at any pace.
        t->tween_property(band.item(), "opacity", 0.38, 0.2).tween_property(band.item(), "opacity", 0.0, 0.65);
    }
}

void CeremonyDirector::build_ink_wash(double m) {
    const QUrl url = DA::get_shader(INK_WASH_SHADER);
    // Without the shader an empty item stands in: a bare rectangle would be
    // white over the whole table.
    SceneItem wash = url.isEmpty() ? Scene::item(_stage)
                                   : Scene::item_from_file(url, _stage,
                                                           {{"spread", 0.0}, {"edge_tint", DRAW_EDGE_TINT}});
    // A shader that is present but yields no item is covered too, so wash is set up the same way
    // below in either case.
    if (!wash) wash = Scene::item(_stage);
    wash.set_rect(QRectF(QPointF(0, 0), screen_size()));
    // Holds the wash at 72 percent, so the table stays visible through it even where the ink is
    // full.
    wash.set_opacity(0.72);
    wash.object()->setObjectName(QStringLiteral("DrawInkWash"));
    if (!url.isEmpty()) {
        if (Tween* t = create_tween()) {
            t->tween_property(wash.item(), "spread", 1.2, 0.65 * m).set_easing(QEasingCurve::OutCubic);
        }
    }
}

// ============================================================= win cut-in

double CeremonyDirector::_play_t3_win(const CeremonyJob& job, double m) {
    // An empty key becomes "ronghe" before the style is looked up. A key that win_style does not
    // know gets its plain style: no sound, no table effect, and gold rather than red for the ring
    // and the band.
    const QString key = job.key.isEmpty() ? QStringLiteral("ronghe") : job.key;
    const CS::WinStyle style = CS::win_style(key);
    const QSizeF screen = screen_size();
    // Read once and used for the whole cut-in, so the shockwave and the figure agree.
    const bool rm = reduce_motion();

    // Focus: the table below drained of colour.
    if (_focus) {
        // Asked first because setProperty on an undeclared name would only add a dynamic property
        // that no binding reads.
        if (_table && SceneFactory::has(_focus, QStringLiteral("source"))) {
            if (QQuickItem* src = _table->focus_source()) {
                _focus->setProperty("source", QVariant::fromValue(src));
                // The 3D view renders into a texture whose rows run bottom
                // up under OpenGL.
                QQuickWindow* w = src->window();
                // An item not yet placed in a scene has no window; the picture is then left
                // unflipped.
                const bool gl = w && w->rendererInterface() &&
                                w->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL;
                _focus->setProperty("flip_y", gl ? 1.0 : 0.0);
                // Over an opaque view the drained copy hides everything
                // below it (the view's own quad, the heads-up display):
                // drawn without blending, the renderer skips all of that.
                // The picture is the same.
                _focus->setProperty("blending", !draws_opaque(src));
            }
        }
        // Shown only after the source and its flags are set, so the overlay does not appear with
        // an earlier win's settings.
        _focus->setVisible(true);
        if (SceneFactory::has(_focus, QStringLiteral("strength"))) {
            if (Tween* t = create_tween()) t->tween_property(_focus, "strength", 0.75, 0.14);
        }
    }
    if (_table) {
        // The order of the stage pieces below matters, but these table calls act on the 3D scene
        // and lie under all of them. The camera takes 0.55 s times m to reach the winner's pose.
        _table->set_ceremony_light(style.light, 0.25);
        const CS::CameraPose cam = CS::win_camera(job.winner_rel);
        _table->enter_cinematic_camera(cam.position, cam.look_target, cam.fov, 0.55 * m);
    }
    if (!style.cue.isEmpty()) play_sfx(style.cue);
    if (_table) {
        // The arrow flies from the loser's seat to the winner's. The gold flight is started
        // without a landing callback, so unlike the "kai_jin" moment a win does not fire
        // job.on_land.
        switch (style.effect) {
        case CS::WinEffect::ZimoSlam: _table->play_zimo_slam_3d(job.winner_rel, job.gold_kind, true); break;
        case CS::WinEffect::RonArrow: _table->play_ron_arrow_3d(job.loser_rel, job.winner_rel); break;
        case CS::WinEffect::GoldFlight: _table->play_kaijin_3d_flight(job.gold_kind); break;
        case CS::WinEffect::None: break;
        }
    }

    // Vignette.
    QQuickItem* vignette =
        DA::make_gradient_fade_material(2, QColor::fromRgbF(0.025f, 0.032f, 0.055f, 0.86f), 0.18, 1.05, _stage);
    if (!vignette) vignette = Scene::rectangle(_stage, QColor::fromRgbF(0.025f, 0.032f, 0.055f, 0.62f)).item();
    const QRectF full(QPointF(0, 0), screen);
    SceneItem(vignette).set_rect(full);
    vignette->setOpacity(0.0);
    vignette->setObjectName(QStringLiteral("WinVignette"));
    if (Tween* t = create_tween()) t->tween_property(vignette, "opacity", 1.0, 0.18);

    // Shockwave.
    const QUrl wave_url = rm ? QUrl() : DA::get_shader(SHOCKWAVE_SHADER);
    // Reduced motion leaves the address empty, so it takes the same way out as a missing shader:
    // no ring at all.
    if (!wave_url.isEmpty()) {
        const QColor ring = style.discard_win ? QColor::fromRgbF(0.95f, 0.34f, 0.28f, 1.0f) : DA::GOLD_300;
        SceneItem wave = Scene::item_from_file(
            wave_url, _stage,
            {{"center", QPointF(0.5, 0.5)}, {"strength", 0.045}, {"ring_tint", ring}, {"radius", 0.0}});
        if (wave) {
            wave.set_rect(full);
            wave.object()->setObjectName(QStringLiteral("WinShockwave"));
            if (Tween* t = create_tween()) {
                // Spent, it costs a full-screen pass a frame for nothing.
                QQuickItem* w = wave.item();
                t->tween_property(w, "radius", 1.25, 0.52).set_easing(QEasingCurve::OutCubic)
                    .tween_callback([w] { w->setVisible(false); });
            }
        }
    }

    // Slash band across the width.
    const QColor primary = style.discard_win ? QColor::fromRgbF(0.36f, 0.06f, 0.08f, 0.9f)
                                             : QColor::fromRgbF(0.18f, 0.14f, 0.07f, 0.9f);
    // Created after the vignette and the ring, and so drawn above them; the figure and the banner
    // follow and lie over the band. It runs from 19 to 71 percent of the screen's height.
    QQuickItem* band = make_slash_band(_stage, primary, WIN_SECONDARY, 0.065, 0.22);
    band->setPosition(QPointF(0, screen.height() * 0.19));
    band->setSize(QSizeF(screen.width(), screen.height() * 0.52));

    build_cutin_figure(job, style, screen, rm);

    // The banner is given 0.15 s less than the whole cut-in, so its time runs out before the job's
    // does.
    const double length = CT::win_sec(m);
    _spawn_center_brush_banner(style.glyph, CS::win_banner_text(style, job.winner_name, job.score_delta), style.ink,
                               length - 0.15, true, true);
    return length;
}

void CeremonyDirector::build_cutin_figure(const CeremonyJob& job, const CeremonyStyles::WinStyle& style,
                                          const QSizeF& screen, bool rm) {
    const QString path = CUTIN_DIR + job.char_id + QStringLiteral(".png");
    const QSizeF art = ImageTint::image_size(path);
    // A character without a cut-in picture gets no figure, and with it no foil, shake or hit-stop,
    // which are all started further down. The band and the banner still play.
    if (art.isEmpty()) return;
    const QRectF box(QPointF(screen.width() * 0.16, screen.height() * 0.13),
                     QPointF(screen.width() * 0.42, screen.height() * 0.85));
    SceneItem holder = Scene::item(_stage, {{"opacity", 0.0}});
    // Starts left of its box, by 42 px under reduced motion and 124 px otherwise. The tween below
    // stops 4 px short of the box, so the figure travels 38 or 120 px.
    holder.set_rect(QRectF(QPointF(box.x() - (rm ? 42 : 124), box.y()), box.size()));
    holder.object()->setObjectName(QStringLiteral("CutinFigure"));
    QQuickItem* h = holder.item();
    // Scaling turns about this fixed point in the holder's own coordinates, not about its centre:
    // the point stays put while the figure shrinks from 1.16 to 1.
    h->setTransformOriginPoint(QPointF(160, 260));
    if (!rm) h->setScale(1.16);

    // Worked out in the holder's coordinates, so the picture moves, fades and scales with the
    // holder and needs no tween of its own.
    const QRectF fit = fit_in(art, QRectF(QPointF(0, 0), box.size()));
    QQuickItem* pic = nullptr;
    const QUrl live = DA::get_shader(CUTIN_SHADER);
    if (!live.isEmpty()) {
        const bool discard = style.discard_win;
        SceneItem fx = Scene::item_from_file(
            live, h,
            {{"rim_color", discard ? QColor::fromRgbF(1.0f, 0.42f, 0.32f, 1.0f) : QColor::fromRgbF(1.0f, 0.84f, 0.48f, 1.0f)},
             {"grade_tint", discard ? QVector4D(1.06f, 0.9f, 0.88f, 1.0f) : QVector4D(1.04f, 0.98f, 0.88f, 1.0f)},
             {"rim_strength", 0.85},
             {"wind_strength", rm ? 0.0 : 1.0}});
        if (fx && ImageTint::make_source(path, fx.item())) {
            pic = fx.item();
            // The sway follows real time, so a hit-stop does not freeze it.
            const QMetaProperty time = pic->metaObject()->property(pic->metaObject()->indexOfProperty("time"));
            // Without a "time" property the lookup yields an invalid QMetaProperty, and the figure
            // simply does not sway.
            if (_clock && time.isValid()) {
                GameClock* clock = _clock;
                // With pic as the context object, Qt drops the connection when the picture is
                // destroyed, so the handler cannot write to a dead item. The clock is the sender,
                // so it is alive whenever the handler runs.
                connect(clock, &GameClock::ticked, pic, [pic, clock, time](double, double) {
                    time.write(pic, clock->real_time());
                });
            }
        } else if (fx) {
            delete fx.object();
        }
    }
    if (!pic) pic = Scene::image(h, ImageTint::image_url(path), {{"fillMode", 1}, {"smooth", true}}).item();
    pic->setPosition(fit.topLeft());
    pic->setSize(fit.size());
    pic->setObjectName(QStringLiteral("CutinArt"));

    if (!rm) {
        // The foil sits on the stage at a fixed point, not in the holder, so it does not slide or
        // scale with the figure. Created after the holder, it is drawn above it.
        if (ParticleEmitter2D* foil = JuiceManager::spawn_gold_foil_particles(_stage, QPointF(560, 340), QSizeF(360, 80),
                                                                             26, style.ink, true, 1.3, _clock)) {
            foil->setObjectName(QStringLiteral("CutinFoil"));
        }
    }

    Tween* t = create_tween();
    // Without a tween the figure jumps to where the entrance would have ended; left alone, it
    // would stay at opacity 0.
    if (!t) {
        h->setOpacity(1.0);
        h->setX(box.x() - 4);
        h->setScale(1.0);
        return;
    }
    // The callback runs later, when the director may have been destroyed. The guarded pointer
    // turns null in that case and the shake is skipped.
    QPointer<CeremonyDirector> self = this;
    t->tween_interval(0.06);
    if (!rm) {
        t->tween_callback([self] {
            if (!self) return;
            if (Tween* shake = JuiceManager::trigger_canvas_shake(self->_stage, 11, 0.24, self->_clock)) {
                // This tween is made by JuiceManager and not by create_tween, so it has to be
                // handed to the director's tracking here.
                self->track_tween(shake);
            }
            JuiceManager::trigger_hitstop(self->_clock, 0.06);
        });
    }
    // After the short wait the fade and the slide run together as one step. Under reduced motion
    // this is the whole entrance.
    t->tween_property(h, "opacity", 1.0, 0.16).set_easing(QEasingCurve::OutExpo)
        .parallel().tween_property(h, "x", box.x() - 4, 0.22).set_easing(QEasingCurve::OutExpo);
    if (!rm) {
        // Joins the fade and slide step, so it has to be added before the drift, which opens a new
        // step: 18 px to the right over 1.25 s.
        t->parallel().tween_property(h, "scale", 1.0, 0.24).set_easing(QEasingCurve::OutExpo);
        t->tween_property(h, "x", box.x() + 14, 1.25).set_easing(QEasingCurve::OutQuint);
    }
}

// ============================================================== big hand

double CeremonyDirector::_play_t4_big_hand(const CeremonyJob& job, double m) {
    play_sfx(QStringLiteral("win_yakuman"));
    // Decided before this showing joins the seen set, so the first big
    // hand of a theme in a run always plays in full.
    QSet<QString>& seen = seen_yakuman();
    // Cut short by the reduced motion setting, or when seen themes are to be skipped and this one
    // has been shown. With skipping on, a theme's first hand plays in full and its second reduced,
    // while another theme's first is full again.
    const bool reduced = reduce_motion() || (auto_skip_seen() && seen.contains(job.theme_key));
    // Added whether or not this showing was reduced, so a reduced one counts as seen too.
    seen.insert(job.theme_key);
    const CinematicResult r =
        CinematicYakuman::stage_3d_cinematic(job.theme_key, table(), stage_overlay(), job.winner_name, job.char_id,
                                             job.winning_hand, job.gold_kind, m, reduced,
                                             CinematicServices{clock(), settings(), audio(), {}});
    // The cinematic starts its own tweens; tracking them here puts them under the director's
    // control like those of the other stagers.
    for (const QPointer<Tween>& t : r.tweens) track_tween(t.data());
    // A cinematic that reports no length gets the fallback, and a longer one than the maximum is
    // held to the maximum.
    return std::min(CT::BIG_HAND_MAX_SEC, r.total_sec.value_or(CT::BIG_HAND_FALLBACK_SEC));
}
