// What the real window shows, read back from the X server: a still picture is presented once
// and then left on the screen, while every Flip still paces the frame and reads the keys; the
// picture comes back whenever the window system may have lost it, and a change shows at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "harness/hooks.h"
#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "private_x_server.h"

// Xlib's headers last: their macros (None, Bool, Status) would clash with the names above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

constexpr uint32_t kGreen = 0x0AC81E;  // the picture
constexpr uint32_t kMagenta = 0xFF00FF;  // what covers it

// The window's X connection and window, as SDL made them.
struct XWindow {
    ::Display* display = nullptr;
    ::Window id = 0;
};

XWindow XOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    return {info.info.x11.display, info.info.x11.window};
}

XWindow TheWindow() { return XOf(plat::CurrentDisplay().window); }

constexpr uint32_t kNotShown = 0xDEADBEEFu;  // OnScreen of a window not mapped or a point outside it

int IgnoreXError(::Display*, XErrorEvent*) { return 0; }

// The pixel the X server holds for the window at (x, y) (window pixels), as 0xRRGGBB: what
// the player sees there; kNotShown where the window does not show (not mapped yet).
uint32_t OnScreen(int x, int y) {
    const XWindow w = TheWindow();
    if (!w.display) return kNotShown;
    XSync(w.display, False);
    // A window not mapped has no pixels to read: the server answers with an error, which
    // Xlib's own handler would end the program on.
    const auto before = XSetErrorHandler(IgnoreXError);
    XImage* image = XGetImage(w.display, w.id, x, y, 1, 1, AllPlanes, ZPixmap);
    XSync(w.display, False);
    XSetErrorHandler(before);
    if (!image) return kNotShown;
    const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
    XDestroyImage(image);
    return pixel;
}

// The whole target green: the still picture of every case.
void DrawThePicture() {
    Cls();
    SetColor(0x0A, 0xC8, 0x1E);
    DrawRect(0, 0, 1024, 768);
    SetColor(255, 255, 255);
}

// Flips until the window has shown want at (x, y) or 120 frames have passed (events that the
// server sent before the last round trip are in hand by the first); true once it has.
bool FlipsUntilShown(int x, int y, uint32_t want) {
    for (int frame = 0; frame < 120; ++frame) {
        if (OnScreen(x, y) == want) return true;
        Flip(-1);
    }
    return OnScreen(x, y) == want;
}

// Flips until a run of 10 frames presented nothing: the window's own events after it was
// first shown (mapped, exposed) are taken in and answered.  False when it never came to rest.
bool SettleTheWindow() {
    for (int frame = 0, quiet = 0; frame < 300; ++frame) {
        const uint64_t before = plat::WindowPresents();
        Flip(-1);
        quiet = plat::WindowPresents() == before ? quiet + 1 : 0;
        if (quiet == 10) return true;
    }
    return false;
}

class WindowPresents : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        wasHeadless_ = plat::Headless();
        plat::SetHeadless(false);
        plat::ResetDisplayForHarness();  // SDL's video ends with it: the next window opens on ours
        shared_ = std::getenv("DISPLAY");
        const std::string ours = server_.Start();
        ASSERT_FALSE(ours.empty()) << "no X server of the test's own (Xvfb)";
        setenv("DISPLAY", ours.c_str(), 1);
        plat::ResetInputState();
        ASSERT_TRUE(Graphics(1024, 768, 0));
        DrawThePicture();
        Flip(-1);
        ASSERT_TRUE(SettleTheWindow()) << "a still picture was presented again and again";
        ASSERT_EQ(OnScreen(512, 384), kGreen) << "the first picture is not on the screen";
    }
    void TearDown() override {
        if (!std::getenv("DISPLAY")) return;
        FlushKeys();
        plat::ResetDisplayForHarness();
        if (!shared_.empty()) setenv("DISPLAY", shared_.c_str(), 1);
        plat::ResetInputState();
        plat::SetHeadless(wasHeadless_);
    }

private:
    bool wasHeadless_ = false;
    std::string shared_;  // the DISPLAY the other tests use
    PrivateXServer server_;
};

// A still screen's frames present nothing, yet each is paced to the 60-a-second schedule and
// takes in the keys that came meanwhile, as a frame that presents does.
TEST_F(WindowPresents, AStillPictureIsPresentedOnceWhileEveryFrameIsPacedAndReadsTheKeys) {
    const uint64_t presents = plat::WindowPresents();
    const int start = MilliSecs();
    constexpr int kFrames = 30;
    for (int i = 0; i < kFrames; ++i) Flip(-1);
    EXPECT_EQ(plat::WindowPresents(), presents) << "an unchanged picture was presented again";
    // The schedule's frames are 16 or 17 ms: the frames after the first wait for their slots.
    EXPECT_GE(MilliSecs() - start, (kFrames - 1) * 16) << "frames that present nothing are not paced";

    // A key pressed on the window, as the X server hands it over (a synthetic event, as
    // xdotool sends one to a window), just after a poll read the connection: the next Flip
    // takes it in, unpaced (Flip(0)) and presenting nothing as it is.  A poll reads the
    // connection once a millisecond at most, the end of a frame always: tried until the poll,
    // the press and the Flip fell in one millisecond (or 50 times), where only the Flip's
    // read can have taken the press in.
    const XWindow w = TheWindow();
    XKeyEvent press{};
    press.type = KeyPress;
    press.display = w.display;
    press.window = w.id;
    press.root = DefaultRootWindow(w.display);
    press.same_screen = True;
    press.keycode = XKeysymToKeycode(w.display, XK_space);
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int at = MilliSecs();
        KeyHit(27);
        press.type = KeyPress;
        press.time = static_cast<Time>(10 * attempt + 10);  // released apart: no repeat
        ASSERT_NE(XSendEvent(w.display, w.id, True, KeyPressMask, reinterpret_cast<XEvent*>(&press)), 0);
        XSync(w.display, False);
        Flip(0);
        const bool taken = KeyHit(32) == 1;
        // Let go, so that the next press is a press again and not the key held.
        press.type = KeyRelease;
        press.time += 5;
        XSendEvent(w.display, w.id, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&press));
        XSync(w.display, False);
        Flip(0);
        const bool oneMillisecond = MilliSecs() == at;
        ASSERT_TRUE(taken) << "a key pressed on a still screen was not read by the next frame"
                           << (oneMillisecond ? " (all in one millisecond)" : "");
        if (oneMillisecond) break;
    }
    EXPECT_EQ(plat::WindowPresents(), presents) << "a key that changed nothing presented the picture again";
}

// What the screen shows changed (any drawing: TargetChanges moved): the very next Flip
// presents it, and presents nothing again after it.
TEST_F(WindowPresents, AChangeIsShownByTheNextFlip) {
    SetColor(0xFF, 0x00, 0xFF);
    DrawRect(100, 100, 16, 16);
    SetColor(255, 255, 255);
    Flip(-1);
    EXPECT_EQ(OnScreen(108, 108), kMagenta) << "the changed picture did not show at the next Flip";
    EXPECT_EQ(OnScreen(512, 384), kGreen);
    const uint64_t presents = plat::WindowPresents();
    Flip(-1);
    EXPECT_EQ(plat::WindowPresents(), presents) << "the picture was presented again unchanged";
}

// Whatever may take the picture off the window brings it back, whether the game flips or
// not: a key wait (the story page's) flips nothing while it waits, and the window is
// repainted as its events come in (here taken in by Flips, which also read the events).
TEST_F(WindowPresents, ThePictureIsShownAgainWheneverTheWindowSystemMayHaveLostIt) {
    struct Case {
        const char* what;
        std::function<void()> lose;      // takes the picture off the window (or may)
        int x, y;                        // a point of the window where the picture must be again
        uint32_t want;                   // and what it must show there
    };
    const Case cases[] = {
        {"covered and uncovered",
         [] {
             // A window of another colour over part of the game's, then taken away: the
             // server leaves its pixels where the game's window shows again.
             const XWindow w = TheWindow();
             XSetWindowAttributes a{};
             a.background_pixel = kMagenta;
             a.override_redirect = True;
             const ::Window cover = XCreateWindow(w.display, w.id, 64, 64, 256, 256, 0, CopyFromParent, InputOutput,
                                                  CopyFromParent, CWBackPixel | CWOverrideRedirect, &a);
             XMapRaised(w.display, cover);
             XSync(w.display, False);
             EXPECT_EQ(OnScreen(128, 128), kMagenta) << "the cover does not cover";
             XDestroyWindow(w.display, cover);
             XSync(w.display, False);
         },
         128, 128, kGreen},
        {"unmapped and mapped",
         [] {
             // As a window manager hides the window (another desktop, minimised) and shows it.
             const XWindow w = TheWindow();
             XUnmapWindow(w.display, w.id);
             XSync(w.display, False);
             XMapWindow(w.display, w.id);
             XSync(w.display, False);
         },
         512, 384, kGreen},
        {"resized",
         [] {
             // Wider than the game's shape: the picture is letterboxed, bars beside it.
             SDL_SetWindowSize(plat::CurrentDisplay().window, 1200, 768);
             XSync(TheWindow().display, False);
         },
         40, 384, 0x000000},
        {"made full screen by the game",
         [] {
             ASSERT_TRUE(Graphics(1024, 768, 32));
             DrawThePicture();

         },
         // A new window (Xvfb has no window manager to make it cover the screen).
         512, 384, kGreen},
        {"the display opened anew",
         [] {
             ASSERT_TRUE(Graphics(1024, 768, 0));
             DrawThePicture();
         },
         512, 384, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.lose();
        const uint64_t presents = plat::WindowPresents();
        EXPECT_TRUE(FlipsUntilShown(c.x, c.y, c.want))
            << c.what << ": the picture was not shown again (the window shows " << std::hex << OnScreen(c.x, c.y)
            << " where " << c.want << " belongs)";
        EXPECT_GT(plat::WindowPresents(), presents) << c.what << ": nothing presented";
        EXPECT_TRUE(SettleTheWindow()) << c.what << ": presented again and again after it";
        // Back to the window of every case.
        if (plat::DisplayFullscreen()) {
            ASSERT_TRUE(Graphics(1024, 768, 0));
            DrawThePicture();
        } else {
            SDL_SetWindowSize(plat::CurrentDisplay().window, 1024, 768);
        }
        ASSERT_TRUE(FlipsUntilShown(512, 384, kGreen)) << c.what << ": the window of the next case shows nothing";
        ASSERT_TRUE(SettleTheWindow());
    }
}

}  // namespace
