// Standard output or error as a reader that stopped may leave it, made on a descriptor of a
// test's child: a pipe, a pseudo-terminal or a stream socket that nobody reads, full or with
// a little room.  Each returns what reads it (the pipe's read end, the terminal's other end,
// the socket's peer), which Drain empties without waiting, and a Reading reads as a reader
// that keeps up (a thread of its own).  Each ends the child with a status of 20 or more when
// the system will not make it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace stalled {

// Writes 4096-byte blocks through fd until it takes no more, without waiting.
inline void FillThrough(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    if (errno != EAGAIN) std::_Exit(21);
}

// A pipe on fd (blocking, as a launcher's is): empty, full, or full but for one page of room
// (a pipe reports room only for a whole free page).
enum class Pipe { kEmpty, kFull, kAPageOfRoom };
inline int PipeOn(int fd, Pipe state) {
    int p[2];
    if (::pipe(p) != 0) std::_Exit(20);
    if (state != Pipe::kEmpty) {
        FillThrough(p[1]);
        ::fcntl(p[1], F_SETFL, 0);
        char page[4096];
        if (state == Pipe::kAPageOfRoom && ::read(p[0], page, sizeof page) != sizeof page) std::_Exit(22);
    }
    ::dup2(p[1], fd);
    ::close(p[1]);
    return p[0];
}

// A pseudo-terminal on fd whose other end (a terminal window's) nobody reads: empty, or
// filled and then left with a little room, which it reports (a terminal reports room as soon
// as it has any): filled until it takes no more, one block read from the other end (as a
// reader that stopped had read before it stopped), and asked until the room shows.  The
// terminal passes what it holds on to its other end by itself, a moment later, and wakes no
// waiting writer when it does (only a read does): so it is asked, never waited on.
inline int TerminalOn(int fd, bool filled) {
    const int other = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (other < 0 || ::grantpt(other) != 0 || ::unlockpt(other) != 0) std::_Exit(23);
    const char* name = ::ptsname(other);
    const int terminal = name ? ::open(name, O_RDWR | O_NOCTTY) : -1;
    if (terminal < 0) std::_Exit(24);
    if (filled) {
        const int filler = ::open(name, O_WRONLY | O_NOCTTY);
        FillThrough(filler);
        ::close(filler);
        char block[4096];
        if (::read(other, block, sizeof block) <= 0) std::_Exit(26);
        pollfd room{terminal, POLLOUT, 0};
        while (::poll(&room, 1, 0) != 1) ::sched_yield();
    }
    ::dup2(terminal, fd);
    ::close(terminal);
    return other;
}

// A stream socket on fd (a service manager's journal): empty, or full, its peer reading nothing.
inline int SocketOn(int fd, bool full) {
    int s[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, s) != 0) std::_Exit(25);
    if (full) {
        FillThrough(s[0]);
        ::fcntl(s[0], F_SETFL, 0);
    }
    ::dup2(s[0], fd);
    ::close(s[0]);
    return s[1];
}

// What the reader has now (up to its end, when every writer is gone), read without waiting.
inline std::string Drain(int reader) {
    ::fcntl(reader, F_SETFL, ::fcntl(reader, F_GETFL) | O_NONBLOCK);
    std::string all;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(reader, buf, sizeof buf)) > 0) all.append(buf, static_cast<size_t>(n));
    return all;
}

// A reader that keeps up: a thread that reads reader from the start, as fast as it can, until
// the Reading ends.
class Reading {
public:
    explicit Reading(int reader) : reader_(reader), thread_([this] { Run(); }) {}
    ~Reading() {
        stop_ = true;
        thread_.join();
    }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

    // What arrived once count bytes have, or once none came for quietSeconds (an end that
    // never comes: what was written is in the reader's buffer already, or never will be).
    std::string Await(size_t count, int quietSeconds) {
        size_t had = 0;
        for (int quiet = 0; quiet < quietSeconds * 100; ++quiet) {
            const size_t has = Got().size();
            if (has >= count) break;
            if (has != had) quiet = 0;
            had = has;
            ::poll(nullptr, 0, 10);
        }
        return Got();
    }

private:
    std::string Got() {
        std::lock_guard<std::mutex> hold(lock_);
        return got_;
    }
    void Run() {
        char buf[4096];
        while (!stop_) {
            pollfd p{reader_, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            const ssize_t n = ::read(reader_, buf, sizeof buf);
            if (n > 0) {
                std::lock_guard<std::mutex> hold(lock_);
                got_.append(buf, static_cast<size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                ::poll(nullptr, 0, 10);  // every writer gone (a terminal says EIO): nothing more comes
            }
        }
    }

    const int reader_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::string got_;
    std::thread thread_;
};

}  // namespace stalled
