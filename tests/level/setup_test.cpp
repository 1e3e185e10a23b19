// Level set-up from the built-in tables, the retry, the grid and the status line's score.
#include "level_fixture.h"
#include "startup/data.h"

// Each case gives the level number, where the first item of the list should lie and its type, the
// barrow's x and how many elves the level should bring.
struct LevelCase {
    int level, firstX, firstY, firstType, wheelbarrowX, elves;
};

class NewLevelTest : public LevelTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(NewLevelTest, LayoutBarrowAndElvesFollowTheLevelNumber) {
    const LevelCase c = GetParam();
    Level = c.level;
    // The hero is set off the start and marked dead so that the checks below prove PrepLevel puts
    // both back.
    PlayerX = 1500;
    Dead = 1;
    // A new level is set up with 1; any other value is a retry, which keeps the items.
    PrepLevel(1);
    ASSERT_EQ(items_list.size(), 23u);
    EXPECT_EQ(items_list.front().x, c.firstX);
    EXPECT_EQ(items_list.front().y, c.firstY);
    EXPECT_EQ(items_list.front().whichtype, c.firstType);
    int axes = 0, presents = 0, big = 0;
    for (const items& it : items_list) {
        axes += it.whichtype == 3;
        presents += it.whichtype == 1;
        big += it.whichtype == 2;
        // Only axes (type 3) get a life, of 400; presents and the big present get 0.
        EXPECT_EQ(it.AxeLife, it.whichtype == 3 ? 400 : 0);
        // Each item starts its bob at some phase from 1 to 180.
        EXPECT_GE(it.bounce, 1);
        EXPECT_LE(it.bounce, 180);
    }
    EXPECT_EQ(presents, 17);
    EXPECT_EQ(big, 1);
    EXPECT_EQ(axes, 5);
    EXPECT_EQ(WheelbarrowX, c.wheelbarrowX);
    EXPECT_EQ(WheelbarrowY, 32);
    EXPECT_EQ(int(elfs_list.size()), c.elves);
    EXPECT_EQ(int(poofs_list.size()), c.elves);
    EXPECT_EQ(carts_list.size(), 3u);
    EXPECT_EQ(ladders_list.size(), 18u);
    EXPECT_EQ(lamps_list.size(), 5u);
    EXPECT_EQ(lifts_list.size(), 2u);
    EXPECT_EQ(WallHP, 5);
    EXPECT_EQ(PlayerX, 84);
    EXPECT_EQ(PlayerY, 656);
    EXPECT_EQ(Dead, 0);
    EXPECT_EQ(Bonus, 4000);
}

// Levels 5 and 21 expect level 1's layout and barrow.  The elf counts fit four plus half of the
// level less one, rounded down: level 3 gives 4 + 1 = 5, and level 21 gives 4 + 10 = 14.
INSTANTIATE_TEST_SUITE_P(Levels, NewLevelTest,
                         ::testing::Values(LevelCase{1, 106, 352, 1, 260, 4}, LevelCase{2, 58, 64, 1, 670, 4},
                                           LevelCase{3, 848, 592, 2, 1240, 5}, LevelCase{4, 60, 542, 1, 1600, 5},
                                           LevelCase{5, 106, 352, 1, 260, 6}, LevelCase{21, 106, 352, 1, 260, 14}),
                         [](const ::testing::TestParamInfo<LevelCase>& info) {
                             return "Level" + std::to_string(info.param.level);
                         });

TEST_F(LevelTest, RetryKeepsItemsWallAndBarrowAndResetsTheRest) {
    // One item is taken off each end and a falling present is added, so the list differs from a
    // fresh set-up's and a rebuilt list would show.
    items_list.pop_front();
    items_list.pop_back();
    AddItems(300, 400, 1, 1);  // dropped at the death, still falling
    WallHP = 0;
    WheelbarrowX = 911;
    WheelbarrowActive = 1;
    CarryingItem = kCarryBigPresent;
    Bonus = 0;
    PlayerX = 1500;
    PlayerY = 100;
    ManInMineCart = 1;
    PlayerLockedOnLift = 2;
    // A copy, compared item by item after each retry.
    const auto before = items_list;

    // Both retries run on the same state, so the second also checks that the first left the kept
    // state alone.
    for (int newlevel : {0, 2}) {  // anything but 1 is a retry
        PrepLevel(newlevel);
        ASSERT_EQ(items_list.size(), before.size());
        auto it = before.begin();
        for (const items& now : items_list) {
            EXPECT_EQ(now.x, it->x);
            EXPECT_EQ(now.y, it->y);
            EXPECT_EQ(now.falling, it->falling);
            ++it;
        }
        EXPECT_EQ(WallHP, 0);
        EXPECT_EQ(WheelbarrowX, 911);
        // The barrow keeps its place but stops moving.
        EXPECT_EQ(WheelbarrowActive, 0);
        EXPECT_EQ(CarryingItem, kCarryNothing);
        EXPECT_EQ(Bonus, 4000);
        EXPECT_EQ(PlayerX, 84);
        EXPECT_EQ(PlayerY, 656);
        EXPECT_EQ(ManInMineCart, 0);
        EXPECT_EQ(PlayerLockedOnLift, 0);
        EXPECT_EQ(elfs_list.size(), 4u);
        EXPECT_EQ(carts_list.front().xpos, 860);
        EXPECT_EQ(lifts_list.front().ypos, 394);
    }
}

TEST_F(LevelTest, EveryStartOfALevelPutsTheHeroAndTheCountersBack) {
    struct Field {
        const char* name;
        int* global;
        int start;
    };
    const Field fields[] = {
        {"PlayerX", &PlayerX, kHeroStartX}, {"PlayerY", &PlayerY, kHeroStartY},
        {"LastGoodXcoord", &LastGoodXcoord, 2}, {"LastGoodYcoord", &LastGoodYcoord, 14},
        {"SantaDirection", &SantaDirection, kFacingRight}, {"PlayerStatus", &PlayerStatus, kOnFoot},
        {"ManInMineCart", &ManInMineCart, 0}, {"PlayerLockedOnLift", &PlayerLockedOnLift, 0},
        {"Dead", &Dead, 0}, {"Falling", &Falling, 0}, {"CarryingItem", &CarryingItem, kCarryNothing},
        {"MoveSpeed", &MoveSpeed, 3}, {"GrabbingDirection", &GrabbingDirection, kGrabNone},
        {"UsingAxe", &UsingAxe, 0}, {"AxeLife", &AxeLife, 0}, {"PlayerFrame", &PlayerFrame, 0},
        {"PlayerFrameDelay", &PlayerFrameDelay, 0}, {"PlayerAxeFrame", &PlayerAxeFrame, 0},
        {"PlayerAxeFrameDelay", &PlayerAxeFrameDelay, 0}, {"TimeSpentInCart", &TimeSpentInCart, 0},
        {"GracePeriod", &GracePeriod, 0}, {"GoToExit", &GoToExit, 0}, {"Bonus", &Bonus, kBonusStart},
        {"BonusTicks", &BonusTicks, 0}, {"WheelbarrowActive", &WheelbarrowActive, 0},
        {"LevelCompleted", &LevelCompleted, 0}, {"LevelCompleteSoundPlayed", &LevelCompleteSoundPlayed, 0},
    };
    for (int newlevel : {0, 1}) {
        // Every field is set seven off its start value, so any field PrepLevel fails to reset
        // shows up.  This is done again before each call.
        for (const Field& f : fields) *f.global = f.start + 7;
        // A float, so it is set apart from the int fields.
        PlayerOnLiftFrame = 3.5f;
        PrepLevel(newlevel);
        for (const Field& f : fields) EXPECT_EQ(*f.global, f.start) << f.name << " after PrepLevel(" << newlevel << ")";
        EXPECT_EQ(PlayerOnLiftFrame, 0.0f) << newlevel;
    }
}

TEST_F(LevelTest, GridIsTheLevelGridAndCountsEverythingOutsideAsRock) {
    int open = 0;
    for (int x = 0; x < GridWidth; ++x)
        for (int y = 0; y < GridHeight; ++y) {
            // The level grid holds only 0.0 for open and 1.0 for rock.
            ASSERT_TRUE(Grid[x][y] == 0.0f || Grid[x][y] == 1.0f);
            open += Grid[x][y] == 0.0f;
        }
    // The count of open cells across the whole grid.
    EXPECT_EQ(open, 262);
    // Row 15 is open from column 1 to 27; column 0 and the columns past 27 are rock.
    for (int x = 0; x < GridWidth; ++x) EXPECT_EQ(GridAt(x, 15), (x >= 1 && x <= 27) ? 0.0f : 1.0f) << x;
    for (int x = 0; x < GridWidth; ++x)
        EXPECT_EQ(GridAt(x, 14), (x == 3 || x == 19 || x == 25) ? 0.0f : 1.0f) << x;
    // Coordinates off the grid, negative or far past it, read as rock, and so do the listed cells
    // inside it.
    for (auto [x, y] : {std::pair{2, 16}, {2, 17}, {-1, 1}, {43, 1}, {5, -1}, {1000, 1000}})
        EXPECT_EQ(GridAt(x, y), 1.0f) << x << "," << y;

    // The tunnel table's codes map to the same two values: rock 0 to 1.0, tunnel and
    // junction to 0.0.  The level grid then replaces every cell.
    ReadInPathfindingGridData();
    // RestoreData rewinds the table reader to the tunnel grid.  The table runs row by row, x
    // fastest, so the reads follow the same order.
    RestoreData(DataLabel::TunnelGrid);
    for (int y = 0; y < GridHeight; ++y)
        for (int x = 0; x < GridWidth; ++x) {
            const int code = ReadDataInt();
            ASSERT_EQ(Grid[x][y], code == 0 ? 1.0f : 0.0f) << x << "," << y;
        }
    // Loading the level overwrites the tunnel grid: (42, 1) is open again and (0, 0) is rock.
    LoadLevel();
    EXPECT_EQ(GridAt(42, 1), 0.0f);
    EXPECT_EQ(GridAt(0, 0), 1.0f);
}

// ScoreText keeps the last six digits, zero-padded: 1234567 gives "234567", and 1000000 gives
// "000000".
TEST(StatusLine, ScoreShowsItsLastSixDigits) {
    const std::pair<int, const char*> cases[] = {
        {0, "000000"}, {250, "000250"}, {999999, "999999"}, {1000000, "000000"}, {1234567, "234567"}};
    for (auto [score, text] : cases) EXPECT_EQ(ScoreText(score), text) << score;
}
