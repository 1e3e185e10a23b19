#include "support/network_clock.h"

#include <poll.h>

#include <chrono>
#include <ctime>

#include "platform/network_clock.h"

namespace testsupport {

namespace {

// The clock the network reads now; the polls of every thread look it up.
std::atomic<HeldClock*> installed{nullptr};

// What the network reads while a HeldClock is installed (with none, the steady clock, as the
// network's own).
int64_t InstalledNow() {
    if (const HeldClock* clock = installed) return clock->Now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void SetNetworkClockForTests(int64_t (*clock)()) { plat::networkClockInPlace.store(clock, std::memory_order_release); }

void HeldClock::Install(HeldClock* clock) {
    if (!clock) SetNetworkClockForTests(nullptr);
    installed = clock;
    if (clock) SetNetworkClockForTests(InstalledNow);
}

void HeldClock::Hold(int clientPort, int serviceFd) {
    std::lock_guard<std::mutex> lock(mutex_);
    held_[clientPort] = serviceFd;
    if (log_.size() < 4096) log_ += " (port " + std::to_string(clientPort) + " held)";
}

void HeldClock::Release(int clientPort) {
    std::lock_guard<std::mutex> lock(mutex_);
    held_.erase(clientPort);
}

void HeldClock::MoveOn(int64_t ms, const char* why) {
    now_ += ms;
    std::lock_guard<std::mutex> lock(mutex_);
    if (log_.size() < 4096) log_ += " [" + std::to_string(ms) + " ms: " + why + "]";
}

std::string HeldClock::TakeLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string log;
    log.swap(log_);
    return log;
}

void HeldClock::WaitRanOut(int clientFd, short events, int localPort, int sliceMs) {
    HeldClock* clock = installed;
    if (!clock) return;
    {
        std::lock_guard<std::mutex> lock(clock->mutex_);
        const auto held = clock->held_.find(localPort);
        if (held == clock->held_.end()) return;
        // A client that closed its end of a held connection (a reset closes it at once, with
        // no time of waiting) may get the same port for its next connection before the
        // service has seen the close: that one is no connection held, and the service's end
        // of the old one says so.  (ppoll, not poll: the test program's poll reports here.)
        const timespec now{0, 0};
        pollfd end{held->second, POLLRDHUP, 0};
        if (::ppoll(&end, 1, &now, nullptr) != 0) return;
        // The wait may have run out before the service sent its last bytes and noted the
        // connection held, and be told only now (a loaded machine held the client between its
        // poll's end and this report): the client then has bytes to read, which came too late
        // for that wait, and no wait on a held connection ran out.  Held, every byte the
        // service sent is with the client already, so one ready now is one that was late.
        pollfd wait{clientFd, events, 0};
        if (::ppoll(&wait, 1, &now, nullptr) != 0) return;
    }
    const std::string why = "a wait on held port " + std::to_string(localPort) + " ran out";
    clock->MoveOn(clock->waits_ == Waits::Whole ? clock->waitMs_() : sliceMs, why.c_str());
}

}  // namespace testsupport
