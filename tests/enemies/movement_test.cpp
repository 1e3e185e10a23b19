// Elf movement rules, the stuck net and the off-path net, on small hand-drawn path maps.
#include <gtest/gtest.h>

#include "elf_fixture.h"
#include "level/level.h"

namespace {

using elftest::DrawPathMap;
using elftest::PlaceElf;

class MovementTest : public ::testing::Test {
protected:
    void SetUp() override { elftest::ResetWorld(); }
    void TearDown() override {
        elftest::ResetWorld();
        junctions_list.clear();
        TPathfinder::SetMap(Grid, GridWidth, GridHeight);
    }
};

TEST_F(MovementTest, OneStepFollowsPathsAndSlopes) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        int x, y;
        const char* moves;
        int ex, ey, edir;
    };
    const Case cases[] = {
        {"left along a run", {".....", ".###.", "....."}, 2, 1, "<", 1, 1, 4},
        {"right along a run", {".....", ".###.", "....."}, 2, 1, ">", 3, 1, 0},
        {"up a vertical run", {".....", "..#..", "..#..", "..#..", "....."}, 2, 2, "^", 2, 1, 8},
        {"down a vertical run", {".....", "..#..", "..#..", "..#..", "....."}, 2, 2, "|", 2, 3, 8},
        {"slope up", {"......", "...##.", "###...", "......"}, 2, 2, ">", 3, 1, 0},
        {"slope down", {"......", "###...", "...##.", "......"}, 2, 1, ">", 3, 2, 0},
        {"slope down to the left", {"......", "...###", ".##...", "......"}, 3, 1, "<", 2, 2, 4},
        {"path above and below cancel", {"......", "...#..", "###...", "...#..", "......"}, 2, 2, ">", 3, 2, 0},
        {"a junction above is no slope", {"......", "...J..", "###...", "......"}, 2, 2, ">", 3, 2, 0},
        {"over the background", {"......", "###...", "......"}, 2, 1, ">", 3, 1, 0},
        {"over a crossing path", {"..#...", "..#...", "..#..."}, 1, 1, ">", 2, 1, 0},
        {"held at the left edge", {".....", "....."}, 0, 1, "<", 0, 1, 4},
        {"top row: only the row below can be a slope", {"#.....", "..#..."}, 1, 0, ">", 2, 1, 0},
        {"bottom row: only the row above can be a slope", {"..#...", "#....."}, 1, 1, ">", 2, 0, 0},
        {"no direction", {".....", ".###.", "....."}, 2, 1, "", 2, 1, 7},
        {"a longer string is no direction", {".....", ".###.", "....."}, 2, 1, "<<", 2, 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        elftest::ResetWorld();
        DrawPathMap(c.rows);
        elfs& e = PlaceElf(c.x, c.y, c.moves);
        e.dir = 7;  // marks "unchanged"
        MoveEnemies();
        ASSERT_EQ(elfs_list.size(), 1u);
        EXPECT_EQ(e.Xpos, c.ex);
        EXPECT_EQ(e.Ypos, c.ey);
        EXPECT_EQ(e.dir, c.edir);
        EXPECT_EQ(e.moves, c.moves);
    }
}

TEST_F(MovementTest, ClampHoldsTheRightEdge) {
    std::string row(2048, '.');
    DrawPathMap({row, row, row});
    elfs& e = PlaceElf(2047, 1, ">");
    MoveEnemies();
    EXPECT_EQ(e.Xpos, 2047);
    EXPECT_EQ(e.Ypos, 1);
}

TEST_F(MovementTest, StunnedElfStandsWithItsDirection) {
    DrawPathMap({".....", ".###.", "....."});
    elfs& e = PlaceElf(2, 1, "<");
    e.Stunned = 5;
    e.dir = 0;
    MoveEnemies();
    EXPECT_EQ(e.Xpos, 2);
    EXPECT_EQ(e.dir, 0);
    EXPECT_EQ(e.moves, "<");
    EXPECT_EQ(e.Stunned, 5);  // counted down by the drawing, not here
}

TEST_F(MovementTest, SteppingOffAVerticalEndVanishesInAPuff) {
    DrawPathMap({".....", "..#..", "..#..", "....."});
    PlaceElf(2, 2, "^");
    PlaceElf(2, 1, "^");  // steps onto the background this frame
    SoundON = 1;
    MoveEnemies();
    EXPECT_EQ(elftest::Plays("snd\\DropAxe.ogg"), 1);
    EXPECT_EQ(elftest::Plays("snd\\Poof.ogg"), 1);  // the replacement's puff is silent
    // The first elf climbed onto (2, 1); the second left the path and was replaced.
    ASSERT_EQ(elfs_list.size(), 2u);
    EXPECT_EQ(elfs_list.front().Xpos, 2);
    EXPECT_EQ(elfs_list.front().Ypos, 1);
    EXPECT_EQ(SpawnNewEnemies, 1);
    const elfs& replacement = elfs_list.back();
    EXPECT_GT(replacement.Xpos, 1024);  // the left half is shown
    ASSERT_FALSE(poofs_list.empty());
    EXPECT_EQ(poofs_list.front().x, 2);
    EXPECT_EQ(poofs_list.front().y, 0);

    // Next frame the first elf reaches the end of the run and leaves too; without sound the
    // puff still shows.
    SoundON = 0;
    const size_t poofs = poofs_list.size();
    MoveEnemies();
    EXPECT_EQ(SpawnNewEnemies, 1);
    EXPECT_EQ(elfs_list.size(), 2u);
    EXPECT_EQ(poofs_list.size(), poofs + 2);
    EXPECT_EQ(elftest::Plays("snd\\DropAxe.ogg"), 1);
}

TEST_F(MovementTest, TwoRemovalsMakeOneReplacementCall) {
    DrawPathMap({".....", "..#..", "..#..", "....."});
    PlaceElf(2, 1, "^");
    PlaceElf(2, 2, "|");  // (2, 3) is background
    const size_t poofsBefore = poofs_list.size();
    MoveEnemies();
    EXPECT_EQ(SpawnNewEnemies, 2);
    EXPECT_EQ(elfs_list.size(), 2u);
    // Two exit puffs with sound, then two silent spawn puffs.
    EXPECT_EQ(poofs_list.size(), poofsBefore + 4);
    // An empty list reads nothing and adds nothing.
    elfs_list.clear();
    MoveEnemies();
    EXPECT_EQ(SpawnNewEnemies, 0);
    EXPECT_TRUE(elfs_list.empty());
}

TEST_F(MovementTest, JunctionAsksOnceAndTheAnswerWaitsForTheNextFrame) {
    // Two junctions on a two-cell grid: from (4, 1) the only goal is the other one, one cell
    // down, so the answer is "|".
    static float grid[GridWidth][GridHeight];
    for (auto& column : grid)
        for (float& cell : column) cell = 1.0f;
    grid[1][1] = 0.0f;
    grid[1][2] = 0.0f;
    TPathfinder::SetMap(grid, GridWidth, GridHeight);
    junctions_list.clear();
    junctions_list.push_back(junctions{4, 1, 1, 1, 1});
    junctions_list.push_back(junctions{7, 5, 1, 2, 2});

    DrawPathMap({"........", ".###J...", "....#...", "....#...", "........", ".......J"});
    elfs& e = PlaceElf(3, 1, ">");
    MoveEnemies();
    EXPECT_EQ(e.Xpos, 4);
    EXPECT_EQ(e.Ypos, 1);
    EXPECT_EQ(e.moves, "|");
    EXPECT_EQ(Moves, "|");
    EXPECT_EQ(TempS, "|");
    EXPECT_EQ(LastGoodXcoord, 1);
    EXPECT_EQ(LastGoodYcoord, 2);
    MoveEnemies();
    EXPECT_EQ(e.Xpos, 4);
    EXPECT_EQ(e.Ypos, 2);
    EXPECT_EQ(e.dir, 8);
}

TEST_F(MovementTest, StandingElfIsRemovedInItsTenthFrameStunsPauseTheCount) {
    DrawPathMap({".....", ".###.", "....."});
    // As if it had just arrived on (2, 1) and been given no direction.
    elfs& e = PlaceElf(2, 1, "");
    e.XposOld = 2;
    e.YposOld = 1;
    for (int frame = 1; frame <= 3; ++frame) {
        MoveEnemies();
        ASSERT_EQ(SpawnNewEnemies, 0);
    }
    EXPECT_EQ(e.StuckAtSameCoordsCounter, 3);
    e.Stunned = 50;
    for (int frame = 0; frame < 50; ++frame) {
        MoveEnemies();
        ShowElfs();  // counts the stun down
        ASSERT_EQ(SpawnNewEnemies, 0);
    }
    EXPECT_EQ(e.Stunned, 0);
    EXPECT_EQ(e.StuckAtSameCoordsCounter, 3);
    for (int frame = 4; frame <= 9; ++frame) {
        MoveEnemies();
        ASSERT_EQ(SpawnNewEnemies, 0) << "frame " << frame;
    }
    SoundON = 1;
    MoveEnemies();  // the 10th unstunned frame of standing
    EXPECT_EQ(SpawnNewEnemies, 1);
    EXPECT_EQ(elftest::Plays("snd\\teleport.ogg"), 1);
    ASSERT_EQ(elfs_list.size(), 1u);
    EXPECT_GT(elfs_list.front().Xpos, 1024);
    EXPECT_EQ(elfs_list.front().StuckAtSameCoordsCounter, 0);
}

TEST_F(MovementTest, OffPathCountNeverResetsAndRemovesAtThirtyOne) {
    std::string row(60, '.');
    std::string path = std::string(40, '.') + std::string(20, '#');
    DrawPathMap({row, path, row});
    elfs& e = PlaceElf(10, 1, ">");
    const std::string eName = e.dims;
    for (int frame = 1; frame <= 20; ++frame) {
        MoveEnemies();
        offtherailscheck();
    }
    EXPECT_EQ(e.RailCheck, 20);
    // Ten frames on the path count nothing and reset nothing.
    e.Xpos = 40;
    for (int frame = 0; frame < 10; ++frame) {
        MoveEnemies();
        offtherailscheck();
    }
    EXPECT_EQ(e.RailCheck, 20);
    // Back on the background: removed at the end of its 11th further frame there.
    e.Xpos = 5;
    for (int frame = 1; frame <= 10; ++frame) {
        MoveEnemies();
        offtherailscheck();
        ASSERT_EQ(elfs_list.size(), 1u);
        ASSERT_TRUE(elftest::IsFirst(eName));
    }
    MoveEnemies();
    offtherailscheck();
    ASSERT_EQ(elfs_list.size(), 1u);
    EXPECT_GT(elfs_list.front().Xpos, 1024);
    EXPECT_EQ(elfs_list.front().RailCheck, 0);
}

TEST_F(MovementTest, OffPathCheckReachesAReplacementUnlessTheLastElfWasRemoved) {
    DrawPathMap({".....", ".###.", "....."});
    // Two elves on the background, the first about to be removed.
    elfs& first = PlaceElf(0, 0, "");
    first.RailCheck = 30;
    elfs& second = PlaceElf(4, 0, "");
    const std::string secondName = second.dims;
    second.RailCheck = 5;
    // The replacement lands on the real map's spawn point; on this map that pixel is
    // background, so the walk visibly reaches it and counts it.
    offtherailscheck();
    ASSERT_EQ(elfs_list.size(), 2u);
    EXPECT_TRUE(elftest::IsFirst(secondName));
    EXPECT_EQ(second.RailCheck, 6);
    EXPECT_EQ(elfs_list.back().RailCheck, 1);

    // Now the last elf goes: its replacement is not visited in the same pass.
    elfs_list.back().RailCheck = 30;
    offtherailscheck();
    ASSERT_EQ(elfs_list.size(), 2u);
    EXPECT_EQ(second.RailCheck, 7);
    EXPECT_EQ(elfs_list.back().RailCheck, 0);
}

}  // namespace
