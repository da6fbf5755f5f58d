/*
 * Builds the settlement page once, in the constructor, on a stage of fixed size that relayout()
 * scales and centres in the window. The builders read one derived model and place their items in
 * stage pixels. Each animated element registers through entry() a tween and a snap, a function
 * that puts it straight into its end state. While _settled is false, the first left press or
 * touch, on the page or on a child, runs complete(), which kills the tweens, runs the snaps and
 * finishes the arcs. Once the footer has faded in, _settled is true and presses reach the buttons.
 */
#include "settlement_panel.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>

#include "app_config.h"
#include "audio_manager.h"
#include "dozidez_avezo.h"
#include "dozidez_avezo_stylers.h"
#include "game_clock.h"
#include "game_state.h"
#include "image_tint.h"
#include "juice_manager.h"
#include "prefetched_pictures.h"
#include "resource_locator.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "score_transfer_arc_overlay.h"
#include "style_box_item.h"
#include "tile_card_item.h"
#include "tween.h"
#include "ui_button.h"

using DA = DozidezAvezo;
using DAS = DozidezAvezoStylers;

namespace {

// The stage's columns and rows, in stage pixels.
constexpr double MARGIN = 36;
constexpr double COL_GAP = 24;
constexpr double INNER = 28;  // the result column's inner margin
constexpr QSizeF HAND_TILE{36, 50};
constexpr QSizeF FLOWER_TILE{30, 40};
constexpr double TILE_GAP = 3;
constexpr double WIN_GAP = 12;
// Offsets count from the top of the result column. The body ends at 122 + 334 = 456, 12 above the
// seat cards; these end at 468 + 96 = 564, 20 above the footer. Nothing flows here, so a taller
// part means moving the ones below it by hand.
constexpr double BODY_Y = 122, BODY_H = 334;
constexpr double CARDS_Y = 468, CARD_H = 96;
constexpr double FOOTER_Y = 584;
constexpr double STAMP_PX = 134;

QFont font_px(const QFont& base, int px) {
    QFont f = base;
    f.setPixelSize(px);
    return f;
}

SceneItem text(QQuickItem* parent, const QString& s, const QFont& font, const QColor& color, const QString& name,
               const QVariantMap& extra = {}) {
    // Plain text, so a player name that holds markup is drawn as typed. The extra properties go in
    // last and replace a default with the same key.
    QVariantMap props{{"font", font}, {"color", color}, {"textFormat", 0 /* PlainText */}, {"renderType", 1}};
    for (auto it = extra.begin(); it != extra.end(); ++it) props.insert(it.key(), it.value());
    SceneItem t = Scene::text(parent, s, props);
    t.object()->setObjectName(name);
    return t;
}

QQuickItem* box(QQuickItem* parent, const StyleBox& b, const QRectF& r, const QString& name) {
    SceneItem holder = Scene::item(parent);
    holder.object()->setObjectName(name);
    holder.set_pos(r.x(), r.y()).set_size(r.width(), r.height());
    new StyleBoxItem(b, holder.item());
    return holder.item();
}

// A picture item covering `r`, drawn whole (aspect kept, bottom-aligned).
// Loaded at twice the size it covers on the stage (the stage is scaled up on
// big windows), not mipmapped: the software renderer would build the mipmaps
// of the full-size picture on the settlement's first frame. `natural` is the
// file's size when the caller has read it already.
QQuickItem* picture(QQuickItem* parent, const QString& path, const QRectF& r, QSize natural = {}) {
    const QString real = ResourceLocator::resolve(path);
    // Null means there is no such file; callers have to check before they use the item.
    if (real.isEmpty()) return nullptr;
    const QUrl url = PrefetchedPictures::url(real);
    // Reads the size from the file only when the caller did not pass it, without decoding the
    // picture.
    if (!natural.isValid()) natural = QImageReader(real).size();
    const QSize load = Scene::load_size(parent, r.size() * 2, natural);
    SceneItem img = Scene::image(parent, url, {{"fillMode", 1 /* PreserveAspectFit */}, {"smooth", true},
                                               {"asynchronous", false}, {"sourceSize", load},
                                               {"verticalAlignment", 64 /* AlignBottom */}});
    img.set_pos(r.x(), r.y()).set_size(r.width(), r.height());
    img.item()->setAcceptedMouseButtons(Qt::NoButton);
    return img.item();
}

// The rectangle of a picture of size `pic` fitted into `r`, bottom-aligned.
QRectF fit_bottom(const QSizeF& pic, const QRectF& r) {
    // An unknown size would divide by zero below, so the whole area is used instead.
    if (pic.isEmpty()) return r;
    // The smaller ratio makes both sides fit. A 400x800 picture in a 200x500 area at the origin
    // gets k = min(0.5, 0.625) = 0.5, so it covers 200x400 and starts at y = 100, standing on the
    // bottom edge. A small picture is enlarged by the same rule.
    const double k = std::min(r.width() / pic.width(), r.height() / pic.height());
    const QSizeF s = pic * k;
    return QRectF(r.x() + (r.width() - s.width()) / 2, r.bottom() - s.height(), s.width(), s.height());
}

}  // namespace

SettlementPanel::SettlementPanel(const PlayerView& view, const QStringList& names, const QStringList& chars,
                                 Callbacks callbacks, const TableModals::Services& services, QQuickItem* parent)
    : QQuickItem(parent), _names(names), _cb(std::move(callbacks)), _svc(services) {
    setObjectName(QStringLiteral("SettlementModal"));
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
    // Lets childMouseEventFilter() see presses meant for the buttons and the scroll area before
    // they do, so that a press during the entrance can finish it.
    setFiltersChildMouseEvents(true);
    setSize(QSizeF(STAGE_W, STAGE_H));
    ModalHints hints;
    hints.ratio = QSizeF(1.0, 1.0);
    hints.max_w = 2400;
    hints.dismiss_on_backdrop = false;
    hints.fullscreen_stage = true;
    hints.attach_to(this);
    const AppConfig* c = config();
    // The model and _reduced must both be set before build(): the builders read the first, and
    // entry() reads the second to choose between a tween and the end state.
    _m = SettlementModel::derive(view, names, chars,
                                 c ? c->player_character_id : AppConfig::DEFAULT_SEAT_CHARACTERS[0]);
    _reduced = reduce_motion();
    // The big pictures (the winner's figure, the stamp, the four badges'
    // cut-outs) decode on worker threads while the page is built, instead of
    // one after the other as each image is made; the images still load at
    // once, so the page's first frame shows them.
    QStringList pictures{STAMP_ART};
    for (const SettlementModel::SeatCard& sc : _m.cards) pictures << CUTOUT_DIR + sc.char_id + QStringLiteral(".png");
    pictures << CUTOUT_DIR + _m.winner_char + QStringLiteral(".png");
    PrefetchedPictures::install(SceneFactory::engine());
    // Paths are resolved and duplicates dropped first, because the winner's cut-out is normally
    // one of the seats' cut-outs as well, and each file should be prefetched and dropped once.
    QStringList files;
    for (const QString& p : pictures)
        if (const QString real = ResourceLocator::resolve(p); !real.isEmpty() && !files.contains(real)) files << real;
    for (const QString& f : files) PrefetchedPictures::prefetch(f);
    build();
    // Only after build(), where the images are made with asynchronous loading off and take their
    // pictures at once.
    for (const QString& f : files) PrefetchedPictures::drop(f);
    sfx(QStringLiteral("coin"));
    // Under reduce motion nothing is left to finish, so the very first press goes to the button
    // under it.
    if (_reduced) _settled = true;
}

SettlementPanel::~SettlementPanel() {
    // The tweens are made by the clock and write to this panel's child items. They are stopped
    // here, before the base class destructor takes the children away.
    for (Entry& e : _entries)
        if (e.tween) e.tween->kill();
    if (_flash_tween) _flash_tween->kill();
}

bool SettlementPanel::reduce_motion() const {
    const AppConfig* c = config();
    // Without a config the page is animated.
    return c && c->reduce_motion;
}
// In these four accessors a service handed to the constructor wins over the shared instance.
GameClock* SettlementPanel::clock() const { return _svc.clock ? _svc.clock : GameClock::instance(); }
AppConfig* SettlementPanel::config() const { return _svc.config ? _svc.config : AppConfig::instance(); }
AudioManager* SettlementPanel::audio() const { return _svc.audio ? _svc.audio : AudioManager::instance(); }
GameState* SettlementPanel::state() const { return _svc.state ? _svc.state : GameState::instance(); }

void SettlementPanel::sfx(const QString& cue, double pitch, double db) {
    if (AudioManager* a = audio()) a->play_sfx(cue, pitch, db);
}

QQuickItem* SettlementPanel::seat_card(int seat) const {
    // _cards runs parallel to _m.cards, as build_seat_row() adds one item per model card in the
    // same order. The lookup is therefore valid only after that row is built, and a seat without a
    // card gives null.
    for (std::size_t i = 0; i < _m.cards.size(); ++i)
        if (_m.cards[i].seat == seat) return _cards[i];
    return nullptr;
}

// One entrance element: a tween bound to the panel (null under reduce
// motion, where the element is built in its end state) and its snap.
Tween* SettlementPanel::entry(std::function<void()> snap) {
    // The snap runs at once and no entry is stored. Callers must therefore set the start state
    // (opacity 0, large scale) only inside the branch that got a tween; set outside it, the
    // element would stay hidden under reduce motion.
    if (_reduced) {
        if (snap) snap();
        return nullptr;
    }
    Tween* t = clock()->create_tween();
    t->bind_to(this);
    // The snap is kept even after its tween has run to the end, and complete() runs it again then.
    // A snap must only set end values, never add to them or play a sound.
    _entries.push_back({t, std::move(snap)});
    return t;
}

// ------------------------------------------------------------------ build

void SettlementPanel::build() {
    // Siblings with equal z are painted in the order they are made, so the backdrop comes before
    // the stage. The arcs come after the result column because they look up its seat cards, and
    // relayout() is last because it sizes what the other steps made.
    build_backdrop();
    SceneItem stage = Scene::item(this);
    stage.object()->setObjectName(QStringLiteral("SettlementStage"));
    stage.set_size(STAGE_W, STAGE_H);
    // relayout() computes the position of the scaled stage's top left corner, which holds only if
    // scaling leaves that corner in place.
    stage.item()->setTransformOrigin(QQuickItem::TopLeft);
    _stage = stage.item();

    const double avail = STAGE_W - 2 * MARGIN - COL_GAP;
    // The winner's column takes 0.42 of 1.37 parts, about 31 % of the free width, and the result
    // column gets the rest. Both widths, the gap and the two margins add up to STAGE_W.
    const double win_w = std::round(avail * 0.42 / 1.37);
    SceneItem win = Scene::item(_stage);
    win.object()->setObjectName(QStringLiteral("SettlementWinnerColumn"));
    win.set_pos(MARGIN, MARGIN).set_size(win_w, STAGE_H - 2 * MARGIN);
    build_winner_column(win.item());

    SceneItem res = Scene::item(_stage);
    res.object()->setObjectName(QStringLiteral("SettlementResult"));
    res.set_pos(MARGIN + win_w + COL_GAP, MARGIN).set_size(avail - win_w, STAGE_H - 2 * MARGIN);
    _result = res.item();
    build_result_column(_result);
    build_arcs();
    relayout();
}

void SettlementPanel::build_backdrop() {
    // Opaque: the page hides the table entirely, and the renderer skips what lies under it.
    SceneItem dark = Scene::rectangle(this, QColor::fromRgbF(0.03f, 0.02f, 0.045f, 1.0f));
    dark.object()->setObjectName(QStringLiteral("SettlementBackdrop"));
    _backdrop = dark.item();
    // The vignette is optional: when no material comes back, _vignette is left as it was and
    // relayout() skips it.
    if (QQuickItem* v = DA::make_gradient_fade_material(2, QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.78f), 0.35, 1.0, this)) {
        v->setObjectName(QStringLiteral("SettlementVignette"));
        _vignette = v;
    }
    for (int i = 0; i < 2; ++i) {
        SceneItem rule = Scene::rectangle(this, QColor::fromRgbF(0.86f, 0.70f, 0.40f, 0.55f));
        // relayout() finds the two lines by this name prefix among the panel's direct children, so
        // the prefix and the parent must not change on one side alone.
        rule.object()->setObjectName(QStringLiteral("SettlementRule%1").arg(i));
    }
}

void SettlementPanel::relayout() {
    const double w = width(), h = height();
    // The setSize() call in the constructor can lead here through geometryChange() before build()
    // has made any item, so each pointer is checked.
    if (_backdrop) _backdrop->setSize(QSizeF(w, h));
    if (_vignette) _vignette->setSize(QSizeF(w, h));
    int i = 0;
    for (QQuickItem* c : childItems()) {
        if (!c->objectName().startsWith(QLatin1String("SettlementRule"))) continue;
        c->setSize(QSizeF(std::max(0.0, w - 80), 1));
        // The first line found goes near the top, the next near the bottom. With a window 1000
        // wide and 600 high both are 920 wide at x = 40, at y = 14 and y = 585.
        c->setPosition(QPointF(40, i++ == 0 ? 14 : h - 15));
    }
    if (_stage) {
        // The smaller ratio shows the whole stage; the spare space is split evenly on both sides.
        // A window as high as the stage but twice as wide gives k = 1 and leaves half a stage
        // width free left and right. The floor of 0.1 keeps the scale above zero for a tiny or
        // empty window.
        const double k = std::max(0.1, std::min(w / STAGE_W, h / STAGE_H));
        _stage->setScale(k);
        _stage->setPosition(QPointF((w - STAGE_W * k) / 2, (h - STAGE_H * k) / 2));
    }
    // The overlay belongs to the panel, not to the stage, so it takes the window's size and is not
    // scaled with the cards.
    if (_arcs) _arcs->setSize(QSizeF(w, h));
}

void SettlementPanel::geometryChange(const QRectF& now, const QRectF& old) {
    QQuickItem::geometryChange(now, old);
    if (now.size() != old.size()) relayout();
}

void SettlementPanel::build_winner_column(QQuickItem* col) {
    const double w = col->width(), h = col->height();
    // Tests won rather than drawn, so a view without a result also gets the glyph and not a
    // winner's picture.
    if (!_m.won) {
        SceneItem glyph = text(col, QStringLiteral("流\n局"), font_px(DA::get_font(), 132), DA::IVORY_100,
                               QStringLiteral("SettlementDrawGlyph"),
                               {{"horizontalAlignment", 4}, {"lineHeight", 1.05}, {"style", 1 /* Outline */},
                                {"styleColor", QColor(0x12, 0x05, 0x0a)}});
        glyph.item()->setWidth(w);
        // The height is measured from the laid out text. The glyph sits 40 above the centre to
        // make room for the note, which follows 18 below it.
        const double gh = glyph.item()->implicitHeight();
        glyph.set_pos(0, (h - gh) / 2 - 40);
        SceneItem note = text(col, QStringLiteral("荒牌连庄"), font_px(DA::get_font(), DA::FONT_MODAL_TITLE),
                              DA::GOLD_300, QStringLiteral("SettlementDrawNote"), {{"horizontalAlignment", 4}});
        note.item()->setWidth(w);
        note.set_pos(0, (h - gh) / 2 - 40 + gh + 18);
        return;
    }
    // The character's picture: the cut-out (through the live shader when it
    // is there), else the record's hero or avatar picture, else none.
    const CharacterRecord& ch = AppConfig::get_character(_m.winner_char);
    const QRectF area(0, 0, w, h);
    const QString cutout = CUTOUT_DIR + _m.winner_char + QStringLiteral(".png");
    QQuickItem* art = nullptr;
    if (TableModals::picture_present(cutout)) {
        // One read of the size serves both the fitted rectangle and picture(), which would
        // otherwise open the file again.
        const QSizeF natural = ImageTint::image_size(cutout);
        const QRectF r = fit_bottom(natural, area);
        art = picture(col, cutout, r, natural.toSize());
        const QUrl live = DA::get_shader(LIVE_SHADER);
        if (art && !live.isEmpty()) {
            // Stretching does not distort here, because r already has the picture's proportions
            // when its size is known. The shader item below gets the same rectangle and so covers
            // exactly what the plain picture would.
            SceneFactory::set(art, QStringLiteral("fillMode"), 0);
            if (auto* mat = qobject_cast<QQuickItem*>(SceneFactory::create_from_file(
                    live, col,
                    {{"source", QVariant::fromValue<QObject*>(art)}, {"is_cutout", true}, {"rim_strength", 0.52}}))) {
                mat->setPosition(r.topLeft());
                mat->setSize(r.size());
                mat->setAcceptedMouseButtons(Qt::NoButton);
                // The picture is hidden but must stay alive, since the shader item draws from it
                // as its source. If that item cannot be made, this branch is skipped and the plain
                // picture stays visible.
                art->setVisible(false);
                art = mat;
            }
        }
    } else {
        const QString alt = !ch.hero.isEmpty() ? ch.hero : ch.avatar;
        if (TableModals::picture_present(alt)) art = picture(col, alt, area);
    }
    // The name goes to whichever item is on show, the shader item or the picture. With no picture
    // at all the column keeps just the plate.
    if (art) art->setObjectName(QStringLiteral("SettlementWinnerArt"));

    // The plate over the picture's lower quarter.
    const double ph = std::round(h * 0.25);
    QQuickItem* plate = box(col, DA::make_panel_box(QColor::fromRgbF(0.05f, 0.03f, 0.06f, 0.86f), DA::GOLD_500, 14, 1),
                            QRectF(0, h - ph, w, ph), QStringLiteral("SettlementPlate"));
    SceneItem badge_box = Scene::item(plate);
    SceneItem badge = text(badge_box.item(), _m.badge, font_px(DA::get_font(), DA::FONT_BODY), DA::IVORY_100,
                           QStringLiteral("SettlementBadge"));
    // The box is sized from the measured text: 12 free on the left and right, 4 above and below. A
    // badge text 80x20 gives a box of 104x28.
    const QSizeF bs(badge.item()->implicitWidth() + 24, badge.item()->implicitHeight() + 8);
    badge_box.set_pos(16, 14).set_size(bs.width(), bs.height());
    new StyleBoxItem(DA::make_panel_box(QColor(0x8a, 0x1c, 0x1c), DA::GOLD_300, bs.height() / 2, 1, 0, 0),
                     badge_box.item());
    badge.set_pos(12, 4);
    // The background was made after the text and would be painted over it at equal z.
    badge.item()->setZ(1);
    SceneItem line = text(plate, _m.plate_line, font_px(DA::get_font(), DA::FONT_SECTION), DA::GOLD_300,
                          QStringLiteral("SettlementPlateLine"), {{"elide", 1}, {"width", w - 32}});
    line.set_pos(16, 14 + bs.height() + 8);
    SceneItem quote = text(plate, _m.quote, font_px(DA::get_sans_font(), DA::FONT_META), DA::IVORY_400,
                           QStringLiteral("SettlementQuote"),
                           {{"wrapMode", 4 /* WrapAtWordBoundaryOrAnywhere */}, {"width", w - 32},
                            {"maximumLineCount", 2}, {"elide", 1}});
    quote.set_pos(16, line.item()->y() + line.item()->implicitHeight() + 6);
}

void SettlementPanel::build_result_column(QQuickItem* col) {
    const double w = col->width(), h = col->height();
    // The paper panel, tilted, behind everything of the column.
    SceneItem paper = Scene::item(col);
    paper.object()->setObjectName(QStringLiteral("SettlementPaper"));
    paper.set_pos(-6, 4).set_size(w + 12, h - 8);
    paper.item()->setRotation(-5);
    paper.item()->setZ(-1);
    new StyleBoxItem(DA::make_imperial_panel_box(true, 24, 18), paper.item());
    _paper = paper.item();
    {
        // The snap may run long after this function has returned, so it holds a guarded pointer
        // and a copy of the resting x, not references to locals.
        QPointer<QQuickItem> p = _paper;
        const double x0 = _paper->x();
        if (Tween* t = entry([p, x0] {
                if (!p) return;
                p->setX(x0);
                p->setOpacity(0.86);
            })) {
            // The start state is set right away, so the paper is never drawn in its final place
            // before the tween's first step. It comes to rest at opacity 0.86, not 1, and the snap
            // must agree with that.
            _paper->setX(x0 + 90);
            _paper->setOpacity(0);
            t->tween_property(_paper, "x", x0, 0.28).from(x0 + 90).set_easing(QEasingCurve::OutExpo)
                .parallel().tween_property(_paper, "opacity", 0.86, 0.24).from(0.0).set_easing(QEasingCurve::OutExpo);
        }
    }
    // A dark wash over a textured paper keeps light text readable on it (the
    // flat fallback is dark already: no second full-size layer to fill).
    if (!DA::get_ui_tex(QStringLiteral("ui_haitang_panel_lg")).isNull()) {
        QQuickItem* wash = box(col, DA::make_panel_box(QColor::fromRgbF(0.06f, 0.035f, 0.05f, 0.72f),
                                                       QColor::fromRgbF(0.86f, 0.7f, 0.4f, 0.35f), 16, 1),
                               QRectF(10, 10, w - 20, h - 20), QStringLiteral("SettlementWash"));
        // Between the paper at -1 and the column's texts at 0.
        wash->setZ(-0.5);
    }

    // header
    const double iw = w - 2 * INNER;
    SceneItem sub = text(col, _m.sub_line, font_px(DA::get_sans_font(), DA::FONT_SECTION), DA::COLOR_GOLD,
                         QStringLiteral("SettlementSubLine"), {{"elide", 1}, {"width", iw}});
    sub.set_pos(INNER, 26);
    SceneItem title = text(col, _m.title, font_px(DA::get_calligraphy_font(), 46),
                           _m.title_gold ? DA::GOLD_300 : DA::IVORY_100, QStringLiteral("SettlementTitle"),
                           {{"style", 1 /* Outline */}, {"styleColor", QColor(0x12, 0x05, 0x0a)}});
    title.set_pos(INNER, 54);
    SceneItem pill = Scene::item(col);
    pill.object()->setObjectName(QStringLiteral("SettlementPillBox"));
    SceneItem pill_text = text(pill.item(), _m.pill, font_px(DA::get_calligraphy_font(), 20),
                               _m.drawn ? DA::IVORY_400 : DA::GOLD_300, QStringLiteral("SettlementPill"));
    const QSizeF ps(pill_text.item()->implicitWidth() + 22, pill_text.item()->implicitHeight() + 6);
    pill.set_size(ps.width(), ps.height());
    // The pill follows the title's measured width and is centred on its height: a title 60 high
    // and a pill 30 high give y = 54 + 15 = 69. Both must have their text before this line.
    pill.set_pos(INNER + title.item()->implicitWidth() + 16,
                 54 + (title.item()->implicitHeight() - ps.height()) / 2);
    auto* pill_bg = new StyleBoxItem(_m.drawn ? DA::make_panel_box(DA::LACQUER_800, DA::HAIRLINE, ps.height() / 2, 1, 0, 0)
                                              : DA::make_panel_box(QColor(0x7a, 0x16, 0x18), DA::GOLD_500,
                                                                   ps.height() / 2, 1, 0, 0),
                                     pill.item());
    pill_bg->setZ(-1);
    pill_text.set_pos(11, 3);

    // body
    if (_m.won) {
        QQuickItem* body = build_body(col, iw);
        body->setPosition(QPointF(INNER, BODY_Y));
    }
    build_seat_row(col, CARDS_Y, iw);
    build_footer(col, FOOTER_Y, iw);
    build_stamp(col);
}

QQuickItem* SettlementPanel::build_body(QQuickItem* col, double width) {
    SceneItem holder = Scene::item(col);
    holder.object()->setObjectName(QStringLiteral("SettlementBody"));
    holder.set_size(width, BODY_H);
    const ModalScroll scroll = DAS::make_modal_scroll(10, holder.item());
    QQuickItem* column = scroll.content;
    const double cw = width - 24;

    // 1. the hand
    const std::size_t n = _m.sorted_tiles.size();
    if (n > 0 || _m.winning_tile) {
        // Each tile takes its width plus a gap, less the gap after the last one. For 13 tiles and
        // a winning tile this is 13 * 39 - 3 + 12 + 36 = 552.
        const double row_w = n * (HAND_TILE.width() + TILE_GAP) - (n > 0 ? TILE_GAP : 0) +
                             (_m.winning_tile ? WIN_GAP + HAND_TILE.width() : 0);
        SceneItem hb = Scene::item(column);
        hb.object()->setObjectName(QStringLiteral("SettlementHandBox"));
        hb.set_size(cw, HAND_TILE.height() + 28);
        new StyleBoxItem(DA::make_imperial_panel_box(false, 8, 8), hb.item());
        QPointer<QQuickItem> hbp = hb.item();
        // The tiles are children of this box, so its fade also dims them while their own tweens
        // run.
        if (Tween* t = entry([hbp] { if (hbp) hbp->setOpacity(1); })) {
            hbp->setOpacity(0);
            t->tween_property(hbp, "opacity", 1.0, 0.22).from(0.0).set_easing(QEasingCurve::OutExpo);
        }
        // Centred, but never closer than 8 to the left edge; a row wider than the box runs out on
        // the right.
        double x = std::max(8.0, (cw - row_w) / 2);
        const double y = 14;
        auto add_tile = [&](const Tile& tile, bool winning, double delay, double scale_from, double fade, double grow) {
            // The check for an empty gold comes first, so that without a gold no tile can match by
            // an empty kind.
            const bool gold = !_m.gold.empty() && tile.kind == _m.gold;
            auto* card = new TileCardItem(QString::fromStdString(tile.kind), gold, HAND_TILE, hbp);
            card->setObjectName(winning ? QStringLiteral("SettlementWinningTile") : QStringLiteral("SettlementHandTile"));
            card->setProperty("tile_id", tile.id);
            // x is captured by reference: the caller advances it between calls, and each tile
            // takes the value it has at that moment.
            card->setPosition(QPointF(x, y));
            QPointer<QQuickItem> c = card;
            if (Tween* t = entry([c] {
                    if (!c) return;
                    c->setOpacity(1);
                    c->setScale(1);
                })) {
                card->setOpacity(0);
                card->setScale(scale_from);
                t->tween_property(card, "opacity", 1.0, fade).from(0.0).set_easing(QEasingCurve::OutExpo).set_delay(delay)
                    .parallel().tween_property(card, "scale", 1.0, grow).from(scale_from)
                    .set_easing(QEasingCurve::OutExpo).set_delay(delay);
            }
        };
        for (std::size_t i = 0; i < n; ++i) {
            // Tiles start 0.015 s apart, so the thirteenth starts at 0.18 s. After 13 tiles the
            // winning tile starts at 0.235 s, from a larger scale.
            add_tile(_m.sorted_tiles[i], false, 0.015 * double(i), 1.24, 0.14, 0.16);
            x += HAND_TILE.width() + TILE_GAP;
        }
        if (_m.winning_tile) {
            // The loop has already added one tile gap after the last tile, so 9 more make the 12
            // wide gap. After 13 tiles x stands at 507 + 9 = 516 from the row's start, and the
            // tile ends at 552, the width computed above. With no hand tiles the full 12 is added.
            x += WIN_GAP - (n > 0 ? TILE_GAP : 0);
            add_tile(*_m.winning_tile, true, 0.015 * double(n) + 0.04, 1.38, 0.16, 0.2);
        }
    }

    // 2. the flowers
    if (_m.flower_count > 0) {
        SceneItem row = Scene::item(column);
        row.object()->setObjectName(QStringLiteral("SettlementFlowers"));
        row.set_size(cw, FLOWER_TILE.height());
        SceneItem label = text(row.item(), QStringLiteral("花牌(%1)：").arg(_m.flower_count),
                               font_px(DA::get_sans_font(), DA::FONT_BODY), DA::IVORY_100,
                               QStringLiteral("SettlementFlowerLabel"));
        label.set_pos(8, (FLOWER_TILE.height() - label.item()->implicitHeight()) / 2);
        double x = 8 + label.item()->implicitWidth() + 6;
        // The label gives the full count while the list is capped: 14 flowers read as 14 but show
        // 12 tiles.
        for (const Tile& f : _m.shown_flowers) {
            auto* card = new TileCardItem(QString::fromStdString(f.kind), false, FLOWER_TILE, row.item());
            card->setObjectName(QStringLiteral("SettlementFlowerTile"));
            card->setPosition(QPointF(x, 0));
            x += FLOWER_TILE.width() + TILE_GAP;
        }
    }

    // 3. the ledger
    if (!_m.ledger.empty()) {
        SceneItem grid = Scene::item(column);
        grid.object()->setObjectName(QStringLiteral("SettlementLedger"));
        const double row_h = 28;
        grid.set_size(cw, row_h * double(_m.ledger.size()));
        for (std::size_t i = 0; i < _m.ledger.size(); ++i) {
            const SettlementModel::LedgerRow& lr = _m.ledger[i];
            SceneItem row = Scene::item(grid.item());
            row.object()->setObjectName(QStringLiteral("SettlementLedgerRow"));
            row.set_pos(0, row_h * double(i)).set_size(cw, row_h);
            // The label ends at cw - 128 and the value starts at cw - 122, so a long label is
            // elided instead of running into the number.
            SceneItem l = text(row.item(), lr.label, font_px(DA::get_sans_font(), DA::FONT_BODY), lr.label_color,
                               QStringLiteral("SettlementLedgerLabel"), {{"elide", 1}, {"width", cw - 140}});
            l.set_pos(12, 3);
            SceneItem v = text(row.item(), lr.value, font_px(DA::get_tnum_font(), 18), lr.value_color,
                               QStringLiteral("SettlementLedgerValue"), {{"horizontalAlignment", 2 /* AlignRight */},
                                                                          {"width", 110}});
            v.set_pos(cw - 122, 2);
            QPointer<QQuickItem> rp = row.item();
            if (Tween* t = entry([rp] { if (rp) rp->setOpacity(1); })) {
                rp->setOpacity(0);
                const double pitch = 1 + 0.05 * double(i);
                QPointer<SettlementPanel> self = this;
                // Row i waits 0.24 + 0.08 * i seconds, ticks, then fades in; each tick is a little
                // higher than the last. The fourth row, i = 3, starts at 0.48 s with pitch 1.15.
                // The snap shows the row without a tick.
                t->tween_interval(0.24 + 0.08 * double(i))
                    .tween_callback([self, pitch] { if (self) self->sfx(QStringLiteral("select_tick"), pitch); })
                    .tween_property(rp, "opacity", 1.0, 0.16).from(0.0);
            }
        }
    }

    // 4. the rule and the total
    SceneItem foot = Scene::item(column);
    foot.object()->setObjectName(QStringLiteral("SettlementTotalRow"));
    foot.set_size(cw, 44);
    SceneItem rule = Scene::rectangle(foot.item(), QColor::fromRgbF(0.86f, 0.70f, 0.40f, 0.7f));
    rule.set_pos(0, 2).set_size(cw, 1);
    SceneItem total = text(foot.item(), SettlementModel::total_text(_m.winner_gain),
                           font_px(DA::get_tnum_font(), 24), DA::GOLD_300, QStringLiteral("SettlementTotal"),
                           {{"horizontalAlignment", 2}, {"width", cw - 12}});
    total.set_pos(0, 10);
    _total = total.item();
    QPointer<QQuickItem> tp = _total;
    const int gain = _m.winner_gain;
    if (Tween* t = entry([tp, gain] { SceneFactory::set(tp, QStringLiteral("text"), SettlementModel::total_text(gain)); })) {
        SceneFactory::set(tp, QStringLiteral("text"), QStringLiteral("本局总计  +0 分"));
        // The count starts later the more rows there are, at 0.52 s for 3 rows, but no later than
        // 0.82 s, a limit reached from 7 rows on. With its 0.38 s the count is over by 1.2 s at
        // the latest.
        const double start = std::min(0.82, 0.28 + 0.08 * double(_m.ledger.size()));
        t->tween_interval(start)
            .tween_method([tp](double v) {
                // The tween passes fractions, and rounding keeps whole numbers on show. The snap
                // writes the gain itself, so a count that is cut short still ends on the exact
                // value.
                SceneFactory::set(tp, QStringLiteral("text"), SettlementModel::total_text(int(std::lround(v))));
            }, 0.0, double(gain), 0.38)
            .set_easing(QEasingCurve::OutExpo);
    }
    return holder.item();
}

void SettlementPanel::build_seat_row(QQuickItem* col, double y, double width) {
    const std::size_t n = _m.cards.size();
    const double gap = 12;
    // The gaps are taken off before the width is shared: 636 for four cards gives (636 - 36) / 4 =
    // 150 each. No cards gives 0 instead of a division by zero.
    const double cw = n > 0 ? (width - gap * double(n - 1)) / double(n) : 0;
    for (std::size_t i = 0; i < n; ++i) {
        const SettlementModel::SeatCard& sc = _m.cards[i];
        SceneItem card = Scene::item(col);
        card.object()->setObjectName(QStringLiteral("SettlementSeatCard%1").arg(sc.seat));
        card.set_pos(INNER + double(i) * (cw + gap), y).set_size(cw, CARD_H);
        card.item()->setProperty("seat", sc.seat);
        new StyleBoxItem(sc.winner ? DA::make_panel_box(QColor(0x4c, 0x2c, 0x10, 0xee), DA::GOLD_500, 12, 2, 10, 8)
                                   : DA::make_panel_box(DA::COLOR_CARD, DA::COLOR_GOLD_DIM, 12, 1, 10, 8),
                         card.item());
        PortraitBadge badge = DAS::make_haitang_breakout_portrait(54, sc.char_id, card.item());
        badge.root->setPosition(QPointF(10, (CARD_H - 54) / 2));
        const double tx = 74, tw = cw - tx - 8;
        SceneItem name = text(card.item(), sc.name, font_px(DA::get_sans_font(), DA::FONT_BODY),
                              sc.winner ? DA::GOLD_300 : DA::COLOR_TEXT, QStringLiteral("SeatName%1").arg(sc.seat),
                              {{"elide", 1}, {"width", tw}});
        name.set_pos(tx, 10);
        SceneItem delta = text(card.item(), QStringLiteral("0"), font_px(DA::get_tnum_font(), 26),
                               SettlementModel::delta_color(sc.delta), QStringLiteral("SeatDelta%1").arg(sc.seat));
        delta.set_pos(tx, 32);
        SceneItem score = text(card.item(), QStringLiteral("总分 %1").arg(sc.score),
                               font_px(DA::get_sans_font(), DA::FONT_META), DA::COLOR_TEXT_MUTED,
                               QStringLiteral("SeatScore%1").arg(sc.seat));
        score.set_pos(tx, 68);
        // The impact's flash: a warm light over the card, as bright as the
        // colour factors are above white.
        SceneItem flash = Scene::rectangle(card.item(), QColor(0xff, 0xe6, 0xb0), {{"radius", 12}, {"opacity", 0.0}});
        flash.object()->setObjectName(QStringLiteral("SettlementCardFlash"));
        flash.set_size(cw, CARD_H);
        // Above the card's own contents, and invisible until on_impact() raises its opacity.
        flash.item()->setZ(5);
        // Both lists grow together, one entry per card: on_impact() uses a card's index to find
        // its flash, and seat_card() relies on the same order.
        _cards.push_back(card.item());
        _card_flash.push_back(flash.item());

        QPointer<QQuickItem> dp = delta.item();
        const int d = sc.delta;
        // A zero delta already shows its final "0" and needs no count. This skip must stay below
        // the two lists above, or the indexes would shift for the cards that follow.
        if (d == 0) continue;
        if (Tween* t = entry([dp, d] { SceneFactory::set(dp, QStringLiteral("text"), SettlementModel::delta_text(d)); })) {
            // The count starts at 0.88 s and ends at 1.33 s, a little after the footer has settled
            // the page; a press in that last stretch no longer cuts it short.
            t->tween_interval(0.88)
                .tween_method([dp](double v) {
                    SceneFactory::set(dp, QStringLiteral("text"), SettlementModel::delta_text(int(std::lround(v))));
                }, 0.0, double(d), 0.45)
                .set_easing(QEasingCurve::OutCubic);
        }
    }
}

void SettlementPanel::build_footer(QQuickItem* col, double y, double width) {
    SceneItem row = Scene::item(col);
    row.object()->setObjectName(QStringLiteral("SettlementFooter"));
    row.set_pos(INNER, y).set_size(width, 50);
    _footer = row.item();
    struct Spec {
        const char* text;
        const char* icon;
        const char* name;
    };
    const Spec specs[3] = {{"返回主页", "home", "SettlementHomeBtn"},
                           {"公平验牌", "verify", "SettlementVerifyBtn"},
                           {"查看牌桌", "eye", "SettlementPeekBtn"}};
    double x = 0;
    QPointer<SettlementPanel> self = this;
    std::vector<UiButton*> buttons;
    for (const Spec& s : specs) {
        auto* b = new UiButton(QString::fromUtf8(s.text), QStringLiteral("secondary"), QSizeF(128, 50), _footer);
        b->setObjectName(QLatin1String(s.name));
        b->set_takes_focus(false);
        DAS::attach_icon_to_button(b, QLatin1String(s.icon), 18);
        b->setPosition(QPointF(x, 0));
        x += b->width() + 12;
        buttons.push_back(b);
    }
    // The last button takes what the other three leave. With three buttons 128 wide and gaps of
    // 12, x is 420, so a row of 800 gives it 380. It is never narrower than 200, even if it then
    // reaches past the row.
    auto* next = new UiButton(QStringLiteral("再来一局"), QStringLiteral("danger"),
                              QSizeF(std::max(200.0, width - x), 50), _footer);
    next->setObjectName(QStringLiteral("SettlementNextBtn"));
    next->set_takes_focus(false);
    next->setPosition(QPointF(x, 0));
    const QString code = _m.fairness_code;
    // The indexes follow the order of specs, so moving an entry there means moving its connection
    // here. A callback may be left empty and is tested before the call.
    connect(buttons[0], &StyledButton::clicked, this, [self] { if (self && self->_cb.on_home) self->_cb.on_home(); });
    connect(buttons[1], &StyledButton::clicked, this, [self, code] {
        if (!self) return;
        if (GameState* gs = self->state()) gs->push_toast(SettlementModel::fairness_toast(code), QStringLiteral("success"));
    });
    connect(buttons[2], &StyledButton::clicked, this, [self] { if (self && self->_cb.on_peek) self->_cb.on_peek(); });
    connect(next, &StyledButton::clicked, this, [self] { if (self && self->_cb.on_next) self->_cb.on_next(); });

    QPointer<QQuickItem> fp = _footer;
    // This entry also ends the entrance: 0.92 + 0.28 = 1.2 s after the start _settled turns true
    // and presses are let through. Until then the filter holds them back, as an item at opacity 0
    // still takes presses in Qt Quick.
    if (Tween* t = entry([self, fp] {
            if (fp) fp->setOpacity(1);
            if (self) self->_settled = true;
        })) {
        _footer->setOpacity(0);
        t->tween_interval(0.92)
            .tween_property(_footer, "opacity", 1.0, 0.28).from(0.0).set_easing(QEasingCurve::OutCubic)
            .tween_callback([self] { if (self) self->_settled = true; });
    }
}

void SettlementPanel::build_stamp(QQuickItem* col) {
    // The model's rule and the picture must both be there; otherwise _stamp is not set and the
    // page goes without one.
    if (!_m.stamped || !TableModals::picture_present(STAMP_ART)) return;
    // Sticks out past the column's corner by 12 on the right and 22 at the top. In a column 900
    // wide it spans x = 778 to 912.
    const QRectF r(col->width() - STAMP_PX + 12, -22, STAMP_PX, STAMP_PX);
    QQuickItem* img = picture(col, STAMP_ART, r);
    if (!img) return;
    SceneFactory::set(img, QStringLiteral("fillMode"), 0);
    QQuickItem* stamp = img;
    const QUrl seal = DA::get_shader(SEAL_SHADER);
    if (!seal.isEmpty()) {
        if (auto* mat = qobject_cast<QQuickItem*>(SceneFactory::create_from_file(
                seal, col,
                {{"source", QVariant::fromValue<QObject*>(img)}, {"erosion_strength", 0.88}, {"pore_strength", 0.56}}))) {
            mat->setPosition(r.topLeft());
            mat->setSize(r.size());
            // As with the winner's picture, the image stays on as the hidden source and is itself
            // the stamp when no shader item can be made.
            img->setVisible(false);
            stamp = mat;
        }
    }
    stamp->setObjectName(QStringLiteral("SettlementStamp"));
    stamp->setZ(8);
    stamp->setRotation(-9);
    _stamp = stamp;
    QPointer<QQuickItem> sp = stamp;
    // The snap sets only the resting pose, so a finished or reduced entrance brings no shake,
    // sound or particles.
    if (Tween* t = entry([sp] {
            if (!sp) return;
            sp->setOpacity(1);
            sp->setScale(1);
            sp->setRotation(-9);
        })) {
        stamp->setOpacity(0);
        stamp->setScale(2.6);
        stamp->setRotation(-34);
        QPointer<SettlementPanel> self = this;
        // After 0.36 s the fade, the shrinking and the turn run side by side. The callback follows
        // the longest of them, so the impact falls at 0.36 + 0.24 = 0.6 s, when the stamp has
        // reached its size.
        t->tween_interval(0.36)
            .tween_property(stamp, "opacity", 1.0, 0.08).from(0.0)
            .parallel().tween_property(stamp, "scale", 1.0, 0.24).from(2.6).set_easing(QEasingCurve::OutExpo)
            .parallel().tween_property(stamp, "rotation", -9.0, 0.24).from(-34.0).set_easing(QEasingCurve::OutExpo)
            .tween_callback([self] {
                if (!self || !self->_result) return;
                self->sfx(QStringLiteral("kong"), 1.06, -2);
                JuiceManager::trigger_canvas_shake(self->_result, 9, 0.22, self->clock());
                // The particles go to the stage, so the point is given in stage coordinates by
                // adding the result column's own position.
                const QPointF at(self->_result->x() + self->_result->width() - 86, self->_result->y() + 56);
                JuiceManager::spawn_gold_foil_particles(self->_stage, at, QSizeF(46, 46), 22,
                                                        QColor::fromRgbF(1.0f, 0.84f, 0.42f, 0.95f), true, 0.95,
                                                        self->clock());
            });
    }
}

void SettlementPanel::build_arcs() {
    if (_m.payers.empty()) return;
    // No payer or no card for the winner means no overlay, so users of _arcs check it for null.
    QQuickItem* winner = seat_card(_m.winner_seat);
    if (!winner) return;
    _arcs = new ScoreTransferArcOverlay(this, {_svc.clock, _svc.config});
    _arcs->setZ(20);
    _arcs->start_delay = ARC_DELAY;
    for (int s : _m.payers) _arcs->pairs.push_back({seat_card(s), winner});
    QPointer<SettlementPanel> self = this;
    _arcs->on_winner_impact = [self](QQuickItem* card) { if (self) self->on_impact(card); };
}

void SettlementPanel::on_impact(QQuickItem* card) {
    ++_impacts;
    QQuickItem* flash = nullptr;
    // The lists share their indexes. A card that is not found leaves flash null, and the glow is
    // then skipped while the card still bounces.
    for (std::size_t i = 0; i < _cards.size(); ++i)
        if (_cards[i] == card) flash = _card_flash[i];
    QPointer<SettlementPanel> self = this;
    QPointer<QQuickItem> fl = flash;
    // Several payers can hit the same card in quick succession. The running flash is stopped
    // first, so two tweens do not write the same scale and opacity, and each hit starts again from
    // full strength.
    if (_flash_tween) _flash_tween->kill();
    const auto show = [self, fl](double k) {
        if (!self) return;
        // k runs from 1 to 0. At 1 the factors are 1.48, 1.36 and 1.08 with opacity 0.5; at 0.5
        // they are 1.24, 1.18 and 1.04 with 0.25; at 0 they are back to 1 and the light is gone.
        self->_flash = QVector3D(float(1 + 0.48 * k), float(1 + 0.36 * k), float(1 + 0.08 * k));
        if (fl) fl->setOpacity(0.5 * k);
    };
    // Full strength at once, without waiting for the tween's first step.
    show(1);
    card->setScale(1.055);
    _flash_tween = clock()->create_tween();
    _flash_tween->bind_to(this);
    _flash_tween->tween_method(show, 1.0, 0.0, 0.34).set_easing(QEasingCurve::OutExpo)
        .parallel().tween_property(card, "scale", 1.0, 0.3).from(1.055).set_easing(QEasingCurve::OutExpo);
    // The card sits inside the result column, so the middle of its top edge is mapped to the
    // stage, where the particles are placed.
    const QPointF top = card->mapToItem(_stage, QPointF(card->width() / 2, 0));
    JuiceManager::spawn_gold_foil_particles(_stage, top, QSizeF(36, 12), 18,
                                            QColor::fromRgbF(1.0f, 0.84f, 0.42f, 0.95f), true, 0.85, clock());
    sfx(QStringLiteral("coin"), 1.12, -3);
}

// ------------------------------------------------------------------ presses

void SettlementPanel::complete() {
    if (_settled) return;
    // Set before the snaps run, so a second call returns at once.
    _settled = true;
    for (Entry& e : _entries) {
        // Kill first, then snap: a tween still alive could write an in-between value over the end
        // state.
        if (e.tween) e.tween->kill();
        if (e.snap) e.snap();
    }
    _entries.clear();
    if (_arcs) _arcs->complete_immediately();
}

bool SettlementPanel::press_completes() {
    // False tells the caller that the press was not used up, because the page had already settled.
    if (_settled) return false;
    complete();
    return true;
}

void SettlementPanel::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) press_completes();
    // Accepted even when the page is settled, so a press on an empty spot does not pass through to
    // what lies beneath.
    e->accept();
}

void SettlementPanel::touchEvent(QTouchEvent* e) {
    if (e->type() == QEvent::TouchBegin) press_completes();
    e->accept();
}

bool SettlementPanel::childMouseEventFilter(QQuickItem*, QEvent* e) {
    // Once settled, the buttons get their events untouched. Before that only a left press or the
    // start of a touch counts; moves, releases and other buttons pass on without ending the
    // entrance.
    if (_settled) return false;
    if (e->type() == QEvent::MouseButtonPress) {
        if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton) return false;
    } else if (e->type() != QEvent::TouchBegin) {
        return false;
    }
    complete();
    return true;  // the press settles the page and goes no further
}
