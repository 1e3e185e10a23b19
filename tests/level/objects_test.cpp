// The level's objects called frame by frame on a prepared state: items, the end-of-level
// notice, carts, lifts, particles and poofs.
#include <set>

#include "level_fixture.h"

namespace {

// True when some pixel of the band shows yellow-tinted text drawn over black.
bool YellowTextIn(int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; y += 1)
        for (int x = x0; x < x1; x += 1) {
            const unsigned p = unsigned(harness::TargetPixel(x, y));
            const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            if (r > 40 && g > 40 && b < 24) return true;
        }
    return false;
}

}  // namespace

TEST_F(LevelTest, DroppedPresentFallsFourPixelsLandsAndStunsTwoElvesAtOnce) {
    items_list.clear();
    elfs_list.clear();
    // Dropped by a hero standing at the start (84, 656): the column x + 16 is open down to
    // the bottom floor at row 720.
    AddItems(100, 672, 1, 1);
    elfs_list.push_back(ElfAt(90, 640));
    elfs_list.push_back(ElfAt(80, 650));
    elfs_list.push_back(ElfAt(85, 645, 100));  // already stunned: passed over
    const int scoreBefore = Score;

    const int expectY[4] = {676, 680, 684, 689};
    for (int frame = 0; frame < 4; ++frame) {
        DrawItems();
        ASSERT_EQ(items_list.front().y, expectY[frame]) << frame;
        EXPECT_EQ(ItemsLeftToCollect, 1);  // a falling present still counts
    }
    const items& landed = items_list.front();
    EXPECT_EQ(landed.falling, 0);
    EXPECT_EQ(landed.bounce, 270);
    EXPECT_EQ(landed.y + 31, 720);
    EXPECT_EQ(harness::CountPlays("snd\\FallingItemLands.ogg"), 1);

    auto elf = elfs_list.begin();
    EXPECT_EQ((elf++)->Stunned, 240);
    EXPECT_EQ((elf++)->Stunned, 240);
    EXPECT_EQ(elf->Stunned, 100);
    EXPECT_EQ(Score - scoreBefore, 600);
    EXPECT_EQ(harness::CountPlays("snd\\Crunch.ogg"), 2);

    // A lying item never stuns.
    elfs_list.push_back(ElfAt(90, 650));
    DrawItems();
    EXPECT_EQ(elfs_list.back().Stunned, 0);
    EXPECT_EQ(Score - scoreBefore, 600);
}

// An item lying still bobs on the sine of its bounce phase, which moves on by 6 each frame,
// from 8 pixels above where it rests to 8 below; an axe, and an item falling, stay 8 pixels
// up.  Found where the player sees it: the top row of the item drawn on a cleared target.
TEST_F(LevelTest, AnItemIsDrawnAtItsBobHeight) {
    struct Case {
        const char* what;
        int type, falling, bounce;  // bounce before the frame moves it on
        int bob;                    // pixels up from its place
    };
    const Case cases[] = {
        {"a present at the top of its bob", kCarryPresent, 0, 84, 8},
        {"a present half way down", kCarryPresent, 0, 174, 0},
        {"a present at the bottom", kCarryPresent, 0, 264, -8},
        {"a present back at the start", kCarryPresent, 0, 354, 0},
        {"the big present at the top", kCarryBigPresent, 0, 84, 8},
        {"the big present at the bottom", kCarryBigPresent, 0, 264, -8},
        {"an axe", kCarryAxe, 0, 264, -8},
        {"a present falling", kCarryPresent, 1, 264, -8},
    };
    Screen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        items_list.clear();
        AddAxe(300, 400, 0);
        items& it = items_list.back();
        it.whichtype = c.type, it.falling = c.falling, it.bounce = c.bounce;
        const int cell = c.type > 3 ? 4 : c.type;
        int firstOpaqueRow = 0;
        while (firstOpaqueRow < ImageHeight(ItemsGFX)) {
            bool opaque = false;
            for (int x = 0; x < ImageWidth(ItemsGFX); ++x) opaque = opaque || ImagePixelOpaque(ItemsGFX, cell, x, firstOpaqueRow);
            if (opaque) break;
            ++firstOpaqueRow;
        }
        Cls();
        DrawItems();
        // Where it is after the frame's fall step; its bob was taken before it.
        const int expectedTop = items_list.back().y - 8 - c.bob + firstOpaqueRow;
        int top = -1;
        for (int y = 0; y < 768 && top < 0; ++y)
            for (int x = 300; x < 300 + ImageWidth(ItemsGFX) && top < 0; ++x)
                if ((unsigned(harness::TargetPixel(x, y)) & 0xFFFFFFu) != 0) top = y;
        EXPECT_EQ(top, expectedTop);
    }
}

TEST_F(LevelTest, ItemDroppedAtTheRightEdgeOfTheLevelStillLands) {
    items_list.clear();
    elfs_list.clear();
    AddItems(2040, 600, 2, 1);  // its probe column 2056 lies past the map
    for (int frame = 0; frame < 60 && items_list.front().falling; ++frame) DrawItems();
    EXPECT_EQ(items_list.front().falling, 0);
    EXPECT_LE(items_list.front().y + 31, 767);
}

TEST_F(LevelTest, OnlyPresentsLyingOrFallingCountAsLeftToCollect) {
    items_list.clear();
    AddItems(100, 100, 2, 0);
    AddAxe(200, 100, 50);
    AddItems(300, 100, 1, 0);
    DrawItems();
    EXPECT_EQ(ItemsLeftToCollect, 1);
    EXPECT_EQ(std::next(items_list.begin())->AxeLife, 50);
    items_list.clear();
    DrawItems();
    EXPECT_EQ(ItemsLeftToCollect, 0);
}

TEST_F(LevelTest, AllCollectedNoticeBlinksWithTheBlipAtFrame30) {
    items_list.clear();
    CarryingItem = kCarryNothing;
    GoToExit = 0;
    std::vector<int> blipCalls;
    for (int call = 1; call <= 130; ++call) {
        const int before = harness::CountPlays("snd\\BlipSND.ogg");
        Cls();
        DrawItems();
        CheckForEndOfLevel();
        if (harness::CountPlays("snd\\BlipSND.ogg") > before) blipCalls.push_back(call);
        if (call == 30 || call == 61) {
            EXPECT_FALSE(YellowTextIn(180, 25, 880, 45)) << call;
        }
        if (call == 31 || call == 60) {
            EXPECT_TRUE(YellowTextIn(180, 25, 880, 45)) << call;
        }
    }
    EXPECT_EQ(blipCalls, (std::vector<int>{30, 91}));
    int r, g, b;
    GetColor(r, g, b);
    EXPECT_EQ(r + g + b, 3 * 255);

    // While the hero holds something the counter stands still.
    const int frozen = GoToExit;
    CarryingItem = kCarryAxe;
    for (int i = 0; i < 10; ++i) CheckForEndOfLevel();
    EXPECT_EQ(GoToExit, frozen);
    // A present left in the level: no notice either.
    CarryingItem = kCarryNothing;
    AddItems(100, 100, 1, 0);
    DrawItems();
    CheckForEndOfLevel();
    EXPECT_EQ(GoToExit, frozen);
}

TEST_F(LevelTest, CartOneTurnsAtItsEndsAndCountsTheRideLockDown) {
    Dead = 1;  // no hit test: only the motion is watched
    const carts& cart = carts_list.front();
    ASSERT_EQ(cart.xmin, 64);
    ASSERT_EQ(cart.xmax, 1248);
    ASSERT_EQ(cart.ypos, 656);
    ASSERT_EQ(cart.xpos, 860);
    TimeSpentInCart = 120;
    int lowest = 9999, highest = -1;
    for (int pass = 1; pass <= 1184; ++pass) {
        ShowCarts();
        lowest = std::min(lowest, cart.xpos);
        highest = std::max(highest, cart.xpos);
        if (pass == 40) {  // three carts: 3 a pass
            EXPECT_EQ(TimeSpentInCart, 0);
        }
        if (pass == 398) {
            EXPECT_EQ(cart.xpos, 64);
        }
        if (pass == 399) {
            EXPECT_EQ(cart.xpos, 66);
        }
        if (pass == 990) {
            EXPECT_EQ(cart.xpos, 1248);
        }
        if (pass == 991) {
            EXPECT_EQ(cart.xpos, 1246);
        }
    }
    EXPECT_EQ(lowest, 64);
    EXPECT_EQ(highest, 1248);
    EXPECT_EQ(cart.xpos, 860);
    EXPECT_EQ(cart.speed, -2);
    EXPECT_EQ(TimeSpentInCart, 0);
}

TEST_F(LevelTest, LiftOneStopsForTwoHundredFortyFramesAndCarriesTheHeroBetweenStops) {
    // Hero standing on lift 1's floor at its bottom stop, facing right.
    PlayerX = 1080;
    PlayerY = 392;
    SantaDirection = kFacingRight;
    const lifts& lift = lifts_list.front();
    ASSERT_EQ(lift.ypos, 394);
    // pass -> ypos of lift 1 over one whole cycle
    const std::pair<int, int> checkpoints[] = {
        {1, 393},    {96, 298},   {336, 298},  {337, 297},  {456, 178},  {696, 178},  {697, 177},
        {840, 34},   {1080, 34},  {1081, 35},  {1440, 394}, {1680, 394}, {1681, 393},
    };
    size_t next = 0;
    for (int pass = 1; pass <= 1681; ++pass) {
        ShowLifts();
        if (pass == 1) {
            EXPECT_EQ(PlayerLockedOnLift, 1);
        }
        if (pass == 95) {
            EXPECT_EQ(PlayerY, 297);
        }
        if (pass == 96) {  // released at the stop, standing on the floor
            EXPECT_EQ(PlayerLockedOnLift, 0);
            EXPECT_EQ(PlayerY, 296);
            PlayerX = 200;  // walks away
            PlayerY = 600;
        }
        if (next < std::size(checkpoints) && checkpoints[next].first == pass) {
            EXPECT_EQ(lift.ypos, checkpoints[next].second) << "pass " << pass;
            ++next;
        }
    }
    EXPECT_EQ(next, std::size(checkpoints));
}

struct BoardingCase {
    int x, y, direction;
    bool boards;
};

class LiftBoardingTest : public LevelTest, public ::testing::WithParamInterface<BoardingCase> {};

TEST_P(LiftBoardingTest, OnlyFeetExactlyOnTheCageFloorBoard) {
    const BoardingCase c = GetParam();
    PlayerX = c.x;
    PlayerY = c.y;
    SantaDirection = c.direction;
    PlayerLockedOnLift = 0;
    ShowLifts();  // lift 1 leaves its bottom stop (394) in this pass
    EXPECT_EQ(PlayerLockedOnLift, c.boards ? 1 : 0);
    EXPECT_EQ(PlayerY, c.boards ? c.y - 1 : c.y);
}

INSTANTIATE_TEST_SUITE_P(Strips, LiftBoardingTest,
                         ::testing::Values(BoardingCase{1062, 392, 0, true}, BoardingCase{1114, 392, 0, true},
                                           BoardingCase{1061, 392, 0, false}, BoardingCase{1115, 392, 0, false},
                                           BoardingCase{1118, 392, 1, true}, BoardingCase{1119, 392, 1, false},
                                           BoardingCase{1080, 391, 0, false}, BoardingCase{1080, 393, 0, false},
                                           BoardingCase{1080, 392, 4, false}),
                         [](const ::testing::TestParamInfo<BoardingCase>& info) {
                             const BoardingCase& c = info.param;
                             return "X" + std::to_string(c.x) + "Y" + std::to_string(c.y) + "Facing" +
                                    std::to_string(c.direction) + (c.boards ? "Boards" : "StaysOff");
                         });

TEST_F(LevelTest, ParticleBurstLivesThirtyFramesThenFadesOut) {
    particles_list.clear();
    AddParticles(500, 300, 2);
    const size_t count = particles_list.size();
    ASSERT_GT(count, 0u);
    ASSERT_LE(count, 25u);
    static const std::set<int> cells = {0,  1,  3,  4,  6,  10, 12, 13, 15, 16, 21, 22, 24,
                                        25, 27, 31, 33, 34, 36, 37, 42, 43, 45, 46, 48};
    for (const particles& p : particles_list) {
        EXPECT_TRUE(cells.count(p.segment)) << p.segment;
        EXPECT_EQ(p.pause, 30);
        EXPECT_EQ(p.yadd, -4.0f);
    }
    for (int call = 1; call <= 30; ++call) ShowParticles();
    EXPECT_EQ(particles_list.size(), count);  // none may vanish before its pause is over
    int calls = 30;
    while (!particles_list.empty() && calls < 400) {
        ShowParticles();
        ++calls;
    }
    EXPECT_TRUE(particles_list.empty());
    int r, g, b;
    GetColor(r, g, b);
    EXPECT_EQ(r + g + b, 3 * 255);

    // Fragments that drop below the level go at once, whatever their pause.
    AddParticles(500, 760, 0);
    size_t upperRows = 0;
    for (const particles& p : particles_list)
        if (p.y < 770.0f) ++upperRows;  // row offsets 0 and 6
    ShowParticles();
    EXPECT_EQ(particles_list.size(), upperRows);
}

TEST_F(LevelTest, PoofShowsFiveCellsSixFramesEachAndIsGoneAfterThirty) {
    poofs_list.clear();
    particles_list.clear();
    AddPoof(100, 200, 0);
    EXPECT_FALSE(particles_list.empty());  // its snow burst
    EXPECT_EQ(harness::CountPlays("snd\\Poof.ogg"), 0);
    for (int call = 1; call <= 30; ++call) {
        ASSERT_EQ(poofs_list.size(), 1u) << call;
        EXPECT_EQ(poofs_list.front().frame, (call - 1) / 6) << call;
        ShowPoofs();
    }
    EXPECT_TRUE(poofs_list.empty());

    AddPoof(100, 200, 1);
    EXPECT_EQ(harness::CountPlays("snd\\Poof.ogg"), 1);
    SoundON = 0;
    AddPoof(100, 200, 1);
    EXPECT_EQ(harness::CountPlays("snd\\Poof.ogg"), 1);
}

struct CartHitCase {
    int x, y, status, grace;
    bool hit;
};

class CartHitTest : public LevelTest, public ::testing::WithParamInterface<CartHitCase> {};

// Cart 1 starts at (860, 656) moving left, so it is tested at x 858 in the first pass.
TEST_P(CartHitTest, CartHitsOutsideItsSafeZoneAndDropsTheLoad) {
    const CartHitCase c = GetParam();
    PlayerX = c.x;
    PlayerY = c.y;
    SantaDirection = kFacingRight;
    AxeAdd = 0;
    PlayerStatus = c.status;
    GracePeriod = c.grace;
    ManInMineCart = 0;
    CarryingItem = kCarryPresent;
    MoveSpeed = 2;
    const size_t itemsBefore = items_list.size();
    ShowCarts();
    EXPECT_EQ(Dead, c.hit ? 1 : 0);
    EXPECT_EQ(harness::CountPlays("snd\\HitMineCart.ogg"), c.hit ? 1 : 0);
    EXPECT_EQ(harness::CountPlays("snd\\DeadSND.ogg"), c.hit ? 1 : 0);
    if (c.hit) {
        ASSERT_EQ(items_list.size(), itemsBefore + 1);
        const items& dropped = items_list.back();
        EXPECT_EQ(dropped.x, c.x + 16);
        EXPECT_EQ(dropped.y, c.y + 16);
        EXPECT_EQ(dropped.falling, 1);
        EXPECT_EQ(dropped.whichtype, 1);
        EXPECT_EQ(CarryingItem, kCarryNothing);
        EXPECT_EQ(MoveSpeed, 3);
    } else {
        EXPECT_EQ(items_list.size(), itemsBefore);
        EXPECT_EQ(CarryingItem, kCarryPresent);
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, CartHitTest,
                         ::testing::Values(CartHitCase{858, 656, 0, 0, false},   // centre inside, at its height
                                           CartHitCase{831, 656, 0, 0, false},   // centre 863: just inside
                                           CartHitCase{830, 656, 0, 0, true},    // centre 862: on the edge
                                           CartHitCase{858, 650, 0, 0, true},    // not at the cart's height
                                           CartHitCase{858, 650, 1, 0, false},   // on a handle
                                           CartHitCase{858, 650, 0, 1, false}),  // grace after leaving a cart
                         [](const ::testing::TestParamInfo<CartHitCase>& info) {
                             const CartHitCase& c = info.param;
                             return "X" + std::to_string(c.x) + "Y" + std::to_string(c.y) + "Status" +
                                    std::to_string(c.status) + "Grace" + std::to_string(c.grace) +
                                    (c.hit ? "Hit" : "Safe");
                         });
