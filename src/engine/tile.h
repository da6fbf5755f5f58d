#pragma once
// Tile identity: a two-character kind code ("5m", "3z", "8f") and an id 0-143
// that is fixed before the shuffle and stays with the tile for the round.
#include <string>
#include <vector>

using TileKind = std::string;

struct Tile {
    int id = -1;
    TileKind kind;

    bool operator==(const Tile&) const = default;
};

using TileList = std::vector<Tile>;
