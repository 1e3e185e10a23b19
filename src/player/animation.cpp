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

namespace {

// The counter step every animation shares: one more frame counted in delay, and once the
// count passes limit it starts again and the animation's frame is due to step.
bool StepDue(int& delay, float limit) {
    delay += 1;
    if (static_cast<float>(delay) <= limit) return false;
    delay = 0;
    return true;
}

}  // namespace

// Each wraps by its own test (equality where it always has), so a frame left out of an
// animation's range by another one runs on as it always did.
void AnimatePlayer() {
    if (StepDue(PlayerFrameDelay, MaxFrame1) && ++PlayerFrame == 4) PlayerFrame = 0;
}

void AnimatePlayerSlow() {
    if (StepDue(PlayerFrameDelay, MaxFrame2) && ++PlayerFrame == 5) PlayerFrame = 0;
}

void AnimatePlayerSlow2() {
    if (StepDue(PlayerFrameDelay, MaxFrame2) && ++PlayerFrame == 4) PlayerFrame = 0;
}

void AnimateAxe() {
    if (StepDue(PlayerAxeFrameDelay, MaxFrame3) && --PlayerAxeFrame < 0) PlayerAxeFrame = 3;
}

void AnimateGrabbingPlayer() {
    if (StepDue(PlayerFrameDelay, MaxFrame4) && ++PlayerFrame > 2) {
        PlayerFrame = 0;
        BlinkWhileGrabbing = 0;
    }
}
