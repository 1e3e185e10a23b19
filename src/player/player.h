// The hero: control, walking, climbing, handles, carts, lifts, carrying, the axe and his
// drawing.  The fatal fall's loop, which redraws the whole scene, is the game's (game/).
#pragma once
#include "startup/globals.h"

int Controls();
// DrawPlayer's modes: the game loop's hero, the dying pose, the fatal fall.
constexpr int kDrawPlaying = 0, kDrawDying = 1, kDrawFalling = 2;
int DrawPlayer(int mode);
int IsPlayerCurrentlyOnLift();
void LadderAutoCorrect();

// Footsteps and the animation counters (each steps its frame once its counter passes its limit).
void StepSound();
void AnimatePlayer();         // PlayerFrame 0..3 by MaxFrame1
void AnimatePlayerSlow();     // PlayerFrame 0..4 by MaxFrame2 (dying)
void AnimatePlayerSlow2();    // PlayerFrame 0..3 by MaxFrame2 (falling)
void AnimateAxe();            // PlayerAxeFrame 3,2,1,0 by MaxFrame3 (swing, barrow wheel)
void AnimateGrabbingPlayer(); // one blink 0,1,2 by MaxFrame4 while hanging
// The four animation limits and the footstep pace for MoveSpeed (every Controls call).
void SpeedTable();

// Globals of the hero alone (animation.cpp holds them).  The four animation limits are
// frames, as floats, set from MoveSpeed by every Controls call (its speed table).
extern float MaxFrame1, MaxFrame2, MaxFrame3, MaxFrame4;
extern int GrabbingFrame;       // the handle sequence's count: up to 11 reaching, 12 down to 0
                                // letting go; the cell is it / 5 (fire key at a handle, drawing)
extern int HasSantaMoved;       // 1 when this frame's control walked, climbed or left a cart;
                                // 0 at every Controls start; drawing shows the standing cell on 0
extern int StepSoundToggle;     // the footstep that played last: 0 the first sound, 1 the second
extern int StepSoundDelay;      // frames counted toward the next footstep (StepSound)
extern int DoStepSound;         // 1: footsteps sound (nothing in the game clears it)
extern int StepSoundDelayMax;   // frames between footsteps: 10, 15 or 20 by MoveSpeed (speed table)
extern int BlinkWhileGrabbing;  // 1 while a blink runs as he hangs from a handle (drawing)
extern int PlayerOnLift;        // 1 while the walking step's lift test finds him in a cage;
                                // drawing then shows the lift pose
