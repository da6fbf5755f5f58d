#include "mahjong_table.h"

#include "app_config.h"
#include "dozidez_avezo.h"
#include "dozidez_avezo_stylers.h"
#include "fuzhou_local_engine.h"
#include "game_state.h"
#include "hand_3d_rack.h"
#include "network_manager.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "scene_router.h"
#include "scene_window.h"
#include "styled_button.h"
#include "table_3d_scene.h"
#include "ui_button.h"
#include "tile_card_item.h"
#include "wwyd_coach.h"

using DA = DozidezAvezo;

namespace {
QFont font_px(const QFont& base, int px) {
    QFont f = base;
    f.setPixelSize(px);
    return f;
}

QString tier_name(const QString& id) {
    for (const RoomTier& t : AppConfig::ROOM_TIERS)
        if (t.id == id) return t.name;
    return id;
}
}  // namespace

MahjongTable::MahjongTable(QQuickItem* parent) : QQuickItem(parent) {
    setObjectName(QStringLiteral("MahjongTable"));
    SceneItem felt = Scene::rectangle(this, QColor(0x14, 0x2a, 0x4a));
    felt.fill_parent();
    _flat_felt = felt.item();
    SceneItem title = Scene::text(this, QString(), {{"font", font_px(DA::get_font(), DA::FONT_MODAL_TITLE)},
                                                    {"color", DA::GOLD_300},
                                                    {"renderType", 1}});
    title.object()->setObjectName(QStringLiteral("TableTitle"));
    _title = title.item();
    SceneItem info = Scene::text(this, QString(), {{"font", font_px(DA::get_sans_font(), DA::FONT_BODY)},
                                                   {"color", DA::COLOR_TEXT},
                                                   {"renderType", 1}});
    info.object()->setObjectName(QStringLiteral("TableInfo"));
    _info = info.item();
    SceneItem row = Scene::item(this);
    row.object()->setObjectName(QStringLiteral("HandRow"));
    _hand_row = row.item();
    _back = new UiButton(QStringLiteral("返回大厅"), QStringLiteral("secondary"), QSizeF(96, 48), this);
    _back->setObjectName(QStringLiteral("BackToLobbyBtn"));
    connect(_back, &StyledButton::clicked, this, [] {
        if (SceneRouter* r = SceneRouter::instance()) r->go_to_lobby(QStringLiteral("mahjong"));
    });
    connect(this, &QQuickItem::widthChanged, this, &MahjongTable::layout);
    connect(this, &QQuickItem::heightChanged, this, &MahjongTable::layout);
    layout();
}

MahjongTable::~MahjongTable() {
    if (_clock && _computer_timer) _clock->cancel(_computer_timer);
}

void MahjongTable::register_route_scene() {
    SceneRouter::register_scene(SceneRouter::MAHJONG_SCENE, [](QQuickItem* stage) { return new MahjongTable(stage); });
}

void MahjongTable::build_table_3d() {
    // The 3D table when the scene is shown in the client window; the flat
    // felt stands in elsewhere.
    if (_table_3d) return;
    auto* w = qobject_cast<SceneWindow*>(window());
    if (!w) return;
    _table_3d = new Table3DScene(w, {}, this);
    _table_3d->setObjectName(QStringLiteral("Table3DScene"));
    if (_flat_felt) _flat_felt->setVisible(false);
}

void MahjongTable::configure_route(const QVariantMap& params) {
    ++_configured;
    build_table_3d();
    GameState* gs = GameState::instance();
    _mode = params.value(QStringLiteral("mode"), gs ? gs->play_mode : QStringLiteral("solo")).toString();
    _opts = params.value(QStringLiteral("opts")).toMap();
    _open_gallery = params.contains(QStringLiteral("open_gallery"))
                        ? params.value(QStringLiteral("open_gallery")).toBool()
                        : _opts.value(QStringLiteral("open_gallery"), false).toBool();
    if (_mode == QLatin1String("online")) {
        const QString code = gs ? gs->active_room_code : QString();
        SceneFactory::set(_title, QStringLiteral("text"), QStringLiteral("联机对局 · 房间 #%1").arg(code));
        if (gs && gs->current_view) {
            apply_view(*gs->current_view);
        } else if (NetworkManager* net = NetworkManager::instance()) {
            _sync_requested = true;
            net->request_sync_state();
        }
        if (gs) {
            connect(gs, &GameState::game_state_updated, this,
                    [this](const std::optional<PlayerView>& v, const EventList&, const QJsonObject&) {
                        if (v) apply_view(*v);
                    });
        }
        return;
    }
    const QString format = gs ? gs->solo_format : QStringLiteral("FREE_STREAK");
    const QString tier = gs ? gs->solo_room_tier : QStringLiteral("bronze");
    const bool coach = gs ? gs->is_live_coach_allowed() : true;
    SceneFactory::set(_title, QStringLiteral("text"),
                      QStringLiteral("单人练牌 · %1 · %2 · 实时军师%3")
                          .arg(AppConfig::MATCH_FORMAT_ZH.value(format, format), tier_name(tier),
                               coach ? QStringLiteral("开放") : QStringLiteral("禁用")));
    _engine = std::make_unique<FuzhouLocalEngine>();
    _engine->start_round();
    wire_rack();
    apply_view(_engine->get_player_view(0));
    if (_table_3d) {
        _table_3d->play_table_entry_flyin();
        if (Hand3DRack* rack = _table_3d->hand_rack()) rack->play_opening_deal_wave();
    }
}

void MahjongTable::wire_rack() {
    Hand3DRack* rack = _table_3d ? _table_3d->hand_rack() : nullptr;
    if (!rack || _computer_timer) return;
    if (_hand_row) _hand_row->setVisible(false);
    connect(rack, &Hand3DRack::tile_discard_requested, this, [this](int tile_id, const QString&) {
        if (!_engine) return;
        GameAction a;
        a.type = std::string(ActionType::DISCARD);
        a.seat = 0;
        a.tile_id = tile_id;
        if (!_engine->apply_action(a).empty()) apply_view(_engine->get_player_view(0));
    });
    _clock = _table_3d->window()->clock();
    _computer_timer = _clock->schedule_repeating(0.42, [this] { computer_step(); }, GameClock::Channel::Scaled, this);
}

void MahjongTable::computer_step() {
    if (!_engine || _engine->phase() == Phase::ROUND_END) return;
    // one action: the first seat from the one in turn that has something to
    // do; the player's own discards come from the rack
    for (int k = 0; k < 4; ++k) {
        const int seat = (_engine->current_turn_seat() + k) % 4;
        const GameAction a = _engine->choose_ai_action(seat);
        if (a.empty()) continue;
        if (seat == 0 && a.type == ActionType::DISCARD) return;
        if (!_engine->apply_action(a).empty()) apply_view(_engine->get_player_view(0));
        return;
    }
}

void MahjongTable::apply_view(const PlayerView& view) {
    _view = view;
    const QString gold = view.gold_kind ? QString::fromStdString(*view.gold_kind) : QString();
    SceneFactory::set(_info, QStringLiteral("text"),
                      QStringLiteral("第 %1 局 · 庄家 %2 号位 · 余牌 %3 · 金 %4")
                          .arg(view.round_number)
                          .arg(view.dealer_seat)
                          .arg(view.remaining_live_tiles)
                          .arg(gold.isEmpty() ? QStringLiteral("—") : gold));
    if (Hand3DRack* rack = _table_3d && _computer_timer ? _table_3d->hand_rack() : nullptr) {
        _table_3d->sync_view(view);  // the whole table, its rack and the viewer's melds included
        std::vector<int> coach;
        GameState* gs = GameState::instance();
        if (view.available_actions.can_discard && (!gs || gs->is_live_coach_allowed()))
            for (const DiscardOption& o : WwydCoach::analyze_discard_options(view).options) coach.push_back(o.tile_id);
        rack->set_recommended_tiles(coach);
        return;
    }
    for (QQuickItem* c : _hand_row->childItems()) {
        c->setParentItem(nullptr);
        c->deleteLater();
    }
    double x = 0;
    const QSizeF card(44, 60);
    for (const Tile& t : view.hand) {
        const QString kind = QString::fromStdString(t.kind);
        auto* item = new TileCardItem(kind, !gold.isEmpty() && kind == gold, card, _hand_row);
        item->setPosition(QPointF(x, 0));
        x += card.width() + 4;
    }
    _hand_row->setSize(QSizeF(x, card.height()));
    layout();
}

void MahjongTable::layout() {
    const double w = width(), h = height();
    if (_title) _title->setPosition(QPointF(40, 32));
    if (_info) _info->setPosition(QPointF(40, 84));
    if (_hand_row) _hand_row->setPosition(QPointF(std::max(16.0, (w - _hand_row->width()) / 2), h - 120));
    if (_back) _back->setPosition(QPointF(w - _back->width() - 32, 32));
}
