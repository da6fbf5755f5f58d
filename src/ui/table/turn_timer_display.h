#pragma once
// TurnTimerDisplay: what the turn timer shows each frame, from the seats'
// countdowns: the compass ring, each portrait's ring, the call prompt's bar,
// the trustee banner and the last-seconds tick. Plain values, no Qt Quick,
// no allocation: the screen writes only what changed.
#include <array>
#include <optional>

#include "game_state.h"

class TurnTimerDisplay {
public:
    enum class Tone { Normal, Reserve, Urgent };

    struct Compass {
        int rel = -1;  // -1: cleared
        double base_frac = 0, reserve_frac = 0;
        int display_sec = -1, reserve_sec = 0;
        bool in_reserve = false, urgent = false;
        bool operator==(const Compass&) const = default;
    };
    struct Ring {
        bool on = false;
        double progress = 0;
        Tone tone = Tone::Normal;
        bool operator==(const Ring&) const = default;
    };
    struct Frame {
        bool trustee = false;
        Compass compass;
        std::array<Ring, 4> rings{};  // by relative seat
        bool tick = false;            // the tick sound and a 10 ms buzz this frame
        bool countdown = false;       // the player's seat runs: the prompt's bar
        double countdown_progress = 0;
        bool countdown_urgent = false;
        bool operator==(const Frame&) const = default;
    };

    // cds: the countdown of each relative seat (viewer + rel); empty when
    // the timer has none. mine empty or suppressed: everything off.
    Frame step(const std::array<std::optional<SeatCountdown>, 4>& cds, double base_max_sec, double reserve_max_sec,
               bool suppressed);

    int last_urgent_second() const { return _last_urgent; }

private:
    int _last_urgent = -1;
};
