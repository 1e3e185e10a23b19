// The first present of a window (Flip's, before the sound is let go: plat::FirstPictureOwed)
// returns only once the X server holds its picture.  Read on the window's own connection to
// the server: when that present returns, the server has answered for every request the window
// sent, the picture's included; and a connection of the test's own then reads the picture back
// from the window.  The present is called as Flip calls it, without the rest of Flip: the
// events Flip takes in after it (the window's first exposure among them) show the frame again,
// and what that sends is no part of the first picture.  Mesa's software rasteriser waits for
// the server itself when it hands the picture over in shared memory, so the rule shows on a
// server without MIT-SHM (the picture goes over the connection as plain puts): run so by
// tests/platform/first_picture_without_shm.sh, the CTest test
// WindowWithoutShm.TheFirstPresentReturnsOnceTheServerHoldsThePicture, which hands the test's
// own server "-extension MIT-SHM" (QUILLFEN_XVFB_ARGS).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness/hooks.h"
#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "private_x_server.h"

// Xlib's macros (None, Bool, Status) last, where they meet no other header.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

TEST(Window, TheFirstPresentReturnsOnceTheServerHoldsThePicture) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    const bool wasHeadless = plat::Headless();
    plat::SetHeadless(false);
    plat::ResetDisplayForHarness();  // SDL's video ends with it: the window opens on the server below
    // A server of the test's own: on the display the other window tests share, their windows
    // may open over this one, and the server then holds their pixels, not the first picture.
    const std::string shared = std::getenv("DISPLAY");
    PrivateXServer server;
    const std::string ours = server.Start();
    ASSERT_FALSE(ours.empty()) << "no X server of the test's own (Xvfb)";
    setenv("DISPLAY", ours.c_str(), 1);
    ::Display* own = XOpenDisplay(nullptr);
    ASSERT_NE(own, nullptr) << "the test's own connection to " << ours;
    int opcode = 0, event = 0, error = 0;
    std::printf("the server %s MIT-SHM\n", XQueryExtension(own, "MIT-SHM", &opcode, &event, &error) ? "has" : "lacks");

    ASSERT_TRUE(Graphics(1024, 768, 0));
    SetColor(10, 200, 30);
    DrawRect(0, 0, 1024, 768);
    SetColor(255, 255, 255);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(plat::CurrentDisplay().window, &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    ::Display* game = info.info.x11.display;
    ASSERT_TRUE(plat::FirstPictureOwed());
    plat::ActiveBackend().Present(plat::CurrentDisplay());
    // The last request sent has been answered for: every one before it was handled.
    EXPECT_EQ(LastKnownRequestProcessed(game), XNextRequest(game) - 1)
        << "the first present returned before the X server had handled the window's requests (its picture "
           "among them): the sound may start before the picture shows";
    XImage* shown = XGetImage(own, info.info.x11.window, 512, 384, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(shown, nullptr) << "the window cannot be read back";
    EXPECT_EQ(XGetPixel(shown, 0, 0) & 0xFFFFFFu, 0x0AC81Eu) << "the window does not show the first picture";
    XDestroyImage(shown);
    Flip(0);
    EXPECT_FALSE(plat::FirstPictureOwed());

    XCloseDisplay(own);
    plat::ResetDisplayForHarness();
    setenv("DISPLAY", shared.c_str(), 1);
    plat::SetHeadless(wasHeadless);
}

}  // namespace
