// The fixtures start where the game starts: a game started by the real MainGame and one
// started as the test fixtures start theirs are the same after their first frame, global for
// global and object for object, whatever the previous game left behind.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "enemies/enemies.h"
#include "level/level.h"
#include "harness/harness.h"
#include "player/player.h"
#include "support/headless_game.h"
#include "startup/startup.h"

namespace {

// Every global a game's logic reads or writes, one "name=value" line each, then the object
// lists record by record.
std::string GameState() {
    std::ostringstream o;
#define G(name) o << #name "=" << (name) << '\n'
    G(PlayerX), G(PlayerY), G(MoveSpeed), G(SantaDirection), G(Screen), G(LastGoodXcoord), G(LastGoodYcoord);
    G(PlayerFrame), G(PlayerFrameDelay), G(PlayerAxeFrame), G(PlayerAxeFrameDelay), G(PlayerStatus);
    G(GrabbingDirection), G(Falling), G(Dead), G(GracePeriod), G(PlayerOnLiftFrame), G(AxeAdd);
    G(Lives), G(Level), G(Score), G(Bonus), G(BonusTicks), G(GameOver), G(Difficulty), G(ItemsLeftToCollect);
    G(LevelCompleted), G(GoToExit), G(LevelCompleteSoundPlayed), G(WallHP), G(InfiniteLives);
    G(MineCartInfo), G(CartInfoBoxFired), G(CarryingItem), G(AxeLife), G(UsingAxe);
    G(PlayerLockedOnLift), G(ManInMineCart), G(TimeSpentInCart), G(JumpOutOfCartSNDdelay);
    G(WheelbarrowActive), G(WheelbarrowX), G(WheelbarrowY), G(WheelbarrowFrame);
    G(leftkey), G(rightkey), G(upkey), G(downkey), G(firekey), G(SoundON), G(MusicON), G(Fullscreen);
    G(PersonalHighScore), G(Playername);
    G(MaxFrame1), G(MaxFrame2), G(MaxFrame3), G(MaxFrame4), G(GrabbingFrame), G(HasSantaMoved);
    G(StepSoundToggle), G(StepSoundDelay), G(DoStepSound), G(StepSoundDelayMax), G(BlinkWhileGrabbing);
    G(PlayerOnLift), G(StepPixel), G(TempS), G(Moves), G(SpawnNewEnemies);
#undef G
    for (const items& r : items_list)
        o << "item " << r.x << ',' << r.y << ',' << r.whichtype << ',' << r.bounce << ',' << r.AxeLife << ','
          << r.falling << '\n';
    for (const particles& r : particles_list)
        o << "particle " << r.x << ',' << r.y << ',' << r.xadd << ',' << r.yadd << ',' << r.segment << ','
          << r.pause << ',' << r.typ << '\n';
    for (const carts& r : carts_list)
        o << "cart " << r.xmin << ',' << r.xmax << ',' << r.xpos << ',' << r.ypos << ',' << r.speed << ','
          << r.frame << ',' << r.framedelay << ',' << r.ManInside << '\n';
    for (const ladders& r : ladders_list) o << "ladder " << r.x << ',' << r.y << ',' << r.w << ',' << r.h << '\n';
    for (const lamps& r : lamps_list) o << "lamp " << r.x << ',' << r.y << ',' << r.frame << ',' << r.framedelay << '\n';
    for (const poofs& r : poofs_list) o << "poof " << r.x << ',' << r.y << ',' << r.frame << ',' << r.framedelay << '\n';
    for (const lifts& r : lifts_list) {
        o << "lift " << r.id << ':' << r.xpos << ',' << r.ypos << ',' << r.stops << ',' << r.StopPointer << ','
          << r.dir << ',' << r.pause << ',' << r.center;
        for (int stop : r.Ystops) o << ',' << stop;
        o << '\n';
    }
    for (const elfs& r : elfs_list)
        o << "elf " << r.Xpos << ',' << r.Ypos << ',' << r.dir << ',' << r.moves << ',' << r.frame << ','
          << r.framedelay << ',' << r.Stunned << ',' << r.StuckAtSameCoordsCounter << ',' << r.RailCheck << '\n';
    o << "handles " << handles_list.size() << " junctions " << junctions_list.size() << '\n';
    return o.str();
}

// What a previous game may leave behind: odd values in everything a game start could
// forget, and stray objects in every list it rebuilds.
void LeaveTheWreckOfAGame() {
    PlayerX = 1500, PlayerY = 100, MoveSpeed = 1, SantaDirection = kOnLadder, Screen = 1;
    LastGoodXcoord = 30, LastGoodYcoord = 3, PlayerFrame = 3, PlayerFrameDelay = 7, PlayerAxeFrame = 2;
    PlayerAxeFrameDelay = 9, PlayerStatus = kOnHandle, GrabbingDirection = kGrabHanging, Falling = 1, Dead = 77;
    GracePeriod = 9, PlayerOnLiftFrame = 2.5f, AxeAdd = 25;
    Lives = 0, Level = 9, Score = 12345, Bonus = -100, BonusTicks = 99, GameOver = kGameOverNewBest;
    Difficulty = 1, ItemsLeftToCollect = 4, LevelCompleted = 1, GoToExit = 44, LevelCompleteSoundPlayed = 1;
    WallHP = 0, InfiniteLives = 1, MineCartInfo = 0, CartInfoBoxFired = 1, CarryingItem = kCarryBigPresent;
    AxeLife = 33, UsingAxe = 1, PlayerLockedOnLift = 2, ManInMineCart = 1, TimeSpentInCart = 50;
    JumpOutOfCartSNDdelay = 3, WheelbarrowActive = 1, WheelbarrowX = 2000, WheelbarrowY = 400;
    leftkey = 65, rightkey = 68, upkey = 87, downkey = 83, firekey = 32, SoundON = 0, MusicON = 0, Fullscreen = 1;
    PersonalHighScore = 9000, Playername = "Holly";
    GrabbingFrame = 7, HasSantaMoved = 1, StepSoundToggle = 1, StepSoundDelay = 5, BlinkWhileGrabbing = 1;
    PlayerOnLift = 1, StepPixel = kOnLiftMark;
    // The hero's animation limits as the program starts with them: the first frame's
    // control steps his frame by them before its speed table sets them.
    MaxFrame1 = 0.0f, MaxFrame2 = 0.0f, MaxFrame3 = 0.0f, MaxFrame4 = 0.0f, StepSoundDelayMax = 15;
    items_list.push_back(items{5, 5, 1, 0, 0, 0, 1});
    particles_list.push_back(particles{});
    carts_list.push_back(carts{});
    ladders_list.push_back(ladders{1, 2, 3, 4});
    lamps_list.push_back(lamps{});
    poofs_list.push_back(poofs{});
    lifts_list.push_back(lifts{});
    elfs_list.push_back(elfs{});
}

TEST(StartState, TheFixturesStartTheGameExactlyAsMainGameDoes) {
    // The real game: started as the menu starts it after a fresh home folder's settings
    // (LoadSettings finds no file) and the difficulty box's NORMAL, run to its first Flip.
    FreshHeadlessGame(7);
    ASSERT_FALSE(HasFatalFailure());
    SeedRnd(7);
    LeaveTheWreckOfAGame();
    ApplyDefaultSettings();
    Difficulty = 2;
    InfiniteLives = 0;  // nothing in the game sets it; a fresh program has it 0
    std::string game;
    harness::SetFrameCallback([&](int frame) {
        if (frame == 1) {
            game = GameState();
            throw harness::StopRun{"first frame"};
        }
    });
    ASSERT_EQ(harness::Run([] { MainGame(); }), 1);
    harness::SetFrameCallback(nullptr);

    // The fixtures' start, from the same wreck, and the same first frame.
    LeaveTheWreckOfAGame();
    StartGameAsThePlayerDoes(7);
    ASSERT_FALSE(HasFatalFailure());
    PlayFrame();
    Flip(-1);
    const std::string fixture = GameState();

    EXPECT_NE(game.find("Lives=3\n"), std::string::npos);
    EXPECT_EQ(fixture, game);
}

}  // namespace
