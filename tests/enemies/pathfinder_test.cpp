// The grid search on small hand-made maps: the routes it must find (greedy choices
// included), its early returns, and how many random numbers it consumes.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "enemies/enemies.h"

namespace {

using Cells = std::vector<std::pair<int, int>>;

// A cost map of up to 8 columns; columns are GridHeight long, as the pathfinder expects.
struct SmallMap {
    float cells[8][GridHeight] = {};
    int width, height;
    SmallMap(int w, int h) : width(w), height(h) {}
    void Block(int x, int y) { cells[x][y] = 1.0f; }
    void Use() { TPathfinder::SetMap(cells, width, height); }
};

// The node the last search left at cell (x, y), or nullptr.
const TPathNode* NodeAt(int x, int y) {
    using P = TPathfinder;
    const bool inside = x >= 0 && y >= 0 && x < P::MapWidth && y < P::MapHeight;
    if (!inside || P::PathMap.size() != size_t(P::MapWidth) * size_t(P::MapHeight)) return nullptr;
    const int index = P::PathMap[size_t(x) * size_t(P::MapHeight) + size_t(y)];
    return index < 0 ? nullptr : &P::PathNodes[size_t(index)];
}

Cells RouteCells() {
    Cells out;
    for (int k = 0; k < TPathfinder::Paths; ++k) out.emplace_back(TPathfinder::Route[size_t(k)].x, TPathfinder::Route[size_t(k)].y);
    return out;
}

// How many numbers the shared generator gave out while `body` ran.
int DrawsDuring(const std::function<void()>& body) {
    SeedRnd(4711);
    body();
    const double next = Rnd(0, 1);
    SeedRnd(4711);
    for (int n = 0; n < 2000; ++n)
        if (Rnd(0, 1) == next) return n;
    return -1;
}

class PathfinderTest : public ::testing::Test {
protected:
    void SetUp() override {
        TPathfinder::Diagonals = 0;
        TPathfinder::Randomity = 0.0f;
        TPathfinder::Paths = 0;
        TPathfinder::Route.clear();
    }
    void TearDown() override { TPathfinder::SetMap(nullptr, 0, 0); }
};

TEST_F(PathfinderTest, OpenThreeByThreeTakesTheGreedyRoute) {
    SmallMap map(3, 3);
    map.Use();
    int result = 0;
    const int draws = DrawsDuring([&] { result = TPathfinder::FindPath(0, 0, 2, 2); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(TPathfinder::Paths, 5);
    EXPECT_EQ(RouteCells(), (Cells{{2, 2}, {2, 1}, {2, 0}, {1, 0}, {0, 0}}));
    // Six nodes besides the start node, one random number for each.
    EXPECT_EQ(TPathfinder::PathNodes.size(), 7u);
    EXPECT_EQ(draws, 6);
    // The ties went first in, first out: (1, 0) before (0, 1), (2, 0) before (1, 1).
    ASSERT_NE(NodeAt(1, 1), nullptr);
    EXPECT_EQ(NodeAt(2, 2)->Cost, NodeAt(2, 1)->Cost + 0.1f);
    EXPECT_EQ(NodeAt(2, 1)->Cost, 0.30000001f);
    EXPECT_EQ(NodeAt(1, 2), nullptr);
    // No node keeps a parent once the search is over.
    for (const TPathNode& n : TPathfinder::PathNodes) EXPECT_EQ(n.Parent, -1);
}

TEST_F(PathfinderTest, EarlyReturnsKeepTheLastRouteAndDrawNothing) {
    SmallMap map(3, 3);
    map.Block(1, 0);
    map.Use();
    ASSERT_EQ(TPathfinder::FindPath(0, 0, 2, 2), 1);
    const Cells route = RouteCells();
    const std::vector<int> pathMap = TPathfinder::PathMap;
    const size_t nodes = TPathfinder::PathNodes.size();

    struct Case {
        const char* what;
        int sx, sy, ex, ey, result;
    };
    const Case cases[] = {
        {"start equals end", 1, 1, 1, 1, 1},
        {"blocked end next to the start", 0, 0, 1, 0, 0},
        {"blocked end far away", 2, 2, 1, 0, 0},
        {"end outside the map", 0, 0, 3, 0, 0},
        {"start outside the map", -1, 0, 2, 2, 0},
        {"row below the map", 0, 0, 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPathfinder::Paths = 99;
        int result = -1;
        EXPECT_EQ(DrawsDuring([&] { result = TPathfinder::FindPath(c.sx, c.sy, c.ex, c.ey); }), 0);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(TPathfinder::Paths, 0);
        EXPECT_EQ(TPathfinder::Route.size(), route.size());
        EXPECT_EQ(TPathfinder::PathMap, pathMap);
        EXPECT_EQ(TPathfinder::PathNodes.size(), nodes);
    }
    TPathfinder::Paths = 0;
    ASSERT_EQ(int(TPathfinder::Route.size()), int(route.size()));
    for (size_t k = 0; k < route.size(); ++k)
        EXPECT_EQ(std::make_pair(TPathfinder::Route[k].x, TPathfinder::Route[k].y), route[k]);
}

TEST_F(PathfinderTest, NoMapSetFindsNothing) {
    TPathfinder::SetMap(nullptr, 0, 0);
    EXPECT_EQ(TPathfinder::FindPath(0, 0, 1, 1), 0);
    EXPECT_EQ(TPathfinder::Paths, 0);
    TPathfinder::SetMap(nullptr, 43, 16);
    EXPECT_EQ(TPathfinder::FindPath(0, 0, 1, 1), 0);
}

TEST_F(PathfinderTest, NeighbourEndAndBlockedStart) {
    SmallMap map(3, 3);
    map.Block(0, 0);
    map.Use();
    // The end next to the start is found in the first expansion.
    ASSERT_EQ(TPathfinder::FindPath(1, 1, 1, 2), 1);
    EXPECT_EQ(RouteCells(), (Cells{{1, 2}, {1, 1}}));
    // A blocked start is searched from, and ends the route.
    ASSERT_EQ(TPathfinder::FindPath(0, 0, 2, 0), 1);
    EXPECT_EQ(RouteCells(), (Cells{{2, 0}, {1, 0}, {0, 0}}));
    // A blocked start without an open neighbour has no route.
    map.Block(1, 0);
    map.Block(0, 1);
    EXPECT_EQ(TPathfinder::FindPath(0, 0, 2, 2), 0);
    EXPECT_EQ(TPathfinder::Paths, 0);
}

TEST_F(PathfinderTest, UnreachableEndExpandsEveryReachableCellOnce) {
    // Column 2 is rock: the right column cannot be reached from the left.
    SmallMap map(4, 3);
    for (int y = 0; y < 3; ++y) map.Block(2, y);
    map.Use();
    ASSERT_EQ(TPathfinder::FindPath(0, 0, 1, 2), 1);
    const size_t oldRoute = TPathfinder::Route.size();
    int result = -1;
    const int draws = DrawsDuring([&] { result = TPathfinder::FindPath(0, 0, 3, 1); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(TPathfinder::Paths, 0);
    EXPECT_EQ(TPathfinder::Route.size(), oldRoute);
    // Six open cells on the left: the start and five nodes, each drawn for once, and one
    // more draw when (1, 2), first reached at 0.1f added three times, is re-parented to the
    // other cell of cost 0.1f + 0.1f: that third sum rounded up past the exact sum.
    EXPECT_EQ(TPathfinder::PathNodes.size(), 6u);
    EXPECT_EQ(draws, 6);
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 3; ++y) EXPECT_NE(NodeAt(x, y), nullptr);
    EXPECT_EQ(NodeAt(3, 1), nullptr);
    for (const TPathNode& n : TPathfinder::PathNodes) EXPECT_EQ(n.Parent, -1);
}

TEST_F(PathfinderTest, CostsAccumulateInSinglePrecision) {
    // A corridor along row 0 of an 8-column map: node k costs 0.1f added k times, each sum
    // rounded to single precision.
    SmallMap map(8, 1);
    map.Use();
    ASSERT_EQ(TPathfinder::FindPath(0, 0, 7, 0), 1);
    EXPECT_EQ(TPathfinder::Paths, 8);
    float expected = 0.0f;
    for (int k = 1; k < 8; ++k) {
        expected = float(double(expected) + double(0.1f));
        EXPECT_EQ(NodeAt(k, 0)->Cost, expected) << "cell " << k;
        EXPECT_EQ(NodeAt(k, 0)->Dist, float(7 - k) / 8.0f);
    }
    EXPECT_EQ(NodeAt(3, 0)->Cost, 0.30000001f);
}

TEST_F(PathfinderTest, DiagonalModesAndCorners) {
    // (1, 0) and (0, 1) blocked: the only way from (0, 0) to (1, 1) is across the corner.
    SmallMap map(2, 2);
    map.Block(1, 0);
    map.Block(0, 1);
    map.Use();
    TPathfinder::Diagonals = 0;
    EXPECT_EQ(TPathfinder::FindPath(0, 0, 1, 1), 0);
    TPathfinder::Diagonals = 1;
    ASSERT_EQ(TPathfinder::FindPath(0, 0, 1, 1), 1);
    EXPECT_EQ(RouteCells(), (Cells{{1, 1}, {0, 0}}));
    EXPECT_EQ(NodeAt(1, 1)->Cost, float(double(0.1f) * double(1.4142f)));
    EXPECT_EQ(NodeAt(1, 1)->Dist, 0.0f);
    TPathfinder::Diagonals = 2;
    EXPECT_EQ(TPathfinder::FindPath(0, 0, 1, 1), 0);
}

}  // namespace
