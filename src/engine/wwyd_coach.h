#pragma once
// Discard coach: for a seat that holds 3n+2 tiles and must discard, rates the
// discard of one tile of each distinct kind and names the three best. Works
// only on a PlayerView, so it serves local and server views alike; a
// malformed view gets an answer (possibly with no options), never a crash.
#include "fuzhou_evaluator.h"
#include "game_types.h"

class WwydCoach {
public:
    // Kind -> tiles of it the viewer can see: the turned-up gold, the own
    // hand, and every seat's river and meld tiles.
    static VisibleCounts count_visible_tiles(const PlayerView& view);
    // At most three options, best first. Options of equal score keep the
    // order of their tiles in the hand.
    static CoachAnalysis analyze_discard_options(const PlayerView& view);
};
