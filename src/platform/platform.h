// The platform layer: window and 2D drawing, pictures and pixmaps, input, audio, the
// embedded-file registry, files, sockets, clock, random numbers and text helpers.
//
// Only src/platform/ includes SDL, libpng, vorbisfile or socket headers; everything else of
// the game calls these free functions.  Every call works in two backends: the program's,
// a real window (SDL_Renderer on OpenGL), or headless (software renderer, virtual clock,
// scripted input: the tests' harness, tests/harness/harness.h).  Both draw into one
// persistent 1024x768 target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------
// Errors.  An error that ends the program is raised as GameError; the application shell
// (RunApplication) prints its message on standard error and exits with status 255.
struct GameError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
[[noreturn]] void RuntimeError(const std::string& message);

// Runs entry() as the program: ignores SIGPIPE, catches GameError (message on stderr,
// status 255), returns the process exit status (0 when entry returns).  It also takes
// SIGTERM, SIGINT and SIGHUP (each unless it was ignored when the program started) as the
// desktop asking the game to end, and a broken display connection likewise: see
// LeaveSignal.  When one came, the save registered with SetLeaveSave is made and the
// process ends by that same signal (after closing the sound and the window as ever), or
// with status 1 when the display went first, instead of returning.
int RunApplication(int (*entry)());

// Thrown by the platform's event intake and its waits (every KeyHit, KeyDown, MouseHit,
// AppTerminate, FlushKeys, Flip, Delay, and the waits on the network) once SIGTERM, SIGINT
// or SIGHUP has come under RunApplication (or the display was lost), and by every one of
// them after that, once the save registered with SetLeaveSave is made.  It unwinds
// whatever runs (a game in progress is abandoned) to RunApplication.  Deliberately not a
// std::exception, so that no error handling on the way takes it for an error.
struct LeaveSignal {
    int signal;  // 0 when the display was lost first
};
// The save to make when the program is made to end from outside (a leave signal, the
// display lost), on whatever screen it stands; nullptr for none.  It runs at most once,
// from the thread that holds the game's state then (the main thread, or the thread acting
// for a main thread that a stopped display holds), with the game's code suspended where it
// stands: at an event intake or wait, or inside a display call.  Until a save is first
// registered, a leave signal ends the program at once by that signal (there is nothing of
// the run's to save yet); from then on, even once it is set back to nullptr, a signal is
// acted on as above.
void SetLeaveSave(void (*save)());

// ---------------------------------------------------------------------------------------
// Embedded files.  Load names are "IncBin::" + registered name; the part before "::" is
// compared without case ("incbin"), the registered name exactly.
int IncbinAdd(const std::string& name, const unsigned char* data, size_t length);  // 1 added, 0 refused
// Starts decoding every registered picture (.png) and sound (.ogg) on worker threads, so
// that the loads that follow find them decoded.  Nothing else changes: each load yields
// exactly what it would have, in its own order, and fails where it would have failed.  The
// registered bytes must stay in place until they are loaded.
void PrefetchEmbeddedFiles();

// ---------------------------------------------------------------------------------------
// Pictures.  An image holds one or more equal cells, each with a CPU copy and an opaque
// mask; flags 9 = masked (pure black transparent) + dynamic.  Handles are never freed.
struct TImage;
struct TPixmap;

constexpr int MASKEDIMAGE = 1;
constexpr int FILTEREDIMAGE = 2;
constexpr int MIPMAPPEDIMAGE = 4;
constexpr int DYNAMICIMAGE = 8;

TImage* LoadImage(const std::string& loadName, int flags = MASKEDIMAGE | DYNAMICIMAGE);
// Cells row-major; asking for more cells than fit yields nullptr.
TImage* LoadAnimImage(const std::string& loadName, int cellWidth, int cellHeight, int firstCell,
                      int cellCount, int flags = MASKEDIMAGE | DYNAMICIMAGE);
TImage* CreateImage(int width, int height, int frames = 1, int flags = DYNAMICIMAGE);
// Copies the drawn target at (x, y) into the image's cell.
void GrabImage(TImage* image, int x, int y, int frame = 0);
int ImageWidth(const TImage* image);
int ImageHeight(const TImage* image);
int ImageFrames(const TImage* image);
// The opaque mask of a cell: 1 where the pixel is drawn.
bool ImagePixelOpaque(const TImage* image, int frame, int x, int y);
// The RGB of a cell's pixel as 0xFF000000 | r<<16 | g<<8 | b.
int ImagePixel(const TImage* image, int frame, int x, int y);

TPixmap* LoadPixmap(const std::string& loadName);
int PixmapWidth(const TPixmap* pixmap);
int PixmapHeight(const TPixmap* pixmap);
// 0xFF000000 | r<<16 | g<<8 | b as a signed 32-bit value; a read outside the picture returns
// the nearest edge pixel.
int ReadPixel(const TPixmap* pixmap, int x, int y);

// Pixel-exact test of two cells at two positions (any coordinates, no clipping): true where
// both have an opaque pixel on the same pixel.
int ImagesCollide(const TImage* image1, int x1, int y1, int frame1, const TImage* image2, int x2, int y2,
                  int frame2);

// ---------------------------------------------------------------------------------------
// Display and drawing.
// Opens (or re-opens) the display: depth 0 = window, otherwise borderless desktop full
// screen with the game scaled and letterboxed.  Returns false, leaving the previous display
// as it was, when the new one cannot be opened.  A re-opened display starts cleared, in the
// default drawing state (white, alpha 1, MASKBLEND), so callers set alpha blending again.
bool Graphics(int width, int height, int depth = 0, int hertz = 60, int flags = 0);
bool GraphicsOpen();
// Starts opening the display that Graphics(width, height, depth) will ask for, so that a
// window and its OpenGL context are made while the pictures decode; the Graphics call then
// takes it as it is.  Nothing shows before the first Flip, and nothing happens where opening
// is quick (headless) or already done; a display that cannot be opened here is reported by
// the Graphics call.
void PrepareGraphics(int width, int height, int depth = 0);
void SetAppTitle(const std::string& title);
void SetIcon();  // the window keeps the desktop's own icon: does nothing
// Presents the target and paces to 60 frames per second (16 ms, plus 1 ms on 40 of every
// 60 frames; a late frame restarts the schedule; no catch-up); Flip(0) presents without
// waiting.  Also takes in events.
void Flip(int sync = -1);
void Cls();                                 // clears the target to black
void SetColor(int r, int g, int b);          // multiplying tint of every draw
void SetAlpha(float alpha);
float GetAlpha();
void GetColor(int& r, int& g, int& b);
constexpr int SOLIDBLEND = 1, MASKBLEND = 2, ALPHABLEND = 3, LIGHTBLEND = 4, SHADEBLEND = 5;
void SetBlend(int mode);
int GetBlend();
// All of the drawing state above, which every draw call reads: what a frame drawn from it
// depends on besides its own arguments (src/startup/still_frame.h keys on it).
struct DrawingState {
    int r = 255, g = 255, b = 255;
    float alpha = 1.0f;
    int blend = MASKBLEND;
    bool operator==(const DrawingState&) const = default;
};
DrawingState GetDrawingState();
void SetDrawingState(const DrawingState& state);
// Draws a cell with its top-left corner at (x, y), positions floored to whole pixels.
void DrawImage(const TImage* image, float x, float y, int frame = 0);
void DrawRect(float x, float y, float width, float height);
void DrawLine(float x1, float y1, float x2, float y2);
void DrawOval(float x, float y, float width, float height);
// The built-in 8 by 16 font, current colour.
void DrawText(const std::string& text, float x, float y);
// Two reads of one pixel of the drawn target, packed differently (the target is opaque, so
// the alpha byte is always 0xFF):
//   GrabPixel  0xFFRRGGBB  alpha in the top byte:    0xFF000000 | r<<16 | g<<8 | b
//                          (as ReadPixel packs a picture's pixel)
//   GetPixel   0xRRGGBBFF  alpha in the bottom byte: r<<24 | g<<16 | b<<8 | 0xFF
// Outside the target or without a display both read opaque black: GrabPixel 0xFF000000,
// GetPixel 0x000000FF.
int GrabPixel(int x, int y);
int GetPixel(int x, int y);
// The whole drawn target, row by row, each pixel as GrabPixel reads it; false (and no
// pixels) without a display.
bool GrabScreen(std::vector<uint32_t>& pixels);
// A count that moves on with every call that may change what the target shows: Cls, each
// draw call, GrabImage (a picture drawn since may look different), a display opened, closed
// or set back.  Nothing else moves it, a Flip least of all (a present never touches the
// target), so a screen that finds it where its own drawing left it knows the target still
// shows what it drew.
uint64_t TargetChanges();

// ---------------------------------------------------------------------------------------
// Input.  Key codes are the game's numbering (37 left, 38 up, 39 right, 40 down, 13 Return,
// 27 Escape, 162 left Control ...); a code outside 0..255 is never pressed.
int KeyHit(int code);     // presses since the last poll of this key or FlushKeys; clears them
int KeyDown(int code);    // 1 while held
void FlushKeys();          // takes in pending events, forgets presses and held keys (not a close request)
void FlushMouse();
int MouseX();              // game coordinates, also in full screen
int MouseY();
int MouseHit(int button);  // 1 left, 2 right, 3 middle
int MouseDown(int button);
int AppTerminate();        // 1 once per close request of the window
void PollSystem();         // takes in pending events without waiting

// ---------------------------------------------------------------------------------------
// Audio.  A channel is a handle; 0 is empty, and a stale handle does nothing.
struct TSound;
using Channel = int64_t;
TSound* LoadSound(const std::string& loadName, int flags = 0);  // flags 1 = loop
Channel AllocChannel();
Channel PlaySound(TSound* sound, Channel channel = 0);  // a new channel when channel is 0
// Prepares a play that is paused until ResumeChannel (a volume set before is heard from
// the first sample).
Channel CueSound(TSound* sound, Channel channel = 0);
void SetChannelVolume(Channel channel, float volume);
void StopChannel(Channel channel);
int ChannelPlaying(Channel channel);
void PauseChannel(Channel channel);
void ResumeChannel(Channel channel);
void EnableOpenALAudio();
std::vector<std::string> AudioDrivers();
int SetAudioDriver(const std::string& name);

// ---------------------------------------------------------------------------------------
// Clock, system and random numbers.
int MilliSecs();
void Delay(int milliseconds);         // blocks and takes in no events (a LeaveSignal ends it early)
std::string CurrentDate();            // "%d %b %Y", English month names
std::string GetEnv(const std::string& name);   // "" when unset
// The user's home folder: HOME, or when that is unset or empty the one the password
// database gives for the user; "" when neither gives one.
std::string UserHomeFolder();
void SeedRnd(int seed);
int RndSeed();
int Rand(int a, int b);               // inclusive at both ends, in either order
double Rnd(double a = 1.0, double b = 0.0);   // float in [min, max)
float Sin(float degrees);
float Cos(float degrees);

// ---------------------------------------------------------------------------------------
// Text helpers; positions are 1-based.
std::string Upper(const std::string& s);
std::string Lower(const std::string& s);
std::string Left(const std::string& s, int n);
std::string Right(const std::string& s, int n);
std::string Mid(const std::string& s, int pos, int n = -1);
int Instr(const std::string& s, const std::string& sub, int start = 1);  // 0 when absent
std::string Replace(const std::string& s, const std::string& sub, const std::string& with);
std::string RSet(const std::string& s, int n);  // right-aligned in n characters, cut from the left
std::string Trim(const std::string& s);

// ---------------------------------------------------------------------------------------
// Streams: files and TCP connections share one line-stream type.
struct TStream;
TStream* ReadFile(const std::string& path);    // nullptr when it cannot be opened
TStream* WriteFile(const std::string& path);   // creates or empties; nullptr on failure
int ReadInt(TStream* s);                       // 32-bit little endian; throws GameError at end
void WriteInt(TStream* s, int value);
std::string ReadLine(TStream* s);              // up to LF, CR dropped; "" at end
void WriteLine(TStream* s, const std::string& line);  // ends with CR LF
void WriteBytes(TStream* s, const std::string& bytes);
int Eof(TStream* s);
void Flush(TStream* s);
bool StreamFailed(TStream* s);  // a write or read error happened (disk full, reset, time-out)
void CloseFile(TStream* s);     // also closes a socket stream
void CloseStream(TStream* s);   // closing a closed stream does nothing; the handle stays valid
bool IsRegularFile(const std::string& path);
// Creates a file that is not there yet, never through a symbolic link, for writing; with
// permissions 0 or more the file gets exactly those bits, else the usual ones.  nullptr when
// the name is taken or the file cannot be made.
TStream* CreateNewFile(const std::string& path, int permissions = -1);
// Creates a file for writing beside target under a name no other caller uses
// (target + ".tmp." + six letters or digits), never through a link; tempPath gets its path.
// The file stays locked until its stream is freed, so that no other save takes it for a
// leftover.  Leftovers of that pattern that no running save holds are removed first.
// permissions as for CreateNewFile; nullptr when no file can be made there.
TStream* CreateTempFileBeside(const std::string& target, int permissions, std::string& tempPath);
// Writes the whole content of the file read by from (from its start, wherever from stands)
// into the file written by to, leaving runs of zeros as holes; false on an error.
bool CopyFileContents(TStream* from, TStream* to);
// Renames from over to and syncs to's folder, so that the new name survives a power cut.
bool ReplaceFile(const std::string& from, const std::string& to);
// A line longer than maxBytes ends the read there and marks the stream failed (0: no limit).
void SetStreamLineLimit(TStream* s, size_t maxBytes);
// A stream over bytes in memory: reads them in order, appends what is written.
TStream* OpenMemoryStream(const std::string& bytes);
// The next byte (0 to 255), or -1 at the end of the stream or after a failure (StreamFailed
// tells the two apart).
int ReadByte(TStream* s);
// A read-only stream whose bytes come through a decoder from a source stream, for a framing
// or coding laid over a connection.  Each call of the decoder gives the next byte (0 to 255),
// kDecodedEnd at the clean end of the decoded bytes, or kDecodedBroken when they cannot be
// decoded (the stream then fails); after either it is not called again.  The decoded stream
// owns the source: closing or freeing it closes or frees the source too.
constexpr int kDecodedEnd = -1;
constexpr int kDecodedBroken = -2;
using StreamDecoder = std::function<int(TStream* source)>;
TStream* CreateDecodedStream(TStream* source, StreamDecoder decoder);

// Sockets (IPv4 client).  Every connect, read and write is bounded in time: a connected socket
// never blocks, and what is written goes out in slices with the window's events taken in
// between.
struct TSocket;
// Milliseconds of the clock that every deadline and time-out of the network counts by: the
// steady clock.  The score client keeps its sync's deadline on it too.
int64_t NetworkClockMs();
TSocket* CreateTCPSocket();
int HostIp(const std::string& host);   // 0 when the name does not resolve
// The same, given up (0) after timeoutMs; the window's events are taken in meanwhile.
int HostIp(const std::string& host, int timeoutMs);
int ConnectSocket(TSocket* socket, int ip, int port, int timeoutMs = 5000);  // 1 connected
void SetSocketTimeout(TSocket* socket, int waitTimeoutMs);  // for each read or write on its own
// Every wait on the socket from now on (connect, each read, each write) ends msFromNow from
// now at the latest, however the bytes trickle in.  While any of them waits, the window's
// events are taken in at least every 100 ms.
void SetSocketDeadline(TSocket* socket, int msFromNow);
// Sleeps like Delay, taking in the window's events at least every 100 ms meanwhile.
void WaitTakingEvents(int milliseconds);
// For long work of the main thread on the way to the network (a request made from a name of
// megabytes), called between its slices: takes in the window's events when the last intake
// is 20 ms ago or more, as the network waits do.
void TakeInEventsWhenDue();
// With autoClose the stream owns the socket: closing the stream closes the socket.
TStream* CreateSocketStream(TSocket* socket, int autoClose = 1);
void CloseSocket(TSocket* socket);  // a second close does nothing
// A closed stream or socket keeps its handle (see above) until it is freed.  Once its user is
// done with it, FreeStream closes it if still open and releases the handle (an owning socket
// stream frees its socket with it); FreeSocket does the same for a socket.  Either is a no-op
// on nullptr; the handle must not be used afterwards.
void FreeStream(TStream* s);
void FreeSocket(TSocket* socket);
