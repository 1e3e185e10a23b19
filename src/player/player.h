// The hero: control, walking, climbing, handles, carts, lifts, carrying, the axe and falls.
#pragma once
#include "startup/globals.h"

int Controls();
int DrawPlayer(int mode);  // 0 game loop, 1 death animation, 2 fatal fall
void PlayerFalling();
int IsPlayerCurrentlyOnLift();
void LadderAutoCorrect();

// Globals of the hero alone.
extern int GrabbingFrame, MaxFrame1, MaxFrame2, MaxFrame3, MaxFrame4, HasSantaMoved, StepSoundToggle,
    StepSoundDelay, DoStepSound, StepSoundDelayMax, BlinkWhileGrabbing, PlayerOnLift;
