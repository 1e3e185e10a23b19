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
// waits until somebody reads.  The game must never wait for that: not at start (the driver
// list, a warning about the settings file), not while it plays, and above all not on its way
// out, where a message waited for would hold the save and the end for good.  So standard
// output and error are written through streams that write only what can be written at once
// and give up the rest: the same bytes in the same order while the reader keeps up, nothing
// held back when it does not.
//
// Asking poll first is not enough: a pipe reports room only with a whole free page, which a
// write of PIPE_BUF bytes then fills without waiting, but a terminal reports room as soon as
// it has any, and a write of more than that waits for the rest.  So a pipe, a FIFO, a terminal
// or another device is given a description of the program's own, opened anew with O_NONBLOCK
// and put on the standard number itself: every write there then never waits, the streams'
// and whatever a library writes to the number directly.  It is a description of its own, so
// the one the shell shares with the game (and with the other programs it started, and on a
// terminal with standard input) is left as it was.
#include <fcntl.h>
#include <poll.h>
#include <stdio_ext.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/internal.h"

namespace {

// How one standard descriptor is written so that no write waits.
enum class Way {
    // A description that never waits: a pipe, a FIFO, a terminal or another device opened
    // anew with O_NONBLOCK, or one that was handed over non-blocking already.  At most
    // PIPE_BUF bytes a write, which a pipe takes whole or not at all, so that a short message
    // is never cut and what goes never interleaves with another writer's within a write.
    kNonBlocking,
    // A regular file (or a block device), written on the description the shell opened: it
    // never waits for a reader, and keeps the offset it shares with the shell (a log that
    // others append to goes on where they left it).  So does a descriptor open only for
    // reading, whose every write fails at once.
    kAsHandedOver,
    // A socket (a service manager's journal): a send that never waits, and raises no SIGPIPE
    // when the other end is gone.  A socket cannot be opened anew.
    kSend,
    // A pipe or FIFO that could not be opened anew (no /proc, no descriptor left): asked first
    // whether it has room, and then given at most PIPE_BUF bytes, which a pipe with room takes
    // whole without waiting.
    kPipeWithRoom,
    // A terminal or another device that could not be opened anew (one that belongs to another
    // user, say): how much it takes without waiting cannot be known, so nothing is written.
    kNothing,
};

struct Writer {
    int fd;
    Way way;
};

// Set once by SecureStandardStreams, for standard output (1) and error (2).
Writer writers[3] = {{0, Way::kNothing}, {1, Way::kNothing}, {2, Way::kNothing}};

bool ReadyForWriting(int fd) {
    for (;;) {
        pollfd p{fd, POLLOUT, 0};
        const int n = ::poll(&p, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        return n > 0 && (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLNVAL));
    }
}

// What stdio hands on is written as far as it goes at once; the rest is given up.  It always
// reports the whole as written, so the stream neither keeps it for a later retry (which would
// wait again) nor marks itself in error.  A reader gone raises no SIGPIPE that ends the game:
// RunApplication ignores it before anything is written, and a send asks for none.
ssize_t WriteWhatGoesNow(void* cookie, const char* data, size_t size) {
    const Writer& w = *static_cast<const Writer*>(cookie);
    const int savedErrno = errno;
    size_t done = 0;
    while (done < size) {
        const size_t left = size - done;
        ssize_t n = 0;
        switch (w.way) {
        case Way::kNonBlocking:
            n = ::write(w.fd, data + done, std::min<size_t>(left, PIPE_BUF));
            break;
        case Way::kAsHandedOver:
            n = ::write(w.fd, data + done, left);
            break;
        case Way::kSend:
            n = ::send(w.fd, data + done, left, MSG_DONTWAIT | MSG_NOSIGNAL);
            break;
        case Way::kPipeWithRoom:
            if (ReadyForWriting(w.fd)) n = ::write(w.fd, data + done, std::min<size_t>(left, PIPE_BUF));
            break;
        case Way::kNothing:
            break;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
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

Way ChooseWay(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    struct stat st {};
    if (flags < 0 || ::fstat(fd, &st) != 0) return Way::kNothing;
    if ((flags & O_ACCMODE) == O_RDONLY || S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) return Way::kAsHandedOver;
    if (S_ISSOCK(st.st_mode)) return Way::kSend;
    if ((flags & O_NONBLOCK) || ReopenWithoutWaiting(fd, st)) return Way::kNonBlocking;
    return S_ISFIFO(st.st_mode) ? Way::kPipeWithRoom : Way::kNothing;
}

// A stream over standard output or error that never waits; nullptr when stdio cannot make one.
FILE* NeverWaitingStream(int fd, int buffering) {
    cookie_io_functions_t io{};
    io.write = WriteWhatGoesNow;
    FILE* stream = ::fopencookie(&writers[fd], "w", io);
    if (stream) ::setvbuf(stream, nullptr, buffering, BUFSIZ);
    return stream;
}

// Whatever the standard stream first had still to write goes out first, where that cannot
// wait; elsewhere it is given up, as anything else that cannot go at once.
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
    for (int fd : {1, 2}) writers[fd].way = ChooseWay(fd);
    HandOver(stdout, writers[1].way);
    HandOver(stderr, writers[2].way);
    if (FILE* out = NeverWaitingStream(1, terminal ? _IOLBF : _IOFBF)) stdout = out;
    if (FILE* err = NeverWaitingStream(2, _IONBF)) stderr = err;
}
