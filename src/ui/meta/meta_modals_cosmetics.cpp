// MetaModals: the collector's shelf.
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

#include "app_config.h"
#include "audio_manager.h"
#include "bogu_3d_preview_stage.h"
#include "bogu_artifact_icon.h"
#include "dozidez_avezo.h"
#include "dozidez_avezo_stylers.h"
#include "game_clock.h"
#include "hand_style_config.h"
#include "meta_layout.h"
#include "meta_modals.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "style_box_item.h"
#include "styled_button.h"
#include "table_theme_config.h"
#include "tween.h"
#include "ui_panel.h"
#include "ui_toggle.h"

using DA = DozidezAvezo;
using DAS = DozidezAvezoStylers;
namespace ML = MetaLayout;

// Builds the collector's shelf, a panel with a strip of category tabs, a scrolling grid of cards
// and a live preview. One shared State per opening holds the current category and the two picks
// that are not saved, and its rebuild closure redraws the texts and the grid from that State and
// the config. A tab press changes the category and rebuilds; a card press stores the pick, tells
// the preview stage and rebuilds. Sizes are handled apart from this by a layout closure that runs
// on size changes. The tabs must be in the State before the first rebuild, and the state must not
// outlive the panel.
const QList<MetaModals::ShelfItem>& MetaModals::calligraphy_items() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The first id is also the default of State::calli in build_cosmetics_modal; if the two drift
    // apart, the category opens with no card marked.
    static const QList<ShelfItem> items = {
        {"gold_ink", "鎏金飞白", "典藏墨宝", QColor("#d4a848"), QColor("#2c1d0a"), QColor("#fde68a")},
        {"cinnabar_ink", "朱砂篆印", "珍品墨宝", QColor("#b82b24"), QColor("#360b0a"), QColor("#fca5a5")},
        {"celadon_ink", "天青松烟", "雅致墨宝", QColor("#2a7d68"), QColor("#0c2822"), QColor("#6ee7b7")},
        {"cobalt_ink", "青花狼毫", "雅致墨宝", QColor("#2a5596"), QColor("#0a1932"), QColor("#93c5fd")},
    };
    return items;
}

const QList<MetaModals::ShelfItem>& MetaModals::aura_items() {
    // Its first id is the default of State::aura in the same way. In each item the primary,
    // secondary and accent colours go to the card's icon, and the accent also goes to the preview
    // stage when the card is picked.
    static const QList<ShelfItem> items = {
        {"jinlong_blaze", "墨金龙炎", "役满异象", QColor("#d49428"), QColor("#201406"), QColor("#fde047")},
        {"sakura_storm", "乌山夜樱", "和牌异象", QColor("#c96288"), QColor("#2c101d"), QColor("#fbcfe8")},
        {"celadon_tide", "闽江沧澜", "和牌异象", QColor("#2a7d8c"), QColor("#082028"), QColor("#67e8f9")},
        {"jade_lotus", "八仙青莲", "役满异象", QColor("#2a8a68"), QColor("#09241b"), QColor("#6ee7b7")},
    };
    return items;
}

namespace {

QColor darkened(const QColor& c, double k) {
    return QColor::fromRgbF(float(c.redF() * (1 - k)), float(c.greenF() * (1 - k)), float(c.blueF() * (1 - k)), c.alphaF());
}

// Works on its own copy of the font, so the caller's font keeps its size.
QFont font_px(QFont f, int px) {
    f.setPixelSize(px);
    return f;
}

// One card of the grid as the rebuild makes it.
struct CardSpec {
    QString id, title, subtitle, icon_kind, icon_path;
    QColor primary, secondary, accent;
    // Worked out at each rebuild from the config or the State. A card never switches its own mark;
    // a pick replaces the whole grid instead.
    bool active = false;
};

}  // namespace

// Makes one card that sizes itself: the content follows the card's width, and the card's implicit
// height follows the content. The card comes back without a parent, so the caller has to parent
// it. An active card gets a brighter frame, a gold title and a tick in place of its subtitle. A
// negative stagger_idx, like reduced motion, leaves out the fade.
StyledButton* MetaModals::_make_bogu_slot_card(const QString& title, const QString& subtitle, const QColor& primary_col,
                                               const QColor& secondary_col, const QColor& accent_col, bool active,
                                               std::function<void()> on_tap, const QString& icon_kind, int stagger_idx,
                                               const QString& icon_path, const Services& svc) {
    auto* card = new StyledButton(QString());
    card->setObjectName(QStringLiteral("BoguSlotCard"));
    card->setProperty("bogu_active", active);
    card->set_takes_focus(false);
    card->set_minimum_size(QSizeF(156, 118));
    const QImage frame = DA::get_ui_tex(QStringLiteral("ui_bogu_slot"));
    // Factors above 1 brighten the frame texture and those below 1 darken it, so one image serves
    // the normal, active, hover and pressed looks.
    const auto textured = [&](const QVector4D& mod) {
        StyleBox b;
        b.kind = StyleBox::Kind::Textured;
        b.texture_key = QStringLiteral("ui_bogu_slot");
        b.texture = frame;
        b.texture_margins = QMargins(24, 24, 24, 24);
        b.modulate = mod;
        return b;
    };
    // Without the frame texture only the normal box is replaced by a drawn panel; the hover and
    // pressed boxes stay as StyledButton set them.
    if (!frame.isNull()) {
        card->set_box(StyledButton::State::Normal,
                      textured(active ? QVector4D(1.2f, 1.13f, 0.96f, 1) : QVector4D(1, 1, 1, 1)));
        card->set_box(StyledButton::State::Hover, textured({1.24f, 1.18f, 1.04f, 1}));
        card->set_box(StyledButton::State::Pressed, textured({0.86f, 0.82f, 0.78f, 1}));
    } else {
        card->set_box(StyledButton::State::Normal, DA::make_imperial_panel_box(false, 10, 10));
    }
    // The callback is copied into the connection, so it lives as long as the card does. An empty
    // one makes the press do nothing.
    QObject::connect(card, &StyledButton::clicked, card, [on_tap] {
        if (on_tap) on_tap();
    });

    // content: icon, then title and tag on one row
    auto* content = new MetaStack(MetaStack::Mode::Column, 6, card);
    content->setObjectName(QStringLiteral("BoguSlotContent"));
    // The content covers most of the card, so it must leave the mouse buttons to the button
    // beneath it.
    content->setAcceptedMouseButtons(Qt::NoButton);
    auto* icon = new BoguArtifactIcon(primary_col, secondary_col, accent_col, icon_kind, icon_path, content);
    Q_UNUSED(icon);
    QQuickItem* row = ML::hrow(content, 6);
    QQuickItem* t = ML::label(row, title, 16, active ? DA::GOLD_300 : DA::IVORY_100, true);
    t->setObjectName(QStringLiteral("BoguSlotTitle"));
    SceneFactory::set(t, QStringLiteral("elide"), 1 /* ElideRight */);
    QQuickItem* tag = ML::label(row, active ? QStringLiteral("✓ 已装") : subtitle, DA::FONT_META,
                                active ? DA::GOLD_300 : DA::IVORY_400);
    tag->setObjectName(QStringLiteral("BoguSlotTag"));
    tag->setProperty("ml_fixed", true);
    // The closure below is held by connections of two items, either of which can be destroyed
    // first during teardown, hence the guarded pointers.
    QPointer<StyledButton> c = card;
    QPointer<QQuickItem> ct = content;
    auto place = [c, ct] {
        if (!c || !ct) return;
        ct->setPosition(QPointF(12, 10));
        ct->setWidth(std::max(0.0, c->width() - 24));
        // The 22 px are the 10 px above the content and 12 px below. Content 90 px high gives 112,
        // raised to the minimum of 118; content 110 px high gives 132. Only the implicit height is
        // set here, so the grid can still stretch the card to the height of its row.
        c->setImplicitHeight(std::max(118.0, ct->height() + 22));
    };
    QObject::connect(card, &QQuickItem::widthChanged, content, place);
    QObject::connect(content, &QQuickItem::heightChanged, card, place);
    // Run once by hand, because neither signal has fired yet for the sizes the items already have.
    place();

    // entrance: a fade once the card is in a window
    if (!svc.reduce_motion() && stagger_idx >= 0) {
        // The card starts invisible and waits for a window, since on the first build the panel is
        // not yet shown. On later rebuilds the grid is normally in a window already, so parenting
        // the card to it starts the fade.
        card->setOpacity(0.0);
        auto start = [c, stagger_idx, svc] {
            if (!c || !c->window() || !svc.time()) return;
            // The window can change again while the card lives; the flag keeps the fade to a
            // single run.
            if (c->property("bogu_faded").toBool()) return;
            c->setProperty("bogu_faded", true);
            Tween* tw = svc.time()->create_tween(GameClock::Channel::Real);
            tw->bind_to(c);
            // Cards follow each other by 35 ms: the fourth, with index 3, starts after 0.105 s and
            // is fully visible 0.2 s later.
            tw->tween_property(c, "opacity", 1.0, 0.2).set_delay(stagger_idx * 0.035).set_easing(QEasingCurve(QEasingCurve::OutExpo));
        };
        QObject::connect(card, &QQuickItem::windowChanged, card, [start](QQuickWindow*) { start(); });
    }
    return card;
}

// Builds the items first, then the State with its closures, then the tabs, and only then runs the
// first rebuild and the first layout. The closures hold guarded pointers to the items and a weak
// pointer to the State, so a late signal finds nothing to do rather than a dead object.
QQuickItem* MetaModals::build_cosmetics_modal(std::function<void()> on_close, Services svc) {
    auto* panel = new UiPanel(16, 24, 18, true, DA::GOLD_500);
    panel->setObjectName(QStringLiteral("CosmeticsModal"));
    ModalHints hints;
    hints.ratio = QSizeF(0.88, 0.86);
    hints.max_w = 1180;
    hints.attach_to(panel);
    // The dimmed lobby behind the shelf costs nothing to draw under an
    // opaque sheet in the dimming's own ink (the panel's fill lets only a
    // few per cent of it through), while the 3D preview renders every frame.
    if (DA::is_all_but_opaque(panel->box())) DA::add_opaque_backing(panel, DA::INK_900, 8);
    QQuickItem* content = Scene::item(panel).item();
    QQuickItem* header = DAS::make_modal_header(QStringLiteral("博古架 · 雀具珍藏"), on_close, nullptr, content);

    // ---- the three columns
    SceneItem strip = Scene::item(content);
    strip.object()->setObjectName(QStringLiteral("BoguStrip"));
    // Siblings paint in the order they are created, so the background box has to be made before
    // the tabs that stand on it. The preview panel follows the same order.
    new StyleBoxItem(DA::make_imperial_panel_box(false, 10, 12), strip.item());
    SceneItem card_area = Scene::item(content);
    card_area.object()->setObjectName(QStringLiteral("BoguCardArea"));
    const ModalScroll scroll = DAS::make_modal_scroll(12, card_area.item());
    SceneItem preview = Scene::item(content);
    preview.object()->setObjectName(QStringLiteral("BoguPreviewPanel"));
    new StyleBoxItem(DA::make_panel_box(DA::LACQUER_800, DA::HAIRLINE, 12, 1, 12, 12), preview.item());
    SceneItem heading = Scene::text(preview.item(), QString(),
                                    {{"font", font_px(DA::get_font(), 18)},
                                     {"color", DA::GOLD_300},
                                     {"horizontalAlignment", 4},
                                     {"textFormat", 0},
                                     {"renderType", 1}});
    heading.object()->setObjectName(QStringLiteral("BoguPreviewHeading"));
    auto* stage = new Bogu3DPreviewStage(Bogu3DPreviewStage::Services{svc.config, svc.clock}, preview.item());
    QQuickItem* info = DAS::make_wrapped_label(QString(), 14, DA::GOLD_500, 4, nullptr);
    // The label was made without a parent. It needs both kinds: the parent item puts it in the
    // scene, the QObject parent deletes it with the preview.
    info->setParentItem(preview.item());
    info->setParent(preview.item());
    info->setObjectName(QStringLiteral("BoguInfoLine"));
    SceneFactory::set(info, QStringLiteral("textFormat"), 0);
    SceneFactory::set(info, QStringLiteral("horizontalAlignment"), 4);

    // ---- state of this opening
    struct State {
        QString category = QStringLiteral("tile_back");
        QString calli = QStringLiteral("gold_ink");
        QString aura = QStringLiteral("jinlong_blaze");
        QList<QPointer<UiToggle>> tabs;
        // Runs parallel to tabs: the id at index i belongs to the tab at index i, so both lists
        // must grow together.
        QStringList tab_ids;
        // The grid now on show, kept so that the next rebuild can remove it.
        QPointer<QQuickItem> grid;
        std::function<void()> rebuild;
    };
    auto st = std::make_shared<State>();
    QPointer<Bogu3DPreviewStage> stg = stage;
    QPointer<QQuickItem> hd = heading.item(), inf = info, column = scroll.content;

    // ---- a pick and the rebuild
    std::weak_ptr<State> weak = st;
    // Handles a card press. The choice has to be stored before the rebuild at the end, because
    // that rebuild reads the config and the State again to decide which card is marked. Without a
    // config the first three categories store nothing, but the sound, the preview and the rebuild
    // still run.
    const auto pick = [weak, stg, svc](const QString& category, const QString& id, const QColor& accent) {
        auto s = weak.lock();
        if (!s) return;
        AppConfig* cfg = svc.cfg();
        if (category == QLatin1String("tile_back")) {
            if (cfg) cfg->set_cosmetic(QStringLiteral("tile_back_id"), id);
        } else if (category == QLatin1String("tablecloth")) {
            if (cfg) cfg->set_cosmetic(QStringLiteral("tablecloth_id"), id);
        } else if (category == QLatin1String("ring")) {
            if (cfg) cfg->set_cosmetic(QStringLiteral("hand_ring_id"), id);
        } else if (category == QLatin1String("calli")) {
            s->calli = id;
        } else {
            s->aura = id;
        }
        svc.play(QStringLiteral("ui_jade_tap"));
        if (stg) stg->sync_live_cosmetics(true, accent);
        if (s->rebuild) s->rebuild();
    };

    // Redraws everything that depends on the category or a pick, from scratch each time. It gives
    // up when the State or the scroll column is gone; the heading, info line and stage are checked
    // one by one, so any of them may be missing.
    st->rebuild = [weak, stg, hd, inf, column, svc, pick] {
        auto s = weak.lock();
        if (!s || !column) return;
        const AppConfig* cfg = svc.cfg();
        const QString tc_id = cfg ? cfg->tablecloth_id : QString();
        const TableclothRecord cloth = AppConfig::get_tablecloth(tc_id);
        const TileBackRecord& back = AppConfig::get_tile_back(cfg ? cfg->tile_back_id : QString());
        const QString ring_id = cfg ? cfg->hand_ring_id : QString();
        const RingRecord& ring = HandStyleConfig::get_ring_def(ring_id);
        const CharacterRecord& who = AppConfig::get_character(cfg ? cfg->player_character_id : QString());
        const bool ring_tab = s->category == QLatin1String("ring");
        const bool mythic = cloth.tier == QLatin1String("mythic");

        // The ring category wins over the tablecloth's tier: with a mythic cloth in use, the ring
        // tab still shows the ring heading. The calligraphy and aura tabs show the table texts.
        // The info line below chooses in the same order.
        if (hd)
            hd->setProperty("text", ring_tab ? QStringLiteral("3D 雀手玉戒 · 佩戴特写")
                                    : mythic ? QStringLiteral("✦ 无界神话牌桌 · 实时微缩景")
                                             : QStringLiteral("实景微缩牌桌 · 实时预览"));
        if (stg) stg->set_preview_mode(ring_tab ? QStringLiteral("ring") : QStringLiteral("table"));
        QString line;
        if (ring_tab)
            line = QStringLiteral("雀手：%1  ·  玉戒：%2\n✓ 已实时佩戴至主视角 3D 雀手")
                       .arg(who.name, ring.is_empty() ? QStringLiteral("角色本命佩戴") : ring.name);
        else if (mythic)
            line = QStringLiteral("✦ 无界神话：%1 · %2\n✓ 热更补丁已挂载 · 无界水榭夜宴实时生效")
                       .arg(cloth.name, cloth.subtitle.isEmpty() ? QStringLiteral("水榭夜宴") : cloth.subtitle);
        else
            line = QStringLiteral("牌桌锦垫：%1  ·  牌背：%2\n✓ 已自动保存并同步至实战 3D 大牌桌").arg(cloth.name, back.name);
        if (inf) inf->setProperty("text", line);
        for (int i = 0; i < s->tabs.size(); ++i)
            if (s->tabs[i]) s->tabs[i]->set_active(s->tab_ids[i] == s->category);

        // the cards of the category
        QList<CardSpec> cards;
        if (s->category == QLatin1String("tile_back")) {
            // The dark side of the icon is derived from the glaze, with 42 % taken off each
            // channel, and the rim colour serves as the accent.
            for (const TileBackRecord& r : AppConfig::TILE_BACKS)
                cards << CardSpec{r.id,     r.name,  QStringLiteral("釉面瓷背"), QStringLiteral("tile_back"), {},
                                  r.color,  darkened(r.color, 0.42), r.rim, cfg && r.id == cfg->tile_back_id};
        } else if (s->category == QLatin1String("tablecloth")) {
            // Marks the record that the lookup returned and not the stored id, so the marked card
            // agrees with the cloth named in the info line.
            const QString marked = cloth.id;
            for (const QString& id : TableThemeConfig::get_theme_order()) {
                const TableThemeRecord theme = TableThemeConfig::get_theme(id);
                const TableclothRecord tc = AppConfig::get_tablecloth(id);
                const QString title = (theme.tier == QLatin1String("mythic") ? QStringLiteral("✦ ") : QString()) + tc.name;
                cards << CardSpec{id,        title,  theme.subtitle.isEmpty() ? QStringLiteral("织金宋锦") : theme.subtitle,
                                  QStringLiteral("tablecloth"), theme.icon_path, tc.center, tc.edge, tc.accent, id == marked};
            }
        } else if (s->category == QLatin1String("ring")) {
            for (const QString& id : HandStyleConfig::BOGU_RING_ORDER) {
                const RingRecord& r = HandStyleConfig::get_ring_def(id);
                // An id without a ring record still gets a card, with a stock green and gold and
                // the general texts below, so the shelf keeps one card for each id in the order
                // list.
                const QColor col = r.is_empty() ? QColor("#2a7e64") : r.color;
                const QColor acc = r.is_empty() ? QColor("#e8c870") : r.accent;
                cards << CardSpec{id,
                                  r.is_empty() || r.name.isEmpty() ? QStringLiteral("玉戒") : r.name,
                                  r.is_empty() || r.subtitle.isEmpty() ? QStringLiteral("珍品玉器") : r.subtitle,
                                  QStringLiteral("medallion"),
                                  {},
                                  col,
                                  darkened(col, 0.55),
                                  acc,
                                  id == ring_id};
            }
        } else {
            // Two categories share this branch: anything other than calligraphy is shown as aura,
            // just as pick stores it.
            const bool calli = s->category == QLatin1String("calli");
            for (const ShelfItem& it : calli ? calligraphy_items() : aura_items())
                cards << CardSpec{it.id,       it.title,     it.subtitle, QStringLiteral("medallion"), {},
                                  it.primary,  it.secondary, it.accent,   it.id == (calli ? s->calli : s->aura)};
        }

        // This can run inside the click of a card in the old grid, so the grid must not be deleted
        // on the spot. It is hidden and detached at once, so it no longer shows beside the new
        // one, and deleted when control is back in the event loop.
        if (s->grid) {
            s->grid->setVisible(false);
            s->grid->setParentItem(nullptr);
            s->grid->deleteLater();
        }
        SceneItem grid = Scene::item(column);
        grid.object()->setObjectName(QStringLiteral("BoguGrid"));
        s->grid = grid.item();
        QList<QPointer<StyledButton>> made;
        int idx = 0;
        const QString category = s->category;
        for (const CardSpec& c : cards) {
            StyledButton* b = _make_bogu_slot_card(
                c.title, c.subtitle, c.primary, c.secondary, c.accent, c.active,
                [pick, category, id = c.id, acc = c.accent] { pick(category, id, acc); }, c.icon_kind, idx++, c.icon_path,
                svc);
            b->setProperty("bogu_id", c.id);
            // The parent item makes the card visible, and here may start its fade; the QObject
            // parent makes the card go when the grid is deleted.
            b->setParentItem(grid.item());
            b->setParent(grid.item());
            made << b;
        }
        QPointer<QQuickItem> g = grid.item();
        // Lays the cards out in two equal columns. For a width of 412 each card gets (412 - 12) /
        // 2 = 200 and the right one starts at 212. An odd last card keeps the left half.
        auto lay = [g, made] {
            if (!g || !g->parentItem()) return;
            const double w = g->parentItem()->width(), gap = 12;
            const double cw = std::max(0.0, (w - gap) / 2);
            double y = 0;
            for (int i = 0; i < made.size(); i += 2) {
                // A row is as high as its tallest card and at least 118, so neighbours end level.
                double rh = 118;
                for (int j = i; j < std::min<int>(i + 2, made.size()); ++j)
                    if (made[j]) rh = std::max(rh, made[j]->implicitHeight());
                for (int j = i; j < std::min<int>(i + 2, made.size()); ++j) {
                    if (!made[j]) continue;
                    made[j]->setPosition(QPointF((j - i) * (cw + gap), y));
                    made[j]->setSize(QSizeF(cw, rh));
                }
                y += rh + gap;
            }
            // The last row's gap is taken off again: five cards of 118 make three rows, 3 * 130 -
            // 12 = 378. With no cards the height is 0 and not -12.
            g->setSize(QSizeF(w, std::max(0.0, y - gap)));
        };
        QObject::connect(column, &QQuickItem::widthChanged, grid.item(), lay);
        // A new width can rewrap a card and change its implicit height, which calls for another
        // pass. The widths are then the same as before, so the passes come to an end.
        for (const QPointer<StyledButton>& b : made)
            if (b) QObject::connect(b, &QQuickItem::implicitHeightChanged, grid.item(), lay);
        lay();
    };

    // ---- category tabs
    const struct {
        const char* id;
        const char* label;
    } cats[] = {{"tile_back", "牌背"}, {"tablecloth", "锦垫"}, {"calli", "墨宝"}, {"ring", "玉戒"}, {"aura", "异象"}};
    for (const auto& cat : cats) {
        const QString id = QString::fromLatin1(cat.id), label = QString::fromUtf8(cat.label);
        auto* tab = new UiToggle(label, label, DA::CINNABAR_500, QSizeF(76, 54), true, strip.item());
        tab->setObjectName(QStringLiteral("BoguTab_") + id);
        QObject::connect(tab, &StyledButton::clicked, tab, [weak, id, svc] {
            auto s = weak.lock();
            if (!s) return;
            // Only the State changes here; the rebuild switches the tabs' active look, the preview
            // mode and the cards.
            s->category = id;
            svc.play(QStringLiteral("ui_click"));
            if (s->rebuild) s->rebuild();
        });
        st->tabs << tab;
        st->tab_ids << id;
    }
    // The state lives with the panel.
    panel->setProperty("bogu_state_holder", true);
    QObject* holder = new QObject(panel);
    holder->setObjectName(QStringLiteral("BoguShelfState"));
    // This connection holds the one lasting strong reference to the State. When the panel deletes
    // the holder, the closure is cleared and the reference goes with the connection; from then on
    // every weak.lock() in the handlers returns null.
    QObject::connect(holder, &QObject::destroyed, [st]() mutable { st->rebuild = nullptr; });
    // The first rebuild needs the tabs in the lists, or none would be shown as active.
    st->rebuild();

    QPointer<QQuickItem> c = content, h = header, sp = strip.item(), ca = card_area.item(), pv = preview.item();
    QList<QPointer<UiToggle>> tabs = st->tabs;
    // Places all parts from the content's size. One missing item stops the whole pass, since the
    // positions depend on each other.
    auto layout = [c, h, sp, ca, pv, hd, stg, inf, tabs] {
        if (!c || !h || !sp || !ca || !pv || !hd || !stg || !inf) return;
        const double w = c->width(), hh = c->height();
        h->setWidth(w);
        const double top = header_height(h) + 10;
        const double body_h = std::max(0.0, hh - top);
        const double strip_w = 104, gap = 14;
        const double rest = std::max(0.0, w - strip_w - 2 * gap);
        // Cards and preview share the rest at 1.25 to 1.05. With w = 1000 the rest is 1000 - 104 -
        // 28 = 868, which gives the cards about 472 and the preview about 396.
        const double cards_w = rest * 1.25 / 2.3;
        const double prev_w = rest - cards_w;
        sp->setPosition(QPointF(0, top));
        sp->setSize(QSizeF(strip_w, body_h));
        double th = 0;
        for (const QPointer<UiToggle>& t : tabs)
            if (t) th += t->height() + 8;
        // Centres the column of tabs; the 8 takes back the gap counted after the last one. Five
        // tabs of 54 give th = 310, so in a body of 600 they start at 149. In a body too low for
        // them they start at 12 and run over the bottom rather than the top.
        double y = std::max(12.0, (body_h - th + 8) / 2);
        for (const QPointer<UiToggle>& t : tabs) {
            if (!t) continue;
            t->setPosition(QPointF((strip_w - t->width()) / 2, y));
            y += t->height() + 8;
        }
        ca->setPosition(QPointF(strip_w + gap, top));
        ca->setSize(QSizeF(cards_w, body_h));
        pv->setPosition(QPointF(strip_w + gap + cards_w + gap, top));
        pv->setSize(QSizeF(prev_w, body_h));
        const double pad = 12;
        hd->setPosition(QPointF(pad, pad));
        hd->setWidth(prev_w - 2 * pad);
        // The width goes first, because the height of wrapped text, read on the next line, depends
        // on it.
        inf->setWidth(prev_w - 2 * pad);
        const double info_h = std::max(44.0, inf->implicitHeight());
        inf->setPosition(QPointF(pad, body_h - pad - info_h));
        const double stage_y = pad + hd->implicitHeight() + 10;
        stg->setPosition(QPointF(pad, stage_y));
        // The stage gets what the heading and the info line leave. With a body of 600, a heading
        // of 24 and an info line of 44 it starts at 46 and is 488 high, ending 10 px above the
        // info line.
        stg->setSize(QSizeF(prev_w - 2 * pad, std::max(0.0, body_h - stage_y - info_h - pad - 10)));
    };
    QObject::connect(content, &QQuickItem::widthChanged, panel, layout);
    QObject::connect(content, &QQuickItem::heightChanged, panel, layout);
    // A rebuild can change the number of lines in the info text; this makes the stage give way or
    // grow back.
    QObject::connect(info, &QQuickItem::implicitHeightChanged, panel, layout);
    layout();
    return panel;
}
