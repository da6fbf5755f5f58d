// MetaModals: the dormitory, where the battle and the host character are
// chosen.
#include <QImageReader>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

#include "app_config.h"
#include "audio_manager.h"
#include "dozidez_avezo.h"
#include "dozidez_avezo_stylers.h"
#include "game_clock.h"
#include "meta_layout.h"
#include "meta_modals.h"
#include "prefetched_pictures.h"
#include "resource_locator.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "scene_router.h"
#include "style_box_item.h"
#include "styled_button.h"
#include "tween.h"
#include "ui_button.h"
#include "ui_panel.h"

using DA = DozidezAvezo;
using DAS = DozidezAvezoStylers;
namespace ML = MetaLayout;

// Builds the dormitory, a panel with the chosen character's stage on the left and the cards, the
// quote and two action buttons on the right. A shared State holds the character being looked at
// and a build closure that refills the texts and pictures and makes the cards anew. A card press
// changes the selection, while the two buttons write it to the config; each of them then runs
// build, which reads the config again for the badges and button texts. The large pictures are
// requested ahead of their use and released at the end of each build. Sizes come from a separate
// layout closure, which also runs the card layout.
QString MetaModals::couplet_for(const QString& char_id) {
    // four characters on the home quarter of Fuzhou, four on the manner at
    // the table, one per line
    static const QMap<QString, QString> couplets = {
        {QStringLiteral("linqing"), QStringLiteral("坊巷听雨\n落子如风")},
        {QStringLiteral("shenwan"), QStringLiteral("鼓岭云深\n静观其变")},
        {QStringLiteral("chenbo"), QStringLiteral("马尾听涛\n稳坐钓台")},
        {QStringLiteral("luming"), QStringLiteral("西湖烟柳\n笑纳八方")},
    };
    // An unknown id falls back to a general four-character text, so the column is never empty.
    QString text = couplets.value(char_id, QStringLiteral("汀岚四雅"));
    text.remove(u'\n');
    QStringList chars;
    // The text stands upright as one character per line: the break between the halves is removed
    // first, then each character gets its own line. Two halves of four characters give eight
    // lines, the fallback four. The split is by UTF-16 unit, which suits these characters but
    // would cut one that needs two units.
    for (const QChar ch : text) chars << QString(ch);
    return chars.join(u'\n');
}

// The double role is tested first, since either single test would also match it. A character with
// neither role shows its title; an id without a record shows the title of a default record.
QString MetaModals::dormitory_badge(const QString& char_id, const QString& battle_id, const QString& host_id) {
    const bool battle = char_id == battle_id, host = char_id == host_id;
    if (battle && host) return QStringLiteral("出战·侍茶");
    if (battle) return QStringLiteral("出战中");
    if (host) return QStringLiteral("侍茶中");
    return AppConfig::CHARACTERS.value(char_id).title;
}

namespace {

QFont font_px(QFont f, int px) {
    f.setPixelSize(px);
    return f;
}

// Makes a named text item in the settings shared by the stage and the cards. The caller gets the
// handle back and can add alignment or an outline.
SceneItem text(QQuickItem* parent, const QString& s, const QFont& f, const QColor& c, const QString& name) {
    SceneItem t = Scene::text(parent, s, {{"font", f}, {"color", c}, {"textFormat", 0}, {"renderType", 1}});
    t.object()->setObjectName(name);
    return t;
}

// A character's stage backdrop and cut-out files (resolved; empty where the
// lookup finds nothing).
QString backdrop_file(const QString& id) {
    return ResourceLocator::resolve(QStringLiteral("assets/art/lobby_bg/%1.png").arg(id));
}
QString cutout_file(const QString& id) {
    return ResourceLocator::resolve(QStringLiteral("assets/art/lobby_cutout/%1.png").arg(id));
}

// A card shows the upper body at about a third of the cut-out's size: it
// loads at half of it (times the pixel ratio, which Qt applies), small enough
// to draw without mipmaps, which the software renderer builds slowly on the
// first frame that shows them, and big enough for a large window.
QSize card_load_size(const QString& file) {
    // Asks the image reader for the size only, which for a PNG comes from its header without
    // decoding the picture. A natural size of 1000 x 1500 gives 500 x 750; a file that is missing
    // or unreadable gives an invalid size, which callers must test.
    const QSize natural = file.isEmpty() ? QSize() : QImageReader(file).size();
    return natural.isValid() ? natural / 2 : QSize();
}

}  // namespace

// Starts the picture decoding, makes the items, defines the State with its closures, runs the
// first build and finally the first layout. The order matters: build fills items that must already
// exist, and the layout measures texts that build has set.
QQuickItem* MetaModals::build_dormitory_modal(std::function<void()> on_close, Services svc) {
    // The big pictures decode on worker threads while the panel is built
    // (they still load at once, so its first frame shows them): the chosen
    // character's backdrop and figure, and the four cards.
    PrefetchedPictures::install(SceneFactory::engine());
    // The panel opens on the character now in battle, or on a fixed one when there is no config.
    const QString first = svc.cfg() ? svc.cfg()->player_character_id : QStringLiteral("linqing");
    // each character's cut-out (resolved once) and the size its card loads it at
    struct CardPicture {
        QString file;
        QSize load;
    };
    // Filled once and copied into the build closure, so later builds neither look the files up nor
    // read their sizes again.
    QHash<QString, CardPicture> cards;
    for (const QString& id : AppConfig::CHARACTER_ORDER) {
        const QString file = cutout_file(id);
        const CardPicture c{file, card_load_size(file)};
        cards.insert(id, c);
        // The image item is given the size in logical units and loads it times the pixel ratio, so
        // the prefetch has to ask for the multiplied size: 500 x 750 at a ratio of 2 means 1000 x
        // 1500 pixels.
        PrefetchedPictures::prefetch(c.file, c.load.isValid() ? c.load * Scene::pixel_ratio(nullptr) : QSize());
    }
    PrefetchedPictures::prefetch(backdrop_file(first));
    // The same file is requested twice on purpose: the card uses it at half size, the stage figure
    // at full size.
    PrefetchedPictures::prefetch(cards.value(first).file);  // the figure's, at its own size

    auto* panel = new UiPanel(16, 24, 18, true, DA::GOLD_500);
    panel->setObjectName(QStringLiteral("DormitoryModal"));
    ModalHints hints;
    hints.ratio = QSizeF(0.88, 0.86);
    hints.max_w = 1180;
    hints.attach_to(panel);
    QQuickItem* content = Scene::item(panel).item();

    auto* gallery = new UiButton(QStringLiteral("演出鉴赏"), QStringLiteral("secondary"), QSizeF(124, 48));
    gallery->setObjectName(QStringLiteral("DormGalleryBtn"));
    // Closes first and routes afterwards. The callback and the services are copies held by the
    // closure, so the routing needs nothing from the panel, which the close may have taken down.
    QObject::connect(gallery, &StyledButton::clicked, gallery, [on_close, svc] {
        if (on_close) on_close();
        if (SceneRouter* r = svc.route())
            r->go_to_mahjong_table(QStringLiteral("solo"), {{QStringLiteral("open_gallery"), true}});
    });
    QQuickItem* header = DAS::make_modal_header(QStringLiteral("寮舍 · 汀岚四雅"), on_close, gallery, content);

    // ---- left: the stage
    SceneItem stage = Scene::item(content, {{"clip", true}});
    stage.object()->setObjectName(QStringLiteral("DormStage"));
    new StyleBoxItem(DA::make_imperial_panel_box(false, 4, 4), stage.item());
    SceneItem backdrop = Scene::image(stage.item(), QUrl(), {{"fillMode", 2 /* PreserveAspectCrop */}, {"opacity", 0.52}});
    backdrop.object()->setObjectName(QStringLiteral("DormBackdrop"));
    // the dimming modulate (0.42, 0.48, 0.58) as a multiply veil over it
    SceneItem dim = Scene::rectangle(stage.item(), QColor::fromRgbF(0.02f, 0.03f, 0.05f, 0.45f));
    dim.object()->setObjectName(QStringLiteral("DormVeil"));
    QQuickItem* vignette = DA::make_gradient_fade_material(2, QColor::fromRgbF(0.024f, 0.03f, 0.048f, 0.88f), 0.3, 1.15,
                                                           stage.item());
    if (vignette) vignette->setObjectName(QStringLiteral("DormVignette"));
    SceneItem figure_img =
        Scene::image(stage.item(), QUrl(), {{"fillMode", 1 /* PreserveAspectFit */}, {"smooth", true}, {"mipmap", true}});
    figure_img.object()->setObjectName(QStringLiteral("DormFigureImage"));
    // From here on figure is the item that is moved and faded. It is the plain image unless the
    // shader item can be made, so a missing shader costs only the effect.
    QQuickItem* figure = figure_img.item();
    const QUrl live = DA::get_shader(QStringLiteral("shaders/lobby_character_live"));
    if (!live.isEmpty()) {
        if (auto* mat = qobject_cast<QQuickItem*>(SceneFactory::create_from_file(
                live, stage.item(),
                {{"source", QVariant::fromValue<QObject*>(figure_img.item())},
                 {"is_cutout", true},
                 {"rim_strength", 0.48},
                 {"motion_strength", svc.reduce_motion() ? 0.0 : 1.0}}))) {
            // With the shader the image serves only as its source. New pictures must still be set
            // on the image, not on figure, and the layout has to size both.
            figure_img.item()->setVisible(false);  // still the shader's texture
            figure = mat;
        }
    }
    figure->setObjectName(QStringLiteral("DormFigure"));
    SceneItem column_box = Scene::item(stage.item());
    SceneItem tinglan = text(column_box.item(), QStringLiteral("汀\n岚"), font_px(DA::get_font(), 14), DA::GOLD_500,
                             QStringLiteral("DormColumnMark"));
    tinglan.set("horizontalAlignment", 4).set("style", 1 /* Outline */).set("styleColor", DA::INK_900);
    SceneItem couplet = text(column_box.item(), QString(), font_px(DA::get_calligraphy_font(), 22), DA::GOLD_300,
                             QStringLiteral("DormCouplet"));
    couplet.set("horizontalAlignment", 4).set("style", 1).set("styleColor", DA::INK_900).set("lineHeight", 1.05);
    // The band is darkest on the left, where the name lines begin, and clears to nothing at the
    // right edge, so the text stays readable over a bright figure. If the item cannot be made,
    // band is null and the layout skips it.
    static const QByteArray band_decl =
        "import QtQuick\n"
        "Rectangle { gradient: Gradient { orientation: Gradient.Horizontal\n"
        " GradientStop { position: 0.0; color: Qt.rgba(0.02, 0.025, 0.04, 0.86) }\n"
        " GradientStop { position: 0.7; color: Qt.rgba(0.02, 0.025, 0.04, 0.5) }\n"
        " GradientStop { position: 1.0; color: Qt.rgba(0.02, 0.025, 0.04, 0.0) } } }\n";
    auto* band = qobject_cast<QQuickItem*>(SceneFactory::create_from_qml(band_decl, stage.item()));
    if (band) band->setObjectName(QStringLiteral("DormFootBand"));
    SceneItem name_line = text(stage.item(), QString(), font_px(DA::get_calligraphy_font(), 32), DA::GOLD_300,
                               QStringLiteral("DormNameLine"));
    SceneItem origin_line = text(stage.item(), QString(), font_px(DA::get_sans_font(), 14), DA::IVORY_100,
                                 QStringLiteral("DormOriginLine"));

    // ---- right: cards, quote, actions
    SceneItem cards_row = Scene::item(content);
    cards_row.object()->setObjectName(QStringLiteral("DormCards"));
    SceneItem quote_box = Scene::item(content);
    quote_box.object()->setObjectName(QStringLiteral("DormQuoteBox"));
    new StyleBoxItem(DA::make_imperial_panel_box(false, 14, 10), quote_box.item());
    QQuickItem* quote_holder = Scene::item(quote_box.item()).item();
    QQuickItem* quote = DAS::make_wrapped_label(QString(), 15, DA::IVORY_100, 6, quote_holder);
    quote->setObjectName(QStringLiteral("DormQuote"));
    SceneFactory::set(quote, QStringLiteral("textFormat"), 0);
    auto* battle_btn = new UiButton(QStringLiteral("奉为出战"), QStringLiteral("danger"), QSizeF(160, 54), content);
    battle_btn->setObjectName(QStringLiteral("DormBattleBtn"));
    auto* host_btn = new UiButton(QStringLiteral("设作侍茶"), QStringLiteral("jade"), QSizeF(160, 54), content);
    host_btn->setObjectName(QStringLiteral("DormHostBtn"));

    // Shared by the closures and alive as long as the panel. The selection is the character being
    // looked at, which may be neither the battle nor the host character until a button is pressed.
    struct State {
        QString selected;
        // True only until the first build ends. It lets the cards make their entrance once and
        // keeps the figure from sliding in when the panel opens.
        bool first_build = true;
        QList<QPointer<StyledButton>> cards;
        std::function<void()> build;
    };
    auto st = std::make_shared<State>();
    st->selected = first;
    // The build closure is stored in the State itself and so may hold it only weakly, or the State
    // would keep itself alive.
    std::weak_ptr<State> weak = st;
    QPointer<QQuickItem> bd = backdrop.item(), fig = figure, fig_img = figure_img.item(), cp = couplet.item(),
                         nl = name_line.item(), ol = origin_line.item(), qt = quote, row = cards_row.item(),
                         stg = stage.item();
    QPointer<UiButton> bb = battle_btn, hb = host_btn;
    const QImage frame_tex = DA::get_ui_tex(QStringLiteral("ui_scroll_tarot_frame"));

    // Places the cards in the row. It is a closure of its own because three callers need it: a
    // build, the panel layout and each step of the entrance.
    const auto layout_cards = [weak, row] {
        auto s = weak.lock();
        if (!s || !row) return;
        const double gap = 12, w = row->width(), h = row->height();
        // The row is divided for four cards: a width of 836 gives (836 - 36) / 4 = 200, with the
        // cards at 0, 212, 424 and 636. More characters in the order list would run past the right
        // edge.
        const double cw = std::max(0.0, (w - 3 * gap) / 4);
        for (int i = 0; i < s->cards.size(); ++i) {
            StyledButton* c = s->cards[i];
            if (!c) continue;
            const bool raised = c->property("dorm_selected").toBool();
            // The selected card is lifted by 14 px but not made taller. In a row 400 high it spans
            // 4 to 386 and the others 18 to 400, so each is 382 high.
            const double top = raised ? 4 : 18, bottom = raised ? h - 14 : h;
            c->set_minimum_size(QSizeF(cw, 40));
            // The entrance offset is read from the card, so a resize during the animation moves
            // the card without ending its rise.
            c->setPosition(QPointF(i * (cw + gap), top + c->property("dorm_drop").toDouble()));
            c->setSize(QSizeF(cw, std::max(40.0, bottom - top)));
        }
    };

    // Brings the whole panel in line with the selection and the config. It runs on opening, after
    // a card press and after either button. The cards are made anew each time, so nothing may keep
    // a plain pointer to one across a build.
    st->build = [weak, svc, bd, fig, fig_img, cp, nl, ol, qt, row, stg, bb, hb, frame_tex, layout_cards, cards] {
        auto s = weak.lock();
        if (!s) return;
        const AppConfig* cfg = svc.cfg();
        // Without a config both ids stay empty, so no card carries a role badge and neither button
        // shows its tick.
        const QString battle = cfg ? cfg->player_character_id : QString();
        const QString host = cfg ? cfg->lobby_character_id : QString();
        const CharacterRecord& rec = AppConfig::get_character(s->selected);
        // a character chosen since: both of its pictures decode side by side
        const QString bg_file = backdrop_file(s->selected), cut_file = cards.value(s->selected).file;
        PrefetchedPictures::prefetch(bg_file);
        PrefetchedPictures::prefetch(cut_file);
        // A character whose file was not found leaves the previous picture in place instead of a
        // blank stage.
        if (bd && !bg_file.isEmpty()) bd->setProperty("source", PrefetchedPictures::url(bg_file));
        if (fig_img && !cut_file.isEmpty()) fig_img->setProperty("source", PrefetchedPictures::url(cut_file));
        // Slides and fades the figure in on later builds only, and just when a window and a clock
        // are there to run it. Otherwise the figure simply stays where the layout put it.
        if (fig && !s->first_build && !svc.reduce_motion() && stg && stg->window() && svc.time()) {
            // Read before the shift, because it is the end point of the slide: from x = -18 the
            // figure jumps to -46 and comes back in 0.28 s, while the fade beside it takes 0.22 s.
            const double x = fig->x();
            fig->setOpacity(0);
            fig->setX(x - 28);
            Tween* tw = svc.time()->create_tween(GameClock::Channel::Real);
            tw->bind_to(fig);
            tw->tween_property(fig, "opacity", 1.0, 0.22).set_easing(QEasingCurve(QEasingCurve::OutExpo));
            tw->parallel().tween_property(fig, "x", x, 0.28).set_easing(QEasingCurve(QEasingCurve::OutExpo));
        }
        if (nl) nl->setProperty("text", QStringLiteral("%1 · %2").arg(rec.name, rec.title));
        if (ol) ol->setProperty("text", QStringLiteral("%1  ·  %2").arg(rec.origin, rec.personality));
        if (cp) cp->setProperty("text", couplet_for(s->selected));
        if (qt) qt->setProperty("text", QStringLiteral("「%1」").arg(rec.quote));
        // The text is the only sign of the state; the button stays enabled, and pressing it again
        // writes the same id once more.
        if (bb) bb->set_text(s->selected == battle ? QStringLiteral("✓ 当前出战") : QStringLiteral("奉为出战"));
        if (hb) hb->set_text(s->selected == host ? QStringLiteral("✓ 大厅侍茶") : QStringLiteral("设作侍茶"));

        // The build may have been started by a press on one of these cards, whose click is still
        // being handled. So they are hidden and detached now and deleted later from the event
        // loop.
        for (QPointer<StyledButton>& c : s->cards)
            if (c) {
                c->setVisible(false);
                c->setParentItem(nullptr);
                c->deleteLater();
            }
        s->cards.clear();
        if (!row) return;
        int i = 0;
        for (const QString& id : AppConfig::CHARACTER_ORDER) {
            const CharacterRecord ch = AppConfig::CHARACTERS.value(id);
            const bool selected = id == s->selected;
            auto* card = new StyledButton(QString(), row);
            card->setObjectName(QStringLiteral("DormCard_") + id);
            card->set_takes_focus(false);
            card->setProperty("dorm_selected", selected);
            card->setClip(true);
            const auto tex = [&](const QVector4D& m) {
                StyleBox b;
                b.kind = StyleBox::Kind::Textured;
                b.texture_key = QStringLiteral("ui_scroll_tarot_frame");
                b.texture = frame_tex;
                b.texture_margins = QMargins(26, 26, 26, 26);
                b.modulate = m;
                return b;
            };
            if (!frame_tex.isNull()) {
                // The selected card is brightened, while the others are dimmed and slightly
                // see-through, so the choice stands out beyond its raised place.
                card->set_box(StyledButton::State::Normal,
                              tex(selected ? QVector4D(1.22f, 1.14f, 0.98f, 1) : QVector4D(0.84f, 0.86f, 0.92f, 0.9f)));
                card->set_box(StyledButton::State::Hover, tex({1.24f, 1.16f, 1.02f, 1}));
                card->set_box(StyledButton::State::Pressed, tex({0.9f, 0.86f, 0.82f, 1}));
            } else {
                // Without the frame texture only the normal box is set, so the selection then
                // shows in the card's position, plate and name colour.
                card->set_box(StyledButton::State::Normal, DA::make_imperial_panel_box(false, 4, 4));
            }
            // the upper body in a clipped window over 82 % of the card
            SceneItem window = Scene::item(card, {{"clip", true}});
            window.object()->setObjectName(QStringLiteral("DormCardArt"));
            // The art covers most of the card and must leave the presses to the button.
            window.item()->setAcceptedMouseButtons(Qt::NoButton);
            const CardPicture art = cards.value(id);
            SceneItem pic = Scene::image(window.item(), art.file.isEmpty() ? QUrl() : PrefetchedPictures::url(art.file),
                                         {{"fillMode", 1}, {"smooth", true}, {"sourceSize", art.load}});
            SceneItem plate = Scene::rectangle(card, selected ? QColor::fromRgbF(0.14f, 0.08f, 0.07f, 0.92f)
                                                              : QColor::fromRgbF(0.04f, 0.05f, 0.08f, 0.88f));
            plate.object()->setObjectName(QStringLiteral("DormCardPlate"));
            SceneItem cname = text(plate.item(), ch.name, font_px(DA::get_font(), 18), selected ? DA::GOLD_300 : DA::IVORY_100,
                                   QStringLiteral("DormCardName"));
            cname.set("horizontalAlignment", 4);
            const bool marked = id == battle || id == host;
            SceneItem badge = text(plate.item(), dormitory_badge(id, battle, host), font_px(DA::get_sans_font(), 14),
                                   marked ? DA::GOLD_500 : DA::IVORY_400, QStringLiteral("DormCardBadge"));
            badge.set("horizontalAlignment", 4);
            QPointer<StyledButton> cb = card;
            QPointer<QQuickItem> wi = window.item(), pi = pic.item(), pl = plate.item(), cn = cname.item(), bg_ = badge.item();
            // This one cut-out is set lower in the window than the other three.
            const bool low = id == QLatin1String("shenwan");
            // Fits the art, the plate and the two texts to the card's size. It is connected to
            // width and height separately, so one resize can run it twice; the second pass only
            // finds the final size.
            auto place = [cb, wi, pi, pl, cn, bg_, low] {
                if (!cb || !wi || !pi || !pl || !cn || !bg_) return;
                const double w = cb->width(), h = cb->height();
                wi->setPosition(QPointF(6, 4));
                wi->setSize(QSizeF(std::max(0.0, w - 12), h * 0.82 - 4));
                // The picture is almost twice as wide as its window, and the clip cuts off the
                // sides and legs. For a card of 212 x 400 the window is 200 x 324 and the picture
                // area 380 x 570, starting at -90, so its middle 200 px show.
                const double pw = wi->width() * 1.9;
                pi->setSize(QSizeF(pw, pw * 1.5));
                // The vertical shift is a share of the window's height: for 324 px the low one
                // starts about 32 px down, the others about 6 px above the top edge.
                pi->setPosition(QPointF((wi->width() - pw) / 2, low ? wi->height() * 0.1 : -wi->height() * 0.02));
                const double ph = 58;
                pl->setPosition(QPointF(6, h - ph - 6));
                pl->setSize(QSizeF(std::max(0.0, w - 12), ph));
                cn->setWidth(pl->width());
                cn->setPosition(QPointF(0, 6));
                bg_->setWidth(pl->width());
                bg_->setPosition(QPointF(0, 32));
            };
            QObject::connect(card, &QQuickItem::widthChanged, card, place);
            QObject::connect(card, &QQuickItem::heightChanged, card, place);
            place();
            // Selects the card's character. The State is locked for the length of the handler, so
            // it stays alive through the build, which discards the very card that was pressed.
            QObject::connect(card, &StyledButton::clicked, card, [weak, id, svc] {
                auto s2 = weak.lock();
                if (!s2) return;
                s2->first_build = false;
                s2->selected = id;
                svc.play(QStringLiteral("ui_jade_tap"));
                if (AudioManager* a = svc.sound()) a->play_voice(id, QStringLiteral("LOBBY_GREET"));
                if (s2->build) s2->build();
            });
            // entrance on the first build: fade in and rise 26 px
            if (s->first_build && !svc.reduce_motion()) {
                card->setOpacity(0);
                // The offset is set before the first card layout, so the card already stands 26 px
                // too low when it first appears.
                card->setProperty("dorm_drop", 26.0);
                const int idx = i;
                // Runs when the card comes into a window, which on opening is after this function
                // has returned. The dorm_entered mark stops a second run if the card is moved to
                // another window.
                auto start = [cb, idx, svc, layout_cards] {
                    if (!cb || !cb->window() || !svc.time() || cb->property("dorm_entered").toBool()) return;
                    cb->setProperty("dorm_entered", true);
                    Tween* tw = svc.time()->create_tween(GameClock::Channel::Real);
                    tw->bind_to(cb);
                    QPointer<StyledButton> c2 = cb;
                    // Each card starts 45 ms after the one before; the last of four, with index 3,
                    // waits 0.135 s.
                    tw->tween_property(cb, "opacity", 1.0, 0.24).set_delay(idx * 0.045).set_easing(QEasingCurve(QEasingCurve::OutExpo));
                    tw->parallel()
                        .tween_method(
                            [c2, layout_cards](double d) {
                                if (!c2) return;
                                // The step stores the offset and lets the card layout apply it.
                                // Setting y here directly would be undone by the next layout pass.
                                c2->setProperty("dorm_drop", d);
                                layout_cards();
                            },
                            26.0, 0.0, 0.28)
                        .set_delay(idx * 0.045)
                        .set_easing(QEasingCurve(QEasingCurve::OutExpo));
                };
                QObject::connect(card, &QQuickItem::windowChanged, card, [start](QQuickWindow*) { start(); });
            }
            s->cards << card;
            ++i;
        }
        layout_cards();
        // Cleared only after the loop, because each card in it tests the flag.
        s->first_build = false;
        // every picture has loaded: the decoded copies can go
        PrefetchedPictures::drop(bg_file);
        for (const CardPicture& c : cards) PrefetchedPictures::drop(c.file);
    };

    // Writes the selection as the battle character and rebuilds, which moves the badge to the new
    // card and sets the button's tick. The write has to come before the build, which reads the
    // config. Without a config the greeting still plays but nothing is stored.
    QObject::connect(battle_btn, &StyledButton::clicked, battle_btn, [weak, svc] {
        auto s = weak.lock();
        if (!s) return;
        if (AppConfig* cfg = svc.cfg()) cfg->set_cosmetic(QStringLiteral("player_character_id"), s->selected);
        if (AudioManager* a = svc.sound()) a->play_voice(s->selected, QStringLiteral("LOBBY_GREET"));
        if (s->build) s->build();
    });
    // The same steps for the host character, with the click sound in place of the voice. The two
    // roles are separate fields, so one character may hold both.
    QObject::connect(host_btn, &StyledButton::clicked, host_btn, [weak, svc] {
        auto s = weak.lock();
        if (!s) return;
        if (AppConfig* cfg = svc.cfg()) cfg->set_cosmetic(QStringLiteral("lobby_character_id"), s->selected);
        svc.play(QStringLiteral("ui_click"));
        if (s->build) s->build();
    });
    QObject* holder = new QObject(panel);
    holder->setObjectName(QStringLiteral("DormState"));
    // The closure of this connection owns the State for as long as the panel exists. Once the
    // holder is deleted with the panel, the build closure is cleared and the weak pointers in the
    // handlers come up empty.
    QObject::connect(holder, &QObject::destroyed, [st]() mutable { st->build = nullptr; });
    // Runs before any item has its size, so the cards are placed provisionally; the layout call at
    // the end puts them right.
    st->build();

    QPointer<QQuickItem> c = content, h = header, cb_box = column_box.item(), tl = tinglan.item(), qb = quote_box.item(),
                         qh = quote_holder, bgd = dim.item(), vg = vignette, fb = band;
    // Captures guarded pointers by value. The items it cannot do without are tested together,
    // while the veil, the vignette and the foot band are tested where they are used, since the
    // last two may never have been made.
    auto layout = [=] {
        if (!c || !h || !stg || !row || !qb || !bb || !hb || !bd || !fig || !nl || !ol || !cb_box || !tl || !cp || !qh || !qt)
            return;
        const double w = c->width(), hh = c->height(), gap = 16;
        h->setWidth(w);
        const double top = header_height(h) + 12;
        const double body_h = std::max(0.0, hh - top);
        // The stage takes 46 % of the width after the gap: with w = 1016 it gets 460 and the right
        // side 540, starting at 476.
        const double left_w = (w - gap) * 0.46, right_w = w - gap - left_w;
        stg->setPosition(QPointF(0, top));
        stg->setSize(QSizeF(left_w, body_h));
        bd->setSize(stg->size());
        if (bgd) bgd->setSize(stg->size());
        if (vg) vg->setSize(stg->size());
        // the figure over the left part, bleeding off the left and bottom
        const double fh = body_h * 1.02;
        fig->setSize(QSizeF(fh * 0.62, fh));
        // For a stage of 460 x 600 the figure is 612 high and stands at about (-18, 24), so its
        // last 36 px fall below the edge and are clipped.
        fig->setPosition(QPointF(-left_w * 0.04, body_h - fh + body_h * 0.06));
        // Needed only when the shader draws the figure: the hidden image then has to match its
        // size. Without a shader both pointers name the same item.
        if (fig_img && fig != fig_img.data()) fig_img->setSize(fig->size());
        cb_box->setPosition(QPointF(left_w - 54, 18));
        cb_box->setSize(QSizeF(40, body_h - 120));
        tl->setWidth(40);
        cp->setWidth(40);
        // The couplet hangs 8 px under the mark, wherever the mark's font makes it end.
        cp->setY(tl->implicitHeight() + 8);
        const double band_h = 86;
        if (fb) {
            fb->setPosition(QPointF(0, body_h - band_h));
            fb->setSize(QSizeF(left_w, band_h));
        }
        nl->setPosition(QPointF(20, body_h - band_h + 8));
        ol->setPosition(QPointF(22, body_h - 30));
        const double rx = left_w + gap;
        // The quote box grows with its text, with 12 px above and below and a minimum of 64; the
        // cards give up the height it takes.
        const double btn_h = 54, quote_h = std::max(64.0, qt->implicitHeight() + 24);
        bb->set_minimum_size(QSizeF((right_w - 14) / 2, btn_h));
        hb->set_minimum_size(QSizeF((right_w - 14) / 2, btn_h));
        bb->setPosition(QPointF(rx, top + body_h - btn_h));
        hb->setPosition(QPointF(rx + (right_w - 14) / 2 + 14, top + body_h - btn_h));
        qb->setPosition(QPointF(rx, top + body_h - btn_h - 14 - quote_h));
        qb->setSize(QSizeF(right_w, quote_h));
        qh->setPosition(QPointF(16, 12));
        qh->setWidth(right_w - 32);
        row->setPosition(QPointF(rx, top));
        // The right side is filled from the bottom. With top = 70, a body of 600 and a quote box
        // of 84, the buttons start at 616 and the quote at 518, which leaves the cards 518 - 70 -
        // 14 = 434.
        row->setSize(QSizeF(right_w, std::max(0.0, qb->y() - top - 14)));
        layout_cards();
    };
    QObject::connect(content, &QQuickItem::widthChanged, panel, layout);
    QObject::connect(content, &QQuickItem::heightChanged, panel, layout);
    // Another character's quote may need more or fewer lines, and a new width may rewrap it. Both
    // change this height and run the layout again; once the sizes repeat, no further signal comes.
    QObject::connect(quote, &QQuickItem::implicitHeightChanged, panel, layout);
    layout();
    return panel;
}
