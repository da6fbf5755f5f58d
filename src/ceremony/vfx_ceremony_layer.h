#pragma once
// VfxCeremonyLayer: the table screen's one door to the ceremonies. A
// full-screen item above the heads-up display that turns each of its ten
// requests into a job for its director and relays the director's three
// signals. The screen positions some requests take are accepted and not
// used.
#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QRectF>

#include <memory>

#include "ceremony_director.h"
#include "ceremony_job.h"

class CeremonyTable;
class Table3DScene;

class VfxCeremonyLayer : public QQuickItem {
    Q_OBJECT
public:
    // Above the heads-up display (10), below the modal layer.
    static constexpr double Z = 39;

    explicit VfxCeremonyLayer(QQuickItem* parent = nullptr);
    VfxCeremonyLayer(CeremonyDirector::Options options, QQuickItem* parent);

    CeremonyDirector* director() const { return _director; }
    // Hands the table to the director (null unbinds).
    void bind_table(std::unique_ptr<CeremonyTable> table);
    void bind_table(Table3DScene* t3d);

    // ---- the ten requests
    void play_seat_call(const QString& call_type, const QPointF& anchor_pos,
                        const QString& char_id = QStringLiteral("linqing"), const QList<QRectF>& avoid_rects = {},
                        bool is_self = false);
    void play_kai_jin(const QString& gold_kind, const QPointF& target_slot_pos, CeremonyCallback on_landed = {});
    void play_flower_arc(const QString& flower_kind, const QPointF& start_pos, const QPointF& target_pos,
                         int rel_seat = 0, const QList<QRectF>& avoid_rects = {});
    void play_tenpai_pulse();
    void play_dealer_seal(bool is_streak, int streak_count, const QPointF& anchor);
    void play_round_draw(CeremonyCallback on_done = {});
    void play_win_cutin(const QString& win_title, const QString& winner_name,
                        const QString& char_id = QStringLiteral("linqing"), CeremonyCallback on_done = {},
                        int winner_rel = 0, int loser_rel = 1, int score_delta = 0,
                        const QString& gold_kind = QStringLiteral("5m"));
    void play_qiangjin(const QString& gold_kind, const QString& winner_name, const QPointF& start_pos,
                       const QPointF& target_pos, CeremonyCallback on_done = {},
                       const QString& char_id = QStringLiteral("linqing"), int winner_rel = 0);
    void play_ron_lightning(const QPointF& loser_pos, int from_rel = 1, int to_rel = 0,
                            const QString& winner_name = QStringLiteral("林清"),
                            const QString& char_id = QStringLiteral("linqing"), CeremonyCallback on_done = {});
    void play_big_hand_cutscene(const QString& theme_key, const QString& winner_name, const TileList& winning_hand,
                                const QString& gold_kind, CeremonyCallback on_done = {},
                                const QString& char_id = QStringLiteral("linqing"));

signals:
    void ceremony_finished(const QString& event_key);
    void hud_suppression_requested(bool suppressed);
    void full_cinematic_suppression_requested(bool suppressed);

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    CeremonyDirector* _director = nullptr;
};
