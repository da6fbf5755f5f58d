/*
 * Builds the table screen and draws the match on it, on a flat felt or, inside a SceneWindow, over
 * the 3D table with its own rack. The MatchController holds the current view and calls in through
 * sync_view, refresh and present_events; taps, drags, keys and prompt buttons go back to it
 * through submit_action. _shown keeps the view last drawn, so a resize, a sort or a selection can
 * redraw without the controller. Ceremonies report their end to the screen, which then lets a held
 * meld show, a preview return or the settlement open.
 */
#include "mahjong_table.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWindow>

#include <algorithm>

#include "app_config.h"
#include "audio_manager.h"
#include "call_prompt.h"
#include "dozidez_avezo.h"
#include "dozidez_avezo_stylers.h"
#include "fuzhou_evaluator.h"
#include "gallery_previews.h"
#include "fuzhou_local_engine.h"
#include "game_clock.h"
#include "game_state.h"
#include "hand_3d_rack.h"
#include "live_room.h"
#include "meld_animator.h"
#include "network_manager.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "scene_router.h"
#include "scene_window.h"
#include "hand_3d_rack.h"
#include "style_box_item.h"
#include "table_3d_scene.h"
#include "table_aid_items.h"
#include "table_hud.h"
#include "table_hud_lookups.h"
#include "table_modals.h"
#include "table_preview_stage.h"
#include "tile_card_item.h"
#include "vfx_ceremony_layer.h"
#include "win_pattern_names.h"
#include "wwyd_coach.h"

using DA = DozidezAvezo;
using DAS = DozidezAvezoStylers;

namespace {

constexpr QSizeF RACK_TILE{52, 72};
constexpr QSizeF RIVER_TILE{30, 42};
constexpr QSizeF MELD_TILE{34, 47};
constexpr int RIVER_PER_ROW = 12;
constexpr int SIDE_RIVER_PER_ROW = 6;

QFont font_px(const QFont& base, int px) {
    QFont f = base;
    f.setPixelSize(px);
    return f;
}

QString tier_name(const QString& id) {
    for (const RoomTier& t : AppConfig::ROOM_TIERS)
        if (t.id == id) return t.name;
    // An id that no tier carries is shown as it stands.
    return id;
}

// Gives the seat's place counted from the viewer, 0 being the viewer. C++ keeps the sign in a
// remainder, hence the added 4: seat 0 seen from seat 3 gives -3, then 1. The result stays within
// 0 to 3 and is used to index four-entry arrays.
int rel_of(int seat, int viewer) { return ((seat - viewer) % 4 + 4) % 4; }

SceneItem label(QQuickItem* parent, const QString& text, const QFont& font, const QColor& color) {
    return Scene::text(parent, text, {{"font", font}, {"color", color}, {"textFormat", 0}, {"renderType", 1}});
}

void clear_children(QQuickItem* item) {
    if (!item) return;
    // childItems() returns a list by value, so unparenting inside the loop does not disturb it.
    // Unparenting takes the item off the screen at once, while deleteLater leaves it alive for a
    // handler of its own that may still be running.
    for (QQuickItem* c : item->childItems()) {
        c->setParentItem(nullptr);
        c->deleteLater();
    }
}

}  // namespace

// One tile of the player's rack: taps select and discard, an upward drag
// past the release line discards.
class RackTileItem : public QQuickItem {
public:
    RackTileItem(MahjongTable* table, const Tile& tile, bool gold, QQuickItem* parent)
        : QQuickItem(parent), _table(table), _id(tile.id) {
        // rack_tiles() finds the tiles by this name, so the two must change together.
        setObjectName(QStringLiteral("RackTile"));
        setProperty("tile_id", tile.id);
        setProperty("tile_kind", QString::fromStdString(tile.kind));
        setSize(RACK_TILE);
        setAcceptedMouseButtons(Qt::LeftButton);
        new TileCardItem(QString::fromStdString(tile.kind), gold, RACK_TILE, this);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        // Measured in scene coordinates because the tile itself moves during the drag; a local y
        // would shift along with it.
        _press_y = e->scenePosition().y();
        _rest_y = y();
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        const double dy = e->scenePosition().y() - _press_y;
        // The tile follows the pointer upwards only. Dragged 30 px down it stays where it rests,
        // and its release then counts as a tap.
        setY(_rest_y + std::min(0.0, dy));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const double dy = e->scenePosition().y() - _press_y;
        // Put back before the table is told, since the table may redraw the rack and give this
        // tile a new place, which a later reset would overwrite.
        setY(_rest_y);
        if (_table) _table->on_rack_release(_id, dy);
    }
    // When the mouse grab is lost without a release, the tile returns to its resting place and
    // nothing is discarded.
    void mouseUngrabEvent() override { setY(_rest_y); }

private:
    QPointer<MahjongTable> _table;
    int _id;
    double _press_y = 0;
    double _rest_y = 0;
};

MahjongTable::MahjongTable(QQuickItem* parent) : MahjongTable(parent, Services{}) {}

MahjongTable::MahjongTable(QQuickItem* parent, Services services) : QQuickItem(parent), _svc(std::move(services)) {
    setObjectName(QStringLiteral("MahjongTable"));
    setFlag(QQuickItem::ItemIsFocusScope);
    setActiveFocusOnTab(true);
    LiveRoom::Services rs;
    rs.state = _svc.state;
    rs.network = _svc.network;
    rs.config = _svc.config;
    rs.go_home = [this] {
        if (SceneRouter* r = router()) r->go_to_lobby(QStringLiteral("mahjong"));
    };
    // The room is made before the controller, which keeps a plain pointer to it, and is attached
    // once the controller exists. The destructor takes them down in the reverse order.
    _room = std::make_unique<LiveRoom>(std::move(rs));
    MatchController::Services cs;
    cs.clock = _svc.clock;
    cs.table = this;
    cs.presentation = this;
    cs.room = _room.get();
    cs.engine_factory = _svc.engine_factory;
    _controller = std::make_unique<MatchController>(std::move(cs));
    _room->attach(_controller.get());
    // The order matters: build() makes the prompt and the ceremony layer, build_hud() moves the
    // prompt into its own middle layer, and build_table_3d() hides flat parts and binds the
    // ceremony layer.
    build();
    build_hud();
    // The play callback reads _previews when a card is pressed, not while the object is being
    // constructed, so the member is set by then.
    _previews = std::make_unique<GalleryPreviews>(
        std::make_unique<TablePreviewStage>(this, TableModals::Services{_svc.clock, _svc.config, nullptr, _svc.state},
                                            [this](const QString& key) { _previews->play_from_gallery(key); }),
        _svc.clock);
    build_table_3d();
    // Made inside its stage the screen is already in the window: take the keys.
    if (window()) forceActiveFocus();
    // Told last, when the parts the controller calls back into exist.
    _controller->screen_built();
}

MahjongTable::~MahjongTable() {
    // The ceremony layer and the rack signal this screen while they go
    // (a ceremony cut short ends, a drag is cancelled): they go first, while
    // the screen is whole, and without their connections to it.
    if (Hand3DRack* rack = hand_rack()) disconnect(rack, nullptr, this, nullptr);
    // The prompt, the aids and the display go with the screen's base: none of
    // their notices may reach it then.
    for (QObject* o : {static_cast<QObject*>(_prompt.data()), static_cast<QObject*>(_aids.data()),
                       static_cast<QObject*>(_hud.data())})
        if (o) disconnect(o, nullptr, this, nullptr);
    if (_ceremony) {
        disconnect(_ceremony, nullptr, this, nullptr);
        delete _ceremony.data();
    }
    // The pending assembly is dropped here without running its on_done, which has no use for a
    // screen that is closing. The previews follow, since their stage points at this screen.
    _assembly_wait.reset();
    _previews.reset();
    // The controller calls back into this screen: it goes first.
    _controller.reset();
    _room.reset();
}

void MahjongTable::register_route_scene() {
    SceneRouter::register_scene(SceneRouter::MAHJONG_SCENE, [](QQuickItem* stage) { return new MahjongTable(stage); });
}

// An injected service wins. Otherwise the shared instance is asked for on each call and not cached
// here.
GameState* MahjongTable::state() const { return _svc.state ? _svc.state : GameState::instance(); }
AppConfig* MahjongTable::config() const { return _svc.config ? _svc.config : AppConfig::instance(); }
GameClock* MahjongTable::clock() const { return _svc.clock ? _svc.clock : GameClock::instance(); }
SceneRouter* MahjongTable::router() const { return _svc.router ? _svc.router : SceneRouter::instance(); }

QString MahjongTable::mode() const { return _controller ? _controller->mode() : QStringLiteral("solo"); }
// Unlike mode(), this and the next two accessors use the controller or the room untested, so they
// may be called only between the constructor's set-up and the destructor's resets.
FuzhouLocalEngine* MahjongTable::engine() const { return _controller->engine(); }
const std::optional<PlayerView>& MahjongTable::view() const { return _controller->view(); }
bool MahjongTable::sync_requested() const { return _room->sync_requests() > 0; }

void MahjongTable::configure_route(const QVariantMap& params) {
    ++_configured;
    _opts = params.value(QStringLiteral("opts")).toMap();
    // A top-level open_gallery decides even when it is false; the one inside opts counts only if
    // the top level has none.
    _gallery_asked = params.contains(QStringLiteral("open_gallery"))
                         ? params.value(QStringLiteral("open_gallery")).toBool()
                         : _opts.value(QStringLiteral("open_gallery"), false).toBool();
    // Tried again before the controller gets the route, so that the views it starts with find the
    // 3D table if the window allows one.
    build_table_3d();
    _controller->configure_route(params);
}

void MahjongTable::build_table_3d() {
    // In the client window the board lies over the 3D table; elsewhere the
    // flat felt stands in for it.
    auto* w = qobject_cast<SceneWindow*>(window());
    // Called from the constructor, on entering a window and on each route, so it must do nothing
    // once the 3D table stands. In a window of another type the flat board stays in use.
    if (_table_3d || !w) return;
    _table_3d = new Table3DScene(w, Table3DScene::Services{clock(), config()}, this);
    _table_3d->setObjectName(QStringLiteral("Table3DScene"));
    if (_flat_bg) _flat_bg->setVisible(false);
    if (_felt) _felt->setVisible(false);
    if (_timer) _timer->setVisible(false);
    if (_ceremony) _ceremony->bind_table(_table_3d.data());
    connect(_table_3d, &Table3DScene::reveal_state_changed, this, [this](bool on) {
        if (_hud) _hud->set_round_hud_suppressed(on);
    });
    wire_rack();
}

VfxCeremonyLayer* MahjongTable::ceremony_layer() const { return _ceremony.data(); }

Hand3DRack* MahjongTable::hand_rack() const { return _table_3d ? _table_3d->hand_rack() : nullptr; }

// The hand leaves the flat rack for the 3D one: its discards go the way the
// flat rack's do, its selection is the screen's.
void MahjongTable::wire_rack() {
    Hand3DRack* rack = hand_rack();
    if (!rack) return;
    if (_hand_row) _hand_row->setVisible(false);
    if (_meld_row) _meld_row->setVisible(false);
    clear_children(_hand_row);
    clear_children(_meld_row);
    // The pooled cards were just sent to deletion but their pointers stay valid until it happens.
    // A pool left filled could hand such a card to a later draw.
    _rack_pool.clear();
    _meld_pool.clear();
    connect(rack, &Hand3DRack::tile_discard_requested, this, [this](int tile_id, const QString&) { discard_tile(tile_id); });
    connect(rack, &Hand3DRack::tile_selected, this, [this](const Tile& t) {
        // The 3D rack reports the selection, and the screen keeps the id in the same field as the
        // flat rack does.
        _selected = t.id;
        on_hand_tile_selected(t);
    });
    // Rack hints: the hovered kind lit on the table, the drag hint and the
    // ghost tile at the next river slot while a release would discard.
    connect(rack, &Hand3DRack::tile_hovered, this, [this](const QString& kind) {
        if (_table_3d) _table_3d->set_highlight_kind(kind);
    });
    connect(rack, &Hand3DRack::drag_status_changed, this, [this, rack](bool active, bool ready, bool gold) {
        if (_hud) _hud->on_drag_status(active, ready, gold);
        if (_table_3d) _table_3d->set_discard_ghost(active && ready, rack->get_dragging_tile_kind());
    });
    // The rack may be made after the display has changed its block state or a view has been drawn,
    // so it is brought up to date with both here.
    rack->set_input_blocked(_hud && _hud->hand_input_blocked());
    if (_shown) sync_rack(*_shown);
}

void MahjongTable::sync_rack(const PlayerView& view) {
    Hand3DRack* rack = hand_rack();
    if (!rack) return;
    const QString gold = view.gold_kind ? QString::fromStdString(*view.gold_kind) : QString();
    std::vector<Meld> melds;
    // The viewer's seat is found by its number and not by its position in the list. If no seat
    // matches, the rack gets an empty meld list.
    for (const SeatView& sv : view.seats)
        if (sv.seat == view.viewer_seat) melds = sv.melds;
    rack->set_melds(melds, gold, false);
    rack->sync_view(view);
    // The coach's marks follow its analyses (update_wwyd_coach).
    if (_coach_result && coach_on() && view.available_actions.can_discard)
        rack->set_recommended_tiles(TableAids::recommended_ids(*_coach_result));
}

void MahjongTable::play_opening_deal_wave() {
    if (Hand3DRack* rack = hand_rack()) rack->play_opening_deal_wave();
}

// The heads-up display over the board, with the modal layer; the flat
// board's own title, round label and back button give way to it.
void MahjongTable::build_hud() {
    TableHud::Services hs;
    hs.state = _svc.state;
    hs.network = _svc.network;
    hs.config = _svc.config;
    hs.clock = _svc.clock;
    hs.router = _svc.router;
    _hud = new TableHud(this, hs);
    _hud->setZ(10);
    // The modal layer lies above the ceremonies too.
    _hud->modal_layer()->setParentItem(this);
    // Above the prompt at 5, the display at 10 and the peek bar at 20.
    _hud->modal_layer()->setZ(50);
    _hud->set_mode(mode());
    _hud->set_my_seat_source([this] { return _controller ? _controller->my_seat() : 0; });
    // Asked for at the time of use, because the 3D table can replace the flat compass later. The
    // flat one gets a margin of 10 px on each side, so 150 by 110 becomes 170 by 130.
    _hud->set_compass_rect_source([this] {
        if (_table_3d) return _table_3d->get_compass_screen_rect();
        return _compass ? QRectF(_compass->mapToItem(this, QPointF(0, 0)), _compass->size()).adjusted(-10, -10, 10, 10)
                        : QRectF();
    });
    // The flag is stored for the flat rack, where on_rack_release() tests it, and passed on to the
    // 3D rack if there is one.
    _hud->set_input_block_sink([this](bool blocked) {
        _rack_blocked = blocked;
        if (_table_3d && _table_3d->hand_rack()) _table_3d->hand_rack()->set_input_blocked(blocked);
    });
    _hud->set_sort_handler([this] {
        // False tells the caller that there was no view and so nothing to sort.
        if (!view()) return false;
        // The rack sorts what it shows (gold first, then kind, then id).
        if (Hand3DRack* rack = hand_rack(); rack && _shown) rack->sync_view(*_shown);
        if (_shown) draw_board(*_shown);
        return true;
    });
    _hud->set_gallery_opener([this] { show_gallery(); });
    connect(_hud, &TableHud::peek_back_requested, this, [this] { _controller->on_peek_back(); });
    connect(_hud, &TableHud::peek_next_requested, this, [this] { _controller->on_peek_next(); });
    connect(_hud, &TableHud::round_hud_suppression_changed, this, [this](bool on) {
        set_hud_suppressed(on);
        // Suppression clears the prompt, the coach and the compass timer. They are not kept aside,
        // so lifting it builds the prompt and the coach again from the current view.
        if (on) {
            if (_prompt) _prompt->clear_prompt();
            hide_coach_and_strip();
            // A seat of -1 means that no countdown runs, the same value that update_timer_hud()
            // tests for before it writes the seconds.
            if (_table_3d) _table_3d->update_compass_timer(-1, 0, 0, -1, 0, false, false);
        } else if (view()) {
            if (_prompt) _prompt->update_from_view(*view(), false);
            update_wwyd_coach(*view());
        }
    });
    // The signal's argument is ignored, since coach_on() asks the display for the switch itself.
    connect(_hud, &TableHud::coach_toggled, this, [this](bool) {
        if (view()) update_wwyd_coach(*view());
        else hide_coach_and_strip();
    });
    // A closed modal gives the keys back to the table.
    connect(_hud, &TableHud::input_block_changed, this, [this](bool blocked) {
        if (!blocked && window()) forceActiveFocus();
    });
    // The screen's own items beside the prompt, in the display's middle layer.
    _aids = new TableAidItems(_hud->middle_layer());
    _hud->set_coach_items(_aids->coach_tab(), _aids->coach_panel());
    _hud->set_ready_strip(_aids->strip());
    connect(_aids, &TableAidItems::coach_tab_pressed, this, [this] {
        if (AudioManager* a = audio()) a->play_sfx(QStringLiteral("ui_click"));
        // Flipped even when there is no analysis to show; the next result then opens in the chosen
        // state.
        _coach_expanded = !_coach_expanded;
        if (_coach_result && !_coach_result->options.empty())
            _aids->set_coach_expanded(_coach_expanded,
                                      TableAids::coach_tab_text(_coach_result->options.front(), _coach_expanded));
    });
    connect(_aids, &TableAidItems::coach_row_pressed, this, [this](int id) {
        // A row with a negative id has no tile behind it and selects nothing.
        if (id >= 0) select_tile(id);
    });
    connect(_aids, &TableAidItems::trustee_pressed, this, [this] {
        // Online the server has to end the trustee play, while in a solo game the controller runs
        // it.
        if (mode() == QLatin1String("online")) {
            if (NetworkManager* n = _svc.network ? _svc.network : NetworkManager::instance()) n->set_trustee(false);
        } else {
            _controller->set_solo_auto_play(false);
        }
    });
    if (_prompt) {
        // The prompt stands in the display's middle layer, under the drawer,
        // its lower right corner held in place as it grows and shrinks.
        _prompt->setParentItem(_hud->middle_layer());
        // The position is derived from the prompt's size, so a change of either side has to place
        // it again or the held corner would wander.
        connect(_prompt, &QQuickItem::widthChanged, this, [this] { place_prompt(); });
        connect(_prompt, &QQuickItem::heightChanged, this, [this] { place_prompt(); });
        place_prompt();
    }
    // A vote that ends at the round's end brings the settlement back.
    connect(_hud, &TableHud::dissolve_ended, this, [this] { _controller->show_settlement_after_delay(0.0); });
    // Hidden and not deleted, because layout(), refresh(), reset_for_session() and draw_board()
    // still write to these items.
    for (QQuickItem* old : {_title.data(), _round_label.data(), _info.data(), _hud_backing.data(),
                            static_cast<QQuickItem*>(_back.data())})
        if (old) old->setVisible(false);
}

// The bar made in build() serves only as a fallback for a screen without the heads-up display.
QQuickItem* MahjongTable::peek_bar() const { return _hud ? _hud->peek_bar() : _peek_bar.data(); }

// ------------------------------------------------------------------ building

void MahjongTable::build() {
    // Siblings with equal z are painted in the order they were added, so the backdrop, the felt
    // and the board must be made in this order.
    SceneItem felt = Scene::rectangle(this, QColor(0x13, 0x2c, 0x4c));
    felt.fill_parent();
    _flat_bg = felt.item();
    SceneItem inner = Scene::rectangle(this, QColor(0x1a, 0x3a, 0x62), {{"radius", 28}});
    inner.object()->setObjectName(QStringLiteral("Felt"));
    _felt = inner.item();
    SceneItem board = Scene::item(this);
    board.object()->setObjectName(QStringLiteral("Board"));
    board.fill_parent();
    _board = board.item();

    SceneItem hud = Scene::rectangle(this, QColor::fromRgbF(0.04f, 0.055f, 0.095f, 0.72f), {{"radius", 12}});
    hud.object()->setObjectName(QStringLiteral("HudBacking"));
    _hud_backing = hud.item();
    _title = label(this, QString(), font_px(DA::get_font(), 22), DA::GOLD_300).item();
    _title->setObjectName(QStringLiteral("TableTitle"));
    _round_label = label(this, QString(), font_px(DA::get_sans_font(), DA::FONT_BODY), DA::COLOR_TEXT).item();
    _round_label->setObjectName(QStringLiteral("TableRoundLabel"));
    _info = label(this, QString(), font_px(DA::get_sans_font(), DA::FONT_META), DA::COLOR_TEXT_MUTED).item();
    _info->setObjectName(QStringLiteral("TableInfo"));
    _timer = label(this, QString(), font_px(DA::get_tnum_font(), 22), DA::GOLD_300).item();
    _timer->setObjectName(QStringLiteral("TimerLabel"));

    SceneItem melds = Scene::item(this);
    melds.object()->setObjectName(QStringLiteral("MeldRow"));
    _meld_row = melds.item();
    SceneItem hand = Scene::item(this);
    hand.object()->setObjectName(QStringLiteral("HandRow"));
    _hand_row = hand.item();

    _prompt = new CallPrompt(this, CallPrompt::Services{_svc.clock, _svc.config, nullptr});
    _prompt->setZ(5);
    connect(_prompt, &CallPrompt::action_chosen, this, [this](const GameAction& a) { _controller->submit_action(a); });
    connect(_prompt, &CallPrompt::preview_changed, this,
            [this](const QList<int>& ids, const QString& river_kind, const QColor& accent) {
                // The prompt marks the tiles of a call in the rack and lights the matching kind on
                // the table. Both need the 3D table; on the flat board the signal has no effect.
                if (Hand3DRack* rack = hand_rack()) rack->set_call_preview(std::vector<int>(ids.begin(), ids.end()), accent);
                if (_table_3d) _table_3d->set_highlight_kind(river_kind);
            });

    // The ceremonies above the heads-up display, below the modal layer.
    CeremonyDirector::Options co;
    co.clock = _svc.clock;
    co.settings = _svc.config;
    _ceremony = new VfxCeremonyLayer(co, this);
    // One suppression flag for the reveal and the ceremonies: the last report wins.
    connect(_ceremony, &VfxCeremonyLayer::hud_suppression_requested, this, [this](bool on) {
        if (_hud) _hud->set_round_hud_suppressed(on);
    });
    connect(_ceremony, &VfxCeremonyLayer::full_cinematic_suppression_requested, this, [this](bool hidden) {
        if (_hud) _hud->set_full_cinematic_hud_hidden(hidden);
    });
    connect(_ceremony, &VfxCeremonyLayer::ceremony_finished, this, [this](const QString& key) {
        // The previews hear of every finished ceremony and pick out their own key. The rest of the
        // handler concerns call cards alone, and only while a meld assembly is waiting.
        if (_previews) _previews->on_ceremony_finished(key);
        if (!key.startsWith(QLatin1String("call_")) || !_assembly_wait) return;
        _assembly_wait->card_done = true;
        // The card and the assembly time can end in either order. If the time is still running,
        // card_done stays noted and play_meld_assembly()'s own callback finishes the wait.
        if (_assembly_wait->time_done) {
            // The callback is moved out and the wait released before it runs, because it may lead
            // to another assembly, which would store a new wait in the same member.
            auto done = std::move(_assembly_wait->on_done);
            _assembly_wait.reset();
            if (done) done();
        }
    });

    _back = new StyledButton(QStringLiteral("返回大厅"), this);
    _back->setObjectName(QStringLiteral("BackToLobbyBtn"));
    _back->setZ(6);
    DAS::style_dark_gold_secondary_button(_back);
    connect(_back, &StyledButton::clicked, this, [this] {
        if (SceneRouter* r = router()) r->go_to_lobby(QStringLiteral("mahjong"));
    });

    SceneItem peek = Scene::item(this);
    peek.object()->setObjectName(QStringLiteral("PeekBar"));
    _peek_bar = peek.item();
    _peek_bar->setZ(20);
    _peek_bar->setVisible(false);
    auto* back_to = new StyledButton(QStringLiteral("返回结算"), _peek_bar);
    back_to->setObjectName(QStringLiteral("PeekBackBtn"));
    DAS::style_dark_gold_secondary_button(back_to);
    auto* next = new StyledButton(QStringLiteral("下一局"), _peek_bar);
    next->setObjectName(QStringLiteral("PeekNextBtn"));
    DAS::style_crimson_button(next);
    next->setPosition(QPointF(back_to->width() + 12, 0));
    _peek_bar->setSize(QSizeF(next->x() + next->width(), std::max(back_to->height(), next->height())));
    connect(back_to, &StyledButton::clicked, this, [this] { _controller->on_peek_back(); });
    connect(next, &StyledButton::clicked, this, [this] { _controller->on_peek_next(); });

    SceneItem modal = Scene::item(this);
    modal.object()->setObjectName(QStringLiteral("ModalLayer"));
    modal.fill_parent();
    _modal_layer = modal.item();
    _modal_layer->setZ(30);

    // draw_board() computes positions from the screen's size, so a resize needs a redraw as well
    // as layout().
    const auto resized = [this] {
        layout();
        if (_shown) draw_board(*_shown);
    };
    connect(this, &QQuickItem::widthChanged, this, resized);
    connect(this, &QQuickItem::heightChanged, this, resized);
    // Set after the two connections, so the new size already runs the handler. The layout() below
    // covers the case without a parent or without a change in size.
    if (parentItem()) setSize(parentItem()->size());
    layout();
}

// The scene change also arrives with a null window when the screen leaves one, and then nothing is
// done. A screen constructed inside a window gets no call here for it, as the base constructor
// cannot reach this override; the constructor handles that case.
void MahjongTable::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange && data.window) {
        forceActiveFocus();
        build_table_3d();
    }
}

void MahjongTable::layout() {
    // A screen that has no size yet is laid out as 1280 by 720, so no width or position comes out
    // negative from a zero size.
    const double w = width() > 0 ? width() : 1280, h = height() > 0 ? height() : 720;
    if (_felt) {
        _felt->setPosition(QPointF(24, 116));
        // At a height of 720 the felt is 470 px tall and ends at y = 586, which leaves 134 px
        // below it for the rack.
        _felt->setSize(QSizeF(w - 48, h - 250));
    }
    if (_title) _title->setPosition(QPointF(32, 18));
    if (_hud_backing && _title && _round_label && _info) {
        // The backing is as wide as the widest of the three texts plus 28, which gives 14 px on
        // either side: the texts start at x = 32 and the backing at 18.
        const double tw = std::max({_title->implicitWidth(), _round_label->implicitWidth(), _info->implicitWidth()});
        _hud_backing->setPosition(QPointF(18, 10));
        _hud_backing->setSize(QSizeF(tw + 28, 94));
    }
    if (_round_label) _round_label->setPosition(QPointF(32, 54));
    if (_info) _info->setPosition(QPointF(32, 80));
    if (_timer) _timer->setPosition(QPointF((w - _timer->implicitWidth()) / 2, 28));
    if (_back) _back->setPosition(QPointF(w - _back->width() - 24, 18));
    place_prompt();
    if (_peek_bar) _peek_bar->setPosition(QPointF((w - _peek_bar->width()) / 2, 20));
    if (_settlement) _settlement->setPosition(QPointF((w - _settlement->width()) / 2, (h - _settlement->height()) / 2));
    if (_hand_row && _meld_row) {
        // Melds and hand are centred as one block, with a gap of 24 px that drops out when there
        // are no melds. A hand 892 px wide alone on a 1280 px screen starts at x = 194. The floor
        // of 16 keeps a block that is too wide from starting left of the screen.
        const double total = _meld_row->width() + (_meld_row->width() > 0 ? 24 : 0) + _hand_row->width();
        const double x0 = std::max(16.0, (w - total) / 2);
        _meld_row->setPosition(QPointF(x0, h - 22 - MELD_TILE.height()));
        _hand_row->setPosition(QPointF(x0 + total - _hand_row->width(), h - 24 - RACK_TILE.height()));
    }
}

// The call prompt's lower right corner: at 78 % of the width, above the rack.
void MahjongTable::place_prompt() {
    if (!_prompt || !_prompt->parentItem()) return;
    const double w = width() > 0 ? width() : 1280, h = height() > 0 ? height() : 720;
    // over the 3D rack, whose room grows with the window's height
    const QPointF corner(w * 0.78, h - (hand_rack() ? TableHudLookups::rack_reserve(h) + 8 : 128));
    // The corner is given in the screen's coordinates, but the prompt may hang in the display's
    // middle layer, so it is mapped to the actual parent first. Subtracting the prompt's size then
    // places the lower right corner there. Without a 3D rack, 1280 by 720 gives the corner (998.4,
    // 592).
    const QPointF local = _prompt->parentItem()->mapFromItem(this, corner);
    _prompt->setPosition(local - QPointF(_prompt->width(), _prompt->height()));
}

QString MahjongTable::seat_name(int seat) const {
    if (mode() == QLatin1String("online")) {
        if (GameState* gs = state()) {
            for (const QJsonValue& v : gs->current_room.value(QStringLiteral("seats")).toArray()) {
                const QJsonObject s = v.toObject();
                // A seat entry without a readable number yields -1 and so matches no seat.
                if (GameState::json_int(s.value(QStringLiteral("seat")), -1) != seat) continue;
                const QString name = GameState::json_text(s.value(QStringLiteral("displayName")));
                // An empty name is passed over, which leads to the numbered fallback: seat 0 is
                // shown as 座位1.
                if (!name.isEmpty()) return name;
            }
        }
        return QStringLiteral("座位%1").arg(seat + 1);
    }
    // In a solo game a seat is named after its character, chosen by the place relative to the
    // viewer. Before the first view the viewer is taken to be seat 0.
    const int viewer = view() ? view()->viewer_seat : 0;
    const int rel = rel_of(seat, viewer);
    QString id = AppConfig::DEFAULT_SEAT_CHARACTERS[std::size_t(rel)];
    if (rel == 0 && config()) id = config()->player_character_id;
    return AppConfig::get_character(id).name;
}

QStringList MahjongTable::seat_names() const {
    QStringList out;
    for (int s = 0; s < 4; ++s) out << seat_name(s);
    return out;
}

// ------------------------------------------------------------ the table side

bool MahjongTable::can_animate_melds() const { return window() != nullptr; }



void MahjongTable::sync_view(const PlayerView& view) {
    _shown = view;
    // The selection outlives a view only while its tile is still in the hand. A stale id would
    // matter, since on_rack_release() discards the tile whose id equals _selected.
    if (_selected >= 0 &&
        std::none_of(view.hand.begin(), view.hand.end(), [this](const Tile& t) { return t.id == _selected; }))
        _selected = -1;
    sync_rack(view);
    if (_table_3d) _table_3d->sync_view(view);
    draw_board(view);
}

void MahjongTable::play_meld_assembly(const MatchController::MeldAssembly& assembly, std::function<void()> on_done) {
    if (_table_3d) _table_3d->play_hand_meld_push(assembly.rel_seat);
    // The meld shows with the held view once the call's card (queued just
    // before) has played and the assembly's own time has passed; a card that
    // never ends (a long ceremony ahead of it) is not waited for past
    // ASSEMBLY_MAX_SEC.
    if (_assembly_wait && _assembly_wait->on_done) std::exchange(_assembly_wait->on_done, {})();
    // The state is shared: the ceremony handler reaches it through _assembly_wait, the timers
    // through their own copy. A late timer of an earlier assembly therefore touches its own state
    // and not the newer one.
    auto wait = std::make_shared<AssemblyWait>();
    wait->on_done = std::move(on_done);
    _assembly_wait = wait;
    // the animator may end its run while the table is being torn down
    const auto finish_if_done = [self = QPointer<MahjongTable>(this), wait](bool give_up) {
        // Either both the card and the time are done, or the caller gives up waiting.
        if (!self || (!(wait->card_done && wait->time_done) && !give_up)) return;
        // The member is cleared only if it still holds this wait; a newer assembly may have taken
        // its place.
        if (self->_assembly_wait == wait) self->_assembly_wait.reset();
        // Taking the callback out leaves an empty one behind, so it runs once even though the time
        // limit still fires after a normal end.
        if (auto done = std::exchange(wait->on_done, {})) done();
    };
    const auto time_done = [wait, finish_if_done] {
        wait->time_done = true;
        finish_if_done(false);
    };
    // With an animator the assembly's time ends when the flight reports back. Without one a fixed
    // ASSEMBLY_SEC stands in for it.
    if (MeldAnimator* animator = _table_3d ? _table_3d->meld_animator() : nullptr) {
        // the tiles fly from the river and the hand into the meld row
        QStringList kinds;
        for (const std::string& k : assembly.kinds) kinds << QString::fromStdString(k);
        const auto& r = assembly.river_start;
        animator->play_meld_assembly(assembly.rel_seat, QString::fromStdString(assembly.meld_type), kinds,
                                     QString::fromStdString(assembly.gold_kind),
                                     QVector3D(float(r.x), float(r.y), float(r.z)), time_done,
                                     assembly.claimed_index);
    } else {
        clock()->schedule(ASSEMBLY_SEC, time_done, GameClock::Channel::Scaled, this);
    }
    // Scheduled in both cases and never cancelled; after a normal end it finds the callback gone
    // and does nothing.
    clock()->schedule(ASSEMBLY_MAX_SEC, [finish_if_done] { finish_if_done(true); }, GameClock::Channel::Scaled, this);
}

// Lays the tiles in the container from the left, wrapping after per_row,
// reusing the card already there for the same tile (a view changes a tile or
// two of a row, so a commit makes few items); cards of tiles gone are freed.
void MahjongTable::lay_pooled(QQuickItem* parent, TilePool& pool, const TileList& tiles, const std::string& gold,
                              QSizeF size, int per_row, double gap) {
    // Cards move from the old pool to this one as they are matched, so what is left in the old
    // pool afterwards is no longer shown. Reused cards keep their parent, which means a pool must
    // stay with one container.
    TilePool next;
    int i = 0;
    for (const Tile& t : tiles) {
        const bool is_gold = !gold.empty() && t.kind == gold;
        // Kind and gold mark belong to the key because a card receives both at construction. Tile
        // 17 of kind 5m has the key "175m", and "175m*" as gold, so a tile that turns gold gets a
        // new card.
        const std::string key = std::to_string(t.id) + t.kind + (is_gold ? "*" : "");
        QPointer<QQuickItem> card;
        if (auto it = pool.find(key); it != pool.end() && it->second) {
            card = it->second;
            pool.erase(it);
        } else {
            card = new TileCardItem(QString::fromStdString(t.kind), is_gold, size, parent);
        }
        // Column is the remainder and row the quotient. With nine to a row, 24 by 33 cards and a
        // gap of 1, index 10 falls in column 1 of row 1, at (25, 34).
        card->setPosition(QPointF((i % per_row) * (size.width() + gap), (i / per_row) * (size.height() + gap)));
        // The same tile id twice (a server's unknown ids): each gets its own card.
        next.emplace(next.count(key) ? key + "#" + std::to_string(i) : key, card);
        ++i;
    }
    for (auto& [key, card] : pool)
        if (card) {
            card->setParentItem(nullptr);
            card->deleteLater();
        }
    pool = std::move(next);
    // Rounds up to whole rows: with nine to a row, 9 tiles make one row and 10 make two. No tiles
    // make zero rows, and draw_board() and layout() rely on that empty size to leave out their
    // gaps.
    const int rows = tiles.empty() ? 0 : (int(tiles.size()) - 1) / per_row + 1;
    parent->setSize(QSizeF(std::min<int>(int(tiles.size()), per_row) * (size.width() + gap),
                           rows * (size.height() + gap)));
}

void MahjongTable::build_board() {
    // _compass doubles as the mark that the board is built. The parts are made at the first draw;
    // until then seat_anchor() has no plate and returns the middle of the screen.
    if (_compass) return;
    SceneItem middle = Scene::item(_board);
    middle.object()->setObjectName(QStringLiteral("Compass"));
    middle.set_size(150, 110);
    new StyleBoxItem(DA::make_panel_box(DA::COLOR_CARD, DA::COLOR_GOLD_DIM, 14, 1, 10, 8), middle.item());
    _compass = middle.item();
    _wall_label = label(_compass, QString(), font_px(DA::get_tnum_font(), 22), DA::GOLD_300).item();
    _compass_round = label(_compass, QString(), font_px(DA::get_sans_font(), DA::FONT_META), DA::COLOR_TEXT_MUTED).item();
    const QFont plate_font = font_px(DA::get_sans_font(), DA::FONT_BODY);
    for (int rel = 0; rel < 4; ++rel) {
        SeatDecor& d = _seat_decor[std::size_t(rel)];
        SceneItem p = label(_board, QString(), plate_font, DA::COLOR_TEXT);
        p.object()->setObjectName(QStringLiteral("SeatPlate%1").arg(rel));
        // Outlined, so the plate reads on the felt's border pattern too.
        SceneFactory::set(p.object(), QStringLiteral("style"), 1 /* Outline */);
        SceneFactory::set(p.object(), QStringLiteral("styleColor"), QColor(0x06, 0x0a, 0x14));
        d.plate = p.item();
        // Although invisible, the plate is still filled and placed by draw_board(), because
        // seat_anchor() takes its position from it.
        d.plate->setVisible(false);  // the display's nameplates show the seats
        SceneItem river = Scene::item(_board);
        river.object()->setObjectName(QStringLiteral("River%1").arg(rel));
        d.river = river.item();
        SceneItem melds = Scene::item(_board);
        melds.object()->setObjectName(QStringLiteral("Melds%1").arg(rel));
        d.melds = melds.item();
    }
}

void MahjongTable::draw_board(const PlayerView& view) {
    if (!_board) return;
    build_board();
    const double w = width() > 0 ? width() : 1280, h = height() > 0 ? height() : 720;
    const std::string gold = view.gold_kind.value_or(std::string());
    const char* winds[4] = {"东", "南", "西", "北"};

    // Over the 3D table, the table itself shows the middle, the rivers, the
    // melds and the hands: the board keeps only the seat plates.
    const bool on_3d = _table_3d != nullptr;
    _compass->setVisible(!on_3d);
    for (SeatDecor& d : _seat_decor) {
        if (d.river) d.river->setVisible(!on_3d);
        if (d.melds) d.melds->setVisible(!on_3d);
    }

    // The middle: the gold and the wall.
    _compass->setPosition(QPointF((w - 150) / 2, h * 0.40 - 40));
    // The gold card is replaced only when the kind changes. An empty kind removes it, and the
    // empty _compass_gold makes the next gold count as a change.
    if (gold != _compass_gold) {
        if (_gold_card) {
            _gold_card->setParentItem(nullptr);
            _gold_card->deleteLater();
        }
        _compass_gold = gold;
        if (!gold.empty()) {
            _gold_card = new TileCardItem(QString::fromStdString(gold), true, QSizeF(44, 60), _compass);
            _gold_card->setObjectName(QStringLiteral("GoldTile"));
            _gold_card->setPosition(QPointF(14, 25));
        }
    }
    SceneFactory::set(_wall_label, QStringLiteral("text"), QStringLiteral("余 %1").arg(view.remaining_live_tiles));
    // The gold card covers x = 14 to 58 of the compass, so the text starts at 68 beside it and at
    // 42 without it.
    _wall_label->setPosition(QPointF(gold.empty() ? 42 : 68, 22));
    SceneFactory::set(_compass_round, QStringLiteral("text"), QStringLiteral("第%1局").arg(view.round_number));
    _compass_round->setPosition(QPointF(gold.empty() ? 42 : 68, 60));

    for (const SeatView& sv : view.seats) {
        const int rel = rel_of(sv.seat, view.viewer_seat);
        SeatDecor& d = _seat_decor[std::size_t(rel)];
        // Winds are counted from the dealer, who is 东. With the dealer at seat 2, seat 1 gives -1,
        // then 3, and is 北.
        const int wind = rel_of(sv.seat, view.dealer_seat);
        // current_turn_seat alone is not enough: outside these three phases no plate is
        // highlighted.
        const bool active = view.current_turn_seat == sv.seat &&
                            (view.phase == Phase::PLAYER_TURN || view.phase == Phase::QIANGJIN_WINDOW ||
                             view.phase == Phase::OPENING_TIANHU);
        QString plate = QStringLiteral("%1 %2 · %3分").arg(QString::fromUtf8(winds[wind]), seat_name(sv.seat)).arg(sv.score);
        if (sv.is_dealer) plate += QStringLiteral(" · 庄");
        if (!sv.flowers.empty()) plate += QStringLiteral(" · 花%1").arg(sv.flowers.size());
        SceneFactory::set(d.plate, QStringLiteral("text"), plate);
        SceneFactory::set(d.plate, QStringLiteral("color"), active ? DA::GOLD_300 : DA::COLOR_TEXT);
        const bool side = rel == 1 || rel == 3;
        if (!on_3d)
            lay_pooled(d.river, d.river_pool, sv.discards, gold, RIVER_TILE, side ? SIDE_RIVER_PER_ROW : RIVER_PER_ROW);
        // Opponents' melds beside their plate, and at the round's end their hands.
        TileList row;
        // A seat's melds are laid as one run of tiles, without a gap between one meld and the
        // next.
        for (const Meld& m : sv.melds) row.insert(row.end(), m.tiles.begin(), m.tiles.end());
        if (rel != 0 && view.all_final_hands)
            for (const FinalHand& f : *view.all_final_hands)
                if (f.seat == sv.seat) row.insert(row.end(), f.hand.begin(), f.hand.end());
        if (rel == 0) {
            // The player's melds: in the 3D rack, else beside the flat rack.
            if (!hand_rack()) lay_pooled(_meld_row, _meld_pool, row, gold, MELD_TILE, 64, 1);
            // Emptied so that the player's melds do not appear a second time in the board's own
            // meld area.
            row.clear();
        }
        if (!on_3d) lay_pooled(d.melds, d.meld_pool, row, gold, QSizeF(24, 33), side ? 9 : 22, 1);
        const double pw = d.plate->implicitWidth();
        QQuickItem* river = d.river;
        QQuickItem* melds = d.melds;
        // The cases go by place relative to the viewer: 0 below, 1 on the right, 2 at the top, 3
        // on the left. The sizes they use were set by lay_pooled() just above, so placing must
        // come after laying.
        switch (rel) {
        case 0:
            d.plate->setPosition(QPointF((w - pw) / 2, h - 208));
            river->setPosition(QPointF((w - river->width()) / 2, h - 144 - river->height()));
            break;
        case 1:
            d.plate->setPosition(QPointF(w - 48 - pw, 150));
            river->setPosition(QPointF(w - 48 - river->width(), 180));
            // The river counts as at least 90 px tall, so the melds rest at y = 278 and move down
            // only when the river grows past that.
            melds->setPosition(QPointF(w - 48 - melds->width(), 180 + std::max(river->height(), 90.0) + 8));
            break;
        case 2:
            // above the far wall on the 3D table
            d.plate->setPosition(QPointF((w - pw) / 2, on_3d ? 70 : 128));
            melds->setPosition(QPointF((w - melds->width()) / 2, 152));
            // The melds of the far seat lie above its river and push it down by their height plus
            // 6. An empty row has no height and leaves the river at 152.
            river->setPosition(QPointF((w - river->width()) / 2, 152 + (melds->height() > 0 ? melds->height() + 6 : 0)));
            break;
        case 3:
            d.plate->setPosition(QPointF(48, 150));
            river->setPosition(QPointF(48, 180));
            melds->setPosition(QPointF(48, 180 + std::max(river->height(), 90.0) + 8));
            break;
        }
    }

    if (!hand_rack()) draw_flat_rack(view, gold);

    SceneFactory::set(_info, QStringLiteral("text"),
                      QStringLiteral("庄家 %1 · 余牌 %2 · 金 %3")
                          .arg(seat_name(view.dealer_seat))
                          .arg(view.remaining_live_tiles)
                          .arg(gold.empty() ? QStringLiteral("—")
                                            : QString::fromStdString(FuzhouEvaluator::kind_to_zh(gold))));
}

// The flat rack of tile cards, where no 3D rack stands: gold first, then
// kind order, the drawn tile last; the player's melds on its left.
void MahjongTable::draw_flat_rack(const PlayerView& view, const std::string& gold) {
    const double w = width() > 0 ? width() : 1280, h = height() > 0 ? height() : 720;
    // Sorting and taking out the drawn tile happen on a copy, so the view keeps its own order.
    TileList hand = view.hand;
    std::optional<Tile> drawn;
    if (view.just_drawn_tile_id) {
        const auto it = std::find_if(hand.begin(), hand.end(), [&](const Tile& t) { return t.id == *view.just_drawn_tile_id; });
        // If the drawn tile is no longer in the hand, no tile is set apart and the whole hand is
        // sorted.
        if (it != hand.end()) {
            drawn = *it;
            hand.erase(it);
        }
    }
    // The drawn tile is out of the hand at this point; sorted along with the rest it would lose
    // its place at the end.
    FuzhouEvaluator::sort_hand(hand, gold);
    if (drawn) hand.push_back(*drawn);
    TilePool next;
    double x = 0;
    for (std::size_t i = 0; i < hand.size(); ++i) {
        // The last tile stands 14 px further off when it is the drawn one.
        if (drawn && i + 1 == hand.size()) x += 14;
        const bool is_gold = !gold.empty() && hand[i].kind == gold;
        const std::string key = std::to_string(hand[i].id) + hand[i].kind + (is_gold ? "*" : "");
        QPointer<QQuickItem> t;
        if (auto it = _rack_pool.find(key); it != _rack_pool.end() && it->second) {
            t = it->second;
            _rack_pool.erase(it);
        } else {
            t = new RackTileItem(this, hand[i], is_gold, _hand_row);
        }
        // The selected tile is raised here. RackTileItem reads its y at the press as the resting
        // place, so a short drag brings it back to the raised position.
        t->setPosition(QPointF(x, hand[i].id == _selected ? -SELECT_LIFT_PX : 0));
        next.emplace(next.count(key) ? key + "#" + std::to_string(i) : key, t);
        x += RACK_TILE.width() + 4;
    }
    for (auto& [key, t] : _rack_pool)
        if (t) {
            t->setParentItem(nullptr);
            t->deleteLater();
        }
    _rack_pool = std::move(next);
    // Each tile adds its width and 4 px, and the last 4 are taken off: 16 tiles give 896 - 4 =
    // 892. The lower bound of zero covers the empty hand, which would give -4.
    _hand_row->setSize(QSizeF(std::max(0.0, x - 4), RACK_TILE.height()));
    // The same placing as in layout(), repeated because the width of the hand has just changed and
    // a redraw does not run layout().
    const double total = _meld_row->width() + (_meld_row->width() > 0 ? 24 : 0) + _hand_row->width();
    const double x0 = std::max(16.0, (w - total) / 2);
    _meld_row->setPosition(QPointF(x0, h - 22 - MELD_TILE.height()));
    _hand_row->setPosition(QPointF(x0 + total - _hand_row->width(), h - 24 - RACK_TILE.height()));

}

QList<QQuickItem*> MahjongTable::rack_tiles() const {
    QList<QQuickItem*> out;
    if (!_hand_row) return out;
    for (QQuickItem* c : _hand_row->childItems())
        if (c->objectName() == QLatin1String("RackTile") && c->parentItem()) out << c;
    // Reused cards keep their place in the child list, so its order is not the order on screen;
    // the x position is.
    std::sort(out.begin(), out.end(), [](QQuickItem* a, QQuickItem* b) { return a->x() < b->x(); });
    return out;
}

void MahjongTable::tap_tile(int tile_id) { on_rack_release(tile_id, 0); }

void MahjongTable::on_rack_release(int tile_id, double drag_dy) {
    if (_rack_blocked) return;
    // Up is negative, and a drag of exactly RELEASE_DRAG_PX counts. A tap on the tile already
    // selected discards it too, so the first tap selects and the second discards.
    if (drag_dy <= -RELEASE_DRAG_PX || tile_id == _selected) {
        discard_tile(tile_id);
        return;
    }
    select_tile(tile_id);
}

void MahjongTable::select_tile(int tile_id) {
    if (Hand3DRack* rack = hand_rack()) {
        rack->select_tile_by_id(tile_id);  // reports back through tile_selected
        return;
    }
    // The flat rack has no selection signal, so the id, the redraw that raises the tile and the
    // notice to the strip are all handled here.
    _selected = tile_id;
    if (_shown) draw_board(*_shown);
    Tile t;
    if (_shown)
        for (const Tile& h : _shown->hand)
            if (h.id == tile_id) t = h;
    on_hand_tile_selected(t);
}

void MahjongTable::discard_tile(int tile_id) {
    // Cleared before the test, so a refused discard ends the selection as well, and the redraw
    // below lowers the raised tile.
    _selected = -1;
    const PlayerView* v = view() ? &*view() : nullptr;
    if (!v || !v->available_actions.can_discard) {
        if (_shown) draw_board(*_shown);
        return;
    }
    // The tile is not removed from the rack here. It leaves when a later view no longer holds it.
    GameAction a;
    a.type = std::string(ActionType::DISCARD);
    a.tile_id = tile_id;
    _controller->submit_action(a);
}

void MahjongTable::keyPressEvent(QKeyEvent* event) {
    // Keys follow the rack's input block: none reach the prompt under a modal.
    const bool blocked = _hud && _hud->hand_input_blocked();
    // Auto-repeat is left out so that a key held down cannot answer one prompt and then the next.
    // Keys the prompt does not take go on to the base class.
    if (!event->isAutoRepeat() && !blocked && _prompt && _prompt->handle_key(event->key())) {
        event->accept();
        return;
    }
    QQuickItem::keyPressEvent(event);
}

// ------------------------------------------------------- the presentation side

void MahjongTable::reset_for_session(bool coach_allowed) {
    _coach_allowed = coach_allowed;
    _coach_expanded = false;
    // Queue and result belong to the previous session; a result left in place would put its marks
    // on the new hand through sync_rack().
    _coach_queue.reset();
    _coach_result.reset();
    hide_coach_and_strip();
    if (_hud) {
        _hud->set_mode(mode());
        // The configured default switches the coach on only in a session that allows it.
        _hud->reset_for_session(coach_allowed, coach_allowed && config() && config()->coach_default_enabled);
    }
    GameState* gs = state();
    if (mode() == QLatin1String("online")) {
        // The online title needs nothing but the room code, so the format and tier lookups below
        // are for solo games alone.
        SceneFactory::set(_title, QStringLiteral("text"),
                          QStringLiteral("联机对局 · 房间 #%1").arg(gs ? gs->active_room_code : QString()));
        return;
    }
    const QString format = gs ? gs->solo_format : QStringLiteral("FREE_STREAK");
    const QString tier = gs ? gs->solo_room_tier : QStringLiteral("bronze");
    SceneFactory::set(_title, QStringLiteral("text"),
                      QStringLiteral("单人练牌 · %1 · %2 · 实时军师%3")
                          .arg(AppConfig::MATCH_FORMAT_ZH.value(format, format), tier_name(tier),
                               coach_allowed ? QStringLiteral("开放") : QStringLiteral("禁用")));
}

void MahjongTable::reset_for_round() {
    _selected = -1;
    if (_hud) _hud->reset_for_round();
}

void MahjongTable::clear_prompt() {
    if (_prompt) _prompt->clear_prompt();
}

void MahjongTable::hide_chow_tray_and_strip() {
    if (_prompt) _prompt->hide_chi_tray();
    if (_aids) _aids->hide_strip();
}

// Where a seat's cards and flights aim: its plate on the board.
QPointF MahjongTable::seat_anchor(int rel) const {
    // The place is brought into 0 to 3 first, so -1 means 3.
    const SeatDecor& d = _seat_decor[std::size_t(((rel % 4) + 4) % 4)];
    if (!d.plate) return QPointF(width() / 2, height() / 2);
    // The middle of the text's natural size, mapped from the plate to the screen, so the anchor
    // follows the plate when draw_board() moves it.
    return d.plate->mapToItem(this, QPointF(d.plate->implicitWidth() / 2, d.plate->implicitHeight() / 2));
}

QString MahjongTable::seat_char(int rel) const {
    rel = ((rel % 4) + 4) % 4;
    // The display's answer comes first, which keeps ceremonies and voices on the character shown
    // in its portraits. The lines below serve a screen without a display.
    if (_hud) return _hud->seat_char_id(rel);
    if (rel == 0 && config()) return config()->player_character_id;
    return AppConfig::DEFAULT_SEAT_CHARACTERS[std::size_t(rel)];
}

AudioManager* MahjongTable::audio() const { return AudioManager::instance(); }

// The call card and the caller's line of a call that went through the meld lock.
void MahjongTable::play_seat_call(const std::string& call_type, int rel_seat) {
    // seat_call() by itself shows the card without the caller's voice.
    voice(rel_seat, call_type);
    seat_call(call_type, rel_seat);
}

void MahjongTable::voice(int rel, const std::string& cue) {
    if (AudioManager* a = audio()) a->play_voice(seat_char(rel), QString::fromStdString(cue));
}

void MahjongTable::seat_call(const std::string& call_type, int rel_seat) {
    const QString type = QString::fromStdString(call_type);
    if (!_ceremony) return;
    const QPointF anchor = _hud ? _hud->ceremony_anchor(rel_seat) : seat_anchor(rel_seat);
    _ceremony->play_seat_call(type, anchor, seat_char(rel_seat), _hud ? _hud->avoid_rects() : QList<QRectF>{},
                              rel_seat == 0);
}

void MahjongTable::refresh(const PlayerView& view, const QString& round_label) {
    SceneFactory::set(_round_label, QStringLiteral("text"), round_label);
    if (_hud) {
        _hud->set_round_label(round_label);
        _hud->update_portraits(view);
        if (_table_3d) {
            QStringList chars;
            for (int rel = 0; rel < 4; ++rel) chars << _hud->seat_char_id(rel);
            // Only when a seat's character changed: a restyle dissolves the hand in again.
            if (chars != _seat_chars) {
                _seat_chars = chars;
                _table_3d->set_seat_characters(chars);
            }
        }
    }
    // Run after the round label is written, since the width of the backing depends on the texts.
    layout();
    if (_prompt) {
        _prompt->update_from_view(view, _hud && _hud->round_hud_suppressed());
        // Run again because updating the prompt can change its size, and its corner must stay in
        // place.
        layout();
    }
    update_wwyd_coach(view);
    update_tenpai_aura(view);
}

void MahjongTable::present_events(const PlayerView& view, const EventList& events, bool calls_here) {
    EventPresenter::QuickRail rail;
    if (_hud) rail = {_hud->auto_win(), _hud->no_calls()};
    // This screen is passed as the target, so the events come back as calls to the methods below.
    EventPresenter::present(view, events, calls_here, rail, *this);
}

// ---- what each event starts

void MahjongTable::kai_jin(const std::string& gold_kind) {
    if (_ceremony) {
        // Without a 3D table the flight aims at 40 % of the height, near the flat compass.
        const QPointF slot = _table_3d ? _table_3d->get_compass_gold_screen_pos() : QPointF(width() / 2, height() * 0.4);
        _ceremony->play_kai_jin(QString::fromStdString(gold_kind), slot,
                                CeremonyCallback(
                                    [this] {
                                        // The rack is looked up when the ceremony calls back and
                                        // not when it starts, so a rack that has gone by then is
                                        // skipped.
                                        if (Hand3DRack* rack = hand_rack()) rack->play_kai_jin_hand_flash();
                                    },
                                    this));
    }
}

void MahjongTable::flower_arc(const std::string& flower_kind, int rel) {
    if (!_ceremony) return;
    const QPointF centre(width() / 2, height() / 2);
    _ceremony->play_flower_arc(QString::fromStdString(flower_kind), centre,
                               _hud ? _hud->ceremony_anchor(rel) : seat_anchor(rel), rel,
                               _hud ? _hud->avoid_rects() : QList<QRectF>{});
}

void MahjongTable::discard(int rel, const std::string& kind, int tile_id, bool is_gold) {
    // Played before the test for the 3D table, so the flat board is heard too. The relative seat
    // is passed along with the sound.
    if (AudioManager* a = audio()) a->play_sfx(is_gold ? QStringLiteral("tile_gold") : QStringLiteral("tile_clack"), 1.0, 0.0, rel);
    if (!_table_3d) return;
    // The seat's hand carries the tile when it can, else the tile flies by
    // itself; the player's starts from its place in the rack.
    QVector3D start;
    if (rel == 0)
        if (Hand3DRack* rack = hand_rack()) start = rack->get_tile_world_pos_by_id(tile_id);
    // For the other seats, and for the player without a rack, start is still the zero vector.
    _table_3d->animate_discard_flight(rel, QString::fromStdString(kind), is_gold, start);
    _table_3d->spawn_discard_ripple(is_gold);
}

void MahjongTable::draw(int rel, bool motion, bool sound) {
    // Motion and sound are switched separately, so either can come without the other.
    if (motion && _table_3d) _table_3d->play_hand_draw(rel);
    if (sound)
        if (AudioManager* a = audio()) a->play_sfx(QStringLiteral("draw"), 1.0, 0.0, rel);
}

void MahjongTable::submit(const GameAction& action) {
    // Inside the commit: the controller sends it at the end of the frame.
    _controller->submit_action(action);
}

void MahjongTable::win(const EventPresenter::Win& w) {
    if (_table_3d) {
        // The vortex calls back later, when the 3D table may be gone; the QPointer makes the
        // pillar conditional on it.
        QPointer<Table3DScene> t3d = _table_3d;
        const bool grand = w.grand;
        _table_3d->play_hu_implosion_vortex(_table_3d->get_last_discard_world_pos(), [t3d, grand] {
            if (t3d) t3d->trigger_win_pillar(QVector3D(0, 0, 0), grand);
        });
    }
    const QString character = seat_char(w.winner_rel);
    // With no ceremony there is no end to wait for, so the settlement is scheduled directly.
    if (!_ceremony) {
        _controller->show_settlement_after_delay(w.settle_delay);
        return;
    }
    const QString name = _hud ? _hud->seat_display_name(w.winner_seat) : seat_name(w.winner_seat);
    const QString gold = QString::fromStdString(w.gold_kind);
    const double delay = w.settle_delay;
    // This callback is what brings up the settlement after a ceremony. Each case below passes it
    // on, and a new kind of win must do so too, or the round would end without a settlement.
    CeremonyCallback done([this, delay] { _controller->show_settlement_after_delay(delay); }, this);
    switch (w.ceremony) {
    case EventPresenter::WinCeremony::Qiangjin: {
        // The gold tile flies from its place on the compass to the winner's portrait. For the
        // player's own win the goal becomes the right end of the 3D rack instead.
        const QPointF from = _table_3d ? _table_3d->get_compass_gold_screen_pos() : QPointF(width() / 2, height() / 2);
        QPointF to = _hud ? _hud->portrait_center(w.winner_rel) : seat_anchor(w.winner_rel);
        if (w.winner_rel == 0)
            if (Hand3DRack* rack = hand_rack()) to = rack->get_rightmost_screen_pos();
        _ceremony->play_qiangjin(gold, name, from, to, done, character, w.winner_rel);
        break;
    }
    case EventPresenter::WinCeremony::BigHand:
        _ceremony->play_big_hand_cutscene(QString::fromStdString(w.theme_key), name, w.winning_hand, gold, done,
                                          character);
        break;
    case EventPresenter::WinCeremony::Cutin:
        _ceremony->play_win_cutin(QString::fromStdString(w.title), name, character, done, w.winner_rel, w.loser_rel,
                                  w.gain, gold);
        break;
    }
}

void MahjongTable::round_draw() {
    if (_table_3d) _table_3d->set_slow_petals(true);
    if (!_ceremony) {
        _controller->show_settlement_after_delay(0.25);
        return;
    }
    // The petals return to their speed in the same callback that asks for the settlement, so both
    // wait for the ceremony's end.
    _ceremony->play_round_draw(CeremonyCallback(
        [this] {
            if (_table_3d) _table_3d->set_slow_petals(false);
            _controller->show_settlement_after_delay(0.25);
        },
        this));
}

void MahjongTable::set_hud_suppressed(bool suppressed) {
    // Over the 3D table the compass shows the seconds.
    if (_timer) _timer->setVisible(!suppressed && !_table_3d);
}

void MahjongTable::open_settlement(const PlayerView& view) {
    // A running dissolve vote keeps its place: the settlement follows its end.
    if (_hud && _hud->dissolve_vote_open()) return;
    close_settlement();
    // The modal's buttons hold a QPointer and not the bare screen, so a press after the screen is
    // gone does nothing.
    QPointer<MahjongTable> self = this;
    QStringList chars;
    // The modal takes its lists by absolute seat, while characters are looked up by relative
    // place. With the viewer at seat 2, the entry for seat 0 asks for place 2.
    for (int s = 0; s < 4; ++s)
        chars << (_hud ? _hud->seat_char_id(rel_of(s, view.viewer_seat))
                       : AppConfig::DEFAULT_SEAT_CHARACTERS[std::size_t(rel_of(s, view.viewer_seat))]);
    QStringList names;
    for (int s = 0; s < 4; ++s) names << (_hud ? _hud->seat_display_name(s) : seat_name(s));
    _settlement = TableModals::build_settlement_modal(
        view, names, [self] { if (self) self->_controller->on_settlement_peek(); },
        [self] { if (self) self->_controller->on_settlement_next(); },
        [self] { if (self) self->_controller->on_settlement_home(); }, chars,
        TableModals::Services{_svc.clock, _svc.config, nullptr, _svc.state});
    _hud->show_modal(_settlement);
}

void MahjongTable::show_gallery() {
    if (_previews) _previews->open_gallery();
}

void MahjongTable::close_settlement() {
    // Session and round starts close whatever modal is open.
    if (_hud) _hud->close_modal();
    // Cleared at once, so settlement_open() is false from here on, whenever the modal item itself
    // is deleted.
    _settlement = nullptr;
    if (window()) forceActiveFocus();
}

// The pointer alone is not proof: another modal, such as the gallery, may be the active one while
// _settlement is still set.
bool MahjongTable::settlement_open() const { return _settlement && _hud && _hud->active_modal() == _settlement; }

void MahjongTable::set_peek_bar_visible(bool visible) {
    if (_hud) _hud->set_peek_bar_visible(visible);
}

void MahjongTable::redraw_timer() { update_timer_hud(); }

// ------------------------------------------------- timer, coach, strip, aura

namespace {

QColor lightened(const QColor& c, double k) {
    // Moves each channel the fraction k of the way to white and keeps the alpha. With k = 0.2 a
    // channel of 0.5 becomes 0.6.
    return QColor::fromRgbF(float(c.redF() + (1 - c.redF()) * k), float(c.greenF() + (1 - c.greenF()) * k),
                            float(c.blueF() + (1 - c.blueF()) * k), c.alphaF());
}

QColor ring_colour(TurnTimerDisplay::Tone tone) {
    // Computed once, as the colour is asked for from the frame update.
    static const QColor urgent = lightened(DA::CINNABAR_500, 0.2);
    switch (tone) {
    case TurnTimerDisplay::Tone::Urgent: return urgent;
    case TurnTimerDisplay::Tone::Reserve: return DA::GOLD_300;
    case TurnTimerDisplay::Tone::Normal: break;
    }
    return DA::IVORY_100;
}

}  // namespace

// Every frame: only what changed since the last frame is written, so an
// idle frame allocates nothing.
void MahjongTable::update_timer_hud() {
    const bool online = mode() == QLatin1String("online");
    GameState* gs = state();
    const int viewer = _controller ? _controller->my_seat() : 0;
    // Indexed by place relative to the viewer, while the countdowns are asked for by seat: with
    // the viewer at seat 3, place 2 is seat (3 + 2) % 4 = 1.
    std::array<std::optional<SeatCountdown>, 4> cds;
    // A pointer to the owner's timer object, so no copy is made per frame. It is used within this
    // call only, and stays null when there is neither a hub nor a controller to ask.
    const QJsonObject* snapshot = nullptr;
    if (online) {
        if (gs) {
            snapshot = &gs->current_turn_timer;
            for (int rel = 0; rel < 4; ++rel) cds[std::size_t(rel)] = gs->compute_seat_countdown((viewer + rel) % 4);
        }
    } else if (_controller) {
        snapshot = &_controller->solo_turn_timer();
        for (int rel = 0; rel < 4; ++rel) cds[std::size_t(rel)] = _controller->solo_countdown((viewer + rel) % 4);
    }
    static const QString kBase = QStringLiteral("baseMaxSec"), kReserve = QStringLiteral("reserveMaxSec");
    // A missing or non-numeric limit falls back to 10 seconds of base time and 20 of reserve.
    const double base_max = snapshot ? snapshot->value(kBase).toDouble(10) : 10;
    const double reserve_max = snapshot ? snapshot->value(kReserve).toDouble(20) : 20;
    const TurnTimerDisplay::Frame f =
        _timer_display.step(cds, base_max, reserve_max, _hud && _hud->round_hud_suppressed());
    // At the first call there is no earlier frame to compare with, so each part is written
    // whatever its value.
    const bool first = !_timer_drawn;
    _timer_drawn = true;
    const TurnTimerDisplay::Frame was = _timer_frame;
    _timer_frame = f;
    // Handled ahead of the early return, because a tick is not part of that comparison and would
    // be lost in a frame whose drawing stays the same. The prompt's countdown below goes first for
    // the same reason.
    if (f.tick) {
        if (AudioManager* a = audio()) a->play_sfx(QStringLiteral("timer_tick"));
        if (AppConfig* c = config()) c->vibrate(10);
    }
    if (f.countdown && _prompt && _prompt->isVisible())
        _prompt->update_countdown(f.countdown_progress, f.countdown_urgent);
    if (!first && f.compass == was.compass && f.rings == was.rings && f.trustee == was.trustee) return;
    if (first || f.trustee != was.trustee)
        if (_aids) _aids->set_trustee_visible(f.trustee);
    if (_hud)
        for (int rel = 0; rel < 4; ++rel) {
            const auto& r = f.rings[std::size_t(rel)];
            // A ring that has not changed is skipped, so one running seat does not cause writes to
            // the other three nameplates.
            if (!first && r == was.rings[std::size_t(rel)]) continue;
            if (UiNameplate* plate = _hud->nameplate(rel)) plate->set_timer_ring(r.on, r.progress, ring_colour(r.tone));
        }
    if (first || !(f.compass == was.compass)) {
        const auto& c = f.compass;
        if (_table_3d)
            _table_3d->update_compass_timer(c.rel, c.base_frac, c.reserve_frac, c.display_sec, c.reserve_sec,
                                            c.in_reserve, c.urgent);
        // The flat label over the board: the running seat's seconds.
        QString text;
        // Within the base time the label shows both parts, such as 5+20; in the reserve it shows
        // one value, such as 12s. With no seat running the text stays empty and wipes the old one.
        if (c.rel >= 0)
            text = c.in_reserve ? QStringLiteral("%1s").arg(c.display_sec)
                                : QStringLiteral("%1+%2").arg(c.display_sec).arg(c.reserve_sec);
        if (text != _timer_text) {
            _timer_text = text;
            SceneFactory::set(_timer, QStringLiteral("text"), text);
            const double w = width() > 0 ? width() : 1280;
            // The label is centred by its own width, which changes with the text.
            _timer->setPosition(QPointF((w - _timer->implicitWidth()) / 2, 28));
        }
    }
}

bool MahjongTable::coach_on() const {
    // The session must allow the coach, the player must have it switched on, and the round display
    // must not be suppressed. The result can change between the request for an analysis and its
    // arrival, so on_coach_result() asks again.
    return _coach_allowed && _hud && _hud->coach_enabled() && !_hud->round_hud_suppressed();
}

void MahjongTable::hide_coach_and_strip() {
    if (_aids) {
        _aids->hide_coach();
        _aids->hide_strip();
    }
    // The marks in the 3D rack are separate from the panel and need their own clearing.
    if (Hand3DRack* rack = hand_rack()) rack->set_recommended_tiles({});
}

void MahjongTable::update_wwyd_coach(const PlayerView& view) {
    // Hiding also covers the turn's end, when the advice on screen would refer to a discard that
    // is no longer possible.
    if (!coach_on() || !view.available_actions.can_discard) {
        hide_coach_and_strip();
        return;
    }
    // One analysis is under way at a time. A view refused here is not lost: on_coach_result()
    // collects it from the queue and offers it again.
    if (!_coach_queue.offer(view)) return;  // kept as the pending view
    // At the end of the frame, on a copy: later views cannot reach it.
    clock()->schedule(
        0.0,
        [this, copy = view] {
            ++_coach_analyses;
            _last_coach_view = copy;
            on_coach_result(WwydCoach::analyze_discard_options(copy));
        },
        GameClock::Channel::Real, this);
}

void MahjongTable::on_coach_result(const CoachAnalysis& result) {
    // finish() comes before any return, even with the coach switched off, since the queue would
    // otherwise go on counting the analysis as running. The pending view is only scheduled by this
    // call, so the analyses do not nest.
    if (std::optional<PlayerView> next = _coach_queue.finish()) update_wwyd_coach(*next);
    if (!coach_on()) return;
    // With no options to show, the stored result is dropped too, or sync_rack() would go on
    // marking the old tiles.
    if (result.options.empty()) {
        _coach_result.reset();
        if (_aids) _aids->hide_coach();
        if (Hand3DRack* rack = hand_rack()) rack->set_recommended_tiles({});
        return;
    }
    // Stored for the tab, which rewrites its text when toggled, and for sync_rack(), which marks
    // the tiles again after a new view.
    _coach_result = result;
    if (Hand3DRack* rack = hand_rack()) rack->set_recommended_tiles(TableAids::recommended_ids(result));
    const std::string gold = view() ? view()->gold_kind.value_or(std::string()) : std::string();
    if (_aids)
        _aids->show_coach(result, gold, TableAids::coach_tab_text(result.options.front(), _coach_expanded),
                          _coach_expanded);
}

void MahjongTable::on_hand_tile_selected(const Tile& tile) {
    const std::optional<PlayerView>& v = view();
    if (!_aids) return;
    // A negative id means that no tile is selected. The strip is tied to a possible discard, so it
    // also goes when the player may not discard.
    if (tile.id < 0 || !v || !v->available_actions.can_discard) {
        _aids->hide_strip();
        return;
    }
    // The waits belong to the hand as it would be without this tile, so each new selection
    // computes them afresh.
    const std::vector<TenpaiWait> waits = TableAids::strip_waits(*v, tile.id);
    if (waits.empty()) {
        _aids->hide_strip();
        return;
    }
    _aids->show_strip(TableAids::strip_lead(tile.kind), waits, v->gold_kind.value_or(std::string()));
}

void MahjongTable::set_forced_tenpai_preview(bool on) {
    _forced_tenpai = on;
    if (_hud) _hud->set_forced_tenpai_preview(on);
    // Recomputed from the current view at once, so the forced look comes and goes without waiting
    // for the next view. With no view yet, the flag takes effect at the first refresh().
    if (view()) update_tenpai_aura(*view());
}

void MahjongTable::update_tenpai_aura(const PlayerView& view) {
    const TableAids::Aura a = TableAids::aura_of(view, _forced_tenpai);
    // The nameplate, the 3D table and the table's sound are written only when the aura differs
    // from the last one, so repeated refreshes do not set them again.
    const bool changed = !(a == _aura);
    _aura = a;
    if (!changed) return;
    if (_hud)
        if (UiNameplate* plate = _hud->nameplate(0)) plate->set_tenpai_aura(a.ready);
    if (_table_3d) _table_3d->set_youjin_tension_aura(a.ready, a.gold_swim);
    if (AudioManager* am = audio()) am->set_table_tension(a.tension);
}
