#include "turn_timer_display.h"

#include <algorithm>

TurnTimerDisplay::Frame TurnTimerDisplay::step(const std::array<std::optional<SeatCountdown>, 4>& cds,
                                               double base_max_sec, double reserve_max_sec, bool suppressed) {
    Frame f;
    const std::optional<SeatCountdown>& mine = cds[0];
    if (!mine || suppressed) return f;
    f.trustee = mine->auto_play;
    const double base_max = std::max(1.0, base_max_sec), reserve_max = std::max(1.0, reserve_max_sec);
    for (int rel = 0; rel < 4; ++rel) {
        const std::optional<SeatCountdown>& cd = cds[std::size_t(rel)];
        Ring& ring = f.rings[std::size_t(rel)];
        if (!cd || !cd->active) {
            if (rel == 0) _last_urgent = -1;
            continue;
        }
        Compass c;
        c.rel = rel;
        c.base_frac = cd->in_reserve ? 0.0 : std::clamp(cd->display_sec / base_max, 0.0, 1.0);
        c.reserve_frac = std::clamp((cd->in_reserve ? cd->display_sec : cd->reserve_sec) / reserve_max, 0.0, 1.0);
        c.display_sec = cd->display_sec;
        c.reserve_sec = cd->reserve_sec;
        c.in_reserve = cd->in_reserve;
        c.urgent = cd->urgent;
        f.compass = c;
        if (rel == 0) {
            if (cd->urgent && cd->display_sec > 0 && cd->display_sec != _last_urgent) {
                _last_urgent = cd->display_sec;
                f.tick = true;
            }
            f.countdown = true;
            f.countdown_progress = cd->progress;
            f.countdown_urgent = cd->urgent;
        }
        ring.on = true;
        ring.progress = cd->progress;
        ring.tone = cd->urgent ? Tone::Urgent : cd->in_reserve ? Tone::Reserve : Tone::Normal;
    }
    return f;
}
