// What differs between the real window and the headless target, behind one small
// interface: the clock, opening the draw target and presenting a frame, taking in input,
// and opening the audio output.  Each backend is a class of its own file
// (backend_window.cpp here; the headless one, tests/harness/backend_headless.cpp, is built
// into the test harness only, never into the program).  The program always runs the window;
// the tests' harness plugs the headless backend in with UseBackend.  Everything else of the
// platform (the drawing, the input state, the mixer, the files and sockets) is the same code
// for both and asks the active backend only for these few things.  Platform-internal: of
// src/, only src/platform/ includes this file; beside it the harness does, the platform
// tests (to reach the window's event translation) and the start-up benchmark (a real-time
// headless backend of its own).  tools/include_layers.py holds them to that.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/mixer.h"

namespace plat {

class DrawTarget;

// The draw target, as a backend opened it: a window with a target texture that every draw
// goes into, or a surface in memory that is the target itself.  Both are drawn through
// renderer; what differs between them (the clear, the fast copies) is draw.  A
// value-initialised Display is no display.
struct Display {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* target = nullptr;   // window: what every draw goes into
    SDL_Surface* surface = nullptr;  // in memory: the target itself
    void* surfacePixels = nullptr;   // its pixels, mapped by the backend (MapZeroed)
    size_t surfaceBytes = 0;
    int width = 1024;
    int height = 768;
    bool fullscreen = false;
    // Draw calls return without touching this target (only ever set on one in memory).
    bool skipDrawing = false;
    // The target's own ways, set by the backend that opened it (one of the two below).
    DrawTarget* draw = nullptr;
    // A clear the target has put off (see DrawTarget::Clear).
    bool clearPending = false;
};

// The drawing state a draw call is made in (display.cpp keeps it).
struct DrawState {
    int r = 255, g = 255, b = 255;  // SetColor
    Uint8 alpha = 255;              // the alpha the call draws with (255 for masked and solid)
    int blend = MASKBLEND;          // SetBlend
};

// What differs between the two draw targets, chosen once when a display opens: how the
// target is cleared and the fast copy it offers for pictures whose result is known without
// blending.  Everything else is drawn through SDL_Renderer, the same on both.
class DrawTarget {
public:
    DrawTarget() = default;
    DrawTarget(const DrawTarget&) = delete;
    DrawTarget& operator=(const DrawTarget&) = delete;
    virtual ~DrawTarget() = default;
    // Cls: the whole target black.  A target may put the clear off (clearPending) until
    // something draws on it or reads it.
    virtual void Clear(Display& d) = 0;
    // Makes a clear that was put off.  Called before every draw through SDL and every read.
    virtual void Settle(Display& d) = 0;
    // Draws cell frame of img with its top-left at (x, y) by a copy when that leaves exactly
    // the pixels SDL would; false when SDL must draw it (the target is settled then).
    virtual bool FastDraw(Display& d, TImage* img, int frame, float x, float y, const DrawState& s) = 0;
};
// A window's target texture: cleared at once; a fully opaque whole-screen picture is
// written into the texture as it is.
DrawTarget& TheTextureTarget();
// A surface in memory: the clear is put off, and a fully opaque whole-screen picture drawn
// next replaces it with one copy; a masked picture's opaque runs are copied row by row.
DrawTarget& TheMemoryTarget();

class Backend {
public:
    Backend() = default;
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;
    virtual ~Backend() = default;

    // ---- the clock ----
    // Milliseconds on this backend's clock; MilliSecs is its low 32 bits.
    virtual int64_t Now() = 0;
    // Lets ms pass (Delay, and the frame pacing's wait before a present); ms > 0.
    virtual void Wait(int64_t ms) = 0;

    // ---- the draw target and presenting ----
    // True while Graphics must fail without trying (and without a message).
    virtual bool RefusesDisplays() = 0;
    // Opens d's target at d.width x d.height, full screen when d.fullscreen; wantVsync is
    // set when the present will wait for the display.  False when it could not be opened
    // (SDL_GetError says why); Graphics then destroys what d holds.
    virtual bool OpenDisplay(Display& d, bool& wantVsync) = 0;
    // True when a display is worth opening ahead of the Graphics call that asks for it
    // (PrepareGraphics): making it takes long (a window and its OpenGL context).
    virtual bool OpensAhead() = 0;
    // Shows the target (the start of every Flip); a window made hidden is shown at the first.
    // A window leaves the picture it shows as it is while nothing of it may have changed (the
    // target's TargetChanges, the display, the window system's copy of it) and returns false:
    // then nothing waited for the display either, and Flip paces the frame itself.
    virtual bool Present(const Display& d) = 0;
    // The end of every Flip, after its pacing.
    virtual void FrameDone() = 0;

    // ---- input ----
    // Takes in the events that came meanwhile (PollSystem).
    virtual void Pump() = 0;
    // One round of a loop that polls keys without flipping and has gone on longer than any
    // frame's scan: it must let time pass rather than burn a core (input.cpp tells waits
    // from a frame's scans).
    virtual void IdleRound() = 0;
    // One round of a key wait that polled just what its round before did: nothing but input
    // (or the game being made to end) can end it, so it may sleep until some comes.  It
    // counts as one round of the wait all the same; by default it is one IdleRound.
    virtual void IdleUntilInput() { IdleRound(); }
    // A wait on the network is about to take in events (see network.cpp).
    virtual void WaitingOnNetwork() = 0;

    // ---- audio ----
    // Opens the output the mixer plays into (called once per start of the audio).
    virtual AudioOutput OpenAudio() = 0;
    // An audio request was made: what ("play", "cue", "stop", "volume", "pause",
    // "resume"), on which channel, of which sound ("" when none), at what volume.
    virtual void NoteSound(const char* what, int64_t channel, const std::string& sound, float volume) = 0;
};

// The backend in use: the window's unless another was made the one (UseBackend).
Backend& ActiveBackend();
// Makes b the backend in use from now on (the harness and tests switch; the program never).
void UseBackend(Backend& b);
Backend& TheWindowBackend();

// ---- what display.cpp offers the backends ----
// The open display (a value-initialised one when none is open).
Display& CurrentDisplay();
// Closes the current display (and its window): no display afterwards.
void CloseDisplay();
// Before the program ends: finishes what the window's renderer still draws and closes the
// real window (the open one and one made ahead); a headless surface is left as it is.
void CloseWindowsForExit();
// The drawing state as a fresh display has it (white, opaque, masked blending) and the
// frame pacing started again.
void ResetDrawingState();
const std::string& AppTitle();

// ---- the window backend's pieces, reachable for its tests ----
// Converts a window position (in window points) into game coordinates.
void WindowToGame(int wx, int wy, int& gx, int& gy);
void WindowPointToGame(int wx, int wy, int windowW, int windowH, int outW, int outH, int gameW, int gameH,
                       int& gx, int& gy);
void HandleSdlEvent(const SDL_Event& ev);
// How many times a key wait on the window has gone to sleep until input came (its
// IdleUntilInput): a wait with an event in hand already takes it without sleeping.
uint64_t WindowInputSleeps();
// How many pictures the window has presented: a Flip whose picture is the one on the screen
// already presents none.
uint64_t WindowPresents();

// ---- what the sound device offers the backends (audio_device.cpp) ----
// Opens the sound card's device with the mixer on its callback; false when there is none, or
// when it did not open within 2 s (a sound server that does not answer: the game goes on
// silent, and says so on standard error).
bool OpenAudioDevice();
// Starts the sound card's device opening, on a thread of its own, for the OpenAudioDevice to
// come: a sound server's connect then runs beside the rest of start-up, and OpenAudioDevice
// waits for it 2 s at most from here.  Nothing once an open has begun, until the output ends.
void BeginOpeningAudioDevice();
// SDL's event that an audio device is gone (SDL_AUDIODEVICEREMOVED, an output's): when it is
// the sound card's device, the game goes on silent and says so on standard error, once.
void NoteAudioDeviceRemoved(SDL_AudioDeviceID which);

}  // namespace plat
