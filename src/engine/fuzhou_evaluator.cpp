#include "fuzhou_evaluator.h"

#include <algorithm>
#include <unordered_map>

const std::array<TileKind, 27> FuzhouEvaluator::ALL_SUITED_KINDS = {
    "1m", "2m", "3m", "4m", "5m", "6m", "7m", "8m", "9m",
    "1p", "2p", "3p", "4p", "5p", "6p", "7p", "8p", "9p",
    "1s", "2s", "3s", "4s", "5s", "6s", "7s", "8s", "9s",
};

const std::array<TileKind, 15> FuzhouEvaluator::ALL_FLOWER_KINDS = {
    "1z", "2z", "3z", "4z", "5z", "6z", "7z",
    "1f", "2f", "3f", "4f", "5f", "6f", "7f", "8f",
};

const std::array<TileKind, 42> FuzhouEvaluator::ALL_KINDS_ATLAS = {
    "1m", "2m", "3m", "4m", "5m", "6m", "7m", "8m", "9m",
    "1p", "2p", "3p", "4p", "5p", "6p", "7p", "8p", "9p",
    "1s", "2s", "3s", "4s", "5s", "6s", "7s", "8s", "9s",
    "1z", "2z", "3z", "4z", "5z", "6z", "7z",
    "1f", "2f", "3f", "4f", "5f", "6f", "7f", "8f",
};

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
    return std::max(0, atlas_lookup(kind));
}

std::string FuzhouEvaluator::kind_to_zh(std::string_view kind) {
    const int i = atlas_lookup(kind);
    return i < 0 ? std::string(kind) : std::string(KIND_ZH[i]);
}

bool FuzhouEvaluator::is_flower_kind(std::string_view kind) {
    return !kind.empty() && (kind.back() == 'z' || kind.back() == 'f');
}

int FuzhouEvaluator::suit_index_of(std::string_view kind) {
    if (kind.empty()) return -1;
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
    return std::clamp(c - '0' - 1, 0, 8);
}

int FuzhouEvaluator::sort_key(std::string_view kind, std::string_view gold_kind) {
    const int base = kind_to_atlas_index(kind);
    if (!gold_kind.empty() && kind == gold_kind) return -100 + base;
    return base;
}

int FuzhouEvaluator::pattern_priority(std::string_view pattern) {
    for (const auto& [p, rank] : PATTERN_PRIORITY)
        if (p == pattern) return rank;
    return 0;
}

void FuzhouEvaluator::sort_hand(TileList& tiles, std::string_view gold_kind) {
    std::stable_sort(tiles.begin(), tiles.end(), [gold_kind](const Tile& a, const Tile& b) {
        const int ka = sort_key(a.kind, gold_kind), kb = sort_key(b.kind, gold_kind);
        if (ka != kb) return ka < kb;
        return a.id < b.id;
    });
}

TileList FuzhouEvaluator::build_full_tile_set() {
    TileList tiles;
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
    if (kind.size() != 2) return -1;
    const int s = suit_index_of(kind);
    const char c = kind.front();
    if (s < 0 || c < '1' || c > '9') return -1;
    return s * 9 + (c - '1');
}
