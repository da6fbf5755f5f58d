/*
 * Builds the trustee banner, the ready-hand strip, the coach tab and the coach panel once, hidden,
 * then fills, shows and places them as the caller asks. The show calls empty a row or column,
 * build new children from the data passed in, resize the panel around them and end in relayout,
 * which computes positions from the layer's current size. Clicks leave as signals, and nothing
 * here changes state in reply to one. Hiding keeps the children, so old content stays in the item
 * tree until the next show call replaces it.
 */
#include "table_aid_items.h"

#include <algorithm>

#include "dozidez_avezo.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "styled_button.h"
#include "table_aids.h"
#include "table_hud_lookups.h"
#include "tile_mesh_factory.h"
#include "ui_button.h"
#include "ui_panel.h"

using DA = DozidezAvezo;

namespace {

const QColor TEAL(0x5e, 0xea, 0xd4);
const QColor RED(0xf8, 0x71, 0x71);

// Works on a copy, so the font passed in keeps its own size and one base font can serve several
// sizes.
QFont px(const QFont& base, int size) {
    QFont f = base;
    f.setPixelSize(size);
    return f;
}

QQuickItem* label(QQuickItem* parent, const QString& text, const QFont& font, const QColor& color) {
    SceneItem t = Scene::text(parent, text, {{"font", font}, {"color", color}, {"textFormat", 0}, {"renderType", 1}});
    return t.item();
}

}  // namespace

// The layer copies its parent's size here and again on each width or height change. The four items
// exist before the closing relayout, which reads their sizes.
TableAidItems::TableAidItems(QQuickItem* parent) : QQuickItem(parent) {
    setObjectName(QStringLiteral("TableAidItems"));
    if (parent) setSize(parent->size());

    _trustee = new UiButton(QStringLiteral("托管中 · 点击取消"), QStringLiteral("danger"), QSizeF(240, 48), this);
    _trustee->setObjectName(QStringLiteral("TrusteeBanner"));
    _trustee->setVisible(false);
    connect(_trustee, &StyledButton::clicked, this, &TableAidItems::trustee_pressed);

    _strip = new UiPanel(12, 14, 8, true, DA::GOLD_500, this);
    _strip->setObjectName(QStringLiteral("ReadyHandStrip"));
    _strip_row = Scene::item(_strip).item();
    _strip->setVisible(false);

    _panel = new UiPanel(12, 11, 10, true, DA::JADE_500, this);
    _panel->setObjectName(QStringLiteral("CoachPanel"));
    _panel_col = Scene::item(_panel).item();
    _panel->setVisible(false);

    _tab = new StyledButton(QString(), this);
    _tab->setObjectName(QStringLiteral("CoachTab"));
    _tab->set_takes_focus(false);
    _tab->set_box(StyledButton::State::Normal, DA::make_imperial_button_box(QStringLiteral("jade"), 12, 8));
    _tab->set_box(StyledButton::State::Hover,
                  DA::make_imperial_button_box(QStringLiteral("jade"), 12, 8, QVector4D(1.15f, 1.15f, 1.15f, 1)));
    _tab->set_box(StyledButton::State::Pressed,
                  DA::make_imperial_button_box(QStringLiteral("jade"), 12, 8, QVector4D(0.8f, 0.8f, 0.8f, 1)));
    _tab->set_font(DA::get_sans_font());
    _tab->set_font_size(15);
    _tab->set_minimum_size(TAB);
    _tab->setSize(TAB);
    _tab->setVisible(false);
    connect(_tab, &StyledButton::clicked, this, &TableAidItems::coach_tab_pressed);

    if (parent) {
        connect(parent, &QQuickItem::widthChanged, this, [this] {
            setWidth(parentItem()->width());
            relayout();
        });
        connect(parent, &QQuickItem::heightChanged, this, [this] {
            setHeight(parentItem()->height());
            relayout();
        });
    }
    relayout();
}

// Cuts the size connections while the members still exist. Qt would drop them only in the QObject
// base destructor, after this class's own part is gone, and a late size change would then run
// relayout on destroyed members.
TableAidItems::~TableAidItems() {
    if (QQuickItem* p = parentItem()) disconnect(p, nullptr, this, nullptr);
}

// Must run after any change to an item's size or to the banner's visibility, since positions are
// computed from both and are not bound. Until the layer has a size, 1280 x 720 stands in.
void TableAidItems::relayout() {
    const double w = width() > 0 ? width() : 1280, h = height() > 0 ? height() : 720;
    const double bottom_margin = TableHudLookups::rack_reserve(h);
    if (_trustee) _trustee->setPosition(QPointF((w - _trustee->width()) / 2, h - bottom_margin - _trustee->height()));
    if (_strip) {
        // A visible banner lifts the strip by 56, the banner's height of 48 plus a gap of 8. With
        // h = 720, a reserve of 100 and a strip 54 high, the banner starts at 572 and the strip at
        // 510, ending at 564.
        const double y = h - bottom_margin - _strip->height() - (_trustee && _trustee->isVisible() ? 56 : 0);
        _strip->setPosition(QPointF((w - _strip->width()) / 2, y));
    }
    if (_tab) _tab->setPosition(QPointF(w - 16 - TAB.width(), h - bottom_margin - TAB.height()));
    // Reads the tab's y, so the tab has to be placed first. It is placed even while hidden, which
    // keeps this position right.
    if (_panel && _tab) _panel->setPosition(QPointF(w - 16 - _panel->width(), _tab->y() - 8 - _panel->height()));
}

// Detaching takes effect at once, so the new children are not mixed with old ones when the row is
// listed again. Deletion waits for the event loop, because a rebuild may be started from the click
// signal of one of these very children. The loop runs over the list childItems returned, which
// detaching does not alter.
void TableAidItems::clear_row(QQuickItem* row) {
    if (!row) return;
    for (QQuickItem* c : row->childItems()) {
        c->setParentItem(nullptr);
        c->deleteLater();
    }
}

// Showing or hiding the banner also moves the strip, hence the relayout.
void TableAidItems::set_trustee_visible(bool on) {
    if (!_trustee || _trustee->isVisible() == on) return;
    _trustee->setVisible(on);
    relayout();
}

// ---------------------------------------------------------------- strip

void TableAidItems::show_strip(const QString& lead, const std::vector<TenpaiWait>& waits, const std::string& gold) {
    clear_row(_strip_row);
    const QFont lead_font = px(DA::get_font(), 17);
    const QFont count_font = px(DA::get_sans_font(), 14);
    std::vector<std::pair<QQuickItem*, double>> parts;  // item, its width
    QQuickItem* lead_lbl = label(_strip_row, lead, lead_font, DA::GOLD_300);
    lead_lbl->setObjectName(QStringLiteral("StripLead"));
    parts.emplace_back(lead_lbl, lead_lbl->implicitWidth());
    // Waits past the limit are dropped from the end, so the caller's order decides which ones
    // appear.
    const int n = std::min<int>(int(waits.size()), TableAids::STRIP_MAX_WAITS);
    for (int i = 0; i < n; ++i) {
        const TenpaiWait& wait = waits[std::size_t(i)];
        QQuickItem* tile = TileMeshFactory::make_2d_tile_widget(QString::fromStdString(wait.tile_kind),
                                                                !gold.empty() && wait.tile_kind == gold, SMALL_TILE,
                                                                _strip_row);
        tile->setObjectName(QStringLiteral("StripTile"));
        tile->setProperty("tile_kind", QString::fromStdString(wait.tile_kind));
        parts.emplace_back(tile, SMALL_TILE.width());
        // A wait with no tiles left is still listed, with its count in red.
        QQuickItem* count = label(_strip_row, QStringLiteral("余%1").arg(wait.remaining_count), count_font,
                                  wait.remaining_count > 0 ? TEAL : RED);
        count->setObjectName(QStringLiteral("StripCount"));
        parts.emplace_back(count, count->implicitWidth());
    }
    // Gaps: after the lead 10, between a tile and its count 4, between waits 12.
    const auto gap_after = [](std::size_t i) { return i == 0 ? 10.0 : (i % 2 == 1 ? 4.0 : 12.0); };
    // Parts alternate after the lead: odd indices are tiles, even ones counts. A lead of 60 and
    // one wait with a count 30 wide give 60 + 10 + 28 + 4 + 30 = 132, with no gap after the last
    // part.
    double total = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) total += parts[i].second + (i + 1 < parts.size() ? gap_after(i) : 0);
    const double row_h = SMALL_TILE.height();
    // The 28 here and the 16 added to the height below are twice the 14 and 8 given to the strip's
    // UiPanel, so change them together.
    const double inner_w = STRIP_W - 28;
    // Centres the parts: a total of 132 in 492 starts at x = 180. A total wider than the row
    // starts at 0, so the lead stays in view.
    double x = std::max(0.0, (inner_w - total) / 2);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        auto [item, pw] = parts[i];
        // An item with no height set is centred by its implicit height.
        const double ih = item->height() > 0 ? item->height() : item->implicitHeight();
        item->setPosition(QPointF(x, (row_h - ih) / 2));
        x += pw + gap_after(i);
    }
    _strip_row->setImplicitWidth(inner_w);
    _strip_row->setImplicitHeight(row_h);
    _strip->setSize(QSizeF(STRIP_W, row_h + 16));
    _strip->setVisible(true);
    relayout();
}

void TableAidItems::hide_strip() {
    if (_strip) _strip->setVisible(false);
}

// The visibility check matters because hide_strip leaves the old labels in the row.
QList<QQuickItem*> TableAidItems::strip_counts() const {
    QList<QQuickItem*> out;
    if (!_strip_row || !_strip->isVisible()) return out;
    for (QQuickItem* c : _strip_row->childItems())
        if (c->objectName() == QLatin1String("StripCount")) out << c;
    return out;
}

// ---------------------------------------------------------------- coach

void TableAidItems::show_coach(const CoachAnalysis& analysis, const std::string& gold, const QString& tab_text,
                               bool expanded) {
    clear_row(_panel_col);
    QQuickItem* head = label(_panel_col, QStringLiteral("何切推荐"), px(DA::get_font(), 16), DA::GOLD_300);
    head->setPosition(QPointF(2, 0));
    SceneItem tag = Scene::rectangle(_panel_col, QColor(0x0f, 0x3d, 0x34), {{"radius", 9}, {"border.width", 1},
                                                                           {"border.color", DA::JADE_500}});
    QQuickItem* tag_lbl = label(tag.item(), QStringLiteral("牌效最优"), px(DA::get_sans_font(), 12), TEAL);
    // The tag is sized from its measured text, 7 on each side, and only then set against the right
    // edge of the rows: text 48 wide gives a tag of 62 at x = 166.
    tag.item()->setSize(QSizeF(tag_lbl->implicitWidth() + 14, 20));
    tag_lbl->setPosition(QPointF(7, (20 - tag_lbl->implicitHeight()) / 2));
    tag.item()->setPosition(QPointF(ROW.width() - tag.item()->width(), 2));
    double y = 30;
    // Shows at most three options in the order given; the first gets the highlighted colours, so
    // the caller must put the best one first.
    for (std::size_t i = 0; i < analysis.options.size() && i < 3; ++i) {
        const DiscardOption& o = analysis.options[i];
        auto* row = new StyledButton(QString(), _panel_col);
        row->setObjectName(QStringLiteral("CoachRow"));
        row->setProperty("tile_id", o.tile_id);
        row->set_takes_focus(false);
        const QColor bg = i == 0 ? QColor(0x10, 0x4a, 0x3e) : QColor(0x16, 0x1a, 0x26);
        const QColor border = i == 0 ? DA::JADE_500 : DA::COLOR_GOLD_DIM;
        row->set_box(StyledButton::State::Normal, DA::make_button_box(bg, border, 8, 1, 0, 0));
        row->set_box(StyledButton::State::Hover, DA::make_button_box(bg.lighter(125), border, 8, 1, 0, 0));
        row->set_box(StyledButton::State::Pressed, DA::make_button_box(bg.darker(130), border, 8, 1, 0, 0));
        row->set_minimum_size(ROW);
        row->setSize(ROW);
        row->setPosition(QPointF(0, y));
        QQuickItem* tile = TileMeshFactory::make_2d_tile_widget(QString::fromStdString(o.tile_kind),
                                                                !gold.empty() && o.tile_kind == gold, SMALL_TILE, row);
        tile->setPosition(QPointF(10, (ROW.height() - SMALL_TILE.height()) / 2));
        QQuickItem* l1 = label(row, TableAids::coach_rank_line(int(i) + 1, o), px(DA::get_sans_font(), 15),
                               DA::IVORY_100);
        l1->setPosition(QPointF(50, 6));
        QQuickItem* l2 = label(row, TableAids::coach_detail_line(o), px(DA::get_sans_font(), 13),
                               o.post_deficit == 0 ? TEAL : DA::IVORY_400);
        l2->setObjectName(QStringLiteral("CoachDetail"));
        l2->setPosition(QPointF(50, 28));
        // The handler needs its own copy of the id, since the analysis is only borrowed for this
        // call and the click comes later.
        const int id = o.tile_id;
        connect(row, &StyledButton::clicked, this, [this, id] { emit coach_row_pressed(id); });
        y += ROW.height() + 6;
    }
    _panel_col->setImplicitWidth(ROW.width());
    // Takes back the gap after the last row. Three rows start at 30, 88 and 146 and leave y at
    // 204, so the column is 198 high and the panel 218; with no options they are 24 and 44.
    _panel_col->setImplicitHeight(y - 6);
    _panel->setSize(QSizeF(PANEL_W, y - 6 + 20));
    _tab->set_text(tab_text);
    _tab->setVisible(true);
    // The tab shows either way; a folded panel is still filled and placed, so set_coach_expanded
    // can open it without rebuilding.
    _panel->setVisible(expanded);
    relayout();
}

// The panel opens only while the tab is visible, so a call after hide_coach does not bring back
// old advice.
void TableAidItems::set_coach_expanded(bool expanded, const QString& tab_text) {
    _tab->set_text(tab_text);
    _panel->setVisible(expanded && _tab->isVisible());
}

void TableAidItems::hide_coach() {
    if (_tab) _tab->setVisible(false);
    if (_panel) _panel->setVisible(false);
}

// Rows are listed while the panel is folded or hidden too, as they stay until the next show_coach.
// The cast holds because show_coach gives this object name to StyledButton items alone.
QList<StyledButton*> TableAidItems::coach_rows() const {
    QList<StyledButton*> out;
    if (!_panel_col) return out;
    for (QQuickItem* c : _panel_col->childItems())
        if (c->objectName() == QLatin1String("CoachRow")) out << static_cast<StyledButton*>(c);
    return out;
}
