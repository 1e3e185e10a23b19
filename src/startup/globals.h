// The game's shared state: every global that more than one part of the game reads or
// writes, with its start value in globals.cpp.  Parts that own a global alone keep it in
// their own header.
#pragma once
#include <string>

#include "platform/platform.h"
#include "startup/records.h"

// Hero position and state
extern int PlayerX, PlayerY, MoveSpeed, SantaDirection, Screen;
extern int LastGoodXcoord, LastGoodYcoord;
extern int PlayerFrame, PlayerFrameDelay, PlayerAxeFrame, PlayerAxeFrameDelay;
extern int PlayerStatus, GrabbingDirection, Falling, Dead, GracePeriod;
extern float PlayerOnLiftFrame;
extern int AxeAdd;

// Game progress, timers and the level
extern int Lives, Level, Score, Bonus, BonusTicks, GameOver, Difficulty, ItemsLeftToCollect;
extern int LevelCompleted, GoToExit, LevelCompleteSoundPlayed, WallHP, InfiniteLives;
extern int MineCartInfo, CartInfoBoxFired;

// Carried item and axe
extern int CarryingItem, AxeLife, UsingAxe;

// Lift, cart and wheelbarrow
extern int PlayerLockedOnLift, ManInMineCart, TimeSpentInCart, JumpOutOfCartSNDdelay;
extern int WheelbarrowActive, WheelbarrowX, WheelbarrowY, WheelbarrowFrame;

// Key results and main-menu messages
extern int newkey, EndThisFunction;
extern std::string Message, Message2;
extern int ShowMessageFlash;

// Settings and key bindings (kept in the settings file)
extern int leftkey, rightkey, upkey, downkey, firekey;
extern int SoundON, MusicON, Fullscreen, PersonalHighScore;
extern std::string Playername, HomeFolder;
extern const std::string Version;

// Online score service (tests point these at a loopback service)
extern std::string ScoreServerHost;
extern int ScoreServerPort;

// Score tables, ten rows each
extern std::string HighscoreNames[10], HighscoreScores[10], HighscoreLevels[10], HighscoreDifficulty[10];

// Colour maps and masks
extern TPixmap *LevelGround, *LevelWalkable, *EnemyPaths;
extern int groundmask, whitemask, yellowmask, walkmask, climbmask, purplemask, handlemask, yellowmask2,
    nodemask, pathmask, backmask;

// The pathfinding grid, indexed [x][y]: 43 columns of 48 pixels, 16 rows.  1.0 rock, 0.0 open.
constexpr int GridWidth = 43, GridHeight = 16;
extern float Grid[GridWidth][GridHeight];

// Pictures
extern TImage *LevelGFX, *FontGFX, *ItemsGFX, *SantaGFX, *ElfGFX, *SantaCollision, *SnowPoofGFX,
    *SnowPoofGFXFull, *CartGFX, *CartInfoGFX, *WheelbarrowGFX, *LampsGFX, *LiftGFX, *LiftRopeGFX, *WallGFX,
    *OnlineButtonGFX, *MainmenuGFX, *MenuoptionsGFX, *MenugenericGFX, *MenuYesNoGFX, *MenubuttonsGFX,
    *MenuheadersGFX, *MenuoptionsframeGFX, *MenulampGFX, *MenufaceGFX, *MenuclosebuttonGFX,
    *SelectDifficultyGFX, *EmptydialogGFX;

// Sounds
extern TSound *DeadSND, *BlipSND, *DingSND, *ItemCollectSND, *FinalItemCollectSND, *WallHit,
    *Itemplacedinwheelbarrow, *GameOverSND, *HitMineCart, *DropPackage, *DropAxe, *FloorAxeHit, *Crunch,
    *SnowStep1SND, *SnowStep2SND, *FallingItemLands, *CartInfoSND, *JumpOutOfCart, *PoofSND, *teleport,
    *LevelComplete, *HandleDown, *HandleUp, *PackageCollected, *Music1menu, *Music2ingame1, *Music2ingame2,
    *Music2ingame3, *Music2ingame4;

// Tune channels and the rotation
extern Channel gametunevar, shorttunevar;
extern int CurrentTuneNumber;

// Scratch values that carry between calls:
//  f - the bob offset of the last item DrawItems walked (read by the next frame's pick-up burst)
//  a - the last map pixel a probe read; IsPlayerCurrentlyOnLift sets it to 12345 on a lift
//  c - horizontal offset of the dying and falling poses, also the fall probe's column offset
extern int a, c;
extern float f;
extern std::string TempS;

// Plays an effect (fire and forget) only while SoundON is 1.
void PlaySfx(TSound* sound);
