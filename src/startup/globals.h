// The game's shared state: every global that more than one part of the game reads or
// writes, with its program-start value in globals.cpp.  Parts that own a global alone keep
// it in their own header.
//
// Each global's line says what it means, its unit or range, and who sets it.  "The game
// start" is NewGame (what MainGame runs first), "the level start" is PrepLevel; both are in
// src/game/.  Coordinates are level pixels: x 0..kLevelWidth-1 over both screens, y
// 0..kLevelHeight-1, y down.
#pragma once
#include <string>

#include "platform/platform.h"
#include "startup/keycodes.h"
#include "startup/records.h"

// ---- sizes ----

// The screen is 1024 by 768.  The level is two screens side by side, of which the half the
// hero stands on (Screen) is shown: a thing at level x is drawn at x - kScreenWidth * Screen.
constexpr int kScreenWidth = 1024, kScreenHeight = 768;
constexpr int kLevelWidth = 2 * kScreenWidth, kLevelHeight = kScreenHeight;
// A level coordinate kept on the level (and its colour maps): the nearest column or row.
inline int ClampToLevelX(int x) { return x < 0 ? 0 : (x >= kLevelWidth ? kLevelWidth - 1 : x); }
inline int ClampToLevelY(int y) { return y < 0 ? 0 : (y >= kLevelHeight ? kLevelHeight - 1 : y); }

// ---- codes the globals hold (the numbers are the game's own; never renumber them) ----

// What the hero carries (CarryingItem); the same numbers are a lying item's whichtype.
constexpr int kCarryNothing = 0, kCarryPresent = 1, kCarryBigPresent = 2, kCarryAxe = 3;
// Which way the hero faces (SantaDirection); his base sprite cell is five times the value.
constexpr int kFacingRight = 0, kFacingLeft = 1, kOnLadder = 4;
// How the game stands (GameOver); the game loop runs while it is below kGameQuit.
constexpr int kGamePlaying = 0, kGameQuit = 5, kGameOverLost = 6, kGameOverNewBest = 7;
// The difficulty chosen for a game (Difficulty).
constexpr int kDifficultyEasy = 1, kDifficultyNormal = 2;
// The hero's state (PlayerStatus).
constexpr int kOnFoot = 0, kOnHandle = 1;
// The handle sequence (GrabbingDirection).
constexpr int kGrabNone = 0, kGrabReaching = 1, kGrabLettingGo = 2, kGrabHanging = 3;

// ---- start values and fixed places ----

constexpr int kStartLives = 3;                     // lives at the game start
constexpr int kBonusStart = 4000;                  // the bonus at the level start and after a delivery
constexpr int kHeroStartX = 84, kHeroStartY = 656; // where every level start puts the hero
constexpr int kWallStartHP = 5;                    // blows the breakable wall takes
// The breakable wall: the hero stands at x kWallX on its floor (PlayerY kWallFloorY) while
// it holds him; its picture is drawn at (kWallPictureX, kWallPictureY) on the left screen.
constexpr int kWallX = 823, kWallFloorY = 560;
constexpr int kWallPictureX = 808, kWallPictureY = 570;
constexpr int kNewAxeLife = 400;  // AxeLife of an axe laid out with a level (or lost in a fall)
// Frames a stunned elf stays down (elfs.Stunned), whether the axe or a falling item hit it.
constexpr int kStunFrames = 240;

// The settings a missing or damaged settings file gives, which are also their values when
// the program starts: cursor keys and left Control, sound and music on, a window, no best
// score, and the name that makes start-up ask for the player's own.  ApplyDefaultSettings
// (globals.cpp) puts them in place; the settings loader, the test fixtures and the
// benchmarks' home folder all take them from here.
struct SettingsValues {
    int leftkey, rightkey, upkey, downkey, firekey;
    int SoundON, MusicON, Fullscreen, PersonalHighScore;
    const char* Playername;
};
inline constexpr SettingsValues kDefaultSettings = {
    kKeyLeft, kKeyRight, kKeyUp, kKeyDown, kKeyLeftControl, 1, 1, 0, 0, "player1"};
void ApplyDefaultSettings();

// ---- hero position and state (set by the level start, the player code and the level objects) ----

extern int PlayerX;         // left edge of the hero's 64 by 64 sprite; a ridden cart's x
extern int PlayerY;         // top of his sprite (feet on row PlayerY + 63); a lift moves it 1 a frame
extern int MoveSpeed;       // pixels per step: 3 empty-handed, 2 with a present or the axe,
                            // 1 with a big present (always 3 on the easy level); player code
                            // (hero::SpeedFor), PutLoadDown
constexpr int kWalkingSpeed = 3;  // MoveSpeed with empty hands (and on the easy level)
extern int SantaDirection;  // facing, kFacingRight / kFacingLeft / kOnLadder; player code
extern int Screen;          // level half on view, 0 left or 1 right; set by every Controls call
// Where a thing at level x is drawn on the half in view.
inline int LevelToScreenX(int levelX) { return levelX - kScreenWidth * Screen; }
inline float LevelToScreenX(float levelX) { return levelX - float(kScreenWidth * Screen); }
// The open grid cell (Grid's 48-pixel cells) the hero last stood in, written every frame by
// his drawing; the elf routing writes its own route goal into the same two and reads that.
extern int LastGoodXcoord, LastGoodYcoord;
extern int PlayerFrame;          // animation step added to his base cell (0..4); player code
extern int PlayerFrameDelay;     // frames counted toward the next PlayerFrame step
extern int PlayerAxeFrame;       // axe swing and barrow push step, 3 down to 0; player code
extern int PlayerAxeFrameDelay;  // frames counted toward the next PlayerAxeFrame step
extern int PlayerStatus;         // kOnFoot or kOnHandle; player code
extern int GrabbingDirection;    // handle sequence, kGrabNone.. kGrabHanging; player code, bonus end
extern int Falling;              // 1 while a fatal fall runs; player code, lifts
extern int Dead;                 // 0 alive, 1 just caught / hit / landed / out of bonus,
                                 // 2..121 while the death animation counts on; death step
extern int GracePeriod;          // frames the carts cannot hit him: 15 after leaving a cart
extern float PlayerOnLiftFrame;  // his lift pose, 0.0..4.0; lift centring, 0.0 at every step
extern int AxeAdd;               // sprite offset 25 while he carries the axe facing sideways,
                                 // else 0; set by his drawing, read by the collision tests

// ---- game progress, timers and the level (set by the game start, the level code) ----

extern int Lives;                 // lives left, kStartLives at the game start; 0 ends the game
extern int Level;                 // level number from 1: item layout and elf count
extern int Score;                 // points this game: deliveries, stunned elves
extern int Bonus;                 // counts down by 100 every 181 frames; 0 kills the hero
extern int BonusTicks;            // frames 0..180 toward the next bonus step
extern int GameOver;              // kGamePlaying, kGameQuit, kGameOverLost, kGameOverNewBest
extern int Difficulty;            // kDifficultyEasy or kDifficultyNormal; chosen before every
                                  // game (difficulty box), never saved
extern int ItemsLeftToCollect;    // presents lying in the level, recounted by every DrawItems
extern int LevelCompleted;        // 1 once the barrow has been pushed out; player control
extern int GoToExit;              // blink counter 0..60 of the all-collected message
extern int LevelCompleteSoundPlayed;  // 1 once this level's jingle has started
extern int WallHP;                // blows left on the breakable wall (kWallStartHP..0); axe swing
extern int InfiniteLives;         // 1: a death takes no life (nothing in the game sets it)
extern int MineCartInfo;          // 1 until the game's first cart ride has shown its notice
extern int CartInfoBoxFired;      // 1 once that notice has shown (nothing reads it)

// ---- carried item and axe (player code, elves, the level's death drop) ----

extern int CarryingItem;  // kCarryNothing, kCarryPresent, kCarryBigPresent or kCarryAxe
// The exit is open once every present is delivered and the hero carries nothing: the notice
// blinks and he may walk on past the wall to the barrow.
inline bool ExitOpen() { return ItemsLeftToCollect == 0 && CarryingItem == kCarryNothing; }
extern int AxeLife;       // durability of the carried axe (a new one has kNewAxeLife); every step
                          // and blow wears it, below 0 it is gone
extern int UsingAxe;      // 1 while he swings the axe at the wall

// ---- lift, cart and wheelbarrow (player code and the level objects) ----

extern int PlayerLockedOnLift;     // id (1, 2) of the lift that carries him, 0 none; lifts
extern int ManInMineCart;          // 1 while he rides a cart
extern int TimeSpentInCart;        // lock on leaving a cart: 120 after the first ride's notice,
                                   // lowered once per cart in every ShowCarts, so with the three
                                   // carts it lasts 40 frames; 0 lets him out
extern int JumpOutOfCartSNDdelay;  // frames before the cart-exit key sound may play again
extern int WheelbarrowActive;      // 1 while he pushes the barrow
extern int WheelbarrowX, WheelbarrowY;  // the barrow's top-left; by item layout at a new level,
                                        // PlayerX + 36 while pushed
extern int WheelbarrowFrame;       // the barrow's base sprite cell (nothing changes it)

// ---- key results and main-menu messages ----

extern int newkey;           // key code the last key wait or poll found, 0 none; key waits
extern int EndThisFunction;  // LoopedPressAnyKeyFireCheck's answer: 0 none, 1 a key, 2 fire
extern std::string Message, Message2;  // the main menu's version notice lines; version check
extern int ShowMessageFlash;  // 1: the main menu alternates its credit line with the notice

// ---- settings and key bindings (kept in the settings file; the loader, the options screen) ----

extern int leftkey, rightkey, upkey, downkey, firekey;  // the five bindings, as key codes
extern int SoundON;            // 1: effects play (PlaySfx checks it)
extern int MusicON;            // 1: the tunes play (every tune start and stop checks it)
extern int Fullscreen;         // 1: full screen chosen on the options screen
extern int PersonalHighScore;  // best score on this machine; raised at game over
extern std::string Playername; // the player's name; "player1" makes start-up ask for one
extern std::string HomeFolder; // $HOME, read once at start-up: the settings file's base
extern const std::string Version;  // "1.0": title bar, posted scores, the version check

// Online score service (CMake cache defaults; tests point these at a loopback service)
extern std::string ScoreServerHost;
extern int ScoreServerPort;

// Score tables, kScoreTableRows rows each: start-up fills them with placeholders, the settings
// file and the online table replace the rows.
constexpr int kScoreTableRows = 10;
extern std::string HighscoreNames[kScoreTableRows], HighscoreScores[kScoreTableRows],
    HighscoreLevels[kScoreTableRows], HighscoreDifficulty[kScoreTableRows];
// The placeholder rows: names "..........", scores and levels "-", difficulty " " (at
// start-up, and while a sync waits for the online table).
void BlankScoreTable();

// Colour maps (kLevelWidth by kLevelHeight, never drawn) and the eleven masks read from their legend pixels
// at start-up (ARGB values compared for equality with map pixels).
extern TPixmap *LevelGround, *LevelWalkable, *EnemyPaths;
extern int groundmask, whitemask, yellowmask, walkmask, climbmask, purplemask, handlemask, yellowmask2,
    nodemask, pathmask, backmask;

// The pathfinding grid, indexed [x][y]: 43 columns of 48 pixels, 16 rows.  1.0 rock, 0.0 open.
// Start-up fills it; the pathfinder keeps a reference to it.
constexpr int GridWidth = 43, GridHeight = 16;
constexpr int kGridCell = 48;  // a grid cell's side in level pixels
extern float Grid[GridWidth][GridHeight];

// Pictures, loaded once at start-up
extern TImage *LevelGFX, *FontGFX, *ItemsGFX, *SantaGFX, *ElfGFX, *SantaCollision, *SnowPoofGFX,
    *SnowPoofGFXFull, *CartGFX, *CartInfoGFX, *WheelbarrowGFX, *LampsGFX, *LiftGFX, *LiftRopeGFX, *WallGFX,
    *OnlineButtonGFX, *MainmenuGFX, *MenuoptionsGFX, *MenugenericGFX, *MenuYesNoGFX, *MenubuttonsGFX,
    *MenuheadersGFX, *MenuoptionsframeGFX, *MenulampGFX, *MenufaceGFX, *MenuclosebuttonGFX,
    *SelectDifficultyGFX, *EmptydialogGFX;

// Sounds, loaded once at start-up (the Music ones loop)
extern TSound *DeadSND, *BlipSND, *DingSND, *ItemCollectSND, *FinalItemCollectSND, *WallHit,
    *Itemplacedinwheelbarrow, *GameOverSND, *HitMineCart, *DropPackage, *DropAxe, *FloorAxeHit, *Crunch,
    *SnowStep1SND, *SnowStep2SND, *FallingItemLands, *CartInfoSND, *JumpOutOfCart, *PoofSND, *teleport,
    *LevelComplete, *HandleDown, *HandleUp, *PackageCollected, *Music1menu, *Music2ingame1, *Music2ingame2,
    *Music2ingame3, *Music2ingame4;

// Tune channels and the rotation (music.cpp; the jingle's channel by the level end)
extern Channel gametunevar;   // the in-game tune playing
extern Channel shorttunevar;  // the level-complete jingle
extern int CurrentTuneNumber; // the in-game tune (1..4) that plays next

// The value IsPlayerCurrentlyOnLift leaves in StepPixel when it finds the hero standing on a
// lift; no map pixel has it (every map pixel is opaque).
constexpr int kOnLiftMark = 12345;
// The walking steps' walk-map pixel, carried through IsPlayerCurrentlyOnLift: a step stores
// its pixel here, the lift test may overwrite it with kOnLiftMark, and the step then snaps
// the hero down to the ground only while it still equals walkmask (so never on a lift).
// Written and read only by the player code, within one step.
extern int StepPixel;
// The elf routing's remembered result: the direction ("<", ">", "^", "|") of the latest
// junction choice that found a route, handed out again by a choice that finds none; empty
// until the first route, never reset.  Carries from one call to the next (elves.cpp).
extern std::string TempS;

// Plays an effect (fire and forget) only while SoundON is 1.
void PlaySfx(TSound* sound);
