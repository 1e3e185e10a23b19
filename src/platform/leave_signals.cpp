// The desktop ending the game: SIGTERM (a log-out, a shut-down, a task manager), SIGINT
// (Ctrl+C in the terminal that started it) and SIGHUP (that terminal closed).
//
// The handler only notes the signal (a flag, and a byte down a pipe that the program's
// sleeps watch); the game acts on it where it takes in events and in its waits, by throwing
// LeaveSignal.  That unwinds whatever screen is up, a game in progress included (abandoned,
// as a close in play abandons it), to start-up, which saves the settings as leaving the main
// menu does; the application shell then closes the sound and the window and ends the
// process by the same signal, so the shell that started it sees what ended it (130 for
// Ctrl+C, 143 for SIGTERM, 129 for SIGHUP).
//
// A second signal once the first is noted ends the program at once: whoever sends it
// again does not want to wait for the save.  A signal that was ignored when the program
// started (nohup, a background job) stays ignored.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

#include "platform/internal.h"

namespace {

constexpr int kLeaveSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The signal that asked the program to end, 0 while none has.  Written by the handler, on
// whichever thread the signal came to; lock-free, so the handler may touch it.
std::atomic<int> noted{0};
static_assert(std::atomic<int>::is_always_lock_free);

// A pipe the handler writes one byte to, so that a sleep waiting on its read end wakes at
// once.  Both ends non-blocking; -1 until the handlers are installed.
int wakeRead = -1;
int wakeWrite = -1;

extern "C" void NoteLeaveSignal(int sig) {
    if (noted != 0) {
        // Again while the first is being acted on (the save runs, say): end now, by the
        // system's own action for it.  Both calls are async-signal-safe; the signal is
        // blocked while its handler runs, so it is delivered as the handler returns.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    noted = sig;
    const int savedErrno = errno;
    if (wakeWrite >= 0) {
        const char byte = 1;
        if (::write(wakeWrite, &byte, 1) < 0) {}  // full already: it wakes the sleeps all the same
    }
    errno = savedErrno;
}

}  // namespace

void plat::InstallLeaveSignals() {
    if (wakeRead < 0) {
        int fds[2];
        if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
            wakeRead = fds[0];
            wakeWrite = fds[1];
        }
    }
    for (int sig : kLeaveSignals) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0) continue;
        if (old.sa_handler == SIG_IGN) continue;  // ignored by whoever started us: it stays so
        struct sigaction act {};
        act.sa_handler = NoteLeaveSignal;
        sigemptyset(&act.sa_mask);
        // Restarted: a write of the settings file that the signal interrupts goes on rather
        // than fail (the save is the very thing the signal is waiting for).
        act.sa_flags = SA_RESTART;
        ::sigaction(sig, &act, nullptr);
    }
}

int LeaveSignalNoted() { return noted.load(); }

void plat::ActOnLeaveSignal() {
    if (const int sig = LeaveSignalNoted()) throw LeaveSignal{sig};
}

bool plat::SleepUnlessLeaving(int64_t ms) {
    if (ms <= 0) return LeaveSignalNoted() == 0;
    if (wakeRead < 0) {
        // No pipe to wait on: short slices, each followed by a look at the flag.
        for (int64_t left = ms; left > 0 && LeaveSignalNoted() == 0; left -= 10) {
            const timespec slice{0, static_cast<long>(std::min<int64_t>(left, 10)) * 1000000L};
            ::nanosleep(&slice, nullptr);
        }
        return LeaveSignalNoted() == 0;
    }
    const int64_t end = plat::SteadyMs() + ms;
    for (;;) {
        if (LeaveSignalNoted() != 0) return false;
        const int64_t left = end - plat::SteadyMs();
        if (left <= 0) return true;
        pollfd p{wakeRead, POLLIN, 0};
        // The byte stays in the pipe: every later sleep wakes at once too.
        if (::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 1000))) > 0) return LeaveSignalNoted() == 0;
    }
}

void plat::EndByLeaveSignal() {
    const int sig = LeaveSignalNoted();
    if (sig == 0) return;
    std::fflush(nullptr);
    std::signal(sig, SIG_DFL);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
    std::raise(sig);
}
