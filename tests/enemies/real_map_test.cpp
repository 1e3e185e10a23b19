// Elves on the real path map and with the real sprite sheets: walking the network, the
// arcs, the recovery examples, drawing, the axe and the catch.
#include <gtest/gtest.h>

#include "elf_fixture.h"
#include "level/level.h"
#include "harness/harness.h"
#include "support/routing.h"

namespace {

using elftest::PlaceElf;

// Each test starts from a reset world with the real sprite sheets and path map loaded and the
// junction list built from the tables. TearDown resets again, so no elf, item or flag carries over
// into the next test.
class RealMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        elftest::ResetWorld();
        elftest::LoadRealAssets();
        LoadRoutingFromTables();
    }
    void TearDown() override { elftest::ResetWorld(); }

    // The elf calls of one frame of play, in the game loop's order.
    static void Frame() {
        // This is the order that the single-step tests below also follow when they call the steps
        // one by one. Moving comes first, then drawing, which also advances the animation and the
        // stun count, and the off-rails check comes last.
        MoveEnemies();
        ShowElfs();
        offtherailscheck();
    }
    static int PixelAt(const elfs& e) { return ReadPixel(EnemyPaths, e.Xpos, e.Ypos); }
};

// With seed 8, 300 spawns cover the spawn points many times over. Each spawn must stand on a path
// pixel with path beside it on at least one side, so that it can start walking left or right.
TEST_F(RealMapTest, SpawnPointsLieOnHorizontalPathsAwayFromJunctions) {
    SeedRnd(8);
    // The second argument 0 places elves on either half. The value 1 is used for replacements,
    // which go on the hidden half.
    AddEnemies(300, 0);
    for (const elfs& e : elfs_list) {
        EXPECT_EQ(PixelAt(e), pathmask) << e.Xpos << "," << e.Ypos;
        EXPECT_TRUE(ReadPixel(EnemyPaths, e.Xpos - 1, e.Ypos) == pathmask ||
                    ReadPixel(EnemyPaths, e.Xpos + 1, e.Ypos) == pathmask)
            << e.Xpos << "," << e.Ypos;
    }
}

// Every junction pixel of the path map is one junction of the list built from the table, and
// every junction of the list stands on one: the table and the map agree both ways.
TEST_F(RealMapTest, JunctionPixelsAreExactlyTheTable) {
    // The list holds 61 entries, including the placeholder with id 25. The scan below covers the
    // whole 2048 by 768 map, which spans both screen halves.
    ASSERT_EQ(junctions_list.size(), 61u);
    for (const junctions& j : junctions_list)
        EXPECT_EQ(ReadPixel(EnemyPaths, j.xpixel, j.ypixel), nodemask) << "junction " << j.id;
    int nodes = 0;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 2048; ++x)
            if (ReadPixel(EnemyPaths, x, y) == nodemask) {
                ++nodes;
                int matches = 0;
                // Requiring exactly one match catches both a junction pixel missing from the list
                // and two list entries on the same pixel.
                for (const junctions& j : junctions_list) matches += j.xpixel == x && j.ypixel == y;
                EXPECT_EQ(matches, 1) << x << "," << y;
            }
    EXPECT_EQ(nodes, 61);
}

// Each arc is given by its left foot and its top row. The elf starts 12 rows below the top and
// walks right one pixel a frame. It rises to the top and comes back down, without stepping off the
// path and without its animation or direction changing.
TEST_F(RealMapTest, CrossingAnArcTakesSeventyFramesHeldInStride) {
    struct Arc {
        int left, top;
    };
    for (const Arc arc : {Arc{1052, 20}, Arc{1414, 20}, Arc{1414, 98}, Arc{1176, 380}}) {
        SCOPED_TRACE(arc.left * 1000 + arc.top);
        elftest::ResetWorld();
        // For example, the arc {1052, 20} starts at (1052, 32). After 70 frames it ends at (1122,
        // 32), and the highest row it reached is 20.
        const int row = arc.top + 12;
        elfs& e = PlaceElf(arc.left, row, ">");
        ASSERT_EQ(PixelAt(e), pathmask);
        int highest = row;
        for (int frame = 1; frame <= 70; ++frame) {
            Frame();
            ASSERT_EQ(elfs_list.size(), 1u) << "frame " << frame;
            ASSERT_NE(PixelAt(e), backmask) << "frame " << frame;
            // The animation frame is held at 1 for the whole crossing; this is the stride that the
            // test name refers to.
            EXPECT_EQ(e.frame, 1) << "frame " << frame;
            EXPECT_EQ(e.moves, ">");
            if (e.Ypos < highest) highest = e.Ypos;
        }
        EXPECT_EQ(e.Xpos, arc.left + 70);
        EXPECT_EQ(e.Ypos, row);
        EXPECT_EQ(highest, arc.top);
        // A RailCheck of 0 shows that the off-rails counter never rose while the elf was on the
        // arc.
        EXPECT_EQ(e.RailCheck, 0);
    }
}

// From every real junction, each direction that has path leading away is walked until the elf
// reaches a junction pixel. The placeholder with id 25 is skipped because it has no place on the
// map.
TEST_F(RealMapTest, EveryPathOutOfAJunctionLeadsToAnotherJunction) {
    for (const junctions& j : junctions_list) {
        if (j.id == 25) continue;
        struct Way {
            const char* moves;
            int dx, dy;
        };
        for (const Way way : {Way{"<", -1, 0}, Way{">", 1, 0}, Way{"^", 0, -1}, Way{"|", 0, 1}}) {
            const int nx = j.xpixel + way.dx, ny = j.ypixel + way.dy;
            const int next = ReadPixel(EnemyPaths, nx, ny);
            bool leaves = next == pathmask || next == nodemask;
            // A horizontal exit also counts when the next column has path one row up or down,
            // which is where a slope or an arc begins.
            if (way.dx != 0)
                leaves = leaves || ReadPixel(EnemyPaths, nx, ny - 1) == pathmask ||
                         ReadPixel(EnemyPaths, nx, ny + 1) == pathmask;
            if (!leaves) continue;
            SCOPED_TRACE(std::string("junction ") + std::to_string(j.id) + " " + way.moves);
            elftest::ResetWorld();
            elfs& e = PlaceElf(j.xpixel, j.ypixel, way.moves);
            // The name is kept so that each frame can confirm the same elf is still first in the
            // list, and so that it was not removed and replaced.
            const std::string eName = e.dims;
            int frame = 0;
            // Capping the walk at 2500 frames makes an endless walk fail instead of hanging the
            // test.
            for (; frame < 2500; ++frame) {
                MoveEnemies();
                ASSERT_EQ(elfs_list.size(), 1u);
                ASSERT_TRUE(elftest::IsFirst(eName));
                ASSERT_NE(PixelAt(e), backmask) << "at " << e.Xpos << "," << e.Ypos;
                if (PixelAt(e) == nodemask) break;
            }
            EXPECT_LT(frame, 2500);
            // Coming back to the starting pixel does not count as reaching another junction.
            EXPECT_FALSE(e.Xpos == j.xpixel && e.Ypos == j.ypixel);
        }
    }
}

// The elf walks left from x 7 and stops at the map edge. There the stuck and rail counters build
// up until MoveEnemies replaces it with a new elf on the right half.
TEST_F(RealMapTest, WalkingIntoTheLeftEdgeIsCaughtByTheStuckTest) {
    elfs& e = PlaceElf(7, 32, "<");
    const std::string name = e.dims;
    for (int frame = 1; frame <= 16; ++frame) {
        Frame();
        ASSERT_TRUE(elftest::IsFirst(name)) << "frame " << frame;
        // Seven frames at one pixel a frame take the elf from x 7 to x 0.
        if (frame == 7) {
            EXPECT_EQ(e.Xpos, 0);
        }
    }
    EXPECT_EQ(e.Xpos, 0);
    EXPECT_EQ(e.RailCheck, 16);
    // The count of 9 is frames 8 through 16, all spent at x 0.
    EXPECT_EQ(e.StuckAtSameCoordsCounter, 9);
    MoveEnemies();  // frame 17
    ASSERT_EQ(elfs_list.size(), 1u);
    EXPECT_FALSE(elftest::IsFirst(name));
    EXPECT_GT(elfs_list.front().Xpos, 1024);
}

// Here no path leads right from (1031, 176). The elf walks on regardless, and the off-rails check
// removes it during frame 31.
TEST_F(RealMapTest, SentRightWhereNoPathLeavesIsRemovedAfterThirtyOneFrames) {
    elfs& e = PlaceElf(1031, 176, ">");
    const std::string name = e.dims;
    for (int frame = 1; frame <= 30; ++frame) {
        Frame();
        ASSERT_TRUE(elftest::IsFirst(name)) << "frame " << frame;
    }
    EXPECT_EQ(e.RailCheck, 30);
    MoveEnemies();
    ShowElfs();
    // The elf has moved 31 pixels: 1031 + 31 = 1062. It is removed only in the check that follows,
    // after the move and the draw.
    EXPECT_EQ(e.Xpos, 1062);
    EXPECT_EQ(e.Ypos, 176);
    offtherailscheck();
    ASSERT_EQ(elfs_list.size(), 1u);
    EXPECT_FALSE(elftest::IsFirst(name));
    // The replacement elf stands on a path pixel on the right half.
    EXPECT_EQ(PixelAt(elfs_list.front()), pathmask);
    EXPECT_GT(elfs_list.front().Xpos, 1024);
}

// ---- drawing, stunning and catching ----

// True when every opaque pixel of the elf cell, placed at screen (x, y), shows on the target
// where it falls inside the screen; and some do.
bool DrawnAs(int cell, int x, int y) {
    // Pixels that fall off screen are skipped. Requiring at least one compared pixel makes a
    // placement that is wholly off screen fail, rather than pass with nothing checked.
    int compared = 0;
    for (int py = 0; py < 64; ++py)
        for (int px = 0; px < 64; ++px) {
            if (!ImagePixelOpaque(ElfGFX, cell, px, py)) continue;
            const int sx = x + px, sy = y + py;
            if (sx < 0 || sy < 0 || sx >= 1024 || sy >= 768) continue;
            if (harness::TargetPixel(sx, sy) != ImagePixel(ElfGFX, cell, px, py)) return false;
            ++compared;
        }
    return compared > 0;
}

// White colour and full alpha under alpha blending make the drawn pixels equal to the sprite
// sheet's, so that DrawnAs can compare them exactly.
TEST_F(RealMapTest, DrawnCellFollowsStateAndScreenHalf) {
    ASSERT_TRUE(Graphics(1024, 768, 0, 60, 0));
    SetBlend(ALPHABLEND);
    SetColor(255, 255, 255);
    SetAlpha(1.0f);
    struct Case {
        const char* what;
        int x, screen, dir, frame, stunned, dead, cell, drawnX;
    };
    // Examples of the chosen cell: dir 4 with frame 2 draws cell 6, dir 8 with frame 3 draws cell
    // 11, a stunned elf draws cell 18, and with the hero dead it draws cell 22. On screen 1, an
    // elf at x 1000 is drawn at 1000 - 1024 = -24. On screen 0, an elf at x 970 hangs over the
    // right edge.
    const Case cases[] = {
        {"walking left", 300, 0, 4, 2, 0, 0, 6, 300},
        {"climbing", 300, 0, 8, 3, 0, 0, 11, 300},
        {"stunned", 300, 0, 4, 2, 9, 0, 18, 300},
        {"watching the dead hero", 300, 0, 4, 2, 9, 1, 22, 300},
        {"left edge of the right half", 1000, 1, 0, 0, 0, 0, 0, -24},
        {"right edge of the left half", 970, 0, 0, 0, 0, 0, 0, 970},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        elftest::ResetWorld();
        Screen = c.screen;
        Dead = c.dead;
        elfs& e = PlaceElf(c.x, 300, ">");
        e.dir = c.dir;
        e.frame = c.frame;
        e.Stunned = c.stunned;
        Cls();
        ShowElfs();
        EXPECT_TRUE(DrawnAs(c.cell, c.drawnX, 300));
        // Each draw takes one off the stun count, so 9 becomes 8. While the hero is dead the count
        // stays where it is.
        EXPECT_EQ(e.Stunned, c.stunned > 0 && c.dead == 0 ? c.stunned - 1 : c.stunned);
    }
    Cls();
}

TEST_F(RealMapTest, ArcHoldBoundsAndTheAnimationCycle) {
    // The elf at x 1051 falls inside the arc's hold and the one at x 1050 does not.
    elfs& held = PlaceElf(1051, 32, ">");
    elfs& free = PlaceElf(1050, 32, ">");
    elfs& stunned = PlaceElf(1060, 30, ">");
    stunned.Stunned = 10;
    free.frame = 3;
    free.framedelay = 10;
    stunned.frame = 2;
    ShowElfs();
    EXPECT_EQ(held.frame, 1);
    EXPECT_EQ(free.frame, 0);  // passed 10: stepped, 4 wrapped to 0
    EXPECT_EQ(free.framedelay, 0);
    // A stunned elf is not animated, even inside the arc, but its stun still counts down.
    EXPECT_EQ(stunned.frame, 2);
    EXPECT_EQ(stunned.Stunned, 9);
}

// Both elves stand on the hero. The first meets the axe and is stunned, which uses up the axe,
// adds score and sets MoveSpeed back to 3. The second then catches the hero in the same call.
TEST_F(RealMapTest, AxeStunsTheFirstElfAndTheSecondCatches) {
    PlayerX = 500;
    PlayerY = 400;
    CarryingItem = kCarryAxe;
    AxeLife = 120;
    MoveSpeed = 2;
    elfs& first = PlaceElf(500, 400, ">");
    elfs& second = PlaceElf(500, 400, ">");
    // Sound must be on for the plays to be logged and counted.
    SoundON = 1;
    ShowElfs();
    EXPECT_EQ(elftest::Plays("snd\\Crunch.ogg"), 1);
    EXPECT_EQ(elftest::Plays("snd\\DeadSND.ogg"), 1);
    EXPECT_EQ(first.Stunned, 240);
    EXPECT_EQ(Score, 450);
    EXPECT_EQ(AxeLife, 0);
    EXPECT_EQ(CarryingItem, kCarryNothing);
    EXPECT_EQ(MoveSpeed, 3);
    EXPECT_EQ(second.Stunned, 0);
    EXPECT_EQ(Dead, 1);
    EXPECT_TRUE(items_list.empty());  // the axe is used up, not dropped
}

TEST_F(RealMapTest, StunnedElfCountsDownAndCatchesAgain) {
    PlayerX = 500;
    PlayerY = 400;
    elfs& e = PlaceElf(500, 400, ">");
    e.Stunned = 3;
    // The stun count goes from 3 to 2 to 1 over two draws, with no catch while the elf is stunned.
    ShowElfs();
    ShowElfs();
    EXPECT_EQ(e.Stunned, 1);
    EXPECT_EQ(Dead, 0);
    ShowElfs();  // drawn stunned, reaches 0 and catches in the same call
    EXPECT_EQ(e.Stunned, 0);
    EXPECT_EQ(Dead, 1);
    // While the hero is dead nothing counts down and nobody is tested.
    e.Stunned = 7;
    CarryingItem = kCarryAxe;
    ShowElfs();
    EXPECT_EQ(e.Stunned, 7);
    EXPECT_EQ(CarryingItem, kCarryAxe);
    EXPECT_EQ(Score, 0);
}

// The hero is not caught while hanging from a handle or riding a cart. When caught carrying the
// big present, the hero drops it as a falling item.
TEST_F(RealMapTest, CatchGuardsAndTheDroppedLoad) {
    PlayerX = 500;
    PlayerY = 400;
    PlaceElf(500, 400, ">");
    struct Guard {
        const char* what;
        int grabbing, cart;
    };
    for (const Guard g : {Guard{"hanging from a handle", 1, 0}, Guard{"riding a cart", 0, 5}}) {
        SCOPED_TRACE(g.what);
        GrabbingDirection = g.grabbing;
        ManInMineCart = g.cart;
        ShowElfs();
        EXPECT_EQ(Dead, 0);
    }
    GrabbingDirection = kGrabNone;
    ManInMineCart = 0;
    CarryingItem = kCarryBigPresent;
    MoveSpeed = 1;
    SoundON = 1;
    ShowElfs();
    EXPECT_EQ(elftest::Plays("snd\\DeadSND.ogg"), 1);
    EXPECT_EQ(elftest::Plays("snd\\DropPackage.ogg"), 1);
    EXPECT_EQ(Dead, 1);
    EXPECT_EQ(CarryingItem, kCarryNothing);
    EXPECT_EQ(MoveSpeed, 3);
    ASSERT_EQ(items_list.size(), 1u);
    // The drop lands 16 pixels right of and below the hero: 500 + 16 = 516 and 400 + 16 = 416.
    EXPECT_EQ(items_list.front().x, 516);
    EXPECT_EQ(items_list.front().y, 416);
    EXPECT_EQ(items_list.front().whichtype, 2);
    EXPECT_EQ(items_list.front().falling, 1);
    // An elf far away never catches.
    elftest::ResetWorld();
    PlaceElf(900, 100, ">");
    ShowElfs();
    EXPECT_EQ(Dead, 0);
}

}  // namespace
