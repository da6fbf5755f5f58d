#pragma once
// Builds the shuffle bytes that lay out an exact wall, so a test can deal
// whatever hands, draws and gold it needs. Kinds are given per place; "s?"
// takes any unused suited tile, "f?" any unused flower; places left open get
// unused suited tiles first (in an order that makes poor hands), flowers last.
#include <QtTest>

#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzhou_evaluator.h"
#include "fuzhou_local_engine.h"

struct ScriptedWall {
    int dealer = 0;
    std::array<std::string, 4> hands;  // up to 16 kinds per seat, in deal order
    std::string dealer_extra;          // the dealer's 17th tile
    std::string head;                  // turn draws after the deal, in order
    std::string tail;                  // tail tiles in the order they leave (flower replacements, gold, kong draws)

    static std::vector<std::string> split(const std::string& text) {
        std::vector<std::string> out;
        std::string cur;
        for (char c : text + " ") {
            if (c == ' ') {
                if (!cur.empty()) out.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        return out;
    }

    // The wall, position 0 = head.
    TileList layout() const {
        std::array<std::string, 144> want;
        for (int s = 0; s < 4; ++s) {
            const auto kinds = split(hands[s]);
            if (kinds.size() > 16) throw std::runtime_error("hand too long");
            const int offset = (s - dealer + 4) % 4;
            for (std::size_t p = 0; p < kinds.size(); ++p) want[p * 4 + offset] = kinds[p];
        }
        if (!dealer_extra.empty()) want[64] = dealer_extra;
        const auto h = split(head);
        for (std::size_t i = 0; i < h.size(); ++i) want[65 + i] = h[i];
        const auto t = split(tail);
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (!want[143 - i].empty()) throw std::runtime_error("head and tail overlap");
            want[143 - i] = t[i];
        }

        const TileList full = FuzhouEvaluator::build_full_tile_set();
        std::vector<bool> used(144, false);
        std::array<Tile, 144> wall;
        std::vector<bool> placed(144, false);
        for (int pos = 0; pos < 144; ++pos) {
            if (want[pos].empty() || want[pos] == "s?" || want[pos] == "f?") continue;
            int id = -1;
            for (const Tile& x : full)
                if (!used[x.id] && x.kind == want[pos]) { id = x.id; break; }
            if (id < 0) throw std::runtime_error("no tile left of kind " + want[pos]);
            used[id] = true;
            wall[pos] = full[id];
            placed[pos] = true;
        }
        // Spare suited tiles in an order that spreads kinds: 1 4 7 2 5 8 3 6 9
        // of each suit, copy by copy.
        std::vector<int> spare_suited, spare_flowers;
        const int rank_order[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};
        for (int copy = 0; copy < 4; ++copy)
            for (int r : rank_order)
                for (int suit = 0; suit < 3; ++suit) {
                    const int id = (suit * 9 + r) * 4 + copy;
                    if (!used[id]) spare_suited.push_back(id);
                }
        for (int id = 108; id < 144; ++id)
            if (!used[id]) spare_flowers.push_back(id);
        std::size_t si = 0, fi = 0;
        auto take = [&](bool flower) -> int {
            if (flower) {
                if (fi < spare_flowers.size()) return spare_flowers[fi++];
                throw std::runtime_error("no flower left");
            }
            if (si < spare_suited.size()) return spare_suited[si++];
            throw std::runtime_error("no suited tile left");
        };
        for (int pos = 0; pos < 144; ++pos) {
            if (want[pos] != "s?" && want[pos] != "f?") continue;
            wall[pos] = full[take(want[pos] == "f?")];
            placed[pos] = true;
        }
        for (int pos = 0; pos < 144; ++pos) {
            if (placed[pos]) continue;
            wall[pos] = full[si < spare_suited.size() ? take(false) : take(true)];
        }
        return TileList(wall.begin(), wall.end());
    }

    // Shuffle bytes that produce layout(): at each step i the tile wanted at
    // position i is found among positions 0..i and swapped in.
    FuzhouLocalEngine::ByteSource source() const {
        const TileList target = layout();
        TileList cur = FuzhouEvaluator::build_full_tile_set();
        std::vector<std::uint8_t> bytes;
        for (int i = 143; i >= 1; --i) {
            int j = 0;
            while (cur[j].id != target[i].id) ++j;
            std::swap(cur[i], cur[j]);
            for (int b = 0; b < 4; ++b) bytes.push_back(std::uint8_t(std::uint32_t(j) >> (8 * b)));
        }
        return [bytes](std::uint8_t* out, std::size_t n) {
            for (std::size_t k = 0; k < n; ++k) out[k] = k < bytes.size() ? bytes[k] : 0;
        };
    }

    FuzhouLocalEngine engine(std::uint64_t seed = 7) const { return FuzhouLocalEngine(source(), seed); }
};
