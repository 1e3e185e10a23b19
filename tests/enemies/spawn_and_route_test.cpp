// Spawning from the built-in spawn table, the junction list, and the direction choice on
// the real grid.
#include <gtest/gtest.h>

#include <set>

#include "elf_fixture.h"
#include "startup/data.h"
#include "support/routing.h"

namespace {

using elftest::JunctionAt;

// Only the routing tables are loaded. The one test that needs the path map loads the real assets
// itself.
class SpawnAndRouteTest : public ::testing::Test {
protected:
    void SetUp() override {
        elftest::ResetWorld();
        LoadRoutingFromTables();
    }
    void TearDown() override { elftest::ResetWorld(); }
};

// A seed whose first Rand(1, n) is `wanted`.
int SeedDrawing(int wanted, int n) {
    for (int seed = 1; seed < 100000; ++seed) {
        SeedRnd(seed);
        if (Rand(1, n) == wanted) return seed;
    }
    return -1;
}

TEST_F(SpawnAndRouteTest, JunctionListHoldsTheTableInOrder) {
    ASSERT_EQ(junctions_list.size(), 61u);
    struct Row {
        int position, xpixel, ypixel, id, xfrom, yfrom;
    };
    // Each row gives a list position followed by the expected entry. Position 22 is the
    // placeholder with id 25, which has all zeros. Ids skip numbers, so position 61 has id 67.
    const Row rows[] = {{1, 7, 32, 1, 1, 1}, {7, 144, 176, 9, 3, 4}, {22, 0, 0, 25, 0, 0}, {61, 1943, 584, 67, 41, 13}};
    for (const Row& r : rows) {
        const junctions& j = JunctionAt(r.position);
        EXPECT_EQ(j.xpixel, r.xpixel) << r.position;
        EXPECT_EQ(j.ypixel, r.ypixel) << r.position;
        EXPECT_EQ(j.id, r.id) << r.position;
        EXPECT_EQ(j.xfrom, r.xfrom) << r.position;
        EXPECT_EQ(j.yfrom, r.yfrom) << r.position;
    }
    // Ids rise, pixels and cells are unique, the real cells are open and the placeholder's is rock.
    std::set<std::pair<int, int>> pixels, cells;
    int lastId = 0;
    for (const junctions& j : junctions_list) {
        EXPECT_GT(j.id, lastId);
        lastId = j.id;
        EXPECT_TRUE(pixels.insert({j.xpixel, j.ypixel}).second) << j.id;
        EXPECT_TRUE(cells.insert({j.xfrom, j.yfrom}).second) << j.id;
        // A Grid value of 0 marks an open cell and 1 marks rock. The placeholder's cell (0, 0) is
        // rock.
        EXPECT_EQ(Grid[j.xfrom][j.yfrom], j.id == 25 ? 1.0f : 0.0f) << j.id;
    }
    // Building again gives the same list, not a doubled one.
    PreGameSetup_RunOnce();
    EXPECT_EQ(junctions_list.size(), 61u);
}

TEST_F(SpawnAndRouteTest, SpawnTableHasPointsOnBothHalves) {
    RestoreData(DataLabel::ElfSpawns);
    int left = 0, right = 0;
    // Each spawn point is read as an x and y pair. A point lying exactly on x 1024 would be
    // counted on neither half.
    for (int n = 0; n < SpawnPointCount; ++n) {
        const int x = ReadDataInt();
        ReadDataInt();
        if (x < 1024) ++left;
        if (x > 1024) ++right;
    }
    EXPECT_EQ(left, 5);
    EXPECT_EQ(right, 6);
}

TEST_F(SpawnAndRouteTest, NewElfDrawsPointFrameDelayAndDirectionInOrder) {
    SeedRnd(321);
    // The draws are made in the same order that AddEnemies uses: the spawn point, the frame (0 to
    // 3), the frame delay (0 to 4), and then d from 1 to 100, where a value below 50 means left.
    const int r = Rand(1, 11), frame = Rand(0, 3), delay = Rand(0, 4), d = Rand(1, 100);
    RestoreData(DataLabel::ElfSpawns);
    int x = 0, y = 0;
    // Reading r pairs leaves x and y at the r-th point, counting from 1.
    for (int n = 0; n < r; ++n) x = ReadDataInt(), y = ReadDataInt();

    SeedRnd(321);
    AddEnemies(1, 0);
    ASSERT_EQ(elfs_list.size(), 1u);
    const elfs& e = elfs_list.front();
    EXPECT_EQ(e.Xpos, x);
    EXPECT_EQ(e.Ypos, y);
    EXPECT_EQ(e.frame, frame);
    EXPECT_EQ(e.framedelay, delay);
    EXPECT_EQ(e.moves, d < 50 ? "<" : ">");
    EXPECT_EQ(e.dir, 0);
    EXPECT_EQ(e.Stunned, 0);
    EXPECT_EQ(e.XposOld, 0);
    EXPECT_EQ(e.RailCheck, 0);
    ASSERT_FALSE(poofs_list.empty());
    EXPECT_EQ(poofs_list.back().x, x);
    EXPECT_EQ(poofs_list.back().y, y);

    // Nothing is drawn or created for a count of 0 or less.
    SeedRnd(5);
    AddEnemies(0, 1);
    AddEnemies(-3, 0);
    EXPECT_EQ(elfs_list.size(), 1u);
    const int next = Rand(1, 1000);
    SeedRnd(5);
    EXPECT_EQ(Rand(1, 1000), next);
}

TEST_F(SpawnAndRouteTest, ReplacementsGoOnTheHiddenHalf) {
    SeedRnd(77);
    for (int screen = 0; screen <= 1; ++screen) {
        Screen = screen;
        elfs_list.clear();
        AddEnemies(200, 1);
        ASSERT_EQ(elfs_list.size(), 200u);
        int lefts = 0;
        for (const elfs& e : elfs_list) {
            if (screen == 0) {
                // On screen 0 replacements go to the right half, and on screen 1 to the left.
                EXPECT_GT(e.Xpos, 1024);
            } else {
                EXPECT_LT(e.Xpos, 1024);
            }
            lefts += e.moves == "<";
        }
        // With d below 50 meaning left, about half the elves face left. The bounds 60 and 140
        // leave room for chance.
        EXPECT_GT(lefts, 60);
        EXPECT_LT(lefts, 140);
    }
    // With no half to hide on (no such screen), the draw still ends.
    Screen = 5;
    elfs_list.clear();
    AddEnemies(3, 1);
    EXPECT_EQ(elfs_list.size(), 3u);
    Screen = 0;
    // Anywhere at level start: both halves get elves.
    elfs_list.clear();
    AddEnemies(100, 0);
    bool left = false, right = false;
    for (const elfs& e : elfs_list) (e.Xpos < 1024 ? left : right) = true;
    EXPECT_TRUE(left && right);
}

TEST_F(SpawnAndRouteTest, WorkedExampleFromTheTopLeftJunction) {
    // The seed is chosen so that the first draw picks position 7: id 9, cell (3, 4), at pixel
    // (144, 176). The starting pixel (7, 32) is position 1, at cell (1, 1).
    const int seed = SeedDrawing(7, 61);
    ASSERT_GT(seed, 0);
    SeedRnd(seed);
    EXPECT_EQ(NodeDirection(7, 32), ">");
    EXPECT_EQ(Moves, ">>|||");
    EXPECT_EQ(TempS, ">");
    EXPECT_EQ(LastGoodXcoord, 3);
    EXPECT_EQ(LastGoodYcoord, 4);
    ASSERT_EQ(TPathfinder::Paths, 6);
    // The route runs from the own cell (1, 1) to the goal (3, 4). It is six cells long, which
    // matches Paths, and its first move character is returned and kept in TempS.
    const int expected[12] = {1, 1, 2, 1, 3, 1, 3, 2, 3, 3, 3, 4};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(TPathfinder::Route[size_t(k)].x, expected[2 * k]) << k;
        EXPECT_EQ(TPathfinder::Route[size_t(k)].y, expected[2 * k + 1]) << k;
    }
}

TEST_F(SpawnAndRouteTest, PlaceholderGoalGivesTheRememberedDirection) {
    TempS = "^";
    // Drawing position 22 picks the placeholder as the goal. No route is taken, Moves stays empty
    // and the remembered direction is returned.
    const int seed = SeedDrawing(22, 61);
    ASSERT_GT(seed, 0);
    SeedRnd(seed);
    EXPECT_EQ(NodeDirection(7, 32), "^");
    EXPECT_EQ(LastGoodXcoord, 0);
    EXPECT_EQ(LastGoodYcoord, 0);
    EXPECT_EQ(Moves, "");
    EXPECT_EQ(TempS, "^");
    // A pixel that is no junction answers the remembered direction without a search.
    TPathfinder::Paths = 9;
    EXPECT_EQ(NodeDirection(500, 500), "^");
    EXPECT_EQ(TPathfinder::Paths, 9);
}

TEST_F(SpawnAndRouteTest, OwnJunctionIsNeverTheGoal) {
    // From (7, 32) the positions 1 to 6 share its row; the placeholder can be drawn.
    std::set<std::pair<int, int>> turnedAway;
    // These cells are never chosen as the goal over 600 draws, though the placeholder must come up
    // at least once.
    for (int p = 1; p <= 6; ++p) turnedAway.insert({JunctionAt(p).xfrom, JunctionAt(p).yfrom});
    SeedRnd(2024);
    bool placeholder = false;
    for (int n = 0; n < 600; ++n) {
        const std::string answer = NodeDirection(7, 32);
        EXPECT_EQ(answer.size(), 1u);
        EXPECT_EQ(turnedAway.count({LastGoodXcoord, LastGoodYcoord}), 0u);
        placeholder = placeholder || (LastGoodXcoord == 0 && LastGoodYcoord == 0);
    }
    EXPECT_TRUE(placeholder);
}

TEST_F(SpawnAndRouteTest, EveryRouteBetweenRealJunctionsLeavesAlongAPath) {
    elftest::LoadRealAssets();
    auto isPath = [](int x, int y) {
        const int p = ReadPixel(EnemyPaths, x, y);
        return p == pathmask || p == nodemask;
    };
    for (const junctions& own : junctions_list) {
        if (own.id == 25) continue;
        for (const junctions& goal : junctions_list) {
            if (goal.id == 25 || &goal == &own) continue;
            // The goal is passed first, but Route[0] is the own cell, as the worked example shows.
            // Route[1] is therefore the first step away from the own cell.
            ASSERT_EQ(TPathfinder::FindPath(goal.xfrom, goal.yfrom, own.xfrom, own.yfrom), 1);
            ASSERT_GE(TPathfinder::Paths, 2);
            ASSERT_LE(TPathfinder::Paths, 79);
            const TPath next = TPathfinder::Route[1];
            const int x = own.xpixel, y = own.ypixel;
            bool leaves;
            // A change of cell column means the elf leaves horizontally. Path one row up or down
            // also counts, as in the junction walk.
            if (next.x != own.xfrom) {
                const int nx = next.x < own.xfrom ? x - 1 : x + 1;
                leaves = isPath(nx, y) || ReadPixel(EnemyPaths, nx, y - 1) == pathmask ||
                         ReadPixel(EnemyPaths, nx, y + 1) == pathmask;
            } else {
                leaves = isPath(x, next.y < own.yfrom ? y - 1 : y + 1);
            }
            EXPECT_TRUE(leaves) << "from junction " << own.id << " toward " << goal.id;
        }
    }
}

}  // namespace
