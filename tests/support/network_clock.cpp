#include "support/network_clock.h"

namespace testsupport {

namespace {

// The clock the network reads now; the polls of every thread look it up.
std::atomic<HeldClock*> installed{nullptr};

}  // namespace

void HeldClock::Install(HeldClock* clock) { installed = clock; }

void HeldClock::Hold(int clientPort) {
    std::lock_guard<std::mutex> lock(mutex_);
    held_.insert(clientPort);
}

void HeldClock::Release(int clientPort) {
    std::lock_guard<std::mutex> lock(mutex_);
    held_.erase(clientPort);
}

void HeldClock::WaitRanOut(int localPort, int sliceMs) {
    HeldClock* clock = installed;
    if (!clock) return;
    {
        std::lock_guard<std::mutex> lock(clock->mutex_);
        if (!clock->held_.count(localPort)) return;
    }
    clock->MoveOn(clock->waits_ == Waits::Whole ? clock->waitMs_() : sliceMs);
}

}  // namespace testsupport
