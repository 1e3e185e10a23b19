// Best-first grid search for the elves' routes.
//
// The search is greedy on purpose: open nodes wait in one chain sorted by total cost (no
// heap), equal totals are taken first in, first out, and the search stops the moment the
// end cell is first reached.  The routes the elves walk depend on every one of these
// choices and on the exact single-precision arithmetic below, so none of it may be
// "improved".  The build must not contract the float expressions (-ffp-contract=off).
#include "enemies/enemies.h"

#include <cstdlib>

float (*TPathfinder::Map)[GridHeight] = nullptr;
int TPathfinder::MapWidth = 0;
int TPathfinder::MapHeight = 0;
int TPathfinder::Diagonals = 0;
float TPathfinder::Randomity = 0.0f;
std::vector<TPath> TPathfinder::Route;
int TPathfinder::Paths = 0;
std::vector<TPathNode> TPathfinder::PathNodes;
std::vector<int> TPathfinder::PathMap;

namespace {

// The step constant is a single-precision 0.1 (0.100000001490116...), widened where it is
// summed; a double 0.1 would give other routes.
constexpr float kStepCost = 0.1f;

// Neighbour order: right, down, left, up, then the diagonals.
constexpr int kDx[8] = {1, 0, -1, 0, 1, -1, -1, 1};
constexpr int kDy[8] = {0, 1, 0, -1, 1, 1, -1, -1};

double Total(const TPathNode& n) { return double(n.Cost) + double(n.Dist); }

// Cost of the step from a node of cost `from` into a cell of value m, with the random extra
// r; summed in double from the single-precision operands, rounded once when stored.
float StepCost(float from, float m, double r, bool diagonal) {
    if (diagonal) return float(double(from) + (double(kStepCost) + double(m) + r) * double(TPathfinder::Root2));
    return float(double(from) + double(kStepCost) + double(m) + r);
}

float Estimate(int nx, int ny, int endX, int endY) {
    int dx = nx - endX, dy = ny - endY;
    if (TPathfinder::Diagonals == 0) return float(std::abs(dx) + std::abs(dy)) / 8.0f;
    return float(dx * dx + dy * dy) / 240.0f;
}

bool Inside(int x, int y) { return x >= 0 && y >= 0 && x < TPathfinder::MapWidth && y < TPathfinder::MapHeight; }

// Appends n to the nodes and links it into the chain of waiting nodes after c: past every
// one whose total is not greater (equal totals first in, first out), never ahead of c.
// Returns its index.
int LinkByTotal(int c, TPathNode n) {
    std::vector<TPathNode>& nodes = TPathfinder::PathNodes;
    const double total = Total(n);
    int prev = c;
    while (nodes[size_t(prev)].After >= 0 && Total(nodes[size_t(nodes[size_t(prev)].After)]) <= total)
        prev = nodes[size_t(prev)].After;
    n.After = nodes[size_t(prev)].After;
    const int index = int(nodes.size());
    nodes.push_back(n);
    nodes[size_t(prev)].After = index;
    return index;
}

// The route from the node found back to the start, into Route and Paths.
void KeepRoute(int found) {
    const std::vector<TPathNode>& nodes = TPathfinder::PathNodes;
    int count = 0;
    for (int n = found; n >= 0; n = nodes[size_t(n)].Parent) ++count;
    TPathfinder::Paths = count;
    TPathfinder::Route.clear();
    TPathfinder::Route.reserve(size_t(count));
    for (int n = found; n >= 0; n = nodes[size_t(n)].Parent)
        TPathfinder::Route.push_back(TPath{nodes[size_t(n)].X, nodes[size_t(n)].Y});
}

}  // namespace

int TPathfinder::SetMap(float (*map)[GridHeight], int width, int height) {
    Map = map;
    MapWidth = width;
    MapHeight = height;
    return 0;
}

int TPathfinder::FindPath(int startX, int startY, int endX, int endY) {
    Paths = 0;

    // Without a map, or with a cell outside it, there is nothing to search: no route, and
    // the previous route and nodes stay as they are.
    if (!Map || MapWidth <= 0 || MapHeight <= 0 || MapHeight > GridHeight) return 0;
    if (!Inside(startX, startY) || !Inside(endX, endY)) return 0;

    if (startX == endX && startY == endY) return 1;
    if (Map[endX][endY] >= 1.0f) return 0;

    const int width = MapWidth, height = MapHeight;
    PathMap.assign(size_t(width) * size_t(height), -1);
    PathNodes.clear();
    PathNodes.reserve(size_t(width) * size_t(height));
    auto at = [&](int x, int y) -> int& { return PathMap[size_t(x) * size_t(height) + size_t(y)]; };

    PathNodes.push_back(TPathNode{startX, startY, -1, 0.0f, 0.0f, -1});
    at(startX, startY) = 0;

    const int neighbours = Diagonals != 0 ? 8 : 4;
    int found = -1;
    for (int c = 0; c >= 0 && found < 0; c = PathNodes[size_t(c)].After) {
        const int x = PathNodes[size_t(c)].X, y = PathNodes[size_t(c)].Y;
        const float cCost = PathNodes[size_t(c)].Cost;
        for (int i = 0; i < neighbours; ++i) {
            const int nx = x + kDx[i], ny = y + kDy[i];
            if (!Inside(nx, ny)) continue;
            const float m = Map[nx][ny];
            if (m >= 1.0f) continue;
            const bool diagonal = i >= 4;
            if (diagonal && Diagonals == 2 && !(Map[nx][y] < 1.0f && Map[x][ny] < 1.0f)) continue;

            int& slot = at(nx, ny);
            if (slot < 0) {
                TPathNode n;
                n.X = nx;
                n.Y = ny;
                n.Parent = c;
                n.Cost = StepCost(cCost, m, Rnd(0, Randomity), diagonal);
                n.Dist = Estimate(nx, ny, endX, endY);
                const int index = LinkByTotal(c, n);
                slot = index;
                if (nx == endX && ny == endY) {
                    found = index;
                    break;
                }
            } else {
                // Re-parenting: the full Randomity and 1.4142 * m for every step, compared
                // unrounded with the stored cost.
                TPathNode& p = PathNodes[size_t(slot)];
                const double bound =
                    double(cCost) + double(kStepCost) + double(Root2) * double(m) + double(Randomity);
                if (double(p.Cost) > bound) {
                    p.Parent = c;
                    p.Cost = StepCost(cCost, m, Rnd(0, Randomity), diagonal);
                }
            }
        }
    }

    if (found >= 0) KeepRoute(found);
    for (int n = 0; n >= 0; n = PathNodes[size_t(n)].After) PathNodes[size_t(n)].Parent = -1;
    return found >= 0 ? 1 : 0;
}
