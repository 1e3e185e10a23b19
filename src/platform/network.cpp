// Sockets (IPv4 client), name resolution and the deadlines of the network, with the stream
// over a connection and the waits that take the window's events in every slice meanwhile
// (WaitFor, WaitTakingEvents, the look-up's wait): whatever waits on the network keeps the
// window answering the window system.  Apart from streams.cpp because none of it is about
// lines or files: it meets the streams only at the stream type (stream_types.h).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/network_clock.h"
#include "platform/stream_types.h"

struct TSocket {
    int fd = -1;
    int waitTimeoutMs = 5000;      // the longest any one read or write waits for the peer
    int64_t deadline = INT64_MAX;  // NetworkClockMs() by which every wait on it ends
};

std::atomic<int64_t (*)()> plat::networkClockInPlace{nullptr};

int64_t NetworkClockMs() {
    int64_t (*const clock)() = plat::networkClockInPlace.load(std::memory_order_acquire);
    return clock ? clock() : plat::SteadyMs();
}

namespace {

// A wait on the network takes in the window's events this often, so that the window keeps
// answering the window system (and a close request is kept) while the game waits.
constexpr int kEventSliceMs = 20;

// When the window's events were last taken in during network work (steady-clock ms).
int64_t lastIntakeMs = 0;

void TakeInEvents() {
    lastIntakeMs = plat::SteadyMs();
    plat::ActiveBackend().WaitingOnNetwork();  // what a test injects here comes in now
    PollSystem();
}


}  // namespace

// Between two pieces of network work that did not have to wait, such as slices of a long
// request going out as fast as the peer reads them: the events are still taken in on time.
void TakeInEventsWhenDue() {
    if (plat::SteadyMs() - lastIntakeMs >= kEventSliceMs) TakeInEvents();
}

namespace {

// Waits until fd is ready for events, timeoutMs pass or the deadline comes, whichever is
// first; false on time-out or error.  Past the deadline it is false even when fd is ready:
// a peer that always has bytes waiting (or always takes them) is held to the deadline as
// one that sends nothing.
bool WaitFor(int fd, short events, int timeoutMs, int64_t deadline) {
    const int64_t end = std::min(NetworkClockMs() + std::max(timeoutMs, 0), deadline);
    for (;;) {
        TakeInEventsWhenDue();
        if (NetworkClockMs() >= deadline) return false;
        pollfd p{fd, events, 0};
        const int64_t left = end - NetworkClockMs();
        const int r = poll(&p, 1, static_cast<int>(std::clamp<int64_t>(left, 0, kEventSliceMs)));
        if (r > 0) return NetworkClockMs() < deadline;
        if (r < 0 && errno != EINTR) return false;
        if (NetworkClockMs() >= end) return false;
        TakeInEvents();
    }
}

// The most one send hands to the connection, so that a long request goes out in slices with
// the events taken in between.
constexpr size_t kSendSliceBytes = 64 * 1024;

struct SocketStream : TStream {
    TSocket* socket;
    bool owns;
    bool closed = false;
    bool closedByPeer = false;
    std::string in;
    size_t inPos = 0;
    std::string out;

    SocketStream(TSocket* s, bool autoClose) : socket(s), owns(autoClose) {}
    // An owning stream's socket is freed with it; a borrowed one stays the caller's.
    ~SocketStream() override {
        Close();
        if (owns) delete socket;
    }

    int fd() const { return closed ? -1 : socket->fd; }

    // Reads more bytes into the buffer; false at the end, on a time-out or an error.  The
    // socket never blocks: every wait is a bounded poll.
    bool Fill() {
        if (closedByPeer || failed || fd() < 0) return false;
        SendPending();
        char buf[4096];
        for (;;) {
            if (failed || !WaitFor(fd(), POLLIN, socket->waitTimeoutMs, socket->deadline)) {
                failed = true;  // no answer in time
                return false;
            }
            const ssize_t n = recv(fd(), buf, sizeof buf, 0);
            if (n > 0) {
                if (inPos > 0 && inPos == in.size()) {
                    in.clear();
                    inPos = 0;
                }
                in.append(buf, static_cast<size_t>(n));
                return true;
            }
            if (n == 0) {
                closedByPeer = true;
                return false;
            }
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            failed = true;
            return false;
        }
    }
    // Hands what was written to the connection, a slice at a time, each wait for room bounded
    // like a read; a peer that stops reading makes the stream fail instead of holding it.
    void SendPending() {
        size_t sent = 0;
        while (sent < out.size() && !failed) {
            TakeInEventsWhenDue();
            // A peer that takes every byte at once is held to the deadline all the same.
            if (NetworkClockMs() >= socket->deadline) {
                failed = true;
                break;
            }
            const size_t slice = std::min(out.size() - sent, kSendSliceBytes);
            const ssize_t n = send(fd(), out.data() + sent, slice, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                sent += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!WaitFor(fd(), POLLOUT, socket->waitTimeoutMs, socket->deadline)) failed = true;
                continue;
            }
            failed = true;
        }
        std::string().swap(out);
    }
    int GetByte() override {
        if (inPos >= in.size() && !Fill()) return -1;
        return static_cast<unsigned char>(in[inPos++]);
    }
    void PutBytes(const char* data, size_t n) override {
        if (fd() < 0) failed = true;
        if (failed) return;  // nothing more goes out on a failed connection
        out.append(data, n);
        if (out.size() >= 65536) SendPending();
    }
    bool AtEnd() override { return inPos >= in.size() && !Fill(); }
    void FlushOut() override {
        if (fd() >= 0) SendPending();
    }
    void Close() override {
        if (closed) return;
        if (fd() >= 0) SendPending();
        if (owns) CloseSocket(socket);
        closed = true;
        closedByPeer = true;
        std::string().swap(in);
        std::string().swap(out);
        inPos = 0;
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Sockets.

TSocket* CreateTCPSocket() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    auto* s = new TSocket;
    s->fd = fd;
    return s;
}

int HostIp(const std::string& host) {
    if (host.empty()) return 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return 0;
    const auto* addr = reinterpret_cast<const sockaddr_in*>(res->ai_addr);
    const uint32_t ip = ntohl(addr->sin_addr.s_addr);
    freeaddrinfo(res);
    return static_cast<int>(ip);
}

int HostIp(const std::string& host, int timeoutMs) {
    in_addr numeric{};
    if (inet_pton(AF_INET, host.c_str(), &numeric) == 1) return static_cast<int>(ntohl(numeric.s_addr));
    // The system's look-up has no time limit of its own: it runs on a helper thread that is
    // left to finish by itself when the time runs out.
    struct Lookup {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        int ip = 0;
    };
    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, host] {
            const int ip = HostIp(host);
            std::lock_guard<std::mutex> lock(lookup->mutex);
            lookup->ip = ip;
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return 0;
    }
    const int64_t end = NetworkClockMs() + std::max(timeoutMs, 0);
    std::unique_lock<std::mutex> lock(lookup->mutex);
    for (;;) {
        const int64_t left = end - NetworkClockMs();
        lookup->done.wait_for(lock, std::chrono::milliseconds(std::clamp<int64_t>(left, 0, kEventSliceMs)),
                              [&] { return lookup->finished; });
        if (lookup->finished) return lookup->ip;
        if (NetworkClockMs() >= end) return 0;
        lock.unlock();
        TakeInEvents();
        lock.lock();
    }
}

void WaitTakingEvents(int milliseconds) {
    for (int done = 0; done < milliseconds; done += kEventSliceMs) {
        Delay(std::min(kEventSliceMs, milliseconds - done));
        TakeInEvents();
    }
}

int ConnectSocket(TSocket* socket, int ip, int port, int timeoutMs) {
    if (!socket || socket->fd < 0 || port <= 0 || port > 65535) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(static_cast<uint32_t>(ip));
    const int flags = fcntl(socket->fd, F_GETFL, 0);
    fcntl(socket->fd, F_SETFL, flags | O_NONBLOCK);
    int r = connect(socket->fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    bool ok = r == 0;
    if (!ok && errno == EINPROGRESS && WaitFor(socket->fd, POLLOUT, timeoutMs, socket->deadline)) {
        int err = 0;
        socklen_t len = sizeof err;
        ok = getsockopt(socket->fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
    }
    // The socket stays non-blocking: every later read and write waits by poll, so none of
    // them can outlast its time-out or the deadline.
    if (!ok) fcntl(socket->fd, F_SETFL, flags);
    if (ok) {
        const int one = 1;
        setsockopt(socket->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return ok ? 1 : 0;
}

void SetSocketTimeout(TSocket* socket, int waitTimeoutMs) {
    if (socket) socket->waitTimeoutMs = waitTimeoutMs < 0 ? 0 : waitTimeoutMs;
}

void SetSocketDeadline(TSocket* socket, int msFromNow) {
    if (socket) socket->deadline = NetworkClockMs() + std::max(msFromNow, 0);
}

TStream* CreateSocketStream(TSocket* socket, int autoClose) {
    if (!socket || socket->fd < 0) return nullptr;
    return new SocketStream(socket, autoClose != 0);
}

// Like streams, a closed socket keeps its object: a second close does nothing.
void CloseSocket(TSocket* socket) {
    if (!socket || socket->fd < 0) return;
    ::close(socket->fd);
    socket->fd = -1;
}

void FreeSocket(TSocket* socket) {
    CloseSocket(socket);
    delete socket;
}
