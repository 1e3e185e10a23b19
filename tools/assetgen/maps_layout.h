// The three colour maps of the level: the ground map, the walk map and the elf path map,
// painted from the level's layout and checked against the built-in tables.
#pragma once
#include <vector>

#include "assetgen.h"
#include "maps_tables.h"

namespace assetgen::maps {

// Map colours.  The legend pixels in each map's top-left corner carry the same values.
namespace col {
constexpr RGB kBlack{0, 0, 0};
constexpr RGB kWhite{255, 255, 255};
constexpr RGB kYellow{255, 255, 0};
constexpr RGB kRed{255, 0, 0};
constexpr RGB kBlue{64, 64, 255};
constexpr RGB kMagenta{255, 0, 255};
constexpr RGB kGreen{0, 255, 0};
constexpr RGB kGrey{128, 128, 128};
constexpr RGB kBracket{192, 192, 192};
}  // namespace col

constexpr int kW = 2048, kH = 768;

struct Maps {
    Canvas ground{kW, kH};
    Canvas walk{kW, kH};
    Canvas paths{kW, kH};
};

// A rectangle of level pixels, inclusive at both ends.
struct Rect { int x0, x1, y0, y1; };

// Floors of the level: for each corridor, its floor row in each column it spans.
struct Floor {
    int x0, x1;
    std::vector<int> row;  // row[x - x0]
    int at(int x) const { return row[size_t(x - x0)]; }
};
const std::vector<Floor>& Floors();
// The handles (green patches) and the lift shafts and holes, for the level picture.
const std::vector<Rect>& Handles();
const std::vector<Rect>& LadderHoles();   // the ladder shafts' open columns and rows
const std::vector<Rect>& LiftShafts();
const std::vector<Rect>& FloorHoles();    // hole A and hole B
const std::vector<Rect>& DropEdges();     // the yellow patches of the ground map

// Paints the three maps and checks every invariant the game relies on; throws on a break.
Maps PaintMaps(const Tables& t);

// The hero's and the elves' rules played over the finished maps: every ladder, lift, handle,
// item, cart track and lamp must be reachable or placed where the game expects it.
void CheckPlayable(const Maps& m, const Tables& t);

}  // namespace assetgen::maps
