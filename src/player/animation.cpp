// The hero's own globals, footsteps and the animation counters.
#include "player/player.h"

float MaxFrame1 = 0.0f, MaxFrame2 = 0.0f, MaxFrame3 = 0.0f, MaxFrame4 = 0.0f;
int GrabbingFrame = 0, HasSantaMoved = 0, StepSoundToggle = 0, StepSoundDelay = 0, DoStepSound = 1,
    StepSoundDelayMax = 15, BlinkWhileGrabbing = 0, PlayerOnLift = 0;

void StepSound() {
    if (SoundON != 1 || DoStepSound != 1) return;
    StepSoundDelay += 1;
    if (StepSoundDelay > StepSoundDelayMax) {
        StepSoundDelay = 0;
        StepSoundToggle = 1 - StepSoundToggle;
        PlaySound(StepSoundToggle == 0 ? SnowStep1SND : SnowStep2SND);
    }
}

void AnimatePlayer() {
    PlayerFrameDelay += 1;
    if (static_cast<float>(PlayerFrameDelay) > MaxFrame1) {
        PlayerFrameDelay = 0;
        PlayerFrame += 1;
        if (PlayerFrame == 4) PlayerFrame = 0;
    }
}

void AnimatePlayerSlow() {
    PlayerFrameDelay += 1;
    if (static_cast<float>(PlayerFrameDelay) > MaxFrame2) {
        PlayerFrameDelay = 0;
        PlayerFrame += 1;
        if (PlayerFrame == 5) PlayerFrame = 0;
    }
}

void AnimatePlayerSlow2() {
    PlayerFrameDelay += 1;
    if (static_cast<float>(PlayerFrameDelay) > MaxFrame2) {
        PlayerFrameDelay = 0;
        PlayerFrame += 1;
        if (PlayerFrame == 4) PlayerFrame = 0;
    }
}

void AnimateAxe() {
    PlayerAxeFrameDelay += 1;
    if (static_cast<float>(PlayerAxeFrameDelay) > MaxFrame3) {
        PlayerAxeFrameDelay = 0;
        PlayerAxeFrame -= 1;
        if (PlayerAxeFrame < 0) PlayerAxeFrame = 3;
    }
}

void AnimateGrabbingPlayer() {
    PlayerFrameDelay += 1;
    if (static_cast<float>(PlayerFrameDelay) > MaxFrame4) {
        PlayerFrameDelay = 0;
        PlayerFrame += 1;
        if (PlayerFrame > 2) {
            PlayerFrame = 0;
            BlinkWhileGrabbing = 0;
        }
    }
}
