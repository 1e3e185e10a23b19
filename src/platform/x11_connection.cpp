// The X server going away under the game: the session ending kills it, and on X11 the
// broken connection is how most programs learn of a log-out.  Xlib's own handler says so (in
// its own terms: "XIO: fatal IO error 0 (Success)") and ends the process at once, before the
// game could save; this one takes its place, so Xlib says nothing, and leaves as a leave
// signal does (leaving.cpp), saying in plain words what happened and what the game does: the
// settings saved, status 1, or by the signal when one came first.  Its own file, as Xlib's macros (None, Status, Bool ...)
// would otherwise reach the rest of the window backend.
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdio>

#include "platform/internal.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

// Xlib calls this once the connection failed, with errno as the failed call left it; it must
// not return (Xlib would end the process then).  On the main thread it runs inside a display
// call, so the game's state is at rest and the save is made from here.
extern "C" int ConnectionBroken(::Display* display) {
    const int err = errno;
    int readable = 0;
    if (::ioctl(ConnectionNumber(display), FIONREAD, &readable) != 0) readable = 0;
    // The server closed its end: a write fails with EPIPE or ECONNRESET, or the last read
    // found nothing.  Otherwise errno is whatever an earlier call left (Xlib reports a read
    // of the connection's end without setting it): no reason is given rather than a wrong one.
    const bool closedByServer = err == EPIPE || err == ECONNRESET || (err == EAGAIN && readable <= 0);
    // Said after the save (a full log pipe must not hold it).
    char what[512];
    std::snprintf(what, sizeof what, "The connection to the display %s was lost%s", DisplayString(display),
                  closedByServer ? " (its X server ended)" : "");
    plat::LeaveForLostDisplay(what);
}

}  // namespace

void plat::WatchX11Connection() { XSetIOErrorHandler(ConnectionBroken); }

namespace {

// The X connection window was made on, or nullptr when it is not on X11.
::Display* X11DisplayOf(SDL_Window* window) {
    if (!window) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

}  // namespace

void plat::SyncX11(SDL_Window* window) {
    ::Display* display = X11DisplayOf(window);
    if (!display) return;
    const DisplayCall inDisplay;
    XSync(display, False);
}

int plat::FlushX11ForInputWait(SDL_Window* window) {
    ::Display* display = X11DisplayOf(window);
    if (!display) return -1;
    const DisplayCall inDisplay;
    XFlush(display);  // what the game drew last must reach the server before it sleeps
    // Events Xlib read along with a reply are in its queue, not on the connection any more.
    if (XEventsQueued(display, QueuedAlready) > 0) return kX11InputQueued;
    return ConnectionNumber(display);
}
