// The game's conductor: the game start and the level start, one frame of play in its fixed
// order, the loop that runs those frames, and the modal loops that stop the play: the fatal
// fall and the death animation, which redraw the whole scene every frame (RedrawScene), and
// the life-lost and game-over messages and the level-complete screen, which draw their box
// over the frame in progress and wait for a key.  It sits above the level, the hero and the
// elves, which it drives in turn; nothing of theirs calls up into it.
#pragma once
#include "startup/globals.h"

int MainGame();
// The game start, the first thing MainGame does: lives, score and the once-a-game flags
// back to their start values, then the level start, PrepLevel(1), of level firstLevel.  The
// game always starts on level 1; tests and benchmarks that want a later level start there
// the same way.
void NewGame(int firstLevel = 1);
// The level start: newlevel 1 sets up a new level (the item layout of Level, the wall, the
// barrow), 0 restarts the current one after a lost life (the items stay as they lie); both
// rebuild the other object lists, the elves among them, and put the hero and the per-level
// counters back.
void PrepLevel(int newlevel);
// One pass of play, everything a game frame does before the exit-key check and the Flip:
// clear, controls, drawing and moving every object in their fixed order, death, level end,
// the rails check and the bonus countdown.
void PlayFrame();
void DeathCheck();
void CheckForEndOfLevel();
// The fatal fall: while Falling is 1 the scene is redrawn with the falling hero, frame by
// frame, until he lands; then the landing sound and his load dropped where he lies.
void PlayerFalling();

// The whole scene, as the fatal fall and the death animation redraw it every frame: the
// cleared screen, the level and its objects, the hero drawn with DrawPlayer(playerMode), the
// elves.  No Flip.
void RedrawScene(int playerMode);
