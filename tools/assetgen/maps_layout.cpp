// Paints the ground map, the walk map and the elf path map of the one level layout.
//
// The ground map is rock (white) with the corridors and shafts cut out of it (black), grey
// one-pixel strips where a floor crosses a ladder hole and yellow drop edges where a floor
// meets a lift shaft or a floor hole.  The walk map copies the rock and paints into the
// open space the walk bands (red), ladder bodies (blue), ladder ends (magenta), the eight
// handles (green, with grey brackets) and ladder 4's foot over hole A (yellow).  The elf path
// map is black with one-pixel yellow lines 64 rows above the floors and red junction pixels.
#include "maps_layout.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

namespace assetgen::maps {

namespace {

std::string P(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

void Fill(Canvas& c, const Rect& r, RGB v) {
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x) c.set(x, y, v);
}

// ---------------------------------------------------------------- corridors

struct Run { int row, x0, x1; };  // a floor row over a range of columns

struct Corridor {
    int x0, x1;
    std::vector<Run> floor;     // every column of x0..x1 covered
    std::vector<Run> ceiling;   // first open row; columns not covered are not opened here
};

// A floor row over x0..x1 with some columns dipping or rising.
std::vector<Run> FlatFloor(int x0, int x1, int row, std::vector<Run> dents = {}) {
    std::vector<Run> out;
    int x = x0;
    std::sort(dents.begin(), dents.end(), [](const Run& a, const Run& b) { return a.x0 < b.x0; });
    for (const Run& d : dents) {
        if (d.x0 > x) out.push_back({row, x, d.x0 - 1});
        out.push_back(d);
        x = d.x1 + 1;
    }
    if (x <= x1) out.push_back({row, x, x1});
    return out;
}

// A ceiling that runs in a straight line from row ya at column xa to row yb at column xb,
// level beyond both ends, over columns x0..x1.
std::vector<Run> SlopedCeiling(int x0, int x1, int xa, int ya, int xb, int yb) {
    std::vector<Run> out;
    for (int x = x0; x <= x1; ++x) {
        int y;
        if (x <= xa) y = ya;
        else if (x >= xb) y = yb;
        else y = ya + int((long long)(yb - ya) * (x - xa) * 2 / (xb - xa) + (yb > ya ? 1 : -1)) / 2;
        out.push_back({y, x, x});
    }
    return out;
}

// Index into Corridors(): 0 is the top floor, 1..19 the corridors below it.
const std::vector<Corridor>& Corridors() {
    static const std::vector<Corridor> c = [] {
        std::vector<Corridor> v(20);
        v[0] = {0, 2047, FlatFloor(0, 2047, 96), {{0, 0, 2047}}};
        v[1] = {1156, 1995, FlatFloor(1156, 1995, 174), {{120, 1156, 1995}}};
        v[2] = {148, 1095, FlatFloor(148, 1095, 240), {{186, 148, 1095}}};
        v[3] = {1638, 1995, FlatFloor(1638, 1995, 264, {{266, 1750, 1769}, {266, 1810, 1825}, {262, 1960, 1985}}),
                {{208, 1638, 1995}}};
        v[4] = {1156, 1263, FlatFloor(1156, 1263, 288, {{290, 1208, 1227}}), {{234, 1156, 1263}}};
        v[5] = {194, 481,
                {{340, 194, 239}, {342, 240, 259}, {344, 260, 273}, {346, 274, 289}, {348, 290, 305},
                 {350, 306, 323}, {352, 324, 339}, {354, 340, 357}, {356, 358, 373}, {358, 374, 391},
                 {360, 392, 407}, {362, 408, 423}, {364, 424, 481}},
                SlopedCeiling(194, 481, 194, 263, 480, 306)};
        v[6] = {726, 997, FlatFloor(726, 997, 334), {{284, 726, 997}}};
        v[7] = {1144, 1329, FlatFloor(1144, 1329, 360, {{362, 1208, 1223}, {358, 1293, 1329}}), {{306, 1144, 1329}}};
        v[8] = {52, 193, FlatFloor(52, 193, 382), {{325, 84, 147}}};
        v[9] = {1504, 1755,
                {{394, 1504, 1539}, {396, 1540, 1547}, {398, 1548, 1557}, {400, 1558, 1575}, {402, 1576, 1601},
                 {404, 1602, 1619}, {406, 1620, 1639}, {408, 1640, 1653}, {410, 1654, 1669}, {412, 1670, 1681},
                 {414, 1682, 1695}, {416, 1696, 1755}},
                SlopedCeiling(1504, 1755, 1504, 334, 1755, 364)};
        v[10] = {602, 1455, FlatFloor(602, 1455, 456), {{402, 602, 1455}}};
        v[11] = {1708, 1995, FlatFloor(1708, 1995, 480), {{426, 1708, 1995}}};
        v[12] = {148, 555,
                 {{502, 148, 217}, {500, 218, 229}, {498, 230, 247}, {496, 248, 265}, {494, 266, 281},
                  {492, 282, 299}, {490, 300, 317}, {488, 318, 333}, {486, 334, 351}, {484, 352, 369},
                  {482, 370, 385}, {480, 386, 399}, {478, 400, 555}},
                 SlopedCeiling(148, 555, 194, 444, 484, 422)};
        v[13] = {1504, 1825, FlatFloor(1504, 1825, 552), {{498, 1504, 1825}}};
        v[14] = {52, 184, FlatFloor(52, 184, 574, {{572, 52, 53}}), {{518, 98, 147}}};
        v[15] = {921, 1221,
                 {{580, 921, 1011}, {582, 1012, 1021}, {584, 1022, 1029}, {586, 1030, 1055}, {588, 1056, 1073},
                  {590, 1074, 1089}, {592, 1090, 1105}, {594, 1106, 1121}, {596, 1122, 1139}, {598, 1140, 1149},
                  {600, 1150, 1167}, {602, 1168, 1171}, {604, 1172, 1221}},
                 SlopedCeiling(921, 1221, 964, 517, 1124, 541)};
        v[16] = {148, 637, FlatFloor(148, 637, 622), {{570, 148, 637}}};
        v[17] = {712, 965, FlatFloor(712, 965, 624, {{626, 736, 741}, {626, 858, 871}}),
                 {{542, 712, 807}, {570, 808, 963}, {582, 964, 965}}};
        v[18] = {1180, 2001, FlatFloor(1180, 2001, 648), {{594, 1180, 2001}}};
        v[19] = {64, 1311, FlatFloor(64, 1311, 720), {{666, 64, 1311}}};
        for (size_t i = 0; i < v.size(); ++i) {
            std::vector<int> seen(size_t(v[i].x1 - v[i].x0 + 1), 0);
            for (const Run& r : v[i].floor)
                for (int x = r.x0; x <= r.x1; ++x) {
                    Check(x >= v[i].x0 && x <= v[i].x1, "maps: corridor " + std::to_string(i) + " floor outside");
                    seen[size_t(x - v[i].x0)]++;
                }
            for (int s : seen) Check(s == 1, "maps: corridor " + std::to_string(i) + " floor has a gap or overlap");
        }
        return v;
    }();
    return c;
}

int FloorOf(int corridor, int x) {
    const Corridor& c = Corridors()[size_t(corridor)];
    x = std::clamp(x, c.x0, c.x1);
    for (const Run& r : c.floor)
        if (x >= r.x0 && x <= r.x1) return r.row;
    Fail("maps: no floor");
}

// ---------------------------------------------------------------- shafts

struct Shaft { std::vector<Rect> open; };

const std::vector<Rect> kLadderHoles = {
    {55, 84, 264, 381}, {52, 54, 377, 381}, {52, 97, 383, 573},  // ladder 1
    {148, 195, 97, 719},  {442, 481, 365, 477},  {556, 603, 97, 239},  {724, 771, 241, 333},
    {844, 891, 97, 239},  {916, 963, 457, 719},  {1156, 1203, 175, 287}, {1180, 1227, 605, 719},
    {1276, 1323, 175, 359}, {1638, 1683, 175, 263}, {1708, 1757, 417, 479}, {1708, 1755, 553, 647},
    {1780, 1827, 481, 551}, {1876, 1923, 97, 173}, {1876, 1923, 265, 479}, {1948, 1995, 175, 263},
    {1948, 1995, 481, 647},
};
const std::vector<Rect> kLiftShafts = {
    {1098, 1143, 92, 95}, {1102, 1143, 96, 101}, {1098, 1143, 102, 235}, {1096, 1143, 236, 455},
    {1456, 1503, 92, 647},
};
const std::vector<Rect> kFloorHoles = {{556, 601, 241, 621}, {1216, 1263, 452, 647}, {540, 620, 424, 449}};

// Grey strips across the ladder holes (row, first and last column).
const std::vector<Run> kGreyStrips = {
    {382, 52, 97},
    {96, 148, 193},  {240, 148, 193}, {382, 148, 193}, {502, 148, 195}, {574, 148, 184}, {624, 148, 195},
    {364, 442, 481}, {96, 556, 603},  {240, 558, 601}, {240, 724, 771}, {96, 844, 891},
    {456, 916, 963}, {580, 921, 963}, {624, 916, 963}, {174, 1156, 1203}, {604, 1180, 1221},
    {648, 1180, 1227}, {174, 1276, 1323}, {174, 1638, 1683}, {416, 1708, 1757}, {552, 1708, 1755},
    {480, 1780, 1827}, {96, 1876, 1923}, {264, 1876, 1923}, {174, 1948, 1995}, {480, 1948, 1995},
};
// The sloped strip across ladder 2's hole where corridor 5's floor meets it: the last column
// of each row from 325 to 341, each row starting one column after the one above ends.
const int kSlopeStripEnds[17] = {156, 158, 161, 163, 166, 169, 171, 174, 176, 179, 181, 184, 187, 189, 192, 194, 196};

const std::vector<Rect> kDropEdges = {
    {1098, 1143, 92, 95},   {1102, 1143, 96, 98},   {1096, 1143, 236, 239}, {1100, 1143, 240, 242},
    {1096, 1143, 356, 362}, {1456, 1503, 92, 98},   {1456, 1503, 170, 176}, {1456, 1503, 390, 396},
    {1456, 1503, 452, 458}, {1456, 1503, 548, 554}, {556, 601, 450, 456},   {556, 601, 474, 480},
    {1216, 1263, 452, 458},
};

// ---------------------------------------------------------------- walk map

struct Band { int corridor, x0, x1; };
const std::vector<Band> kBands = {
    {0, 0, 1103},    {0, 1138, 1455},  {0, 1504, 2047},  {1, 1165, 1455},  {1, 1504, 1884},  {1, 1916, 1987},
    {2, 197, 564},   {2, 596, 852},    {2, 884, 1101},   {3, 1677, 1956},  {4, 1196, 1246},  {5, 194, 474},
    {6, 763, 980},   {7, 1144, 1284},  {8, 89, 154},     {9, 1504, 1747},  {10, 602, 1215},  {10, 1264, 1455},
    {11, 1748, 1884}, {11, 1916, 1987}, {12, 196, 443},  {12, 475, 555},   {13, 1504, 1787}, {14, 89, 154},
    {15, 956, 1219}, {16, 196, 617},   {17, 729, 924},   {18, 1220, 1716}, {18, 1748, 1956}, {19, 77, 154},
    {19, 188, 924},  {19, 956, 1188},  {19, 1220, 1294},
};

struct LadderPaint {
    std::vector<Rect> body;  // blue
    std::vector<Rect> ends;  // magenta, the first one the upper end (but for ladder 1)
};
const std::vector<LadderPaint> kLadderPaint = {
    {{{61, 88, 300, 371}, {61, 88, 382, 561}}, {{61, 97, 372, 381}, {61, 88, 562, 573}}},
    {{{155, 187, 96, 221}, {155, 187, 240, 315}, {155, 187, 340, 371}, {155, 187, 382, 477}, {155, 187, 502, 561},
      {155, 187, 574, 599}, {155, 187, 624, 707}},
     {{147, 194, 84, 95}, {155, 196, 222, 239}, {155, 193, 316, 339}, {148, 187, 372, 381}, {155, 195, 478, 501},
      {148, 187, 562, 573}, {155, 195, 600, 623}, {155, 187, 708, 719}}},
    {{{444, 474, 366, 464}}, {{436, 474, 354, 365}, {437, 481, 465, 477}}},
    {{{565, 595, 96, 226}, {565, 595, 240, 258}}, {{556, 603, 84, 95}, {558, 602, 227, 239}}},
    {{{732, 762, 240, 321}}, {{723, 770, 228, 239}, {732, 762, 322, 333}}},
    {{{853, 883, 96, 227}}, {{844, 891, 84, 95}, {845, 891, 228, 239}}},
    {{{925, 955, 456, 567}, {925, 955, 580, 611}, {925, 955, 624, 707}, {925, 932, 568, 579}, {947, 955, 612, 623}},
     {{916, 963, 444, 455}, {933, 963, 568, 579}, {917, 946, 612, 623}, {917, 963, 708, 719}}},
    {{{1165, 1195, 174, 275}}, {{1165, 1204, 163, 173}, {1165, 1195, 276, 287}}},
    {{{1189, 1219, 606, 635}, {1189, 1219, 648, 707}, {1189, 1196, 636, 647}},
     {{1181, 1219, 590, 605}, {1197, 1227, 636, 647}, {1181, 1227, 708, 719}}},
    {{{1285, 1315, 174, 347}}, {{1276, 1323, 162, 173}, {1285, 1315, 348, 359}}},
    {{{1646, 1676, 174, 251}}, {{1637, 1684, 162, 173}, {1646, 1676, 252, 263}}},
    {{{1717, 1747, 420, 467}}, {{1709, 1747, 407, 419}, {1717, 1747, 468, 479}}},
    {{{1717, 1747, 552, 635}}, {{1708, 1755, 540, 551}, {1717, 1747, 636, 647}}},
    {{{1788, 1818, 480, 539}}, {{1779, 1826, 468, 479}, {1788, 1818, 540, 551}}},
    {{{1885, 1915, 96, 161}}, {{1876, 1923, 84, 95}, {1877, 1923, 162, 173}}},
    {{{1885, 1915, 264, 467}}, {{1876, 1923, 252, 263}, {1885, 1915, 468, 479}}},
    {{{1957, 1987, 174, 251}}, {{1948, 1987, 162, 173}, {1957, 1987, 252, 263}}},
    {{{1957, 1987, 480, 635}}, {{1948, 1987, 468, 479}, {1957, 1987, 636, 647}}},
};
const std::vector<Rect> kLadderFoot = {{558, 564, 256, 258}, {596, 601, 256, 258}, {558, 601, 259, 264}};

const std::vector<Rect> kHandles = {
    {305, 324, 176, 185}, {641, 660, 176, 185}, {1032, 1051, 176, 185}, {1295, 1314, 584, 593},
    {1559, 1578, 584, 593}, {257, 276, 656, 665}, {569, 588, 656, 665}, {1091, 1110, 656, 665},
};

// ---------------------------------------------------------------- elf paths

const std::vector<Run> kPathRows = {
    {32, 7, 1052},    {32, 1122, 1414}, {32, 1484, 1973}, {110, 1153, 1414}, {110, 1484, 1947},
    {176, 144, 1031}, {200, 1634, 1947}, {270, 721, 939},  {296, 1157, 1273}, {318, 45, 144},
    {392, 607, 1176}, {392, 1246, 1390}, {414, 425, 512},  {416, 1705, 1943}, {488, 1516, 1777},
    {510, 45, 144},   {558, 144, 579},  {560, 826, 912},  {584, 1177, 1943}, {656, 78, 1258},
};
struct Col { int x, y0, y1; };
const std::vector<Col> kPathCols = {
    {45, 259, 510},  {144, 32, 656},  {431, 300, 414},  {552, 32, 176},   {721, 176, 270},
    {841, 32, 176},  {912, 392, 656}, {1177, 540, 656}, {1273, 110, 296}, {1634, 110, 200},
    {1705, 352, 416}, {1705, 488, 584}, {1777, 416, 488}, {1873, 32, 110}, {1873, 200, 416},
    {1943, 416, 584}, {1947, 110, 200},
};
// Slopes: one run per row, each run starting one column after the previous one ends.
struct Slope { int x, y, dy; std::vector<int> ends; };
std::vector<Slope> Slopes() {
    const std::vector<int> s1 = {150, 162, 174, 186, 198, 210, 222, 234, 245, 257, 269, 281, 293,
                                 305, 317, 329, 340, 352, 364, 376, 388, 400, 412, 424, 431};
    std::vector<int> s2(s1.begin(), s1.end() - 1);
    std::vector<int> s3 = {918};
    for (int e = 929; e <= 1171; e += 11) s3.push_back(e);
    s3.push_back(1177);
    const std::vector<int> s4 = {1527, 1539, 1550, 1561, 1573, 1584, 1596, 1607, 1618,
                                 1630, 1641, 1652, 1664, 1675, 1686, 1698, 1705};
    return {{144, 276, +1, s1}, {144, 438, -1, s2}, {912, 516, +1, s3}, {1517, 336, +1, s4}};
}
// The arcs over the lift shafts and hole B: (row, column after which the arc starts).
const std::vector<std::pair<int, int>> kArcs = {{32, 1052}, {32, 1414}, {110, 1414}, {392, 1176}};
// Arc profile: rows above the line for the columns after the arc's start.
struct ArcStep { int up, c0, c1; };
const std::vector<ArcStep> kArcProfile = {
    {1, 1, 2},    {2, 3, 4},    {3, 5, 6},    {4, 7, 8},    {5, 9, 10},   {6, 11, 12},  {7, 13, 15},  {8, 16, 18},
    {9, 19, 21},  {10, 22, 27}, {11, 28, 31}, {12, 32, 37}, {11, 38, 41}, {10, 42, 47}, {9, 48, 50},  {8, 51, 54},
    {7, 55, 57},  {6, 58, 59},  {5, 60, 61},  {4, 62, 63},  {3, 64, 65},  {2, 66, 67},  {1, 68, 69},
};

const std::vector<Point> kJunctionPixels = {
    {7, 32},     {144, 32},   {552, 32},   {841, 32},   {1873, 32},  {1973, 32},  {1153, 110}, {1273, 110},
    {1634, 110}, {1873, 110}, {1947, 110}, {144, 176},  {552, 176},  {721, 176},  {841, 176},  {1031, 176},
    {1634, 200}, {1873, 200}, {1947, 200}, {45, 259},   {721, 270},  {939, 270},  {144, 276},  {1157, 296},
    {1273, 296}, {431, 300},  {45, 318},   {144, 318},  {1517, 336}, {1705, 352}, {607, 392},  {912, 392},
    {1390, 392}, {431, 414},  {512, 414},  {1705, 416}, {1777, 416}, {1873, 416}, {1943, 416}, {144, 438},
    {1516, 488}, {1705, 488}, {1777, 488}, {45, 510},   {144, 510},  {912, 516},  {1177, 540}, {144, 558},
    {579, 558},  {826, 560},  {912, 560},  {1177, 584}, {1705, 584}, {1943, 584}, {78, 656},   {144, 656},
    {540, 656},  {912, 656},  {1177, 656}, {1258, 656},
};

bool IsPath(const Canvas& p, int x, int y) { return p.in(x, y) && p.at(x, y) == col::kYellow; }
bool IsNode(const Canvas& p, int x, int y) { return p.in(x, y) && p.at(x, y) == col::kRed; }

// ---------------------------------------------------------------- painting

void PaintGround(Canvas& g) {
    g = Canvas(kW, kH, col::kWhite);
    const auto& cs = Corridors();
    for (const Corridor& c : cs) {
        for (const Run& ce : c.ceiling)
            for (int x = ce.x0; x <= ce.x1; ++x) {
                const int f = FloorOf(int(&c - cs.data()), x);
                for (int y = ce.row; y < f; ++y) g.set(x, y, col::kBlack);
            }
    }
    // Round the upper corners of the corridors a little, so they read as dug, not drawn.
    for (size_t i = 1; i < cs.size(); ++i) {
        const Corridor& c = cs[i];
        for (const Run& ce : c.ceiling) {
            for (int side = 0; side < 2; ++side) {
                if (ce.x0 != ce.x1 && !(side == 0 ? ce.x0 == c.x0 : ce.x1 == c.x1)) continue;
                if (ce.x0 == ce.x1) continue;
                const int x = side == 0 ? ce.x0 : ce.x1;
                const int dir = side == 0 ? 1 : -1;
                // only where rock stands beside the corner
                if (g.in(x - dir, ce.row + 1) && g.at(x - dir, ce.row + 1) != col::kWhite) continue;
                const int cut[4] = {4, 2, 1, 1};
                for (int k = 0; k < 4; ++k)
                    for (int d = 0; d < cut[k]; ++d) g.set(x + dir * d, ce.row + k, col::kWhite);
            }
        }
    }
    // A shelf in the rock beside the top of ladder 3, where one layout keeps a present.
    Fill(g, {482, 505, 278, 311}, col::kBlack);
    Fill(g, {482, 503, 276, 277}, col::kBlack);
    for (const Rect& r : kLadderHoles) Fill(g, r, col::kBlack);
    // Ladder 1's shaft has a rounded top.
    for (int d = 0; d < 3; ++d) {
        g.set(55 + d, 264, col::kWhite);
        g.set(84 - d, 264, col::kWhite);
    }
    g.set(55, 265, col::kWhite);
    g.set(84, 265, col::kWhite);
    for (const Rect& r : kLiftShafts) Fill(g, r, col::kBlack);
    for (const Rect& r : kFloorHoles) Fill(g, r, col::kBlack);
    for (const Run& s : kGreyStrips) Fill(g, {s.x0, s.x1, s.row, s.row}, col::kGrey);
    for (int i = 0, x = 156; i < 17; ++i) {
        Fill(g, {x, kSlopeStripEnds[i], 325 + i, 325 + i}, col::kGrey);
        x = kSlopeStripEnds[i] + 1;
    }
    for (const Rect& r : kDropEdges) Fill(g, r, col::kYellow);
    // Rows 720 and below are rock everywhere.
    Fill(g, {0, kW - 1, 720, kH - 1}, col::kWhite);
    // Legend.
    Fill(g, {0, 6, 0, 6}, col::kBlack);
    g.set(1, 1, col::kRed);
    g.set(2, 2, col::kBlue);
    g.set(3, 3, col::kWhite);
    g.set(4, 4, col::kYellow);
}

bool Open(const Canvas& g, int x, int y) {
    return g.in(x, y) && g.at(x, y) != col::kWhite && g.at(x, y) != col::kGrey;
}

void PaintWalk(Canvas& w, const Canvas& g) {
    w = Canvas(kW, kH, col::kBlack);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (g.at(x, y) == col::kWhite) w.at(x, y) = col::kWhite;

    // Walk bands: six rows over the floor.
    for (const Band& b : kBands)
        for (int x = b.x0; x <= b.x1; ++x) {
            const int f = FloorOf(b.corridor, x);
            for (int y = f - 6; y < f; ++y)
                if (Open(g, x, y)) w.set(x, y, col::kRed);
        }

    auto redAbove = [&](int x, int top, int floorRow) {
        for (int y = top; y < floorRow; ++y)
            if (Open(g, x, y) && w.at(x, y) == col::kBlack) w.set(x, y, col::kRed);
    };
    // Raised fillets beside the ladder ends that lie on a floor, and the band over every upper
    // end: a hero who stops climbing with his feet on a patch's top row probes three rows
    // higher, and these let him walk off the patch wherever he stands on it.
    for (size_t li = 0; li < kLadderPaint.size(); ++li) {
        const auto& ends = kLadderPaint[li].ends;
        for (size_t ei = 0; ei < ends.size(); ++ei) {
            const Rect& p = ends[ei];
            const bool upper = ei == 0 && li != 0;
            if (upper)
                for (int x = p.x0; x <= p.x1; ++x) redAbove(x, p.y0 - 6, p.y0);
            for (int side = 0; side < 2; ++side) {
                for (int k = 1; k <= 24; ++k) {
                    const int x = side == 0 ? p.x0 - k : p.x1 + k;
                    if (x < 0 || x >= kW) break;
                    int f = -1;  // the floor under this column, near the patch
                    for (int y = p.y0; y <= p.y1 + 8 && y < kH; ++y)
                        if (!(g.at(x, y) == col::kBlack)) { f = y; break; }
                    if (f < 0 || w.at(x, f - 1) != col::kRed) break;
                    // Height of the band above the floor in this column: it starts 4 rows above
                    // an upper end's top row (2 above any other patch's) and falls back to the
                    // ordinary 6 rows within about 16 columns.
                    const int start = f - (upper ? p.y0 - 4 : p.y0 - 2);
                    int h;
                    if (upper && start == 16) {
                        static const int kUpper12[14] = {16, 16, 15, 15, 14, 14, 13, 13, 12, 11, 10, 9, 8, 7};
                        h = k <= 14 ? kUpper12[k - 1] : 6;
                    } else {
                        const int len = upper ? 14 : 16;
                        h = start - ((start - 6) * (k - 1) + len - 1) / len;
                    }
                    if (h <= 6) break;
                    const int top = f - h;
                    redAbove(x, top, f);
                }
            }
        }
    }
    for (const auto& l : kLadderPaint) {
        for (const Rect& r : l.body) Fill(w, r, col::kBlue);
        for (const Rect& r : l.ends) Fill(w, r, col::kMagenta);
    }
    for (const Rect& r : kLadderFoot) Fill(w, r, col::kYellow);
    for (const Rect& h : kHandles) {
        Fill(w, h, col::kGreen);
        Fill(w, {h.x0 - 4, h.x0 - 1, h.y0, h.y1}, col::kBracket);
        Fill(w, {h.x1 + 1, h.x1 + 4, h.y0, h.y1}, col::kBracket);
    }
    Fill(w, {0, 6, 0, 6}, col::kBlack);
    w.set(1, 1, col::kRed);
    w.set(2, 2, col::kBlue);
    w.set(3, 3, col::kMagenta);
    w.set(4, 4, col::kWhite);
    w.set(5, 5, col::kGreen);
    w.set(6, 6, col::kYellow);
}

void PaintPaths(Canvas& p) {
    p = Canvas(kW, kH, col::kBlack);
    for (const Run& r : kPathRows) Fill(p, {r.x0, r.x1, r.row, r.row}, col::kYellow);
    for (const Col& c : kPathCols) Fill(p, {c.x, c.x, c.y0, c.y1}, col::kYellow);
    for (const Slope& s : Slopes()) {
        int x = s.x, y = s.y;
        for (int e : s.ends) {
            Fill(p, {x, e, y, y}, col::kYellow);
            x = e + 1;
            y += s.dy;
        }
    }
    for (const auto& [r, a] : kArcs)
        for (const ArcStep& st : kArcProfile) Fill(p, {a + st.c0, a + st.c1, r - st.up, r - st.up}, col::kYellow);
    for (const Point& j : kJunctionPixels) p.set(j.x, j.y, col::kRed);
    p.set(0, 0, col::kRed);
    p.set(1, 1, col::kYellow);
    p.set(2, 2, col::kBlack);
}

// ---------------------------------------------------------------- checks

size_t Count(const Canvas& c, RGB v) { return size_t(std::count(c.px.begin(), c.px.end(), v)); }

void CheckLegends(const Maps& m) {
    const RGB g[7] = {col::kBlack, col::kRed, col::kBlue, col::kWhite, col::kYellow, col::kBlack, col::kBlack};
    const RGB w[7] = {col::kBlack, col::kRed, col::kBlue, col::kMagenta, col::kWhite, col::kGreen, col::kYellow};
    const RGB p[3] = {col::kRed, col::kYellow, col::kBlack};
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            const RGB eg = x == y ? g[x] : col::kBlack, ew = x == y ? w[x] : col::kBlack;
            const RGB ep = x == y && x < 3 ? p[x] : col::kBlack;
            Check(m.ground.at(x, y) == eg, "maps: ground legend at " + P(x, y));
            Check(m.walk.at(x, y) == ew, "maps: walk legend at " + P(x, y));
            Check(m.paths.at(x, y) == ep, "maps: path legend at " + P(x, y));
        }
}

void CheckGround(const Canvas& g) {
    for (int x = 0; x < kW; ++x) {
        for (int y = 720; y < kH; ++y) Check(g.at(x, y) == col::kWhite, "maps: the ground below row 720 is rock");
        for (int y = 7; y < 96; ++y) {
            const bool shaftTop = y >= 92 && ((x >= 1098 && x <= 1143) || (x >= 1456 && x <= 1503));
            Check(g.at(x, y) == (shaftTop ? col::kYellow : col::kBlack), "maps: the sky is open at " + P(x, y));
        }
    }
    Check(Count(g, col::kYellow) == 3631, "maps: the drop edges hold 3631 yellow pixels");
    Check(Count(g, col::kGrey) == 1295, "maps: the ladder strips hold 1295 grey pixels");
    // 44 grey runs.
    int runs = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (g.at(x, y) == col::kGrey && (x == 0 || g.at(x - 1, y) != col::kGrey)) ++runs;
    Check(runs == 44, "maps: 44 grey runs, found " + std::to_string(runs));
    // The floors the lifts stop at: rock at the bottom stops, a drop edge at the others.
    Check(g.at(1120, 456) == col::kWhite && g.at(1480, 648) == col::kWhite, "maps: the lift shafts have rock bottoms");
}

void CheckWalk(const Canvas& w, const Canvas& g) {
    Check(Count(w, col::kBlue) == 80618, "maps: ladder bodies hold 80618 blue pixels, found " +
                                             std::to_string(Count(w, col::kBlue)));
    Check(Count(w, col::kMagenta) == 23228, "maps: ladder ends hold 23228 magenta pixels, found " +
                                                std::to_string(Count(w, col::kMagenta)));
    Check(Count(w, col::kGreen) == 1601, "maps: eight handles of 200 pixels");
    Check(Count(w, col::kBracket) == 640, "maps: sixteen handle brackets");
    Check(Count(w, col::kYellow) == 304, "maps: ladder 4's foot holds 303 pixels");
    // Below every walk-band pixel there is ground close by in the same column, so the
    // snap-down lands on a floor (or the drop edge of a shaft) instead of searching far.
    for (int x = 0; x < kW; ++x)
        for (int y = 7; y < kH; ++y) {
            if (w.at(x, y) != col::kRed) continue;
            int d = 0;
            while (y + d < kH && g.at(x, y + d) == col::kBlack) ++d;
            Check(y + d < kH, "maps: no ground below the walk band at " + P(x, y));
            Check(d <= 30, "maps: the walk band floats over the floor at " + P(x, y));
        }
    for (int y = 720; y < kH; ++y)
        for (int x = 0; x < kW; ++x) Check(w.at(x, y) == col::kWhite, "maps: the walk map below row 720 is rock");
    // Rows 90 to 95 at both edges of the top floor are walk band, so the exit stays walkable
    // when a probe beyond the last column is clamped onto it.
    for (int x = 2041; x < kW; ++x)
        for (int y = 90; y < 96; ++y) Check(w.at(x, y) == col::kRed, "maps: the top floor's band reaches the right edge");
    // Every ladder's body stands inside its rectangle.
    const auto& lad = LevelTables().ladders;
    for (size_t i = 0; i < kLadderPaint.size(); ++i) {
        const Ladder& l = lad[i];
        for (const Rect& r : kLadderPaint[i].body)
            Check(r.x0 >= l.x && r.x1 < l.x + l.w && r.y0 >= l.y - 24 && r.y1 <= l.y + l.h + 12,
                  "maps: ladder " + std::to_string(i + 1) + "'s body leaves its rectangle");
        // the centred hero's climb probe column finds the ladder from its top end to its foot
        const int cx = l.x + 19;
        int top = kH, bottom = -1;
        for (const Rect& r : kLadderPaint[i].body) top = std::min(top, r.y0), bottom = std::max(bottom, r.y1);
        for (const Rect& r : kLadderPaint[i].ends) top = std::min(top, r.y0), bottom = std::max(bottom, r.y1);
        Check(top >= l.y - 14 && bottom <= l.y + l.h + 12, "maps: ladder " + std::to_string(i + 1) + " leaves its rectangle");
        for (int y = top; y <= bottom; ++y) {
            const RGB v = w.at(cx, y);
            Check(v == col::kBlue || v == col::kMagenta || v == col::kYellow,
                  "maps: ladder " + std::to_string(i + 1) + " has a gap at " + P(cx, y));
        }
    }
    // Handles: a hero standing on the floor below reaches them at his row Y + 5.
    for (const Rect& h : kHandles) {
        const int floorRow = h.y0 + 64;
        for (int x = h.x0; x <= h.x1; ++x) {
            Check(g.at(x, h.y0 + 5) == col::kWhite, "maps: a handle hangs in the rock");
            Check(g.at(x, floorRow) != col::kBlack && g.at(x, floorRow - 1) == col::kBlack,
                  "maps: a handle hangs over a floor at " + P(x, floorRow));
            Check(w.at(x, floorRow - 4) == col::kRed, "maps: the floor under a handle is walkable");
        }
    }
}

void CheckPaths(const Canvas& p, const Tables& t) {
    // Junction pixels are exactly the table's, one record each.
    std::set<std::pair<int, int>> table;
    std::set<std::pair<int, int>> cells;
    for (size_t i = 0; i < t.junctions.size(); ++i) {
        const Junction& j = t.junctions[i];
        Check(table.insert({j.xpixel, j.ypixel}).second, "maps: two junction records share a pixel");
        Check(cells.insert({j.xfrom, j.yfrom}).second, "maps: two junction records share a cell");
        Check(j.xfrom >= 0 && j.xfrom < 43 && j.yfrom >= 0 && j.yfrom < 16, "maps: junction cell outside the grid");
        if (i == 21) {
            Check(j.xpixel == 0 && j.ypixel == 0 && j.id == 25 && j.xfrom == 0 && j.yfrom == 0,
                  "maps: record 22 is the placeholder (0, 0, 25, 0, 0)");
            Check(t.grid[0][0] == 1, "maps: the placeholder's cell is rock");
        } else {
            Check(t.grid[j.yfrom][j.xfrom] == 0, "maps: junction " + P(j.xpixel, j.ypixel) + " has a rock cell");
        }
        if (i > 0) Check(j.id > t.junctions[i - 1].id, "maps: junction ids rise in table order");
    }
    size_t red = 0, yellow = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const RGB v = p.at(x, y);
            if (v == col::kRed) {
                ++red;
                Check(table.count({x, y}) == 1, "maps: junction pixel " + P(x, y) + " has no record");
            } else if (v == col::kYellow) {
                ++yellow;
            } else {
                Check(v == col::kBlack, "maps: stray colour in the path map");
            }
        }
    Check(red == 61, "maps: 61 red pixels in the path map");
    Check(yellow == 12094, "maps: the elf paths hold 12094 pixels, found " + std::to_string(yellow));
    for (const auto& [x, y] : table) Check(IsNode(p, x, y), "maps: junction record " + P(x, y) + " not painted");

    for (int y = 7; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const RGB v = p.at(x, y);
            const bool on = v != col::kBlack;
            if (on) Check(x >= 7 && x <= 1973 && y >= 20 && y <= 656, "maps: path pixel " + P(x, y) + " out of bounds");
            if (v == col::kYellow) {
                // every line ends in a junction: a path pixel never ends a line
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if ((dx || dy) && p.in(x + dx, y + dy) && p.at(x + dx, y + dy) != col::kBlack) ++n;
                Check(n >= 2, "maps: a path line ends at " + P(x, y) + " without a junction");
            }
            if (v == col::kRed) {
                for (int dy = -1; dy <= 1; dy += 2)
                    for (int dx = -1; dx <= 1; dx += 2)
                        Check(!IsPath(p, x + dx, y + dy), "maps: junction " + P(x, y) + " has a diagonal path pixel");
            }
            if (v == col::kBlack && y > 0 && y + 1 < kH)
                Check(!(IsPath(p, x, y - 1) && IsPath(p, x, y + 1)),
                      "maps: background between two path pixels at " + P(x, y));
        }
    // The arcs stay inside their jump boxes and leave the line clear underneath.
    for (const auto& [r, a] : kArcs) {
        Check(IsPath(p, a, r) || IsNode(p, a, r), "maps: an arc starts on its line");
        Check(IsPath(p, a + 70, r), "maps: the line resumes after an arc");
        for (int x = a + 1; x < a + 70; ++x) {
            Check(!IsPath(p, x, r), "maps: an arc's gap is open");
            int on = 0;
            for (int y = r - 12; y <= r; ++y) on += IsPath(p, x, y);
            Check(on == 1, "maps: an arc has one pixel per column");
            Check(!IsPath(p, x, r - 13), "maps: an arc stays in its box");
        }
    }
    // Spawn points on horizontal path runs, not on junctions.
    for (const Point& s : t.spawns) {
        Check(IsPath(p, s.x, s.y), "maps: spawn point " + P(s.x, s.y) + " is not on a path");
        Check(IsPath(p, s.x - 1, s.y) && IsPath(p, s.x + 1, s.y), "maps: spawn point " + P(s.x, s.y) + " is not on a run");
    }
}

}  // namespace

const std::vector<Floor>& Floors() {
    static const std::vector<Floor> f = [] {
        std::vector<Floor> v;
        for (size_t i = 0; i < Corridors().size(); ++i) {
            const Corridor& c = Corridors()[i];
            Floor fl{c.x0, c.x1, {}};
            for (int x = c.x0; x <= c.x1; ++x) fl.row.push_back(FloorOf(int(i), x));
            v.push_back(fl);
        }
        return v;
    }();
    return f;
}
const std::vector<Rect>& Handles() { return kHandles; }
const std::vector<Rect>& LadderHoles() { return kLadderHoles; }
const std::vector<Rect>& LiftShafts() { return kLiftShafts; }
const std::vector<Rect>& FloorHoles() { return kFloorHoles; }
const std::vector<Rect>& DropEdges() { return kDropEdges; }

Maps PaintMaps(const Tables& t) {
    Maps m;
    PaintGround(m.ground);
    PaintWalk(m.walk, m.ground);
    PaintPaths(m.paths);
    CheckLegends(m);
    CheckGround(m.ground);
    CheckWalk(m.walk, m.ground);
    CheckPaths(m.paths, t);
    return m;
}

}  // namespace assetgen::maps
