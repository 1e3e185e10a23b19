// The program's standard descriptors and streams, made safe before anything else runs.
//
// A launcher, a service manager or a script may start the game with standard input, output
// or error closed: the first descriptor the game opens (the leave watch's wake pipe) would
// then take that number, and whatever is printed on it (the audio driver list, a warning)
// would land in the pipe and wake the watch as if the desktop had asked the game to end.  So
// a standard descriptor that is closed is opened on /dev/null first, as daemons do: what
// the game prints there is discarded.
//
// A launcher's log pipe that nobody reads fills up, and a terminal whose other end stopped
// reading (a frozen terminal window, a stalled ssh link) fills the same way; a write there
// waits until somebody reads.  The game must never wait long for that: not at start (the
// driver list, a warning about the settings file), not while it plays, and above all not on
// its way out, where a message waited for would hold the save and the end for good.  But a
// reader that keeps up (a terminal window, a log that is read) must get every byte, in
// order, however long the message.  So standard output and error are written through
// streams that wait for a reader only so long:
//   - a message (what stdio hands on in one go) whose reader takes nothing for kStallMs is
//     given up, the rest of it, and the stream goes on with the next; from then on the
//     reader is taken as stopped, and a write takes only what goes at once until one takes
//     something again (a line-buffered stream hands a long message on in many pieces, each
//     of which would wait again); a descriptor that cannot be written without waiting is
//     written again once it reports room;
//   - all the waits of a run together are held to kRunWaitMs: once those are spent, a write
//     takes only what goes at once.  A reader that takes a byte now and then is held to that.
// What the streams hand on is always reported as written, so stdio neither keeps it for a
// retry nor marks itself in error.
//
// How a write waits with a bound depends on the descriptor.  A pipe, a FIFO, a terminal or
// another device is given a description of the program's own, opened anew with O_NONBLOCK and
// put on the standard number itself: every write there then never waits (the streams' and
// whatever a library writes to the number directly), and the streams wait for room with
// poll.  It is a description of its own, so the one the shell shares with the game (and with
// the other programs it started, and on a terminal with standard input) is left as it was.
// A terminal that reports room takes only what fits and says so; but it reports room only
// when a read frees it, not when it passes what it holds on to its other end, so a wait asks
// again every kAskAgainMs.  A socket is sent to without waiting, and waited on the same way.
// A regular file never waits for a reader and is written on the shell's description, at the
// offset it shares with the shell.
//
// A descriptor that cannot be opened anew (a terminal of another user's, the game run with
// runuser or sudo on the caller's terminal; no /proc; no descriptor left) is written on the
// shell's blocking description: each write is cut short by a timer of the writing thread's
// own (a POSIX timer aimed at that thread, kTimerSignal, whose handler does nothing and is
// installed without SA_RESTART).  A write the signal interrupts returns what it wrote, or
// fails with EINTR when it wrote nothing, and it is made again, until the message's bound.
// The timer fires every kAskAgainMs while a write lasts: a terminal that makes room as it
// passes on what it holds wakes no waiting writer, and a signal that came just before the
// write began must not leave it to wait for good.  The signal is unblocked in the writing thread for the write's time (the leave
// watch blocks every other), and the timer disarmed before it is blocked again, so that none
// is left pending to cut a later call short.
//
// On a pipe no write is of more than PIPE_BUF bytes, which a pipe takes whole or not at all:
// so a short message is never cut, and another writer's bytes (another program's on the same
// log pipe) come between the game's only at a multiple of PIPE_BUF from where stdio's block
// began, never in the middle of a line that stdio handed on whole.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <stdio_ext.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "platform/internal.h"

namespace {

// A message whose reader takes nothing for this long is given up (what is left of it).
constexpr int64_t kStallMs = 500;
// All the run's waits for a reader together, on every thread; once spent, a write takes only
// what goes at once.
constexpr int64_t kRunWaitMs = 2000;
// A wait for room asks again this often, and a timed write is cut short this often, to be
// made again while the message may still wait.
constexpr int64_t kAskAgainMs = 10;
// The signal of the timers that cut timed writes short: one nothing else in the game uses
// (glibc keeps the real-time signals below SIGRTMIN for itself).
int TimerSignal() { return SIGRTMIN + 3; }

// How one standard descriptor is written so that no write waits longer than its bounds.
enum class Way {
    // A description that never waits: a pipe, a FIFO, a terminal or another device opened
    // anew with O_NONBLOCK, or one that was handed over non-blocking already; waited on with
    // poll.
    kNonBlocking,
    // A regular file (or a block device), written on the description the shell opened: it
    // never waits for a reader, and keeps the offset it shares with the shell (a log that
    // others append to goes on where they left it).  So does a descriptor open only for
    // reading, whose every write fails at once.
    kAsHandedOver,
    // A socket (a service manager's journal): a send that never waits, and raises no SIGPIPE
    // when the other end is gone; waited on with poll.  A socket cannot be opened anew.
    kSend,
    // A pipe, a terminal or another device that could not be opened anew: the shell's
    // blocking description, each write cut short by the writing thread's timer.  Without a
    // timer (none could be made) a pipe is asked first whether it has room, and then given
    // at most PIPE_BUF bytes, which a pipe with room takes whole without waiting; a terminal
    // is then given nothing, as how much it takes without waiting cannot be known.
    kTimed,
};

struct Writer {
    int fd;
    Way way;
    bool pipe;  // a pipe or FIFO: at most PIPE_BUF bytes a write
    // Its reader took nothing for kStallMs in the last message: shared by standard output and
    // error when they name the same file (a terminal's programs have them so).
    std::atomic<bool>* stopped;
};

std::atomic<bool> readerStopped[3];
// Set once by SecureStandardStreams, for standard output (1) and error (2).
Writer writers[3] = {{0, Way::kAsHandedOver, false, &readerStopped[0]},
                     {1, Way::kAsHandedOver, false, &readerStopped[1]},
                     {2, Way::kAsHandedOver, false, &readerStopped[2]}};
// The timers' handler is installed: timed writes can be made.
bool timedWrites = false;
// What is left of the run's waits, in microseconds (below zero once overspent).
std::atomic<int64_t> runWaitLeftUs{kRunWaitMs * 1000};

int64_t NowUs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

int64_t RunWaitLeftUs() { return std::max<int64_t>(0, runWaitLeftUs.load(std::memory_order_relaxed)); }
void Spend(int64_t sinceUs) { runWaitLeftUs.fetch_sub(NowUs() - sinceUs, std::memory_order_relaxed); }

timespec Timespec(int64_t us) { return {time_t(us / 1000000), long(us % 1000000) * 1000}; }

bool ReadyForWriting(int fd) {
    for (;;) {
        pollfd p{fd, POLLOUT, 0};
        const int n = ::poll(&p, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        return n > 0 && (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLNVAL));
    }
}

// Waits for room on fd up to us, and never longer than kAskAgainMs; a signal ends it early.
// True when fd said it has room.  Where it said so and then took nothing (a terminal with one
// byte of room for a line's end of two), it is not asked again at once: it would say the same.
bool WaitForRoom(int fd, int64_t us, bool saidRoom) {
    const int64_t since = NowUs();
    pollfd p{fd, POLLOUT, 0};
    const int ms = int(std::clamp<int64_t>((us + 999) / 1000, 1, kAskAgainMs));
    const bool room = saidRoom ? (::poll(nullptr, 0, ms), false) : ::poll(&p, 1, ms) > 0;
    Spend(since);
    return room;
}

extern "C" void WriteCutShort(int) {}  // the signal is there to end the write it interrupts

// The calling thread's timer for timed writes, while one message is written.
class WriteTimer {
public:
    WriteTimer() {
        if (!timedWrites) return;
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = TimerSignal();
        event._sigev_un._tid = static_cast<pid_t>(::syscall(SYS_gettid));
        made_ = ::timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
    }
    ~WriteTimer() {
        if (made_) ::timer_delete(timer_);
    }
    WriteTimer(const WriteTimer&) = delete;
    WriteTimer& operator=(const WriteTimer&) = delete;
    bool Made() const { return made_; }

    // A blocking write of fd, cut short after us, or after kAskAgainMs when that is sooner.
    ssize_t Write(int fd, const char* data, size_t size, int64_t us) {
        sigset_t just, before;
        sigemptyset(&just);
        sigaddset(&just, TimerSignal());
        ::pthread_sigmask(SIG_UNBLOCK, &just, &before);
        itimerspec when{};
        when.it_value = Timespec(std::clamp<int64_t>(us, 1, kAskAgainMs * 1000));
        when.it_interval = Timespec(kAskAgainMs * 1000);
        ::timer_settime(timer_, 0, &when, nullptr);
        const ssize_t n = ::write(fd, data, size);
        const int writeErrno = errno;
        // A signal the timer raised since is taken as this returns, while it is unblocked.
        const itimerspec off{};
        ::timer_settime(timer_, 0, &off, nullptr);
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        errno = writeErrno;
        return n;
    }

private:
    timer_t timer_{};
    bool made_ = false;
};

// What stdio hands on goes as far as the reader takes it within the bounds; the rest is given
// up.  It always reports the whole as written (see the top of this file).  A reader gone
// raises no SIGPIPE that ends the game: RunApplication ignores it before anything is written,
// and a send asks for none.
ssize_t WriteWithinBounds(void* cookie, const char* data, size_t size) {
    const Writer& w = *static_cast<const Writer*>(cookie);
    const int savedErrno = errno;
    std::optional<WriteTimer> timer;  // made at the message's first timed write
    size_t done = 0;
    int64_t progressed = NowUs();
    bool saidRoom = false;  // the last wait ended as the descriptor said it had room
    while (done < size) {
        const size_t piece = w.pipe ? std::min<size_t>(size - done, PIPE_BUF) : size - done;
        bool stopped = w.stopped->load(std::memory_order_relaxed);
        // A blocking description cannot be tried without waiting: room it reports is a reader
        // that read again.
        if (stopped && w.way == Way::kTimed && ReadyForWriting(w.fd)) {
            stopped = false;
            w.stopped->store(false, std::memory_order_relaxed);
        }
        const int64_t forMessage = (stopped ? 0 : kStallMs * 1000) - (NowUs() - progressed);
        const int64_t mayWait = std::min(forMessage, RunWaitLeftUs());
        // After a write that took nothing: wait with poll, go round at once (the write waited
        // itself), or give the rest up.
        enum { kPoll, kAgain, kGiveUp } then = kPoll;
        ssize_t n = -1;
        errno = EAGAIN;
        switch (w.way) {
        case Way::kNonBlocking: n = ::write(w.fd, data + done, piece); break;
        case Way::kAsHandedOver:
            n = ::write(w.fd, data + done, piece);
            then = n < 0 && errno == EINTR ? kAgain : kGiveUp;  // a file never waits for a reader
            break;
        case Way::kSend: n = ::send(w.fd, data + done, piece, MSG_DONTWAIT | MSG_NOSIGNAL); break;
        case Way::kTimed:
            if (mayWait > 0 && !timer) timer.emplace();
            if (mayWait > 0 && timer->Made()) {
                const int64_t since = NowUs();
                n = timer->Write(w.fd, data + done, piece, mayWait);
                Spend(since);
                then = kAgain;
            } else if (w.pipe) {
                // No timer, or no time left: what a pipe with room takes without waiting.
                if (ReadyForWriting(w.fd)) n = ::write(w.fd, data + done, piece);
            } else {
                then = kGiveUp;
            }
            break;
        }
        if (n > 0) {
            done += size_t(n);
            progressed = NowUs();
            saidRoom = false;
            if (stopped) w.stopped->store(false, std::memory_order_relaxed);
            continue;
        }
        // Gone (a closed pipe, a hung-up terminal), or a descriptor that takes nothing.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) break;
        if (mayWait <= 0) {
            if (!stopped && forMessage <= 0) w.stopped->store(true, std::memory_order_relaxed);
            break;
        }
        if (then == kGiveUp) break;
        if (then == kPoll) saidRoom = WaitForRoom(w.fd, mayWait, saidRoom);
    }
    errno = savedErrno;
    return static_cast<ssize_t>(size);
}

void OpenClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is fd itself: the ones below it are open (or were just made so).
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

// Puts a description of the program's own, opened anew on what fd names with O_NONBLOCK, on
// fd itself: false when it cannot be had, and fd is then as it was.
bool ReopenWithoutWaiting(int fd, const struct stat& was) {
    // A pseudo-terminal's other end (the one a terminal window reads) names the multiplexer,
    // and opening that makes a new terminal.
    int number = 0;
    if (S_ISCHR(was.st_mode) && ::ioctl(fd, TIOCGPTN, &number) == 0) return false;
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    // O_NOCTTY: a terminal opened here never becomes the game's controlling terminal.  A FIFO
    // opened so never waits for a reader either (with none it fails, and the pipe is written
    // the other way, where every write fails too).
    const int own = ::open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own < 0) return false;
    struct stat now {};
    const bool same = ::fstat(own, &now) == 0 && now.st_dev == was.st_dev && now.st_ino == was.st_ino &&
                      now.st_rdev == was.st_rdev;
    const bool placed = same && ::dup2(own, fd) == fd;
    ::close(own);
    return placed;
}

Way ChooseWay(int fd, const struct stat& st) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY || S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))
        return Way::kAsHandedOver;
    if (S_ISSOCK(st.st_mode)) return Way::kSend;
    if ((flags & O_NONBLOCK) || ReopenWithoutWaiting(fd, st)) return Way::kNonBlocking;
    return Way::kTimed;
}

// Installs the handler of the timers that cut timed writes short: without SA_RESTART, so that
// the write it interrupts returns.
bool InstallTimerSignal() {
    struct sigaction act {};
    act.sa_handler = WriteCutShort;
    sigemptyset(&act.sa_mask);
    act.sa_flags = 0;
    return ::sigaction(TimerSignal(), &act, nullptr) == 0;
}

// A stream over standard output or error that waits only within the bounds; nullptr when
// stdio cannot make one.
FILE* BoundedStream(int fd, int buffering) {
    cookie_io_functions_t io{};
    io.write = WriteWithinBounds;
    FILE* stream = ::fopencookie(&writers[fd], "w", io);
    if (stream) ::setvbuf(stream, nullptr, buffering, BUFSIZ);
    return stream;
}

// Whatever the standard stream first had still to write goes out first, where that cannot
// wait; elsewhere it is given up (stdio would write it on the blocking description).
void HandOver(FILE* old, Way way) {
    if (way == Way::kNonBlocking || way == Way::kAsHandedOver)
        std::fflush(old);
    else
        ::__fpurge(old);
}

}  // namespace

void plat::SecureStandardStreams() {
    static bool done = false;
    if (done) return;
    done = true;
    OpenClosedStandardDescriptors();
    // Buffered as stdio buffers them by default: output by lines on a terminal and in blocks
    // elsewhere, errors not at all.
    const bool terminal = ::isatty(1);
    struct stat named[3] {};
    for (int fd : {1, 2}) {
        if (::fstat(fd, &named[fd]) != 0) continue;  // taken as a file: written as it is
        writers[fd].way = ChooseWay(fd, named[fd]);
        writers[fd].pipe = S_ISFIFO(named[fd].st_mode);
    }
    if (named[1].st_ino == named[2].st_ino && named[1].st_dev == named[2].st_dev && named[1].st_rdev == named[2].st_rdev)
        writers[2].stopped = writers[1].stopped;
    if (writers[1].way == Way::kTimed || writers[2].way == Way::kTimed) timedWrites = InstallTimerSignal();
    HandOver(stdout, writers[1].way);
    HandOver(stderr, writers[2].way);
    if (FILE* out = BoundedStream(1, terminal ? _IOLBF : _IOFBF)) stdout = out;
    if (FILE* err = BoundedStream(2, _IONBF)) stderr = err;
}
