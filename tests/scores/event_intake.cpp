#include "event_intake.h"

#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <set>

#include "harness/harness.h"
#include "support/network_clock.h"

namespace {

using scoretest::EventIntakeRecord;
using Clock = std::chrono::steady_clock;

// The record of this thread, while one is made; the loopback service's threads have none.
thread_local EventIntakeRecord* recording = nullptr;

// The local port of a connected or connecting socket: which connection a call is on.
int LocalPort(int fd) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0 || address.sin_family != AF_INET) return 0;
    return ntohs(address.sin_port);
}

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The program's own poll and send: the system's, noted in the record of the calling thread;
// a poll that ran out is also told to the test's network clock, if one is in use (which moves
// on only for a wait on a connection its service holds silent).
extern "C" int poll(pollfd* fds, nfds_t count, int timeoutMs) {
    static const auto system = Next<int (*)(pollfd*, nfds_t, int)>("poll");
    const int ready = system(fds, count, timeoutMs);
    EventIntakeRecord* record = recording;
    if (count != 1 || fds[0].fd < 0 || (ready != 0 && !record)) return ready;
    const int saved = errno;
    if (const int port = LocalPort(fds[0].fd)) {
        if (record) record->Note({EventIntakeRecord::Kind::Wait, Clock::now(), harness::Now(), port, timeoutMs, ready == 0});
        if (ready == 0) testsupport::HeldClock::WaitRanOut(fds[0].fd, fds[0].events, port, timeoutMs);
    }
    errno = saved;
    return ready;
}

extern "C" ssize_t send(int fd, const void* bytes, size_t size, int flags) {
    static const auto system = Next<ssize_t (*)(int, const void*, size_t, int)>("send");
    EventIntakeRecord* record = recording;
    if (!record) return system(fd, bytes, size, flags);
    const ssize_t sent = system(fd, bytes, size, flags);
    const int saved = errno;
    const auto at = Clock::now();
    if (const int port = LocalPort(fd)) record->Note({EventIntakeRecord::Kind::Slice, at, harness::Now(), port});
    errno = saved;
    return sent;
}

namespace scoretest {

EventIntakeRecord::EventIntakeRecord(std::function<void()> onIntake)
    : start_(Clock::now()), onIntake_(std::move(onIntake)) {
    recording = this;
    harness::SetNetworkWaitCallback([this] {
        Note({Kind::Intake, Clock::now(), harness::Now()});
        if (onIntake_) onIntake_();
    });
}

EventIntakeRecord::~EventIntakeRecord() {
    harness::SetNetworkWaitCallback(nullptr);
    if (recording == this) recording = nullptr;
}

void EventIntakeRecord::Frame() { Note({Kind::Frame, Clock::now(), harness::Now()}); }

int EventIntakeRecord::WaitsThatRanOut() const {
    int n = 0;
    for (const Entry& e : entries_) n += e.kind == Kind::Wait && e.ranOut;
    return n;
}

int EventIntakeRecord::NetworkIntakes() const {
    int n = 0;
    const Entry* lastMark = nullptr;
    for (const Entry& e : entries_) {
        if (e.kind != Kind::Intake && e.kind != Kind::Frame) continue;
        n += e.kind == Kind::Intake && lastMark && e.virtualMs == lastMark->virtualMs;
        lastMark = &e;
    }
    return n;
}

std::string EventIntakeRecord::Broken() const {
    const auto ms = [](Clock::duration d) {
        return std::to_string(std::chrono::duration<double, std::milli>(d).count());
    };
    const std::chrono::milliseconds slice(kEventSliceMs);
    Clock::time_point lastIntake = start_;  // the client's last intake was no later than this
    const Entry* lastCall = nullptr;        // the last wait or slice since the last intake
    const Entry* lastMark = nullptr;        // the last intake or frame
    std::set<int> ranOut;                   // connections whose wait ran out since the last intake
    bool waited = false;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        const auto where = [&] {
            return " (entry " + std::to_string(i) + " of " + std::to_string(entries_.size()) + ")";
        };
        switch (e.kind) {
            case Kind::Frame: lastMark = &e; break;
            case Kind::Intake:
                if (lastMark && e.virtualMs - lastMark->virtualMs > kEventSliceMs)
                    return "a pause ran " + std::to_string(e.virtualMs - lastMark->virtualMs) +
                           " ms of the harness's clock before the events were taken in" + where();
                lastIntake = e.at;
                lastCall = nullptr;
                lastMark = &e;
                ranOut.clear();
                break;
            case Kind::Wait:
            case Kind::Slice:
                if (e.kind == Kind::Wait) {
                    waited = true;
                    if (e.timeoutMs < 0 || e.timeoutMs > kEventSliceMs)
                        return "a wait asked for " + std::to_string(e.timeoutMs) + " ms, more than a slice" + where();
                }
                // The client read its clock after the last call ended and before this one: had a
                // slice passed since its last intake, it would have taken the events in.
                if (lastCall && lastCall->at - lastIntake >= slice)
                    return std::string(e.kind == Kind::Wait ? "a wait" : "a slice of the request") +
                           " followed a call that ended " + ms(lastCall->at - lastIntake) +
                           " ms after the last intake, and the events were not taken in between" + where();
                if (e.kind == Kind::Wait && e.ranOut && !ranOut.insert(e.port).second)
                    return "two waits on one connection ran out with no intake between them" + where();
                lastCall = &e;
                break;
        }
    }
    return waited ? "" : "no wait on a connection was seen";
}

}  // namespace scoretest
