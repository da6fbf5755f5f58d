// The director's four stagers. The call card, key moments and win cut-in
// stage nothing yet and give their jobs the natural lengths; the big-hand
// stager already decides the cinematic's form and hands the job over.
#include <QQuickItem>

#include "app_config.h"
#include "ceremony_director.h"
#include "ceremony_timing.h"
#include "cinematic_yakuman.h"
#include "tween.h"

namespace CT = CeremonyTiming;

void CeremonyDirector::_play_t1_call(const CeremonyJob&, double) {}

double CeremonyDirector::_play_t2_key(const CeremonyJob& job, double m) { return CT::key_moment_sec(job.key, m); }

double CeremonyDirector::_play_t3_win(const CeremonyJob&, double m) { return CT::win_sec(m); }

double CeremonyDirector::_play_t4_big_hand(const CeremonyJob& job, double m) {
    play_sfx(QStringLiteral("win_yakuman"));
    // Decided before this showing joins the seen set, so the first big
    // hand of a theme in a run always plays in full.
    QSet<QString>& seen = seen_yakuman();
    const bool reduced = reduce_motion() || (auto_skip_seen() && seen.contains(job.theme_key));
    seen.insert(job.theme_key);
    const CinematicResult r =
        CinematicYakuman::stage_3d_cinematic(job.theme_key, table(), stage_overlay(), job.winner_name, job.char_id,
                                             job.winning_hand, job.gold_kind, m, reduced);
    for (const QPointer<Tween>& t : r.tweens) track_tween(t.data());
    return std::min(CT::BIG_HAND_MAX_SEC, r.total_sec.value_or(CT::BIG_HAND_FALLBACK_SEC));
}
