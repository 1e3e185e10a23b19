// The headless harness: runs the game frame by frame with no display and no sound card.
// It is a library of its own beside the tests (tests/harness/), with the headless backend;
// the tests and the benchmarks link it with the game's library, the program never does.
//
// What headless mode is
//   - Drawing goes through SDL's software renderer into the same 1024x768 target the window
//     backend uses; TargetPixel and SaveScreenshot read it back.
//   - A virtual clock: MilliSecs() starts at 0 and moves only as the game waits; nothing
//     really sleeps.  Delay(ms) advances it by ms.  A paced Flip (any but Flip(0), which
//     never moves it) advances it to the end of the frame's slot in the pacing schedule:
//       * the first paced Flip after Reset (and after each Graphics that opens a display)
//         advances it by 0 ms: it only starts the schedule at the present time;
//       * each one after that by what is left of a slot of 16, 17, 17, 16, 17, 17, ... ms
//         (1000 ms every 60 frames), so a frame that waited nothing else advances it by
//         exactly its slot, and one whose Delay calls or key-wait rounds used part of the
//         slot by the rest;
//       * a frame that waited past the end of its slot advances it by 0 ms and starts the
//         schedule again from the present time (the next paced Flip then adds 16 ms).
//     A loop that polls keys without flipping (with or without a Delay between its polls)
//     goes in rounds: a round starts with the first key KeyHit polled since the last Flip
//     and ends when that key is polled again.  Once a round polled just what the round
//     before it did, the loop is a key wait, and each such round advances the clock by 1 ms
//     (so a wait's first two rounds take no time).  A loop whose rounds differ advances it
//     by 1 ms a round only once it has polled more than 512 keys without a Flip; a frame's
//     scan of the keys never does.
//   - Audio has no device: the mixer's channels run on the virtual clock, so
//     ChannelPlaying ends when the sound would have ended; SoundLog() lists every request.
//   - Input comes only from this header, in the game's key codes (37 left, 38 up, 39 right,
//     40 down, 13 Return, 27 Escape, 32 Space, 162 left Control, 65..90 letters ...).
//   Headless mode is on after harness::Reset(); until then the game's own backend, the
//   window, is the one in use.
//
// Typical test
//   harness::Reset();                       // headless, clock 0, no input (seed: see Reset)
//   harness::TapAt(3, 13);                  // Return, seen right after the 3rd Flip
//   harness::SetFrameCallback([](int frame) {
//       if (frame == 10) harness::SaveScreenshot("/tmp/menu.png");
//       if (frame == 200) throw harness::StopRun{"enough"};
//   });
//   int how = harness::Run([] { GameMain(); });   // 0 returned, 1 stopped, 255 GameError
//
// When things happen
//   - Each Flip: present, advance the clock (as above), FrameCount()+1, call the frame
//     callback with the new count, then take in the input that is due.  So input injected
//     from the callback of frame N (or scheduled with ...At(N, ...)) is what the game's polls
//     see after that Flip.
//   - Press/Release/Tap/Mouse.../RequestClose called directly are queued and taken in at the
//     game's next poll (KeyHit, KeyDown, FlushKeys, MouseHit, AppTerminate ...).  FlushKeys
//     takes the queue in first and then forgets it, like real presses made during a Delay.
//   - For blocking key waits (no Flip while waiting) use SetIdleCallback: it is called at
//     every round that advances the clock (above: the first at the end of the wait's second
//     round), with the number of such rounds since the last Flip, e.g.
//       harness::SetIdleCallback([](int round) { if (round == 1) harness::Tap(32); });
//     A wait longer than SetIdleLimit (virtual ms, default 10 minutes after Reset) ends the
//     run with StopRun, so a test never hangs.  SetFrameLimit does the same for frames.
//   - End a run from any callback by throwing harness::StopRun{"why"}; Run catches it.
//   - A signal that ends the game (SIGTERM, SIGINT, SIGHUP, raised from a callback, say)
//     works only under RunApplication, which takes them: the LeaveSignal it makes passes
//     through Run to RunApplication, which ends the process by the signal after the save.
//     Run such a test in a child process (a death test).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TImage;
struct TPixmap;
struct TSound;

namespace harness {

// Thrown to end a run; deliberately not a std::exception, so the game's error handling
// (which catches GameError and std::exception) never swallows it.
struct StopRun {
    std::string reason;
};

// Headless mode from now on, everything back to the start: virtual clock 0; an open headless
// display stays open, cleared to black in the default drawing state (otherwise the game's
// Graphics opens one; an open window is closed); the pacing schedule not started (so the
// next paced Flip advances the clock by 0 ms); audio on the virtual output with no channel,
// no input, no pending close request, frame count 0, no callbacks or scheduled input, empty
// sound log, no record of texts, idle limit 10 minutes, no frame limit, random generator
// seeded with seed.
//
// The seed holds for what runs without the game's start-up.  Start-up (StartUpServices,
// which GameMain calls; it runs once per process) seeds the generator again, with
// MilliSecs(): the virtual clock, which reads 0 when start-up runs right after Reset.  So
// after Reset(seed) and a run of the program from its start, RndSeed() is 0 whatever seed
// was given, and every such run draws the same numbers.  To vary them, call SeedRnd after
// start-up (from a frame callback, say), or move the clock on before start-up runs.
void Reset(int seed = 1);

// Frees a picture, colour map or sound that a test loaded for itself (LoadImage,
// LoadAnimImage, CreateImage, LoadPixmap, LoadSound), with its textures and, for a sound,
// its place in any channel.  The game never frees a handle (it keeps them for the whole
// run); a test does, so that a leak check sees only the game's own.  nullptr does nothing;
// the handle must not be used again, and must not be one the game holds.
void FreeImage(TImage* image);
void FreePixmap(TPixmap* pixmap);
void FreeSound(TSound* sound);
bool Active();  // headless mode is on

// Runs body (e.g. [] { GameMain(); }).  Returns 0 when it returned, 1 when a StopRun ended
// it (reason in LastStopReason), 255 when a GameError ended it (message in LastError).
int Run(const std::function<void()>& body);
std::string LastStopReason();
std::string LastError();

// Callbacks.
void SetFrameCallback(std::function<void(int frame)> callback);  // after every Flip
void SetIdleCallback(std::function<void(int round)> callback);   // per idle round of a key wait
void SetIdleLimit(int virtualMs);  // 0: none
void SetFrameLimit(int frames);    // 0: none; StopRun{"frame limit"} after that many flips
// Called each time a wait on the network (connect, read, write, name look-up, the pauses of
// a sync) takes in the window's events, which it does at least every 20 ms of real time.
// Input injected from it is taken in at once, like events arriving during the wait.
void SetNetworkWaitCallback(std::function<void()> callback);

int FrameCount();  // flips so far
int64_t Now();     // the virtual clock in ms (what MilliSecs returns)

// Input, taken in at the next poll.
void Press(int code);
void Release(int code);
void Tap(int code);  // press and release: one KeyHit press, not held afterwards
void MouseMove(int x, int y);  // game coordinates
void MouseDown(int button);    // 1 left, 2 right, 3 middle
void MouseUp(int button);
void Click(int button);
void RequestClose();           // the window's close box

// The same, taken in right after Flip number frame (frame 0: at the first poll).
void PressAt(int frame, int code);
void ReleaseAt(int frame, int code);
void TapAt(int frame, int code);
void MouseMoveAt(int frame, int x, int y);
void ClickAt(int frame, int button);
void RequestCloseAt(int frame);

// The drawn target.
int TargetPixel(int x, int y);                  // 0xFF000000 | r<<16 | g<<8 | b
bool SaveScreenshot(const std::string& path);   // PNG of the whole target
bool DisplayOpen();
bool DisplayFullscreen();
// While set, Graphics refuses every display (returns false, the open one stays as it was),
// like a machine whose display cannot take the mode.  Reset clears it.
void SetDisplayRefused(bool refused);
// While set, the headless draw calls (Cls, DrawImage, DrawRect, DrawLine, DrawOval, DrawText)
// return without touching the target; everything else, the game's state above all, goes on
// as before.  For timing the work of a frame apart from its rasterising.  Reset clears it.
void SetDrawingSkipped(bool skipped);

// Every audio request, in order.  action: "play", "cue", "stop", "volume", "pause", "resume".
struct SoundEvent {
    int frame;        // FrameCount() when it happened
    int64_t ms;       // virtual clock
    std::string action;
    int64_t channel;
    std::string sound;  // registered name, e.g. "snd\\BlipSND.ogg" ("" for volume/pause/resume)
    float volume;       // the volume set ("volume"), or the channel's volume ("play"/"cue")
};
const std::vector<SoundEvent>& SoundLog();
void ClearSoundLog();
// Plays of one sound in the log.
int CountPlays(const std::string& sound);

// A row of text as the headless target drew it: the cells of one font picture drawn left
// to right on one top, in one colour, at most one blank cell apart, with no other picture
// drawn in between.  So a text's words two or more spaces apart are rows of their own, and
// two texts written one after the other on one line, one space apart in one colour, make
// one row.  What a test needs to find the row on the target without retyping it.  Its glyph cells are the font's cell
// size (ImageWidth x ImageHeight of font), the i-th character's at (left + i * size, top);
// a space is a cell skipped, which draws nothing.
struct TextRow {
    int frame;          // FrameCount() when it was drawn: it shows from Flip number frame + 1
    std::string text;   // the characters of the cells drawn, with the spaces between them
    int size;           // the step from one character to the next, in pixels (0 for one glyph)
    int left, top;      // the first character's cell, in pixels
    const TImage* font;  // the font picture drawn from
    int r, g, b;        // the drawing colour, which tints the glyphs
};
// While a font is given, the headless target keeps the rows drawn from it since it was last
// cleared; glyphs names the character of each of its cells, in order.  nullptr stops the
// record, as Reset does, so that runs of many frames (soaks, benchmarks, huge names) keep no
// texts.  Giving a font also makes a still screen (one that draws its frame once and then
// only flips, src/startup/still_frame.h) draw its next frame again, so the record holds what
// the screen shows from its next Flip on.
void RecordTexts(const TImage* font, std::string glyphs = "");
// The rows drawn, in order, since the target was last cleared by Cls (or since
// RecordTexts): what it may show now.  Pictures drawn over a row since are not taken into
// account.
std::vector<TextRow> TextsOnTarget();

}  // namespace harness
