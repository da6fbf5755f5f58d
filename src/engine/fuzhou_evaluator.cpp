/*
 * Decides whether a hand of Fuzhou tiles wins, which patterns it makes, what it waits for and what
 * it pays, with gold tiles as wildcards. Tile codes are first tallied into nine counts per suit
 * plus the golds, and a memoised search gives each suit's cost: the fewest golds that complete it
 * as sets, or as sets plus one pair. Adding the suit costs and comparing the sum with the golds
 * held answers the win question, for whole hands and for each candidate tile of a waiting hand.
 * Scoring runs afterwards on a finished evaluation and does not look at the hand's shape again.
 * The search changes the counts in place and restores them, so helpers that take them by pointer
 * or reference leave them as they were.
 */
#include "fuzhou_evaluator.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "win_pattern_names.h"

// The order is a contract: position = suit x 9 + rank - 1, so 5p is 1 x 9 + 4 = 13.
// suited_index_of, the tally slots and the wait search all compute positions this way.
const std::array<TileKind, 27> FuzhouEvaluator::ALL_SUITED_KINDS = {
    "1m", "2m", "3m", "4m", "5m", "6m", "7m", "8m", "9m",
    "1p", "2p", "3p", "4p", "5p", "6p", "7p", "8p", "9p",
    "1s", "2s", "3s", "4s", "5s", "6s", "7s", "8s", "9s",
};

// The split after the seventh entry matters: build_full_tile_set makes four copies of each of the
// first seven and one of each of the last eight.
const std::array<TileKind, 15> FuzhouEvaluator::ALL_FLOWER_KINDS = {
    "1z", "2z", "3z", "4z", "5z", "6z", "7z",
    "1f", "2f", "3f", "4f", "5f", "6f", "7f", "8f",
};

// A code's position here is its atlas index, and the first 27 entries repeat ALL_SUITED_KINDS in
// the same order.
const std::array<TileKind, 42> FuzhouEvaluator::ALL_KINDS_ATLAS = {
    "1m", "2m", "3m", "4m", "5m", "6m", "7m", "8m", "9m",
    "1p", "2p", "3p", "4p", "5p", "6p", "7p", "8p", "9p",
    "1s", "2s", "3s", "4s", "5s", "6s", "7s", "8s", "9s",
    "1z", "2z", "3z", "4z", "5z", "6z", "7z",
    "1f", "2f", "3f", "4f", "5f", "6f", "7f", "8f",
};

// Parallel to ALL_KINDS_ATLAS: both lists must change together, or kind_to_zh returns another
// tile's name.
const std::array<std::string_view, 42> FuzhouEvaluator::KIND_ZH = {
    "一万", "二万", "三万", "四万", "五万", "六万", "七万", "八万", "九万",
    "一筒", "二筒", "三筒", "四筒", "五筒", "六筒", "七筒", "八筒", "九筒",
    "一条", "二条", "三条", "四条", "五条", "六条", "七条", "八条", "九条",
    "东风", "南风", "西风", "北风", "红中", "发财", "白板",
    "春", "夏", "秋", "冬", "梅", "兰", "竹", "菊",
};

namespace {
// Atlas position of a code, or -1. Built once from the atlas list.
int atlas_lookup(std::string_view kind) {
    // The keys are views into the static atlas list rather than copies of its text.
    static const std::unordered_map<std::string_view, int> map = [] {
        std::unordered_map<std::string_view, int> m;
        for (int i = 0; i < 42; ++i) m.emplace(FuzhouEvaluator::ALL_KINDS_ATLAS[i], i);
        return m;
    }();
    auto it = map.find(kind);
    return it == map.end() ? -1 : it->second;
}
}  // namespace

int FuzhouEvaluator::kind_to_atlas_index(std::string_view kind) {
    // An unknown code becomes 0, the same answer as for 1m, so this cannot be used to test whether
    // a code exists.
    return std::max(0, atlas_lookup(kind));
}

std::string FuzhouEvaluator::kind_to_zh(std::string_view kind) {
    const int i = atlas_lookup(kind);
    // An unknown code comes back unchanged, so text built from it still shows something.
    return i < 0 ? std::string(kind) : std::string(KIND_ZH[i]);
}

bool FuzhouEvaluator::is_flower_kind(std::string_view kind) {
    // Only the last letter counts, so winds and dragons (z) are flowers here as well as the f
    // tiles.
    return !kind.empty() && (kind.back() == 'z' || kind.back() == 'f');
}

int FuzhouEvaluator::suit_index_of(std::string_view kind) {
    if (kind.empty()) return -1;
    // Looks at the suit letter alone and does not check the rank; suited_index_of is the strict
    // test.
    switch (kind.back()) {
    case 'm': return 0;
    case 'p': return 1;
    case 's': return 2;
    default: return -1;
    }
}

int FuzhouEvaluator::rank_index_of(std::string_view kind) {
    if (kind.size() < 2) return 0;
    const char c = kind.front();
    if (c < '0' || c > '9') return 0;
    // Zero-based: 5m gives 4. A leading 0 would give -1 and is clamped to 0, the same as a 1.
    return std::clamp(c - '0' - 1, 0, 8);
}

int FuzhouEvaluator::sort_key(std::string_view kind, std::string_view gold_kind) {
    const int base = kind_to_atlas_index(kind);
    // Atlas indices end at 41, so a gold's key is at most -59 and sorts before every other tile; a
    // gold 5m gets -96.
    if (!gold_kind.empty() && kind == gold_kind) return -100 + base;
    return base;
}

int FuzhouEvaluator::pattern_priority(std::string_view pattern) {
    for (const auto& [p, rank] : PATTERN_PRIORITY)
        if (p == pattern) return rank;
    return 0;
}

void FuzhouEvaluator::sort_hand(TileList& tiles, std::string_view gold_kind) {
    // Equal kinds fall back to the tile id, so the same tiles end up in the same order whatever
    // order they came in.
    std::stable_sort(tiles.begin(), tiles.end(), [gold_kind](const Tile& a, const Tile& b) {
        const int ka = sort_key(a.kind, gold_kind), kb = sort_key(b.kind, gold_kind);
        if (ka != kb) return ka < kb;
        return a.id < b.id;
    });
}

TileList FuzhouEvaluator::build_full_tile_set() {
    TileList tiles;
    // 27 x 4 suited, 7 x 4 winds and dragons and 8 single flowers make 144. Ids run on in that
    // order: 0-107, 108-135 and 136-143.
    tiles.reserve(144);
    int id = 0;
    for (const auto& k : ALL_SUITED_KINDS)
        for (int c = 0; c < 4; ++c) tiles.push_back({id++, k});
    for (int z = 0; z < 7; ++z)
        for (int c = 0; c < 4; ++c) tiles.push_back({id++, ALL_FLOWER_KINDS[z]});
    for (int f = 7; f < 15; ++f) tiles.push_back({id++, ALL_FLOWER_KINDS[f]});
    return tiles;
}

int FuzhouEvaluator::suited_index_of(std::string_view kind) {
    // Exactly two characters, a known suit and a rank from 1 to 9 are required; anything else is
    // -1, so a result of 0 or more can be used directly as an index.
    if (kind.size() != 2) return -1;
    const int s = suit_index_of(kind);
    const char c = kind.front();
    if (s < 0 || c < '1' || c > '9') return -1;
    return s * 9 + (c - '1');
}

// ======================================================================
// Hand evaluation
// ======================================================================

namespace {

constexpr int MAX_RANK_COUNT = 5;  // four copies plus one candidate tile
constexpr int CODE_BASE = MAX_RANK_COUNT + 1;
constexpr int CODE_SPACE = 10077696;  // CODE_BASE^9
// Powers of six, one per rank. Three 1s and one 2 encode as 3 x 1 + 1 x 6 = 9, and removing a tile
// of rank r just subtracts CODE_PLACE[r], so the search never has to encode again.
constexpr std::array<int, 9> CODE_PLACE = {1, 6, 36, 216, 1296, 7776, 46656, 279936, 1679616};

// Suit-cost memo, one entry per suit shape (base-6 code of the nine counts):
// low byte = sets-only cost + 1, high byte = sets-plus-pair cost + 1, 0 =
// not computed yet. A flat array in zero-initialised storage: pages are only
// touched for shapes that occur, and a lookup is one load. Only the shape
// matters, so one table serves all three suits for the whole run.
uint16_t g_suit_memo[CODE_SPACE];

// Code of a shape, or -1 when a count lies outside 0-5 (such a shape cannot
// come from real tiles and must never alias a real shape's entry).
int encode_suit(const int* c) {
    int code = 0;
    for (int i = 0; i < 9; ++i) {
        if (c[i] < 0 || c[i] > MAX_RANK_COUNT) return -1;
        code += c[i] * CODE_PLACE[i];
    }
    return code;
}

// Sets-only cost of a valid shape. c is changed during the search and
// restored; code is the shape's code. Depth is bounded by the tile count
// (at most 45), as every step removes at least one tile.
int sets_cost(int* c, int code) {
    // The stored value is cost + 1, which keeps a real cost of 0 apart from an empty entry. The
    // reference stays valid through the recursion because the table never moves.
    uint16_t& entry = g_suit_memo[code];
    if (entry & 0xFF) return (entry & 0xFF) - 1;
    int r = 0;
    while (r < 9 && c[r] == 0) ++r;
    int best = 0;
    if (r < 9) {
        // The lowest rank still present has to go into some set, so only sets holding it are
        // tried. The triplet is possible for any count, so the starting value is always replaced
        // for a valid shape.
        best = FuzhouEvaluator::IMPOSSIBLE_COST;
        // Triplet at r, golds filling what is missing.
        const int t = std::min(3, c[r]);
        // The counts and the code must shrink together, or the result would be stored under
        // another shape. With two copies, t is 2 and one gold completes the triplet.
        c[r] -= t;
        best = std::min(best, 3 - t + sets_cost(c, code - t * CODE_PLACE[r]));
        c[r] += t;
        // Run r, r+1, r+2, golds for missing neighbours.
        if (r <= 6) {
            // Each neighbour that is present saves one gold. For 4 and 6, a is 0 and b is 1, so
            // the run costs 2 - 0 - 1 = 1, the gold standing for the 5.
            const int a = c[r + 1] > 0 ? 1 : 0, b = c[r + 2] > 0 ? 1 : 0;
            c[r] -= 1;
            c[r + 1] -= a;
            c[r + 2] -= b;
            best = std::min(best, 2 - a - b +
                                      sets_cost(c, code - CODE_PLACE[r] - a * CODE_PLACE[r + 1] -
                                                       b * CODE_PLACE[r + 2]));
            c[r] += 1;
            c[r + 1] += a;
            c[r + 2] += b;
        }
        // Run r-1, r, r+1 with a gold as r-1.
        if (r >= 1 && r <= 7 && c[r + 1] > 0) {
            // Needed at the top end, where no run can start at r: an 8 and a 9 become 7-8-9 for
            // one gold. Without a tile at r+1 this would take two golds, which is no better than
            // the triplet.
            c[r] -= 1;
            c[r + 1] -= 1;
            best = std::min(best, 1 + sets_cost(c, code - CODE_PLACE[r] - CODE_PLACE[r + 1]));
            c[r] += 1;
            c[r + 1] += 1;
        }
    }
    // Only the low byte is replaced; a pair cost already stored in the high byte must survive.
    entry = uint16_t((entry & 0xFF00) | (best + 1));
    return best;
}

// Sets-plus-one-pair cost of a valid shape.
int pair_cost(int* c, int code) {
    {
        const uint16_t entry = g_suit_memo[code];
        if (entry >> 8) return (entry >> 8) - 1;
    }
    // The fallback that works for any shape: an empty suit costs 0 for sets and 2 with a pair.
    int best = 2 + sets_cost(c, code);  // a pair of two golds
    for (int r = 0; r < 9; ++r) {
        // Every rank is tried as the pair: two copies are free, a single copy takes one gold.
        // Taking the first pair found would not do, since those tiles may be worth more in a set.
        if (c[r] >= 2) {
            c[r] -= 2;
            best = std::min(best, sets_cost(c, code - 2 * CODE_PLACE[r]));
            c[r] += 2;
        } else if (c[r] == 1) {
            c[r] -= 1;
            best = std::min(best, 1 + sets_cost(c, code - CODE_PLACE[r]));
            c[r] += 1;
        }
    }
    // Read again rather than kept from the top, because the sets_cost call for this same shape has
    // filled the low byte in the meantime.
    uint16_t& entry = g_suit_memo[code];
    entry = uint16_t((entry & 0x00FF) | ((best + 1) << 8));
    return best;
}

// The fewest golds one suit needs, as sets alone and as sets with one pair.
struct SuitCosts {
    int sets = 0;
    int pair = 0;
};

SuitCosts suit_costs(int* c) {
    const int code = encode_suit(c);
    // Both costs become impossible, so a suit with a count out of range cannot pass as cheap.
    if (code < 0) return {FuzhouEvaluator::IMPOSSIBLE_COST, FuzhouEvaluator::IMPOSSIBLE_COST};
    const uint16_t entry = g_suit_memo[code];
    // Both halves must be present for the shortcut; a shape met only inside the search may have
    // just its sets cost.
    if ((entry & 0xFF) && (entry >> 8)) return {(entry & 0xFF) - 1, (entry >> 8) - 1};
    return {sets_cost(c, code), pair_cost(c, code)};
}

// A hand as counts: three suits of nine ranks, the golds, the tile count and
// whether any flower or non-suited code was among the tiles.
struct Counts {
    int h[3][9] = {};
    int gold = 0;
    int n = 0;
    bool has_non_suited = false;
};

// Holds a view, not a copy: the caller's gold string has to outlive the key.
struct GoldKey {
    int suited = -1;        // suited index of the gold kind, or -1
    std::string_view kind;  // the gold kind itself (empty: no gold)
};

// Suit letter -> first suited index of that suit (0, 9, 18), or -1.
constexpr std::array<int8_t, 256> SUIT_BASE = [] {
    // Every byte that is not a suit letter must read -1; left at 0 it would pass for the first
    // suit.
    std::array<int8_t, 256> t{};
    for (auto& v : t) v = -1;
    t['m'] = 0;
    t['p'] = 9;
    t['s'] = 18;
    return t;
}();

// The two slots after the 27 suited ones; count_kinds sizes its tally at 29 to match.
constexpr int GOLD_SLOT = 27;
constexpr int OTHER_SLOT = 28;

// Tally slot of one kind: its suited index, GOLD_SLOT or OTHER_SLOT. Written
// without data-dependent branches on valid codes: hands mix kinds at random.
inline int slot_of(std::string_view kind, const GoldKey& gold) {
    if (kind.size() == 2) {
        // Unsigned on purpose: a character below '1' wraps to a huge value, so the single test r <
        // 9 covers both ends of the range.
        const unsigned r = unsigned(kind[0] - '1');
        // The cast keeps a byte above 127 from becoming a negative index where char is signed.
        const int base = SUIT_BASE[static_cast<unsigned char>(kind[1])];
        if (r < 9 && base >= 0) {
            const int idx = base + int(r);
            return idx == gold.suited ? GOLD_SLOT : idx;
        }
    }
    // Flowers and unknown codes never fill a set. A non-suited gold kind
    // cannot occur in a real round; it is still counted as gold when given.
    if (!gold.kind.empty() && kind == gold.kind && !FuzhouEvaluator::is_flower_kind(kind)) return GOLD_SLOT;
    return OTHER_SLOT;
}

Counts count_kinds(std::span<const TileKind> kinds, const GoldKey& gold) {
    int tally[29] = {};
    for (const auto& k : kinds) ++tally[slot_of(k, gold)];
    Counts c;
    for (int s = 0; s < 3; ++s)
        for (int r = 0; r < 9; ++r) c.h[s][r] = tally[s * 9 + r];
    c.gold = tally[GOLD_SLOT];
    // Counts every tile given, golds and flowers included, since evaluate_counts tests the size of
    // the whole concealed hand.
    c.n = int(kinds.size());
    c.has_non_suited = tally[OTHER_SLOT] > 0;
    return c;
}

GoldKey gold_key(std::string_view gold_kind) {
    // With no gold, or a gold that is not suited, the index is -1 and matches no tile.
    return {gold_kind.empty() ? -1 : FuzhouEvaluator::suited_index_of(gold_kind), gold_kind};
}

struct HandCosts {
    int needed = 0;      // golds for sets plus one pair
    int sets_total = 0;  // golds for sets only
};

HandCosts hand_costs(Counts& c) {
    const SuitCosts m = suit_costs(c.h[0]), p = suit_costs(c.h[1]), s = suit_costs(c.h[2]);
    HandCosts out;
    // A winning hand has one pair, so exactly one suit is charged its pair cost and the other two
    // their sets cost; the cheapest choice counts. An empty suit may be chosen too, which means a
    // pair of two golds.
    out.needed = std::min({m.pair + p.sets + s.sets, m.sets + p.pair + s.sets, m.sets + p.sets + s.pair});
    out.sets_total = m.sets + p.sets + s.sets;
    return out;
}

// One-suit test over counted concealed tiles and the exposed melds.
bool pure_one_suit(const Counts& c, std::span<const Meld> melds, const GoldKey& gold) {
    // Golds have their own count and never reach the suit rows, so they do not affect the
    // concealed part of the test.
    if (c.has_non_suited) return false;
    int suit = -1;
    for (int s = 0; s < 3; ++s) {
        for (int r = 0; r < 9; ++r) {
            if (c.h[s][r] == 0) continue;
            if (suit >= 0 && suit != s) return false;
            suit = s;
            break;
        }
    }
    for (const Meld& m : melds) {
        for (const Tile& t : m.tiles) {
            // Tested before the gold, so a flower in a meld fails the test even if it were named
            // as the gold kind.
            if (FuzhouEvaluator::is_flower_kind(t.kind)) return false;
            // A gold in a meld is neutral, whatever suit is printed on it.
            if (!gold.kind.empty() && t.kind == gold.kind) continue;
            const int s = FuzhouEvaluator::suit_index_of(t.kind);
            if (FuzhouEvaluator::suited_index_of(t.kind) < 0) return false;
            if (suit >= 0 && suit != s) return false;
            suit = s;
        }
    }
    // Golds alone give no suit, so a hand with no ordinary suited tile does not pass.
    return suit >= 0;
}

HandEvaluation evaluate_counts(Counts& c, const GoldKey& gold, const EvalOptions& opts) {
    const HandCosts costs = hand_costs(c);
    const int g = c.gold;
    // Sets plus a pair leave a remainder of 2, for example 14 or 11 tiles; exposed melds are not
    // in n. With suited tiles and golds only, the golds beyond those needed come in threes and
    // form sets themselves, so "at most g" is enough.
    const bool standard = c.n % 3 == 2 && costs.needed <= g;
    // Two golds are set aside as the pair, so everything else must form sets with the remaining g
    // - 2.
    const bool jin_que = standard && g >= 2 && costs.sets_total <= g - 2;
    // Three golds form a set of their own, so the rest must be complete with g - 3. With four
    // golds held, the rest may need at most one.
    const bool jin_long = standard && g >= 3 && costs.needed <= g - 3;
    const bool qing_yi_se = standard && pure_one_suit(c, opts.exposed_melds, gold);
    // Three golds win whatever the shape of the other tiles, which is why a win need not be
    // standard. A qiangjin claim is judged on its shape alone.
    const bool san_jin_dao = !opts.is_qiangjin && g >= 3;

    HandEvaluation ev;
    ev.gold_count = g;
    // Patterns are pushed in descending priority, so no sort is needed.
    if (opts.is_qiangjin) {
        if (standard) ev.patterns.emplace_back("QIANGJIN");
    } else {
        if (jin_long) ev.patterns.emplace_back("JIN_LONG");
        // An opening win may rest on either a complete shape or three golds.
        if (opts.is_tianhu && (standard || san_jin_dao)) ev.patterns.emplace_back("TIANHU");
        if (jin_que) ev.patterns.emplace_back("JIN_QUE");
        if (qing_yi_se) ev.patterns.emplace_back("QING_YI_SE");
        if (san_jin_dao) ev.patterns.emplace_back("SAN_JIN_DAO");
        if (standard) ev.patterns.emplace_back(opts.is_zimo ? "ZIMO" : "PING_HU");
    }
    // For a hand that does not win, only the gold count has been filled in.
    if (ev.patterns.empty()) return ev;
    ev.is_win = true;
    // Right only while the pushes above keep their order; a new pattern has to go in at its rank.
    ev.best_pattern = ev.patterns.front();
    ev.is_standard = standard;
    ev.is_jin_long = jin_long;
    ev.is_jin_que = jin_que;
    ev.is_qing_yi_se = qing_yi_se;
    ev.is_san_jin_dao = san_jin_dao;
    return ev;
}

}  // namespace

int FuzhouEvaluator::min_golds_for_melds(const std::array<int, 9>& counts) {
    // Works on a copy, as the search changes the counts while it runs.
    std::array<int, 9> c = counts;
    const int code = encode_suit(c.data());
    return code < 0 ? IMPOSSIBLE_COST : sets_cost(c.data(), code);
}

int FuzhouEvaluator::min_golds_for_melds_and_pair(const std::array<int, 9>& counts) {
    std::array<int, 9> c = counts;
    const int code = encode_suit(c.data());
    return code < 0 ? IMPOSSIBLE_COST : pair_cost(c.data(), code);
}

SuitHists FuzhouEvaluator::build_suit_hists(std::span<const TileKind> kinds, std::string_view gold_kind) {
    // Golds leave their suit row and are counted apart; flowers and unknown codes appear in
    // neither.
    const Counts c = count_kinds(kinds, gold_key(gold_kind));
    SuitHists out;
    for (int s = 0; s < 3; ++s)
        for (int r = 0; r < 9; ++r) out.hists[s][r] = c.h[s][r];
    out.gold_count = c.gold;
    return out;
}

int FuzhouEvaluator::min_golds_needed_for_standard_win(const std::array<std::array<int, 9>, 3>& hists) {
    Counts c;
    for (int s = 0; s < 3; ++s)
        for (int r = 0; r < 9; ++r) c.h[s][r] = hists[s][r];
    return hand_costs(c).needed;
}

bool FuzhouEvaluator::is_pure_one_suit(std::span<const TileKind> concealed, std::span<const Meld> exposed_melds,
                                       std::string_view gold_kind) {
    const GoldKey gold = gold_key(gold_kind);
    return pure_one_suit(count_kinds(concealed, gold), exposed_melds, gold);
}

HandEvaluation FuzhouEvaluator::evaluate_concealed_kinds(std::span<const TileKind> kinds, std::string_view gold_kind,
                                                         const EvalOptions& opts) {
    const GoldKey gold = gold_key(gold_kind);
    Counts c = count_kinds(kinds, gold);
    return evaluate_counts(c, gold, opts);
}

int FuzhouEvaluator::estimate_wildcard_deficit(std::span<const TileKind> kinds, std::string_view gold_kind) {
    Counts c = count_kinds(kinds, gold_key(gold_kind));
    // How far the hand is from waiting for one tile: needing 3 golds with 1 held gives 3 - 1 - 1 =
    // 1. A waiting hand and a complete one both give 0.
    return std::max(0, hand_costs(c).needed - c.gold - 1);
}

std::vector<TenpaiWait> FuzhouEvaluator::compute_tenpai_waits(std::span<const TileKind> kinds,
                                                              std::string_view gold_kind,
                                                              std::span<const Meld> exposed_melds,
                                                              const VisibleCounts& visible_counts,
                                                              bool allow_ron_with_gold, bool gold_discard_locked) {
    std::vector<TenpaiWait> waits;
    // One tile short of a full hand means a remainder of 1, as with 13, 10 or 7 tiles; other sizes
    // give an empty list.
    if (kinds.size() % 3 != 1) return waits;
    const GoldKey gold = gold_key(gold_kind);
    Counts c = count_kinds(kinds, gold);
    const int golds_held = c.gold;
    // Worked out once from the golds in hand before any candidate, so drawing a gold does not
    // alter it, and every wait carries the same answer.
    const bool ron_allowed = !gold_discard_locked && (allow_ron_with_gold || golds_held == 0);
    // Raised once for the whole loop: each candidate is added to the counts in turn, but n already
    // includes it, so the size test in evaluate_counts holds.
    ++c.n;  // the candidate tile

    // Costs of the suits as held; a candidate changes only one suit.
    SuitCosts base[3] = {suit_costs(c.h[0]), suit_costs(c.h[1]), suit_costs(c.h[2])};
    EvalOptions opts;
    opts.is_zimo = true;
    opts.exposed_melds = exposed_melds;

    for (int idx = 0; idx < 27; ++idx) {
        const int s = idx / 9, r = idx % 9;
        const bool is_gold = idx == gold.suited;
        bool standard;
        if (is_gold) {
            const int needed = std::min({base[0].pair + base[1].sets + base[2].sets,
                                         base[0].sets + base[1].pair + base[2].sets,
                                         base[0].sets + base[1].sets + base[2].pair});
            // A gold candidate leaves the suits unchanged and is itself one more wildcard, hence
            // the + 1.
            standard = needed <= golds_held + 1;
        } else {
            // The candidate is put in just long enough to cost its own suit; the other two costs
            // are reused from the base.
            ++c.h[s][r];
            SuitCosts cs[3] = {base[0], base[1], base[2]};
            cs[s] = suit_costs(c.h[s]);
            --c.h[s][r];
            const int needed = std::min({cs[0].pair + cs[1].sets + cs[2].sets, cs[0].sets + cs[1].pair + cs[2].sets,
                                         cs[0].sets + cs[1].sets + cs[2].pair});
            standard = needed <= golds_held;
        }
        if (!standard && golds_held < 3) continue;

        // The evaluation must see the candidate in the counts, and it has to come out again before
        // the next index or it would pile up.
        if (is_gold) ++c.gold;
        else ++c.h[s][r];
        HandEvaluation ev = evaluate_counts(c, gold, opts);
        if (is_gold) --c.gold;
        else --c.h[s][r];
        if (!ev.is_win) continue;

        TenpaiWait w;
        w.tile_kind = ALL_SUITED_KINDS[idx];
        w.best_pattern = ev.best_pattern;
        w.patterns = std::move(ev.patterns);
        const auto it = visible_counts.find(w.tile_kind);
        // A kind missing from the visible counts has all four copies left; the floor of 0 covers a
        // count above four.
        w.remaining_count = std::max(0, 4 - (it == visible_counts.end() ? 0 : it->second));
        w.ron_allowed = ron_allowed;
        waits.push_back(std::move(w));
    }
    return waits;
}

std::vector<TileKind> FuzhouEvaluator::kinds_of(const TileList& tiles) {
    std::vector<TileKind> out;
    out.reserve(tiles.size());
    for (const Tile& t : tiles) out.push_back(t.kind);
    return out;
}

// ======================================================================
// Scoring
// ======================================================================

namespace {
// Patterns without a bonus of their own, such as ZIMO and PING_HU, give 0.
int pattern_bonus_of(std::string_view pattern, const ScoringTable& t) {
    if (pattern == "QIANGJIN") return t.qiangjin_bonus;
    if (pattern == "SAN_JIN_DAO") return t.san_jin_dao_bonus;
    if (pattern == "QING_YI_SE") return t.qing_yi_se_bonus;
    if (pattern == "JIN_QUE") return t.jin_que_bonus;
    if (pattern == "TIANHU") return t.tianhu_bonus;
    if (pattern == "JIN_LONG") return t.jin_long_bonus;
    return 0;
}
}  // namespace

WinResult FuzhouEvaluator::calculate_win_result(int winner_seat, std::string_view win_type,
                                                std::optional<int> loser_seat, const Tile& winning_tile,
                                                const TileList& hand, const std::vector<Meld>& melds,
                                                const TileList& flowers, std::string_view gold_kind,
                                                const HandEvaluation& evaluation, int dealer_streak,
                                                const RulesConfig& rules) {
    const ScoringTable& t = rules.scoring;
    const int flower_count = int(flowers.size());
    const int flower_points = flower_count * t.flower;
    const int gold_count = evaluation.gold_count;
    const int gold_points = gold_count * t.gold_in_hand;
    int kong_points = 0;
    // Melds that are not kongs add nothing; added kongs score the same as exposed ones.
    for (const Meld& m : melds) {
        if (m.type == MeldType::CONCEALED_KONG) kong_points += t.concealed_kong;
        else if (m.type == MeldType::EXPOSED_KONG || m.type == MeldType::ADDED_KONG) kong_points += t.exposed_kong;
    }
    const int streak_points = std::max(0, dealer_streak);
    const int additive_total = t.base + flower_points + gold_points + kong_points + streak_points;

    WinResult r;
    r.winner_seat = winner_seat;
    r.win_type = std::string(win_type);
    // A loser seat passed in with any other kind of win is dropped.
    r.loser_seat = win_type == WinType::RON ? loser_seat : std::nullopt;
    r.winning_tile = winning_tile;
    r.winning_hand = hand;
    r.winning_melds = melds;
    r.winning_flowers = flowers;
    r.gold_kind = std::string(gold_kind);
    r.gold_count_in_hand = gold_count;
    r.additive_total = additive_total;

    const std::string additive = "additive";
    // The base line is listed every time, the others only when they add points, but additive_total
    // includes them all.
    r.line_items.push_back({"底分", t.base, additive});
    if (flower_points > 0) r.line_items.push_back({"花牌 ×" + std::to_string(flower_count), flower_points, additive});
    if (gold_points > 0) r.line_items.push_back({"手持金牌 ×" + std::to_string(gold_count), gold_points, additive});
    if (kong_points > 0) r.line_items.push_back({"杠牌加分", kong_points, additive});
    if (streak_points > 0) r.line_items.push_back({"连庄 +" + std::to_string(streak_points), streak_points, additive});

    const bool self_paid = win_type == WinType::ZIMO || win_type == WinType::OPENING;
    const int multiplier = self_paid ? t.zimo_multiplier : 1;
    if (multiplier > 1) r.line_items.push_back({"自摸翻倍", multiplier, "multiplier"});

    // An evaluation without a pattern is scored as a plain win, which brings no bonus.
    r.pattern = evaluation.best_pattern.empty() ? std::string("PING_HU") : evaluation.best_pattern;
    const int bonus = pattern_bonus_of(r.pattern, t);
    r.pattern_bonus = bonus;
    if (bonus > 0) r.line_items.push_back({win_pattern_zh(r.pattern) + "奖分", bonus, "bonus"});

    // The multiplier covers the additive points only. With 8 additive points, a multiplier of 2
    // and a bonus of 30, the unit is 8 x 2 + 30 = 46.
    const int unit = additive_total * multiplier + bonus;
    r.unit_per_opponent = unit;
    // A single payer needs a seat from 0 to 3 that is not the winner's; the seat is checked before
    // it is used as an index.
    if (win_type == WinType::RON && loser_seat && *loser_seat >= 0 && *loser_seat < 4 && *loser_seat != winner_seat) {
        const int pay = rules.discard_payer_mode == PayerMode::SHOOTER_PAYS_ALL ? 3 * unit : unit;
        r.deltas[*loser_seat] -= pay;
        r.deltas[winner_seat & 3] += pay;
    } else {
        // Each of the three opponents pays one unit: at 10 the winner gets 30 and the others lose
        // 10 each, so the deltas sum to zero. A ron without a usable loser seat is settled this
        // way too.
        for (int s = 0; s < 4; ++s) r.deltas[s] = s == (winner_seat & 3) ? 3 * unit : -unit;
    }
    return r;
}
