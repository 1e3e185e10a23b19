// The game made to end from outside: the desktop's signals (SIGTERM at a log-out, a shut-down
// or from a task manager; SIGINT for Ctrl+C in the terminal that started it; SIGHUP for that
// terminal closed) and the display connection breaking, which on X11 is how most programs
// learn of a log-out.
//
// Noting.  The signal handler only notes its signal (lock-free atomics, and a byte down a
// pipe that the program's sleeps and the leave watch wait on).  A broken display is noted by
// the display's error handler (x11_connection.cpp).  Whichever came first decides the end:
// by the signal, as the shell that started the game expects (130 for Ctrl+C, 143 for
// SIGTERM, 129 for SIGHUP), or with status 1 for the display.
//
// Before the run's settings are loaded (no save was ever registered) there is nothing of the
// run's to keep: a leave signal then ends the program at once, by that signal, from its
// handler, whatever start-up is stuck in (a sound server or a display that does not answer,
// a full output pipe), and the settings file on disk is left as it is.
//
// Acting, once.  The run's settings are saved by the save start-up registered
// (SetLeaveSave; at most once a run, and only once they were loaded), then the process ends.
// The game's state belongs to the main thread, and the main thread acts wherever it takes in
// events or waits (ActOnLeaveSignal): it saves, then LeaveSignal unwinds whatever screen is up (a
// game in progress is abandoned, as a close in play abandons it) to RunApplication, which
// closes the sound and the window and ends.
//
// But a display server that stopped answering holds the main thread inside a display call
// for good, where it never gets to act.  So a display call made on the main thread
// (DisplayCall) lends the game's state out while it runs: the game's code is suspended
// there, and the state is at rest.  The leave watch, a thread of its own, takes the state
// over when, after a leave was noted, the main thread has sat in one display call for
// kStuckMs; it then saves and ends from its own thread.  Taking over is one compare-and-swap
// of mainState from "in a display call" to "taken over"; the main thread coming back from a
// display call swaps "in a display call" back to "running", and when it finds the state
// taken it stops there for good (the process is about to end).  So the game's state is read
// or written by one thread at a time, and the save runs once, from the thread that holds it.
// The display's error handler runs on the main thread inside a display call and acts at once
// from there (Xlib ends the program when its handler returns).
//
// A second signal once the first is noted ends the program at once: whoever sends it again
// does not want to wait for the save.  But a hang-up is never impatience: a closed terminal
// hangs its programs up twice (the interactive shell passes its own SIGHUP on to its job, and
// the kernel sends the terminal's foreground group another as the shell exits), and ending a
// session sends every process of it SIGTERM and then SIGHUP (systemd's session scopes), while
// the game is saving.  So a SIGHUP after the first leave signal, of any kind, is part of the
// same request, and so is one SIGTERM after a first SIGHUP: the session's pair can arrive the
// other way round.  Sent to the process, the two may be taken on two threads in either order
// (only the watch blocks them).  Pending together on one thread, the kernel takes SIGHUP, the
// lower number, first, but sets SIGTERM's handler frame up on top of SIGHUP's, so SIGTERM's
// handler runs first.  Either way the first handler to run decides the end.  What asked the
// program to end is one atomic word that only compare-and-swap changes, so two signals at
// once on two threads never both count as the first.  A signal that was ignored when the
// program started (nohup, a background job) stays ignored.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/internal.h"

namespace {

constexpr int kLeaveSignals[] = {SIGTERM, SIGINT, SIGHUP};

// What asked the program to end, in one word that only ever changes by compare-and-swap, so
// that two signals coming at once (on two threads: only the watch blocks them) never both
// count as the first, and the handler may touch it (lock-free):
//   bits 0-7   the first cause: a leave signal's number, or kDisplayLost; 0 while none;
//   bits 8-15  the first leave signal, 0 while none came (the display may go first);
//   bit 16     a SIGTERM after a first SIGHUP was taken as part of its session's request.
constexpr uint32_t kDisplayLost = 0xFF;
constexpr uint32_t kCauseMask = 0xFF;
constexpr int kSignalShift = 8;
constexpr uint32_t kPairTaken = 1u << 16;
std::atomic<uint32_t> leaveWord{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free);

uint32_t CauseOf(uint32_t word) { return word & kCauseMask; }
int FirstSignalOf(uint32_t word) { return static_cast<int>((word >> kSignalShift) & 0xFF); }

// The signal the first cause was, 0 when the display was lost first (or nothing came).
int FirstLeaveSignal() {
    const uint32_t cause = CauseOf(leaveWord.load());
    return cause == kDisplayLost ? 0 : static_cast<int>(cause);
}

// A pipe the handlers write one byte to, so that a sleep or the leave watch waiting on its
// read end wakes at once; the byte stays, so every later wait wakes too.  Both ends
// non-blocking; -1 until the handlers are installed.
int wakeRead = -1;
int wakeWrite = -1;

// The save to make before the program ends this way, set by start-up once the settings are
// loaded (nullptr before that, and once it has run: it runs at most once).
std::atomic<void (*)()> leaveSave{nullptr};
// Whether a save was ever registered: until then the run has nothing of its own to keep, and
// a leave signal ends the program at once, whatever start-up is waiting on (a sound server or
// a display that does not answer, a full output pipe).
std::atomic<bool> runHasASave{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Where the main thread stands, for the leave watch (see the top of the file).
enum MainState : int { kRunning, kInDisplay, kTakenOver };
std::atomic<int> mainState{kRunning};
// Counts the main thread's display calls (the outermost ones), so that the watch tells a
// thread stuck in one call from one making many.
std::atomic<uint64_t> displayCalls{0};
// How deep the main thread is in display calls (a present that takes in events, say);
// touched by the main thread only.
int displayDepth = 0;
pthread_t mainThread{};
bool mainThreadKnown = false;

// How long the main thread may sit in one display call after a leave before the watch acts
// for it.  A display that answers never holds a call this long, and the main thread acts by
// itself within a frame; the watch then leaves it to that.
constexpr int64_t kStuckMs = 200;

bool OnMainThread() { return mainThreadKnown && pthread_equal(pthread_self(), mainThread); }

void WakeWaits() {
    if (wakeWrite >= 0) {
        const int savedErrno = errno;
        const char byte = 1;
        if (::write(wakeWrite, &byte, 1) < 0) {}  // full already: it wakes the waits all the same
        errno = savedErrno;
    }
}

// Whether a leave signal that came after the first one is part of the same request (a
// hang-up always; one SIGTERM after a first SIGHUP) or ends the program at once (see the top
// of the file).
enum class Later { PartOfTheRequest, TakeAsPair, EndNow };
Later Classify(uint32_t word, int sig) {
    if (sig == SIGHUP) return Later::PartOfTheRequest;
    if (sig == SIGTERM && FirstSignalOf(word) == SIGHUP && !(word & kPairTaken)) return Later::TakeAsPair;
    return Later::EndNow;
}

// Ends the program now, by the system's own action for sig.  Both calls are
// async-signal-safe; the signal is blocked while its handler runs, so it is delivered as the
// handler returns.
void EndBySignalNow(int sig) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

extern "C" void NoteLeaveSignal(int sig) {
    if (!runHasASave.load()) {
        EndBySignalNow(sig);  // still starting: the file on disk is left as it is
        return;
    }
    uint32_t word = leaveWord.load();
    for (;;) {
        uint32_t next;
        if (FirstSignalOf(word) == 0) {
            next = word | (static_cast<uint32_t>(sig) << kSignalShift);
            if (CauseOf(word) == 0) next |= static_cast<uint32_t>(sig);
        } else {
            const Later later = Classify(word, sig);
            if (later == Later::PartOfTheRequest) return;
            if (later == Later::EndNow) {
                // Again while the first is being acted on (the save runs, say): end now.
                EndBySignalNow(sig);
                return;
            }
            next = word | kPairTaken;
        }
        if (leaveWord.compare_exchange_weak(word, next)) break;
    }
    if (FirstSignalOf(word) == 0) WakeWaits();
}

// The thread that stops where it stands: the process is ending from another one.
[[noreturn]] void StopHereForGood() {
    for (;;) ::pause();
}

// The main thread takes the state for itself to act from where it stands (a display error
// handler inside a display call): false when the watch has it already.
bool ClaimOnMainThread() {
    int state = mainState.load();
    while (state != kTakenOver)
        if (mainState.compare_exchange_weak(state, kTakenOver)) return true;
    return false;
}

// The leave watch: sleeps until a leave is noted, then acts for a main thread that sits in
// one display call for kStuckMs.  Every signal is blocked on this thread.
void* WatchForLeave(void*) {
    for (;;) {
        pollfd p{wakeRead, POLLIN, 0};
        if (::poll(&p, 1, -1) > 0) break;
    }
    uint64_t call = 0;
    int64_t since = 0;
    for (;;) {
        const timespec slice{0, 10 * 1000000L};
        ::nanosleep(&slice, nullptr);
        const int64_t now = plat::SteadyMs();
        if (mainState.load() != kInDisplay) {
            call = 0;
            continue;
        }
        const uint64_t seen = displayCalls.load();
        if (seen != call) {
            call = seen;
            since = now;
            continue;
        }
        if (now - since < kStuckMs) continue;
        int expected = kInDisplay;
        if (mainState.compare_exchange_strong(expected, kTakenOver, std::memory_order_acq_rel)) {
            plat::RunLeaveSave();
            plat::EndOfLeave();
        }
    }
}

void StartLeaveWatch() {
    sigset_t all, before;
    sigfillset(&all);
    // The watch starts with every signal blocked (a new thread takes its creator's mask).
    ::pthread_sigmask(SIG_BLOCK, &all, &before);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t watch;
    if (const int err = ::pthread_create(&watch, &attr, WatchForLeave, nullptr))
        std::fprintf(stderr, "Warning: no leave watch (%s); a display that hangs holds the game\n",
                     std::strerror(err));
    pthread_attr_destroy(&attr);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

void plat::InstallLeaveSignals() {
    if (mainThreadKnown) return;  // once a process
    mainThread = pthread_self();
    mainThreadKnown = true;
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        wakeRead = fds[0];
        wakeWrite = fds[1];
        StartLeaveWatch();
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

void SetLeaveSave(void (*save)()) {
    leaveSave.store(save);
    if (save) runHasASave.store(true);
}

bool plat::Leaving() { return CauseOf(leaveWord.load()) != 0; }

void plat::RunLeaveSave() {
    if (void (*save)() = leaveSave.exchange(nullptr)) save();
}

void plat::ActOnLeaveSignal() {
    // Inside a display call the state is lent out to the watch: the main thread acts once it
    // is back (no display call takes in events itself, so this is only ever a safeguard).
    if (!Leaving() || displayDepth > 0) return;
    RunLeaveSave();
    throw LeaveSignal{FirstLeaveSignal()};
}

void plat::EndOfLeave() {
    // Takes no lock: the leave watch ends the process from here while the main thread may be
    // held inside a call that holds one (standard error's, should it be held in the middle of
    // a message).  Whoever needs its output flushed flushes it before.
    const int first = FirstLeaveSignal();
    if (first > 0) {
        std::signal(first, SIG_DFL);
        sigset_t just;
        sigemptyset(&just);
        sigaddset(&just, first);
        ::pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
        std::raise(first);
    }
    ::_exit(1);
}

namespace {

// What happened and what the game does about it, in one line, said once however many
// threads meet the broken connection.
void TellDisplayLost(const char* what) {
    static std::atomic<bool> told{false};
    if (!*what || told.exchange(true)) return;
    std::fprintf(stderr, "%s: %s\n", what,
                 runHasASave.load() ? "the game saves its settings and ends"
                                    : "the game ends (nothing of this run's to save yet)");
}

}  // namespace

void plat::LeaveForLostDisplay(const char* what) {
    uint32_t word = leaveWord.load();
    while (CauseOf(word) == 0 && !leaveWord.compare_exchange_weak(word, word | kDisplayLost)) {
    }
    if (!OnMainThread() || !ClaimOnMainThread()) {
        // Not the thread whose state is to be saved, or the watch acts already: the main
        // thread (at its next event intake or in its next display call) or the watch ends it.
        TellDisplayLost(what);
        WakeWaits();
        StopHereForGood();
    }
    RunLeaveSave();
    // The standard streams never wait (standard_streams.cpp), so a full log pipe or a
    // terminal that nobody reads costs the message, never the end.
    TellDisplayLost(what);
    std::fflush(nullptr);  // the main thread, in Xlib's handler: it holds no lock of stdio's
    EndOfLeave();
}

// Made around every draw call too (the renderer may ask the server about the window at any
// of them), so these stay cheap: the release publishes what the game's code wrote before the
// call to a watch that takes the state over (its acquire), and the compare-and-swap on the
// way out is what keeps the two from both going on.
plat::DisplayCall::DisplayCall() : counted_(OnMainThread()) {
    if (!counted_ || displayDepth++ > 0) return;
    displayCalls.fetch_add(1, std::memory_order_relaxed);
    mainState.store(kInDisplay, std::memory_order_release);
}

plat::DisplayCall::~DisplayCall() {
    if (!counted_ || --displayDepth > 0) return;
    int expected = kInDisplay;
    if (!mainState.compare_exchange_strong(expected, kRunning, std::memory_order_acq_rel)) StopHereForGood();
}

bool plat::SleepUnlessLeaving(int64_t ms) {
    if (ms <= 0) return !Leaving();
    if (wakeRead < 0) {
        // No pipe to wait on: short slices, each followed by a look at the flag.
        for (int64_t left = ms; left > 0 && !Leaving(); left -= 10) {
            const timespec slice{0, static_cast<long>(std::min<int64_t>(left, 10)) * 1000000L};
            ::nanosleep(&slice, nullptr);
        }
        return !Leaving();
    }
    const int64_t end = plat::SteadyMs() + ms;
    for (;;) {
        if (Leaving()) return false;
        const int64_t left = end - plat::SteadyMs();
        if (left <= 0) return true;
        pollfd p{wakeRead, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 1000))) > 0) return !Leaving();
    }
}

void plat::SleepUntilReadableOrLeaving(int fd, int64_t ms) {
    if (Leaving() || ms <= 0) return;
    pollfd p[2] = {{fd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
    ::poll(p, wakeRead >= 0 ? 2 : 1, static_cast<int>(std::min<int64_t>(ms, 1000)));
}
