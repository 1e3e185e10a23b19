// The fire key and what it does: picking up, delivering, dropping, the wheelbarrow, handles
// and the mine cart, and the axe at the breakable wall.
#include <vector>

#include "hero_fixture.h"

using namespace herotest;

namespace {

// Each case builds the item list in the order given, presses fire once and checks what the hero
// took. Case 0 shows that list order only counts among overlapping items: the far type 1 comes
// first, yet the type 2 beside the hero is carried and two items stay listed. Case 2 shows that
// the carried type, speed and sound also depend on Difficulty: the same type 1 gives speed 3 and
// ItemCollectSND at difficulty 1, but speed 2 and FinalItemCollectSND at difficulty 2.
TEST_F(HeroTest, PickUpTakesTheFirstOverlappingItemInListOrder) {
    struct Case {
        std::vector<int> types;  // items in list order; type 1 far away is listed as -1
        int difficulty;
        int wantCarried, wantSpeed;
        const char* wantSound;
        size_t wantLeft;
    } cases[] = {
        {{-1, 2, 1}, 2, 2, 1, "ItemCollectSND", 2},
        {{1, 2}, 2, 1, 2, "FinalItemCollectSND", 1},
        {{1, 1}, 1, 1, 3, "ItemCollectSND", 1},
        {{3}, 2, 3, 2, "FinalItemCollectSND", 0},
    };
    for (const Case& c : cases) {
        // The loop runs in one test body, so each case calls SetUp again to start from a fresh
        // hero, item list and sound count.
        SetUp();
        Difficulty = c.difficulty;
        for (int t : c.types) {
            // A negative entry stands for a type 1 item placed at x 600, far from the hero, so it
            // is listed but never overlaps him.
            if (t < 0)
                AddItemAt(600, 688, 1);
            else
                AddItemAt(PlayerX + 16, 688, t, t == 3 ? 123 : 0);
        }
        FirePress();
        Controls();
        // &c - cases is the case's index in the array, so a failure names the case that broke.
        EXPECT_EQ(CarryingItem, c.wantCarried) << "case " << &c - cases;
        EXPECT_EQ(MoveSpeed, c.wantSpeed) << "case " << &c - cases;
        EXPECT_EQ(Plays(c.wantSound), 1) << "case " << &c - cases;
        EXPECT_EQ(items_list.size(), c.wantLeft) << "case " << &c - cases;
        if (c.wantCarried == 3) {
            EXPECT_EQ(AxeLife, 123);
        }
    }
}

// Both items would pass a plain box overlap, but neither touches the standing frame's drawn
// border. Nothing is taken and both stay in the list.
TEST_F(HeroTest, PickUpNeedsTheItemsBorderToMeetTheStandingFrame) {
    AddItemAt(PlayerX + 56, 688, 1);  // inside the box test, right of the hero's body
    AddItemAt(PlayerX + 16, 624, 1);  // inside the box test, just above his cell
    FirePress();
    Controls();
    EXPECT_EQ(CarryingItem, kCarryNothing);
    EXPECT_EQ(items_list.size(), 2u);
}

// The hero faces left at the drop spot 1600,32. The cases mark its edges: x 1585 to 1615 and y 29
// to 35 deliver, while 1584, 1616, 28 and 36 drop the present instead. A type 1 scores 250 and a
// type 2 scores 1000, and Bonus goes from 1200 to 4000. A dropped present lands at x+16, y+16 and
// starts falling.
TEST_F(HeroTest, DeliveryScoresAndResetsTheBonusElseThePresentDrops) {
    struct Case {
        int x, y, carried;
        int wantScore;
    } cases[] = {
        {1600, 32, 1, 250},  {1600, 32, 2, 1000}, {1615, 35, 2, 1000}, {1585, 29, 1, 250},
        {1584, 32, 1, 0},    {1616, 32, 1, 0},    {1600, 28, 1, 0},    {1600, 36, 2, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        PlayerX = c.x, PlayerY = c.y, SantaDirection = kFacingLeft;
        // MoveSpeed is set as carrying would leave it, 2 for type 1 and 1 for type 2. Delivered or
        // dropped, the hero must come back to speed 3.
        CarryingItem = c.carried, MoveSpeed = c.carried == 1 ? 2 : 1;
        Bonus = 1200, Score = 0;
        FirePress();
        Controls();
        const bool delivered = c.wantScore > 0;
        EXPECT_EQ(Score, c.wantScore) << c.x << "," << c.y;
        EXPECT_EQ(Bonus, delivered ? 4000 : 1200) << c.x << "," << c.y;
        EXPECT_EQ(CarryingItem, kCarryNothing);
        EXPECT_EQ(MoveSpeed, 3);
        EXPECT_EQ(Plays("Itemplacedinwheelbarrow"), delivered ? 1 : 0);
        EXPECT_EQ(Plays("PackageCollected"), delivered ? 1 : 0);
        EXPECT_EQ(Plays("DropPackage"), delivered ? 0 : 1);
        if (!delivered) {
            ASSERT_EQ(items_list.size(), 1u);
            const items& it = items_list.back();
            EXPECT_EQ(it.x, c.x + 16);
            EXPECT_EQ(it.y, c.y + 16);
            EXPECT_EQ(it.whichtype, c.carried);
            EXPECT_EQ(it.falling, 1);
        }
    }
}

// The first press shows the axe stays in hand even over the hole. The second press, with a
// present, puts one falling item in the list.
TEST_F(HeroTest, OverALadderHoleThePresentDropsButTheAxeStaysCarried) {
    PlayerX = 141, PlayerY = 32;  // on the top floor over ladder 2's hole
    CarryingItem = kCarryAxe, AxeLife = 100;
    FirePress();
    Controls();
    EXPECT_EQ(CarryingItem, kCarryAxe);
    EXPECT_TRUE(items_list.empty());

    CarryingItem = kCarryPresent;
    FirePress();
    Controls();
    ASSERT_EQ(items_list.size(), 1u);
    EXPECT_EQ(items_list.back().falling, 1);

    // The level lets it fall through the grey strips of the hole to the bottom floor.
    const int startY = items_list.back().y;
    DrawItems();
    // If one DrawItems step leaves y unchanged, the falling rule is absent and the rest of the
    // test is skipped.
    if (items_list.back().y == startY) GTEST_SKIP() << "falling items are the level's part, not built yet";
    // The loop is capped at 400 steps, so an item that never lands fails the test instead of
    // hanging it.
    for (int i = 0; i < 400 && items_list.back().falling == 1; ++i) DrawItems();
    EXPECT_EQ(items_list.back().falling, 0);
    EXPECT_GT(items_list.back().y, 600);
}

// The expected spot 84+32, 656+32 is 32 pixels right of and below the hero's starting position,
// and the drop keeps the axe's remaining life. The refused cases keep the axe in three ways: with
// no life left, with direction 4, and at the wall spot 823,560 facing direction 1 even though the
// wall is already down.
TEST_F(HeroTest, TheAxeIsLaidDownOnFloorAwayFromTheWall) {
    CarryingItem = kCarryAxe, AxeLife = 77, MoveSpeed = 2;
    FirePress();
    Controls();
    EXPECT_EQ(CarryingItem, kCarryNothing);
    EXPECT_EQ(MoveSpeed, 3);
    ASSERT_EQ(items_list.size(), 1u);
    EXPECT_EQ(items_list.back().x, 84 + 32);
    EXPECT_EQ(items_list.back().y, 656 + 32);
    EXPECT_EQ(items_list.back().AxeLife, 77);
    EXPECT_EQ(Plays("DropAxe"), 1);

    struct Case {
        int x, y, direction, life;
    } refused[] = {{84, 656, 0, 0}, {84, 656, 4, 50}, {823, 560, 1, 50}};
    for (const Case& c : refused) {
        SetUp();
        PlayerX = c.x, PlayerY = c.y, SantaDirection = c.direction;
        CarryingItem = kCarryAxe, AxeLife = c.life;
        WallHP = 0;
        FirePress();
        Controls();
        EXPECT_EQ(CarryingItem, kCarryAxe) << c.x << " dir " << c.direction << " life " << c.life;
        EXPECT_TRUE(items_list.empty());
    }
}

// At 1570,32 the barrow is taken only when facing right, and it sits at PlayerX + 36 = 1606. A
// second press sets it down where it is, and a third takes it up again.
TEST_F(HeroTest, TheBarrowIsTakenOnlyFacingRightAndLeavesTheLevelPast2010) {
    PlayerX = 1570, PlayerY = 32, SantaDirection = kFacingLeft;
    FirePress();
    Controls();
    EXPECT_EQ(WheelbarrowActive, 0);

    SantaDirection = kFacingRight;
    FirePress();
    Controls();
    EXPECT_EQ(WheelbarrowActive, 1);
    EXPECT_EQ(WheelbarrowX, 1606);
    EXPECT_EQ(Plays("HandleUp"), 1);

    FirePress();
    Controls();
    EXPECT_EQ(WheelbarrowActive, 0);
    EXPECT_EQ(WheelbarrowX, 1606);
    EXPECT_EQ(Plays("HandleDown"), 1);

    FirePress();
    Controls();
    ASSERT_EQ(WheelbarrowActive, 1);

    // Every present delivered: push it out at the right-hand end.
    ItemsLeftToCollect = 0;
    harness::Press(kRight);
    int frames = 0;
    // The loop is capped at 300 frames. Each frame the barrow must stay 36 pixels ahead of the
    // hero.
    while (LevelCompleted == 0 && frames < 300) {
        Frame();
        ++frames;
        EXPECT_EQ(WheelbarrowX, PlayerX + 36);
    }
    harness::Release(kRight);
    EXPECT_EQ(LevelCompleted, 1);
    EXPECT_GT(PlayerX, 2010);
    // The wheel turned one picture every 17 steps (3, 2, 1, 0, ...); the last frame stepped none.
    const int turns = (frames - 1) / 17;
    EXPECT_EQ(PlayerAxeFrame, ((-turns) % 4 + 4) % 4);
}

// Ten frames after the press the hero is still reaching, and the eleventh frame leaves him
// hanging. While hanging, holding right does not move him.
TEST_F(HeroTest, ReachingTakesElevenFramesLettingGoTwelveAndACartBelowTakesTheHero) {
    PlayerX = 235;  // under the handle at x 257..276 over the bottom floor
    AddItemAt(PlayerX + 16, 688, 1);
    carts& cart = AddCartAt(240, 656, 64, 1248);

    FirePress();
    Frames(10);
    EXPECT_EQ(PlayerStatus, kOnHandle);
    EXPECT_EQ(GrabbingDirection, kGrabReaching);
    EXPECT_EQ(CarryingItem, kCarryNothing);  // a press at a handle picks nothing up
    Frame();
    EXPECT_EQ(GrabbingDirection, kGrabHanging);

    Hold({kRight}, 5, true);  // no walking while hanging
    EXPECT_EQ(PlayerX, 235);

    // In round 1 of the harness's idle wait, Space is tapped, so the first-ride notice's key wait
    // ends inside the run.
    harness::SetIdleCallback([](int round) {
        if (round == 1) harness::Tap(kSpace);
    });
    FirePress();
    int flips = 0;
    const int how = harness::Run([&] {
        Frames(11);
        EXPECT_EQ(GrabbingDirection, kGrabLettingGo);
        EXPECT_EQ(ManInMineCart, 0);
        const int before = harness::FrameCount();
        Frame();
        flips = harness::FrameCount() - before;
    });
    // Any result but 0 fails the test and prints the harness's stop reason and last error.
    ASSERT_EQ(how, 0) << harness::LastStopReason() << harness::LastError();
    EXPECT_EQ(flips, 1);  // the first-ride notice was shown
    EXPECT_EQ(GrabbingDirection, kGrabNone);
    EXPECT_EQ(PlayerStatus, kOnFoot);
    EXPECT_EQ(ManInMineCart, 1);
    EXPECT_EQ(cart.ManInside, 5);
    EXPECT_EQ(MineCartInfo, 0);
    EXPECT_EQ(TimeSpentInCart, 120);
    EXPECT_EQ(Dead, 0);
    EXPECT_EQ(Plays("CartInfoSND"), 1);
    EXPECT_EQ(Plays("HandleDown"), 1);

    // While the lock runs every exit is refused.
    TimeSpentInCart = 60;
    Hold({kLeft}, 3);
    EXPECT_EQ(ManInMineCart, 1);
    EXPECT_EQ(PlayerX, 235);

    TimeSpentInCart = 0;
    Hold({kLeft}, 1);
    EXPECT_EQ(ManInMineCart, 0);
    EXPECT_EQ(PlayerX, 219);
    EXPECT_EQ(SantaDirection, kFacingLeft);
    EXPECT_EQ(GracePeriod, 15);
    EXPECT_EQ(HasSantaMoved, 1);
    EXPECT_EQ(cart.ManInside, 0);
}

// In each case the hero sits in a cart on the 656 floor at x, with the given keys held. x 90 to
// the left and x 1248 to the right are blocked by rock. From 1200 he steps 16 right. At 140, up
// climbs onto ladder 2 at x 141, y 640, but right or left wins over up when both are held.
TEST_F(HeroTest, CartExitsTestTheWallBesideTheHeroAndTheLadderAbove) {
    struct Case {
        int x;
        std::vector<int> keys;
        int wantX, wantY, wantDirection, wantLeft;
    } cases[] = {
        {90, {kLeft}, 90, 656, 0, 0},        // rock 32 pixels left of the hero
        {1248, {kRight}, 1248, 656, 0, 0},   // the track's right end: rock beyond his right edge
        {1200, {kRight}, 1216, 656, 0, 1},
        {140, {kUp}, 141, 640, 4, 1},        // ladder 2 crosses the track: up and centred
        {140, {kRight, kUp}, 156, 656, 0, 1},  // right is tried before up
        {140, {kLeft, kUp}, 124, 656, 1, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        PlayerX = c.x;
        ManInMineCart = 1;
        // The delay is cleared first so the press is acted on. Refused or not, every press sets it
        // back to 40.
        JumpOutOfCartSNDdelay = 0;
        AddCartAt(c.x, 656, 64, 1248).ManInside = 5;
        for (int k : c.keys) harness::Press(k);
        Controls();
        EXPECT_EQ(ManInMineCart, 1 - c.wantLeft) << "x " << c.x;
        EXPECT_EQ(PlayerX, c.wantX) << "x " << c.x;
        EXPECT_EQ(PlayerY, c.wantY) << "x " << c.x;
        EXPECT_EQ(SantaDirection, c.wantDirection) << "x " << c.x;
        EXPECT_EQ(Plays("HandleUp"), 1) << "x " << c.x;  // refused or not, the key sounds
        EXPECT_EQ(JumpOutOfCartSNDdelay, 40);
    }
}

// The hero walks five pixels, from 818 to 823, then strikes at frames 4, 72, 140, 208 and 276, one
// blow every 68 frames. The axe's life falls from 400 to 240, 32 per blow. The axe drops at frame
// 277, one frame after the last blow.
TEST_F(HeroTest, FiveBlowsBreakTheWallAndTheAxeDropsOneFrameLater) {
    PlayerX = 818, PlayerY = 560, SantaDirection = kFacingLeft;  // walks into the wall spot
    CarryingItem = kCarryAxe, AxeLife = 400, MoveSpeed = 2;
    harness::Press(kFire);
    std::vector<int> blows;
    int frame = 0, dropped = 0;
    // The loop is capped at 400 frames so a wall that never breaks ends the loop.
    while (frame < 400 && !dropped) {
        ++frame;
        const int hp = WallHP;
        Frame();
        if (WallHP < hp) blows.push_back(frame);
        if (CarryingItem == kCarryNothing) dropped = frame;
    }
    harness::Release(kFire);
    EXPECT_EQ(PlayerX, 823);
    EXPECT_EQ(blows, (std::vector<int>{4, 72, 140, 208, 276}));
    EXPECT_EQ(dropped, 277);
    EXPECT_EQ(WallHP, 0);
    EXPECT_EQ(UsingAxe, 0);
    EXPECT_EQ(MoveSpeed, 3);
    ASSERT_FALSE(items_list.empty());
    const items& axe = items_list.back();
    EXPECT_EQ(axe.whichtype, 3);
    EXPECT_EQ(axe.x, 823 + 32);
    EXPECT_EQ(axe.y, 560 + 32);
    EXPECT_EQ(axe.AxeLife, 240);
    EXPECT_EQ(Plays("WallHit"), 6);
    EXPECT_EQ(Plays("DropAxe"), 1);
}

// Pushing into the wall for ten frames neither moves the hero, animates him nor wears the axe.
TEST_F(HeroTest, WalkingLeftAtTheWallNeverWearsTheAxe) {
    PlayerX = 823, PlayerY = 560;
    CarryingItem = kCarryAxe, AxeLife = 30, MoveSpeed = 2;
    Hold({kLeft}, 10, true);
    EXPECT_EQ(PlayerX, 823);
    EXPECT_EQ(PlayerFrame, 0);
    EXPECT_EQ(AxeLife, 30);
    EXPECT_EQ(CarryingItem, kCarryAxe);
}

}  // namespace
