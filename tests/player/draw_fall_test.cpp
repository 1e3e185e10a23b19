// Drawing the hero in his three modes, the last good grid cell, the centring on a lift and
// the fatal fall.
#include <cstring>

#include "hero_fixture.h"

using namespace herotest;

namespace {

// True when every opaque pixel of the hero's sprite cell shows on the target at (x, y).
bool CellShownAt(int cell, int x, int y) {
    // Counts the sprite's opaque pixels over the 64 by 64 cell and fails on the first mismatch. A
    // cell with no opaque pixel returns false, so an empty or wrong cell can never pass by
    // default.
    int opaque = 0;
    for (int py = 0; py < 64; ++py)
        for (int px = 0; px < 64; ++px) {
            if (!ImagePixelOpaque(SantaGFX, cell, px, py)) continue;
            ++opaque;
            if (harness::TargetPixel(x + px, y + py) != ImagePixel(SantaGFX, cell, px, py)) return false;
        }
    return opaque > 0;
}

// Masking with 0xFFFFFF drops the top byte, so only the colour bytes count. After Cls every pixel
// of the 64 by 64 area must still be black.
bool NothingDrawnAt(int x, int y) {
    for (int py = 0; py < 64; ++py)
        for (int px = 0; px < 64; ++px)
            if ((harness::TargetPixel(x + px, y + py) & 0xFFFFFF) != 0) return false;
    return true;
}

TEST_F(HeroTest, DrawPlayerChoosesTheCellOfEachPose) {
    struct Case {
        const char* name;
        int mode, x, y, direction, carried, moved, frame, usingAxe, status, grabbing, onLift;
        float liftFrame;
        int cart;
        int wantCell, wantX, wantY;  // wantCell -1: nothing drawn
    } cases[] = {
        {"standing right", 0, 84, 656, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 84, 656},
        {"walking left", 0, 84, 656, 1, 0, 1, 2, 0, 0, 0, 0, 0, 0, 7, 84, 656},
        {"axe, standing left", 0, 84, 656, 1, 3, 0, 2, 0, 0, 0, 0, 0, 0, 30, 84, 656},
        {"axe, walking right", 0, 84, 656, 0, 3, 1, 3, 0, 0, 0, 0, 0, 0, 28, 84, 656},
        {"axe on a ladder", 0, 141, 600, 4, 3, 1, 1, 0, 0, 0, 0, 0, 0, 21, 141, 600},
        {"swinging at the wall", 0, 823, 560, 1, 3, 0, 0, 1, 0, 0, 0, 0, 0, 18, 823, 560},
        {"no axe, UsingAxe left over", 0, 84, 656, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 84, 656},
        {"carried by a lift, left", 0, 1440, 300, 1, 0, 0, 0, 0, 0, 0, 1, 2.25f, 0, 67, 1440 - 1024 + 2, 300},
        {"lift frame without a lift step", 0, 1440, 300, 0, 0, 0, 0, 0, 0, 0, 0, 2.25f, 0, 0, 416, 300},
        {"hanging, right", 0, 235, 656, 0, 0, 0, 0, 0, 1, 3, 0, 0, 0, 42, 235, 658},
        {"riding a cart", 0, 235, 656, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, -1, 235, 656},
        {"dying left", 1, 300, 656, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 52, 290, 656},
        {"dying on a ladder", 1, 141, 600, 4, 0, 0, 1, 0, 0, 0, 0, 0, 0, 36, 151, 600},
        {"falling right", 2, 1424, 100, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 56, 1424 - 1024 + 16, 100},
    };
    for (const Case& c : cases) {
        // Each case calls SetUp again so that no state from the previous case carries over.
        SetUp();
        PlayerX = c.x, PlayerY = c.y, SantaDirection = c.direction, CarryingItem = c.carried;
        HasSantaMoved = c.moved, PlayerFrame = c.frame, UsingAxe = c.usingAxe, PlayerStatus = c.status;
        GrabbingDirection = c.grabbing, PlayerOnLift = c.onLift, PlayerOnLiftFrame = c.liftFrame;
        ManInMineCart = c.cart, Dead = c.mode == 1 ? 5 : 0;
        // Screen is 1 past x 995, so screen-one cases give the expected x in screen pixels. For
        // example, 1440 - 1024 = 416, plus 2 on a lift step gives 418.
        Screen = PlayerX > 995 ? 1 : 0;
        // Fixed axe animation values, so that every case starts from the same axe state.
        PlayerAxeFrame = 2, PlayerAxeFrameDelay = 9;
        Cls();
        DrawPlayer(c.mode);
        // wantX is a map column here, so it is moved onto the screen the same way before the
        // check.
        if (c.wantCell < 0)
            EXPECT_TRUE(NothingDrawnAt(c.wantX - 1024 * Screen, c.wantY)) << c.name;
        else
            EXPECT_TRUE(CellShownAt(c.wantCell, c.wantX, c.wantY)) << c.name;
    }
}

// The hero is at the start x 84. With the axe and facing left, AxeAdd becomes 25 and the barrow is
// put at 84 + 36 = 120.
TEST_F(HeroTest, AxeAddAndTheFollowingBarrowAreSetByTheGameLoopsDrawing) {
    CarryingItem = kCarryAxe, SantaDirection = kFacingLeft, WheelbarrowActive = 1, WheelbarrowX = 0;
    DrawPlayer(0);
    EXPECT_EQ(AxeAdd, 25);
    EXPECT_EQ(WheelbarrowX, 84 + 36);
    SantaDirection = kOnLadder;
    DrawPlayer(0);
    EXPECT_EQ(AxeAdd, 0);
    AxeAdd = 25;
    DrawPlayer(1);
    EXPECT_EQ(AxeAdd, 25);  // the death and fall loops leave it alone
}

// Frame 3 with delay 5 plays the knock once. Drawing again without a step must not add a second
// play.
TEST_F(HeroTest, TheAxeKnocksTheFloorOncePerWalkingCycle) {
    CarryingItem = kCarryAxe, HasSantaMoved = 1, PlayerFrame = 3, PlayerFrameDelay = 5;
    DrawPlayer(0);
    EXPECT_EQ(Plays("FloorAxeHit"), 1);
    HasSantaMoved = 0;
    DrawPlayer(0);
    EXPECT_EQ(Plays("FloorAxeHit"), 1);
}

TEST_F(HeroTest, LastGoodCellTakesTheFirstOpenCandidateAndOutsideIsRock) {
    // The cases overwrite Grid, so it is copied here and written back at the end.
    float saved[GridWidth][GridHeight];
    std::memcpy(saved, Grid, sizeof Grid);
    struct Case {
        int y;
        std::vector<std::pair<int, int>> open;
        int wantX, wantY;
    } cases[] = {
        {656, {{2, 15}}, 2, 15},          // the start position: row 14 is rock, 15 the corridor
        {656, {{2, 15}, {2, 14}}, 2, 14},
        {656, {{2, 13}, {2, 15}}, 2, 13},
        {656, {}, 7, 7},                  // none open: kept
        {720, {{3, 0}}, 7, 7},            // rows 16 and 17 lie outside the grid
        {720, {{2, 15}}, 2, 15},
    };
    for (const Case& c : cases) {
        // Every cell is first made rock (1.0); then only the listed cells are opened (0.0).
        for (auto& column : Grid)
            for (float& cell : column) cell = 1.0f;
        for (auto [x, y] : c.open) Grid[x][y] = 0.0f;
        PlayerX = 84, PlayerY = c.y;
        // 7,7 is a marker: it stays when no candidate cell is open.
        LastGoodXcoord = 7, LastGoodYcoord = 7;
        DrawPlayer(3);  // any mode records the cell
        EXPECT_EQ(LastGoodXcoord, c.wantX) << "y " << c.y;
        EXPECT_EQ(LastGoodYcoord, c.wantY) << "y " << c.y;
    }
    std::memcpy(Grid, saved, sizeof Grid);
}

TEST_F(HeroTest, ALiftThatCarriesTheHeroCentresHimOnePixelAFrame) {
    // The cage centre is 1456 + 24 = 1480. The hero's centre starts at 1430 + 32 = 1462 and moves
    // one pixel a frame. After 17 frames PlayerX is 1447, and the 18th frame reaches 1448, where
    // 1448 + 32 equals the centre.
    lifts& lift = AddLiftAt(1456, 300, 2);
    PlayerLockedOnLift = 2;
    PlayerX = 1430, PlayerY = 298;
    DrawPlayer(0);
    EXPECT_EQ(PlayerX, 1431);
    // PlayerOnLiftFrame grows by 0.075 a frame. After 17 frames it is about 1.275, still under 2,
    // and it is set to 4 once he is centred.
    EXPECT_FLOAT_EQ(PlayerOnLiftFrame, 0.075f);
    for (int i = 0; i < 16; ++i) DrawPlayer(0);
    EXPECT_EQ(PlayerX, 1447);
    EXPECT_LT(PlayerOnLiftFrame, 2.0f);
    DrawPlayer(0);
    EXPECT_EQ(PlayerX + 32, lift.center);
    EXPECT_EQ(PlayerOnLiftFrame, 4.0f);

    // Not while the lift stands at a stop, nor once the hero is dead.
    PlayerX = 1430;
    // A non-zero pause means the lift stands at a stop, and no centring happens then.
    lift.pause = 100;
    DrawPlayer(0);
    EXPECT_EQ(PlayerX, 1430);
    lift.pause = 0;
    Dead = 1;
    DrawPlayer(1);
    EXPECT_EQ(PlayerX, 1430);
}

TEST_F(HeroTest, FallFromTheTopFloorIntoLiftShaftTwo) {
    PlayerX = 1422, PlayerY = 32;  // at speed 2 the next step probes column 1456
    CarryingItem = kCarryPresent, MoveSpeed = 2;
    Hold({kRight}, 1);
    ASSERT_EQ(Falling, 1);
    const int before = harness::FrameCount();
    PlayerFalling();
    // PlayerFalling runs its own frames, 138 in all, before he lands dead at y 584.
    EXPECT_EQ(harness::FrameCount() - before, 138);
    EXPECT_EQ(PlayerY, 584);
    EXPECT_EQ(Dead, 1);
    EXPECT_EQ(Falling, 1);
    EXPECT_EQ(Plays("DeadSND"), 1);
    EXPECT_EQ(Plays("HitMineCart"), 1);
    // What he carried falls on from where he landed.
    EXPECT_EQ(CarryingItem, kCarryNothing);
    // His hands are empty again, so his speed goes back to 3. The dropped present is placed 16
    // pixels into his cell and keeps falling.
    EXPECT_EQ(MoveSpeed, 3);
    ASSERT_FALSE(items_list.empty());
    EXPECT_EQ(items_list.back().x, PlayerX + 16);
    EXPECT_EQ(items_list.back().y, PlayerY + 16);
    EXPECT_EQ(items_list.back().falling, 1);
}

TEST_F(HeroTest, AFallWhoseProbeLeavesTheMapEndsAtTheBound) {
    // The probe column lies past the maps' right edge: never floor there.
    PlayerX = 2020, PlayerY = 32, Falling = 1;
    PlayerFalling();
    EXPECT_EQ(Dead, 1);
    // The fall stops in the first few pixels past y 720.
    EXPECT_GT(PlayerY, 720);
    EXPECT_LE(PlayerY, 724);
}

TEST_F(HeroTest, WithoutAFallPlayerFallingDoesNothing) {
    // SetUp leaves Falling at 0, so no frame runs and the hero stays at his start row 656.
    PlayerFalling();
    EXPECT_EQ(harness::FrameCount(), 0);
    EXPECT_EQ(PlayerY, 656);
    EXPECT_EQ(Dead, 0);
}

}  // namespace
