// The game loop run frame by frame: the bonus countdown, the death sequence, lives and
// game over, the exit dialog and the end of a level.
#include <map>
#include <vector>

#include "level_fixture.h"

namespace {

// No elf to catch the hero and no cart to hit him, so only what a test does kills him.
void KeepHeroSafe() {
    elfs_list.clear();
    GracePeriod = 2;
}

void AnswerKeyWaitsWithSpace() {
    harness::SetIdleCallback([](int) { harness::Tap(32); });
}

}  // namespace

TEST_F(LevelTest, BonusStepsEvery181PassesAndRunningOutKillsWithoutDropping) {
    std::map<int, int> bonus, dead;
    AnswerKeyWaitsWithSpace();
    harness::SetFrameCallback([&](int frame) {
        KeepHeroSafe();
        if (frame == 1) CarryingItem = kCarryPresent;  // a present in his hands when the bonus runs out
        bonus[frame] = Bonus;
        dead[frame] = Dead;
        if (frame == 400) Bonus = 100;  // the third step (pass 543) empties it
        if (frame == 665) throw harness::StopRun{"retry started"};
    });
    ASSERT_EQ(harness::Run([] { MainGame(); }), 1) << harness::LastError();

    EXPECT_EQ(bonus[180], 4000);
    EXPECT_EQ(bonus[181], 3900);
    EXPECT_EQ(bonus[361], 3900);
    EXPECT_EQ(bonus[362], 3800);
    EXPECT_EQ(dead[542], 0);
    EXPECT_EQ(bonus[543], 0);
    EXPECT_EQ(dead[543], 1);
    // The animation: 120 frames, Dead 2 to 121, the status line still at a bonus of 0.
    for (int frame = 544; frame <= 663; ++frame) {
        ASSERT_EQ(dead[frame], frame - 542) << frame;
        ASSERT_EQ(bonus[frame], 0) << frame;
    }
    EXPECT_EQ(dead[664], 0);  // the life-lost message
    EXPECT_EQ(bonus[665], 4000);
    EXPECT_EQ(Lives, 2);
    EXPECT_EQ(harness::CountPlays("snd\\DeadSND.ogg"), 1);
    // The carried present is gone: nothing was dropped into the level.
    EXPECT_EQ(CarryingItem, kCarryNothing);
    EXPECT_EQ(items_list.size(), 23u);
    for (const items& it : items_list) EXPECT_EQ(it.falling, 0);
}

// The bonus running out while the hero rides a cart kills him where he is: he is out of the
// cart that moment, so the cart rolls on empty through the death animation and leaves him
// lying where he died, and the life is lost as on foot.
TEST_F(LevelTest, TheBonusRunningOutTakesTheHeroOutOfHisCart) {
    struct Seen {
        int dead, inCart, riders, heroX, cartX;
    };
    std::map<int, Seen> seen;
    AnswerKeyWaitsWithSpace();
    harness::SetFrameCallback([&](int frame) {
        KeepHeroSafe();
        if (frame == 1) {  // in the first cart, the bonus at its last step
            carts& c = carts_list.front();
            c.ManInside = kCartWithHero;
            ManInMineCart = 1;
            TimeSpentInCart = 0;
            PlayerX = c.xpos, PlayerY = c.ypos;
            Bonus = 100, BonusTicks = 170;  // empty in frame 12
        }
        int riders = 0;
        for (const carts& c : carts_list) riders += c.ManInside > 0;
        seen[frame] = {Dead, ManInMineCart, riders, PlayerX, carts_list.front().xpos};
        if (Lives < 3 && Dead == 0) throw harness::StopRun{"retry started"};
        if (frame > 400) throw harness::StopRun{"no retry"};
    });
    ASSERT_EQ(harness::Run([] { MainGame(); }), 1) << harness::LastError();
    ASSERT_EQ(harness::LastStopReason(), "retry started");

    for (int frame = 2; frame <= 11; ++frame) {  // riding: the cart carries him
        ASSERT_EQ(seen[frame].dead, 0) << frame;
        ASSERT_EQ(seen[frame].inCart, 1) << frame;
        ASSERT_EQ(seen[frame].heroX, seen[frame].cartX) << frame;
    }
    const int died = 12;
    EXPECT_EQ(seen[died].dead, 1);
    // The frames of the death and its animation in which he was still in a cart, a cart
    // still held a rider, or the cart carried him on.
    std::vector<int> inCart, ridden, carried;
    for (int frame = died; frame <= died + 120; ++frame) {
        ASSERT_GT(seen[frame].dead, 0) << frame;
        if (seen[frame].inCart) inCart.push_back(frame);
        if (seen[frame].riders) ridden.push_back(frame);
        if (seen[frame].heroX != seen[died].heroX) carried.push_back(frame);
    }
    EXPECT_EQ(inCart, std::vector<int>{});
    EXPECT_EQ(ridden, std::vector<int>{});
    EXPECT_EQ(carried, std::vector<int>{});
    EXPECT_NE(seen[died + 120].cartX, seen[died].cartX) << "the cart rolled on";
    EXPECT_EQ(Lives, 2);
    EXPECT_EQ(ManInMineCart, 0);
}

// A game starts with the first-ride notice due again, whatever the last game left.
TEST_F(LevelTest, AGameStartMakesTheFirstRideNoticeDueAgain) {
    MineCartInfo = 0, CartInfoBoxFired = 1, JumpOutOfCartSNDdelay = 3;
    harness::SetFrameCallback([](int) {
        KeepHeroSafe();
        throw harness::StopRun{"first frame"};
    });
    ASSERT_EQ(harness::Run([] { MainGame(); }), 1) << harness::LastError();
    EXPECT_EQ(MineCartInfo, 1);
    EXPECT_EQ(CartInfoBoxFired, 0);
    EXPECT_EQ(JumpOutOfCartSNDdelay, 60);
}

struct GameOverCase {
    int best, score, gameOver, bestAfter;
};

class GameOverTest : public LevelTest, public ::testing::WithParamInterface<GameOverCase> {};

TEST_P(GameOverTest, ThreeDeathsEndTheGameAgainstThePersonalBest) {
    const GameOverCase c = GetParam();
    PersonalHighScore = c.best;
    std::map<int, int> lives;
    AnswerKeyWaitsWithSpace();
    harness::SetFrameCallback([&](int frame) {
        KeepHeroSafe();
        lives[frame] = Lives;
        if (frame == 10 || frame == 200 || frame == 400) {
            Score = c.score;
            Dead = 1;
        }
        if (frame > 2000) throw harness::StopRun{"the game did not end"};
    });
    ASSERT_EQ(harness::Run([] { MainGame(); }), 0) << harness::LastStopReason() << harness::LastError();

    EXPECT_EQ(lives[150], 2);
    EXPECT_EQ(lives[350], 1);
    EXPECT_EQ(Lives, 0);
    // Death at 10: animation 11-130, message 131, pass 132; the last: 401-520, 521, 522.
    EXPECT_EQ(harness::FrameCount(), 522);
    EXPECT_EQ(GameOver, c.gameOver);
    EXPECT_EQ(PersonalHighScore, c.bestAfter);
    EXPECT_EQ(harness::CountPlays("snd\\GameOverSND.ogg"), 1);
}

INSTANTIATE_TEST_SUITE_P(Best, GameOverTest,
                         ::testing::Values(GameOverCase{500, 500, 6, 500}, GameOverCase{500, 501, 7, 501},
                                           GameOverCase{0, 0, 6, 0}),
                         [](const ::testing::TestParamInfo<GameOverCase>& info) {
                             return "Best" + std::to_string(info.param.best) + "Score" + std::to_string(info.param.score);
                         });

TEST_F(LevelTest, ExitDialogNoWinsOverYesInOnePassThenEnterEndsTheGame) {
    std::map<int, int> ticks, over;
    harness::SetFrameCallback([&](int frame) {
        KeepHeroSafe();
        ticks[frame] = BonusTicks;
        over[frame] = GameOver;
        if (frame == 10 || frame == 30) harness::Tap(27);
        if (frame == 11) {  // the dialog's first frame: Y and N before the same poll
            harness::Tap(89);
            harness::Tap(78);
        }
        if (frame == 32) harness::Tap(13);
        if (frame > 100) throw harness::StopRun{"the dialog did not end the game"};
    });
    ASSERT_EQ(harness::Run([] { MainGame(); }), 0) << harness::LastStopReason() << harness::LastError();

    EXPECT_EQ(over[12], 0);     // resumed
    EXPECT_EQ(ticks[12], 11);   // the countdown ran once in the pass that opened the dialog
    EXPECT_EQ(ticks[13], 12);
    EXPECT_EQ(ticks[31], 30);   // nothing counts while the dialog is up
    EXPECT_EQ(ticks[32], 30);
    EXPECT_EQ(GameOver, kGameQuit);
    EXPECT_EQ(harness::FrameCount(), 33);
    EXPECT_EQ(harness::CountPlays("snd\\BlipSND.ogg"), 3);  // two dialogs and the game's end
}

TEST_F(LevelTest, LevelCompletePlaysJingleAndSetsUpTheNextLevel) {
    int levelAt12 = 0;
    AnswerKeyWaitsWithSpace();
    harness::SetFrameCallback([&](int frame) {
        KeepHeroSafe();
        if (frame == 10) LevelCompleted = 1;
        if (frame == 12) {
            levelAt12 = Level;
            throw harness::StopRun{"next level"};
        }
    });
    ASSERT_EQ(harness::Run([] { MainGame(); }), 1) << harness::LastError();
    EXPECT_EQ(levelAt12, 2);
    EXPECT_EQ(WheelbarrowX, 670);
    EXPECT_EQ(LevelCompleted, 0);
    EXPECT_EQ(harness::CountPlays("snd\\LevelComplete.ogg"), 1);
    bool jingleCut = false;
    for (const auto& e : harness::SoundLog())
        if (e.action == "stop" && e.channel == shorttunevar) jingleCut = true;
    EXPECT_TRUE(jingleCut);
    int r, g, b;
    GetColor(r, g, b);
    EXPECT_EQ(r + g + b, 3 * 255);
}

TEST_F(LevelTest, GameOverInTheFrameTheBarrowLeavesSkipsTheLevelComplete) {
    AnswerKeyWaitsWithSpace();
    harness::SetFrameCallback([&](int frame) {
        KeepHeroSafe();
        if (frame == 10) {
            Lives = 1;
            Dead = 1;
            LevelCompleted = 1;
        }
        if (frame > 1000) throw harness::StopRun{"the game did not end"};
    });
    ASSERT_EQ(harness::Run([] { MainGame(); }), 0) << harness::LastStopReason() << harness::LastError();
    EXPECT_EQ(GameOver, kGameOverLost);
    EXPECT_EQ(Level, 1);
    EXPECT_EQ(harness::CountPlays("snd\\LevelComplete.ogg"), 0);
    EXPECT_EQ(harness::FrameCount(), 10 + 120 + 1 + 1);
}
