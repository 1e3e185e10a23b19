// The program's standard descriptors and streams, made safe before anything else runs.
//
// A launcher, a service manager or a script may start the game with standard input, output
// or error closed: the first descriptor the game opens (the leave watch's wake pipe) would
// then take that number, and whatever is printed on it (the audio driver list, a warning)
// would land in the pipe and wake the watch as if the desktop had asked the game to end.  So
// a standard descriptor that is closed is opened on /dev/null first, as daemons do: what
// the game prints there is discarded.
//
// A launcher's log pipe that nobody reads fills up, and a write to a full pipe waits until
// somebody reads.  The game must never wait for that: not at start (the driver list), not
// while it plays, and above all not on its way out, where a message waited for would hold
// the save and the end for good.  So standard output and error are written through streams
// that write only what can be written at once and give up the rest: the same bytes in the
// same order while the reader keeps up, nothing held back when it does not.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/internal.h"

namespace {

// One descriptor's writer: sockets (a service manager's journal) are written with a send
// that never waits; anything else is asked first whether it takes data now, and then given at
// most PIPE_BUF bytes, which a pipe with room takes whole without waiting.
struct Writer {
    int fd;
    bool socket;
};

Writer writers[3] = {{0, false}, {1, false}, {2, false}};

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
// wait again) nor marks itself in error.
ssize_t WriteWhatGoesNow(void* cookie, const char* data, size_t size) {
    const Writer& w = *static_cast<const Writer*>(cookie);
    const int savedErrno = errno;
    size_t done = 0;
    while (done < size) {
        ssize_t n;
        if (w.socket) {
            n = ::send(w.fd, data + done, size - done, MSG_DONTWAIT | MSG_NOSIGNAL);
        } else {
            if (!ReadyForWriting(w.fd)) break;
            n = ::write(w.fd, data + done, std::min<size_t>(size - done, PIPE_BUF));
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

// A stream over standard output or error that never waits; nullptr when stdio cannot make one.
FILE* NeverWaitingStream(int fd, int buffering) {
    Writer& w = writers[fd];
    struct stat st {};
    w.socket = ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
    cookie_io_functions_t io{};
    io.write = WriteWhatGoesNow;
    FILE* stream = ::fopencookie(&w, "w", io);
    if (stream) ::setvbuf(stream, nullptr, buffering, BUFSIZ);
    return stream;
}

}  // namespace

void plat::SecureStandardStreams() {
    static bool done = false;
    if (done) return;
    done = true;
    OpenClosedStandardDescriptors();
    // Buffered as stdio buffers them by default: output by lines on a terminal and in blocks
    // elsewhere, errors not at all.  Whatever was printed before goes out first.
    std::fflush(stdout);
    std::fflush(stderr);
    if (FILE* out = NeverWaitingStream(1, ::isatty(1) ? _IOLBF : _IOFBF)) stdout = out;
    if (FILE* err = NeverWaitingStream(2, _IONBF)) stderr = err;
}
