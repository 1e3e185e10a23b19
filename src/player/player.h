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

// Globals of the hero alone.  The four animation limits are floats set from MoveSpeed by
// every Controls call.
extern float MaxFrame1, MaxFrame2, MaxFrame3, MaxFrame4;
extern int GrabbingFrame, HasSantaMoved, StepSoundToggle, StepSoundDelay, DoStepSound, StepSoundDelayMax,
    BlinkWhileGrabbing, PlayerOnLift;
