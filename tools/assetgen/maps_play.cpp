// Plays the game's movement rules over the finished maps: the elves' walk from every
// junction and spawn point, the first step of the elves' grid routes, and the hero's
// walking, climbing and lift rides from his start position.  Whatever the tables place in
// the level must be where the hero can reach it.
#include <algorithm>
#include <cstdio>
#include <queue>
#include <set>
#include <string>

#include "maps_layout.h"

namespace assetgen::maps {

namespace {

std::string P(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

RGB At(const Canvas& c, int x, int y) {
    return c.at(std::clamp(x, 0, c.w - 1), std::clamp(y, 0, c.h - 1));
}

// ------------------------------------------------------------------ elves

enum class Walk { Arrived, OffPath, Lost };

// Walks an elf from (x, y) in direction d ('<', '>', '^', '|') by the elves' rules until it
// lands on a junction pixel.  Fails when a frame ends on the background.
Walk ElfWalk(const Canvas& p, int x, int y, char d, int& ax, int& ay) {
    for (int step = 0; step < 5000; ++step) {
        const bool horizontal = d == '<' || d == '>';
        if (d == '<') --x;
        if (d == '>') ++x;
        if (d == '^') --y;
        if (d == '|') ++y;
        x = std::clamp(x, 0, kW - 1);
        y = std::clamp(y, 0, kH - 1);
        RGB v = p.at(x, y);
        if (horizontal) {
            if (v == col::kBlack) {
                const bool up = At(p, x, y - 1) == col::kYellow, down = At(p, x, y + 1) == col::kYellow;
                if (up) --y;
                if (down) ++y;
                v = p.at(x, y);
                if (v == col::kBlack) return Walk::OffPath;
            }
        } else if (v == col::kBlack) {
            return Walk::OffPath;
        }
        if (v == col::kRed) {
            ax = x, ay = y;
            return Walk::Arrived;
        }
    }
    return Walk::Lost;
}

// Whether a path leaves the junction pixel (x, y) in direction d.
bool Leaves(const Canvas& p, int x, int y, char d) {
    auto on = [&](int px, int py) { return At(p, px, py) != col::kBlack; };
    switch (d) {
        case '^': return on(x, y - 1);
        case '|': return on(x, y + 1);
        case '<': return on(x - 1, y) || At(p, x - 1, y - 1) == col::kYellow || At(p, x - 1, y + 1) == col::kYellow;
        case '>': return on(x + 1, y) || At(p, x + 1, y - 1) == col::kYellow || At(p, x + 1, y + 1) == col::kYellow;
    }
    return false;
}

void CheckElves(const Canvas& p, const Tables& t) {
    const char dirs[4] = {'<', '>', '^', '|'};
    const int dcx[4] = {-1, 1, 0, 0}, dcy[4] = {0, 0, -1, 1};
    // Junctions where the grid offers a second way out that no route ever takes first.
    const std::set<std::pair<std::pair<int, int>, char>> unused = {
        {{1153, 110}, '|'}, {{1517, 336}, '<'}, {{826, 560}, '<'}, {{1516, 488}, '<'}};
    for (size_t i = 0; i < t.junctions.size(); ++i) {
        if (i == 21) continue;
        const Junction& j = t.junctions[i];
        int ways = 0;
        for (int k = 0; k < 4; ++k) {
            const int cx = j.xfrom + dcx[k], cy = j.yfrom + dcy[k];
            const bool cellOpen = cx >= 0 && cy >= 0 && cx < 43 && cy < 16 && t.grid[cy][cx] == 0;
            const bool path = Leaves(p, j.xpixel, j.ypixel, dirs[k]);
            if (cellOpen && !path)
                Check(unused.count({{j.xpixel, j.ypixel}, dirs[k]}) == 1,
                      std::string("maps: the grid leads ") + dirs[k] + " from junction " + P(j.xpixel, j.ypixel) +
                          " where no path leaves it");
            if (!path) continue;
            ++ways;
            int ax = 0, ay = 0;
            const Walk w = ElfWalk(p, j.xpixel, j.ypixel, dirs[k], ax, ay);
            Check(w == Walk::Arrived, std::string("maps: an elf leaving junction ") + P(j.xpixel, j.ypixel) + " " +
                                          dirs[k] + " does not reach another junction");
            Check(ax != j.xpixel || ay != j.ypixel, "maps: a path returns to its own junction");
        }
        Check(ways >= 1, "maps: junction " + P(j.xpixel, j.ypixel) + " is not on the network");
    }
    for (const Point& s : t.spawns)
        for (char d : {'<', '>'}) {
            int ax = 0, ay = 0;
            Check(ElfWalk(p, s.x, s.y, d, ax, ay) == Walk::Arrived,
                  "maps: an elf from spawn point " + P(s.x, s.y) + " does not reach a junction");
        }
}

// ------------------------------------------------------------------ the hero

struct Hero {
    const Maps& m;
    const Tables& t;
    int speed;

    RGB W(int x, int y) const { return At(m.walk, x, y); }
    RGB G(int x, int y) const { return At(m.ground, x, y); }

    // The lift whose floor the hero stands on at (x, y), or -1.
    int LiftAt(int x, int y, bool right) const {
        for (size_t i = 0; i < t.lifts.size(); ++i) {
            const Lift& l = t.lifts[i];
            const int bx = right ? x + 31 : x + 26, bw = right ? 4 : 8;
            if (bx + bw - 1 < l.x || bx > l.x + 47) continue;
            for (int s : l.stops)
                if (y + 64 == (s - 10) + 62) return int(i);
        }
        return -1;
    }

    void AutoCorrect(int& x, int y) const {
        for (const Ladder& l : t.ladders) {
            const int fx = x + 31, fy = y + 63;
            if (fx == l.x + 18 || fx < l.x - 1 || fx > l.x + l.w || fy < l.y - 1 || fy > l.y + l.h) continue;
            if (x + 31 < l.x + 18) ++x;
            if (x + 31 > l.x + 18) --x;
        }
    }

    // One walking step; false when not allowed or it would start a fatal fall.
    bool Step(int& x, int& y, bool right) const {
        if (right ? x >= 2000 : x <= 4) return false;
        const int c = right ? x + 32 + speed : x + 31 - speed;
        const RGB w = W(c, y + 60), g = G(c, y + 63);
        if (!(w == col::kRed || w == col::kMagenta || g == col::kYellow)) return false;
        const bool onLift = LiftAt(x, y, right) >= 0;
        if (g == col::kYellow && !onLift) return false;
        if (w == col::kRed && !onLift) {
            int ny = y + 44;
            do {
                ++ny;
                if (ny >= kH) return false;
            } while (G(c, ny) == col::kBlack);
            y = ny - 64;
        }
        x += right ? speed : -speed;
        return true;
    }

    bool Climb(int& x, int& y, bool up) const {
        const RGB v = W(x + 32, y + 63 + (up ? -speed : speed));
        if (!(v == col::kBlue || v == col::kMagenta || (!up && v == col::kYellow))) return false;
        if (v == col::kYellow) return false;  // the ladder foot over the hole: a fatal fall
        y += up ? -speed : speed;
        AutoCorrect(x, y);
        return true;
    }
};

struct Reach {
    std::vector<uint8_t> seen = std::vector<uint8_t>(size_t(kW) * kH, 0);
    bool has(int x, int y) const { return x >= 0 && y >= 0 && x < kW && y < kH && seen[size_t(y) * kW + x]; }
};

Reach Explore(const Maps& m, const Tables& t, int speed) {
    Hero h{m, t, speed};
    Reach r;
    std::queue<std::pair<int, int>> q;
    auto push = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= kW || y >= kH || r.seen[size_t(y) * kW + x]) return;
        r.seen[size_t(y) * kW + x] = 1;
        q.push({x, y});
    };
    push(84, 656);
    while (!q.empty()) {
        auto [x, y] = q.front();
        q.pop();
        for (int k = 0; k < 4; ++k) {
            int nx = x, ny = y;
            const bool ok = k < 2 ? h.Step(nx, ny, k == 0) : h.Climb(nx, ny, k == 2);
            if (ok) push(nx, ny);
        }
        // A lift standing at this floor carries the hero to each of its stops, centred.
        for (bool right : {true, false}) {
            const int li = h.LiftAt(x, y, right);
            if (li < 0) continue;
            const Lift& l = t.lifts[size_t(li)];
            for (int s : l.stops) push(l.x + 24 - 32, s - 10 - 2);
        }
    }
    return r;
}

void CheckHero(const Maps& m, const Tables& t) {
    // The start: feet on the bottom floor, inside its walk band.
    Check(m.ground.at(116, 720) == col::kWhite && m.ground.at(116, 719) == col::kBlack,
          "maps: the hero starts on the bottom floor");
    Check(m.walk.at(116, 716) == col::kRed, "maps: the hero starts on a walk band");

    for (int speed = 3; speed >= 1; --speed) {
        const Reach r = Explore(m, t, speed);
        auto any = [&](auto pred) {
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    if (r.seen[size_t(y) * kW + x] && pred(x, y)) return true;
            return false;
        };
        const std::string sp = " at speed " + std::to_string(speed);
        // Every ladder is climbed along its whole height.
        for (size_t i = 0; i < t.ladders.size(); ++i) {
            const Ladder& l = t.ladders[i];
            auto onLadder = [&](int x, int y, int lo, int hi) {
                return x + 31 == l.x + 18 && y + 63 >= lo && y + 63 <= hi;
            };
            // the climbable run of the ladder in the centred hero's probe column
            const int cx = l.x + 19;
            auto climbable = [&](int y) {
                const RGB v = m.walk.at(cx, y);
                return v == col::kBlue || v == col::kMagenta;
            };
            int top = l.y + l.h / 2, bottom = top;
            Check(climbable(top), "maps: ladder " + std::to_string(i + 1) + " has no body at its middle");
            while (top > 0 && climbable(top - 1)) --top;
            while (bottom + 1 < kH && climbable(bottom + 1)) ++bottom;
            Check(any([&](int x, int y) { return onLadder(x, y, top, top + 8); }),
                  "maps: the top of ladder " + std::to_string(i + 1) + " is out of reach" + sp);
            Check(any([&](int x, int y) { return onLadder(x, y, bottom - 8, bottom + 1); }),
                  "maps: the foot of ladder " + std::to_string(i + 1) + " is out of reach" + sp);
        }
        // Both lifts are boarded at every stop.
        for (const Lift& l : t.lifts)
            for (int s : l.stops) {
                const int py = s - 12;
                Check(any([&](int x, int y) {
                          return y == py && x + 32 >= l.x - 8 && x + 32 <= l.x + 56 && Hero{m, t, speed}.LiftAt(x, y, true) >= 0;
                      }) || any([&](int x, int y) {
                          return y == py && Hero{m, t, speed}.LiftAt(x, y, false) >= 0;
                      }),
                      "maps: a lift stop at " + std::to_string(py) + " is out of reach" + sp);
            }
        // Every handle is reached from the floor below it.
        for (const Rect& hd : Handles())
            Check(any([&](int x, int y) { return m.walk.at(std::clamp(x + 32, 0, kW - 1), y + 5) == col::kGreen; }) &&
                      any([&](int x, int y) {
                          return x + 32 >= hd.x0 && x + 32 <= hd.x1 && y + 5 >= hd.y0 && y + 5 <= hd.y1;
                      }),
                  "maps: the handle at " + P(hd.x0, hd.y0) + " is out of reach" + sp);
        // Every item of every layout lies where the hero reaches it.
        for (int k = 0; k < 4; ++k)
            for (const Item& it : t.layouts[size_t(k)]) {
                Check(any([&](int x, int y) {
                          // the pick-up box, and the body of a hero 56 pixels tall
                          return x + 8 <= it.x + 31 && it.x <= x + 55 && y <= it.y + 31 && it.y <= y + 63 &&
                                 x + 16 <= it.x + 31 && it.x <= x + 47 && y + 8 <= it.y + 31;
                      }),
                      "maps: item " + P(it.x, it.y) + " of layout " + std::to_string(k + 1) + " is out of reach" + sp);
            }
        // The wheelbarrow stands on the top floor at each layout's x, and the exit is open.
        for (int wx : {260, 670, 1240, 1600})
            Check(any([&](int x, int y) { return y == 32 && std::abs(x + 36 - wx) <= 3; }),
                  "maps: the wheelbarrow at " + std::to_string(wx) + " is out of reach" + sp);
        Check(any([&](int x, int y) { return y == 32 && x >= 1997; }), "maps: the top floor's right end" + sp);
        // Cart tracks: the hero stands on each cart's floor (its top is the hero's Y there).
        for (const Cart& c : t.carts)
            Check(any([&](int x, int y) { return y == c.y - 32 && x + 32 >= c.xmin && x + 32 <= c.xmax; }),
                  "maps: the track of a cart is out of reach" + sp);
    }
}

void CheckPlacements(const Maps& m, const Tables& t) {
    // Items rest on a floor: the first solid row under the box is its bottom row + 1, give or
    // take the few rows of a freehand floor.
    for (int k = 0; k < 4; ++k)
        for (const Item& it : t.layouts[size_t(k)]) {
            int y = it.y + 8;
            while (y < kH && m.ground.at(it.x + 16, y) == col::kBlack) ++y;
            Check(y >= it.y + 28 && y <= it.y + 38,
                  "maps: item " + P(it.x, it.y) + " of layout " + std::to_string(k + 1) + " floats or sinks (floor " +
                      std::to_string(y) + ")");
        }
    // Cart tracks run on solid floor from end to end.
    for (const Cart& c : t.carts)
        for (int x = c.xmin; x <= c.xmax; ++x) {
            Check(m.ground.at(x, c.y + 32) != col::kBlack && m.ground.at(x, c.y + 31) == col::kBlack,
                  "maps: a cart track has no floor at " + P(x, c.y + 32));
        }
    // Lamps hang in the stone between the corridors, where they hide nothing the hero uses.
    for (const Lamp& l : t.lamps)
        for (int y = l.y; y < l.y + 32; ++y)
            for (int x = l.x; x < l.x + 32; ++x)
                Check(m.walk.at(x, y) == col::kWhite || m.walk.at(x, y) == col::kBlack,
                      "maps: lamp " + P(l.x, l.y) + " covers a walk band, ladder or handle");
}

// The level grid: one region of open cells, and routes between junction cells of the
// lengths the elves' direction choice was built for.
void CheckGrid(const Tables& t) {
    auto route = [&](int sx, int sy, std::vector<int>& dist) {
        dist.assign(43 * 16, -1);
        std::queue<std::pair<int, int>> q;
        dist[size_t(sy * 43 + sx)] = 1;
        q.push({sx, sy});
        while (!q.empty()) {
            auto [x, y] = q.front();
            q.pop();
            const int dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
            for (int k = 0; k < 4; ++k) {
                const int nx = x + dx[k], ny = y + dy[k];
                if (nx < 0 || ny < 0 || nx >= 43 || ny >= 16 || t.grid[ny][nx] != 0) continue;
                if (dist[size_t(ny * 43 + nx)] >= 0) continue;
                dist[size_t(ny * 43 + nx)] = dist[size_t(y * 43 + x)] + 1;
                q.push({nx, ny});
            }
        }
    };
    int open = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 43; ++x) open += t.grid[y][x] == 0;
    Check(open == 262, "maps: the level grid has 262 open cells");
    std::vector<int> dist;
    route(1, 15, dist);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 43; ++x)
            Check(t.grid[y][x] != 0 || dist[size_t(y * 43 + x)] > 0, "maps: the open cells of the grid are not one region");
    int longest = 0;
    for (size_t i = 0; i < t.junctions.size(); ++i) {
        if (i == 21) continue;
        route(t.junctions[i].xfrom, t.junctions[i].yfrom, dist);
        for (size_t k = 0; k < t.junctions.size(); ++k)
            if (k != 21 && k != i) longest = std::max(longest, dist[size_t(t.junctions[k].yfrom * 43 + t.junctions[k].xfrom)]);
    }
    Check(longest <= 79, "maps: a route between two junctions is longer than 79 cells");
    route(3, 4, dist);
    Check(dist[size_t(1 * 43 + 1)] == 6, "maps: the route from cell (3, 4) to cell (1, 1) has 6 cells");
}

}  // namespace

void CheckPlayable(const Maps& m, const Tables& t) {
    CheckGrid(t);
    CheckElves(m.paths, t);
    CheckPlacements(m, t);
    CheckHero(m, t);
}

}  // namespace assetgen::maps
