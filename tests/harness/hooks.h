// The seam between the harness (harness.cpp) and the headless backend (backend_headless.cpp),
// both of this test-support library: what the harness and the tests may switch and reset,
// and the harness's script that the headless backend plays out.  Beside the two, the
// platform tests include it, and the start-up benchmark, whose real-time backend plays the
// harness's script too.  The game never sees it: it is not even built into the program.
#pragma once

#include <cstdint>
#include <string>

struct TImage;

namespace plat {

class Backend;

// ---- the backend in use (the game's is the window; tests switch) ----
Backend& TheHeadlessBackend();
void SetHeadless(bool on);  // the headless backend from now on, or the window's
bool Headless();            // the headless backend is the one in use

// ---- the headless backend's virtual clock, in ms ----
int64_t VirtualNow();
void AdvanceVirtualClock(int64_t ms);  // ms > 0 only; the virtual audio output moves on with it
void ResetVirtualClock(int64_t ms);    // sets it, moving nothing else

// ---- the display ----
// A headless display stays open (cleared to black), so that tests sharing one process can
// keep the display the game's start-up opened once; a window is closed.  The drawing state
// and the frame pacing start again, and drawing is no longer skipped.
void ResetDisplayForHarness();
// While set, Graphics on the headless backend fails without a message.
void SetDisplayRefusedForHarness(bool refused);
// While set, draw calls on a headless display leave its target alone.
void SetDrawingSkippedForHarness(bool skipped);

// ---- the harness's script, which the headless backend plays out ----
void HarnessPump();       // takes in queued and due scripted input
void HarnessAfterFlip();  // a Flip's end: ends a key wait's rounds; frame count, callback, limit, input
void HarnessIdleRound();  // a key wait's next poll round (the clock has moved on): callback, limit
void HarnessNetworkWait();  // a network wait takes in events: the test's callback
void HarnessLogSound(const char* what, int64_t channel, const std::string& sound, float volume);

// ---- what the headless target is asked to draw, for the harness's record of texts ----
void HarnessTargetCleared();  // Cls cleared the target
// A picture's cell drawn with its top-left at (x, y) in the colour (r, g, b).
void HarnessPictureDrawn(const TImage* image, int frame, float x, float y, int r, int g, int b);

}  // namespace plat
