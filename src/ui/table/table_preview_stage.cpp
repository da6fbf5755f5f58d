#include "table_preview_stage.h"

#include "hand_3d_rack.h"
#include "mahjong_table.h"
#include "table_3d_scene.h"
#include "table_hud.h"
#include "vfx_ceremony_layer.h"

TablePreviewStage::TablePreviewStage(MahjongTable* table, TableModals::Services services,
                                     std::function<void(const QString&)> on_play)
    : _table(table), _svc(services), _on_play(std::move(on_play)) {
    if (table && table->hud() && table->hud()->modal_layer()) {
        std::shared_ptr<int> shows = _shows;
        _watch = QObject::connect(table->hud()->modal_layer(), &TableModalLayer::open_changed, table,
                                  [shows](bool open) { if (open) ++*shows; });
    }
}

TablePreviewStage::~TablePreviewStage() { QObject::disconnect(_watch); }

std::optional<PlayerView> TablePreviewStage::live_view() const {
    return _table ? _table->view() : std::nullopt;
}

int TablePreviewStage::my_seat() const {
    return _table && _table->controller() ? _table->controller()->my_seat() : 0;
}

QString TablePreviewStage::seat_name(int seat) const {
    if (!_table) return {};
    return _table->hud() ? _table->hud()->seat_display_name(seat) : _table->seat_names().value(seat);
}

QString TablePreviewStage::seat_char_id(int rel) const {
    return _table && _table->hud() ? _table->hud()->seat_char_id(rel) : QString();
}

void TablePreviewStage::show_gallery() {
    if (!_table || !_table->hud()) return;
    QPointer<MahjongTable> t = _table;
    std::function<void(const QString&)> play = _on_play;
    _table->hud()->show_modal(TableModals::build_ceremony_gallery_modal(
        [t] { if (t && t->hud()) t->hud()->close_modal(); }, [play](const QString& key) { if (play) play(key); },
        QStringLiteral("all"), _svc));
}

void TablePreviewStage::close_modal() {
    if (_table && _table->hud()) _table->hud()->close_modal();
}

namespace {

QPointF screen_centre(const MahjongTable* t) { return QPointF(t->width() / 2, t->height() / 2); }

QPointF gold_point(const MahjongTable* t) {
    if (t->table_3d()) return t->table_3d()->get_compass_gold_screen_pos();
    return QPointF(t->width() / 2, t->height() * 0.4);
}

}  // namespace

void TablePreviewStage::kai_jin(const QString& gold) {
    VfxCeremonyLayer* layer = _table ? _table->ceremony_layer() : nullptr;
    if (!layer) return;
    QPointer<MahjongTable> t = _table;
    layer->play_kai_jin(gold, gold_point(_table), CeremonyCallback([t] {
                            if (Hand3DRack* rack = t ? t->hand_rack() : nullptr) rack->play_kai_jin_hand_flash();
                        }, _table));
}

void TablePreviewStage::qiangjin(const QString& gold, const QString& name, const QString& char_id) {
    VfxCeremonyLayer* layer = _table ? _table->ceremony_layer() : nullptr;
    if (!layer) return;
    const QPointF rack = _table->hand_rack() ? _table->hand_rack()->get_rightmost_screen_pos()
                                             : QPointF(_table->width() * 0.8, _table->height() - 80);
    layer->play_qiangjin(gold, name, gold_point(_table), rack, {}, char_id, 0);
}

void TablePreviewStage::flower_arc(const QString& kind) {
    VfxCeremonyLayer* layer = _table ? _table->ceremony_layer() : nullptr;
    if (!layer || !_table->hud()) return;
    layer->play_flower_arc(kind, screen_centre(_table), _table->hud()->ceremony_anchor(0), 0,
                           _table->hud()->avoid_rects());
}

void TablePreviewStage::seat_call(const QString& call_type, int rel, const QString& char_id, bool is_self) {
    VfxCeremonyLayer* layer = _table ? _table->ceremony_layer() : nullptr;
    if (!layer || !_table->hud()) return;
    layer->play_seat_call(call_type, _table->hud()->ceremony_anchor(rel), char_id, _table->hud()->avoid_rects(),
                          is_self);
}

void TablePreviewStage::win_cutin(const QString& title, const QString& name, const QString& char_id, int gain,
                                  const QString& gold) {
    if (VfxCeremonyLayer* layer = _table ? _table->ceremony_layer() : nullptr)
        layer->play_win_cutin(title, name, char_id, {}, 0, 1, gain, gold);
}

void TablePreviewStage::ron_lightning(int from_rel, int to_rel, const QString& name, const QString& char_id) {
    VfxCeremonyLayer* layer = _table ? _table->ceremony_layer() : nullptr;
    if (!layer || !_table->hud()) return;
    layer->play_ron_lightning(_table->hud()->portrait_center(from_rel), from_rel, to_rel, name, char_id);
}

void TablePreviewStage::set_tenpai_force(bool on) {
    if (!_table) return;
    _table->set_forced_tenpai_preview(on);  // the portrait and the aura follow
    if (_table->hud() && _table->view()) _table->hud()->update_portraits(*_table->view());
}

void TablePreviewStage::tenpai_pulse() {
    if (VfxCeremonyLayer* layer = _table ? _table->ceremony_layer() : nullptr) layer->play_tenpai_pulse();
}

void TablePreviewStage::dealer_seal(bool is_streak, int streak) {
    VfxCeremonyLayer* layer = _table ? _table->ceremony_layer() : nullptr;
    if (!layer || !_table->hud()) return;
    layer->play_dealer_seal(is_streak, streak, _table->hud()->portrait_center(0));
}

void TablePreviewStage::round_draw() {
    VfxCeremonyLayer* layer = _table ? _table->ceremony_layer() : nullptr;
    if (!layer) return;
    QPointer<Table3DScene> t3d = _table->table_3d();
    if (t3d) t3d->set_slow_petals(true);
    layer->play_round_draw(CeremonyCallback([t3d] { if (t3d) t3d->set_slow_petals(false); }, _table));
}

void TablePreviewStage::final_reveal(const std::vector<FinalHand>& hands, int viewer_seat, const QString& gold,
                                     bool drawn) {
    if (Table3DScene* t3d = _table ? _table->table_3d() : nullptr)
        t3d->play_final_hand_reveal(hands, viewer_seat, gold, drawn);
}

void TablePreviewStage::big_hand(const QString& theme, const QString& name, const TileList& hand,
                                 const QString& gold, const QString& char_id) {
    if (VfxCeremonyLayer* layer = _table ? _table->ceremony_layer() : nullptr)
        layer->play_big_hand_cutscene(theme, name, hand, gold, {}, char_id);
}

void TablePreviewStage::sync_live_view(const PlayerView& view) {
    if (Table3DScene* t3d = _table ? _table->table_3d() : nullptr) t3d->sync_view(view);
}

void TablePreviewStage::set_round_hud_suppressed(bool on) {
    if (_table && _table->hud()) _table->hud()->set_round_hud_suppressed(on);
}
