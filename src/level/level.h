// The level and the game loop: set-up from the built-in tables, the per-frame functions of
// the level's objects, death, lives and level completion.
#pragma once
#include "startup/globals.h"

int MainGame();
// The game start, the first thing MainGame does: lives, score and the once-a-game flags
// back to their start values, then the level start, PrepLevel(1), of level firstLevel.  The
// game always starts on level 1; tests and benchmarks that want a later level start there
// the same way.
void NewGame(int firstLevel = 1);
// One pass of play, everything a game frame does before the exit-key check and the Flip:
// clear, controls, drawing and moving every object in their fixed order, death, level end,
// the rails check and the bonus countdown.
void PlayFrame();
void DeathCheck();
// The level start: newlevel 1 sets up a new level (the item layout of Level, the wall, the
// barrow), 0 restarts the current one after a lost life (the items stay as they lie); both
// rebuild the other object lists and put the hero and the per-level counters back.
void PrepLevel(int newlevel);
// The hero as a level starts him: at the start position on foot, facing right, alive, out
// of carts and lifts, empty-handed, no axe, first frame, walking speed (part of PrepLevel).
void PutHeroAtStart();
void CheckForEndOfLevel();
void LoadLevel();                  // fills Grid from the level grid table
void ReadInPathfindingGridData();  // fills Grid from the tunnel table
// Grid lookup that counts cells outside 43 by 16 as rock (1.0).
float GridAt(int x, int y);

// The whole scene, as the fatal fall and the death animation redraw it every frame: the
// cleared screen, the level and its objects, the hero drawn with DrawPlayer(playerMode), the
// elves.  No Flip.
void RedrawScene(int playerMode);
// A hero caught, hit by a cart or landed from a fall loses what he carries: a burst, the drop
// sound and the load as a falling item where he stood (the axe too, with a new axe's life).
// Nothing happens when he carries nothing.
void DropCarriedLoad();
// The first cart ride's notice over the scene, with a wait for a key (disarms MineCartInfo).
void FirstRideNotice();

void DrawLevel();
void ShowLamps();
void ShowParticles();
void ShowPoofs();
void DrawItems();
void ShowWheelbarrow();
void ShowLifts();
// A lift's cage is a 48 by 68 box from (xpos, ypos); a hero stands in it with his feet
// (PlayerY + 64) level with the cage's row 62.
constexpr int kLiftCageWidth = 48, kLiftCageHeight = 68, kLiftFloorRow = 62;
void ShowCarts();

// Burst colours (AddParticles' typ): white snow, brown wall chips, red, yellow.
constexpr int kBurstSnow = 0, kBurstChips = 1, kBurstRed = 2, kBurstYellow = 3;
void AddParticles(int x, int y, int typ);
void AddItems(int x, int y, int whichtype, int falling);
void AddAxe(int x, int y, int life);
void AddPoof(int x, int y, int withsound);
void AddCart(int xmin, int xmax, int y, int x, int speed);
void AddLamp(int x, int y);
void AddLadder(int x, int y, int w, int h);
void AddLifts();
void AddLift(int x, int ymin, int ymax, int stops, int id);

// 0 when the ground-map pixel at (x, y) is floor, else 1: a falling item's step test.
int FallingItemCheck(int x, int y);
// The status line's score: the last six digits, zero-filled.
std::string ScoreText(int score);
// Debug overlay in the built-in font: difficulty, presents left, elves, infinite lives.
void GameInfo();
