/*
 * Builds the controls that lie over the table and keeps them placed, lit and in step with the
 * game. The constructor makes the standing items once and connects the game state's signals;
 * relayout() then derives positions from the screen's size and stores the safe area's size for the
 * two place_ methods, which also run alone. Clicks change a flag, open a panel in the modal layer
 * or go out as signals. The modal layer and the sticker drawer together decide whether the hand
 * takes input, and apply_input_block() reports it. Stickers end as a bubble at a nameplate,
 * directly when offline and after the room's relay when online.
 */
#include "table_hud.h"

#include <QPainter>
#include <QQuickPaintedItem>
#include <QRadialGradient>

#include <algorithm>

#include "app_config.h"
#include "audio_manager.h"
#include "dozidez_avezo.h"
#include "dozidez_avezo_stylers.h"
#include "game_clock.h"
#include "game_state.h"
#include "image_tint.h"
#include "meta_modals.h"
#include "network_manager.h"
#include "prefetched_pictures.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "scene_router.h"
#include "style_box_item.h"
#include "table_hud_lookups.h"
#include "table_modal_layer.h"
#include "table_modals.h"
#include "tween.h"
#include "ui_button.h"
#include "ui_icon_button.h"
#include "ui_nameplate.h"
#include "ui_panel.h"
#include "ui_toggle.h"

using DA = DozidezAvezo;
namespace L = TableHudLookups;

namespace {

// A little wider than the plate's least width: a four-character name (the
// usual length of a Chinese name) fits beside the portrait without an ellipsis.
constexpr double PLATE_W = UiNameplate::MIN_W + 10, PLATE_H = UiNameplate::MIN_H;
constexpr double ICON = 48, TOOL_GAP = 8;
// 48 + 20 = 68. relayout() measures the side plates from it: the right-hand one starts at 68 + 44
// = 112, and the left one may not rise above this bar plus a gap.
constexpr double ROUND_BAR_H = ICON + 2 * 10;  // the home button in the bar's padding
constexpr double RAIL_PAD = 10, RAIL_GAP = 8, RAIL_GAP_TIGHT = 2;
constexpr double STICKER_BTN = 68, DRAWER_PAD = 14, DRAWER_GAP = 8;
constexpr double DRAG_HINT_W = 240;

QFont font_px(QFont f, int px) {
    f.setPixelSize(px);
    return f;
}

// A dark radial shade in one upper corner, painted once per size.
class CornerShade : public QQuickPaintedItem {
public:
    CornerShade(bool right, QQuickItem* parent) : QQuickPaintedItem(parent), _right(right) {
        setAcceptedMouseButtons(Qt::NoButton);
        setAntialiasing(true);
    }
    void paint(QPainter* p) override {
        // The gradient is centred on the item's own outer upper corner and its radius is the
        // longer side, so on a 520 by 340 item the shade reaches full transparency 520 pixels from
        // that corner.
        const QPointF c(_right ? width() : 0, 0);
        QRadialGradient g(c, std::max(width(), height()));
        g.setColorAt(0, QColor(4, 6, 12, 150));
        g.setColorAt(0.55, QColor(4, 6, 12, 60));
        g.setColorAt(1, QColor(4, 6, 12, 0));
        p->fillRect(boundingRect(), g);
    }

private:
    bool _right;
};

// Hides and detaches the item at once but deletes it only when the event loop runs again, so it
// can be called while that item's own signal or tween is still being handled. Null is accepted.
void free_item(QQuickItem* item) {
    if (!item) return;
    item->setVisible(false);
    item->setParentItem(nullptr);
    item->deleteLater();
}

}  // namespace

TableHud::TableHud(QQuickItem* parent, Services services) : QQuickItem(parent), _svc(services) {
    setObjectName(QStringLiteral("TableHud"));
    // The display covers its whole parent, so taking no buttons itself lets presses beside its
    // controls reach the items underneath.
    setAcceptedMouseButtons(Qt::NoButton);
    _theme = DA::build_theme();
    // Comes before the connections below, because their handlers and relayout() work on the items
    // made here.
    build();
    if (GameState* gs = state()) {
        connect(gs, &GameState::emote_received, this, &TableHud::on_emote_received);
        connect(gs, &GameState::dissolve_vote_updated, this, &TableHud::on_dissolve_vote_updated);
        connect(gs, &GameState::dissolve_resolved, this, &TableHud::on_dissolve_resolved);
    }
    const auto resized = [this] { relayout(); };
    connect(this, &QQuickItem::widthChanged, this, resized);
    connect(this, &QQuickItem::heightChanged, this, resized);
    // The display fills the screen it lies on.
    if (parent) {
        const auto follow = [this, parent] { setSize(parent->size()); };
        connect(parent, &QQuickItem::widthChanged, this, follow);
        connect(parent, &QQuickItem::heightChanged, this, follow);
        follow();
    }
    // Needed when there is no parent or when follow() changed nothing, for instance with a parent
    // still 0 by 0: no size signal has then started a layout.
    relayout();
}

TableHud::~TableHud() {
    // The tweens are made by the clock and may still be running, so they are stopped by hand; the
    // guarded pointers skip those already gone.
    for (QPointer<Tween>& t : _bubble_tweens)
        if (t) t->kill();
}

// In these accessors a service given at construction wins over the shared instance, which is
// looked up again at each call and not stored.
GameState* TableHud::state() const { return _svc.state ? _svc.state : GameState::instance(); }
NetworkManager* TableHud::network() const { return _svc.network ? _svc.network : NetworkManager::instance(); }
AppConfig* TableHud::config() const { return _svc.config ? _svc.config : AppConfig::instance(); }
GameClock* TableHud::clock() const { return _svc.clock ? _svc.clock : GameClock::instance(); }
AudioManager* TableHud::audio() const { return _svc.audio ? _svc.audio : AudioManager::instance(); }
SceneRouter* TableHud::router() const { return _svc.router ? _svc.router : SceneRouter::instance(); }

int TableHud::my_seat() const {
    // The callback set by the screen decides first, then the game state; with neither, the player
    // sits at seat 0.
    if (_my_seat) return _my_seat();
    return state() ? state()->get_my_seat() : 0;
}

// ------------------------------------------------------------------ building

void TableHud::build() {
    // The corner shades, behind everything and outside the safe area.
    SceneItem shades = Scene::item(this);
    shades.object()->setObjectName(QStringLiteral("CornerShades"));
    shades.fill_parent();
    _shades = shades.item();
    // The order of these two is relied on: relayout() puts child 0 at the left edge and the next
    // one at the right.
    new CornerShade(false, _shades);
    new CornerShade(true, _shades);

    SceneItem safe = Scene::item(this);
    safe.object()->setObjectName(QStringLiteral("HudSafeArea"));
    safe.fill_parent();
    _safe = safe.item();

    // Round bar: home and the round label on a panel.
    auto* bar = new UiPanel(12, 14, 10, false, QColor(0, 0, 0, 0), _safe);
    bar->setObjectName(QStringLiteral("RoundBar"));
    _round_bar = bar;
    SceneItem bar_row = Scene::item(bar);
    _home = new UiIconButton(QStringLiteral("home"), QStringLiteral("返回大厅"), ICON, bar_row.item());
    _home->setObjectName(QStringLiteral("HomeBtn"));
    SceneItem label = Scene::text(bar_row.item(), QStringLiteral("东风战 · 第1局 · 连庄0"),
                                  {{"font", font_px(DA::get_tnum_font(), DA::FONT_BODY)},
                                   {"color", DA::COLOR_TEXT},
                                   {"verticalAlignment", 128 /* AlignVCenter */},
                                   {"textFormat", 0 /* PlainText */},
                                   {"renderType", 1}});
    label.object()->setObjectName(QStringLiteral("RoundLabel"));
    _round_label = label.item();
    // The layout lambda holds guarded pointers and checks them, because the label can still report
    // a width change while the bar's children are being destroyed.
    QPointer<QQuickItem> row = bar_row.item();
    auto lay_bar = [row, this] {
        if (!row || !_round_label || !_home) return;
        // The label starts at 48 + 12 = 60, so a text 200 wide gives a row of 260 by 48, and the
        // implicit size tells the panel how much content it holds.
        _round_label->setPosition(QPointF(ICON + 12, 0));
        _round_label->setHeight(ICON);
        row->setImplicitWidth(ICON + 12 + _round_label->implicitWidth());
        row->setImplicitHeight(ICON);
    };
    // A new round text changes the label's implicit width, and the row must be measured again; the
    // direct call below does the same for the first text.
    connect(_round_label, &QQuickItem::implicitWidthChanged, bar, lay_bar);
    lay_bar();
    connect(_home, &StyledButton::clicked, this, [this] {
        if (SceneRouter* r = router()) r->go_to_lobby(QStringLiteral("mahjong"));
    });

    // Tool row.
    SceneItem tools = Scene::item(_safe);
    tools.object()->setObjectName(QStringLiteral("ToolRow"));
    _tool_row = tools.item();
    // Without a config the sound counts as on.
    const bool muted = config() && config()->audio_muted;
    _rules = new UiIconButton(QStringLiteral("rules"), QStringLiteral("福州规则速查"), ICON, _tool_row);
    _rules->setObjectName(QStringLiteral("RulesBtn"));
    _mute = new UiIconButton(muted ? QStringLiteral("audio_off") : QStringLiteral("audio_on"), QStringLiteral("开关音效"),
                             ICON, _tool_row);
    _mute->setObjectName(QStringLiteral("MuteBtn"));
    _settings = new UiIconButton(QStringLiteral("settings"), QStringLiteral("设置与演出鉴赏"), ICON, _tool_row);
    _settings->setObjectName(QStringLiteral("SettingsBtn"));
    double tx = 0;
    for (UiIconButton* b : {_rules.data(), _mute.data(), _settings.data()}) {
        b->setPosition(QPointF(tx, 0));
        tx += ICON + TOOL_GAP;
    }
    // After three buttons tx is 3 * 56 = 168, one gap too far, so the row is 160 wide. relayout()
    // needs the exact width to align the row to the right edge.
    _tool_row->setSize(QSizeF(tx - TOOL_GAP, ICON));
    connect(_rules, &StyledButton::clicked, this, &TableHud::open_rules);
    connect(_mute, &StyledButton::clicked, this, &TableHud::toggle_mute);
    connect(_settings, &StyledButton::clicked, this, &TableHud::open_table_settings);

    // Peek bar, hidden.
    SceneItem peek = Scene::item(_safe);
    peek.object()->setObjectName(QStringLiteral("PeekBar"));
    _peek_bar = peek.item();
    _peek_back = new UiButton(QStringLiteral("返回结算"), QStringLiteral("secondary"), QSizeF(116, 48), _peek_bar);
    _peek_back->setObjectName(QStringLiteral("PeekBackBtn"));
    _peek_next = new UiButton(QStringLiteral("下一局"), QStringLiteral("danger"), QSizeF(118, 48), _peek_bar);
    _peek_next->setObjectName(QStringLiteral("PeekNextBtn"));
    // Measured from the first button's actual width, not from the size asked for. If both keep
    // their sizes, the bar is 116 + 8 + 118 = 242 wide.
    _peek_next->setPosition(QPointF(_peek_back->width() + 8, 0));
    _peek_bar->setSize(QSizeF(_peek_next->x() + _peek_next->width(), 48));
    _peek_bar->setVisible(false);
    connect(_peek_back, &StyledButton::clicked, this, &TableHud::peek_back_requested);
    connect(_peek_next, &StyledButton::clicked, this, &TableHud::peek_next_requested);

    // Portraits by relative seat, their pictures decoded side by side first.
    const QStringList portraits(AppConfig::DEFAULT_SEAT_CHARACTERS.begin(), AppConfig::DEFAULT_SEAT_CHARACTERS.end());
    prefetch_portraits(portraits);
    for (int rel = 0; rel < 4; ++rel) {
        auto* plate = new UiNameplate(rel, AppConfig::DEFAULT_SEAT_CHARACTERS[std::size_t(rel)], _safe);
        plate->setObjectName(QStringLiteral("Nameplate%1").arg(rel));
        // Remembers the character shown, so that update_portraits() can tell which pictures to
        // decode ahead. The second property it compares, hud_char_key, is not set here, so its
        // first run gives every plate its character and name.
        plate->setProperty("hud_char", AppConfig::DEFAULT_SEAT_CHARACTERS[std::size_t(rel)]);
        plate->setSize(QSizeF(PLATE_W, PLATE_H));
        _plates[std::size_t(rel)] = plate;
    }
    // The plates have been built with their pictures by now, so the decoded copies are let go. The
    // list must be the one given to prefetch_portraits().
    drop_portraits(portraits);

    // Quick rail: the bookmark strip, else the imperial box.
    const QImage strip = DA::get_ui_tex(QStringLiteral("ui_ebony_bookmark_strip"));
    // Gives the frame for the rail at the left edge or, mirrored, for the sticker tag at the
    // right. If the texture is missing, both get the same plain panel box. The lambda refers to
    // the local strip image, so it must not be kept beyond build().
    const auto strip_box = [&strip](bool mirrored) {
        if (!strip.isNull()) {
            StyleBox b;
            b.kind = StyleBox::Kind::Textured;
            b.texture_key = QStringLiteral("ui_ebony_bookmark_strip");
            b.texture = mirrored ? strip.mirrored(true, false) : strip;
            b.texture_margins = QMargins(16, 16, 16, 16);
            return b;
        }
        return DA::make_imperial_panel_box(false, RAIL_PAD, RAIL_PAD);
    };
    SceneItem rail = Scene::item(_safe);
    rail.object()->setObjectName(QStringLiteral("QuickRail"));
    _rail = rail.item();
    // Made before the toggles, since siblings are drawn in the order of their creation and the
    // frame has to lie behind them.
    auto* rail_bg = new StyleBoxItem(strip_box(false), _rail);
    rail_bg->setObjectName(QStringLiteral("QuickRailFrame"));
    const QSizeF toggle_size(ICON, ICON);
    _sort = new UiToggle(QStringLiteral("理"), QStringLiteral("整理手牌"), DA::GOLD_500, toggle_size, true, _rail);
    _auto = new UiToggle(QStringLiteral("和"), QStringLiteral("自动和牌"), DA::CINNABAR_500, toggle_size, true, _rail);
    _nocall = new UiToggle(QStringLiteral("鸣"), QStringLiteral("不吃碰杠"), DA::GOLD_500, toggle_size, true, _rail);
    _coach = new UiToggle(QStringLiteral("谋"), QStringLiteral("带金何切军师（仅单人/低段开放）"), DA::JADE_500,
                          toggle_size, true, _rail);
    _sort->setObjectName(QStringLiteral("SortToggle"));
    _auto->setObjectName(QStringLiteral("AutoWinToggle"));
    _nocall->setObjectName(QStringLiteral("NoCallsToggle"));
    _coach->setObjectName(QStringLiteral("CoachToggle"));
    // Hidden until set_coach_allowed() permits it; relayout() leaves out a hidden toggle, which
    // makes the rail one place shorter.
    _coach->setVisible(false);
    connect(_sort, &StyledButton::clicked, this, [this] {
        // With no handler set, or one that returns false because nothing was sorted, there is
        // neither sound nor light.
        if (!_sort_handler || !_sort_handler()) return;
        if (AudioManager* a = audio()) a->play_sfx(QStringLiteral("tile_slide"));
        _sort->set_active(true);
        // The light goes out after SORT_LIGHT_SEC on the scaled clock, and the guarded pointer
        // covers a toggle that is deleted before then.
        QPointer<UiToggle> t = _sort;
        clock()->schedule(SORT_LIGHT_SEC, [t] { if (t) t->set_active(false); }, GameClock::Channel::Scaled, this);
    });
    connect(_auto, &StyledButton::clicked, this, [this] {
        _auto_win = !_auto_win;
        refresh_quick_rail();
    });
    connect(_nocall, &StyledButton::clicked, this, [this] {
        _no_calls = !_no_calls;
        refresh_quick_rail();
    });
    connect(_coach, &StyledButton::clicked, this, [this] {
        _coach_enabled = !_coach_enabled;
        refresh_quick_rail();
        // Unlike the two flags above, which change without a signal, the coach's is announced to
        // listeners. refresh_quick_rail() runs first, so the toggle already shows the new state
        // when they react.
        emit coach_toggled(_coach_enabled);
    });

    // Sticker tag, mirrored strip.
    SceneItem tag = Scene::item(_safe);
    tag.object()->setObjectName(QStringLiteral("StickerTag"));
    _sticker_tag = tag.item();
    new StyleBoxItem(strip_box(true), _sticker_tag);
    _sticker_tag_toggle =
        new UiToggle(QStringLiteral("言"), QStringLiteral("快捷表情"), DA::GOLD_500, toggle_size, true, _sticker_tag);
    _sticker_tag_toggle->setObjectName(QStringLiteral("StickerToggle"));
    _sticker_tag_toggle->setPosition(QPointF(RAIL_PAD, RAIL_PAD));
    // 48 + 2 * 10 = 68 on each side, with the toggle in the middle. place_sticker_tag() uses this
    // size for its overlap test.
    _sticker_tag->setSize(QSizeF(ICON + 2 * RAIL_PAD, ICON + 2 * RAIL_PAD));
    connect(_sticker_tag_toggle, &StyledButton::clicked, this, [this] { set_drawer_open(!drawer_open()); });

    // The screen's own items go here, under the drawer.
    SceneItem middle = Scene::item(_safe);
    middle.object()->setObjectName(QStringLiteral("HudMiddle"));
    middle.fill_parent();
    // Siblings are drawn in the order they are made, so the drag hint and the drawer created below
    // cover what the screen places in here.
    _middle = middle.item();

    // Drag hint, hidden: above the rack, in the bottom centre.
    auto* hint = new UiPanel(12, 14, 8, true, QColor(0, 0, 0, 0), _safe);
    hint->setObjectName(QStringLiteral("DragHint"));
    _drag_hint = hint;
    SceneItem hint_label = Scene::text(hint, drag_hint_text(false, false),
                                       {{"font", font_px(DA::get_sans_font(), DA::FONT_BODY)},
                                        {"color", DA::IVORY_100},
                                        {"horizontalAlignment", 4 /* AlignHCenter */},
                                        {"verticalAlignment", 128 /* AlignVCenter */},
                                        {"textFormat", 0},
                                        {"renderType", 1}});
    hint_label.object()->setObjectName(QStringLiteral("DragHintLabel"));
    _drag_hint_label = hint_label.item();
    // Only the height follows the text. The fixed width of 240 keeps the centred hint from
    // shifting when its wording changes during a drag.
    hint->setSize(QSizeF(DRAG_HINT_W, hint_label.item()->implicitHeight() + 16));
    hint->setVisible(false);

    // Sticker drawer, hidden.
    auto* drawer = new UiPanel(12, int(DRAWER_PAD), int(DRAWER_PAD), false, QColor(0, 0, 0, 0), _safe);
    drawer->setObjectName(QStringLiteral("StickerDrawer"));
    _drawer = drawer;
    SceneItem grid = Scene::item(drawer);
    int i = 0;
    for (const StickerRecord& s : AppConfig::STICKERS) {
        auto* b = new UiButton(QString(), QStringLiteral("secondary"), QSizeF(STICKER_BTN, STICKER_BTN), grid.item());
        b->setObjectName(QStringLiteral("Sticker_%1").arg(s.id));
        // The plaque look asks for a wide button: a sticker's is square.
        b->set_minimum_size(QSizeF(STICKER_BTN, STICKER_BTN));
        b->setSize(QSizeF(STICKER_BTN, STICKER_BTN));
        b->set_tooltip(QStringLiteral("%1 · %2").arg(s.label, s.text));
        // A sticker without a path, or whose path yields no URL, shows its label as text on the
        // button.
        const QUrl art = s.path.isEmpty() ? QUrl() : ImageTint::image_url(s.path);
        if (!art.isEmpty()) {
            SceneItem img = Scene::image(b, art, {{"fillMode", 1 /* PreserveAspectFit */}, {"smooth", true}});
            img.set_pos(8, 8).set_size(STICKER_BTN - 16, STICKER_BTN - 16);
        } else {
            b->set_text(s.label);
        }
        // Four to a row with a step of 68 + 8 = 76: index 5 falls in column 1, row 1, and so lies
        // at (76, 76).
        b->setPosition(QPointF((i % 4) * (STICKER_BTN + DRAWER_GAP), (i / 4) * (STICKER_BTN + DRAWER_GAP)));
        // The click handler keeps its own copy of the record, so it does not depend on the loop
        // variable.
        const StickerRecord sticker = s;
        connect(b, &StyledButton::clicked, this, [this, sticker] {
            set_drawer_open(false);
            send_sticker(sticker);
        });
        ++i;
    }
    // Rounds up: 9 stickers give (9 + 3) / 4 = 3 rows. With none there are 0 rows, and the
    // std::max below keeps the gaps from making the height negative.
    const int rows = (i + 3) / 4;
    grid.item()->setImplicitWidth(4 * STICKER_BTN + 3 * DRAWER_GAP);
    grid.item()->setImplicitHeight(rows * STICKER_BTN + std::max(0, rows - 1) * DRAWER_GAP);
    drawer->setVisible(false);
    // The panel takes its size from the grid: it keeps to the right edge as it does.
    connect(drawer, &QQuickItem::widthChanged, this, [this] { relayout(); });

    // The modal layer, outside the safe area, above everything.
    _modal_layer = new TableModalLayer(this, TableModalLayer::Services{_svc.clock, _svc.config, _svc.audio});
    connect(_modal_layer, &TableModalLayer::open_changed, this, [this](bool) {
        // Once another panel or none is active, the vote panel is forgotten, so
        // dissolve_vote_open() cannot report a vote that has been replaced or closed.
        if (_dissolve_modal && _modal_layer->active_modal() != _dissolve_modal) _dissolve_modal = nullptr;
        apply_input_block();
    });

    refresh_quick_rail();
}

void TableHud::relayout() {
    // A side of 10 or less means the item has no real size yet, and 1280 by 720 is used so that
    // the sums below stay meaningful.
    const QSizeF screen = size().width() > 10 && size().height() > 10 ? size() : QSizeF(1280, 720);
    if (_shades) {
        const QList<QQuickItem*> kids = _shades->childItems();
        // The caps apply on large screens: 1280 by 720 would give 537.6 by 345.6 and is held to
        // 520 by 340, while a width of 1000 gives 420.
        const QSizeF shade(std::min(520.0, screen.width() * 0.42), std::min(340.0, screen.height() * 0.48));
        for (int k = 0; k < kids.size(); ++k) {
            kids[k]->setSize(shade);
            kids[k]->setPosition(QPointF(k == 0 ? 0 : screen.width() - shade.width(), 0));
        }
    }
    // The safe area first, then the modal layer and its panel.
    DA::apply_safe_area_to_margin(_safe, this, QVector4D(10, 6, 10, 6));
    // Must use the same minimum margins as the call above. The positions below are in the
    // coordinates of _safe and count on it being W by H.
    const QMarginsF m = DA::safe_area_margins(screen, QVector4D(10, 6, 10, 6));
    const double W = std::max(0.0, screen.width() - m.left() - m.right());
    const double H = std::max(0.0, screen.height() - m.top() - m.bottom());
    // Kept for place_sticker_tag() and place_drag_hint(), which also run between layouts when the
    // coach panel or the ready strip moves.
    _safe_size = QSizeF(W, H);

    if (_round_bar) _round_bar->setPosition(QPointF(0, 0));
    if (_tool_row) _tool_row->setPosition(QPointF(W - _tool_row->width(), 0));
    // 48 + 8 = 56, just under the tool row; the sticker drawer opens at the same height.
    if (_peek_bar) _peek_bar->setPosition(QPointF(W - _peek_bar->width(), ICON + 8));
    const double side_y = ROUND_BAR_H + 44;  // under the round bar and the peek bar
    // The right-hand plate keeps room for a status beside its flower count.
    const double right_x = W - PLATE_W - 44;
    // The player's plate ends above the rack, whose first tile reaches under
    // the plate's text column when the hand holds seventeen.
    const double near_y = H - PLATE_H - L::rack_reserve(screen.height());
    // The left seat's plate may rise as high as just under the round bar to
    // leave the rail room on a low screen; on a lower one the rail's toggles
    // close up.
    const double under_bar = ROUND_BAR_H + L::LEFT_EDGE_GAP;
    QSizeF rail_size;
    L::LeftEdge left;
    // Tries the wide gap first and the tight one only if the left edge does not fit; the tight
    // result stands even if it does not fit either. Three visible toggles 48 high end at y = 178,
    // which makes the rail 178 - 8 + 10 = 180 high, and with the tight gap 160 - 2 + 10 = 168.
    for (const double gap : {RAIL_GAP, RAIL_GAP_TIGHT}) {
        double y = RAIL_PAD;
        for (UiToggle* t : {_sort.data(), _auto.data(), _nocall.data(), _coach.data()}) {
            if (!_rail || !t || !t->isVisible()) continue;
            t->setPosition(QPointF(RAIL_PAD, y));
            y += t->height() + gap;
        }
        rail_size = QSizeF(ICON + 2 * RAIL_PAD, y - gap + RAIL_PAD);
        left = L::left_edge(H, side_y, under_bar, PLATE_H, near_y, rail_size.height());
        if (left.fits) break;
    }
    // Indexed by relative seat: 0 is the player at the lower left, 1 the right side, 2 the top
    // centre and 3 the left side, whose height was settled together with the rail's.
    const QPointF plate_pos[4] = {{0, near_y}, {right_x, side_y}, {(W - PLATE_W) / 2, 0}, {0, left.upper_plate_y}};
    for (int rel = 0; rel < 4; ++rel)
        if (_plates[std::size_t(rel)]) _plates[std::size_t(rel)]->setPosition(plate_pos[rel]);
    if (_rail) {
        _rail->setSize(rail_size);  // its frame follows
        _rail->setPosition(QPointF(0, left.rail_y));
    }
    place_sticker_tag();
    if (_drawer) _drawer->setPosition(QPointF(W - _drawer->width(), ICON + 8));
    place_drag_hint();

    if (_modal_layer) {
        _modal_layer->setPosition(QPointF(0, 0));
        _modal_layer->setSize(screen);
        // Comes last, when the layer already has its new size, so that an open panel is fitted to
        // the present screen.
        _modal_layer->resize_active_modal();
    }
}

// ------------------------------------------------------- what the screen sets

void TableHud::set_mode(const QString& mode) { _online = mode == QLatin1String("online"); }

// Either item may be null. The pointers also serve set_round_hud_suppressed(), which hides both,
// and avoid_rects(), which reports their areas.
void TableHud::set_coach_items(QQuickItem* tab, QQuickItem* panel) {
    _coach_tab = tab;
    _coach_panel = panel;
    // the open coach panel rises over the sticker tag's place: the tag
    // moves up clear of it while it shows
    if (panel) {
        for (auto sig : {&QQuickItem::visibleChanged, &QQuickItem::yChanged, &QQuickItem::heightChanged,
                         &QQuickItem::xChanged})
            connect(panel, sig, this, &TableHud::place_sticker_tag);
    }
    // Covers a panel that is already open when it is handed over, since its signals only tell of
    // later changes.
    place_sticker_tag();
}

void TableHud::set_ready_strip(QQuickItem* strip) {
    _ready_strip = strip;
    // the hint stands above the strip when both show during a drag
    if (strip) {
        for (auto sig : {&QQuickItem::visibleChanged, &QQuickItem::yChanged, &QQuickItem::heightChanged})
            connect(strip, sig, this, &TableHud::place_drag_hint);
    }
    place_drag_hint();
}

void TableHud::place_drag_hint() {
    if (!_drag_hint || !_safe) return;
    const double W = _safe_size.width(), H = _safe_size.height();
    // Clear of the rack, which takes the bottom fifth of the screen.
    double y = H * 0.78 - _drag_hint->height() - 12;
    if (_ready_strip && _ready_strip->isVisible()) {
        const QRectF strip = _safe->mapRectFromItem(_ready_strip, QRectF(QPointF(0, 0), _ready_strip->size()));
        // The strip's rectangle is first mapped into the safe area, as it may have another parent.
        // The minimum can only raise the hint: with H = 700 and a hint 40 high, y is 546 - 40 - 12
        // = 494, and a strip whose top is at 500 lifts it to 452.
        y = std::min(y, strip.top() - 8 - _drag_hint->height());
    }
    _drag_hint->setPosition(QPointF((W - _drag_hint->width()) / 2, y));
}

void TableHud::place_sticker_tag() {
    if (!_sticker_tag || !_safe) return;
    const double W = _safe_size.width(), H = _safe_size.height();
    // Centres the tag at 44.5% of the height: with H = 700 and a tag 68 high, y is 311.5 - 34 =
    // 277.5.
    double y = H * 0.445 - _sticker_tag->height() / 2;
    const double x = W - _sticker_tag->width();
    if (_coach_panel && _coach_panel->isVisible()) {
        const QRectF panel = _safe->mapRectFromItem(_coach_panel, QRectF(QPointF(0, 0), _coach_panel->size()));
        const QRectF tag(x, y, _sticker_tag->width(), _sticker_tag->height());
        // The tag moves only on a real overlap. A panel whose top is at 300 reaches into a tag
        // lying from 277.5 to 345.5 and sends it to 300 - 8 - 68 = 224; the std::max stops it at
        // the top of the safe area.
        if (panel.intersects(tag)) y = std::max(0.0, panel.top() - 8 - tag.height());
    }
    _sticker_tag->setPosition(QPointF(x, y));
}

void TableHud::set_input_block_sink(std::function<void(bool)> sink) {
    _input_sink = std::move(sink);
    // Tells the new sink the present state at once, so that it need not wait for the next change.
    apply_input_block();
}

void TableHud::set_coach_allowed(bool allowed) {
    _coach_allowed = allowed;
    if (_coach) _coach->setVisible(allowed);
    // Showing or hiding the coach toggle changes the rail's height, and with it the place of the
    // left seat's plate. Whether the coach is switched on is a separate flag that stays as it is.
    relayout();
}

void TableHud::reset_for_session(bool coach_allowed, bool coach_enabled) {
    close_modal();
    set_peek_bar_visible(false);
    // Set without emitting coach_toggled, since the caller chose the value. Automatic win and no
    // calls are not touched here; reset_for_round() clears those.
    _coach_enabled = coach_enabled;
    set_coach_allowed(coach_allowed);
    refresh_quick_rail();
}

void TableHud::reset_for_round() {
    close_modal();
    set_peek_bar_visible(false);
    // These two choices last for one round only, while the coach's stays as the player left it.
    _auto_win = false;
    _no_calls = false;
    refresh_quick_rail();
}

// The flags lead and the lights follow: the toggles are not read back, so code that changes a flag
// has to call this afterwards.
void TableHud::refresh_quick_rail() {
    if (_auto) _auto->set_active(_auto_win);
    if (_nocall) _nocall->set_active(_no_calls);
    if (_coach) _coach->set_active(_coach_enabled);
}

void TableHud::set_round_label(const QString& text) {
    // An unchanged text is not set again, which spares the label and its bar a needless update.
    if (_round_label && _round_label->property("text").toString() != text)
        SceneFactory::set(_round_label, QStringLiteral("text"), text);
}

void TableHud::set_peek_bar_visible(bool visible) {
    if (_peek_bar) _peek_bar->setVisible(visible);
}

// The badges show the seats' cut-outs: decoded on worker threads, side by
// side, until dropped (the badges load them at once).
void TableHud::prefetch_portraits(const QStringList& char_ids) {
    // Returns before the engine is touched, the usual case when update_portraits() finds no
    // character changed.
    if (char_ids.isEmpty()) return;
    PrefetchedPictures::install(SceneFactory::engine());
    for (const QString& c : char_ids) PrefetchedPictures::prefetch(DozidezAvezoStylers::portrait_picture_file(c));
}

void TableHud::drop_portraits(const QStringList& char_ids) {
    for (const QString& c : char_ids) PrefetchedPictures::drop(DozidezAvezoStylers::portrait_picture_file(c));
}

// Works in two passes. The first finds the plates whose character differs and starts decoding
// those pictures together; the second updates each plate, and the decoded pictures are dropped
// only after it, when the plates have loaded them.
void TableHud::update_portraits(const PlayerView& view) {
    // the pictures of the characters about to change decode side by side first
    std::array<QString, 4> chars;
    QStringList changed;
    for (int rel = 0; rel < 4; ++rel) {
        UiNameplate* plate = _plates[std::size_t(rel)];
        chars[std::size_t(rel)] = seat_char_id(rel);
        if (plate && plate->property("hud_char").toString() != chars[std::size_t(rel)]) changed << chars[std::size_t(rel)];
    }
    prefetch_portraits(changed);
    for (int rel = 0; rel < 4; ++rel) {
        UiNameplate* plate = _plates[std::size_t(rel)];
        if (!plate) continue;
        // From relative to absolute seat: viewer seat 2 and rel 3 give (2 + 3) % 4 = 1.
        const int a = (view.viewer_seat + rel) % 4;
        const QString& ch = chars[std::size_t(rel)];
        const QString name = seat_display_name(a);
        // set_character re-crops the portrait: only when it changed.
        const QString key = ch + QLatin1Char('\n') + name;
        if (plate->property("hud_char_key").toString() != key) {
            plate->setProperty("hud_char_key", key);
            plate->setProperty("hud_char", ch);
            plate->set_character(ch, name);
        }
        const auto it = std::find_if(view.seats.begin(), view.seats.end(), [a](const SeatView& s) { return s.seat == a; });
        // If the view has no entry for the seat, the character and name are still brought up to
        // date, but score, wind and status stay as last shown.
        if (it == view.seats.end()) continue;
        // No plate is lit as active at the round's end, whatever turn seat the view still carries.
        const bool active = view.current_turn_seat == a && view.phase != Phase::ROUND_END;
        // Values missing from the view read as connected and not ready. The forced ready state
        // counts only for the player's own plate.
        const L::PortraitStatus st =
            L::portrait_status(it->connected.value_or(true), it->is_tenpai.value_or(false), rel == 0 && _forced_tenpai);
        plate->update_seat(name, it->score, L::seat_wind(a, view.dealer_seat), it->is_dealer, int(it->flowers.size()),
                           active, st.text, st.muted ? DA::IVORY_400 : DA::GOLD_300);
    }
    drop_portraits(changed);
}

// ---------------------------------------------------------------- suppression

void TableHud::set_round_hud_suppressed(bool active) {
    // Runs on every call with true, not only on a change, so coach items shown again in the
    // meantime are hidden once more. Lifting the suppression does not bring them back here.
    if (active) {
        if (_coach_tab) _coach_tab->setVisible(false);
        if (_coach_panel) _coach_panel->setVisible(false);
    }
    const bool changed = _suppressed != active;
    _suppressed = active;
    // Listeners hear every call with true but only the first with false, so they must accept
    // repeats.
    if (changed || active) emit round_hud_suppression_changed(active);
}

void TableHud::set_full_cinematic_hud_hidden(bool hidden) {
    // Hides what lies in the safe area; the corner shades and the modal layer are outside it and
    // stay as they are.
    if (_safe) _safe->setVisible(!hidden);
}

// ---------------------------------------------------------------- modal layer

void TableHud::show_modal(QQuickItem* panel) {
    if (_modal_layer) _modal_layer->show_modal(panel);
}

void TableHud::close_modal() {
    if (_modal_layer) _modal_layer->close_modal();
}

QQuickItem* TableHud::active_modal() const { return _modal_layer ? _modal_layer->active_modal() : nullptr; }

// The first test is needed because with no vote and no open panel both pointers are null and would
// compare equal.
bool TableHud::dissolve_vote_open() const { return _dissolve_modal && active_modal() == _dissolve_modal; }

void TableHud::apply_input_block() {
    const bool blocked = hand_input_blocked();
    // The sink is called each time, even with the same value, whereas the signal goes out only
    // when the state really changes.
    if (_input_sink) _input_sink(blocked);
    if (blocked != _last_block) {
        _last_block = blocked;
        emit input_block_changed(blocked);
    }
}

bool TableHud::hand_input_blocked() const {
    return L::hand_input_blocked(_modal_layer && _modal_layer->is_open(), drawer_open());
}

void TableHud::open_rules() {
    // The panel's callback holds a guarded pointer, so it does nothing if the display is gone
    // before the panel.
    QPointer<TableHud> self = this;
    show_modal(MetaModals::build_rules_modal([self] { if (self) self->close_modal(); }, _svc.router));
}

void TableHud::open_table_settings() {
    QPointer<TableHud> self = this;
    // The callbacks, in order, close the panel, open the gallery if the screen has set a way to do
    // so, and ask the room to dissolve. The online flag is read when the panel is built.
    show_modal(TableModals::build_table_settings_modal(
        [self] { if (self) self->close_modal(); },
        [self] { if (self && self->_open_gallery) self->_open_gallery(); },
        [self] {
            if (!self) return;
            if (NetworkManager* n = self->network()) n->request_dissolve();
        },
        _online));
}

void TableHud::on_dissolve_vote_updated(const QJsonObject& vote) {
    // Only an active vote at an online table opens a panel. The end of a vote is handled by
    // on_dissolve_resolved().
    if (!_online || !vote.value(QStringLiteral("active")).toBool()) return;
    QPointer<TableHud> self = this;
    QQuickItem* panel = TableModals::build_dissolve_modal(vote, my_seat(), [self](bool agree) {
        if (!self) return;
        if (NetworkManager* n = self->network()) n->vote_dissolve(agree);
    });
    show_modal(panel);
    // Set after show_modal(), because the handler in build() clears this pointer whenever the
    // layer reports a change while another panel or none is active.
    _dissolve_modal = panel;
}

void TableHud::on_dissolve_resolved(const QJsonObject& payload) {
    if (!_online) return;
    // Closes whichever panel is open, be it the vote or another one.
    close_modal();
    QString reason = GameState::json_text(payload.value(QStringLiteral("reason")));
    if (reason.isEmpty()) reason = QStringLiteral("解散投票已结束");
    if (GameState* gs = state()) gs->push_toast(reason, QStringLiteral("info"));
    emit dissolve_ended();
}

// ------------------------------------------------------------------- stickers

bool TableHud::drawer_open() const { return _drawer && _drawer->isVisible(); }

// Drawer, toggle light and input block change together here. Showing or hiding the drawer directly
// would leave the other two behind.
void TableHud::set_drawer_open(bool open) {
    if (_drawer) _drawer->setVisible(open);
    if (_sticker_tag_toggle) _sticker_tag_toggle->set_active(open);
    apply_input_block();
}

void TableHud::send_sticker(const StickerRecord& sticker) {
    if (_online) {
        // The bubble shows when the room relays the emote back.
        if (NetworkManager* n = network()) n->send_emote(sticker.icon, sticker.text, sticker.id);
        // Showing the bubble here as well would make the player's own sticker appear twice.
        return;
    }
    show_sticker_bubble(0, sticker);
}

void TableHud::on_emote_received(const QJsonObject& payload) {
    const int seat = int(GameState::json_int(payload.value(QStringLiteral("seat")), 0));
    // In C++ the remainder of a negative number is negative, hence the + 4: seat 0 seen from seat
    // 3 gives -3, then 1. A negative seat becomes -1, for which show_sticker_bubble() plays the
    // sound but draws nothing.
    const int rel = seat < 0 ? -1 : ((seat - my_seat()) % 4 + 4) % 4;
    const QString id = GameState::json_text(payload.value(QStringLiteral("emoteId")));
    // A known id brings up the local record with its picture and text. The text in the message is
    // used only when the id is empty or unknown.
    for (const StickerRecord& s : AppConfig::STICKERS)
        if (!id.isEmpty() && s.id == id) {
            show_sticker_bubble(rel, s);
            return;
        }
    StickerRecord text_only;
    text_only.text = GameState::json_text(payload.value(QStringLiteral("text")));
    show_sticker_bubble(rel, text_only);
}

QQuickItem* TableHud::bubble(int rel) const {
    // Null for a seat out of range, and also when no bubble was shown there or it has been freed.
    return rel >= 0 && rel < 4 ? _bubbles[std::size_t(rel)].data() : nullptr;
}

void TableHud::show_sticker_bubble(int rel, const StickerRecord& sticker) {
    if (AudioManager* a = audio()) a->play_sfx(QStringLiteral("sticker"));
    if (rel < 0 || rel > 3) return;
    UiNameplate* plate = _plates[std::size_t(rel)];
    if (!plate || !plate->bubble_mount) return;
    // The old card's fade goes first, so it cannot free the new card.
    if (QPointer<Tween>& t = _bubble_tweens[std::size_t(rel)]; t) {
        t->kill();
        t = nullptr;
    }
    // childItems() returns a list of its own, so free_item() can detach the cards from the mount
    // while the loop runs.
    for (QQuickItem* old : plate->bubble_mount->childItems()) free_item(old);

    auto* card = new UiPanel(12, 12, 8, true, QColor(0, 0, 0, 0), plate->bubble_mount);
    card->setObjectName(QStringLiteral("StickerBubble"));
    SceneItem col = Scene::item(card);
    double y = 0, w = 0;
    const QUrl art = sticker.path.isEmpty() ? QUrl() : ImageTint::image_url(sticker.path);
    if (!art.isEmpty()) {
        SceneItem img = Scene::image(col.item(), art, {{"fillMode", 1}, {"smooth", true}});
        // The name is needed further down, where the picture is found again to be centred.
        img.object()->setObjectName(QStringLiteral("StickerArt"));
        img.set_pos(0, 0).set_size(64, 64);
        y = 64 + 4;
        w = 64;
    }
    // Another player's text: plain, never markup.
    SceneItem text = Scene::text(col.item(), sticker.text,
                                 {{"font", font_px(DA::get_sans_font(), DA::FONT_BODY)},
                                  {"color", DA::IVORY_100},
                                  {"textFormat", 0 /* PlainText */},
                                  {"renderType", 1}});
    text.object()->setObjectName(QStringLiteral("StickerText"));
    text.set_pos(0, y);
    // The card is as wide as the wider of picture and text. With a text 100 wide, the picture is
    // then moved to (100 - 64) / 2 = 18.
    w = std::max(w, text.item()->implicitWidth());
    if (QQuickItem* img = col.item()->findChild<QQuickItem*>(QStringLiteral("StickerArt")))
        img->setX((w - 64) / 2);
    col.item()->setImplicitWidth(w);
    col.item()->setImplicitHeight(y + text.item()->implicitHeight());
    // The right-hand seat's mount lies left of its plate: the card ends at the plate.
    const double card_w = w + 2 * 12;
    card->setSize(QSizeF(card_w, col.item()->implicitHeight() + 2 * 8));
    // Keeps the card's right edge at 116 - 8 = 108 in the mount's coordinates, whatever its width:
    // content 100 wide makes a card of 124, which starts at -16.
    if (rel == 1) card->setX(116 - card_w - 8);
    _bubbles[std::size_t(rel)] = card;
    fade_bubble(rel, card);
}

// Queues three steps: hold the card, fade it out, then free it. The tween is kept by seat so that
// a newer sticker or the destructor can stop it.
void TableHud::fade_bubble(int rel, QQuickItem* card) {
    Tween* t = clock()->create_tween(GameClock::Channel::Scaled);
    t->bind_to(card);
    t->tween_interval(BUBBLE_HOLD_SEC);
    t->tween_property(card, "opacity", 0.0, BUBBLE_FADE_SEC);
    QPointer<QQuickItem> c = card;
    t->tween_callback([c] {
        if (c) free_item(c);
    });
    _bubble_tweens[std::size_t(rel)] = t;
}

// ------------------------------------------------------------------ rack hints

QString TableHud::drag_hint_text(bool ready, bool gold) {
    // Gold makes a difference only once the tile is far enough to be let go; before that each drag
    // shows the same text.
    if (!ready) return QStringLiteral("上滑出牌");
    return gold ? QStringLiteral("松手确认打金") : QStringLiteral("松手出牌");
}

void TableHud::on_drag_status(bool active, bool ready, bool gold) {
    if (!_drag_hint) return;
    _drag_hint->setVisible(active);
    // When the drag ends the hint is only hidden and keeps its last wording, which is corrected on
    // the next active call.
    if (!active || !_drag_hint_label) return;
    const QString text = drag_hint_text(ready, gold);
    if (_drag_hint_label->property("text").toString() != text)
        SceneFactory::set(_drag_hint_label, QStringLiteral("text"), text);
}

// --------------------------------------------------------------------- lookups

QString TableHud::seat_char_id(int rel) const {
    const QString me = config() ? config()->player_character_id : QStringLiteral("linqing");
    return L::seat_char_id(rel, _online, my_seat(), state() ? state()->current_room : QJsonObject(), me);
}

QString TableHud::seat_display_name(int seat) const {
    const QString me = config() ? config()->player_character_id : QStringLiteral("linqing");
    return L::seat_display_name(seat, _online, state() ? state()->current_room : QJsonObject(), me);
}

// Measured on the whole display, not on the safe area.
QPointF TableHud::ceremony_anchor(int rel) const { return L::ceremony_anchor(rel, size()); }

QRectF TableHud::screen_rect(QQuickItem* item) const {
    // Only the position is mapped; the size is the item's own, so this holds as long as nothing
    // between the item and the display is scaled. Null gives an empty rectangle.
    return item ? QRectF(item->mapToItem(this, QPointF(0, 0)), item->size()) : QRectF();
}

QList<QRectF> TableHud::avoid_rects() const {
    // Collects the areas that other effects should keep clear of. Plates and coach items count
    // only while visible, and the compass comes from the screen's callback if one is set.
    L::AvoidInputs in;
    const bool shown = _safe && _safe->isVisible();
    for (const QPointer<UiNameplate>& p : _plates)
        if (p && p->isVisible() && shown) in.portraits << screen_rect(p);
    if (_coach_tab && _coach_tab->isVisible()) in.coach_tab = screen_rect(_coach_tab);
    if (_coach_panel && _coach_panel->isVisible()) in.coach_panel = screen_rect(_coach_panel);
    if (_round_bar) in.round_bar = screen_rect(_round_bar);
    if (_compass_rect) in.compass = _compass_rect();
    return L::avoid_rects(in);
}

QPointF TableHud::portrait_center(int rel) const {
    // A seat out of range is moved to the nearest valid one, so 7 gives seat 3. Without a plate
    // the result is the point (0, 0).
    const QRectF r = screen_rect(_plates[std::size_t(std::clamp(rel, 0, 3))]);
    return r.center();
}

void TableHud::toggle_mute() {
    AppConfig* cfg = config();
    if (!cfg) return;
    // Flipped before the volumes are applied and the config is saved, so that both work with the
    // new value. Without a config there is nowhere to keep it and nothing happens.
    cfg->audio_muted = !cfg->audio_muted;
    if (AudioManager* a = audio()) a->apply_volumes();
    cfg->save_config();
    if (_mute) _mute->set_icon_name(cfg->audio_muted ? QStringLiteral("audio_off") : QStringLiteral("audio_on"));
}
