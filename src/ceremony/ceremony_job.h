#pragma once
// CeremonyJob: what one ceremony request becomes in the director's queue.
// A typed record whose member defaults are the values the director reads
// when a request leaves a key out. The ten request builders below turn the
// ceremony layer's requests into jobs; they are pure, so the mapping from
// request to tier and key is checked without a window.
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

#include "tile.h"

// A completion callback with an optional guarding context: when a context
// was given and has been destroyed since, the callback counts as no longer
// valid and is not called.
class CeremonyCallback {
public:
    CeremonyCallback() = default;
    CeremonyCallback(std::function<void()> fn, QObject* context = nullptr)  // NOLINT: implicit on purpose
        : _fn(std::move(fn)), _context(context), _has_context(context != nullptr) {}

    bool is_valid() const { return bool(_fn) && (!_has_context || !_context.isNull()); }
    // Calls the function when valid; returns whether it did.
    bool call() const {
        if (!is_valid()) return false;
        auto fn = _fn;  // the callee may overwrite the job that holds us
        fn();
        return true;
    }

private:
    std::function<void()> _fn;
    QPointer<QObject> _context;
    bool _has_context = false;
};

struct CeremonyJob {
    // Tiers: 1 call card, 2 key moment, 3 win, 4 big-hand cinematic.
    int tier = 1;
    QString key;  // the ceremony's kind, reported by ceremony_finished

    QString call_type = QStringLiteral("PENG");
    QPointF anchor{640, 420};
    QString char_id = QStringLiteral("linqing");
    QList<QRectF> avoid_rects;
    bool is_self = false;
    QString gold_kind = QStringLiteral("5m");
    QString flower_kind = QStringLiteral("1f");
    int rel_seat = 0;
    int winner_rel = 0;
    int loser_rel = 1;
    // Unset: 50 % of the screen width, 45 % of its height.
    std::optional<QPointF> target_pos;
    int streak = 1;
    QString winner_name = QStringLiteral("林清");
    int score_delta = 0;
    QString theme_key = QStringLiteral("sanjindao");
    TileList winning_hand;
    CeremonyCallback on_land;
    CeremonyCallback on_done;

    // The flower card's target on a screen of that size.
    QPointF target_or_default(const QSizeF& screen) const {
        return target_pos.value_or(QPointF(screen.width() * 0.5, screen.height() * 0.45));
    }

    // ---- the ten requests. Screen positions a request takes (the gold
    // slot, a flower's start, the robbing start and target, the discarder's
    // portrait, the dealer anchor) are not used and so not taken here.
    static CeremonyJob seat_call(const QString& call_type, const QPointF& anchor,
                                 const QString& char_id = QStringLiteral("linqing"),
                                 const QList<QRectF>& avoid_rects = {}, bool is_self = false);
    static CeremonyJob kai_jin(const QString& gold_kind, CeremonyCallback on_landed = {});
    static CeremonyJob flower_arc(const QString& flower_kind, const QPointF& target_pos, int rel_seat = 0,
                                  const QList<QRectF>& avoid_rects = {});
    static CeremonyJob tenpai_pulse();
    static CeremonyJob dealer_seal(bool is_streak, int streak_count);
    static CeremonyJob round_draw(CeremonyCallback on_done = {});
    // The title only chooses the key ("自" self-drawn, else "天" heavenly,
    // else a win on a discard) and is not kept.
    static CeremonyJob win_cutin(const QString& win_title, const QString& winner_name,
                                 const QString& char_id = QStringLiteral("linqing"), CeremonyCallback on_done = {},
                                 int winner_rel = 0, int loser_rel = 1, int score_delta = 0,
                                 const QString& gold_kind = QStringLiteral("5m"));
    static CeremonyJob qiangjin(const QString& gold_kind, const QString& winner_name, CeremonyCallback on_done = {},
                                const QString& char_id = QStringLiteral("linqing"), int winner_rel = 0);
    static CeremonyJob ron_lightning(int from_rel = 1, int to_rel = 0,
                                     const QString& winner_name = QStringLiteral("林清"),
                                     const QString& char_id = QStringLiteral("linqing"), CeremonyCallback on_done = {});
    static CeremonyJob big_hand(const QString& theme_key, const QString& winner_name, const TileList& winning_hand,
                                const QString& gold_kind, CeremonyCallback on_done = {},
                                const QString& char_id = QStringLiteral("linqing"));
};
