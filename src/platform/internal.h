// Shared state of the platform layer's translation units.  Of src/, only src/platform/
// includes this file; beside it the tests' harness does, the platform tests (to reach the mixer and the pacing
// clock) and three benchmarks: the start-up's (the decode workers and the audio output it measures),
// the game's (the leave watch installed, for what watching costs a frame) and the window start-up's
// (the picture decoder, whose cost it sets beside the window's first picture).
// tools/include_layers.py holds both to that.
// What differs between the window and the headless target is in backend.h; the test
// harness (tests/harness/, not part of the program) switches them through hooks.h there.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace plat {

// Milliseconds of the monotonic clock, for real-time waits and deadlines (core.cpp).
int64_t SteadyMs();

// ---- the standard descriptors and streams (standard_streams.cpp) ----
// Opens standard input, output and error on /dev/null where they are closed, and makes
// stdout and stderr streams that never wait: what cannot be written at once (a full pipe, or
// a terminal, that nobody reads) is given up.  First thing in the program, before it opens
// anything.
void SecureStandardStreams();

// ---- the game made to end from outside (leaving.cpp) ----
// Takes SIGTERM, SIGINT and SIGHUP from now on, except those that are ignored now, and
// starts the leave watch; the calling thread is the main thread from now on.  Once.
void InstallLeaveSignals();
// True once a leave signal came or the display was lost.
bool Leaving();
// On the main thread's event intake and waits: once Leaving, makes the leave's save (when
// it has not run) and throws LeaveSignal.
void ActOnLeaveSignal();
// Makes the save registered with SetLeaveSave, unless it ran already or none is registered.
// Only the thread that holds the game's state calls it: the main thread, or the leave
// watch once it has taken the state over.
void RunLeaveSave();
// Ends the process as the first leave asks: by that signal, with the system's own action
// for it, or with status 1 when the display was lost first.
[[noreturn]] void EndOfLeave();
// The display connection is broken (called from the display's error handler, on whichever
// thread met it): saves, then says on standard error what happened (what, when not empty)
// and what the game does about it, and ends from here on the main thread; any other thread
// says it, stops here for good and leaves the end to the main thread or the watch.  Said
// once, by whichever thread comes first.
[[noreturn]] void LeaveForLostDisplay(const char* what = "");
// Sleeps ms of real time, waking at once when a leave is noted: false then.
bool SleepUnlessLeaving(int64_t ms);
// Sleeps until fd has something to read, a leave is noted or ms pass, whichever is first.
void SleepUntilReadableOrLeaving(int fd, int64_t ms);

// Made on the main thread around every call that may wait on the display server (a
// present, taking in the window's events, opening and closing a window, SDL's end, and each
// draw call, as the renderer may ask the server about the window at any of them): while
// one runs the game's code is suspended there and its state is at rest, so the leave watch
// may take the state over and act for a main thread that a stopped display holds.  When it
// did, the main thread never returns from the call into the game: it stops here for good.
// Nested calls count as the outermost one; on other threads it does nothing.
class DisplayCall {
public:
    DisplayCall();
    ~DisplayCall();
    DisplayCall(const DisplayCall&) = delete;
    DisplayCall& operator=(const DisplayCall&) = delete;

private:
    bool counted_;
};

// ---- the X11 display connection (x11_connection.cpp) ----
// From now on a broken connection to the X server (the server ended, as at a log-out) saves
// and ends the game as a leave signal does, saying so in plain words, with status 1 (Xlib
// says nothing of its own).  Set before SDL's video opens the connection.
void WatchX11Connection();
// Before a sleep until the window has input: flushes window's X connection and gives its
// descriptor to wait on, kX11InputQueued when Xlib holds events already, or -1 when the
// window is not on X11.
constexpr int kX11InputQueued = -2;
int FlushX11ForInputWait(SDL_Window* window);
// Waits until the X server has handled everything sent on window's connection so far (a
// round trip); nothing when the window is not on X11.
void SyncX11(SDL_Window* window);

// An allocator whose value-less construction leaves the element as it is (default
// initialisation) instead of zeroing it: a buffer that is sized and then written whole
// (a decoded picture, a cut cell) is not cleared first for nothing.  resize() hands out
// indeterminate values, so whoever sizes such a buffer writes every element it sized.
template <class T>
struct FillAllocator : std::allocator<T> {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = FillAllocator<U>;
    };
    FillAllocator() noexcept = default;
    template <class U>
    FillAllocator(const FillAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
template <class T, class U>
bool operator==(const FillAllocator<T>&, const FillAllocator<U>&) noexcept {
    return true;
}

// ARGB pixels, 0xAARRGGBB, row by row.
using Pixels = std::vector<uint32_t, FillAllocator<uint32_t>>;
// Palette positions, one byte a pixel.
using Indices = std::vector<uint8_t, FillAllocator<uint8_t>>;

}  // namespace plat

struct TImage {
    int width = 0;
    int height = 0;
    int flags = 0;
    // One ARGB buffer per cell; a masked picture's pure black pixels carry alpha 0.
    std::vector<plat::Pixels> cells;
    // The drawable form of each cell, made on first draw for the display of generation
    // textureGen[i]; a stale generation means the display was re-opened since.
    std::vector<SDL_Texture*> textures;
    std::vector<uint64_t> textureGen;
    // A picture of several cells is drawn from one texture that holds them all, in columns
    // of atlasPerColumn cells (display.cpp): the glyphs of a text, drawn one after another,
    // are then one texture to the driver, and a batch of them is one piece of work rather
    // than a switch of texture per glyph.  Made at the first draw on a display: atlasFor is
    // that display's generation + 1 (0 before any), and atlas nullptr when the picture does
    // not fit one texture.  While an atlas lives, textures[] stays empty.
    SDL_Texture* atlas = nullptr;
    uint64_t atlasFor = 0;
    int atlasPerColumn = 0;
    // The headless backend's copy path: each cell's opaque pixels as runs per row, made on
    // first draw and dropped when the cell changes (draw_target.cpp; GrabImage drops them).
    struct OpaqueRuns {
        bool made = false;
        bool usable = false;          // every pixel fully opaque or fully transparent
        std::vector<uint32_t> rowEnd;  // runs of row y end at rowEnd[y] (runs of y-1 before)
        std::vector<uint32_t> runs;    // x << 16 | length
    };
    std::vector<OpaqueRuns> opaqueRuns;
    // Whether each cell is fully opaque (every pixel alpha 0xFF), one entry a cell: -1 not
    // known yet.  Noted as a picture's cell is masked, else found at its first whole-screen
    // draw; forgotten when the cell changes (draw_target.cpp; GrabImage forgets it).
    std::vector<int8_t> opaque;
};

struct TPixmap {
    int width = 0;
    int height = 0;
    // A colour map holds a handful of colours: palette positions row by row, one byte a
    // pixel.  A picture of more than 256 colours keeps its pixels instead.
    plat::Indices index;
    std::vector<uint32_t> palette;
    plat::Pixels pixels;  // 0xFF000000 | rgb, row by row, when index is empty
};

namespace plat {

// Fresh memory is slow to touch page by page, so a large buffer about to be filled is
// faulted in with one call first.  The whole 2 MB units of the address space that the buffer
// covers are asked for as huge pages: one fault and one mapping for each instead of 512 (what
// that saves was measured by the start-up benchmark: see bench/README.md).  Only units
// the buffer fills are asked for, so the resident size stays what the buffer uses.  Hints:
// nothing changes where the system does not take them.
void FaultIn(const void* buffer, size_t bytes);
// The capacity to reserve for n elements of elementBytes each that are about to be filled
// whole: n, or for a buffer of 2 MB or more a little more, so that the allocation is a
// whole number of 2 MB units, which the system places on a 2 MB boundary (FaultIn can then
// use every unit the buffer fills).  The spare capacity is address space only, never
// touched.
size_t FillCapacity(size_t n, size_t elementBytes);
// A zero-filled buffer mapped on its own (on a 2 MB boundary where it is that large) and
// faulted in; UnmapZeroed gives it back.  nullptr when there is no memory.
void* MapZeroed(size_t bytes);
void UnmapZeroed(void* buffer, size_t bytes);

// ---- decoded pictures ----
struct Picture {
    int width = 0;
    int height = 0;
    // 0xFF000000 | r<<16 | g<<8 | b, row by row, in bands of kBandWidth columns side by side
    // (the last one narrower): a picture wider than the screen is a strip of screens, and
    // each screen-sized cell then takes its band whole.  Empty when indexed.
    static constexpr int kBandWidth = 1024;
    std::vector<Pixels> bands;
    // Or, for a picture of at most 256 colours, palette positions row by row.
    Indices index;
    std::vector<uint32_t> palette;
    bool Indexed() const { return bands.empty(); }
    int BandWidth(size_t band) const {
        return std::min(kBandWidth, width - static_cast<int>(band) * kBandWidth);
    }
    // Pixels x to the band's end of row y (ARGB pictures).
    const uint32_t* Row(int x, int y) const {
        const size_t band = static_cast<size_t>(x / kBandWidth);
        return bands[band].data() + static_cast<size_t>(y) * BandWidth(band) + x % kBandWidth;
    }
};
// A file libpng refuses is reported on standard error as libpng reports it ("libpng error:
// ..."), or, with deferredError, kept there for the caller to report when it chooses.
bool DecodePng(const unsigned char* data, size_t length, Picture& out,
               std::optional<std::string>* deferredError = nullptr);
void ReportPngError(const std::string& message);
// Decodes a whole Ogg Vorbis file into interleaved stereo at the mixer's rate; a long one
// on up to threads threads at once (the same samples either way).
bool DecodeOgg(const unsigned char* data, size_t length, std::vector<int16_t>& out, int threads = 1);
// What a sound file becomes at load: a short one decoded whole (DecodeOgg), a long one in
// the mixer's own format only checked (its headers and its length) and left compressed, to
// be decoded while it plays.  False when the file does not decode.
struct OggSound {
    std::vector<int16_t> samples;  // decoded whole
    int64_t streamFrames = 0;      // > 0: left compressed; its length in frames
};
bool LoadOgg(const unsigned char* data, size_t length, OggSound& out, int threads = 1);
// What a load checks before any audio is decoded: the file opens as Ogg Vorbis in a format
// the mixer takes.  streamFrames is set as LoadOgg would set it (0 for a sound decoded whole).
bool CheckOgg(const unsigned char* data, size_t length, int64_t& streamFrames);
// Looks a load name up: "<source>::<name>" where source is the registry in any case.
bool FindEmbedded(const std::string& loadName, const unsigned char*& data, size_t& length);
struct EmbeddedBlob {
    std::string name;
    const unsigned char* data;
    size_t length;
};
std::vector<EmbeddedBlob> ListEmbedded();  // every registered file, in no particular order

// ---- decoding ahead of the loads (PrefetchEmbeddedFiles) ----
// The processors this process may run on: its affinity mask's count (a process held to two
// cores with taskset or a container's cpuset gets 2 however many the machine has), at least 1.
int UsableCores();
// How many decode workers the prefetch starts at most: half the usable cores, at least 1.
int DecodeWorkerLimit();
// When these bytes were handed to the prefetch as a picture (a sound), waits for their
// decoding (or decodes them here when no worker has begun), sets ok to what the decoder
// said and out to what it made, and returns true, once; false when they were not.
bool TakePrefetchedPicture(const unsigned char* data, size_t length, bool& ok, Picture& out);
bool TakePrefetchedSound(const unsigned char* data, size_t length, bool& ok, OggSound& out);
// When these bytes were handed to the prefetch as a sound, waits for their check (or checks
// them here), sets ok and streamFrames to what CheckOgg said and returns true; false when they
// were not.  An effect's decoding stays there for TakePrefetchedSound.
bool TakeSoundCheck(const unsigned char* data, size_t length, bool& ok, int64_t& streamFrames);
// The effects handed to the prefetch are decoded once the first picture is shown (Flip calls
// this); one needed sooner is decoded where it is needed.
void StartHeldDecoding();
// As at the program's start (the harness's Reset): a finished prefetch takes work again, and
// the sounds handed to it wait for the next Flip.
void ResetPrefetch();
int HeldSoundDecodes();  // sounds whose decoding still waits for the first picture
// Stops handing out new work and waits until no worker runs; called before SDL shuts down.
void FinishPrefetch();

// ---- handles a test loaded for itself (the game keeps its own for the whole run) ----
// Each frees its handle and what it holds (an image's textures on the open display, a
// sound's channels); nullptr does nothing.  Only the harness calls them.
void DestroyImage(TImage* image);
void DestroyPixmap(TPixmap* pixmap);
void DestroySound(TSound* sound);

// ---- display ----
SDL_Renderer* CurrentRenderer();
uint64_t DisplayGeneration();
bool DisplayFullscreen();
// The whole target as 0xFF000000 | rgb pixels.
bool ReadTarget(std::vector<uint32_t>& pixels, int& width, int& height);
// True while the run's first window waits for its first picture: from when it is made (ahead,
// by PrepareGraphics, or by Graphics) until the first Flip has presented it and the display
// server holds it, or until that Flip returned without showing anything, or until every
// window closed before it.  The sound device's output is held meanwhile, so that a player
// never hears the game before seeing it.  Never true without a window (headless).  Safe on
// any thread.
bool FirstPictureOwed();

// Milliseconds from one MilliSecs reading to a later one, right across the wrap of the
// 32-bit clock (readings less than 24 days apart).
inline int MsBetween(int earlier, int later) {
    return static_cast<int>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}

// ---- pacing (kept apart so that tests can drive it with any clock) ----
// Times are MilliSecs readings and wrap with it.
struct Pacer {
    bool started = false;
    int syncTime = 0;  // the slot the last frame ended on
    int phase = 0;     // frames since the schedule (re)started, mod 60
    // Length in ms of the frame at the current phase: 16, plus 1 on 40 of every 60 frames.
    int FrameLength() const;
    // Given the present time, returns how long to wait before presenting (0 when late), and
    // moves the schedule on.  A frame that ends after its slot restarts the schedule at now.
    int Next(int now);
    void Reset() { *this = Pacer{}; }
};

// ---- input ----
enum class EventKind { KeyDown, KeyUp, MouseMove, MouseDown, MouseUp, Close };
struct InputEvent {
    EventKind kind;
    int a = 0;  // key code or mouse button or x
    int b = 0;  // y
};
void ApplyInputEvent(const InputEvent& e);
void ResetInputState();
// Game key code of an SDL key, 0 when the game does not number it.
int GameKeyCode(SDL_Scancode scancode, SDL_Keycode keycode);
// A Flip ends a key wait's round count; KeyHit notes its polls.
void NoteFlipOrDelay();
void NoteKeyPoll(int code);

// ---- audio ----
// Ends the output: the device closed (an open still on its way waited for), the channels gone.
void ShutdownAudio();
// ShutdownAudio for the program's end, which a hung sound server must not hold up: false
// when the device did not close within ms (it is left as it is, and so is SDL's audio).
bool ShutdownAudioWithin(int64_t ms);
// Advances the mixer of the virtual output by the virtual time that just passed.
void AudioAdvanceVirtual(int64_t ms);

}  // namespace plat
