// Walking, drop edges, lifts under the feet, ladders and the level's right-hand exit, on the
// real colour maps with held keys.
#include "hero_fixture.h"

using namespace herotest;

namespace {

TEST_F(HeroTest, BothDirectionsHeldStepRightThenLeftInOneFrame) {
    Hold({kRight, kLeft}, 1);
    EXPECT_EQ(PlayerX, 84);
    EXPECT_EQ(PlayerY, 656);
    EXPECT_EQ(SantaDirection, kFacingLeft);
    EXPECT_EQ(HasSantaMoved, 1);
    EXPECT_EQ(StepSoundDelay, 2);
}

TEST_F(HeroTest, WalkingRightKeepsTheFloorAndAlternatesFootsteps) {
    // Speed 3: a footstep sounds on every 11th step, the second sound first.
    Hold({kRight}, 22);
    EXPECT_EQ(PlayerX, 84 + 22 * 3);
    EXPECT_EQ(PlayerY, 656);
    EXPECT_EQ(SantaDirection, kFacingRight);
    EXPECT_EQ(Plays("SnowStep2SND"), 1);
    EXPECT_EQ(Plays("SnowStep1SND"), 1);

    // With sound off no footstep plays and the count stands still.
    SoundON = 0;
    const int before = StepSoundDelay;
    Hold({kLeft}, 30);
    EXPECT_EQ(StepSoundDelay, before);
    EXPECT_EQ(Plays("SnowStep2SND") + Plays("SnowStep1SND"), 2);
}

TEST_F(HeroTest, RightStepWearsTheAxeLeftStepOnlyWhileItHasWear) {
    struct Case {
        int key, carried, life;
        int wantLife, wantCarried;
    } cases[] = {
        {kRight, 0, 0, -1, 0},   // wears even with nothing carried
        {kRight, 3, 0, 0, 0},    // the axe at 0 wears out and is gone in the same frame
        {kRight, 3, 50, 49, 3},
        {kLeft, 3, 0, 0, 3},     // a left step never takes it below 0
        {kLeft, 3, 50, 49, 3},
    };
    for (const Case& c : cases) {
        SetUp();
        PlayerX = 300;
        CarryingItem = c.carried;
        AxeLife = c.life;
        MoveSpeed = c.carried == 3 ? 2 : 3;
        Hold({c.key}, 1);
        EXPECT_EQ(AxeLife, c.wantLife) << "key " << c.key << " life " << c.life;
        EXPECT_EQ(CarryingItem, c.wantCarried) << "key " << c.key << " life " << c.life;
    }
}

// Top floor, walking right into lift shaft 2 (x 1456..1503) over its drop edge.
TEST_F(HeroTest, StepOntoADropEdgeFallsUnlessALiftFloorIsAtTheFeet) {
    struct Case {
        int liftY;  // 0: no lift
        int wantFalling;
    } cases[] = {{0, 1}, {34, 0}, {35, 1}, {33, 1}};
    for (const Case& c : cases) {
        SetUp();
        PlayerX = 1421, PlayerY = 32;
        if (c.liftY) AddLiftAt(1456, c.liftY, 2, 240);
        Hold({kRight, kLeft}, 1);
        // Falling, the left key does nothing; on the lift he steps back left, still on board.
        EXPECT_EQ(PlayerX, c.wantFalling ? 1424 : 1421) << "lift at " << c.liftY;
        EXPECT_EQ(PlayerY, 32) << "lift at " << c.liftY;
        EXPECT_EQ(Falling, c.wantFalling) << "lift at " << c.liftY;
        EXPECT_EQ(PlayerOnLift, 1 - c.wantFalling) << "lift at " << c.liftY;
    }
}

// Lift shaft 1's top: the walk band reaches over the drop edge, whose top row lies 4 pixels
// above the floor.  Without a lift the snap lifts him onto it and he falls; on the lift he
// stays at the lift's height.
TEST_F(HeroTest, WhereTheWalkBandOverlapsADropEdgeOnlyALiftSavesTheHero) {
    struct Case {
        int liftY, wantY, wantFalling;
    } cases[] = {{0, 28, 1}, {34, 32, 0}};
    for (const Case& c : cases) {
        SetUp();
        PlayerX = 1065, PlayerY = 32;
        if (c.liftY) AddLiftAt(1096, c.liftY, 1, 240);
        Hold({kRight}, 1);
        EXPECT_EQ(PlayerX, 1068) << "lift at " << c.liftY;
        EXPECT_EQ(PlayerY, c.wantY) << "lift at " << c.liftY;
        EXPECT_EQ(Falling, c.wantFalling) << "lift at " << c.liftY;
    }
}

TEST_F(HeroTest, StandingStillOnADropEdgeStartsNoFall) {
    PlayerX = 1424, PlayerY = 32;
    Falling = 1;
    Controls();
    EXPECT_EQ(Falling, 0);
}

TEST_F(HeroTest, ALiftThatCarriesTheHeroLocksOutEveryKey) {
    PlayerX = 1440, PlayerY = 300;
    PlayerLockedOnLift = 2;
    FirePress();
    Hold({kLeft, kRight, kUp, kDown}, 5);
    EXPECT_EQ(PlayerX, 1440);
    EXPECT_EQ(PlayerY, 300);
    EXPECT_EQ(Screen, 1);
    EXPECT_EQ(KeyHit(kFire), 1);  // the press waits for the first frame that reads it
}

TEST_F(HeroTest, ClimbingUpLadderTwoCentresTheHeroOnePixelPerStep) {
    // Ladder 2's centre line is column 172, reached at PlayerX 141; start 5 pixels right of it.
    PlayerX = 146;
    Hold({kUp}, 5);
    EXPECT_EQ(PlayerX, 141);
    EXPECT_EQ(PlayerY, 656 - 15);
    EXPECT_EQ(SantaDirection, kOnLadder);
    Hold({kUp}, 10);
    EXPECT_EQ(PlayerX, 141);
    EXPECT_EQ(PlayerY, 656 - 45);

    // Both keys: one step up, then one step down from there.
    const int y = PlayerY;
    Hold({kUp, kDown}, 1);
    EXPECT_EQ(PlayerY, y);
    EXPECT_EQ(HasSantaMoved, 1);
}

TEST_F(HeroTest, PushingTheBarrowForbidsClimbing) {
    PlayerX = 146;
    WheelbarrowActive = 1;
    Hold({kUp}, 3);
    EXPECT_EQ(PlayerY, 656);
    EXPECT_EQ(SantaDirection, kFacingRight);
}

TEST_F(HeroTest, LadderFourFootDropsTheHeroDownHoleAToHisDeath) {
    // On the ladder's upper end on corridor 2's floor (row 240), centred.
    PlayerX = 549, PlayerY = 176;
    SantaDirection = kFacingLeft, PlayerFrame = 2, PlayerAxeFrame = 3;
    harness::Press(kDown);
    int frames = 0;
    while (Falling == 0 && frames < 40) {
        Controls();
        ++frames;
    }
    harness::Release(kDown);
    ASSERT_EQ(Falling, 1);
    EXPECT_EQ(SantaDirection, kFacingRight);
    EXPECT_EQ(PlayerFrame, 0);
    EXPECT_EQ(PlayerAxeFrame, 0);
    EXPECT_EQ(PlayerX, 549);
    EXPECT_GE(PlayerY + 63, 259);  // the feet are on the yellow foot

    PlayerFalling();
    EXPECT_EQ(Dead, 1);
    // He lands on corridor 16's floor, below the hole.
    EXPECT_GT(PlayerY + 64, 600);
    EXPECT_EQ(FindGround(PlayerX + 47, PlayerY + 64), 1);
    EXPECT_EQ(Plays("HitMineCart"), 1);
    EXPECT_EQ(Plays("DeadSND"), 1);
}

TEST_F(HeroTest, RightLimitAndTheLevelExitWithTheBarrow) {
    // A present still lying: the hero stops below 2000 + speed.
    PlayerX = 1950, PlayerY = 32;
    Hold({kRight}, 40);
    EXPECT_EQ(PlayerX, 2001);
    EXPECT_EQ(Screen, 1);

    // All delivered, hands empty: on to just below 2020 + speed, probing past the maps' edge.
    ItemsLeftToCollect = 0;
    Hold({kRight}, 40);
    EXPECT_EQ(PlayerX, 2022);
    EXPECT_EQ(PlayerY, 32);
    EXPECT_EQ(LevelCompleted, 0);  // without the barrow nothing is completed

    WheelbarrowActive = 1;
    const int x = PlayerX;
    Hold({kRight}, 1);
    EXPECT_EQ(LevelCompleted, 1);
    EXPECT_EQ(PlayerX, x);  // the frame that completes the level moves nothing
}

TEST_F(HeroTest, SnapToGroundStopsAtTheMapsLastRow) {
    // A ground map with nothing solid under the column: the hero keeps his row.
    TPixmap* ground = LevelGround;
    LevelGround = EnemyPaths;  // black but for thin lines left of column 1974
    PlayerX = 1990, PlayerY = 32;
    Hold({kRight}, 1);
    LevelGround = ground;
    EXPECT_EQ(PlayerX, 1993);
    EXPECT_EQ(PlayerY, 32);
}

TEST_F(HeroTest, ScreenFollowsTheHeroAcrossTheMiddle) {
    PlayerX = 990, PlayerY = 392;  // corridor 10, floor 456
    Hold({kRight}, 1);
    EXPECT_EQ(PlayerX, 993);
    EXPECT_EQ(Screen, 0);
    Hold({kRight}, 1);
    EXPECT_EQ(PlayerX, 996);
    EXPECT_EQ(Screen, 1);
    Hold({kLeft}, 1);
    EXPECT_EQ(Screen, 0);
}

}  // namespace
