/*
 * Turns the table screen's requests into CeremonyJob objects and queues them on one
 * CeremonyDirector, which the constructor creates before any request can arrive. Completion
 * callbacks travel inside the jobs, while the director's signals are passed on under the same
 * names, so the screen can listen to this item alone. The item keeps itself stretched over its
 * parent, both at construction and after a later change of parent.
 */
#include "vfx_ceremony_layer.h"

#include "ceremony_table.h"
#include "scene_handles.h"

VfxCeremonyLayer::VfxCeremonyLayer(QQuickItem* parent) : VfxCeremonyLayer(CeremonyDirector::Options{}, parent) {}

VfxCeremonyLayer::VfxCeremonyLayer(CeremonyDirector::Options options, QQuickItem* parent) : QQuickItem(parent) {
    setObjectName(QStringLiteral("VfxCeremonyLayer"));
    setZ(Z);
    // Input reaches the table below; the skip watches the window instead.
    setAcceptedMouseButtons(Qt::NoButton);
    // The base constructor has already set the parent, but virtual calls made during it do not
    // reach this class's itemChange, so the first fill has to happen here.
    if (parent) SceneItem(this).fill_parent();
    _director = new CeremonyDirector(options, this);
    // Signal-to-signal connections: the layer emits its own signal whenever the director emits,
    // with the same arguments and no slot between.
    connect(_director, &CeremonyDirector::ceremony_finished, this, &VfxCeremonyLayer::ceremony_finished);
    connect(_director, &CeremonyDirector::hud_suppression_requested, this,
            &VfxCeremonyLayer::hud_suppression_requested);
    connect(_director, &CeremonyDirector::full_cinematic_suppression_requested, this,
            &VfxCeremonyLayer::full_cinematic_suppression_requested);
}

void VfxCeremonyLayer::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // The item is null when the layer is taken out of its parent; there is nothing to fill then,
    // and the size stays as it was.
    if (change == ItemParentHasChanged && value.item) SceneItem(this).fill_parent();
}

// Ownership of the table moves to the director; the layer keeps no pointer to it.
void VfxCeremonyLayer::bind_table(std::unique_ptr<CeremonyTable> table) { _director->bind_table(std::move(table)); }

void VfxCeremonyLayer::bind_table(Table3DScene* t3d) { _director->bind_table(t3d); }

void VfxCeremonyLayer::play_seat_call(const QString& call_type, const QPointF& anchor_pos, const QString& char_id,
                                      const QList<QRectF>& avoid_rects, bool is_self) {
    _director->enqueue(CeremonyJob::seat_call(call_type, anchor_pos, char_id, avoid_rects, is_self));
}

// The slot position is left unnamed because the job takes only the gold kind and the callback,
// which is moved into it.
void VfxCeremonyLayer::play_kai_jin(const QString& gold_kind, const QPointF&, CeremonyCallback on_landed) {
    _director->enqueue(CeremonyJob::kai_jin(gold_kind, std::move(on_landed)));
}

// Only the start position is dropped; the target position does go into the job.
void VfxCeremonyLayer::play_flower_arc(const QString& flower_kind, const QPointF&, const QPointF& target_pos,
                                       int rel_seat, const QList<QRectF>& avoid_rects) {
    _director->enqueue(CeremonyJob::flower_arc(flower_kind, target_pos, rel_seat, avoid_rects));
}

void VfxCeremonyLayer::play_tenpai_pulse() { _director->enqueue(CeremonyJob::tenpai_pulse()); }

// The anchor is ignored: the job carries just the streak flag and the count.
void VfxCeremonyLayer::play_dealer_seal(bool is_streak, int streak_count, const QPointF&) {
    _director->enqueue(CeremonyJob::dealer_seal(is_streak, streak_count));
}

void VfxCeremonyLayer::play_round_draw(CeremonyCallback on_done) {
    _director->enqueue(CeremonyJob::round_draw(std::move(on_done)));
}

void VfxCeremonyLayer::play_win_cutin(const QString& win_title, const QString& winner_name, const QString& char_id,
                                      CeremonyCallback on_done, int winner_rel, int loser_rel, int score_delta,
                                      const QString& gold_kind) {
    // The seats and the score change go in as given; nothing is checked or clamped on this side.
    _director->enqueue(CeremonyJob::win_cutin(win_title, winner_name, char_id, std::move(on_done), winner_rel,
                                              loser_rel, score_delta, gold_kind));
}

void VfxCeremonyLayer::play_qiangjin(const QString& gold_kind, const QString& winner_name, const QPointF&,
                                     const QPointF&, CeremonyCallback on_done, const QString& char_id,
                                     int winner_rel) {
    // Both positions are dropped, and the callback comes before the character here, as in the
    // request's own order.
    _director->enqueue(CeremonyJob::qiangjin(gold_kind, winner_name, std::move(on_done), char_id, winner_rel));
}

void VfxCeremonyLayer::play_ron_lightning(const QPointF&, int from_rel, int to_rel, const QString& winner_name,
                                          const QString& char_id, CeremonyCallback on_done) {
    // The loser's screen position is unused; the two relative seats tell the job who discarded and
    // who won.
    _director->enqueue(CeremonyJob::ron_lightning(from_rel, to_rel, winner_name, char_id, std::move(on_done)));
}

void VfxCeremonyLayer::play_big_hand_cutscene(const QString& theme_key, const QString& winner_name,
                                              const TileList& winning_hand, const QString& gold_kind,
                                              CeremonyCallback on_done, const QString& char_id) {
    _director->enqueue(
        CeremonyJob::big_hand(theme_key, winner_name, winning_hand, gold_kind, std::move(on_done), char_id));
}
