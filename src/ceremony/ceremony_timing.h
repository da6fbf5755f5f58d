#pragma once
// The timing rules of the ceremony queue, apart from any item: the speed
// factor of the ceremony-speed setting, what each tier allows (upper bound
// of seconds, when a tap may skip, which displays it hides) and the natural
// lengths the stagers give their jobs. The director applies them; tests and
// the gallery read them.
#include <QString>

#include <algorithm>

namespace CeremonyTiming {

// Upper bound of a job's seconds by tier (1 call card ... 4 big hand).
inline double tier_max_sec(int tier) {
    switch (tier) {
    case 1: return 0.7;
    case 2: return 1.6;
    case 3: return 3.0;
    case 4: return 6.0;
    default: return 0.7;
    }
}

// Elapsed seconds before which input cannot skip a job of the tier; input
// never skips a call card.
inline double tier_skip_unlock(int tier) {
    switch (tier) {
    case 2: return 0.05;
    case 3: return 0.5;
    case 4: return 0.8;
    default: return 999.0;
    }
}

// "fast" 0.65, "key_only" 0.55, anything else (the default "standard") 1.0.
inline double speed_multiplier(const QString& ceremony_speed) {
    if (ceremony_speed == QLatin1String("fast")) return 0.65;
    if (ceremony_speed == QLatin1String("key_only")) return 0.55;
    return 1.0;
}

inline bool shows_call_cards(const QString& ceremony_speed) { return ceremony_speed != QLatin1String("key_only"); }

// A call card's seconds under "key_only": the job only reports its end.
constexpr double HIDDEN_CALL_SEC = 0.05;
// A call card lasts 0.64 s at standard speed.
inline double call_card_sec(double m) { return std::min(tier_max_sec(1), 0.64 * m); }

// The natural length of a key moment by key; 0.8 s for an unknown key at
// every speed.
inline double key_moment_sec(const QString& key, double m) {
    if (key == QLatin1String("kai_jin")) return 1.45 * m;
    if (key == QLatin1String("flower")) return 1.05 * m;
    if (key == QLatin1String("tenpai_aura")) return 1.15 * m;
    if (key == QLatin1String("dealer_streak") || key == QLatin1String("dealer_swap")) return 1.35 * m;
    if (key == QLatin1String("round_draw")) return 1.5 * m;
    return 0.8;
}

inline double win_sec(double m) { return std::clamp(2.45 * m, 1.3, 2.85); }

// The big-hand cinematic: 2.2 s reduced, else 5.05 s scaled into [2.2, 5.75].
constexpr double REDUCED_CINEMATIC_SEC = 2.2;
inline double cinematic_sec(double m, bool reduced) {
    return reduced ? REDUCED_CINEMATIC_SEC : std::clamp(5.05 * m, 2.2, 5.75);
}
// What the director takes of the cinematic's length: at most 5.85 s, and
// 4.6 s when the cinematic did not say.
constexpr double BIG_HAND_MAX_SEC = 5.85;
constexpr double BIG_HAND_FALLBACK_SEC = 4.6;

// The camera and light start home this long before a job's end, over
// EXIT_BLEND_SEC, for tier 2 and up and jobs longer than EXIT_BLEND_MIN_SEC.
constexpr double EXIT_BLEND_LEAD_SEC = 0.22;
constexpr double EXIT_BLEND_SEC = 0.2;
constexpr double EXIT_BLEND_MIN_SEC = 0.45;

}  // namespace CeremonyTiming
