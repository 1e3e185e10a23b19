// The window backend: a real window drawn through SDL_Renderer on OpenGL, the system's
// clock, SDL's events and the sound card.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/internal.h"

// The window's icon, painted by the asset generator beside the embedded assets (not one of
// them): 8-bit RGBA, kWindowIconSide pixels square, rows from the top.
extern const int kWindowIconSide;
extern const unsigned char kWindowIconRgba[];

namespace {

// A panel or task switcher that does not read the desktop entry shows the window's own icon.
void SetWindowIconPicture(SDL_Window* window) {
    const int side = kWindowIconSide;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(kWindowIconRgba), side, side,
                                                           32, side * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;  // a window without an icon is still a window
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

int OpenGlDriverIndex() {
    const int n = SDL_GetNumRenderDrivers();
    for (int i = 0; i < n; ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && info.name && std::string(info.name) == "opengl") return i;
    }
    return -1;
}

bool DisplayRefreshIs60(SDL_Window* window) {
    SDL_DisplayMode mode;
    const int index = SDL_GetWindowDisplayIndex(window);
    if (index < 0 || SDL_GetDesktopDisplayMode(index, &mode) != 0) return false;
    return mode.refresh_rate == 60;
}

// True when the video driver SDL settled on shows a window someone can see.  With no display
// to reach SDL falls back to drivers that draw into memory only, and the game would run
// unseen for ever; such a driver counts only when the user asked for it by name.
bool DriverShowsAWindow() {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen && *chosen) return true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    for (const char* unseen : {"offscreen", "dummy", "evdev"})
        if (SDL_strcasecmp(driver, unseen) == 0) return false;
    return true;
}

// Calls the GL driver's function name (glFlush, glFinish) on the window's context, where it
// is the current one (the renderer makes it so for each of its calls) and the driver has it.
void CallGl(const plat::Display& d, const char* name) {
    if (SDL_GL_GetCurrentWindow() != d.window) return;
    using GlCall = void (*)();
    if (auto call = reinterpret_cast<GlCall>(SDL_GL_GetProcAddress(name))) call();
}

// A software OpenGL (Mesa's llvmpipe, what a machine without a 3D driver has) compiles the
// machine code of each combination of drawing states the first time it draws with it, and
// gives a window its pixels the first time something is drawn onto it: tens of milliseconds
// of the main thread on a quiet machine, hundreds on a busy one, that the first frame's
// present would wait for while the player looks at nothing (and, once the sound waits for
// the first picture, listens to nothing).  So a window draws once, unseen, as it is made, in
// the states the first frames draw in: a picture blended into the target (the menus' texts
// and pieces), the target copied whole onto the window (every present), the rasteriser set
// going at once (a flush, no wait).  The window made ahead does so while the pictures still
// decode on the workers.  What it leaves in the target Graphics clears before the first
// frame is drawn, and the window shows nothing until its first present, which covers all of
// it.  Where drawing costs nothing to start (a real GPU) this is two draws more.
void DrawUnseenOnce(plat::Display& d) {
    // Each draw as the frames make it: a small picture (its sides not powers of two, which a
    // software rasteriser compiles apart from the others) and the whole target, whose copy
    // onto the window it does its own way.
    const SDL_Rect corner{0, 0, 3, 5};
    SDL_Texture* piece = SDL_CreateTexture(d.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 3, 5);
    if (piece) {
        std::array<uint32_t, 3 * 5> white;
        white.fill(0xFFFFFFFFu);
        SDL_UpdateTexture(piece, nullptr, white.data(), 3 * 4);
        SDL_SetTextureScaleMode(piece, SDL_ScaleModeNearest);
        SDL_SetTextureBlendMode(piece, SDL_BLENDMODE_BLEND);
        SDL_RenderCopy(d.renderer, piece, nullptr, &corner);
    }
    SDL_SetRenderTarget(d.renderer, nullptr);
    SDL_RenderCopy(d.renderer, d.target, nullptr, nullptr);
    SDL_RenderFlush(d.renderer);
    CallGl(d, "glFlush");
    SDL_SetRenderTarget(d.renderer, d.target);
    if (piece) SDL_DestroyTexture(piece);
}

bool OpenWindow(plat::Display& d, int w, int h, bool fullscreen, bool& wantVsync) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Before SDL's video opens the X connection: a server that goes while SDL and the
        // driver set up on it is a lost display too, not Xlib's own message and end.  Xlib
        // alone calls it, so on any other video driver it does nothing.
        plat::WatchX11Connection();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        if (!DriverShowsAWindow()) {
            const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "none";
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            SDL_SetError("no display to show a window on (SDL offered only its \"%s\" video driver; set "
                         "SDL_VIDEODRIVER to use it anyway)",
                         driver.c_str());
            return false;
        }
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // SDL batches draw calls only when asked once a renderer is picked by name, as the
    // OpenGL one is below.  Unbatched, every glyph of a text is a draw of its own through the
    // driver (with Mesa's software rasteriser a scene each), and a screen of text (the name
    // entry's some 300 glyphs) could not keep 60 frames a second.  SDL ends a batch itself
    // wherever its result is needed: a present, a read-back, a texture written.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    // Made hidden and shown at its first present (the first Flip): start-up may still fail
    // after the window is made (a sound that does not load), and the player then sees
    // nothing of it.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    // Full screen is the desktop's own mode with the game scaled into it: no mode switch.
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    d.window = SDL_CreateWindow(plat::AppTitle().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!d.window) return false;
    SetWindowIconPicture(d.window);
    wantVsync = fullscreen && DisplayRefreshIs60(d.window);
    Uint32 rflags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
    if (wantVsync) rflags |= SDL_RENDERER_PRESENTVSYNC;
    const int gl = OpenGlDriverIndex();
    if (gl >= 0) d.renderer = SDL_CreateRenderer(d.window, gl, rflags);
    if (!d.renderer) {
        std::fprintf(stderr, "OpenGL renderer unavailable (%s); using SDL's default renderer\n", SDL_GetError());
        d.renderer = SDL_CreateRenderer(d.window, -1, rflags & ~SDL_RENDERER_ACCELERATED);
    }
    if (!d.renderer) return false;
    d.target = SDL_CreateTexture(d.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!d.target) return false;
    SDL_SetTextureScaleMode(d.target, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(d.target, SDL_BLENDMODE_NONE);
    if (SDL_SetRenderTarget(d.renderer, d.target) != 0) return false;
    d.draw = &plat::TheTextureTarget();
    DrawUnseenOnce(d);
    SDL_StopTextInput();  // keys only: no input-method composition over the game
    return true;
}

SDL_Rect Letterbox(const plat::Display& d, int outW, int outH) {
    const double scale = std::min(static_cast<double>(outW) / d.width, static_cast<double>(outH) / d.height);
    SDL_Rect r;
    r.w = std::max(1, static_cast<int>(std::lround(d.width * scale)));
    r.h = std::max(1, static_cast<int>(std::lround(d.height * scale)));
    r.x = (outW - r.w) / 2;
    r.y = (outH - r.h) / 2;
    return r;
}

// What the window shows, as its last present left it: a present of the same picture again
// would only copy the target onto the window once more.  On Mesa's software rasteriser that
// copy is most of a frame's cost (a fifth to half of a core at 60 a second), so a screen that
// waits with a still picture presents it once, and then only when the window system may have
// lost it (the events that say so set owed) or the target may have changed (TargetChanges).
// Skipping a present swaps no buffers, so the window goes on showing the last picture swapped
// in, which is this one: an older frame left in the back buffer never comes to the front,
// since every present copies the whole target over it first.
struct ShownPicture {
    uint64_t generation = 0;  // the display presented (DisplayGeneration) ...
    uint64_t changes = 0;     // ... with its target as TargetChanges said then
    bool owed = true;         // the window system may have lost it since (or none was shown)
};
ShownPicture shown;
uint64_t presents = 0;  // WindowPresents

void PresentWindow(const plat::Display& d) {
    const bool firstShown = (SDL_GetWindowFlags(d.window) & SDL_WINDOW_HIDDEN) != 0;
    if (firstShown) SDL_ShowWindow(d.window);
    SDL_SetRenderTarget(d.renderer, nullptr);
    int ow = d.width, oh = d.height;
    SDL_GetRendererOutputSize(d.renderer, &ow, &oh);
    const SDL_Rect dst = Letterbox(d, ow, oh);
    // The frame is copied over whatever was there (the target is drawn without blending):
    // only the bars beside a letterboxed frame need clearing.
    if (dst.x > 0 || dst.y > 0 || dst.w < ow || dst.h < oh) {
        SDL_SetRenderDrawBlendMode(d.renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(d.renderer, 0, 0, 0, 255);
        SDL_RenderClear(d.renderer);
    }
    SDL_RenderCopy(d.renderer, d.target, nullptr, &dst);
    SDL_RenderPresent(d.renderer);
    if (firstShown) {
        // The sound starts once this returns (see plat::FirstPictureOwed): the picture must
        // be on the screen by then, not on its way.  The drawing is finished (a software
        // rasteriser hands the window its pixels only then) and the server is asked once.
        CallGl(d, "glFinish");
        plat::SyncX11(d.window);
    }
    SDL_SetRenderTarget(d.renderer, d.target);
    shown = ShownPicture{plat::DisplayGeneration(), TargetChanges(), false};
    ++presents;
}

// A Flip's present: none while the window shows this very picture already.
bool PresentIfOpen(const plat::Display& d) {
    if (!d.window || !d.renderer) return false;
    const bool hidden = (SDL_GetWindowFlags(d.window) & SDL_WINDOW_HIDDEN) != 0;  // never shown yet
    if (!hidden && !shown.owed && shown.generation == plat::DisplayGeneration() && shown.changes == TargetChanges())
        return false;
    PresentWindow(d);
    return true;
}

// The window system may have lost the picture (uncovered, mapped again, resized, made full
// screen or back): shown again at once, since a key wait may not Flip for long, unless the
// window is still waiting to be shown at all (its first Flip shows it).
void PresentAgain(const plat::Display& d) {
    shown.owed = true;
    if (d.window && d.renderer && !(SDL_GetWindowFlags(d.window) & SDL_WINDOW_HIDDEN)) PresentWindow(d);
}

// The window events after which the window may not show its picture any more.
bool MayLoseThePicture(Uint8 event) {
    switch (event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            return true;
        default:
            return false;
    }
}

// The real clock reads the system clock's milliseconds once, at its first use, and moves on
// from there with the monotonic clock: every run starts from a different value (start-up
// seeds the random generator with it), and setting the system time while the game runs
// never makes the frame pacing jump.
int64_t RealNow() {
    using namespace std::chrono;
    static const auto startSteady = steady_clock::now();
    static const int64_t startSystem = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return startSystem + duration_cast<milliseconds>(steady_clock::now() - startSteady).count();
}

int SdlButton(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return 1;
        case SDL_BUTTON_RIGHT: return 2;
        case SDL_BUTTON_MIDDLE: return 3;
        default: return 0;
    }
}

// When the X connection was last read for events (RealNow's milliseconds).
int64_t connectionReadAt = -1;

// Takes in the events that came meanwhile.  Reading the X connection is a system call or two
// (a still screen's frame polls a hundred keys, each taking in events first: thousands of
// reads a second, a few per cent of a core with nothing else to do), so a poll in the same
// millisecond as the read before takes only what SDL holds already (pushed by another of its
// threads); every frame's end reads the connection (always).
void PumpSdlEvents(bool always) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    const plat::DisplayCall inDisplay;
    const int64_t now = RealNow();
    if (always || now != connectionReadAt) {
        SDL_PumpEvents();
        connectionReadAt = now;
    }
    SDL_Event ev;
    while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) plat::HandleSdlEvent(ev);
}

// How long a still screen's key wait sleeps at most before it looks at its keys again,
// should something wake it that it cannot see (an event another thread of SDL's queued).
constexpr int kStillScreenSleepMs = 250;

// The sleeps SleepUntilInput went into (WindowInputSleeps).
uint64_t inputSleeps = 0;

// A key wait that nothing has ended yet sleeps until the window has an event (a key, the
// pointer, the window uncovered) or the game is made to end, rather than waking every
// millisecond to scan the keys again: a still screen then costs next to nothing.
void SleepUntilInput() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {  // no window, so no key can come: rest all the same
        ++inputSleeps;
        plat::SleepUnlessLeaving(kStillScreenSleepMs);
        return;
    }
    {
        const plat::DisplayCall inDisplay;
        SDL_PumpEvents();
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;  // the next poll takes them in
    }
    const int fd = plat::FlushX11ForInputWait(plat::CurrentDisplay().window);
    if (fd == plat::kX11InputQueued) return;
    ++inputSleeps;
    if (fd >= 0) {
        plat::SleepUntilReadableOrLeaving(fd, kStillScreenSleepMs);
        return;
    }
    // Another video driver: SDL's own wait, in slices short enough to see a leave promptly.
    const plat::DisplayCall inDisplay;
    SDL_WaitEventTimeout(nullptr, 10);
}

class WindowBackend final : public plat::Backend {
public:
    int64_t Now() override { return RealNow(); }
    // Woken at once by a signal that ends the game (Delay and the frame pacing then act on it).
    void Wait(int64_t ms) override { plat::SleepUnlessLeaving(ms); }

    bool RefusesDisplays() override { return false; }
    bool OpensAhead() override { return true; }
    bool OpenDisplay(plat::Display& d, bool& wantVsync) override {
        const plat::DisplayCall inDisplay;
        return OpenWindow(d, d.width, d.height, d.fullscreen, wantVsync);
    }
    bool Present(const plat::Display& d) override {
        const plat::DisplayCall inDisplay;
        return PresentIfOpen(d);
    }
    void FrameDone() override { PumpSdlEvents(true); }

    void Pump() override { PumpSdlEvents(false); }
    void IdleRound() override { SDL_Delay(1); }
    void IdleUntilInput() override { SleepUntilInput(); }
    void WaitingOnNetwork() override {}

    plat::AudioOutput OpenAudio() override {
        return plat::OpenAudioDevice() ? plat::AudioOutput::Device : plat::AudioOutput::Silent;
    }
    void NoteSound(const char*, int64_t, const std::string&, float) override {}
};

}  // namespace

plat::Backend& plat::TheWindowBackend() {
    static WindowBackend backend;
    return backend;
}

uint64_t plat::WindowInputSleeps() { return inputSleeps; }
uint64_t plat::WindowPresents() { return presents; }

// ---------------------------------------------------------------------------------------
// Events: SDL's, in the game's numbering and coordinates.

void plat::WindowPointToGame(int wx, int wy, int windowW, int windowH, int outW, int outH, int gameW, int gameH,
                             int& gx, int& gy) {
    // Window points to output pixels (they differ on high-density screens), then out of the
    // letterbox into game pixels, clamped onto the game screen.
    const double sx = static_cast<double>(outW) / std::max(1, windowW);
    const double sy = static_cast<double>(outH) / std::max(1, windowH);
    const double scale = std::min(static_cast<double>(outW) / gameW, static_cast<double>(outH) / gameH);
    const int boxW = std::max(1, static_cast<int>(std::lround(gameW * scale)));
    const int boxH = std::max(1, static_cast<int>(std::lround(gameH * scale)));
    const int boxX = (outW - boxW) / 2, boxY = (outH - boxH) / 2;
    gx = static_cast<int>(std::floor((wx * sx - boxX) * gameW / boxW));
    gy = static_cast<int>(std::floor((wy * sy - boxY) * gameH / boxH));
    gx = std::clamp(gx, 0, gameW - 1);
    gy = std::clamp(gy, 0, gameH - 1);
}

void plat::WindowToGame(int wx, int wy, int& gx, int& gy) {
    const Display& disp = CurrentDisplay();
    if (!disp.window || !disp.renderer) {
        gx = wx;
        gy = wy;
        return;
    }
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(disp.window, &ww, &wh);
    SDL_GetRendererOutputSize(disp.renderer, &ow, &oh);
    WindowPointToGame(wx, wy, ww, wh, ow, oh, disp.width, disp.height, gx, gy);
}

void plat::HandleSdlEvent(const SDL_Event& ev) {
    switch (ev.type) {
        case SDL_KEYDOWN:
            if (ev.key.repeat) break;  // holding a key is one press
            ApplyInputEvent({EventKind::KeyDown, GameKeyCode(ev.key.keysym.scancode, ev.key.keysym.sym), 0});
            break;
        case SDL_KEYUP:
            ApplyInputEvent({EventKind::KeyUp, GameKeyCode(ev.key.keysym.scancode, ev.key.keysym.sym), 0});
            break;
        case SDL_MOUSEMOTION: {
            int gx, gy;
            WindowToGame(ev.motion.x, ev.motion.y, gx, gy);
            ApplyInputEvent({EventKind::MouseMove, gx, gy});
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int gx, gy;
            WindowToGame(ev.button.x, ev.button.y, gx, gy);
            ApplyInputEvent({EventKind::MouseMove, gx, gy});
            ApplyInputEvent({ev.type == SDL_MOUSEBUTTONDOWN ? EventKind::MouseDown : EventKind::MouseUp,
                             SdlButton(ev.button.button), 0});
            break;
        }
        case SDL_QUIT:
            ApplyInputEvent({EventKind::Close, 0, 0});
            break;
        case SDL_AUDIODEVICEREMOVED:
            if (!ev.adevice.iscapture) plat::NoteAudioDeviceRemoved(ev.adevice.which);
            break;
        case SDL_WINDOWEVENT:
            if (MayLoseThePicture(ev.window.event)) PresentAgain(CurrentDisplay());
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            shown.owed = true;  // the renderer's own copy of the window went: the next Flip presents
            break;
        default:
            break;
    }
}
