// The in-game loop: the fixed order of a frame's work, the bonus countdown and the exit
// dialog; the fatal fall; the death sequence with lives and game over; the end-of-level
// notice and screen.
#include "enemies/enemies.h"
#include "game/game.h"
#include "level/level.h"
#include "player/player.h"
#include "scores/scores.h"
#include "startup/dialog.h"
#include "startup/startup.h"

namespace {
constexpr int kDeathFrames = 120;      // the death animation's length (Dead counts 2..121)
constexpr int kBonusStepFrames = 180;  // the bonus drops once BonusTicks passes this
constexpr int kBonusStep = 100;
constexpr int kExitBlinkHalf = 30;     // the all-collected notice: 30 frames off, 30 on
constexpr int kCartExitSoundStart = 60;  // JumpOutOfCartSNDdelay at the game start
}  // namespace

// The scene of the modal loops (the fatal fall, the death animation): the level, its objects,
// the hero in the given DrawPlayer mode and the elves, on a cleared screen, in the order
// those loops have always drawn them (not the game loop's order).
void RedrawScene(int playerMode) {
    Cls();
    DrawLevel();
    ShowLamps();
    DrawItems();
    ShowParticles();
    ShowLifts();
    ShowWheelbarrow();
    DrawPlayer(playerMode);
    ShowCarts();
    ShowElfs();
    ShowPoofs();
}

// ---- the fatal fall ----

void PlayerFalling() {
    if (Falling != 1) return;
    do {
        RedrawScene(kDrawFalling);
        Flip(-1);
    } while (Dead <= 0);

    PlaySfx(HitMineCart);
    DropCarriedLoad();
}

// ---- death, lives and game over ----

namespace {

// A message box just written over the scene goes up: the drawing colour back to white, the
// frame shown, and a short pause whose key presses (and any key still held from the play
// that led here) are forgotten, so only a fresh press answers the box.
void ShowMessageBox() {
    SetColor(255, 255, 255);
    Flip(-1);
    Delay(150);
    FlushKeys();
}

void DeathAnimationFrame() {
    RedrawScene(kDrawDying);
    Dead += 1;
    Flip(-1);
}

void GameOverMessage() {
    TextFrame();
    GameOver = kGameOverLost;
    if (Score > PersonalHighScore) {
        PersonalHighScore = Score;
        GameOver = kGameOverNewBest;
    }
    SetColor(255, 255, 0);
    CentreText("GAME OVER!", 15.0f, kFontLarge);
    SetColor(255, 0, 0);
    CentreText("You failed and Christmas is", 16.5f, kFontSmall);
    CentreText("happening despite your best", 17.5f, kFontSmall);
    CentreText("effort to twart it. Bummer.", 18.5f, kFontSmall);
    PlaySfx(GameOverSND);
    SetColor(0, 255, 255);
    if (GameOver == kGameOverNewBest) {
        CentreText("you've beaten your highscore", 20.0f, kFontSmall);
        CentreText("press fire to sync or any", 21.0f, kFontSmall);
        CentreText("other key to return to menu.", 22.0f, kFontSmall);
    } else {
        CentreText("highscore not beaten!", 20.0f, kFontSmall);
        CentreText("press fire to sync or", 21.0f, kFontSmall);
        CentreText("any other key for menu.", 22.0f, kFontSmall);
    }
    ShowMessageBox();

    int answer = 0;
    do {
        LoopedPressAnyKeyFireCheck();
        answer = EndThisFunction;
    } while (answer <= 0);
    if (answer == 2) ShowScores(1);
}

void LifeLostMessage() {
    TextFrame();
    SetColor(255, 255, 0);
    CentreText("Oops, you've lost a life!", 15.0f, kFontSmall);
    SetColor(255, 0, 0);
    CentreText("Oh dear, that was unlucky!", 16.5f, kFontSmall);
    SetColor(0, 255, 255);
    CentreText("You'd better try again...", 18.0f, kFontSmall);
    CentreText("and do see if you can put", 19.0f, kFontSmall);
    CentreText("a stop to this strange", 20.0f, kFontSmall);
    CentreText("Christmas stuff this time.", 21.0f, kFontSmall);
    CentreText("We're counting on you...", 22.0f, kFontSmall);
    ShowMessageBox();
    PressAnyKey();
    PrepLevel(0);
}

}  // namespace

void DeathCheck() {
    if (GracePeriod > 0) GracePeriod -= 1;
    if (Dead <= 0) return;

    if (MusicON == 1) StopIngameTune();
    do {
        DeathAnimationFrame();
    } while (Dead <= kDeathFrames);

    Dead = 0;
    if (InfiniteLives == 0) Lives -= 1;
    // Out of lives ends the game, whatever brought the count there.
    if (Lives <= 0)
        GameOverMessage();
    else
        LifeLostMessage();

    if (MusicON == 1) StartIngameTune();
    Delay(100);
    FlushKeys();
}

// ---- level completion ----

void CheckForEndOfLevel() {
    if (ExitOpen()) {
        GoToExit += 1;
        if (GoToExit == kExitBlinkHalf) PlaySfx(BlipSND);
        if (GoToExit > 2 * kExitBlinkHalf) GoToExit = 0;
        if (GoToExit > kExitBlinkHalf) {
            SetColor(255, 255, 0);
            WriteFont("All packages collected. You can exit level now.", 12.0f, 1.25f, kFontSmall);
            SetColor(255, 255, 255);
        }
    }

    // A game that ended in this frame (the last life lost as the barrow rolled out) is over:
    // no level-complete screen and no next level.
    if (LevelCompleted <= 0 || GameOver >= kGameQuit) return;

    TextFrame();
    SetColor(255, 0, 128);
    WriteFont("Congratulations turnipchap!", 20.5f, 17.0f, kFontSmall);
    WriteFont("Level " + std::to_string(Level) + " Completed", 26.0f, 19.0f, kFontSmall);
    WriteFont("Get ready for the next level", 20.5f, 21.0f, kFontSmall);
    if (MusicON == 1) StopIngameTune();
    if (SoundON == 1 && LevelCompleteSoundPlayed == 0) {
        shorttunevar = PlaySound(LevelComplete);
        LevelCompleteSoundPlayed = 1;
    }
    ShowMessageBox();
    PressAnyKey();
    if (SoundON == 1 && ChannelPlaying(shorttunevar)) StopChannel(shorttunevar);
    if (MusicON == 1) StartIngameTune();
    Level += 1;
    PrepLevel(1);
}

// ---- the game loop ----

namespace {

void BonusCountdown() {
    BonusTicks += 1;
    if (BonusTicks <= kBonusStepFrames) return;
    BonusTicks = 0;
    Bonus -= kBonusStep;
    if (Bonus > 0) return;
    Dead = 1;
    ManInMineCart = 0;
    GrabbingDirection = kGrabNone;
    PlaySfx(DeadSND);
    ForEachIn(carts_list, [](carts& c) {
        if (c.ManInside > 0) c.ManInside = 0;
    });
}

void ExitDialog() {
    PlaySfx(BlipSND);
    Delay(100);
    FlushKeys();
    if (YesNoDialog("Exit back to menu?"))
        GameOver = kGameQuit;
    else if (GameOver < kGameQuit)
        GameOver = kGamePlaying;
}

}  // namespace

void PlayFrame() {
    Cls();
    Controls();
    DrawLevel();
    ShowLifts();
    ShowLamps();
    ShowParticles();
    ShowWheelbarrow();
    MoveEnemies();
    ShowElfs();
    DrawItems();
    DrawPlayer(kDrawPlaying);
    ShowPoofs();
    PlayerFalling();
    DeathCheck();
    ShowCarts();
    CheckForEndOfLevel();
    offtherailscheck();
    BonusCountdown();
}

void PrepLevel(int newlevel) {
    LayOutLevelObjects(newlevel);
    AddEnemies(4 + (Level - 1) / 2, 0);  // four elves, one more every second level
    AddLifts();
    ResetLevelCounters();
    PutHeroAtStart();
}

void NewGame(int firstLevel) {
    // What one level start resets (the hero, the bonus, the death flag) PrepLevel does.
    Lives = kStartLives;
    Level = firstLevel;
    GameOver = kGamePlaying;
    Score = 0;
    MineCartInfo = 1;
    CartInfoBoxFired = 0;
    JumpOutOfCartSNDdelay = kCartExitSoundStart;
    PrepLevel(1);
}

int MainGame() {
    NewGame();

    for (;;) {
        PlayFrame();
        // Once the game is over there is nothing to go back to: no exit dialog.
        if (GameOver < kGameQuit && KeyHit(kKeyEscape)) ExitDialog();
        Flip(-1);
        if (GameOver >= kGameQuit) break;
        if (AppTerminate()) break;
    }

    Delay(125);
    FlushKeys();
    PlaySfx(BlipSND);
    return 0;
}
