// The built-in level tables, read by the map painter from the very same .inc files the game
// is built from, so the maps and the tables can never disagree.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace assetgen::maps {

struct Ladder { int x, y, w, h; };
struct Item { int x, y, type; };
struct Cart { int xmin, xmax, y, x, speed; };
struct Lamp { int x, y; };
struct Lift { int x, ymin, ymax; std::vector<int> stops; };
struct Point { int x, y; };
struct Junction { int xpixel, ypixel, id, xfrom, yfrom; };

struct Tables {
    std::vector<Ladder> ladders;
    std::array<std::vector<Item>, 4> layouts;
    std::vector<Point> spawns;        // all points of the spawn table
    std::vector<Junction> junctions;  // table order
    std::vector<Cart> carts;
    std::vector<Lamp> lamps;
    std::vector<Lift> lifts;
    int tunnel[16][43];
    int grid[16][43];  // 1 rock, 0 open
};

// Reads and shape-checks the tables; fails (throws) when a table is malformed.
const Tables& LevelTables();

}  // namespace assetgen::maps
