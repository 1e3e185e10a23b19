// The level: set-up from the built-in tables, the level picture with its status line, and
// the per-frame functions of the level's objects (presents and axes, particles, carts,
// lamps, ladders, lifts, poofs, the wheelbarrow).  The game's conductor above (game/) calls
// them in their order; nothing here calls up into the hero, the elves or the conductor.
#pragma once
#include "startup/globals.h"

// The level's part of the level start (the game's PrepLevel runs it first): the object
// lists emptied, and rebuilt from the built-in tables: on a new level (newlevel 1) the item
// layout of Level, the wall and the barrow; every time the carts, the ladders and the lamps.
// The elves and the lifts come after it, in PrepLevel.
void LayOutLevelObjects(int newlevel);
// The record counts of the built-in tables it reads (the build checks the tables against
// them, level_tables.cpp; the counted tables are checked again as they are read).
constexpr int kItemsPerLayout = 23, kLadderCount = 18, kCartCount = 3, kLampCount = 5;
// The per-level counters (bonus, exit, cart time, the barrow ride, the level-end flags) back
// to their start values (part of the level start).
void ResetLevelCounters();
// The hero as a level starts him: at the start position on foot, facing right, alive, out
// of carts and lifts, empty-handed, no axe, first frame, walking speed (part of the level
// start).
void PutHeroAtStart();
void LoadLevel();                  // fills Grid from the level grid table
void ReadInPathfindingGridData();  // fills Grid from the tunnel table
// Grid lookup that counts cells outside 43 by 16 as rock (1.0).
float GridAt(int x, int y);

// ---- what the hero carries (CarryingItem holds a lying item's whichtype) ----
// The hero puts his load down: empty hands and the walking speed.  Every way a load leaves
// his hands (delivered, dropped, set down, worn out, lost) ends with this.
void PutLoadDown();
// A hero caught, hit by a cart or landed from a fall loses what he carries: a burst, the drop
// sound and the load as a falling item where he stood (the axe too, with a new axe's life).
// Nothing happens when he carries nothing.
void DropCarriedLoad();
// The presents (kCarryPresent) lying in the level now; DrawItems keeps ItemsLeftToCollect.
int PresentsLying();
// An item's bob, how far above it.y - 8 it is drawn: a lying present floats up and down 8
// pixels on a sine of its bounce, an axe or a falling item sits 8 lower.  The drawing and
// the pick-up's burst both go by it.
float ItemBob(const items& it);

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
// The strip of the hero's sprite (columns from PlayerX, his full height) that meets a cage;
// on a ladder he has none.  Facing right, boarding a lift that arrives (ShowLifts) tests the
// strip from column 30 and a walking step's "am I on a lift" test (IsPlayerCurrentlyOnLift)
// the strip from column 31, so the step finds him on a cage one pixel sooner coming from
// the left and one pixel sooner off it going right.  They differ on purpose, as the game has
// always played: which x a passing lift takes him at (the boarding tests pin both edges) and
// where a step off a cage begins his fall hang on them, so neither is to be "fixed" into
// the other.  Facing left both use the same strip.
constexpr int kBoardingStripRightX = 30, kStepStripRightX = 31, kStripRightWidth = 4;
constexpr int kStripLeftX = 26, kStripLeftWidth = 8;
// A lift holds the rows of two to six stops (the table's checks and AddLift refuse others);
// the level has two, ids 1 and 2.  It halts kLiftStopPause frames (4 seconds) at a stop.
constexpr int kLiftCount = 2, kLiftMinStops = 2, kLiftMaxStops = 6;
constexpr int kLiftStopPause = 240;
// A mine cart rolls kCartSpeed pixels a frame and turns with its x exactly on xmin or on its
// table's xmax less kCartTurnShort.  A cart with the hero in it shows its cells moved on by
// kCartWithHero, which is what ManInside holds then (0 when empty).
constexpr int kCartSpeed = 2, kCartTurnShort = 16;
constexpr int kCartWithHero = 5;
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
