/*
 * Builds the rules modal: a header, a scrolling column with one card for each entry of
 * rules_sections, and a link button at the bottom right. Sizes are worked out by closures, one for
 * each card and one for the modal, which run once when built and again when a size they depend on
 * changes. They hold their items through QPointer and do nothing once one of them is gone. Closing
 * and page changes are left to the callback and the router handed in.
 */
#include "meta_modals.h"

#include <QPointer>
#include <QQuickItem>

#include "dozidez_avezo.h"
#include "dozidez_avezo_stylers.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "scene_router.h"
#include "style_box_item.h"
#include "styled_button.h"
#include "ui_button.h"
#include "ui_panel.h"
#include "ui_tab_bar.h"

using DA = DozidezAvezo;
using DAS = DozidezAvezoStylers;

const QString MetaModals::RULES_TITLE = QStringLiteral("福州十六张开金麻将 · 规则速查");
const QString MetaModals::RULES_GALLERY_LINK = QStringLiteral("观赏全部牌型与役满演出 ›");

const QList<MetaModals::RulesSection>& MetaModals::rules_sections() {
    // Built on the first call and kept for the run, so the returned reference stays valid. The
    // list order is the order of the cards. Figures in the text are typed by hand and not read
    // from the game's scoring, so a change of rules has to be carried over here.
    static const QList<RulesSection> sections = {
        {QStringLiteral("牌张与补花 · 共 144 张"),
         QStringLiteral("万、筒、条三门序数牌各 1 至 9，每张 4 枚，共 108 张；东南西北中发白 28 张与春夏秋冬梅兰竹菊 "
                        "8 张一律算作花牌，起手或摸到即亮出，并从牌尾补摸一张。牌墙末尾始终留 16 张不摸，"
                        "活牌摸尽仍无人和牌即为流局。")},
        {QStringLiteral("开金与抢金 · 三金倒另计"),
         QStringLiteral("· 补花后从牌尾翻出一张序数牌为「金」，同种牌都是万能牌，可替作任意一张。\n"
                        "· 抢金：翻金后，闲家手牌加上这张金即成和牌，或庄家打掉一张后加上它成和牌，便可抢下翻出的金直接和牌"
                        "（庄家起手可天胡时不开抢金）；奖 30 分，并按自摸翻倍。\n"
                        "· 三金倒：轮到自己时手握三张金即可推倒和牌，不论牌型，奖 40 分。")},
        {QStringLiteral("基本牌型与计分"),
         QStringLiteral("· 底分 1，另加每张花 1 分、手中每张金 1 分、明杠与补杠各 1 分、暗杠各 2 分及连庄数；"
                        "自摸（含天胡、抢金）翻 2 倍，由三家各付一份；点炮由放炮者独付三份。\n"
                        "· 大牌奖分只取最高一项：金龙（三金成一组）120、天胡 60、金雀（双金作将）60、清一色 45、"
                        "三金倒 40、抢金 30。\n"
                        "· 打出金牌后，到自己下一次正常摸牌之前，不能和别人打出的牌。")},
        {QStringLiteral("双段计时与公平竞技"),
         QStringLiteral("· 好友房默认「标准 10+20秒」：每手先用 10 秒基础时间，超出部分从 20 秒备用时间中扣除；"
                        "两者用尽即由系统托管出牌，点击「托管中 · 点击取消」即可收回。\n"
                        "· 何切军师：单人练牌的「自由连庄」任何场次与铜之间、银之间开放；金之间及以上的段位场与所有联机对局"
                        "不开军师，牌桌上也不显示它的提示。")},
    };
    return sections;
}

namespace {

QFont font_px(QFont f, int px) {
    f.setPixelSize(px);
    return f;
}

// One card: the heading in gold over the wrapped body.
QQuickItem* section_card(QQuickItem* column, const MetaModals::RulesSection& s) {
    // Sets the card's size but never its position; stacking the cards is left to the column it is
    // put in. The background is created first, so with equal z it lies beneath the heading and
    // body.
    SceneItem card = Scene::item(column);
    card.object()->setObjectName(QStringLiteral("RulesCard"));
    new StyleBoxItem(DA::make_panel_box(DA::COLOR_CARD, DA::HAIRLINE, 12, 1, 18, 14), card.item());
    SceneItem heading = Scene::text(card.item(), s.heading,
                                    {{"font", font_px(DA::get_font(), DA::FONT_SECTION)},
                                     {"color", DA::GOLD_500},
                                     {"textFormat", 0 /* PlainText */},
                                     {"renderType", 1}});
    heading.object()->setObjectName(QStringLiteral("RulesHeading"));
    SceneItem body_box = Scene::item(card.item());
    QQuickItem* body = DAS::make_wrapped_label(s.body, DA::FONT_BODY, DA::COLOR_TEXT, 8, body_box.item());
    body->setObjectName(QStringLiteral("RulesBody"));
    SceneFactory::set(body, QStringLiteral("textFormat"), 0);
    QPointer<QQuickItem> c = card.item(), h = heading.item(), bb = body_box.item(), b = body;
    auto layout = [c, h, bb, b] {
        if (!c || !h || !bb || !b || !c->parentItem()) return;
        const double w = c->parentItem()->width();
        const double pad_h = 18, pad_v = 14;
        h->setPosition(QPointF(pad_h, pad_v));
        bb->setPosition(QPointF(pad_h, pad_v + h->implicitHeight() + 8));
        bb->setWidth(std::max(0.0, w - 2 * pad_h));
        // With a heading 24 high the body starts at 14 + 24 + 8 = 46, and a body 100 high makes
        // the card 160. In a column 600 wide the body box gets 564.
        c->setSize(QSizeF(w, bb->y() + b->implicitHeight() + pad_v));
    };
    QObject::connect(column, &QQuickItem::widthChanged, card.item(), layout);
    // A new box width can rewrap the text and change its height, which calls layout again from
    // here. The second pass sets the same width, so it settles.
    QObject::connect(body, &QQuickItem::implicitHeightChanged, card.item(), layout);
    layout();
    return card.item();
}

}  // namespace

double MetaModals::header_height(QQuickItem* header) {
    if (!header) return 0;
    const QList<QQuickItem*> kids = header->childItems();
    if (kids.isEmpty()) return header->height();
    const double spacing = SceneFactory::get(header, QStringLiteral("spacing")).toDouble();
    double h = 0;
    // Adds up the children instead of trusting the header's own height alone, which may not yet
    // reflect a child that has just changed. Children of 40 and 20 with spacing 8 give 68 even
    // while the header still reports 0.
    for (QQuickItem* k : kids) h += k->height();
    return std::max(header->height(), h + spacing * (kids.size() - 1));
}

QQuickItem* MetaModals::build_rules_modal(std::function<void()> on_close, SceneRouter* router) {
    auto* panel = new UiPanel(18, 24, 18, true, DA::GOLD_500);
    panel->setObjectName(QStringLiteral("RulesModal"));
    ModalHints hints;
    // The wanted size is only attached to the panel as hints; nothing here resizes the panel
    // itself.
    hints.ratio = QSizeF(0.8, 0.84);
    hints.max_w = 1060;
    hints.attach_to(panel);
    QQuickItem* content = Scene::item(panel).item();  // laid over the panel's inner area

    QQuickItem* header = DAS::make_modal_header(RULES_TITLE, on_close, nullptr, content);
    SceneItem scroll_area = Scene::item(content);
    const ModalScroll scroll = DAS::make_modal_scroll(14, scroll_area.item());
    scroll.scroll->setObjectName(QStringLiteral("RulesScroll"));
    for (const RulesSection& s : rules_sections()) section_card(scroll.content, s);

    auto* link = new UiButton(RULES_GALLERY_LINK, QStringLiteral("secondary"), QSizeF(96, 48), content);
    link->setObjectName(QStringLiteral("RulesGalleryLink"));
    QPointer<SceneRouter> fixed_router = router;
    // Tells two cases apart at click time: with no router given, the current instance is looked up
    // then; with one given that has since been destroyed, the pointer is null and no page change
    // happens.
    const bool has_router = router != nullptr;
    QObject::connect(link, &StyledButton::clicked, link, [on_close, fixed_router, has_router] {
        // The modal is closed before the page changes. What follows uses only captured values, not
        // the button or the panel.
        if (on_close) on_close();
        SceneRouter* r = has_router ? fixed_router.data() : SceneRouter::instance();
        if (r) r->go_to_mahjong_table(QStringLiteral("solo"), {{QStringLiteral("open_gallery"), true}});
    });

    QPointer<QQuickItem> c = content, hd = header, sa = scroll_area.item();
    QPointer<UiButton> ln = link;
    auto layout = [c, hd, sa, ln] {
        if (!c || !hd || !sa || !ln) return;
        const double w = c->width(), h = c->height();
        hd->setWidth(w);
        hd->setPosition(QPointF(0, 0));
        const double top = header_height(hd) + 12;
        const double link_h = ln->height();
        ln->setPosition(QPointF(w - ln->width(), h - link_h));
        sa->setPosition(QPointF(0, top));
        // The scroll area takes what is left between header and button: 600 high with a 50 px
        // header and a 48 px button gives top 62 and 600 - 62 - 48 - 14 = 476. The floor of 0
        // covers the first run, when the content may have no size yet.
        sa->setSize(QSizeF(w, std::max(0.0, h - top - link_h - 14)));
    };
    QObject::connect(content, &QQuickItem::widthChanged, panel, layout);
    QObject::connect(content, &QQuickItem::heightChanged, panel, layout);
    QObject::connect(header, &QQuickItem::heightChanged, panel, layout);
    // header_height reads the children, so the first one is watched directly as well as the
    // header. first() needs a list that is not empty, so the header must have at least one child
    // by now.
    QObject::connect(header->childItems().first(), &QQuickItem::heightChanged, panel, layout);
    layout();
    return panel;
}
