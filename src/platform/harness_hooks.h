// The seam between the test harness and the platform: what the harness (harness.cpp) and
// the tests may switch and reset, and the harness's script that the headless backend
// (backend_headless.cpp) plays out.  Of src/, only those two files include this header;
// beside it the platform tests do, and the start-up benchmark, whose real-time backend plays
// the harness's script too.  The game and the rest of the platform never call what it
// declares; tools/include_layers.py keeps it out of the game's folders and the other tests.
#pragma once

#include <cstdint>
#include <string>

struct TImage;

namespace plat {

// ---- the backend in use (chosen at start; tests switch it) ----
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
void HarnessLogText(const std::string& text, float x, float y, int size, const TImage* font);

}  // namespace plat
